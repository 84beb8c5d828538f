// The center's player transport (center module "Trans"): gives a newly registered player to the least-loaded
// world with the 141-byte login hand-off, serves the worlds' transfers between worlds ("Trans:BeginTrans",
// "Trans:ExcTrans", "Trans:EndTrans") and their logouts ("Trans:ReqLogout"). The player's world id,
// transfer flag and transfer cache live in its SCPlayer. An answer to a world that its queue cannot take is
// kept and sent again on the next tick, so a player is never left stuck in a transfer. Center runner only.
#pragma once
#include <vector>

#include "core/logic_module.h"
#include "records/cplayer_shrdata.h"

class SCPlayer;

// The login hand-off, center to world: family 4, sub-id 0, little-endian and packed.
constexpr u8 kWorldTransMsgId = 4;
constexpr u8 kWorldTransLogin = 0;
constexpr u32 kPlayerLoginWorldSize = 141;
enum : u32 {
    SPLW_PLAYER_ID = 2,     // u32
    SPLW_UUID = 6,          // char[50]
    SPLW_CONNECTION = 56,   // u64, IConnection*
    SPLW_SHRDATA = 64,      // u64, SCWPlayerShrData*
    SPLW_ROLE_NAME = 72,    // char[17], byte 88 always 0
    SPLW_ACCOUNT = 89,      // char[32], byte 120 always 0
    SPLW_MAP_TEMPLATE = 121,
    SPLW_MAP_INSTANCE = 125,
    SPLW_X = 129,
    SPLW_Y = 133,
    SPLW_Z = 137,
};

class SCenterPlayerTransport : public ICenterLogicModule {
public:
    // Publishes "Trans" ("SCPlayerTransport Init failed" when it cannot) and registers the retry task.
    u32 Init() override;
    void Unit() override;
    ~SCenterPlayerTransport() override;

    // 1 for every world.
    u32 CanTransTo(u32) const { return 1; }
    // Picks the least-loaded world for a registered player, sets its transfer flag and sends the hand-off;
    // 1 when queued, 0 when the player is unknown, there is no world or the queue refused it.
    u32 LoginToWorld(u32 playerId, const SWorldPos& entry);
    // Builds the 141 bytes into out.
    static void BuildPlayerLoginWorld(const SCPlayer* player, const SWorldPos& entry, u8* out);
    u32 SendPlayerLoginWorld(SCPlayer* player, u32 worldId, const SWorldPos& entry);

    // ---- Script operations, called by the worlds; each ignores an unregistered player id ----
    void BeginTrans(u32 playerId, u32 fromWorld, u32, u32);
    void ExcTrans(u32 playerId, i32 playerIndex, u32 mapTemplate, u32 mapInstance);
    void EndTrans(u32 playerId, u32 worldId);
    void ReqLogout(u32 playerId, i32 kind);

    // The receiving world of a transfer to the template (the instance may change).
    u32 ChooseWorld(SCPlayer* player, u32 mapTemplate, u32& mapInstance);
    // Sends again what could not be queued; once per tick.
    void RetryPending();
    u32 GetPendingCount() const { return static_cast<u32>(m_pending.size()); }

private:
    struct SPending {
        u32 kind;  // 0 BeginRet, 1 Trans
        u32 playerId;
        u32 worldId;
        i32 playerIndex;
        u32 mapInstance;
    };
    // quiet: a retry, whose refusal is not logged again.
    i32 SendBeginRet(u32 worldId, u32 playerId, u32 quiet = 0);
    i32 SendTrans(u32 worldId, i32 playerIndex, u32 mapInstance, u32 quiet = 0);
    static void OnTick(void* self);

    std::vector<SPending> m_pending;
};

// 1 when the world player pool's entry playerIndex is in use by the player of that id.
u32 SIsWorldPlayerIndexOf(i32 playerIndex, u32 playerId);

// The center's transport: the one whose Init succeeded on the calling thread (until its Unit); null elsewhere.
SCenterPlayerTransport* SGetCenterPlayerTransport();
