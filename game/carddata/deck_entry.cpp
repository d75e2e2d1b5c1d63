/*
 * Manages an editable deck. It adds and removes cards under the copy and size limits, keeps
 * per-card tallies in step with the lists, and moves decks between memory and files. Deck files
 * and save slots go through the 584-byte DeckFileRecord; enemy and first-deck rosters are read as
 * fixed-size EnemyDeckRecord entries. Both routes turn ids into master cards with ResolveCards,
 * which adds through AddMainCard and AddSubCard, so loading follows the same rules as the editor.
 * Clear runs before each load because adding only appends.
 */
#include "game/carddata/deck_entry.h"

#include <algorithm>

#include "config/error_caption.h"
#include "game/carddata/file_part.h"
#include "game/carddata/master_data.h"
#include "game/carddata/player_file_names.h"
#include "game/carddata/player_files.h"
#include "game/engine/log_file.h"
#include "platform/dialog/file_dialog.h"
#include "platform/dialog/message_box.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

const char kOldVersion[] = "古いバージョンの[.dec]ファイルを読み込む事はできません!";
const char kExpansionDeck[] = "拡張セットのデッキを読み込むことはできません！";
const char kDecNotWritten[] = "デッキファイルを保存できませんでした！";
const char kEnemyOpenError[] = "ERROR!! エネミーデッキファイルのオープンに失敗。";
// The most copies of one sameCardKey a main list may hold, counting the ruler when it shares the
// key. Loading also passes it as the available count.
constexpr int kMaxCopies = 4;

// Keeps distinct in first-added order, with tallies as its parallel count; a repeated card only
// raises its tally. The find is linear in the number of distinct cards.
template <class T>
void Tally(std::vector<const T*>& distinct, std::vector<std::uint8_t>& tallies, const T* card) {
  const auto it = std::find(distinct.begin(), distinct.end(), card);
  if (it != distinct.end()) {
    ++tallies[static_cast<std::size_t>(it - distinct.begin())];
    return;
  }
  distinct.push_back(card);
  tallies.push_back(1);
}

// i indexes the distinct list, not the deck list. One copy of that card is erased from the list at
// its first place, and the card leaves distinct once its tally reaches 0, shifting the later
// entries down. An out-of-range i does nothing.
template <class T>
void Untally(std::vector<const T*>& list, std::vector<const T*>& distinct, std::vector<std::uint8_t>& tallies,
             int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= distinct.size()) return;
  const auto at = static_cast<std::size_t>(i);
  const auto it = std::find(list.begin(), list.end(), distinct[at]);
  if (it != list.end()) list.erase(it);
  if (--tallies[at] == 0) {
    distinct.erase(distinct.begin() + i);
    tallies.erase(tallies.begin() + i);
  }
}

template <class T>
const T* ItemAt(const std::vector<const T*>& list, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : nullptr;
}

// Deck files name cards by id; the first table record with the id is taken.
template <class Get>
auto FindById(std::int32_t count, Get get, std::int32_t id) -> decltype(get(0)) {
  for (std::int32_t i = 0; i < count; ++i)
    if (get(i)->cardId == id) return get(i);
  return nullptr;
}
const CServant* FindServant(const CMasterData& m, std::int32_t id) {
  return FindById(
      m.GetServantCount(), [&m](std::int32_t i) { return m.GetServant(i); }, id);
}
const CCastle* FindCastle(const CMasterData& m, std::int32_t id) {
  return FindById(
      m.GetCastleCount(), [&m](std::int32_t i) { return m.GetCastle(i); }, id);
}
const CServant* FindRuler(const CMasterData& m, std::int32_t id) {
  return FindById(
      m.GetRulerCount(), [&m](std::int32_t i) { return m.GetRuler(i); }, id);
}

struct Unresolved {
  int unknown = 0;  // ids that name no card
  int refused = 0;  // cards the copy or size rule dropped
};

// Resolves the ids of a record into the deck (main, sub, then the ruler). With
// minusOneIsEmpty, -1 marks an empty place.
template <class Record>
Unresolved ResolveCards(CDeckEntry& deck, const CMasterData& master, const Record& r, bool minusOneIsEmpty) {
  Unresolved out;
  // With minusOneIsEmpty false, -1 is looked up like any other id and counts as unknown when it
  // names no card.
  auto empty = [minusOneIsEmpty](std::int32_t id) { return minusOneIsEmpty && id == -1; };
  for (std::int32_t id : r.mainIds) {
    if (empty(id)) continue;
    const CServant* card = FindServant(master, id);
    if (!card)
      ++out.unknown;
    else if (!deck.AddMainCard(kMaxCopies, card))
      ++out.refused;
  }
  for (std::int32_t id : r.subIds) {
    if (empty(id)) continue;
    const CCastle* card = FindCastle(master, id);
    if (!card)
      ++out.unknown;
    else if (!deck.AddSubCard(kMaxCopies, card))
      ++out.refused;
  }
  // The ruler is resolved after both lists, so AddMainCard sees only the ruler the caller left
  // (none after Clear) and counts only list copies. A -1 ruler with minusOneIsEmpty leaves the
  // ruler unchanged.
  if (!empty(r.rulerId)) {
    deck.SetRuler(FindRuler(master, r.rulerId));
    out.unknown += deck.ruler ? 0 : 1;
  }
  return out;
}

enum class Dialog { Open, Save };

// Builds the open or save dialog for one file pattern; the pattern is the first filter and the
// starting name, and all files is the second filter.
plat::FileDialogRequest DeckDialogRequest(const char* pattern, Dialog kind) {
  plat::FileDialogRequest request;
  request.filters = {{"Format", pattern}, {"All", "*.*"}};
  request.selectedFilter = 0;
  request.initialName = pattern;
  // The folder is read into a buffer of 500 characters; a longer one is not used.
  std::string folder = plat::GetFiles().CurrentFolder();
  if (folder.size() < 500) request.initialFolder = folder;
  // New names are accepted for saving; replacing a file the player has is asked first.
  request.fileMustExist = kind == Dialog::Open;
  request.confirmOverwrite = kind == Dialog::Save;
  request.pathBufferSize = 260;
  return request;
}

}  // namespace

// Empties the tallies as well, so they start in step with the emptied lists.
void CDeckEntry::Clear() {
  CDeck::Clear();
  distinctMain.clear();
  distinctSub.clear();
  mainTallies.clear();
  subTallies.clear();
}

const CServant* CDeckEntry::GetDistinctMainCard(int i) const { return ItemAt(distinctMain, i); }
const CCastle* CDeckEntry::GetDistinctSubCard(int i) const { return ItemAt(distinctSub, i); }

std::uint8_t CDeckEntry::GetMainTally(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < mainTallies.size() ? mainTallies[static_cast<std::size_t>(i)]
                                                                    : 0;
}

std::uint8_t CDeckEntry::GetSubTally(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < subTallies.size() ? subTallies[static_cast<std::size_t>(i)]
                                                                   : 0;
}

std::int32_t CDeckEntry::GetRewardEntry(int j) const {
  return j >= 0 && j < kRewardEntries ? rewardEntries[static_cast<std::size_t>(j)] : 0;
}

// Refuses a null card, a full main list or available 0. Copies are counted by sameCardKey, not by
// pointer: with three key-7 servants listed and a key-7 ruler, count reaches 4 and the card is
// refused. A ruler key of 0 is never counted.
bool CDeckEntry::AddMainCard(std::uint8_t available, const CServant* card) {
  if (!card || mainList.size() >= kMainPlaces || available == 0) return false;
  const std::int32_t key = card->sameCardKey;
  auto count = std::count_if(mainList.begin(), mainList.end(),
                             [key](const CServant* c) { return c->sameCardKey == key; });
  if (ruler && ruler->sameCardKey != 0 && ruler->sameCardKey == key) ++count;
  if (count >= kMaxCopies) return false;
  mainList.push_back(card);
  Tally(distinctMain, mainTallies, card);
  return true;
}

// Castles have no copy rule; the deck screen dims a castle with no copy left, and
// the deck refuses one as well.
bool CDeckEntry::AddSubCard(std::uint8_t available, const CCastle* card) {
  if (!card || subList.size() >= kSubPlaces || available == 0) return false;
  subList.push_back(card);
  Tally(distinctSub, subTallies, card);
  return true;
}

void CDeckEntry::RemoveMainCard(int i) { Untally(mainList, distinctMain, mainTallies, i); }
void CDeckEntry::RemoveSubCard(int i) { Untally(subList, distinctSub, subTallies, i); }

// Rebuilds the tallies from the lists, for use after mainList or subList was changed directly.
// Distinct order then follows list order.
void CDeckEntry::RebuildTallies() {
  distinctMain.clear();
  distinctSub.clear();
  mainTallies.clear();
  subTallies.clear();
  for (const CServant* c : mainList) Tally(distinctMain, mainTallies, c);
  for (const CCastle* c : subList) Tally(distinctSub, subTallies, c);
}

// Every place is written: places past the end of a list as -1, and a missing ruler as -1.
// ReadDecFile reads -1 as empty.
DeckFileRecord CDeckEntry::ToRecord(int edition, int mode) const {
  DeckFileRecord r;
  r.version = kDeckFileVersion;
  r.rulerId = ruler ? ruler->cardId : -1;
  for (int i = 0; i < kMainPlaces; ++i) {
    const CServant* c = GetMainCard(i);
    r.mainIds[static_cast<std::size_t>(i)] = c ? c->cardId : -1;
  }
  for (int i = 0; i < kSubPlaces; ++i) {
    const CCastle* c = GetSubCard(i);
    r.subIds[static_cast<std::size_t>(i)] = c ? c->cardId : -1;
  }
  r.edition = edition;
  r.rulesMode = static_cast<std::uint8_t>(mode);
  r.shortText = shortText;
  r.longText = longText;
  return r;
}

bool CDeckEntry::WriteDecFile(const std::string& path, int slot, int edition, int mode) const {
  (void)slot;
  const auto bytes = ToRecord(edition, mode).ToBytes();
  if (!plat::WriteFileAtomically(path, bytes.data(), bytes.size())) {
    LogEntry("ERROR!! WriteDecFile.", path, " could not be written");
    return false;
  }
  return true;
}

// The file is checked whole before the deck is touched, so a refused file
// leaves the deck as it was.
bool CDeckEntry::ReadDecFile(const CMasterData& master, const std::string& path, int /*edition*/, int mode) {
  std::vector<std::uint8_t> bytes;
  // Reads at most kSize bytes. FromBytes zero-pads a shorter file, so with fewer than 4 bytes
  // there is no version to check.
  if (!ReadFilePart(path, 0, DeckFileRecord::kSize, bytes)) return false;
  const DeckFileRecord r = DeckFileRecord::FromBytes(bytes.data(), bytes.size());
  if (bytes.size() < 4 || r.version != kDeckFileVersion) {
    if (bytes.size() < 4)
      LogEntry("ERROR!! ReadDecFile.", path, " holds ", bytes.size(), " bytes, no version");
    else
      LogEntry("ERROR!! ReadDecFile.", path, " version ", r.version, ", not ", kDeckFileVersion);
    plat::ShowMessageBox(kOldVersion, kErrorCaption);
    return false;
  }
  // An expansion-rules deck (rulesMode 2) is refused while mode is 1; every other combination
  // loads.
  if (mode == 1 && r.rulesMode == 2) {
    LogEntry("ERROR!! ReadDecFile.", path, " is a deck of the expansion rules");
    plat::ShowMessageBox(kExpansionDeck, kErrorCaption);
    return false;
  }
  // Cards whose ids name nothing, or that break the deck rules, are logged and dropped; the load
  // still succeeds with what remains.
  Clear();
  const Unresolved lost = ResolveCards(*this, master, r, true);
  if (lost.unknown) LogEntry("ERROR!! ReadDecFile.", path, " ", lost.unknown, " ids name no card");
  if (lost.refused) LogEntry("ERROR!! ReadDecFile.", path, " ", lost.refused, " cards break the deck rules");
  shortText = r.shortText;
  longText = r.longText;
  rulesMode = r.rulesMode;
  return true;
}

// Through the player files' rule, as a save writes a slot: what is on disk is kept aside first.
bool CDeckEntry::SaveSlot(int slot, int edition, int mode) const {
  const std::string folder = DeckSlotFolder(edition);
  plat::FileSystem& fs = plat::GetFiles();
  // The save folder is made first, then the slot folder without its last character.
  if (!fs.MakeFolder(kSaveFolder) || !fs.MakeFolder(folder.substr(0, folder.size() - 1))) {
    LogEntry("ERROR!! SaveSlot.", folder, " could not be made");
    return false;
  }
  const std::string path = folder + DeckSlotFileName(slot);
  const auto bytes = ToRecord(edition, mode).ToBytes();
  if (!CPlayerFiles::WriteOne(path, {bytes.begin(), bytes.end()}, PlayerFilePaths(edition, mode))) {
    LogEntry("ERROR!! SaveSlot.", path, " could not be written");
    return false;
  }
  return true;
}

bool CDeckEntry::LoadSlot(const CMasterData& master, int slot, int edition, int mode) {
  // Reads the slot through ReadDecFile, so slot files get the same version and rules checks as any
  // deck file.
  return ReadDecFile(master, DeckSlotFolder(edition) + DeckSlotFileName(slot), edition, mode);
}

bool CDeckEntry::SaveDecAs(int edition, int mode) const {
  std::string path;
  // A cancelled dialog returns false with no message; a failed write shows the error together with
  // the path.
  if (!plat::GetFileDialogs().ChooseFileToSave(DeckDialogRequest("*.dec", Dialog::Save), path)) return false;
  if (WriteDecFile(path, 0, edition, mode)) return true;
  plat::ShowMessageBox(std::string(kDecNotWritten) + "\n" + plat::NativePathText(path), kErrorCaption);
  return false;
}

bool CDeckEntry::OpenDec(const CMasterData& master, int edition, int mode) {
  std::string path;
  if (!plat::GetFileDialogs().ChooseFileToOpen(DeckDialogRequest("*.dec", Dialog::Open), path)) return false;
  return ReadDecFile(master, path, edition, mode);
}

namespace {

// Records are numbered from 1 after 4 leading bytes, so record 3 starts at 4 + 2 * kSize. An n
// below 1 is refused before any read.
bool ReadEnemyRecord(const std::string& path, int n, EnemyDeckRecord& record) {
  if (n < 1) return false;
  std::vector<std::uint8_t> bytes;
  const std::int64_t offset = 4 + (std::int64_t{n} - 1) * static_cast<std::int64_t>(EnemyDeckRecord::kSize);
  if (!ReadFilePart(path, offset, EnemyDeckRecord::kSize, bytes)) return false;
  record = EnemyDeckRecord::FromBytes(bytes.data(), bytes.size());
  return true;
}

}  // namespace

bool CDeckEntry::LoadEnemyDeck(const CMasterData& master, int n, int edition, int /*mode*/) {
  EnemyDeckRecord record;
  // Edition 2 reads the Velmora roster; any other edition reads the basic one.
  const std::string path = edition == 2 ? kVelmoraRosterPath : kBasicRosterPath;
  if (!ReadEnemyRecord(path, n, record)) {
    LogEntry(kEnemyOpenError);
    return false;
  }
  ApplyDeckRecord(master, record);
  return true;
}

void CDeckEntry::ApplyDeckRecord(const CMasterData& master, const EnemyDeckRecord& record) {
  // Clear empties the lists and the ruler; the rewards and enemyText are overwritten below.
  Clear();
  // Enemy records mark empty places with any id that names no card.
  ResolveCards(*this, master, record, false);
  // A missing ruler is only logged; the deck still loads.
  if (!ruler) LogEntry("ERROR!! ApplyDeckRecord. ruler ", record.rulerId, " names no ruler");
  for (std::size_t j = 0; j < record.rewards.size(); ++j) rewardEntries[j] = record.rewards[j];
  rewardRulerId = record.rewardRulerId;
  // 0 means no reward ruler. An id that names no ruler is logged and turned into 0.
  if (rewardRulerId != 0 && !master.RulerById(rewardRulerId)) {
    LogEntry("ERROR!! ApplyDeckRecord. reward ruler ", rewardRulerId, " names no ruler");
    rewardRulerId = 0;
  }
  enemyText = record.text;
}

bool CDeckEntry::LoadFirstDeckRecord(const CMasterData& master, int n, int edition) {
  EnemyDeckRecord record;
  // Uses the same record layout as the enemy rosters, read from each edition's own file. A failed
  // read is not logged here.
  if (!ReadEnemyRecord(edition == 2 ? "data\\firstdeck_vlm.dat" : "data\\firstdeck.dat", n, record))
    return false;
  ApplyDeckRecord(master, record);
  return true;
}

bool CDeckEntry::ExportHtml() const {
  std::string path;
  if (!plat::GetFileDialogs().ChooseFileToSave(DeckDialogRequest("*.html", Dialog::Save), path)) return false;
  // The listing comes from HtmlListing; a cancelled dialog returns false before it is built.
  const std::string text = HtmlListing();
  if (!plat::WriteFileAtomically(path, text.data(), text.size())) {
    LogEntry("ERROR!! ExportHtml.", path, " could not be written");
    return false;
  }
  return true;
}
