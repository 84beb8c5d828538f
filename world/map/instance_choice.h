// The instance choice table "InstanceChoice" ("./settings/map/instancechoice.txt"): each row is one choice
// window of up to 15 instance maps, each offered at the levels of its level mask and with an optional
// prerequisite map. After every load the table derives per map its choice, slot, first level and
// prerequisite, and per prerequisite map the list of maps it unlocks. Read on the world cores and the center.
#pragma once
#include <set>
#include <vector>

#include "core/tab_config.h"
#include "platform/base.h"
#include "records/instance_maps.h"

constexpr i32 ORV_INSTANCE_GROUP_MAXMAP_NUM = 15;
constexpr u32 ORV_INVALID_INSTANCE_GROUP_ID = 0;
constexpr u32 SINSTCHOICE_MAX_MAP = 512;

enum SInstanceChoiceCol : i32 {
    SICC_GROUP_ID = 0,
    SICC_GROUP_NAME = 1,
    SICC_GROUP_DESC = 2,
    SICC_GROUP_IMAGE = 3,
    SICC_GROUP_MAPCOUNT = 4,
    SICC_SLOT_FIRST = 5,
    SICC_SLOT_WIDTH = 14,
    // Offsets inside a slot's 14 columns.
    SICC_MAP_ID = 0,
    SICC_MAP_ENTERPOS = 4,
    SICC_MAP_LVMASK = 10,
    SICC_MAP_COND_MAPID = 11,
    SICC_MAP_COND_LV = 12,
    SICC_COUNT = 5 + 14 * ORV_INSTANCE_GROUP_MAXMAP_NUM,
};

class SInstanceChoiceCreator : public STabConfigCreator {
public:
    // The 215 columns in their order.
    SInstanceChoiceCreator();
    ILogicCfg* Create() override;
};

class SInstanceChoice : public STabConfigHelper, public IInstanceMapSet {
public:
    // A map that some other map needs: the dependent map, its first level, the level of this map it needs.
    struct SCondPath {
        u32 mapId = 0;
        i32 firstLv = 0;
        i32 needLv = 0;
    };
    // What the table says of one map template.
    struct SMapRec {
        u32 condMap = 0;
        i32 condLv = 0;
        i32 firstLv = 0;
        u32 choice = 0;
        u32 slot = 0;
        std::vector<SCondPath> paths;
    };

    using STabConfigHelper::STabConfigHelper;
    // The framework's reload, then Varify.
    u32 Reload(const ILogicCfg* old) override;
    // Rebuilds the per-map records and the map set from the rows; 1.
    u32 Varify();

    // The slot's column of a choice (id = row + 1); -1 for a choice or slot that does not exist.
    i32 GetSlotInt(u32 choice, i32 slot, i32 offset) const;
    // instance_choice_group_mapcount of the choice; 0 for none.
    i32 GetMapCount(u32 choice) const;
    u32 HasGroup(u32 choice) const { return choice >= 1 && static_cast<i32>(choice) <= GetRowNum() ? 1 : 0; }

    // The map belongs to a choice (the level is not looked at).
    u32 HasChoice(u32 mapId, i32 level) const;
    // 1 with the choice and slot of the map; 0 (outputs untouched) otherwise.
    u32 GetChoice(u32 mapId, u32& choice, u32& slot) const;
    // Bit level of the level mask of the map's slot.
    u32 IsLvEnabled(u32 mapId, i32 level) const;
    // map_parent_id of the template when not 0, else the map itself.
    u32 GetKeyMap(u32 mapId) const;
    // The prerequisite of (map, level): the level below on the same map when the map starts lower, else the
    // key map's prerequisite map and level.
    void GetCondMap(u32 mapId, i32 level, u32& outMap, i32& outLv) const;
    u32 GetTriggerMapCnt(u32 mapId, i32 level) const;
    // Entry index of the map's list; outputs 0 for an index out of range.
    void GetTriggerMap(u32 index, u32 mapId, i32 level, u32& outMap, i32& firstLv, i32& needLv) const;
    // The first level of the map (0 for a map in no slot).
    i32 GetFirstLv(u32 mapId) const { return Rec(mapId) ? Rec(mapId)->firstLv : 0; }
    // Every map id that stands in some slot.
    const std::set<u32>& GetTotalMaps() const override { return m_maps; }
    u32 IsChoiceMap(u32 mapId) const { return m_maps.count(mapId) ? 1 : 0; }

    static SInstanceChoiceCreator m_Creator;

private:
    const SMapRec* Rec(u32 mapId) const { return mapId < SINSTCHOICE_MAX_MAP ? &m_recs[mapId] : nullptr; }
    SMapRec m_recs[SINSTCHOICE_MAX_MAP];
    std::set<u32> m_maps;
};

// The calling core's reader of choice id (row id - 1); unbound for 0 or a missing row.
class SInstanceChoiceQueryer : public STabRowQueryer {
public:
    explicit SInstanceChoiceQueryer(u32 choice);
};
