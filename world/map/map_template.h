// The map template table "MapTemplate" ("./settings/map/maptemplate.txt"): one row per map of the game,
// template id N being data row N. Read on the world cores and the center core, each through its own reader.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

// Declaration indexes of the columns the server reads; the full list is declared by the creator.
enum SMapTemplateCol : i32 {
    SMTC_ID = 0,
    SMTC_NAME = 1,
    SMTC_RES_NAME = 2,
    SMTC_WIDTH = 5,
    SMTC_HIGHT = 6,
    SMTC_CATE = 7,
    SMTC_TYPE = 8,
    SMTC_ISINSTANCE = 9,
    SMTC_INSTANCE_MAX_COUNT = 10,
    SMTC_INSTANCE_MAX_PLAYERCOUNT = 11,
    SMTC_INSTANCE_LIFETIME = 12,
    SMTC_INSTANCE_LV_MIN_0 = 13,
    SMTC_INSTANCE_FATIGUE_0 = 16,
    SMTC_INSTANCE_REQCOUNT_0 = 19,
    SMTC_INSTANCE_RECOMMEND_0 = 22,
    SMTC_INSTANCE_BASE_EXP_0 = 25,
    SMTC_INSTANCE_TRANS_ID_0 = 34,
    SMTC_INST_RANK_ENDGAME_SCORE_LV_0 = 37,  // + 2 x level; the reward score follows each
    SMTC_INSTANCE_SEX = 44,
    SMTC_INSTANCE_TEAM_NEED = 45,
    SMTC_INSTANCE_TEAM_BIGTEAM = 46,
    SMTC_INSTANCE_SERIES_MASK = 47,
    SMTC_INSTANCE_STATUS_NEED = 48,
    SMTC_INSTANCE_REMPOS_MAP_ID = 49,
    SMTC_INSTANCE_REMPOS_REV_ID = 50,
    SMTC_INSTANCE_REVIVEPOS_ID = 51,
    SMTC_INSTANCE_DIRECTOR_NPC_ID = 52,
    SMTC_INSTANCE_REENTERABLE = 53,
    SMTC_INSTANCE_REENTEROFFLINELIMIT = 54,
    SMTC_DEF_ENTERPOS = 71,
    SMTC_RANDOM_TASK_RAND_ID = 72,
    SMTC_FLAGS = 74,
    SMTC_ACTIVITY_AUTOCHG_ID = 75,
    SMTC_SKILL_LIMIT_CATE_0 = 76,
    SMTC_ITEM_LIMIT_CATE_0 = 81,
    SMTC_BARRIER_STYLE = 87,
    SMTC_LVBALANCE_METHORD = 88,
    SMTC_LVBALANCE_PARAM0 = 89,
    SMTC_PARENT_ID = 117,
    SMTC_ENTER_STATUS = 118,
    SMTC_LEAVE_STATUS = 119,
    SMTC_INSTANCE_ENDGAINACHIVEID_0 = 120,
    SMTC_EF_PLAYERCOUNT = 123,
    SMTC_EF_RECYCLETIME = 125,
    SMTC_REC_LVMIN = 126,
    SMTC_REC_LVMAX = 127,
    SMTC_INSTANCE_RWD_LV_0 = 128,
    SMTC_INSTANCE_RWD_COIN_LV_0 = 131,
    SMTC_INSTANCE_TIMESLIMIT_LV_0 = 180,  // + 3 x level; the type and the player limit follow each
    SMTC_EF_NPCFINDLIMIT = 189,
    SMTC_EF_BOSSID = 190,
    SMTC_SPAWN_EF = 191,
    SMTC_USER_REVIVE_DETAIL = 192,
    SMTC_PVPRULE_USE = 193,
    SMTC_COUNT = 194,
};

// Map types (map_type) and the instance levels.
enum SMapType : i32 {
    map_type_city = 0,
    map_type_gameinstance = 1,
    map_type_activity = 2,
    map_type_battle = 3,
    map_type_social = 4,
    map_type_outside = 5,
    map_type_num = 6,
};
constexpr i32 ORV_MAX_INSTANCE_LV = 3;
constexpr u32 SMAP_TEMPLATE_MAX_ID = 512;

class SMapTemplateSetCreator : public STabConfigCreator {
public:
    // Declares the 194 columns in their order.
    SMapTemplateSetCreator();
    ILogicCfg* Create() override;
};

class SMapTemplateSet : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The framework's reload, then Varify.
    u32 Reload(const ILogicCfg* old) override;
    // Accepts every table.
    u32 Varify() { return 1; }
    // The creator "MapTemplate" is registered with (a static that outlives the manager).
    static SMapTemplateSetCreator m_Creator;
};

// The row of a map template id (data row id - 1) in the calling core's current version of the table; ids 0,
// above 512 or beyond the last row give an unbound reader, which reads -1 and "". A plain value, valid while
// the calling core keeps that version (until its next update). World runners and the center runner.
class SMapTemplateQueryer : public STabRowQueryer {
public:
    explicit SMapTemplateQueryer(u32 templateId);
    u32 IsValid() const { return STabRowQueryer::IsValid() ? 1 : 0; }
    // Signed reads: -1 unbound or for a column of another type.
    i32 GetInt(i32 column) const { return static_cast<i32>(STabRowQueryer::GetInt(column)); }
    u32 GetTemplateId() const { return m_id; }
    // The instance columns; 0 without a row.
    u32 IsInstance() const { return IsValid() && GetInt(SMTC_ISINSTANCE) != 0 ? 1 : 0; }
    u32 IsReenterable() const { return IsValid() && GetInt(SMTC_INSTANCE_REENTERABLE) != 0 ? 1 : 0; }
    i32 ReenterOfflineLimit() const { return IsValid() ? GetInt(SMTC_INSTANCE_REENTEROFFLINELIMIT) : 0; }
    i32 RemPosMapId() const { return IsValid() ? GetInt(SMTC_INSTANCE_REMPOS_MAP_ID) : 0; }
    i32 RemPosRevId() const { return IsValid() ? GetInt(SMTC_INSTANCE_REMPOS_REV_ID) : 0; }

private:
    u32 m_id = 0;
};

// The calling core's version: a world's from its list, the center's on the center runner; null elsewhere.
SMapTemplateSet* SGetMapTemplateSet();
