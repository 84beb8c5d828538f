// Stand-in for the item object and template id of the items subsystem: what the game-event log reads of an
// item in the pool g_Items (its template's four numbers, its UUID, its id and its current count).
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

// An item template id: genre, detail type, particular, level.
struct SItemTemplateId {
    i32 genre = 0;
    i32 detailType = 0;
    i32 particular = 0;
    i32 level = 0;
};

// The block type of g_Items; an item is absent while its id is 0. Used on the owning world's runner.
class SItem {
public:
    i32 GetGenre() const { return m_tmplId.genre; }
    i32 GetDetailType() const { return m_tmplId.detailType; }
    i32 GetParticular() const { return m_tmplId.particular; }
    i32 GetLevel() const { return m_tmplId.level; }
    const SLUUID& GetUUID() const { return m_uuid; }

    u32 m_itemId = 0;
    SItemTemplateId m_tmplId;
    SLUUID m_uuid;
    i32 m_count = 0;  // the current count (auto-synced attribute 4)
};

// The item of pool index index when the index lies in g_Items, its block exists and its id is not 0; else
// null. World runners.
SItem* SGetItemByIndex(i32 index);
