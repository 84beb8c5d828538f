/*
 * Declares the layout of the league settings and of four league tables, and answers questions
 * about the loaded values. A creator lists keys or columns in a fixed order and its Create makes a
 * reader for that layout; the readers fetch values by position, so these declarations and the
 * indexes used by the readers have to change together. Two readers derive extra data in Reload,
 * once the framework has loaded the values: the weight sum and the list of enabled tasks. The
 * accessors at the end pick the calling core's version.
 */
#include "records/league_cfgs.h"

#include <cstdio>
#include <limits>
#include <new>

#include "core/cfg_list.h"
#include "core/server_interface_imp.h"

namespace {

// Clamps to the i32 limits where a plain cast would lose the high bits: 3000000000 gives
// 2147483647.
i32 Saturate(i64 v) {
    if (v > std::numeric_limits<i32>::max()) return std::numeric_limits<i32>::max();
    if (v < std::numeric_limits<i32>::min()) return std::numeric_limits<i32>::min();
    return static_cast<i32>(v);
}

// Declares count keys numbered from 0 in the open section. textLen also picks the type: 0 declares
// integers, any other value texts with that length.
void DecNumbered(SIniConfigCreator& c, const char* fmt, i32 count, u32 textLen) {
    char name[64];
    for (i32 i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        if (textLen) {
            c.DecKeyStr(name, textLen);
        } else {
            c.DecKeyInt(name);
        }
    }
}

// Keys named by two numbers, the outer one running slowest; innerFirst when the name shows the inner one first.
void DecGrid(SIniConfigCreator& c, const char* fmt, i32 outer, i32 inner, bool innerFirst) {
    char name[64];
    for (i32 o = 0; o < outer; ++o) {
        for (i32 i = 0; i < inner; ++i) {
            // With o = 1 and i = 2, "type%d_time%d" becomes type2_time1 here and type1_time2 in
            // the other branch. The position is o * inner + i either way, 5 for an inner count of
            // 3.
            if (innerFirst) {
                std::snprintf(name, sizeof name, fmt, i, o);
            } else {
                std::snprintf(name, sizeof name, fmt, o, i);
            }
            c.DecKeyInt(name);
        }
    }
}

// Levels count from 1, so a table with 0 rows accepts none.
i32 Within(i32 level, i32 rows) { return level >= 1 && level <= rows; }

}  // namespace

// A section's index is its turn here and a key's index its turn within the section, as
// SLeagueCfgSection and SLeagueCfgKey expect. A key inserted in the middle shifts all later ones
// of its section, and their readers would get a neighbour's value.
SLeagueCfgCreator::SLeagueCfgCreator(const char* path) : SIniConfigCreator(path) {
    BeginDecSection("LeagueCommonVar");
// The list that makes the LCV_ enum also makes these declarations, so the two orders cannot drift
// apart.
#define ORV_LEAGUE_KEY_DEC(name) DecKeyInt(#name);
    ORV_LEAGUE_COMMON_KEYS(ORV_LEAGUE_KEY_DEC)
#undef ORV_LEAGUE_KEY_DEC
    EndDecSection();

    BeginDecSection("LeaguePosition");
    DecNumbered(*this, "league_posname%d", LPOS_COUNT, 64);
    EndDecSection();

    BeginDecSection("LeagueBuild");
    DecNumbered(*this, "league_buildname%d", 6, 64);
    DecNumbered(*this, "league_buildcfg%d", 6, 0);
    EndDecSection();

    BeginDecSection("LeagueMaintain");
    DecNumbered(*this, "league_maintain_chgval%d", 5, 0);
    DecNumbered(*this, "league_maintain_chgva_uplmt%d", 5, 0);
    EndDecSection();

    BeginDecSection("LeagueHouse");
    for (const char* key : {"house_cooldown0", "house_cooldown1", "plantland_cooldown0", "plantland_cooldown1",
                            "output_cooldown0", "output_cooldown1", "plant_cooldown0", "plant_cooldown1"}) {
        DecKeyInt(key);
    }
    EndDecSection();

    // Items take keys 0..4 and weights 5..9, which is why LPRAY_WEIGHT0 is 5.
    BeginDecSection("LeaguePray");
    DecNumbered(*this, "pray_item%d", LPRAY_COUNT, 32);
    DecNumbered(*this, "pray_item_weight%d", LPRAY_COUNT, 0);
    EndDecSection();

    BeginDecSection("LeagueScore");
    DecNumbered(*this, "league_score_cfg%d", 6, 0);
    EndDecSection();

    BeginDecSection("LeagueSkill");
    DecNumbered(*this, "league_skill_%d", LSKILL_COUNT, 0);
    EndDecSection();

    BeginDecSection("LeagueWarRule");
    // Key rule * 4 + slot: rule1_league2_against lands at 6, where GetLeagueWarRule looks for it.
    DecGrid(*this, "rule%d_league%d_against", 2, 4, false);
    EndDecSection();

    BeginDecSection("LeagueWarTime");
    for (const char* key : {"announce_time_interval", "show_rank_time_interval", "signup_begin_week_time",
                            "signup_begin_hour_time", "signup_begin_minute_time", "signup_end_week_time",
                            "signup_end_hour_time", "signup_end_minute_time", "signup_showbanner_hour_time",
                            "signup_showbanner_minute_time"}) {
        DecKeyInt(key);
    }
    // Slot t outer, part p inner, but the names show the part first.
    DecGrid(*this, "announce_warrule_type%d_time%d", 3, 3, true);
    // Each grid takes nine keys after the ten single ones: announce from 10, admission from 19,
    // warbegin from 28, warend from 37. The two keys after them therefore stand at 46 and 47.
    DecGrid(*this, "admission_warrule_type%d_time%d", 3, 3, true);
    DecGrid(*this, "warbegin_warrule_type%d_time%d", 3, 3, true);
    DecGrid(*this, "warend_warrule_type%d_time%d", 3, 3, true);
    DecKeyInt("signup_need_createtime");
    DecKeyInt("traptomap_need_jointime");
    EndDecSection();

    BeginDecSection("LeagueWarStr");
    for (const char* key : {"war_against_title", "war_rank_title", "war_against_onfrontation",
                            "war_against_matchbye"}) {
        DecKeyStr(key, 64);
    }
    DecNumbered(*this, "league_war_level_str%d", 8, 64);
    DecNumbered(*this, "league_war_series_str%d", 3, 64);
    DecNumbered(*this, "league_war_rank_str%d", 8, 64);
    EndDecSection();

    BeginDecSection("LeagueWarLevelCfg");
    DecNumbered(*this, "war_arawditem_cfg%d", 8, 0);
    DecNumbered(*this, "war_arawdscore_cfg%d", 8, 0);
    EndDecSection();

    BeginDecSection("LeagueWarAwardItem");
    DecNumbered(*this, "war_lv0_arawditem%d", 8, 64);
    // The leader items follow the eight lv0 items, so they start at key 8 (LWAI_LEADER0).
    DecNumbered(*this, "war_leader_arawditem%d", LWAI_LEADER_COUNT, 64);
    EndDecSection();

    BeginDecSection("LeagueWarScoreCfg");
    DecGrid(*this, "war_rank%d_score_cfg%d", 8, 2, false);
    EndDecSection();
}

// Gives null when memory runs out, as the other Create methods here do.
ILogicCfg* SLeagueCfgCreator::Create() { return new (std::nothrow) SLeagueCfg(GetPath(), &GetSections()); }

u32 SLeagueCfg::Reload(const ILogicCfg* old) {
    if (!SIniConfigHelper::Reload(old)) return 0;
    // Has to follow the base reload, because it reads the weights through Get.
    Recompute();
    return 1;
}

void SLeagueCfg::Recompute() {
    i64 total = 0;
    for (i32 i = 0; i < LPRAY_COUNT; ++i) {
        // A missing key reads -1, so the sign test drops it along with negative weights: 10, -1,
        // 30, 0, 5 add up to 45.
        const i32 w = Get(SLCS_PRAY, LPRAY_WEIGHT0 + i);
        if (w > 0) total += w;
    }
    m_prayWeight = Saturate(total);
}

i32 SLeagueCfg::GetLeagueWarRule(i32 rule, i32 slot) const {
    if (rule < 0 || rule > 1 || slot < 0 || slot > 3) return -1;
    return Get(SLCS_WARRULE, rule * 4 + slot);
}

// The three keys from begin and from end must be weekday, hour and minute in that order. For
// Monday 9:30 to Wednesday 18:00, Monday 9:29 gives 0, any time on Tuesday gives 1, Wednesday
// 17:59 gives 1 and Wednesday 18:00 gives 0.
i32 SLeagueCfg::IsInWarWindow(i32 begin, i32 end, const _ORV_DATETIME& at) const {
    const i32 bw = Get(SLCS_WARTIME, begin), bh = Get(SLCS_WARTIME, begin + 1), bm = Get(SLCS_WARTIME, begin + 2);
    const i32 ew = Get(SLCS_WARTIME, end), eh = Get(SLCS_WARTIME, end + 1), em = Get(SLCS_WARTIME, end + 2);
    const i32 w = at.weekday, h = at.hour, m = at.minute;
    // A begin weekday later than the end weekday, such as 6 to 0, matches no day. A missing end
    // weekday reads -1 and closes the window too.
    if (w < bw || w > ew) return 0;
    if (w == bw && (bh > h || (bh == h && bm > m))) return 0;
    // Past the begin check, only the last day still has an end time to compare. A window within
    // one day goes through both checks.
    if (w != ew) return 1;
    if (eh != h) return eh > h ? 1 : 0;
    return em > m ? 1 : 0;
}

// Each slot owns three consecutive keys, so slot 2 of the admission times starts at 19 + 6 = 25.
// The slot check keeps the offset from running into the next group of times.
i32 SLeagueCfg::SlotWindow(i32 begin, i32 end, i32 slot) const {
    if (slot < 0 || slot > 2) return 0;
    _ORV_DATETIME now{};
    SToDataTime(SUnixTimeStamp(), now);
    return IsInWarWindow(begin + 3 * slot, end + 3 * slot, now);
}

i32 SLeagueCfg::IsSignupWarTime() const {
    _ORV_DATETIME now{};
    SToDataTime(SUnixTimeStamp(), now);
    return IsInWarWindow(LWT_SIGNUP_BEGIN, LWT_SIGNUP_END, now);
}
// Neighbouring windows share a boundary key: the admission minute ends the announce window and
// opens the entering one, and the warbegin minute does the same between entering and matching.
// IsLeagueWarTime runs from admission to warend, so with times in ascending order it covers both
// of the latter.
i32 SLeagueCfg::IsAnnounceWarTime(i32 slot) const { return SlotWindow(LWT_ANNOUNCE, LWT_ADMISSION, slot); }
i32 SLeagueCfg::IsEnterWarMapTime(i32 slot) const { return SlotWindow(LWT_ADMISSION, LWT_WARBEGIN, slot); }
i32 SLeagueCfg::IsLeagueWarTime(i32 slot) const { return SlotWindow(LWT_ADMISSION, LWT_WAREND, slot); }
i32 SLeagueCfg::IsWarMatchingTime(i32 slot) const { return SlotWindow(LWT_WARBEGIN, LWT_WAREND, slot); }

// The cast widens before the multiplication, which could otherwise overflow in 32 bits. Factors
// 100 and 50 at level 3 give 350.
i32 SLeagueCfg::GetBaseMaintainGold(i32 leagueLevel) const {
    return Saturate(static_cast<i64>(Common(LCV_league_scale_cfg0)) * leagueLevel + Common(LCV_league_scale_cfg1));
}

// Builds on the base upkeep, which is already clamped, and clamps the sum again. With a base of
// 350, build factors 10 and 20 and a levelSum of 8, the result is 350 + 80 + 20 = 450.
i32 SLeagueCfg::GetNormalMaintainGold(i32 leagueLevel, i32 levelSum) const {
    return Saturate(static_cast<i64>(GetBaseMaintainGold(leagueLevel)) +
                    static_cast<i64>(Common(LCV_league_build_cfg0)) * levelSum + Common(LCV_league_build_cfg1));
}

// The range check makes an outside level give 0, so callers see a limit of nothing.
i32 SLeagueBuildSet::Cell(i32 level, i32 col) const {
    if (!Within(level, GetRowNum())) return 0;
    return static_cast<i32>(GetInt(level - 1, col));
}

// Building 0 has a column of its own for each cost, while buildings 1..5 share one. Prosperity,
// for example, is column 5 for building 0 and 14 for the others.
i32 SLeagueBuildUpgradeSet::ByBuild(i32 build, i32 level, i32 col0, i32 colOther) const {
    if (build < 0 || build > 5) return -1;
    return Read(level, build == 0 ? col0 : colOther);
}

i32 SLeagueBuildUpgradeSet::CanBuUpgradeBuild(i32 build, i32 level) const {
    // The row check is needed here because Read gives -1 outside the table, which a caller testing
    // for non-zero would take as a yes.
    if (build < 0 || build > 5 || !Within(level, GetRowNum())) return 0;
    return Read(level, build == 0 ? 1 : 8);
}

i32 SLeagueBuildUpgradeSet::GetLgBuildUpCostGold(i32 build, i32 level) const {
    // Gold is the one cost with a separate column per building, indexed by building number; the
    // check below keeps the index within the six entries.
    static const i32 kCols[6] = {4, 9, 10, 11, 12, 13};
    if (build < 0 || build > 5) return -1;
    return Read(level, kCols[build]);
}
i32 SLeagueBuildUpgradeSet::GetLgBuildUpCostProsperity(i32 build, i32 level) const {
    return ByBuild(build, level, 5, 14);
}
i32 SLeagueBuildUpgradeSet::GetLgBuildUpCostPopularity(i32 build, i32 level) const {
    return ByBuild(build, level, 6, 15);
}
i32 SLeagueBuildUpgradeSet::GetLgBuildUpNeedProgress(i32 build, i32 level) const {
    return ByBuild(build, level, 7, 16);
}

u32 SLeagueTaskSet::Reload(const ILogicCfg* old) {
    if (!STabConfigHelper::Reload(old)) return 0;
    // Emptied first, so that loading the same object again does not list rows twice.
    m_enabled.clear();
    for (i32 r = 0; r < GetRowNum(); ++r) {
        // Any non-zero enable value counts, negative ones included.
        if (static_cast<i32>(GetInt(r, 2)) == 0) continue;
        m_enabled.push_back({GetInt(r, 0), GetInt(r, 1)});
    }
    return 1;
}

// The column order is what the getters' numbers refer to: memcnt_lmt is column 1 and exchange_cnt
// column 6.
SLeagueBuildSetCreator::SLeagueBuildSetCreator(const char* path) : STabConfigCreator(path) {
    for (const char* col : {"leaguebuild_attr_lv", "leaguebuild_attr_memcnt_lmt", "leaguebuild_attr_resource_lmt",
                            "leaguebuild_attr_money_lmt", "leaguebuild_attr_discuss", "leaguebuild_attr_medicine_rfh",
                            "leaguebuild_attr_exchange_cnt"}) {
        DecColInt(col);
    }
}
ILogicCfg* SLeagueBuildSetCreator::Create() { return new (std::nothrow) SLeagueBuildSet(GetPath(), &GetDecleration()); }

// Columns 1..7 belong to building 0 and 8..16 to buildings 1..5; CanBuUpgradeBuild, ByBuild's
// callers and kCols use these numbers directly.
SLeagueBuildUpgradeSetCreator::SLeagueBuildUpgradeSetCreator(const char* path) : STabConfigCreator(path) {
    for (const char* col :
         {"leaguebuildupgrade_level", "leaguebuildupgrade_scale_canupgrade", "leaguebuildupgrade_scale_needbuildcnt",
          "leaguebuildupgrade_scale_needbuildlv", "leaguebuildupgrade_scale_costgold",
          "leaguebuildupgrade_scale_costprosperity", "leaguebuildupgrade_scale_costpopularity",
          "leaguebuildupgrade_scale_needprogress", "leaguebuildupgrade_build_canupgrade",
          "leaguebuildupgrade_coffers_costgold", "leaguebuildupgrade_shop_costgold",
          "leaguebuildupgrade_house_costgold", "leaguebuildupgrade_store_costgold",
          "leaguebuildupgrade_college_costgold", "leaguebuildupgrade_build_costprosperity",
          "leaguebuildupgrade_build_costpopularity", "leaguebuildupgrade_build_needprogress"}) {
        DecColInt(col);
    }
}
ILogicCfg* SLeagueBuildUpgradeSetCreator::Create() {
    return new (std::nothrow) SLeagueBuildUpgradeSet(GetPath(), &GetDecleration());
}

SLeagueShopSellSetCreator::SLeagueShopSellSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("leagueshopsell_id");
}
ILogicCfg* SLeagueShopSellSetCreator::Create() {
    return new (std::nothrow) SLeagueShopSellSet(GetPath(), &GetDecleration());
}

// Reload takes columns 0, 1 and 2 as id, task id and enable flag, and GetTaskName reads column 3.
SLeagueTaskSetCreator::SLeagueTaskSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("leaguetask_attr_id");
    DecColInt("leaguetask_attr_taskid");
    DecColInt("leaguetask_attr_enable");
    DecColStr("leaguetask_attr_name", 32);
    DecColInt("leaguetask_attr_buffid");
}
ILogicCfg* SLeagueTaskSetCreator::Create() { return new (std::nothrow) SLeagueTaskSet(GetPath(), &GetDecleration()); }

// Checked: the world copies read the table in every league message, also in cores whose tables are empty.
SLeagueCfg* SGetLeagueCfg() { return SGetCoreCfgChecked<SLeagueCfg>(SWCP_LeagueCfg, SCCP_LeagueCfg); }
SLeagueBuildSet* SGetLeagueBuildSet() { return SGetCoreCfgAs<SLeagueBuildSet>(SWCP_LeagueBuild, SCCP_LeagueBuild); }
SLeagueBuildUpgradeSet* SGetLeagueBuildUpgradeSet() {
    return SGetCoreCfgChecked<SLeagueBuildUpgradeSet>(SWCP_LeagueBuildUpgrade, SCCP_LeagueBuildUpgrade);
}
SLeagueShopSellSet* SGetLeagueShopSellSet() {
    return SGetCoreCfgAs<SLeagueShopSellSet>(SWCP_LeagueShopSell, SCCP_LeagueShopSell);
}
// SCFG_NO_POS stands in the world position because only the center has this table.
SLeagueTaskSet* SGetLeagueTaskSet() { return SGetCoreCfgAs<SLeagueTaskSet>(SCFG_NO_POS, SCCP_LeagueTask); }
