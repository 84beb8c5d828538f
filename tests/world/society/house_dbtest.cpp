// Houses on a world: the league map's stored houses placed at their plots and taken off with their owner, the
// house granted at its level, and the upgrade, cool-down and rename requests on the house actor in sight.
#include <cstring>
#include <string>
#include <vector>

#include "center/society/center_leaguemgr.h"
#include "script/scriptenv.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/rows_result.h"
#include "tests/world/player/world_fixture.h"
#include "tests/world/society/house_tables.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/map/map.h"
#include "world/player/player.h"
#include "world/society/league_map_arranger.h"
#include "world/society/leaguemgr.h"
#include "world/society/playerhouse.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"

namespace {

using wptest::WorldPlayers;

// The spawn table is written to 146.txt and registered as MSpawn_146 further down, so a change of
// this number must be carried into both of those names.
constexpr u32 kLeagueMap = 146;

// The house clock of these tests. It moves only when a test adds to it, so two requests made
// without a change in between fall on the same millisecond.
u32 g_ms = 100000;
u32 Ms() { return g_ms; }

// Offered to the base fixture through g_ExtraWorldModule. Slots other than the league and the mail
// agent get null, so no other society module comes from here.
IWorldLogicModule* LeagueModules(u32 slot) {
    return slot == SWM_LEAGUE || slot == SWM_MAILAGENT ? SMakeWorldSocietyWorldModule(slot) : nullptr;
}

// A spawn row of group name at (x, y) that spawns nothing itself.
std::string SpawnRow(const char* name, u32 obj, i32 x, i32 y) {
    // The fields follow the sixteen columns of the header row written in BeforeCfgLoad, the name
    // being the last. A column added there must be added here at the same position.
    return "0\t0\t" + std::to_string(obj) + "\t1\t" + std::to_string(x) + "\t" + std::to_string(y) +
           "\t0\t90\t0\t0\t0\t0\t-1\t-1\t0\t" + name + "\r\n";
}

// Runs a center league manager inside the test beside the world of the base fixture. The two are
// not connected: the recording port keeps what the center sends, and the test carries the chosen
// messages over with LastOf and ToWorld.
class Houses : public WorldPlayers {
protected:
    // The module hook and the clock are set before the base set-up, so whatever that starts
    // already finds them. The clock value is reset as well, because it is a global that an earlier
    // test may have moved.
    void SetUp() override {
        wptest::g_ExtraWorldModule = LeagueModules;
        g_ms = 100000;
        SPlayerHouse::SetClock(Ms);
        WorldPlayers::SetUp();
        // An ASSERT that fails in the base set-up only returns from that function, so without this
        // check the league set-up would go on over a half-built world.
        if (HasFatalFailure()) return;
        SCLeagueObj::SetPort(&port);
        ASSERT_EQ(centerLeagues.InitPool(4), 1u);
    }
    // The leagues are released while the port is still set, and the port is then cleared because
    // it points at a member of this fixture. The clock and the module hook stay in place until the
    // base has shut down.
    void TearDown() override {
        centerLeagues.Unit();
        SCLeagueObj::SetPort(nullptr);
        WorldPlayers::TearDown();
        wptest::EndTestMapTables();
        SPlayerHouse::SetClock(nullptr);
        wptest::g_ExtraWorldModule = nullptr;
    }
    // Writes each settings file before registering the table that reads it. Paths are relative to
    // the working directory of the test.
    void BeforeCfgLoad() override {
        // A client gate that reaches the content-only cool-down clearing.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.ClearCD(p) p:GetHouse():ClearLvUpCD() C2SGate.cleared = 1 end\n"));
        // The gain level of 3 is what the grant test relies on: level 2 grants nothing, level 3
        // grants the house.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_open_max_level=100\r\n"
                                       "player_cfg_house_gain_lv=3\r\n"));
        ASSERT_EQ(system("mkdir -p settings/task"), 0);
        // house_cooldown0=0 is the zero cool-down that the upgrade test expects to last 1000 ms.
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/leaguecfg.ini",
            "[LeagueCommonVar]\r\nleague_create_lv=1\r\nleague_use_lv=1\r\n"
            "[LeagueHouse]\r\nhouse_cooldown0=0\r\nhouse_cooldown1=0\r\nplantland_cooldown0=1\r\n"
            "plantland_cooldown1=1\r\noutput_cooldown0=5\r\noutput_cooldown1=7\r\nplant_cooldown0=0\r\n"
            "plant_cooldown1=0\r\n"));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "LeagueCfg"), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/houselv.txt", housetest::HouseLvText()));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "houselv"), 1);
        // The house name row formats the role name; the signature row is plain.
        std::string strings = "STRING\tAudioId\r\n0\t0\r\n";
        // The rows carry no id column, so a text is found by its position and the blank rows up to
        // 2463 are needed. For the role Hgrant, row 2463 gives the house name Hgrant's House.
        for (u32 id = 1; id <= 2470; ++id)
            strings += std::string(id == 2463 ? "%s's House" : id == 2464 ? "Welcome in" : "") + "\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/stringres.txt", strings));
        // The config manager is handed the address of this creator, so it is static and outlives
        // this function. It is built once and registered again by each later test.
        static SStringResCreator res("./settings/stringres.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("StringRes", &res, 1), 1u);
        // Templates up to 661 beside the sample's: 659 the savable house, 660 a savable plant, 661 the licence.
        std::string npcs = orvtest::ReadFile("settings/npc/npctemplate.txt");
        const std::string head = npcs.substr(0, npcs.find('\r'));
        std::vector<std::string> cols;
        // The <= keeps an empty last column. For a head of a, tab, b (size 3) the cuts start at 0
        // and 2; the second finds no tab, is cut at 3, and at becomes 4, which ends the loop.
        for (size_t at = 0; at <= head.size();) {
            const size_t tab = std::min(head.find('\t', at), head.size());
            cols.push_back(head.substr(at, tab - at));
            at = tab + 1;
        }
        // Counts line ends, so the sample's last row must end in one; otherwise the count is one
        // short and the first added row is glued to that last row.
        size_t rows = 0;
        for (size_t at = npcs.find("\r\n"); at != std::string::npos; at = npcs.find("\r\n", at + 2)) ++rows;
        // The header and the marks line are no templates.
        for (u32 id = static_cast<u32>(rows - 2 + 1); id <= 661; ++id) {
            std::string row;
            // Values are chosen by column name and not by position, so the rows still fit when the
            // sample's columns are reordered or extended. A column not named here gets 0.
            for (size_t c = 0; c < cols.size(); ++c) {
                std::string v = "0";
                if (cols[c] == "npcta_id") v = std::to_string(id);
                else if (cols[c] == "npcta_name") v = id == 659 ? "House" : id == 660 ? "Plant" : id == 661 ? "Licence" : "Filler";
                else if (cols[c] == "npcta_type") v = "1";
                else if (cols[c] == "npcta_cansave") v = id == 659 || id == 660 ? "1" : "0";
                else if (cols[c].rfind("npcta_life_", 0) == 0) v = "100";
                row += (c ? "\t" : "") + v;
            }
            npcs += row + "\r\n";
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/npctemplate.txt", npcs));
        // The upgrade cool-down is a status on the house actor, so its template must be registered
        // for the upgrade test to find it there.
        wptest::RegTestStatusTable(g_CfgMgr, {{SPlayerHouse::kLvUpCdStatus, {60000, 0, 1, 0}}});
        wptest::RegTestMapTables(g_CfgMgr, {{kLeagueMap, {{"map_type", 4}}}},
                                 {{kLeagueMap, {SLogicVector(100, 100, 0)}}});
        // Plots 1, 12 and 13 (the test places their licences); no group l7.
        std::string spawn = "map_spawn_id\tmap_spawn_objtype\tmap_spawn_objid\tmap_spawn_lv\tmap_spawn_x\tmap_spawn_y\t"
                            "map_spawn_z\tmap_spawn_dir\tmap_spawn_rol\tmap_spawn_pitch\tmap_spawn_range\t"
                            "map_spawn_count\tmap_spawn_instance_lv_limit\tmap_spawn_instance_lv_limit_max\t"
                            "map_spawn_lvoffset\tmap_spawn_name\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
        // The plots lie at least 9000 apart on each axis, more than the 4096 reach of a licence
        // search, so a licence beside one plot is not picked up from another.
        spawn += SpawnRow("l1", 659, 1000, 1000) + SpawnRow("l12", 659, 10000, 10000) + SpawnRow("l13", 659, 20000, 20000);
        ASSERT_EQ(system("mkdir -p settings/map/spawn"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/spawn/146.txt", spawn));
        static SMapSpawnCfgCreator spawnCreator("./settings/map/spawn/146.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("MSpawn_146", &spawnCreator, 1), 1u);
    }

    // A league registered on the center, loaded and fully synced on this world.
    void SyncedLeague(const char* id, const char* name) {
        // The league goes to the world in two steps: the message recorded when it is registered
        // (sub 0), then the one recorded after its database answer (sub 2). Each is delivered
        // before the center moves on.
        SCLeagueObj* l = centerLeagues.RequireLeague(SLUUID(id), name, 1, 5, 0, nullptr, 0);
        ASSERT_NE(l, nullptr);
        centerLeagues.RegisterLeague(SLUUID(id), l);
        ToWorld(LastOf(0));
        lgtest::SLoadRow row;
        row.Set(0, id).Set(1, name).Set(2, 1).Set(3, 1).Set(12, 0).Set(23, -1);
        // The load answer is made up from the row above and handed in directly, so no league row
        // has to exist in the database.
        centerLeagues.ProcessDbRet(row.Result(lgtest::LoadCtx(id)));
        ToWorld(LastOf(2));
    }
    // Returns the newest recorded message of that sub, or an empty string when there is none.
    // ToWorld would push that empty string as a pack of length 0.
    std::string LastOf(u8 sub) {
        auto all = port.OfSub(sub);
        return all.empty() ? std::string() : all.back().bytes;
    }
    // Runs a pass after the push so that the world can handle the message before the caller goes
    // on. A failed ASSERT here leaves only this helper; the calling test continues.
    void ToWorld(const std::string& m) {
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(m.data()), static_cast<u32>(m.size())));
        Pass();
    }
    // The live actor of that name on the world, or null.
    SNpc* Named(const char* name) {
        // The pointer is fetched on the world but returned outside it, so the tests only compare
        // it with null. To read the actor they look it up again inside OnWorld.
        SNpc* n = nullptr;
        OnWorld([&] { n = SGetNpcSet()->FindNpcByName(name); });
        return n;
    }
    // An actor of that template placed on the map in that spawn group, with that master; its pool index.
    i32 Owned(i32 map, u32 tpl, const char* group, const char* master, i32 x, i32 y) {
        // Returns the index and not a pointer, so that a test can look the actor up again after
        // passes in which it may have gone.
        const i32 idx = PlaceNpc(map, x, y, tpl);
        OnWorld([&] {
            SNpc* n = SNpcStore::GetNpc(idx);
            n->SetSpawnGroup(group);
            n->SetMasterUUIDStr(master);
        });
        return idx;
    }
    // Declared before the league manager, so it is destroyed after it.
    lgtest::SRecordingPort port;
    SCLeagueMgr centerLeagues;
};

// Two of the three stored houses must stay away, each for its own reason: one plot has no spawn
// group on this map, the other owner belongs to a different league.
TEST_F(Houses, TheLeagueMapPlacesEachMembersHouseAtItsPlotAndUnloadingAnOwnerTakesOnlyHisActors) {
    // Rows outlive a test run, so leftovers are deleted by the prefix that all uuids of this test
    // share.
    ASSERT_TRUE(Sql("DELETE FROM saved_npc WHERE uuid LIKE 'hsm-%' OR master_uuid LIKE 'hsm-%'"));
    ASSERT_TRUE(Sql("DELETE FROM society_member WHERE role_uuid LIKE 'hsm-%'"));
    // Members of plots 1 and 7, and a member of another league on plot 1.
    ASSERT_TRUE(Sql("INSERT INTO society_member (role_uuid, role_name, society_uuid, land_apply) VALUES "
                    "('hsm-own1', 'Own1', 'lg-h1', 1), ('hsm-own7', 'Own7', 'lg-h1', 7), ('hsm-away', 'Away', 'lg-h2', 1)"));
    ASSERT_TRUE(Sql("INSERT INTO saved_npc (uuid, master_uuid, master_name, template_id, life, level, name, value_rec) VALUES "
                    "('hsm-h1', 'hsm-own1', 'Own1', 659, 100, 2, 'Home1', UNHEX('0100030000000100000001000000FFFFFFFF" +
                    std::string(32, '0') + "')), ('hsm-h7', 'hsm-own7', 'Own7', 659, 100, 1, 'Home7', NULL), "
                    "('hsm-ha', 'hsm-away', 'Away', 659, 100, 1, 'HomeAway', NULL)"));
    SyncedLeague("lg-h1", "HouseOne");
    const i32 map = MakeMap(kLeagueMap, 1, 9);
    u32 queued = 0;
    OnWorld([&] {
        // The owner league is set before the load, because it decides whose houses belong on the
        // map.
        SMapPool::GetMap(map)->SetOwner(3, 0, "lg-h1");
        queued = SLeagueMapArranger::LoadNpcs(map, nullptr);
    });
    // Own7 is already left out of this count, since the map has no group for his plot.
    ASSERT_EQ(queued, 1u);
    ASSERT_TRUE(PassUntil([&] { return Named("Home1") != nullptr; }));
    // The absences below prove something only once no query is pending; before that a house could
    // merely be late.
    ASSERT_TRUE(PassUntilDbIdle());
    EXPECT_EQ(Named("Home7"), nullptr) << "the map has no group l7";
    EXPECT_EQ(Named("HomeAway"), nullptr) << "a member of another league";
    const i32 licence1 = Owned(map, 661, "r1", "", 1500, 1000);
    i32 house = -1;
    OnWorld([&] {
        SNpc* h = SGetNpcSet()->FindNpcByName("Home1");
        house = h->GetIndex();
        EXPECT_EQ(h->GetMapIndex(), map);
        EXPECT_EQ(h->GetX(), 1000);
        EXPECT_EQ(h->GetY(), 1000);
        EXPECT_STREQ(h->GetSpawnGroupName(), "l1");
        EXPECT_EQ(h->GetUnaryAttr(SNUA_SPAWNID), 0) << "spawn row 1";
        EXPECT_EQ(h->GetLevel(), 2);
        EXPECT_EQ(h->GetPlantLandLv(), 3);
        EXPECT_EQ(h->GetCurUpLvHouseAttr(), -1);
        EXPECT_EQ(SLeagueMapArranger::FindLicense(house), licence1);
    });

    // Licences within 4096 are found, one 5000 away is not.
    const i32 h12 = Owned(map, 659, "l12", "hsm-none", 10000, 10000);
    const i32 h13 = Owned(map, 659, "l13", "hsm-none", 20000, 20000);
    const i32 licence12 = Owned(map, 661, "r12", "", 12000, 10000);
    Owned(map, 661, "r13", "", 25000, 20000);
    OnWorld([&] {
        EXPECT_EQ(SLeagueMapArranger::FindLicense(h12), licence12);
        EXPECT_EQ(SLeagueMapArranger::FindLicense(h13), -1);
        EXPECT_EQ(SLeagueMapArranger::FindLicense(licence12), licence12) << "a licence's own plot";
    });

    // The owner's house and two actors of his, and an actor of someone else.
    const i32 plant1 = Owned(map, 660, "", "hsm-own1", 1100, 1100);
    const i32 plant2 = Owned(map, 660, "", "hsm-own1", 1200, 1100);
    const i32 other = Owned(map, 660, "", "hsm-away", 1300, 1100);
    OnWorld([&] {
        // Renamed just before the unload, so that the row read at the end shows that the actor's
        // live state was saved and not the name it was loaded with.
        SNpcStore::GetNpc(house)->SetName("Home1 moved");
        // The result is 1 although three actors of this owner go, the house and two plants, so it
        // is not a count of everything removed.
        EXPECT_EQ(SLeagueMapArranger::UnloadNpcs(map, "hsm-own1"), 1u);
        SNpc* h = SNpcStore::GetNpc(house);
        EXPECT_EQ(h->IsRemoved(), 1u);
        EXPECT_EQ(h->IsDead(), 0u) << "the house leaves without dying";
        // A plant may be freed, dead or marked as removed by now; each of these counts as gone.
        // The house is held to more: it must still be found by its index, marked but not dead.
        for (i32 p : {plant1, plant2}) {
            SNpc* n = SNpcStore::GetNpc(p);
            EXPECT_TRUE(!n || n->IsDead() || n->IsRemoved()) << p;
        }
        SNpc* o = SNpcStore::GetNpc(other);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->IsDead(), 0u);
        EXPECT_EQ(o->IsRemoved(), 0u);
    });
    // The save reaches the database later, so the row is polled rather than read once.
    ASSERT_TRUE(PassUntil([&] { return SqlValue("SELECT name FROM saved_npc WHERE uuid = 'hsm-h1'") == "Home1 moved"; }));
    ASSERT_TRUE(PassUntil([&] { return Named("Home1 moved") == nullptr; })) << "the marked house goes from the map";
}

TEST_F(Houses, AHouseIsGrantedAtItsLevelOnlyOnceTheHouseQueryHasAnswered) {
    const u32 id = 7301;
    ASSERT_TRUE(Sql("DELETE FROM saved_npc WHERE master_uuid = 'uuid-7301'"));
    // An earlier run leaves this role at level 5, past the grant level, so it is put back to 1
    // before entering. On a first run no row matches and nothing happens.
    ASSERT_TRUE(Sql("UPDATE role SET level = 1 WHERE name = 'Hgrant'"));
    SPlayer* p = Enter(id, "Hgrant", 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntilDbIdle());
    // Below the grant level nothing; the query has answered: the level-up to 3 grants the house.
    OnWorld([&] {
        EXPECT_EQ(p->GetHouse().IsLoaded(), 1u);
        p->LevelUpTo(2);
        EXPECT_EQ(p->GetHouse().HasHouse(), 0u);
        p->LevelUpTo(3);
        EXPECT_EQ(p->GetHouse().HasHouse(), 1u);
    });
    std::string houseId;
    OnWorld([&] { houseId = p->GetHouse().GetHouseId(); });
    // The house id is made at the grant, so it is read from the player first, and the insert is
    // then awaited under that id.
    ASSERT_TRUE(PassUntil([&] { return SqlValue("SELECT COUNT(*) FROM saved_npc WHERE uuid = '" + houseId + "'") == "1"; }));
    EXPECT_EQ(SqlValue("SELECT CONCAT_WS('|', master_uuid, master_name, template_id, life, mana, level, name, "
                       "HEX(describe_text), HEX(value_rec), status_blob IS NULL, user_rec IS NULL, create_time) "
                       "FROM saved_npc WHERE uuid = '" + houseId + "'"),
              "uuid-7301|Hgrant|659|0|0|1|Hgrant's House|57656C636F6D6520696E00|0100010000000100000001000000FFFFFFFF" +
                  std::string(32, '0') + "|1|1|4294967295");

    // A part whose house query has not answered grants nothing at the level; the answer, then a later
    // level-up, does.
    OnWorld([&] {
        SPlayerHouse& h = p->GetHouse();
        // Puts the part back to the state before its query was answered. The first house stays in
        // the database, but the part no longer knows of it.
        h.Init(p->GetPoolIndex());
        p->LevelUpTo(4);
        EXPECT_EQ(h.HasHouse(), 0u);
        // An answer without rows: the part now counts as loaded and has no house. The answer
        // itself grants nothing; only the next level-up does.
        orvtest::RowsResult none(1, "");
        EXPECT_EQ(h.OnLoadRet(&none), 1u);
        EXPECT_EQ(h.OnLoadRet(&none), 0u) << "only the first answer counts";
        EXPECT_EQ(h.HasHouse(), 0u);
        p->LevelUpTo(5);
        EXPECT_EQ(h.HasHouse(), 1u);
    });
    ASSERT_TRUE(PassUntilDbIdle());
    // One row from the grant at level 3 and one from the grant at level 5. None comes from level
    // 4, which was reached while the answer was outstanding.
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM saved_npc WHERE master_uuid = 'uuid-7301'"), "2");
}

TEST_F(Houses, UpgradesAreCheckedInOrderAndAZeroCoolDownStillLastsASecond) {
    const u32 id = 7302;
    ASSERT_TRUE(Sql("DELETE FROM saved_npc WHERE uuid = 'hs-up' OR master_uuid = 'uuid-7302'"));
    ASSERT_TRUE(Sql("INSERT INTO saved_npc (uuid, master_uuid, master_name, template_id, life, level, name) VALUES "
                    "('hs-up', 'uuid-7302', 'Hup', 659, 100, 1, 'UpHome')"));
    SPlayer* p = Enter(id, "Hup", 1);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntilDbIdle());
    const i32 map = MakeMap(kLeagueMap, 1, 3);
    const i32 house = PlaceNpc(map, 3000, 3000, 659);
    // Same template and almost the same place as the house; what sets it apart is that it does not
    // get the uuid hs-up.
    const i32 stranger = PlaceNpc(map, 3100, 3000, 659);
    // Sends one upgrade request and returns the society message it caused. Older messages are
    // dropped first, so -1 means that this request caused none, which is how an accepted upgrade
    // shows.
    auto req = [&](i32 type) {
        i32 msg = -2;
        OnWorld([&] {
            wptest::ForgetSysMsgs(p);
            p->GetHouse().ReqLevelUp(type);
            msg = wptest::LastSocietyMsg(p);
        });
        return msg;
    };
    OnWorld([&] {
        SNpc* n = SNpcStore::GetNpc(house);
        EXPECT_STREQ(p->GetHouse().GetHouseId(), "hs-up");
        // The actor was placed by the test and not loaded from the row, so its uuid must be set by
        // hand to match the player's house id.
        n->SetUUID(SLUUID("hs-up"));
        for (u32 i = 0; i < 3; ++i) n->SetValueBuffVal(i, 1, 0);
        n->SetValueBuffVal(3, -1, 0);
        // Someone else's house actor is not his.
        p->GetHouse().OnNpcCome(stranger);
        EXPECT_EQ(p->GetHouse().GetHouseNpc(), nullptr);
    });
    EXPECT_EQ(req(0), 1) << "no house in sight";
    OnWorld([&] {
        p->GetHouse().OnNpcCome(house);
        EXPECT_EQ(p->GetHouse().GetHouseNpc(), SNpcStore::GetNpc(house));
    });
    // Refused requests must start no cool-down: after this one and the next, the house upgrade
    // still goes through.
    EXPECT_EQ(req(1), 63) << "no planting-land row is flagged";
    EXPECT_EQ(req(3), 65) << "extended planting needs house level 9";
    EXPECT_EQ(req(0), -1) << "the house upgrade at level 1 costs 0";
    OnWorld([&] {
        SNpc* n = SNpcStore::GetNpc(house);
        const SStatus* cd = n->GetStatusList()->FindStatusByTpltID(SPlayerHouse::kLvUpCdStatus);
        ASSERT_NE(cd, nullptr);
        EXPECT_EQ(cd->GetPersist(), 1000) << "a 0 s cool-down lasts 1000 ms";
        EXPECT_EQ(n->GetCurUpLvHouseAttr(), 0);
    });
    // Flushed first so that the script calls sent to the client can be read from its connection.
    FlushClients();
    const auto calls = wptest::ScriptCalls(conns[1]);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "UpdateHouseLvUpCD(1,1)"), calls.end());
    EXPECT_EQ(req(2), 64) << "cooling down";
    // A client's script call does not clear it; content does.
    std::string gate(33, '\0');
    // Byte 0 stays zero and the function name starts at byte 1. The zero bytes left after its 7
    // characters end the name.
    std::memcpy(&gate[1], "ClearCD", 7);
    conns[1].Queue(gate);
    u32 ran = 0;
    // The Lua assert fails until the gate function has run, so the loop waits for the client's
    // call to be executed. Without this wait, the still cooling down check could pass merely
    // because the call had not arrived yet.
    PassUntil([&] {
        OnWorld([&] { ran = SGetScriptEnv()->DoString("assert(C2SGate.cleared == 1)"); });
        return ran == 1;
    });
    ASSERT_EQ(ran, 1u) << "the client call ran";
    EXPECT_EQ(req(2), 64) << "still cooling down";
    OnWorld([&] {
        // The same method the client's call reached, now called outside any client call. The next
        // request gets past message 64 to the cost check, which shows that the cool-down is gone.
        p->GetHouse().ClearLvUpCD();
        SNpcStore::GetNpc(house)->SetLevel(2);
    });
    EXPECT_EQ(req(2), 46) << "output costs 7 contribution";
    OnWorld([&] {
        // Leaving with index -1, which names no actor, also drops the house in sight.
        p->GetHouse().OnNpcLeave(-1);
        EXPECT_EQ(p->GetHouse().GetHouseNpc(), nullptr);
    });
}

TEST_F(Houses, RenamingTheHouseInSightAnswersTheClientAndASecondRequestWithin200MsIsRefused) {
    const u32 id = 7303;
    ASSERT_TRUE(Sql("DELETE FROM saved_npc WHERE uuid = 'hs-nm' OR master_uuid = 'uuid-7303'"));
    ASSERT_TRUE(Sql("INSERT INTO saved_npc (uuid, master_uuid, master_name, template_id, life, level, name) VALUES "
                    "('hs-nm', 'uuid-7303', 'Hname', 659, 100, 1, 'NameHome')"));
    SPlayer* p = Enter(id, "Hname", 2);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntilDbIdle());
    const i32 map = MakeMap(kLeagueMap, 1, 4);
    const i32 house = PlaceNpc(map, 3000, 3000, 659);
    i32 msg = -2;
    OnWorld([&] {
        // Past the throttle of the part's start; the second request comes at the same moment.
        g_ms += 201;
        // Both the uuid and the arrival are needed before the rename, since OnNpcCome takes only
        // the actor whose uuid is the player's house id.
        SNpcStore::GetNpc(house)->SetUUID(SLUUID("hs-nm"));
        p->GetHouse().OnNpcCome(house);
        // The empty name is turned down without using up the 200 ms: the real rename follows on
        // the same millisecond and succeeds.
        p->GetHouse().ReqChgName("");
        p->GetHouse().ReqChgName("Rose Cottage");
        wptest::ForgetSysMsgs(p);
        // Name and signature share one throttle, so this request is refused with message 2 because
        // of the rename just before it, and the signature stays empty.
        p->GetHouse().ReqChgSignature("Come in");
        msg = wptest::LastSocietyMsg(p);
        EXPECT_STREQ(SNpcStore::GetNpc(house)->GetName(), "Rose Cottage");
        EXPECT_STREQ(p->GetHouse().GetHouseName(), "Rose Cottage");
        EXPECT_STREQ(p->GetHouse().GetHouseSignature(), "");
    });
    EXPECT_EQ(msg, 2);
    FlushClients();
    const auto calls = wptest::ScriptCalls(conns[2]);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "OnChgHNSuc('Rose Cottage')"), 1);
}

}  // namespace
