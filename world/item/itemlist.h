// Stand-in for the player's item list of the items subsystem: bound to its player, holding no items yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// The player's item rooms, equipment and purses; empty, with no money.
class SPlayerItemList {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    // Money in the bag; 0 while the list holds nothing.
    i32 GetItemboxMoney() const { return 0; }
    // The player entered the game / the list is emptied when the player leaves.
    void Online() {}
    void Clear() {}
    // Drops what may not leave the map; nothing to drop yet.
    void ChkMapDrop() {}
    // The active stone; 0 (none).
    u32 GetCurActiveStone() const { return 0; }
    // Tells the list that the player was damaged.
    void OnDamaged() {}

private:
    i32 m_owner = -1;
};
