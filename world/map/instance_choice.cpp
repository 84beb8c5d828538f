/*
 * Loads the choice windows and turns their rows into one record per map id, so that questions
 * about a map are answered by index instead of by a search through the table. The creator declares
 * the columns, Reload reads them, and Varify then rebuilds the records that the map queries use.
 * Queries by choice and slot go back to the rows themselves. Choice ids are row numbers plus 1,
 * which leaves 0 free to mean that a map is in no choice.
 */
#include "world/map/instance_choice.h"

#include <cstdio>
#include <new>

#include "world/map/map_cfgs.h"
#include "world/map/map_template.h"

SInstanceChoiceCreator SInstanceChoice::m_Creator;

SInstanceChoiceCreator::SInstanceChoiceCreator() : STabConfigCreator("./settings/map/instancechoice.txt") {
    DecColInt("instance_choice_group_id");
    DecColStr("instance_choice_group_name", 64);
    DecColStr("instance_choice_group_desc", 512);
    DecColStr("instance_choice_group_image", 64);
    DecColInt("instance_choice_group_mapcount");
    char n[96];
    auto col = [&](const char* fmt, i32 s, bool text) {
        std::snprintf(n, sizeof n, fmt, s);
        if (text) DecColStr(n, 64);
        else DecColInt(n);
    };
    // Slot s begins at column 5 + 14 * s, so the order and number of columns here must agree with
    // SICC_SLOT_WIDTH and the SICC_MAP offsets: the level mask of slot 2 is column 5 + 28 + 10 =
    // 43.
    for (i32 s = 0; s < ORV_INSTANCE_GROUP_MAXMAP_NUM; ++s) {
        std::snprintf(n, sizeof n, "instance_choice_map_id%d_lv%d", s, 0);
        DecColInt(n);
        col("instance_choice_map_pos_x%d", s, false);
        col("instance_choice_map_pos_y%d", s, false);
        col("instance_choice_map_flag%d", s, false);
        col("instance_choice_map_enterpos%d", s, false);
        col("instance_choice_map_desc%d", s, true);
        col("instance_choice_map_boss_image%d", s, true);
        col("instance_choice_map_boss_mini_disable%d", s, true);
        col("instance_choice_map_boss_mini_enable%d", s, true);
        col("instance_choice_map_page%d", s, true);
        col("instance_choice_map_lvmask%d", s, false);
        col("instance_choice_map_cond_mapid%d", s, false);
        col("instance_choice_map_cond_lv%d", s, false);
        col("instance_choice_cond_priority%d", s, false);
    }
}

ILogicCfg* SInstanceChoiceCreator::Create() {
    return new (std::nothrow) SInstanceChoice(GetPath(), &GetDecleration());
}

u32 SInstanceChoice::Reload(const ILogicCfg* old) {
    // A failed load returns before Varify, so the derived records stay as they were.
    if (!STabConfigHelper::Reload(old)) return 0;
    return Varify();
}

u32 SInstanceChoice::Varify() {
    // Clearing comes first because the paths lists are only appended to; without it a second load
    // would double them.
    for (SMapRec& r : m_recs) r = SMapRec();
    m_maps.clear();
    for (i32 row = 0; row < GetRowNum(); ++row) {
        for (i32 s = 0; s < ORV_INSTANCE_GROUP_MAXMAP_NUM; ++s) {
            const i32 base = SICC_SLOT_FIRST + SICC_SLOT_WIDTH * s;
            const i32 map = static_cast<i32>(GetInt(row, base + SICC_MAP_ID));
            // The first slot without a map ends the row, so slots behind a gap are not read.
            if (map <= 0) break;
            // Ids past the records cannot be indexed; the table must keep its maps below 512.
            if (static_cast<u32>(map) >= SINSTCHOICE_MAX_MAP) continue;
            // A map listed twice takes its choice, slot and prerequisite from the last listing.
            SMapRec& r = m_recs[map];
            const i32 condMap = static_cast<i32>(GetInt(row, base + SICC_MAP_COND_MAPID));
            r.condMap = condMap > 0 ? static_cast<u32>(condMap) : 0;
            r.condLv = static_cast<i32>(GetInt(row, base + SICC_MAP_COND_LV));
            const u32 mask = GetInt(row, base + SICC_MAP_LVMASK);
            r.firstLv = 0;
            // The lowest set bit is the first level: mask 6 (bits 1 and 2) gives 1, and a mask
            // without these bits leaves 0.
            for (i32 l = 0; l < 3; ++l)
                if ((mask >> l) & 1) {
                    r.firstLv = l;
                    break;
                }
            r.choice = static_cast<u32>(row + 1);
            r.slot = static_cast<u32>(s);
            // The link is also stored on the prerequisite, which need not stand in a slot itself.
            if (r.condMap != 0 && r.condMap < SINSTCHOICE_MAX_MAP)
                m_recs[r.condMap].paths.push_back(SCondPath{static_cast<u32>(map), r.firstLv, r.condLv});
            m_maps.insert(static_cast<u32>(map));
        }
    }
    return 1;
}

i32 SInstanceChoice::GetSlotInt(u32 choice, i32 slot, i32 offset) const {
    if (!HasGroup(choice) || slot < 0 || slot >= ORV_INSTANCE_GROUP_MAXMAP_NUM) return -1;
    return static_cast<i32>(GetInt(static_cast<i32>(choice) - 1, SICC_SLOT_FIRST + SICC_SLOT_WIDTH * slot + offset));
}

i32 SInstanceChoice::GetMapCount(u32 choice) const {
    return HasGroup(choice) ? static_cast<i32>(GetInt(static_cast<i32>(choice) - 1, SICC_GROUP_MAPCOUNT)) : 0;
}

u32 SInstanceChoice::HasChoice(u32 mapId, i32) const {
    const SMapRec* r = Rec(mapId);
    return r && r->choice != 0 ? 1 : 0;
}

u32 SInstanceChoice::GetChoice(u32 mapId, u32& choice, u32& slot) const {
    const SMapRec* r = Rec(mapId);
    if (!r || r->choice == 0) return 0;
    choice = r->choice;
    slot = r->slot;
    return 1;
}

// Mask 5 enables levels 0 and 2 and refuses level 1.
u32 SInstanceChoice::IsLvEnabled(u32 mapId, i32 level) const {
    const SMapRec* r = Rec(mapId);
    if (!r || r->choice == 0 || level < 0 || level > 2) return 0;
    const i32 mask = GetSlotInt(r->choice, static_cast<i32>(r->slot), SICC_MAP_LVMASK);
    return (static_cast<u32>(mask) >> level) & 1;
}

u32 SInstanceChoice::GetKeyMap(u32 mapId) const {
    SMapTemplateQueryer row(mapId);
    const i32 parent = row.IsValid() ? row.GetInt(SMTC_PARENT_ID) : 0;
    return parent > 0 ? static_cast<u32>(parent) : mapId;
}

// With a first level of 0, level 2 needs level 1 of the same map, while level 0 falls through to
// the table's prerequisite. A key map past the records gives 0 and 0.
void SInstanceChoice::GetCondMap(u32 mapId, i32 level, u32& outMap, i32& outLv) const {
    const SMapRec* k = Rec(GetKeyMap(mapId));
    outMap = 0;
    outLv = 0;
    if (!k) return;
    if (k->firstLv < level) {
        outMap = mapId;
        outLv = level - 1;
        return;
    }
    outMap = k->condMap;
    outLv = k->condLv;
}

u32 SInstanceChoice::GetTriggerMapCnt(u32 mapId, i32) const {
    const SMapRec* r = Rec(mapId);
    return r ? static_cast<u32>(r->paths.size()) : 0;
}

void SInstanceChoice::GetTriggerMap(u32 index, u32 mapId, i32, u32& outMap, i32& firstLv, i32& needLv) const {
    const SMapRec* r = Rec(mapId);
    outMap = 0;
    firstLv = needLv = 0;
    if (!r || index >= r->paths.size()) return;
    outMap = r->paths[index].mapId;
    firstLv = r->paths[index].firstLv;
    needLv = r->paths[index].needLv;
}

SInstanceChoiceQueryer::SInstanceChoiceQueryer(u32 choice) {
    const SInstanceChoice* t = SGetInstanceChoice();
    if (t && choice >= 1) t->GetRowQueryer(*this, static_cast<i32>(choice) - 1);
}
