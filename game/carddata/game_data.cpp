#include "game/carddata/game_data.h"

#include <algorithm>
#include <optional>

#include "game/carddata/file_part.h"
#include "game/carddata/record_bytes.h"
#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"
#include "platform/files.h"

namespace {
const char kRosterPath[] = "data\\basic\\enemydeck_basic.dat";
const char kFirstDeckPath[] = "data\\basic\\firstdeck.dat";
const char kCaption[] = "ERROR!!";

// The lines of the box a start shows when it could not read everything; each
// follows a file name.
const char kStartHeader[] = "読み込めなかったファイルがあります！";
const char kKeptAsBefore[] = " は ";
const char kKeptAsAfter[] = " に保管しました。";
const char kNotRead[] = " は読み込めないため、上書きしません。";
const char kReadInPart[] = " は一部しか読めないため、上書きしません。";
const char kKeptBeforeReplaced[] = " はそのまま残し、上書きする前に .unread として保管します。";
const char kMasterUnopened[] = " が開けないため、カードが欠けています。";
const char kMasterDamaged[] = " が壊れているため、カードが欠けている可能性があります。";
const char kRosterUnopened[] = " が開けないため、エネミーデッキがありません。";
const char kRosterDamaged[] = " が壊れているため、エネミーデッキが欠けている可能性があります。";

// The box of a save that could not write every file: the names, then what is
// true of them.
const char kSaveFailed[] = "セーブデータの保存に失敗しました！";
const char kOldFilesStay[] = "元のファイルはそのまま残っています。";
const char kNotMade[] = "これらのファイルは作られていません。";
const char kNamesFull[] =
    " は保管したファイルが .unread から .unread999 までの名前をすべて使っているため、上書きしません。";
// The part of a box that names files kept aside before they were written over.
const char kAsideHeader[] = "上書きする前に保管したファイルがあります！";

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

// The starting deck as its file holds it, ids the tables lack included.
bool ReadStartingRecord(DeckFileRecord& record) {
  std::vector<std::uint8_t> bytes;
  if (!ReadFilePart(kFirstDeckPath, 0, DeckFileRecord::kSize, bytes)) return false;
  record = DeckFileRecord::FromBytes(bytes.data(), bytes.size());
  return true;
}

bool NamesEveryCard(const CMasterData& master, const DeckFileRecord& r) {
  for (std::int32_t id : r.mainIds)
    if (id != -1 && !master.ServantById(id)) return false;
  for (std::int32_t id : r.subIds)
    if (id != -1 && !master.CastleById(id)) return false;
  return r.rulerId == -1 || master.RulerById(r.rulerId);
}
}  // namespace

bool CGameDataPart::LoadConfig() {
  options_ = ReadConfigData();
  return true;
}

bool CGameDataPart::Init() {
  startNotes_.clear();
  leftAsideNotes_.clear();
  namedAsides_.clear();
  collection_.Init(edition_);
  for (const MasterFileDamage& d : collection_.GetDamagedFiles())
    startNotes_.push_back(d.file + (d.unopened ? kMasterUnopened : kMasterDamaged));
  rulesMode_ = 1;
  LoadForMode(1);
  loaded_ = true;
  selectedSlot_ = 0;
  // Once per start, however many files it covers.
  std::string text;
  if (!startNotes_.empty()) text = kStartHeader;
  for (const std::string& line : startNotes_) text += "\n" + line;
  if (!leftAsideNotes_.empty()) text += (text.empty() ? "" : "\n") + std::string(kAsideHeader);
  for (const std::string& line : leftAsideNotes_) text += "\n" + line;
  if (!text.empty()) plat::ShowMessageBox(text, kCaption);
  ForgetAsides();
  return true;
}

bool CGameDataPart::LoadForMode(int mode) {
  rulesMode_ = mode;
  collection_.ResetBrowseSettings();
  LoadPlayerFiles(mode);
  std::vector<std::uint8_t> head;
  std::int64_t size = 0;
  if (!ReadFilePart(kRosterPath, 0, 4, head, &size)) {
    plat::ShowMessageBox("エネミーデーターのオープンに失敗しました！", kCaption);
    LogEntry("ERROR!! LoadForMode.", kRosterPath, " cannot be opened");
    startNotes_.push_back(kRosterPath + std::string(kRosterUnopened));
    return false;
  }
  bool damaged = false;
  if (head.size() != 4) {
    LogEntry("ERROR!! LoadForMode.", kRosterPath, " holds no record count");
    damaged = true;
  }
  std::int32_t count = head.size() == 4 ? GetLe32(head.data()) : 0;
  constexpr auto kRecord = static_cast<std::int64_t>(EnemyDeckRecord::kSize);
  // A last record cut short still counts: its missing bytes read as 0.
  const std::int64_t present = size > 4 ? (size - 4 + kRecord - 1) / kRecord : 0;
  if (count < 0 || count > present) {
    LogEntry("ERROR!! LoadForMode.", kRosterPath, " count ", count, " but ", present, " records");
    count = static_cast<std::int32_t>(count < 0 ? 0 : present);
    damaged = true;
  } else if (size > 4 && (size - 4) % kRecord != 0) {
    LogEntry("ERROR!! LoadForMode.", kRosterPath, " ends inside record ", present);
    damaged = true;
  }
  if (damaged) startNotes_.push_back(kRosterPath + std::string(kRosterDamaged));
  ReadRoster(count, mode);
  selectedSlot_ = 0;
  return true;
}

// The save file and the slots are read under the save folder's lock, so a copy
// of the game that saves meanwhile is read whole or not at all. What this copy
// saw of each file is kept: a save compares the disk with it.
void CGameDataPart::LoadPlayerFiles(int mode) {
  HeldBoxes held;
  plat::FileSystem& fs = plat::GetFiles();
  // A first start makes the folder, so that it too runs under the lock; where it
  // cannot be made, the lock is not held.
  static_cast<void>(fs.MakeFolder("save"));
  plat::FolderLock lock("save");
  journalWritable_ = lock.Held();
  ResetPlayerFiles(mode);
  leftAsideNotes_.clear();
  namedAsides_.clear();
  if (journalWritable_) {
    ReadJournal(startNotes_);
    // Left by saves that were stopped before they could put their file in place.
    for (const PlayerFile& file : playerFiles_) RemoveLeftCopies(file.path);
    RemoveLeftCopies(CSaveJournal::kPath);
  } else {
    // Another copy may be saving meanwhile: its temporary files and the names it
    // adds to the journal are its own.
    LogEntry("ERROR!! LoadForMode.save cannot be locked; no temporary file is removed and ",
             CSaveJournal::kPath, " is not written");
    journal_.Read();
  }
  startingCardsOwed_ = false;
  startingRecord_.clear();
  PlayerFile& save = playerFiles_[0];
  const bool read = collection_.LoadSaveData(mode);
  if (!read) {
    // Not there at all is a first start; there but unreadable (damaged, or no
    // regular file) is the player's, and the new game's save keeps it aside.
    if (fs.Exists(save.path)) ReplaceAtFirstSave(save, "LoadSaveData", "cannot be read");
    ResetDecksForNewGame();
  } else {
    if (!(LookAtFile(save.path) == LookOfBytes(collection_.SaveBytes(mode)))) KeepInPlace(save, kReadInPart);
    LoadSlots(mode);
  }
  for (std::size_t i = 0; i < playerFiles_.size(); ++i) {
    PlayerFile& file = playerFiles_[i];
    file.unchanged = BytesFor(i);
    file.seen = LookAtFile(file.path);
    if (!file.seen.Present()) file.make = true;
  }
  NameLeftAsides();
  toppedUp_ = {};
  toppedUpBytes_.clear();
  if (read && journal_.Has(CSaveJournal::kStart, save.path)) TopUpStartingCards();
  if (journalWritable_) journal_.Write();
  journalWritable_ = true;
}

void CGameDataPart::LoadSlots(int mode) {
  plat::FileSystem& fs = plat::GetFiles();
  deckSlots_.clear();
  for (int slot = 0; slot < kDeckSlots; ++slot) {
    PlayerFile& file = playerFiles_[static_cast<std::size_t>(1 + slot)];
    CDeckEntry deck;
    deck.Clear();
    if (deck.LoadSlot(collection_, slot, edition_, mode)) {
      // Read whole when writing the deck back gives the file's own bytes.
      std::vector<std::uint8_t> onDisk;
      std::int64_t size = 0;
      const auto back = deck.ToRecord(edition_, mode).ToBytes();
      if (!ReadFilePart(file.path, 0, back.size() + 1, onDisk, &size) ||
          !std::equal(onDisk.begin(), onDisk.end(), back.begin(), back.end()))
        KeepInPlace(file, kReadInPart);
    } else if (fs.Exists(file.path)) {
      KeepInPlace(file, kNotRead);
    }
    deckSlots_.push_back(deck);
  }
}

void CGameDataPart::ResetPlayerFiles(int mode) {
  playerFiles_.clear();
  playerFiles_.resize(1 + kDeckSlots);
  playerFiles_[0].path = SaveFileName(mode);
  for (int slot = 0; slot < kDeckSlots; ++slot)
    playerFiles_[static_cast<std::size_t>(1 + slot)].path = DeckSlotFolder(edition_) + DeckSlotFileName(slot);
  std::vector<std::string> paths;
  for (const PlayerFile& file : playerFiles_) paths.push_back(file.path);
  journal_.SetFiles(paths);
}

std::vector<std::uint8_t> CGameDataPart::BytesFor(std::size_t file) const {
  if (file == 0) return collection_.SaveBytes(rulesMode_);
  const std::size_t slot = file - 1;
  if (slot >= deckSlots_.size()) return {};
  const auto bytes = deckSlots_[slot].ToRecord(edition_, rulesMode_).ToBytes();
  return {bytes.begin(), bytes.end()};
}

// A new game writes the file at its first save, which keeps the bytes on disk
// aside first. Until then it stays as it is.
void CGameDataPart::ReplaceAtFirstSave(PlayerFile& file, const char* where, const char* why) {
  file.keep = file.make = true;
  if (AsideNameFor(file.path).empty()) {
    LogEntry("ERROR!! ", where, ".", file.path, " ", why, "; every name to keep it under is taken");
    startNotes_.push_back(file.path + kNamesFull);
    return;
  }
  LogEntry("ERROR!! ", where, ".", file.path, " ", why, "; it is kept aside before the new game replaces it");
  startNotes_.push_back(file.path + kKeptBeforeReplaced);
}

void CGameDataPart::KeepInPlace(PlayerFile& file, const char* note) {
  if (file.keep) return;
  file.keep = true;
  LogEntry("ERROR!! LoadForMode.", file.path, " was not read whole; it is not written over while unchanged");
  startNotes_.push_back(file.path + note);
}

// The journal, read under the save folder's lock. One the game cannot use (too
// long to be its own, a FIFO, a folder) would stop every later set-aside: it is
// a damaged file like the others, kept aside, named in `notes`, and a new one
// takes its place.
void CGameDataPart::ReadJournal(std::vector<std::string>& notes) {
  journal_.Read();
  RemoveSecondNames();
  if (journal_.Usable()) return;
  const std::string path = CSaveJournal::kPath;
  const std::string aside = AsideNameFor(path);
  // The new journal replaces it at once, so a second name is soon a file of its own, and
  // nothing of a journal of any size is copied under the lock. A folder takes no second
  // name: it moves.
  plat::FileSystem& fs = plat::GetFiles();
  if (aside.empty() || !(fs.Link(path, aside) || fs.Rename(path, aside))) {
    LogEntry("ERROR!! ", path, " cannot be used and could not be kept aside");
    return;
  }
  journal_.StartAnew();
  journal_.Add(CSaveJournal::kAside, aside);
  journal_.Write();
  LogEntry("ERROR!! ", path, " cannot be used; kept as ", aside, "; a new one is started");
  notes.push_back(KeptAsLine(path, aside));
  namedAsides_.push_back(aside);
}

// A kept name that is the file itself was left by a save stopped between keeping
// the file and replacing it: it keeps nothing, and would keep nothing once the file
// is written in place. The bytes are still under the file's own name.
void CGameDataPart::RemoveSecondNames() {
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
  journal_.Remove(CSaveJournal::kAside, removed);
}

// The files the game keeps aside: the journal and the player's files.
std::vector<std::string> CGameDataPart::KeptFiles() const {
  std::vector<std::string> paths{CSaveJournal::kPath};
  for (const PlayerFile& file : playerFiles_) paths.push_back(file.path);
  return paths;
}

// Files an earlier run kept aside and named in no box, because it ended first.
void CGameDataPart::NameLeftAsides() {
  plat::FileSystem& fs = plat::GetFiles();
  const std::vector<std::string> paths = KeptFiles();
  std::vector<std::string> gone;
  for (const std::string& aside : journal_.Paths(CSaveJournal::kAside)) {
    // Only the names this game gives the files it keeps.
    const std::string path = KeptFileOf(aside);
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) continue;
    if (std::find(namedAsides_.begin(), namedAsides_.end(), aside) != namedAsides_.end()) continue;
    if (!fs.Exists(aside)) {
      gone.push_back(aside);
      continue;
    }
    leftAsideNotes_.push_back(KeptAsLine(path, aside));
    namedAsides_.push_back(aside);
  }
  journal_.Remove(CSaveJournal::kAside, gone);
}

// The files named in the box just shown need no naming at the next start.
void CGameDataPart::ForgetAsides() {
  if (namedAsides_.empty()) return;
  plat::FolderLock lock("save");
  if (!lock.Held()) {
    // Names another copy added since are not to be dropped; the next start names these again.
    LogEntry("ERROR!! save cannot be locked; ", CSaveJournal::kPath, " is not written");
    namedAsides_.clear();
    return;
  }
  journal_.Read();
  journal_.Remove(CSaveJournal::kAside, namedAsides_);
  journal_.Write();
  namedAsides_.clear();
}

// A record that cannot be read repeats the one before, so that the numbers of
// the later enemies stay as they are.
void CGameDataPart::ReadRoster(std::int32_t count, int mode) {
  enemyRoster_.clear();
  CDeckEntry deck;
  for (std::int32_t n = 1; n <= count; ++n) {
    deck.LoadEnemyDeck(collection_, n, edition_, mode);
    enemyRoster_.push_back(deck);
  }
}

void CGameDataPart::ResetDecksForNewGame() {
  deckSlots_.clear();
  for (int slot = 0; slot < kDeckSlots; ++slot) {
    CDeckEntry deck;
    deck.Clear();
    deckSlots_.push_back(deck);
  }
  if (playerFiles_.size() != 1 + kDeckSlots) ResetPlayerFiles(rulesMode_);
  startingCardsOwed_ = false;
  startingRecord_.clear();
  if (rulesMode_ == 1) {
    CDeckEntry& first = deckSlots_[0];
    const bool read = first.ReadDecFile(collection_, kFirstDeckPath, edition_, rulesMode_);
    collection_.ResetCollection();
    for (const CServant* card : first.mainList) collection_.AddServant(card->cardId);
    for (const CCastle* card : first.subList) collection_.AddCastle(card->cardId);
    if (first.ruler) collection_.AddRuler(first.ruler->cardId);
    // Cards the tables lack can be neither in the deck nor in the collection.
    // Slot 0 is filed as the starting deck's own record, which a start with the
    // tables whole reads complete, and that start adds the cards to the collection.
    DeckFileRecord record;
    if (read && !collection_.GetDamagedFiles().empty() && ReadStartingRecord(record) &&
        !NamesEveryCard(collection_, record)) {
      LogEntry("ERROR!! ResetDecksForNewGame.", kFirstDeckPath,
               " names cards the card tables lack; they are added when the tables have them");
      startingCardsOwed_ = true;
      record.edition = edition_;
      record.rulesMode = static_cast<std::uint8_t>(rulesMode_);
      const auto bytes = record.ToBytes();
      startingRecord_.assign(bytes.begin(), bytes.end());
    }
  }
  MarkSlotFiles();
}

// The next save writes every slot that holds something else than the new game's
// deck, and keeps that aside first, so the decks of a lost or damaged save stay
// on disk.
void CGameDataPart::MarkSlotFiles() {
  for (std::size_t slot = 0; slot < deckSlots_.size() && slot < kDeckSlots; ++slot) {
    PlayerFile& file = playerFiles_[1 + slot];
    const FileLook disk = LookAtFile(file.path);
    if (!disk.Present()) continue;
    const std::vector<std::uint8_t> game = BytesFor(1 + slot);
    const std::vector<std::uint8_t>& next = slot == 0 && !startingRecord_.empty() ? startingRecord_ : game;
    if (disk == LookOfBytes(next)) {
      // The starting deck's own record is not the game's deck: a change of the
      // deck keeps it aside first.
      if (next != game) file.keep = true;
      continue;
    }
    ReplaceAtFirstSave(file, "ResetDecksForNewGame", "is not the new game's deck");
  }
}

// A new game made while a card table lacked some of the starting deck's cards
// owes them. Each starting card that the tables now name and the collection does
// not own at all is added as the new game adds it: nothing takes a card from the
// collection, so a card it owns it has had since the new game, or won.
void CGameDataPart::TopUpStartingCards() {
  CDeckEntry first;
  first.Clear();
  if (first.ReadDecFile(collection_, kFirstDeckPath, edition_, rulesMode_)) {
    const std::vector<std::int16_t> servants = collection_.GetOwnedServants();
    const std::vector<std::int16_t> castles = collection_.GetOwnedCastles();
    auto owned = [](const std::vector<std::int16_t>& ids, std::int32_t id) {
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (const CServant* card : first.mainList)
      if (!owned(servants, card->cardId)) {
        collection_.AddServant(card->cardId);
        toppedUp_.servants.push_back(static_cast<std::int16_t>(card->cardId));
      }
    for (const CCastle* card : first.subList)
      if (!owned(castles, card->cardId)) {
        collection_.AddCastle(card->cardId);
        toppedUp_.castles.push_back(static_cast<std::int16_t>(card->cardId));
      }
    if (first.ruler && !collection_.OwnsRuler(first.ruler->cardId)) {
      collection_.AddRuler(first.ruler->cardId);
      toppedUp_.rulers.push_back(static_cast<std::int16_t>(first.ruler->cardId));
    }
  }
  DeckFileRecord record;
  // With the tables whole, an id none names is the starting deck's own fault.
  startingCardsOwed_ = !collection_.GetDamagedFiles().empty() &&
                       (!ReadStartingRecord(record) || !NamesEveryCard(collection_, record));
  const bool added = collection_.SaveBytes(rulesMode_) != playerFiles_[0].unchanged;
  if (added) {
    LogEntry("--- LoadForMode. starting cards the card tables lacked at the new game are added");
    toppedUpBytes_ = collection_.SaveBytes(rulesMode_);
  }
  // Once they are on disk, the next save forgets the debt.
  if (!startingCardsOwed_ && !added) journal_.Remove(CSaveJournal::kStart, playerFiles_[0].path);
}

// The save on disk is not the one this copy read, and already owns every card
// this copy's top-up added: another copy saved the same top-up, which is then
// no change of this copy's own.
bool CGameDataPart::TopUpOnDisk(const PlayerFile& save) const {
  if (toppedUpBytes_.empty() || LookAtFile(save.path) == save.seen) return false;
  CCardCollection::OwnedIds disk;
  if (!CCardCollection::ReadOwnedIds(rulesMode_, disk)) return false;
  auto holds = [](const std::vector<std::int16_t>& all, const std::vector<std::int16_t>& some) {
    return std::all_of(some.begin(), some.end(),
                       [&](std::int16_t id) { return std::find(all.begin(), all.end(), id) != all.end(); });
  };
  return holds(disk.servants, toppedUp_.servants) && holds(disk.castles, toppedUp_.castles) &&
         holds(disk.rulers, toppedUp_.rulers);
}

// The one place that says what becomes of a player file at a save. A file is
// written only when this copy has something new for it (or it is to be made);
// bytes on disk that this copy never read whole (another copy's save, a restored
// backup, a damaged file) are kept aside first.
CGameDataPart::Outcome CGameDataPart::Decide(std::size_t i) const {
  const PlayerFile& file = playerFiles_[i];
  Outcome o;
  o.game = BytesFor(i);
  const bool own = o.game != file.unchanged && !(i == 0 && o.game == toppedUpBytes_ && TopUpOnDisk(file));
  if (!own && !file.make) return o;
  o.bytes = own || i != 1 || startingRecord_.empty() ? o.game : startingRecord_;
  const FileLook now = LookAtFile(file.path);
  if (now == LookOfBytes(o.bytes)) {
    o.kind = Outcome::Kind::OnDisk;
    return o;
  }
  // Another copy's save of the same top-up holds nothing this copy lacks.
  const bool changedMeanwhile =
      !(now == file.seen) && !(i == 0 && !toppedUpBytes_.empty() && now == LookOfBytes(toppedUpBytes_));
  // Made or changed by someone else while this copy had nothing new: theirs stays.
  if (!own && changedMeanwhile) {
    o.kind = Outcome::Kind::LeaveTheirs;
    return o;
  }
  o.kind = Outcome::Kind::Write;
  if (!now.Present() || !(changedMeanwhile || file.keep)) return o;
  o.aside = AsideNameFor(file.path);
  o.kind = o.aside.empty() ? Outcome::Kind::NamesFull : Outcome::Kind::KeepAsideThenWrite;
  return o;
}

// The new bytes are written whole beside the file first. Only then is the old file
// kept: a second name where links work, else moved to it; and at once the new file
// takes its place. Nothing of the old file is read or copied.
CGameDataPart::Replaced CGameDataPart::Replace(std::size_t i, const Outcome& o) {
  plat::FileSystem& fs = plat::GetFiles();
  const std::string& path = playerFiles_[i].path;
  const std::string folder = DeckSlotFolder(edition_);
  plat::FileReplacement next(path);
  if (!fs.MakeFolder("save") || (i > 0 && !fs.MakeFolder(folder.substr(0, folder.size() - 1))) ||
      !next.Write(o.bytes.data(), o.bytes.size())) {
    LogEntry("ERROR!! SaveAll.", path, " could not be written");
    return Replaced::OldInPlace;
  }
  const bool keep = o.kind == Outcome::Kind::KeepAsideThenWrite;
  bool moved = false;
  if (keep && !fs.Link(path, o.aside)) {
    moved = fs.Rename(path, o.aside);
    if (!moved) {
      LogEntry("ERROR!! SaveAll.", path,
               " holds bytes this copy has not read and could not be kept aside; it is not written");
      return Replaced::OldInPlace;
    }
  }
  if (next.Commit()) {
    if (keep) LogEntry("ERROR!! SaveAll.", path, " holds bytes this copy has not read; kept as ", o.aside);
    return Replaced::Yes;
  }
  LogEntry("ERROR!! SaveAll.", path, " could not be put in place");
  if (!keep) return Replaced::OldInPlace;
  if (moved ? fs.Rename(o.aside, path) : fs.Remove(o.aside)) return Replaced::OldInPlace;
  return Replaced::OldKeptAside;
}

// One save under the save folder's lock: each file's outcome is decided, the names
// to keep files under are noted, and each outcome is carried out. The box comes
// after the lock is released.
bool CGameDataPart::SaveAll() {
  if (!loaded_) return false;
  if (playerFiles_.size() != 1 + kDeckSlots) ResetPlayerFiles(rulesMode_);
  static_cast<void>(plat::GetFiles().MakeFolder("save"));  // a missing folder fails each write
  SaveReport report;
  {
    HeldBoxes held;
    plat::FolderLock lock("save");
    // Without the lock another copy may be writing the journal: it is left to that
    // copy, and what this save keeps aside is named in its own box.
    const bool noting = lock.Held();
    if (noting) ReadJournal(report.keptAside);
    std::vector<Outcome> outcomes;
    for (std::size_t i = 0; i < playerFiles_.size() && (i == 0 || i <= deckSlots_.size()); ++i)
      outcomes.push_back(Decide(i));
    // New names are in the journal before the files are, so that a start after a
    // save stopped later names any that no box did.
    const std::string before = journal_.Text();
    if (noting)
      for (const Outcome& o : outcomes)
        if (o.kind == Outcome::Kind::KeepAsideThenWrite) journal_.Add(CSaveJournal::kAside, o.aside);
    if (journal_.Text() != before && !journal_.Write())
      LogEntry("ERROR!! SaveAll.", CSaveJournal::kPath,
               " could not be written; the files kept aside are named now");
    const std::string noted = journal_.Text();
    for (std::size_t i = 0; i < outcomes.size(); ++i) CarryOut(i, outcomes[i], noting, report);
    if (noting && journal_.Text() != noted) journal_.Write();
  }
  std::string text;
  if (!report.stayed.empty() || !report.notMade.empty()) text = kSaveFailed;
  for (const std::string& path : report.stayed) text += "\n" + path;
  if (!report.stayed.empty()) text += std::string("\n") + kOldFilesStay;
  for (const std::string& path : report.notMade) text += "\n" + path;
  if (!report.notMade.empty()) text += std::string("\n") + kNotMade;
  for (const std::string& path : report.namesFull) text += "\n" + path + kNamesFull;
  if (!report.keptAside.empty()) text += (text.empty() ? "" : "\n") + std::string(kAsideHeader);
  for (const std::string& line : report.keptAside) text += "\n" + line;
  if (!text.empty()) plat::ShowMessageBox(text, kCaption);
  ForgetAsides();
  return report.stayed.empty() && report.notMade.empty();
}

void CGameDataPart::CarryOut(std::size_t i, const Outcome& o, bool noting, SaveReport& report) {
  PlayerFile& file = playerFiles_[i];
  auto settle = [&] {
    file.unchanged = o.game;
    file.seen = LookOfBytes(o.bytes);
    file.keep = o.bytes != o.game;
    file.make = false;
  };
  auto failed = [&](bool present) { (present ? report.stayed : report.notMade).push_back(file.path); };
  switch (o.kind) {
    case Outcome::Kind::Nothing:
    case Outcome::Kind::LeaveTheirs: return;
    case Outcome::Kind::OnDisk: settle(); return;
    case Outcome::Kind::NamesFull:
      LogEntry("ERROR!! SaveAll.", file.path,
               " holds bytes this copy has not read; every name to keep it under is taken");
      failed(true);
      report.namesFull.push_back(file.path);
      return;
    case Outcome::Kind::Write:
    case Outcome::Kind::KeepAsideThenWrite: break;
  }
  const bool keep = o.kind == Outcome::Kind::KeepAsideThenWrite;
  const bool present = plat::GetFiles().Exists(file.path);
  // A save that lacks starting cards is noted as such before it is on disk.
  const bool owes = i == 0 && startingCardsOwed_ && !journal_.Has(CSaveJournal::kStart, file.path);
  if (owes && !noting)
    LogEntry("ERROR!! SaveAll.", file.path, " lacks starting cards; without the lock ", CSaveJournal::kPath,
             " does not note it");
  if (owes && noting) journal_.Add(CSaveJournal::kStart, file.path);
  const bool unnoted = owes && noting && !journal_.Write();
  if (unnoted)
    LogEntry("ERROR!! SaveAll.", file.path, " lacks starting cards and ", CSaveJournal::kPath,
             " could not note it; it is not written");
  const Replaced how = unnoted ? Replaced::OldInPlace : Replace(i, o);
  if (how == Replaced::Yes) {
    settle();
    if (i == 0 && !startingCardsOwed_) journal_.Remove(CSaveJournal::kStart, file.path);
  } else {
    if (owes) journal_.Remove(CSaveJournal::kStart, file.path);
    failed(how == Replaced::OldInPlace && present);
  }
  if (keep && how != Replaced::OldInPlace) {
    report.keptAside.push_back(KeptAsLine(file.path, o.aside));
    namedAsides_.push_back(o.aside);
  } else if (keep) {
    journal_.Remove(CSaveJournal::kAside, o.aside);
  }
}

void CGameDataPart::GrantEnemyRewards(const CDeck* opponent) {
  // Found by address among our own decks, so no cast is taken on trust.
  const CDeckEntry* deck = nullptr;
  for (const auto* list : {&enemyRoster_, &deckSlots_})
    for (const CDeckEntry& entry : *list)
      if (static_cast<const CDeck*>(&entry) == opponent) deck = &entry;
  if (!deck) {
    LogEntry("ERROR!! GrantEnemyRewards. the opponent's deck is not one of the game's decks");
    return;
  }
  collection_.ApplyBattleRewards(*deck, selectedEnemy_, edition_, rulesMode_,
                                 static_cast<int>(enemyRoster_.size()));
}

CDeckEntry* CGameDataPart::GetDeckSlot(int i) {
  return i >= 0 && i < GetDeckSlotCount() ? &deckSlots_[static_cast<std::size_t>(i)] : nullptr;
}

CDeckEntry* CGameDataPart::GetEnemyDeck(int i) {
  if (i < 0 || i >= GetEnemyCount()) return nullptr;
  CDeckEntry& deck = enemyRoster_[static_cast<std::size_t>(i)];
  return deck.ruler ? &deck : nullptr;
}
