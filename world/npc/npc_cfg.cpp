/*
 * Declares the keys of the actors' settings and turns the loaded numbers into the units the actors
 * use. The creator's constructor lists the keys of two sections, and Create passes that table to a
 * new SNpcCfg. Values are read by position, so the order of declaration must agree with the key
 * enum. Loading from the file or from a text parses first and runs Convert only on success.
 * Convert overwrites the values in place, so it must run once per parse; a second run would divide
 * them again.
 */
#include "world/npc/npc_cfg.h"

#include <cstdio>
#include <new>

SNpcCfgCreator::SNpcCfgCreator(const char* path) : SIniConfigCreator(path) {
    char name[64];
    BeginDecSection("NpcCommonVar");
    for (const char* n : {"npc_drop_persist_time", "npc_drop_money_log_amount", "npc_statistic_interval", "npc_defg_normal"})
        DecKeyInt(n);
    // Profession is the outer loop and level, counted from 1, the inner one: profession 3 at level
    // 2 lands on index 3 + 9 + 2 = 14.
    for (int p = 0; p < 5; ++p)
        for (int l = 1; l <= 3; ++l) {
            std::snprintf(name, sizeof name, "npc_jump_g_lv%d_prof%d", l, p);
            DecKeyInt(name);
        }
    for (const char* n : {"npc_relax_interval", "npc_hurtaway_landkeep_frame", "npc_damage_func_a", "npc_damage_func_b",
                          "npc_damage_func_c", "npc_damage_func_d", "npc_damage_func_e"})
        DecKeyInt(n);
    for (int p = 0; p < 5; ++p) {
        std::snprintf(name, sizeof name, "npc_ministun_resist_prof_%d", p);
        DecKeyInt(name);
    }
    DecKeyInt("npc_ministun_resist_common");
    DecKeyInt("npc_def_catched_time");
    for (int p = 0; p < 5; ++p)
        for (int l = 1; l <= 3; ++l) {
            std::snprintf(name, sizeof name, "npc_z_zpeed_lv_%d_prof%d", l, p);
            DecKeyInt(name);
        }
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "npc_def_lskill_%d", i);
        DecKeyInt(name);
    }
    // These keys take indexes 53 to 82 and complete the 83 of SNCK_COMMON_COUNT. A key inserted
    // anywhere but at the end shifts all later ones away from their enum values.
    for (const char* n :
         {"npc_damage_explode_func_a", "npc_damage_explodedef_func_a", "npc_damage_explode_func_c",
          "npc_damage_defend_func_a", "npc_attr_init_lv_append", "npc_lv_data_func_a", "npc_lv_data_func_b",
          "npc_felldown_line", "npc_felldown_calc_a", "npc_felldown_calc_b", "npc_weaponenergy_a",
          "npc_dmgcal_param_min", "npc_dmgcal_param_a", "npc_dmgcal_param_b", "npc_explode_param_a",
          "npc_explode_param_b", "npc_explode_param_c", "npc_elemcalc_param_a", "npc_elemcalc_param_b",
          "npc_elemcalc_param_c", "npc_debuffcalc_param_a", "npc_lifemana_recovery_interval", "npc_runtimel_A",
          "npc_runtimel_B", "npc_runtimel_C", "npc_runtimemdef_D", "npc_runtimemdef_E", "npc_runtimemdef_F",
          "npc_plant_effect_id", "npc_value_param"})
        DecKeyInt(n);
    EndDecSection();
    BeginDecSection("NpcValueSettings");
    // Type and value alternate, so entry i has its type at index 2i and its value at 2i + 1: entry
    // 7 uses 14 and 15.
    for (int i = 0; i < 15; ++i) {
        std::snprintf(name, sizeof name, "npc_val%d_type", i);
        DecKeyInt(name);
        std::snprintf(name, sizeof name, "npc_val%d_value", i);
        DecKeyInt(name);
    }
    EndDecSection();
}

// Gives null when memory runs out, instead of throwing.
ILogicCfg* SNpcCfgCreator::Create() { return new (std::nothrow) SNpcCfg(GetPath(), &GetSections()); }

u32 SNpcCfg::Reload(const ILogicCfg*) {
    if (!SIniConfigHelper::Reload(nullptr)) return 0;
    Convert();
    return 1;
}

u32 SNpcCfg::LoadText(const char* text) {
    if (!ReloadMem(text, nullptr)) return 0;
    Convert();
    return 1;
}

void SNpcCfg::Convert() {
    // Integer division drops the remainder: 1019 / 50 gives 20, and anything from 0 to 49 gives 0.
    auto div = [this](i32 key, i32 by) { SetInt(0, key, Common(key) / by); };
    // A negative gravity would pull actors upward for ever; it reads as the weakest pull instead.
    auto gravity = [this](i32 key) {
        i32 v = Common(key);
        SetInt(0, key, v < 0 ? 1 : v / 400);
    };
    gravity(SNCK_DEFG_NORMAL);
    // Fifteen is five professions by three levels, here indexes 4 to 18; the jump speeds below
    // fill 33 to 47 in the same layout.
    for (i32 k = SNCK_JUMP_G_FIRST; k < SNCK_JUMP_G_FIRST + 15; ++k) gravity(k);
    div(SNCK_RELAX_INTERVAL, 50);
    div(SNCK_HURTAWAY_LANDKEEP_FRAME, 50);
    for (i32 k = SNCK_Z_SPEED_FIRST; k < SNCK_Z_SPEED_FIRST + 15; ++k) div(k, 20);
}
