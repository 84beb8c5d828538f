// The declaration indexes of the map template table's columns and the map types: read by the worlds' maps
// and by the center's map manager, each through its own reader of "MapTemplate".
#pragma once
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
