// What an actor does to those around it and with players who talk to it: pulls toward a point or the actor,
// threat passed to friendly AIs, and dialogues decided and opened by the NPC scripts. The test's NpcAi logs its
// events; NpcEnv's dialogue functions log their calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai_log_script.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/world_communication.h"
#include "lua.h"
#include "../combat/damage_fixture.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "world/map/map_template.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_motion_ctrl.h"

namespace orvtest {
namespace {

const char* kDialogScript = R"(
DlgLog = {}
DlgRet = nil
NpcEnv = NpcEnv or {}
function NpcEnv.DefDialgChk(npc, player)
  DlgLog[#DlgLog + 1] = 'chk #' .. npc:GetID() .. ' ' .. type(player)
  return DlgRet
end
function NpcEnv.DefDialgFunc(npc, player)
  DlgLog[#DlgLog + 1] = 'open #' .. npc:GetID() .. ' ' .. type(player)
end
)";

class Around : public DamageWorld {
protected:
    // 1 a wolf with AI, 2 a rock without, 3 a player avatar, 4 an elder to talk to (dialogue radius 100, style 4:
    // talking ends the player's fight), 5 a wolf of a hostile PK mode. All of figure 1 (radius 40).
    std::vector<NpcRow> Templates() const override {
        std::vector<NpcRow> rows = {
            {{"npcta_name", "Wolf"}, {"npcta_type", "1"}, {"npcta_aitype", "3"}},
            {{"npcta_name", "Rock"}, {"npcta_type", "1"}},
            {{"npcta_name", "Avatar"}, {"npcta_type", "0"}},
            {{"npcta_name", "Elder"}, {"npcta_type", "2"}, {"npcta_aitype", "3"}, {"npcta_radius", "100"},
             {"npcta_dlgstyle", "4"}},
            {{"npcta_name", "Hunter"}, {"npcta_type", "1"}, {"npcta_aitype", "3"}, {"npcta_pkmode", "5"}}};
        for (auto& r : rows) r["npcta_res"] = "1";
        return rows;
    }
    // Statuses 1 and 2 of their own groups, 10 s, shown to nobody.
    std::string Statuses() const override {
        return "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\r\n0\t0\t0\t0\t0\r\n"
               "10000\t1\t1\t0\t0\r\n10000\t2\t1\t0\t0\r\n";
    }
    void SetUp() override {
        DamageWorld::SetUp();
        env = MakeAiLogEnv(core);
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(env->DoString(kDialogScript), 1u);
        CapturePacksAndFindAvatars();
    }
    void TearDown() override {
        core.SetScriptEnv(nullptr);
        DamageWorld::TearDown();
    }
    SNpc* At(u32 t, i32 x, i32 y) { return Spawn(t, x, y); }
    // The avatar of the test's next pool player at (x, y); *player gets its pool index.
    SNpc* Avatar(i32 x, i32 y, i32* player = nullptr) {
        const i32 idx = players.at(nextPlayer++);
        if (player) *player = idx;
        return Spawn(3, x, y, idx);
    }
    std::vector<std::string> Lines(const char* table) { return TakeLines(env, table); }
    std::string Id(const SNpc* n) const { return "#" + std::to_string(n->GetID()); }
    static SLogicVectorBase Pull(SNpc* n) {
        SLogicVectorBase v{}, a{};
        n->GetMotionCtrl()->GetEnv(2, v, a, 0);
        return v;
    }

    ScriptOnlyCore core;
    SCurRunnerCoreScope scope{&core, 1};
    IScriptEnv* env = nullptr;
    size_t nextPlayer = 0;
};

TEST_F(Around, PullsGoTowardTheCasterAndAMonsterPullsOnlyPlayersInReach) {
    SNpc* rock = At(2, 1000, 1000);
    // 200 units over 500 ms: 20 a frame along +x, the height difference spread the same way.
    rock->ForceCombatSuck(SLogicVector(1300, 1000, 100), 200, 500);
    EXPECT_EQ(Pull(rock).x, 20);
    EXPECT_EQ(Pull(rock).y, 0);
    EXPECT_EQ(Pull(rock).z, 10);
    SNpc* still = At(2, 1000, 2000);
    still->ForceCombatSuck(SLogicVector(1300, 2000, 0), 200, 0);
    still->ForceCombatSuck(nullptr, 200, 500);
    EXPECT_EQ(Pull(still).x, 0);

    SNpc* hunter = At(5, 4000, 4000);
    SNpc* near = Avatar(4000, 4300);   // 300 away: pulled by its full distance, -y
    SNpc* far = Avatar(4000, 3000);    // beyond the radius
    SNpc* wolf = At(1, 4300, 4000);    // a monster: never pulled by a monster
    SNpc* close = Avatar(4020, 4000);  // within the hunter's own radius
    hunter->AreaCombatSuck(1000, 1000, 600);
    EXPECT_EQ(Pull(near).x, 0);
    EXPECT_EQ(Pull(near).y, -15);
    EXPECT_EQ(Pull(far).y, 0);
    EXPECT_EQ(Pull(wolf).x, 0);
    EXPECT_EQ(Pull(close).x, 0);
    // maxDist caps the pull.
    SNpc* capped = Avatar(4000, 4500);
    hunter->AreaCombatSuck(100, 1000, 600);
    EXPECT_EQ(Pull(capped).y, -5);
}

TEST_F(Around, AreaStatusesGoToSelfAllOrOnlyPeacefulOrHostileActorsInTheRadius) {
    // Rocks without AI: a relation comes from their camps alone.
    SNpc* self = At(2, 1000, 1000);
    SNpc* friendly = At(2, 1100, 1000);
    SNpc* edge = At(2, 1000, 1300);   // exactly at the radius: in
    SNpc* foe = At(2, 1000, 800);
    SNpc* beyond = At(2, 1301, 1000);
    for (SNpc* n : {self, friendly, edge, beyond}) n->SetUnaryAttr(SNUA_CAMP, 1);
    foe->SetUnaryAttr(SNUA_CAMP, 2);
    const std::vector<SNpc*> all = {self, friendly, edge, foe, beyond};
    auto holders = [&](u32 status) {
        std::string out;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->GetStatusList()->IsHaveStatusByTemplateID(status)) out += std::to_string(i);
        return out;
    };
    struct Case {
        u32 flags;
        const char* got;  // positions in `all`
    };
    for (const Case& c : std::vector<Case>{{1, "0"}, {0, "0123"}, {2, "12"}, {4, "3"}}) {
        self->AddAroundStatusByTplId(1, 300, c.flags);
        EXPECT_EQ(holders(1), c.got) << "flags " << c.flags;
        self->RmvAroundStatusByTplId(1, 300, 0);
        EXPECT_EQ(holders(1), "") << "flags " << c.flags;
    }
    // Removal keeps to the same rules: only the hostile one loses it, and only the template named.
    self->AddAroundStatusByTplId(1, 300, 0);
    self->AddAroundStatusByTplId(2, 300, 0);
    self->RmvAroundStatusByTplId(1, 300, 4);
    EXPECT_EQ(holders(1), "012");
    EXPECT_EQ(holders(2), "0123");
    self->RmvAroundStatusByTplId(2, 300, 1);
    EXPECT_EQ(holders(2), "123");
}

TEST_F(Around, AStatusGivenToAnotherCarriesItsValuesAndPersistence) {
    SNpc* giver = At(2, 1000, 1000);
    SNpc* taker = At(2, 1100, 1000);
    EXPECT_EQ(giver->AddStatusTo(nullptr, 1, 1, 2, -2, 3, 0), 0u);
    const u32 id = giver->AddStatusTo(taker, 1, 11, 12, 5000, 13, 0);
    ASSERT_NE(id, 0u);
    const SStatus* s = taker->GetStatusList()->FindStatusInstanceByID(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetIntVal(0), 11);
    EXPECT_EQ(s->GetIntVal(1), 12);
    EXPECT_EQ(s->GetIntVal(2), 13);
    EXPECT_EQ(s->GetPersist(), 5000);
    EXPECT_EQ(s->GetLauncher(), giver);
    // A non-zero unsigned value takes the place of the first; -2 keeps the template's time.
    const u32 second = giver->AddStatusTo(taker, 2, -1, 0, -2, 0, 77);
    s = taker->GetStatusList()->FindStatusInstanceByID(second);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetUIntVal(0), 77u);
    EXPECT_EQ(s->GetPersist(), 10000);
    // From a script, with the defaults of the missing values.
    env->EnableGlobalDataModify(1);
    ASSERT_EQ(env->DoString("function GiveStatus(g, t) return g:AddStatusTo(t, 1, 21) end"), 1u);
    u32 added = 0;
    {
        SScriptCallHelper call(env, "GiveStatus", 0);
        ASSERT_TRUE(call.IsReady());
        ASSERT_TRUE(env->PushVal(SSCRIPTOBJARG{giver, "SNpc"}) && env->PushVal(SSCRIPTOBJARG{taker, "SNpc"}));
        ASSERT_EQ(call.DoCall(), 1u);
        ASSERT_EQ(call.GetResultNum(), 1);
        env->ToVal(call.ResultIdx2StackIdx(0), added);
    }
    s = taker->GetStatusList()->FindStatusByTpltID(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(added, s->GetID());
    EXPECT_EQ(s->GetIntVal(0), 21);
    EXPECT_EQ(s->GetPersist(), 10000);
}

std::vector<std::string> g_exp;

TEST_F(Around, ExperienceGoesToThePlayersWithinTheRadiusOnly) {
    SNpcPlayerOps ops = SGetNpcPlayerOps();
    ops.addExp = [](SPlayer* p, i32 exp, u32 kind) {
        g_exp.push_back(std::to_string(SPlayerIndexOf(p)) + " " + std::to_string(exp) + " " + std::to_string(kind));
    };
    SSetNpcPlayerOps(ops);
    g_exp.clear();
    SNpc* boss = At(2, 3000, 3000);
    i32 near = -1;
    Avatar(3000, 3499, &near);
    Avatar(3000, 3500);  // exactly at the radius: out
    At(1, 3000, 3100);          // no player's
    boss->AddExpAround(500, 70, 4);
    EXPECT_EQ(g_exp, (std::vector<std::string>{std::to_string(near) + " 70 4"}));
}

TEST_F(Around, ThreatGoesToPeacefulAIsAroundOnlyWhenHeld) {
    SNpc* wolf = At(1, 1000, 1000);
    SNpc* pack = At(1, 1200, 1000);     // peaceful, with AI
    SNpc* rock = At(2, 1100, 1000);     // peaceful, without AI
    SNpc* foe = At(1, 1000, 1200);      // of another camp: hostile
    foe->SetUnaryAttr(SNUA_CAMP, 2);
    SNpc* away = At(1, 1000, 1900);     // beyond the radius
    SNpc* prey = Avatar(900, 1000);
    (void)rock;
    Lines("AiLog");
    // No threat held: nothing passed on.
    wolf->BroadcastThreat(prey, 500, 1);
    wolf->BroadcastThreat(nullptr, 500, 1);
    EXPECT_TRUE(Lines("AiLog").empty());
    wolf->GetAICtrl()->ContriThreat(prey, 40);
    Lines("AiLog");
    wolf->BroadcastThreat(prey, 500, 1);
    EXPECT_EQ(Lines("AiLog"), (std::vector<std::string>{"OnRecvThreat 3 " + Id(pack) + " " + Id(wolf) + " " + Id(prey) + " 40"}));
    // Radius 0 reaches the whole block; the wolf itself is no peaceful relation of its own, whatever excludeSelf.
    wolf->BroadcastThreat(prey, 0, 0);
    const auto all = Lines("AiLog");
    EXPECT_EQ(all, (std::vector<std::string>{"OnRecvThreat 3 " + Id(pack) + " " + Id(wolf) + " " + Id(prey) + " 40",
                                             "OnRecvThreat 3 " + Id(away) + " " + Id(wolf) + " " + Id(prey) + " 40"}));
}

std::vector<std::string> g_spied;

TEST_F(Around, DialoguesAreDecidedAndOpenedByTheScriptsWithinReach) {
    SNpcPlayerOps ops = SGetNpcPlayerOps();
    ops.spyActionText = [](SPlayer* p, u32 kind, i32 str, const char* name) {
        g_spied.push_back(std::to_string(SPlayerIndexOf(p)) + " " + std::to_string(kind) + " " + std::to_string(str) +
                          " " + name);
    };
    SSetNpcPlayerOps(ops);
    g_spied.clear();
    SNpc* elder = At(4, 2000, 2000);
    SNpc* rock = At(2, 2100, 2000);
    i32 inReach = -1, outOfReach = -1;
    SNpc* talker = Avatar(2400, 2000, &inReach);  // radius 100 + 300: exactly at the edge
    Avatar(2401, 2000 + 1, &outOfReach);
    Lines("AiLog");
    struct Case {
        const char* ret;
        u32 ok;
    };
    for (const Case& c : std::vector<Case>{{"nil", 0}, {"0", 0}, {"'1'", 0}, {"2", 1}, {"1", 1}}) {
        ASSERT_EQ(env->DoString((std::string("DlgRet = ") + c.ret).c_str()), 1u);
        EXPECT_EQ(elder->ChkDialog(inReach), c.ok) << c.ret;
    }
    EXPECT_EQ(Lines("DlgLog").size(), 5u);
    // Out of reach, a player slot without a player, a monster: refused before the script is asked.
    EXPECT_EQ(elder->ChkDialog(outOfReach), 0u);
    EXPECT_EQ(elder->ChkDialog(9), 0u);
    EXPECT_EQ(rock->ChkDialog(inReach), 0u);
    EXPECT_TRUE(Lines("DlgLog").empty());

    talker->SetFightState(1, 0);
    elder->Dialog(outOfReach);
    EXPECT_TRUE(Lines("DlgLog").empty());
    EXPECT_TRUE(g_spied.empty());
    elder->Dialog(inReach);
    EXPECT_EQ(Lines("DlgLog"), (std::vector<std::string>{"open " + Id(elder) + " userdata"}));
    // The watch record of the talk: kind 14, player string 19, the actor's name.
    EXPECT_EQ(g_spied, (std::vector<std::string>{std::to_string(inReach) + " 14 19 Elder"}));
    EXPECT_EQ(Lines("AiLog"), (std::vector<std::string>{"OnDialgued 3 " + Id(elder) + " #" + std::to_string(inReach + 1000)}));
    EXPECT_EQ(talker->IsFightState(), 0u);

    // A cancelled dialogue is told to the AI for a player's avatar only.
    elder->OnDialogCancel(rock);
    elder->OnDialogCancel(talker);
    EXPECT_EQ(elder->GetDialogCancelCnt(), 1u);
    EXPECT_EQ(Lines("AiLog"), (std::vector<std::string>{"OnDlgCancel 3 " + Id(elder) + " obj"}));
}

}  // namespace
}  // namespace orvtest
