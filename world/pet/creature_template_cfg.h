// The pet tables: the templates "creature" (one row per template, found by row position) and the level
// table "creaturelv" (row level - 1 holds the experience that fills that level). Versions of the configuration
// framework, read on world runners through the queryers below; nothing is changed at run time.
#pragma once
#include <vector>

#include "core/tab_config.h"
#include "platform/base.h"

// Columns of "creature", in declaration order.
enum SCreatureTemplateCol : i32 {
    creature_attr_id = 0,
    creature_attr_name = 1,
    creature_attr_icon = 2,
    creature_attr_square_icon = 3,
    creature_attr_type = 4,
    creature_attr_guard_type = 5,
    creature_attr_uselv = 6,
    creature_attr_upmix_cost = 7,
    creature_attr_lvupstatus_id = 8,
    creature_attr_color = 9,
    creature_attr_passive_skill_0 = 10,  // 9 columns
    creature_attr_passive_skill_p = 19,
    creature_attr_manual_skill_0 = 20,  // 4
    creature_attr_lifetime_0 = 24,      // 5
    creature_attr_base_npc_id = 29,
    creature_attr_base_randp_0 = 30,        // 5
    creature_attr_base_randp_0_range = 35,  // 5
    creature_attr_hold_0 = 40,              // 5
    creature_attr_hold_0_range = 45,        // 5
    creature_attr_mons_baseextra = 50,
    creature_attr_mons_fitextra_p = 51,
    creature_attr_base_fitp_0 = 52,        // 5
    creature_attr_base_fitp_0_range = 57,  // 5
    creature_attr_base_fitp_extra = 62,
    creature_attr_npc_template_id0 = 63,        // 5
    creature_attr_npc_template_id0_range = 68,  // 5
    creature_attr_base_attr_0 = 73,             // 6
    creature_attr_fit_attr_0 = 79,              // 6
    creature_fight_normal_npc = 85,
    creature_fight_variation_npc = 86,
    SCREATURE_TEMPLATE_COLS = 87,
};

enum SCreatureType : i32 {
    creature_original = 0,
    creature_sub = 1,
    creature_variation = 2,
    creature_rarity = 3,
};

class SCreatureTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's load, then every row's cells as plain integers (a new pet reads some seventy).
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests).
    u32 LoadText(const char* text);
    // Row row's SCREATURE_TEMPLATE_COLS cells as GetInt reads them (-1 for a text column); null outside the rows.
    const i32* IntRow(i32 row) const {
        return row >= 0 && row < GetRowNum() && static_cast<size_t>(row + 1) * SCREATURE_TEMPLATE_COLS <= m_ints.size()
                   ? m_ints.data() + static_cast<size_t>(row) * SCREATURE_TEMPLATE_COLS
                   : nullptr;
    }

    static class SCreatureTemplateSetCreator m_Creator;

private:
    void TakeInts();
    std::vector<i32> m_ints;
};

class SCreatureTemplateSetCreator : public STabConfigCreator {
public:
    explicit SCreatureTemplateSetCreator(const char* path = "./settings/npc/creature.txt");
    ILogicCfg* Create() override;
};

// Columns of "creaturelv".
enum SCreatureLvCol : i32 { create_lv = 0, create_exp_low = 1, create_exp_high = 2 };

class SCreatureLvUpSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override { return STabConfigHelper::Reload(old); }
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }

    static class SCreatureLevelUpAttrCreator m_Creator;
};

class SCreatureLevelUpAttrCreator : public STabConfigCreator {
public:
    explicit SCreatureLevelUpAttrCreator(const char* path = "./settings/npc/creaturelv.txt");
    ILogicCfg* Create() override;
};

// A row of the calling core's template table: template id n is data row n - 1 whatever its id column says.
// Invalid for id 0, past the last row or off a world runner. A plain value, valid while the core keeps the
// table's version (until it switches at a point of its own choosing).
class SCreatureTemplateQueryer {
public:
    explicit SCreatureTemplateQueryer(u32 templateId);
    i32 IsValid() const { return m_row.IsValid(); }
    // Any column: -1 for a missing or text cell, "" for a missing text.
    i32 GetInt(i32 col) const {
        return m_ints && col >= 0 && col < SCREATURE_TEMPLATE_COLS ? m_ints[col] : static_cast<i32>(m_row.GetInt(col));
    }
    const char* GetStr(i32 col) const { return m_row.GetStr(col); }
    // The row's SCREATURE_TEMPLATE_COLS cells as GetInt reads them; null when invalid.
    const i32* Ints() const { return IsValid() ? m_ints : nullptr; }

    // 0 when invalid or the index is outside its group.
    i32 GetDescSkillId(i32 i) const { return Col(creature_attr_passive_skill_0, i, 9); }
    i32 GetManunalSkillId(i32 i) const { return Col(creature_attr_manual_skill_0, i, 4); }
    i32 GetRandLeftTimeVal(i32 i) const { return Col(creature_attr_lifetime_0, i, 5); }
    i32 GetRandBaseVal(i32 i) const { return Col(creature_attr_base_randp_0, i, 5); }
    i32 GetRandBaseRange(i32 i) const { return Col(creature_attr_base_randp_0_range, i, 5); }
    i32 GetRandGrowVal(i32 i) const { return Col(creature_attr_hold_0, i, 5); }
    i32 GetRandGrowRange(i32 i) const { return Col(creature_attr_hold_0_range, i, 5); }
    i32 GetRandFitpVal(i32 i) const { return Col(creature_attr_base_fitp_0, i, 5); }
    i32 GetRandFitpRange(i32 i) const { return Col(creature_attr_base_fitp_0_range, i, 5); }
    i32 GetRandNpctemplateIdVal(i32 i) const { return Col(creature_attr_npc_template_id0, i, 5); }
    i32 GetRandNpcTemplateIdRange(i32 i) const { return Col(creature_attr_npc_template_id0_range, i, 5); }
    i32 GetBaseAttrVal(i32 i) const { return Col(creature_attr_base_attr_0, i, 6); }
    i32 GetFitAttrVal(i32 i) const { return Col(creature_attr_fit_attr_0, i, 6); }

private:
    i32 Col(i32 first, i32 i, i32 n) const {
        return IsValid() && i >= 0 && i < n ? GetInt(first + i) : 0;
    }
    STabRowQueryer m_row;
    const i32* m_ints = nullptr;  // the row's cells in the set's integer copy
};

// Row level - 1 of the calling core's level table; invalid without that row.
class SCreatureLvUpQueryer {
public:
    explicit SCreatureLvUpQueryer(i32 level);
    i32 IsValid() const { return m_row.IsValid(); }
    // The experience that fills the level; 0 when invalid.
    i32 GetExpLow() const { return IsValid() ? static_cast<i32>(m_row.GetInt(create_exp_low)) : 0; }

private:
    STabRowQueryer m_row;
};
