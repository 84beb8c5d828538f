// The center core's configuration list: its own readers on the 32 tables that center code reads
// (core/center_cfg_names.inc), the map-spawn sub-manager, and the name map that hot update walks. The center
// switches to new versions on its own, when its hot-update module calls UpdateAll.
#pragma once
#include "core/cfg_list.h"

class SCenterCfgList final : public SCfgList {
public:
    // Makes the map-spawn sub-manager through the installed factory (none without one). Main thread.
    SCenterCfgList();

    // The registered name of each position.
    static const char* const m_Names[SCCP_COUNT];

private:
    ILogicCfgReader* m_readers[SCCP_COUNT] = {};
};

// The center core's list when the calling thread carries it (bound to the center runner); null elsewhere.
SCenterCfgList* SGetCenterCfgList();
// The center's version at pos; null off the center runner. The center-only accessors build on it.
ILogicCfg* SGetCenterCfg(u32 pos);
