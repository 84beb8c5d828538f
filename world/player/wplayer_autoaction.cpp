/*
 * Drives two stored casts from one tick: a forced one that goes first and a continuous one that
 * fills the idle time. Storing a cast switches auto mode on, and Active then resolves the target,
 * asks CanCast and either casts, runs closer, waits or drops the forced cast. m_delay spaces these
 * steps out, and StopCurAction resets everything.
 */
#include "world/player/wplayer_autoaction.h"

#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_modules.h"
#include "world/player/player.h"

namespace {

u32 ValidSkill(u32 skill) { return skill >= 1 && skill <= 4000 ? 1 : 0; }

}  // namespace

void SWPlayerAutoAction::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_delay = 0;
    m_mode = 0;
    m_conti = SCast();
    m_force = SCast();
}

void SWPlayerAutoAction::Unit() {
    m_owner = -1;
    m_mode = 0;
    m_conti = SCast();
    m_force = SCast();
}

void SWPlayerAutoAction::SetMode(u32 mode) {
    m_mode = mode;
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->SetAutoCastFlags(mode);
}

void SWPlayerAutoAction::ContiAutoCast(u32 skill, i32 kind, i32 target, i32 extra) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !p->IsAlive()) return;
    if (m_mode != 1) {
        // Has to come before the cast is stored, because it clears both casts and the delay.
        StopCurAction();
        SetMode(1);
    }
    m_conti = SCast{skill, kind, target, extra};
}

void SWPlayerAutoAction::ForceAutoCast(u32 skill, i32 kind, i32 target, i32 extra) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !p->IsAlive()) return;
    if (m_mode != 1) {
        StopCurAction();
        SetMode(1);
    }
    m_force = SCast{skill, kind, target, extra};
}

void SWPlayerAutoAction::StopCurAction() {
    if (ValidSkill(m_force.skill)) SendForceCastResult(0);
    SetMode(0);
    m_delay = 0;
    m_conti = SCast();
    m_force = SCast();
}

void SWPlayerAutoAction::Active() {
    if (m_delay > 0) {
        --m_delay;
        return;
    }
    if (m_mode != 1) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p && p->IsAlive() ? p->GetNpc() : nullptr;
    if (!npc) return;
    const bool forced = ValidSkill(m_force.skill) != 0;
    if (!forced && (!ValidSkill(m_conti.skill) || npc->GetDoing() != npcdo_stand)) return;
    // A copy, so the index found below does not overwrite the stored unique id; the id is looked
    // up anew on each try.
    SCast c = forced ? m_force : m_conti;
    if (c.kind == -1) {
        SNpcSet* set = SGetNpcSet();
        i32 idx = set ? set->FindNpcIdxByID(static_cast<u32>(c.target)) : -1;
        if (idx < 0) return;
        c.target = idx;
    }
    SSkillCondFailedInfo info;
    if (npc->GetSkillList()->CanCast(c.skill, c.kind, c.target, c.extra, 7, &info, nullptr) == 0) {
        // A forced cast waits for the running one to end rather than cutting it.
        if (forced && npc->IsCasting()) return;
        npc->GetAction()->ForceCastSkill(c.skill, c.kind, c.target, c.extra, 1);
        // The next four ticks only count down and the fifth acts again, half a second after this
        // cast.
        m_delay = 4;
        if (forced) {
            m_force = SCast();
            SendForceCastResult(1);
        }
        return;
    }
    // Out of reach: the cast stays stored, forced or not, and is tried again on the third tick
    // from now.
    if (info.flags & 1u) {
        npc->GetAction()->ForceRun(info.pos.x, info.pos.y, 0, 0);
        m_delay = 2;
        return;
    }
    if (!forced) {
        m_delay = 2;
        return;
    }
    m_force = SCast();
    SendForceCastResult(0);
}
