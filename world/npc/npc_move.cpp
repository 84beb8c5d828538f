// The actor's motion lookups and moves.
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"

const SMotionData* SNpc::GetActData(u32 act) const {
    const SNpcMotionSet* set = GetNpcMotionSet();
    if (!set || m_unary[SNUA_RES] <= 0) return nullptr;
    return set->GetNpcActData(static_cast<u32>(m_unary[SNUA_RES]), act, static_cast<i32>(GetCurActGroup()));
}

u32 SNpc::MoveTo(const SLogicVector& pos, i32, u32) {
    if (pos == m_pos) return 0;
    if (SMap* map = GetMap()) return map->MoveNpc(this, pos);
    SetPos(pos.x, pos.y, pos.z);
    SetMoved();
    return 1;
}

// The reactions to the physics of a jump or a block belong to the action state machine's states.
void SNpc::OnEnvSpeedZChgDir(u32) {}

void SNpc::OnActBarrier(u32, u32, const SLogicVector&, i32, const SLogicVector&) {}
