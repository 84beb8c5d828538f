// Motion playback and the environment velocities of an actor, over motions written by the sample generator.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/world_communication.h"
#include "npc_fixture.h"
#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_motion_ctrl.h"
#include "tests/world/npc/motion_fixture.h"

namespace {

using orvtest::MotionFiles;
using orvtest::MotionSource;

using orvtest::NpcRow;

// Action codes are name rows: stand 0, walk 1, hop 2, hit 3, fly 4.
const char* kAniNames = "name\r\nflag\r\nstand\r\nwalk\r\nhop\r\nhit\r\nfly\r\n";
const char* kAniGroups = "action_group_name\r\nflag\r\nnormal\r\n";
const char* kFigures = "npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\twolf\r\n";

const char* kWolf =
    "group normal\n"
    "pair stand frames 10\n"
    "pair walk frames 6 move 1\ntrans 0 10 0 0\ntrans 1 10 0 0\ntrans 2 10 0 0\n"
    "pair hop frames 10 move 2\ntrans 0 0 0 10\ntrans 1 0 0 10\ntrans 2 0 0 10\ntrans 3 0 0 10\n"
    "ctrl 6 1 1 1 3 0 0 0 20 0 0 -4\n"
    "pair hit frames 10 done 8\ndmg 4 7\n";

struct Sent {
    i32 player;
    std::string bytes;
};
std::vector<Sent>* g_sent;

class MotionCtrl : public orvtest::NpcWorld {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    std::vector<NpcRow> Templates() const override {
        return {{{"npcta_name", "Avatar"}, {"npcta_type", "0"}}, {{"npcta_name", "Wolf"}, {"npcta_type", "1"}}};
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        files.files["./settings/npc/motion/wolf.sct"] = sctgen::FromText(kWolf);
        m->RegCfg("MotionCfg", &creator, 1);
    }
    void SetUp() override {
        NpcWorld::SetUp();
        g_sent = &sent;
        g_Players.alloc.Create(64, 8);
        player = g_Players.alloc.AllocIdx();
        g_Players.blocks = player + 1;
        struct {
            i32 index;
            u32 id;
        } head{player, 1000u};
        std::memcpy(SPlayerPoolObject(player), &head, sizeof head);
        SNpcPlayerOps ops;
        ops.sendToClient = [](SPlayer* p, const u8* m, u32 n) {
            i32 idx;
            std::memcpy(&idx, p, 4);
            g_sent->push_back({idx, std::string(reinterpret_cast<const char*>(m), n)});
        };
        ops.sendNpcPack = [](SPlayer* p, i32, const u8* m, u32 n, u32) -> u32 {
            i32 idx;
            std::memcpy(&idx, p, 4);
            g_sent->push_back({idx, std::string(reinterpret_cast<const char*>(m), n)});
            return 1;
        };
        SSetNpcPlayerOps(ops);
        map = MakeMap();
        ASSERT_TRUE(map);
        wolf = Make(2, 1);
        ASSERT_TRUE(wolf);
        wolf->ChgRes(1);
        ASSERT_TRUE(map->AddNpc(wolf, SLogicVector(1000, 1000, 100)));
        ctrl = wolf->GetMotionCtrl();
    }
    void TearDown() override {
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        NpcWorld::TearDown();
    }
    // An avatar of the test's player beside the wolf, so broadcasts reach it.
    void Watcher() {
        SNpc* a = Make(1, 1);
        ASSERT_TRUE(a);
        a->SetPlayerOwner(0, player);
        ASSERT_TRUE(map->AddNpc(a, SLogicVector(1100, 1000, 100)));
        sent.clear();
    }
    // Whole-unit z displacements of n ActiveEnv steps of 50 ms.
    std::vector<i32> EnvSteps(int n, int axis = 2) {
        std::vector<i32> out;
        for (int i = 0; i < n; ++i) {
            SLogicVector d;
            ctrl->ActiveEnv(50, d);
            out.push_back(axis == 0 ? d.x : axis == 1 ? d.y : d.z);
        }
        return out;
    }

    MotionFiles files;
    SNpcMotionSet::Source src{kFigures, kAniNames, kAniGroups, MotionFiles::Read, &files};
    MotionSource creator{&src};
    std::vector<Sent> sent;
    i32 player = -1;
    SMap* map = nullptr;
    SNpc* wolf = nullptr;
    SNpcMotionCtrl* ctrl = nullptr;
};

TEST_F(MotionCtrl, FramesFollowElapsedTimeAndSpeed) {
    ctrl->PlayAct(0, 1.0f, 0, 0, 1);
    ASSERT_EQ(ctrl->GetCurAct(), 0);
    ctrl->Active(120);
    EXPECT_EQ(ctrl->GetCurFrame(), 2);
    EXPECT_EQ(ctrl->GetLeftTime(), 20);
    ctrl->Active(30);
    EXPECT_EQ(ctrl->GetCurFrame(), 3);
    EXPECT_EQ(ctrl->GetLeftTime(), 0);
    ctrl->Active(0);
    EXPECT_EQ(ctrl->GetCurFrame(), 3);
    // Half speed: 100 ms is one frame.
    ctrl->PlayAct(0, 0.5f, 0, 0, 1);
    ctrl->Active(100);
    EXPECT_EQ(ctrl->GetCurFrame(), 1);
    // The frame count ends the action; a missing motion stops the controller.
    ctrl->Active(2000);
    EXPECT_EQ(ctrl->GetCurFrame(), 10);
    EXPECT_EQ(ctrl->IsActDone(), 1u);
    ctrl->PlayAct(200, 1.0f, 0, 0, 0);
    EXPECT_EQ(ctrl->GetCurAct(), -1);
    EXPECT_EQ(ctrl->IsActDone(), 1u);
}

TEST_F(MotionCtrl, TranslationKeysMoveAlongTheFacing) {
    wolf->SetDir(16384);  // a quarter turn: forward is +y
    ctrl->PlayAct(1, 1.0f, 0, 0, 0);
    ctrl->Active(150);
    EXPECT_EQ(wolf->GetX(), 1000);
    EXPECT_EQ(wolf->GetY(), 1030);
    EXPECT_EQ(wolf->GetZ(), 100);
    // The no-move flag keeps the actor still; the frames still run.
    ctrl->PlayAct(1, 1.0f, 0, 0, 1);
    ctrl->Active(150);
    EXPECT_EQ(ctrl->GetCurFrame(), 3);
    EXPECT_EQ(wolf->GetY(), 1030);
    // The prediction moves nothing.
    ctrl->PlayAct(1, 1.0f, 0, 0, 0);
    SLogicVector at;
    ctrl->GetHuntingPos(100, at);
    EXPECT_EQ(at, SLogicVector(1000, 1050, 100));
    EXPECT_EQ(wolf->GetY(), 1030);
    EXPECT_EQ(ctrl->GetCurFrame(), 0);
    // A move type that moves nothing predicts the actor's own place, not its displacement near the origin.
    ctrl->ForceMoveType(0);
    ctrl->GetHuntingPos(100, at);
    EXPECT_EQ(at, SLogicVector(1000, 1030, 100));
}

TEST_F(MotionCtrl, DamageKeyFiresItsHitAtTheMiddleFrameAndSkillDoneAfter) {
    SNpcAction* act = wolf->GetAction();
    ctrl->PlayAct(3, 1.0f, 0, 0, 1);
    ctrl->Active(250);  // frames 0-4
    EXPECT_EQ(act->GetHitCount(0), 0u);
    EXPECT_EQ(act->GetHitCount(1), 1u);  // the pre-hit comes ahead of the hit
    ctrl->Active(50);                    // frame 5
    EXPECT_EQ(act->GetHitCount(0), 1u);
    EXPECT_EQ(act->GetSkillDoneCount(), 0u);
    ctrl->Active(150);  // frames 6-8: skill done at 8
    EXPECT_EQ(act->GetSkillDoneCount(), 1u);
    EXPECT_EQ(act->GetHitCount(0), 1u);
    EXPECT_EQ(act->GetHitCount(1), 1u);
}

TEST_F(MotionCtrl, PhysicsKeyLoopsWhileRisingAndGoesOnWhenFalling) {
    ctrl->PlayAct(2, 1.0f, 0, 0, 0);
    std::vector<i32> frames;
    for (int i = 0; i < 12; ++i) {
        ctrl->Active(50);
        frames.push_back(ctrl->GetCurFrame());
    }
    // Frames 0-3 on keys, the key holds from 3 and loops 6 -> 3 while the motion rises, 7 once it falls.
    EXPECT_EQ(frames, (std::vector<i32>{1, 2, 3, 4, 5, 6, 3, 4, 5, 7, 8, 9}));
    EXPECT_EQ(ctrl->GetActiveCtrlKey(), -1);
    EXPECT_EQ(ctrl->GetCondFromFrameByIdx(0), 3);
    EXPECT_EQ(ctrl->GetCondFrameByIdx(0), 6);
    EXPECT_EQ(ctrl->GetCondFrameByIdx(1), -1);
}

TEST_F(MotionCtrl, GravityRaisesRiseAndFallFlagsOnce) {
    ctrl->ChgEnv(0, SLogicVectorBase(0, 0, 20), SLogicVectorBase(0, 0, -2), 0, 0, 0);
    EXPECT_EQ(EnvSteps(4), (std::vector<i32>{19, 17, 15, 13}));
    std::vector<u32> flags;
    for (int i = 0; i < 10; ++i) {
        EnvSteps(1);
        SLogicVectorBase v, a;
        ctrl->GetEnv(0, v, a, 0);
        flags.push_back(ctrl->GetEnvFlags());
        const u32 want = v.z > 4 ? 0u : v.z > -4 ? 1u : 3u;
        EXPECT_EQ(ctrl->GetEnvFlags(), want) << v.z;
    }
    EXPECT_EQ(flags.back(), 3u);
}

TEST_F(MotionCtrl, LimitedAndSubUnitVelocities) {
    ctrl->ChgEnv(2, SLogicVectorBase(30, 0, 0), SLogicVectorBase(), 1, 100, 0);
    EXPECT_EQ(EnvSteps(6, 0), (std::vector<i32>{30, 30, 30, 10, 0, 0}));
    EXPECT_EQ(ctrl->IsNoAppend(), 1u);
    EXPECT_EQ(ctrl->IsEnvStoped(2), 1u);
    // Half a unit a frame: whole units come every second frame.
    ctrl->ChgEnv(0, SLogicVectorBase(0, 512, 0), SLogicVectorBase(), 0, 0, 1);
    EXPECT_EQ(EnvSteps(4, 1), (std::vector<i32>{0, 1, 0, 1}));
    EXPECT_EQ(ctrl->IsEnvStoped(0), 0u);
    // The prediction leaves the slots as they are.
    SLogicVector d;
    ctrl->CalcEnv(100, d);
    EXPECT_EQ(d, SLogicVector(0, 1, 0));
    SLogicVectorBase v, a;
    ctrl->GetEnv(0, v, a, 1);
    EXPECT_EQ(v, SLogicVectorBase(0, 512, 0));
    EXPECT_EQ(ctrl->IsEnvStoped(7), 1u);
}

TEST_F(MotionCtrl, AppendTakesAFreeSlotAndAnnouncesIt) {
    Watcher();
    ctrl->Append(SLogicVectorBase(-3, 70000, 5), SLogicVectorBase(1, 258, -7), 300, 0);
    ASSERT_EQ(sent.size(), 1u);
    const std::string& m = sent[0].bytes;
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(static_cast<u8>(m[0]), 0x4C);
    u32 id;
    u16 dist;
    i16 vx, vy, vz;
    i32 az;
    std::memcpy(&id, m.data() + 1, 4);
    std::memcpy(&dist, m.data() + 5, 2);
    std::memcpy(&vx, m.data() + 8, 2);
    std::memcpy(&vy, m.data() + 10, 2);
    std::memcpy(&vz, m.data() + 12, 2);
    std::memcpy(&az, m.data() + 16, 4);
    EXPECT_EQ(id, wolf->GetID());
    EXPECT_EQ(dist, 300);
    EXPECT_EQ(static_cast<u8>(m[7]), 2);
    EXPECT_EQ(vx, -3);
    EXPECT_EQ(vy, static_cast<i16>(70000));
    EXPECT_EQ(vz, 5);
    EXPECT_EQ(static_cast<u8>(m[14]), 1);
    EXPECT_EQ(static_cast<u8>(m[15]), 2);
    EXPECT_EQ(az, -7);
    EXPECT_EQ(ctrl->GetEnvSlot(2).flags, 1u);
    ctrl->Append(SLogicVectorBase(1, 0, 0), SLogicVectorBase(), 0, 0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(static_cast<u8>(sent[1].bytes[7]), 3);
    EXPECT_EQ(ctrl->GetEnvSlot(3).flags, 0u);
    // Both busy: nothing changes, nothing is sent.
    ctrl->Append(SLogicVectorBase(9, 9, 9), SLogicVectorBase(), 5, 0);
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(ctrl->GetEnvSlot(3).v, SLogicVectorBase(1024, 0, 0));
}

TEST_F(MotionCtrl, AppendedPushMovesTheActorAndABlockedLandingEndsTheFall) {
    ctrl->Append(SLogicVectorBase(30, 0, 0), SLogicVectorBase(), 100, 0);
    for (int i = 0; i < 5; ++i) ctrl->Active(50);
    EXPECT_EQ(wolf->GetX(), 1100);
    // A downward block with barrier mode 3 (no motion) clears the velocities and gravity.
    ctrl->ChgSkyEnv(SLogicVectorBase(4, 0, -10), SLogicVectorBase(0, 0, -2), 0);
    SLogicVector d(4, 0, -10);
    wolf->SetPosType(1);
    ctrl->BarrierMove(4, d);
    EXPECT_EQ(d, SLogicVector(4, 0, 0));
    EXPECT_EQ(ctrl->GetEnvSlot(0).v, SLogicVectorBase());
    EXPECT_EQ(ctrl->GetEnvSlot(0).a.z, 0);
    // A sideways block only loses the velocity that pushes into it.
    ctrl->ChgEnv(2, SLogicVectorBase(5, -5, 0), SLogicVectorBase(), 0, 0, 0);
    SLogicVector side(3, -3, 0);
    ctrl->BarrierMove(1, side);
    EXPECT_EQ(side, SLogicVector(0, -3, 0));
    EXPECT_EQ(ctrl->GetEnvSlot(2).v, SLogicVectorBase(0, -5 * 1024, 0));
    // A negative position blocks every move.
    wolf->SetPos(-1, 5, 5);
    EXPECT_EQ(ctrl->ApplyMove(SLogicVector(1, 0, 0)), 7u);
}

}  // namespace
