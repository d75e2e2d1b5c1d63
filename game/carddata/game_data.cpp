#include "game/carddata/game_data.h"

#include <algorithm>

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

// The box of a save that could not write every file; the names follow.
const char kSaveFailed[] = "セーブデータの保存に失敗しました！";
const char kOldFilesStay[] = "元のファイルはそのまま残っています。";
}  // namespace

bool CGameDataPart::LoadConfig() {
  options_ = ReadConfigData();
  return true;
}

bool CGameDataPart::Init() {
  startNotes_.clear();
  collection_.Init(edition_);
  for (const MasterFileDamage& d : collection_.GetDamagedFiles())
    startNotes_.push_back(d.file + (d.unopened ? kMasterUnopened : kMasterDamaged));
  rulesMode_ = 1;
  LoadForMode(1);
  loaded_ = true;
  selectedSlot_ = 0;
  // Once per start, however many files it covers.
  if (!startNotes_.empty()) {
    std::string text = kStartHeader;
    for (const std::string& line : startNotes_) text += "\n" + line;
    plat::ShowMessageBox(text, kCaption);
  }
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
// of the game that saves meanwhile is read whole or not at all.
void CGameDataPart::LoadPlayerFiles(int mode) {
  plat::FolderLock lock("save");
  plat::FileSystem& fs = plat::GetFiles();
  ResetPlayerFiles(mode);
  PlayerFile& save = playerFiles_[0];
  if (!collection_.LoadSaveData(mode)) {
    // Not there at all is a first start; there but unreadable is kept for the player.
    if (fs.Exists(save.path)) SetAsideAtStart(save, "LoadSaveData", "cannot be read");
    ResetDecksForNewGame();
  } else {
    std::vector<std::uint8_t> bytes;
    if (!plat::ReadWholeFile(save.path, bytes) || bytes != collection_.SaveBytes(mode))
      KeepInPlace(save, kReadInPart);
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
  for (std::size_t i = 0; i < playerFiles_.size(); ++i)
    if (!playerFiles_[i].mayReplace) playerFiles_[i].unchanged = BytesFor(i);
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

void CGameDataPart::SetAsideAtStart(PlayerFile& file, const char* where, const char* why) {
  const std::string aside = SetFileAside(file.path);
  if (aside.empty()) {
    LogEntry("ERROR!! ", where, ".", file.path, " ", why, " and could not be kept aside");
    KeepInPlace(file, kNotMoved);
    return;
  }
  LogEntry("ERROR!! ", where, ".", file.path, " ", why, "; kept as ", aside);
  startNotes_.push_back(file.path + kKeptAsBefore + aside + kKeptAsAfter);
}

void CGameDataPart::KeepInPlace(PlayerFile& file, const char* note) {
  if (!file.mayReplace) return;
  file.mayReplace = false;
  LogEntry("ERROR!! LoadForMode.", file.path, " was not read whole; it is not written over while unchanged");
  startNotes_.push_back(file.path + note);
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
  if (rulesMode_ == 1) {
    CDeckEntry& first = deckSlots_[0];
    first.ReadDecFile(collection_, kFirstDeckPath, edition_, rulesMode_);
    collection_.ResetCollection();
    for (const CServant* card : first.mainList) collection_.AddServant(card->cardId);
    for (const CCastle* card : first.subList) collection_.AddCastle(card->cardId);
    if (first.ruler) collection_.AddRuler(first.ruler->cardId);
  }
  KeepSlotFiles();
}

// The next save writes every slot; a slot file that would change is kept aside
// first, so the decks of a lost or damaged save are still on disk.
void CGameDataPart::KeepSlotFiles() {
  if (playerFiles_.size() != 1 + kDeckSlots) ResetPlayerFiles(rulesMode_);
  plat::FileSystem& fs = plat::GetFiles();
  for (std::size_t slot = 0; slot < deckSlots_.size() && slot < kDeckSlots; ++slot) {
    PlayerFile& file = playerFiles_[1 + slot];
    std::vector<std::uint8_t> old;
    if (!fs.Exists(file.path)) continue;
    if (plat::ReadWholeFile(file.path, old) && old == BytesFor(1 + slot)) continue;
    SetAsideAtStart(file, "ResetDecksForNewGame", "is not the new game's deck");
  }
}

bool CGameDataPart::SetAsideBeforeWrite(PlayerFile& file) {
  const std::string aside = SetFileAside(file.path);
  if (aside.empty() && plat::GetFiles().Exists(file.path)) {
    LogEntry("ERROR!! SaveAll.", file.path, " could not be kept aside; it is not written");
    return false;
  }
  if (!aside.empty()) LogEntry("ERROR!! SaveAll.", file.path, " kept as ", aside);
  file.mayReplace = true;
  return true;
}

// One whole save under the save folder's lock: two copies of the game in one
// folder leave on disk the last save of one of them, never a mix.
bool CGameDataPart::SaveAll() {
  if (!loaded_) return false;
  if (playerFiles_.size() != 1 + kDeckSlots) ResetPlayerFiles(rulesMode_);
  plat::GetFiles().MakeFolder("save");
  plat::FolderLock lock("save");
  std::vector<std::string> failed;
  for (std::size_t i = 0; i < playerFiles_.size(); ++i) {
    PlayerFile& file = playerFiles_[i];
    if (i > 0 && i > deckSlots_.size()) break;
    if (!file.mayReplace) {
      if (BytesFor(i) == file.unchanged) continue;
      if (!SetAsideBeforeWrite(file)) {
        failed.push_back(file.path);
        continue;
      }
    }
    const bool ok = i == 0 ? collection_.WriteSaveData(rulesMode_)
                           : deckSlots_[i - 1].SaveSlot(static_cast<int>(i - 1), edition_, rulesMode_);
    if (!ok) failed.push_back(file.path);
  }
  if (failed.empty()) return true;
  std::string text = kSaveFailed;
  for (const std::string& path : failed) text += "\n" + path;
  text += "\n";
  text += kOldFilesStay;
  plat::ShowMessageBox(text, kCaption);
  return false;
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
