// Player actions: talking to NPCs, the fight state, scripted client input, the hit count, the monitor mask,
// status operations and the treasure counters.
#include "platform/time.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/skilltemplate.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"

namespace {

constexpr u32 kTreasureGiftBit = 0x80000000u;
constexpr u32 kTreasureTimes = 0x7FFFFFFFu;
constexpr u32 kTreasureTaskVal = 34;

constexpr u32 kRideFigurePart = 6;
constexpr u32 kResultOutOfFight = 14;
constexpr i32 kOutOfFightFlag = 16;

u32 IsSkillId(i32 id) { return id >= 1 && id <= 4000 ? 1 : 0; }

// A column of the skill's template; 0 without the row.
i32 SkillCol(u32 skill, i32 col) {
    const SSkillAttrQueryer q(skill);
    return q.IsValid() ? q.Int(col) : 0;
}

u32 ClientCastable(u32 skill) {
    const SSkillAttrQueryer q(skill);
    return q.IsValid() && q.Int(skill_attr_canuser_cast) != 0 ? 1 : 0;
}

// The skill a combo request casts while the avatar casts k: the requested one unless its chain (column 150)
// leads to k; then k's follow-up when the avatar may act it now, else k again when k may repeat (column 153).
u32 ComboSkill(const SNpc& avatar, u32 requested, u32 k) {
    u32 cur = requested;
    // A chain that loops without reaching k ends after as many steps as there are skill ids.
    for (u32 steps = 0; cur != k; ++steps) {
        const i32 next = SkillCol(cur, skill_attr_direct_insect_skill);
        if (!IsSkillId(next) || static_cast<u32>(next) == cur || steps >= 4000) return requested;
        cur = static_cast<u32>(next);
    }
    const SSkillAttrQueryer kq(k);
    const i32 n = kq.IsValid() ? kq.Int(skill_attr_direct_insect_skill) : 0;
    if (!IsSkillId(n)) return requested;
    u32 s = requested;
    if (avatar.CanActSkill(static_cast<u32>(n)))
        s = static_cast<u32>(n);
    else if (kq.Int(skill_attr_direct_insect_skill_cond) == 1)
        s = k;
    return ClientCastable(s) ? s : requested;
}

}  // namespace

// ---- the client's casts ----

void SPlayer::ForceCast(u32 skill, i32 a, i32 b, i32 c, const SLogicVector& clientPos, u32 combo, i32 dir) {
    SNpc* avatar = GetNpc();
    if (!avatar) return;
    const SLogicVector before = avatar->GetPos();
    avatar->ChkAgreeClientPos(clientPos);
    u32 s = skill;
    const u32 k = avatar->GetAction()->GetCurCastingSkill();
    if (combo && IsSkillId(static_cast<i32>(k))) s = ComboSkill(*avatar, skill, k);
    const SSkillAttrQueryer q(s);
    if (!q.IsValid() || q.Int(skill_attr_canuser_cast) == 0 || !avatar->GetSkillList()->FindSkill(s)) return;
    const i32 kind = q.Int(skill_attr_act_style);
    // On a mount a combat cast or a ride skill is not cast: the ride list rechecks the riding state.
    if (avatar->GetFigure(kRideFigurePart) > 1 && (kind == 0 || kind == 4)) {
        m_rides.OnRideStateChg();
        return;
    }
    const i32 use = q.Int(skill_attr_def_use_type);
    if (kind == 0 && use != 15 && use != 20 && !(q.Int(skill_special_flag) & kOutOfFightFlag) &&
        !avatar->IsFightState()) {
        avatar->SyncCastResult(kResultOutOfFight, 0, 0);
        return;
    }
    const u32 r = avatar->GetAction()->ForceCastSkill(s, a, b, c, combo);
    if (r == 0) {
        avatar->GetAction()->ResetCastPersuitDir(dir);
        return;
    }
    if (!combo) {
        avatar->SyncCastResult(r, 0, 0);
        // The cast check's own refusals come with their system text too, a refusal by state without it.
        if (r > 1) SWorldSendSkillMsg(m_poolIndex, static_cast<i32>(r));
    } else {
        avatar->GetAction()->ResetCastPersuitDir(dir);
    }
    // The position taken from the client was only for this cast.
    avatar->ForceSkyTo(before, 1);
}

void SPlayer::ReqReEnterInst() { m_instChoicer.ReCreateInst(); }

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
