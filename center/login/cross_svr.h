// The cross-server link: the center module that joins a parent server and its children. So far no link is
// made: its step of each center pass does nothing and it sends nothing.
#pragma once
#include "core/center_core.h"
#include "core/logic_module.h"

class SGCrossSvr : public ICenterLogicModule, public ICrossSvrLink {
public:
    void Breathe() override {}
    // No link exists yet: 0.
    i32 SendMsgToChildSvr(i32, u8*, i32) override { return 0; }
    i32 SendMsgToParentSvr(u8*, i32) override { return 0; }
    // The link index of the configured child server with that id; -1 when there is none.
    i32 FindValidChildSvr(u32) const { return -1; }
};

// The center's cross-server link; null off the center or when its slot holds another module.
SGCrossSvr* SGetCrossSvr();
