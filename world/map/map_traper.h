// A map's trap finder: the trap of the map template's trap table under an actor's move. Owned by its map; world
// runner of the map.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"

class SMapTraper {
public:
    // Binds the finder to its map's pool index / forgets it.
    void Init(i32 mapIndex) { m_map = mapIndex; }
    void Unit() { m_map = -1; }
    // The trap row for a move from start to dest (0 for none or a map without trap table). With path set, a
    // start without negative coordinates and a move longer than 100 units, the points 0, 100, ... units along
    // the move short of its end are tested (the destination itself is not); otherwise the destination.
    u32 ChkTrap(const SLogicVector& start, const SLogicVector& dest, u32 path) const;

private:
    i32 m_map = -1;
};
