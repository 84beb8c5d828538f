// The tab tables of the player's own components: "FatigueCfg" (fatigue refills by level), "achievement",
// "PlayerTitle" and "CoolDownCfg", with their creators (registered by world/player/player_cfgs.cpp, reached
// through its accessors SGetFatigueSet, SGetPlayerAchieveCfg, SGetPlayerTitleSet and SGetCoolDownCfg on a world
// runner). Every table is read by position: row id - 1 describes id (row level - 1 for fatigue).
#pragma once
#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "platform/base.h"

// ---- "FatigueCfg": ./settings/player/fatigue.txt ----
enum SFatigueCol : i32 { SFC_REFRESH_VAL = 0, SFC_REFRESH_LIMIT = 1, SFC_REFRESH_TIME = 2 };
class SFatigueSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SFatigueSetCreator : public STabConfigCreator {
public:
    SFatigueSetCreator();
    ILogicCfg* Create() override;
    static SFatigueSetCreator m_Creator;
};

// ---- "achievement": ./settings/player/achievement.txt ----
enum SAchieveCol : i32 {
    SAC_VAL = 5,
    SAC_BUFFID = 8,
    SAC_EXP = 9,
    SAC_MONEY = 10,
    SAC_BINDMONEY = 11,
    SAC_ITEM0 = 12,  // four item texts, 12..15
    SAC_VALID = 18,
};
class SPlayerAchieveCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SPlayerAchieveCreator : public STabConfigCreator {
public:
    SPlayerAchieveCreator();
    ILogicCfg* Create() override;
    static SPlayerAchieveCreator m_Creator;
};

// ---- "PlayerTitle": ./settings/player/title.txt ----
enum STitleCol : i32 { STC_COLOR = 3, STC_PERSIST = 122, STC_VALID = 125 };
class SPlayerTitleSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override { return STabConfigHelper::Reload(old) ? 1 : 0; }
    // Column 3 of row id - 1: the slot the title is worn in; -1 for a row that does not exist.
    i32 GetColor(u32 id) const;
};
class SPlayerTitleSetCreator : public STabConfigCreator {
public:
    SPlayerTitleSetCreator();
    ILogicCfg* Create() override;
    static SPlayerTitleSetCreator m_Creator;
};

// ---- "CoolDownCfg": ./settings/player/cooldowncfg.txt ----
enum SCoolDownCol : i32 { SCDC_ID = 0, SCDC_NAME = 1, SCDC_CALC_BUFF = 2, SCDC_CLEAR_BUFF = 3, SCDC_COST0 = 4, SCDC_COST1 = 5 };
class SCoolDownCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override { return STabConfigHelper::Reload(old) ? 1 : 0; }
};
class SCoolDownCreator : public STabConfigCreator {
public:
    SCoolDownCreator();
    ILogicCfg* Create() override;
    static SCoolDownCreator m_Creator;
};

// A row of one of the tables above of the calling world core, bound by position; IsValid is 0 for a row that
// does not exist (or no table), and every read then gives the table's empty value (-1, "").
class SPlayerCompRow {
public:
    i32 IsValid() const { return m_row.IsValid(); }
    i32 GetInt(i32 col) const { return static_cast<i32>(m_row.GetInt(col)); }
    const char* GetStr(i32 col) const { return m_row.GetStr(col); }

protected:
    void Bind(const STabConfigHelper* table, i64 row) {
        if (table && row >= 0 && row < 0x7FFFFFFF) table->GetRowQueryer(m_row, static_cast<i32>(row));
    }
    STabRowQueryer m_row;
};
// Row level - 1 of the fatigue table.
class SFatigueQueryer : public SPlayerCompRow {
public:
    explicit SFatigueQueryer(i32 level);
};
// Row id - 1 of the achievement, title and cool-down tables.
class SPlayerAchieveQueryer : public SPlayerCompRow {
public:
    explicit SPlayerAchieveQueryer(u32 id);
};
class SPlayerTitleQueryer : public SPlayerCompRow {
public:
    explicit SPlayerTitleQueryer(u32 id);
};
class SCoolDownCfgQueryer : public SPlayerCompRow {
public:
    explicit SCoolDownCfgQueryer(u32 id);
};
