#pragma once
// The five master tables (skills, natures, servants, rulers, castles), read once
// at start-up from data\basic\ and never changed afterwards, so every pointer to
// a table record stays valid for the whole run.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/carddata/castle.h"
#include "game/carddata/servant.h"
#include "game/carddata/skill.h"

// Every record byte of the master files is stored XOR this key.
constexpr std::uint8_t kMasterFileKey = 0xA5;
constexpr std::size_t kServantRecordSize = 408;
constexpr std::size_t kSkillRecordSize = 684;
constexpr std::size_t kCastleRecordSize = 320;

// A master file InitMasterData could not open, or found damaged.
struct MasterFileDamage {
  std::string file;
  bool unopened = false;
};

class CMasterData {
 public:
  CMasterData();
  ~CMasterData();
  CMasterData(const CMasterData&) = delete;
  CMasterData& operator=(const CMasterData&) = delete;

  // The first master data built: the collection inside the game-data holder.
  inline static CMasterData* Instance = nullptr;

  bool InitMasterData(int edition);
  bool ReadServantRecord(const std::string& fileName, std::int32_t index,
                         const std::vector<CSkill>& skillTable, const std::vector<CSkill>& natureTable);
  bool ReadSkillRecord(const std::string& fileName, std::int32_t index);
  bool ReadCastleRecord(const std::string& fileName, std::int32_t index,
                        const std::vector<CSkill>& skillTable, const std::vector<CSkill>& natureTable);

  // nullptr for an index outside the table.
  const CServant* GetServant(std::int32_t i) const { return At(servants_, i); }
  const CCastle* GetCastle(std::int32_t i) const { return At(castles_, i); }
  const CServant* GetRuler(std::int32_t i) const { return At(rulers_, i); }
  const CSkill* GetSkill(std::int32_t i) const { return At(skills_, i); }
  const CSkill* GetNature(std::int32_t i) const { return At(natures_, i); }
  std::int32_t GetServantCount() const { return static_cast<std::int32_t>(servants_.size()); }
  std::int32_t GetCastleCount() const { return static_cast<std::int32_t>(castles_.size()); }
  std::int32_t GetRulerCount() const { return static_cast<std::int32_t>(rulers_.size()); }
  std::int32_t GetSkillCount() const { return static_cast<std::int32_t>(skills_.size()); }
  std::int32_t GetNatureCount() const { return static_cast<std::int32_t>(natures_.size()); }

  // Table index of a card id; an id below its first range gives a negative index.
  std::int32_t ServantIndexFromId(std::int32_t id) const;
  std::int32_t CastleIndexFromId(std::int32_t id) const;
  std::int32_t RulerIndexFromId(std::int32_t id) const;

  // Each master file that was missing or damaged at the last InitMasterData, once;
  // the tables may then lack cards that the player's files name.
  const std::vector<MasterFileDamage>& GetDamagedFiles() const { return damaged_; }

  // The record of a card id, or nullptr when the id names none.
  const CServant* ServantById(std::int32_t id) const { return GetServant(ServantIndexFromId(id)); }
  const CCastle* CastleById(std::int32_t id) const { return GetCastle(CastleIndexFromId(id)); }
  const CServant* RulerById(std::int32_t id) const { return GetRuler(RulerIndexFromId(id)); }

 protected:
  CServant servantReader_;
  CSkill skillReader_;
  CCastle castleReader_;
  std::vector<CServant> servants_;
  std::vector<CSkill> skills_;
  std::vector<CSkill> natures_;
  std::vector<CCastle> castles_;
  std::vector<CServant> rulers_;
  std::int32_t servantCount_ = 0;
  std::int32_t skillCount_ = 0;
  std::int32_t natureCount_ = 0;
  std::int32_t castleCount_ = 0;
  std::int32_t rulerCount_ = 0;
  // Second range of servants, castles, rulers, then the third range; always 0.
  std::array<std::int32_t, 6> rangeBases_{};

 private:
  void NoteDamage(const std::string& file, bool unopened = false);
  bool ReadCount(const std::string& fileName, std::size_t recordSize, const char* openError,
                 std::int32_t& count);
  // Checks that the records stand in id order without gaps, as lookups by id rely on.
  template <class T>
  void CheckIds(const std::string& file, const std::vector<T>& table, std::int32_t firstId);

  std::vector<MasterFileDamage> damaged_;

  template <class T>
  static const T* At(const std::vector<T>& table, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < table.size() ? &table[static_cast<std::size_t>(i)]
                                                                : nullptr;
  }
};
