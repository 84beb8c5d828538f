// What the rank list reads of the instance choice table without knowing its class: the set of instance maps.
#pragma once
#include <set>

#include "platform/base.h"

class IInstanceMapSet {
public:
    // Every map template id that stands in some choice slot, ascending.
    virtual const std::set<u32>& GetTotalMaps() const = 0;

protected:
    ~IInstanceMapSet() = default;
};
