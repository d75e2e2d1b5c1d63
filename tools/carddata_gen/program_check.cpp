#include "tools/carddata_gen/program_check.h"

#include "game/battle/one_turn.h"
#include "platform/dialog/message_box.h"
#include "platform/random.h"
#include "platform/text.h"

namespace cardgen {
namespace {

// No critical hit, no miss and no chance kill, so every pass of a hit runs.
class SteadyRandom final : public plat::Random {
 public:
  void Seed(std::uint32_t) override {}
  int Next() override { return 99; }
  int Max() const override { return 32767; }
};

// The surroundings a program may meet: the attack's attribute, whether the units
// have every element or none, and whether their working stats are high or low.
struct Scenario {
  std::uint8_t attribute;
  bool elements;
  bool highStats;
};

std::vector<Scenario> AllScenarios() {
  std::vector<Scenario> out;
  for (std::uint8_t a = SkillAttribute::Physical; a <= SkillAttribute::Breath; ++a)
    for (bool e : {true, false})
      for (bool h : {true, false}) out.push_back({a, e, h});
  return out;
}

// A unit of the probe; its attack is high and its defence 0, so every hit harms
// and a defender with 1 hit point dies of it.
CServant ProbeUnit(std::uint8_t side, std::uint8_t kind, const Scenario& s) {
  CServant master;
  master.name = "probe";
  master.kind = kind;
  const std::int16_t v = s.highStats ? 200 : 1;
  master.baseStats = {v, 60, 0, v, 1, 1};
  master.baseElements.fill(s.elements ? 1 : 0);
  CServant u;
  u.InitFromMaster(master, side);
  return u;
}

// Two sides with some of everything a program may count or spend.
struct ProbeSides {
  CPlayer first, second;
  std::vector<CServant> pile;

  ProbeSides(const ProbeSides&) = delete;
  ProbeSides& operator=(const ProbeSides&) = delete;
  // The piles point into `pile`, which therefore never moves.
  explicit ProbeSides(bool fullHand) {
    first.Init(nullptr, 1);
    second.Init(nullptr, 0);
    pile.assign(40, CServant{});
    for (CPlayer* p : {&first, &second}) {
      p->mana = 200;
      p->deadUnitCount = 50;
      p->SetLandSize(30);
      for (int i = 0; i < kCardElements; ++i) p->AddElement(i, 5);
      for (const CServant& card : pile) p->mainList.push_back(&card);
      for (int i = 0; fullHand && i < kHandLimit; ++i) p->DrawCard();
      if (!fullHand) p->mainList.clear();
    }
  }
};

// The effect program's place after one whole hit; -1 when its entry left the list.
std::int32_t PcAfterHit(CServant& attacker, CServant& defender, const CSkill* entry) {
  ProbeSides sides(true);
  COneTurn turn;
  CTurnSkillList list;
  list.SetAttacker(attacker);
  list.SetDefender(defender);
  list.BuildTurnSkills(attacker.GetSide());
  turn.SetPlayers(&sides.first, &sides.second, &sides.first, &sides.second);
  turn.StartOneTurn(&attacker, &defender, list, false);
  std::int32_t pc = -1;
  while (list.Next())
    if (list.GetEntry(static_cast<std::size_t>(list.GetCursor())) == entry) pc = list.GetPc();
  return pc;
}

bool SkillReadWhole(const CSkill& k) {
  for (Scenario s : AllScenarios()) {
    CServant attacker = ProbeUnit(1, CardKind::FirstServant, s);
    CServant defender = ProbeUnit(0, CardKind::FirstServant, s);
    defender.hp = 1;
    attacker.skills[0] = &k;
    attacker.SetSelection(&k, &defender);
    if (PcAfterHit(attacker, defender, &k) == static_cast<std::int32_t>(k.effectProgram.size())) return true;
  }
  return false;
}

// A nature runs when its owner attacks and when it is attacked: both must read it whole.
bool NatureReadWhole(const CSkill& n) {
  for (const bool owner : {true, false}) {
    bool whole = false;
    for (Scenario s : AllScenarios()) {
      CSkill strike;
      strike.name = "probe";
      strike.attribute = s.attribute;
      strike.effectProgram = {253, 0, 0};
      CServant attacker = ProbeUnit(1, CardKind::FirstServant, s);
      CServant defender = ProbeUnit(0, CardKind::FirstServant, s);
      defender.hp = 1;
      attacker.skills[0] = &strike;
      attacker.SetSelection(&strike, &defender);
      (owner ? attacker : defender).natures[0] = &n;
      whole =
          whole || PcAfterHit(attacker, defender, &n) == static_cast<std::int32_t>(n.effectProgram.size());
    }
    if (!whole) return false;
  }
  return true;
}

// A sentence is read to its end when an item added after it is read too: a cost
// that some side can pay, followed by one that none can, must be refused.
bool CostReadWhole(const CSkill& k) {
  CSkill withStop = k;
  withStop.costSentence.insert(withStop.costSentence.end(), {4, 13, 255});
  const Scenario s{SkillAttribute::Physical, true, true};
  for (const bool fullHand : {true, false}) {
    ProbeSides sides(fullHand);
    COneTurn turn;
    CServant unit = ProbeUnit(1, CardKind::FirstServant, s);
    unit.skills = {&k, &withStop};
    unit.usesLeft = {1, 1};
    if (turn.CheckSkillCost(&unit, 0, &sides.first) && !turn.CheckSkillCost(&unit, 1, &sides.first))
      return true;
  }
  return false;
}

// Some unit on the board must be a target, and the sentence must not be malformed.
bool TargetAcceptsSomeUnit(const CSkill& k, bool& malformed) {
  plat::RecordedMessageBoxes boxes;
  plat::ScopedMessageBoxes useBoxes(&boxes);
  const Scenario s{SkillAttribute::Physical, true, true};
  CServant unit = ProbeUnit(1, CardKind::FirstServant, s);
  unit.skills[0] = &k;
  COneTurn turn;
  bool accepted = false;
  for (const std::uint8_t side : {std::uint8_t{1}, std::uint8_t{0}})
    for (const std::uint8_t kind : {CardKind::Ruler, CardKind::FirstServant, CardKind::FirstCastle}) {
      const CServant candidate = ProbeUnit(side, kind, s);
      accepted = turn.CheckSkillTarget(&unit, 0, &candidate) || accepted;
    }
  malformed = !boxes.shown.empty();
  return accepted;
}

}  // namespace

std::vector<std::string> CheckProgramsByBattleRules(const CardSet& set) {
  SteadyRandom steady;
  plat::ScopedRandom useSteady(&steady);
  std::vector<std::string> errors;
  auto fail = [&](const char* list, std::size_t i, const CSkill& k, const char* what) {
    errors.push_back(std::string(list) + "[" + std::to_string(i) + "] " + plat::Cp932ToUtf8(k.name) + ": " +
                     what);
  };
  for (std::size_t i = 0; i < set.skills.size(); ++i) {
    const CSkill& k = set.skills[i];
    bool malformed = false;
    if (!CostReadWhole(k))
      fail("skills", i, k, "no side can pay the cost sentence, or the cost check stops before its end");
    if (!TargetAcceptsSomeUnit(k, malformed)) fail("skills", i, k, "the target sentence accepts no unit");
    if (malformed) fail("skills", i, k, "the target sentence has a side byte the check does not know");
    if (!SkillReadWhole(k)) fail("skills", i, k, "a hit leaves part of the effect program unread");
  }
  for (std::size_t i = 0; i < set.natures.size(); ++i)
    if (!NatureReadWhole(set.natures[i]))
      fail("natures", i, set.natures[i], "a hit leaves part of the effect program unread");
  return errors;
}

}  // namespace cardgen
