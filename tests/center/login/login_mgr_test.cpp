// The login manager's own bookkeeping, without a server: exchange keys and account keys.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

#include "center/login/center_loginmgr.h"
#include "core/server_interface_imp.h"
#include "platform/thread.h"

namespace {

SWorldPos Pos(u32 map) {
    SWorldPos p;
    p.mapId = map;
    p.x = 10;
    p.y = 20;
    p.z = 30;
    return p;
}

TEST(LoginMgr, ExchangeKeysAreRandomUuidsKeptTwentySecondsAndTakenOnce) {
    SRefreshUnixTimeStamp();
    SCenterLoginMgr mgr;
    static const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        std::string acc = "mover" + std::to_string(i);
        // The key is filed under the number 3 and the account name. The other arguments travel
        // with it and come back in the ticket below: 9 as homeSvrId, 77 as accountId, 2 as
        // authValue, 600 as secondsLeft.
        mgr.OnExchgeSvrReq(9, acc.c_str(), "Hero", 3, 77, Pos(5), 2, 600);
        const SExchgeKeyData* k = mgr.FindExchgeKey(3, acc.c_str());
        ASSERT_NE(k, nullptr);
        EXPECT_TRUE(std::regex_match(k->key, v4)) << k->key;
        keys.insert(k->key);
    }
    EXPECT_EQ(keys.size(), 50u);

    // A second request within the key's life keeps the key and prolongs it.
    const SExchgeKeyData* k = mgr.FindExchgeKey(3, "mover0");
    // Copied as text because k points into the manager, where a later successful check removes the
    // entry.
    const std::string key = k->key;
    EXPECT_EQ(k->expiry, static_cast<u32>(SUnixTimeStamp()) + 20);
    mgr.OnExchgeSvrReq(9, "mover0", "Hero", 3, 77, Pos(5), 2, 600);
    EXPECT_EQ(mgr.FindExchgeKey(3, "mover0")->key, key);

    SExchgeTicket t;
    std::string wrong = key;
    // Changes one digit for certain: a final 0 becomes 1, anything else becomes 0.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    // The wrong key and the wrong number come before the right pair, so the success that follows
    // also shows that a failed check does not use up the key.
    EXPECT_EQ(mgr.ChkTocken("mover0", 3, wrong.c_str(), t), 0u);
    EXPECT_EQ(mgr.ChkTocken("mover0", 4, key.c_str(), t), 0u);
    ASSERT_EQ(mgr.ChkTocken("mover0", 3, key.c_str(), t), 1u);
    EXPECT_EQ(t.accountId, 77u);
    EXPECT_EQ(t.authValue, 2u);
    EXPECT_EQ(t.secondsLeft, 600u);
    EXPECT_STREQ(t.roleName, "Hero");
    EXPECT_EQ(t.pos.mapId, 5u);
    EXPECT_EQ(t.homeSvrId, 9u);
    // Used up.
    EXPECT_EQ(mgr.ChkTocken("mover0", 3, key.c_str(), t), 0u);
    EXPECT_EQ(mgr.FindExchgeKey(3, "mover0"), nullptr);
}

// The second clock moves on its own: the key is kept while now is at most its expiry, then removed.
TEST(LoginMgr, AnExchangeKeyIsRemovedOnceItsTwentySecondsHavePassed) {
    SRefreshUnixTimeStamp();
    SCenterLoginMgr mgr;
    mgr.OnExchgeSvrReq(9, "late", "Hero", 3, 77, Pos(5), 2, 600);
    const SExchgeKeyData* k = mgr.FindExchgeKey(3, "late");
    ASSERT_NE(k, nullptr);
    const u32 expiry = k->expiry;
    const std::string key = k->key;
    // The bound of 40 passes ends the loop even if the clock stands still; at about a second each,
    // the key's 20 seconds need some 21 passes.
    for (int i = 0; i < 40 && static_cast<u32>(SUnixTimeStamp()) <= expiry; ++i) {
        mgr.Active1FPS();
        ASSERT_NE(mgr.FindExchgeKey(3, "late"), nullptr) << "removed at " << SUnixTimeStamp() << " expiry " << expiry;
        SThreadSleep(1000);
        SRefreshUnixTimeStamp();
    }
    // Tells a loop that ran out of passes from one that outlived the key. At now equal to expiry
    // the key still stands.
    ASSERT_GT(static_cast<u32>(SUnixTimeStamp()), expiry);
    mgr.Active1FPS();
    EXPECT_EQ(mgr.FindExchgeKey(3, "late"), nullptr);
    SExchgeTicket t;
    EXPECT_EQ(mgr.ChkTocken("late", 3, key.c_str(), t), 0u);
}

TEST(LoginMgr, AccountIdsAndKeysFollowTheNameAndItsZero) {
    // The CRC-32 of "abc" with its terminating zero.
    EXPECT_EQ(SCenterLoginMgr::GenAccID("abc"), 0xA75D6850u);
    EXPECT_EQ(SCenterLoginMgr::GenAccID("abc"), SCenterLoginMgr::GenAccID("abc"));
    EXPECT_EQ(SCenterLoginMgr::GenAccKey(12, "bob"), "12bob");
}

TEST(LoginMgr, SessionIdsWrapPastTheTopWithoutZero) {
    u32 id = SCenterLoginMgr::kFirstIdCounter;
    std::vector<u32> seen;
    // Each id is fed back in, so seen holds consecutive ids: 0xFFFFFC19 plus 998 is 0xFFFFFFFF at
    // index 998.
    for (int i = 0; i < 1001; ++i) seen.push_back(id = SCenterLoginMgr::NextSessionId(id));
    EXPECT_EQ(seen.front(), 0xFFFFFC19u);
    EXPECT_EQ(seen[998], 0xFFFFFFFFu);
    EXPECT_EQ(seen[999], 1u);  // the thousandth connection skips 0
    EXPECT_EQ(seen[1000], 2u);
}

TEST(LoginMgr, FreePlacesCountActiveAndReservedAndStopAtZero) {
    // The limit is signed and the counts are unsigned, so the difference must not wrap: 10 - 9 - 4
    // gives 0, not -3 or a huge number.
    struct Case {
        i64 max;
        u64 active, reserved;
        i64 want;
    } cases[] = {{10, 3, 2, 5}, {10, 10, 0, 0}, {10, 9, 4, 0}, {0, 2, 0, 0}, {5, 0, 0, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(SCenterLoginMgr::FreePlaces(c.max, c.active, c.reserved), c.want)
            << c.max << " " << c.active << " " << c.reserved;
}

}  // namespace
