// The actor's collision body in its map's geometry: the barrier record, attaching and detaching it, the
// animation-model barrier, and the collide filter of the actor's own moves.
#include "nav/map_geometry.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_template_cfg.h"

namespace {

// The map's geometry when the map has barriers on; null otherwise.
SMapGeometry* BarrierGeometry(const SNpc* n) {
    SMap* map = n->GetMap();
    if (!map || (map->GetFlags() & 0x2000)) return nullptr;
    return map->GetGeometry();
}

}  // namespace

// Players are 1 whatever their template says. For the others a missing or negative template value
// reads as 0, which AddBarrier turns into class 0 unless the actor is a scene object.
u32 SNpc::GetBarrierType() const {
    if (m_type == npc_type_player) return 1;
    const i32 t = TplInt(SNTC_BARRIER, 0);
    return t > 0 ? static_cast<u32>(t) : 0;
}

i32 SNpc::GetCollideAuto() const { return TplInt(SNTC_BARRIER_AUTOFLAG, 0); }

void SNpc::AddBarrier() {
    // Without geometry nothing would ever read the record.
    SMap* map = GetMap();
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    if (!geo || (map->GetFlags() & 0x2000)) return;
    const u32 type = GetBarrierType();
    SLogicBarrier& b = m_barrier;
    // Only type 2 asks for the animation model's shape. Dialogers and scene objects keep that
    // choice, since their branches set just the class and group.
    u32 model = type == 2;
    if (m_type == npc_type_player) {
        b.cls = 2, b.group = 1, b.cls2 = 2, model = 0;
    } else if (m_type == npc_type_dialoger) {
        b.cls = 0, b.group = -1, b.cls2 = 0;
    } else if (m_type == npc_type_sceneobj) {
        b.cls = 4, b.group = 2, b.cls2 = 4;
    } else if (type == 0) {
        b.cls = 0, b.group = -1, b.cls2 = 0;
    } else {
        b.cls = 1, b.group = 0, b.cls2 = 1;
    }
    // The obstacle tables match a mover's filter against the category: class 0 stops nobody.
    b.category = b.cls;
    b.height = GetH(), b.radius = GetR();
    if (model) {
        b.type = SSHAPE_DCOLLISION;
        b.a = GetCurActBarrier(), b.b = b.c = b.d = 0;
    } else {
        b.type = SSHAPE_CAPSULE;
        b.a = b.height, b.b = b.radius, b.c = b.d = 0;
    }
    b.funcFlag = ChkFunctionType(256);
    b.owner = m_index;
    b.pos = m_pos;
    b.angle = static_cast<i32>(m_dir);
    // An attached record is refreshed in place, and CauseBarrier is asked only before a new
    // attachment. Calling this again therefore never takes an attached body out of the geometry.
    if (b.attached) {
        geo->UpdateBarrier(&b);
    } else if (CauseBarrier()) {
        geo->AttachBarrier(&b);
    }
    m_barrierAngle = b.angle;
}

void SNpc::RmvBarrier() {
    if (!m_barrier.attached) return;
    if (SMapGeometry* geo = BarrierGeometry(this)) geo->DettachBarrier(&m_barrier);
}

void SNpc::SetCauseBarrier(u32 on) {
    const u32 has = (GetStateFlags() & SNSF_BARRIER) != 0 ? 1 : 0;
    if (has == (on ? 1u : 0u)) return;
    SetBroadcastFlag(SNSF_BARRIER, on);
    // Detaching has to come first: AddBarrier would merely update a record that is still attached,
    // without asking CauseBarrier about the new state.
    RmvBarrier();
    AddBarrier();
}

void SNpc::UpdateAttachedBarrier() {
    if (!m_barrier.attached) return;
    // Remembers the angle being handed over, so the next UpdateActBarrier sees no turn. Position
    // and angle must already be in the record, as nothing is copied from the actor here.
    m_barrierAngle = m_barrier.angle;
    if (SMapGeometry* geo = BarrierGeometry(this)) geo->UpdateBarrier(&m_barrier);
}

i32 SNpc::GetActBarrier(u32 act) const {
    const SNpcMotionSet* set = GetNpcMotionSet();
    if (!set || act > 255 || m_unary[SNUA_RES] <= 0) return -1;
    return set->GetNpcActBarrier(static_cast<u32>(m_unary[SNUA_RES]), act, static_cast<i32>(GetCurActGroup()));
}

i32 SNpc::GetCurActBarrier() const { return GetActBarrier(m_action.GetCurCAct()); }

void SNpc::UpdateActBarrier() {
    if (!m_barrier.attached) return;
    u32 changed = m_barrierAngle != m_barrier.angle ? 1 : 0;
    // Field a holds a model index only for this shape. In a capsule it is the height, which must
    // not be overwritten.
    if (m_barrier.type == SSHAPE_DCOLLISION) {
        const i32 model = GetCurActBarrier();
        if (model != m_barrier.a) m_barrier.a = model, changed = 1;
    }
    if (changed) UpdateAttachedBarrier();
}

u32 SNpc::GetMoveCollideFilter() const {
    if (!(GetStateFlags() & SNSF_MOVECOLLIDE)) return 0;
    // Tested before the map, so this flag gives 6 even where the map's barriers are off.
    if (static_cast<u32>(GetSpecialFlags()) & (1u << 20)) return 6;
    SMap* map = GetMap();
    if (!map || (map->GetFlags() & 0x2000)) return 0;
    const u32 cls = m_barrier.cls;
    if (cls == 0 || !m_barrier.attached) return 4;
    // Reached only with an attached body of a nonzero class: a player (class 2) gets 5, class 1
    // gets 6, and a scene object (class 4) gets 7.
    return cls == 2 ? 5 : cls == 1 ? 6 : 7;
}
