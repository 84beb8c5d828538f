// The tables beside the skill templates: "SkillLevel" (which skill ids are the levels of one skill line),
// "MainSkill" (skill lines grouped into main series), "ProfSeriesSkill" (the series and talent groups of each
// profession), "SkillEnhance" (the enhancement slots) and "SkillEffectGroup" (the statuses of an effect
// group). Each is a version of the configuration framework; queries are constant-time reads that never fail
// (out-of-range arguments read 0, or the id itself for GetBaseLvId). Read by any core through its reader.
#pragma once
#include <memory>
#include <vector>

#include "core/tab_config.h"
#include "platform/base.h"

class SSkillLvInfoSet : public STabConfigHelper {
public:
    static constexpr i32 kLevels = 100;
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 LoadText(const char* text);

    // The level-1 id of the row listing id; id itself outside 1..4000 or when no row lists it.
    u32 GetBaseLvId(u32 id) const;
    // Column k (0 id, 1 required level, 2 money) of a level 1..100 in id's row, at least 0; 0 otherwise.
    i32 GetLvInfo(u32 id, i32 level, i32 k) const;
    u32 IsLvInfoValid(u32 id) const;

    static class SSkillLvInfoSetCreator m_Creator;

private:
    // Indexes every listed id of rows whose level-1 id is valid; a later row wins. Never fails.
    u32 Build();
    i32 RowOf(u32 id) const;
    std::unique_ptr<i32[]> m_rowOf;
};

class SSkillLvInfoSetCreator : public STabConfigCreator {
public:
    explicit SSkillLvInfoSetCreator(const char* path = "./settings/skill/skilllevel.txt");
    ILogicCfg* Create() override;
};

class SMainSeriesRelationSet : public STabConfigHelper {
public:
    static constexpr i32 kSubs = 36;
    using STabConfigHelper::STabConfigHelper;
    // 0 as well for a table without data rows.
    u32 Reload(const ILogicCfg* old) override;
    u32 LoadText(const char* text);

    // Cell "mainseries_subskill_<n>" of series id's row; 0 for id 0 or beyond the rows, or a cell below 1.
    u32 GetMainSeriesSubs(u32 id, i32 n) const;
    // The number of valid sub-skill cells of series id; 0 for id 0 or beyond the rows.
    i32 GetMainSubSkillCnt(u32 id) const;
    // The main series (row + 1) of a skill id 1..4000, else 0.
    u32 GetMainSeriesOf(u32 skillId) const;
    // The i-th valid sub-skill id of the whole table (the statistics index); 0 outside the list.
    u32 GetFlatSubSkill(i32 i) const;
    i32 GetFlatSubSkillCount() const { return static_cast<i32>(m_flat.size()); }

    static class SMainSeriesRelationSetCreator m_Creator;

private:
    u32 Build();
    std::unique_ptr<u8[]> m_seriesOf;
    std::vector<i32> m_counts;
    std::vector<u32> m_flat;
};

class SMainSeriesRelationSetCreator : public STabConfigCreator {
public:
    explicit SMainSeriesRelationSetCreator(const char* path = "./settings/skill/mainskill.txt");
    ILogicCfg* Create() override;
};

class SProfSkillMainSeriesRelationSet : public STabConfigHelper {
public:
    static constexpr i32 kProfs = 5;
    using STabConfigHelper::STabConfigHelper;
    // 0 for a row whose profession is outside 0..4 or whose series is not 0.
    u32 Reload(const ILogicCfg* old) override;
    u32 LoadText(const char* text);

    // The profession's number of main series (series must be 0).
    i32 GetMainSeriesIdNum(i32 prof, i32 series) const;
    // Cell "prof_main_mainseries_<n>" (n 0..9) of the profession's row when at least 0; else 0.
    u32 GetMainSeriesId(i32 prof, i32 series, i32 n) const;
    // Cell "prof_main_talent_<k>" (k 0..1); 0 without a row or for a negative cell.
    u32 GetTalent(i32 prof, i32 series, i32 k) const;

    static class SProfMainSeriesRelationSetCreator m_Creator;

private:
    u32 Build();
    i32 m_row[kProfs] = {-1, -1, -1, -1, -1};
    i32 m_count[kProfs] = {};
};

class SProfMainSeriesRelationSetCreator : public STabConfigCreator {
public:
    explicit SProfMainSeriesRelationSetCreator(const char* path = "./settings/skill/profseriesskill.txt");
    ILogicCfg* Create() override;
};

enum SSkillEnhanceCol : i32 {
    skill_enhance_cfg_attr_id = 0,
    skill_enhance_cfg_attr_name,
    skill_enhance_cfg_attr_desc,
    skill_enhance_cfg_attr_image,
    skill_enhance_cfg_attr_status_id,
    skill_enhance_cfg_attr_dehance_status_id,
    // Effect slot k (0..1): type, param0, param1, strparam0, strparam1 at 6 + 5k.
    skill_attr_enhance_cfg_rpenhance_0_type,
    SKILL_ENHANCE_COLS = 16,
};

class SSkillEnhanceSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    static class SSkillEnhanceSetCreator m_Creator;
};

class SSkillEnhanceSetCreator : public STabConfigCreator {
public:
    explicit SSkillEnhanceSetCreator(const char* path = "./settings/skill/skillenhance.txt");
    ILogicCfg* Create() override;
};

// An enhancement's row of the calling core's table; unbound for id 0 or beyond the rows.
class SSkillEnhanceQueryer : public STabRowQueryer {
public:
    explicit SSkillEnhanceQueryer(u32 id);
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
};

enum SSkillEfGrpCol : i32 {
    skilleffectgrp_id = 0,
    skilleffectgrp_desc,
    skilleffectgrp_statusattach,
    skilleffectgrp_statusdetach,
    SKILL_EFGRP_COLS,
};

// Effect group g (1..512) is row g - 1.
class SSkillEfGrpCfg : public STabConfigHelper {
public:
    static constexpr i32 kGroups = 512;
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    static class SSkillEfGrpCfgCreator m_Creator;
};

class SSkillEfGrpCfgCreator : public STabConfigCreator {
public:
    explicit SSkillEfGrpCfgCreator(const char* path = "./settings/skill/skilleffectgroup.txt");
    ILogicCfg* Create() override;
};
