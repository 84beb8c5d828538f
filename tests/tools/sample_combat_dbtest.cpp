// The sample's fights through the server binary, the way a game client sees them: the knight's Whirlwind
// flinging the boars around it away.
#include "platform/logic_math.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

constexpr u16 kWhirlwind = 6;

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

}  // namespace
}  // namespace orvtest
