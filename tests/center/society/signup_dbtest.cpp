// Activity sign-ups on the center: joining, leaving and closing projects with the TaskEnv hooks a test script
// sets, the answers each player's world gets, hooks that close projects or let players go while the module
// walks them, and the cross-server half in both roles over a recording link.
#include "center/society/center_signupmgr.h"
#include "center/society/center_society_modules.h"
#include "tests/center/society/team_fixture.h"

namespace {

using namespace teamtest;

// The center's cross-server link as a recorder: the messages sent to each child and to the parent, and the
// server ids its children serve (server 100 + i on link i).
class RecordingLink final : public ICenterLogicModule, public ICrossSvrLink {
public:
    void Breathe() override {}
    i32 SendMsgToChildSvr(i32 child, u8* msg, i32 len) override {
        toChild[child].emplace_back(reinterpret_cast<const char*>(msg), static_cast<size_t>(len));
        return 1;
    }
    i32 SendMsgToParentSvr(u8* msg, i32 len) override {
        if (!parentUp) return 0;
        toParent.emplace_back(reinterpret_cast<const char*>(msg), static_cast<size_t>(len));
        return 1;
    }
    i32 FindValidChildSvr(u32 svrId) const override { return svrId >= 100 && svrId < 104 ? static_cast<i32>(svrId - 100) : -1; }
    void Clear() {
        toChild.clear();
        toParent.clear();
    }
    std::map<i32, std::vector<std::string>> toChild;
    std::vector<std::string> toParent;
    bool parentUp = true;
};

template <class... A>
std::string CrossBytes(const char* name, A... args) {
    u8 buf[2048];
    const u32 n = SBuildCrossCall(SWS2GRPCPackHeader, buf, sizeof buf, name, args...);
    return std::string(reinterpret_cast<const char*>(buf), n);
}

class Signups : public TeamCenter {
protected:
    IRunnerCore* CenterCore() override {
        IRunnerCore* core = TeamCenter::CenterCore();
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_CROSSSVR) return new RecordingLink;
            return SocietyCenterModule(slot, {SCM_SIGNUP, SCM_REMOTESIGNUP});
        });
        return core;
    }
    void SetUp() override {
        TeamCenter::SetUp();
        if (HasFatalFailure()) return;
        OnCenter([&] {
            ASSERT_TRUE(Mgr_()->Init());
            // The record pool's size comes from the start-up file the real server reads; here it is set by hand.
            ASSERT_TRUE(Remote()->GetRecords().Init(16));
            ASSERT_TRUE(SPublishScriptGlobal(Remote(), "SRemoteCenterSignupMgr", "CCrossSignupMgr"));
            // The hooks log what they are called with; players and records go by the names the test gives them.
            ASSERT_TRUE(Run("Log = {} Names = {} Accept = 1\n"
                            "function Named(x, n) Names[x] = n end\n"
                            "local function put(s) Log[#Log + 1] = s end\n"
                            "function N(x) return Names[x] or (x and x.Name) or '?' end\n"
                            "TaskEnv = {}\n"
                            "function TaskEnv:OnSignupAdd(id, proj, p) put('add ' .. id .. ' ' .. N(p)) return Accept end\n"
                            "function TaskEnv:OnSignupDel(id, proj, p) put('del ' .. id .. ' ' .. N(p)) end\n"
                            "function TaskEnv:OnSignupStop(id, proj) put('stop ' .. id .. ' ' .. proj:GetCnt()) end\n"
                            "function TaskEnv:OnSignupTick(id, proj) put('tick ' .. id) end\n"
                            "function TaskEnv:OnRemoteSignupAdd(id, proj, r) put('radd ' .. id .. ' ' .. N(r)) return Accept end\n"
                            "function TaskEnv:OnRemoteSignupDel(id, proj, r) put('rdel ' .. id .. ' ' .. N(r)) end\n"
                            "function TaskEnv:OnRemoteSignupStop(id, proj) put('rstop ' .. id .. ' ' .. proj:GetCnt()) end\n"
                            "function Taken() local t = table.concat(Log, ', ') Log = {} return t end\n"));
        });
    }
    void TearDown() override {
        if (cc) OnCenter([&] {
                Mgr_()->Unit();
                Remote()->Unit();
            });
        TeamCenter::TearDown();
    }
    SCenterSignupMgr* Mgr_() { return static_cast<SCenterSignupMgr*>(cc->GetModuleMgr().GetModule(SCM_SIGNUP)); }
    SRemoteCenterSignupMgr* Remote() {
        return static_cast<SRemoteCenterSignupMgr*>(cc->GetModuleMgr().GetModule(SCM_REMOTESIGNUP));
    }
    RecordingLink* Link() { return dynamic_cast<RecordingLink*>(cc->GetModuleMgr().GetModule(SCM_CROSSSVR)); }
    bool Run(const std::string& text) { return cc->GetScriptEnv()->DoString(text.c_str()) != 0; }
    // A stand-in player that the hooks know by its name.
    FakePlayer* Named(u32 id, const char* name) {
        FakePlayer* p = Fake(id, name);
        OnCenter([&] {
            IScriptEnv* env = cc->GetScriptEnv();
            SScriptCallHelper call(env, "Named", 0);
            ASSERT_TRUE(call.IsReady());
            env->PushVal(SSCRIPTOBJARG{static_cast<ICPlayer*>(p), "SCPlayer"});
            env->PushVal(name);
            ASSERT_TRUE(call.DoCall());
        });
        return p;
    }
    // The hook calls logged since the last look.
    std::string Hooks() {
        std::string out;
        OnCenter([&] {
            IScriptEnv* env = cc->GetScriptEnv();
            SScriptCallHelper call(env, "Taken", 0);
            if (call.DoCall() && call.GetResultNum() > 0) env->ToVal(call.ResultIdx2StackIdx(0), out);
        });
        return out;
    }
    SCPlayerSignuper& Of(FakePlayer* p) { return SCPlayerSociety::Of(p)->GetSignuper(); }
    static std::string Sig(FakePlayer* p, u32 id) { return CallBytes("WSignupMgr:RspSig", p->GetPlayerId(), id); }
    static std::string Quit(FakePlayer* p, u32 done, i32 reason) {
        return CallBytes("WSignupMgr:RspQuit", p->GetPlayerId(), done, reason);
    }
    // What the player's world got from the sign-up modules, and forgets it.
    std::vector<std::string> Answers(FakePlayer* p) {
        std::vector<std::string> out;
        for (const std::string& m : p->sent)
            if (CallName(m) == "WSignupMgr:RspSig" || CallName(m) == "WSignupMgr:RspQuit") out.push_back(m);
        p->Clear();
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(Signups, JoinsAreAnsweredAndRefusalsLeaveTheSignuperAsItWas) {
    FakePlayer* a = Named(1, "Ann");
    FakePlayer* b = Named(2, "Bob");
    OnCenter([&] {
        EXPECT_EQ(Mgr_()->CreateSignup(7), 1u);
        EXPECT_EQ(Mgr_()->CreateSignup(7), 0u);
        EXPECT_EQ(Of(a).GetCurSignupWaitTime(), 0u);
        Mgr_()->ReqSup(1, 7, 11, 12);
    });
    EXPECT_EQ(Answers(a), Strings{Sig(a, 7)});
    EXPECT_EQ(Hooks(), "add 7 Ann");
    EXPECT_EQ(Of(a).GetCurSignup(), 7u);
    EXPECT_EQ(Of(a).GetCurSignupParam(0), 11u);
    EXPECT_EQ(Of(a).GetCurSignupParam(1), 12u);
    EXPECT_EQ(Of(a).GetCurSignupParam(2), 0u);
    EXPECT_EQ(a->GetSociety()->GetSignupParam(-1), 0u);

    // A second join, a join for a project that does not exist, and one while signed up on the cross server are
    // refused without a hook; an unknown player gets nothing.
    OnCenter([&] {
        EXPECT_EQ(Mgr_()->CreateSignup(8), 1u);
        Mgr_()->ReqSup(1, 8, 1, 1);
        Mgr_()->ReqSup(2, 9, 1, 1);
        Of(b).RemoteSignup();
        Mgr_()->ReqSup(2, 7, 1, 1);
        Of(b).QuitRemote();
        Mgr_()->ReqSup(99, 7, 0, 0);
    });
    EXPECT_EQ(Answers(a), Strings{Sig(a, 0)});
    EXPECT_EQ(Answers(b), (Strings{Sig(b, 0), Sig(b, 0)}));
    EXPECT_EQ(Hooks(), "");
    EXPECT_EQ(Of(a).GetCurSignup(), 7u);
    EXPECT_EQ(Of(a).GetCurSignupParam(0), 11u);
    EXPECT_EQ(Of(b).GetCurSignup(), 0u);

    // A hook that answers 0 leaves the player out with nothing kept.
    OnCenter([&] {
        ASSERT_TRUE(Run("Accept = 0"));
        Mgr_()->ReqSup(2, 7, 5, 6);
        EXPECT_EQ(Mgr_()->FindSignup(7)->GetCnt(), 1u);
    });
    EXPECT_EQ(Answers(b), Strings{Sig(b, 0)});
    EXPECT_EQ(Hooks(), "add 7 Bob");
    EXPECT_EQ(Of(b).GetCurSignup(), 0u);
    EXPECT_EQ(Of(b).GetCurSignupParam(0), 0u);
    EXPECT_EQ(Of(b).GetCurSignupWaitTime(), 0u);

    // Leaving: without a sign-up the answer is RspSig 0; with one the hook runs and RspQuit says done.
    OnCenter([&] {
        Mgr_()->ReqQuit(2);
        Mgr_()->ReqQuit(1);
    });
    EXPECT_EQ(Answers(b), Strings{Sig(b, 0)});
    EXPECT_EQ(Answers(a), Strings{Quit(a, 1, 0)});
    EXPECT_EQ(Hooks(), "del 7 Ann");
    EXPECT_EQ(Of(a).GetCurSignup(), 0u);
    EXPECT_EQ(Of(a).GetCurSignupParam(0), 0u);
    EXPECT_EQ(Of(a).GetCurSignupWaitTime(), 0u);

    // And the player who left joins again.
    OnCenter([&] {
        ASSERT_TRUE(Run("Accept = 3"));
        Mgr_()->ReqSup(1, 7, 0, 0);
    });
    EXPECT_EQ(Answers(a), Strings{Sig(a, 7)});
    EXPECT_EQ(Hooks(), "add 7 Ann");
}

TEST_F(Signups, ClosingAProjectStopsItOnceAndLetsEveryPlayerGoInJoinOrder) {
    FakePlayer* p[3] = {Named(1, "Ann"), Named(2, "Bob"), Named(3, "Cid")};
    OnCenter([&] {
        Mgr_()->CreateSignup(5);
        for (u32 id : {3u, 1u, 2u}) Mgr_()->ReqSup(id, 5, 0, 0);
    });
    EXPECT_EQ(Hooks(), "add 5 Cid, add 5 Ann, add 5 Bob");
    for (FakePlayer* x : p) x->Clear();
    OnCenter([&] {
        Mgr_()->DestroySignup(5);
        EXPECT_EQ(Mgr_()->FindSignup(5), nullptr);
        Mgr_()->DestroySignup(5);
    });
    EXPECT_EQ(Hooks(), "stop 5 3, del 5 Cid, del 5 Ann, del 5 Bob");
    for (FakePlayer* x : p) {
        EXPECT_EQ(Answers(x), Strings{Quit(x, 1, 2)});
        EXPECT_EQ(Of(x).GetCurSignup(), 0u);
    }
    // A logout leaves with reason 0; a script's QuitSignup passes its own reason.
    OnCenter([&] {
        Mgr_()->CreateSignup(5);
        Mgr_()->ReqSup(1, 5, 0, 0);
        Mgr_()->ReqSup(2, 5, 0, 0);
        p[0]->Clear();
        p[1]->Clear();
        ASSERT_TRUE(Run("Log = {}"));
        SCPlayerSociety::Of(p[0])->PreOffline();
        ASSERT_TRUE(Run("local pr = CSignupMgr:FindSignup(5) pr:BeginIt() CSignupMgr:QuitSignup(pr:NextIt(), 9)"));
    });
    EXPECT_EQ(Hooks(), "del 5 Ann, del 5 Bob");
    EXPECT_EQ(Answers(p[0]), Strings{Quit(p[0], 1, 0)});
    EXPECT_EQ(Answers(p[1]), Strings{Quit(p[1], 1, 9)});
}

TEST_F(Signups, HooksMayCloseProjectsAndLetPlayersGoWhileTheModuleWalksThem) {
    FakePlayer* a = Named(1, "Ann");
    FakePlayer* b = Named(2, "Bob");
    FakePlayer* c = Named(3, "Cid");
    // The tick of project 1 closes itself and project 2; project 3 still ticks, and every project ticks with or
    // without players.
    OnCenter([&] {
        for (u32 id : {1u, 2u, 3u}) Mgr_()->CreateSignup(id);
        Mgr_()->ReqSup(1, 2, 0, 0);
        a->Clear();
        ASSERT_TRUE(Run("local tick = TaskEnv.OnSignupTick\n"
                        "function TaskEnv:OnSignupTick(id, proj)\n"
                        "  tick(self, id, proj)\n"
                        "  if id == 1 then CSignupMgr:DestroySignup(1) CSignupMgr:DestroySignup(2) end\n"
                        "end"));
        ASSERT_TRUE(Run("Log = {}"));
        Mgr_()->Breathe();
    });
    EXPECT_EQ(Hooks(), "tick 1, stop 1 0, stop 2 1, del 2 Ann, tick 3");
    EXPECT_EQ(Answers(a), Strings{Quit(a, 1, 2)});
    OnCenter([&] {
        Mgr_()->Breathe();
        ASSERT_TRUE(Run("TaskEnv.OnSignupTick = nil"));
    });
    EXPECT_EQ(Hooks(), "tick 3");

    // While project 3 closes, the leave hook of its first player lets the third one go and closes it again; a
    // script walking the list skips who is gone.
    OnCenter([&] {
        for (u32 id : {1u, 2u, 3u}) Mgr_()->ReqSup(id, 3, 0, 0);
        ASSERT_TRUE(Run("local del = TaskEnv.OnSignupDel\n"
                        "function TaskEnv:OnSignupDel(id, proj, p)\n"
                        "  del(self, id, proj, p)\n"
                        "  if id ~= 3 or N(p) ~= 'Ann' then return end\n"
                        "  proj:BeginIt() proj:NextIt() local second = proj:NextIt() local third = proj:NextIt()\n"
                        "  CSignupMgr:QuitSignup(third, 4) CSignupMgr:DestroySignup(3)\n"
                        "  proj:BeginIt() proj:NextIt() proj:NextIt() Log[#Log + 1] = 'next ' .. N(proj:NextIt())\n"
                        "end"));
        ASSERT_TRUE(Run("Log = {}"));
        for (FakePlayer* x : {a, b, c}) x->Clear();
        Mgr_()->DestroySignup(3);
        EXPECT_EQ(Mgr_()->FindSignup(3), nullptr);
    });
    EXPECT_EQ(Hooks(), "stop 3 3, del 3 Ann, del 3 Cid, next ?, del 3 Bob");
    EXPECT_EQ(Answers(a), Strings{Quit(a, 1, 2)});
    EXPECT_EQ(Answers(b), Strings{Quit(b, 1, 2)});
    EXPECT_EQ(Answers(c), Strings{Quit(c, 1, 4)});

    // A joining hook that closes its project: the player heard the close and is refused, nothing is kept.
    OnCenter([&] {
        Mgr_()->CreateSignup(4);
        ASSERT_TRUE(Run("local add = TaskEnv.OnSignupAdd\n"
                        "function TaskEnv:OnSignupAdd(id, proj, p) add(self, id, proj, p) CSignupMgr:DestroySignup(id) return 1 end"));
        ASSERT_TRUE(Run("Log = {}"));
        Mgr_()->ReqSup(1, 4, 0, 0);
        EXPECT_EQ(Mgr_()->FindSignup(4), nullptr);
        EXPECT_EQ(Mgr_()->CreateSignup(4), 1u);
    });
    EXPECT_EQ(Hooks(), "add 4 Ann, stop 4 1, del 4 Ann");
    EXPECT_EQ(Answers(a), (Strings{Quit(a, 1, 2), Sig(a, 0)}));
    EXPECT_EQ(Of(a).GetCurSignup(), 0u);
}

TEST_F(Signups, ProjectValuesAndTheScriptSurface) {
    FakePlayer* a = Named(1, "Ann");
    OnCenter([&] {
        ASSERT_TRUE(Run("assert(CSignupMgr:CreateSignup(6) == 1)\n"
                        "local p = CSignupMgr:FindSignup(6)\n"
                        "assert(CSignupMgr:FindSignup(60) == nil)\n"
                        "p:SetIntVal(3, -5) p:SetIntVal(4, 9) p:SetIntVal(-1, 9)\n"
                        "assert(p:GetIntVal(3) == -5 and p:GetIntVal(4) == 0 and p:GetIntVal(-1) == 0)\n"
                        "assert(p:GetCnt() == 0 and p:NextIt() == nil)"));
        Mgr_()->ReqSup(1, 6, 40, 41);
        ASSERT_TRUE(Run("local p = CSignupMgr:FindSignup(6) p:BeginIt() local s = p:NextIt():GetSignuper()\n"
                        "assert(s:GetCurSignupParam(1) == 41 and s:GetCurSignupParam(2) == 0)\n"
                        "s:SetCurSignupParam(0, 4000000000) assert(s:GetCurSignupParam(0) == 4000000000)"));
    });
    EXPECT_EQ(Of(a).GetCurSignupParam(0), 4000000000u);
}

// ---- cross-server sign-ups ----

TEST_F(Signups, AChildForwardsItsPlayersAndRelaysTheParentsAnswers) {
    FakePlayer* a = Named(1, "Ann");
    FakePlayer* b = Named(2, "Bob");
    a->GetShrData().ChgWorldShrIData(SPSW_RANK_SCORE, 321);
    OnCenter([&] {
        Remote()->ReqSup(1, 30, 4, 5);
        // With a local sign-up nothing goes to the parent.
        Mgr_()->CreateSignup(7);
        Mgr_()->ReqSup(2, 7, 0, 0);
        b->Clear();
        Remote()->ReqSup(2, 30, 0, 0);
        Remote()->ReqSup(99, 30, 0, 0);
    });
    const u32 self = static_cast<u32>(SGetSvrId());
    u8 buf[512];
    const u32 n = SBuildCrossCall(SG2WSRPCPackHeader, buf, sizeof buf, "CCrossSignupMgr:RspSup", "Ann", self, 10, 321,
                                  30u, 4u, 5u, "");
    EXPECT_EQ(Link()->toParent, Strings{std::string(reinterpret_cast<const char*>(buf), n)});
    EXPECT_TRUE(Answers(a).empty());
    EXPECT_EQ(Answers(b), Strings{Sig(b, 0)});

    // The parent's answers set and clear the remote flag; a signed-up player that logs out tells the parent.
    Link()->Clear();
    OnCenter([&] {
        ASSERT_TRUE(Run("CCrossSignupMgr:RspSig('Ann', 30) CCrossSignupMgr:RspSig('Nobody', 30)"));
        EXPECT_EQ(Of(a).IsRemoteSignuping(), 1u);
        Mgr_()->ReqSup(1, 7, 0, 0);
        ASSERT_TRUE(Run("CCrossSignupMgr:RspQuit('Ann', 0, 0)"));
        EXPECT_EQ(Of(a).IsRemoteSignuping(), 1u);
        SCPlayerSociety::Of(a)->PreOffline();
    });
    EXPECT_EQ(Answers(a), (Strings{Sig(a, 30), Sig(a, 0), Quit(a, 0, 0)}));
    ASSERT_EQ(Link()->toParent.size(), 1u);
    const u32 m = SBuildCrossCall(SG2WSRPCPackHeader, buf, sizeof buf, "CCrossSignupMgr:OnPlayerOffline", "Ann");
    EXPECT_EQ(Link()->toParent[0], std::string(reinterpret_cast<const char*>(buf), m));

    // The parent link lost: every remotely signed-up player's world hears reason 2.
    OnCenter([&] {
        ASSERT_TRUE(Run("CCrossSignupMgr:RspSig('Ann', 31)"));
        a->GetSociety()->QuitRemoteSignup();
        EXPECT_EQ(Of(a).IsRemoteSignuping(), 0u);
        // A leave request the parent cannot get is answered at once.
        Link()->parentUp = false;
        Remote()->ReqQuit(1);
    });
    EXPECT_EQ(Answers(a), (Strings{Sig(a, 31), Quit(a, 1, 2), Quit(a, 0, 0)}));
}

TEST_F(Signups, TheParentKeepsRecordsOfTheLinkTheyCameOnAndDropsThemWithIt) {
    auto sup = [&](i32 link, const char* name, u32 svr, u32 id) {
        SCrossCallChildScope scope(link);
        Remote()->RspSup(name, svr, 20, 500, id, 1, 2, "team");
    };
    OnCenter([&] {
        Remote()->CreateSignup(40);
        Remote()->CreateSignup(41);
        sup(0, "Ann", 100, 40);
        sup(0, "Bob", 100, 41);
        sup(1, "Cid", 101, 40);
        // Claimed for another link's server, outside a link's call, a second time, or for no project.
        sup(1, "Dan", 100, 40);
        sup(-1, "Eve", 101, 40);
        sup(1, "Ann", 101, 40);
        sup(1, "Fay", 101, 49);
        EXPECT_EQ(Remote()->GetRecords().GetCount(), 3u);
        SRemotePlayerData* ann = Remote()->GetRecords().Find("Ann");
        ASSERT_NE(ann, nullptr);
        EXPECT_EQ(ann->childIndex, 0);
        EXPECT_EQ(ann->signupKept, 40u);
        EXPECT_EQ(ann->GetSignupParam(1), 2);
        ASSERT_TRUE(Run("local p = CCrossSignupMgr:FindSignup(40) p:BeginIt() local r = p:NextIt()\n"
                        "assert(r.Name == 'Ann' and r.SvrId == 100 and r.Lv == 20 and r.BattleScore == 500)\n"
                        "assert(r.ConIdx == 0 and r.SignupKey == 40 and r.TeamUUID == 'team' and p:GetCnt() == 2)"));
    });
    EXPECT_EQ(Hooks(), "radd 40 Ann, radd 41 Bob, radd 40 Cid");
    EXPECT_EQ(Link()->toChild[0], (Strings{CrossBytes("CCrossSignupMgr:RspSig", "Ann", 40u),
                                           CrossBytes("CCrossSignupMgr:RspSig", "Bob", 41u)}));
    EXPECT_EQ(Link()->toChild[1], (Strings{CrossBytes("CCrossSignupMgr:RspSig", "Cid", 40u),
                                           CrossBytes("CCrossSignupMgr:RspSig", "Fay", 0u)}));
    Link()->Clear();

    // A leave request or a logout of the same name from the other link removes nobody; the unknown name is
    // answered with done 0 and reason 2.
    OnCenter([&] {
        {
            SCrossCallChildScope scope(1);
            ASSERT_TRUE(Run("CCrossSignupMgr:RspQuit('Ann', 101) CCrossSignupMgr:OnPlayerOffline('Bob')"));
        }
        EXPECT_EQ(Remote()->GetRecords().GetCount(), 3u);
        SCrossCallChildScope scope(0);
        ASSERT_TRUE(Run("CCrossSignupMgr:RspQuit('Ann', 100)"));
    });
    EXPECT_EQ(Link()->toChild[1], Strings{CrossBytes("CCrossSignupMgr:RspQuit", "Ann", 0u, 2)});
    EXPECT_EQ(Link()->toChild[0], Strings{CrossBytes("CCrossSignupMgr:RspQuit", "Ann", 1u, 0)});
    EXPECT_EQ(Hooks(), "rdel 40 Ann");
    Link()->Clear();

    // Link 0 goes: Bob leaves with reason 2 and his record goes; Cid of link 1 keeps his place.
    OnCenter([&] {
        sup(0, "Gus", 100, 40);
        Remote()->OnChildDisconnect(0);
        EXPECT_EQ(Remote()->GetRecords().GetCount(), 1u);
        EXPECT_NE(Remote()->GetRecords().Find("Cid"), nullptr);
        EXPECT_EQ(Remote()->FindSignup(40)->GetCnt(), 1u);
    });
    EXPECT_EQ(Hooks(), "radd 40 Gus, rdel 41 Bob, rdel 40 Gus");

    // Closing a project with two players answers both with reason 2 and removes their records; a hook that
    // answers 0 leaves no record.
    OnCenter([&] {
        sup(1, "Hal", 101, 40);
        Link()->Clear();
        Remote()->DestroySignup(40);
        EXPECT_EQ(Remote()->GetRecords().GetCount(), 0u);
        ASSERT_TRUE(Run("Accept = 0"));
        sup(1, "Ivy", 101, 41);
        EXPECT_EQ(Remote()->GetRecords().GetCount(), 0u);
    });
    EXPECT_EQ(Hooks(), "radd 40 Hal, rstop 40 2, rdel 40 Cid, rdel 40 Hal, radd 41 Ivy");
    EXPECT_EQ(Link()->toChild[1], (Strings{CrossBytes("CCrossSignupMgr:RspQuit", "Cid", 1u, 2),
                                           CrossBytes("CCrossSignupMgr:RspQuit", "Hal", 1u, 2),
                                           CrossBytes("CCrossSignupMgr:RspSig", "Ivy", 0u)}));
}

}  // namespace
