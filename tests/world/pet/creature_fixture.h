// Pet tables for tests: "creature", "creaturelv" and "CreatureCfg" written from what the test gives into the
// current folder's "settings/npc" and registered with a configuration manager.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/server_interface_imp.h"
#include "tests/support/test_support.h"
#include "tests/world/task/task_tab_text.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_template_cfg.h"
#include "world/pet/pet_cfgs.h"
#include "world/item/item.h"
#include "world/pet/pet_stores.h"
#include "world/player/player_cfgs.h"

namespace crttest {

using Row = tasktest::Row;

// Writes the three pet tables (levels: row k - 1 fills level k with exps[k - 1]). Main thread.
inline void WriteCreatureTables(const std::vector<Row>& templates, const std::vector<int>& exps,
                                const std::string& cfg) {
    ASSERT_EQ(system("mkdir -p settings/npc"), 0);
    std::vector<Row> lv;
    for (size_t k = 0; k < exps.size(); ++k)
        lv.push_back({{"create_lv", std::to_string(k + 1)}, {"create_exp_low", std::to_string(exps[k])}});
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/creature.txt", tasktest::TabText(SCreatureTemplateSet::m_Creator, templates)));
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/creaturelv.txt", tasktest::TabText(SCreatureLvUpSet::m_Creator, lv)));
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/creaturecfg.ini", cfg));
}

// Registers them (after WriteCreatureTables). Main thread, before LoadAll.
inline void RegCreatureTables(ILogicCfgMgr* mgr) {
    for (const char* name : {"creature", "creaturelv", "CreatureCfg"})
        ASSERT_EQ(SRegWorldPetCfg(mgr, name), 1) << name;
}

// A template named name: every roll has one sure candidate (fit 10, base 80 %, growth 30, body 500) and each
// base attribute is 100 with fit coefficient 10.
inline Row CreatureRow(const std::string& name) {
    Row r = {{"creature_attr_name", name}, {"creature_attr_base_npc_id", "500"}, {"creature_attr_uselv", "3"},
             {"creature_attr_passive_skill_p", "100"}, {"creature_attr_guard_type", "1"}};
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        r["creature_attr_lifetime_" + n] = "100";
        r["creature_attr_base_randp_" + n] = i == 0 ? "80" : "50";
        r["creature_attr_base_randp_" + n + "_range"] = "1000";
        r["creature_attr_hold_" + n] = "30";
        r["creature_attr_hold_" + n + "_range"] = "1000";
        r["creature_attr_base_fitp_" + n] = "10";
        r["creature_attr_base_fitp_" + n + "_range"] = "1000";
    }
    for (int i = 0; i < 6; ++i) {
        r["creature_attr_base_attr_" + std::to_string(i)] = "100";
        r["creature_attr_fit_attr_" + std::to_string(i)] = "10";
    }
    return r;
}

// Settings with every formula key present: fitparam 2, factors 1, constants 0, maximum fit 10.
inline std::string CreatureCfgText(const std::string& extra = "") {
    std::string t = "[CreatureCommonVar]\r\nfitparam=2\r\ngainpram=10000\r\nexpparam=10\r\nmax_genius=5\r\n"
                    "max_loyal=100\r\nmax_fit=10\r\nmax_lifetime=1000\r\nunbind_cnt_lmt=1\r\n" + extra +
                    "[CreatureFitProb]\r\n";
    for (int i = 0; i < 6; ++i) t += "attr" + std::to_string(i) + "=1\r\n";
    t += "[Creaturegrew]\r\n";
    for (int i = 0; i < 6; ++i) t += "attr" + std::to_string(i) + "=1\r\n";
    t += "[CreatureFitConst]\r\n";
    for (int i = 0; i < 6; ++i) t += "fit_const" + std::to_string(i) + "=0\r\n";
    t += "[CreatureFitFaild]\r\nlevel_range0=3\r\nlevel_range1=6\r\nlevel_range2=9\r\nlevel_range3=12\r\n"
         "degrade_lv0=0\r\ndegrade_lv1=2\r\ndegrade_lv2=5\r\ndegrade_lv3=8\r\n";
    return t;
}

// The item pool (256 blocks) and the pet and ride stores of a world test with pets. Main thread, before the
// world starts; CloseStores after it stopped.
inline void OpenStores(u32 creatures, u32 rides) {
    ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
    g_Items.blocks = 256;
    if (creatures) {
        ASSERT_EQ(SCreatureStore::InitSlots(creatures), 1u);
    }
    if (rides) {
        ASSERT_EQ(SRideStore::InitSlots(rides), 1u);
    }
}

inline void CloseStores() {
    g_Items.alloc.Clear();
    g_Items.blocks = 0;
    SCreatureStore::Unit();
    SRideStore::Unit();
}

// Ten player levels, each with room for petRoom pets, for every profession, registered. Main thread, before
// LoadAll.
inline void WritePlayerLevels(ILogicCfgMgr* mgr, int petRoom = 3) {
    SPlayerLvCreator lv;
    const auto& cols = lv.GetDecleration().cols;
    std::string text, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
        text += (i ? "\t" : "") + cols[i].name;
        marks += i ? "\t1" : "1";
    }
    text += "\r\n" + marks + "\r\n";
    for (int l = 1; l <= 10; ++l) {
        for (size_t i = 0; i < cols.size(); ++i)
            text += (i ? "\t" : "") + (cols[i].name == "lv_creature_col_base_cnt" ? std::to_string(petRoom) : std::string("0"));
        text += "\r\n";
    }
    ASSERT_EQ(system("mkdir -p settings/player/playerlv settings/skill"), 0);
    for (int p = 0; p < 5; ++p)
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playerlv/levelup_" + std::to_string(p) + "_0.txt", text));
    ASSERT_EQ(SGlobalRegPlayerLvCfg(mgr), 1);
}

}  // namespace crttest
