// The ride tables: the templates "ride" (with the re-template groups built from them), the feed levels
// "ridefeed", the skill pools "rideskill" by profession and group, the skill-count weights "rideskillgroup"
// and the settings file "ridecfg". Each is a version of the configuration framework; the derived lookups are
// built by Reload after the framework's own load and never change afterwards. Read on world runners through
// the accessors of world/pet/pet_cfgs.h; the queries never fail (out-of-range arguments read 0).
#pragma once
#include <map>
#include <vector>

#include "core/ini_config.h"
#include "core/tab_config.h"
#include "platform/base.h"

// Columns of "ride", in declaration order.
enum SRideCfgCol : i32 {
    ride_id = 0,
    ride_npc_id = 1,
    ride_icon = 2,
    ride_uselv = 3,
    ride_color = 4,
    ride_desc = 5,
    ride_flag = 6,
    ride_lv = 7,
    ride_name = 8,
    ride_req_skill_lv = 9,
    ride_food = 10,
    ride_bagnum = 11,
    ride_status_id = 12,
    ride_base_speed = 13,
    ride_skill_groupid = 14,
    ride_base_attr_0 = 15,         // 6 columns: attribute type of attack attribute i
    ride_base_prob_0 = 21,         // 6: base value
    ride_base_rp_0 = 27,           // 6: least base percentage
    ride_append_attr_0 = 33,       // 6: growth per level
    ride_append_min_attr_0 = 39,   // 6: least growth percentage
    ride_rp_chg_0_lv = 45,         // 3 stages of (lv, rp, status)
    ride_group_id = 54,
    ride_group_genrate = 55,
    SRIDE_CFG_COLS = 56,
};

enum SRideFlag : i32 { ride_flag_allattr = 1 };
enum SRideFood : i32 { ride_food_plain = 0, ride_food_meat = 1, ride_food_num = 2 };

struct SRideGroupSetting {
    u32 templateId;
    u32 weight;
};

class SRideCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests).
    u32 LoadText(const char* text);

    // Template ids are 1..rows (id n is data row n - 1).
    u32 IsValid(i32 templateId) const { return templateId >= 1 && templateId <= GetRowNum() ? 1 : 0; }
    // Column col of template templateId as a signed value; -1 outside the table.
    i32 Get(i32 templateId, i32 col) const { return static_cast<i32>(GetInt(templateId - 1, col)); }
    const char* GetText(i32 templateId, i32 col) const { return GetStr(templateId - 1, col); }
    // The re-template list of a group, in row order; null for a group without rows.
    const std::vector<SRideGroupSetting>* GetGroupSettings(i32 group) const;

    static class SRideCfgCreator m_Creator;

private:
    void Build();
    std::map<i32, std::vector<SRideGroupSetting>> m_groups;
};

class SRideCfgCreator : public STabConfigCreator {
public:
    explicit SRideCfgCreator(const char* path = "./settings/npc/ride.txt");
    ILogicCfg* Create() override;
};

enum SRideFeedCol : i32 {
    ride_feed_cf_lv = 0,
    ride_feed_money_cost = 1,
    ride_feed_enhance_p = 2,
    ride_feed_suc_rate = 3,
    ride_feed_failed_max = 4,
};

// Row k is feed level k; a plain table.
class SRideFeedCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 LoadText(const char* text) { return ReloadText(text, nullptr); }
    static class SRideFeedCfgCreator m_Creator;
};

class SRideFeedCfgCreator : public STabConfigCreator {
public:
    explicit SRideFeedCfgCreator(const char* path = "./settings/npc/ridefeed.txt");
    ILogicCfg* Create() override;
};

enum SRideSkillCol : i32 {
    rideskill_id = 0,
    rideskill_desc = 1,
    rideskill_weight = 2,
    rideskill_group_id = 3,
    rideskill_belong_prof = 4,
};

struct SRideSkillInfo {
    u32 skillId;
    u32 weight;
};

struct SRideSkillGroup {
    std::vector<SRideSkillInfo> skills;
    u32 total = 0;
};

class SRideSkillCfg : public STabConfigHelper {
public:
    static constexpr i32 kProfs = 5;
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 LoadText(const char* text);

    // The pool of a group for a profession 0..4; null when it has none.
    const SRideSkillGroup* GetGroup(u32 prof, i32 group) const;
    // Draws up to want distinct skills of the group by weight into out (room for cap); how many were drawn.
    // 0 for prof above 4, want above 10 or above cap, want below 1, or a group without weight.
    i32 RandomRideSkill(u32 prof, i32 group, u32* out, i32 cap, i32 want) const;

    static class SRideSkillCfgCreator m_Creator;

private:
    void Build();
    std::map<i32, SRideSkillGroup> m_profs[kProfs];
};

class SRideSkillCfgCreator : public STabConfigCreator {
public:
    explicit SRideSkillCfgCreator(const char* path = "./settings/npc/rideskill.txt");
    ILogicCfg* Create() override;
};

// Group g is row g - 1: column k (1..10) weighs a count of k skills.
class SRideSkillGrpCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 LoadText(const char* text);

    // The skill count (1..10) a new ride of the group gets; 0 for group 0, a group past the rows or without
    // positive weights.
    i32 RandomSkillCnt(i32 group) const;

    static class SRideSkillGrpCfgCreator m_Creator;

private:
    void Build();
    std::vector<i32> m_totals;
};

class SRideSkillGrpCfgCreator : public STabConfigCreator {
public:
    explicit SRideSkillGrpCfgCreator(const char* path = "./settings/npc/rideskillgroup.txt");
    ILogicCfg* Create() override;
};

enum SRideCommonSection : i32 { SRCS_COMVAL = 0, SRCS_OPENGRID = 1, SRCS_REPLACESKILL = 2 };

class SRideCommonCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // Key n (0..10) of RideOpenGrid; 0 otherwise.
    i32 GetOpenGridpPro(i32 n) const;
    // Key level - 1 of RideReplaceSkill for level 1..10; 0 otherwise.
    i32 GetReplaceSkillWeight(i32 level) const;
    // Key i (0..4) of RideComVal, an item id text; "" otherwise.
    const char* GetDefaultSkillItem(i32 i) const;

    static class SRideCfgCommonCreator m_Creator;
};

class SRideCfgCommonCreator : public SIniConfigCreator {
public:
    explicit SRideCfgCommonCreator(const char* path = "./settings/npc/ridecfg.ini");
    ILogicCfg* Create() override;
};
