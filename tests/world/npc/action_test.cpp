// The action state machine and the actor's movement: frame timing, pauses, runs, dodges, turns, distances.
#include <map>
#include <string>
#include <vector>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/world_communication.h"
#include "npc_fixture.h"
#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_action.h"
#include "../combat/skill_fixture.h"
#include "tests/nav/nav_fake.h"
#include "world/map/map_template.h"
#include "tests/world/npc/motion_fixture.h"

namespace {

using orvtest::AniNames;
using orvtest::MotionFiles;
using orvtest::MotionSource;

using orvtest::NpcRow;

// Action code n is named "a<n>".
const char* kWolf =
    "group normal\n"
    "pair a3 frames 10\n"
    "pair a30 frames 10\n"
    "pair a44 frames 8 free 4\n"
    "pair a136 frames 8 free 6\n"
    "pair a158 frames 10\n"
    "pair a175 frames 6\n"
    "pair a108 frames 6\n"
    "pair a250 frames 6\n"
    "pair a233 frames 10\n"
    "pair a200 frames 6 mix 1\n"
    "pair a201 frames 6\n";

class Action : public orvtest::NpcWorld {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    std::vector<NpcRow> Templates() const override { return {{{"npcta_name", "Wolf"}, {"npcta_type", "1"}}}; }
    std::string Settings() const override {
        return NpcWorld::Settings() + "npc_defg_normal=-5\r\nnpc_jump_g_lv1_prof0=800\r\n";
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        files.files["./settings/npc/motion/wolf.sct"] = sctgen::FromText(kWolf);
        m->RegCfg("MotionCfg", &motions, 1);
        // Figure 1 runs 2048/1024 units a frame forward, 5 backward.
        std::string figs = "npc_figure_id\tnpc_figure_res\tnpc_figure_run_distance\tnpc_figure_runback_distance\r\n"
                           "d\ts\td\td\r\n1\twolf\t2048\t5\r\n2\tsnail\t0\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile(dir.file("npcfigures.txt"), figs));
        figures = std::make_unique<SNpcFigureSetCreator>(dir.file("npcfigures.txt").c_str());
        m->RegCfg("NpcFigure", figures.get(), 1);
    }
    void SetUp() override {
        NpcWorld::SetUp();
        map = MakeMap();
        ASSERT_TRUE(map);
        wolf = Make(1, 1);
        ASSERT_TRUE(wolf);
        wolf->ChgRes(1);
        ASSERT_TRUE(map->AddNpc(wolf, SLogicVector(1000, 1000, 0)));
        act = wolf->GetAction();
    }

    std::string names = AniNames();
    MotionFiles files;
    SNpcMotionSet::Source src{"npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\twolf\r\n", names.c_str(),
                              "action_group_name\r\nflag\r\nnormal\r\n", MotionFiles::Read, &files};
    MotionSource motions{&src};
    std::unique_ptr<SNpcFigureSetCreator> figures;
    SMap* map = nullptr;
    SNpc* wolf = nullptr;
    SNpcAction* act = nullptr;
};

TEST_F(Action, FramesFollowTheActionSpeedAndPausesDropTheCall) {
    wolf->SetUnaryAttr(SNUA_ACTSPEED, 150);
    act->Active(50);
    EXPECT_EQ(act->GetFrameCount(), 1u);
    EXPECT_EQ(act->GetLeftTime(), 25u);
    act->Active(50);
    EXPECT_EQ(act->GetFrameCount(), 3u);
    EXPECT_EQ(act->GetLeftTime(), 0u);
    wolf->SetUnaryAttr(SNUA_ACTSPEED, 100);
    act->Pause(3);
    act->Active(150);
    EXPECT_EQ(act->GetPause(), 2);
    EXPECT_EQ(act->GetFrameCount(), 3u);
}

TEST_F(Action, RunsStartOnlyBeyondFourUnitsAndStopAtTheDestination) {
    act->ForceStand();
    EXPECT_EQ(act->ForceRun(1002, 1000, 0, 0), 1u);
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    EXPECT_EQ(act->ForceRun(1003, 1000, 0, 0), 1u);
    EXPECT_EQ(act->GetCurDoing(), npcdo_run);
    // A run east of 100 units: 2 units a frame, in strides of two frames, ending standing there.
    act->ForceStand();
    ASSERT_EQ(act->ForceRun(1100, 1000, 0, 0), 1u);
    EXPECT_EQ(act->GetStride(), 2);
    EXPECT_EQ(wolf->GetDir(), 0u);
    std::vector<i32> xs;
    for (int i = 0; i < 60 && act->GetCurDoing() == npcdo_run; ++i) {
        act->Active(50);
        xs.push_back(wolf->GetX());
    }
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    EXPECT_GE(wolf->GetX(), 1097);
    EXPECT_LE(wolf->GetX(), 1101);
    EXPECT_EQ(wolf->GetY(), 1000);
    ASSERT_GE(xs.size(), 4u);
    EXPECT_EQ(xs[0], 1004);  // a processed frame moves two frames' worth
    EXPECT_EQ(xs[1], 1004);  // the skipped frame
    EXPECT_EQ(xs[2], 1008);
    EXPECT_EQ(act->GetStride(), 1);
    // A locked actor is refused.
    act->StopPosRelativeAct(20);
    EXPECT_EQ(act->ForceRun(1200, 1000, 0, 0), 0u);
}

TEST_F(Action, ARunGoesOnUnderASpecialThatLetsItAndIsTheRunAgainAfterIt) {
    act->ForceStand();
    ASSERT_EQ(act->ForceRun(1400, 1000, 0, 0), 1u);
    act->Active(50);
    act->Active(50);
    // Move flag 1 and an animation that mixes with the run; merge flag 0 given.
    act->ForceSpecial(200, 0, 0, 1, 65536, 1, 0, 0, 0, 1);
    ASSERT_EQ(act->GetCurDoing(), npcdo_specialaction);
    EXPECT_EQ(act->IsRunning(), 1u);
    EXPECT_EQ(act->GetRecord().p[1] & 0xFF, 1u) << "a merged special's merge flag is 1";
    act->Active(50);
    i32 x = wolf->GetX();
    act->Active(50);
    EXPECT_EQ(wolf->GetX(), x + 2) << "two units every frame under the special";
    // A run command re-aims the merged run instead of replacing the special.
    EXPECT_EQ(act->ForceRun(1400, 1100, 0, 0), 0u);
    EXPECT_EQ(act->GetCurDoing(), npcdo_specialaction);
    EXPECT_EQ(act->GetRunCmdDest(), SLogicVector(1400, 1100, 0));
    for (int i = 0; i < 10 && act->GetCurDoing() == npcdo_specialaction; ++i) act->Active(50);
    ASSERT_EQ(act->GetCurDoing(), npcdo_run) << "the special ended under the run";
    EXPECT_EQ(act->GetRecord().p[0], 1400u);
    EXPECT_EQ(act->GetRecord().p[1], 1100u);
    EXPECT_GT(wolf->GetY(), 1000);
    for (int i = 0; i < 400 && act->GetCurDoing() == npcdo_run; ++i) act->Active(50);
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    EXPECT_NEAR(wolf->GetX(), 1400, 4);
    EXPECT_NEAR(wolf->GetY(), 1100, 4);

    // Without the move flag, or with an animation that does not mix, the special stops the run, and a
    // special that is not free refuses runs.
    const struct {
        u32 act, moveFlags;
    } stops[] = {{200, 0}, {201, 1}};
    for (const auto& c : stops) {
        SCOPED_TRACE(c.act);
        act->ForceStand();
        ASSERT_EQ(act->ForceRun(wolf->GetX() - 200, 1100, 0, 0), 1u);
        act->Active(50);
        act->Active(50);
        act->ForceSpecial(c.act, 0, 0, 1, 65536, c.moveFlags, 0, 0, 0, 1);
        ASSERT_EQ(act->GetCurDoing(), npcdo_specialaction);
        EXPECT_EQ(act->IsRunning(), 0u);
        x = wolf->GetX();
        act->Active(50);
        act->Active(50);
        EXPECT_EQ(wolf->GetX(), x);
        EXPECT_EQ(act->ForceRun(wolf->GetX() - 200, 1100, 0, 0), 0u);
        for (int i = 0; i < 10 && act->GetCurDoing() == npcdo_specialaction; ++i) act->Active(50);
        EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    }
}

TEST_F(Action, DodgesOutsideTheirRangesAreIgnored) {
    act->ForceStand();
    const SLogicVector at = wolf->GetPos();
    for (auto [dir, type] : {std::pair<u32, u32>{4, 0}, {0, 3}, {7, 7}}) {
        wolf->ForceDodge(0, dir, type);
        EXPECT_EQ(act->GetCurDoing(), npcdo_stand) << dir << " " << type;
    }
    wolf->ForceDodge(0, 0, 0);
    EXPECT_EQ(act->GetCurDoing(), npcdo_dodge);
    EXPECT_EQ(act->IsFree(), 0u);
    EXPECT_EQ(wolf->GetNoDamageCount(), 1);
    EXPECT_EQ(wolf->GetPos(), at);
}

TEST_F(Action, BigTurnsAndTurnsAtOnce) {
    act->ForceStand();
    act->ForceBigTurn(0, 1, 300);
    EXPECT_EQ(act->GetCurDoing(), npcdo_bigturn);
    EXPECT_FLOAT_EQ(act->GetMotionCtrl()->GetSpeed(), 2.0f);
    // A half turn of a standing actor with the big-turn animation: a big turn at 150 percent.
    act->ForceStand();
    wolf->TurnAtOnce(0);
    wolf->Turn(32768, 0, 0, 1, 0);
    EXPECT_EQ(act->GetCurDoing(), npcdo_bigturn);
    EXPECT_EQ(act->GetRecord().p[2], 150u);
    EXPECT_EQ(act->GetRecord().p[0], 32768u);
    for (int i = 0; i < 20 && act->GetCurDoing() == npcdo_bigturn; ++i) act->Active(50);
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    // A small turn happens at once.
    wolf->TurnAtOnce(0);
    wolf->Turn(10000, 0, 0, 1, 0);
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    EXPECT_EQ(wolf->GetDir(), 10000u);
    EXPECT_EQ(wolf->GetLogicDir(), 10000u);
    wolf->Turn(-1, 0, 1, 1, 0);
    EXPECT_EQ(wolf->GetDir(), 65535u);
}

TEST_F(Action, DistancesGravityAndStillMoves) {
    EXPECT_EQ(wolf->GetRunDist(1, 0), 2);
    EXPECT_EQ(wolf->GetRunDist(1, 1), 2048);
    EXPECT_EQ(wolf->GetRunDist(0, 0), 5);
    // The run speed percent scales it.
    wolf->ModCompoundAttr(SNCA_RUNSPEED, compound_percent_idx, 50);
    EXPECT_EQ(wolf->GetRunDist(1, 1), 3072);
    EXPECT_EQ(wolf->GetG(0), 1);
    EXPECT_EQ(wolf->GetG(1), 2);  // 800 / 400
    // The same point is no move: nothing notices it.
    act->ChkEnv();
    EXPECT_EQ(wolf->MoveTo(wolf->GetPos(), 1, 1), 0u);
    EXPECT_EQ(act->ChkEnv(), 0u);
    EXPECT_EQ(wolf->MoveTo(SLogicVector(1001, 1000, 0), 1, 1), 1u);
    EXPECT_EQ(act->ChkEnv(), 1u);
    // A figure without distances cannot run: the command is taken and nothing moves.
    wolf->ChgRes(2);
    act->ForceStand();
    EXPECT_EQ(act->ForceRun(1500, 1000, 0, 0), 1u);
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
}

// A jump command of level 1 or 2 jumps at that level; level 3 and above (255, the "next level" of the action
// machine, included) is ignored and leaves the actor as it stands.
TEST_F(Action, JumpLevelsOfThreeOrMoreAreIgnored) {
    const struct {
        u32 level;
        u32 doing;
    } cases[] = {{1, npcdo_jump}, {2, npcdo_jump}, {3, npcdo_stand}, {4, npcdo_stand}, {255, npcdo_stand}};
    for (const auto& c : cases) {
        act->ForceStand();
        wolf->SetPosType(1);
        wolf->ForceJump(0, 0, 1, c.level, 0, 0);
        EXPECT_EQ(act->GetCurDoing(), c.doing) << c.level;
        if (c.doing == npcdo_jump) {
            EXPECT_EQ(act->GetCurJumpLv(), c.level);
        }
    }
}

// A jump turns the actor when its action allows turning for a jump: from a jump that chains, not from a
// free special that holds its direction.
TEST_F(Action, AJumpTurnsWhenTheActionLetsAJumpTurn) {
    struct {
        const char* what;
        bool special;
        u32 dir;
    } cases[] = {{"a free special that does not turn", true, 0}, {"a jump", false, 16384}};
    for (const auto& c : cases) {
        act->ForceStand();
        wolf->TurnAtOnce(0);
        wolf->SetPosType(1);
        if (c.special) {
            wolf->StartSpecial(233, 0, 1, 1, 1, 0, -1, 0, 0, 1);
            ASSERT_EQ(act->GetCurDoing(), npcdo_specialaction);
            ASSERT_EQ(act->IsFree(), 1u);
        } else {
            wolf->ForceJump(0, 0, 0, 1, 0, 0);
            ASSERT_EQ(act->GetCurDoing(), npcdo_jump);
            ASSERT_EQ(act->IsFree(), 0u);
        }
        wolf->ForceJump(0, 16384, 0, 1, 0, 0);
        EXPECT_EQ(wolf->GetDir(), c.dir) << c.what;
    }
}

// What the action tells about itself: the predicted place of a run, the jump's direction and its one change,
// a forever special, the dodges, a knock-away and the forwards scripts read.
TEST_F(Action, TheActionsQueriesAnswerFromItsState) {
    act->ForceStand();
    ASSERT_EQ(act->ForceRun(1500, 1000, 0, 0), 1u);
    SLogicVector ahead;
    wolf->GetCurHuntingPos(10, ahead);
    EXPECT_GT(ahead.x, wolf->GetX()) << "a running actor is hunted where it runs to";
    SLogicVector now;
    wolf->GetCurHuntingPos(0, now);
    EXPECT_EQ(now.x, wolf->GetX());
    EXPECT_EQ(wolf->GetEnvDir(), act->GetRunDir());
    EXPECT_EQ(wolf->CanActRun(), 1u);

    act->ForceStand();
    wolf->SetPosType(1);
    act->ForceJump(0, 40, 0, 1, 0);
    wolf->SetPosType(0);
    const u32 jumpDir = wolf->GetJumpDir();
    EXPECT_NEAR(jumpDir, 16384, 2) << "north, by the logic maths' table";
    EXPECT_EQ(wolf->IsJumpDir(jumpDir + 800), 1u);
    EXPECT_EQ(wolf->IsJumpDir(jumpDir + 801), 0u);
    EXPECT_EQ(wolf->CanChgJumpDir(), 1u);
    act->ChgJump(40, 0);
    EXPECT_EQ(wolf->CanChgJumpDir(), 0u) << "one change a jump";
    EXPECT_EQ(wolf->GetJumpDir(), 0u);

    act->ForceStand();
    wolf->StartSpecial(233, 0, 1, 255, 1, 0, -1, 1, 0, 1);
    EXPECT_EQ(wolf->IsSpecialLooping(), 1u);
    EXPECT_EQ(wolf->CanActSpecial(233), 1u);
    EXPECT_EQ(wolf->CanActSpecial(999), 0u);
    act->ForceStand();
    EXPECT_EQ(wolf->IsSpecialLooping(), 0u);
    EXPECT_EQ(wolf->GetDodgeLv(), 0u);
    EXPECT_EQ(wolf->IsNoCtrlDoding(), 0u);
    EXPECT_EQ(wolf->IsReviving(), 0u);
    // A plain dodge holds control and no run; a land dodge counts its chain.
    wolf->ForceDodge(0, 0, 0);
    ASSERT_EQ(act->GetCurDoing(), npcdo_dodge);
    EXPECT_EQ(wolf->IsNoCtrlDoding(), 1u);
    EXPECT_EQ(wolf->CanActRun(), 0u);
    EXPECT_EQ(wolf->GetDodgeLv(), 0u);
    act->ForceStand();
    EXPECT_EQ(wolf->GetNoCtrlCount(), 0);
    wolf->ForceDodge(0, 0, 1);
    ASSERT_EQ(act->GetCurDoing(), npcdo_dodge);
    EXPECT_EQ(wolf->IsNoCtrlDoding(), 0u);
    EXPECT_EQ(wolf->GetDodgeLv(), 1u);
    act->OnSkillDoneTrigger();
    wolf->ForceDodge(0, 0, 1);
    EXPECT_EQ(wolf->GetDodgeLv(), 2u);
    act->ForceStand();
    // On the ground a plain hurt does not fly, a knock-away does; the forwarded reaction to the place stands the
    // actor again.
    wolf->SetPosType(1);
    ASSERT_EQ(wolf->ForceHurt(0, hurt_type_normal, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0), 1);
    EXPECT_EQ(act->GetCurDoing(), npcdo_hurt);
    EXPECT_EQ(wolf->IsCmdHurtawaySkying(), 0u);
    ASSERT_EQ(wolf->ForceHurt(0, hurt_type_hurtaway, 10, 0, 40, 4, 0, 0, 5, 0, 1, 0), 1);
    EXPECT_EQ(wolf->IsCmdHurtawaySkying(), 1u);
    wolf->PosReact();
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);

    // A special facing another actor turns toward it.
    SNpc* other = Make(1, 1);
    ASSERT_TRUE(other);
    ASSERT_TRUE(map->AddNpc(other, SLogicVector(1000, 1500, 0)));
    wolf->TurnAtOnce(0);
    wolf->StartSpecialToNpc(other, 233);
    EXPECT_EQ(act->GetCurDoing(), npcdo_specialaction);
    EXPECT_NEAR(act->GetRecord().p[3] >> 8, 16384, 2);
}

SNpc* g_avatar;
std::vector<u32>* g_posReqs;

// A drug plays the drinking action only from standing or running: -1 picks 250 in peace and 108 in a fight,
// -2 and an action without motion data play nothing.
TEST_F(Action, AScriptedJumpTurnsByDegreesAndAnActorRunsAsFastAsAnother) {
    wolf->TurnAtOnce(0);
    wolf->SetPosType(1);
    // A quarter turn left of direction 0, 30 units a frame.
    wolf->ForceJumpDir(90, 30);
    ASSERT_EQ(act->GetCurDoing(), npcdo_jump);
    EXPECT_EQ(act->GetCurJumpLv(), 1u);
    EXPECT_EQ(static_cast<i32>(act->GetRecord().p[0]), 0);
    EXPECT_EQ(static_cast<i32>(act->GetRecord().p[1]), 30);
    act->ForceStand();
    wolf->SetPosType(1);
    wolf->ForceJumpDir(-90, 0);
    ASSERT_EQ(act->GetCurDoing(), npcdo_jump);
    EXPECT_EQ(act->GetRecord().p[0], 0u);
    EXPECT_EQ(act->GetRecord().p[1], 0u);

    SNpc* other = Make(1, 1);
    ASSERT_TRUE(other);
    other->ChgRes(1);
    wolf->ModCompoundAttr(SNCA_RUNSPEED, compound_percent_idx, 50);
    ASSERT_EQ(wolf->GetRunDist(1, 1), 3072);
    other->EqualRunSpeed(wolf);
    EXPECT_EQ(other->GetRunDist(1, 1), 3072);
    // Without the other actor or a figure distance of its own nothing changes.
    other->EqualRunSpeed(nullptr);
    EXPECT_EQ(other->GetRunDist(1, 1), 3072);
    other->ChgRes(2);
    const i32 append = other->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx);
    other->EqualRunSpeed(wolf);
    EXPECT_EQ(other->GetCompoundAttr(SNCA_RUNSPEED, compound_append_idx), append);
}

TEST_F(Action, ScriptsReadTheActionStateAndWhatLiesAhead) {
    act->ForceStand();
    EXPECT_EQ(wolf->JudgeActionState(3), 0u);
    ASSERT_EQ(act->ForceRun(1500, 1000, 0, 0), 1u);
    EXPECT_EQ(wolf->JudgeActionState(3), 1u);
    EXPECT_EQ(wolf->JudgeActionState(2), 0u);
    EXPECT_EQ(wolf->JudgeActionState(9), 0u);
    EXPECT_EQ(wolf->IsDoSpecial(-1), 0u);
    act->ForceStand();
    ASSERT_EQ(wolf->Step(0), 1u);
    EXPECT_EQ(wolf->IsDoSpecial(-1), 1u);
    EXPECT_EQ(wolf->IsDoSpecial(175), 1u);
    EXPECT_EQ(wolf->IsDoSpecial(176), 0u);
    // Without geometry nothing is in the way; off every map everything is.
    EXPECT_EQ(wolf->IsForthObstruct(), 0u);
    SNpc* loose = Make(1, 1);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->IsForthObstruct(), 1u);
}

TEST_F(Action, AGuardTakesItsPlaceInTheFrameOfWhomItGuards) {
    SNpc* lord = Make(1, 1);
    ASSERT_TRUE(lord);
    ASSERT_TRUE(map->AddNpc(lord, SLogicVector(2000, 2000, 0)));
    lord->TurnAtOnce(16384);
    // 100 ahead of a lord facing +y is 100 up the y axis; the guard faces the same way.
    wolf->GuardTrans(lord, 100, 0, 0, 0, 0);
    EXPECT_EQ(wolf->GetX(), 2000);
    EXPECT_EQ(wolf->GetY(), 2100);
    EXPECT_EQ(wolf->GetDir(), 16384u);
    // Nobody to guard, or one on no map: it stays.
    wolf->GuardTrans(nullptr, 100, 0, 0, 0, 0);
    SNpc* loose = Make(1, 1);
    ASSERT_TRUE(loose);
    wolf->GuardTrans(loose, 100, 0, 0, 0, 0);
    EXPECT_EQ(wolf->GetY(), 2100);
}

TEST_F(Action, TakingADrugPlaysItsActionOnlyFromStandingOrRunning) {
    struct {
        i32 action;
        u32 fight, doing, cact;
    } cases[] = {{-1, 0, npcdo_specialaction, 250}, {-1, 1, npcdo_specialaction, 108}, {158, 0, npcdo_specialaction, 158},
                 {-2, 0, npcdo_stand, 256}, {999, 0, npcdo_stand, 256}};
    for (const auto& c : cases) {
        act->ForceStand();
        wolf->SetFightState(c.fight, 0);
        wolf->OnTakeDrug(c.action);
        EXPECT_EQ(act->GetCurDoing(), c.doing) << c.action << " fight " << c.fight;
        if (c.doing == npcdo_specialaction) {
            EXPECT_EQ(act->GetCurCAct(), c.cact) << c.action;
        }
    }
    wolf->SetFightState(0, 0);
    // Already in a special: the next drug waits.
    act->ForceStand();
    wolf->OnTakeDrug(158);
    wolf->OnTakeDrug(250);
    EXPECT_EQ(act->GetCurCAct(), 158u);
}

// A scripted special plays only with its motion data and a mode below 3; ending it stands the actor, and
// ending nothing changes nothing.
TEST_F(Action, AScriptedSpecialPlaysAndEnds) {
    struct {
        u32 action, mode, loops;
        u32 doing;
    } cases[] = {{233, 0, 1, npcdo_specialaction}, {233, 0, 255, npcdo_specialaction}, {233, 3, 1, npcdo_stand},
                 {999, 0, 1, npcdo_stand}};
    for (const auto& c : cases) {
        act->ForceStand();
        wolf->StartSpecial(c.action, c.mode, 1, c.loops, 0, 0, -1, 1, 0, 1);
        EXPECT_EQ(act->GetCurDoing(), c.doing) << c.action << " mode " << c.mode;
        if (c.doing != npcdo_specialaction) continue;
        EXPECT_EQ(act->GetCurCAct(), c.action);
        wolf->EndSpecial();
        EXPECT_EQ(act->GetCurDoing(), npcdo_stand) << c.loops;
    }
    wolf->EndSpecial();
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
}

class AvatarCommands : public Action {
protected:
    void SetUp() override {
        Action::SetUp();
        g_Players.alloc.Create(64, 8);
        player = g_Players.alloc.AllocIdx();
        g_Players.blocks = player + 1;
        struct {
            i32 index;
            u32 id;
        } head{player, 1000u};
        std::memcpy(SPlayerPoolObject(player), &head, sizeof head);
        g_avatar = wolf;
        g_posReqs = &posReqs;
        SNpcPlayerOps ops;
        ops.avatarOf = [](SPlayer*) { return g_avatar; };
        ops.reqSyncNpcPos = [](SPlayer*, u32 id) { g_posReqs->push_back(id); };
        SSetNpcPlayerOps(ops);
        act->ForceStand();
    }
    void TearDown() override {
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        Action::TearDown();
    }
    void Send(std::vector<u8> m) { set.ProcessClientMsg(player, m.data(), static_cast<int>(m.size())); }
    static std::vector<u8> Run(u16 dir, i32 x, i32 y, u8 last) {
        std::vector<u8> m(12);
        m[0] = 10;
        std::memcpy(&m[1], &dir, 2);
        std::memcpy(&m[3], &x, 4);
        std::memcpy(&m[7], &y, 4);
        m[11] = last;
        return m;
    }

    SNpcSet set;
    i32 player = -1;
    std::vector<u32> posReqs;
};

TEST_F(AvatarCommands, CommandsOfTheirSizeSteerTheAvatar) {
    // Wrong sizes are dropped before anything is read.
    std::vector<u8> shortRun = Run(0, 1100, 1000, 0);
    shortRun.pop_back();
    Send(shortRun);
    std::vector<u8> longRun = Run(0, 1100, 1000, 0);
    longRun.push_back(0);
    Send(longRun);
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    Send(Run(0, 1100, 1000, 0));
    EXPECT_EQ(act->GetCurDoing(), npcdo_run);
    EXPECT_EQ(act->GetRecord().p[0], 1100u);
    act->ForceStand();
    // Turn: both directions at once (no big turn below 13652).
    Send({4, 0x10, 0x27, 0, 0});
    EXPECT_EQ(wolf->GetDir(), 10000u);
    EXPECT_EQ(wolf->GetLogicDir(), 10000u);
    // A dodge of direction 4 is ignored; a good one dodges.
    Send({9, 0, 0, 4, 0});
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    Send({9, 0, 0, 0, 0});
    EXPECT_EQ(act->GetCurDoing(), npcdo_dodge);
    // Position requests go to the asker's view with the id asked for.
    Send({5, 0x39, 0x30, 0, 0});
    Send({5, 1, 0});
    EXPECT_EQ(posReqs, (std::vector<u32>{0x3039}));
    // Ids outside 3-11 are not the module's.
    Send({12, 0, 0, 0});
    u8 rm[6];
    ASSERT_EQ(SNpcSet::PackRemove(rm, 0x01020304, 1), 6u);
    EXPECT_EQ(std::vector<u8>(rm, rm + 6), (std::vector<u8>{0x1F, 4, 3, 2, 1, 1}));
}

TEST_F(AvatarCommands, AJumpNeedsGroundOrACastAndAStepAnAvatarThatCanMove) {
    // u8 6, u16 direction, u16 turn direction, i32 x, y, z (where the client stands), u8 move, u8 flag.
    std::vector<u8> jump(19, 0);
    jump[0] = 6;
    const i32 at[3] = {1000, 1000, 0};
    std::memcpy(&jump[5], at, sizeof at);
    act->ChkEnv();
    // In the air and not casting: the surroundings are checked again, nothing jumps.
    wolf->SetPosType(0);
    Send(jump);
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    EXPECT_EQ(act->ChkEnv(), 1u);
    wolf->SetPosType(1);
    Send(jump);
    EXPECT_EQ(act->GetCurDoing(), npcdo_jump);
    EXPECT_EQ(act->GetCurJumpLv(), 1u);
    act->ForceStand();
    // A calm step forward (action 175) only for an avatar that can move.
    const i32 flags = wolf->GetUnaryAttr(SNUA_STATEFLAG);
    wolf->SetUnaryAttr(SNUA_STATEFLAG, flags | SNSF_NOMOVE);
    Send({11, 0, 0, 0});
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    wolf->SetUnaryAttr(SNUA_STATEFLAG, flags);
    Send({11, 0, 0, 0});
    EXPECT_EQ(act->GetCurDoing(), npcdo_specialaction);
}

TEST_F(AvatarCommands, AReportedPositionIsTakenWithinThreeRunStepsAndPulledOntoTheLineBeyond) {
    // The wolf runs 2 a frame: the client may be 6 off.
    ASSERT_EQ(wolf->GetRunDist(1, 0), 2);
    std::vector<u8> jump(19, 0);
    jump[0] = 6;
    auto report = [&](i32 x, i32 y) {
        const i32 at[3] = {x, y, 0};
        std::memcpy(&jump[5], at, sizeof at);
        Send(jump);
    };
    // Standing, the report changes nothing.
    report(1100, 1100);
    EXPECT_EQ(wolf->GetX(), 1000);
    EXPECT_EQ(wolf->GetY(), 1000);
    act->ForceStand();
    struct Case {
        i32 dx, dy;     // the report, from where the server has the runner
        i32 ex, ey;     // where the runner then stands, from there
    };
    for (const Case& c : std::vector<Case>{{3, 4, 3, 4}, {0, -6, 0, -6}, {600, 800, 3, 4}, {-3000, 0, -6, 0}}) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        act->ForceStand();
        Send(Run(0, 5000, 1000, 0));
        ASSERT_EQ(act->GetCurDoing(), npcdo_run);
        const i32 x = wolf->GetX(), y = wolf->GetY();
        report(x + c.dx, y + c.dy);
        EXPECT_EQ(wolf->GetX() - x, c.ex);
        EXPECT_EQ(wolf->GetY() - y, c.ey);
    }
}

u32 g_svrCtrl = 0;

TEST_F(AvatarCommands, AServerControlledAvatarDropsItsMoves) {
    SNpcPlayerOps ops = SGetNpcPlayerOps();
    ops.isSvrCtrl = [](SPlayer*) { return g_svrCtrl; };
    SSetNpcPlayerOps(ops);
    wolf->SetPlayerOwner(npc_type_player, player);
    g_svrCtrl = 1;
    EXPECT_EQ(wolf->IsSvrCtrling(), 1u);
    Send(Run(0, 1100, 1000, 0));
    Send({9, 0, 0, 0, 0});
    Send({11, 0, 0, 0});
    EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    g_svrCtrl = 0;
    EXPECT_EQ(wolf->IsSvrCtrling(), 0u);
    Send(Run(0, 1100, 1000, 0));
    EXPECT_EQ(act->GetCurDoing(), npcdo_run);
    // A player's avatar whose player is gone is the server's.
    wolf->SetPlayerOwner(npc_type_player, player + 1);
    EXPECT_EQ(wolf->IsSvrCtrling(), 1u);
    wolf->SetPlayerOwner(npc_type_normal, -1);
    EXPECT_EQ(wolf->IsSvrCtrling(), 0u);
}

}  // namespace

namespace {

// The wolf on a navigation whose answers the test sets: what it stands on, or is inside of.
class ActionOnNav : public Action {
protected:
    std::vector<NpcRow> Templates() const override {
        return {{{"npcta_name", "Wolf"}, {"npcta_type", "1"}},
                {{"npcta_name", "Raft"}, {"npcta_type", "4"}, {"npcta_barrier", "1"}, {"npcta_barrier_autoflag", "2"}},
                {{"npcta_name", "Crate"}, {"npcta_type", "4"}, {"npcta_barrier", "1"}}};
    }
    struct MapTemplates : SMapTemplateSetCreator {
        explicit MapTemplates(const std::string& path) { m_path = path; }
    };
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        Action::RegExtraCfgs(m);
        ASSERT_TRUE(orvtest::WriteFile(dir.file("maptemplate.txt"),
                                       orvtest::TabText(SMapTemplateSet::m_Creator.GetDecleration(), {{}})));
        maps = std::make_unique<MapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
    }
    void SetUp() override {
        Action::SetUp();
        ASSERT_TRUE(field.Attach(&nav));
        map->SetGeometry(&field.geo);
    }
    void TearDown() override {
        map->SetGeometry(nullptr);
        Action::TearDown();
        field.Release();
    }
    SNpc* Place(u32 t, i32 x, i32 y) {
        SNpc* n = Make(t, 1);
        if (!n) return nullptr;
        n->ChgRes(1);
        return map->AddNpc(n, SLogicVector(x, y, 0)) ? n : nullptr;
    }
    // The navigation finds the wolf standing on the body's barrier (none: on the floor), or inside it.
    void Stand(SNpc* body, i32 inside = 0) {
        nav.posType = inside ? 1 : 0;
        nav.testPosHeight = wolf->GetZ();
        nav.testPosHitKind = body ? SNAV_HIT_DYNAMIC : SNAV_HIT_NONE;
        nav.hitObject = body ? body->GetBarrier() : nullptr;
    }
    // The environment check runs at most every 200 ms of the wall clock, after a change.
    void EnvCheck() {
        std::this_thread::sleep_for(std::chrono::milliseconds(210));
        act->RequestEnvChk();
        act->Active(50);
    }

    std::unique_ptr<MapTemplates> maps;
    navfake::SRecordingNav nav;
    navfake::FieldGeometry field;
};

// Positions taken from the geometry: a flight that stops where the geometry says, the height above the ground,
// the spawn point on the ground, and the place a save keeps while the actor is in the air.
TEST_F(ActionOnNav, FlightsHeightsAndTheSavedPlaceComeFromTheGround) {
    nav.flyOut = SCollisionOutPar();
    nav.flyOut.hitPos = SLogicVectorBase(1100, 1000, 0);
    wolf->ForceSkyTo(SLogicVector(1500, 1000, 0), 1);
    const navfake::SCall* fly = nav.Find("FlyTo");
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->args[6], 14);
    EXPECT_EQ(wolf->GetX(), 1100) << "stopped where the way is blocked";

    act->RefreshLandPos();
    wolf->MoveTo(SLogicVector(1100, 1000, 300), 1, 0);
    wolf->SetPosType(0);
    nav.testPosResult = 1;
    nav.testPosHeight = 20;
    SLogicVector ground;
    EXPECT_EQ(wolf->GetLandPosHight(ground, 200), 280);
    EXPECT_EQ(ground.z, 20);
    nav.testPosHeight = 400;
    EXPECT_EQ(wolf->GetLandPosHight(ground, 200), 0) << "the ground found is above the actor";
    nav.testPosHeight = 20;
    wolf->SetSpawnPos(SLogicVector(900, 900, 50));
    SLogicVector spawn;
    ASSERT_EQ(wolf->GetRunableSpawnPos(spawn), 1u);
    EXPECT_EQ(spawn.z, 20);
    nav.testPosResult = 0;
    EXPECT_EQ(wolf->GetRunableSpawnPos(spawn), 0u);

    const SWorldPos saved = wolf->GetSaveableWorldPos();
    EXPECT_EQ(saved.x, 1100);
    EXPECT_EQ(saved.z, 0) << "in the air it is saved where it last stood";
    wolf->SetPosType(1);
    EXPECT_EQ(wolf->GetSaveableWorldPos().z, 300);
}

TEST_F(ActionOnNav, AnActorOnABodyThatCarriesIsBoundToItUntilItStandsElsewhere) {
    SNpc* raft = Place(2, 1200, 1000);
    SNpc* crate = Place(3, 1400, 1000);
    ASSERT_TRUE(raft && crate);
    act->ForceStand();
    const SLogicBarrier* on = nullptr;
    Stand(raft);
    EXPECT_EQ(wolf->UpdatePosType(&on), 1);
    EXPECT_EQ(on, raft->GetBarrier());
    const struct {
        SNpc* on;
        i32 binder;
    } steps[] = {{crate, -1},              // a body without the carrying flag carries nobody
                 {raft, raft->GetIndex()},  // carried by the raft
                 {crate, raft->GetIndex()}, // and such a body leaves the binding as it was
                 {nullptr, -1}};           // back on the floor
    for (const auto& s : steps) {
        SCOPED_TRACE(s.on ? s.on->GetIndex() : -1);
        Stand(s.on);
        EnvCheck();
        EXPECT_EQ(wolf->GetPosType(), 1);
        EXPECT_EQ(wolf->GetBinder(), s.binder);
        EXPECT_EQ(raft->FindBinded(0, wolf->GetID()) != nullptr, s.binder >= 0);
        EXPECT_EQ(act->GetCurDoing(), npcdo_stand);
    }
    // Standing on a body keeps the check going, so a body taken away frees its rider at the next look.
    Stand(raft);
    EnvCheck();
    ASSERT_EQ(wolf->GetBinder(), raft->GetIndex());
    ASSERT_TRUE(map->RemoveNpc(raft));
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    act->Active(50);
    EXPECT_EQ(wolf->GetBinder(), -1);
}

TEST_F(ActionOnNav, AnActorInsideABodyThatCarriesIsPutWhereItCanStand) {
    SNpc* raft = Place(2, 1200, 1000);
    SNpc* crate = Place(3, 1400, 1000);
    ASSERT_TRUE(raft && crate);
    act->ForceStand();
    const SLogicVector at = wolf->GetPos();
    Stand(crate, 1);
    EnvCheck();
    EXPECT_EQ(wolf->GetPosType(), 2);
    EXPECT_EQ(wolf->GetPos(), at) << "a body that carries nobody leaves it be";
    Stand(raft, 1);
    EnvCheck();
    // The navigation's free point beside it.
    EXPECT_EQ(wolf->GetPos(), SLogicVector(at.x + 1, at.y + 1, at.z));
}

}  // namespace
