// NPCs: this subsystem's logic modules, registered in the cores' module managers with their ids and script globals.
// So far each module only publishes itself; its messages, tasks and tables come with the subsystem's own work. Each
// runs on the runner of its core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "center/login/cplayer_shrdata.h"
#include "platform/logic_math.h"

class SNpcSet : public IWorldLogicModule {
public:
    // Publishes the module as "NpcSet".
    u32 Init() override { return SPublishScriptGlobal(this, "SNpcSet", "NpcSet"); }
    // A new actor of that template and level in the store (SNpc::LoadFromTemplate, line index -1); its pool
    // index, or -1 when the store is full, the template row is missing or the level is above 255 (the slot
    // goes back). The other arguments (map, kind and flags of the full set) are not used yet.
    i32 Create(u32 templateId, i32 level, i32 map, i32 kind, i32 flags, i32 show);
    // A free spot for an actor of the template on the way from `from` to `to` (out starts as to): a template
    // with special flag 2 takes to as it is; otherwise to must be free on the map's ground (SMap::ChkBarrier),
    // and out gets the ground height. 0 for an unknown template, a map that is not live or a blocked spot.
    u32 FindBestPlaceToPut(u32 templateId, i32 mapIdx, const SLogicVector& from, const SLogicVector& to,
                           SLogicVector& out) const;
    // The template's revive frames (column 37, 20 a second); 0 for an unknown template.
    i32 GetNpcReviveFrame(u32 templateId) const;
    // Stores a savable actor through the database; the saved actors come with the NPC module, so nothing is
    // stored yet: 0.
    u32 SaveNpc(i32 index) {
        ++m_saveRequests;
        (void)index;
        return 0;
    }
    u32 GetSaveRequestCount() const { return m_saveRequests; }
    // Takes the actor of that pool index off its map and frees its slot; nothing for an empty slot.
    void Destroy(i32 index);
    // Puts the actor on the running map of that pool index at pos: a player's avatar enters with its player
    // (SMap::AddPlayer), any other actor alone. 1 when it stands there; 0 for an invalid actor or map, an
    // actor already on a map, or a position off the map.
    u32 Add(i32 npc, i32 mapIndex, const SLogicVector& pos);
    // Takes the actor off its map (an avatar with its player); 0 when it stands on none.
    u32 Remove(i32 npc);
    // The place a player's automatic path leads to for the NPC of that unique id (where it stands); 0 when
    // it stands on no map.
    u32 GetNpcAutoPathPos(u32 npcId, SWorldPos& out) const;
    // Tells the client of that player that the actor of unique id npcId is gone (leaveMap 1: it left the
    // map); the send result, 0 off a world runner or for an invalid player.
    static u32 SendRemoveNpc(u32 npcId, i32 playerIndex, u32 leaveMap);
    // The actor removal message (0x1F, u32 unique id, u8 flag) into buf (6 bytes); its length.
    static u32 PackRemove(u8* buf, u32 id, i32 flag);
    // The movement commands 3-11 of the sender's avatar; a message whose length is not its command's size
    // is dropped unread.
    void ProcessClientMsg(int playerIndex, const u8* msg, int len) override;

private:
    u32 m_saveRequests = 0;
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SNpcSet* SGetNpcSet();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot);
