/*
 * Builds the paths of the player's files under the save folder, and the text of one part of a
 * message box.
 */
#include "game/carddata/player_file_names.h"

std::string SaveFileName(int set) {
  return std::string(kSaveFolder) + (set == 2 ? "\\save_velmora.dat" : "\\save_basic.dat");
}

std::string DeckSlotFileName(int slot) {
  // Slot 4 gives "pt_deck5.dat".
  return slot == 0 ? "pt_deck.dat" : "pt_deck" + std::to_string(slot + 1) + ".dat";
}

std::string DeckSlotFolder(int edition) {
  return std::string(kSaveFolder) + (edition == 2 ? "\\velmora\\" : "\\basic\\");
}

std::vector<std::string> PlayerFilePaths(int edition, int mode) {
  // SlotFileIndex(20) is 21: the save file at index 0, then one entry for each slot.
  std::vector<std::string> paths(SlotFileIndex(kDeckSlots));
  paths[kSaveFileIndex] = SaveFileName(mode);
  for (int slot = 0; slot < kDeckSlots; ++slot)
    paths[SlotFileIndex(slot)] = DeckSlotFolder(edition) + DeckSlotFileName(slot);
  return paths;
}

void AddBoxPart(std::string& text, const char* header, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  // Each part after the first starts on a new line. A part with no lines adds nothing, not even
  // its header.
  text += (text.empty() ? "" : "\n") + std::string(header);
  for (const std::string& line : lines) text += "\n" + line;
}
