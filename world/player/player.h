// The world player object (so far its head only): it lives in a block of the process-wide pool g_Players at
// its own pool index, and the core's router reads its first two fields in place. Owned by the world whose
// player set created it; used only on that world's runner.
#pragma once
#include "core/world_communication.h"
#include "platform/base.h"

class IConnection;

class SPlayer {
public:
    SPlayer() = default;
    SPlayer(const SPlayer&) = delete;
    SPlayer& operator=(const SPlayer&) = delete;

    // Binds the player to its pool slot, its id (not 0) and its client connection (may be null; not owned).
    void Init(i32 poolIndex, u32 playerId, IConnection* connection);
    // Clears the id: the slot no longer holds a valid player.
    void Unit();

    i32 GetPoolIndex() const { return m_poolIndex; }
    u32 GetPlayerId() const { return m_playerId; }
    // 1 while the player's id is not 0.
    u32 IsValid() const { return m_playerId != 0 ? 1 : 0; }
    // Sends a message to the client as one packet; 1 when the connection took it, 0 without one.
    i32 SendMsgToClient(const u8* msg, int len, u32 flag);

private:
    // Read in place by the router: the first field is the pool index, the second the player id.
    i32 m_poolIndex = -1;
    u32 m_playerId = 0;
    IConnection* m_connection = nullptr;
};

// The router's and sender's view of the players, for SSetWorldPlayerOps.
SWorldPlayerOps SGetWorldPlayerOps();
