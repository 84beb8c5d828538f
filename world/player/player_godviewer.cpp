/*
 * Ties the player's invisible avatar to another actor by index and unique id, and moves it there
 * on each tick. Focus starts a view, Active follows through Watched, and StopView undoes what
 * Focus did to the avatar and the player's actions.
 */
#include "world/player/player_godviewer.h"

#include "platform/logic_math.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"

void SPlayerGodViewer::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_enabled = m_viewing = 0;
    m_focusId = 0;
    m_focusIndex = -1;
}

void SPlayerGodViewer::Unit() {
    // Must run before the fields are cleared, since it needs the owner and the viewing flag. It
    // does nothing without an avatar, so the fields are cleared here as well.
    StopView();
    m_enabled = 0;
    m_viewing = 0;
    m_focusId = 0;
    m_focusIndex = -1;
    m_owner = -1;
}

void SPlayerGodViewer::Focus(SNpc* actor) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* self = p ? p->GetNpc() : nullptr;
    if (!m_enabled || !self || !actor || !actor->IsValid() || actor == self) return;
    if (!self->GetMap() || actor->GetMap() != self->GetMap()) return;
    // Ends the old view before the new target is stored, because StopView clears the focus fields.
    StopView();
    m_viewing = 1;
    m_focusId = actor->GetID();
    m_focusIndex = actor->GetIndex();
    self->ChgVisible(0);
    p->EnableAction(SPAT_SHOW, 0);
    SPlayerClientCall("Godfocus").Val(m_focusId).SendTo(p);
}

SNpc* SPlayerGodViewer::Watched() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* self = p ? p->GetNpc() : nullptr;
    SNpc* n = m_focusIndex >= 0 ? SNpcStore::GetNpc(m_focusIndex) : nullptr;
    // An index alone may come to name a different actor; the unique id tells them apart.
    if (!self || !n || !n->IsValid() || n->GetID() != m_focusId) return nullptr;
    return self->GetMap() && n->GetMap() == self->GetMap() ? n : nullptr;
}

void SPlayerGodViewer::Active() {
    if (!m_viewing) return;
    SNpc* n = Watched();
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // A non-null Watched implies an avatar. When the target is gone, the avatar stays where it is
    // and the view remains on until StopView or a new Focus.
    if (n && p) p->GetNpc()->TransTo(SLogicVector(n->GetX(), n->GetY(), n->GetZ()), 0, 1);
}

void SPlayerGodViewer::StopView() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* self = p ? p->GetNpc() : nullptr;
    if (!m_viewing || !self) return;
    self->ChgVisible(1);
    p->EnableAction(SPAT_SHOW, 1);
    SPlayerClientCall("StopView").Nil().SendTo(p);
    m_viewing = 0;
    m_focusId = 0;
    m_focusIndex = -1;
}
