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
}  // namespace

bool CGameDataPart::LoadConfig() {
  options_ = ReadConfigData();
  return true;
}

bool CGameDataPart::Init() {
  collection_.Init(edition_);
  rulesMode_ = 1;
  LoadForMode(1);
  loaded_ = true;
  selectedSlot_ = 0;
  return true;
}

bool CGameDataPart::LoadForMode(int mode) {
  rulesMode_ = mode;
  collection_.ResetBrowseSettings();
  if (!collection_.LoadSaveData(mode)) {
    ResetDecksForNewGame();
  } else {
    deckSlots_.clear();
    for (int slot = 0; slot < kDeckSlots; ++slot) {
      CDeckEntry deck;
      deck.Clear();
      deck.LoadSlot(collection_, slot, edition_, mode);
      deckSlots_.push_back(deck);
    }
  }
  std::vector<std::uint8_t> head;
  std::int64_t size = 0;
  if (!ReadFilePart(kRosterPath, 0, 4, head, &size)) {
    plat::ShowMessageBox("エネミーデーターのオープンに失敗しました！", "ERROR!!");
    return false;
  }
  std::int32_t count = head.size() == 4 ? GetLe32(head.data()) : 0;
  // A last record cut short still counts: its missing bytes read as 0.
  const std::int64_t present = size > 4 ? (size - 4 + static_cast<std::int64_t>(EnemyDeckRecord::kSize) - 1) /
                                              static_cast<std::int64_t>(EnemyDeckRecord::kSize)
                                        : 0;
  if (count < 0 || count > present) {
    LogEntry("ERROR!! LoadForMode.", kRosterPath, " count ", count, " but ", present, " records");
    count = static_cast<std::int32_t>(count < 0 ? 0 : present);
  }
  LoadRoster(count, mode);
  selectedSlot_ = 0;
  return true;
}

// A record that cannot be read repeats the one before, so that the numbers of
// the later enemies stay as they are.
void CGameDataPart::LoadRoster(std::int32_t count, int mode) {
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
void CGameDataPart::KeepSlotFiles() const {
  for (std::size_t slot = 0; slot < deckSlots_.size(); ++slot) {
    const std::string path = DeckSlotFolder(edition_) + DeckSlotFileName(static_cast<int>(slot));
    std::vector<std::uint8_t> old;
    if (!plat::ReadWholeFile(path, old)) continue;
    const auto bytes = deckSlots_[slot].ToRecord(edition_, rulesMode_).ToBytes();
    if (std::equal(old.begin(), old.end(), bytes.begin(), bytes.end())) continue;
    const std::string aside = SetFileAside(path);
    if (aside.empty())
      LogEntry("ERROR!! ResetDecksForNewGame.", path, " could not be kept aside");
    else
      LogEntry("ERROR!! ResetDecksForNewGame.", path, " kept as ", aside);
  }
}

bool CGameDataPart::SaveAll() {
  if (!loaded_) return false;
  bool ok = collection_.WriteSaveData(rulesMode_);
  for (std::size_t slot = 0; slot < deckSlots_.size() && slot < kDeckSlots; ++slot)
    ok = deckSlots_[slot].SaveSlot(static_cast<int>(slot), edition_, rulesMode_) && ok;
  return ok;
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
