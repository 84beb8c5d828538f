// The league tables that the center and every world read: the league settings "./settings/task/leaguecfg.ini"
// (SLeagueCfg) and the building, upgrade, shop and task tables (SLeagueBuildSet, SLeagueBuildUpgradeSet,
// SLeagueShopSellSet, SLeagueTaskSet). The worlds' society tables register them (world/society/society_cfgs.cpp);
// each core reads its own current version through the accessors at the end.
#pragma once
#include <vector>

#include "core/ini_config.h"
#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "platform/base.h"
#include "platform/time.h"

// Section indexes of leaguecfg.ini, in declaration order.
enum SLeagueCfgSection : i32 {
    SLCS_COMMONVAR = 0,
    SLCS_POSITION = 1,
    SLCS_BUILD = 2,
    SLCS_MAINTAIN = 3,
    SLCS_HOUSE = 4,
    SLCS_PRAY = 5,
    SLCS_SCORE = 6,
    SLCS_SKILL = 7,
    SLCS_WARRULE = 8,
    SLCS_WARTIME = 9,
    SLCS_WARSTR = 10,
    SLCS_WARLEVELCFG = 11,
    SLCS_WARAWARDITEM = 12,
    SLCS_WARSCORECFG = 13,
    SLCS_COUNT = 14,
};

// The keys of section LeagueCommonVar, all integers, in declaration order.
#define ORV_LEAGUE_COMMON_KEYS(X)                                                                           \
    X(league_create_lv) X(league_create_gold) X(league_create_respond_num) X(league_use_lv)                  \
    X(league_leave_conpro) X(league_shotoff_conpro) X(league_chg_posname_gold) X(league_chg_decla_gold)      \
    X(league_chg_bulletin_gold) X(league_gold_min_convert_num) X(league_gold_convert_num)                    \
    X(league_gold_convert_conb_num) X(league_ib_convert_num) X(league_ib_convert_conb_num)                   \
    X(league_prosperitycfg0) X(league_prosperitycfg1) X(league_scale_maxlv) X(league_build_maxlv)            \
    X(league_reducelv_addmoney) X(league_reducelv_addpopularity) X(league_applyland_need_val)                \
    X(league_house_effectid) X(league_pray_cost_conb) X(league_praysettings_cost) X(league_init_gold)        \
    X(league_init_prosperity) X(league_init_popularity) X(league_apply_destory_time) X(league_scale_cfg0)     \
    X(league_scale_cfg1) X(league_build_cfg0) X(league_build_cfg1) X(league_no_member_destory_time)          \
    X(league_war_max_member) X(league_switch_buffid) X(leaguewar_return_signupmoney_pro)                     \
    X(leaguewar_min_signupmoney) X(leaguewar_min_continue_signupmoney)

#define ORV_LEAGUE_KEY_ENUM(name) LCV_##name,
enum SLeagueCommonVarKey : i32 { ORV_LEAGUE_COMMON_KEYS(ORV_LEAGUE_KEY_ENUM) LCV_COUNT };
#undef ORV_LEAGUE_KEY_ENUM

// Key indexes of the other sections that readers name.
enum SLeagueCfgKey : i32 {
    LPOS_COUNT = 5,          // LeaguePosition: league_posname0..4
    LBUILD_NAME0 = 0,        // LeagueBuild: league_buildname0..5
    LPRAY_ITEM0 = 0,         // LeaguePray: pray_item0..4
    LPRAY_WEIGHT0 = 5,       // LeaguePray: pray_item_weight0..4
    LPRAY_COUNT = 5,
    LSKILL_COUNT = 9,        // LeagueSkill: league_skill_0..8
    LWT_SIGNUP_BEGIN = 2,    // LeagueWarTime: weekday, hour, minute of the sign-up begin
    LWT_SIGNUP_END = 5,
    LWT_ANNOUNCE = 10,       // + 3 x slot: weekday, hour, minute of slot's announce time
    LWT_ADMISSION = 19,
    LWT_WARBEGIN = 28,
    LWT_WAREND = 37,
    LWT_SIGNUP_NEED_CREATETIME = 46,
    LWT_TRAPTOMAP_NEED_JOINTIME = 47,
    LWLV_AWARDITEM0 = 0,     // LeagueWarLevelCfg: war_arawditem_cfg0..7
    LWLV_AWARDSCORE0 = 8,    // LeagueWarLevelCfg: war_arawdscore_cfg0..7
    LWAI_RANK0 = 0,          // LeagueWarAwardItem: war_lv0_arawditem0..7
    LWAI_LEADER0 = 8,        // LeagueWarAwardItem: war_leader_arawditem0..6
    LWAI_LEADER_COUNT = 7,
};

// One loaded version of leaguecfg.ini. Reads are safe from any thread once the version is published; a text
// stays valid with this version. A key the file lacks reads -1 (integer) or "" (text).
class SLeagueCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;

    // The framework reload, then the total exchange weight; 0 when the framework reload fails.
    u32 Reload(const ILogicCfg* old) override;

    // The integer at (section, key) as signed; -1 for a missing key or a bad index.
    i32 Get(i32 section, i32 key) const { return static_cast<i32>(GetInt(section, key)); }
    i32 Common(i32 key) const { return Get(SLCS_COMMONVAR, key); }

    // The opponent slot of slot (0..3) under rule (0..1); -1 for any other rule or slot.
    i32 GetLeagueWarRule(i32 rule, i32 slot) const;

    // The war time windows at local time now (SUnixTimeStamp). The slot tests give 0 for a slot outside 0..2.
    i32 IsSignupWarTime() const;
    i32 IsAnnounceWarTime(i32 slot) const;
    i32 IsEnterWarMapTime(i32 slot) const;
    i32 IsLeagueWarTime(i32 slot) const;
    i32 IsWarMatchingTime(i32 slot) const;
    // Whether at lies in the window from the (weekday, hour, minute) keys at begin to those at end of section
    // LeagueWarTime: the begin minute belongs to it, the end minute does not, and it never wraps over the end
    // of the week (weekday 0 is Sunday).
    i32 IsInWarWindow(i32 begin, i32 end, const _ORV_DATETIME& at) const;

    // The sum of the exchange weights pray_item_weight0..4 of the version in force; a missing or negative
    // weight counts 0.
    i32 GetPrayTotalWeight() const { return m_prayWeight; }

    // Base upkeep: league_scale_cfg0 x level of building 0 + league_scale_cfg1. Normal upkeep: base upkeep +
    // league_build_cfg0 x levelSum + league_build_cfg1, where the caller sums the building levels it counts.
    // Both in 64 bits, saturated to the int32 range.
    i32 GetBaseMaintainGold(i32 leagueLevel) const;
    i32 GetNormalMaintainGold(i32 leagueLevel, i32 levelSum) const;

private:
    i32 SlotWindow(i32 begin, i32 end, i32 slot) const;
    void Recompute();

    i32 m_prayWeight = 0;
};

class SLeagueCfgCreator : public SIniConfigCreator {
public:
    // Declares the 14 sections and their keys in order.
    explicit SLeagueCfgCreator(const char* path = "./settings/task/leaguecfg.ini");
    ILogicCfg* Create() override;
};

// "./settings/task/leaguebuild.txt": row l - 1 holds building level l. Every getter gives 0 for a level
// outside 1..row count; which building's level to pass is named beside each.
class SLeagueBuildSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Varify() const { return 1; }
    i32 GetMemCntLmt(i32 houseLv) const { return Cell(houseLv, 1); }
    i32 GetResourceLmt(i32 storeLv) const { return Cell(storeLv, 2); }
    i32 GetGoldLmt(i32 coffersLv) const { return Cell(coffersLv, 3); }
    i32 GetDiscuss(i32 collegeLv) const { return Cell(collegeLv, 4); }
    i32 GetMedicineRef(i32 shopLv) const { return Cell(shopLv, 5); }
    i32 GetExchangeCnt(i32 shopLv) const { return Cell(shopLv, 6); }
    const char* GetBuildName(i32) const { return ""; }

private:
    i32 Cell(i32 level, i32 col) const;
};

// "./settings/task/leaguebuildupgrade.txt": row l - 1 describes the upgrade of a building from level l.
// Buildings are 0 (the league) to 5; for a row outside the table the cost getters give -1.
class SLeagueBuildUpgradeSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Varify() const { return 1; }
    // 0 for a building outside 0..5 or a row outside the table.
    i32 CanBuUpgradeBuild(i32 build, i32 level) const;
    // -1 for a building outside 0..5.
    i32 GetLgBuildUpCostGold(i32 build, i32 level) const;
    i32 GetLgBuildUpCostProsperity(i32 build, i32 level) const;
    i32 GetLgBuildUpCostPopularity(i32 build, i32 level) const;
    i32 GetLgBuildUpNeedProgress(i32 build, i32 level) const;
    // The building count and the level that must be reached before building 0 leaves level.
    i32 GetScaleNeedBuildCnt(i32 level) const { return Read(level, 2); }
    i32 GetScaleNeedBuildLv(i32 level) const { return Read(level, 3); }

private:
    i32 Read(i32 level, i32 col) const { return static_cast<i32>(GetInt(level - 1, col)); }
    i32 ByBuild(i32 build, i32 level, i32 col0, i32 colOther) const;
};

// "./settings/task/leagueshopsell.txt": one id column, loaded and read by nothing.
class SLeagueShopSellSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Varify() const { return 1; }
};

// One enabled row of the league task table.
struct SLeagueTaskRow {
    u32 leagueTaskId;
    u32 taskId;
};

// "./settings/task/leaguetask.txt": row id - 1 holds league task id.
class SLeagueTaskSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The base load, then the enabled rows in file order.
    u32 Reload(const ILogicCfg* old) override;
    u32 Varify() const { return 1; }
    // Column 3 of row id - 1; "" outside the table.
    const char* GetTaskName(i32 id) const { return id >= 1 ? GetStr(id - 1, 3) : ""; }
    i32 CalcTaskCostMoney(i32, i32) const { return 0; }
    i32 CalcTaskFinCntLmt(i32, i32) const { return 0; }
    // The rows whose enable column is non-zero, in file order (league task id, task id).
    const std::vector<SLeagueTaskRow>& GetEnabledTasks() const { return m_enabled; }

private:
    std::vector<SLeagueTaskRow> m_enabled;
};

class SLeagueBuildSetCreator : public STabConfigCreator {
public:
    explicit SLeagueBuildSetCreator(const char* path = "./settings/task/leaguebuild.txt");
    ILogicCfg* Create() override;
};
class SLeagueBuildUpgradeSetCreator : public STabConfigCreator {
public:
    explicit SLeagueBuildUpgradeSetCreator(const char* path = "./settings/task/leaguebuildupgrade.txt");
    ILogicCfg* Create() override;
};
class SLeagueShopSellSetCreator : public STabConfigCreator {
public:
    explicit SLeagueShopSellSetCreator(const char* path = "./settings/task/leagueshopsell.txt");
    ILogicCfg* Create() override;
};
class SLeagueTaskSetCreator : public STabConfigCreator {
public:
    explicit SLeagueTaskSetCreator(const char* path = "./settings/task/leaguetask.txt");
    ILogicCfg* Create() override;
};

// The calling core's versions: a world's from its list, the center's from the center list on the center
// runner; null elsewhere (core/cfg_list.h). The task table is the center's only.
SLeagueCfg* SGetLeagueCfg();
SLeagueBuildSet* SGetLeagueBuildSet();
SLeagueBuildUpgradeSet* SGetLeagueBuildUpgradeSet();
SLeagueShopSellSet* SGetLeagueShopSellSet();
SLeagueTaskSet* SGetLeagueTaskSet();
