// Stand-in for the universal map actor of the NPC subsystem: the fields and operations the player object
// reads of its avatar. No actor is created yet (the NPC store's slots stay empty), so a player has no avatar
// and every caller takes its "no avatar" path. Used on the runner of the actor's world.
#pragma once
#include "platform/base.h"
#include "world/combat/npcstatus.h"

class SMap;

class SNpc {
public:
    // 1 while the object in its pool slot is alive.
    u32 IsValid() const { return m_valid; }
    u32 IsDead() const { return 0; }
    // The map instance the actor stands in, or null.
    SMap* GetMap() const { return nullptr; }
    i32 GetLevel() const { return 0; }
    i32 GetProf() const { return 0; }
    i32 GetSex() const { return 0; }
    i32 GetLife() const { return 0; }
    i32 GetX() const { return 0; }
    i32 GetY() const { return 0; }
    i32 GetZ() const { return 0; }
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
    u32 m_valid = 0;
    u32 m_teamId = 0;
    SNpcStatusList m_status;
};
