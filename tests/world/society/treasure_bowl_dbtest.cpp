// The treasure bowl on the world: own fills, friend fills sent to the center, the fills of friends, the history
// shown at login and the collection, over the test database's bowl procedures; and the votes of one world.
#include <cstring>

#include "core/string_res.h"
#include "tests/support/rows_result.h"
#include "tests/world/player/world_fixture.h"
#include "tests/world/society/friend_settings.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/society/wplayer_friendagentmgr.h"

namespace {

using namespace wptest;

constexpr u32 kCd = 2751;

class TreasureBowl : public WorldPlayers {
protected:
    TreasureBowl() { g_ExtraWorldModule = frdtest::FriendModule; }
    ~TreasureBowl() override { g_ExtraWorldModule = nullptr; }
    void BeforeCfgLoad() override {
        ASSERT_TRUE(frdtest::FriendSettings(g_CfgMgr));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "[PlayerTreasureBowl]\r\nplayer_treasure_bindmoneyearn=7\r\n"
                                       "player_treasure_bindib_a=2\r\nplayer_treasure_bindib_b=3\r\n"
                                       "player_treasure_limitdo=3\r\nplayer_treasure_selflimitdo=1\r\n"
                                       "player_treasure_cd=0\r\nplayer_treasure_total_times=2\r\n"));
        RegTestStatusTable(g_CfgMgr, {{kCd, {-1, 0, 1, 0}}});
        // Client gates that reach the content-only resets.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Enable(p) p:GetTreasureBowl():EnableTBowlGains() end\n"
                                       "function C2SGate.ClearCd(p) p:GetTreasureBowl():ClearSelfTBowlCD() end\n"
                                       "function C2SGate.ClearOp(p) p:GetTreasureBowl():ClearTBowlOp(0) end\n"));
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SWPlayerFriendAgent::SetClock(nullptr);
    }
    SPlayer* Role(u32 id, const char* name, u32 slot) {
        EnsureRole(name);
        Sql(std::string("DELETE FROM tbowl_fill WHERE owner = '") + name + "' OR filler = '" + name + "'");
        Sql(std::string("DELETE FROM tbowl_count WHERE owner = '") + name + "'");
        SPlayer* p = Enter(id, name, slot);
        // The count and today's fills are asked once loading is done; a late answer would overwrite the test's.
        EXPECT_TRUE(PassUntilDbIdle());
        if (p) LastSoc(p);  // what the login showed
        return p;
    }
    void Do(const std::function<void()>& fn) {
        OnWorld([&] { fn(); });
        Pass();
    }
    // The society message type of the last system message since the last look; 0 none.
    u32 LastSoc(SPlayer* p) {
        u32 row = 0, k = 0;
        OnWorld([&] {
            row = LastSysMsgRow(p);
            for (u32 i = 1; row && i < 200 && !k; ++i)
                if (SGetStringRes()->SocietyStringID(static_cast<int>(i)) == row) k = i;
        });
        return k;
    }
    bool Called(u32 slot, const std::string& call) {
        FlushClients();
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c == call) return true;
        return false;
    }
    u32 CallsNamed(u32 slot, const std::string& name) {
        FlushClients();
        u32 n = 0;
        for (const std::string& c : ScriptCalls(conns[slot])) n += c.compare(0, name.size() + 1, name + "(") == 0;
        return n;
    }
    std::vector<std::string> Records(u32 slot, u8 sub) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x7F && static_cast<u8>(m[1]) == sub) out.push_back(m);
        return out;
    }
    static std::string Ctx(u8 op, u32 id) {
        std::string c(6, '\0');
        c[0] = 10;
        c[1] = static_cast<char>(op);
        std::memcpy(&c[2], &id, 4);
        return c;
    }
    // The bowl count as the database reports it.
    void SetCount(SPlayer* p, u32 id, i32 n) {
        orvtest::RowsResult r(1, Ctx(1, id), {{std::to_string(n)}});
        Do([&] { p->GetTreasureBowl().ProcessDbRet(&r); });
    }
};

TEST_F(TreasureBowl, AnOwnFillCountsOnceWithASecondsCoolDown) {
    SPlayer* a = Role(301, "Tia", 0);
    ASSERT_NE(a, nullptr);
    Do([&] { a->GetTreasureBowl().ReqSelfTBowl(); });
    ASSERT_TRUE(PassUntil([&] { return Called(0, "SelfTBowlSuc(1,1)"); }));
    i32 left = 0;
    OnWorld([&] {
        SStatus* s = a->GetNpc() ? a->GetNpc()->GetStatusList()->FindStatusByTpltID(kCd) : nullptr;
        left = s ? s->GetPersist() : -1;
        EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_TBOWL_COUNT), 1);
    });
    // A cool-down of 0 s still lasts a second.
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 1000);
    // The day's one own fill is used: silent.
    Do([&] { a->GetTreasureBowl().ReqSelfTBowl(); });
    Pass();
    EXPECT_EQ(CallsNamed(0, "SelfTBowlSuc"), 1u);
    EXPECT_EQ(LastSoc(a), 0u);
    EXPECT_EQ(SqlValue("SELECT cnt FROM tbowl_count WHERE owner = 'Tia'"), "1");
}

TEST_F(TreasureBowl, FriendFillsGoToTheCenterOncePerFriendAndBlockOtherRequests) {
    SPlayer* a = Role(302, "Uri", 0);
    ASSERT_NE(a, nullptr);
    SPlayerTreasureBowl& b = a->GetTreasureBowl();
    // Own name: nothing at all.
    Do([&] { b.ReqTBowlFriend("Uri"); });
    EXPECT_FALSE(SentPrefix("CFrdMgr:ReqTBowlFrd"));
    EXPECT_EQ(LastSoc(a), 0u);
    Do([&] { b.ReqTBowlFriend("Vic"); });
    EXPECT_TRUE(Sent("CFrdMgr:ReqTBowlFrd(302,Vic)"));
    OnWorld([&] { EXPECT_EQ(a->GetTask().GetTaskVal(61), 1u); });
    // Pending: the own fill and another friend fill answer society message 2.
    Do([&] { b.ReqSelfTBowl(); });
    EXPECT_EQ(LastSoc(a), 2u);
    // The center's answer: the filler's reward, then the pending operation cleared.
    Do([&] {
        b.TBowlToFriends("Vic");
        b.ClearTBowlOp(1);
    });
    EXPECT_TRUE(Called(0, "TBToFrd('Vic')"));
    center.got.clear();
    // Vic was served today: nothing.
    Do([&] { b.ReqTBowlFriend("Vic"); });
    EXPECT_FALSE(SentPrefix("CFrdMgr:ReqTBowlFrd"));
    EXPECT_EQ(LastSoc(a), 0u);
    // A refused fill gives the day's count back; the limit of 2 then holds at the third.
    Do([&] { b.ReqTBowlFriend("Wes"); });
    Do([&] { b.ClearTBowlOp(0); });
    OnWorld([&] { EXPECT_EQ(a->GetTask().GetTaskVal(61), 1u); });
    Do([&] { b.ReqTBowlFriend("Wes"); });
    Do([&] { b.ClearTBowlOp(1); });
    Do([&] { b.ReqTBowlFriend("Xan"); });
    EXPECT_EQ(LastSoc(a), 126u);
}

// A collection whose answer comes after its player left: the emptied bowl's 7 vouchers are stored as owed to
// the role and handed out at its next login, once.
TEST_F(TreasureBowl, ACollectionAnsweredAfterItsPlayerLeftIsPaidOnceAtTheNextLogin) {
    const char* name = "Jud";
    const u32 roleId = 3210321;
    const std::string rid = std::to_string(roleId);
    ASSERT_NO_FATAL_FAILURE(PinRole(name, roleId));
    shared[0].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(roleId));
    SPlayer* a = Role(321, name, 0);
    ASSERT_NE(a, nullptr);
    u32 before = 0;
    OnWorld([&] { before = a->GetAttr(SPAA_VOUCHER); });
    Leave(a, 321);
    // ClearTreasureNum's answer to the collection the player asked for: [10, 3, player id, role id, db index].
    std::string ctx = Ctx(3, 321);
    const i32 db = -1;
    ctx.append(reinterpret_cast<const char*>(&roleId), 4).append(reinterpret_cast<const char*>(&db), 4);
    orvtest::RowsResult answer(1, ctx);
    OnWorld([&] { SGetWorldFriendAgentMgr()->ProcessDbRet(&answer); });
    const std::string owed = "SELECT CONCAT(COUNT(*), ',', IFNULL(SUM(amount), 0)) FROM owed WHERE role_id = " + rid;
    ASSERT_TRUE(PassUntil([&] { return SqlValue(owed) == "1,7"; })) << SqlValue(owed);
    a = Enter(321, name, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(PassUntil([&] { return SqlValue(owed) == "0,0"; }));
    for (int i = 0; i < 10; ++i) Pass();
    OnWorld([&] { EXPECT_EQ(a->GetAttr(SPAA_VOUCHER), before + 7); });
    Leave(a, 321);
    a = Enter(321, name, 0);
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 20; ++i) Pass();
    OnWorld([&] { EXPECT_EQ(a->GetAttr(SPAA_VOUCHER), before + 7); });
}

// A fill whose call to the center cannot be packed (a name past the call buffer) is never asked: society
// message 1, the day's count given back, nothing pending.
TEST_F(TreasureBowl, AFriendFillThatCannotBeQueuedGivesTheDayCountBack) {
    SPlayer* a = Role(320, "Zia", 0);
    ASSERT_NE(a, nullptr);
    SPlayerTreasureBowl& b = a->GetTreasureBowl();
    const std::string huge(11000, 'n');
    Do([&] { b.ReqTBowlFriend(huge.c_str()); });
    EXPECT_EQ(LastSoc(a), 1u);
    EXPECT_FALSE(SentPrefix("CFrdMgr:ReqTBowlFrd"));
    OnWorld([&] { EXPECT_EQ(a->GetTask().GetTaskVal(61), 0u); });
    Do([&] { b.ReqTBowlFriend("Vic"); });
    EXPECT_TRUE(Sent("CFrdMgr:ReqTBowlFrd(320,Vic)"));
    OnWorld([&] { EXPECT_EQ(a->GetTask().GetTaskVal(61), 1u); });
}

TEST_F(TreasureBowl, AFriendsFillIsIgnoredOnceTheBowlIsFull) {
    SPlayer* a = Role(303, "Yul", 0);
    ASSERT_NE(a, nullptr);
    Do([&] { a->GetTreasureBowl().TBowlByFriends("Zed", 2); });
    EXPECT_EQ(CallsNamed(0, "AddTBRecord"), 1u);
    SetCount(a, 303, 3);
    Do([&] { a->GetTreasureBowl().TBowlByFriends("Zed", 4); });
    EXPECT_EQ(CallsNamed(0, "AddTBRecord"), 1u);
    OnWorld([&] { EXPECT_EQ(a->GetTreasureBowl().GetCount(), 3); });
}

TEST_F(TreasureBowl, TheHistoryShowsTheFirst80RowsWithoutTheOwnersOwnFills) {
    SPlayer* a = Role(304, "Ari", 0);
    ASSERT_NE(a, nullptr);
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 100; ++i) rows.push_back({i % 10 == 0 ? "Ari" : "F" + std::to_string(i), "Ari", std::to_string(1000 + i)});
    orvtest::RowsResult r(1, std::string(7, '\0'), rows);
    u32 ok = 0;
    Do([&] { ok = a->GetTreasureBowl().OnLoadRet(&r); });
    EXPECT_EQ(ok, 1u);
    std::vector<std::string> h = Records(0, 3);
    ASSERT_EQ(h.size(), 1u);
    // Rows 0, 10, ..., 70 are the owner's own: 80 - 8.
    const u32 n = 72;
    ASSERT_EQ(h[0].size(), 6 + 21 * n);
    u32 got = 0, last = 0;
    std::memcpy(&got, h[0].data() + 2, 4);
    EXPECT_EQ(got, n);
    EXPECT_STREQ(h[0].data() + 6, "F1");
    std::memcpy(&last, h[0].data() + 6 + 21 * (n - 1) + 17, 4);
    EXPECT_EQ(last, 1079u);
    // A failed answer shows nothing and fails the load.
    orvtest::RowsResult bad(0, std::string(7, '\0'), rows);
    Do([&] { ok = a->GetTreasureBowl().OnLoadRet(&bad); });
    EXPECT_EQ(ok, 0u);
    EXPECT_EQ(Records(0, 3).size(), 1u);
}

TEST_F(TreasureBowl, ACollectionEmptiesTheBowlAndASecondWaitsForTheDailyReset) {
    SPlayer* a = Role(305, "Boo", 0);
    ASSERT_NE(a, nullptr);
    Sql("INSERT INTO tbowl_count (owner, cnt) VALUES ('Boo', 3)");
    SPlayerTreasureBowl& b = a->GetTreasureBowl();
    Do([&] { b.ReqTBowlGains(); });  // the bowl holds 0 on the world yet: nothing
    EXPECT_EQ(CallsNamed(0, "TBowlGainSuc"), 0u);
    SetCount(a, 305, 3);
    Do([&] { b.ReqTBowlGains(); });
    ASSERT_TRUE(PassUntil([&] { return Called(0, "TBowlGainSuc()"); }));
    OnWorld([&] {
        EXPECT_EQ(b.GetCount(), 0);
        EXPECT_EQ(b.IsTBowlGains(), 1u);
        EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_TBOWL_COUNT), 0);
    });
    EXPECT_EQ(SqlValue("SELECT cnt FROM tbowl_count WHERE owner = 'Boo'"), "0");
    SetCount(a, 305, 3);
    Do([&] { b.ReqTBowlGains(); });
    Pass();
    EXPECT_EQ(CallsNamed(0, "TBowlGainSuc"), 1u);
    Do([&] { b.CleanTBowlInfoByDay(); });
    EXPECT_TRUE(Called(0, "TBClear()"));
    OnWorld([&] { EXPECT_EQ(b.CanBeTBowlGains(), 1u); });
}

TEST_F(TreasureBowl, ALoginShowsWhoFilledTheBowlWhoseBowlsWereFilledTodayAndTheCount) {
    EnsureRole("Eve");
    for (const char* q : {"DELETE FROM tbowl_fill WHERE owner = 'Eve' OR filler = 'Eve'",
                          "DELETE FROM tbowl_count WHERE owner = 'Eve'",
                          // Gus filled Eve's bowl, Eve her own and Hal's today, and Ian's yesterday.
                          "INSERT INTO tbowl_fill (filler, owner, fill_time) VALUES ('Gus', 'Eve', 1700000000), "
                          "('Eve', 'Eve', UNIX_TIMESTAMP()), ('Eve', 'Hal', UNIX_TIMESTAMP()), "
                          "('Eve', 'Ian', UNIX_TIMESTAMP(CURDATE()) - 10)",
                          "INSERT INTO tbowl_count (owner, cnt) VALUES ('Eve', 2)"})
        ASSERT_TRUE(Sql(q)) << q;
    SPlayer* a = Enter(308, "Eve", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(PassUntil([&] { return Called(0, "UpTBCnt(2)"); }));
    // The history of the own bowl leaves out the own fill.
    std::vector<std::string> h = Records(0, 3);
    ASSERT_EQ(h.size(), 1u);
    ASSERT_EQ(h[0].size(), 6u + 21);
    u32 t = 0;
    std::memcpy(&t, h[0].data() + 6 + 17, 4);
    EXPECT_STREQ(h[0].data() + 6, "Gus");
    EXPECT_EQ(t, 1700000000u);
    // Today's fills: Hal's bowl; the own fill counts as the day's own fill; Ian's was yesterday.
    ASSERT_TRUE(PassUntil([&] { return Records(0, 4).size() == 1; }));
    const std::string today = Records(0, 4)[0];
    ASSERT_EQ(today.size(), 6u + 17);
    EXPECT_STREQ(today.data() + 6, "Hal");
    OnWorld([&] {
        SPlayerTreasureBowl& b = a->GetTreasureBowl();
        EXPECT_EQ(b.GetCount(), 2);
        EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_TBOWL_COUNT), 2);
        EXPECT_EQ(a->GetSelfTreasureTimes(), 1);
        EXPECT_EQ(b.IsTBowlFriend("Hal"), 1u);
        EXPECT_EQ(b.IsTBowlFriend("Ian"), 0u);
        // The day's one own fill is used.
        EXPECT_EQ(b.CanBeSelfTBowl(), 0u);
    });
    // Hal was served today: nothing goes to the center.
    Do([&] { a->GetTreasureBowl().ReqTBowlFriend("Hal"); });
    EXPECT_FALSE(SentPrefix("CFrdMgr:ReqTBowlFrd"));
}

TEST_F(TreasureBowl, OneVoteIsAcceptedAndEveryFurtherVoteOrWithdrawalIsRefused) {
    SPlayer* a = Role(306, "Cyd", 0);
    SPlayer* c = Role(307, "Dot", 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    struct Case {
        i32 kind;
        u32 votee;
    } refused[] = {{1, 307}, {0, 999}};  // another kind; a player not on this world
    for (const Case& k : refused) {
        Do([&] { a->GetVote().RspVote(k.kind, k.votee); });
        EXPECT_EQ(LastSoc(a), 1u) << k.kind << " " << k.votee;
    }
    Do([&] { a->GetVote().RspVote(0, 307); });
    EXPECT_TRUE(Called(0, "AddVote(0,307)"));
    EXPECT_EQ(LastSoc(a), 0u);
    OnWorld([&] {
        EXPECT_EQ(c->GetVote().GetVotedCnt(0), 1);
        EXPECT_EQ(c->GetVote().GetVotedCnt(1), 0);
    });
    Do([&] { a->GetVote().RspVote(0, 307); });
    EXPECT_EQ(LastSoc(a), 1u);
    Do([&] { a->GetVote().RspCancelVote(0, 307); });
    EXPECT_EQ(LastSoc(a), 1u);
    EXPECT_EQ(CallsNamed(0, "DelVote"), 0u);
    OnWorld([&] { EXPECT_EQ(c->GetVote().GetVotedCnt(0), 1); });
}

TEST_F(TreasureBowl, AboveALimitOfOneAWithdrawalOfAVoteNeverCastStillTellsTheClientAndLowersTheCount) {
    struct Limit {
        Limit() { g_PlayerVoteCntMax = 2; }
        ~Limit() { g_PlayerVoteCntMax = 1; }
    } limit;
    SPlayer* a = Role(309, "Fay", 0);
    SPlayer* c = Role(310, "Gil", 1);
    SPlayer* d = Role(311, "Hob", 2);
    ASSERT_TRUE(a && c && d);
    Do([&] { a->GetVote().RspVote(0, 310); });
    EXPECT_TRUE(Called(0, "AddVote(0,310)"));
    Do([&] { a->GetVote().RspCancelVote(0, 311); });
    EXPECT_TRUE(Called(0, "DelVote(0,311)"));
    EXPECT_EQ(LastSoc(a), 0u);
    OnWorld([&] {
        EXPECT_EQ(c->GetVote().GetVotedCnt(0), 1);
        EXPECT_EQ(d->GetVote().GetVotedCnt(0), -1);
    });
    // Gil's vote stays listed, and a vote needs an empty list whatever the limit.
    Do([&] { a->GetVote().RspVote(0, 311); });
    EXPECT_EQ(LastSoc(a), 1u);
}

TEST_F(TreasureBowl, AClientCannotResetItsCoolDownCollectedFlagOrPendingFillWhichContentCan) {
    SPlayer* a = Role(312, "Ida", 0);
    ASSERT_NE(a, nullptr);
    SPlayerTreasureBowl& b = a->GetTreasureBowl();
    // Collected today, in the cool-down, a friend fill pending.
    Do([&] {
        a->ChgHaveTreasureGift(1);
        SNpc* npc = a->GetNpc();
        ASSERT_NE(npc, nullptr);
        npc->GetStatusList()->AddStatus(npc->GetIndex(), kCd, 0, 0, 0, 0, nullptr, 0, 0, 600000);
        b.ReqTBowlFriend("Jon");
    });
    auto state = [&] {
        std::string s;
        OnWorld([&] {
            s = std::to_string(b.IsTBowlGains()) + std::to_string(b.IsCDSelfTBowl()) + std::to_string(b.GetPending()) +
                std::to_string(a->GetTask().GetTaskVal(61));
        });
        return s;
    };
    ASSERT_EQ(state(), "1121");
    for (const char* gate : {"Enable", "ClearCd", "ClearOp"}) {
        std::string m(33, '\0');
        std::memcpy(&m[1], gate, std::strlen(gate));
        conns[0].Queue(m);
    }
    Pass();
    Pass();
    EXPECT_EQ(state(), "1121");
    Do([&] {
        b.EnableTBowlGains();
        b.ClearSelfTBowlCD();
        b.ClearTBowlOp(0);
    });
    EXPECT_EQ(state(), "0000");
    // A second refusal, say one after the daily reset, finds no friend fill to give back.
    Do([&] { b.ClearTBowlOp(0); });
    EXPECT_EQ(state(), "0000");
}

}  // namespace
