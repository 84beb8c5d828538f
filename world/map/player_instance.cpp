/*
 * Resolves the bound owner to a valid player and passes the entry on as a map change, with a
 * negative instance sent as 0 and the unnamed parameters ignored.
 */
#include "world/map/player_instance.h"

#include "core/world_communication.h"
#include "world/map/map.h"

u32 SWPlayerInstance::EnterInstance(u32 mapTemplateId, i32 instance, i32, i32, u32 revivePoint, u32 mode, i32, i32,
                                    i32, i32, i32) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(m_owner));
    if (!ops || !p) return 0;
    ops->changeMapToPos(p, mapTemplateId, revivePoint, instance < 0 ? 0 : static_cast<u32>(instance), mode);
    return 1;
}
