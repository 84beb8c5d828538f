/*
 * Declares the layout of the item settings and the random item table, and gives access to their
 * values. Getters address a setting by its position within its section, so the order of the
 * declarations is part of the interface: a key inserted in the middle shifts all later ones of
 * that section. The random item table is indexed by group after a successful load. RandomItem then
 * rolls a number below the group's total weight and PickItem turns it into an item id.
 */
#include "world/item/itemcfg.h"

#include <cstdio>
#include <new>

#include "core/server_core.h"

namespace {

constexpr u32 kText = 63;  // texts of 64 bytes

}  // namespace

SItemCfgCreator::SItemCfgCreator() : SIniConfigCreator("./settings/item/itemcfg.ini") {
    char n[64];
    // Both ends are included: a range of 0 to 7 declares eight keys.
    auto ints = [&](const char* fmt, int first, int last) {
        for (int k = first; k <= last; ++k) {
            std::snprintf(n, sizeof n, fmt, k);
            DecKeyInt(n);
        }
    };
    auto texts = [&](const char* fmt, int first, int last) {
        for (int k = first; k <= last; ++k) {
            std::snprintf(n, sizeof n, fmt, k);
            DecKeyStr(n, kText);
        }
    };

    BeginDecSection("ItemCommonVar");
    for (const char* k : {"item_log_lv_min", "item_log_statistic_money_interval", "item_team_share_color",
                          "item_team_gamble_interval", "item_team_assign_interval", "item_team_gamble_ls_maxlong",
                          "item_team_assign_ls_maxlong", "item_buyback_fix", "item_buyback_overtime",
                          "item_buy_price_fix"})
        DecKeyInt(k);
    ints("item_buy_price_lv_fix_%d", 0, 7);
    for (const char* k : {"item_stone_feed_refresh", "item_stone_feed_limit_a", "item_stone_feed_limit_b",
                          "item_upgrade_lv_rate", "item_upgrade_refresh_interval"})
        DecKeyInt(k);
    ints("item_upgrade_rate_%d", 0, 4);
    for (const char* k : {"item_upgrade_cd_time", "item_upgrade_cd_max_time", "item_upgrade_fullib_cost",
                          "item_upgrade_ignorecdib_cost"})
        DecKeyInt(k);
    ints("item_upgrade_delta_prof_%d", 0, 4);
    DecKeyInt("item_degrade_p");
    ints("item_renew_methord_time_%d", 0, 2);
    ints("item_renew_methord_cost_%d", 0, 2);
    DecKeyInt("item_abrade_damaged_times");
    ints("item_random_quality_gen_param_%d", 0, 5);
    for (const char* k : {"item_random_base_p_def", "item_value_param", "item_cominstance_objlifetime",
                          "item_upgrade_pro_cfg", "item_upgrade_max_stone", "item_inherit_min_uplv",
                          "item_freemove_cate", "item_unbind_cnt_lmt", "item_shortcut_dressup"})
        DecKeyInt(k);
    ints("item_reclaim_proportion_%d", 0, 5);
    EndDecSection();

    BeginDecSection("ItemStrVar");
    texts("item_obj_color_ef_%d", 0, 5);
    for (const char* k : {"item_exchange_sound", "item_del_sound", "item_earn_sound", "item_drop_sound"})
        DecKeyStr(k, kText);
    texts("item_special_sound_%d", 0, 13);
    for (const char* k : {"item_gain_sound", "item_enhance_suc", "item_enhance_failed", "item_degrade_sound",
                          "item_inst_lucky_coin", "item_ride_revive_item", "item_ride_lockcolr_item",
                          "item_ride_feeditem", "item_ride_lockskill_item"})
        DecKeyStr(k, kText);
    EndDecSection();

    // Both sections have the same layout, with ten batches per colour, so colour c and batch b sit
    // at position 10 * c + b: colour 2, batch 3 is key 23.
    for (const char* sec : {"ItemRandBatch", "ItemResetRandBatch"}) {
        BeginDecSection(sec);
        for (int c = 0; c < 6; ++c)
            for (int b = 0; b < 10; ++b) {
                std::snprintf(n, sizeof n, "itemrand_color_%d_batch_%d", c, b);
                DecKeyInt(n);
            }
        EndDecSection();
    }

    BeginDecSection("ValueSettings");
    for (int k = 0; k < 118; ++k) {
        // Three keys per entry keep entry k at positions 3k to 3k + 2: entry 5 takes keys 15, 16
        // and 17.
        for (const char* f : {"item_val%d_attrtype", "item_val%d_type", "item_val%d_value"}) {
            std::snprintf(n, sizeof n, f, k);
            DecKeyInt(n);
        }
    }
    EndDecSection();

    BeginDecSection("ItemRandCreateSlot");
    ints("itemrand_create_slot_%d", 0, 5);
    EndDecSection();

    BeginDecSection("ItemAffectRandomCfg");
    // Colour c is key c, which lets SItem::GetRandomBonus use the colour directly as the key.
    ints("color_%d_affect_random_cfg", 0, 5);
    EndDecSection();

    BeginDecSection("ItemDurabilityVar");
    for (const char* k : {"item_reduce_min_pro", "item_reduce_max_pro", "item_no_repair_pro", "item_max_break_cnt",
                          "item_repair_max_dur_pro"})
        DecKeyInt(k);
    EndDecSection();

    BeginDecSection("PrayItems");
    texts("item_pray_%d", 0, 2);
    EndDecSection();

    BeginDecSection("VipItems");
    // Item and requirement alternate, so level k has its item at 2k and its requirement at 2k + 1.
    for (int k = 0; k < 8; ++k) {
        std::snprintf(n, sizeof n, "vip_item_%d", k);
        DecKeyStr(n, kText);
        std::snprintf(n, sizeof n, "vip_req_%d", k);
        DecKeyInt(n);
    }
    EndDecSection();

    BeginDecSection("ItemEquipLight");
    // The ten keys for arms come before the ten for equip. For k = 3 the buff and upgrade keys are
    // 6 and 7 for arms, and 16 and 17 for equip. The spelling "leight" is part of the key names
    // and has to match the ini file.
    for (const char* part : {"arms", "equip"})
        for (int k = 0; k < 5; ++k) {
            std::snprintf(n, sizeof n, "%s_leight_buffid%d", part, k);
            DecKeyInt(n);
            std::snprintf(n, sizeof n, "%s_leight_upgrade%d", part, k);
            DecKeyInt(n);
        }
    for (const char* k : {"arms_stone_leight_buffid", "arms_soul_leight_buffid", "equip_stone_leight_buffid",
                          "equip_soul_leight_buffid"})
        DecKeyInt(k);
    EndDecSection();

    BeginDecSection("ItemOperate");
    for (const char* k : {"item_upgrade_buffid", "item_resetattr_buffid", "item_compoundstone_buffid"}) DecKeyInt(k);
    EndDecSection();

    BeginDecSection("ItemOpCost");
    for (const char* k : {"item_upgrade_cost_cfg0", "item_upgrade_cost_cfg1", "item_inlay_cost_cfg0",
                          "item_inlay_cost_cfg1", "item_resetattr_cfg0", "item_resetattr_cfg1", "item_unbind_cfg0",
                          "item_unbind_cfg1", "item_inherit_cfg0", "item_inherit_cfg1"})
        DecKeyInt(k);
    // Ten keys precede these, so colour c is at position 10 + c.
    ints("item_unbind_stone_color%d", 0, 5);
    EndDecSection();

    BeginDecSection("ItemCreateSlot");
    for (const char* k : {"arms_createslot_lmt", "defender_createslot_lmt", "headwear_createslot_lmt",
                          "handguard_createslot_lmt", "shoes_createslot_lmt"})
        DecKeyInt(k);
    EndDecSection();

    BeginDecSection("ItemMemberGains");
    // Items take positions 0 to 2, counts 3 to 5 and check items 6 to 8; the offsets 3 + i and 6 +
    // i in the getters below depend on this.
    texts("memeber_gains_item%d", 0, 2);
    ints("memeber_gains_item_cnt%d", 0, 2);
    texts("memeber_check_item%d", 0, 2);
    DecKeyInt("memeber_gains_timestamp");
    EndDecSection();

    BeginDecSection("MoneyAuction");
    // Four money types come first, which is why GetBuyIBType adds 4 to its index.
    ints("buy_money_type%d", 0, 3);
    ints("buy_ib_type%d", 0, 5);
    EndDecSection();

    BeginDecSection("ItemLogLevel");
    ints("item_loglv_batchcnt_color%d", 0, 5);
    EndDecSection();

    BeginDecSection("ValidAttrId");
    ints("equip_detail_type%d", 0, 8);
    EndDecSection();

    BeginDecSection("ItemTreasure");
    DecKeyInt("explore_treasure_min_lv");
    // The minimum level is key 0, so range k is at position k + 1.
    ints("explore_treasure_lvrange%d", 0, 9);
    EndDecSection();
}

ILogicCfg* SItemCfgCreator::Create() { return new (std::nothrow) SItemCfg(GetPath(), &GetSections()); }

// The range test keeps an index within its own run of keys: without it, index 4 would silently
// read buy_ib_type0.
i32 SItemCfg::GetBuyMoneyType(i32 i) const { return i >= 0 && i <= 3 ? Int(SICS_MONEYAUCTION, i) : 0; }
i32 SItemCfg::GetBuyIBType(i32 i) const { return i >= 0 && i <= 5 ? Int(SICS_MONEYAUCTION, 4 + i) : 0; }
// An index outside 0..2 gives an empty text rather than null.
const char* SItemCfg::GetMemberGainsItem(i32 i) const { return i >= 0 && i <= 2 ? GetStr(SICS_MEMBERGAINS, i) : ""; }
i32 SItemCfg::GetMemberGainsItemCnt(i32 i) const { return i >= 0 && i <= 2 ? Int(SICS_MEMBERGAINS, 3 + i) : 0; }
const char* SItemCfg::GetMemberChkItem(i32 i) const {
    return i >= 0 && i <= 2 ? GetStr(SICS_MEMBERGAINS, 6 + i) : "";
}

SRandomItemCreator::SRandomItemCreator() : STabConfigCreator("./settings/item/random_item.txt") {
    DecColInt("randomitem_id");
    DecColInt("randomitem_groupid");
    DecColStr("randomitem_groupdesc", 64);
    DecColStr("randomitem_itemid", 64);
    DecColInt("randomitem_weight");
}

ILogicCfg* SRandomItemCreator::Create() { return new (std::nothrow) SRandomItemCfg(GetPath(), &GetDecleration()); }

// The group index is rebuilt only after a successful load; otherwise it is left as it was.
u32 SRandomItemCfg::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    return Build();
}

u32 SRandomItemCfg::Build() {
    // Emptied first, since the loop below appends and a reload would otherwise double the rows and
    // weights.
    for (i32 g = 0; g < kGroups; ++g) {
        m_rows[g].clear();
        m_total[g] = 0;
    }
    for (i32 r = 0; r < GetRowNum(); ++r) {
        const i32 g = static_cast<i32>(GetInt(r, SRIC_GROUPID));
        // Groups count from 1 and the arrays from 0. Rows with a group outside 1..kGroups are left
        // out and cannot be drawn.
        if (g < 1 || g > kGroups) continue;
        // The id is stored, not the row number, and PickItem reads the weight from row id - 1.
        // This holds only if the ids run 1, 2, 3 in row order; with gaps, the weights of other
        // rows would be used.
        m_rows[g - 1].push_back(static_cast<i32>(GetInt(r, SRIC_ID)));
        m_total[g - 1] += static_cast<i32>(GetInt(r, SRIC_WEIGHT));
    }
    return 1;
}

// Walks the group in file order, adding up weights until the sum exceeds r. With weights 10, 30
// and 60, r 0 to 9 gives the first item, 10 to 39 the second and 40 to 99 the third; from 100 up
// the result is 0. An item of weight 0 is passed over.
i32 SRandomItemCfg::PickItem(i32 group, u32 r) const {
    if (group < 1 || group > kGroups || m_rows[group - 1].empty()) return 0;
    i64 sum = 0;
    for (i32 id : m_rows[group - 1]) {
        sum += static_cast<i32>(GetInt(id - 1, SRIC_WEIGHT));
        if (static_cast<i64>(r) < sum) return id;
    }
    return 0;
}

i32 SRandomItemCfg::RandomItem(i32 group) const {
    if (group < 1 || group > kGroups || m_rows[group - 1].empty()) return 0;
    const i64 total = m_total[group - 1];
    // A group whose weights add up to nothing gives 0 without a roll.
    if (total <= 0) return 0;
    // The roll takes an i32, so a larger total is capped at 2147483647; items whose share begins
    // beyond that cannot come up. The roll has to stay below the total, or PickItem finds no item
    // and returns 0.
    return PickItem(group, SLogicRand(static_cast<i32>(total > 0x7FFFFFFF ? 0x7FFFFFFF : total)));
}
