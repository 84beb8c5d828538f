/*
 * Serves the level-up tables of the professions, one text file per profession, in which row n - 1
 * describes level n. SGlobalRegPlayerLvCfg gives the creators their paths and registers them by
 * name; a SPlayerLvCfgMgr then acquires readers under the same names and becomes the current
 * manager of its thread. SGetPlayerLvCfg and SGetPlayerMaxLv go through that thread-local pointer,
 * so on a thread where Init has not run they answer with an unfilled row reader and 0.
 */
#include "world/player/player_lvcfg.h"

#include <cstdio>
#include <new>

namespace {

thread_local SPlayerLvCfgMgr* t_mgr = nullptr;

SPlayerLvCreator g_Creators[SPT_PROF_COUNT];

// Registration and acquiring both build their key here, so the two sides cannot drift apart.
// Profession 2 of series 0 becomes "PlayerLv20".
void Name(char (&out)[16], i32 prof, i32 series) { std::snprintf(out, sizeof out, "PlayerLv%d%d", prof, series); }

}  // namespace

// ---- table ----

u32 SPlayerLvCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) && Check() ? 1 : 0; }

// A single bad row refuses the whole table, and Reload fails with it. High 0 with low -1 is
// refused; high 1 with low -1 passes, because low is then just the lower half of a larger number.
u32 SPlayerLvCfg::Check() const {
    for (i32 r = 0; r < GetRowNum(); ++r) {
        i32 low = static_cast<i32>(GetInt(r, SPLC_EXP_LOW));
        i32 high = static_cast<i32>(GetInt(r, SPLC_EXP_HIGH));
        if (high < 0 || (high == 0 && low < 0)) return 0;
    }
    return 1;
}

SPlayerLvCreator::SPlayerLvCreator() : STabConfigCreator("") {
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
    // Each format runs through 0 to 4 before the next one starts, so the fifteen columns are
    // declared grouped by format, not by element.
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

void SPlayerLvCreator::Init(SProfessionType prof, SRoleSkillSeries series) {
    char path[96];
    std::snprintf(path, sizeof path, "./settings/player/playerlv/levelup_%d_%d.txt", static_cast<int>(prof),
                  static_cast<int>(series));
    m_path = path;
}

// Without memory this yields null instead of throwing.
ILogicCfg* SPlayerLvCreator::Create() { return new (std::nothrow) SPlayerLvCfg(GetPath(), &GetDecleration()); }

// ---- row reader ----

i64 SPlayerLvCfgQueyer::GetLvExp() const {
    if (!IsValid()) return -1;
    u64 low = GetInt(SPLC_EXP_LOW);
    u64 high = GetInt(SPLC_EXP_HIGH);
    // High counts units of 4294967296: low 5 with high 1 gives 4294967301. An invalid row gives
    // -1, which no table accepted by Check can hold.
    return static_cast<i64>(low + (high << 32));
}

// ---- per-core readers ----

u32 SPlayerLvCfgMgr::Init(ILogicCfgMgr* mgr) {
    // Releases the readers of an earlier Init first, so a repeated call does not leak references.
    Unit();
    if (!mgr) return 0;
    u32 ok = 1;
    for (i32 p = 0; p < SPT_PROF_COUNT; ++p) {
        char name[16];
        Name(name, p, SRSS_SERIES0);
        m_readers[p] = mgr->AquireCfgReader(name);
        if (!m_readers[p]) ok = 0;
    }
    // Set even when a reader is missing, so the professions that did load stay usable; ok still
    // reports the gap.
    t_mgr = this;
    return ok;
}

u32 SPlayerLvCfgMgr::RegSelf(ILogicCfgMgr* mgr, std::map<std::string, ILogicCfgReader*>& readers) {
    u32 ok = Init(mgr);
    for (i32 p = 0; p < SPT_PROF_COUNT; ++p) {
        if (!m_readers[p]) continue;
        char name[16];
        Name(name, p, SRSS_SERIES0);
        // The map gets a reference of its own, because Unit releases the one this manager holds.
        m_readers[p]->AddRef();
        readers[name] = m_readers[p];
    }
    return ok;
}

void SPlayerLvCfgMgr::Unit() {
    // Another manager may have taken the thread's slot since; its pointer must survive this one's
    // end.
    if (t_mgr == this) t_mgr = nullptr;
    for (ILogicCfgReader*& r : m_readers) {
        if (r) r->Release();
        r = nullptr;
    }
}

void SPlayerLvCfgMgr::DoUpdate() {
    for (ILogicCfgReader* r : m_readers)
        if (r && r->CheckUpdate()) r->DoUpdate();
}

SPlayerLvCfg* SPlayerLvCfgMgr::GetLvCfg(SProfessionType prof, SRoleSkillSeries series) const {
    // The range test must come before m_readers is indexed. Series other than 0 have no readers.
    if (prof < 0 || prof >= SPT_PROF_COUNT || series != SRSS_SERIES0 || !m_readers[prof]) return nullptr;
    return static_cast<SPlayerLvCfg*>(m_readers[prof]->GetCfg());
}

u32 SGlobalRegPlayerLvCfg(ILogicCfgMgr* mgr) {
    if (!mgr) return 0;
    for (i32 p = 0; p < SPT_PROF_COUNT; ++p) {
        g_Creators[p].Init(static_cast<SProfessionType>(p), SRSS_SERIES0);
        char name[16];
        Name(name, p, SRSS_SERIES0);
        if (!mgr->RegCfg(name, &g_Creators[p], 1)) return 0;
    }
    return 1;
}

SPlayerLvCfgQueyer SGetPlayerLvCfg(SProfessionType prof, SRoleSkillSeries series, int level) {
    SPlayerLvCfgQueyer q;
    SPlayerLvCfg* cfg = t_mgr ? t_mgr->GetLvCfg(prof, series) : nullptr;
    // Level 1 is row 0, so levels below 1 are stopped before they turn into a negative row.
    if (cfg && level >= 1) cfg->GetRowQueryer(q, level - 1);
    return q;
}

i32 SGetPlayerMaxLv(SProfessionType prof, SRoleSkillSeries series) {
    SPlayerLvCfg* cfg = t_mgr ? t_mgr->GetLvCfg(prof, series) : nullptr;
    // Rows start at level 1 without gaps, so 80 rows mean a top level of 80.
    return cfg ? cfg->GetRowNum() : 0;
}
