// Map scripts with a player on the map: chunks run with the map as "Me", a script's shown timer reaches the
// client, and the trap hooks fire as the avatar walks into and out of a trap.
#include "tests/support/client_call_support.h"
#include "tests/world/player/world_fixture.h"
#include "script/scriptenv.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"

namespace {

using namespace wptest;

class MapScripts : public WorldPlayers {
protected:
    // Maps 41 and 43 with a sphere trap of range 100 at (1000, 1000, 0), named "gate", 43 with the cave
    // director (actor template 16); map 42 without traps.
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr,
                         {{41, {{"map_type", 0}}},
                          {42, {{"map_type", 0}}},
                          {43, {{"map_type", 0}, {"map_instance_director_npc_id", 16}}}},
                         {});
        ASSERT_EQ(system("mkdir -p settings/map/trap"), 0);
        for (const char* t : {"41", "43"})
            ASSERT_TRUE(orvtest::WriteFile(
                std::string("settings/map/trap/") + t + ".txt",
                "map_trap_id\tmap_trap_shape\tmap_trap_x\tmap_trap_y\tmap_trap_z\tmap_trap_dir\tmap_trap_pitch\t"
                "map_trap_rol\tmap_trap_traprange\tmap_trap_name\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
                "1\t0\t1000\t1000\t0\t0\t0\t0\t100\tgate\r\n"));
        static SMapTrapCfgCreator traps("./settings/map/trap/41.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("MTrap_41", &traps, 1), 1u);
        static SMapTrapCfgCreator directed("./settings/map/trap/43.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("MTrap_43", &directed, 1), 1u);
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        EndTestMapTables();
    }
};

TEST_F(MapScripts, ChunksTimersAndTrapHooksReachScriptsAndClient) {
    const i32 idx = MakeMap(41);
    SPlayer* p = Enter(68, "Tam", 0, 41, 1000, 500);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SMap* m = SGetMap(idx);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(p->GetMap(), m);
        // "Me" is the map during the chunk and nil after it; the hooks record into MapEvent.
        EXPECT_EQ(m->ExcScript("assert(Me:GetTemplateID() == 41) MapEvent.seen = {}"
                               " function MapEvent.OnPlayerTrap(t, map, pl, name, row)"
                               "   table.insert(MapEvent.seen, 'in ' .. name .. ' ' .. row .. ' ' .. pl:GetName()) end"
                               " function MapEvent.OnPlayerUnTrap(t, map, pl, name, row)"
                               "   table.insert(MapEvent.seen, 'out ' .. name .. ' ' .. row) end"
                               " Me:RestartTimer('wave', 60000, 1, 3)"),
                  1u);
        EXPECT_EQ(SGetScriptEnv()->DoString("assert(Me == nil)"), 1u);
        EXPECT_EQ(m->ExcScript("assert(MapEvent.seen ~= nil)"), 1u);
        EXPECT_EQ(m->ExcScript(""), 0u);
        EXPECT_NE(m->FindTimer("wave"), nullptr);
        SNpc* avatar = p->GetNpc();
        // 1099 is inside the range, 1100 not.
        avatar->MoveTo(SLogicVector(1000, 1100, 0), 1, 0);
        avatar->MoveTo(SLogicVector(1000, 1099, 0), 1, 0);
        EXPECT_EQ(avatar->GetTrapId(), 1u);
        avatar->MoveTo(SLogicVector(1000, 1050, 0), 1, 0);
        avatar->MoveTo(SLogicVector(1000, 500, 0), 1, 0);
        EXPECT_EQ(avatar->GetTrapId(), 0u);
        EXPECT_EQ(m->ExcScript("assert(#MapEvent.seen == 2)"
                               " assert(MapEvent.seen[1] == 'in gate 1 Tam', MapEvent.seen[1])"
                               " assert(MapEvent.seen[2] == 'out gate 1')"
                               " assert(Me:GetTimerLeft('wave') > 50000)"),
                  1u);
    });
    FlushClients();
    EXPECT_TRUE(conns[0].Got(orvtest::ClientCallBytes("AddMT")));
}

// The map's director hears a player's avatar and any other actor step into and out of a named trap.
TEST_F(MapScripts, TheDirectorHearsActorsStepIntoAndOutOfATrap) {
    const i32 idx = MakeMap(43);
    SPlayer* p = Enter(70, "Dov", 0, 43, 1000, 500);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SMap* m = SGetMap(idx);
        ASSERT_EQ(p->GetMap(), m);
        if (!m->GetDirector()) m->InitDirector();
        ASSERT_NE(m->GetDirector(), nullptr);
        m->ChgDirectorAI(5);
        ASSERT_EQ(SGetScriptEnv()->DoString(
                      "rawset(_G, 'heard', '') local function note(w) return function(t, n, who, trap, row)"
                      " heard = heard .. w .. ':' .. who:GetName() .. ':' .. trap .. ':' .. row .. ' ' end end"
                      " rawset(_G, 'NpcAi', {OnPlayerEnterTrap = note('pin'), OnPlayerLeaveTrap = note('pout'),"
                      " OnNpcEnterTrap = note('nin'), OnNpcLeaveTrap = note('nout')})"),
                  1u);
        SNpc* avatar = p->GetNpc();
        avatar->MoveTo(SLogicVector(1000, 1050, 0), 1, 0);
        avatar->MoveTo(SLogicVector(1000, 500, 0), 1, 0);
        SNpc* boar = SNpcStore::GetNpc(SNpcStore::Create(1, -1));
        ASSERT_NE(boar, nullptr);
        ASSERT_EQ(SGetNpcSet()->Add(boar->GetIndex(), idx, SLogicVector(1000, 500, 0)), 1u);
        // A monster steps into traps only by its special flag: the map runs the trap for it straight.
        m->DoTrap(boar->GetIndex(), 1);
        m->UnDoTrap(boar->GetIndex(), 1);
        const std::string b = boar->GetName();
        EXPECT_EQ(SGetScriptEnv()->DoString(
                      ("assert(heard == 'pin:Dov:gate:1 pout:Dov:gate:1 nin:" + b + ":gate:1 nout:" + b +
                       ":gate:1 ', heard)")
                          .c_str()),
                  1u);
    });
}

// Arriving on a trap enters it at once, before the map's entry hook; a trap hook that sends the player on ends
// the entry there, with its trace.
TEST_F(MapScripts, ArrivingOnATrapEntersItAndAHookThatSendsThePlayerOnEndsTheEntry) {
    const i32 gate = MakeMap(41);
    const i32 field = MakeMap(42);
    SPlayer* p = Enter(69, "Ari", 0, 42, 1000, 500);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_EQ(SGetMap(gate)->ExcScript("MapEvent.seen = {}"
                                           " function MapEvent.OnPlayerTrap(t, map, pl, name, row)"
                                           "   table.insert(MapEvent.seen, name)"
                                           "   if MapEvent.away then pl:ChangeMap(42, 600, 600) end end"
                                           " function MapEvent.OnPlayerEnter(t, map, pl)"
                                           "   if t == 41 then table.insert(MapEvent.seen, 'enter') end end"),
                  1u);
        p->CMapReady();
        p->ChangeMap(41, 1000, 1000, 0, 0, 0);
        ASSERT_EQ(p->GetMap(), SGetMap(gate));
        EXPECT_EQ(p->GetNpc()->GetTrapId(), 1u);
        p->CMapReady();
        p->ChangeMap(42, 500, 500, 0, 0, 0);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), 42u);
        EXPECT_EQ(p->GetNpc()->GetTrapId(), 0u);
        // Placed there straight (a running map change would hold the hook's change back).
        EXPECT_EQ(SGetScriptEnv()->DoString("MapEvent.away = true"), 1u);
        SGetMap(field)->RemovePlayer(p);
        EXPECT_EQ(SGetMap(gate)->AddPlayer(p, SLogicVector(1000, 1000, 0)), 1u);
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 42u);
        EXPECT_EQ(p->GetNpc()->GetX(), 600);
        EXPECT_EQ(SGetScriptEnv()->DoString("local s = table.concat(MapEvent.seen, ' ')"
                                            " assert(s == 'gate enter gate', s)"),
                  1u);
        EXPECT_EQ(SGetMap(gate)->GetPlayerCount(), 0u);
    });
    Pass();
    EXPECT_TRUE(Sent("GM:SendLog(15,OnPosChged,3)"));
}

}  // namespace
