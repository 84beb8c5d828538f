/*
 * Runs the task scripts and serves both clients and scripts on the world's runner. Init publishes
 * the module, starts the timed billboard refresh and loads the scripts. A client request then
 * passes from ProcessClientMsg to ReqNpcTaskState, which asks a script hook and packs its three
 * results into one state byte. The remaining methods answer script queries from the task tables,
 * the global task agent or the clock.
 */
#include "world/task/task_mgr.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "platform/raw_bytes.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_hook.h"
#include "world/task/task_time.h"
#include "world/task/world_globaltaskagent.h"

namespace {

constexpr u8 kFamily = 18;
constexpr u8 kTaskFamily = 0x7D;

void RefreshBillboard(void* self) {
    SGBoss* boss = SGetGBoss();
    // Self must be the STaskMgr pointer that Init gave to SRegTimeTask, because a void pointer
    // carries no type to check.
    auto* mgr = static_cast<STaskMgr*>(self);
    if (boss && boss->IsProcess()) boss->RrefreshBillboard(&mgr->GetGBossCopy(), mgr->GetGBossVersion());
}

const STaskCfgSet* Tasks() { return SGetTaskCfgSet(); }

i32 Cell(u32 id, i32 col) {
    const STaskCfgSet* t = Tasks();
    // Task ids start at 1 and rows at 0: in a table of 40 rows id 40 reads row 39, and id 41 gets
    // the fallback. That is -1 for the done limit and 0 for other columns, also while no table is
    // loaded.
    if (!t || id == 0 || id > static_cast<u32>(t->GetRowNum())) return col == STCC_TASKDONELIMIT ? -1 : 0;
    return static_cast<i32>(t->GetInt(static_cast<i32>(id - 1), col));
}

}  // namespace

u32 STaskMgr::Init() {
    // Published before the scripts run, so that they can already reach "TaskMgr" while loading.
    if (!SPublishScriptGlobal(this, "STaskMgr", "TaskMgr")) return 0;
    m_gbossCopy = SGBossRankBillboard{};
    m_gbossVersion = 0;
    if (!SRegTimeTask(STTL_1000MS, RefreshBillboard, this)) return 0;
    return ReloadScripts();
}

u32 STaskMgr::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !env->DoFile("./scripts/task/preload_s.lua")) return 0;
    STaskHook h("Refresh");
    // The outcome of Refresh is not looked at; only the loading of the file decides the result.
    h.Call();
    return 1;
}

void STaskMgr::ProcessClientMsg(int playerIndex, const u8* msg, int len) {
    if (!msg || len < 2 || msg[0] != kFamily) return;
    if (msg[1] != 0 || len != 6) return;  // sub 1 (recommendations) and malformed requests: no answer
    ReqNpcTaskState(SGetPlayerByIndex(playerIndex), SGetRaw<u32>(msg + 2));
}

u8 STaskMgr::NpcStateBits(i32 results, const i32* values) {
    if (results != 3) return 0;
    u8 bits = 0;
    // Results 1, 0, 5 set bits 0 and 2, giving 5; any non-zero value counts as one bit.
    for (i32 i = 0; i < 3; ++i)
        if (values[i]) bits |= static_cast<u8>(1u << i);
    return bits;
}

void STaskMgr::ReqNpcTaskState(SPlayer* player, u32 npcId) {
    SNpcSet* set = SGetNpcSet();
    SNpc* npc = set ? set->FindNpcByID(npcId) : nullptr;
    SNpc* avatar = player ? player->GetNpc() : nullptr;
    if (!npc || !avatar || npc->IsRemoved() || !npc->GetMap() || npc->GetMapIndex() != avatar->GetMapIndex()) return;
    // A non-null npc implies a non-null set, so set needs no second check.
    if (npc->GetType() != npc_type_dialoger || set->GetNpcDlgId(npc->GetTemplateId()) == 0) return;
    STaskHook h("QueryNpcDlgState");
    WithTaskPlayer(h, player).Obj(npc, "SNpc");
    h.Call();
    const i32 values[3] = {h.Int(0), h.Int(1), h.Int(2)};
    const i32 results = h.Results();
    // Layout: family, sub, four bytes of NPC id, state byte. A hook that does not return three
    // results still produces an answer, with state 0.
    u8 m[7];
    m[0] = kTaskFamily;
    m[1] = 2;
    SPutRaw<u32>(m + 2, npcId);
    m[6] = NpcStateBits(results, values);
    player->SendNpcPackToClient(npc->GetIndex(), m, sizeof m, SNAL_NONE, 0, 0);
}

void STaskMgr::ReqRefNpcTS(u32 npcTemplateId) {
    SNpcSet* set = SGetNpcSet();
    SNpc* npc = set ? set->FindNpcByTemplateID(npcTemplateId) : nullptr;
    if (!npc) return;
    SPlayerClientCall call("RefNpcTS");
    // Clients get the id of the NPC instance, not the template id that was asked for.
    call.Val(npc->GetID());
    if (call.Fits()) npc->Broadcast(call.Bytes(), call.Size(), 0, 0, 0, -1);
}

u32 STaskMgr::GetTaskScoreId(u32 id) const { return id ? static_cast<u32>(Cell(id, STCC_SCOREID)) : 0; }

u32 STaskMgr::GetActJoinStatus(u32 id) const { return id ? static_cast<u32>(Cell(id, STCC_ACTJOINBUFF)) : 0; }

i32 STaskMgr::GetTaskDoneLimit(u32 id) const { return Cell(id, STCC_TASKDONELIMIT); }

const char* STaskMgr::GetTaskSeriesName(u32 series) const {
    const STaskSeriesCfg* s = SGetTaskSeriesCfg();
    return s ? s->GetStrAttr(series, task_series_name) : "";
}

i32 STaskMgr::GetActivityLeftTime(u32 id) const {
    SWorldGlobalTaskAgentMgr* g = SGetWorldGlobalTaskMgr();
    if (!g || !g->GetTaskEnbaled(id)) return 0;
    return static_cast<i32>(STaskTimeObj(id).GetLeftTimeTo(0));
}

u32 STaskMgr::IsSuitItemProfLmt(SPlayer* player, i32 prof) const {
    if (!player) return 0;
    // A prof of -1 stands for an item that suits every profession.
    return prof == -1 || player->GetProf() == prof ? 1 : 0;
}

u32 STaskMgr::IsDayTaskCanGanedOn(i32 period, i32 offset, i32 divisor, i32 monthDay) {
    if (period == 0 || divisor == 0) return 0;
    // With period 30, offset 2 and divisor 3, q is 10: day 8 gives 10 mod 10 = 0, so 1, while day
    // 9 gives 11 mod 10 = 1, so 0. A divisor larger than the period makes q 0, which is answered
    // first because it cannot be a modulus.
    const i32 q = period / divisor;
    if (q == 0) return 1;
    return ((offset + monthDay) % period) % q == 0 ? 1 : 0;
}

u32 STaskMgr::IsDayTaskCanGaned(i32 period, i32 offset, i32 divisor) {
    _ORV_DATETIME now;
    SGetDateTime(now);
    return IsDayTaskCanGanedOn(period, offset, divisor, now.day);
}

SItem* STaskMgr::ObjDescToItem(const char* text) {
    SItemTemplateId id;
    // Parsing stops at the first field that does not match; the later ones stay as id was
    // constructed.
    if (text) std::sscanf(text, "%d,%d,%d,%d", &id.genre, &id.detailType, &id.particular, &id.level);
    m_scratch.Init(-1, 0, id, 1);
    return &m_scratch;
}
