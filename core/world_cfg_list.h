// A world core's configuration list: its own reader on each of the 104 tables that world code reads by a
// fixed position (core/world_cfg_names.inc), the 14 sub-managers of table families in their order, and the
// name map that hot update walks. A world sees a new version of a table only after its own UpdateAll.
#pragma once
#include "core/cfg_list.h"

class SWorldCfgList final : public SCfgList {
public:
    // Makes the 14 sub-managers through the installed factory (none without one); the slots stay empty
    // until Init. Main thread, with the world core.
    SWorldCfgList();

    // The registered name of each position.
    static const char* const m_Names[SWCP_COUNT];

private:
    ILogicCfgReader* m_readers[SWCP_COUNT] = {};
};

// The calling world core's list (bound to its runner); null elsewhere.
SWorldCfgList* SGetWorldCfgList();
// The calling world's version at pos; null off a world runner. The typed world-only accessors build on it.
ILogicCfg* SGetWorldCfg(u32 pos);
