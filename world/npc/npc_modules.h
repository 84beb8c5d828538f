// NPCs: this subsystem's logic modules, registered in the cores' module managers with their ids and script globals.
// So far each module only publishes itself; its messages, tasks and tables come with the subsystem's own work. Each
// runs on the runner of its core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"

class SNpcSet : public IWorldLogicModule {
public:
    // Publishes the module as "NpcSet".
    u32 Init() override { return SPublishScriptGlobal(this, "SNpcSet", "NpcSet"); }
    // A new actor of that template and level in the store; its pool index, or -1 when the store is full or
    // the template is 0. The other arguments (map, kind and flags of the full set) are not used yet.
    i32 Create(u32 templateId, i32 level, i32 map, i32 kind, i32 flags, i32 show);
    // Takes the actor of that pool index off its map and frees its slot; nothing for an empty slot.
    void Destroy(i32 index);
    // Tells the client of that player that the actor of unique id npcId is gone (leaveMap 1: it left the
    // map); the send result, 0 off a world runner or for an invalid player.
    static u32 SendRemoveNpc(u32 npcId, i32 playerIndex, u32 leaveMap);
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SNpcSet* SGetNpcSet();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot);
