// The pet settings "./settings/npc/creaturecfg.ini" (registered as "CreatureCfg"), read by section and key
// index in the order declared here; an integer key the file lacks reads -1, a text key "". And the pet
// messages shown to a player as system messages.
#pragma once
#include "core/ini_config.h"
#include "platform/base.h"

enum SCreatureCfgSection : i32 {
    SCCS_COMMON = 0,     // CreatureCommonVar
    SCCS_FITLV = 1,      // CreatureFitLv: fitupdate0..9
    SCCS_FITPROB = 2,    // CreatureFitProb: attr0..5
    SCCS_GREW = 3,       // Creaturegrew: attr0..5
    SCCS_FITFAILD = 4,   // CreatureFitFaild: level_range0..3, degrade_lv0..3
    SCCS_MIXTIMES = 5,   // CreatureMixTimes: mixtimes1_needlv, mixtimes2_needlv
    SCCS_FITCONST = 6,   // CreatureFitConst: fit_const0..5
    SCCS_OPENGRID = 7,   // CreatureOpenGrid: skill_cnt_1..8
    SCCS_RESET = 8,      // CreatureReset
    SCCS_UPFIT = 9,      // CreatureUpFit
    SCCS_LOG = 10,       // CreatureLog
    SCCS_FIGHT = 11,     // CreatureFight
};

// Keys of CreatureCommonVar.
enum SCreatureCommonKey : i32 {
    item_gain_var = 0,
    item_mix_var,
    money_chg_type,
    fitparam,
    gainpram,
    mix_cost,
    expparam,
    guard_less_loyal,
    creature_attr_status,
    creature_attr_spirit_status,
    gene_mix_crt,
    extract_low_skill_pro,
    extract_high_skill_pro,
    study_high_skill_pro,
    add_loyal_status_id,
    max_genius,
    max_loyal,
    max_fit,
    max_lifetime,
    mix_min_lifetime,
    twins_mix_range,
    max_extend_num,
    extract_skill_itemid,
    def_studyskill_itemid,
    expand_itemid,
    selfmix_itemid,
    unbind_cnt_lmt,
};

// Keys of CreatureReset, CreatureLog and CreatureFight.
enum SCreatureResetKey : i32 {
    lock_skill_item_id = 0,
    base_reset_stone_id,
    high_reset_stone_id,
    resetstone_def_val,
    base_reset_pearl_id,
    high_reset_pearl_id,
    resetpearl_def_val,
};
enum SCreatureLogKey : i32 { log_upmix_need = 0, log_reset_need = 1 };
enum SCreatureFightKey : i32 { crt_lift_cfg = 0, enablechallenge_cnt = 6 };

// The settings every new pet's rolls and attributes read, taken from the keys once per loaded version (-1 for
// a key the file lacks, as Int reads it).
struct SCreatureFormulaCfg {
    i32 fitparam = -1, maxGenius = -1, maxLoyal = -1;
    i32 fitConst[6] = {-1, -1, -1, -1, -1, -1};
    i32 fitProb[6] = {-1, -1, -1, -1, -1, -1};
    i32 grew[6] = {-1, -1, -1, -1, -1, -1};
};

class SCreatureCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // Loads the file (a hot update loads a new version) and takes the formula settings from it.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests).
    u32 LoadText(const char* text);
    // The formula settings of this version; all -1 before a load.
    const SCreatureFormulaCfg& Formula() const { return m_formula; }

    // Plain reads as signed values; -1 for a key the file lacks or outside the declaration.
    i32 Int(i32 section, i32 key) const { return static_cast<i32>(GetInt(section, key)); }
    i32 Common(i32 key) const { return Int(SCCS_COMMON, key); }
    // fit_useitem_lv_range<i>; 0 for i outside 0..2.
    i32 GetUpFitUseItemRange(i32 i) const;
    // fit_useitem_id<i>; "" for i outside 0..2.
    const char* GetUpFitUseItem(i32 i) const;
    // level_range<i> / degrade_lv<i>; 0 for i outside 0..3.
    i32 GetUpmixFaildLvRange(i32 i) const;
    i32 GetUpmixFaildDegrade(i32 i) const;

    static class SCreatureCfgCreator m_Creator;

private:
    void TakeFormula();
    SCreatureFormulaCfg m_formula;
};

class SCreatureCfgCreator : public SIniConfigCreator {
public:
    explicit SCreatureCfgCreator(const char* path = "./settings/npc/creaturecfg.ini");
    ILogicCfg* Create() override;
};

// A key of the calling core's pet settings; -1 without the table (off a world runner).
i32 SCreatureCfgInt(i32 section, i32 key);

// Shows pet message idx (0..11) to the player in that pool slot as a system message of category 14; string
// row 0 for any other idx. World runners.
void SWorldSendCreatureMsg(i32 playerSlot, i32 idx);
