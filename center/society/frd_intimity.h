// The intimacy record of one friend pair, shared by both partners' friend lists and owned by the center friend
// module's store. Center runner only.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

struct SFrdIntimityInfo {
    SLUUID id;
    char name1[17] = {};  // the player who asked
    char name2[17] = {};  // the player who accepted
    u32 intimity = 0;     // 0..1000
    u32 createTime = 0;
    u32 appellation = 0;  // 0 none, 1 friend, 2 close friend, 3 scripted, 4 engaged, 5 married
    u32 relations = 0;    // appended relations, a bit mask
    u32 divorceTime = 0;
    char divorceReq[17] = {};
    u32 lastActTime = 0;
};
