// The player registry and the transport on a center with two worlds, judged by what reaches the worlds.
#include "tests/center/login/center_runners.h"

#include <algorithm>

#include "core/c2w_messager.h"
#include "db/db_datatable.h"

namespace {

using orvtest::CenterPlayersTest;
using orvtest::WorldMsgs;

u32 g_now = 5000;
u32 Clock() { return g_now; }
u32 g_ms = 0;
u32 MsClock() { return g_ms; }

u32 U32At(const std::string& b, size_t at) {
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The hand-offs each world received, as player ids.
std::vector<std::pair<u32, u32>> HandOffs() {
    std::vector<std::pair<u32, u32>> out;
    for (const auto& m : WorldMsgs()) {
        if (m.bytes.size() == kPlayerLoginWorldSize && m.bytes[0] == 4 && m.bytes[1] == 0) {
            out.push_back({m.world, U32At(m.bytes, 2)});
        }
    }
    return out;
}

class PlayerMgrTest : public CenterPlayersTest {
protected:
    void SetUp() override {
        g_now = 5000;
        g_ms = 0;
        SCPlayer::SetClock(Clock);
        SCenterPlayerMgr::SetMsClock(MsClock);
        CenterPlayersTest::SetUp();
    }
    void TearDown() override {
        CenterPlayersTest::TearDown();
        SCPlayer::SetClock(nullptr);
        SCenterPlayerMgr::SetMsClock(nullptr);
    }
    void Tick() {
        Center().Run([&] { Mgr()->TimeTrigger1FPS(); });
    }
};

TEST_F(PlayerMgrTest, HandOffGoesToTheWorldWithFewestPlayers) {
    SCPlayer* a = Add(101, "alpha");
    SCPlayer* b = Add(102, "beta");
    ASSERT_TRUE(a && b);
    Exchange();
    // Nobody is counted until a world confirms, so both went to world 1.
    EXPECT_EQ(HandOffs(), (std::vector<std::pair<u32, u32>>{{1, 101}, {1, 102}}));
    const std::string& h = WorldMsgs()[0].bytes;
    u64 shr;
    std::memcpy(&shr, h.data() + 64, 8);
    EXPECT_EQ(shr, reinterpret_cast<u64>(&a->GetShrData()));
    EXPECT_STREQ(h.data() + 72, "alpha");
    EXPECT_STREQ(h.data() + 89, "acc");
    EXPECT_EQ(static_cast<i32>(U32At(h, 129)), -1);
    EXPECT_EQ(a->IsTransing(), 1u);

    Center().Run([&] {
        Trans()->EndTrans(101, 1);
        Trans()->EndTrans(102, 1);
        EXPECT_EQ(Mgr()->GetWorldPlayerCount(1), 2u);
        EXPECT_EQ(Mgr()->FindFreeworld(), 2u);
    });
    WorldMsgs().clear();
    Add(103, "gamma");
    Exchange();
    EXPECT_EQ(HandOffs(), (std::vector<std::pair<u32, u32>>{{2, 103}}));
    Center().Run([&] {
        Trans()->EndTrans(103, 2);
        // Confirming the world a player is already in changes nothing overall.
        Trans()->EndTrans(103, 2);
        EXPECT_EQ(Mgr()->GetWorldPlayerCount(2), 1u);
        Trans()->EndTrans(999, 2);
        EXPECT_EQ(Mgr()->GetWorldPlayerCount(2), 1u);
        EXPECT_EQ(Mgr()->GetCount(), 3u);
        EXPECT_EQ(Mgr()->GetGameCount(3), 3u);
        EXPECT_EQ(Mgr()->GetLineCount(1), 3u);
        EXPECT_EQ(Mgr()->FindPlayerByName("beta"), b);
        EXPECT_EQ(Mgr()->FindPlayerByUUID(SLUUID("beta")), b);
        EXPECT_EQ(Mgr()->FindPlayerByAccGame("acc", 3), a);
        EXPECT_EQ(Mgr()->FindPlayerByName(nullptr), nullptr);
        // The society parts find the same players through the runner's directory.
        ICPlayerDirectory* dir = SGetCPlayerDirectory();
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(dir->FindCPlayer(102), b);
        EXPECT_EQ(dir->FindCPlayerByName("alpha"), a);
        EXPECT_EQ(dir->FindCPlayerByUUID(SLUUID("beta")), b);
        u32 n = 0;
        dir->ForEachCPlayer([](ICPlayer*, void* c) -> u32 { return ++*static_cast<u32*>(c) < 2 ? 1u : 0u; }, &n);
        EXPECT_EQ(n, 2u);
    });
    Center().Run([&] { EXPECT_EQ(SGetCPlayerDirectory(), Mgr()); });
    // Scripts reach the registry; the test charge is not there unless the start-up file asks for it.
    Center().Do("assert(CPlayerMgr:GetCount() == 3)\n"
                "assert(CPlayerMgr.TestCharge == nil and CPlayerMgr.ChgRename ~= nil)");
}

TEST_F(PlayerMgrTest, DuplicatesAndAFullPoolLeaveTheFirstRegistrationAlone) {
    SCPlayer* a = Add(1, "one");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Add(1, "other"), nullptr);
    EXPECT_EQ(Add(2, "one"), nullptr);
    Center().Run([&] {
        EXPECT_EQ(Mgr()->GetCount(), 1u);
        EXPECT_EQ(Mgr()->FindPlayer(1), a);
        EXPECT_EQ(Mgr()->FindPlayerByName("other"), nullptr);
        EXPECT_EQ(Mgr()->GetRegCounter(), 1u);
    });
    for (u32 i = 2; i <= 30; ++i) EXPECT_NE(Add(i, ("p" + std::to_string(i)).c_str()), nullptr);
    EXPECT_EQ(Add(31, "thirtyone"), nullptr);  // MaxCon is 30
    Exchange();
    EXPECT_EQ(HandOffs().size(), 30u);
}

TEST_F(PlayerMgrTest, MessagesWaitInTheCacheUntilTheTransferEnds) {
    SCPlayer* a = Add(7, "seven");
    ASSERT_NE(a, nullptr);
    Center().Run([&] {
        Mgr()->PlayerExc("seven", "Me:Hello()");
        Mgr()->NotiTwinTask(7, 1, 2, -3);
        EXPECT_GT(a->GetTransCacheLen(), 0u);
    });
    Exchange();
    EXPECT_EQ(World(1).Str("calls"), "");
    Center().Run([&] { Trans()->EndTrans(7, 1); });
    Exchange();
    EXPECT_EQ(World(1).Str("calls"), "PlayerExc,7,Me:Hello();NotiTwin,7,1,2,-3;");
    EXPECT_EQ(World(2).Str("calls"), "");
    // In a world and not transferring, a view goes straight to the target's world.
    Center().Run([&] {
        Mgr()->ViewEquipName(5, "seven", 1, 2, 3);
        Mgr()->ViewEquip(5, 999, 1, 2, 3);
    });
    Exchange();
    EXPECT_EQ(World(1).Str("calls"), "PlayerExc,7,Me:Hello();NotiTwin,7,1,2,-3;ViewEquip,5,7,1,2,3;");
}

TEST_F(PlayerMgrTest, FamilyThreeMessages) {
    SCPlayer* a = Add(9, "nine");
    ASSERT_NE(a, nullptr);
    Center().Run([&] {
        Trans()->EndTrans(9, 2);
        u8 sync[20] = {3, 0, 9, 0, 0, 0, 0xFF, 0xFF};
        i32 xyz[3] = {100, -5, 7};
        std::memcpy(sync + 8, xyz, 12);
        Mgr()->ProcessWorldMsg(2, sync, 19);  // short: ignored
        EXPECT_EQ(a->GetDataReady(), SCP_READY_INIT);
        Mgr()->ProcessWorldMsg(2, sync, 20);
        EXPECT_EQ(a->GetWorldPos().mapId, 0xFFFFFFFFu);
        EXPECT_EQ(a->GetWorldPos().y, -5);
        EXPECT_EQ(a->GetDataReady(), SCP_READY_INIT | SCP_READY_WORLD);
        u8 pos[24] = {3, 1, 9, 0, 0, 0, 0x10, 0x00};
        u32 inst = 44;
        std::memcpy(pos + 20, &inst, 4);
        Mgr()->ProcessWorldMsg(2, pos, 24);
        EXPECT_EQ(a->GetWorldPos().mapId, 16u);
        EXPECT_EQ(a->GetWorldPos().instanceId, 44u);
        // Relay: the re-headed message is one byte shorter; the longest world message passes whole.
        for (u32 total : {SC2W_MAX_MSG, SC2W_MAX_MSG + 1, 6u}) {
            std::string m(total, 'p');
            m[0] = 3;
            m[1] = 2;
            u32 id = 9;
            std::memcpy(&m[2], &id, 4);
            if (total > 6) m[6] = 0;
            Mgr()->ProcessWorldMsg(1, reinterpret_cast<const u8*>(m.data()), static_cast<int>(total));
        }
        u8 bad[3] = {3, 3, 0};
        Mgr()->ProcessWorldMsg(1, bad, 3);
    });
    Exchange();
    std::vector<size_t> relayed;
    for (const auto& m : WorldMsgs()) {
        if (m.world == 2 && m.bytes[0] == 3) {
            relayed.push_back(m.bytes.size());
            EXPECT_EQ(m.bytes[1], 0);
            EXPECT_EQ(U32At(m.bytes, 2), 9u);
            EXPECT_EQ(m.bytes.back(), 'p');
        }
    }
    EXPECT_EQ(relayed, std::vector<size_t>{SC2W_MAX_MSG - 1});
}

TEST_F(PlayerMgrTest, LogoutEndsInTheTickAndTheCountsFollow) {
    SAccountData acc = Account("acc", 2);
    acc.roleId = 501;
    Add(1, "one", acc);
    Add(2, "two", 3);
    Center().Run([&] {
        Trans()->EndTrans(1, 1);
        Trans()->EndTrans(2, 2);
        Trans()->ReqLogout(1, 1);
        Trans()->ReqLogout(77, 1);
        EXPECT_EQ(Mgr()->FindPlayer(1)->GetOfflineKind(), 1);
        Mgr()->TimeTrigger1FPS();
        EXPECT_EQ(Mgr()->FindPlayer(1), nullptr);
        EXPECT_EQ(Mgr()->FindPlayerByName("one"), nullptr);
        EXPECT_EQ(Mgr()->GetWorldPlayerCount(1), 0u);
        EXPECT_EQ(Mgr()->GetWorldPlayerCount(2), 1u);
        EXPECT_EQ(Mgr()->GetLineCount(2), 0u);
        EXPECT_EQ(Mgr()->GetLineCount(3), 1u);
        EXPECT_EQ(Mgr()->GetGameCount(3), 1u);
        EXPECT_EQ(Mgr()->FindFreeworld(), 1u);

        // The session number of a player gone still names his role for a while (money given back late).
        u32 role = 0;
        i32 db = 7;
        EXPECT_EQ(Mgr()->FindLeftRole(2, role, db), 0u);
        for (u32 i = 0; i < SLeftRoles::kKeepPasses; ++i) Mgr()->TimeTrigger1FPS();
        ASSERT_EQ(Mgr()->FindLeftRole(1, role, db), 1u);
        EXPECT_EQ(role, 501u);
        EXPECT_EQ(db, -1);
        Mgr()->TimeTrigger1FPS();
        EXPECT_EQ(Mgr()->FindLeftRole(1, role, db), 0u);
    });
}

TEST_F(PlayerMgrTest, AutosaveCursorTakesTwentyStepsAndSkipsARemovedPlayer) {
    for (u32 i = 1; i <= 25; ++i) Add(i, ("p" + std::to_string(i)).c_str());
    Center().Run([&] {
        // From the end: one step to the first player, then nineteen saves.
        Mgr()->ScheduleSave();
        EXPECT_EQ(Mgr()->GetSaveCursor(), 20u);
        Mgr()->Remove(20);
        EXPECT_EQ(Mgr()->GetSaveCursor(), 21u);
        // 21..25, the step round to the first player, then 1..14.
        Mgr()->ScheduleSave();
        EXPECT_EQ(Mgr()->GetSaveCursor(), 15u);
        Mgr()->RestartIterPlayer();
        u32 n = 0, last = 0;
        while (SCPlayer* p = Mgr()->NextIterPlayer()) {
            EXPECT_GT(p->GetPlayerId(), last);
            last = p->GetPlayerId();
            ++n;
        }
        EXPECT_EQ(n, 24u);
    });
}

TEST_F(PlayerMgrTest, AFullAutosavePassStopsWhereItBegan) {
    for (u32 i = 1; i <= 3; ++i) Add(i, ("p" + std::to_string(i)).c_str());
    Center().Run([&] {
        Mgr()->ScheduleSave();
        EXPECT_EQ(Mgr()->GetSaveCursor(), 0u);
        Mgr()->Remove(1);
        Mgr()->Remove(2);
        Mgr()->Remove(3);
        Mgr()->ScheduleSave();
        EXPECT_EQ(Mgr()->GetSaveCursor(), 0u);
    });
}

TEST_F(PlayerMgrTest, BeginAndExcTransAnswerTheWorlds) {
    ASSERT_TRUE(g_Players.alloc.Create(16, 4));
    i32 idx = g_Players.alloc.AllocIdx();
    ASSERT_GE(idx, 0);
    g_Players.blocks = idx + 1;
    u32 head[2] = {static_cast<u32>(idx), 55};
    std::memcpy(g_Players.alloc.GetBlock(idx), head, sizeof head);

    Add(55, "mover");
    Center().Run([&] { Trans()->EndTrans(55, 2); });
    // The world's own named calls reach the transport.
    World(2).Do("assert(SCallCenter('Trans:BeginTrans', 55, 2, 0, 0) == 1)");
    World(2).Do("assert(SCallCenter('Trans:ExcTrans', 55, " + std::to_string(idx) + ", 12, 0) == 1)");
    Exchange();
    Exchange();
    // No instance is held anywhere, so the player stays with its own world.
    EXPECT_EQ(World(2).Str("calls"), "BeginRet,55,1;Trans," + std::to_string(idx) + ",0;");
    Center().Run([&] {
        EXPECT_EQ(Mgr()->FindPlayer(55)->IsTransing(), 1u);
        // An index that no longer holds the player gets no answer.
        Trans()->ExcTrans(55, idx + 1, 12, 0);
        head[1] = 56;
        std::memcpy(g_Players.alloc.GetBlock(idx), head, sizeof head);
        Trans()->ExcTrans(55, idx, 12, 0);
        Trans()->EndTrans(55, 1);
        EXPECT_EQ(Mgr()->FindPlayer(55)->IsTransing(), 0u);
        EXPECT_EQ(Mgr()->GetWorldPlayerCount(1), 1u);
        EXPECT_EQ(Mgr()->GetWorldPlayerCount(2), 0u);
    });
    Exchange();
    EXPECT_EQ(World(2).Str("calls"), "BeginRet,55,1;Trans," + std::to_string(idx) + ",0;");
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
}

class SmallRingPlayerTest : public PlayerMgrTest {
protected:
    // Toward each world a ring too small for two full batches.
    void SetUp() override {
        g_now = 5000;
        SCPlayer::SetClock(Clock);
        Start(1 << 20, 40000);
    }
};

TEST_F(SmallRingPlayerTest, AnAnswerTheQueueRefusedIsSentOnTheNextTick) {
    Add(5, "five");
    Exchange();
    std::string filler(SC2W_MAX_MSG, 'f');
    filler[0] = 9;
    Center().Run([&] {
        Trans()->EndTrans(5, 1);
        // Random bytes do not compress: fill the ring toward world 1 and the batch behind it.
        u32 seed = 1;
        for (int i = 0; i < 6; ++i) {
            for (size_t k = 1; k < filler.size(); ++k) filler[k] = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
            SSendMsgToWorld(1, filler.data(), static_cast<i32>(filler.size()));
        }
        Trans()->BeginTrans(5, 1, 0, 0);
        EXPECT_EQ(Trans()->GetPendingCount(), 1u);
        EXPECT_EQ(Mgr()->FindPlayer(5)->IsTransing(), 1u);
    });
    // The world drains its ring; the next tick queues the answer.
    for (int round = 0; round < 4; ++round) {
        Exchange();
        Center().Run([&] { Trans()->RetryPending(); });
    }
    Exchange();
    Center().Run([&] { EXPECT_EQ(Trans()->GetPendingCount(), 0u); });
    EXPECT_EQ(World(1).Str("calls"), "BeginRet,5,1;");
}

}  // namespace

namespace {

// A result table as the database would hand it back: context, codes and rows of one text or blob column.
struct FakeResult {
    FakeResult(const std::vector<u8>& ctx, i32 ret, i32 exe, const std::vector<std::string>& rows) {
        table.Init(buf, sizeof buf);
        table.SetArg(ctx.data(), static_cast<u32>(ctx.size()));
        table.SetRetCode(ret);
        table.SetExeCode(exe);
        if (!rows.empty()) {
            table.SetRowColCount(static_cast<u32>(rows.size()), 1);
            for (u32 r = 0; r < rows.size(); ++r) table.AppendData(r, 0, rows[r].data(), static_cast<u32>(rows[r].size()));
        }
    }
    u8 buf[4096];
    SDataTable table;
};

std::vector<u8> Ctx(std::initializer_list<u8> head, u32 id, i32 final = -1) {
    std::vector<u8> c(head);
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<u8>(id >> (8 * i)));
    if (final >= 0) c.push_back(static_cast<u8>(final));
    return c;
}

std::string Block(u8 version) {
    std::string b(kCPlayerBaseSize, '\0');
    b[0] = static_cast<char>(version);
    return b;
}

TEST_F(PlayerMgrTest, DatabaseResultsReachTheirPlayer) {
    Add(31, "thirty");
    Center().Run([&] { Trans()->EndTrans(31, 1); });
    struct Case {
        std::vector<u8> ctx;
        i32 ret, exe;
        std::vector<std::string> rows;
        u32 ready;  // the data-ready mask afterwards
        u32 acked;
    } cases[] = {
        // A failed load marks nothing; a player not registered gets nothing.
        {Ctx({2, 0, 1}, 31), 0, 0, {}, SCP_READY_INIT, 0},
        {Ctx({2, 0, 1}, 99), 1, 0, {}, SCP_READY_INIT, 0},
        {Ctx({2, 0, 1}, 31), 1, 1064, {}, SCP_READY_INIT, 0},
        // A version-1 block is ignored but the block counts as loaded; so does a role without one.
        {Ctx({2, 0, 1}, 31), 1, 0, {Block(1)}, SCP_READY_INIT | SCP_READY_BASE, 0},
        {Ctx({2, 0, 1}, 31), 1, 0, {Block(2)}, SCP_READY_INIT | SCP_READY_BASE, 0},
        // Only the answer to a final save of the block is the acknowledgement.
        {Ctx({2, 1, 1}, 31, 0), 1, 0, {}, SCP_READY_INIT | SCP_READY_BASE, 0},
        {Ctx({2, 1, 2}, 31, 1), 1, 0, {}, SCP_READY_INIT | SCP_READY_BASE, 0},
        {Ctx({2, 1, 1}, 31, 1), 0, 1213, {}, SCP_READY_INIT | SCP_READY_BASE, 1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        FakeResult r(c.ctx, c.ret, c.exe, c.rows);
        Center().Run([&] {
            Mgr()->ProcessDbRet(&r.table);
            SCPlayer* p = Mgr()->FindPlayer(31);
            EXPECT_EQ(p->GetDataReady(), c.ready) << "case " << i;
            EXPECT_EQ(p->IsSaveAcked(), c.acked) << "case " << i;
        });
    }
    // The premium-currency check names roles; the online ones are told to refresh.
    FakeResult ib({2, 2}, 2, 0, {"thirty", "nobody"});
    Center().Run([&] { Mgr()->ProcessDbRet(&ib.table); });
    Exchange();
    EXPECT_EQ(World(1).Str("calls"), "PlayerExc,31,Me:UpdIB();");
}

}  // namespace
