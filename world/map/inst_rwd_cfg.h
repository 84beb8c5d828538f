// The instance reward tables: the rank table "instrankrwd" ("./settings/map/instrwd/rank.txt"), whose rows 0
// to 4 hold the score percentages of the rank thresholds, and the gift tables "instrwd%d"
// ("./settings/map/instrwd/r%d.txt", k = 1 to 64) from which the gifts of an instance's end are drawn.
#pragma once
#include "core/tab_config.h"
#include "platform/base.h"

constexpr i32 ORV_INSTANCE_RANK_NUM = 5;
constexpr i32 SINSTRWD_CFG_IDS = 64;

enum SInstRwdCol : i32 {
    SIRC_ATTR_RANGE = 0,
    SIRC_ATTR_ITEM = 1,
    SIRC_ATTR_ITEM_COLOR = 2,
    SIRC_ATTR_BIND_MONEY = 3,
    SIRC_ATTR_BIND_IB = 4,
    SIRC_ATTR_EXP = 5,
    SIRC_ATTR_ITEM_WEIGHT = 6,
    SIRC_ATTR_ITEMBIND = 7,
};

class SInsRankCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SInsRankCfgCreator : public STabConfigCreator {
public:
    // inst_rwd_rank_score, inst_rwd_rank_param_0, inst_rwd_rank_param_1.
    SInsRankCfgCreator();
    ILogicCfg* Create() override;
};

class SInstRwdCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SInstRwdCreator : public STabConfigCreator {
public:
    // The 8 columns over path.
    explicit SInstRwdCreator(const char* path);
    ILogicCfg* Create() override;
};
