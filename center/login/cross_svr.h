// The cross-server link: the center module that joins a parent server and its children. So far no link is
// made; its step of each center pass does nothing.
#pragma once
#include "core/center_core.h"
#include "core/logic_module.h"

class SGCrossSvr : public ICenterLogicModule, public ICrossSvrLink {
public:
    void Breathe() override {}
};

// The center's cross-server link; null off the center or when its slot holds another module.
SGCrossSvr* SGetCrossSvr();
