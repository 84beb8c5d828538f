// The navigation mesh. So far only its process-wide registry of dynamic collision models, which obstacle
// shapes name by index.
//
// The registry takes no lock: it is changed only while no world core runs a navigation query, and read
// from any thread otherwise.
#pragma once
#include "platform/base.h"

class SDCollision;

class SNMNavMesh {
public:
    // Registers a model, which the registry then owns; the index of a model already registered; -1 for null.
    static i32 AddDCollision(SDCollision* model);
    // The model of a slot; null for an emptied slot or an index not below the slot count.
    static SDCollision* GetDCollision(u32 index);
    // Slots, emptied ones included.
    static u32 GetDCollisionCount();
    // Destroys the model of a slot and empties it (the index is never reused); 0 when the index is not
    // below the slot count.
    static i32 UnLoadDCollision(u32 index);
    // Destroys every model and empties the list.
    static void ClearDCollision();
};
