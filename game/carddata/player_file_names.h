#pragma once
// Where the player's files are, every one named from the save folder, and the
// box part that names the files kept aside.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

// The folder of every player file, and of the journal.
inline constexpr char kSaveFolder[] = "save";

namespace player_file_names {
// `head` then `tail`, at compile time, so that a path said from the folder is a constant.
template <std::size_t N, std::size_t M>
constexpr std::array<char, N + M - 1> Join(const char (&head)[N], const char (&tail)[M]) {
  std::array<char, N + M - 1> out{};
  for (std::size_t i = 0; i + 1 < N; ++i) out[i] = head[i];
  for (std::size_t i = 0; i < M; ++i) out[N - 1 + i] = tail[i];
  return out;
}
inline constexpr auto kJournal = Join(kSaveFolder, "\\journal.txt");
}  // namespace player_file_names

// "save\journal.txt", the game's note of what it still owes the player.
inline constexpr const char* kJournalPath = player_file_names::kJournal.data();

// "save\save_basic.dat" for set 1, "save\save_velmora.dat" for set 2.
std::string SaveFileName(int set);
// "pt_deck.dat" for slot 0, "pt_deck2.dat" .. "pt_deck20.dat" for slots 1 to 19.
std::string DeckSlotFileName(int slot);
constexpr int kDeckSlots = 20;
// The folder of the deck slots: "save\basic\", or "save\velmora\" for edition 2.
std::string DeckSlotFolder(int edition);

// The player's files of an edition and rules mode, in the order every list of
// them keeps: the save file, then the 20 deck slots.
std::vector<std::string> PlayerFilePaths(int edition, int mode);
constexpr std::size_t kSaveFileIndex = 0;
constexpr std::size_t SlotFileIndex(int slot) { return 1 + static_cast<std::size_t>(slot); }

// One part of a box: its header and its lines, after the parts before it.
void AddBoxPart(std::string& text, const char* header, const std::vector<std::string>& lines);
// The part of a box that names files kept aside before they were written over.
inline constexpr char kAsideHeader[] = "上書きする前に保管したファイルがあります！";
