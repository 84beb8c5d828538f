/*
 * Registers the world players' configuration tables and gives typed access to the calling core's
 * current versions. Singly named tables go through kDecls, while the level tables are registered
 * as a family, one per profession, and reached through a sub-manager. A level lookup runs from
 * that sub-manager to the profession's table and then to a row, and each step may come back empty,
 * so the lookups at the end test for it. Level tables are checked on loading, which lets the row
 * reader combine the experience halves without testing them again.
 */
#include "world/player/player_cfgs.h"

#include <cstdio>
#include <new>

namespace {

// The entry count is computed from the array, so a row added here is found by SRegWorldPlayerCfg
// without another change.
const SCfgDecl kDecls[] = {
    {"FatigueCfg", &SFatigueSetCreator::m_Creator, 1},
    {"AudioCfg", &SAudioCfg::m_Creator, 1},
    {"BattlePredefScoreCfg", &SPlayerBattlePredefScoreCreator::m_Creator, 1},
    {"achievement", &SPlayerAchieveCreator::m_Creator, 1},
    {"PlayerTitle", &SPlayerTitleSetCreator::m_Creator, 1},
    {"Movie", &SMovieCreator::m_Creator, 1},
    {"CoolDownCfg", &SCoolDownCreator::m_Creator, 1},
};

}  // namespace

i32 SRegWorldPlayerCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

// A list may hold another class under these names (tests fill their lists with empty tables), so the
// player's own tables are taken only when they are what they claim.
SFatigueSet* SGetFatigueSet() { return dynamic_cast<SFatigueSet*>(SGetCoreCfg(SWCP_FatigueCfg, SCFG_NO_POS)); }
SAudioCfg* SGetAudioCfg() { return SGetCoreCfgAs<SAudioCfg>(SWCP_AudioCfg, SCFG_NO_POS); }
SPlayerBattlePredefScore* SGetBattlePredefScore() {
    return SGetCoreCfgAs<SPlayerBattlePredefScore>(SWCP_BattlePredefScoreCfg, SCFG_NO_POS);
}
SPlayerAchieveCfg* SGetPlayerAchieveCfg() {
    return dynamic_cast<SPlayerAchieveCfg*>(SGetCoreCfg(SWCP_achievement, SCFG_NO_POS));
}
SPlayerTitleSet* SGetPlayerTitleSet() { return dynamic_cast<SPlayerTitleSet*>(SGetCoreCfg(SWCP_PlayerTitle, SCFG_NO_POS)); }
SMovieCfg* SGetMovieCfg() { return SGetCoreCfgAs<SMovieCfg>(SWCP_Movie, SCFG_NO_POS); }
SCoolDownCfg* SGetCoolDownCfg() { return dynamic_cast<SCoolDownCfg*>(SGetCoreCfg(SWCP_CoolDownCfg, SCFG_NO_POS)); }

// ---- level tables ----

namespace {

// The placeholder is the profession and the final 0 is the fixed skill series: profession 3 gives
// "PlayerLv30" and levelup_3_0.txt.
constexpr const char* kPlayerLvName = "PlayerLv%d0";
constexpr const char* kPlayerLvPath = "./settings/player/playerlv/levelup_%d_0.txt";

STabConfigCreator* MakeLvCreator(const char* path) { return new (std::nothrow) SPlayerLvCreator(path); }

// The cast is unchecked and relies on the sub-manager of this kind being the one
// SMakeWorldPlayerCfgSubMgr creates. Callers test the result for null.
const SPlayerLvCfgMgr* LvMgr() { return static_cast<const SPlayerLvCfgMgr*>(SGetCoreCfgSubMgr(SCFGSUB_PLAYERLV)); }

}  // namespace

// ---- table ----

u32 SPlayerLvCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) && Check() ? 1 : 0; }

u32 SPlayerLvCfg::Check() const {
    for (i32 r = 0; r < GetRowNum(); ++r) {
        i32 low = static_cast<i32>(GetInt(r, SPLC_EXP_LOW));
        i32 high = static_cast<i32>(GetInt(r, SPLC_EXP_HIGH));
        // The sign of the whole number lies in the high half, so a negative low is refused only
        // when high is 0: low -1 passes beside high 1.
        if (high < 0 || (high == 0 && low < 0)) return 0;
    }
    return 1;
}

// Columns are read by position, so the order of these declarations must match SPlayerLvCol
// exactly. A column inserted or moved here without the same change in the enum shifts every later
// accessor onto the wrong data.
SPlayerLvCreator::SPlayerLvCreator(const char* path) : STabConfigCreator(path) {
    const char* first[] = {"lv_lv",          "lv_exp_low",        "lv_exp_high", "lv_lifeuplimit",
                           "lv_manauplimit", "lv_exploderesist",  "lv_explode",  "lv_ministun",
                           "lv_ministunresist", "lv_attack",      "lv_defense",  "lv_magattack",
                           "lv_magdefense"};
    for (const char* n : first) DecColInt(n);
    char name[64];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "lv_skill%d", i);
        DecColInt(name);
    }
    const char* theory[] = {"lv_theory_maxlifeuplimit", "lv_theory_maxmanauplimit", "lv_theory_maxexploderesist",
                            "lv_theory_maxexplode",     "lv_theory_maxattack",      "lv_theory_maxdefense",
                            "lv_theory_maxmagattack",   "lv_theory_maxmagdefense"};
    for (const char* n : theory) DecColInt(n);
    // The outer loop runs over the formats so that the five columns of one kind stay adjacent: 24
    // to 28, 29 to 33 and 34 to 38. GetElemAtk and its siblings add their index to the first
    // column of a group.
    for (const char* f : {"lv_theroy_elem_attack_%d", "lv_theroy_elem_attackprob_begin_%d",
                          "lv_theroy_elem_resist_begin_%d"}) {
        for (int i = 0; i < 5; ++i) {
            std::snprintf(name, sizeof name, f, i);
            DecColInt(name);
        }
    }
    for (const char* n : {"lv_theroy_ignore_resist", "lv_theroy_dec_dmg", "lv_theroy_liferecovery",
                          "lv_theroy_manacovery"})
        DecColInt(n);
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "lv_stone_status_id_%d", i);
        DecColInt(name);
    }
    DecColInt("lv_weapn_energy_rec");
    DecColInt("lv_theory_weapon_energy_rec");
    // The tip is the only text column of the table, at index 50, and is read with GetStr rather
    // than GetInt.
    DecColStr("lv_tip", 128);
    for (const char* n : {"lv_talent", "lv_creature_col_base_cnt", "lv_horse_exp", "lv_horse_speed",
                          "lv_exp_pray_rate", "lv_energy_pray_rate"})
        DecColInt(n);
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "lv_skill_learn_id_%d", i);
        DecColInt(name);
    }
    DecColInt("lv_guide_enable");
    DecColInt("lv_status");
}

ILogicCfg* SPlayerLvCreator::Create() { return new (std::nothrow) SPlayerLvCfg(GetPath(), &GetDecleration()); }

// ---- row reader ----

i64 SPlayerLvCfgQueyer::GetLvExp() const {
    // Because Check refuses negative requirements at load, -1 from a loaded table means that the
    // row does not exist.
    if (!IsValid()) return -1;
    u64 low = GetInt(SPLC_EXP_LOW);
    u64 high = GetInt(SPLC_EXP_HIGH);
    // Both halves are widened to 64 bits before the shift, which would otherwise lose the high
    // half. Low 5 and high 2 give 2 x 4294967296 + 5 = 8589934597.
    return static_cast<i64>(low + (high << 32));
}

// The name pattern must be the one SGlobalRegPlayerLvCfg registers under, since it links the
// family's slots to the tables.
u32 SPlayerLvCfgMgr::RegSelf(SCfgNameMap& map) { return m_tables.RegSelf(map, kPlayerLvName, 0); }

SPlayerLvCfg* SPlayerLvCfgMgr::GetLvCfg(i32 profession, i32 series) const {
    return series == 0 ? static_cast<SPlayerLvCfg*>(m_tables.Get(profession)) : nullptr;
}

i32 SGlobalRegPlayerLvCfg(ILogicCfgMgr* mgr) {
    // Both bounds are included, so 0 to 4 makes five tables, the size of SPlayerLvCfgMgr's family.
    // A further profession needs both changed.
    return SRegCfgFamily(mgr, kPlayerLvName, kPlayerLvPath, 0, 4, SCFM_ALWAYS, 1, MakeLvCreator);
}

ICfgSubMgr* SMakeWorldPlayerCfgSubMgr(u32 kind) {
    return kind == SCFGSUB_PLAYERLV ? new (std::nothrow) SPlayerLvCfgMgr : nullptr;
}

// Row r holds level r + 1 without gaps, so the row count is also the highest level.
u32 SGetPlayerMaxLv(i32 profession, i32 series) {
    const SPlayerLvCfgMgr* mgr = LvMgr();
    const SPlayerLvCfg* t = mgr ? mgr->GetLvCfg(profession, series) : nullptr;
    return t ? static_cast<u32>(t->GetRowNum()) : 0;
}

SPlayerLvCfgQueyer SGetPlayerLvCfg(i32 profession, i32 series, i32 level) {
    SPlayerLvCfgQueyer row;
    const SPlayerLvCfgMgr* mgr = LvMgr();
    const SPlayerLvCfg* t = mgr ? mgr->GetLvCfg(profession, series) : nullptr;
    // Level 1 is row 0. Levels below 1 are stopped here, before the subtraction can give a
    // negative row; without a table or with such a level the reader is returned as constructed,
    // not valid.
    if (t && level >= 1) t->GetRowQueryer(row, level - 1);
    return row;
}

