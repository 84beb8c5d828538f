// Stand-in for the item object, its template and the item manager of the items subsystem: what the player's
// item entry points and the game-event log read of an item in the pool g_Items (its template's four numbers,
// its UUID, its id, its current count, the mark that keeps it apart from other stacks, its expiry and whether
// it was bought with premium currency). Templates come from a small in-memory list that tests and tools fill
// (SAddItemTemplate) until the item settings load them.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

// An item template id: genre, detail type, particular, level.
struct SItemTemplateId {
    i32 genre = 0;
    i32 detailType = 0;
    i32 particular = 0;
    i32 level = 0;
    friend bool operator==(const SItemTemplateId&, const SItemTemplateId&) = default;
};

// What the player reads of a template. maxStack is the table's column 13 (0 or less counts as 1).
struct SItemTemplate {
    SItemTemplateId id;
    i32 maxStack = 1;
    i32 logLevel = 0;
    i32 color = 0;
    u32 pickupStatus = 0;
    u32 pickupUse = 0;
    u32 canDiscard = 1;
    char name[32] = {};
};

// The block type of g_Items; an item is absent while its id is 0. Used on the owning world's runner.
class SItem {
public:
    i32 GetGenre() const { return m_tmplId.genre; }
    i32 GetDetailType() const { return m_tmplId.detailType; }
    i32 GetParticular() const { return m_tmplId.particular; }
    i32 GetLevel() const { return m_tmplId.level; }
    const SLUUID& GetUUID() const { return m_uuid; }
    const SItemTemplateId& GetTemplateId() const { return m_tmplId; }
    i32 GetCount() const { return m_count; }
    u32 GetID() const { return m_itemId; }
    i32 GetLogLevel() const;
    i32 GetColor() const;
    const char* GetName() const;
    u32 GetPickupStatus() const;
    u32 IsPickupUse() const;
    u32 CanDiscard() const;
    // The random roll and the level attributes have nothing to change on a stand-in item.
    void SysRandGen(i32) {}
    void UpgradeLvAttrP(i32 upgrade) { m_upgrade = upgrade; }

    u32 m_itemId = 0;
    SItemTemplateId m_tmplId;
    SLUUID m_uuid;
    i32 m_count = 0;  // the current count (auto-synced attribute 4)
    u32 m_mark = 0;
    u32 m_expire = 0;
    i32 m_upgrade = 0;
    u32 m_boughtWithIB = 0;
    i32 m_lock = 0;
};

// The item of pool index index when the index lies in g_Items, its block exists and its id is not 0; else
// null. World runners.
SItem* SGetItemByIndex(i32 index);

// What the player reads of the template of that id, or null: a small list filled by tests and tools until the
// item settings map template ids to their tables. Any thread once filled; fill before the worlds run.
const SItemTemplate* SFindItemTemplate(const SItemTemplateId& id);
void SAddItemTemplate(const SItemTemplate& t);
void SClearItemTemplates();
// Parses "%d,%d,%d,%d" (genre, detail, particular, level); 0 when not all four numbers were read.
u32 SItemTemplateStr2Id(const char* text, SItemTemplateId& id);
