/*
 * Declares the columns and keys of the ride configs, derives lookup data from the loaded rows and
 * makes the weighted random picks on it. Each creator's constructor lays out the columns, and its
 * Create passes the path and that layout to a new config object. Cells are then read by column
 * index, so the order of the declarations is part of the contract. Where a config has a Build, it
 * runs after each successful load, because the group lookups and random picks read what it derived
 * and not only the cells.
 */
#include "world/pet/ride_cfg.h"

#include <cstdio>
#include <new>

#include "core/server_core.h"

namespace {

// Numbers start at 0: a format ending in %d with n = 6 declares the suffixes 0 to 5. The format
// must take exactly one integer, and a name is cut at 63 characters.
void DecNumbered(STabConfigCreator& c, const char* fmt, i32 n) {
    char name[64];
    for (i32 i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecColInt(name);
    }
}

}  // namespace

// ---- ride ----

SRideCfgCreator SRideCfg::m_Creator;

SRideCfgCreator::SRideCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("ride_id");
    DecColInt("ride_npc_id");
    DecColStr("ride_icon", 64);
    DecColInt("ride_uselv");
    DecColInt("ride_color");
    DecColStr("ride_desc", 64);
    DecColInt("ride_flag");
    DecColInt("ride_lv");
    DecColStr("ride_name", 64);
    DecColInt("ride_req_skill_lv");
    DecColInt("ride_food");
    DecColInt("ride_bagnum");
    DecColInt("ride_status_id");
    DecColInt("ride_base_speed");
    DecColInt("ride_skill_groupid");
    DecNumbered(*this, "ride_base_attr_%d", 6);
    DecNumbered(*this, "ride_base_prob_%d", 6);
    DecNumbered(*this, "ride_base_rp_%d", 6);
    DecNumbered(*this, "ride_append_attr_%d", 6);
    DecNumbered(*this, "ride_append_min_attr_%d", 6);
    char name[64];
    // The three columns of a stage are declared side by side, so the same value of the next stage
    // lies three columns further on.
    for (i32 i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "ride_rp_chg_%d_lv", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "ride_rp_chg_%d_rp", i);
        DecColInt(name);
        std::snprintf(name, sizeof name, "ride_rp_chg_%d_status", i);
        DecColInt(name);
    }
    DecColInt("ride_group_id");
    DecColInt("ride_group_genrate");
}

// Null when the allocation fails, since the nothrow form of new is used.
ILogicCfg* SRideCfgCreator::Create() { return new (std::nothrow) SRideCfg(GetPath(), &GetDecleration()); }

// Build runs only after the base class has taken the rows; on failure the groups are left as they
// were.
u32 SRideCfg::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    Build();
    return 1;
}

u32 SRideCfg::LoadText(const char* text) {
    if (!ReloadText(text, nullptr)) return 0;
    Build();
    return 1;
}

// Clearing first keeps a repeated load from listing templates twice. Group 0 means that the
// template belongs to no group.
void SRideCfg::Build() {
    m_groups.clear();
    for (i32 r = 0; r < GetRowNum(); ++r) {
        const i32 g = static_cast<i32>(GetInt(r, ride_group_id));
        if (g == 0) continue;
        // The stored id is the row number plus one, not the ride_id cell: row 0 becomes template
        // 1.
        m_groups[g].push_back({static_cast<u32>(r + 1), GetInt(r, ride_group_genrate)});
    }
}

// Null for a group without rows. The pointer leads into m_groups, so it must not be kept across a
// Build.
const std::vector<SRideGroupSetting>* SRideCfg::GetGroupSettings(i32 group) const {
    auto it = m_groups.find(group);
    return it == m_groups.end() ? nullptr : &it->second;
}

// ---- ridefeed ----

SRideFeedCfgCreator SRideFeedCfg::m_Creator;

SRideFeedCfgCreator::SRideFeedCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("ride_feed_cf_lv");
    DecColInt("ride_feed_money_cost");
    DecColInt("ride_feed_enhance_p");
    DecColInt("ride_feed_suc_rate");
    DecColInt("ride_feed_failed_max");
}

ILogicCfg* SRideFeedCfgCreator::Create() { return new (std::nothrow) SRideFeedCfg(GetPath(), &GetDecleration()); }

// ---- rideskill ----

SRideSkillCfgCreator SRideSkillCfg::m_Creator;

SRideSkillCfgCreator::SRideSkillCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("rideskill_id");
    DecColStr("rideskill_desc", 64);
    DecColInt("rideskill_weight");
    DecColInt("rideskill_group_id");
    DecColInt("rideskill_belong_prof");
}

ILogicCfg* SRideSkillCfgCreator::Create() { return new (std::nothrow) SRideSkillCfg(GetPath(), &GetDecleration()); }

u32 SRideSkillCfg::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    Build();
    return 1;
}

u32 SRideSkillCfg::LoadText(const char* text) {
    if (!ReloadText(text, nullptr)) return 0;
    Build();
    return 1;
}

// Groups are kept per profession. A row enters the list and the total together, so the total
// matches the weights that RandomRideSkill walks through.
void SRideSkillCfg::Build() {
    for (auto& m : m_profs) m.clear();
    for (i32 r = 0; r < GetRowNum(); ++r) {
        const i32 weight = static_cast<i32>(GetInt(r, rideskill_weight));
        const i32 id = static_cast<i32>(GetInt(r, rideskill_id));
        const i32 prof = static_cast<i32>(GetInt(r, rideskill_belong_prof));
        // The profession is used as an array index below, so its range must be checked before
        // that.
        if (weight <= 0 || id < 1 || id > 4000 || prof < 0 || prof >= kProfs) continue;
        SRideSkillGroup& g = m_profs[prof][static_cast<i32>(GetInt(r, rideskill_group_id))];
        g.skills.push_back({static_cast<u32>(id), static_cast<u32>(weight)});
        g.total += static_cast<u32>(weight);
    }
}

const SRideSkillGroup* SRideSkillCfg::GetGroup(u32 prof, i32 group) const {
    if (prof >= static_cast<u32>(kProfs)) return nullptr;
    auto it = m_profs[prof].find(group);
    return it == m_profs[prof].end() ? nullptr : &it->second;
}

// Draws up to want different skills by weight and returns how many were written to out. With
// weights 10, 30 and 60 a roll of 35 passes the sum 10 and falls below 40, so the second skill is
// taken; the next draw runs over 10 and 60 with a total of 70. A group with fewer skills than want
// gives a smaller count.
i32 SRideSkillCfg::RandomRideSkill(u32 prof, i32 group, u32* out, i32 cap, i32 want) const {
    // A want above cap is refused outright, not shortened.
    if (prof > 4 || want > 10 || want > cap || !out) return 0;
    const SRideSkillGroup* g = GetGroup(prof, group);
    if (!g) return 0;
    // Drawn skills are erased from this copy, so the group itself stays whole for later calls.
    std::vector<SRideSkillInfo> work = g->skills;
    i64 total = g->total;
    if (want < 1 || total < 1) return 0;
    i32 n = 0;
    for (i32 step = 0; step < want && total > 0; ++step) {
        // The roll takes an i32, so a larger total is capped before the cast.
        const i64 r = SLogicRand(static_cast<i32>(total > 0x7FFFFFFF ? 0x7FFFFFFF : total));
        i64 sum = 0;
        for (size_t k = 0; k < work.size(); ++k) {
            sum += work[k].weight;
            if (r < sum) {
                out[n++] = work[k].skillId;
                total -= work[k].weight;
                work.erase(work.begin() + static_cast<long>(k));
                break;
            }
        }
    }
    return n;
}

// ---- rideskillgroup ----

SRideSkillGrpCfgCreator SRideSkillGrpCfg::m_Creator;

// The id takes column 0, so the weights named 0 to 9 land in columns 1 to 10, which Build and
// RandomSkillCnt address by number.
SRideSkillGrpCfgCreator::SRideSkillGrpCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("rideskillgrp_id");
    DecNumbered(*this, "rideskillgrp_skillcnt_weight%d", 10);
}

ILogicCfg* SRideSkillGrpCfgCreator::Create() {
    return new (std::nothrow) SRideSkillGrpCfg(GetPath(), &GetDecleration());
}

u32 SRideSkillGrpCfg::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    Build();
    return 1;
}

u32 SRideSkillGrpCfg::LoadText(const char* text) {
    if (!ReloadText(text, nullptr)) return 0;
    Build();
    return 1;
}

// Weights of zero or less are left out here and in RandomSkillCnt alike; both must agree, or the
// roll would not fit the running sum.
void SRideSkillGrpCfg::Build() {
    m_totals.assign(static_cast<size_t>(GetRowNum()), 0);
    for (i32 r = 0; r < GetRowNum(); ++r) {
        i64 sum = 0;
        for (i32 k = 1; k <= 10; ++k) {
            const i32 w = static_cast<i32>(GetInt(r, k));
            if (w > 0) sum += w;
        }
        m_totals[static_cast<size_t>(r)] = sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(sum);
    }
}

// The group is a row number counted from 1, not a value of the id column. The winning column is
// itself the skill count: with weights 50, 30 and 20 a roll of 60 passes 50 and falls below 80,
// giving 2. A group out of range or without a positive weight gives 0.
i32 SRideSkillGrpCfg::RandomSkillCnt(i32 group) const {
    if (group <= 0 || group > static_cast<i32>(m_totals.size())) return 0;
    const i32 total = m_totals[static_cast<size_t>(group - 1)];
    if (total < 1) return 0;
    const i64 r = SLogicRand(total);
    i64 sum = 0;
    for (i32 k = 1; k <= 10; ++k) {
        const i32 w = static_cast<i32>(GetInt(group - 1, k));
        if (w <= 0) continue;
        sum += w;
        if (r < sum) return k;
    }
    return 0;
}

// ---- ridecfg ----

SRideCfgCommonCreator SRideCommonCfg::m_Creator;

SRideCfgCommonCreator::SRideCfgCommonCreator(const char* path) : SIniConfigCreator(path) {
    char name[64];
    BeginDecSection("RideComVal");
    for (i32 i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "normal_skillitem%d", i);
        DecKeyStr(name, 64);
    }
    EndDecSection();
    BeginDecSection("RideOpenGrid");
    // Eleven keys, since a count of 0 has its own entry as well as 1 to 10.
    for (i32 i = 0; i <= 10; ++i) {
        std::snprintf(name, sizeof name, "skill_cnt_%d", i);
        DecKeyInt(name);
    }
    EndDecSection();
    BeginDecSection("RideReplaceSkill");
    for (i32 i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "replace_weight%d", i);
        DecKeyInt(name);
    }
    EndDecSection();
}

ILogicCfg* SRideCfgCommonCreator::Create() { return new (std::nothrow) SRideCommonCfg(GetPath(), &GetSections()); }

i32 SRideCommonCfg::GetOpenGridpPro(i32 n) const {
    return n >= 0 && n <= 10 ? static_cast<i32>(GetInt(SRCS_OPENGRID, n)) : 0;
}

// Levels start at 1 but keys at 0, so level 3 reads replace_weight2. Levels outside 1 to 10 weigh
// 0.
i32 SRideCommonCfg::GetReplaceSkillWeight(i32 level) const {
    return level >= 1 && level <= 10 ? static_cast<i32>(GetInt(SRCS_REPLACESKILL, level - 1)) : 0;
}

// An index outside 0 to 4 gives an empty string, not null.
const char* SRideCommonCfg::GetDefaultSkillItem(i32 i) const {
    return i >= 0 && i < 5 ? GetStr(SRCS_COMVAL, i) : "";
}
