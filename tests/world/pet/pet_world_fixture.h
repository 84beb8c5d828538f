// A running world for pet and ride tests against the real database: the item pool and the pet and ride stores
// opened around it, map 7 (one revive point) in its tables, the map, player and item sub-managers installed
// while the tables load, and the ride skill tables the pets and rides learn from.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/item_support.h"
#include "tests/world/pet/creature_fixture.h"
#include "tests/world/pet/ride_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "tests/world/task/task_tab_text.h"
#include "world/combat/combat_stores.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilllevel.h"
#include "world/combat/skilltemplate.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_modules.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"

namespace crttest {

// The map's sub-managers first, then the player's and the items'.
inline ICfgSubMgr* PetWorldSubMgrs(u32 kind) {
    if (ICfgSubMgr* m = SMakeWorldMapCfgSubMgr(kind)) return m;
    return orvtest::PlayerAndItemSubMgr(kind);
}

// The stores hold creatures pets and rides rides (0: that store stays closed).
class PetWorldDb : public wptest::WorldPlayers {
protected:
    PetWorldDb(u32 creatures, u32 rides) : m_creatures(creatures), m_rides(rides) {}
    void SetUp() override {
        OpenStores(m_creatures, m_rides);
        wptest::WorldPlayers::SetUp();
        SSetCfgSubMgrFactory(nullptr);
    }
    void TearDown() override {
        wptest::WorldPlayers::TearDown();
        SSetCfgSubMgrFactory(nullptr);
        CloseStores();
    }
    void BeforeCfgLoad() override {
        wptest::RegTestMapTables(g_CfgMgr, {}, {{7, {SLogicVector(300, 400, 0)}}});
        SSetCfgSubMgrFactory(PetWorldSubMgrs);
    }
    // Map 7 made on the world, in map. From SetUp, after PetWorldDb::SetUp.
    void MakeMap7() {
        OnWorld([&] { map = SMapPool::GetMap(SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0)); });
        ASSERT_NE(map, nullptr);
    }
    SMap* map = nullptr;
    // The client script calls slot got, those beginning with prefix.
    std::vector<std::string> Calls(int slot, const std::string& prefix) {
        FlushClients();
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    // A role at (1000, 1000) of map 7, in the game. It enters as a new one (a run before this one in the same
    // database left its pets, rides and slot extensions in its saved parts) unless keep: then with what it
    // saved last.
    SPlayer* EnterOnMap7(u32 id, const char* name, int slot, bool keep = false) {
        if (!keep) {
            EXPECT_TRUE(ForgetRoleData(name));
        }
        Enter(id, name, slot, 7, 1000, 1000);
        return InGame(id);
    }

private:
    u32 m_creatures, m_rides;
};

// The combat tables a ride skill needs, registered, and the status and skill stores made.
inline void RegRideSkillCfgs() {
    for (const char* name : {"NpcStatus", "SkillTemplate", "SkillRtCfg", "SkillLevel"})
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, name), 1) << name;
    ASSERT_EQ(SStatusStore::Init(), 1u);
    ASSERT_EQ(SSkillStore::Init(), 1u);
}

// The status rows (status.txt after its two head lines), skills 1..skills.size() with skill 12 riding (action
// style 4) at level 1, which allows rideRoom rides; registered and their stores made. From BeforeCfgLoad.
inline void WriteRideSkills(const std::string& statusRows, std::vector<ridetest::Row> skills, int rideRoom) {
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                   "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\r\n"
                                   "0\t0\t0\t0\t0\r\n" + statusRows));
    ASSERT_GE(skills.size(), 12u);
    skills[11]["skill_attr_act_style"] = "4";
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilltemplate.txt",
                                   tasktest::TabText(SSkillTemplateSet::m_Creator, skills)));
    ASSERT_TRUE(orvtest::WriteFile(
        "settings/skill/skllrtcfg.txt",
        tasktest::TabText(SSkillLvRtCfg::m_Creator, {{{"skill_lv_ride", std::to_string(rideRoom)}}})));
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilllevel.txt", tasktest::TabText(SSkillLvInfoSet::m_Creator, {})));
    RegRideSkillCfgs();
}

// Twelve skills at level 1 of at most level 1.
inline std::vector<ridetest::Row> PlainSkills() {
    return std::vector<ridetest::Row>(12, ridetest::Row{{"skill_attr_lv", "1"}, {"skill_attr_max_lv", "1"}});
}

}  // namespace crttest
