// A league's war sign-up on a child server of a cross-server host: three centers in one process (the host and
// two children), each with its own league registry and script state, joined by real cross-server links.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "center/login/cross_svr.h"
#include "center/society/center_signupmgr.h"
#include "compress/mlzocompressor.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "center/society/cplayer_league.h"
#include "script/center_script_lib.h"
#include "script/scriptenv.h"
#include "tests/center/society/league_registry_fixture.h"
#include "tests/net/net_test_util.h"

namespace {

using namespace lgtest;

constexpr i32 kHostId = 100, kChildA = 8, kChildB = 9;

// The host's season serves its two children; its war maps are numbered from 77.
class STwoChildren final : public SLeagueWarServerOutlet {
public:
    i32 ChildCount() override { return 2; }
    u32 CreateWarMap() override { return 77; }
    void InstanceExc(u32, const char*) override {}
    void OpenWarMap(u32, i32, i32) override {}
    void ServerMsg(u32, const char*) override {}
};

// One server: a center core whose only module is its cross-server link, the server's league registry and a
// script state in which "CLeagueMgr" is that registry.
struct SServer {
    explicit SServer(const char* name) {
        SSetCenterModuleFactory(
            [](u32 slot) -> ICenterLogicModule* { return slot == SCM_CROSSSVR ? new SGCrossSvr : nullptr; });
        core = std::make_unique<SCenterCore>(0, nullptr);
        SSetCenterModuleFactory(nullptr);
        link = static_cast<SGCrossSvr*>(core->GetModuleMgr().GetModule(SCM_CROSSSVR));
        env = SCreateScriptEnv(name, 1);
        zip = SCreateMiniLzoCompressor();
        link->SetScriptEnv(env);
        link->SetCompressor(zip);
        link->SetClock(Now);
    }
    ~SServer() {
        link->Unit();
        core.reset();
        if (env) env->Release();
        if (zip) zip->Release();
    }
    u32 Open() {
        if (!env || !tolua_orv_center_all_open(env->GetState()) || !mgr.InitPool(4)) return 0;
        return env->PushVal(SSCRIPTOBJARG{&mgr, "SCLeagueMgr"}) && env->SetGlobal("CLeagueMgr") ? 1 : 0;
    }
    // Runs fn as this server's center: its link, its registry, its server id.
    template <class F>
    void As(F fn) {
        SCurRunnerCoreScope scope(core.get(), 0);
        SSetLeagueRegistry(&mgr);
        SSetCrossSvrId(id, 1);
        fn();
    }
    static u32 Now() { return 1000; }

    i32 id = 0;
    std::unique_ptr<SCenterCore> core;
    SGCrossSvr* link = nullptr;
    IScriptEnv* env = nullptr;
    ICompressor* zip = nullptr;
    SCLeagueMgr mgr;
};

class LeagueWarCross : public LeagueWarRegistry {
protected:
    void SetUp() override {
        LeagueWarRegistry::SetUp();
        if (HasFatalFailure()) return;
        host.id = kHostId;
        a.id = kChildA;
        b.id = kChildB;
        for (SServer* s : {&host, &a, &b}) ASSERT_EQ(s->Open(), 1u);
        host.mgr.GetActivity().SetOutlet(&twoChildren);
        u16 port = 0;
        for (int attempt = 0; attempt < 5 && !port; ++attempt) {
            const u16 p = nettest::FreePort();
            SCrossCfg c;
            c.svrType = 1;
            c.svrId = kHostId;
            c.warSvrId = kHostId;
            std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
            c.warGatePort = p;
            c.hostCnt = 2;
            c.nodes[0].svrId = kChildA;
            c.nodes[1].svrId = kChildB;
            for (auto& n : c.nodes) std::snprintf(n.svrIp, sizeof n.svrIp, "127.0.0.1");
            host.link->UseCfg(c);
            if (host.link->Init()) port = p;
            else host.link->Unit();
        }
        ASSERT_NE(port, 0);
        for (SServer* s : {&a, &b}) {
            SCrossCfg c;
            c.svrType = 0;
            c.svrId = s->id;
            c.warSvrId = kHostId;
            std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
            c.warGatePort = port;
            s->link->UseCfg(c);
            ASSERT_EQ(s->link->Init(), 1u);
        }
        ASSERT_TRUE(Pump([&] {
            return host.link->IsChildConnected(0) && host.link->IsChildConnected(1) && a.link->IsParentConnected() &&
                   b.link->IsParentConnected();
        }));
    }
    void TearDown() override {
        host.mgr.GetActivity().SetOutlet(nullptr);
        SSetCrossSvrId(0, 0);
        LeagueWarRegistry::TearDown();
    }
    // Every server's link breathes as its own center until pred holds.
    template <class P>
    bool Pump(P pred) {
        return nettest::WaitFor(
            [&] {
                for (SServer* s : {&host, &a, &b}) s->As([&] { s->link->Breathe(); });
                return pred();
            },
            10000);
    }
    // The script text as server s's center; 1 when it ran.
    u32 Run(SServer& s, const std::string& text) {
        u32 ok = 0;
        s.As([&] { ok = s.env->DoString(text.c_str()); });
        return ok;
    }

    STwoChildren twoChildren;
    SServer host{"Host"}, a{"ChildA"}, b{"ChildB"};
};

TEST_F(LeagueWarCross, AChildsSignupReachesTheHostEveryChildHearsTheResultAndARefusalGivesTheMoneyBack) {
    Fake(1, "Ann");
    SSetUnixTimeStamp(1000);
    SCLeagueObj* lg = nullptr;
    a.As([&] {
        lg = a.mgr.RequireLeague(SLUUID("lg-cross"), "Cross", 1, 5, 0, nullptr, 0);
        ASSERT_NE(lg, nullptr);
        a.mgr.RegisterLeague(SLUUID("lg-cross"), lg);
    });
    ASSERT_NE(lg, nullptr);
    lg->SetUnaryAttr(league_unary_coffers, 3);
    lg->SetUnaryAttr(league_unary_gold, 900);
    SSetUnixTimeStamp(1100);

    // The leader's sign-up: the gold leaves at once, the host records it, and both children keep a copy.
    a.As([&] { a.mgr.RspSignWar(1, "Cross", 500, 0); });
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 400);
    EXPECT_EQ(lg->GetWarSignupMoney(), 500);
    ASSERT_TRUE(Pump([&] { return b.mgr.GetActivity().HaveSignupWar("Cross") == 1; }));
    ASSERT_TRUE(Pump([&] { return a.mgr.GetActivity().HaveSignupWar("Cross") == 1; }));
    ASSERT_EQ(host.mgr.GetActivity().GetSignups().size(), 1u);
    EXPECT_EQ(host.mgr.GetActivity().GetSignups()[0].gold, 500u);
    EXPECT_EQ(host.mgr.GetActivity().GetSignups()[0].svrId, static_cast<u32>(kChildA));
    EXPECT_EQ(a.mgr.GetActivity().GetSignups()[0].gold, 500u);
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 400) << "an accepted sign-up keeps the gold taken";

    // A second first sign-up is refused by the host (95): the child gives the 200 back, by adding it.
    lg->SetUnaryAttr(league_unary_gold, 450);
    a.As([&] { a.mgr.RspSignWar(1, "Cross", 200, 0); });
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 250);
    EXPECT_EQ(lg->GetWarSignupMoney(), 700);
    ASSERT_TRUE(Pump([&] { return lg->GetUnaryAttr(league_unary_gold) == 450; }));
    EXPECT_EQ(lg->GetWarSignupMoney(), 500);
    EXPECT_EQ(host.mgr.GetActivity().GetSignups()[0].gold, 500u);

    // The host's refund of the season's sign-up money adds it to the gold the league has now.
    lg->SetUnaryAttr(league_unary_gold, 30);
    host.As([&] {
        EXPECT_EQ(SCrossCallChild(0, "CLeagueMgr:ReturnWarSignupMoney", "lg-cross", static_cast<i32>(500)), 1);
    });
    ASSERT_TRUE(Pump([&] { return lg->GetUnaryAttr(league_unary_gold) == 530; }));
    EXPECT_EQ(lg->GetWarSignupMoney(), 0);
    SSetUnixTimeStamp(0);
}

// On a child the host's calls count only when they come from the host: the same calls made on the child
// itself refund, clear and record nothing.
TEST_F(LeagueWarCross, AChildRefusesTheHostsCallsThatDoNotComeFromItsHost) {
    SCLeagueObj* lg = nullptr;
    a.As([&] {
        lg = a.mgr.RequireLeague(SLUUID("lg-own"), "Own", 1, 5, 0, nullptr, 0);
        ASSERT_NE(lg, nullptr);
        a.mgr.RegisterLeague(SLUUID("lg-own"), lg);
    });
    ASSERT_NE(lg, nullptr);
    lg->SetUnaryAttr(league_unary_coffers, 3);
    lg->SetUnaryAttr(league_unary_gold, 100);
    lg->SetWarSignupMoney(300);
    a.As([&] {
        a.mgr.ReturnWarSignupMoney("lg-own", 300);
        a.mgr.ClearWarSignupMoney("lg-own");
        a.mgr.ProcRecvWarSignup("lg-own", "Own", 300, 0, "Ann", 0, 0);
        a.mgr.WarRewardLeague("Own", 1, 0, 0, 0);
    });
    EXPECT_EQ(lg->GetUnaryAttr(league_unary_gold), 100);
    EXPECT_EQ(lg->GetWarSignupMoney(), 300);
    EXPECT_EQ(a.mgr.GetActivity().HaveSignupWar("Own"), 0u);
    // The host's own refund reaches it.
    host.As([&] {
        EXPECT_EQ(SCrossCallChild(0, "CLeagueMgr:ReturnWarSignupMoney", "lg-own", static_cast<i32>(300)), 1);
    });
    ASSERT_TRUE(Pump([&] { return lg->GetUnaryAttr(league_unary_gold) == 400; }));
    EXPECT_EQ(lg->GetWarSignupMoney(), 0);
}

TEST_F(LeagueWarCross, AChildNamingAnotherChildInASignupChangesNothing) {
    SSetUnixTimeStamp(1100);
    // Child B names child A's id on its own link; its own sign-up, sent after it, shows the host has read it.
    b.As([&] {
        EXPECT_EQ(SCrossCallParent("CLeagueMgr:RemoteRspSignWar", static_cast<u32>(kChildA), "Forged", "lg-forged",
                                   static_cast<i32>(10), static_cast<i32>(0), "Ann", static_cast<u32>(0)),
                  1);
        EXPECT_EQ(SCrossCallParent("CLeagueMgr:RemoteRspSignWar", static_cast<u32>(kChildB), "Own", "lg-own",
                                   static_cast<i32>(10), static_cast<i32>(0), "Bob", static_cast<u32>(0)),
                  1);
    });
    ASSERT_TRUE(Pump([&] { return host.mgr.GetActivity().HaveSignupWar("Own") == 1; }));
    ASSERT_TRUE(Pump([&] { return a.mgr.GetActivity().HaveSignupWar("Own") == 1; }));
    EXPECT_EQ(host.mgr.GetActivity().HaveSignupWar("Forged"), 0u);
    EXPECT_EQ(a.mgr.GetActivity().HaveSignupWar("Forged"), 0u);
    EXPECT_EQ(host.mgr.GetActivity().GetSignups().size(), 1u);
    EXPECT_EQ(host.mgr.GetActivity().GetSignups()[0].svrId, static_cast<u32>(kChildB));
    SSetUnixTimeStamp(0);
}

i64 g_joinClock = 0;
i64 JoinClock() { return g_joinClock; }

TEST_F(LeagueWarCross, AChildMembersWarMapRequestIsAnsweredByTheHostWithTheEntryScriptForHimOnHisServerOnly) {
    orvtest::FakePlayer* ann = Fake(1, "Ann");
    a.As([&] {
        SCLeagueObj* lg = a.mgr.RequireLeague(SLUUID("lg-field"), "Field", 1, 5, 0, nullptr, 0);
        ASSERT_NE(lg, nullptr);
        a.mgr.RegisterLeague(SLUUID("lg-field"), lg);
    });
    g_joinClock = 1000;
    SCPlayerLeague::SetClock(JoinClock);
    SLeaguePartOf(ann)->AttachLeague("lg-field", 0, 1);
    SCPlayerLeague::SetClock(nullptr);
    SSetUnixTimeStamp(1100);
    // The host's season pairs the league with a foe on war map 77.
    SLeagueActivity& war = host.mgr.GetActivity();
    war.DoAddWarLg("Field", "lg-field", 0, 0, 0, kChildA);
    war.DoAddWarLg("Foe", "lg-foe", 0, 4, 0, kChildB);
    war.DoRandomAgainst();
    war.DoArrangeWarLgAgainst(0, 0);
    war.DoCreateWarMap();
    for (SServer* s : {&a, &b})
        ASSERT_EQ(Run(*s, "CPlayerMgr = {} function CPlayerMgr:PlayerExc(name, text) ran = name .. ' ' .. text end"), 1u);

    a.As([&] { a.mgr.RspToWarMap(1); });
    EXPECT_TRUE(Pump([&] { return Run(a, "assert(ran == 'Ann ActivityEnv:OnPlyEnterRemoteLgWar(Me,324,77,1)')") == 1; }));
    EXPECT_EQ(Run(b, "assert(ran == nil)"), 1u) << "the other child runs nothing";
    EXPECT_TRUE(ann->scripts.empty()) << "a child's own season does not send him";
    SSetUnixTimeStamp(0);
}

}  // namespace
