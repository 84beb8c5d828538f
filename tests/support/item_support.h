// Item template tables for tests: writes the 44 tables of the item subsystem under ./settings/item/ of the
// current folder (empty but for the rows given) and registers them, and a sub-manager factory that adds the
// item templates to another subsystem's.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "core/logiccfg.h"
#include "tests/support/test_support.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemtemplate.h"
#include "world/map/map_cfgs.h"
#include "world/player/player_cfgs.h"

namespace orvtest {

// One template row: its id (for genres 1..6 the detail is the row number; for equipment the particular) and
// a few columns. Rows of one table must come in row order without gaps.
struct SItemRow {
    SItemTemplateId id;
    i32 stack = 1;
    const char* name = "";
    i32 durability = 0;
    i32 color = 0;
    i32 lvreq = 1;
    i32 sellPrice = 0;
    i32 cate = 0;  // the first category column
    i32 userVal = -1;  // item_attr_user_defined_val (-1 as when the column is absent)
    i32 logLevel = 0;
    i32 restrictCount = 0;  // item_attr_restrictcount (how many one player may hold of task drops)
    i32 useTimes = -1;  // item_attr_use_times (-1, unlimited, as when the column is absent)
};

inline const char* ItemTableFile(const SItemTemplateId& id) {
    static const char* const kGenre[7] = {nullptr, "medicine", "material", "quest", "target", "horse", "stones"};
    static const char* const kEquip[27] = {nullptr, "helm", "armorup", "armordown", "cuff", "boot", "ring",
                                           "pendant", "mantle", "shoulder", "earring", "chest", "tail", "hair",
                                           "face", "namebound", "val_atker", "val_lifer", "val_dfder",
                                           "val_magier", "val_exploder", "val_explodedfder", "val_recover",
                                           "val_protector", "val_speeder", "ride_sit", "ride_drop"};
    if (id.genre == 0) return id.detailType >= 0 && id.detailType < 27 ? kEquip[id.detailType] : nullptr;
    return id.genre >= 1 && id.genre <= 6 ? kGenre[id.genre] : nullptr;
}

// Writes every table and registers them all; 1 when written and registered.
inline i32 RegItemTemplates(ILogicCfgMgr* mgr, const std::vector<SItemRow>& rows) {
    static const char* const kFiles[] = {
        "horse", "armorup", "armordown", "helm", "boot", "shoulder", "mantle", "earring", "ring", "cuff", "pendant",
        "medicine", "quest", "material", "target", "chest", "tail", "hair", "face", "namebound", "val_atker",
        "val_lifer", "val_dfder", "val_magier", "val_exploder", "val_explodedfder", "val_recover",
        "val_protector", "val_speeder", "stones", "ride_sit", "ride_drop"};
    static const char* const kBatchFiles[] = {"stones",       "val_atker",   "val_lifer",       "val_dfder",
                                              "val_magier",   "val_exploder", "val_explodedfder", "val_recover",
                                              "val_protector", "val_speeder", "equip_val_sit",   "equip_val_drop"};
    const std::string head =
        "item_attr_name\titem_attr_general\titem_attr_detail\titem_attr_particualr\titem_attr_level\t"
        "item_attr_statck\titem_attr_durability\titem_attr_color\titem_attr_lvreq\titem_attr_sellprice\t"
        "item_attr_canexchange\titem_attr_cansell\titem_attr_candiscard\titem_attr_flags\titem_attr_active_type\t"
        "item_attr_overdate_time\titem_attr_log_lv\titem_attr_restrictcount\titem_attr_cate_0\t"
        "item_attr_user_defined_val\titem_attr_use_times\r\n"
        "1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\r\n";
    if (std::system("mkdir -p settings/item/randombatch") != 0) return 0;
    for (const char* f : kFiles) {
        std::string text = head;
        for (const SItemRow& r : rows) {
            const char* file = ItemTableFile(r.id);
            if (!file || std::string(file) != f) continue;
            char line[512];
            std::snprintf(line, sizeof line, "%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t1\t1\t1\t0\t0\t0\t%d\t%d\t%d\t%d\t%d\r\n",
                          r.name, r.id.genre, r.id.detailType, r.id.particular, r.id.level, r.stack, r.durability,
                          r.color, r.lvreq, r.sellPrice, r.logLevel, r.restrictCount, r.cate, r.userVal, r.useTimes);
            text += line;
        }
        if (!WriteFile(std::string("settings/item/") + f + ".txt", text)) return 0;
    }
    for (const char* f : kBatchFiles)
        if (!WriteFile(std::string("settings/item/randombatch/") + f + ".txt", "item_random_batch_id\r\n1\r\n"))
            return 0;
    return SGlobalReqItemTemplates(mgr);
}

// The player subsystem's sub-managers and the item templates.
inline ICfgSubMgr* PlayerAndItemSubMgr(u32 kind) {
    if (ICfgSubMgr* m = SMakeWorldPlayerCfgSubMgr(kind)) return m;
    return kind == SCFGSUB_ITEMTEMPLATE ? SMakeWorldItemCfgSubMgr(kind) : nullptr;
}

// The map subsystem's sub-managers (map templates and revive points) beside those.
inline ICfgSubMgr* MapPlayerAndItemSubMgr(u32 kind) {
    if (ICfgSubMgr* m = SMakeWorldMapCfgSubMgr(kind)) return m;
    return PlayerAndItemSubMgr(kind);
}

}  // namespace orvtest
