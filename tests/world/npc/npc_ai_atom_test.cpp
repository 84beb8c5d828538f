// Atom operations and act chains: ends told on the next AI step, time-outs and their flags, replacement
// without an event, the act and chain limits, and a script chain that runs and then casts.
#include "ai_fight_fixture.h"

#include <cstdlib>

namespace orvtest {
namespace {

class NpcAiAtom : public AiFight {
protected:
    void SetUp() override {
        AiFight::SetUp();
        boar = Boar(1000, 1000);
        ASSERT_NE(boar, nullptr);
        ai = boar->GetAICtrl();
    }
    // One AI step: a second of the boar's frames; or of its AI alone.
    void Second() { Tick({boar}, 20); }
    void AiSecond() {
        for (int i = 0; i < 20; ++i) {
            g_aiNow += 50;
            ai->Active20FPS();
        }
    }
    std::string End(u32 id, u32 success) const {
        return "OnAtomOpEnd 4 " + Id(boar) + " " + std::to_string(id) + " " + std::to_string(success) + " " +
               std::to_string(success);
    }

    SNpc* boar = nullptr;
    SNpcAI* ai = nullptr;
};

TEST_F(NpcAiAtom, EndsDecidedAtTheStartAreToldOnTheNextStep) {
    ai->AtomRandRun(5, 0);
    EXPECT_TRUE(Log().empty()) << "not during the starting call";
    Second();
    EXPECT_EQ(Logged("OnAtomOpEnd"), (std::vector<std::string>{End(5, 1)}));
    // A start that cannot run fails the same way.
    ai->AtomDoSkill(8, 1, nullptr, 1, 1, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Log().empty());
    Second();
    EXPECT_EQ(Logged("OnAtomOpEnd"), (std::vector<std::string>{End(8, 0)}));
    EXPECT_EQ(ai->IsAtomOpRunning(), 0u);
}

TEST_F(NpcAiAtom, TurnEndsOnItsHeadingOrByItsOwnTimeOut) {
    ai->AtomTurnByAngle(1, 90);
    EXPECT_EQ(ai->GetCurAtomOp(), 1);
    EXPECT_EQ(ai->GetAtomOpLmtTime(), 3000u);
    AiSecond();
    EXPECT_EQ(Logged("OnAtomOpEnd"), (std::vector<std::string>{End(1, 1)}));
    EXPECT_NEAR(static_cast<i32>(boar->GetDir()), 16384, 2);
    // A turn still under way (the direction short of the logic direction) ends with the time-out's failure.
    ai->AtomTurnByAngle(2, 90);
    boar->SetDirOnly(20000);
    AiSecond();
    AiSecond();
    EXPECT_TRUE(Logged("OnAtomOpEnd").empty());
    AiSecond();
    AiSecond();
    EXPECT_EQ(Logged("OnAtomOpEnd"), (std::vector<std::string>{End(2, 0)}));
}

TEST_F(NpcAiAtom, ATimeOutThatAloneEndsARunGivesSuccessAfterTheArrival) {
    // The AI steps come with the first frame of each second.
    while ((static_cast<u32>(ai->GetStep()) + 1) % 20 != boar->GetID() % 20) Tick({boar}, 1);
    ai->AtomRunDist(3, 0, 200);
    ASSERT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_run));
    ai->SetAtomOpLmtTime(2000, 1, 1);
    Second();
    EXPECT_LE(std::abs(boar->GetX() - 1200), 20) << "arrived within the first second";
    Second();
    EXPECT_TRUE(Logged("OnAtomOpEnd").empty());
    Second();
    EXPECT_EQ(Logged("OnAtomOpEnd"), (std::vector<std::string>{End(3, 1)}));
    // Without the flags the arrival ends the run.
    ai->SetAtomOpLmtTime(-1, 0, 0);
    ai->AtomRunDist(4, 180, 200);
    Second();
    Second();
    EXPECT_EQ(Logged("OnAtomOpEnd"), (std::vector<std::string>{End(4, 1)}));
}

TEST_F(NpcAiAtom, ANewOperationReplacesTheRunningOneSilently) {
    ai->AtomRunDist(1, 0, 2000);
    ASSERT_EQ(ai->GetCurAtomOp(), 2);
    ai->AtomRunDist(2, 90, 100);
    for (int i = 0; i < 3; ++i) Second();
    const auto ends = Logged("OnAtomOpEnd");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].rfind("OnAtomOpEnd 4 " + Id(boar) + " 2 ", 0), 0u) << ends[0];
    // An operation with id 0 never ends by itself: only a later start, even a failing one, clears it.
    ai->AtomRunDist(0, 0, 100);
    for (int i = 0; i < 3; ++i) Second();
    EXPECT_EQ(ai->GetCurAtomOp(), 2);
    ai->AtomTurnToNpc(9, nullptr, 0, 0);
    Second();
    EXPECT_EQ(ai->GetCurAtomOp(), 0);
    EXPECT_EQ(Logged("OnAtomOpEnd"), (std::vector<std::string>{End(9, 0)}));
}

TEST_F(NpcAiAtom, ActsAndChainsWithinTheirLimits) {
    ai->BegCrtActChain(3, 0, 0);
    ai->PushOneAct(5, 2, 0, "", "", "");
    ai->PushOneAct(0, 1, 0, "", "", "");
    EXPECT_EQ(ai->GetActCount(), 0) << "wait 2 and function 0 are ignored";
    for (int i = 1; i <= 13; ++i) ai->PushOneAct(i, 1, 0, "", "", "");
    EXPECT_EQ(ai->GetActCount(), 12);
    ai->StopActChain();
    EXPECT_EQ(ai->GetActCount(), 0);
    // An empty chain ends at once with 0.
    ai->StartActChain();
    EXPECT_EQ(Logged("OnActChainEnd"), (std::vector<std::string>{"OnActChainEnd 4 " + Id(boar) + " 3 0"}));
    EXPECT_EQ(ai->IsActChainRunning(), 0u);
    // CreateActChain keeps the valid of its four acts and does not start.
    ai->CreateActChain(4, 0, 1, 1, 1, 0, 2, 3, 0, 0, 1, 0, 4, 0, 7);
    EXPECT_EQ(ai->GetActCount(), 2);
    EXPECT_EQ(ai->IsActChainRunning(), 0u);
    EXPECT_EQ(ai->GetActChainFlags(), 0x2u);
}

// The script builds the chain; act 1 runs 200 units ahead, act 2 casts skill 1 at the actor in NPC slot 0,
// each waiting for its operation.
TEST_F(NpcAiAtom, AScriptChainRunsThenCastsAndEnds) {
    SNpc* hero = Avatar(1400, 1000, 0);
    ASSERT_NE(hero, nullptr);
    ai->SetAINpcData(0, hero);
    ASSERT_EQ(env->DoString(R"(
AiRet.ExeDefFunc = function(type, npc, fn, a, b, c)
  local brain = npc:GetAICtrl()
  if fn == 1 then brain:AtomRunDist(11, 0, 200)
  elseif fn == 2 then brain:AtomDoSkill(12, 1, brain:GetAINpcData(0), 1, 1, 0, 0, 0, 0, 1) end
end
AiRet.OnTimeTrigger = function(type, npc)
  if Started then return end
  Started = true
  local brain = npc:GetAICtrl()
  brain:BegCrtActChain(9, 1, 0)
  brain:PushOneAct(1, 1, 0, 'a', 'b', 'c')
  brain:PushOneAct(2, 1, 0, '', '', '')
  brain:StartActChain()
end
)"),
              1u);
    ai->SetTimer(0, 1000, 1, 0);
    g_sent.clear();
    for (int i = 0; i < 8; ++i) Tick({boar, hero}, 20);
    const auto log = Log();
    std::vector<std::string> defs, ends;
    for (const std::string& l : log) {
        if (l.rfind("ExeDefFunc", 0) == 0) defs.push_back(l);
        if (l.rfind("OnActChainEnd", 0) == 0) ends.push_back(l);
    }
    ASSERT_GE(defs.size(), 2u);
    EXPECT_EQ(defs[0], "ExeDefFunc 4 " + Id(boar) + " 1 a b c");
    EXPECT_EQ(defs[1], "ExeDefFunc 4 " + Id(boar) + " 2   ");
    ASSERT_FALSE(ends.empty());
    EXPECT_EQ(ends[0], "OnActChainEnd 4 " + Id(boar) + " 9 1");
    for (const std::string& l : log) EXPECT_EQ(l.rfind("OnAtomOpEnd", 0), std::string::npos) << l;
    EXPECT_FALSE(Got(0, SNPC_MSG_CAST_TARGET).empty());
}

TEST_F(NpcAiAtom, WithFlag4TheScriptHearsTheWaitedEndFirst) {
    ASSERT_EQ(env->DoString(R"(
AiRet.ExeDefFunc = function(type, npc, fn) if fn < 3 then npc:GetAICtrl():AtomRandRun(20 + fn, 0) end end
)"),
              1u);
    ai->BegCrtActChain(5, 0, 0);
    ai->PushOneAct(1, 1, 0, "", "", "");
    ai->PushOneAct(2, 1, 0, "", "", "");
    ai->PushOneAct(3, 0, 4, "", "", "");
    ai->SetActChainFlag(1, 0, 0);
    ai->StartActChain();
    for (int i = 0; i < 4; ++i) Second();
    std::vector<std::string> got;
    for (const std::string& l : Log())
        if (l.rfind("ExeDefFunc", 0) == 0 || l.rfind("OnAtomOpEnd", 0) == 0 || l.rfind("OnActChainEnd", 0) == 0)
            got.push_back(l.substr(0, l.find(' ')) + l.substr(l.find(' ', l.find('#')) ));
    EXPECT_EQ(got, (std::vector<std::string>{"ExeDefFunc 1   ", "OnAtomOpEnd 21 1 1", "ExeDefFunc 2   ",
                                             "OnAtomOpEnd 22 1 1", "ExeDefFunc 3   ", "ExeDefFunc 4   ",
                                             "OnActChainEnd 5 1"}));
}

}  // namespace
}  // namespace orvtest
