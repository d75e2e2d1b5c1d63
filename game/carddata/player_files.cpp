#include "game/carddata/player_files.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "config/error_caption.h"
#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"

namespace {

const char kKeptAsBefore[] = " は ";
const char kKeptAsAfter[] = " に保管しました。";
const char kKeptBeforeReplaced[] = " はそのまま残し、上書きする前に .unread として保管します。";
// The box of a save that could not write every file: the names, then what is
// true of them.
const char kSaveFailed[] = "セーブデータの保存に失敗しました！";
const char kOldFilesStay[] = "元のファイルはそのまま残っています。";
const char kNotMade[] = "これらのファイルは作られていません。";
const char kCannotKeep[] = " はこのディスクでは保管できないため、上書きしません。";
std::string UnnotedLine() {
  return std::string(" は保管する名前を ") + kJournalPath + " に書けないため、上書きしません。";
}

std::string NamesFullLine() {
  return std::string(" は保管したファイルが ") + kAsideMark + " から " + kAsideMark +
         std::to_string(kKeptNames) + " までの名前をすべて使っているため、上書きしません。";
}

std::string KeptAsLine(const std::string& path, const std::string& aside) {
  return path + kKeptAsBefore + aside + kKeptAsAfter;
}

// Boxes asked for while the save folder is locked are held, answered OK, and
// shown once it is free, so a box left open never holds up another copy of the
// game. Made before the lock, so it is gone after the lock is.
class HeldBoxes {
 public:
  ~HeldBoxes() {
    scope_.reset();
    for (const auto& b : held_.shown) plat::GetMessageBoxes().Show(b.text, b.caption, b.icon, b.buttons);
  }

 private:
  plat::RecordedMessageBoxes held_;
  std::optional<plat::ScopedMessageBoxes> scope_{std::in_place, &held_};
};

// Every folder on the way to a file.
bool MakeFoldersOf(const std::string& path) {
  for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
    if (!plat::GetFiles().MakeFolder(path.substr(0, at))) return false;
  return true;
}

// The look was this copy's own: what it read or wrote, or what counts as that.
bool Changed(const PlayerFileFacts& file, const FileLook& disk) {
  return !(disk == file.seen) && !(file.alsoOwn && disk == *file.alsoOwn);
}

bool Own(const PlayerFileFacts& file, const GameBytes& game) {
  return game.bytes != file.unchanged && !game.changeIsTheirs;
}

// The look at a file that a start has read, or a save is about to replace or
// has taken out of its name. A regular file that cannot be read (a bad block, no
// descriptor free) is looked at once more; `readable` is false when it still
// cannot be: such a file is neither this copy's own nor another's, and is left
// where it is.
FileLook LookAgainWhenUnread(const std::string& path, bool& readable) {
  FileLook look = LookAtFile(path);
  readable = true;
  if (look.kind != FileLook::Kind::Unreadable || !plat::GetFiles().IsRegularFile(path)) return look;
  look = LookAtFile(path);
  readable = look.kind != FileLook::Kind::Unreadable;
  return look;
}

// A swap's temporary carries in its name the looks that are this copy's own, so
// that a start tells what a stopped swap left there: "<size>-<digest>" each, the
// digest in 16 hex digits, joined by '-'. Only looks of bytes are carried.
std::string MarkOf(const std::vector<FileLook>& looks) {
  std::string mark;
  for (const FileLook& look : looks) {
    if (look.kind != FileLook::Kind::Bytes) continue;
    char hex[16];
    const auto end = std::to_chars(hex, hex + sizeof hex, look.digest, 16).ptr;
    mark += (mark.empty() ? "" : "-") + std::to_string(look.size) + "-" +
            std::string(sizeof hex - static_cast<std::size_t>(end - hex), '0') + std::string(hex, end);
  }
  return mark;
}

std::vector<FileLook> LooksOfMark(std::string_view mark) {
  std::vector<FileLook> looks;
  while (!mark.empty()) {
    const std::size_t dash = mark.find('-');
    if (dash == std::string_view::npos) break;
    const std::string_view size = mark.substr(0, dash), rest = mark.substr(dash + 1);
    const std::string_view digest = rest.substr(0, rest.find('-'));
    FileLook look{FileLook::Kind::Bytes};
    if (std::from_chars(size.data(), size.data() + size.size(), look.size).ptr != size.data() + size.size() ||
        digest.size() != 16 ||
        std::from_chars(digest.data(), digest.data() + digest.size(), look.digest, 16).ptr !=
            digest.data() + digest.size())
      break;
    looks.push_back(look);
    mark = rest.substr(std::min(rest.size(), digest.size() + 1));
  }
  return looks;
}

// The looks a swap's temporary may hold that are this copy's own: the new bytes,
// and unless the file is kept aside whatever it holds, what it read or wrote.
std::vector<FileLook> OwnLooks(const PlayerFileFacts& file, const FileLook& next) {
  std::vector<FileLook> own{next};
  if (file.keep) return own;
  own.push_back(file.seen);
  if (file.alsoOwn) own.push_back(*file.alsoOwn);
  return own;
}

}  // namespace

const std::vector<std::uint8_t>& BytesToWrite(const PlayerFileFacts& file, const GameBytes& game) {
  return Own(file, game) || file.writtenWhileUnchanged.empty() ? game.bytes : file.writtenWhileUnchanged;
}

bool MustKeepAside(const PlayerFileFacts& file, const FileLook& disk, const FileLook& next) {
  return disk.Present() && !(disk == next) && (file.keep || Changed(file, disk));
}

SaveOutcome Decide(const PlayerFileFacts& file, const GameBytes& game, const FileLook& now) {
  const bool own = Own(file, game);
  if (!own && !file.make) return SaveOutcome::Nothing;
  const FileLook next = LookOfBytes(BytesToWrite(file, game));
  if (now == next) return SaveOutcome::OnDisk;
  // Made or changed by someone else while this copy had nothing new: theirs stays.
  if (!own && Changed(file, now)) return SaveOutcome::LeaveTheirs;
  return MustKeepAside(file, now, next) ? SaveOutcome::KeepAsideThenWrite : SaveOutcome::Write;
}

struct CPlayerFiles::StartScope {
  // A first start makes the folder before it locks it, so that it too runs under
  // the lock; a folder that cannot be made is told by the lock not held.
  StartScope() : lock(MadeSaveFolder()) {}
  HeldBoxes held;
  plat::FolderLock lock;

 private:
  static const char* MadeSaveFolder() {
    static_cast<void>(plat::GetFiles().MakeFolder(kSaveFolder));
    return kSaveFolder;
  }
};

// What a save's box says: failed files whose old file stays, failed files that
// are not there, why files were not written, and the lines naming files kept aside.
struct CPlayerFiles::Report {
  std::vector<std::string> stayed, notMade, why, keptAside;
};

CPlayerFiles::CPlayerFiles() = default;
CPlayerFiles::~CPlayerFiles() = default;

void CPlayerFiles::SetPaths(const std::vector<std::string>& paths,
                            const std::vector<std::string>& journalFiles) {
  files_.assign(paths.size(), PlayerFile{});
  for (std::size_t i = 0; i < paths.size(); ++i) files_[i].path = paths[i];
  journal_.SetFiles(journalFiles);
}

void CPlayerFiles::BeginStart() {
  start_ = std::make_unique<StartScope>();
  startNotes_.clear();
  keptNotes_.clear();
  named_.clear();
  if (!start_->lock.Held()) {
    // Another copy may be saving meanwhile: its temporary files and the names it
    // adds to the journal are its own.
    LogEntry("ERROR!! LoadForMode.", kSaveFolder, " cannot be locked; no temporary file is removed and ",
             kJournalPath, " is not written");
    journal_.Read();
    return;
  }
  ReadJournal(startNotes_);
  // Left by saves that were stopped before they could put their file in place, or
  // between their swap and the removal of what it took out.
  for (const PlayerFile& file : files_) {
    plat::RemoveLeftTemporaries(file.path);
    KeepLeftSwaps(file.path);
  }
  plat::RemoveLeftTemporaries(kJournalPath);
}

// A swap's temporary that holds one of the looks its name carries is this copy's
// own, and goes without a word. Anything else is what a stopped swap took out of
// the file: it is kept and named as a save keeps it, or where it cannot be, put
// back at the file's name, undoing the stopped save.
void CPlayerFiles::KeepLeftSwaps(const std::string& path) {
  plat::FileSystem& fs = plat::GetFiles();
  for (const plat::MarkedTemporary& tmp : plat::LeftMarkedTemporaries(path)) {
    const std::vector<FileLook> own = LooksOfMark(tmp.mark);
    bool readable = true;
    if (std::find(own.begin(), own.end(), LookAgainWhenUnread(tmp.path, readable)) != own.end()) {
      if (fs.Remove(tmp.path)) (void)fs.SyncFolderOf(tmp.path);
      continue;
    }
    if (!readable) {
      LogEntry("ERROR!! ", tmp.path, " cannot be read now; it is left for a later start");
      continue;
    }
    std::string why;
    if (const std::string kept = MoveToKeptName(path, tmp.path, "LoadForMode", why); !kept.empty()) {
      LogEntry("ERROR!! ", tmp.path, " holds what a stopped save took out of ", path, "; kept as ", kept);
      continue;
    }
    const bool back = fs.Exists(path) ? fs.Exchange(tmp.path, path) : fs.RenameNoReplace(tmp.path, path);
    if (!back) {
      LogEntry("ERROR!! ", tmp.path, " holds what a stopped save took out of ", path,
               " and could not be kept aside; it is left as it is");
      continue;
    }
    (void)fs.SyncFolderOf(path);
    LogEntry("ERROR!! ", tmp.path, " holds what a stopped save took out of ", path,
             " and could not be kept aside; it is put back as ", path);
    if (fs.Exists(tmp.path) && std::find(own.begin(), own.end(), LookAtFile(tmp.path)) != own.end() &&
        fs.Remove(tmp.path))
      (void)fs.SyncFolderOf(tmp.path);
  }
}

void CPlayerFiles::ReplaceAtNextSave(std::size_t i, const char* where, const char* why) {
  PlayerFile& file = files_[i];
  file.keep = file.make = true;
  if (AsideNameFor(file.path).empty()) {
    LogEntry("ERROR!! ", where, ".", file.path, " ", why, "; every name to keep it under is taken");
    startNotes_.push_back(file.path + NamesFullLine());
    return;
  }
  LogEntry("ERROR!! ", where, ".", file.path, " ", why, "; it is kept aside before the new game replaces it");
  startNotes_.push_back(file.path + kKeptBeforeReplaced);
}

void CPlayerFiles::KeepAsideWhenReplaced(std::size_t i, const char* note) {
  PlayerFile& file = files_[i];
  if (file.keep) return;
  file.keep = true;
  LogEntry("ERROR!! LoadForMode.", file.path, " was not read whole; it is not written over while unchanged");
  if (note) startNotes_.push_back(file.path + note);
}

void CPlayerFiles::ReplaceForNewGame(std::size_t i, const std::vector<std::uint8_t>& game, const char* why) {
  PlayerFile& file = files_[i];
  const FileLook disk = LookAtFile(file.path);
  if (!disk.Present()) return;
  const std::vector<std::uint8_t>& next =
      file.writtenWhileUnchanged.empty() ? game : file.writtenWhileUnchanged;
  if (disk == LookOfBytes(next)) {
    // Bytes that are not the game's own: a change of the game's keeps them aside first.
    if (next != game) file.keep = true;
    return;
  }
  ReplaceAtNextSave(i, "ResetDecksForNewGame", why);
}

void CPlayerFiles::Read(std::size_t i, const std::vector<std::uint8_t>& game, const char* notReadWhole) {
  PlayerFile& file = files_[i];
  file.unchanged = game;
  // One that still cannot be read is not read whole, below.
  bool readable = true;
  file.seen = LookAgainWhenUnread(file.path, readable);
  if (!file.seen.Present()) {
    file.make = true;
    return;
  }
  // Only the bytes the caller read count as this copy's own: a file written since
  // holds bytes it has not read.
  if (!file.keep && !(file.seen == LookOfBytes(game))) KeepAsideWhenReplaced(i, notReadWhole);
}

void CPlayerFiles::Unread(std::size_t i) { files_[i].keep = files_[i].make = true; }

void CPlayerFiles::WriteWhileUnchanged(std::size_t i, std::vector<std::uint8_t> bytes) {
  files_[i].writtenWhileUnchanged = std::move(bytes);
}

void CPlayerFiles::CountAsOwn(std::size_t i, std::optional<FileLook> look) { files_[i].alsoOwn = look; }

void CPlayerFiles::Owes(std::size_t i, bool owes) { files_[i].owed = owes; }

bool CPlayerFiles::NotedOwed(std::size_t i) const {
  return journal_.Has(CSaveJournal::kStart, files_[i].path);
}

void CPlayerFiles::Paid(std::size_t i) { journal_.Remove(CSaveJournal::kStart, files_[i].path); }

void CPlayerFiles::EndStart() {
  NameLeftAsides();
  if (start_ && start_->lock.Held() && journal_.Changed()) WriteJournal("LoadForMode");
  start_.reset();
}

// The journal, read under the save folder's lock. One the game cannot use (too
// long to be its own, a FIFO, a folder) would stop every later set-aside: it is
// a damaged file like the others, kept aside, named in `notes`, and a new one
// takes its place in the same step.
void CPlayerFiles::ReadJournal(std::vector<std::string>& notes) {
  journal_.Read();
  if (journal_.Unread())
    LogEntry("ERROR!! ", kJournalPath, " cannot be read now; it is left as it is and not written");
  PutBackMoved();
  RemoveSecondNames();
  if (journal_.Usable()) return;
  plat::FileSystem& fs = plat::GetFiles();
  const std::string path = kJournalPath;
  CSaveJournal fresh = journal_;
  fresh.StartAnew();
  auto text = [&fresh](const std::string& aside) {
    fresh.StartAnew();
    fresh.Add(CSaveJournal::kAside, aside);
    return fresh.Text();
  };
  // A new journal of a start stopped before it took the name holds its own kept name alone.
  for (const std::string& aside : TakenAsideNames(path)) {
    std::vector<std::uint8_t> bytes;
    if (ReadFilePart(aside, 0, text(aside).size() + 1, bytes) &&
        std::string(bytes.begin(), bytes.end()) == text(aside) && fs.Remove(aside))
      LogEntry("ERROR!! ", aside, " was left by a start that was stopped; it is removed");
  }
  const std::string aside = AsideNameFor(path);
  const std::string anew = aside.empty() ? std::string() : text(aside);
  bool kept = false;
  if (!aside.empty() && fs.Link(path, aside)) {
    // A second name is soon a file of its own once the new journal replaces it, and
    // a start stopped between the two finds the second name and removes it.
    kept = plat::WriteFileAtomically(path, anew.data(), anew.size());
    if (!kept) (void)fs.Remove(aside);
  } else if (!aside.empty()) {
    // A folder takes no second name. The new journal is made under the kept name
    // and swapped with the old one, so the old one is at its kept name only once
    // the journal names it. It is written beside the journal, under a temporary
    // name that a start removes.
    plat::FileReplacement next(path);
    kept = next.Write(anew.data(), anew.size()) && next.CommitNoReplaceAs(aside) && fs.Exchange(aside, path);
    if (kept) (void)fs.SyncFolderOf(path);
    if (!kept && !fs.SameFile(aside, path)) (void)fs.Remove(aside);
  }
  if (!kept) {
    LogEntry("ERROR!! ", path, " cannot be used and could not be kept aside");
    return;
  }
  journal_ = fresh;
  LogEntry("ERROR!! ", path, " cannot be used; kept as ", aside, "; a new one is started");
  notes.push_back(KeptAsLine(path, aside));
  named_.push_back(aside);
}

// A save stopped between moving a file to its kept name and putting the new file
// in its place left the file absent: the move is undone, so the next start reads
// the file where it was. Nothing is replaced.
void CPlayerFiles::PutBackMoved() {
  plat::FileSystem& fs = plat::GetFiles();
  const std::vector<std::string> paths = KeptFiles();
  for (const std::string& aside : journal_.Paths(CSaveJournal::kMoved)) {
    const std::string path = KeptFileOf(aside);
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) continue;
    if (!fs.Exists(path) && fs.Exists(aside) && fs.RenameNoReplace(aside, path)) {
      (void)fs.SyncFolderOf(path);
      LogEntry("ERROR!! ", aside, " was moved aside by a save that was stopped; it is put back as ", path);
      journal_.Remove(CSaveJournal::kAside, aside);
    }
    journal_.Remove(CSaveJournal::kMoved, aside);
  }
}

// A kept name that is the file itself was left by a save stopped between keeping
// the file and replacing it: it keeps nothing, and would keep nothing once the file
// is written in place. The bytes are still under the file's own name.
void CPlayerFiles::RemoveSecondNames() {
  plat::FileSystem& fs = plat::GetFiles();
  const std::vector<std::string> paths = KeptFiles();
  std::vector<std::string> removed;
  auto check = [&](const std::string& path, const std::string& aside) {
    if (fs.SameFile(path, aside) && fs.Remove(aside)) {
      LogEntry("ERROR!! ", aside, " was a second name of ", path, "; it is removed");
      removed.push_back(aside);
    }
  };
  // The names are taken in order, so a stopped save's is among the first ones that
  // exist, or in the journal.
  for (const std::string& path : paths)
    for (const std::string& aside : TakenAsideNames(path)) check(path, aside);
  for (const std::string& aside : journal_.Paths(CSaveJournal::kAside))
    if (const std::string path = KeptFileOf(aside);
        std::find(paths.begin(), paths.end(), path) != paths.end())
      check(path, aside);
  if (!removed.empty()) (void)fs.SyncFolderOf(kJournalPath);
  journal_.Remove(CSaveJournal::kAside, removed);
}

// The files the game keeps aside: the journal and the player's files.
std::vector<std::string> CPlayerFiles::KeptFiles() const {
  std::vector<std::string> paths{kJournalPath};
  for (const PlayerFile& file : files_) paths.push_back(file.path);
  return paths;
}

// Files an earlier run kept aside and named in no box, because it ended first. A
// kept name that is still a second name of its file keeps nothing, lock or not.
void CPlayerFiles::NameLeftAsides() {
  plat::FileSystem& fs = plat::GetFiles();
  const std::vector<std::string> paths = KeptFiles();
  std::vector<std::string> gone;
  for (const std::string& aside : journal_.Paths(CSaveJournal::kAside)) {
    // Only the names this game gives the files it keeps.
    const std::string path = KeptFileOf(aside);
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) continue;
    if (std::find(named_.begin(), named_.end(), aside) != named_.end()) continue;
    if (!fs.Exists(aside)) {
      gone.push_back(aside);
      continue;
    }
    if (fs.SameFile(path, aside)) continue;
    keptNotes_.push_back(KeptAsLine(path, aside));
    named_.push_back(aside);
  }
  journal_.Remove(CSaveJournal::kAside, gone);
}

void CPlayerFiles::ForgetNamed(const char* where) {
  if (named_.empty()) return;
  plat::FolderLock lock(kSaveFolder);
  if (!lock.Held()) {
    // Names another copy added since are not to be dropped; the next start names these again.
    LogEntry("ERROR!! ", kSaveFolder, " cannot be locked; ", kJournalPath, " is not written");
    named_.clear();
    return;
  }
  journal_.Read();
  journal_.Remove(CSaveJournal::kAside, named_);
  WriteJournal(where, "the files it names are named again at the next start");
  named_.clear();
}

// The journal's lines as they are now; where it cannot take them the disk keeps
// the lines it had, and the log says what that leaves undone.
void CPlayerFiles::WriteJournal(const char* where, const char* unwritten) {
  if (!journal_.Write()) LogEntry("ERROR!! ", where, ".", kJournalPath, " could not be written; ", unwritten);
}

// A line is on disk before the step it notes is taken; false, and the line
// dropped, when the journal cannot take it.
bool CPlayerFiles::Note(const char* kind, const std::string& path, const char* where) {
  journal_.Add(kind, path);
  if (journal_.Write()) return true;
  journal_.Remove(kind, path);
  LogEntry("ERROR!! ", where, ".", kJournalPath, " could not be written; ", path, " is not noted");
  return false;
}

// Moves `from`, which holds what a swap took out of `path`, to the first free kept
// name of `path`, noted first; a name taken meanwhile is passed over. The kept
// name, or empty and the box's reason.
std::string CPlayerFiles::MoveToKeptName(const std::string& path, const std::string& from, const char* where,
                                         std::string& why) {
  plat::FileSystem& fs = plat::GetFiles();
  for (int tries = 0; tries < 3; ++tries) {
    const std::string aside = AsideNameFor(path);
    if (aside.empty()) {
      why = NamesFullLine();
      return {};
    }
    if (!Note(CSaveJournal::kAside, aside, where)) {
      why = UnnotedLine();
      return {};
    }
    if (fs.RenameNoReplace(from, aside)) {
      (void)fs.SyncFolderOf(aside);
      return aside;
    }
    journal_.Remove(CSaveJournal::kAside, aside);
    if (!fs.Exists(aside)) break;
  }
  why = kCannotKeep;
  return {};
}

bool CPlayerFiles::Save(const std::vector<GameBytes>& game) {
  (void)plat::GetFiles().MakeFolder(kSaveFolder);
  Report report;
  {
    HeldBoxes held;
    plat::FolderLock lock(kSaveFolder);
    // Without the lock another copy may be writing the journal: nothing is noted,
    // and so nothing is kept aside.
    const bool locked = lock.Held();
    if (locked) ReadJournal(report.keptAside);
    const std::size_t n = std::min(files_.size(), game.size());
    std::vector<SaveOutcome> outcomes;
    for (std::size_t i = 0; i < n; ++i) {
      bool readable = true;
      SaveOutcome o = Decide(files_[i], game[i], LookAgainWhenUnread(files_[i].path, readable));
      // No look at all: the file is judged by the one taken right before it is replaced.
      if (!readable && !files_[i].keep && o == SaveOutcome::KeepAsideThenWrite) o = SaveOutcome::Write;
      outcomes.push_back(o);
    }
    for (std::size_t i = 0; i < n; ++i) CarryOut(i, outcomes[i], game[i], locked, report);
    if (locked && journal_.Changed()) WriteJournal("SaveAll");
  }
  std::string text;
  if (!report.stayed.empty() || !report.notMade.empty()) text = kSaveFailed;
  for (const std::string& path : report.stayed) text += "\n" + path;
  if (!report.stayed.empty()) text += std::string("\n") + kOldFilesStay;
  for (const std::string& path : report.notMade) text += "\n" + path;
  if (!report.notMade.empty()) text += std::string("\n") + kNotMade;
  for (const std::string& line : report.why) text += "\n" + line;
  AddBoxPart(text, kAsideHeader, report.keptAside);
  if (!text.empty()) plat::ShowMessageBox(text, kErrorCaption);
  ForgetNamed("SaveAll");
  return report.stayed.empty() && report.notMade.empty();
}

void CPlayerFiles::CarryOut(std::size_t i, SaveOutcome o, const GameBytes& game, bool locked,
                            Report& report) {
  PlayerFile& file = files_[i];
  const std::vector<std::uint8_t> bytes = BytesToWrite(file, game);
  auto settle = [&] {
    file.unchanged = game.bytes;
    file.seen = LookOfBytes(bytes);
    file.keep = bytes != game.bytes;
    file.make = false;
  };
  switch (o) {
    case SaveOutcome::Nothing:
    case SaveOutcome::LeaveTheirs: return;
    case SaveOutcome::OnDisk: settle(); return;
    case SaveOutcome::Write:
    case SaveOutcome::KeepAsideThenWrite: break;
  }
  const bool present = plat::GetFiles().Exists(file.path);
  // A file that lacks something is noted as such before it is on disk.
  const bool owes = file.owed && !journal_.Has(CSaveJournal::kStart, file.path);
  if (owes && !locked)
    LogEntry("ERROR!! SaveAll.", file.path, " lacks starting cards; without the lock ", kJournalPath,
             " does not note it");
  if (owes && locked) journal_.Add(CSaveJournal::kStart, file.path);
  const bool unnoted = owes && locked && !journal_.Write();
  if (unnoted)
    LogEntry("ERROR!! SaveAll.", file.path, " lacks starting cards and ", kJournalPath,
             " could not note it; it is not written");
  const Done done = unnoted ? Done{} : Replace(i, o, bytes, locked);
  if (done.how == Replaced::Yes) {
    settle();
    if (!file.owed) journal_.Remove(CSaveJournal::kStart, file.path);
  } else {
    if (owes) journal_.Remove(CSaveJournal::kStart, file.path);
    (done.how == Replaced::OldInPlace && present ? report.stayed : report.notMade).push_back(file.path);
  }
  if (!done.why.empty()) report.why.push_back(file.path + done.why);
  if (!done.kept.empty()) {
    report.keptAside.push_back(KeptAsLine(file.path, done.kept));
    named_.push_back(done.kept);
  }
}

// The new bytes are written whole beside the file first. Under the lock, where
// the file system swaps names, they are swapped with the file under a temporary
// name that carries the looks of this copy's own bytes, so that what the name held
// is never under a name a start removes without looking. Elsewhere the file on
// disk is looked at right before the rename. What is not this copy's own is kept:
// under a second name where links work, else moved there; never over a name that
// exists. Nothing of the old file is copied.
CPlayerFiles::Done CPlayerFiles::Replace(std::size_t i, SaveOutcome o, const std::vector<std::uint8_t>& bytes,
                                         bool locked) {
  plat::FileSystem& fs = plat::GetFiles();
  PlayerFile& file = files_[i];
  const std::string& path = file.path;
  plat::FileReplacement next(path);
  if (!MakeFoldersOf(path) || !next.Write(bytes.data(), bytes.size())) {
    LogEntry("ERROR!! SaveAll.", path, " could not be written");
    return {};
  }
  const FileLook nextLook = LookOfBytes(bytes);
  if (locked && exchanges_ && fs.Exists(path))
    if (std::optional<Done> done = Swap(i, next, nextLook)) return *done;
  if (o == SaveOutcome::Write) {
    if (!fs.Exists(path)) {
      if (next.CommitNoReplace()) return Written();
      if (fs.Exists(path)) {
        LogEntry("ERROR!! SaveAll.", path, " was made by another meanwhile; it is not written over");
        return {};
      }
    }
    bool readable = true;
    const FileLook now = LookAgainWhenUnread(path, readable);
    if (!readable && !file.keep) {
      LogEntry("ERROR!! SaveAll.", path, " cannot be read now; it is not written over");
      return {};
    }
    if (!MustKeepAside(file, now, nextLook)) {
      if (next.Commit()) return Written();
      LogEntry("ERROR!! SaveAll.", path, " could not be put in place");
      return {};
    }
  }
  Done kept = KeepAside(path, locked);
  if (kept.kept.empty()) return kept;
  const bool moved = kept.moved;
  if (moved ? next.CommitNoReplace() : next.Commit()) {
    LogEntry("ERROR!! SaveAll.", path, " holds bytes this copy has not read; kept as ", kept.kept);
    journal_.Remove(CSaveJournal::kMoved, kept.kept);
    kept.how = Replaced::Yes;
    return kept;
  }
  LogEntry("ERROR!! SaveAll.", path, " could not be put in place");
  if (moved ? fs.RenameNoReplace(kept.kept, path) : fs.Remove(kept.kept)) {
    (void)fs.SyncFolderOf(path);
    journal_.Remove(CSaveJournal::kMoved, kept.kept);
    journal_.Remove(CSaveJournal::kAside, kept.kept);
    return {};
  }
  kept.how = Replaced::OldKeptAside;
  return kept;
}

// The new file gets its marked temporary name and is swapped with the file. What
// came out is removed when it is this copy's own; else it is moved to a kept name,
// noted first, and named; where it cannot be, it is swapped back and the new bytes
// go. Nothing when the file system refuses the swap: the file is as it was, the
// new bytes still beside it.
std::optional<CPlayerFiles::Done> CPlayerFiles::Swap(std::size_t i, plat::FileReplacement& next,
                                                     const FileLook& nextLook) {
  plat::FileSystem& fs = plat::GetFiles();
  const PlayerFile& file = files_[i];
  if (!next.Mark(MarkOf(OwnLooks(file, nextLook)))) {
    exchanges_ = false;
    return std::nullopt;
  }
  if (!next.ExchangeWithFile()) {
    if (fs.Exists(file.path)) exchanges_ = false;
    return std::nullopt;
  }
  const std::string out = next.Temporary();
  bool readable = true;
  const FileLook taken = LookAgainWhenUnread(out, readable);
  if (!readable && !file.keep) {
    // Its name carries this copy's looks: the next start removes it or keeps it.
    LogEntry("ERROR!! SaveAll.", out, " cannot be read now; it is left for the next start");
    return Written();
  }
  if (!MustKeepAside(file, taken, nextLook)) {
    // Left when it cannot be removed: its bytes match its name, and a start removes it.
    if (fs.Remove(out)) (void)fs.SyncFolderOf(out);
    return Written();
  }
  Done done;
  if (const std::string kept = MoveToKeptName(file.path, out, "SaveAll", done.why); !kept.empty()) {
    LogEntry("ERROR!! SaveAll.", file.path, " holds bytes this copy has not read; kept as ", kept);
    return Written(kept);
  }
  if (!fs.Exchange(out, file.path)) {
    // The new bytes stay in place; what came out stays beside, for the next start to keep.
    LogEntry("ERROR!! SaveAll.", file.path,
             " holds bytes this copy has not read and could not be kept aside; ", out, " holds them");
    return Written();
  }
  (void)fs.SyncFolderOf(file.path);
  LogEntry("ERROR!! SaveAll.", file.path,
           " holds bytes this copy has not read and could not be kept aside; it is not written");
  if (LookAtFile(out) == nextLook && fs.Remove(out)) (void)fs.SyncFolderOf(out);
  return done;
}

// Keeps the file at `path` under its first free kept name, noted first: a second
// name, or where links are refused the file itself moved there, noted as moved so
// that a start after a stop between this and the rename puts it back. No name,
// and the reason, when it cannot.
CPlayerFiles::Done CPlayerFiles::KeepAside(const std::string& path, bool locked) {
  plat::FileSystem& fs = plat::GetFiles();
  Done done;
  const std::string aside = AsideNameFor(path);
  if (aside.empty()) {
    LogEntry("ERROR!! SaveAll.", path,
             " holds bytes this copy has not read; every name to keep it under is taken");
    done.why = NamesFullLine();
    return done;
  }
  if (!locked || !Note(CSaveJournal::kAside, aside)) {
    LogEntry("ERROR!! SaveAll.", path, " holds bytes this copy has not read and ", kJournalPath,
             " cannot name it; it is not written");
    done.why = UnnotedLine();
    return done;
  }
  if (fs.Link(path, aside)) {
    (void)fs.SyncFolderOf(path);
    done.kept = aside;
    return done;
  }
  // A link refused because the name was taken meanwhile is no reason to move.
  if (!fs.Exists(aside) && Note(CSaveJournal::kMoved, aside) && fs.RenameNoReplace(path, aside)) {
    (void)fs.SyncFolderOf(path);
    done.kept = aside;
    done.moved = true;
    return done;
  }
  journal_.Remove(CSaveJournal::kMoved, aside);
  journal_.Remove(CSaveJournal::kAside, aside);
  LogEntry("ERROR!! SaveAll.", path,
           " holds bytes this copy has not read and could not be kept aside; it is not written");
  done.why = kCannotKeep;
  return done;
}

bool CPlayerFiles::WriteOne(const std::string& path, const std::vector<std::uint8_t>& bytes,
                            const std::vector<std::string>& journalFiles) {
  CPlayerFiles files;
  files.SetPaths({path}, journalFiles);
  // This writer read nothing of the file: whatever is there is kept aside first.
  files.Unread(0);
  return files.Save({GameBytes{bytes}});
}
