// Stand-in for the equipment monitors of the items subsystem: the basic equipment statuses and the armour
// sets. Both are told of every equipment change and apply nothing yet.
#pragma once
#include "platform/base.h"

class SEquipMonitor {
public:
    void Init() {}
    void Unit() {}
    // Called with the avatar's pool index and the 31 worn pool indexes after every equipment change.
    void Update(int, const int*) {}
    // 1 when the monitor has put that status on the wearer; none is.
    u32 IsStatusSetuped(u32) const { return 0; }
};

class SArmorsetMonitor : public SEquipMonitor {};
class SEquipBasicMonitor : public SEquipMonitor {};
