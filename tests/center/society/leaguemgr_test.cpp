// The league registry: its pool, the map by league id, the world announcements and the loads it routes.
#include "center/society/center_leaguemgr.h"

#include <cstring>

#include "center/cplayer_link/social_billing.h"
#include "center/login/cplayer.h"
#include "center/map/center_map_modules.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "core/runner_mgr.h"
#include "core/server_interface_imp.h"
#include "platform/time.h"
#include "script/center_script_lib.h"
#include "script/scriptenv.h"
#include "tests/center/society/league_registry_fixture.h"
#include "tests/support/cplayer_fakes.h"
#include "tests/support/recording_proc.h"

namespace {

using namespace lgtest;

TEST_F(LeagueMgr, RegisteredLeaguesAreFoundByIdAndNameAndAnnouncedWithTheirIndexNotAnAddress) {
    SCLeagueObj* a = Take("lg-b", "Beta");
    SCLeagueObj* b = Take("lg-a", "Beta");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-b")), a);
    EXPECT_EQ(mgr.HaveLeague(SLUUID("lg-c")), 0u);
    // Two of one name: the first in key order.
    EXPECT_EQ(mgr.FindLeagueByName("Beta"), b);
    EXPECT_EQ(mgr.FindLeagueByName("beta"), nullptr);
    // The pool of two is spent.
    EXPECT_EQ(mgr.RequireLeague(SLUUID("lg-c"), "C", 1, 5, 0, nullptr, 0), nullptr);

    auto regs = port.OfSub(0);
    ASSERT_EQ(regs.size(), 2u);
    const std::string& m = regs[0].bytes;
    ASSERT_EQ(m.size(), 60u);
    EXPECT_EQ(regs[0].world, SWORLD_ID_ALL);
    EXPECT_EQ(static_cast<u8>(m[0]), 11);
    EXPECT_EQ(m.substr(2, 5), std::string("lg-b\0", 5));
    EXPECT_EQ(Le32(m, 52), a->GetRegIndex());
    EXPECT_EQ(Le32(m, 56), a->GetRegGen());

    mgr.PreAbandonLeague(a);
    auto unregs = port.OfSub(1);
    ASSERT_EQ(unregs.size(), 1u);
    EXPECT_EQ(unregs[0].bytes.size(), 52u);
    EXPECT_EQ(unregs[0].bytes.substr(2, 5), std::string("lg-b\0", 5));
    EXPECT_EQ(a->IsUnRegAnnounced(), 1u);
}

TEST_F(LeagueMgr, ALoadByIdReachesTheRegisteredLeagueAndAFreedRecordIsNotFoundByItsOldGeneration) {
    SCLeagueObj* a = Take("lg-1", "Lg");
    ASSERT_TRUE(a);
    SLoadRow row;
    row.Set(0, "lg-1").Set(1, "Lg").Set(2, 1).Set(3, 1).Set(12, 500).Set(23, -1);
    mgr.ProcessDbRet(row.Result(LoadCtx("lg-1")));
    EXPECT_EQ(a->IsLoaded(), 1u);
    EXPECT_EQ(port.OfSub(2).size(), 1u);
    // A load for a league nobody registered, and a context too short, change nothing.
    mgr.ProcessDbRet(row.Result(LoadCtx("lg-9")));
    mgr.ProcessDbRet(row.Result(std::string("\x0a", 1)));
    EXPECT_EQ(port.OfSub(2).size(), 1u);

    const u32 index = a->GetRegIndex(), gen = a->GetRegGen();
    EXPECT_EQ(mgr.FromRegIndex(index, gen), a);
    EXPECT_EQ(mgr.FromRegIndex(index + 100, gen), nullptr);
    const u32 freeBefore = mgr.GetFreeCount();
    mgr.AbandonLeague(&lg);  // not one of the pool's records
    EXPECT_EQ(mgr.GetFreeCount(), freeBefore);
}

TEST_F(LeagueMgr, ByNameLoadsRegisterOnceAndASecondCopyOfOneIdGivesWay) {
    SCLeagueObj* first = mgr.RequireLeague(SLUUID(), "Lg", 0, 5, 0, nullptr, 0);
    SCLeagueObj* second = mgr.RequireLeague(SLUUID(), "Lg", 0, 5, 0, nullptr, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(mgr.GetLeagueCount(), 0u);
    EXPECT_TRUE(port.OfSub(0).empty());
    const std::string c1 = ByNameCtx(2, *first), c2 = ByNameCtx(2, *second);

    SLoadRow row;
    row.Set(0, "lg-7").Set(1, "Lg").Set(3, 1).Set(23, -1);
    mgr.ProcessDbRet(row.Result(c1));
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-7")), first);
    EXPECT_EQ(first->IsLoaded(), 1u);
    mgr.ProcessDbRet(row.Result(c2));
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-7")), first);
    EXPECT_EQ(mgr.GetLeagueCount(), 1u);
    EXPECT_EQ(mgr.GetFreeCount(), 1u);
    EXPECT_EQ(port.OfSub(0).size(), 1u);
    // The given-way record's old context finds nothing now.
    mgr.ProcessDbRet(row.Result(c2));
    EXPECT_EQ(mgr.GetFreeCount(), 1u);

    // A by-name load that finds no league frees its record silently.
    SCLeagueObj* miss = mgr.RequireLeague(SLUUID(), "Nope", 0, 5, 0, nullptr, 0);
    ASSERT_TRUE(miss);
    SLoadRow none;
    mgr.ProcessDbRet(none.Result(ByNameCtx(1, *miss), 0));
    EXPECT_EQ(mgr.GetFreeCount(), 1u);
    EXPECT_EQ(mgr.FindLeagueByName("Nope"), nullptr);
}

}  // namespace

namespace {

using namespace lgtest;

TEST_F(LeagueMgr, AWithdrawnLeagueIsAnnouncedOnceAndFreedOnlyWhenNoWorldHoldsItAndADueOneIsQueuedForDeletion) {
    SCLeagueObj* a = Take("lg-1", "Lg");
    SCLeagueObj* d = Take("lg-2", "Gone");
    ASSERT_TRUE(a && d);
    a->SetUnaryAttr(league_unary_state, 1);
    a->SetUnRegTime(SGetMilliSecondes());
    a->GetShrData().ChgWorldShrIData(SLWS_REG_WORLDS, 2);
    d->SetUnaryAttr(league_unary_state, 3);

    EXPECT_EQ(a->GetUnaryAttr(league_unary_state), 1);
    EXPECT_EQ(a->IsTimeToUnReg(), 1u);
    mgr.TimeTrigger1FPS();
    EXPECT_EQ(a->IsUnRegAnnounced(), 1u);
    // The league marked for deletion on the first tick is withdrawn on the second.
    mgr.TimeTrigger1FPS();
    EXPECT_EQ(port.OfSub(1).size(), 2u);
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-1")), a);
    const SLeagueDelInfo* del = mgr.FindDelLeague(SLUUID("lg-2"));
    ASSERT_TRUE(del);
    EXPECT_EQ(del->state, 2u);
    EXPECT_STREQ(del->name, "Gone");
    EXPECT_EQ(d->GetUnaryAttr(league_unary_state), 2);

    a->GetShrData().ChgWorldShrIData(SLWS_REG_WORLDS, 0);
    mgr.TimeTrigger1FPS();
    EXPECT_EQ(mgr.HaveLeague(SLUUID("lg-1")), 0u);
    EXPECT_EQ(mgr.GetLeagueCount(), 0u);
    EXPECT_EQ(mgr.GetFreeCount(), 2u);
    EXPECT_EQ(port.OfSub(1).size(), 2u);
    // Its deletion is still queued after the record is gone.
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-2"))->state, 2u);
}

}  // namespace

namespace {

using namespace lgtest;

TEST_F(LeagueRegistry, AnAttachingPlayerLoadsHisLeagueByIdOnceWithItsOfflineOperations) {
    orvtest::FakePlayer* p = Fake(7, "Ann");
    EXPECT_EQ(mgr.GetLeagueQueryer(nullptr, SLUUID("lg-1")), nullptr);
    SCLeagueObj* l = mgr.GetLeagueQueryer(p, SLUUID("lg-1"));
    ASSERT_TRUE(l);
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-1")), l);
    EXPECT_EQ(port.OfSub(0).size(), 1u);
    ASSERT_EQ(Calls("LoadSociety").size(), 1u);
    EXPECT_EQ(core.proc.contexts[0].substr(0, 7), std::string("\x0a\x00lg-1\0", 7));
    const auto ops = Calls("QueryOfflineOp");
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0], "QueryOfflineOp 'lg-1',-1,-1,-1,0");
    const std::string& ctx = core.proc.contexts.back();
    ASSERT_EQ(ctx.size(), 52u);
    EXPECT_EQ(ctx.substr(0, 7), std::string("\x0a\x05lg-1\0", 7));

    // A second member finds it registered: no second load or announcement.
    EXPECT_EQ(mgr.GetLeagueQueryer(Fake(8, "Bob"), SLUUID("lg-1")), l);
    EXPECT_EQ(port.OfSub(0).size(), 1u);
    EXPECT_EQ(Calls("LoadSociety").size(), 1u);
    EXPECT_EQ(Calls("QueryOfflineOp").size(), 1u);
}

TEST_F(LeagueRegistry, AtMostOneDeletionIsAskedForEvery20SecondsAndItsResultEndsTheLeague) {
    MarkForDeletion({{"lg-a", "A"}, {"lg-b", "B"}, {"lg-c", "C"}});
    for (const char* id : {"lg-a", "lg-b", "lg-c"}) EXPECT_EQ(mgr.FindDelLeague(SLUUID(id))->state, 2u) << id;
    // The clock was started when the pools were made: nothing yet.
    EXPECT_TRUE(Calls("DeleteSociety").empty());
    BackDateDeleteClock();
    mgr.TimeTrigger1FPS();
    mgr.TimeTrigger1FPS();
    ASSERT_EQ(Calls("DeleteSociety").size(), 1u);
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-a"))->state, 3u);
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-b"))->state, 2u);
    const std::string ctx = core.proc.contexts.back();
    ASSERT_EQ(ctx.size(), 73u);
    std::string want(73, '\0');
    want[0] = 10, want[1] = 11;
    want.replace(2, 4, "lg-a");
    want[56] = 'A';
    EXPECT_EQ(ctx, want);
    BackDateDeleteClock();
    mgr.DeleteStep();
    EXPECT_EQ(Calls("DeleteSociety").size(), 2u);
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-b"))->state, 3u);

    // A refused deletion changes nothing; a done one takes the scores away, tells billing and ends the entry.
    SDeleteAnswer answer;
    mgr.ProcessDbRet(answer.Result(want, 0, "5", "6", "7"));
    EXPECT_TRUE(Calls("RmvPoint").empty());
    mgr.ProcessDbRet(answer.Result(want, 1, "5", "6", "4000000000"));
    const auto points = Calls("RmvPoint");
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points, (std::vector<std::string>{"RmvPoint 56,'lg-a'", "RmvPoint 57,'lg-a'"}));
    EXPECT_EQ(billing.calls, std::vector<std::string>{"4000000000,5,6,A"});
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-a"))->state, 4u);
    BackDateDeleteClock();
    mgr.DeleteStep();
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-a")), nullptr);
    EXPECT_EQ(Calls("DeleteSociety").size(), 3u);

    // The result for a league freed meanwhile leaves its entry asked-for.
    SCLeagueObj* b = mgr.FindLeague(SLUUID("lg-b"));
    b->GetShrData().ChgWorldShrIData(SLWS_REG_WORLDS, 0);
    mgr.TimeTrigger1FPS();
    mgr.TimeTrigger1FPS();
    ASSERT_EQ(mgr.HaveLeague(SLUUID("lg-b")), 0u);
    std::string ctxB = want;
    ctxB[5] = 'b';
    mgr.ProcessDbRet(answer.Result(ctxB, 1, "1", "2", "3"));
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-b"))->state, 3u);
    EXPECT_EQ(Calls("RmvPoint").size(), 2u);
    EXPECT_EQ(billing.calls.size(), 1u);
    // A league on its way to deletion is never saved back on the way out.
    EXPECT_TRUE(Calls("SetSocietyUnRegTime").empty());
    // An empty name asks for nothing.
    EXPECT_EQ(mgr.DeleteLeague(SLUUID("lg-x"), ""), 0u);
}

// With no league of its own waiting, the deletion slot asks the database for a withdrawn league whose recycle
// time has come; the one deleted loses its scores and its billing group, and a copy loaded meanwhile goes.
TEST_F(LeagueRegistry, WithNoneWaitingTheStepDeletesAWithdrawnLeagueWhoseRecycleTimeCame) {
    BackDateDeleteClock();
    mgr.DeleteStep();
    ASSERT_EQ(Calls("DeleteDueSociety").size(), 1u);
    EXPECT_EQ(core.proc.contexts.back(), std::string("\x0a\x1e", 2));
    mgr.DeleteStep();  // within the 20 s
    EXPECT_EQ(Calls("DeleteDueSociety").size(), 1u);

    SDeleteAnswer answer;
    mgr.ProcessDbRet(answer.Result(std::string("\x0a\x1e", 2), 0, "0", "0", "0"));
    EXPECT_TRUE(billing.calls.empty());
    mgr.ProcessDbRet(answer.Result(std::string("\x0a\x1e", 2), 1, "0", "0", "4100", "lg-gone", "Gone"));
    EXPECT_EQ(Calls("RmvPoint"), (std::vector<std::string>{"RmvPoint 56,'lg-gone'", "RmvPoint 57,'lg-gone'"}));
    EXPECT_EQ(billing.calls, std::vector<std::string>{"4100,0,0,Gone"});

    SCLeagueObj* back = Take("lg-back", "Back");
    back->SetUnaryAttr(league_unary_state, 1);
    mgr.ProcessDbRet(answer.Result(std::string("\x0a\x1e", 2), 1, "0", "0", "9", "lg-back", "Back"));
    EXPECT_EQ(back->GetUnaryAttr(league_unary_state), 2);
    ASSERT_TRUE(mgr.FindDelLeague(SLUUID("lg-back")));
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-back"))->state, 4u);  // not asked for again
    // A league of its own waiting takes the slot.
    MarkForDeletion({{"lg-w", "W"}});
    BackDateDeleteClock();
    mgr.DeleteStep();
    EXPECT_EQ(Calls("DeleteSociety").size(), 1u);
    EXPECT_EQ(Calls("DeleteDueSociety").size(), 1u);
}

TEST_F(LeagueRegistry, AWithdrawnLeagueAndEveryLeagueAtStopStoreTheirWithdrawalTime) {
    SCLeagueObj* a = Take("lg-1", "Lg");
    Take("lg-2", "Two");
    a->SetUnaryAttr(league_unary_state, 1);
    a->SetUnRegTime(SGetMilliSecondes());
    mgr.TimeTrigger1FPS();
    EXPECT_TRUE(Calls("SetSocietyUnRegTime").empty());
    mgr.TimeTrigger1FPS();
    EXPECT_EQ(mgr.HaveLeague(SLUUID("lg-1")), 0u);
    auto unreg = Calls("SetSocietyUnRegTime");
    ASSERT_EQ(unreg.size(), 1u);
    EXPECT_EQ(unreg[0].rfind("SetSocietyUnRegTime 'lg-1',", 0), 0u);
    auto recycle = Calls("SetSocietyRecycleTime");
    ASSERT_EQ(recycle.size(), 1u);
    // The upkeep's forecast: a league below level 1 has nothing left to pay from.
    EXPECT_EQ(recycle[0], "SetSocietyRecycleTime 'lg-1'," + std::to_string(SUnixTimeStamp()));
    mgr.Unit();
    unreg = Calls("SetSocietyUnRegTime");
    ASSERT_EQ(unreg.size(), 2u);
    EXPECT_EQ(unreg[1].rfind("SetSocietyUnRegTime 'lg-2',", 0), 0u);
}

TEST_F(LeagueRegistry, AJoinerOfflineGetsTheJoinStatusAsAQuotedGMCommand) {
    Fake(1, "Here");
    mgr.NotifyJoinLeagueEvent("Here");
    EXPECT_TRUE(port.gmCmds.empty());
    mgr.NotifyJoinLeagueEvent("a\"b\\c");
    ASSERT_EQ(port.gmCmds.size(), 1u);
    EXPECT_EQ(port.gmCmds[0].first, "a\"b\\c");
    // Without player settings the status id reads as -1.
    EXPECT_EQ(port.gmCmds[0].second, "GM:AddStatusToPlayer(\"a\\\"b\\\\c\", -1)");
}

TEST(LeagueIds, CountersSkipZero) {
    std::atomic<i32> c{-1};
    EXPECT_EQ(SCLeagueMgr::NextId(c), 0xFFFFFFFFu);
    EXPECT_EQ(SCLeagueMgr::NextId(c), 1u);
    EXPECT_EQ(SCLeagueMgr::NextId(c), 2u);
}

// League statuses with the center's script state: the hooks record what they were called with.
class LeagueStatuses : public LeagueRegistry {
protected:
    void SetUp() override {
        LeagueRegistry::SetUp();
        if (HasFatalFailure()) return;
        IScriptEnv* env = SCreateScriptEnv("Center", 1);
        ASSERT_TRUE(env);
        core.SetScriptEnv(env);
        ASSERT_TRUE(tolua_orv_center_all_open(env->GetState()));
        ASSERT_TRUE(env->DoString("Hooks = {}\n"
                                  "LeagueStatusEnv = {}\n"
                                  "function LeagueStatusEnv.OnAdd(tid, s, l) Hooks[#Hooks + 1] = 'add' .. tid .. ':' "
                                  "  .. s:GetID() end\n"
                                  "function LeagueStatusEnv.OnRmv(tid, s, l) Hooks[#Hooks + 1] = 'rmv' .. tid .. ':' "
                                  "  .. s:GetID() end\n"));
        league = Take("lg-s", "S");
        ASSERT_TRUE(league);
    }
    void TearDown() override {
        if (league) league->GetStatusList().Unit();
        core.SetScriptEnv(nullptr);
        LeagueRegistry::TearDown();
    }
    std::string Hooks() {
        IScriptEnv* env = core.GetScriptEnv();
        EXPECT_TRUE(env->DoString("HookText = table.concat(Hooks, ' ') Hooks = {}"));
        const i32 top = env->GetTopIdx();
        std::string out;
        if (env->GetGlobal("HookText", 0, nullptr)) env->ToVal(-1, out);
        env->SetTopIdx(top);
        return out;
    }
    SCLeagueObj* league = nullptr;
};

TEST_F(LeagueStatuses, StatusesRunTheirHooksEndByTemplateAndSaveOnlyTheLivingOnes) {
    SLeagueStatusList& list = league->GetStatusList();
    const u32 free0 = mgr.GetFreeStatusCount();
    const u32 a = list.AddStatus(5, 1000), b = list.AddStatus(6, -0), c = list.AddStatus(5, 4000);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Hooks(), "add5:" + std::to_string(a) + " add6:" + std::to_string(b) + " add5:" + std::to_string(c));
    // Refused durations: no hook, the record goes back.
    EXPECT_EQ(list.AddStatus(7, -1), 0u);
    EXPECT_EQ(list.AddStatus(7, SLeagueStatus::kNeverEnds), 0u);
    EXPECT_EQ(Hooks(), "");
    EXPECT_EQ(mgr.GetFreeStatusCount(), free0 - 3);

    list.RmvStatusByTemplateID(5);
    EXPECT_EQ(Hooks(), "rmv5:" + std::to_string(a) + " rmv5:" + std::to_string(c));
    list.RmvStatusByTemplateID(5);
    EXPECT_EQ(Hooks(), "");
    EXPECT_EQ(list.FindStatusByTemplateID(5), nullptr);
    EXPECT_EQ(list.FindStatusByID(b)->GetTempID(), 6u);

    // 15 bytes hold one entry; ended statuses are not written.
    u8 buf[15] = {};
    u16 count = 9;
    list.AddStatus(8, 2500);
    Hooks();
    EXPECT_EQ(list.SaveToBuff(buf, sizeof buf, count), 1u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), std::string("\x06\0\0\0\0\0\0\0", 8));

    // Duration 0 ends at the first second; ended ones go back to the pool at the next.
    list.Active1FPS();
    EXPECT_EQ(Hooks(), "rmv6:" + std::to_string(b));
    EXPECT_EQ(mgr.GetFreeStatusCount(), free0 - 4 + 2);
    list.Active1FPS();
    EXPECT_EQ(list.GetStatuses().size(), 1u);
    EXPECT_EQ(list.GetStatuses()[0]->GetPersist(), 500);

    // A load skips a refused entry and takes the next; Unit ends nothing by hook.
    const u8 entries[16] = {9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 0, 0, 0x10, 0, 0, 0};
    EXPECT_EQ(list.LoadFromBuff(entries, 2), 1u);
    EXPECT_EQ(list.GetStatuses().size(), 2u);
    EXPECT_EQ(Hooks().rfind("add10:", 0), 0u);
    list.Unit();
    EXPECT_EQ(Hooks(), "");
    EXPECT_EQ(mgr.GetFreeStatusCount(), free0);
}

}  // namespace

namespace {

using namespace lgtest;

// The worlds' calls: fake players online on the center with their league parts.
class LeagueCalls : public LeagueRegistry {
protected:
    // A registered league of that state with one member slot left out of three.
    SCLeagueObj* Formal(const char* id, const char* name, i32 state = 1) {
        SCLeagueObj* l = Take(id, name);
        l->SetUnaryAttr(league_unary_house, 1);
        l->SetUnaryAttr(league_unary_state, state);
        l->SetUnaryAttr(league_unary_memcnt, 2);
        return l;
    }
};

TEST_F(LeagueCalls, FoundingATakenNameGivesTheFeeBackWithCode7AndAFreeNameGoesOn) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    Formal("lg-1", "Lg");
    mgr.RspCrt(1, "Lg", "we");
    EXPECT_EQ(a->Calls("LeagueMgr:RevertPlyGold"),
              std::vector<std::string>{orvtest::CallBytes("LeagueMgr:RevertPlyGold", 1u, 500, 0)});
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{7});
    a->Clear();
    port.societyMsgs.clear();
    mgr.RspCrt(1, "Other", "we");
    mgr.RspCrt(9, "Lg", "we");  // not online
    mgr.GMRspCrt(1, "Lg");
    EXPECT_TRUE(a->sent.empty());
    EXPECT_TRUE(port.societyMsgs.empty());
}

TEST_F(LeagueCalls, ApplicationsAreRefusedByStateMembersAndPendingCountAndAnUnknownLeagueLoadsForThem) {
    Fake(1, "Ann");
    SCLeagueObj* l = Formal("lg-1", "Lg");
    ASSERT_EQ(l->GetMemCntLmt(), 3);
    struct {
        i32 state, members;
        u32 pending;
        std::vector<i32> codes;
    } cases[] = {{0, 2, 0, {1}}, {1, 3, 0, {11}}, {1, 2, 99, {}}, {1, 2, 100, {26}}, {1, 2, 0, {}}};
    for (const auto& c : cases) {
        port.societyMsgs.clear();
        l->SetUnaryAttr(league_unary_state, c.state);
        l->SetUnaryAttr(league_unary_memcnt, c.members);
        l->DeleteApplyInOflOp(-1, nullptr);
        std::vector<std::vector<std::string>> apps;
        for (u32 i = 0; i < c.pending; ++i) apps.push_back(OflRow(static_cast<i32>(i) + 1, "r", 2, ApplyBlob("x", 1, 0, "")));
        orvtest::RowsResult stored = OflRows("lg-1", apps);
        l->OnLoadOflOp(&stored);
        mgr.RspApply(1, "Lg", "let me in");
        EXPECT_EQ(port.societyMsgs, c.codes) << c.state << " " << c.members << " " << c.pending;
    }
    EXPECT_TRUE(Calls("LoadSociety").empty());

    // Not registered: loaded by name for the application, with the reason's first 24 characters.
    mgr.RspApply(1, "Far", "0123456789012345678901234567890");
    const auto loads = Calls("LoadSociety");
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], "LoadSociety NULL,'Far'");
    const std::string& ctx = core.proc.contexts.back();
    ASSERT_EQ(ctx.size(), 39u);
    EXPECT_EQ(ctx[1], 4);
    EXPECT_EQ(Le32(ctx, 10), 1u);
    EXPECT_EQ(ctx.substr(14), std::string("012345678901234567890123") + std::string(1, '\0'));
}

TEST_F(LeagueCalls, TwoLoadsOfOneLeagueForApplicationsLeaveOneCopyAndServeBoth) {
    Fake(1, "Ann");
    Fake(2, "Bob");
    mgr.RspApply(1, "Lg", "a");
    mgr.RspApply(2, "Lg", "b");
    ASSERT_EQ(core.proc.contexts.size(), 2u);
    const std::string c1 = core.proc.contexts[0], c2 = core.proc.contexts[1];
    // The league is still being founded: both applicants hear code 1.
    SLoadRow row;
    row.Set(0, "lg-7").Set(1, "Lg").Set(3, 0).Set(23, -1);
    mgr.ProcessDbRet(row.Result(c1));
    mgr.ProcessDbRet(row.Result(c2));
    EXPECT_EQ(mgr.GetLeagueCount(), 1u);
    EXPECT_EQ(port.OfSub(0).size(), 1u);
    EXPECT_EQ(port.societyMsgs, (std::vector<i32>{1, 1}));
}

TEST_F(LeagueCalls, OnlyAnInvitedPlayerWithAnInvitationStillValidAcceptsIt) {
    Fake(1, "Ann");
    SCLeagueObj* l = Formal("lg-1", "Lg");
    SCLeagueObj* other = Formal("lg-2", "Two");
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    // No invitation, one for another league, one expired: nothing is taken.
    mgr.RspReplyInvite(1, "Lg");
    mgr.RecordInvitationUntil("Ann", other->GetLeagueUUID(), "Bob", now + 60);
    mgr.RspReplyInvite(1, "Lg");
    EXPECT_EQ(mgr.TakeInvitation("Ann", other->GetLeagueUUID()), 1u);
    mgr.RecordInvitationUntil("Ann", l->GetLeagueUUID(), "Bob", now - 1);
    EXPECT_EQ(mgr.TakeInvitation("Ann", l->GetLeagueUUID()), 0u);

    // A valid one is used up by the reply.
    mgr.RecordInvitationUntil("Ann", l->GetLeagueUUID(), "Bob", now + 60);
    mgr.RspReplyInvite(1, "Lg");
    EXPECT_EQ(mgr.TakeInvitation("Ann", l->GetLeagueUUID()), 0u);
    // A member of a formal league cannot accept: the invitation stays.
    SCPlayerSociety::Of(dir.fakes[1])->GetLeague().SetLeague(other, SCPlayerLeague::kMember);
    mgr.RecordInvitationUntil("Ann", l->GetLeagueUUID(), "Bob", now + 60);
    mgr.RspReplyInvite(1, "Lg");
    EXPECT_EQ(mgr.TakeInvitation("Ann", l->GetLeagueUUID()), 1u);
}

TEST_F(LeagueCalls, TheLeagueLandAnswerAndTheCallsByLeagueId) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    SCLeagueObj* l = Formal("lg-1", "Lg");
    mgr.RspLgActive(1, "Lg");
    EXPECT_TRUE(a->sent.empty());
    l->GetTickets().SetInstanceID(SCLeagueObj::kLeagueMap, 77);
    mgr.RspLgActive(1, "Lg");
    mgr.RspLgActive(1, "None");
    EXPECT_EQ(a->Calls("LeagueMgr:RecvLgAct"),
              std::vector<std::string>{orvtest::CallBytes("LeagueMgr:RecvLgAct", 1u, 77u)});
    // The map manager reaches the league that owns the instance, and tells it when the instance is gone.
    const SCenterMapPlayerHooks saved = SGetCenterMapPlayerHooks();
    SCenterMapPlayerHooks byId = saved;
    byId.playerId = [](SCPlayer* x) { return x->GetPlayerId(); };
    SSetCenterMapPlayerHooks(byId);
    SCLeagueMgr::InstallMapHooks();
    const SCenterMapPlayerHooks& h = SGetCenterMapPlayerHooks();
    EXPECT_EQ(h.findLeagueTickets(SLUUID("lg-1")), &l->GetTickets());
    EXPECT_EQ(h.findLeagueTickets(SLUUID("lg-9")), nullptr);
    // A member entering a map takes his formal league's ticket first.
    SCPlayer ann;
    ASSERT_EQ(ann.Init(1, nullptr, SAccountData{}, SLUUID("role-ann"), "Ann"), 1);
    ASSERT_TRUE(h.leagueTickets);
    EXPECT_EQ(h.leagueTickets(&ann), nullptr);
    SCPlayerSociety::Of(a)->GetLeague().AttachLeague("lg-1", 4, 0);
    EXPECT_EQ(h.leagueTickets(&ann), &l->GetTickets());
    l->SetUnaryAttr(league_unary_state, 0);
    EXPECT_EQ(h.leagueTickets(&ann), nullptr);
    l->SetUnaryAttr(league_unary_state, 1);
    SCPlayerSociety::Of(a)->GetLeague().Offline();
    ann.Unit();
    h.leagueInstDestroy(SLUUID("lg-1"), SCLeagueObj::kLeagueMap);
    EXPECT_EQ(l->GetTickets().GetInstanceID(SCLeagueObj::kLeagueMap), 0u);
    SSetCenterMapPlayerHooks(saved);

    mgr.ModLgUnaryAttr("lg-1", league_unary_popularity, 30);
    mgr.ModLgUnaryAttr("lg-1", league_unary_popularity, 5);
    mgr.ModLgUnaryAttr("lg-9", league_unary_popularity, 5);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_popularity), 35);
    mgr.SetLgUnaryAttr("lg-1", league_unary_popularity, 3);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_popularity), 3);
    // Progress counts while a building is under way.
    mgr.ModCurProgress("lg-1", 4);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_curprogress), 0);
    l->SetUnaryAttr(league_unary_curbuild, 2);
    mgr.ModCurProgress("lg-1", 4);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_curprogress), 4);
    mgr.AddStatus("lg-1", 12, 1000);
    mgr.AddStatus("lg-9", 12, 1000);
    ASSERT_TRUE(l->GetStatusList().FindStatusByTemplateID(12));
    mgr.RmvStatus("lg-1", 12);
    EXPECT_EQ(l->GetStatusList().FindStatusByTemplateID(12), nullptr);
    l->GetStatusList().Unit();
}

}  // namespace

namespace {

using namespace lgtest;

// A player's league membership: his load, the link to his league and his save slots.
class LeagueMembers : public LeagueRegistry {
protected:
    SCPlayerLeague& Part(orvtest::FakePlayer* p) { return SCPlayerSociety::Of(p)->GetLeague(); }
    // A "LoadSocietyMem" row of league id (empty: none) at position, with gold stored 7 / 8 / 9.
    IProcResult* MemRow(const char* league, i32 position) {
        m_row = SLoadRow();
        m_row.Set(1, 30).Set(3, position).Set(13, 7).Set(14, 8).Set(15, 9).Set(31, 1234);
        if (league[0]) m_row.Set(26, league);
        return m_row.Result(std::string("\x02\x00\x02\x01\x00\x00\x00", 7));
    }
    SLoadRow m_row;
};

TEST_F(LeagueMembers, ALoadWithoutALeagueIsReadyAtOnceAndOneOfALoadedLeagueAttachesHimOnEveryWorld) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    Part(a).OnLoad(MemRow("", 4));
    EXPECT_EQ(a->dataReady, SCP_READY_LEAGUE);
    EXPECT_EQ(Part(a).GetLeague(), nullptr);
    EXPECT_TRUE(port.OfSub(22).empty());

    orvtest::FakePlayer* b = Fake(2, "Bob");
    SCLeagueObj* l = mgr.GetLeagueQueryer(b, SLUUID("lg-1"));
    ASSERT_TRUE(l);
    SLoadRow row;
    row.Set(0, "lg-1").Set(1, "Lg").Set(2, 1).Set(3, 1).Set(23, -1);
    mgr.ProcessDbRet(row.Result(LoadCtx("lg-1")));
    ASSERT_EQ(l->IsLoaded(), 1u);
    Part(b).OnLoad(MemRow("lg-1", 2));
    EXPECT_EQ(b->dataReady, SCP_READY_LEAGUE);
    EXPECT_EQ(Part(b).GetLeague(), l);
    EXPECT_EQ(Part(b).GetPosition(), 2);
    EXPECT_EQ(Part(b).GetStatisticVal(2, 2), 9);
    EXPECT_EQ(Part(b).GetJoinTime(), 1234u);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_online), 1);
    const auto joins = port.OfSub(22);
    ASSERT_EQ(joins.size(), 1u);
    std::string want(57, '\0');
    want[0] = 11, want[1] = 22, want[2] = 2;
    want.replace(6, 4, "lg-1");
    want[56] = 2;
    EXPECT_EQ(joins[0].bytes, want);
    EXPECT_EQ(joins[0].world, SWORLD_ID_ALL);
}

// A membership that cannot be read lets him enter without a league: his league block is ready and nothing is
// attached, even when the row names a league.
TEST_F(LeagueMembers, AFailedMembershipLoadLetsHimInWithoutALeague) {
    struct Case {
        i32 ret, exe;
    } cases[] = {{0, 0}, {1, 1064}};
    u32 id = 11;
    for (const Case& c : cases) {
        orvtest::FakePlayer* p = Fake(id, ("Lost" + std::to_string(id)).c_str());
        m_row = SLoadRow();
        m_row.Set(1, 30).Set(3, 2).Set(26, "lg-1");
        Part(p).OnLoad(m_row.Result(std::string("\x02\x00\x02\x01\x00\x00\x00", 7), c.ret, c.exe));
        EXPECT_EQ(p->dataReady, SCP_READY_LEAGUE) << c.ret << " " << c.exe;
        EXPECT_EQ(Part(p).GetLeague(), nullptr);
        EXPECT_EQ(mgr.FindLeague(SLUUID("lg-1")), nullptr) << "no load was asked for";
        ++id;
    }
    EXPECT_TRUE(port.OfSub(22).empty());
}

// The center player's stored GM commands (his offline messages) load once every data block is in, the league
// membership last: at once for a role in no league, only after his league's own load for a member.
TEST_F(LeagueMembers, TheOfflineMessagesLoadOnlyOnceTheMembershipIsReady) {
    struct Case {
        const char* league;
        bool leagueLoadsLater;
    } cases[] = {{"", false}, {"lg-7", true}};
    // The league tells its loaded members through the player directory.
    struct OnePlayer final : ICPlayerDirectory {
        ICPlayer* p = nullptr;
        ICPlayer* FindCPlayer(u32 id) override { return p->GetPlayerId() == id ? p : nullptr; }
        ICPlayer* FindCPlayerByName(const char* n) override { return n && !std::strcmp(n, p->GetRoleName()) ? p : nullptr; }
        ICPlayer* FindCPlayerByUUID(const SLUUID& u) override { return u == p->GetUUID() ? p : nullptr; }
        void ForEachCPlayer(u32 (*fn)(ICPlayer*, void*), void* ctx) override { fn(p, ctx); }
    } one;
    dir.real = &one;
    u32 id = 9;
    for (const Case& c : cases) {
        SCPlayer p;
        one.p = &p;
        const std::string name = "Cid" + std::to_string(id);
        EXPECT_EQ(p.Init(id, nullptr, SAccountData{}, SLUUID("role-uuid"), name.c_str()), 1);
        p.ModDataReady(SCP_READY_WORLD | SCP_READY_BASE);
        core.proc.Clear();
        p.ProcessDBRet(MemRow(c.league, 4));
        if (c.leagueLoadsLater) {
            EXPECT_NE(p.GetDataReady(), static_cast<u32>(SCP_READY_ALL));
            EXPECT_TRUE(Calls("GetGMCmd").empty());
            SLoadRow row;
            row.Set(0, c.league).Set(1, "Seven").Set(3, 1).Set(23, -1);
            mgr.ProcessDbRet(row.Result(LoadCtx(c.league)));
        }
        EXPECT_EQ(p.GetDataReady(), static_cast<u32>(SCP_READY_ALL)) << c.league;
        EXPECT_EQ(Calls("GetGMCmd"), std::vector<std::string>{"GetGMCmd '" + name + "'"}) << c.league;
        // Its answer comes back to the player as his offline-message part's: [2][load][3][player id].
        for (size_t i = 0; i < core.proc.calls.size(); ++i) {
            if (core.proc.calls[i].rfind("GetGMCmd", 0) == 0) {
                EXPECT_EQ(core.proc.contexts[i], std::string("\x02\x00\x03", 3) + char(id) + std::string(3, '\0'));
            }
        }
        SCPlayerSociety::Of(&p)->GetLeague().Offline();
        p.Unit();
        ++id;
    }
    dir.real = nullptr;
}

TEST_F(LeagueMembers, AMemberOfALeagueStillLoadingWaitsForItLogoutDropsTheLinkAndARelogShowsHimOnline) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    Part(a).OnLoad(MemRow("lg-2", 4));
    SCLeagueObj* l = mgr.FindLeague(SLUUID("lg-2"));
    ASSERT_TRUE(l);
    EXPECT_EQ(Part(a).GetLeague(), l);
    EXPECT_EQ(a->dataReady, 0u);
    SLoadRow row;
    row.Set(0, "lg-2").Set(1, "Two").Set(3, 1).Set(23, -1);
    mgr.ProcessDbRet(row.Result(LoadCtx("lg-2")));
    EXPECT_EQ(a->dataReady, SCP_READY_LEAGUE);

    Part(a).Offline();
    EXPECT_EQ(Part(a).GetLeague(), nullptr);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_online), 0);
    // Back again, his page shows him online at once.
    ASSERT_EQ(l->PushCacheMemData(a), 1u);
    l->SetCacheMemOffline("Ann", 777);
    Part(a).AttachLeague("lg-2", 3, 0);
    ASSERT_EQ(Part(a).GetLeague(), l);
    ASSERT_EQ(l->GetMemCache().count("Ann"), 1u);
    EXPECT_EQ(l->GetMemCache().find("Ann")->second.offlineTime, 0u);
    // A league leaving memory takes no member's link with it.
    mgr.Unit();
    EXPECT_EQ(Part(a).GetLeague(), nullptr);
}

TEST_F(LeagueMembers, ASaveCallsExactlyTheDirtySlotsAndOneThatWasNotQueuedAgainNextTime) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    SCLeagueObj* l = Take("lg-3", "Three");
    l->SetUnaryAttr(league_unary_state, 1);
    Part(a).OnLoad(MemRow("lg-3", 4));
    core.proc.Clear();
    Part(a).Save(nullptr, 0);
    // The load's own month check left the week and month values and stamps dirty; they go out now.
    EXPECT_FALSE(core.proc.Named("SetSocietyMemStoreGold").empty());
    core.proc.Clear();
    Part(a).Save(nullptr, 0);
    EXPECT_TRUE(core.proc.calls.empty());

    Part(a).SetStatisticVal(2, 2, 12);
    Part(a).SetStatisticVal(2, 2, 12);  // unchanged: nothing more
    Part(a).SetUnaryAttr(lgmem_all_contribute, 0);  // refused
    EXPECT_EQ(a->dirty, SCP_DIRTY_LEAGUE);
    core.proc.refuseName = "SetSocietyMemStoreGold";
    core.proc.refuseNth = 1;
    Part(a).SetUnaryAttr(lgmem_cur_contribute, 5);
    Part(a).Save(nullptr, 0);
    EXPECT_EQ(core.proc.calls, std::vector<std::string>{"SetSocietyMemContribute '','Ann','lg-3',5,0"});
    EXPECT_EQ(Part(a).IsSaveDirty(2), 1u);
    Part(a).Save(nullptr, 0);
    EXPECT_EQ(core.proc.Named("SetSocietyMemStoreGold"),
              std::vector<std::string>{"SetSocietyMemStoreGold '','Ann','lg-3',0,0,12"});
    EXPECT_EQ(Part(a).IsSaveDirty(2), 0u);
}

TEST_F(LeagueMembers, TheWorldsStatisticAndSyncCallsReachHisValuesAndHisLeagueAnswersOnlyWhenFormal) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    SCLeagueObj* l = Take("lg-4", "Four");
    l->SetUnaryAttr(league_unary_resource, 40);
    Part(a).SetLeague(l, SCPlayerLeague::kLeader);
    // Founding: no answers yet.
    EXPECT_EQ(Part(a).GetLgresource(), 0);
    EXPECT_EQ(Part(a).IsInLeague(), 0u);
    l->SetUnaryAttr(league_unary_state, 1);
    EXPECT_EQ(Part(a).GetLgresource(), 40);
    Part(a).CostLgResource(-15);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_resource), 25);

    mgr.ModStatistic(1, 1, 5);
    mgr.ModStatistic(1, 1, -7);
    mgr.ModStatistic(1, 9, 5);  // no such statistic
    for (u32 tt = 0; tt < 3; ++tt) EXPECT_EQ(Part(a).GetStatisticVal(1, tt), 0) << tt;
    mgr.ModStatistic(1, 0, 3);
    EXPECT_EQ(Part(a).GetStatisticVal(0, 2), 3);
    mgr.ChgSyncAttr(1, lgmem_sync_landapply, 9, 1);
    mgr.ChgSyncAttr(1, lgmem_sync_landapply, 9, 1);  // unchanged: not sent again
    mgr.ChgSyncAttr(1, 2, 9, 1);
    EXPECT_EQ(a->Calls("LeagueMgr:SyncAttr"),
              std::vector<std::string>{orvtest::CallBytes("LeagueMgr:SyncAttr", 1u, 1, 9)});
    EXPECT_EQ(Part(a).GetSyncAttr(lgmem_sync_landapply), 9);
    Part(a).SetLeague(nullptr, SCPlayerLeague::kNoPosition);
}

i64 g_now = 0;
i64 TestNow() { return g_now; }

TEST_F(LeagueMembers, AMondayResetsTheWeekOnceAndANewMonthResetsWeekAndMonth) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    SCLeagueObj* l = Take("lg-5", "Five");
    l->SetUnaryAttr(league_unary_state, 1);
    SCPlayerLeague& m = Part(a);
    m.SetLeague(l, SCPlayerLeague::kMember);
    SCPlayerLeague::SetClock(TestNow);
    // Noon of Monday 28 December 2026 and of the Monday before (noon: a Monday in any time zone near UTC).
    const i64 monday = 1798459200, lastMonday = monday - 7 * 86400;
    g_now = monday;
    m.SetUnaryAttr(lgmem_week_stamp, static_cast<i32>(lastMonday));
    m.SetUnaryAttr(lgmem_month_stamp, static_cast<i32>(lastMonday));
    for (u32 t = 0; t < 5; ++t)
        for (u32 tt = 0; tt < 3; ++tt) m.SetStatisticVal(t, tt, 10);
    m.SaveMemStrategy();
    m.DoChkStatistic();
    EXPECT_EQ(m.GetStatisticVal(2, 0), 0);
    EXPECT_EQ(m.GetStatisticVal(2, 1), 10);
    EXPECT_EQ(m.GetStatisticVal(2, 2), 10);
    EXPECT_EQ(m.GetUnaryAttr(lgmem_week_stamp), static_cast<i32>(monday));
    core.proc.Clear();
    m.SaveMemStrategy();
    EXPECT_EQ(core.proc.calls.size(), 6u);  // the five week values and the week stamp
    // Later the same Monday: nothing changes, nothing is saved.
    g_now = monday + 3600;
    m.SetStatisticVal(2, 0, 4);
    m.SaveMemStrategy();
    core.proc.Clear();
    m.DoChkStatistic();
    m.SaveMemStrategy();
    EXPECT_EQ(m.GetStatisticVal(2, 0), 4);
    EXPECT_TRUE(core.proc.calls.empty());
    // The first check in January: week and month both start again.
    g_now = monday + 7 * 86400;
    m.DoChkStatistic();
    EXPECT_EQ(m.GetStatisticVal(2, 0), 0);
    EXPECT_EQ(m.GetStatisticVal(2, 1), 0);
    EXPECT_EQ(m.GetStatisticVal(2, 2), 10);
    EXPECT_EQ(m.GetUnaryAttr(lgmem_month_stamp), static_cast<i32>(monday + 7 * 86400));
    SCPlayerLeague::SetClock(nullptr);
    m.SetLeague(nullptr, SCPlayerLeague::kNoPosition);
}

}  // namespace
