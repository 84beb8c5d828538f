/*
 * Declares the keys of the two marriage.ini sections in a fixed order and builds the SMarriageCfg
 * that is read by section and key index. Both indexes follow the order of declaration here, so a
 * key inserted or moved shifts those after it and the key constants in the header no longer match.
 */
#include "world/society/marriage_cfg.h"

#include <cstdio>
#include <new>

namespace {

void DecNumbered(SIniConfigCreator& c, const char* fmt, i32 count) {
    char name[64];
    for (i32 i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecKeyInt(name);
    }
}

}  // namespace

SMarriageCfgCreator::SMarriageCfgCreator(const char* path) : SIniConfigCreator(path) {
    BeginDecSection("ReqMarrage");
    char name[64];
    // Money and premium cost alternate, so type t has keys 2t and 2t + 1, on which GetReqCostMoney
    // and GetReqCostIB rely: type 3 has 6 and 7.
    for (i32 t = 0; t < 4; ++t) {
        std::snprintf(name, sizeof name, "req_marrage_cost_money_%d", t);
        DecKeyInt(name);
        std::snprintf(name, sizeof name, "req_marrage_cost_ib_%d", t);
        DecKeyInt(name);
    }
    DecNumbered(*this, "req_marrage_movie_id_%d", 4);
    for (const char* key : {"title_fiance", "title_fiancee", "title_husband", "title_wife"}) DecKeyInt(key);
    EndDecSection();

    BeginDecSection("Wedding");
    for (const char* key : {"wedding_scene_ef_cost_money", "wedding_scene_ef_cost_ib", "wedding_local_scene_ef_cost_money",
                            "wedding_local_scene_ef_cost_ib", "wedding_world_scene_ef_cost_money",
                            "wedding_world_scene_ef_cost_ib", "wedding_ef_maxcnt", "wedding_movie_id_0",
                            "wedding_movie_id_1", "wedding_cost_money_0", "wedding_cost_ib_0", "wedding_cost_money_1",
                            "wedding_cost_ib_1"})
        DecKeyInt(key);
    for (const char* kind : {"figureidx", "figureval"})
        for (const char* prof : {"knight", "archer", "warlock", "creator"}) {
            char fmt[64];
            // The doubled percent sign survives this formatting as %d, which DecNumbered then
            // fills with 0 to 4.
            std::snprintf(fmt, sizeof fmt, "wedding_%s_%s_%%d", prof, kind);
            DecNumbered(*this, fmt, 5);
        }
    DecKeyStr("wedding_rolename_man", 64);
    DecKeyStr("wedding_rolename_woman", 64);
    // Index 55: 13 single keys, 2 * 4 * 5 = 40 figure keys and 2 names come before it.
    DecKeyInt("wedding_instance_exp0");
    DecKeyInt("wedding_instance_exp1");
    EndDecSection();
}

ILogicCfg* SMarriageCfgCreator::Create() { return new (std::nothrow) SMarriageCfg(GetPath(), &GetSections()); }
