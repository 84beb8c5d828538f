// A weak handle to an NPC: its unique id and pool index. It stays safe when the NPC dies or its slot is
// reused: every read checks that the slot still holds a live actor of that id. Used on the runner of the
// actor's world.
#pragma once
#include "platform/base.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

class SNpcValidater {
public:
    void Set(const SNpc* npc) {
        m_id = npc ? npc->GetID() : 0;
        m_index = npc ? npc->GetIndex() : -1;
    }
    void Clear() { m_id = 0, m_index = -1; }
    u32 GetID() const { return m_id; }
    i32 GetIndex() const { return m_index; }
    // The NPC while its slot holds it alive, else null.
    SNpc* Get() const {
        if (m_id == 0) return nullptr;
        SNpc* npc = SNpcStore::GetNpc(m_index);
        return npc && npc->IsValid() && npc->GetID() == m_id ? npc : nullptr;
    }
    // The NPC still lives and stands on that map.
    u32 IsValidInMap(const SMap* map) const {
        SNpc* npc = Get();
        return npc && npc->GetMap() == map ? 1 : 0;
    }

private:
    u32 m_id = 0;
    i32 m_index = -1;
};
