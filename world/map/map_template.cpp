/*
 * Declares the columns of the map template table, loads and checks it, and gives access to a
 * template's row by id. The static creator declares the columns in its constructor and later makes
 * the table object, whose Reload loads the rows and then verifies them. A queryer fetches the
 * current table and binds itself to one row of it.
 */
#include "world/map/map_template.h"

#include <cstdio>
#include <new>

#include "core/cfg_list.h"

// Constructed with the program's other static objects, whose order across source files is not
// fixed, so its constructor must not depend on statics defined elsewhere.
SMapTemplateSetCreator SMapTemplateSet::m_Creator;

namespace {

constexpr u32 kText = 64;

}  // namespace

SMapTemplateSetCreator::SMapTemplateSetCreator() : STabConfigCreator("./settings/map/maptemplate.txt") {
    char n[96];
    // Declares one integer column per instance level, numbered from 0: "map_instance_lv_min_%d"
    // becomes map_instance_lv_min_0, map_instance_lv_min_1 and so on up to ORV_MAX_INSTANCE_LV -
    // 1.
    auto lv = [&](const char* fmt) {
        for (int l = 0; l < ORV_MAX_INSTANCE_LV; ++l) {
            std::snprintf(n, sizeof n, fmt, l);
            DecColInt(n);
        }
    };
    auto lvStr = [&](const char* fmt) {
        for (int l = 0; l < ORV_MAX_INSTANCE_LV; ++l) {
            std::snprintf(n, sizeof n, fmt, l);
            DecColStr(n, kText);
        }
    };
    // Like lv, but with a count of its own, for numbered columns that do not depend on the
    // instance level.
    auto range = [&](const char* fmt, int count) {
        for (int i = 0; i < count; ++i) {
            std::snprintf(n, sizeof n, fmt, i);
            DecColInt(n);
        }
    };
    // Keep the order of the declarations from here on: where columns are read by number, as in the
    // spawn table, one inserted in the middle shifts all those behind it.
    DecColInt("map_id");
    DecColStr("map_name", kText);
    DecColStr("map_res_name", kText);
    DecColStr("map_load_res_name", kText);
    DecColStr("map_desc", kText);
    for (const char* c : {"map_width", "map_hight", "map_cate", "map_type", "map_isinstance",
                          "map_instance_max_count", "map_instance_max_playercount", "map_instance_lifetime"})
        DecColInt(c);
    lv("map_instance_lv_min_%d");
    lv("map_instance_fatigue_%d");
    lv("map_instance_reqcount_%d");
    lv("map_instance_recommend_%d");
    lv("map_instance_base_exp_%d");
    lv("map_instance_base_avg_lv_%d");
    lv("map_instance_base_time_%d");
    lv("map_instance_trans_id_%d");
    // Here the two columns of a level stand side by side, so two lv calls, which finish one name
    // for all levels first, would give a different order.
    for (int l = 0; l < ORV_MAX_INSTANCE_LV; ++l) {
        std::snprintf(n, sizeof n, "map_inst_rank_endgame_score_lv_%d", l);
        DecColInt(n);
        std::snprintf(n, sizeof n, "map_inst_rank_rwd_score_lv_%d", l);
        DecColInt(n);
    }
    DecColStr("map_instance_boose_res", kText);
    for (const char* c :
         {"map_instance_sex", "map_instance_team_need", "map_instance_team_bigteam", "map_instance_series_mask",
          "map_instance_status_need", "map_instance_rempos_map_id", "map_instance_rempos_rev_id",
          "map_instance_revivepos_id", "map_instance_director_npc_id", "map_instance_reenterable",
          "map_instance_reenterofflinelimit", "map_tabmap_scale", "map_tabmap_picwidth", "map_tabmap_pichight",
          "map_tabmap_offset_x", "map_tabmap_offset_y", "map_tabmap_fixwidth", "map_tabmap_fixhight",
          "map_minimap_scale", "map_mini_picwidth", "map_mini_pichight", "map_mini_pic_x_num",
          "map_mini_pic_y_num", "map_offsetx", "map_offsety"})
        DecColInt(c);
    DecColStr("map_monster_music", kText);
    DecColStr("map_boos_music", kText);
    for (const char* c : {"map_def_enterpos", "map_random_task_rand_id", "map_camp_rp_style", "map_flags",
                          "map_activity_autochg_id"})
        DecColInt(c);
    range("map_skill_limit_cate_%d", 5);
    range("map_item_limit_cate_%d", 5);
    DecColStr("map_swap_music", kText);
    DecColInt("map_barrier_style");
    DecColInt("map_lvbalance_methord");
    // No underscore before the number: the names run from map_lvbalance_param0 to
    // map_lvbalance_param27.
    range("map_lvbalance_param%d", 28);
    DecColInt("map_parent_id");
    DecColInt("map_enter_status");
    DecColInt("map_leave_status");
    lv("map_instance_endgainachiveid_%d");
    DecColInt("map_ef_playercount");
    DecColStr("map_enter_uief", kText);
    DecColInt("map_ef_recycletime");
    DecColInt("map_rec_lvmin");
    DecColInt("map_rec_lvmax");
    lv("map_instance_rwd_lv_%d");
    lv("map_instance_rwd_coin_lv_%d");
    for (int i = 0; i < 4; ++i) {
        std::snprintf(n, sizeof n, "map_instance_drop_item%d", i);
        DecColStr(n, kText);
    }
    // Starts at 1 because the four columns just above, without a level suffix, stand in for level
    // 0. The level is the outer loop: item0_lv1 to item3_lv1 come before item0_lv2.
    for (int l = 1; l < ORV_MAX_INSTANCE_LV; ++l)
        for (int i = 0; i < 4; ++i) {
            std::snprintf(n, sizeof n, "map_instance_drop_item%d_lv%d", i, l);
            DecColStr(n, kText);
        }
    lvStr("map_instance_rwd_itemdesc_lv_%d");
    lvStr("map_instance_rwd_totaldesc_lv_%d");
    // Eight groups of x, y and a text, kept together per point.
    for (int p = 0; p < 8; ++p) {
        std::snprintf(n, sizeof n, "map_tabmap_p_%d_x", p);
        DecColInt(n);
        std::snprintf(n, sizeof n, "map_tabmap_p_%d_y", p);
        DecColInt(n);
        std::snprintf(n, sizeof n, "map_tabmap_p_%d_desc", p);
        DecColStr(n, kText);
    }
    DecColStr("map_scene_ef", kText);
    lvStr("map_scene_ef_lv%d");
    // Three columns per level in a row, again grouped by level and not by name.
    for (int l = 0; l < ORV_MAX_INSTANCE_LV; ++l) {
        std::snprintf(n, sizeof n, "map_instance_timeslimit_lv_%d", l);
        DecColInt(n);
        std::snprintf(n, sizeof n, "map_instance_timeslimittype_lv_%d", l);
        DecColInt(n);
        std::snprintf(n, sizeof n, "map_instance_playerlimit_lv_%d", l);
        DecColInt(n);
    }
    for (const char* c :
         {"map_ef_npcfindlimit", "map_ef_bossid", "map_spawn_ef", "map_user_revive_detail", "map_pvprule_use"})
        DecColInt(c);
}

ILogicCfg* SMapTemplateSetCreator::Create() { return new (std::nothrow) SMapTemplateSet(GetPath(), &GetDecleration()); }

u32 SMapTemplateSet::Reload(const ILogicCfg* old) {
    // Varify runs only on a table that loaded; a 0 from either step is the result.
    if (!STabConfigHelper::Reload(old)) return 0;
    return Varify();
}

// An id of 0 or above the maximum, or a table that is not loaded, leaves the queryer without a
// row. The row is found by position and not through map_id: template 7 reads row 6, so the rows
// must lie in id order without gaps.
SMapTemplateQueryer::SMapTemplateQueryer(u32 templateId) : m_id(templateId) {
    if (templateId == 0 || templateId > SMAP_TEMPLATE_MAX_ID) return;
    if (const SMapTemplateSet* set = SGetMapTemplateSet()) set->GetRowQueryer(*this, static_cast<i32>(templateId) - 1);
}

// Can be null, so test the result before use, as the queryer above does.
SMapTemplateSet* SGetMapTemplateSet() { return SGetCoreCfgAs<SMapTemplateSet>(SWCP_MapTemplate, SCCP_MapTemplate); }
