/*
 * Loads the art folder's palette, card and archive JSON into ArtSources, and builds the SVG
 * document of one image. LoadArtSources turns each card list into Cards sorted by picture number.
 * It then passes every archive entry to ReadEntry, which may yield several ImageSources through
 * ReadImage. Parameters are layered with Overlay, each later layer replacing keys of an earlier
 * one: archive params, card defaults, card params, the entry's params, then width and height.
 * ImageDocument expands the defs fragment and the image's fragment with the image's params and
 * wraps both in one svg root.
 */
#include "tools/artgen/manifest.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace artgen {
namespace {

using nlohmann::json;

// Parses with exceptions off and comments allowed, so malformed JSON comes back as a discarded
// value and is reported through error instead of throwing.
bool ReadJson(const std::string& path, json& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  out = json::parse(s.str(), nullptr, false, true);
  if (out.is_discarded()) {
    error = path + " is not valid JSON";
    return false;
  }
  return true;
}

std::string AsText(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return v.dump();
}

// A key set here replaces one set by an earlier call; anything but an object, including null, adds
// nothing.
void Overlay(Params& into, const json& params) {
  if (!params.is_object()) return;
  for (auto it = params.begin(); it != params.end(); ++it) into[it.key()] = AsText(it.value());
}

struct Card {
  int image = 0;
  Params params;
};

// Each card starts from the list's defaults, then its own params, then image and name, which win
// over both. After sorting, picture numbers must run exactly 1..n. Images 1 and 3 fail at index 1,
// since 3 is not 2; duplicates fail the same way; a card with no "image" reads as 0 and fails at
// index 0.
bool ReadCards(const json& list, const json& defaults, const char* what, std::vector<Card>& out,
               std::string& error) {
  if (!list.is_array()) {
    error = std::string("cards.json has no list ") + what;
    return false;
  }
  for (const json& c : list) {
    Card card;
    card.image = c.value("image", 0);
    Overlay(card.params, defaults);
    Overlay(card.params, c.value("params", json::object()));
    card.params["image"] = std::to_string(card.image);
    if (c.contains("name")) card.params["name"] = AsText(c["name"]);
    out.push_back(std::move(card));
  }
  std::sort(out.begin(), out.end(), [](const Card& a, const Card& b) { return a.image < b.image; });
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].image != static_cast<int>(i) + 1) {
      error =
          std::string("the ") + what + " of cards.json must number their pictures 1, 2, 3 ... without a gap";
      return false;
    }
  }
  return true;
}

// Needs a non-empty svg and a two-element size with both sides in 1..512. Params are the outer
// ones, then the entry's own, then width and height, so every fragment can use {{width}} and
// {{height}}.
bool ReadImage(const json& j, const Params& outer, ImageSource& out, std::string& error) {
  out.svg = j.value("svg", std::string());
  const json size = j.value("size", json::array());
  if (out.svg.empty() || !size.is_array() || size.size() != 2) {
    error = "an image needs \"svg\" and \"size\": " + j.dump();
    return false;
  }
  out.width = size[0].get<int>();
  out.height = size[1].get<int>();
  if (out.width < 1 || out.height < 1 || out.width > 512 || out.height > 512) {
    error = "image size out of 1..512: " + j.dump();
    return false;
  }
  out.additive = j.value("additive", false);
  out.colours = j.value("colours", 0);
  out.params = outer;
  Overlay(out.params, j.value("params", json::object()));
  out.params["width"] = std::to_string(out.width);
  out.params["height"] = std::to_string(out.height);
  return true;
}

// One listed entry: a plain image, a run over "each" values, or one image set per card.
bool ReadEntry(const json& j, const Params& archiveParams,
               const std::map<std::string, std::vector<Card>>& cards, std::vector<ImageSource>& out,
               std::string& error) {
  // Yields one image per per_card entry for every card, card by card in picture order: 3 cards and
  // 2 entries give 6 images, card 1's pair first. A missing or empty per_card adds none, and an
  // unknown list name is an error.
  if (j.contains("cards")) {
    const std::string which = j.value("cards", std::string());
    auto list = cards.find(which);
    if (list == cards.end()) {
      error = "no card list " + which;
      return false;
    }
    const json perCard = j.value("per_card", json::array());
    for (const Card& card : list->second) {
      Params p = archiveParams;
      for (const auto& [k, v] : card.params) p[k] = v;
      for (const json& e : perCard) {
        ImageSource image;
        if (!ReadImage(e, p, image, error)) return false;
        out.push_back(std::move(image));
      }
    }
    return true;
  }
  // Yields one image per listed value, with the named parameter set to that value and n to its
  // zero-based position, so ["a","b"] gives n 0 and then 1.
  if (j.contains("each")) {
    const json& each = j["each"];
    if (!each.is_object() || each.size() != 1 || !each.begin().value().is_array()) {
      error = "\"each\" takes one name and a list of values: " + j.dump();
      return false;
    }
    int n = 0;
    for (const json& v : each.begin().value()) {
      Params p = archiveParams;
      p[each.begin().key()] = AsText(v);
      p["n"] = std::to_string(n++);
      ImageSource image;
      if (!ReadImage(j, p, image, error)) return false;
      // The run's value wins over the entry's own parameters of the same name.
      image.params[each.begin().key()] = AsText(v);
      out.push_back(std::move(image));
    }
    return true;
  }
  ImageSource image;
  if (!ReadImage(j, archiveParams, image, error)) return false;
  out.push_back(std::move(image));
  return true;
}

}  // namespace

// All three files must read and parse before out is reset, so a failed read leaves out as it was.
// An archive's file and image count are checked only after all its entries are read, and entry
// errors are prefixed with the archive's file.
bool LoadArtSources(const std::string& folder, ArtSources& out, std::string& error) {
  json palette, cardsJson, archives;
  if (!ReadJson(folder + "/palette.json", palette, error) ||
      !ReadJson(folder + "/cards.json", cardsJson, error) ||
      !ReadJson(folder + "/archives.json", archives, error)) {
    return false;
  }
  out = ArtSources{};
  Overlay(out.palette, palette);
  std::map<std::string, std::vector<Card>> cards;
  for (const char* list : {"characters", "castles"}) {
    const json defaults = cardsJson.value("defaults", json::object()).value(list, json::object());
    if (!ReadCards(cardsJson.value(list, json()), defaults, list, cards[list], error)) return false;
  }
  out.defs = archives.value("defs", std::string());
  for (const json& a : archives.value("archives", json::array())) {
    ArchiveSource archive;
    archive.file = a.value("file", std::string());
    Params params;
    Overlay(params, a.value("params", json::object()));
    for (const json& e : a.value("images", json::array())) {
      if (!ReadEntry(e, params, cards, archive.images, error)) {
        error = archive.file + ": " + error;
        return false;
      }
    }
    if (archive.file.empty() || archive.images.empty()) {
      error = "an archive needs a file and at least one image";
      return false;
    }
    out.archives.push_back(std::move(archive));
  }
  for (const json& e : archives.value("icon", json::array())) {
    // Icon entries start from no archive parameters but may still use the card lists.
    if (!ReadEntry(e, {}, cards, out.icon, error)) return false;
  }
  return true;
}

// Both fragments are expanded with the image's params as the only scope, and the Expander itself
// falls back to the palette. The viewBox equals width and height, so one user unit is one pixel of
// the rendered image.
bool ImageDocument(Expander& expander, const ArtSources& sources, const ImageSource& image, std::string& svg,
                   std::string& error) {
  const std::vector<const Params*> scopes{&image.params};
  std::string defs, body;
  if (!sources.defs.empty() && !expander.ExpandFile(sources.defs, scopes, defs, error)) return false;
  if (!expander.ExpandFile(image.svg, scopes, body, error)) return false;
  const std::string w = std::to_string(image.width), h = std::to_string(image.height);
  svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
        w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n" + defs + body + "</svg>\n";
  return true;
}

}  // namespace artgen
