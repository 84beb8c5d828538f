// One 20-round pet fight of two records with nine skills each (the skill tables indexed by skill id) against
// the same round arithmetic with the random rolls but without any table lookup or skill scan.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/bench_line.h"
#include "core/server_core.h"
#include "world/pet/creature_activity.h"
#include "world/pet/creature_activity_cfg.h"

namespace {

// Ids 100..199 are trigger attack skills, 200..299 trigger defence skills, below 100 passive.
u32 Cate(u32 id, i32 cate) {
    if (cate == 12) return id < 100;
    if (cate == 13) return id >= 100 && id < 300;
    if (cate == 30) return id >= 100 && id < 200;
    if (cate == 31) return id >= 200 && id < 300;
    return 0;
}

SCrtFightCrtInfo Record(u32 firstSkill) {
    SCrtFightCrtInfo r;
    std::memset(&r, 0, sizeof r);
    r.level = 30;
    r.attack = 500;
    r.defence = 400;
    r.explode = 100;
    r.explodeDef = 50;
    for (u32 i = 0; i < 9; ++i) r.skills[i] = firstSkill + i;
    return r;
}

// The ceiling: the rolls, the damage formula and the strikes of 20 rounds with fixed values.
u32 g_seed = 1;
u32 Roll(u32 n) {
    g_seed = g_seed * 214013u + 2531011u;
    return ((g_seed >> 16) & 0x7FFF) % n;
}
int64_t BareFight() {
    int64_t life[2] = {1000000, 1000000};
    const int64_t atk[2] = {500, 480}, def[2] = {400, 410}, lvl[2] = {30, 30};
    int64_t dealt = 0;
    for (int round = 0; round < 20; ++round) {
        int64_t dmg[2];
        for (int s = 0; s < 2; ++s) {
            const u32 state = Roll(10000) < 500 ? 1 : 0;
            const u32 skill = Roll(10000);
            const int64_t t = 100 * def[s] / (100 * lvl[s] + def[s]);
            dmg[s] = state ? 0 : (100 + (skill & 7)) * atk[s] * (100 - t) / 10000;
        }
        life[1] -= dmg[0];
        life[0] -= dmg[1];
        dealt += dmg[0] + dmg[1];
    }
    return dealt + life[0] + life[1];
}

}  // namespace

int main() {
    std::string head = "crtskilldamage_id\tcrtskilldamage_desc\tcrtskilldamage_skillid\tcrtskilldamage_bestcharacter\t"
                       "crtskilldamage_weight";
    for (int i = 0; i < 7; ++i) head += "\tcrtskilldamage_variable" + std::to_string(i);
    for (int i = 0; i < 7; ++i) head += "\tcrtskilldamage_round" + std::to_string(i);
    std::string text = head + "\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    int row = 1;
    for (u32 base : {100u, 200u})
        for (u32 i = 0; i < 9; ++i)
            text += std::to_string(row++) + "\tx\t" + std::to_string(base + i) + "\t" + std::to_string(i % 5) +
                    "\t150\t5\t10\t2\t1\t5\t0\t0\t2\t2\t2\t2\t1\t-1\t-1\r\n";
    SCrtSkillDamageCfg damage("", &SCrtSkillDamageCfg::m_Creator.GetDecleration());
    SCrtSkillEffectCfg effect("", &SCrtSkillEffectCfg::m_Creator.GetDecleration());
    if (!damage.LoadText(text.c_str()) ||
        !effect.LoadText("crtskilleffect_id\tcrtskilleffect_desc\tcrtskilleffect_skillid\tcrtskilleffect_skill_chgattr\t"
                         "crtskilleffect_skill_chgval\r\n0\t0\t0\t0\t0\r\n")) {
        std::fprintf(stderr, "pet_fight_bench: the fight tables did not load\n");
        return 1;
    }
    SCrtFightEnv env;
    env.lift = 100000;  // long lives: every fight runs its 20 rounds
    env.dodgeBase = 500;
    env.fatalBase = 300;
    env.defenseCfg = 100;
    env.fatalCfg = 10;
    env.fatalPro = 150;
    env.damage = &damage;
    env.effect = &effect;
    env.isCate = &Cate;
    const SCrtFightCrtInfo a = Record(100), b = Record(200);
    SCrtFightInfo rec;
    SCreatureActivity::SimulateFight(a, b, env, rec);
    if (rec.rounds != 20) {
        std::fprintf(stderr, "pet_fight_bench: %u rounds played, 20 expected\n", rec.rounds);
        return 1;
    }
    volatile u32 sink = 0;
    volatile int64_t bare = 0;
    const int reps = 20000, rounds = 9;
    const orvbench::STimes ours = orvbench::Rounds(
        [&] {
            SCreatureActivity::SimulateFight(a, b, env, rec);
            sink = sink + rec.round[0][19].damage;
        },
        reps, rounds);
    const orvbench::STimes ceiling = orvbench::Rounds([&] { bare = bare + BareFight(); }, reps, rounds);
    std::printf("fight: median %.0f ns (spread %.0f), bare loop: median %.0f ns (spread %.0f)\n", ours.median,
                ours.spread, ceiling.median, ceiling.spread);
    orvbench::PrintRatio("pet fight of 20 rounds", orvbench::Fmt("%.0f ns", ours.median),
                         orvbench::Fmt("%.0f ns", ceiling.median), ceiling.median / ours.median, 0.2);
    return 0;
}
