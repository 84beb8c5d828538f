// The sample's fights through the server binary, the way a game client sees them: the knight's Whirlwind
// flinging the boars around it away, the boar's venom eating the knight's life and the red potion giving it
// back, the drinker's exact life to itself (0x20) and its percent to a watcher (0x21), and the vigour every
// role gets on entering the game bringing back the mana a cast took.
#include <algorithm>

#include "platform/logic_math.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

constexpr u16 kWhirlwind = 6;
constexpr u16 kPoison = 1;
constexpr u16 kVigour = 7;

// Whether the server told this client of a status of template tpl on its avatar ('e': id, template, ...).
bool HasStatus(const SampleClient& c, u16 tpl) {
    for (const SLoginMsg& m : c.State().messages) {
        u16 t = 0;
        if (m.bytes.size() != 12 || m.bytes[0] != 'e') continue;
        std::memcpy(&t, &m.bytes[5], 2);
        if (t == tpl) return true;
    }
    return false;
}

// Fights at the western boars until done() holds or ms pass; false when it never held.
template <class F>
bool FightUntil(SampleClient& c, F done, u32 ms) {
    c.Send(SBuildRunRequest(4300, 2500));
    return c.Until(done, ms);
}

TEST(SampleCombat, TheKnightsWhirlwindFlingsTheBoarsAroundItAway) {
    ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1);
    SampleServer s;
    ASSERT_EQ(s.Start("whirl"), "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("whirler", "Whirler")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Until([&] { return c.View().skills.count(kWhirlwind) != 0; }, 30000)) << c.Describe();
    ASSERT_TRUE(FightUntil(c, [&] { return c.CastsAtMe(0) >= 1; }, 60000)) << c.Describe();
    // The boars gather round; the whirlwind is cast at the knight's own feet, again while it is refused.
    u32 polls = 0;
    const bool hit = c.Until(
        [&] {
            if (!c.View().damageTo.empty()) return true;
            if (polls++ % 25 == 0 && c.Locate()) {
                const SPlayView::Actor* me = c.Actor(c.Self());
                c.Send(SBuildPosCastRequest(kWhirlwind, static_cast<i32>(me->x), static_cast<i32>(me->y), 0));
            }
            return false;
        },
        60000);
    ASSERT_TRUE(hit) << c.Describe();
    ASSERT_TRUE(c.Locate());
    const SPlayView::Actor me = *c.Actor(c.Self());
    // Every boar hit was knocked away: a hurt of kind 2 launched at 400 / 20 plus a jitter below 8, away from
    // the knight.
    u32 flung = 0;
    for (const SPlayView::Hurt& h : c.View().hurts) {
        if (h.attacker != c.Self() || !c.View().damageTo.count(h.victim)) continue;
        EXPECT_EQ(h.type, 2) << h.victim;
        EXPECT_GE(h.dist, 20);
        EXPECT_LE(h.dist, 27);
        // Flung away from the knight: the launch points within a quarter turn of the bearing from it.
        const i32 bearing = g_MathUtility.RotByZAxis(h.x - static_cast<i32>(me.x), h.y - static_cast<i32>(me.y));
        i32 off = (bearing - h.dir) & 0xFFFF;
        if (off > 32768) off = 65536 - off;
        EXPECT_LE(off, 16384) << h.victim << " bearing " << bearing << " dir " << h.dir;
        ++flung;
    }
    EXPECT_EQ(flung, c.View().damageTo.size()) << c.Describe();
    for (const auto& [boar, life] : c.View().damageTo) EXPECT_GT(life, 0) << boar;
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SampleCombat, EveryRoleEntersWithVigourAndGetsBackTheManaACastTook) {
    SampleServer s;
    ASSERT_EQ(s.Start("vigour"), "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("vigorous", "Vigorous")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Until([&] { return HasStatus(c, kVigour); }, 20000)) << c.Describe();
    ASSERT_TRUE(c.Until([&] { return c.View().skills.count(kWhirlwind) != 0 && c.View().mana >= 20; }, 30000))
        << c.Describe();
    // A whirlwind at the knight's own feet costs 20 mana; the recovery's beat gives 25 every 5 s.
    const i64 full = c.View().mana;
    i64 low = full;
    u32 polls = 0;
    ASSERT_TRUE(c.Until(
        [&] {
            low = std::min(low, c.View().mana);
            if (low < full) return true;
            if (polls++ % 50 == 0 && c.Locate()) {
                const SPlayView::Actor* me = c.Actor(c.Self());
                c.Send(SBuildPosCastRequest(kWhirlwind, static_cast<i32>(me->x), static_cast<i32>(me->y), 0));
            }
            return false;
        },
        20000))
        << "mana " << full << " " << c.Describe();
    EXPECT_TRUE(c.Until([&] { return c.View().mana > low; }, 12000)) << "mana " << low << " " << c.Describe();
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SampleCombat, TheBoarsVenomHurtsAndTheRedPotionHeals) {
    SampleServer s;
    ASSERT_EQ(s.Start("venom"), "");
    SampleClient w(s.port), c(s.port);
    ASSERT_TRUE(w.Enter("watcher2", "Watcher")) << w.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Enter("drinker", "Drinker")) << c.Describe() << s.server.RunningLog();
    std::vector<i64> lives;
    auto track = [&] {
        if (c.View().life >= 0 && (lives.empty() || lives.back() != c.View().life)) lives.push_back(c.View().life);
    };
    // Poisoned, and hurt enough that the draught's ticks have room below the life's limit: the role's own
    // recovery fills it too.
    ASSERT_TRUE(FightUntil(c, [&] { return track(), HasStatus(c, kPoison) && c.View().life >= 0 && c.View().life <= 100; },
                           120000))
        << c.Describe();
    // Away from the boars, beyond their chase: what the knight loses now is the venom's 5 a pile a second.
    c.Send(SBuildRunRequest(2300, 2048));
    const size_t from = lives.size();
    auto steps = [&](size_t k0, auto fits) {
        u32 n = 0;
        for (size_t k = k0 > 0 ? k0 : 1; k < lives.size(); ++k) n += fits(lives[k] - lives[k - 1]) ? 1 : 0;
        return n;
    };
    auto venom = [](i64 d) { return d == -5 || d == -10 || d == -15; };
    c.Until([&] { return track(), steps(from, venom) >= 2; }, 8000);
    std::string trace;
    for (size_t k = from; k < lives.size(); ++k) trace += " " + std::to_string(lives[k]);
    ASSERT_GE(steps(from, venom), 2u) << "venom ticks in the exact life:" << trace;
    // The potion: 40 a second, less the venom's 5 a pile while it lasts, up to the life's limit; a tick that
    // meets the recovery's beat (20 every 5 s) brings that too.
    const u32 potion = c.View().FindItem(1, 1);
    ASSERT_NE(potion, 0u);
    const int pctBefore = w.Actor(c.Self()) ? w.Actor(c.Self())->lifePct : -1;
    const size_t mark = lives.size();
    c.Send(SBuildUseItemRequest(potion));
    auto draught = [](i64 d) {
        const i64 v = d > 40 ? d - 20 : d;
        return v == 40 || v == 35 || v == 30 || v == 25;
    };
    c.Until([&] { return track(), steps(mark, draught) >= 2; }, 15000);
    trace.clear();
    for (size_t k = mark > 0 ? mark - 1 : 0; k < lives.size(); ++k) trace += " " + std::to_string(lives[k]);
    EXPECT_GE(steps(mark, draught), 2u) << "draught ticks in the exact life:" << trace;
    // The watcher sees the drinker's life percent rise.
    EXPECT_TRUE(w.Until([&] { return w.Actor(c.Self()) && w.Actor(c.Self())->lifePct > pctBefore; }, 10000))
        << pctBefore << " " << w.Describe();
    c.Close();
    w.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
