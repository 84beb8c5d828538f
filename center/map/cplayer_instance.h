// The center player's instance state: his own tickets (map template -> channel or instance id), and the
// choice of the channel or instance he goes to, looking at his league's and team's tickets first, moving him
// off a crowded channel and creating an instance when asked. Tickets are not kept across logins. Center
// runner only.
#pragma once
#include "center/map/instance_ticket_set.h"
#include "platform/base.h"

class SCPlayer;

class SCPlayerInstance : public SInstanceTicketSet {
public:
    // Clears the tickets and binds the owner (not owned; may be null in tools and tests).
    void Init(SCPlayer* owner) {
        Clear();
        m_owner = owner;
    }
    void Unit() { Clear(); }
    // Tickets are not persisted: these report success and do nothing.
    u32 Save(u8*, u32) { return 1; }
    u32 Load(u8*, u32) { return 1; }
    u32 OnLoad(void*) { return 1; }

    void ResetInstance(u32 mapId) { SetInstanceID(mapId, 0); }
    // A new instance of the map (owned by the player for a player-instance map); its id or 0.
    u32 CreateInstance(u32 mapId, i32 level, i32 mode, const i32* params, i32 paramCount);
    // The channel or instance id to enter, or 0: league ticket, team ticket, own ticket (dropped when its
    // instance is gone or recycling; a channel ticket may be exchanged for a less crowded channel), else a
    // channel chosen or created by the map manager.
    u32 FindEnterableInstance(u32 mapId);
    // Answers the world's request with message 4: the enterable id, or a new instance when create is set.
    void ReqInstanceId(u32 mapId, i32 level, i32 mode, u32 create, const i32* params, i32 paramCount);
    // Sends PlayerInstanceIDResponse (12 bytes) to the player's current world; nothing without an owner.
    void ResponseInstanceIdReq(u32 mapId, u32 id);

private:
    SCPlayer* m_owner = nullptr;
};
