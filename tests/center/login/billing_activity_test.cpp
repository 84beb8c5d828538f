// Activity answers of the billing service reach the player's world: the list as a player message, the draw
// result as a script call. The worlds' requests go to the billing link with the player's account, and without
// a link (or when the request does not go) the world is answered at once. The registry's 30 s report tells the
// link the online count of every game id.
#include "tests/center/login/center_runners.h"

#include "center/login/center_loginmgr.h"
#include "core/server_core.h"

namespace {

using orvtest::CenterPlayersTest;
using orvtest::WorldMsgs;

class BillingActivity : public CenterPlayersTest {};

TEST_F(BillingActivity, ActivityListReachesThePlayersWorldCappedAt64Items) {
    ASSERT_NE(Add(201, "delta"), nullptr);
    Exchange();
    Center().Run([&] { Trans()->EndTrans(201, 2); });
    WorldMsgs().clear();
    std::vector<_ORV_PaymentActivityItem> items(70);
    for (u32 i = 0; i < 70; ++i) {
        items[i] = {};
        items[i].id = 1000 + i;
        std::snprintf(items[i].name, sizeof items[i].name, "act%u", i);
        items[i].values[2] = i;
    }
    Center().Run([&] {
        SCenterLoginMgr mgr;
        EXPECT_EQ(mgr.GetActivityListResult(201, "acc", 1, items.data(), 70), 1);
        EXPECT_EQ(mgr.GetActivityListResult(999, "acc", 1, items.data(), 70), 1) << "no such player";
        EXPECT_EQ(mgr.GetActivityListResult(201, "acc", -5, nullptr, 0), 1);
        EXPECT_EQ(mgr.DrawActivityResult(999, "acc", 1), 0);
        EXPECT_EQ(mgr.DrawActivityResult(201, "acc", 1), 1);
    });
    Exchange();
    std::vector<std::string> lists;
    for (const auto& m : WorldMsgs())
        if (m.bytes.size() >= 7 && m.bytes[0] == 3 && m.bytes[1] == 1) {
            EXPECT_EQ(m.world, 2u);
            lists.push_back(m.bytes);
        }
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].size(), 3079u);
    EXPECT_EQ(static_cast<u8>(lists[0][6]), 64);
    u32 id = 0, v = 0;
    std::memcpy(&id, lists[0].data() + 7 + 48 * 63, 4);
    std::memcpy(&v, lists[0].data() + 7 + 48 * 63 + 44, 4);
    EXPECT_EQ(id, 1063u);
    EXPECT_EQ(v, 63u);
    EXPECT_STREQ(lists[0].data() + 7 + 48 * 63 + 4, "act63");
    EXPECT_EQ(lists[1].size(), 7u) << "a refused list reaches the world empty";
}

// A billing link that keeps its online counts and activity requests as text, sending (1) or refusing (0) as
// told.
class RecPayment : public IPayment {
public:
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    i32 Start(const char*, u16, const char*, u16, const char*, const char*, u32, u32, IPaymentCallBack*,
              u32) override {
        return 1;
    }
    void Close() override {}
    i32 GetPaymentInfo(_ORV_PaymentInfo&) override { return 1; }
    i32 Process(u32) override { return 1; }
    i32 SendOnlineCount(u32 count, u32 gameId) override {
        sent.push_back("online " + std::to_string(gameId) + ":" + std::to_string(count));
        return send;
    }
    i32 UserAuthentication(const char*, const char*, const char*, u16, const char*, const char*, u32, u32,
                           const char*, const char*, const char*, const char*) override {
        return 0;
    }
    i32 JoinUserAuthentication(const char*, const char*, u16, const char*, u32, u32) override { return 0; }
    i32 NSRoleCreate(const char*, u32, const char*, u32, const char*, u16, u32, u32) override { return 0; }
    i32 NSRoleRename(const char*, u32, u32, const char*, u32, u32) override { return 0; }
    i32 NSRoleDelete(const char*, u32, u32, u32, u32) override { return 0; }
    i32 NSGroupCreate(const char*, u32, const char*, u32, u32) override { return 0; }
    i32 NSGroupDelete(const char*, u32, u32, u32, u32) override { return 0; }
    i32 NSGroupTransfer(const char*, u32, u32, u32, u32, u32) override { return 0; }
    i32 EnterGame(const char*, u32, u32, u32, u32, u32, const char*, u16, const char*, const char*, u32, u32,
                  u32) override {
        return 0;
    }
    i32 LeaveGame(const char*, u32, u32, u32, u32, u32, u32, u64, u32, u32) override { return 0; }
    i32 GetActivityList(const char* account, u32 billAccId, u32 roleId, u32 kind, u32 level, u32 gameId,
                        u32 cacheId) override {
        char t[160];
        std::snprintf(t, sizeof t, "list %s %u %u %u %u %u %u", account, billAccId, roleId, kind, level, gameId,
                      cacheId);
        sent.push_back(t);
        return send;
    }
    i32 DrawActivity(const char* account, u32 billAccId, u32 roleId, u32 activity, const char* text, i32 n,
                     u32 gameId, u32 cacheId) override {
        char t[160];
        std::snprintf(t, sizeof t, "draw %s %u %u %u %s %d %u %u", account, billAccId, roleId, activity, text, n,
                      gameId, cacheId);
        sent.push_back(t);
        return send;
    }
    i32 CashExchange(const char*, u32, u32, u32, u32, u32, u32, u64, i32, u32) override { return 0; }
    i32 UserIBPay(const char*, u32, u32, u64, u32, u32, const char*, const char*, u32, u32, u32, u32,
                  u32) override {
        return 0;
    }
    i32 UserIBUse(const char*, u32, u32, u64, u32, u32, u32, u32) override { return 0; }
    i32 UserChargeResult(int, u32, u64, u32, u32, u16, u32) override { return 0; }
    i32 UserChargeAuditResult(int, u32, u32, u32, _ORV_CHARGE_INFO*, u32) override { return 0; }
    i32 CreateOrUpdateUserResult(int, u32, u32, u32) override { return 0; }

    std::vector<std::string> sent;
    i32 send = 1;
};

u32 g_activityMs = 0;
u32 ActivityMsClock() { return g_activityMs; }

// The registry with a login manager of the test's (not initialised) on a billing link of the test's.
class BillingRequests : public CenterPlayersTest {
protected:
    void SetUp() override {
        g_activityMs = 0;
        SCenterPlayerMgr::SetMsClock(ActivityMsClock);
        CenterPlayersTest::SetUp();
        Center().Run([&] {
            m_login = std::make_unique<SCenterLoginMgr>();
            Mgr()->SetLoginMgr(m_login.get());
        });
    }
    void TearDown() override {
        Center().Run([&] {
            Mgr()->SetLoginMgr(nullptr);
            m_login.reset();
        });
        CenterPlayersTest::TearDown();
        SCenterPlayerMgr::SetMsClock(nullptr);
    }
    SCenterLoginMgr* Login() { return m_login.get(); }
    SCPlayer* InWorld(u32 id, const char* name, u32 gameId, u32 level) {
        SAccountData a = Account("giftacc");
        a.gameId = gameId;
        a.billAccId = 5000 + id;
        a.roleId = 70 + id;
        SCPlayer* p = Add(id, name, a);
        if (!p) return nullptr;
        Exchange();
        Center().Run([&] {
            Trans()->EndTrans(id, 2);
            p->GetShrData().ChgWorldShrIData(SPSW_LEVEL, static_cast<i32>(level));
        });
        return p;
    }
    // The activity answers that reached world 2 since the last look: "list N of LENGTH" and "DrawRes,id,ok".
    std::vector<std::string> Answers() {
        Exchange();
        std::vector<std::string> got;
        for (const auto& m : WorldMsgs())
            if (m.bytes.size() >= 7 && m.bytes[0] == 3 && m.bytes[1] == 1)
                got.push_back("list " + std::to_string(static_cast<u8>(m.bytes[6])) + " of " +
                              std::to_string(m.bytes.size()));
        WorldMsgs().clear();
        std::string calls = World(2).Str("calls");
        for (size_t at = 0, end; (end = calls.find(';', at)) != std::string::npos; at = end + 1)
            got.push_back(calls.substr(at, end - at));
        World(2).Do("calls = ''");
        return got;
    }
    RecPayment pay;
    std::unique_ptr<SCenterLoginMgr> m_login;
};

TEST_F(BillingRequests, TheWorldsCallsReachTheLinkWithTheAccountAndWithoutOneTheWorldIsAnsweredAtOnce) {
    ASSERT_NE(InWorld(301, "gifted", 3, 33), nullptr);
    WorldMsgs().clear();
    // With a link: the account text, billing account id, role id, the kind or the gift, the level (world slot
    // 6), the game id and the player id as the cache id; nothing goes to the world until the service answers.
    Center().Run([&] { Login()->SetPayment(&pay); });
    Center().Do("CPlayerMgr:ReqActivityLs(301, 9) CPlayerMgr:AcptActivity(301, 102, '7-1-0-0', 50)");
    Center().Do("CPlayerMgr:ReqActivityLs(999, 9)");
    EXPECT_EQ(pay.sent, (std::vector<std::string>{"list giftacc 5301 371 9 33 3 301",
                                                  "draw giftacc 5301 371 102 7-1-0-0 50 3 301"}));
    EXPECT_TRUE(Answers().empty());
    // The service's consent reaches the world as the draw result.
    Center().Run([&] { Login()->DrawActivityResult(301, "giftacc", 1); });
    EXPECT_EQ(Answers(), (std::vector<std::string>{"DrawRes,301,1"}));

    // A link that cannot send, and no link: an empty list and a failed draw, so the world's gifter is free.
    pay.send = 0;
    Center().Do("CPlayerMgr:ReqActivityLs(301, 9) CPlayerMgr:AcptActivity(301, 102, '7-1-0-0', 50)");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"list 0 of 7", "DrawRes,301,0"}));
    Center().Run([&] { Login()->SetPayment(nullptr); });
    Center().Do("CPlayerMgr:ReqActivityLs(301, 4) CPlayerMgr:AcptActivity(301, 7, '7-0-0-0', 1)");
    EXPECT_EQ(Answers(), (std::vector<std::string>{"list 0 of 7", "DrawRes,301,0"}));
    i32 r = -1;
    Center().Run([&] { r = Login()->GetPaymentActivityLs("giftacc", 1, 2, 3, 4, 3, 301); });
    EXPECT_EQ(r, 0);
}

TEST_F(BillingRequests, TheOnlineReportTellsTheLinkEveryGameIdsCountInAscendingOrderEveryThirtySeconds) {
    ASSERT_NE(InWorld(311, "gameseven", 7, 10), nullptr);
    ASSERT_NE(InWorld(312, "gametwo", 2, 10), nullptr);
    ASSERT_NE(InWorld(313, "gamesevenb", 7, 10), nullptr);
    Center().Run([&] { Login()->SetPayment(&pay); });
    auto tick = [&](u32 ms) {
        g_activityMs = ms;
        Center().Run([&] { Mgr()->TimeTrigger1FPS(); });
    };
    tick(29999);
    EXPECT_TRUE(pay.sent.empty());
    tick(30000);
    EXPECT_EQ(pay.sent, (std::vector<std::string>{"online 2:1", "online 7:2"}));
    tick(45000);
    EXPECT_EQ(pay.sent.size(), 2u);
    // Without a link the report still runs on its stamp: the next one with a link comes 30 s after it.
    Center().Run([&] { Login()->SetPayment(nullptr); });
    tick(60000);
    Center().Run([&] { Login()->SetPayment(&pay); });
    tick(89999);
    EXPECT_EQ(pay.sent.size(), 2u);
    tick(90000);
    EXPECT_EQ(pay.sent.size(), 4u);
}

}  // namespace
