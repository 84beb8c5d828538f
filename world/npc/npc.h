// Stand-in for the universal map actor of the NPC subsystem: the fields and operations the player object
// reads of its avatar and of the NPCs its client is shown. Actors live in the NPC store's slots
// (SNpcStore::Create); their full-state and position messages are short placeholders of the NPC module's.
// Used on the runner of the actor's world.
#pragma once
#include "platform/base.h"
#include "world/combat/npcstatus.h"

class SMap;
class SPlayer;

class SNpc {
public:
    // 1 while the object in its pool slot is alive.
    u32 IsValid() const { return m_valid; }
    u32 IsDead() const { return m_dead; }
    // The actor's unique id (never 0 for a live actor) and its pool index.
    u32 GetID() const { return m_id; }
    i32 GetIndex() const { return m_index; }
    // Kind 0 is a player's avatar; its owner is that player's pool index (-1 for other actors).
    u32 GetKind() const { return m_kind; }
    i32 GetOwnerIndex() const { return m_owner; }
    // 1 when the visible switch is on (no status hides an actor yet).
    u32 IsVisibleTo(SPlayer*) const { return m_visible; }
    void ChgVisible(u32 on) { m_visible = on ? 1 : 0; }
    // Sends the actor's full state / its real position to that player's client; the send result, 0 for an
    // invalid player.
    u32 SyncTotal(i32 playerIndex) const;
    u32 SyncRPosTo(i32 playerIndex) const;
    void SetPos(i32 x, i32 y, i32 z) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    // The map instance the actor stands in, or null.
    SMap* GetMap() const { return nullptr; }
    i32 GetLevel() const { return 0; }
    i32 GetProf() const { return 0; }
    i32 GetSex() const { return 0; }
    i32 GetLife() const { return 0; }
    i32 GetX() const { return m_x; }
    i32 GetY() const { return m_y; }
    i32 GetZ() const { return m_z; }
    // A unary attribute (2 is the team id); 0 for one the actor does not keep.
    u32 GetUnaryAttr(u32 attr) const { return attr == 2 ? m_teamId : 0; }
    void SetUnaryAttr(u32 attr, u32 value) {
        if (attr == 2) m_teamId = value;
    }
    void SetBroadcastFlag(int, u32) {}
    void ChgPKMode(i32) {}
    void RefreshTrap() {}
    // Fills life and mana to the percentage given.
    void ModLifeP(i32) {}
    void ModManaP(i32) {}
    SNpcStatusList* GetStatusList() { return &m_status; }

private:
    friend class SNpcStore;
    u32 m_valid = 0;
    u32 m_dead = 0;
    u32 m_id = 0;
    i32 m_index = -1;
    u32 m_kind = 1;
    i32 m_owner = -1;
    u32 m_visible = 1;
    i32 m_x = 0, m_y = 0, m_z = 0;
    u32 m_teamId = 0;
    SNpcStatusList m_status;
};
