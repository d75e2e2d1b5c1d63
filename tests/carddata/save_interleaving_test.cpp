// Every pair of another program's write and a stop, through the player files and
// the file seam. A row is a disk and a set-up; its runs are:
//   - a write of another program before each step k of a save (into the file in
//     place, its own file renamed to the file's name, or the kept name the save
//     would use next), then a stop after step k, after each later step that
//     changes the disk, and no stop;
//   - each step of a save refused in turn, with each later stop;
//   - a start stopped after each step that changes the disk, over a journal the
//     game cannot take as it is.
// Every run then starts anew, saves a second edit and starts once more, and is
// judged on the disk: nothing another program wrote is lost, every line of every
// box is true, a run no other program wrote in shows no box and keeps nothing,
// each kept name is named once, no temporary is left and the other file is as it
// was. The steps are counted in a run without a write or stop, so the rows follow
// the save's steps as they are. Each row prints its count of runs and of failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/carddata/player_files.h"
#include "tests/carddata/card_env.h"
#include "tests/carddata/file_seam.h"

namespace {

using namespace kvrtest;
using Go = Seam::Go;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

const std::string kOther = "save\\b.dat";
const std::string kAsRead = "as read", kOtherAsRead = "b as read";
const std::string kEdit = "the player's edit", kOtherEdit = "b's edit",
                  kSecondEdit = "the player's second edit";
const std::string kTheirs = "another program's bytes";
const std::string kThirds = "a third program's bytes";
const std::string kEarlier = "kept by an earlier run, never named";
const std::string kNowhere = "nowhere";

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- What a row is.

enum class Disk { SwapAndLinks, LinksWithoutSwap, Neither, NoRenameFlags };
// What another program does before step k of the save.
enum class Theirs { None, InPlace, OwnFile, KeptName };
// The journal a stopped start finds.
enum class Journal { None, Folder, Fifo, TooLong, RefusedOnce, MovedAndAside };
enum class Runs { Writes, Refusals, StartStops };

struct Row {
  std::string name;
  Disk disk = Disk::SwapAndLinks;
  Runs runs = Runs::Writes;
  Theirs theirs = Theirs::None;
  Journal journal = Journal::None;
  // The save runs without the lock, or with a journal it cannot write, or with one
  // too near its bound to take a line.
  bool noLock = false, journalUnwritable = false, journalNearBound = false;
  // The save edits both files.
  bool twoEdits = false;
  // Another program made a.dat's first kept name a link to nothing before the save.
  bool danglingLink = false;
};

// Their names in the rows' names, in the order of the enums.
const char* DiskName(Disk d) {
  static const char* const names[] = {"Swap", "Links", "Neither", "NoRenameFlags"};
  return names[static_cast<int>(d)];
}
const char* TheirsName(Theirs t) {
  static const char* const names[] = {"NoOtherWrite", "InPlace", "OwnFile", "KeptName"};
  return names[static_cast<int>(t)];
}
const char* JournalName(Journal j) {
  static const char* const names[] = {"", "Folder", "Fifo", "TooLong", "RefusedOnce", "MovedAndAside"};
  return names[static_cast<int>(j)];
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  const Theirs kinds[] = {Theirs::None, Theirs::InPlace, Theirs::OwnFile, Theirs::KeptName};
  auto saves = [&](Row base) {
    for (const Theirs t : kinds) {
      Row r = base;
      r.theirs = t;
      r.name += std::string("_") + TheirsName(t);
      rows.push_back(r);
    }
    for (const Theirs t : {Theirs::None, Theirs::InPlace}) {
      Row r = base;
      r.runs = Runs::Refusals;
      r.theirs = t;
      r.name += t == Theirs::None ? "_EachStepRefused" : "_EachStepRefusedAfterTheirs";
      rows.push_back(r);
    }
  };
  for (const Disk d : {Disk::SwapAndLinks, Disk::LinksWithoutSwap, Disk::Neither, Disk::NoRenameFlags}) {
    Row r;
    r.name = DiskName(d);
    r.disk = d;
    saves(r);
  }
  Row noLock{.name = "NoLock", .noLock = true};
  Row unwritable{.name = "JournalUnwritable", .journalUnwritable = true};
  Row nearBound{.name = "JournalNearItsBound", .journalNearBound = true};
  Row twoEdits{.name = "TwoFilesEdited", .twoEdits = true};
  for (const Row& r : {noLock, unwritable, nearBound, twoEdits}) saves(r);
  for (const Disk d : {Disk::SwapAndLinks, Disk::LinksWithoutSwap})
    rows.push_back(Row{.name = std::string("DanglingLink") + DiskName(d) + "_InPlace",
                       .disk = d,
                       .theirs = Theirs::InPlace,
                       .danglingLink = true});
  for (const Journal j :
       {Journal::Folder, Journal::Fifo, Journal::TooLong, Journal::RefusedOnce, Journal::MovedAndAside})
    for (const Disk d : {Disk::SwapAndLinks, Disk::LinksWithoutSwap, Disk::Neither, Disk::NoRenameFlags}) {
      // A save moves a file aside only by a rename that does not replace.
      if (j == Journal::MovedAndAside && d == Disk::NoRenameFlags) continue;
      rows.push_back(Row{.name = std::string("StartOver") + JournalName(j) + "_" + DiskName(d),
                         .disk = d,
                         .runs = Runs::StartStops,
                         .journal = j});
    }
  return rows;
}

// ---- The box lines.

const std::string kSaveFailed = "セーブデータの保存に失敗しました！";
const std::string kKeptHeader = "上書きする前に保管したファイルがあります！";
const std::string kOldStays = "元のファイルはそのまま残っています。";
const std::string kNotMade = "これらのファイルは作られていません。";
const std::string kKeptMid = " は ", kKeptEnd = " に保管しました。";
const std::string kNamesFull = std::string(" は保管したファイルが ") + kAsideMark + " から " + kAsideMark +
                               std::to_string(kKeptNames) +
                               " までの名前をすべて使っているため、上書きしません。";

// "P kept as K": the two paths.
bool KeptAs(const std::string& line, std::string& path, std::string& kept) {
  const std::size_t m = line.find(kKeptMid);
  if (m == std::string::npos || !line.ends_with(kKeptEnd)) return false;
  path = line.substr(0, m);
  kept = line.substr(m + kKeptMid.size(), line.size() - m - kKeptMid.size() - kKeptEnd.size());
  return true;
}

// A box as the report says it: its lines in ASCII, " / " between them.
std::string Said(const std::string& text) {
  std::string out, path, kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!out.empty()) out += " / ";
    if (line == kSaveFailed) {
      out += "[save failed]";
    } else if (line == kKeptHeader) {
      out += "[kept before written over]";
    } else if (line == kOldStays) {
      out += "[the old files stay]";
    } else if (line == kNotMade) {
      out += "[not made]";
    } else if (KeptAs(line, path, kept)) {
      out += path + " kept as " + kept;
    } else if (line.ends_with(kUnnoted)) {
      out += line.substr(0, line.size() - kUnnoted.size()) + " not written over: the journal cannot name it";
    } else if (line.ends_with(kCannotKeep)) {
      out += line.substr(0, line.size() - kCannotKeep.size()) + " not written over: this disk cannot keep it";
    } else if (line.ends_with(kNamesFull)) {
      out += line.substr(0, line.size() - kNamesFull.size()) + " not written over: every kept name is taken";
    } else {
      out += line;
    }
  }
  return "\"" + out + "\"";
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// ---- One run.

// Where a run's other program acts, where it is refused and where it ends, by
// the number of the step of the operation under test (1 for the first; 0 none).
struct Plan {
  int writeAt = 0, refuse = 0, stopAfter = 0;
};

// What is wrong with a run, by kind.
enum class Fault {
  Lost,              // another program's bytes are neither at their name nor in a named kept file
  FalseKeptLine,     // "kept as K" where K holds no bytes of another program
  FalseReason,       // "not written over" for a reason that does not hold
  FalseStaysLine,    // "not written over" or "stays" where the file lacks its old bytes
  FalseNotMadeLine,  // "not made" where the file holds the new bytes
  BoxWithoutOther,   // a box in a run no other program wrote in and nothing was refused
  OwnKeptFile,       // a kept file left that holds the game's own bytes
  UnnamedKeptFile,   // a kept file of another program's bytes that no box named
  NamedTwice,        // a kept name named more than once
  NamedFileGone,     // a kept file a box named is no longer as it was
  TemporaryLeft,
  OtherFileTouched,
  FileOdd,          // the edited file holds bytes nobody wrote, or is gone
  JournalLineLost,  // a line of the journal that the game did not write is gone
  UnknownLine,      // a box line of no known shape
  Count
};
const char* FaultName(Fault f) {
  static const char* names[] = {"lost",
                                "false kept line",
                                "false reason",
                                "false stays line",
                                "false not-made line",
                                "box where no other wrote",
                                "own kept file",
                                "unnamed kept file",
                                "named twice",
                                "named file gone",
                                "temporary left",
                                "other file touched",
                                "edited file odd",
                                "journal line lost",
                                "unknown box line"};
  return names[static_cast<int>(f)];
}

struct Outcome {
  std::vector<std::string> steps;  // of the operation under test
  std::vector<std::pair<Fault, std::string>> faults;
  bool admitted = false;  // lost in the window the header admits
};

bool Changes(const std::string& step) {
  for (const char* kind : {"write ", "rename ", "noreplace ", "exchange ", "link ", "remove ", "mkdir "})
    if (step.starts_with(kind)) return true;
  return false;
}
// A look cannot fail through the seam: it has no way to say so.
bool Refusable(const std::string& step) { return !step.starts_with("exists ") && !step.starts_with("same "); }

// What is at a name: "-" nothing, "<folder>", "<fifo>", "-> target", or the bytes.
std::string At(const std::string& p) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(Native(p), ec);
  if (!fs::exists(st)) return "-";
  if (fs::is_symlink(st)) return "-> " + fs::read_symlink(Native(p), ec).string();
  if (fs::is_directory(st)) return "<folder>";
  if (fs::is_fifo(st)) return "<fifo>";
  return Read(p);
}

bool IsKeptName(const std::string& name) {
  const std::string file = KeptFileOf(name);
  return file == kFile || file == kOther || file == kJournal;
}

class OneRun : public plat::MessageBoxes {
 public:
  OneRun(const Row& row, const Plan& plan) : row_(row), plan_(plan) {}

  Outcome Play() {
    kvrtest::CardEnv env;
    plat::ScopedMessageBoxes useBoxes(this);
    fs::create_directories("save");
    Put(kFile, kAsRead);
    Put(kOther, kOtherAsRead);
    SetUpJournal();
    seam_.exchange = row_.disk == Disk::SwapAndLinks;
    seam_.links = row_.disk != Disk::Neither;
    seam_.noReplace = row_.disk != Disk::NoRenameFlags;
    seam_.flushes = false;
    plat::ScopedFiles use(&seam_);
    {
      CPlayerFiles first;
      if (row_.runs == Runs::StartStops) {
        Gated([&] { Start(first); });
      } else {
        Start(first);
        if (row_.danglingLink) {
          fs::create_symlink(kNowhere, Native(kvrtest::kAside));
          foreign_[kvrtest::kAside] = "-> " + kNowhere;
          madeAtKeptName_.insert(kvrtest::kAside);
        }
        seam_.lock = !row_.noLock;
        if (row_.journalUnwritable) seam_.refuseWrites = kJournal;
        Gated([&] {
          Save(first, {GameBytes{B(kEdit)}, GameBytes{B(row_.twoEdits ? kOtherEdit : kOtherAsRead)}});
        });
        seam_.lock = true;
        seam_.refuseWrites.clear();
      }
    }
    seam_.ended = false;
    CPlayerFiles second;
    Start(second);
    CheckNothingLost();
    Save(second, {GameBytes{B(kSecondEdit)}, GameBytes{second.Unchanged(1)}});
    CPlayerFiles third;
    Start(third);
    CheckTheEnd();
    return std::move(out_);
  }

  plat::BoxAnswer Show(const std::string& text, const std::string&, plat::BoxIcon,
                       plat::BoxButtons) override {
    // A process that was stopped shows nothing more.
    if (!seam_.ended) Judge(text);
    return plat::BoxAnswer::Ok;
  }

 private:
  void Fail(Fault f, const std::string& what) { out_.faults.emplace_back(f, what); }

  void SetUpJournal() {
    switch (row_.journal) {
      case Journal::None: break;
      case Journal::Folder:
        fs::create_directories("save/journal.txt/inside");
        foreign_[kJournal] = "<folder>";
        break;
      case Journal::Fifo:
        ::mkfifo("save/journal.txt", 0644);
        foreign_[kJournal] = "<fifo>";
        break;
      case Journal::TooLong: {
        CSaveJournal j;
        j.SetFiles(kPaths);
        std::string text;
        while (text.size() <= j.Bound()) text += "a line another program wrote\n";
        Put(kJournal, text);
        foreign_[kJournal] = text;
        break;
      }
      case Journal::RefusedOnce:
        // A kept file of an earlier run that the next start that can read the journal names.
        Put(kJournal, "aside " + kvrtest::kAside + "\n");
        Put(kvrtest::kAside, kEarlier);
        foreign_[kvrtest::kAside] = kEarlier;
        refuseJournalRead_ = true;
        break;
      case Journal::MovedAndAside:
        // A save stopped after it moved a.dat aside, and a kept file of b.dat never named.
        Put(kJournal,
            "aside " + kvrtest::kAside + "\nmoved " + kvrtest::kAside + "\naside " + kOther + ".unread\n");
        fs::rename("save/a.dat", "save/a.dat.unread");
        Put(kOther + ".unread", kEarlier);
        foreign_[kOther + ".unread"] = kEarlier;
        break;
    }
    if (row_.journalNearBound) {
      CSaveJournal j;
      j.SetFiles(kPaths);
      journalLine_.assign(j.Bound() - 20, 'x');
      Put(kJournal, journalLine_ + "\n");
    }
  }

  // The operation under test, with the plan's steps; its boxes are those of the stopped copy.
  template <typename F>
  void Gated(F operation) {
    int step = 0;
    seam_.gate = [&](const std::string& kind, std::string_view a, std::string_view b) {
      const std::string name = kind + " " + std::string(a) + (b.empty() ? "" : " " + std::string(b));
      out_.steps.push_back(name);
      ++step;
      if (step == plan_.writeAt) TheirWrite();
      if (refuseJournalRead_ && kind == "read" && a == kJournal) {
        refuseJournalRead_ = false;
        refused_ = true;
        return Go::Refuse;
      }
      if (step == plan_.refuse) return Go::Refuse;
      if (step == plan_.stopAfter) return Go::Last;
      return Go::Do;
    };
    inStopped_ = true;
    operation();
    inStopped_ = false;
    seam_.gate = nullptr;
  }

  void TheirWrite() {
    switch (row_.theirs) {
      case Theirs::None: return;
      case Theirs::InPlace:
        Put(kFile, kTheirs);
        foreign_[kFile] = kTheirs;
        return;
      case Theirs::OwnFile:
        Put("save/theirs.new", kTheirs);
        fs::rename("save/theirs.new", Native(kFile));
        foreign_[kFile] = kTheirs;
        return;
      case Theirs::KeptName: {
        std::string aside;
        for (int n = 1; aside.empty() || There(aside); ++n)
          aside = kFile + kAsideMark + (n == 1 ? "" : std::to_string(n));
        Put(aside, kThirds);
        foreign_[aside] = kThirds;
        madeAtKeptName_.insert(aside);
        keptNameTaken_ = true;
        return;
      }
    }
  }

  bool OtherWrote() const { return !foreign_.empty(); }

  // A start as the game makes it: the files read whole, the box of its notes, and
  // the journal told what the box named.
  void Start(CPlayerFiles& files) {
    files.SetPaths(kPaths);
    files.BeginStart();
    for (std::size_t i = 0; i < files.Count(); ++i) files.Read(i, B(Read(files.Path(i))));
    files.EndStart();
    std::string text;
    for (const auto& notes : {files.StartNotes(), files.KeptNotes()})
      for (const std::string& line : notes) text += (text.empty() ? "" : "\n") + line;
    if (!text.empty()) Show(text, "", plat::BoxIcon::Warning, plat::BoxButtons::Ok);
    files.ForgetNamed("Init");
  }

  void Save(CPlayerFiles& files, const std::vector<GameBytes>& game) {
    before_.clear();
    next_.clear();
    for (std::size_t i = 0; i < kPaths.size(); ++i) {
      before_[kPaths[i]] = At(kPaths[i]);
      if (game[i].bytes != files.Unchanged(i))
        next_[kPaths[i]] = std::string(game[i].bytes.begin(), game[i].bytes.end());
    }
    (void)files.Save(game);
  }

  // ---- The judge of every box line, when it is shown.

  void Judge(const std::string& text) {
    if (!OtherWrote() && !refused_ && plan_.refuse == 0) Fail(Fault::BoxWithoutOther, "box " + Said(text));
    std::vector<std::string> listed;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line == kSaveFailed || line == kKeptHeader) continue;
      if (line == kFile || line == kOther || line == kJournal) {
        listed.push_back(line);
        continue;
      }
      if (line == kOldStays) {
        for (const std::string& p : listed) HoldsItsOldBytes(p, Said(text));
        listed.clear();
        continue;
      }
      if (line == kNotMade) {
        for (const std::string& p : listed)
          if (next_.contains(p) && At(p) == next_[p])
            Fail(Fault::FalseNotMadeLine, p + " holds its new bytes: " + Said(text));
        listed.clear();
        continue;
      }
      if (JudgeKeptLine(line) || JudgeNotWritten(line)) continue;
      Fail(Fault::UnknownLine, Said(line));
    }
  }

  bool JudgeKeptLine(const std::string& line) {
    std::string path, kept;
    if (!KeptAs(line, path, kept)) return false;
    const std::string now = At(kept);
    if (KeptFileOf(kept) != path || !HoldsTheirs(now))
      Fail(Fault::FalseKeptLine, Said(line) + " while " + kept + " holds \"" + now + "\"");
    Naming& n = named_[kept];
    ++n.times;
    // Named by the copy under test before a step it did not take: the stop, or a
    // refused step of the journal's forgetting.
    const int at = static_cast<int>(out_.steps.size());
    n.mayBeNamedAgain = n.mayBeNamedAgain || (inStopped_ && (plan_.stopAfter > at || plan_.refuse > at));
    n.held = now;
    return true;
  }

  // What is at a name is another program's: bytes, a folder, a FIFO or a link it
  // made, or a journal with its line.
  bool HoldsTheirs(const std::string& at) const {
    for (const auto& [name, bytes] : foreign_)
      if (bytes == at) return true;
    return !journalLine_.empty() && at == journalLine_ + "\n";
  }

  bool JudgeNotWritten(const std::string& line) {
    for (const std::string* why : {&kUnnoted, &kCannotKeep, &kNamesFull}) {
      if (!line.ends_with(*why)) continue;
      const std::string path = line.substr(0, line.size() - why->size());
      HoldsItsOldBytes(path, Said(line));
      const bool refused = refused_ || plan_.refuse != 0;
      // Every disk here keeps a file (a link or a rename that does not replace),
      // and the journal takes a line unless a row or a refusal says otherwise. A
      // kept name another program takes meanwhile is a reason of its own.
      const bool holds = why == &kUnnoted
                             ? row_.noLock || row_.journalUnwritable || row_.journalNearBound || refused
                         : why == &kCannotKeep ? refused || keptNameTaken_
                                               : false;
      if (!holds) Fail(Fault::FalseReason, Said(line) + ": " + Listing());
      return true;
    }
    return false;
  }

  void HoldsItsOldBytes(const std::string& path, const std::string& said) {
    const std::string now = At(path);
    const bool theirs = foreign_.contains(path) && foreign_[path] == now;
    if (now == "-" || (now != before_[path] && !theirs))
      Fail(Fault::FalseStaysLine,
           said + " while " + path + " holds \"" + now + "\" (before the save: \"" + before_[path] + "\")");
  }

  // ---- After the new start: what another program wrote is at its name or in a named kept file.

  void CheckNothingLost() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("save"))
      names.push_back("save\\" + e.path().filename().string());
    for (const auto& [target, bytes] : foreign_) {
      if (At(target) == bytes) continue;
      bool kept = false;
      for (const std::string& name : names)
        kept = kept || (named_.contains(name) && KeptFileOf(name) == target && At(name) == bytes);
      if (kept) continue;
      if (target == kFile && Unseen()) {
        out_.admitted = true;
        continue;
      }
      Fail(Fault::Lost, "\"" + bytes + "\" of " + target + " is gone: " + Listing());
    }
  }

  // Without the swap, a write between the last look at the file and the rename over
  // it is not seen: no look at a.dat after the write, then a rename over it. The
  // swap is there unless the disk, the lock, the journal or a refusal says not.
  bool Unseen() const {
    const bool swaps = seam_.exchange && !row_.noLock && !row_.journalUnwritable && !row_.journalNearBound &&
                       plan_.refuse == 0 && !refused_;
    if (plan_.writeAt == 0 || swaps) return false;
    const int last = plan_.stopAfter == 0 ? static_cast<int>(out_.steps.size()) : plan_.stopAfter;
    for (int i = plan_.writeAt; i <= last; ++i) {
      const std::string& s = out_.steps[static_cast<std::size_t>(i - 1)];
      if (s == "read " + kFile) return false;
      if (i != plan_.refuse && s.starts_with("rename ") && s.ends_with(" " + kFile)) return true;
    }
    return false;
  }

  std::string Listing() const {
    std::string out;
    for (const auto& e : fs::directory_iterator("save")) {
      const std::string name = "save\\" + e.path().filename().string();
      out += name + "=\"" + At(name) + "\" ";
    }
    return out;
  }

  // ---- At the end of the run.

  void CheckTheEnd() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("save"))
      names.push_back("save\\" + e.path().filename().string());
    for (const std::string& name : names) {
      if (name.find(".tmp") != std::string::npos) Fail(Fault::TemporaryLeft, name);
      if (!IsKeptName(name)) continue;
      const auto n = named_.find(name);
      const int times = n == named_.end() ? 0 : n->second.times;
      // A box shown before the journal could forget the name is shown again by the next start.
      const int allowed = n != named_.end() && n->second.mayBeNamedAgain ? 2 : 1;
      if (times > allowed) Fail(Fault::NamedTwice, name + " named " + std::to_string(times) + " times");
      if (times > 0) continue;
      // What another program made at a kept name is its own, named or not.
      if (madeAtKeptName_.contains(name)) continue;
      Fail(HoldsTheirs(At(name)) ? Fault::UnnamedKeptFile : Fault::OwnKeptFile,
           name + " holds \"" + At(name) + "\"");
    }
    for (const auto& [name, n] : named_)
      if (At(name) != n.held)
        Fail(Fault::NamedFileGone, name + " holds \"" + At(name) + "\", named with \"" + n.held + "\"");
    const std::string other = At(kOther);
    if (row_.twoEdits ? other != kOtherAsRead && other != kOtherEdit : other != kOtherAsRead)
      Fail(Fault::OtherFileTouched, kOther + " holds \"" + other + "\"");
    const std::string file = At(kFile);
    if (file != kAsRead && file != kEdit && file != kSecondEdit && file != kTheirs)
      Fail(Fault::FileOdd, kFile + " holds \"" + file + "\"");
    if (!journalLine_.empty() && At(kJournal).find(journalLine_) == std::string::npos)
      Fail(Fault::JournalLineLost, kJournal + " holds \"" + At(kJournal).substr(0, 80) + "\"");
  }

  struct Naming {
    int times = 0;
    bool mayBeNamedAgain = false;
    std::string held;  // what the kept name held then
  };

  const Row& row_;
  const Plan plan_;
  Seam seam_;
  Outcome out_;
  // What another program put at a name, by the name.
  std::map<std::string, std::string> foreign_;
  std::set<std::string> madeAtKeptName_;
  std::map<std::string, Naming> named_;
  // What was at each file when the save began, and what it writes there.
  std::map<std::string, std::string> before_, next_;
  std::string journalLine_;
  bool inStopped_ = false, refuseJournalRead_ = false, refused_ = false, keptNameTaken_ = false;
};

// ---- A row: its runs, their count and their faults.

class EveryPair : public ::testing::TestWithParam<Row> {
 protected:
  void Run(const Plan& plan) {
    Outcome o = OneRun(GetParam(), plan).Play();
    ++runs_;
    if (o.admitted) ++admitted_;
    if (!o.faults.empty()) ++failedRuns_;
    std::set<Fault> kinds;
    for (const auto& [fault, what] : o.faults) {
      if (!kinds.insert(fault).second) continue;
      Tally& t = tally_[fault];
      ++t.runs;
      if (t.examples.size() < 3) t.examples.push_back(Describe(plan, o) + ": " + what);
    }
    last_ = std::move(o);
  }

  // The stops after step k: k itself and each later step that changes the disk (a
  // stop after a look leaves the disk as the stop before it).
  std::vector<int> StopsFrom(int k) const {
    std::vector<int> stops;
    for (int j = k; j <= static_cast<int>(last_.steps.size()); ++j)
      if (j == k || Changes(last_.steps[static_cast<std::size_t>(j - 1)])) stops.push_back(j);
    return stops;
  }

  static std::string Describe(const Plan& p, const Outcome& o) {
    auto step = [&o](int n) {
      return std::to_string(n) + " (" +
             (n <= static_cast<int>(o.steps.size()) ? Plain(o.steps[n - 1]) : "?") + ")";
    };
    std::string d;
    if (p.writeAt) d += "their write before step " + step(p.writeAt) + ", ";
    if (p.refuse) d += "step " + step(p.refuse) + " refused, ";
    d += p.stopAfter ? "stopped after step " + step(p.stopAfter) : std::string("not stopped");
    return d;
  }

  void Report() {
    const Row& r = GetParam();
    std::printf("[ every pair ] %s: %d runs over %d steps, %d fail", r.name.c_str(), runs_, steps_,
                failedRuns_);
    for (const auto& [fault, t] : tally_) std::printf("; %s %d", FaultName(fault), t.runs);
    if (admitted_) std::printf("; %d lose a write in the window the header admits", admitted_);
    std::printf("\n");
    for (const auto& [fault, t] : tally_) {
      std::string examples;
      for (const std::string& e : t.examples) examples += "\n  " + e;
      ADD_FAILURE() << FaultName(fault) << " in " << t.runs << " of " << runs_ << " runs, first:" << examples;
    }
  }

  struct Tally {
    int runs = 0;
    std::vector<std::string> examples;
  };
  int runs_ = 0, failedRuns_ = 0, admitted_ = 0, steps_ = 0;
  std::map<Fault, Tally> tally_;
  Outcome last_;
};

TEST_P(EveryPair, LosesNothingAndEveryBoxIsTrue) {
  const Row& r = GetParam();
  Run({});
  const std::vector<std::string> steps = last_.steps;
  steps_ = static_cast<int>(steps.size());
  ASSERT_GT(steps_, 0);
  const int n = steps_;
  if (r.runs == Runs::StartStops || (r.runs == Runs::Writes && r.theirs == Theirs::None)) {
    for (int j = 1; j <= n; ++j)
      if (Changes(steps[static_cast<std::size_t>(j - 1)])) Run({.stopAfter = j});
  } else if (r.runs == Runs::Writes) {
    for (int k = 1; k <= n; ++k) {
      Run({.writeAt = k});
      for (const int j : StopsFrom(k)) Run({.writeAt = k, .stopAfter = j});
    }
  } else {
    // Their write, where there is one, is there before the save's first step.
    const int at = r.theirs == Theirs::None ? 0 : 1;
    if (at) Run({.writeAt = at});
    const std::vector<std::string> withWrite = last_.steps;
    for (int k = 1; k <= static_cast<int>(withWrite.size()); ++k) {
      if (!Refusable(withWrite[static_cast<std::size_t>(k - 1)])) continue;
      Run({.writeAt = at, .refuse = k});
      for (const int j : StopsFrom(k + 1)) Run({.writeAt = at, .refuse = k, .stopAfter = j});
    }
  }
  Report();
}

INSTANTIATE_TEST_SUITE_P(EachRow, EveryPair, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& p) { return p.param.name; });

}  // namespace
