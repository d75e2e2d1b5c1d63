/*
 * Renders a deck as an HTML page of three tables: the ruler, the main list and the sub list. Each
 * card's cell colour comes from its first element and its stars from its rarity.
 */
#include <string>

#include "game/carddata/deck_entry.h"

namespace {

const char* const ElementColourTable[11] = {"#999999", "#cccccc", "#ff6666", "#6666ff", "#66ff66", "#ffff66",
                                            "#99ff22", "#22b7ff", "#9922ff", "#ff2299", "#ffffff"};
const char* const RarityStarTable[6] = {"", "★★★★★", "★★★★", "★★★", "★★", "★"};
const char kTableStart[] = "<TABLE style=font-size:12px;color:#000000>";

// Gives the colour of the first element above 0; a card with none gets the last table entry.
const char* Colour(const CCard& card) {
  for (int i = 0; i < kCardElements; ++i)
    if (card.GetElement(i) > 0) return ElementColourTable[i];
  return ElementColourTable[10];
}

// A rarity outside the table shows no stars.
const char* Stars(const CCard& card) {
  const int r = card.GetRarity();
  // The table runs backwards: rarity 1 gives the longest star string and rarity 5 the shortest.
  return r >= 1 && r <= 5 ? RarityStarTable[r] : "";
}

template <class List>
void CardRows(std::string& out, const List& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const CCard& c = *list[i];
    const std::string cell = std::string("<TD bgcolor=") + Colour(c) + ">";
    // Puts three cards to a row, each as index, name and stars cells. A row closes after its third
    // card or at the list's end, so 4 cards make one full row and one row of one.
    if (i % 3 == 0) out += "<TR>\r\n";
    out += cell + std::to_string(i) + "</TD>\r\n";
    out += cell + c.name + "</TD>\r\n";
    out += cell + Stars(c) + "</TD>";
    if (i % 3 == 2 || i + 1 == list.size()) out += "</TR>\r\n";
  }
}

}  // namespace

std::string CDeckEntry::HtmlListing() const {
  std::string out = "<HTML><BODY bgcolor=#000000 text=#ffffff>\r\n";
  out += std::string(kTableStart) + "\r\n";
  if (ruler) {
    out += std::string("<TR bgcolor=") + Colour(*ruler) + ">\r\n";
    out += "<TD>" + ruler->name + "</TD>\r\n";
    out += "<TD>★★★★★</TD><TD>支配者</TD></TR>\r\n";
  }
  out += "</TABLE><BR/>\r\n";
  out += std::string(kTableStart) + "\r\n";
  CardRows(out, mainList);
  out += "</TABLE><BR/>\r\n";
  out += std::string(kTableStart) + "\r\n";
  CardRows(out, subList);
  out += "</TABLE>\r\n";
  return out;
}
