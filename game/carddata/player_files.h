#pragma once
// The player's files (the save file and the deck slots) and every rule about
// when one may be written over: read whole or not, kept aside, under the save
// folder's lock, noted in the journal, and the lines the boxes show about them.
// The game hands it the bytes of each file; it knows nothing of what they hold.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/carddata/file_part.h"
#include "game/carddata/player_file_names.h"
#include "game/carddata/save_journal.h"
#include "platform/files.h"

// What a save knows of one player file. Each file carries its own, so no rule
// asks which file it is.
struct PlayerFileFacts {
  // The game's bytes for the file when this copy last read or wrote it; a save
  // writes the file only when they have changed since, or it is to be made.
  std::vector<std::uint8_t> unchanged;
  // What a save writes while the game's bytes are unchanged, when that is not
  // them (empty: the game's bytes).
  std::vector<std::uint8_t> writtenWhileUnchanged;
  // What was on disk when this copy last read or wrote the file: anything else a
  // save takes out of the name is bytes this copy never read, and is kept.
  FileLook seen;
  // One more look on disk that counts as this copy's own.
  std::optional<FileLook> alsoOwn;
  // What is on disk is not the game's own bytes (not read whole, replaced by a
  // new game, or a record written while unchanged): it is kept aside before
  // anything replaces it.
  bool keep = false;
  // Written even while unchanged: it was absent, or a new game replaces it.
  bool make = false;
};

// What a save does with one player file.
enum class SaveOutcome {
  Nothing,             // nothing new for it
  OnDisk,              // its new bytes are on disk already
  Write,               // replaced by the new bytes
  KeepAsideThenWrite,  // the file on disk is kept aside, then replaced
  LeaveTheirs,         // another's save that this copy has nothing to add to
};

// The game's bytes for one file at a save.
struct GameBytes {
  std::vector<std::uint8_t> bytes;
  // The change is another copy's save already on disk, not this copy's own.
  bool changeIsTheirs = false;
};

// What a save writes for the file: the game's bytes, or those written while unchanged.
const std::vector<std::uint8_t>& BytesToWrite(const PlayerFileFacts& file, const GameBytes& game);
// True when `disk` (what is at the name, or what a save took out of it) must be
// kept aside before `next` replaces it.
bool MustKeepAside(const PlayerFileFacts& file, const FileLook& disk, const FileLook& next);
// The one rule of what becomes of a player file at a save, from its facts and
// what is on disk; it reads nothing.
SaveOutcome Decide(const PlayerFileFacts& file, const GameBytes& game, const FileLook& now);

class CPlayerFiles {
 public:
  CPlayerFiles();
  CPlayerFiles(const CPlayerFiles&) = delete;
  CPlayerFiles& operator=(const CPlayerFiles&) = delete;
  ~CPlayerFiles();

  // The files, in the caller's order, with their facts empty; the journal is
  // bounded by what it can hold for them.
  void SetPaths(const std::vector<std::string>& paths) { SetPaths(paths, paths); }
  std::size_t Count() const { return files_.size(); }
  const std::string& Path(std::size_t i) const { return files_[i].path; }
  // The game's bytes for the file when this copy last read or wrote it.
  const std::vector<std::uint8_t>& Unchanged(std::size_t i) const { return files_[i].unchanged; }
  // What was on disk then.
  const FileLook& Seen(std::size_t i) const { return files_[i].seen; }

  // A start: takes the save folder's lock, puts back a file that a stopped save
  // had moved to its kept name, removes the second names such a save left, keeps
  // an unusable journal aside and removes the temporary files of stopped saves.
  // A swap's temporary is removed only when it holds one of the looks its name
  // carries (this copy's bytes as last seen at the file, or the new ones); else it
  // is what the swap took out of the file, kept under a noted kept name, or put
  // back at the file's name where it cannot be. Nothing else of a stopped save is
  // done or undone: what it kept aside is named by EndStart. A journal that cannot
  // be read for a moment is left as it is and written by no one. The caller reads
  // the files until EndStart.
  void BeginStart();
  // The file is written by the next save, which keeps what is on disk aside first.
  void ReplaceAtNextSave(std::size_t i, const char* where, const char* why);
  // The file was not read whole: a save keeps it aside before it replaces it. The
  // note, if any, is the start's line about it.
  void KeepAsideWhenReplaced(std::size_t i, const char* note);
  // A new game: a file on disk that is not what the game would write is replaced
  // at the next save; one that is, but is not the game's own bytes, is kept.
  void ReplaceForNewGame(std::size_t i, const std::vector<std::uint8_t>& game, const char* why);
  // What the start read: the game's bytes now, and the file as it is on disk. A
  // file on disk that is not those bytes was written since the caller read it: it
  // is not read whole (KeepAsideWhenReplaced, with `notReadWhole` its note).
  void Read(std::size_t i, const std::vector<std::uint8_t>& game, const char* notReadWhole = nullptr);
  // What a save writes while the game's bytes for the file are unchanged.
  void WriteWhileUnchanged(std::size_t i, std::vector<std::uint8_t> bytes);
  // One more look on disk that counts as this copy's own; none: only what it read or wrote.
  void CountAsOwn(std::size_t i, std::optional<FileLook> look);
  // The game's bytes lack what a "start" line notes: the journal notes that before
  // the file is written.
  void Owes(std::size_t i, bool owes);
  // The journal notes the file as lacking something; Paid forgets it.
  bool NotedOwed(std::size_t i) const;
  void Paid(std::size_t i);
  // Names the files earlier runs kept aside, writes the journal, frees the lock.
  void EndStart();
  // The start's lines about files it could not read, and about files kept aside.
  const std::vector<std::string>& StartNotes() const { return startNotes_; }
  const std::vector<std::string>& KeptNotes() const { return keptNotes_; }
  // After the box that showed KeptNotes: the journal forgets the files it named.
  // `where` is the caller, as the log names it.
  void ForgetNamed(const char* where);

  // One save of every file that has something new; the bytes are the game's for
  // each file, in order. The new file is written whole beside the file first.
  // Under the save folder's lock, where the file system swaps names, it is given a
  // temporary name carrying the looks (size and digest) of this copy's own bytes,
  // the file as last seen and the new bytes, and swapped with the file: what came
  // out is removed when it is this copy's own, and otherwise moved (never over a
  // name that exists) to a kept name the journal notes first, and named; where it
  // cannot be kept it is swapped back and the file is not written. A stop at any
  // step leaves what came out under that temporary name, which a start looks at
  // before it removes anything. Elsewhere the file is looked at right before the
  // rename, and kept under a second name or moved there, noted first, when it is
  // not this copy's own. So a save that replaces only this copy's own files writes
  // no journal, and needs no more room than one file beside the one it replaces.
  // Without the lock nothing is noted: the save still runs, but swaps nothing,
  // keeps nothing aside, and does not write a file whose look right before the
  // rename is not this copy's own. A regular file that cannot be read, looked at
  // twice, is taken for neither: it is not written over, or what the swap took out
  // is left under its temporary name. Without the swap, a write of another program
  // between that look and the rename is not seen. Shows its box after the lock;
  // false when any file was not written.
  bool Save(const std::vector<GameBytes>& game);
  // A file written outside the holder's save: whatever is on disk is kept aside first.
  static bool WriteOne(const std::string& path, const std::vector<std::uint8_t>& bytes,
                       const std::vector<std::string>& journalFiles);

 private:
  struct Report;
  enum class Replaced { Yes, OldInPlace, OldKeptAside };
  struct Done {
    Replaced how = Replaced::OldInPlace;
    std::string kept;  // the name the old file is kept under, if it was
    std::string why;   // the box's reason when the file was not written
    bool moved = false;
  };
  static Done Written(std::string kept = {}) {
    Done done;
    done.how = Replaced::Yes;
    done.kept = std::move(kept);
    return done;
  }

  // One player file: its path, what a save knows of it, and whether it owes.
  struct PlayerFile : PlayerFileFacts {
    std::string path;
    // Lacks what a "start" line of the journal notes; noted before it is written.
    bool owed = false;
  };

  // The journal is bounded by what it can hold for `journalFiles`, every file the game keeps.
  void SetPaths(const std::vector<std::string>& paths, const std::vector<std::string>& journalFiles);
  // This copy read nothing of the file: whatever is on disk is kept aside before it is written.
  void Unread(std::size_t i);
  void ReadJournal(std::vector<std::string>& notes);
  void PutBackMoved();
  void RemoveSecondNames();
  std::vector<std::string> KeptFiles() const;
  void NameLeftAsides();
  void KeepLeftSwaps(const std::string& path);
  void WriteJournal(const char* where, const char* unwritten = "it keeps the lines it had");
  bool Note(const char* kind, const std::string& path, const char* where = "SaveAll");
  std::string MoveToKeptName(const std::string& path, const std::string& from, const char* where,
                             std::string& why);
  void CarryOut(std::size_t i, SaveOutcome o, const GameBytes& game, bool locked, Report& report);
  Done Replace(std::size_t i, SaveOutcome o, const std::vector<std::uint8_t>& bytes, bool locked);
  std::optional<Done> Swap(std::size_t i, plat::FileReplacement& next, const FileLook& nextLook);
  Done KeepAside(const std::string& path, bool locked);

  std::vector<PlayerFile> files_;
  CSaveJournal journal_;
  // The lock of a start, and the boxes held while it is, till EndStart.
  struct StartScope;
  std::unique_ptr<StartScope> start_;
  std::vector<std::string> startNotes_, keptNotes_;
  // The files kept aside whose names the next box shows; the journal forgets them after.
  std::vector<std::string> named_;
  // Cleared once the file system refuses a swap or a rename that refuses to
  // replace, for the rest of the run.
  bool exchanges_ = true;
};
