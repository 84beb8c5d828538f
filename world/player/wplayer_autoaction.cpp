#include "world/player/wplayer_autoaction.h"

#include "world/npc/npc.h"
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
    if (!p || !p->IsAlive()) return;
    // Avatars have no skill lists to cast from yet: a chosen cast waits, as a cast that cannot go now does.
    if (ValidSkill(m_force.skill) || ValidSkill(m_conti.skill)) m_delay = 2;
}
