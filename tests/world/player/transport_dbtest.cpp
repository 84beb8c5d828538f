// A world core's player set and transport driven by a fake center: the test pushes the center's messages into
// the world's ring and reads what the world sends back, while the world runs its passes on a runner thread
// against the shared database.
#include "tests/world/player/world_fixture.h"

namespace {

using namespace wptest;

TEST_F(WorldPlayers, HandoffCreatesThePlayerAndBringsItOnline) {
    // A new role: nothing stored from an earlier entry of the same run.
    EnsureRole("Alice");
    ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = 'Alice'"));
    Handoff(7, "Alice", &conns[0], &shared[0], 141, 3, 5);
    Pass();
    SPlayer* p = Player(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetState(), SPS_INGAME);
    EXPECT_EQ(p->IsAttached(), 1u);
    EXPECT_STREQ(p->GetName(), "Alice");
    EXPECT_STREQ(p->GetAccount(), "account");
    EXPECT_STREQ(p->GetUUIDStr(), "uuid-7");
    EXPECT_EQ(p->GetEnterPos().mapId, 3u);
    EXPECT_EQ(p->GetIP(), SSockStrToIP("127.0.0.9"));
    EXPECT_TRUE(Sent("Trans:EndTrans(7,1)"));
    // The current-player message, then the sync end and the new role's system check.
    EXPECT_TRUE(conns[0].Got(std::string("\x04\x07\0\0\0uuid-7", 11)));
    EXPECT_TRUE(conns[0].Got("\x18"));
    EXPECT_TRUE(conns[0].Got(std::string("\x02\x06" "ChkSys", 8)));
    OnWorld([&] {
        i32 n = -1;
        SGetScriptEnv()->GetGlobal("entered", 0, nullptr);
        SGetScriptEnv()->ToVal(-1, n);
        SGetScriptEnv()->Pop(1);
        EXPECT_EQ(n, 1);
        // The world reads its version of the player configuration.
        EXPECT_EQ(SGetPlayerComVar(PCV_PLAYERSAVE_MAX_INTERVAL), 300);
        EXPECT_EQ(Set().GetCommonCDTime(5, 0), 0);
    });

    // A negative coordinate keeps the saved position; the same id again is refused, the first player stays.
    Handoff(8, "Bob", &conns[1], &shared[1], 141, 3, -1);
    Handoff(7, "Alice2", &conns[2], &shared[2]);
    Pass();
    ASSERT_NE(Player(8), nullptr);
    EXPECT_EQ(Player(8)->GetEnterPos().mapId, 0u);
    EXPECT_TRUE(Sent("Trans:ReqLogout(7,0)"));
    EXPECT_STREQ(Player(7)->GetName(), "Alice");
    EXPECT_EQ(UsedSlots(), 2);

    // A hand-off of any other length is refused before a field is read.
    center.got.clear();
    Handoff(9, "Carl", &conns[3], &shared[3], 140);
    Pass();
    EXPECT_EQ(Player(9), nullptr);
    EXPECT_TRUE(SentPrefix("GM:SendLog(4,Login hand-off of 140 bytes refused"));
    EXPECT_FALSE(SentPrefix("Trans:ReqLogout"));
}

TEST_F(WorldPlayers, LogoutLeadsThroughTheRoutinesAndFreesThePoolEntry) {
    Handoff(11, "Ann", &conns[0], &shared[0]);
    Handoff(12, "Ben", &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(11), nullptr);
    ASSERT_NE(Player(12), nullptr);
    EXPECT_EQ(UsedSlots(), 2);
    OnWorld([&] {
        Set().FindPlayer(11)->ReqLogoutToRoleLs();
        Set().FindPlayer(12)->ReqLogout();
        EXPECT_EQ(Trans().TransState(11), 2u);
        // A player on its way out cannot ask to change worlds.
        EXPECT_EQ(Trans().ReqTransToMap(Set().FindPlayerIdx(12), 5, 0), 0u);
    });
    EXPECT_TRUE(conns[1].Got(std::string("\x09\x08", 2)));
    // The two go offline one after the other, in id order.
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(11,1)"); }));
    EXPECT_FALSE(Sent("Trans:ReqLogout(12,0)"));
    EXPECT_TRUE(conns[0].Got(std::string("\x02\x09" "PrExit2Ls", 11)));
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(12,0)"); }));
    EXPECT_EQ(Player(11), nullptr);
    EXPECT_EQ(Player(12), nullptr);
    EXPECT_EQ(UsedSlots(), 0);
    OnWorld([&] {
        EXPECT_EQ(Trans().GetLogoutCount(), 0u);
        EXPECT_EQ(Trans().GetSecondPhaseCount(), 0);
        EXPECT_EQ(Set().GetCount(), 0);
    });
}

// Fills the world's data-connection request ring behind a call that sleeps, so that the next call is refused
// until the sleep ends. Returns the number of calls queued.
// Long enough for the transport's first passes, which begin a second after the scheduler starts.
constexpr u32 kRingHoldMs = 8000;

// floor: the smallest record size used; room for calls smaller than about that many bytes is left over.
int FillDataRing(u32 sleepMs, u32 floor = 0) {
    IProcedure* proc = SGetProcedure(-1);
    IProcArgs* args = proc->GetArgsInterface();
    u8 ctx[6] = {0xEE, 0, 0, 0, 0, 0};
    args->Begin("orvtest_sleep");
    args->Push(static_cast<int>(sleepMs));
    args->End(ctx, sizeof ctx);
    if (!proc->CallProcedure()) return 0;
    // Big records first, then ever smaller ones, until not even a call without a blob fits.
    std::string blob(200000, 'a');
    int n = 1;
    for (u32 size = 200000;; size /= 10) {
        for (; n < 100000; ++n) {
            args->Begin("orvtest_sleep");
            args->Push(0);
            if (size > 0) args->Push(SBinary{blob.data(), size});
            args->End(ctx, sizeof ctx);
            if (!proc->CallProcedure()) break;
        }
        if (size <= floor) break;
    }
    return n;
}

TEST_F(WorldPlayers, FinalSaveRefusedByAFullRingIsRetriedAndThePlayerKept) {
    Handoff(21, "Cid", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(21), nullptr);
    OnWorld([&] {
        ASSERT_LT(FillDataRing(kRingHoldMs), 100000);
        Set().FindPlayer(21)->ToLogout();
    });
    // While the ring stays full, every pass tries the final save again and the player stays.
    ASSERT_TRUE(PassUntil([&] {
        u32 failed = 0;
        OnWorld([&] { failed = Set().FindPlayer(21)->GetDBMgr().GetFailedSaves(); });
        return failed >= 3;
    }));
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(21);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->IsFinalSaveQueued(), 0u);
        EXPECT_EQ(p->IsAttached(), 1u);
        ASSERT_NE(Trans().FindLogout(21), nullptr);
        EXPECT_EQ(Trans().FindLogout(21)->phase, 0u);
    });
    EXPECT_FALSE(SentPrefix("Trans:ReqLogout"));
    // Once the ring drains the save goes out, its answer comes back and the player is let go.
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(21,0)"); }));
    EXPECT_EQ(Player(21), nullptr);
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_FALSE(SentPrefix("GM:SendLog(4,Player 21"));
}

TEST_F(WorldPlayers, AFinalSaveWithSomeBlocksRefusedKeepsThemAndTheNextTryWritesThem) {
    Handoff(23, "Eve", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(23), nullptr);
    u32 refused = 0;
    OnWorld([&] {
        SWPlayerDBMgr& db = Set().FindPlayer(23)->GetDBMgr();
        // Entering the game marks what it changed; written out first, nothing is left dirty.
        ASSERT_EQ(db.SaveAll(0), 1u);
        ASSERT_EQ(db.GetDirtyMask(), 0u);
        // Room for a few block calls only.
        ASSERT_LT(FillDataRing(kRingHoldMs, 2000), 100000);
        EXPECT_EQ(db.SaveAll(1), 0u);
        refused = db.GetDirtyMask();
        EXPECT_EQ(db.GetFailedSaves(), 1u);
    });
    // Some blocks went out, the others stay marked.
    EXPECT_NE(refused, 0u);
    EXPECT_NE(refused & 1u, 1u) << std::hex << refused;  // the first block was queued
    OnWorld([&] { Set().FindPlayer(23)->ToLogout(); });
    // Once the ring drains the next final save goes out whole and the player is let go.
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(23,0)"); }));
    EXPECT_FALSE(SentPrefix("GM:SendLog(4,Player 23"));
}

TEST_F(WorldPlayers, LogoutDeadlineForcesTheEndAndSaysWhenTheSaveIsLost) {
    Handoff(31, "Dan", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(31), nullptr);
    OnWorld([&] {
        ASSERT_LT(FillDataRing(kRingHoldMs), 100000);
        Set().FindPlayer(31)->ToLogout();
    });
    g_ClockOffset = kLogoutSeconds + 2;
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(31,0)"); }));
    EXPECT_EQ(Player(31), nullptr);
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_TRUE(SentPrefix("GM:SendLog(1,Dan Logout outoftime "));
    EXPECT_TRUE(Sent("GM:SendLog(4,Player 31 Dan destroyed at the logout deadline without its final save,4)"))
        << ::testing::PrintToString(center.got);
}

TEST_F(WorldPlayers, LogoutReportRefusedByAFullQueueIsRetriedUntilQueued) {
    Handoff(41, "Eve", &conns[0], &shared[0]);
    Handoff(42, "Fay", &conns[1], &shared[1]);
    Pass();
    ASSERT_NE(Player(41), nullptr);
    ASSERT_NE(Player(42), nullptr);
    OnWorld([&] { Set().FindPlayer(41)->ReqLogoutToRoleLs(); });
    // Every pass starts with the queue to the center full, until the player is gone.
    bool gone = false;
    for (int i = 0; i < 600 && !gone; ++i) {
        int filled = 0;
        OnWorld([&] {
            filled = wptest::FillCenterQueue();
            world->Pass();
            gone = Set().FindPlayer(41) == nullptr;
        });
        ASSERT_GE(filled, 0);
        Drain();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(35));
    }
    ASSERT_TRUE(gone);
    EXPECT_FALSE(SentPrefix("Trans:ReqLogout(41"));
    EXPECT_EQ(UsedSlots(), 1);
    OnWorld([&] {
        const SWPlayerLogoutRoutine* r = Trans().FindLogout(41);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->phase, 2u);
        EXPECT_EQ(Trans().TransState(41), 2u);
        // The routine waiting for room holds no second-phase place: the next logout is not held back.
        EXPECT_EQ(Trans().GetSecondPhaseCount(), 0);
        Set().FindPlayer(42)->ReqLogout();
    });
    // With room again the report goes out once, with the player's own logout kind.
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ReqLogout(41,1)") && Sent("Trans:ReqLogout(42,0)"); }));
    int reports = 0;
    for (const auto& g : center.got) reports += g == "Trans:ReqLogout(41,1)";
    EXPECT_EQ(reports, 1);
    OnWorld([&] { EXPECT_EQ(Trans().GetLogoutCount(), 0u); });
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(WorldPlayers, LogoutReportThatNeverFindsRoomIsDroppedAfterItsDeadline) {
    Handoff(43, "Gus", &conns[0], &shared[0]);
    Pass();
    ASSERT_NE(Player(43), nullptr);
    OnWorld([&] { Set().FindPlayer(43)->ReqLogout(); });
    bool gone = false;
    for (int i = 0; i < 600 && !gone; ++i) {
        OnWorld([&] {
            wptest::FillCenterQueue();
            world->Pass();
            gone = Set().FindPlayer(43) == nullptr;
        });
        Drain();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(35));
    }
    ASSERT_TRUE(gone);
    g_ClockOffset = kLogoutSeconds + 2;
    for (int i = 0; i < 600; ++i) {
        bool left = true;
        OnWorld([&] {
            wptest::FillCenterQueue();
            world->Pass();
            left = Trans().FindLogout(43) != nullptr;
        });
        Drain();
        if (!left) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(35));
    }
    // Its line went the way of the report (the world logs through the same queue); the routine is gone.
    OnWorld([&] { EXPECT_EQ(Trans().FindLogout(43), nullptr); });
    Pass();
    EXPECT_FALSE(SentPrefix("Trans:ReqLogout(43"));
}

TEST_F(WorldPlayers, ShuttingDownKicksAtMostFivePlayersATick) {
    for (u32 i = 0; i < 12; ++i) Handoff(100 + i, ("P" + std::to_string(i)).c_str(), &conns[i], &shared[i]);
    Pass();
    auto leaving = [&] {
        int n = 0;
        OnWorld([&] {
            for (u32 i = 0; i < 12; ++i) n += Set().FindPlayer(100 + i)->GetState() == SPS_LEAVING;
        });
        return n;
    };
    ASSERT_EQ(leaving(), 0);
    OnWorld([&] {
        world->PrepareShutdown();
        Set().TimeTrigger10FPS();
    });
    EXPECT_EQ(leaving(), 5);
    // The first five in id order got kick reason 2.
    EXPECT_TRUE(conns[4].Got(std::string("\x09\x02", 2)));
    EXPECT_FALSE(conns[5].Got(std::string("\x09\x02", 2)));
    OnWorld([&] { Set().TimeTrigger10FPS(); });
    EXPECT_EQ(leaving(), 10);
    OnWorld([&] { Set().TimeTrigger10FPS(); });
    EXPECT_EQ(leaving(), 12);
}

TEST_F(WorldPlayers, AutoSavesVisitOnePlayerASecondInIdOrderAndSkipTheRemoved) {
    // 300 s for the high rate and no player limit: a quota of one player a second.
    for (u32 i = 0; i < 6; ++i) Handoff(200 + i, ("S" + std::to_string(i)).c_str(), &conns[i], &shared[i]);
    Pass();
    auto dirty = [&] {
        std::string d;
        OnWorld([&] {
            for (u32 i = 0; i < 6; ++i) {
                SPlayer* p = Set().FindPlayer(200 + i);
                d += p ? (p->GetDBMgr().IsDirty(SPDB_ITEM) ? "D" : "-") : "x";
            }
        });
        return d;
    };
    OnWorld([&] {
        for (u32 i = 0; i < 6; ++i) Set().FindPlayer(200 + i)->GetDBMgr().SetDirtyFlag(SPDB_ITEM, 1);
        // A player that is not attached is skipped without counting.
        Set().FindPlayer(201)->DettachWorld();
        Set().TimeTrigger1FPS();
    });
    EXPECT_EQ(dirty(), "-DDDDD");
    OnWorld([&] { Set().TimeTrigger1FPS(); });
    EXPECT_EQ(dirty(), "-D-DDD");
    // The cursor stands on 203; once it is gone the next second goes on with 204.
    OnWorld([&] {
        Set().Destroy(Set().FindPlayerIdx(203));
        Set().TimeTrigger1FPS();
    });
    EXPECT_EQ(dirty(), "-D-x-D");
    // The last player's turn leaves the cursor at the end; the second after, it wraps to the first player.
    OnWorld([&] {
        Set().TimeTrigger1FPS();
        Set().FindPlayer(200)->GetDBMgr().SetDirtyFlag(SPDB_ITEM, 1);
    });
    EXPECT_EQ(dirty(), "DD-x--");
    OnWorld([&] { Set().TimeTrigger1FPS(); });
    EXPECT_EQ(dirty(), "-D-x--");
}

TEST_F(WorldPlayers, MoveBetweenWorldsThroughTheCenter) {
    Handoff(41, "Eve", &conns[0], &shared[0]);
    Handoff(42, "Fay", &conns[1], &shared[1]);
    Handoff(43, "Gus", &conns[2], &shared[2]);
    Pass();
    i32 idx = -1;
    OnWorld([&] {
        idx = Set().FindPlayerIdx(41);
        EXPECT_EQ(Trans().ReqTransToMap(idx, 5, 9), 1u);
        EXPECT_EQ(Trans().ReqTransToMap(idx, 5, 9), 0u);
        EXPECT_EQ(Trans().ReqTransToMap(Set().FindPlayerIdx(42), 6, 0), 1u);
        EXPECT_EQ(Trans().ReqTransToMap(Set().FindPlayerIdx(43), 6, 0), 1u);
        // Only a call from the center answers the transport.
        SGetScriptEnv()->DoString("Trans:BeginRet(41, 1)");
        EXPECT_EQ(Trans().FindTransOut(41)->state, 0u);
    });
    Pass();
    EXPECT_TRUE(Sent("Trans:BeginTrans(41,1,5,9)"));
    // Agreed: the player leaves the set but keeps its pool entry; refused: kicked with reason 5.
    CallWorld("Trans:BeginRet", 41u, 1u);
    CallWorld("Trans:BeginRet", 42u, 0u);
    CallWorld("Trans:BeginRet", 999u, 0u);
    ASSERT_TRUE(PassUntil([&] { return Sent("Trans:ExcTrans(41," + std::to_string(idx) + ",5,9)"); }));
    EXPECT_EQ(Player(41), nullptr);
    EXPECT_TRUE(conns[1].Got(std::string("\x09\x05", 2)));
    EXPECT_EQ(Player(42)->GetState(), SPS_LEAVING);
    EXPECT_EQ(UsedSlots(), 3);
    // The center delivers it (here to the same world): it is in the set and attached again.
    center.got.clear();
    CallWorld("Trans:Trans", idx, 77u);
    Pass();
    ASSERT_NE(Player(41), nullptr);
    EXPECT_EQ(Player(41)->IsAttached(), 1u);
    EXPECT_EQ(Player(41)->GetSavedPos().instanceId, 77u);
    EXPECT_TRUE(Sent("Trans:EndTrans(41,1)"));
    // A request the center never answers counts as refused after 30 s.
    g_ClockOffset = kTransOutAnswerSeconds + 1;
    ASSERT_TRUE(PassUntil([&] { return Player(43)->GetState() == SPS_LEAVING; }));
    EXPECT_TRUE(conns[2].Got(std::string("\x09\x05", 2)));
}

TEST_F(WorldPlayers, CenterCallsRelayAndScriptsOfThePlayerSet) {
    Handoff(51, "Hal", &conns[0], &shared[0]);
    Pass();
    // The center's script text runs for the player with Me set; a world script cannot reach it.
    CallWorld("PlayerSet:PlayerExc", 51u, "exc = Me:GetID()");
    Pass();
    OnWorld([&] {
        SGetScriptEnv()->DoString("PlayerSet:PlayerExc(51, 'exc = 99')");
        i32 n = -1;
        SGetScriptEnv()->GetGlobal("exc", 0, nullptr);
        SGetScriptEnv()->ToVal(-1, n);
        SGetScriptEnv()->Pop(1);
        EXPECT_EQ(n, 51);
        // Me is gone again and the globals are locked again.
        EXPECT_TRUE(SGetScriptEnv()->DoString("assert(Me == nil)"));
        EXPECT_FALSE(SGetScriptEnv()->DoString("later = 1"));
    });
    EXPECT_TRUE(SentPrefix("GM:SendLog(1,PlayerExc 51 len 16 crc "));
    // A client message relayed by the center reaches the client; a short one is dropped with a line.
    u8 relay[9] = {3, 0, 51, 0, 0, 0, 0x42, 0x43, 0x44};
    ASSERT_TRUE(Runner(1)->PushPack(0, relay, sizeof relay));
    u8 shortRelay[5] = {3, 0, 51, 0, 0};
    ASSERT_TRUE(Runner(1)->PushPack(0, shortRelay, sizeof shortRelay));
    Pass();
    EXPECT_TRUE(conns[0].Got("BCD"));
    EXPECT_TRUE(SentPrefix("GM:SendLog(4,PlayerSet center message 3/0 of 5 bytes dropped"));
    // A message for a player in another world goes to the center as the relay packet.
    OnWorld([&] {
        u8 m[3] = {9, 8, 7};
        Set().SendPackToPlayer(777, m, 3, 1);
        std::string big(kRelayMsgMax + 1, 'x');
        Set().SendPackToPlayer(777, reinterpret_cast<const u8*>(big.data()), static_cast<int>(big.size()), 0);
    });
    Pass();
    EXPECT_TRUE(Sent("msg 3 2 10"));
    EXPECT_FALSE(Sent("msg 3 2 " + std::to_string(kRelayMsgMax + 8)));
    EXPECT_TRUE(SentPrefix("GM:SendLog(4,PlayerSet relay of " + std::to_string(kRelayMsgMax + 1) +
                           " bytes for player 777 too long"));
    // Lookups and the script walk.
    Handoff(52, "Ida", &conns[1], &shared[1]);
    Pass();
    OnWorld([&] {
        EXPECT_EQ(Set().FindPlayerByName("Ida"), Set().FindPlayer(52));
        EXPECT_EQ(Set().FindPlayerByName(""), nullptr);
        EXPECT_EQ(Set().BeginInterator(), Set().FindPlayerIdx(51));
        Set().Destroy(Set().FindPlayerIdx(51));
        EXPECT_EQ(Set().NextIterator(), Set().FindPlayerIdx(52));
        EXPECT_EQ(Set().NextIterator(), -1);
    });
}

}  // namespace
