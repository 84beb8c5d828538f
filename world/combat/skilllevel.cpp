#include "world/combat/skilllevel.h"

#include <cstdio>
#include <new>

#include "world/combat/skill_cfgs.h"
#include "world/combat/skilltemplate.h"

SSkillLvInfoSetCreator SSkillLvInfoSet::m_Creator;
SMainSeriesRelationSetCreator SMainSeriesRelationSet::m_Creator;
SProfMainSeriesRelationSetCreator SProfSkillMainSeriesRelationSet::m_Creator;
SSkillEnhanceSetCreator SSkillEnhanceSet::m_Creator;
SSkillEfGrpCfgCreator SSkillEfGrpCfg::m_Creator;

namespace {

bool ValidId(i64 id) { return id >= 1 && id <= ORV_SKILL_MAX_ID; }

template <class C>
void DecLoop(C& c, const char* fmt, i32 first, i32 n) {
    char name[80];
    for (i32 k = first; k < first + n; ++k) {
        std::snprintf(name, sizeof name, fmt, k);
        c.DecColInt(name);
    }
}

}  // namespace

// ---- skill levels ----

SSkillLvInfoSetCreator::SSkillLvInfoSetCreator(const char* path) : STabConfigCreator(path) {
    char name[64];
    for (i32 n = 1; n <= SSkillLvInfoSet::kLevels; ++n) {
        for (const char* fmt : {"skill_lv%d_id", "skill_lv%d_req_lv", "skill_lv%d_cost_money"}) {
            std::snprintf(name, sizeof name, fmt, n);
            DecColInt(name);
        }
    }
}

ILogicCfg* SSkillLvInfoSetCreator::Create() { return new (std::nothrow) SSkillLvInfoSet(GetPath(), &GetDecleration()); }

u32 SSkillLvInfoSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }
u32 SSkillLvInfoSet::LoadText(const char* text) { return ReloadText(text, nullptr) ? Build() : 0; }

u32 SSkillLvInfoSet::Build() {
    m_rowOf.reset(new (std::nothrow) i32[ORV_SKILL_MAX_ID + 1]);
    if (!m_rowOf) return 0;
    for (u32 i = 0; i <= ORV_SKILL_MAX_ID; ++i) m_rowOf[i] = -1;
    for (i32 r = 0; r < GetRowNum(); ++r) {
        if (!ValidId(static_cast<i32>(GetInt(r, 0)))) continue;
        for (i32 n = 0; n < kLevels; ++n) {
            const i32 id = static_cast<i32>(GetInt(r, 3 * n));
            if (ValidId(id)) m_rowOf[id] = r;
        }
    }
    return 1;
}

i32 SSkillLvInfoSet::RowOf(u32 id) const { return m_rowOf && ValidId(id) ? m_rowOf[id] : -1; }

u32 SSkillLvInfoSet::GetBaseLvId(u32 id) const {
    const i32 r = RowOf(id);
    return r < 0 ? id : GetInt(r, 0);
}

i32 SSkillLvInfoSet::GetLvInfo(u32 id, i32 level, i32 k) const {
    const i32 r = RowOf(id);
    if (r < 0 || level < 1 || level > kLevels || k < 0 || k > 2) return 0;
    const i32 v = static_cast<i32>(GetInt(r, k + 3 * level - 3));
    return v < 0 ? 0 : v;
}

u32 SSkillLvInfoSet::IsLvInfoValid(u32 id) const { return RowOf(id) >= 0 ? 1 : 0; }

// ---- main series ----

SMainSeriesRelationSetCreator::SMainSeriesRelationSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("mainseries_id");
    DecColStr("mainseries_name", 64);
    DecColStr("mainseries_icon", 64);
    DecColInt("mainseries_learntype");
    DecLoop(*this, "mainseries_subskill_%d", 0, SMainSeriesRelationSet::kSubs);
}

ILogicCfg* SMainSeriesRelationSetCreator::Create() {
    return new (std::nothrow) SMainSeriesRelationSet(GetPath(), &GetDecleration());
}

u32 SMainSeriesRelationSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }
u32 SMainSeriesRelationSet::LoadText(const char* text) { return ReloadText(text, nullptr) ? Build() : 0; }

u32 SMainSeriesRelationSet::Build() {
    m_seriesOf.reset(new (std::nothrow) u8[ORV_SKILL_MAX_ID + 1]());
    m_flat.clear();
    m_counts.clear();
    if (!m_seriesOf || GetRowNum() < 1) return 0;
    m_counts.assign(static_cast<size_t>(GetRowNum()), 0);
    for (i32 r = 0; r < GetRowNum(); ++r) {
        for (i32 n = 0; n < kSubs; ++n) {
            const i32 id = static_cast<i32>(GetInt(r, 4 + n));
            if (!ValidId(id)) continue;
            ++m_counts[static_cast<size_t>(r)];
            // One byte per skill: series past 255 cannot be told apart.
            m_seriesOf[id] = static_cast<u8>(r + 1);
            m_flat.push_back(static_cast<u32>(id));
        }
    }
    return 1;
}

u32 SMainSeriesRelationSet::GetMainSeriesSubs(u32 id, i32 n) const {
    if (id == 0 || id > static_cast<u32>(GetRowNum()) || n < 0 || n >= kSubs) return 0;
    const i32 v = static_cast<i32>(GetInt(static_cast<i32>(id - 1), 4 + n));
    return v < 1 ? 0 : static_cast<u32>(v);
}

i32 SMainSeriesRelationSet::GetMainSubSkillCnt(u32 id) const {
    if (id == 0 || id > m_counts.size()) return 0;
    return m_counts[id - 1];
}

u32 SMainSeriesRelationSet::GetMainSeriesOf(u32 skillId) const {
    return m_seriesOf && ValidId(skillId) ? m_seriesOf[skillId] : 0;
}

u32 SMainSeriesRelationSet::GetFlatSubSkill(i32 i) const {
    return i >= 0 && static_cast<size_t>(i) < m_flat.size() ? m_flat[static_cast<size_t>(i)] : 0;
}

// ---- professions ----

SProfMainSeriesRelationSetCreator::SProfMainSeriesRelationSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("prof_main_prof");
    DecColInt("prof_main_series");
    DecLoop(*this, "prof_main_mainseries_%d", 0, 10);
    DecLoop(*this, "prof_main_talent_%d", 0, 2);
}

ILogicCfg* SProfMainSeriesRelationSetCreator::Create() {
    return new (std::nothrow) SProfSkillMainSeriesRelationSet(GetPath(), &GetDecleration());
}

u32 SProfSkillMainSeriesRelationSet::Reload(const ILogicCfg* old) {
    return STabConfigHelper::Reload(old) ? Build() : 0;
}
u32 SProfSkillMainSeriesRelationSet::LoadText(const char* text) { return ReloadText(text, nullptr) ? Build() : 0; }

u32 SProfSkillMainSeriesRelationSet::Build() {
    for (i32 p = 0; p < kProfs; ++p) m_row[p] = -1, m_count[p] = 0;
    for (i32 r = 0; r < GetRowNum(); ++r) {
        const i32 prof = static_cast<i32>(GetInt(r, 0));
        if (prof < 0 || prof >= kProfs || static_cast<i32>(GetInt(r, 1)) != 0) return 0;
        m_row[prof] = r;
        for (i32 n = 0; n < 10; ++n)
            if (static_cast<i32>(GetInt(r, 2 + n)) > 0) ++m_count[prof];
    }
    return 1;
}

i32 SProfSkillMainSeriesRelationSet::GetMainSeriesIdNum(i32 prof, i32 series) const {
    return prof >= 0 && prof < kProfs && series == 0 ? m_count[prof] : 0;
}

u32 SProfSkillMainSeriesRelationSet::GetMainSeriesId(i32 prof, i32 series, i32 n) const {
    if (prof < 0 || prof >= kProfs || series != 0 || n < 0 || n > 9 || m_row[prof] < 0) return 0;
    const i32 v = static_cast<i32>(GetInt(m_row[prof], 2 + n));
    return v < 0 ? 0 : static_cast<u32>(v);
}

u32 SProfSkillMainSeriesRelationSet::GetTalent(i32 prof, i32 series, i32 k) const {
    if (prof < 0 || prof >= kProfs || series != 0 || k < 0 || k > 1 || m_row[prof] < 0) return 0;
    const i32 v = static_cast<i32>(GetInt(m_row[prof], 12 + k));
    return v < 0 ? 0 : static_cast<u32>(v);
}

// ---- enhancements and effect groups ----

SSkillEnhanceSetCreator::SSkillEnhanceSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("skill_enhance_cfg_attr_id");
    DecColStr("skill_enhance_cfg_attr_name", 64);
    DecColStr("skill_enhance_cfg_attr_desc", 256);
    DecColStr("skill_enhance_cfg_attr_image", 64);
    DecColInt("skill_enhance_cfg_attr_status_id");
    DecColInt("skill_enhance_cfg_attr_dehance_status_id");
    char name[80];
    for (i32 k = 0; k < 2; ++k) {
        for (const char* fmt : {"skill_attr_enhance_cfg_rpenhance_%d_type", "skill_attr_enhance_cfg_rpenhance_%d_param0",
                                "skill_attr_enhance_cfg_rpenhance_%d_param1"}) {
            std::snprintf(name, sizeof name, fmt, k);
            DecColInt(name);
        }
        for (const char* fmt : {"skill_attr_enhance_cfg_rpenhance_%d_strparam0", "skill_attr_enhance_cfg_rpenhance_%d_strparam1"}) {
            std::snprintf(name, sizeof name, fmt, k);
            DecColStr(name, 64);
        }
    }
}

ILogicCfg* SSkillEnhanceSetCreator::Create() { return new (std::nothrow) SSkillEnhanceSet(GetPath(), &GetDecleration()); }

SSkillEnhanceQueryer::SSkillEnhanceQueryer(u32 id) {
    const SSkillEnhanceSet* set = SGetSkillEnhanceSet();
    if (set && id >= 1 && id <= static_cast<u32>(set->GetRowNum())) set->GetRowQueryer(*this, static_cast<i32>(id - 1));
}

SSkillEfGrpCfgCreator::SSkillEfGrpCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("skilleffectgrp_id");
    DecColStr("skilleffectgrp_desc", 256);
    DecColInt("skilleffectgrp_statusattach");
    DecColInt("skilleffectgrp_statusdetach");
}

ILogicCfg* SSkillEfGrpCfgCreator::Create() { return new (std::nothrow) SSkillEfGrpCfg(GetPath(), &GetDecleration()); }
