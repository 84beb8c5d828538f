// A world player's data blocks against the real database: what play changes and a logout saves comes back
// at the next login; a malformed block or another account's row fails the load with kick 4; results that do
// not fit their layout are dropped.
#include "core/global_services.h"
#include "logging/logic_procedure.h"
#include "tests/world/player/world_fixture.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

std::string Ctx(u8 op, u32 id, int block = -1, u32 len = 0) {
    std::string c(2, '\0');
    c[0] = 1;
    c[1] = static_cast<char>(op);
    c.append(reinterpret_cast<const char*>(&id), 4);
    if (block >= 0) c += static_cast<char>(block);
    if (len) c.resize(len);
    return c;
}


TEST_F(WorldPlayers, WhatPlayChangesComesBackAtTheNextLogin) {
    const char* name = "KeeperRt";
    ASSERT_TRUE(ForgetRoleData(name));
    ASSERT_TRUE(Sql(std::string("DELETE FROM role WHERE name = '") + name + "'"));
    Handoff(41, name, &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(41), nullptr);
    ASSERT_EQ(Player(41)->GetState(), SPS_INGAME);
    // The online mark is a call of its own that the entering player does not wait for.
    const std::string online = std::string("SELECT online FROM role WHERE name = '") + name + "'";
    EXPECT_TRUE(PassUntil([&] { return SqlValue(online) == "1"; }));
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(41);
        SNpc* npc = p->GetNpc();
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(p->IsFirstLogin(), 1u);
        p->GetItemList().SetRoomMoney(0, 4321);
        p->GetItemList().SetRoomBindMoney(1, 99);
        p->GetExpComp().SetExp(123456789012ull);
        p->ChgNewRoleFlags(4, 1);
        p->ChgSyncAttr(SPAA_VOUCHER, 12);
        npc->SetLevel(9);
        npc->SetCompoundBase(SNCA_LIFEMAX, 500);
        npc->SetCompoundBase(SNCA_DEFENSE1, 31);
        npc->SetDotDamage(1, 0, 17);
        npc->ModLife(250 - npc->GetLife());
        npc->SetUnaryAttr(9, 6);
        SWorldPos at;
        at.mapId = 3;
        at.x = 10, at.y = 20, at.z = 30;
        npc->SetWorldPos(at);
        std::string ach("\x01\x00\x01\x05\x00\x02", 6);
        ASSERT_EQ(p->GetAchievement().LoadFromBuff(reinterpret_cast<const u8*>(ach.data()), 6), 1u);
        p->GetConstellation().SetSyncAttr(15, 2);
        p->GetConstellation().SetSyncAttr(3 + 4, 7);
        p->GetShortCut().SetShortCut(3, 7, 1, 2, 3, 4);
        p->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(41) == nullptr; }));
    std::string where = std::string(" WHERE name = '") + name + "'";
    EXPECT_EQ(SqlValue("SELECT online FROM role" + where), "0");
    EXPECT_EQ(SqlValue("SELECT bag_money FROM role" + where), "4321");
    // Every saved block is there (the item list with its suits and figure); the shortcut bar as exactly 506
    // bytes, the empty item list as its 22-byte header.
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM role_data" + where), "14");
    EXPECT_EQ(SqlValue("SELECT LENGTH(data) FROM role_data" + where + " AND data_key = 'ItemList'"), "22");
    EXPECT_EQ(SqlValue("SELECT LENGTH(data) FROM role_data" + where + " AND data_key = 'CommonList'"), "506");

    Handoff(42, name, &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(42), nullptr);
    ASSERT_EQ(Player(42)->GetState(), SPS_INGAME);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(42);
        SNpc* npc = p->GetNpc();
        ASSERT_NE(npc, nullptr);
        EXPECT_EQ(p->IsFirstLogin(), 0u);
        EXPECT_EQ(p->GetItemList().GetMoney(0), 4321u);
        EXPECT_EQ(p->GetItemList().GetBindMoney(1), 99u);
        EXPECT_EQ(p->GetExp(), 123456789012ull);
        EXPECT_EQ(p->GetAttr(SPAA_NEWROLE) & 4, 4u);
        EXPECT_EQ(p->GetAttr(SPAA_VOUCHER), 12u);
        EXPECT_EQ(npc->GetLevel(), 9);
        EXPECT_EQ(npc->GetCompoundBase(SNCA_LIFEMAX), 500);
        EXPECT_EQ(npc->GetCompoundBase(SNCA_DEFENSE1), 31);
        EXPECT_EQ(npc->GetDotDamage(1, 0), 17);
        EXPECT_EQ(npc->GetUnaryAttr(9), 6u);
        // The saved life is applied on entering the game.
        EXPECT_EQ(npc->GetLife(), 250);
        EXPECT_EQ(p->GetSavedPos().mapId, 3u);
        EXPECT_EQ(p->GetSavedPos().z, 30);
        SWPlayerDBMgr& db = p->GetDBMgr();
        EXPECT_EQ(p->GetAchievement().GetState(5), 2u);
        EXPECT_EQ(p->GetConstellation().GetSyncAttr(15), 2);
        EXPECT_EQ(p->GetConstellation().GetSyncAttr(3 + 4), 7);
        EXPECT_EQ(p->GetShortCut().GetShortCut(3)->val[3], 4u);
        EXPECT_EQ(db.IsDataLoadReady(), 1u);
    });
}

TEST_F(WorldPlayers, BadBlocksAndForeignRowsFailTheLoadWithKickFour) {
    struct {
        const char* name;
        const char* account;
        const char* setup;
        const char* log;
    } cases[] = {
        {"BadAchRt", "account", "REPLACE INTO role_data (name, data_key, data) VALUES ('BadAchRt', 'Achievement', X'0100')",
         "GM:SendLog(4,BadAchRt Data Load failed DataId:0"},
        {"ForeignRt", "someone", nullptr, "GM:SendLog(4,Acc:account Wroing with:someone"},
        // A constellation record of version 1 one byte short of its 49.
        {"BadStarRt", "account",
         "REPLACE INTO role_star (name, base, data, birthday) VALUES ('BadStarRt', 0, CONCAT(X'01', REPEAT(X'00', 47)), 0)",
         "GM:SendLog(4,BadStarRt Data Load failed DataId:11"},
    };
    u32 id = 50;
    for (const auto& c : cases) {
        ASSERT_TRUE(Sql(std::string("DELETE FROM role WHERE name = '") + c.name + "'"));
        ASSERT_TRUE(ForgetRoleData(c.name));
        EnsureRole(c.name, c.account);
        if (c.setup) {
            ASSERT_TRUE(Sql(c.setup));
        }
        FakeConn& conn = conns[id - 50];
        Handoff(id, c.name, &conn, &shared[id - 50]);
        Pass();
        EXPECT_TRUE(std::find(conn.sent.begin(), conn.sent.end(), std::string("\x09\x04", 2)) != conn.sent.end())
            << c.name;
        EXPECT_TRUE(SentPrefix(c.log)) << c.name;
        ASSERT_TRUE(PassUntil([&] { return Player(id) == nullptr; })) << c.name;
        // Nothing of a role whose load failed is written.
        EXPECT_EQ(SqlValue(std::string("SELECT online FROM role WHERE name = '") + c.name + "'"), "0") << c.name;
        ++id;
    }
}

TEST_F(WorldPlayers, ResultsThatDoNotFitTheirLayoutAreDropped) {
    Handoff(61, "LayoutRt", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(61), nullptr);
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(61);
        SWPlayerDBMgr& db = p->GetDBMgr();
        ASSERT_EQ(db.IsDataLoadReady(), 1u);
        db.SetDirtyFlag(SPDB_TOPDATA, 1);
        db.ClearLoaded();
        struct {
            std::string ctx;
            u32 loaded;
        } cases[] = {
            {Ctx(1, 61, 16, 5), 0},          // five bytes
            {Ctx(12, 61, 16), 0},            // op above 11
            {Ctx(1, 61, 19), 0},             // no block 19
            {Ctx(1, 61), 0},                 // a load without its block byte
            {Ctx(1, 61, 16), 1u << 16},      // a block without a callback: present, no longer dirty
        };
        for (auto& c : cases) {
            CtxResult r(1, c.ctx);
            db.ProcessDBRet(&r);
            EXPECT_EQ(db.GetLoadedMask(), c.loaded) << c.ctx.size();
        }
        EXPECT_EQ(db.IsDirty(SPDB_TOPDATA), 0u);
        // While loading, nothing is saved.
        EXPECT_EQ(db.SaveHirate(), 0u);
        EXPECT_EQ(db.SaveAll(1), 0u);
        EXPECT_EQ(db.LoadAll(), 0u);
    });
    Pass();
    EXPECT_TRUE(SentPrefix("GM:SendLog(4,LayoutRt DB result dropped"));
}

// The procedure calls a world player's login and logout make, counted by the process's call counters.
TEST_F(WorldPlayers, LoginIsOneBaseRowAndSixLoadsAndLogoutWritesEveryBlockThenOffline) {
    SGlobalServices* gs = SGetGlobalService();
    ASSERT_NE(gs, nullptr);
    const i32 procs[] = {kProcGetRoleBaseData, kProcGetRoleData,  kProcGetStarData,   kProcGetRoleHouse,
                         kProcGetTreasureHis,  kProcSetRoleBaseData, kProcSetRoleData, kProcSetStarData,
                         kProcOnline,          kProcOffline};
    auto counts = [&] {
        std::vector<i32> v;
        for (i32 id : procs) v.push_back(gs->GetProcCount(id));
        return v;
    };
    ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = 'CountRt'"));
    std::vector<i32> before = counts();
    Handoff(71, "CountRt", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(71), nullptr);
    ASSERT_EQ(Player(71)->GetState(), SPS_INGAME);
    std::vector<i32> in = counts();
    // The base row (which carries the skill and status lists), then the item and task lists (GetRoleData twice),
    // the constellation, the house and the treasure bowl's history and today's fills; Online on entering the
    // game; nothing written yet.
    EXPECT_EQ((std::vector<i32>{in[0] - before[0], in[1] - before[1], in[2] - before[2], in[3] - before[3],
                                in[4] - before[4], in[5] - before[5], in[6] - before[6], in[7] - before[7],
                                in[8] - before[8], in[9] - before[9]}),
              (std::vector<i32>{1, 2, 1, 1, 2, 0, 0, 0, 1, 0}));
    OnWorld([&] { Set().FindPlayer(71)->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(71) == nullptr; }));
    std::vector<i32> out = counts();
    // Block 0, twelve keyed blocks (1..10, the shortcut bar and the prayer data) and the item list's suits
    // and figure, the constellation, then Offline.
    EXPECT_EQ((std::vector<i32>{out[5] - in[5], out[6] - in[6], out[7] - in[7], out[9] - in[9]}),
              (std::vector<i32>{1, 14, 1, 1}));
}

}  // namespace

namespace {

using namespace wptest;

// The instance limits are written when a count changed, not at every save walk: the daily and weekly resets
// that zero nothing (this world's reset hour makes them run at every check) leave the block clean.
TEST_F(WorldPlayers, InstanceLimitsAreSavedOnlyWhenACountChanged) {
    SGlobalServices* gs = SGetGlobalService();
    const std::string name = RoleOfThisTest("Ilm");
    ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + name + "'"));
    SPlayer* p = Enter(72, name.c_str(), 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntilDbIdle());
    const u32 bit = 1u << SPDB_INSTLIMIT;
    // Passes for about three seconds, so that the once-a-second save walk runs; the blocks seen dirty.
    auto online = [&] {
        u32 seen = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        PassUntil([&] {
            OnWorld([&] { seen |= p->GetDBMgr().GetDirtyMask(); });
            return std::chrono::steady_clock::now() >= end;
        });
        return seen;
    };
    u32 dirty = 1;
    OnWorld([&] {
        p->GetInstanceChoicer().DayClean();
        p->GetInstanceChoicer().WeekClean();
        dirty = p->GetDBMgr().IsDirty(SPDB_INSTLIMIT);
    });
    EXPECT_EQ(dirty, 0u);
    EXPECT_EQ(online() & bit, 0u);

    const i32 before = gs->GetProcCount(kProcSetRoleData);
    OnWorld([&] {
        p->GetInstanceChoicer().DirChgEnterTimes(4242, 1, 3);
        dirty = p->GetDBMgr().IsDirty(SPDB_INSTLIMIT);
    });
    EXPECT_EQ(dirty, 1u);
    ASSERT_TRUE(PassUntil([&] {
        OnWorld([&] { dirty = p->GetDBMgr().IsDirty(SPDB_INSTLIMIT); });
        return dirty == 0;
    }));
    EXPECT_GT(gs->GetProcCount(kProcSetRoleData), before);
    // Written once: the walks after it find nothing to write.
    EXPECT_EQ(online() & bit, 0u);
}

}  // namespace
