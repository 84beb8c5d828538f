// The world's task module "TaskMgr": loads the task scripts, answers which task state an NPC shows (client
// family 18), and offers the scripts the task queries. Runs on its world core's runner.
#pragma once
#include "core/logic_module.h"
#include "records/global_boss.h"
#include "world/item/item.h"

class SPlayer;

class STaskMgr : public IWorldLogicModule {
public:
    // Publishes the module as "TaskMgr", starts the 1 s billboard refresh and runs the task scripts; 0 when any
    // step fails.
    u32 Init() override;
    // Runs "./scripts/task/preload_s.lua" (0 when it fails, TaskEnv left as it was), then TaskEnv:Refresh().
    u32 ReloadScripts();
    // Family 18: sub 0 (exactly 6 bytes, u32 NPC id) asks an NPC's task state; sub 1 is taken and ignored.
    void ProcessClientMsg(int playerIndex, const u8* msg, int len) override;

    // Answers 0x7D sub 2 (NPC id, state bits of the QueryNpcDlgState hook's three results) for a live dialoger
    // with a dialogue id on the player's map; nothing otherwise.
    void ReqNpcTaskState(SPlayer* player, u32 npcId);
    // Broadcasts "RefNpcTS"(NPC id) around the world's NPC of that template, when there is one.
    void ReqRefNpcTS(u32 npcTemplateId);

    // ---- queries for the scripts ----
    u32 GetTaskScoreId(u32 id) const;
    u32 GetActJoinStatus(u32 id) const;
    i32 GetTaskDoneLimit(u32 id) const;
    const char* GetTaskSeriesName(u32 series) const;
    // 0 unless the global task is enabled; then the seconds until its time window closes.
    i32 GetActivityLeftTime(u32 id) const;
    u32 IsSuitItemProfLmt(SPlayer* player, i32 prof) const;
    // With q = period / divisor: 1 when q is 0, else whether ((offset + day of month) mod period) mod q is 0;
    // 0 for a period or divisor of 0.
    static u32 IsDayTaskCanGaned(i32 period, i32 offset, i32 divisor);
    static u32 IsDayTaskCanGanedOn(i32 period, i32 offset, i32 divisor, i32 monthDay);
    // The module's scratch item made from "genre,detail,particular,level"; valid until the next call.
    SItem* ObjDescToItem(const char* text);

    // ---- twin tasks: two members of a two-player team; refusals are shown to the asking player only ----
    // 1 when the player and its partner may both receive the task (also for a player asked as a partner).
    u32 CanTwinGain(SPlayer* player, u32 id);
    // Both accept the task, then a second one drawn from the random range rangeId (0: none), with the twin
    // status on both avatars when withStatus; 1 when started (or asked as a partner), else 0.
    u32 TwinGain(SPlayer* player, u32 id, u32 rangeId, u32 withStatus);
    u32 CanTwinRwd(SPlayer* player, u32 id);
    // The player's reward of the task; 0 without a player.
    u32 TwinRwd(SPlayer* player, u32 unused, u32 id);
    // Abandons the task; once it no longer runs its done counter rises by 1.
    void TwinDrop(SPlayer* player, u32 id);
    // The centre's relay of a partner's failure to the player of this world.
    void NotiTwin(u32 playerId, u32 partnerId, u32 id, i32 reason);

    // The state byte of a QueryNpcDlgState answer: bits 0..2 for three non-zero results; 0 for another count.
    static u8 NpcStateBits(i32 results, const i32* values);

    // The world's copy of the global boss ranking and the rank version it was taken at; refreshed once a second
    // while the event runs.
    SGBossRankBillboard& GetGBossCopy() { return m_gbossCopy; }
    i32& GetGBossVersion() { return m_gbossVersion; }

private:
    SItem m_scratch;
    SGBossRankBillboard m_gbossCopy{};
    i32 m_gbossVersion = 0;
};

STaskMgr* SGetTaskMgr();
