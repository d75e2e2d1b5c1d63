// fuzz-deps: kvr_battle
// The skill programs come from the master files: cost sentence, target sentence
// and effect programs of a skill and a nature, run through the sentence checks
// and one whole hit. Layout: three length bytes (cost, target, nature), those
// programs, then the attacker skill's effect program.
#include <algorithm>

#include "fuzz/master_sample.h"
#include "fuzz/memory_files.h"
#include "fuzz/seeds.h"
#include "game/battle/one_turn.h"

namespace {

std::vector<std::uint8_t> Take(const std::uint8_t*& data, std::size_t& size, std::size_t n) {
  n = std::min(n, size);
  std::vector<std::uint8_t> out(data, data + n);
  data += n;
  size -= n;
  return out;
}

CServant Unit(std::uint8_t side) {
  CServant s;
  s.name = "unit";
  s.kind = 10;
  s.side = side;
  s.baseStats = s.stats = {30, 12, 5, 7, 1, 2};
  s.hp = 30;
  s.flags = CardFlag::Alive;
  s.elements = {1, 0, 2, 0, 0, 1};
  return s;
}

// One input in the layout above; each program is cut at 255 bytes.
std::string Pack(const CSkill& skill, const CSkill* nature) {
  const auto cut = [](const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.begin() + std::min<std::size_t>(v.size(), 255));
  };
  const std::string cost = cut(skill.costSentence), target = cut(skill.targetSentence),
                    natureEffect = nature ? cut(nature->effectProgram) : std::string();
  std::string out;
  out.push_back(static_cast<char>(cost.size()));
  out.push_back(static_cast<char>(target.size()));
  out.push_back(static_cast<char>(natureEffect.size()));
  return out + cost + target + natureEffect + cut(skill.effectProgram);
}

}  // namespace

// Every skill of the set the build writes, each with a nature of that set.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  std::vector<std::string> seeds;
  if (kvrfuzz::AddRunMaster(files)) {
    CMasterData master;
    master.InitMasterData(1);
    for (std::int32_t i = 0; i < master.GetSkillCount(); ++i) {
      const std::int32_t natures = master.GetNatureCount();
      seeds.push_back(Pack(*master.GetSkill(i), natures > 0 ? master.GetNature(i % natures) : nullptr));
    }
  }
  files.files.clear();
  seeds.push_back(std::string(3, '\0'));
  kvrfuzz::WriteSeeds(*argc, *argv, seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static kvrfuzz::MemoryFiles& files = kvrfuzz::Install();
  (void)files;
  if (size < 3) return 0;
  const std::size_t costLength = data[0], targetLength = data[1], natureLength = data[2];
  data += 3;
  size -= 3;
  CSkill skill, nature;
  skill.name = "skill";
  nature.name = "nature";
  skill.costSentence = Take(data, size, costLength);
  skill.targetSentence = Take(data, size, targetLength);
  nature.effectProgram = Take(data, size, natureLength);
  skill.effectProgram = Take(data, size, size);
  skill.rangePattern.fill(1);

  CPlayer first, second;
  first.rulerUnit.side = 1;
  CServant& attacker = first.servants.emplace_back(Unit(1));
  CServant& defender = second.servants.emplace_back(Unit(0));
  first.mainList = {&defender, &attacker};
  second.mainList = {&attacker};
  first.DrawCard();
  second.DrawCard();
  attacker.skills = {&skill, &skill};
  attacker.usesLeft = {1, 1};
  attacker.natures[0] = &nature;
  defender.natures[1] = &nature;
  defender.selectedSkill = &skill;

  COneTurn turn;
  turn.CheckSkillCost(&attacker, 0, &first);
  turn.CheckSkillTarget(&attacker, 1, &defender);
  turn.NeedsBoardTarget(&attacker, 0);
  turn.PaySkillCost(&attacker, &skill, &first);
  attacker.SetSelection(&skill, &defender);
  CTurnSkillList list;
  list.SetAttacker(attacker);
  list.SetDefender(defender);
  list.BuildTurnSkills(1);
  turn.SetPlayers(&first, &second, &first, &second);
  turn.StartOneTurn(&attacker, &defender, list, false);
  for (const CServant* u : {&attacker, &defender}) {
    if (u->GetHitPoints() < 0 || u->GetHitPoints() > 255) __builtin_trap();
  }
  if (first.GetHandSize() > kHandLimit || second.GetHandSize() > kHandLimit) __builtin_trap();
  return 0;
}
