// The league war season across two linked servers in one process: the host pushes its record over the real
// link and the child's copy loads it, and the war's named calls run only in their own direction.
#include <gtest/gtest.h>

#include <string>

#include "center/login/cross_svr.h"
#include "center/society/leagueactivity.h"
#include "compress/mlzocompressor.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "tests/net/net_test_util.h"

namespace {

u32 g_now = 1000;
u32 FakeNow() { return g_now; }
SLeagueActivity* g_childWar = nullptr;
void ToChildSeason(const u8* data, u32 len) {
    if (g_childWar) g_childWar->LoadFromBuff(data, static_cast<int>(len));
}

// The host's season: its pushes go out on the parent link.
class SHostOutlet final : public SLeagueWarServerOutlet {
public:
    explicit SHostOutlet(SGCrossSvr& link) : m_link(link) {}
    u32 Role() override { return 1; }
    u32 SaveRecord(const u8*, u32) override { return 1; }
    i32 SendToChild(i32 child, const u8* msg, u32 len) override {
        return m_link.SendMsgToChildSvr(child, const_cast<u8*>(msg), static_cast<i32>(len));
    }
    i32 ChildCount() override { return 2; }

private:
    SGCrossSvr& m_link;
};
class SChildOutlet final : public SLeagueWarServerOutlet {
public:
    u32 Role() override { return 2; }
};

// It only lends the season its compressor: no center modules are found through it.
class SBareCore final : public SServerCore {
public:
    SBareCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

TEST(LeagueWarLinks, AChildLoadsTheStateItsHostPushesAndWarCallsRunOnlyTheirWay) {
    SBareCore core;
    core.SetCompressor(SCreateMiniLzoCompressor());
    SCurRunnerCoreScope scope(&core, 0);
    SGCrossSvr parent, child;
    u16 port = 0;
    for (int attempt = 0; attempt < 5 && !port; ++attempt) {
        const u16 p = nettest::FreePort();
        SCrossCfg c;
        c.svrType = 1;
        c.svrId = 100;
        c.warSvrId = 100;
        std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
        c.warGatePort = p;
        c.hostCnt = 2;
        c.nodes[1].svrId = 8;
        std::snprintf(c.nodes[1].svrIp, sizeof c.nodes[1].svrIp, "127.0.0.1");
        parent.UseCfg(c);
        parent.SetClock(FakeNow);
        if (parent.Init()) port = p;
        else parent.Unit();
    }
    ASSERT_NE(port, 0);
    SCrossCfg c;
    c.svrType = 0;
    c.svrId = 8;
    c.warSvrId = 100;
    std::snprintf(c.warSvrIp, sizeof c.warSvrIp, "127.0.0.1");
    c.warGatePort = port;
    child.UseCfg(c);
    child.SetClock(FakeNow);
    child.SetLgWarSink(ToChildSeason);
    ASSERT_EQ(child.Init(), 1u);
    auto both = [&](auto pred) {
        return nettest::WaitFor(
            [&] {
                parent.Breathe();
                child.Breathe();
                return pred();
            },
            5000);
    };
    ASSERT_TRUE(both([&] { return parent.IsChildConnected(1) == 1 && child.IsParentConnected() == 1; }));

    SHostOutlet hostOut(parent);
    SChildOutlet childOut;
    SLeagueActivity host, copy;
    host.SetOutlet(&hostOut);
    copy.SetOutlet(&childOut);
    g_childWar = &copy;
    host.SetLoaded(1);
    // A full level table and ten sign-ups in the sign-up state.
    for (u32 i = 0; i < 64; ++i) {
        const std::string n = "League" + std::to_string(i), id = "id-league-" + std::to_string(i);
        ASSERT_EQ(host.DoAddWarLg(n.c_str(), id.c_str(), i / 8, i % 8, 1000 + i, 8), 1u);
    }
    host.DoRandomAgainst();
    host.SetWarState(2, 3);
    host.MarkSaveWarDataFlag(1, 0);
    ASSERT_EQ(host.DoSaveWarData(), 1u);
    host.DoSyncWarData(-1, 0);
    ASSERT_TRUE(both([&] { return copy.GetRanked().size() == 64; }));
    EXPECT_EQ(copy.GetWarState(), 2u);
    ASSERT_NE(copy.FindRanked("League63"), nullptr);
    EXPECT_EQ(copy.FindRanked("League63")->score, 1063u);
    EXPECT_STREQ(copy.GetLevel(7).slots[7], "League63");

    // The settlements come down, the requests go up; each is refused the other way.
    IScriptEnv* envs[2] = {SCreateScriptEnv("Host", 1), SCreateScriptEnv("Child", 1)};
    for (IScriptEnv* e : envs) {
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->DoString("CLeagueMgr = {} function CLeagueMgr:WarRewardLeague(v) rewarded = v end "
                              "function CLeagueMgr:RemoteRspSignWar(v) signed = v end "
                              "CPlayerMgr = {} function CPlayerMgr:PlayerExc(v) ran = v end"),
                  1u);
    }
    parent.SetScriptEnv(envs[0]);
    child.SetScriptEnv(envs[1]);
    u8 vals[16];
    SScriptValPacker packer(vals, sizeof vals);
    packer.PushVal(3u);
    const u32 n = static_cast<u32>(packer.GetPackedSize());
    // A host may run a script for a child's player, a child not for the host's: sent before the sign-up call, the
    // refused one has been read once the sign-up arrived.
    EXPECT_EQ(child.SendRpcToParent("CPlayerMgr:PlayerExc", vals, n), 1);
    EXPECT_EQ(child.SendRpcToParent("CLeagueMgr:WarRewardLeague", vals, n), 1);
    EXPECT_EQ(child.SendRpcToParent("CLeagueMgr:RemoteRspSignWar", vals, n), 1);
    EXPECT_EQ(parent.SendRpcToChild(1, "CLeagueMgr:RemoteRspSignWar", vals, n), 1);
    EXPECT_EQ(parent.SendRpcToChild(1, "CLeagueMgr:WarRewardLeague", vals, n), 1);
    EXPECT_EQ(parent.SendRpcToChild(1, "CPlayerMgr:PlayerExc", vals, n), 1);
    EXPECT_TRUE(both([&] { return envs[0]->DoString("assert(signed == 3)") == 1; }));
    EXPECT_TRUE(both([&] { return envs[1]->DoString("assert(rewarded == 3)") == 1; }));
    EXPECT_TRUE(both([&] { return envs[1]->DoString("assert(ran == 3)") == 1; }));
    EXPECT_EQ(envs[0]->DoString("assert(rewarded == nil)"), 1u) << "a child cannot make its host reward";
    EXPECT_EQ(envs[1]->DoString("assert(signed == nil)"), 1u);
    EXPECT_EQ(envs[0]->DoString("assert(ran == nil)"), 1u) << "a child cannot run a script on its host";

    g_childWar = nullptr;
    host.SetOutlet(nullptr);
    copy.SetOutlet(nullptr);
    parent.Unit();
    child.Unit();
    for (IScriptEnv* e : envs) e->Release();
}

}  // namespace
