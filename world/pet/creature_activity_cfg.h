// The pet fight tables: the skills' fight effects "./settings/npc/creaturedamage.txt" (registered as
// "CreatureDamage"), the passive skills' fight bonuses "./settings/npc/creatureskilleffect.txt"
// ("CreatureSkillEffect") and the weekly rank rewards "./settings/npc/creatureaward.txt" ("CreatureAward",
// read on the worlds and the center). Columns are read by index in the order declared here.
#pragma once
#include <unordered_map>

#include "core/tab_config.h"
#include "platform/base.h"

enum SCrtSkillDamageCol : i32 {
    crtskilldamage_id = 0,
    crtskilldamage_desc,
    crtskilldamage_skillid,
    crtskilldamage_bestcharacter,
    crtskilldamage_weight,
    crtskilldamage_variable0,  // .. 6
    crtskilldamage_round0 = crtskilldamage_variable0 + 7,  // .. 6
};

enum SCrtSkillEffectCol : i32 {
    crtskilleffect_id = 0,
    crtskilleffect_desc,
    crtskilleffect_skillid,
    crtskilleffect_skill_chgattr,
    crtskilleffect_skill_chgval,
};

enum SCrtAwardCol : i32 {
    crtaward_rank = 0,
    crtaward_awarditem,
    crtaward_awarditem_cnt,
    crtaward_awarditem_isbind,
    crtaward_awarditem_icon,
    crtaward_awarditem_tips,
};

// A tab table with an index from the skill id (column 2) to its row; a later row of the same skill wins.
class SCrtSkillIndexedCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests and benchmarks).
    u32 LoadText(const char* text);
    // The integer at column col of the skill's row (the row named by its column 0, from 1); -1 for a skill
    // not in the table, a row number outside the table or a column outside the declaration. Any thread that
    // holds the table.
    i32 GetIntBySkillID(u32 skillId, i32 col) const;

private:
    void Build();
    std::unordered_map<u32, i32> m_index;  // skill id -> column-0 value
};

class SCrtSkillDamageCfg : public SCrtSkillIndexedCfg {
public:
    using SCrtSkillIndexedCfg::SCrtSkillIndexedCfg;
    static class SCrtSkillIndexedCfgCreator m_Creator;
};

class SCrtSkillEffectCfg : public SCrtSkillIndexedCfg {
public:
    using SCrtSkillIndexedCfg::SCrtSkillIndexedCfg;
    static class SCrtSkillIndexedCfgCreator m_Creator;
};

class SCrtSkillIndexedCfgCreator : public STabConfigCreator {
public:
    // damage: the 19 columns of the damage table, else the 5 of the effect table.
    SCrtSkillIndexedCfgCreator(const char* path, u32 damage);
    ILogicCfg* Create() override;

private:
    u32 m_damage;
};

// Row i is the reward of rank i + 1.
class SCrtAwardCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    static class SCrtAwardCfgCreator m_Creator;
};

class SCrtAwardCfgCreator : public STabConfigCreator {
public:
    explicit SCrtAwardCfgCreator(const char* path = "./settings/npc/creatureaward.txt");
    ILogicCfg* Create() override;
};
