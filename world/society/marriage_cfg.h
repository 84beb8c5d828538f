// "MarrageCfg" ("./settings/player/marriage.ini"): the marriage request costs and movies, the wedding costs,
// figures and names, and the married players' instance bonus. The server reads the costs and the bonus; the
// other keys are the scripts'. Each world core reads its own version (SGetMarriageCfg, society_cfgs.h).
#pragma once
#include "core/ini_config.h"
#include "platform/base.h"

enum SMarriageCfgSection : i32 {
    SMCS_REQ = 0,      // "ReqMarrage"
    SMCS_WEDDING = 1,  // "Wedding"
};

// Key indexes of section "Wedding" that the server reads.
enum SMarriageWeddingKey : i32 {
    SMWK_COST_MONEY_0 = 9,   // money of wedding type t at 9 + 2t, premium currency at 10 + 2t
    SMWK_COST_IB_0 = 10,
    SMWK_INSTANCE_EXP_0 = 55,  // instance bonus in percent: 55 ordinary wedding, 56 luxury wedding
    SMWK_INSTANCE_EXP_1 = 56,
};

class SMarriageCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // The integer at (section, key); -1 for a missing key or a bad index.
    i32 Get(i32 section, i32 key) const { return static_cast<i32>(GetInt(section, key)); }
};

class SMarriageCfgCreator : public SIniConfigCreator {
public:
    // Declares both sections' keys in order (16 and 57).
    explicit SMarriageCfgCreator(const char* path = "./settings/player/marriage.ini");
    ILogicCfg* Create() override;
};
