#include "game/carddata/game_data.h"

#include <algorithm>
#include <optional>

#include "game/carddata/file_part.h"
#include "game/carddata/record_bytes.h"
#include "game/engine/log_file.h"
#include "platform/files.h"
#include "platform/message_box.h"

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
const char kNotMoved[] = " は移せないため、上書きしません。";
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
  // A first start makes the folder, so that it too runs under the lock.
  fs.MakeFolder("save");
  plat::FolderLock lock("save");
  journalWritable_ = lock.Held();
  ResetPlayerFiles(mode);
  leftAsideNotes_.clear();
  namedAsides_.clear();
  if (journalWritable_) {
    ReadJournal(startNotes_);
    // Left by saves and copies that were stopped before they could put their file in place.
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
  PlayerFile& save = playerFiles_[0];
  const bool read = collection_.LoadSaveData(mode);
  if (!read) {
    // Not there at all is a first start; there but unreadable (damaged, or no
    // regular file) is kept for the player.
    if (fs.Exists(save.path)) SetAsideAtStart(save, "LoadSaveData", "cannot be read");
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
  // After this start's own set-asides, whose lines name any of the same files.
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
}

std::vector<std::uint8_t> CGameDataPart::BytesFor(std::size_t file) const {
  if (file == 0) return collection_.SaveBytes(rulesMode_);
  const std::size_t slot = file - 1;
  if (slot >= deckSlots_.size()) return {};
  const auto bytes = deckSlots_[slot].ToRecord(edition_, rulesMode_).ToBytes();
  return {bytes.begin(), bytes.end()};
}

// Keeps each file's bytes also under a ".unread" name, the file itself staying
// where it is. New names are in the journal before the files are, so the next
// start names any that no box of this run did; a name that already holds the
// bytes was named, or is in the journal, and is not noted twice. The name for
// each path; empty where the file could not be kept aside, and `kept`, when
// given, says how each went. `mayLink`: each file is replaced right after, under
// this lock, so a second link to it will do; else each is a file of its own.
std::vector<std::string> CGameDataPart::KeepFilesAside(const std::vector<std::string>& paths,
                                                       std::vector<Kept>* kept, bool mayLink) {
  std::vector<std::string> asides;
  std::vector<Kept> how;
  for (const std::string& path : paths) {
    bool already = false;
    std::string aside = AsideNameFor(path, already);
    if (!aside.empty() && !already) journal_.Add(CSaveJournal::kAside, aside);
    how.push_back(aside.empty() ? Kept::NamesFull : already ? Kept::Held : Kept::New);
    asides.push_back(std::move(aside));
  }
  if (paths.empty()) {
    if (kept) kept->clear();
    return asides;
  }
  const bool noted = journalWritable_ && journal_.Write();
  bool dropped = false;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (asides[i].empty() || (noted && (how[i] == Kept::Held || KeepAside(paths[i], asides[i], mayLink))))
      continue;
    if (how[i] == Kept::New) journal_.Remove(CSaveJournal::kAside, asides[i]);
    asides[i].clear();
    how[i] = Kept::Not;
    dropped = true;
  }
  if (dropped && noted) journal_.Write();
  if (kept) *kept = how;
  return asides;
}

void CGameDataPart::SetAsideAtStart(PlayerFile& file, const char* where, const char* why) {
  // A copy of a file past what the game reads would hold the lock for as long as
  // it takes; the file stays in place, and a save keeps it aside before it writes.
  if (LookAtFile(file.path).kind == FileLook::Kind::TooLarge) {
    LogEntry("ERROR!! ", where, ".", file.path, " ", why, "; it is past what is read and stays in place");
    KeepInPlace(file, kReadInPart);
    return;
  }
  const std::string aside = KeepFilesAside({file.path})[0];
  if (aside.empty()) {
    LogEntry("ERROR!! ", where, ".", file.path, " ", why, " and could not be kept aside");
    KeepInPlace(file, kNotMoved);
    return;
  }
  LogEntry("ERROR!! ", where, ".", file.path, " ", why, "; kept as ", aside);
  startNotes_.push_back(KeptAsLine(file.path, aside));
  namedAsides_.push_back(aside);
  // Its bytes are safe: the next save may write over it.
  file.make = true;
}

void CGameDataPart::KeepInPlace(PlayerFile& file, const char* note) {
  if (!file.mayReplace) return;
  file.mayReplace = false;
  LogEntry("ERROR!! LoadForMode.", file.path, " was not read whole; it is not written over while unchanged");
  startNotes_.push_back(file.path + note);
}

// The journal, read under the save folder's lock. One the game cannot use (too
// long to be its own, a FIFO, a folder) would stop every later set-aside: it is
// a damaged file like the others, kept aside, named in `notes`, and a new one
// takes its place.
void CGameDataPart::ReadJournal(std::vector<std::string>& notes) {
  journal_.Read();
  if (journal_.Usable()) return;
  const std::string path = CSaveJournal::kPath;
  bool held = false;
  const std::string aside = AsideNameFor(path, held);
  // The new journal replaces it at once, so a second name is soon a file of its own, and
  // nothing of a journal of any size is copied under the lock. A folder takes no second
  // name: it moves.
  plat::FileSystem& fs = plat::GetFiles();
  if (aside.empty() || !(held || fs.Link(path, aside) || fs.Rename(path, aside))) {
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

// Files an earlier run kept aside and named in no box, because it ended first.
void CGameDataPart::NameLeftAsides() {
  plat::FileSystem& fs = plat::GetFiles();
  std::vector<std::string> gone;
  for (const std::string& aside : journal_.Paths(CSaveJournal::kAside)) {
    // Only the names this game gives the files it keeps: "<player file>.unread<n>".
    const std::size_t mark = aside.rfind(".unread");
    if (mark == std::string::npos ||
        !std::all_of(aside.begin() + static_cast<std::ptrdiff_t>(mark) + 7, aside.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        (std::none_of(
             playerFiles_.begin(), playerFiles_.end(),
             [&](const PlayerFile& f) { return f.path.size() == mark && aside.starts_with(f.path); }) &&
         aside.compare(0, mark, CSaveJournal::kPath) != 0))
      continue;
    if (std::find(namedAsides_.begin(), namedAsides_.end(), aside) != namedAsides_.end()) continue;
    if (!fs.Exists(aside)) {
      gone.push_back(aside);
      continue;
    }
    leftAsideNotes_.push_back(KeptAsLine(aside.substr(0, mark), aside));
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
      playerFiles_[1].pending.assign(bytes.begin(), bytes.end());
    }
  }
  KeepSlotFiles();
}

// The next save writes every slot; a slot file that would change is kept aside
// first, so the decks of a lost or damaged save are still on disk. Runs under
// the save folder's lock.
void CGameDataPart::KeepSlotFiles() {
  std::vector<std::string> paths;
  std::vector<PlayerFile*> files;
  for (std::size_t slot = 0; slot < deckSlots_.size() && slot < kDeckSlots; ++slot) {
    PlayerFile& file = playerFiles_[1 + slot];
    const FileLook disk = LookAtFile(file.path);
    if (!disk.Present()) continue;
    if (disk.kind == FileLook::Kind::TooLarge) {
      // As in SetAsideAtStart: a save keeps it aside before it writes.
      KeepInPlace(file, kReadInPart);
      continue;
    }
    const std::vector<std::uint8_t> game = BytesFor(1 + slot);
    const std::vector<std::uint8_t>& next = file.pending.empty() ? game : file.pending;
    if (disk == LookOfBytes(next)) {
      // The starting deck's own record is not the game's deck: a change of the
      // deck keeps it aside first.
      if (next != game) file.mayReplace = false;
      continue;
    }
    paths.push_back(file.path);
    files.push_back(&file);
  }
  const std::vector<std::string> asides = KeepFilesAside(paths);
  for (std::size_t i = 0; i < files.size(); ++i) {
    PlayerFile& file = *files[i];
    if (asides[i].empty()) {
      LogEntry("ERROR!! ResetDecksForNewGame.", file.path,
               " is not the new game's deck and could not be kept aside");
      KeepInPlace(file, kNotMoved);
      continue;
    }
    LogEntry("ERROR!! ResetDecksForNewGame.", file.path, " is not the new game's deck; kept as ", asides[i]);
    startNotes_.push_back(KeptAsLine(file.path, asides[i]));
    namedAsides_.push_back(asides[i]);
    file.make = true;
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

bool CGameDataPart::WritePlayerFile(std::size_t file, const std::vector<std::uint8_t>& bytes) {
  if (bytes == BytesFor(file))
    return file == 0 ? collection_.WriteSaveData(rulesMode_)
                     : deckSlots_[file - 1].SaveSlot(static_cast<int>(file - 1), edition_, rulesMode_);
  // The starting deck's own record, into the folder SaveSlot would make.
  plat::FileSystem& fs = plat::GetFiles();
  const std::string folder = DeckSlotFolder(edition_);
  const std::string& path = playerFiles_[file].path;
  if (fs.MakeFolder("save") && fs.MakeFolder(folder.substr(0, folder.size() - 1)) &&
      plat::WriteFileAtomically(path, bytes))
    return true;
  LogEntry("ERROR!! SaveAll.", path, " could not be written");
  return false;
}

// One save under the save folder's lock. A file is written only when this copy
// has something new for it (or it is missing); bytes on disk that this copy
// never read whole (another copy's save, a restored backup, a damaged file) are
// kept aside first, and the file stays in place until the new bytes replace it
// in one step. The box comes after the lock is released.
bool CGameDataPart::SaveAll() {
  if (!loaded_) return false;
  if (playerFiles_.size() != 1 + kDeckSlots) ResetPlayerFiles(rulesMode_);
  plat::FileSystem& fs = plat::GetFiles();
  fs.MakeFolder("save");
  // Failed files whose old file stays, failed files that were not there, and
  // the lines naming files kept aside.
  std::vector<std::string> stayed, notMade, keptAside, namesFull;
  {
    HeldBoxes held;
    plat::FolderLock lock("save");
    ReadJournal(keptAside);
    struct Write {
      std::size_t file;
      std::vector<std::uint8_t> game, bytes;
      bool present, aside;
    };
    std::vector<Write> writes;
    std::vector<std::string> asidePaths;
    auto settle = [](PlayerFile& file, const std::vector<std::uint8_t>& game,
                     const std::vector<std::uint8_t>& bytes) {
      file.unchanged = game;
      file.seen = LookOfBytes(bytes);
      file.mayReplace = bytes == game;
      file.make = false;
    };
    for (std::size_t i = 0; i < playerFiles_.size(); ++i) {
      if (i > 0 && i > deckSlots_.size()) break;
      PlayerFile& file = playerFiles_[i];
      std::vector<std::uint8_t> game = BytesFor(i);
      const bool own = game != file.unchanged && !(i == 0 && game == toppedUpBytes_ && TopUpOnDisk(file));
      if (!own && !file.make) continue;
      std::vector<std::uint8_t> bytes = own || file.pending.empty() ? game : file.pending;
      const FileLook now = LookAtFile(file.path);
      if (now == LookOfBytes(bytes)) {
        settle(file, game, bytes);
        continue;
      }
      // Another copy's save of the same top-up holds nothing this copy lacks.
      const bool changedMeanwhile =
          !(now == file.seen) && !(i == 0 && !toppedUpBytes_.empty() && now == LookOfBytes(toppedUpBytes_));
      // Made or changed by someone else while this copy had nothing new: theirs stays.
      if (!own && changedMeanwhile) continue;
      const bool aside = now.Present() && (changedMeanwhile || !file.mayReplace);
      if (aside) asidePaths.push_back(file.path);
      writes.push_back({i, std::move(game), std::move(bytes), now.Present(), aside});
    }
    std::vector<Kept> kept;
    const std::vector<std::string> asides = KeepFilesAside(asidePaths, &kept, true);
    std::size_t nextAside = 0;
    bool journalChanged = false;
    for (const Write& w : writes) {
      PlayerFile& file = playerFiles_[w.file];
      std::vector<std::string>& failed = w.present ? stayed : notMade;
      const Kept how = w.aside ? kept[nextAside] : Kept::Not;
      // Only a name made now is named by this save: one held already was named, or will be.
      const bool madeNow = how == Kept::New;
      const std::string aside = w.aside ? asides[nextAside++] : std::string();
      if (w.aside && aside.empty()) {
        LogEntry("ERROR!! SaveAll.", file.path,
                 " holds bytes this copy has not read and could not be kept aside; it is not written");
        failed.push_back(file.path);
        if (how == Kept::NamesFull) namesFull.push_back(file.path);
        continue;
      }
      if (w.aside)
        LogEntry("ERROR!! SaveAll.", file.path, " holds bytes this copy has not read; kept as ", aside);
      // A save that lacks starting cards is noted as such before it is on disk.
      const bool owes = w.file == 0 && startingCardsOwed_ && !journal_.Has(CSaveJournal::kStart, file.path);
      if (owes) journal_.Add(CSaveJournal::kStart, file.path);
      if ((owes && !journal_.Write()) || !WritePlayerFile(w.file, w.bytes)) {
        if (owes) {
          journal_.Remove(CSaveJournal::kStart, file.path);
          journalChanged = true;
        }
        failed.push_back(file.path);
        // The old file is still in place; a second name made for it is not needed.
        if (madeNow && fs.Remove(aside)) {
          journal_.Remove(CSaveJournal::kAside, aside);
          journalChanged = true;
        } else if (madeNow) {
          keptAside.push_back(KeptAsLine(file.path, aside));
          namedAsides_.push_back(aside);
        }
        continue;
      }
      settle(file, w.game, w.bytes);
      if (madeNow) {
        keptAside.push_back(KeptAsLine(file.path, aside));
        namedAsides_.push_back(aside);
      }
      if (w.file == 0 && !startingCardsOwed_ && journal_.Has(CSaveJournal::kStart, file.path)) {
        journal_.Remove(CSaveJournal::kStart, file.path);
        journalChanged = true;
      }
    }
    if (journalChanged) journal_.Write();
  }
  std::string text;
  if (!stayed.empty() || !notMade.empty()) text = kSaveFailed;
  for (const std::string& path : stayed) text += "\n" + path;
  if (!stayed.empty()) text += std::string("\n") + kOldFilesStay;
  for (const std::string& path : notMade) text += "\n" + path;
  if (!notMade.empty()) text += std::string("\n") + kNotMade;
  for (const std::string& path : namesFull) text += "\n" + path + kNamesFull;
  if (!keptAside.empty()) text += (text.empty() ? "" : "\n") + std::string(kAsideHeader);
  for (const std::string& line : keptAside) text += "\n" + line;
  if (!text.empty()) plat::ShowMessageBox(text, kCaption);
  ForgetAsides();
  return stayed.empty() && notMade.empty();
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
