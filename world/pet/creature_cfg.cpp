/*
 * Declares which sections and keys of the pet settings are read, and serves the loaded values to
 * other world code. The creator's constructor lays out sections and keys, and Create hands that
 * layout to each table it makes. Values are then addressed by position alone, so the declaration
 * order here and the enums in the header have to change together. After a load, TakeFormula copies
 * a group of values into plain fields, and the small getters turn an index into a key position.
 */
#include "world/pet/creature_cfg.h"

#include <cstdio>
#include <new>

#include "core/string_res.h"
#include "world/pet/pet_cfgs.h"
#include "world/society/society_modules.h"

namespace {

// Declares one integer key per number from first to last, both included: "mixtimes%d_needlv" with
// 1 and 2 gives mixtimes1_needlv and mixtimes2_needlv. fmt must hold a single %d.
void DecNumbered(SIniConfigCreator& c, const char* fmt, i32 first, i32 last) {
    char name[64];
    for (i32 i = first; i <= last; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecKeyInt(name);
    }
}

}  // namespace

SCreatureCfgCreator SCreatureCfg::m_Creator;

SCreatureCfgCreator::SCreatureCfgCreator(const char* path) : SIniConfigCreator(path) {
    BeginDecSection("CreatureCommonVar");
    // These 22 integers take key positions 0 to 21, the four item texts after them 22 to 25 and
    // unbind_cnt_lmt 26, exactly as SCreatureCommonKey numbers them.
    for (const char* k : {"item_gain_var", "item_mix_var", "money_chg_type", "fitparam", "gainpram", "mix_cost",
                          "expparam", "guard_less_loyal", "creature_attr_status", "creature_attr_spirit_status",
                          "gene_mix_crt", "extract_low_skill_pro", "extract_high_skill_pro", "study_high_skill_pro",
                          "add_loyal_status_id", "max_genius", "max_loyal", "max_fit", "max_lifetime",
                          "mix_min_lifetime", "twins_mix_range", "max_extend_num"})
        DecKeyInt(k);
    for (const char* k : {"extract_skill_itemid", "def_studyskill_itemid", "expand_itemid", "selfmix_itemid"})
        DecKeyStr(k, 63);
    DecKeyInt("unbind_cnt_lmt");
    EndDecSection();
    BeginDecSection("CreatureFitLv");
    DecNumbered(*this, "fitupdate%d", 0, 9);
    EndDecSection();
    BeginDecSection("CreatureFitProb");
    DecNumbered(*this, "attr%d", 0, 5);
    EndDecSection();
    BeginDecSection("Creaturegrew");
    DecNumbered(*this, "attr%d", 0, 5);
    EndDecSection();
    BeginDecSection("CreatureFitFaild");
    DecNumbered(*this, "level_range%d", 0, 3);
    // Follows four level_range keys, so degrade_lv0 sits at position 4; GetUpmixFaildDegrade adds
    // that offset.
    DecNumbered(*this, "degrade_lv%d", 0, 3);
    EndDecSection();
    BeginDecSection("CreatureMixTimes");
    DecNumbered(*this, "mixtimes%d_needlv", 1, 2);
    EndDecSection();
    BeginDecSection("CreatureFitConst");
    DecNumbered(*this, "fit_const%d", 0, 5);
    EndDecSection();
    BeginDecSection("CreatureOpenGrid");
    // The names count from 1 but the positions from 0: skill_cnt_1 is key 0.
    DecNumbered(*this, "skill_cnt_%d", 1, 8);
    EndDecSection();
    BeginDecSection("CreatureReset");
    DecKeyStr("lock_skill_item_id", 63);
    DecKeyStr("base_reset_stone_id", 63);
    DecKeyStr("high_reset_stone_id", 63);
    DecKeyInt("resetstone_def_val");
    DecKeyStr("base_reset_pearl_id", 63);
    DecKeyStr("high_reset_pearl_id", 63);
    DecKeyInt("resetpearl_def_val");
    EndDecSection();
    BeginDecSection("CreatureUpFit");
    DecNumbered(*this, "fit_useitem_lv_range%d", 0, 2);
    char name[64];
    for (i32 i = 0; i <= 2; ++i) {
        std::snprintf(name, sizeof name, "fit_useitem_id%d", i);
        DecKeyStr(name, 63);
    }
    EndDecSection();
    BeginDecSection("CreatureLog");
    DecKeyInt("log_upmix_need");
    DecKeyInt("log_reset_need");
    EndDecSection();
    BeginDecSection("CreatureFight");
    // enablechallenge_cnt has to stay seventh here, since SCreatureFightKey addresses it as 6.
    for (const char* k : {"crt_lift_cfg", "crt_dodge_basepro", "crt_fatal_basepro", "crt_defense_cfg", "crt_fatal_cfg",
                          "crt_fatal_pro", "enablechallenge_cnt", "crtfight_lesslv", "fight_award_cfg",
                          "fight_award_decreasecfg", "fight_award_failedcfg", "fight_award_ranklower"})
        DecKeyInt(k);
    DecNumbered(*this, "continuewin_sysprompt_needcnt%d", 0, 4);
    DecNumbered(*this, "continuewin_sysprompt_stringid%d", 0, 4);
    EndDecSection();
}

ILogicCfg* SCreatureCfgCreator::Create() { return new (std::nothrow) SCreatureCfg(GetPath(), &GetSections()); }

// The formula copy is retaken whatever the load returned, so m_formula matches what this version's
// keys read.
u32 SCreatureCfg::Reload(const ILogicCfg* old) {
    const u32 ok = SIniConfigHelper::Reload(old);
    TakeFormula();
    return ok;
}

u32 SCreatureCfg::LoadText(const char* text) {
    const u32 ok = ReloadMem(text, nullptr);
    TakeFormula();
    return ok;
}

void SCreatureCfg::TakeFormula() {
    m_formula.fitparam = Common(fitparam);
    m_formula.maxGenius = Common(max_genius);
    m_formula.maxLoyal = Common(max_loyal);
    for (i32 i = 0; i < 6; ++i) {
        m_formula.fitConst[i] = Int(SCCS_FITCONST, i);
        m_formula.fitProb[i] = Int(SCCS_FITPROB, i);
        m_formula.grew[i] = Int(SCCS_GREW, i);
    }
}

i32 SCreatureCfg::GetUpFitUseItemRange(i32 i) const { return i >= 0 && i <= 2 ? Int(SCCS_UPFIT, i) : 0; }

// The item texts are declared after the three level ranges, so text 1 is key 3 + 1 = 4.
const char* SCreatureCfg::GetUpFitUseItem(i32 i) const { return i >= 0 && i <= 2 ? GetStr(SCCS_UPFIT, 3 + i) : ""; }

i32 SCreatureCfg::GetUpmixFaildLvRange(i32 i) const { return i >= 0 && i <= 3 ? Int(SCCS_FITFAILD, i) : 0; }

i32 SCreatureCfg::GetUpmixFaildDegrade(i32 i) const { return i >= 0 && i <= 3 ? Int(SCCS_FITFAILD, 4 + i) : 0; }

i32 SCreatureCfgInt(i32 section, i32 key) {
    const SCreatureCfg* c = SGetCreatureCfg();
    return c ? c->Int(section, key) : -1;
}

void SWorldSendCreatureMsg(i32 playerSlot, i32 idx) {
    const SStringRes* res = SGetStringRes();
    // Row 0 is also used when there is no string table; the raw idx still goes along with the
    // message.
    const u32 row = res && idx >= 0 && idx <= 11 ? res->CreatureResStringID(idx) : 0;
    if (SWorldChatMgr* chat = SGetWorldChatMgr()) chat->SysMsgIdTo(static_cast<u32>(playerSlot), row, static_cast<u32>(idx), 14, 0);
}

