// Which NPCs the player's client is shown: the zone grid asks to add and remove NPCs, and the component either
// sends at once or keeps a pending add or remove per NPC, drained a little on every 10-per-second tick so a
// crowded zone does not flood one client. A plain member of the player object, used only on the owning
// world's runner (no locking).
#pragma once
#include <utility>
#include <vector>

#include "platform/base.h"

enum SNpcAfflityLevel : i32 {
    SNAL_NONE = 0,
};

class SWPlayerSyncMgr {
public:
    struct SNpcSyncRegistry {
        i32 npc = -1;      // pool index
        u8 kind = 0;       // 0 pending add, 1 pending remove
        u8 leaveMap = 0;   // the remove message's flag
        i8 countdown = 0;  // passes a pending remove still waits
    };
    // Ascending by NPC unique id, one entry per NPC: a sorted array, since the set is small and a pass
    // erases a few entries at a time.
    using SyncEntry = std::pair<u32, SNpcSyncRegistry>;
    using SyncSet = std::vector<SyncEntry>;

    // Binds the component to the player of that pool index / releases it (the pending set is emptied).
    void Init(int ownerPoolIndex);
    void Unit();

    // Shows an NPC (pool index) to the client: at once with force non-zero, else on a later pass. Nothing for
    // an invalid NPC or owner, the owner's own avatar, or an NPC the player cannot see.
    void AddNpcInClient(i32 npc, u32 force);
    // Takes an NPC out of the client; leaveMap goes into the remove message. A failed send is retried later.
    void RmvNpcInClient(i32 npc, u32 leaveMap);
    // The NPC left the map.
    void OnNpcLeaveMap(i32 npc) { RmvNpcInClient(npc, 1); }
    // Forgets every NPC without sending anything; the map clears the client itself.
    void OnLeaveMap() { RemoveAllClientNpc(); }
    void RemoveAllClientNpc();
    // Sends a pending remove of that NPC unique id now (result ignored) and drops its entry.
    void RemoveDlySync(u32 npcId);
    SyncSet::iterator FindNpcInDlySyncSet(u32 npcId);
    SyncSet::iterator DlySyncEnd() { return m_set.end(); }
    size_t GetDlySyncCount() const { return m_set.size(); }
    // One pass over the pending set: at most 9 full syncs, removes that are due at 1 cost each.
    void Active();
    // The client asks for an NPC's real position; served at most once per 300 ms.
    void ReqSyncNpcPos(u32 npcId);
    // Asks the client (script call "RG") to hide the NPC of that name; nothing for a null or empty name.
    void HideNpcInClient(const char* name);
    // Sends one message about an NPC to the client; the send result, 0 when the NPC or the owner is invalid.
    u32 SendNpcPackToClient(i32 npc, const u8* msg, u32 len, SNpcAfflityLevel level, u32 extra, u32 flags);

    // Tests move the clock used by the position requests (milliseconds); null restores the real one.
    static void SetClock(u32 (*clock)());

private:
    // The owner and the NPC are valid and the NPC is not the owner's avatar.
    bool Checked(i32 npc) const;
    // The first entry whose id is not below npcId.
    SyncSet::iterator LowerBound(u32 npcId);
    // Puts or replaces the entry of that id.
    void Put(u32 npcId, const SNpcSyncRegistry& r);
    // Erases the entry; a cursor on it moves on to the next one first.
    void Erase(SyncSet::iterator it);
    void CursorToEnd() {
        m_cursorAtEnd = 1;
        m_cursorId = 0;
    }

    i32 m_owner = -1;
    SyncSet m_set;
    // The cursor names the entry it stands on by its id, which stays in the set while the cursor is on it.
    u32 m_cursorId = 0;
    u32 m_cursorAtEnd = 1;
    u32 m_lastPosReq = 0;
};
