/*
 * Declares the columns of the rank and gift tables and builds the table objects over them;
 * declaration order fixes the column numbers, so it has to match SInstRwdCol.
 */
#include "world/map/inst_rwd_cfg.h"

#include <new>

SInsRankCfgCreator::SInsRankCfgCreator() : STabConfigCreator("./settings/map/instrwd/rank.txt") {
    for (const char* c : {"inst_rwd_rank_score", "inst_rwd_rank_param_0", "inst_rwd_rank_param_1"}) DecColInt(c);
}

// Out of memory gives null here, not an exception.
ILogicCfg* SInsRankCfgCreator::Create() { return new (std::nothrow) SInsRankCfg(GetPath(), &GetDecleration()); }

SInstRwdCreator::SInstRwdCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("inst_rwd_attr_range");
    DecColStr("inst_rwd_attr_item", 64);
    for (const char* c : {"inst_rwd_attr_item_color", "inst_rwd_attr_bind_money", "inst_rwd_attr_bind_ib",
                          "inst_rwd_attr_exp", "inst_rwd_attr_item_weight", "inst_rwd_attr_itembind"})
        DecColInt(c);
}

ILogicCfg* SInstRwdCreator::Create() { return new (std::nothrow) SInstRwdCfg(GetPath(), &GetDecleration()); }
