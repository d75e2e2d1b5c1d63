#include "game/gamedata/game_data.h"

#include <algorithm>

#include "config/error_caption.h"
#include "game/carddata/file_part.h"
#include "game/carddata/player_file_names.h"
#include "game/carddata/record_bytes.h"
#include "game/engine/log_file.h"
#include "platform/dialog/message_box.h"
#include "platform/files.h"

namespace {

// The lines of the box a start shows when it could not read everything; each
// follows a file name.
const char kStartHeader[] = "読み込めなかったファイルがあります！";
const char kNotRead[] = " は読み込めないため、上書きしません。";
const char kReadInPart[] = " は一部しか読めないため、上書きしません。";
const char kMasterUnopened[] = " が開けないため、カードが欠けています。";
const char kMasterDamaged[] = " が壊れているため、カードが欠けている可能性があります。";
const char kRosterUnopened[] = " が開けないため、エネミーデッキがありません。";
const char kRosterDamaged[] = " が壊れているため、エネミーデッキが欠けている可能性があります。";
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
  std::string text;
  AddBoxPart(text, kStartHeader, startNotes_);
  AddBoxPart(text, kAsideHeader, playerFiles_.KeptNotes());
  if (!text.empty()) plat::ShowMessageBox(text, kErrorCaption);
  playerFiles_.ForgetNamed("Init");
  return true;
}

bool CGameDataPart::LoadForMode(int mode) {
  rulesMode_ = mode;
  collection_.ResetBrowseSettings();
  LoadPlayerFiles(mode);
  std::vector<std::uint8_t> head;
  std::int64_t size = 0;
  if (!ReadFilePart(kBasicRosterPath, 0, 4, head, &size)) {
    plat::ShowMessageBox("エネミーデーターのオープンに失敗しました！", kErrorCaption);
    LogEntry("ERROR!! LoadForMode.", kBasicRosterPath, " cannot be opened");
    startNotes_.push_back(kBasicRosterPath + std::string(kRosterUnopened));
    return false;
  }
  bool damaged = false;
  if (head.size() != 4) {
    LogEntry("ERROR!! LoadForMode.", kBasicRosterPath, " holds no record count");
    damaged = true;
  }
  std::int32_t count = head.size() == 4 ? GetLe32(head.data()) : 0;
  constexpr auto kRecord = static_cast<std::int64_t>(EnemyDeckRecord::kSize);
  // A last record cut short still counts: its missing bytes read as 0.
  const std::int64_t present = size > 4 ? (size - 4 + kRecord - 1) / kRecord : 0;
  if (count < 0 || count > present) {
    LogEntry("ERROR!! LoadForMode.", kBasicRosterPath, " count ", count, " but ", present, " records");
    count = static_cast<std::int32_t>(count < 0 ? 0 : present);
    damaged = true;
  } else if (size > 4 && (size - 4) % kRecord != 0) {
    LogEntry("ERROR!! LoadForMode.", kBasicRosterPath, " ends inside record ", present);
    damaged = true;
  }
  if (damaged) startNotes_.push_back(kBasicRosterPath + std::string(kRosterDamaged));
  ReadRoster(count, mode);
  selectedSlot_ = 0;
  return true;
}

// The save file and the slots are read under the save folder's lock, so a copy
// of the game that saves meanwhile is read whole or not at all. Where the folder
// cannot be locked they are read without it, one file after another, and may mix
// files from before and after such a save. What this copy read of each file is
// handed to the player files, which compare the disk with it, so a file that
// changed since it was read is never taken for this copy's own.
void CGameDataPart::LoadPlayerFiles(int mode) {
  const std::vector<std::string> paths = PlayerFilePaths();
  playerFiles_.SetPaths(paths);
  playerFiles_.BeginStart();
  startingCards_.Reset();
  const bool read = collection_.LoadSaveData(mode);
  if (!read) {
    // Not there at all is a first start; there but unreadable (damaged, or no
    // regular file) is the player's, and the new game's save keeps it aside.
    if (plat::GetFiles().Exists(paths[kSaveFileIndex]))
      playerFiles_.ReplaceAtNextSave(kSaveFileIndex, "LoadSaveData", "cannot be read");
    ResetDecksForNewGame();
  } else {
    if (!(LookAtFile(paths[kSaveFileIndex]) == LookOfBytes(collection_.SaveBytes(mode))))
      playerFiles_.KeepAsideWhenReplaced(kSaveFileIndex, kReadInPart);
    LoadSlots(mode);
  }
  for (std::size_t i = 0; i < playerFiles_.Count(); ++i) playerFiles_.Read(i, BytesFor(i), kReadInPart);
  if (read && playerFiles_.NotedOwed(kSaveFileIndex)) TopUpStartingCards();
  playerFiles_.EndStart();
  const std::vector<std::string>& notes = playerFiles_.StartNotes();
  startNotes_.insert(startNotes_.end(), notes.begin(), notes.end());
}

void CGameDataPart::LoadSlots(int mode) {
  plat::FileSystem& fs = plat::GetFiles();
  deckSlots_.clear();
  for (int slot = 0; slot < kDeckSlots; ++slot) {
    const std::size_t file = SlotFileIndex(slot);
    const std::string& path = playerFiles_.Path(file);
    CDeckEntry deck;
    deck.Clear();
    if (deck.LoadSlot(collection_, slot, edition_, mode)) {
      // Read whole when writing the deck back gives the file's own bytes.
      std::vector<std::uint8_t> onDisk;
      std::int64_t size = 0;
      const auto back = deck.ToRecord(edition_, mode).ToBytes();
      if (!ReadFilePart(path, 0, back.size() + 1, onDisk, &size) ||
          !std::equal(onDisk.begin(), onDisk.end(), back.begin(), back.end()))
        playerFiles_.KeepAsideWhenReplaced(file, kReadInPart);
    } else if (fs.Exists(path)) {
      playerFiles_.KeepAsideWhenReplaced(file, kNotRead);
    }
    deckSlots_.push_back(deck);
  }
}

std::vector<std::string> CGameDataPart::PlayerFilePaths() const {
  return ::PlayerFilePaths(edition_, rulesMode_);
}

std::vector<std::uint8_t> CGameDataPart::BytesFor(std::size_t file) const {
  if (file == kSaveFileIndex) return collection_.SaveBytes(rulesMode_);
  const std::size_t slot = file - SlotFileIndex(0);
  if (slot >= deckSlots_.size()) return {};
  const auto bytes = deckSlots_[slot].ToRecord(edition_, rulesMode_).ToBytes();
  return {bytes.begin(), bytes.end()};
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
  if (playerFiles_.Count() != SlotFileIndex(kDeckSlots)) playerFiles_.SetPaths(PlayerFilePaths());
  startingCards_.Reset();
  if (rulesMode_ == 1) {
    CDeckEntry& first = deckSlots_[0];
    const bool read = first.ReadDecFile(collection_, kFirstDeckPath, edition_, rulesMode_);
    collection_.ResetCollection();
    for (const CServant* card : first.mainList) collection_.AddServant(card->cardId);
    for (const CCastle* card : first.subList) collection_.AddCastle(card->cardId);
    if (first.ruler) collection_.AddRuler(first.ruler->cardId);
    startingCards_.AtNewGame(collection_, read, edition_, rulesMode_);
  }
  playerFiles_.WriteWhileUnchanged(SlotFileIndex(0), startingCards_.SlotRecord());
  playerFiles_.Owes(kSaveFileIndex, startingCards_.Owed());
  // The next save writes every slot that holds something else than the new game's
  // deck, and keeps that aside first, so the decks of a lost or damaged save stay
  // on disk.
  for (int slot = 0; slot < kDeckSlots; ++slot)
    playerFiles_.ReplaceForNewGame(SlotFileIndex(slot), BytesFor(SlotFileIndex(slot)),
                                   "is not the new game's deck");
}

// A new game made while a card table lacked some of the starting deck's cards
// owes them; this start adds those the tables now name.
void CGameDataPart::TopUpStartingCards() {
  if (startingCards_.TopUp(collection_, edition_, rulesMode_, playerFiles_.Unchanged(kSaveFileIndex)))
    playerFiles_.Paid(kSaveFileIndex);
  playerFiles_.Owes(kSaveFileIndex, startingCards_.Owed());
  playerFiles_.CountAsOwn(kSaveFileIndex, startingCards_.ToppedUpLook());
}

// One save of every player file through the player files' rule.
bool CGameDataPart::SaveAll() {
  if (!loaded_) return false;
  if (playerFiles_.Count() != SlotFileIndex(kDeckSlots)) playerFiles_.SetPaths(PlayerFilePaths());
  std::vector<GameBytes> game;
  for (std::size_t i = 0; i < playerFiles_.Count() && i < SlotFileIndex(GetDeckSlotCount()); ++i) {
    GameBytes bytes{BytesFor(i)};
    if (i == kSaveFileIndex)
      bytes.changeIsTheirs =
          startingCards_.SavedByAnother(bytes.bytes, playerFiles_.Seen(i), playerFiles_.Path(i), rulesMode_);
    game.push_back(std::move(bytes));
  }
  return playerFiles_.Save(game);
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
