#pragma once
// The journal (kJournalPath): what the game still owes the player from a run that ended
// too soon, one entry a line, "<kind> <path>":
//   aside <path>  a file kept aside that no box has named yet
//   moved <path>  a file a save is moving to that kept name, before the new file
//                 takes its own; a start that finds the file absent moves it back
//   start <path>  a save of a new game that lacks starting cards the card
//                 tables could not name when it was made
// Written only under the save folder's lock; a start that cannot lock the folder
// reads it and writes nothing. With nothing owed the file does not exist, so the
// save folder holds only the player's files. It is never longer than what the
// game can write into it (Bound), and a longer one, or one that is no regular
// file, is not the game's. One that cannot be read for a moment is the game's: it
// is left as it is, and what it names is named at a start that can read it.
// A save that replaces only files that are this copy's own notes nothing.
#include <string>
#include <vector>

#include "game/carddata/player_file_names.h"

class CSaveJournal {
 public:
  static constexpr const char* kAside = "aside";
  static constexpr const char* kStart = "start";
  static constexpr const char* kMoved = "moved";

  // The most the game writes: an entry for each kept name of every player file
  // and of the journal itself, a moved entry for each player file, and a start
  // entry for the save file. The files are in PlayerFilePaths' order.
  static std::size_t BoundFor(const std::vector<std::string>& playerFiles);
  // The player files whose entries the journal holds.
  void SetFiles(const std::vector<std::string>& playerFiles) { bound_ = BoundFor(playerFiles); }
  std::size_t Bound() const { return bound_; }

  // The entries on disk; a missing or unreadable journal has none.
  void Read();
  // Writes the entries back, or removes the file when there are none. False, and
  // nothing written, while the file on disk is one Read() could not take whole,
  // or the entries would pass the bound.
  bool Write();
  // The file on disk is a regular file Read() could not read now.
  bool Unread() const { return unread_; }
  // False while the file on disk is one Read() could not take whole: too long to
  // be one the game wrote, or no regular file.
  bool Usable() const { return !foreign_; }
  // The entries differ from those last read from or written to the disk.
  bool Changed() const { return Text() != disk_; }
  // No entries, and free to write over the file on disk, once it is kept aside.
  void StartAnew() {
    lines_.clear();
    foreign_ = unread_ = false;
  }

  bool Has(const std::string& kind, const std::string& path) const;
  void Add(const std::string& kind, const std::string& path);
  void Remove(const std::string& kind, const std::string& path);
  void Remove(const std::string& kind, const std::vector<std::string>& paths);
  // The paths of one kind, in the order they were added.
  std::vector<std::string> Paths(const std::string& kind) const;

  // The text of a journal, and back; lines of another shape are kept as they are.
  std::string Text() const;
  void FromText(const std::string& text);

 private:
  std::vector<std::string> lines_;
  bool foreign_ = false, unread_ = false;
  // The text of the entries as the disk holds them, as far as this copy knows.
  std::string disk_;
  std::size_t bound_ = BoundFor({});
};
