/*
 * Declares the columns of the actor template table, builds the table object and reads single rows
 * from it. The creator's constructor fixes the column order, and the queryer reaches some columns
 * by offset from a first one, so moving or resizing a block must go together with those offsets.
 * After a successful load, Varify turns revive times into frames once per cell. A queryer binds to
 * one row by template id, and its methods compute drop and life values from that row.
 */
#include "world/npc/npc_template_cfg.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "world/npc/npc_cfgs.h"

namespace {

// Declares name_0 .. name_{n-1} (fmt holds one %d).
void Block(STabConfigCreator& c, const char* fmt, int n) {
    char name[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, fmt, i);
        c.DecColInt(name);
    }
}

// Declares name_{a}_{b} for a < na (outer) and b < nb (inner); fmt holds two %d.
void Block2(STabConfigCreator& c, const char* fmt, int na, int nb) {
    char name[64];
    for (int a = 0; a < na; ++a)
        for (int b = 0; b < nb; ++b) {
            std::snprintf(name, sizeof name, fmt, a, b);
            c.DecColInt(name);
        }
}

}  // namespace

// Columns follow each other in the order of these calls. Block and Block2 declare integer columns
// only, so numbered text columns need a loop of their own.
SNpcTemplateSetCreator::SNpcTemplateSetCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("npcta_id");
    DecColInt("npcta_mapid");
    DecColStr("npcta_name", 32);
    DecColInt("npcta_type");
    Block(*this, "npcta_cate_%d", 3);
    DecColInt("npcta_pkmode");
    DecColStr("npcta_headimage", 64);
    for (const char* n : {"npcta_res", "npcta_radius", "npcta_buffid_onrevive", "npcta_buffid_ondeath", "npcta_drop"})
        DecColInt(n);
    Block(*this, "npcta_instance_drop_%d", 3);
    for (const char* n : {"npcta_dlgtime", "npcta_dlgstyle", "npcta_dlgid", "npcta_relaxdlg_timeintv"}) DecColInt(n);
    // No underscore stands before the number here: the names are npcta_relaxdlg_id0 to
    // npcta_relaxdlg_id7.
    Block(*this, "npcta_relaxdlg_id%d", 8);
    for (const char* n : {"npcta_function", "npcta_runspeed", "npcta_attackspeed", "npcta_special_flag",
                          "npcta_ministun_dmg_p", "npcta_ministun_rec_type", "npcta_ministun_rec_param",
                          "npcta_summon_count", "npcta_reviveframe", "npcta_deathlieframe", "npcta_deathmovieid",
                          "npcta_aitype", "npcta_server_aiflags", "npcta_ai_atkattr"})
        DecColInt(n);
    Block(*this, "npcta_ai_param_%d", 40);
    DecColInt("npcta_client_aitype");
    DecColInt("npcta_client_aiflags");
    Block(*this, "npcta_cai_param_%d", 10);
    for (const char* f : {"npcta_killexp_%d", "npcta_life_%d", "npcta_mana_%d", "npcta_ministun_%d",
                          "npcta_ministunresist_%d", "npcta_explode_%d", "npcta_exploderist_%d"})
        Block(*this, f, 16);
    // The outer number changes slowest: all 16 columns of dot0 come first, then the 16 of dot1.
    Block2(*this, "npcta_dot%d_damage_low_%d", 2, 16);
    Block2(*this, "npcta_dot%d_damage_high_%d", 2, 16);
    Block2(*this, "npcta_dot%d_defense_%d", 2, 8);
    DecColStr("npcta_save_uuid", 50);
    DecColInt("npcta_cansave");
    DecColStr("npcta_npc_autopath", 64);
    Block(*this, "npcta_skill_%d", 30);
    for (const char* n : {"npcta_skill_passive", "npcta_barrier", "npcta_barrier_autoflag"}) DecColInt(n);
    Block(*this, "npcta_strength_lmt_%d", 4);
    Block(*this, "npcta_strength_recov_%d", 4);
    for (const char* f : {"npcta_anger_lmt_%d", "npcta_anger_decay_%d", "npcta_threat_decay_%d",
                          "npcta_physical_ministun_resist_%d", "npcta_magical_ministun_resist_%d"})
        Block(*this, f, 16);
    for (const char* f : {"npcta_liferecovery_%d", "npcta_manarecovery_%d", "npcta_ignore_resist_%d",
                          "npcta_dec_dmg_%d", "npcta_phyval_%d", "npcta_magval_%d", "npcta_elemval_%d"})
        Block(*this, f, 12);
    char name[64];
    // Type, subtype and 12 values are kept together for each entry, 14 columns apiece and 56 in
    // all. Separate Block calls would group them by kind and change the order.
    for (int a = 0; a < 4; ++a) {
        std::snprintf(name, sizeof name, "npcta_appendattr_type_%d", a);
        DecColInt(name);
        std::snprintf(name, sizeof name, "npcta_appendattr_subtype_%d", a);
        DecColInt(name);
        for (int v = 0; v < 12; ++v) {
            std::snprintf(name, sizeof name, "npcta_appendattr_val_%d_%d", a, v);
            DecColInt(name);
        }
    }
    Block(*this, "npcta_elembuffid_%d", 5);
    for (const char* n : {"npcta_physical_ministun_recovery", "npcta_magical_ministun_recovery",
                          "npcta_physical_fix_ministun_time", "npcta_magical_fix_ministun_time",
                          "npcta_force_use_figureflag", "npcta_figure_flag", "npcta_taskstep_ef",
                          "npcta_delta_heated_pause", "npcta_force_ministun_type", "npcta_force_ministun_param"})
        DecColInt(n);
    Block(*this, "npcta_healthbar_size_%d", 3);
    DecColInt("npcta_hurtstate_bloodperc");
    DecColInt("npcta_dlg_movie_style");
    for (int i = 0; i < 5; ++i) {
        std::snprintf(name, sizeof name, "npcta_dlg_sound_%d", i);
        DecColStr(name, 64);
    }
    DecColStr("npcta_introduce", 128);
    // 4 x 2 x 9 = 72 columns with the last number running fastest. GetDropAttr computes its
    // offsets from exactly this nesting.
    for (int s = 0; s < 4; ++s)
        for (int o = 0; o < 2; ++o)
            for (int a = 0; a < 9; ++a) {
                std::snprintf(name, sizeof name, "npcta_drop_strategy_%d_%d_%d", s, o, a);
                DecColInt(name);
            }
    Block(*this, "npcta_npc_task_rela_%d", 3);
    DecColInt("npcta_npc_task_rp");
    DecColInt("npcta_npc_task_special_ef");
    DecColStr("npcta_flag_param", 128);
    DecColInt("npcta_flag_param_x");
    DecColInt("npcta_flag_param_y");
    DecColInt("npcta_spawn_flag");
    DecColStr("npcta_flag_click_param", 128);
    DecColInt("npcta_flag_click_param_x");
    DecColInt("npcta_flag_click_param_y");
    DecColStr("npcta_npc_autopath_fix", 128);
}

// Gives null instead of throwing if the memory for the set can't be had.
ILogicCfg* SNpcTemplateSetCreator::Create() { return new (std::nothrow) SNpcTemplateSet(GetPath(), &GetDecleration()); }

// Varify runs only on a table that loaded, and it returns 1, so the result tells whether the base
// reload succeeded.
u32 SNpcTemplateSet::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Varify() : 0; }

u32 SNpcTemplateSet::Varify() {
    for (i32 r = 0; r < GetRowNum(); ++r) {
        // A cell kept from the replaced version is already in frames.
        if (IsCellKept(r, SNTC_REVIVEFRAME)) continue;
        i32 v = static_cast<i32>(GetInt(r, SNTC_REVIVEFRAME));
        // 3000 becomes 60 frames, and 1 to 49 become 0; zero and negative values stay as they are.
        // The cell is overwritten, so a second pass would divide again and make 60 into 1, which
        // the check for kept cells prevents.
        if (v > 0) SetInt(r, SNTC_REVIVEFRAME, v / 50);
    }
    return 1;
}

// Binds to the set that is current at construction; the other constructor takes a given set, which
// may be null.
SNpcTemplateQueryer::SNpcTemplateQueryer(u32 templateId) : m_id(templateId) { Bind(SGetNpcTemplateSet()); }

SNpcTemplateQueryer::SNpcTemplateQueryer(const SNpcTemplateSet* set, u32 templateId) : m_id(templateId) { Bind(set); }

void SNpcTemplateQueryer::Bind(const SNpcTemplateSet* set) {
    // The id is the row number counted from 1, not a search in npcta_id: with 500 rows, id 500
    // reads row 499, while 0 and 501 leave the queryer unbound. Testing for 1 first keeps m_id - 1
    // from wrapping.
    if (set && m_id >= 1 && m_id <= static_cast<u32>(set->GetRowNum())) set->GetRowQueryer(*this, static_cast<i32>(m_id - 1));
}

u32 SNpcTemplateQueryer::GetDropAttr(i32 variant, i32 option, i32 attr) const {
    if (variant < -1 || variant > 2 || option < 0 || option > 1 || attr < 0 || attr >= SNTD_ATTR_COUNT)
        return 0xFFFFFFFFu;
    // Variant -1 is the first group, so variant 1, option 1, attr 2 gives 18 * 2 + 9 + 2 = 47, the
    // column npcta_drop_strategy_2_1_2. An attr of 9 or more would run into the next option;
    // arguments out of range give 0xFFFFFFFF above.
    return GetInt(SNTC_DROP_STRATEGY_0 + 18 * (variant + 1) + 9 * option + attr);
}

i32 SNpcTemplateQueryer::GetLifeBlockAttr(i32 firstCol, i32 variant, i64 lifeLimit) const {
    if (!IsValid()) return 0;
    // Four groups of four coefficients, so firstCol must start a run of 16 columns. A variant
    // outside -1 to 2 falls back to group 0, the same one that -1 uses.
    i32 group = variant >= -1 && variant <= 2 ? variant + 1 : 0;
    i32 base = firstCol + 4 * group;
    i64 p0 = Int(base), p1 = Int(base + 1), p2 = Int(base + 2), p3 = Int(base + 3);
    // Saturating steps: a life limit squared times a coefficient can pass 64 bits.
    auto mul = [](i64 x, i64 y) -> i64 {
        __int128 r = static_cast<__int128>(x) * y;
        return r > INT64_MAX ? INT64_MAX : r < INT64_MIN ? INT64_MIN : static_cast<i64>(r);
    };
    // Computes p0 * (p1 * L * L + p2 * L + p3) / 10000 for life limit L. With L = 100 and
    // coefficients 5000, 1, 2, 3 the inner sum is 10203 and the result 5101, the fraction being
    // cut off. The sum is held in 128 bits because two saturated terms together can pass 64.
    __int128 inner = static_cast<__int128>(mul(mul(p1, lifeLimit), lifeLimit)) + mul(p2, lifeLimit) + p3;
    __int128 v = static_cast<__int128>(p0) * inner / 10000;
    // A negative result becomes 0 and one too large for an i32 becomes 2147483647, so the cast
    // can't change the value.
    return v < 0 ? 0 : v > 2147483647 ? 2147483647 : static_cast<i32>(v);
}
