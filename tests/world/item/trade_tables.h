// The tables of the trade and view tests: two medicine templates, ten player levels with room for 3 pets,
// the riding skill 12 (4 rides), one ride and one pet template ("Turtle", use level 0) with the given pet
// settings. Written into the
// current folder and registered; main thread, from a fixture's BeforeCfgLoad.
#pragma once
#include <string>
#include <vector>

#include "tests/support/item_support.h"
#include "tests/world/pet/creature_fixture.h"
#include "tests/world/pet/ride_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilllevel.h"
#include "world/combat/skilltemplate.h"
#include "world/player/player_cfgs.h"

namespace tradetest {

const SItemTemplateId kPotion = {1, 1, 0, 0};
const SItemTemplateId kElixir = {1, 2, 0, 0};

inline void RegTables(ILogicCfgMgr* mgr, const std::string& petCfg = crttest::CreatureCfgText()) {
    ASSERT_EQ(orvtest::RegItemTemplates(mgr, {{kPotion, 20, "Potion"}, {kElixir, 20, "Elixir"}}), 1);
    crttest::WritePlayerLevels(mgr);
    // Skill 12 rides (action style 4) at level 1, which allows 4 rides.
    std::vector<ridetest::Row> skills(12, ridetest::Row{{"skill_attr_lv", "1"}, {"skill_attr_max_lv", "1"}});
    skills[11]["skill_attr_act_style"] = "4";
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                   "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\r\n"
                                   "0\t0\t0\t0\t0\r\n"));
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilltemplate.txt",
                                   tasktest::TabText(SSkillTemplateSet::m_Creator, skills)));
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skllrtcfg.txt",
                                   tasktest::TabText(SSkillLvRtCfg::m_Creator, {{{"skill_lv_ride", "4"}}})));
    ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilllevel.txt",
                                   tasktest::TabText(SSkillLvInfoSet::m_Creator, {})));
    for (const char* name : {"NpcStatus", "SkillTemplate", "SkillRtCfg", "SkillLevel"})
        ASSERT_EQ(SRegWorldCombatCfg(mgr, name), 1) << name;
    ridetest::WriteRideTables({{{"ride_name", "Pony"}, {"ride_lv", "1"}}}, {}, {}, {}, "[RideComVal]\r\n");
    ridetest::RegRideTables(mgr);
    ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini", ridetest::PlayerCfgText()));
    ASSERT_EQ(SStatusStore::Init(), 1u);
    ASSERT_EQ(SSkillStore::Init(), 1u);
    tasktest::Row turtle = crttest::CreatureRow("Turtle");
    turtle["creature_attr_uselv"] = "0";
    crttest::WriteCreatureTables({turtle}, {100000}, petCfg);
    crttest::RegCreatureTables(mgr);
}

}  // namespace tradetest
