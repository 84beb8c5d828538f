// The skill template table "SkillTemplate" (skilltemplate.txt): one row per skill id (row = id - 1), checked
// and converted once per load; and the per-level rate table "SkillRtCfg" (skllrtcfg.txt) that scales the
// level-dependent template values. Both are versions of the configuration framework, read lock-free by every
// core through its own reader.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

// Column indexes of the template table in declaration order. A loop's first column is named; the others of
// the loop follow at the stride given.
enum SSkillTplCol : i32 {
    skill_attr_id = 0,
    skill_attr_name = 1,
    skill_attr_tips_desc = 2,
    skill_attr_initusable = 3,
    skill_attr_style = 4,
    skill_attr_act_style = 5,
    skill_attr_basictype = 6,
    skill_attr_lv = 7,
    skill_attr_max_lv = 8,
    skill_attr_commoncooldown = 9,
    skill_attr_cooldown = 10,
    skill_attr_cooldown_param = 11,
    skill_attr_usercd = 12,
    skill_attr_cdgroup = 13,
    skill_attr_special_cdnotify = 14,
    skill_attr_target = 15,
    skill_attr_type = 16,
    skill_attr_threat = 17,
    skill_attr_interruptmode = 18,
    skill_attr_group = 19,
    skill_attr_effectgroup = 20,
    skill_attr_needweapon = 21,
    skill_attr_mostattack = 22,
    skill_attr_hurtpercent = 23,
    skill_attr_summon_id = 24,
    skill_attr_summon_lv = 25,
    skill_attr_summon_lifetime = 26,
    skill_attr_category_0 = 27,  // 3 columns
    skill_attr_castspeed = 30,
    skill_attr_castacion = 31,
    skill_attr_npcdamage_percent = 32,
    skill_attr_damage_avalable = 33,
    skill_attr_damage_type = 34,
    skill_attr_damage_val_0 = 35,  // value of kind k at 35 + 2k
    skill_attr_damage_lvp_0 = 36,  // its level rate at 36 + 2k (k = 0..17)
    skill_attr_debuffbaseprob_0 = 71,  // 6 columns
    skill_attr_debuffbuffid_0 = 77,    // 6 columns
    skill_attr_cast_radius = 83,
    skill_attr_attack_radius = 84,
    skill_attr_attack_h = 85,
    skill_attr_canmovecast = 86,
    skill_attr_canturncast = 87,
    skill_attr_cost_type = 88,
    skill_attr_cost_val = 89,
    skill_attr_cost_p = 90,
    skill_attr_catchef = 91,
    skill_attr_catched_actid = 92,
    skill_attr_possensitive = 93,
    skill_attr_dirsensitive = 94,
    skill_attr_costatus_0 = 95,  // status, probability, target at 95 + 3k (k = 0..2)
    skill_attr_incostatus_0 = 104,  // the same at 104 + 3k
    skill_attr_explode_prob = 113,
    skill_attr_explode_damage = 114,
    skill_attr_filter_type = 115,
    skill_attr_filter_param1 = 116,
    skill_attr_filter_param2 = 117,
    skill_attr_missle_id = 118,
    skill_attr_missle_form = 119,
    skill_attr_missle_num = 120,
    skill_attr_missle_waittime = 121,
    skill_attr_missle_gendata = 122,
    skill_attr_missle_gendataex = 123,
    skill_attr_icon = 124,
    skill_attr_desc = 125,
    skill_attr_simple_desc = 126,
    skill_attr_cast_ef_name = 127,
    skill_attr_affect_ef_name = 128,
    skill_attr_hurt_ef_name = 129,
    skill_attr_hurt_away_efname = 130,
    skill_attr_special_ef = 131,
    skill_attr_splitcombat_info = 132,
    skill_attr_cast_line = 133,
    skill_attr_cast_linestyle = 134,
    skill_attr_cast_lineparam = 135,
    skill_attr_hurtaway_prob = 136,
    skill_attr_flydist = 137,
    skill_attr_flyhight = 138,
    skill_attr_flyg = 139,
    skill_attr_flyflag = 140,
    skill_attr_flystyle = 141,
    skill_attr_flypitchaf = 142,
    skill_attr_flyrate = 143,
    skill_attr_hurtback_prob = 144,
    skill_attr_hurtback_dist = 145,
    skill_attr_hurtland = 146,
    skill_attr_hurtnormal_type = 147,
    skill_attr_casttype = 148,
    skill_attr_insect_skill_group = 149,
    skill_attr_direct_insect_skill = 150,
    skill_attr_parent_skill_group = 151,
    skill_attr_auto_insect_skill = 152,
    skill_attr_direct_insect_skill_cond = 153,
    skill_attr_direct_insect_skill_param = 154,
    skill_attr_direct_insect_flag = 155,
    skill_attr_auto_insect_param = 156,
    skill_attr_auto_insect_paramex = 157,
    skill_attr_intterupt_cond = 158,
    skill_attr_ministun = 159,
    skill_attr_ministunresist_doing = 160,
    skill_attr_ministunresist_done = 161,
    skill_attr_ministuntime = 162,
    skill_attr_force_ctrl = 163,
    skill_attr_act_cond = 164,
    skill_attr_act_cond_param = 165,
    skill_attr_special_act = 166,
    skill_attr_special_act_param_0 = 167,  // 2 columns
    skill_attr_enhance_max_num = 169,
    skill_attr_enhance_main = 170,
    skill_attr_enhance_0_id = 171,  // id, precond, relyrolelevel, cost, hide at 171 + 5k (k = 0..6)
    skill_insect_lv = 206,
    skill_mixrun_type = 207,
    skill_attr_chgdir_flag = 208,
    skill_attr_chgdir_angle_limit = 209,
    skill_attr_save = 210,
    skill_attr_ctrltype = 211,
    skill_attr_missle_atk_type = 212,
    skill_attr_missle_atk_param = 213,
    skill_attr_fadehurt_allow = 214,
    skill_attr_def_use_type = 215,
    skill_attr_canuser_cast = 216,
    skill_attr_switchdef_l = 217,
    skill_attr_pitch_af = 218,
    skill_attr_strength = 219,
    skill_attr_act_script = 220,
    skill_attr_notify_trigger_flag = 221,
    skill_attr_contitime = 222,
    skill_attr_conticancel_cond = 223,
    skill_contichg_speed_op = 224,
    skill_contichg_speed_val = 225,
    skill_contichg_speed_def_begintime = 226,
    skill_contichg_speed_def_endtime = 227,
    skill_contichg_speed_limit_times = 228,
    skill_contichg_speed_limit_interval = 229,
    skill_contichg_speed_limit_dist = 230,
    skill_special_flag = 231,
    skill_sub_ctrl_forward_trigger_skill = 232,
    skill_sub_ctrl_backward_trigger_skill = 233,
    skill_exchg_skill_forward = 234,
    skill_exchg_skill_backward = 235,
    skill_exchg_skill_sky = 236,
    skill_exchg_skill_no_target = 237,
    skill_extra_cd_skill_id = 238,
    skill_unable_image = 239,
    skill_attr_reguipos_onadd = 240,
    skill_attr_reguipos_toguide = 241,
    skill_attr_talent_req = 242,
    skill_attr_lv_param_a = 243,
    skill_attr_lv_param_b = 244,
    skill_attr_lv_exp = 245,
    skill_attr_lv_money = 246,
    skill_attr_theat_scale = 247,
    skill_attr_lv_profeciency = 248,
    skill_attr_minhurt_act = 249,
    skill_attr_original_lv_max = 250,
    skill_attr_aitrigger_val_0 = 251,  // 6 columns
    skill_attr_aitrigger_maintype = 257,
    skill_special_userdata_0 = 258,  // userdata, lvchg, valdisplaytype at 258 + 3k (k = 0..2)
    skill_attr_learntype = 267,
    skill_attr_lv_energyp = 268,
    skill_attr_lv_contribute = 269,
    skill_attr_passive_statusdettach = 270,
    skill_lv_connecet_0 = 271,  // 5 columns
    SKILL_TPL_COLS = 276,
};

// Skill ids run 1..4000.
constexpr u32 ORV_SKILL_MAX_ID = 4000;
constexpr i32 ORV_SKILL_MAX_ENHANCE_COUNT = 7;

class SSkillTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's parse, then Build; 0 when either fails.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text instead of the file (tests and tools), as a hot update over old when given.
    u32 LoadText(const char* text, const ILogicCfg* old = nullptr);

    static class SSkillTemplateSetCreator m_Creator;

private:
    // Checks every row and converts the stored times, speeds and angles read from the file (cells kept from
    // the replaced version are converted already); 0 at the first row that breaks a rule (nothing is logged).
    u32 Build();
};

class SSkillTemplateSetCreator : public STabConfigCreator {
public:
    explicit SSkillTemplateSetCreator(const char* path = "./settings/skill/skilltemplate.txt");
    ILogicCfg* Create() override;
};

// One skill's template row of the calling core's version (or of a given version). Unbound for id 0 or an
// id beyond the rows: integers read -1, texts "". Made on the stack per query; never kept across calls.
class SSkillAttrQueryer : public STabRowQueryer {
public:
    explicit SSkillAttrQueryer(u32 id);
    SSkillAttrQueryer(const SSkillTemplateSet* set, u32 id);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
    const char* Str(i32 col) const { return GetStr(col); }
};

// The level-rate table's columns.
enum SSkillLvRtCol : i32 {
    skill_lv_player_lv = 0,
    skill_lv_dmg,
    skill_lv_threat,
    skill_lv_manacost,
    skill_lv_costexp,
    skill_lv_costmoney,
    skill_lv_profeciency,
    skill_lv_ride,
    skill_lv_ride_costexp,
    skill_lv_ride_costmoney,
    skill_lv_costexp_life,
    skill_lv_costmoney_life,
    skill_lv_costenergyp,
    skill_lv_costcontribute,
    skill_lv_maxenhance,
    skill_lv_leagueres,
    SKILL_LVRT_COLS,
};

class SSkillLvRtCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    // The cell of a level: row min(level, rows) - 1; 0 for a level below 1, an empty table or a bad column.
    i32 GetLvVal(i32 level, i32 col) const;
    // value x the level's rate in col / 100 in 32-bit arithmetic (truncated); 0 where GetLvVal has no row.
    i32 Scale(i32 value, i32 level, i32 col) const;

    static class SSkillLvRtCfgCreator m_Creator;
};

class SSkillLvRtCfgCreator : public STabConfigCreator {
public:
    explicit SSkillLvRtCfgCreator(const char* path = "./settings/skill/skllrtcfg.txt");
    ILogicCfg* Create() override;
};
