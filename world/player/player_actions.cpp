// Player actions: talking to NPCs, the fight state, scripted client input, the hit count, the monitor mask,
// status operations and the treasure counters.
#include "platform/time.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"

namespace {

constexpr u32 kTreasureGiftBit = 0x80000000u;
constexpr u32 kTreasureTimes = 0x7FFFFFFFu;
constexpr u32 kTreasureTaskVal = 34;

}  // namespace

// ---- talking to an NPC ----

void SPlayer::DialogTo(u32 npcId) {
    SNpc* avatar = GetNpc();
    if (!avatar || avatar->IsActionBusy() || avatar->IsDead()) return;
    SNpc* npc = SNpcStore::FindById(npcId);
    if (!npc || !npc->IsValid() || npc->GetMap() != avatar->GetMap() || npc->IsDead()) return;
    if (!npc->ChkDialog(m_poolIndex)) return;
    u32 time = npc->GetDialgTime();
    if (time > 0 && m_actionDelayer.GetAction(SDAT_USEITEM)) return;
    SendDialogueOpened(npcId);
    SPlayerDelayedAction act(m_poolIndex, SDAT_DIALOG, time > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(time), 2);
    act.data[0] = static_cast<i32>(npcId);
    avatar->StopRun(1);
    m_actionDelayer.NewAction(act, 0);
}

void SPlayer::DoDialg(u32 npcId) {
    SNpc* npc = SNpcStore::FindById(npcId);
    if (!npc || !npc->IsValid() || npc->GetMap() != GetMap()) return;
    m_dialogue.RegDialogueNpc(npc->GetIndex());
    npc->Dialog(m_poolIndex);
}

void SPlayer::ReqSwitchFightState() {
    if (SNpc* npc = GetNpc()) npc->SetFightState(npc->IsFightState() ? 0 : 1, 1);
}

void SPlayer::ChkUpdateEnv(i32 x, i32 y) {
    if (SNpc* npc = GetNpc()) npc->ChkChgSkillEnvToPoint(x, y);
}

// ---- client input asked for by a script ----

void SPlayer::UserInput(i32 type) {
    if (!IsWaitingUserInput() || static_cast<u32>(type) != m_userInput[0]) return;
    u32 now = SGetMilliSecondes();
    if (now - m_userInput[2] < m_userInput[3]) return;
    ++m_userInput[1];
    m_userInput[2] = now;
}

void SPlayer::OnClientInput(i32 input) {
    if (input != 0 && input != 1) return;
    if (SNpc* npc = GetNpc()) npc->GetStatusList()->OnCommonEvent(input == 0 ? 16 : 15, input, 0);
}

// ---- the hit count ----

void SPlayer::ModHitCnt(i32 delta) {
    if (delta == 0) return;
    if (delta > 0) m_lastHitTime = SGetMilliSecondes();
    ChgSyncAttr(SPAA_HITCNT, static_cast<i32>(m_attrs[SPAA_HITCNT] + static_cast<u32>(delta)));
}

void SPlayer::ClearHitCnt() {
    if (m_lastHitTime == 0) return;
    m_lastHitTime = 0;
    ChgSyncAttr(SPAA_HITCNT, 0);
}

// ---- the monitor mask ----

void SPlayer::SetMonitorMaskHelper(u32 killing, u32 killed, u32 tmpVal, u32 taskVal, u32 vote) {
    if (killing) m_monitorMask |= 1;
    if (killed) m_monitorMask |= 2;
    if (tmpVal) m_monitorMask |= 4;
    if (taskVal) m_monitorMask |= 8;
    if (vote) m_monitorMask |= 16;
}

void SPlayer::TriggerMonitorDataChg(i32 bit) {
    if (bit == 0 || !(m_monitorMask & static_cast<u32>(bit))) return;
    if (SMap* map = GetMap()) map->OnPlayerMonitorDataChged(this, static_cast<u32>(bit));
}

// ---- statuses ----

u32 SPlayer::AddStatus(u32 templateId) {
    SNpc* npc = GetNpc();
    return npc && npc->GetStatusList()->AddStatus(npc->GetIndex(), templateId) != 0 ? 1 : 0;
}

u32 SPlayer::RmvStatusByTpltId(u32 templateId) {
    SNpc* npc = GetNpc();
    if (!npc) return 0;
    npc->GetStatusList()->RmvStatusByTemplateID(templateId);
    return 1;
}

// ---- treasure counters ----

void SPlayer::ChgSelfTreasureTimes(i32 n) {
    u32 v = m_task.GetTaskVal(kTreasureTaskVal);
    m_task.ChgTaskVal(kTreasureTaskVal, static_cast<int>((v & kTreasureGiftBit) | (static_cast<u32>(n) & kTreasureTimes)));
}

void SPlayer::ModSelfTreasureTimes(i32 d) {
    u32 v = m_task.GetTaskVal(kTreasureTaskVal);
    u32 times = ((v & kTreasureTimes) + static_cast<u32>(d)) & kTreasureTimes;
    m_task.ChgTaskVal(kTreasureTaskVal, static_cast<int>((v & kTreasureGiftBit) | times));
}

void SPlayer::ChgHaveTreasureGift(u32 on) {
    u32 v = m_task.GetTaskVal(kTreasureTaskVal);
    m_task.ChgTaskVal(kTreasureTaskVal, static_cast<int>(on ? (v | kTreasureGiftBit) : (v & kTreasureTimes)));
}
