// Ride tables for tests: "ride", "ridefeed", "rideskill", "rideskillgroup", "ridecfg" and "PlayerCfg" written
// from what the test gives under a temporary folder, loaded and bound to the test thread through a world
// configuration list, with a ride store.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "tests/world/task/task_tab_text.h"
#include "world/pet/pet_cfgs.h"
#include "world/pet/ride.h"
#include "world/pet/ride_cfg.h"
#include "world/player/player_cfg.h"

namespace ridetest {

using Row = tasktest::Row;

// Writes the ride tables into the current folder's "settings/npc" and "settings/player".
inline void WriteRideTables(const std::vector<Row>& rides, const std::vector<Row>& feeds,
                            const std::vector<Row>& skills, const std::vector<Row>& groups,
                            const std::string& ridecfg) {
    ASSERT_EQ(system("mkdir -p settings/npc settings/player"), 0);
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/ride.txt", tasktest::TabText(SRideCfg::m_Creator, rides)));
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/ridefeed.txt", tasktest::TabText(SRideFeedCfg::m_Creator, feeds)));
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/rideskill.txt", tasktest::TabText(SRideSkillCfg::m_Creator, skills)));
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/rideskillgroup.txt",
                                   tasktest::TabText(SRideSkillGrpCfg::m_Creator, groups)));
    ASSERT_TRUE(orvtest::WriteFile("settings/npc/ridecfg.ini", ridecfg));
}

// Registers the five ride tables (after WriteRideTables). Main thread, before LoadAll.
inline void RegRideTables(ILogicCfgMgr* mgr) {
    for (const char* name : {"ride", "ridefeed", "rideskill", "rideskillgroup", "ridecfg"})
        ASSERT_EQ(SRegWorldPetCfg(mgr, name), 1) << name;
}

// Colour multipliers 100, 110, ... for colours 0..5 unless the test gives its own player settings.
inline std::string PlayerCfgText(const std::string& extra = "") {
    std::string t = "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_instance_ride_max_strength=100\r\n"
                    "player_ride_dec_val=10\r\n";
    for (int c = 0; c < 6; ++c) {
        t += "player_ride_color_attr_p_" + std::to_string(c) + "=" + std::to_string(100 + 10 * c) + "\r\n";
        t += "player_ride_color_rand_prob_" + std::to_string(c) + "=10\r\n";
        t += "player_ride_color_attr_rev_" + std::to_string(c) + "=0\r\n";
    }
    return t + extra;
}

// The ride tables and player settings of a test, loaded into a world list bound to the calling thread, with a
// ride store. Open writes the files into the current folder.
class RideCfgScope {
public:
    void Open(const std::vector<Row>& rides, const std::vector<Row>& feeds, const std::vector<Row>& skills,
              const std::vector<Row>& groups, const std::string& ridecfg, const std::string& playercfg,
              const std::function<void(ILogicCfgMgr*)>& moreTables = {}) {
        WriteRideTables(rides, feeds, skills, groups, ridecfg);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini", playercfg));
        mgr = SCreateLogicCfgMgr();
        RegRideTables(mgr);
        ASSERT_EQ(SRegPlayerCfg(mgr), 1u);
        if (moreTables) moreTables(mgr);
        orvtest::RegListCfgsLeft(mgr);
        ASSERT_EQ(mgr->LoadAll(), 1u);
        list = std::make_unique<SWorldCfgList>();
        ASSERT_EQ(list->Init(mgr), 1u);
        SBindCfgList(list.get());
        ASSERT_EQ(SRideStore::InitSlots(256), 1u);
    }
    void Close() {
        SBindCfgList(nullptr);
        if (list) list->Unit();
        list.reset();
        if (mgr) {
            mgr->UnloadAll();
            mgr->Release();
        }
        mgr = nullptr;
        SRideStore::Unit();
    }

    ILogicCfgMgr* mgr = nullptr;
    std::unique_ptr<SWorldCfgList> list;
};

// A test with the ride tables of its own rows bound to its thread.
class RideTables : public ::testing::Test {
protected:
    virtual std::vector<Row> Rides() const { return {}; }
    virtual std::vector<Row> Feeds() const { return {}; }
    virtual std::vector<Row> Skills() const { return {}; }
    virtual std::vector<Row> Groups() const { return {}; }
    virtual std::string RideCfg() const { return "[RideComVal]\r\n"; }
    virtual std::string PlayerCfg() const { return PlayerCfgText(); }

    void SetUp() override {
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        cfgs.Open(Rides(), Feeds(), Skills(), Groups(), RideCfg(), PlayerCfg());
    }
    void TearDown() override {
        cfgs.Close();
        ASSERT_EQ(chdir("/"), 0);
    }

    orvtest::TempDir dir;
    RideCfgScope cfgs;
};

}  // namespace ridetest
