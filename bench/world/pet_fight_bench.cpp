// One 20-round pet fight of two records with nine skills each, the skill tables read through their index by
// skill id, against the same round arithmetic over plain arrays without any table lookup.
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
    // The categories overlap: 13 covers the ids of both 30 and 31. Id 205 answers yes to 13 and 31
    // and no to 12 and 30; an unlisted category gets 0.
    if (cate == 12) return id < 100;
    if (cate == 13) return id >= 100 && id < 300;
    if (cate == 30) return id >= 100 && id < 200;
    if (cate == 31) return id >= 200 && id < 300;
    return 0;
}

// The nine skills are consecutive ids, so Record(100) carries 100..108, all attack skills by Cate,
// and Record(200) carries 200..208, all defence skills. Fields not set here stay zero from the
// memset.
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

// The ceiling: the same rounds (rolls of the core's generator, the skill scan over nine weights a side, the
// round-state changes, the damage formula and the strikes) over plain arrays, without any table lookup.
struct BareSide {
    int64_t attack, defence, level, life, fatal;
    int32_t character;
    // A kind of 1 can fire on its owner's own turn, a kind of 2 on the opponent's. var[k] is added
    // to state value k when a skill fires and rounds[k] is how long it lasts, with -1 for a value
    // the skill leaves alone.
    int32_t weight[9], best[9], kind[9], var[7], rounds[7];
};
int64_t BareFight(const BareSide (&sides)[2]) {
    // Per side: 0..6 are the current state values, 7..13 the rounds each has left, 14 the life.
    // Values 3 and 5 are multipliers and rest at 1, value 6 is a percentage and rests at 100, the
    // others rest at 0.
    int32_t v[2][15];
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 15; ++k) v[s][k] = k == 3 || k == 5 ? 1 : (k == 6 ? 100 : 0);
        v[s][14] = static_cast<int32_t>(sides[s].life);
    }
    int64_t dealt = 0;
    // A round first runs down the timers, then rolls both hit states, fires skills and strikes. A
    // value set for 2 rounds in round r drops to 1 in r+1 and is reset at the start of r+2, so it
    // counts in two strikes. Firing again before that adds to the value and restarts its timer.
    for (int round = 0; round < 20; ++round) {
        int64_t dmg[2] = {0, 0};
        u32 state[2];
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 7; ++k)
                if (v[s][7 + k] > 0 && --v[s][7 + k] == 0) v[s][k] = k == 3 || k == 5 ? 1 : (k == 6 ? 100 : 0);
        for (int s = 0; s < 2; ++s) {
            const int32_t roll = static_cast<int32_t>(SLogicRand(10000));
            // With value 6 at 100 the miss range is 500, and fatal is 305: rolls 0..499 miss,
            // 500..804 are fatal, the rest are plain hits.
            const int32_t miss = 500 * v[s][6] / 100;
            state[s] = roll < miss ? 1 : (roll < miss + sides[s].fatal ? 2 : 0);
        }
        for (int s = 0; s < 2; ++s) {
            const int64_t roll = SLogicRand(10000);
            int64_t total = 0;
            int fired = -1;
            // The attacker's own skills of kind 1 are scanned first, then the opponent's of kind
            // 2, on one running total. With main's sides each list sums to 1650 (seven at 150, two
            // doubled to 300), so side 0 fires on rolls 0..3299, while side 1 finds no matching
            // kind.
            for (int pass = 0; pass < 2 && fired < 0; ++pass) {
                const BareSide& o = sides[pass == 0 ? s : 1 - s];
                for (int i = 0; i < 9 && fired < 0; ++i) {
                    if (o.kind[i] != pass + 1) continue;
                    int64_t w = o.weight[i] * (o.best[i] == sides[s].character ? 2 : 1) * v[pass == 0 ? s : 1 - s][5];
                    const int64_t before = total;
                    total += w;
                    // The ranges are half-open and adjoin, so a roll hits at most one skill, and a
                    // weight of zero can't fire.
                    if (roll >= before && roll < total) fired = i;
                }
            }
            if (fired >= 0)
                for (int k = 0; k < 7; ++k) {
                    if (sides[s].rounds[k] == -1) continue;
                    v[s][k] += sides[s].var[k];
                    v[s][7 + k] = sides[s].rounds[k];
                }
        }
        for (int s = 0; s < 2; ++s) {
            // Integer division cuts at each step. With defence 400, level 30 and resting values t
            // is 40000 / 3400 = 11 and d is 100 * 500 * 89 / 10000 = 445, or 667 when fatal. After
            // one skill fires t is still 11 and d becomes 114 * 500 * 89 / 10000 = 507.
            const int64_t D = sides[s].defence, L = sides[s].level;
            const int64_t t = (100 - v[s][0]) * D / (100 * L + D);
            int64_t d = (100 + v[s][1] + v[s][3] * v[s][2]) * sides[s].attack * (100 - t) / 10000;
            d = d < 0 ? 0 : (d > 2147483647 ? 2147483647 : d);
            dmg[s] = state[s] == 1 ? 0 : (state[s] == 2 ? 150 * d / 100 : d);
        }
        // Both damages are worked out before either life changes, so the order of the sides gives
        // no advantage.
        v[1][14] -= static_cast<int32_t>(dmg[0]);
        v[0][14] -= static_cast<int32_t>(dmg[1]);
        dealt += dmg[0] + dmg[1] + v[0][4] * sides[0].life / 100 + v[1][4] * sides[1].life / 100;
    }
    // The lives go into the result so that the work on them can't be optimised away.
    return dealt + v[0][14] + v[1][14];
}

}  // namespace

int main() {
    std::string head = "crtskilldamage_id\tcrtskilldamage_desc\tcrtskilldamage_skillid\tcrtskilldamage_bestcharacter\t"
                       "crtskilldamage_weight";
    for (int i = 0; i < 7; ++i) head += "\tcrtskilldamage_variable" + std::to_string(i);
    for (int i = 0; i < 7; ++i) head += "\tcrtskilldamage_round" + std::to_string(i);
    std::string text = head + "\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
    // Each row must fill the 19 columns of the head: five fixed ones, seven variables and seven
    // rounds. The bare sides below repeat these figures, so a change here has to be made there
    // too.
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
    // An untimed trial fight: if it ended early, the time per fight would not compare with the
    // bare loop's fixed 20 rounds.
    SCreatureActivity::SimulateFight(a, b, env, rec);
    if (rec.rounds != 20) {
        std::fprintf(stderr, "pet_fight_bench: %u rounds played, 20 expected\n", rec.rounds);
        return 1;
    }
    // Volatile, so the compiler must keep the results and with them the fights.
    volatile u32 sink = 0;
    volatile int64_t bare = 0;
    const int reps = 20000, rounds = 9;
    const orvbench::STimes ours = orvbench::Rounds(
        [&] {
            SCreatureActivity::SimulateFight(a, b, env, rec);
            sink = sink + rec.round[0][19].damage;
        },
        reps, rounds);
    BareSide bareSides[2];
    for (int s = 0; s < 2; ++s) {
        // Inside this loop b hides the record of the same name above.
        BareSide& b = bareSides[s];
        b.attack = 500;
        b.defence = 400;
        b.level = 30;
        b.life = 100000000;
        b.fatal = 300 + 10 * 50 / 100;
        b.character = 0;
        for (int i = 0; i < 9; ++i) b.weight[i] = 150, b.best[i] = i % 5, b.kind[i] = s + 1;
        const int32_t var[7] = {5, 10, 2, 1, 5, 0, 0}, rnd[7] = {2, 2, 2, 2, 1, -1, -1};
        std::memcpy(b.var, var, sizeof var);
        std::memcpy(b.rounds, rnd, sizeof rnd);
    }
    const orvbench::STimes ceiling = orvbench::Rounds([&] { bare = bare + BareFight(bareSides); }, reps, rounds);
    std::printf("fight: median %.0f ns (spread %.0f), bare loop: median %.0f ns (spread %.0f)\n", ours.median,
                ours.spread, ceiling.median, ceiling.spread);
    // These are times, so bare over ours gives our speed as a share of the bare loop's.
    orvbench::PrintRatio("pet fight of 20 rounds", orvbench::Fmt("%.0f ns", ours.median),
                         orvbench::Fmt("%.0f ns", ceiling.median), ceiling.median / ours.median, 0.2);
    return 0;
}
