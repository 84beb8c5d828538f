#include "world/combat/skilltemplate.h"

#include <cstdio>
#include <new>

#include "world/combat/skill_cfgs.h"

SSkillTemplateSetCreator SSkillTemplateSet::m_Creator;
SSkillLvRtCfgCreator SSkillLvRtCfg::m_Creator;

namespace {

// One run of the declaration: a plain column (no %d), or a loop of count values over up to five formats
// declared interleaved (fmt0 %d=0, fmt1 %d=0, ..., fmt0 %d=1, ...).
struct SColRun {
    const char* fmts[5];
    i32 count;  // 0: a plain column
    bool text;
};

const SColRun kTplRuns[] = {
    {{"skill_attr_id"}, 0, false},
    {{"skill_attr_name"}, 0, true},
    {{"skill_attr_tips_desc"}, 0, true},
    {{"skill_attr_initusable"}, 0, false},
    {{"skill_attr_style"}, 0, false},
    {{"skill_attr_act_style"}, 0, false},
    {{"skill_attr_basictype"}, 0, false},
    {{"skill_attr_lv"}, 0, false},
    {{"skill_attr_max_lv"}, 0, false},
    {{"skill_attr_commoncooldown"}, 0, false},
    {{"skill_attr_cooldown"}, 0, false},
    {{"skill_attr_cooldown_param"}, 0, false},
    {{"skill_attr_usercd"}, 0, false},
    {{"skill_attr_cdgroup"}, 0, false},
    {{"skill_attr_special_cdnotify"}, 0, false},
    {{"skill_attr_target"}, 0, false},
    {{"skill_attr_type"}, 0, false},
    {{"skill_attr_threat"}, 0, false},
    {{"skill_attr_interruptmode"}, 0, false},
    {{"skill_attr_group"}, 0, false},
    {{"skill_attr_effectgroup"}, 0, false},
    {{"skill_attr_needweapon"}, 0, false},
    {{"skill_attr_mostattack"}, 0, false},
    {{"skill_attr_hurtpercent"}, 0, false},
    {{"skill_attr_summon_id"}, 0, false},
    {{"skill_attr_summon_lv"}, 0, false},
    {{"skill_attr_summon_lifetime"}, 0, false},
    {{"skill_attr_category_%d"}, 3, false},
    {{"skill_attr_castspeed"}, 0, false},
    {{"skill_attr_castacion"}, 0, false},
    {{"skill_attr_npcdamage_percent"}, 0, false},
    {{"skill_attr_damage_avalable"}, 0, false},
    {{"skill_attr_damage_type"}, 0, false},
    {{"skill_attr_damage_val_%d", "skill_attr_damage_lvp_%d"}, 18, false},
    {{"skill_attr_debuffbaseprob_%d"}, 6, false},
    {{"skill_attr_debuffbuffid_%d"}, 6, false},
    {{"skill_attr_cast_radius"}, 0, false},
    {{"skill_attr_attack_radius"}, 0, false},
    {{"skill_attr_attack_h"}, 0, false},
    {{"skill_attr_canmovecast"}, 0, false},
    {{"skill_attr_canturncast"}, 0, false},
    {{"skill_attr_cost_type"}, 0, false},
    {{"skill_attr_cost_val"}, 0, false},
    {{"skill_attr_cost_p"}, 0, false},
    {{"skill_attr_catchef"}, 0, false},
    {{"skill_attr_catched_actid"}, 0, false},
    {{"skill_attr_possensitive"}, 0, false},
    {{"skill_attr_dirsensitive"}, 0, false},
    {{"skill_attr_costatus_%d", "skill_attr_costatus_prb%d", "skill_attr_costatus_tgt%d"}, 3, false},
    {{"skill_attr_incostatus_%d", "skill_attr_incostatus_prb%d", "skill_attr_incostatus_tgt%d"}, 3, false},
    {{"skill_attr_explode_prob"}, 0, false},
    {{"skill_attr_explode_damage"}, 0, false},
    {{"skill_attr_filter_type"}, 0, false},
    {{"skill_attr_filter_param1"}, 0, false},
    {{"skill_attr_filter_param2"}, 0, false},
    {{"skill_attr_missle_id"}, 0, false},
    {{"skill_attr_missle_form"}, 0, false},
    {{"skill_attr_missle_num"}, 0, false},
    {{"skill_attr_missle_waittime"}, 0, false},
    {{"skill_attr_missle_gendata"}, 0, false},
    {{"skill_attr_missle_gendataex"}, 0, false},
    {{"skill_attr_icon"}, 0, true},
    {{"skill_attr_desc"}, 0, true},
    {{"skill_attr_simple_desc"}, 0, true},
    {{"skill_attr_cast_ef_name"}, 0, true},
    {{"skill_attr_affect_ef_name"}, 0, true},
    {{"skill_attr_hurt_ef_name"}, 0, true},
    {{"skill_attr_hurt_away_efname"}, 0, true},
    {{"skill_attr_special_ef"}, 0, false},
    {{"skill_attr_splitcombat_info"}, 0, false},
    {{"skill_attr_cast_line"}, 0, false},
    {{"skill_attr_cast_linestyle"}, 0, false},
    {{"skill_attr_cast_lineparam"}, 0, true},
    {{"skill_attr_hurtaway_prob"}, 0, false},
    {{"skill_attr_flydist"}, 0, false},
    {{"skill_attr_flyhight"}, 0, false},
    {{"skill_attr_flyg"}, 0, false},
    {{"skill_attr_flyflag"}, 0, false},
    {{"skill_attr_flystyle"}, 0, false},
    {{"skill_attr_flypitchaf"}, 0, false},
    {{"skill_attr_flyrate"}, 0, false},
    {{"skill_attr_hurtback_prob"}, 0, false},
    {{"skill_attr_hurtback_dist"}, 0, false},
    {{"skill_attr_hurtland"}, 0, false},
    {{"skill_attr_hurtnormal_type"}, 0, false},
    {{"skill_attr_casttype"}, 0, false},
    {{"skill_attr_insect_skill_group"}, 0, false},
    {{"skill_attr_direct_insect_skill"}, 0, false},
    {{"skill_attr_parent_skill_group"}, 0, false},
    {{"skill_attr_auto_insect_skill"}, 0, false},
    {{"skill_attr_direct_insect_skill_cond"}, 0, false},
    {{"skill_attr_direct_insect_skill_param"}, 0, false},
    {{"skill_attr_direct_insect_flag"}, 0, false},
    {{"skill_attr_auto_insect_param"}, 0, false},
    {{"skill_attr_auto_insect_paramex"}, 0, false},
    {{"skill_attr_intterupt_cond"}, 0, false},
    {{"skill_attr_ministun"}, 0, false},
    {{"skill_attr_ministunresist_doing"}, 0, false},
    {{"skill_attr_ministunresist_done"}, 0, false},
    {{"skill_attr_ministuntime"}, 0, false},
    {{"skill_attr_force_ctrl"}, 0, false},
    {{"skill_attr_act_cond"}, 0, false},
    {{"skill_attr_act_cond_param"}, 0, false},
    {{"skill_attr_special_act"}, 0, false},
    {{"skill_attr_special_act_param_%d"}, 2, false},
    {{"skill_attr_enhance_max_num"}, 0, false},
    {{"skill_attr_enhance_main"}, 0, false},
    {{"skill_attr_enhance_%d_id", "skill_attr_enhance_%d_precond", "skill_attr_enhance_%d_relyrolelevel",
      "skill_attr_enhance_%d_cost", "skill_attr_enhance_%d_hide"},
     7, false},
    {{"skill_insect_lv"}, 0, false},
    {{"skill_mixrun_type"}, 0, false},
    {{"skill_attr_chgdir_flag"}, 0, false},
    {{"skill_attr_chgdir_angle_limit"}, 0, false},
    {{"skill_attr_save"}, 0, false},
    {{"skill_attr_ctrltype"}, 0, false},
    {{"skill_attr_missle_atk_type"}, 0, false},
    {{"skill_attr_missle_atk_param"}, 0, false},
    {{"skill_attr_fadehurt_allow"}, 0, false},
    {{"skill_attr_def_use_type"}, 0, false},
    {{"skill_attr_canuser_cast"}, 0, false},
    {{"skill_attr_switchdef_l"}, 0, false},
    {{"skill_attr_pitch_af"}, 0, false},
    {{"skill_attr_strength"}, 0, false},
    {{"skill_attr_act_script"}, 0, false},
    {{"skill_attr_notify_trigger_flag"}, 0, false},
    {{"skill_attr_contitime"}, 0, false},
    {{"skill_attr_conticancel_cond"}, 0, false},
    {{"skill_contichg_speed_op"}, 0, false},
    {{"skill_contichg_speed_val"}, 0, false},
    {{"skill_contichg_speed_def_begintime"}, 0, false},
    {{"skill_contichg_speed_def_endtime"}, 0, false},
    {{"skill_contichg_speed_limit_times"}, 0, false},
    {{"skill_contichg_speed_limit_interval"}, 0, false},
    {{"skill_contichg_speed_limit_dist"}, 0, false},
    {{"skill_special_flag"}, 0, false},
    {{"skill_sub_ctrl_forward_trigger_skill"}, 0, false},
    {{"skill_sub_ctrl_backward_trigger_skill"}, 0, false},
    {{"skill_exchg_skill_forward"}, 0, false},
    {{"skill_exchg_skill_backward"}, 0, false},
    {{"skill_exchg_skill_sky"}, 0, false},
    {{"skill_exchg_skill_no_target"}, 0, false},
    {{"skill_extra_cd_skill_id"}, 0, false},
    {{"skill_unable_image"}, 0, true},
    {{"skill_attr_reguipos_onadd"}, 0, false},
    {{"skill_attr_reguipos_toguide"}, 0, false},
    {{"skill_attr_talent_req"}, 0, false},
    {{"skill_attr_lv_param_a"}, 0, false},
    {{"skill_attr_lv_param_b"}, 0, false},
    {{"skill_attr_lv_exp"}, 0, false},
    {{"skill_attr_lv_money"}, 0, false},
    {{"skill_attr_theat_scale"}, 0, false},
    {{"skill_attr_lv_profeciency"}, 0, false},
    {{"skill_attr_minhurt_act"}, 0, false},
    {{"skill_attr_original_lv_max"}, 0, false},
    {{"skill_attr_aitrigger_val_%d"}, 6, false},
    {{"skill_attr_aitrigger_maintype"}, 0, false},
    {{"skill_special_userdata_%d", "skill_special_userdatalvchg_%d", "skill_user_data_valdisplaytype_%d"}, 3, false},
    {{"skill_attr_learntype"}, 0, false},
    {{"skill_attr_lv_energyp"}, 0, false},
    {{"skill_attr_lv_contribute"}, 0, false},
    {{"skill_attr_passive_statusdettach"}, 0, false},
    {{"skill_lv_connecet_%d"}, 5, false},
};

template <class Creator, size_t N>
void Declare(Creator& c, const SColRun (&runs)[N]) {
    char name[96];
    for (const SColRun& run : runs) {
        if (run.count == 0) {
            run.text ? c.DecColStr(run.fmts[0], 256) : c.DecColInt(run.fmts[0]);
            continue;
        }
        for (i32 k = 0; k < run.count; ++k)
            for (const char* fmt : run.fmts) {
                if (!fmt) break;
                std::snprintf(name, sizeof name, fmt, k);
                run.text ? c.DecColStr(name, 256) : c.DecColInt(name);
            }
    }
}

const char* const kRtCols[SKILL_LVRT_COLS] = {
    "skill_lv_player_lv",     "skill_lv_dmg",          "skill_lv_threat",          "skill_lv_manacost",
    "skill_lv_costexp",       "skill_lv_costmoney",    "skill_lv_profeciency",     "skill_lv_ride",
    "skill_lv_ride_costexp",  "skill_lv_ride_costmoney", "skill_lv_costexp_life",  "skill_lv_costmoney_life",
    "skill_lv_costenergyp",   "skill_lv_costcontribute", "skill_lv_maxenhance",    "skill_lv_leagueres",
};

}  // namespace

SSkillTemplateSetCreator::SSkillTemplateSetCreator(const char* path) : STabConfigCreator(path) {
    Declare(*this, kTplRuns);
}

ILogicCfg* SSkillTemplateSetCreator::Create() {
    return new (std::nothrow) SSkillTemplateSet(GetPath(), &GetDecleration());
}

u32 SSkillTemplateSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SSkillTemplateSet::LoadText(const char* text, const ILogicCfg* old) { return ReloadText(text, old) ? Build() : 0; }

u32 SSkillTemplateSet::Build() {
    for (i32 r = 0; r < GetRowNum(); ++r) {
        auto v = [&](i32 col) { return static_cast<i32>(GetInt(r, col)); };
        auto in = [&](i32 col, i32 lo, i32 hi) { return v(col) >= lo && v(col) <= hi; };
        if (!in(skill_attr_style, 0, 3) || !in(skill_attr_basictype, 0, 1) || v(skill_attr_lv) < 1 ||
            v(skill_attr_max_lv) < 1 || v(skill_attr_cooldown) < 0 || v(skill_attr_target) < 0 ||
            !in(skill_attr_type, -1, 1) || !in(skill_attr_damage_type, 0, 1) || v(skill_attr_hurtpercent) < 0 ||
            v(skill_attr_cost_val) < 0 || v(skill_attr_explode_prob) < 0 || v(skill_attr_explode_damage) < 0 ||
            !in(skill_attr_missle_form, 0, 4) || v(skill_attr_missle_waittime) < 0)
            return 0;
        // A cell kept from the replaced version holds the converted value already.
        auto fresh = [&](i32 col) { return !IsCellKept(r, col); };
        if (fresh(skill_attr_missle_waittime) && v(skill_attr_missle_waittime) > 0)
            SetInt(r, skill_attr_missle_waittime, v(skill_attr_missle_waittime) / 50);
        if (v(skill_attr_missle_gendata) < 0) return 0;
        static const struct {
            i32 col, div;
        } kDivs[] = {{skill_attr_flydist, 20},
                     {skill_attr_flyhight, 20},
                     {skill_attr_flyg, 400},
                     {skill_attr_ministuntime, 50},
                     {skill_contichg_speed_val, 20}};
        for (const auto& d : kDivs)
            if (fresh(d.col) && v(d.col) > 0) SetInt(r, d.col, v(d.col) / d.div);
        // Degrees to angle steps; 65535 per turn here, not 65536.
        if (fresh(skill_attr_filter_param1) && v(skill_attr_filter_type) == 2)
            SetInt(r, skill_attr_filter_param1,
                   static_cast<i32>(static_cast<i64>(v(skill_attr_filter_param1)) * 65535 / 360));
    }
    return 1;
}

SSkillAttrQueryer::SSkillAttrQueryer(u32 id) : SSkillAttrQueryer(SGetSkillTemplateSet(), id) {}

SSkillAttrQueryer::SSkillAttrQueryer(const SSkillTemplateSet* set, u32 id) {
    if (set && id >= 1 && id <= static_cast<u32>(set->GetRowNum())) set->GetRowQueryer(*this, static_cast<i32>(id - 1));
}

SSkillLvRtCfgCreator::SSkillLvRtCfgCreator(const char* path) : STabConfigCreator(path) {
    for (const char* c : kRtCols) DecColInt(c);
}

ILogicCfg* SSkillLvRtCfgCreator::Create() { return new (std::nothrow) SSkillLvRtCfg(GetPath(), &GetDecleration()); }

i32 SSkillLvRtCfg::GetLvVal(i32 level, i32 col) const {
    const i32 rows = GetRowNum();
    if (level < 1 || rows < 1 || col < 0 || col >= SKILL_LVRT_COLS) return 0;
    return static_cast<i32>(GetInt(level > rows ? rows - 1 : level - 1, col));
}

i32 SSkillLvRtCfg::Scale(i32 value, i32 level, i32 col) const {
    // 32-bit product as the tables expect, done unsigned so an overflow wraps instead of being undefined.
    const u32 prod = static_cast<u32>(value) * static_cast<u32>(GetLvVal(level, col));
    return static_cast<i32>(prod) / 100;
}
