// A new role's first skill on a sample boar through the server binary, held against the damage and threat
// formulas: the life the client is told it took, the life the boar lost and the threat the boar keeps of the
// role. The numbers the formulas need that no client message carries (the role's attack range, the boar's
// defence, life and threat table) come from a client-gate function the test adds to its run folder.
#include <algorithm>
#include <cstdio>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// The test client's new role is an archer: "Archer Shot", skill 2 at level 1: physical damage value 25 and
// level part 10, threat 10 with a threat scale of 100 (both also seed the instance's own values); the level-1
// rates of the skill rate table are 100 for damage and threat. The NPC settings: npc_dmgcal_param_min 10,
// npc_attr_init_lv_append 0. The avatars' attack motion hits at 100 percent and never strikes critically (its
// key's critical percent is 0).
constexpr u16 kShot = 2;
constexpr i64 kValue = 25, kLevelPart = 10, kRate = 100, kFloorParam = 10, kThreatScale = 100, kThreat = 10;

// The numbers of one reading: the archer's current attack range and level, the skill's threat, and the
// boar's defence, life and threat of the archer.
struct FightNumbers {
    i64 low = 0, high = 0, level = 0, skillThreat = 0, defense = 0, life = 0, threat = 0;
};

const char* const kGate =
    "\n-- Test: the numbers of the archer's fight with one boar (its unique id) as a system text.\n"
    "function C2SGate.TestFightNumbers(player, boarId)\n"
    "  local me = player:GetNpc()\n"
    "  local map = me:GetMap()\n"
    "  local boar = nil\n"
    "  map:RestartIterNpc()\n"
    "  local n = map:IterNpc()\n"
    "  while n do\n"
    "    if n:GetID() == boarId then boar = n end\n"
    "    n = map:IterNpc()\n"
    "  end\n"
    "  local skill = me:GetSkillList():FindSkill(2)\n"
    "  if not boar or not skill then player:SysMsg('fight none') return end\n"
    "  player:SysMsg(string.format('fight %d %d %d %d %d %d %d', me:GetDotDamage(0, 0, 3), me:GetDotDamage(0, 1, 3),\n"
    "    me:GetLevel(), skill:GetThreat(), boar:GetDotDefense(0, 3), boar:GetLife(),\n"
    "    boar:GetAICtrl():GetNpcThreat(me)))\n"
    "end\n";

// Asks the gate and waits for its answer (the answers counted so far tell a new one).
bool Read(SampleClient& c, u32 boar, FightNumbers& out) {
    auto answers = [&] {
        u32 n = 0;
        for (const SPlayView::ChatLine& l : c.View().chats) n += l.kind == 1 && l.text.rfind("fight ", 0) == 0;
        return n;
    };
    const u32 before = answers();
    c.Send(SBuildScriptCall("TestFightNumbers", {SCallArg(boar)}));
    if (!c.Until([&] { return answers() > before; }, 30000)) return false;
    std::string last;
    for (const SPlayView::ChatLine& l : c.View().chats)
        if (l.kind == 1 && l.text.rfind("fight ", 0) == 0) last = l.text;
    long long v[7];
    if (std::sscanf(last.c_str(), "fight %lld %lld %lld %lld %lld %lld %lld", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6]) != 7)
        return false;
    out = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
    return true;
}

// The life one hit takes for an attack draw: the physical part (the attack and the skill's value against the
// defence, at least the level floor; both sides' hit values 0) at 100 percent, and a positive hit takes at
// least 1.
i64 HitLife(i64 draw, const FightNumbers& n) {
    const i64 value = kValue * kRate / 100, levelPart = kLevelPart * kRate / 100;
    const i64 x = draw + value + levelPart * n.level / 10000;
    i64 b = 100 * (x - n.defense) / 100;
    b = std::max(b, kFloorParam * n.level / 100);
    const i64 life = std::max<i64>(b * 100 * 100 / 10000, 0);
    return life == 0 ? 1 : life;
}

TEST(SampleHitNumbers, AnArchersShotTakesTheFormulasLifeAndTheBoarKeepsItsThreat) {
    SampleServer s;
    ASSERT_EQ(s.Start("hitnumbers",
                      [](const std::string& run) {
                          const std::string gate = run + "/scripts/c2srpc.lua";
                          return WriteFile(gate, ReadFile(gate) + kGate);
                      }),
              "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("hitnumbers", "Numberer")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Until([&] { return c.View().FirstUsableSkill() != 0; }, 30000)) << c.Describe();
    ASSERT_EQ(c.View().FirstUsableSkill(), kShot);
    c.Send(SBuildRunRequest(4300, 2500));
    ASSERT_TRUE(c.Until([&] { return c.CastsAtMe(0) >= 1; }, 60000)) << c.Describe();
    const u32 boar = c.FirstCasterAtMe();
    FightNumbers before;
    ASSERT_TRUE(Read(c, boar, before)) << c.Describe();
    ASSERT_GT(before.life, 0);
    // The skill's threat: its template threat at the level-1 rate plus the instance's own threat, which its
    // template threat seeds. The boar keeps no threat of the archer yet (-1).
    EXPECT_EQ(before.skillThreat, kThreat * kRate / 100 + kThreat);
    EXPECT_EQ(before.threat, -1);
    // One shot: cast again (a cast sent while one runs is refused) until a hit is told.
    u32 polls = 0;
    ASSERT_TRUE(c.Until(
        [&] {
            if (c.View().hitsDealt >= 1) return true;
            if (polls++ % 25 == 0) c.Send(SBuildCastRequest(kShot, boar));
            return false;
        },
        60000))
        << c.Describe();
    FightNumbers after;
    ASSERT_TRUE(Read(c, boar, after)) << c.Describe();
    ASSERT_EQ(c.View().damageTo.count(boar), 1u) << c.Describe();
    const i64 told = c.View().damageTo.at(boar);
    const i64 hits = c.View().hitsDealt;
    ASSERT_GT(after.life, 0) << "the boar fell: its threat table is cleared";
    // Each hit took what the formula gives for some draw of the archer's attack range.
    EXPECT_GE(told, hits * HitLife(before.low, before)) << before.low << ".." << before.high << " def " << before.defense;
    EXPECT_LE(told, hits * HitLife(before.high, before)) << before.low << ".." << before.high << " def " << before.defense;
    // The boar lost what the client was told, and keeps a threat of CalcThreat for each hit.
    EXPECT_EQ(before.life - after.life, told);
    EXPECT_EQ(after.threat, kThreatScale * told / 100 + hits * before.skillThreat);
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
