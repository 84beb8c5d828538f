// What a center league keeps about the people around it: its cached members, the members who left, its
// course, and the pending applications to join and for land. The league object owns the lists
// (center_leagueobj.h); the registry's sorts page them.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

struct SLeagueMemInfo {
    static constexpr u32 kKinds = 5, kPeriods = 3;
    char name[17] = {};
    u8 position = 0;
    u16 level = 0;
    u8 profession = 0;
    i32 curContribute = 0;
    i32 allContribute = 0;
    u32 offlineTime = 0;  // 0 while online
    // Kind 0 build, 1 protect, 2 stored gold, 3 stored premium currency, 4 race; period 0 week, 1 month, 2 all.
    u32 statistic[kKinds][kPeriods] = {};
    u32 weekStamp = 0;
    u32 monthStamp = 0;
};

struct SLeagueQuitMemInfo {
    char name[17] = {};
    u16 level = 0;
    u8 profession = 0;
    u32 quitTime = 0;
    char reason[25] = {};
};

struct SLeagueCourseInfo {
    u32 time = 0;
    char text[51] = {};
};

struct SLeagueApplyInInfo {
    i32 opId = 0;
    SLUUID roleId;
    char name[17] = {};
    u16 level = 0;
    u8 profession = 0;
    u32 time = 0;
    char reason[25] = {};
    u32 attr17 = 0, attr18 = 0;
};

struct SLeagueApplyLandInfo {
    i32 opId = 0;
    SLUUID roleId;
    char name[17] = {};
    u16 land = 0;
    u16 syncAttr1 = 0;
};

// A member in one of positions 0..2, as the core page shows him.
struct SLeagueCoreMemInfo {
    char name[17] = {};
    u16 level = 0;
    u8 position = 0;
    u8 online = 0;
};
