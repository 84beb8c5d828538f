// A weak handle to an actor: its unique id and pool index. It stays safe when the actor dies or its slot is
// reused: it is valid only while the slot holds a live actor of that id that is not marked removed and stands
// on the expected map. The operations are inline over the actor pool (world/npc/npc_store.h), so that the map
// and every other holder of actors can use handles without linking the NPC module. Used on the runner of the
// actor's world.
#pragma once
#include "platform/base.h"

class SMap;
class SNpc;

class SNpcValidater {
public:
    SNpcValidater() = default;
    SNpcValidater(u32 id, i32 index) : m_id(id), m_index(index) {}
    // Points at that actor ({0, -1} for null).
    void Set(const SNpc* npc);
    void Clear() { m_id = 0, m_index = -1; }
    u32 GetID() const { return m_id; }
    i32 GetIndex() const { return m_index; }
    // The actor while its slot holds it live (whatever its map or removed flag), else null.
    SNpc* Get() const;
    // The slot holds the live actor of the handle's id, not marked removed, and it stands on the live map of
    // that map pool index.
    u32 IsValidInMap(i32 mapIndex) const;
    u32 IsValidInMap(const SMap* map) const;
    // IsValidInMap with the map of the live actor at askerIndex (0 when that actor is not live).
    u32 IsValidToNpc(i32 askerIndex) const;

private:
    u32 m_id = 0;
    i32 m_index = -1;
};

#include "world/npc/npc.h"
