// Dialogues of an actor with players: whether a player may talk to it, opening the dialogue through the NPC
// scripts (NpcEnv.DefDialgChk, NpcEnv.DefDialgFunc) and a cancelled dialogue told to the AI.
#include "core/server_core.h"
#include "core/world_communication.h"
#include "lua.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/npc/npc.h"

namespace {

// How far beyond its own dialogue radius an actor still hears a player.
constexpr i64 kDialogReach = 300;
// Dialogue style bit: talking ends the player's fight state.
constexpr i32 kStyleEndsFight = 4;
// The watch record of a talk: action kind 14 with player string 19 and the actor's name.
constexpr u32 kSpyTalkNpc = 14;
constexpr i32 kSpyTalkNpcString = 19;

// Calls NpcEnv.<fn>(npc, player); 1 when it ran, with its first result as an integer in *result (0 when it
// gave none or not a number).
u32 CallDialogScript(const char* fn, SNpc* npc, SPlayer* player, i32* result) {
    if (result) *result = 0;
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return 0;
    SScriptCallHelper call(env, SSDataPath("NpcEnv", fn), 0);
    if (!call.IsReady() || !env->PushVal(SSCRIPTOBJARG{npc, "SNpc"}) || !env->PushVal(SSCRIPTOBJARG{player, "SPlayer"}))
        return 0;
    if (!call.DoCall()) return 0;
    if (result && call.GetResultNum() >= 1) {
        const i32 idx = call.ResultIdx2StackIdx(0);
        if (lua_type(env->GetState(), idx) == LUA_TNUMBER) env->ToVal(idx, *result);
    }
    return 1;
}

SNpc* AvatarOf(SPlayer* p) {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    return p && ops.avatarOf ? ops.avatarOf(p) : nullptr;
}

}  // namespace

u32 SNpc::ChkDialogDistance(i32 playerIndex) const {
    SNpc* avatar = AvatarOf(static_cast<SPlayer*>(SGetValidPlayer(playerIndex)));
    if (!avatar || avatar->GetMapIndex() != m_mapIndex) return 0;
    const i64 reach = GetDiaRadius() + kDialogReach;
    return DistanceSquareTo(avatar) <= reach * reach ? 1 : 0;
}

u32 SNpc::ChkDialog(i32 playerIndex) {
    SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(playerIndex));
    if (m_type != npc_type_dialoger || IsDead() || !p || !ChkDialogDistance(playerIndex)) return 0;
    i32 ok = 0;
    return CallDialogScript("DefDialgChk", this, p, &ok) && ok != 0 ? 1 : 0;
}

void SNpc::Dialog(i32 playerIndex) {
    SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(playerIndex));
    if (!p || IsDead() || !ChkDialogDistance(playerIndex)) return;
    SNpc* avatar = AvatarOf(p);
    if (avatar && avatar->IsFightState() && (GetDialogActStyle() & kStyleEndsFight)) avatar->SetFightState(0, 0);
    m_ai.OnDialgued(p);
    CallDialogScript("DefDialgFunc", this, p, nullptr);
    // The script may have let the player go.
    if (const SNpcPlayerOps& ops = SGetNpcPlayerOps(); ops.spyActionText && SGetValidPlayer(playerIndex) == p)
        ops.spyActionText(p, kSpyTalkNpc, kSpyTalkNpcString, GetName());
}

void SNpc::OnDialogCancel(SNpc* other) {
    if (!other || other->m_type != npc_type_player || !other->GetPlayer()) return;
    CountDialogCancel();
    if (m_ai.IsEnabled()) m_ai.OnDlgCancel(other->GetOwnerIndex(), other->GetPlayer());
}
