// The player's instance state on a world: the choice's entry and completion counters with their limits,
// resets and stored blob, the window's selection and entry request, the score and rank of a scored game, the
// end of a game with its pay and coin, the gift rounds, and the map's games, gift colours, battles and
// map-wide operations around them.
#include "tests/world/player/world_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <sstream>

#include "core/center_shrdata.h"
#include "records/friend_defs.h"
#include "script/scriptenv.h"
#include "tests/support/item_support.h"
#include "tests/world/player/choice_table.h"
#include "tests/world/player/team_helpers.h"
#include "world/item/item.h"
#include "world/item/obj.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/map/map.h"
#include "world/society/marriager.h"
#include "world/society/society_cfgs.h"
#include "world/society/wplayer_friendagent.h"
#include "world/player/player_cfgs.h"
#include "world/npc/npc.h"
#include "world/player/player_inst_choicer.h"
#include "world/player/player_parts_clock.h"
#include "world/player/wplayer_instance.h"
#include "world/society/society_modules.h"

namespace {

using namespace wptest;

constexpr u32 kChannel = 1, kInst = 2, kNext = 3, kBroken = 4, kCave = 5, kSwapped = 6, kHeavy = 7, kLoose = 8,
              kBound = 9, kBig = 512;
// The sample's director template (AI type 2).
constexpr i32 kDirector = 16;
const SItemTemplateId kCoin{3, 1, 0, 0};  // a quest item: it lies in the task box
const SItemTemplateId kPrize{2, 1, 0, 0};
constexpr u32 kBattleEnd = 2678;
constexpr u32 kGhost = 7;  // the ghost death status

class PlayerInstance : public WorldPlayers {
protected:
    // Items for the lucky coin and the prize.
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        // Battles announce their winners through the chat module; game ends on a choice map are ranked.
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_CHAT || slot == SWM_RANKING ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        WorldPlayers::SetUp();
    }
    void BeforeCfgLoad() override {
        // Map 2: a scored game instance; level 0 limited to 3 entries a day, level 1 to 2 a week; ranks at
        // 100/200/300/400/500 points. Map 3 opens once level 2 of map 2 is done; map 512 is a scored instance too.
        std::map<std::string, i32> inst = {{"map_type", 1},
                                           {"map_isinstance", 1},
                                           {"map_instance_max_playercount", 5},
                                           {"map_def_enterpos", 1},
                                           {"map_ef_playercount", 5},
                                           {"map_instance_timeslimit_lv_0", 3},
                                           {"map_instance_timeslimittype_lv_0", 0},
                                           {"map_instance_timeslimit_lv_1", 2},
                                           {"map_instance_timeslimittype_lv_1", 1},
                                           {"map_inst_rank_endgame_score_lv_0", 100},
                                           {"map_instance_base_exp_0", 1000},
                                           {"map_instance_recommend_0", 10},
                                           {"map_instance_rwd_lv_0", 1}};
        // Map 7 is map 2 drawing its gifts from table 2.
        std::map<std::string, i32> heavy = inst;
        heavy["map_instance_rwd_lv_0"] = 2;
        // Maps 8 and 9 draw only the prize, from tables 3 (not bound) and 4 (bound).
        std::map<std::string, i32> loose = inst, bound = inst;
        loose["map_instance_rwd_lv_0"] = 3;
        bound["map_instance_rwd_lv_0"] = 4;
        RegTestMapTables(g_CfgMgr,
                         {{kChannel, {{"map_type", 5}, {"map_ef_playercount", 100}}},
                          {kInst, inst},
                          {kNext, inst},
                          {kBroken, {{"map_type", 1}, {"map_isinstance", 1}, {"map_instance_director_npc_id", 999}}},
                          {kCave, {{"map_type", 1}, {"map_isinstance", 1}, {"map_instance_director_npc_id", kDirector}}},
                          {kSwapped, {{"map_type", 1}, {"map_isinstance", 1}, {"map_instance_director_npc_id", 17}}},
                          {kHeavy, heavy},
                          {kLoose, loose},
                          {kBound, bound},
                          {kBig, inst}},
                         {{kChannel, {SLogicVector(2048, 2048, 0)}}, {kInst, {SLogicVector(1024, 1024, 0)}}});
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/player/playercfg.ini",
            "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_instance_damaged_score=1\r\n"
            "player_instance_kill_score=10\r\nplayer_instance_lv_n=0\r\nplayer_instance_rank_line_0=0\r\n"
            "player_instance_rank_line_1=0\r\nplayer_instance_rank_line_2=0\r\nplayer_instance_rank_line_3=0\r\n"
            "player_instance_rank_line_4=0\r\nplayer_instance_teamexp_base=10\r\n"
            "player_fade_death_buffid=7\r\n"));
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/map/instancechoice.txt",
            ChoiceTable({{"instance_choice_group_mapcount", "2"},
                         {"instance_choice_map_id0_lv0", "2"},
                         {"instance_choice_map_lvmask0", "7"},
                         {"instance_choice_map_id1_lv0", "3"},
                         {"instance_choice_map_lvmask1", "1"},
                         {"instance_choice_map_cond_mapid1", "2"},
                         {"instance_choice_map_cond_lv1", "2"}})));
        ASSERT_EQ(SRegWorldMapCfg(g_CfgMgr, "InstanceChoice"), 1);
        // A director's AI that writes what it hears of monitored data into its map's data slots 0..2.
        ASSERT_TRUE(orvtest::WriteFile("scripts/npc/preload.lua",
                                       "NpcEnv = NpcEnv or {}\nNpcAi = {}\n"
                                       "function NpcAi.OnPlyMonDataChg(t, npc, player, bit)\n"
                                       "  local m = npc:GetMap()\n"
                                       "  m:SetData(0, t) m:SetData(1, bit) m:SetData(2, player and 1 or 0)\n"
                                       "end\n"));
        ASSERT_EQ(system("mkdir -p settings/map/instrwd"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/instrwd/rank.txt",
                                       "inst_rwd_rank_score\tinst_rwd_rank_param_0\tinst_rwd_rank_param_1\r\n0\t0\t0\r\n"
                                       "100\t0\t0\r\n200\t0\t0\r\n300\t0\t0\r\n400\t0\t0\r\n500\t0\t0\r\n"));
        ASSERT_EQ(SRegWorldMapCfg(g_CfgMgr, "instrankrwd"), 1);
        // Five gift rows: the prize (colour 3, 500 experience) and four bad item texts.
        std::string rwd = "inst_rwd_attr_range\tinst_rwd_attr_item\tinst_rwd_attr_item_color\tinst_rwd_attr_bind_money\t"
                          "inst_rwd_attr_bind_ib\tinst_rwd_attr_exp\tinst_rwd_attr_item_weight\tinst_rwd_attr_itembind\r\n"
                          "0\t0\t0\t0\t0\t0\t0\t0\r\n0\t2,1,0,0\t3\t0\t0\t500\t1\t1\r\n";
        for (int i = 0; i < 4; ++i) rwd += "0\tnone\t1\t0\t0\t0\t1\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/map/instrwd/r1.txt", rwd));
        static SInstRwdCreator gifts("./settings/map/instrwd/r1.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("instrwd1", &gifts, 1), 1u);
        // Table 2: twelve rows told apart by their experience (1 to 12), whose weights sum to 2^32 + 12: a 32-bit
        // sum would wrap to 12 and always draw the first slot.
        std::string heavyRwd = rwd.substr(0, rwd.find("\r\n", rwd.find("\r\n") + 2) + 2);
        for (int r = 1; r <= 12; ++r)
            heavyRwd += "0\tnone\t1\t0\t0\t" + std::to_string(r) + "\t" + (r < 12 ? "357913942" : "357913946") + "\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/map/instrwd/r2.txt", heavyRwd));
        static SInstRwdCreator heavyGifts("./settings/map/instrwd/r2.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("instrwd2", &heavyGifts, 1), 1u);
        const std::string head = rwd.substr(0, rwd.find("\r\n", rwd.find("\r\n") + 2) + 2);
        ASSERT_TRUE(orvtest::WriteFile("settings/map/instrwd/r3.txt", head + "0\t2,1,0,0\t3\t0\t0\t0\t1\t0\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/map/instrwd/r4.txt", head + "0\t2,1,0,0\t3\t0\t0\t0\t1\t1\r\n"));
        static SInstRwdCreator looseGifts("./settings/map/instrwd/r3.txt"), boundGifts("./settings/map/instrwd/r4.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("instrwd3", &looseGifts, 1), 1u);
        ASSERT_EQ(g_CfgMgr->RegCfg("instrwd4", &boundGifts, 1), 1u);
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kCoin, 99, "Lucky coin"}, {kPrize, 1, "Prize"}}), 1);
        ASSERT_EQ(system("sed 's/^item_inst_lucky_coin=.*/item_inst_lucky_coin=3,1,0,0/' " ORV_SOURCE_DIR
                         "/sample/settings/item/itemcfg.ini > settings/item/itemcfg.ini"),
                  0);
        // Battles read the players' battle scores.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/battlepredef.txt",
                                       "battle_predefscore_line\tbattle_predefscore_rate_high\tbattle_predefscore_rate_low\r\n"
                                       "0\t0\t0\r\n50\t500\t500\r\n"));
        ASSERT_EQ(SRegWorldPlayerCfg(g_CfgMgr, "BattlePredefScoreCfg"), 1);
        // The status a battle's end leaves on its battlers; its script hears when it is added.
        RegTestStatusTable(g_CfgMgr, {{kGhost, {-1, 3}},
                                      {kBattleEnd, {-1, 1, 1, 1u << SSE_ADD}},
                                      {SPlayerMarriager::kStatusInstanceBonus, {-1, 2, 2, 0}}});
        // Married players with the instance status earn 20 percent more after an ordinary wedding.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/marriage.ini",
                                       "[Wedding]\r\nwedding_instance_exp0=20\r\nwedding_instance_exp1=50\r\n"));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "MarrageCfg"), 1);
        SSetCfgSubMgrFactory([](u32 kind) -> ICfgSubMgr* {
            if (ICfgSubMgr* m = SMakeWorldMapCfgSubMgr(kind)) return m;
            return orvtest::PlayerAndItemSubMgr(kind);
        });
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        EndTestMapTables();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }

    // A player in the game on channel map 1 (null, with a failure, when it does not get there).
    SPlayer* OnChannel(u32 id, const char* name, u32 slot) {
        Enter(id, name, slot, kChannel, 2048, 2048);
        return InGame(id);
    }
    // A player on a running game instance of map 2 (level 0) that stands on this world.
    SPlayer* OnInstance(u32 id, const char* name, u32 slot, i32& mapIdx) {
        const i32 channel = MakeMap(kChannel);
        SPlayer* p = OnChannel(id, name, slot);
        mapIdx = MakeMap(kInst, 1, 7);
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        OnWorld([&] {
            EXPECT_EQ(p->GetMap(), SGetMap(channel));
            EXPECT_EQ(p->LocalChangeMap(mapIdx, SLogicVector(1024, 1024, 0)), 1u);
        });
        return p;
    }
    // The client messages of a connection that begin with byte b.
    std::vector<std::string> Msgs(u32 slot, u8 b) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[slot].msgs)
            if (!m.empty() && static_cast<u8>(m[0]) == b) out.push_back(m);
        return out;
    }
    std::vector<std::string> Calls(u32 slot, const std::string& name) {
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
        return out;
    }
    void ClearClient(u32 slot) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        conns[slot].msgs.clear();
    }
    // On the world: moves the player onto the instance, plays its game out and opens the first gift round.
    static SWPlayerInstance& PlayOutAndOpenGifts(SPlayer* p, i32 mapIdx) {
        EXPECT_EQ(p->LocalChangeMap(mapIdx, SLogicVector(1024, 1024, 0)), 1u);
        SMap* m = SGetMap(mapIdx);
        m->BeginGame();
        m->EndGame();
        SWPlayerInstance& in = p->GetInstanceAgent();
        in.BeginGiftRound();
        return in;
    }
    i32 Coins(SPlayer* p) {
        return p->CountItemInBox(kCoin.genre, kCoin.detailType, kCoin.particular, kCoin.level) +
               p->CountItemInTaskBox(kCoin.genre, kCoin.detailType, kCoin.particular, kCoin.level);
    }
};

TEST_F(PlayerInstance, FirstCompletionCompletesLowerLevelsAndLaterOnesOnlyCount) {
    MakeMap(kChannel);
    SPlayer* p = OnChannel(81, "Ina", 0);
    ASSERT_NE(p, nullptr);
    FlushClients();
    ClearClient(0);
    OnWorld([&] {
        SPlayerInstanceChoicer& c = p->GetInstanceChoicer();
        c.OnGameEnd(kInst, 2);
        for (i32 l = 0; l < 3; ++l) EXPECT_EQ(c.GetCmpTimes(kInst, l), 1u) << l;
        c.OnGameEnd(kInst, 2);
        EXPECT_EQ(c.GetCmpTimes(kInst, 2), 2u);
        EXPECT_EQ(c.GetCmpTimes(kInst, 0), 1u);
        // A map outside the choice table counts nothing.
        c.OnGameEnd(kChannel, 0);
        EXPECT_EQ(c.GetCmpTimes(kChannel, 0), 0u);
    });
    FlushClients();
    // Levels 0 and 1 completed on the way, and map 3, which needs level 2, reported at level 3; once.
    const auto open = Calls(0, "InstOpen");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0], "InstOpen({'uMapId'=2,'nLv'=0},{'uMapId'=2,'nLv'=1},{'uMapId'=3,'nLv'=3})");
    // Counter messages: levels 0, 1, 2 completed, then level 2 twice.
    const auto counters = Msgs(0, 8);
    ASSERT_EQ(counters.size(), 4u);
    EXPECT_EQ(counters[3], std::string("\x08\x02\x00\x02\x00\x02\x00", 7));
}

TEST_F(PlayerInstance, DayAndWeekResetsClearTheirEntriesOnlyAndCountsAreCutForTheClient) {
    MakeMap(kChannel);
    SPlayer* p = OnChannel(82, "Dax", 0);
    ASSERT_NE(p, nullptr);
    FlushClients();
    ClearClient(0);
    OnWorld([&] {
        SPlayerInstanceChoicer& c = p->GetInstanceChoicer();
        c.DirChgEnterTimes(kInst, 0, 300);
        c.DirChgEnterTimes(kInst, 1, 2);
        c.DirChgCmpTimes(kInst, 0, 4);
        EXPECT_EQ(c.GetAvalbleTimes(kInst, 0), 3 - 300);
        // Three entries a day: the fourth is refused by the limit.
        EXPECT_EQ(c.ChkEnterCond(kInst, 0), static_cast<u32>(map_enter_cond_timeslimit));
        c.DayClean();
        EXPECT_EQ(c.GetEnterTimes(kInst, 0), 0u);
        EXPECT_EQ(c.GetEnterTimes(kInst, 1), 2u);
        c.WeekClean();
        EXPECT_EQ(c.GetEnterTimes(kInst, 1), 0u);
        EXPECT_EQ(c.GetCmpTimes(kInst, 0), 4u);
        c.DirChgEnterTimes(kInst, 0, 300);
        u8 blob[SPlayerInstanceChoicer::kSaveBuffer];
        const u32 n = c.SaveToBuff(blob);
        ASSERT_EQ(n, 5u + 7u * 2u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(blob), 12), std::string("\x02\x02\x00\x00\x00\x02\x00\x00\x2c\x01\x04\x00", 12));
        EXPECT_EQ(p->GetDBMgr().IsDirty(SPDB_INSTLIMIT), 1u);
    });
    FlushClients();
    // 300 goes to the client as its low byte.
    const auto counters = Msgs(0, 8);
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(counters[0], std::string("\x08\x02\x00\x00\x2c\x00\x00", 7));
}

TEST_F(PlayerInstance, StoredBlobsLoadByTheirVersionAndLength) {
    MakeMap(kChannel);
    SPlayer* p = OnChannel(83, "Blobby", 0);
    ASSERT_NE(p, nullptr);
    struct {
        std::string blob;
        u32 ok;
        u32 enter, cmp;  // of (2, 1) afterwards
    } cases[] = {
        {"", 1, 0, 0},
        {std::string("\x02\x01\x00", 3), 0, 0, 0},
        {std::string("\x01\x01\x00\x00\x00\x02\x00\x01\x05\x00", 10), 1, 5, 0},
        {std::string("\x02\x01\x00\x00\x00\x02\x00\x01\x05\x00\x07\x00", 12), 1, 5, 7},
        // A count of 3 over one entry's bytes loads the one entry.
        {std::string("\x02\x03\x00\x00\x00\x02\x00\x01\x06\x00\x01\x00", 12), 1, 6, 1},
        {std::string("\x09\x01\x00\x00\x00\x02\x00\x01\x05\x00\x07\x00", 12), 1, 0, 0},
    };
    OnWorld([&] {
        for (const auto& c : cases) {
            SPlayerInstanceChoicer& ch = p->GetInstanceChoicer();
            ch.Unit();
            ch.Init(p->GetPoolIndex());
            EXPECT_EQ(ch.LoadFromBuff(reinterpret_cast<const u8*>(c.blob.data()), static_cast<u32>(c.blob.size())), c.ok)
                << c.blob.size();
            EXPECT_EQ(ch.GetEnterTimes(kInst, 1), c.enter) << c.blob.size();
            EXPECT_EQ(ch.GetCmpTimes(kInst, 1), c.cmp) << c.blob.size();
        }
    });
}

TEST_F(PlayerInstance, CountsSurviveARelog) {
    ASSERT_TRUE(ForgetRoleData("Rel"));  // an earlier run's count is saved under this role
    MakeMap(kChannel);
    SPlayer* p = OnChannel(84, "Rel", 0);
    ASSERT_NE(p, nullptr);
    // A new role's first day and week resets (task values 7 and 10 take their points) clear the day's counts:
    // they come with the player's first passes, so the count is made after them, or a loaded machine lets
    // the reset come first on the next login.
    ASSERT_TRUE(PassUntil([&] {
        u32 day = 0, week = 0;
        OnWorld([&] { day = p->GetTask().GetTaskVal(7), week = p->GetTask().GetTaskVal(10); });
        return day != 0 && week != 0;
    }));
    OnWorld([&] {
        p->GetInstanceChoicer().OnEnterMap(kInst, 0);
        p->GetInstanceChoicer().OnEnterMap(kChannel, 0);  // no choice map: not counted
        EXPECT_EQ(p->GetInstanceChoicer().GetEnterTimes(kInst, 0), 1u);
        p->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(84) == nullptr; }));
    EXPECT_EQ(SqlValue("SELECT HEX(data) FROM role_data WHERE name = 'Rel' AND data_key = 'InstLimit'"),
              "020100000002000001000000");
    Handoff(85, "Rel", &conns[1], &shared[1]);
    ASSERT_TRUE(PassUntil([&] { return Player(85) && Player(85)->GetState() == SPS_INGAME; }));
    SPlayer* again = Player(85);
    OnWorld([&] { EXPECT_EQ(again->GetInstanceChoicer().GetEnterTimes(kInst, 0), 1u); });
}

TEST_F(PlayerInstance, TheWindowTakesOnlyTheServersChoiceAndEnteringAsksTheCenter) {
    MakeMap(kChannel);
    SPlayer* p = OnChannel(86, "Win", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerInstanceChoicer& c = p->GetInstanceChoicer();
        // Nothing is accepted before the server opened a window.
        c.ReqSelInstance(0);
        EXPECT_EQ(c.GetSelSlot(), -1);
        c.ReqOpen(1);
        EXPECT_EQ(c.GetWindowState(), 2u);
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_INST_CHOOSER), 1);
        // Slot 2 is past the choice's two maps, level 3 past the levels.
        c.ReqSelInstance(2);
        c.ReqSelLv(3);
        EXPECT_EQ(c.GetSelSlot(), -1);
        EXPECT_EQ(c.GetSelLv(), 0);
        c.ReqSelInstance(0);
        EXPECT_EQ(c.GetSelSlot(), 0);
        EXPECT_EQ(c.GetCurSelInstanceEnterMap(), kInst);
        EXPECT_EQ(c.GetCurSelInstanceMapEnterPos(), 1u);
        c.ReqEnter();
        // The entry counted, the window closed, the ticket dropped and the instance asked for.
        EXPECT_EQ(c.GetEnterTimes(kInst, 0), 1u);
        EXPECT_EQ(c.GetWindowState(), 0u);
        EXPECT_EQ(shared[0].GetWorldShrIData(SPSW_INST_CHOOSER), 0);
        EXPECT_EQ(p->GetInstanceAgent().IsPending(), 1u);
        // A second request waits for the answer.
        EXPECT_EQ(p->GetInstanceAgent().EnterInstance(kInst, 0, 0, 1, 0), 0u);
    });
    Pass();
    EXPECT_TRUE(Sent("msg 2 7 8"));
    EXPECT_TRUE(Sent("msg 2 3 31"));
    FlushClients();
    EXPECT_EQ(Calls(0, "OpenInsCho"), std::vector<std::string>{"OpenInsCho(1)"});
    EXPECT_EQ(Calls(0, "SelIns"), std::vector<std::string>{"SelIns(0)"});
    EXPECT_EQ(Calls(0, "CloseInsCho").size(), 1u);
    // The answer for an instance this world has not registered is used up and moves nobody.
    OnWorld([&] {
        p->GetInstanceAgent().ProcessCenterInstanceID(kInst, 9);
        EXPECT_EQ(p->GetInstanceAgent().IsPending(), 0u);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), kChannel);
    });
    // A change of map drops an unanswered entry, so the player may ask again at once.
    const i32 second = MakeMap(kChannel, 0, 2);
    OnWorld([&] {
        ASSERT_EQ(p->GetInstanceAgent().EnterInstance(kInst, 0, 0, 1, 0), 1u);
        p->CMapReady();
        p->ChangeMap(kChannel, 3000, 3000, 0, 2, 0);
        ASSERT_EQ(p->GetMap(), SGetMap(second));
        EXPECT_EQ(p->GetInstanceAgent().IsPending(), 0u);
        EXPECT_EQ(p->GetInstanceAgent().EnterInstance(kInst, 0, 0, 1, 0), 1u);
    });
}

// An entry the center never answers blocks new ones for 30 s, then gives way.
TEST_F(PlayerInstance, AnUnansweredEntryGivesWayAfterThirtySeconds) {
    MakeMap(kChannel);
    SPlayer* p = OnChannel(101, "Lapse", 0);
    ASSERT_NE(p, nullptr);
    static std::atomic<u32> now{0xFFFFF000u};  // the wait spans the clock's wrap
    SSetPlayerPartClock([] { return now.load(); });
    struct Restore {
        ~Restore() { SSetPlayerPartClock(nullptr); }
    } restore;
    OnWorld([&] {
        SWPlayerInstance& in = p->GetInstanceAgent();
        ASSERT_EQ(in.EnterInstance(kInst, 0, 0, 1, 0), 1u);
        now = 0xFFFFF000u + SWPlayerInstance::kPendingMs - 1;
        EXPECT_EQ(in.EnterInstance(kInst, 0, 0, 1, 0), 0u);
        EXPECT_EQ(in.IsPending(), 1u);
        now = 0xFFFFF000u + SWPlayerInstance::kPendingMs;
        EXPECT_EQ(in.EnterInstance(kInst, 0, 0, 1, 0), 1u);
        // The new request waits its own 30 s.
        now = now + 1000;
        EXPECT_EQ(in.EnterInstance(kInst, 0, 0, 1, 0), 0u);
    });
    // Both requests went to the center, the refused ones did not.
    auto asked = [&] { return std::count(center.got.begin(), center.got.end(), std::string("msg 2 3 31")); };
    EXPECT_TRUE(PassUntil([&] { return asked() >= 2; }));
    EXPECT_EQ(asked(), 2);
}

TEST_F(PlayerInstance, ScoresClampAndRankAndTheEndPaysByRank) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(87, "Sco", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        SWPlayerInstance& in = p->GetInstanceAgent();
        m->BeginGame();
        EXPECT_EQ(m->GetGameState(), 1);
        // The start puts both slots half-way into rank 1: (100 + 50) / 2.
        EXPECT_EQ(in.GetScore(0), 75);
        EXPECT_EQ(in.GetScoreRank(), 1);
        in.SetScore(0, 1500);
        EXPECT_EQ(in.GetScore(0), 1200);
        in.SetScore(1, 1200);
        in.SetScore(2, 100);
        EXPECT_EQ(in.CalcTotalScore(), 2400);
        EXPECT_EQ(in.GetScoreRank(), 4);
        // player_instance_damaged_score 1 still takes a point from slots 1 and 0.
        in.OnDamaged();
        EXPECT_EQ(in.GetScore(0), 1199);
        EXPECT_EQ(in.GetScore(1), 1199);
        EXPECT_EQ(in.GetHurtedCount(), 1);
        EXPECT_EQ(Coins(p), 0);
        m->EndGame();
        EXPECT_EQ(m->GetGameState(), 2);
        EXPECT_EQ(in.GetGiftState(), SWPlayerInstance::kGiftWon);
        EXPECT_EQ(Coins(p), 1);
        EXPECT_EQ(p->GetInstanceChoicer().GetCmpTimes(kInst, 0), 1u);
        // A second game ended at rank 2 pays no coin.
        m->SetGameState(0);
        m->BeginGame();
        in.SetScore(0, 130);
        in.SetScore(1, 130);
        EXPECT_EQ(in.GetScoreRank(), 2);
        m->EndGame();
        EXPECT_EQ(Coins(p), 1);
        // Ended: the scores stay as they are.
        in.OnDamaged();
        EXPECT_EQ(in.GetScore(0), 130);
    });
    FlushClients();
    const auto results = Calls(0, "InstResult");
    ASSERT_EQ(results.size(), 2u);
    // Experience (0 + 100) x 1000 x q / 10000 with q = (0 + 100 x 11) / 11 = 100; rank 4; 2400 points.
    EXPECT_EQ(results[0], "InstResult(87,1000,4,2400)");
    EXPECT_EQ(results[1], "InstResult(87,1000,2,260)");
    EXPECT_EQ(Calls(0, "InstSelfResult").size(), 2u);
    // Rank messages went out as the rank changed.
    const auto ranks = Msgs(0, 15);
    ASSERT_FALSE(ranks.empty());
    EXPECT_EQ(ranks.front(), std::string("\x0f\x01\x32", 3));
    // Map 2 is in the instance choice: each game's end goes to the center's instance ranking.
    Pass();
    u32 ranked = 0;
    for (const std::string& g : center.got) ranked += g.rfind("InstRank:ReqUpdate(87,2,0,", 0) == 0;
    EXPECT_EQ(ranked, 2u);
}

// The game end adds the marriage term to the experience: only a married player who carries the instance
// status earns it.
TEST_F(PlayerInstance, AMarriedPlayerWithTheInstanceStatusEarnsTheWeddingsShareMore) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(94, "Wed", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    // The friend module's update of partner "Mate" to this appellation (4 engaged, 5 married).
    auto partner = [&](u8 appellation) {
        u8 msg[kFrdUpdateSize] = {kFrdMsgFamily, kFrdMsgUpdate};
        std::memcpy(msg + 6, "Mate", 4);
        msg[29] = appellation;
        p->GetFriends().ProcessUpdateFriend(msg, sizeof msg);
    };
    const struct {
        u8 appellation;
        bool status;
        const char* result;
    } cases[] = {{5, true, "InstResult(94,1200,"}, {5, false, "InstResult(94,1000,"}, {4, true, "InstResult(94,1000,"}};
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        SNpc* avatar = p->GetNpc();
        for (const auto& c : cases) {
            partner(c.appellation);
            avatar->GetStatusList()->RmvStatusByTemplateID(SPlayerMarriager::kStatusInstanceBonus);
            if (c.status) avatar->AddStatusTo(avatar, SPlayerMarriager::kStatusInstanceBonus, 0u, -2);
            ASSERT_EQ(avatar->GetStatusList()->IsHaveStatusByTemplateID(SPlayerMarriager::kStatusInstanceBonus),
                      c.status ? 1u : 0u);
            m->SetGameState(0);
            m->BeginGame();
            m->EndGame();
        }
    });
    FlushClients();
    const auto results = Calls(0, "InstResult");
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].rfind(cases[i].result, 0), 0u) << results[i];
}

// A team's game end: each member on the instance is shown the team bonus m x B x base / 100 of the m members
// there, every member of the team here hears each result, and a member dying beside a teammate on the
// instance lingers as a ghost, unlike one alone there or on a channel map.
TEST_F(PlayerInstance, ATeamsGameEndShowsTheBonusOfTheMembersThereToEveryMemberAndTeammatesDieAsGhosts) {
    i32 mapIdx = -1;
    SPlayer* a = OnInstance(91, "TeamEndA", 0, mapIdx);
    SPlayer* b = OnChannel(92, "TeamEndB", 1);
    SPlayer* c = OnChannel(93, "TeamEndC", 2);
    ASSERT_TRUE(a && b && c);
    OnWorld([&] {
        ASSERT_NE(FormTeam(4242, {a, b, c}), nullptr);
        SMap* channel = b->GetMap();
        // Alone on the instance, then beside a teammate; never on the channel map.
        EXPECT_EQ(a->GetNpc()->NeedDeathGhost(), 0u);
        ASSERT_EQ(b->LocalChangeMap(mapIdx, SLogicVector(1024, 1024, 0)), 1u);
        EXPECT_EQ(a->GetNpc()->NeedDeathGhost(), 1u);
        EXPECT_EQ(c->GetNpc()->NeedDeathGhost(), 0u);
        ASSERT_EQ(c->LocalChangeMap(channel->GetIndex(), SLogicVector(2048, 2048, 0)), 1u);
        EXPECT_EQ(c->GetNpc()->NeedDeathGhost(), 0u);
        SMap* m = SGetMap(mapIdx);
        m->BeginGame();
        m->EndGame();
    });
    FlushClients();
    // Two members on the instance: 2 x 1000 x 10 / 100.
    for (u32 slot : {0u, 1u}) {
        const auto self = Calls(slot, "InstSelfResult");
        ASSERT_EQ(self.size(), 1u) << slot;
        std::vector<std::string> vals;
        std::stringstream in(self[0].substr(self[0].find('(') + 1));
        for (std::string v; std::getline(in, v, ',');) vals.push_back(v);
        ASSERT_GE(vals.size(), 5u);
        EXPECT_EQ(vals[4], "200") << self[0];
    }
    for (u32 slot : {0u, 1u, 2u}) {
        const auto results = Calls(slot, "InstResult");
        ASSERT_EQ(results.size(), 2u) << slot;
        EXPECT_EQ(results[0].rfind("InstResult(91,", 0), 0u) << results[0];
        EXPECT_EQ(results[1].rfind("InstResult(92,", 0), 0u) << results[1];
    }
    EXPECT_TRUE(Calls(2, "InstSelfResult").empty());
    OnWorld([&] { EndTeam(4242, {a, b, c}); });
}

// Killed beside a teammate on an instance, a member lingers as a ghost (the ghost status, not the death
// action); on a channel map, or alone on the instance, he dies; the forced flag ghosts anyone anywhere.
TEST_F(PlayerInstance, AMemberKilledBesideATeammateOnAnInstanceLingersAsAGhost) {
    i32 mapIdx = -1;
    SPlayer* a = OnInstance(97, "GhostA", 0, mapIdx);
    SPlayer* b = OnChannel(98, "GhostB", 1);
    SPlayer* c = OnChannel(99, "GhostC", 2);
    SPlayer* d = OnChannel(100, "GhostD", 3);
    ASSERT_TRUE(a && b && c && d);
    OnWorld([&] {
        ASSERT_NE(FormTeam(4244, {a, b, c}), nullptr);
        ASSERT_EQ(b->LocalChangeMap(mapIdx, SLogicVector(1030, 1024, 0)), 1u);
        d->GetNpc()->ForceGhostDeath(1);
        struct Case {
            SPlayer* who;
            bool ghost;
        } cases[] = {{a, true}, {c, false}, {d, true}, {b, false}};
        for (const Case& k : cases) {
            SNpc* n = k.who->GetNpc();
            n->KillSelf(nullptr);
            EXPECT_EQ(n->GetStatusList()->IsHaveStatusByTemplateID(kGhost) != 0, k.ghost) << k.who->GetName();
            EXPECT_EQ(n->IsActDead() != 0, !k.ghost) << k.who->GetName();
            // b is last: with a gone to the channel map he is alone on the instance.
            if (k.who == d) {
                ASSERT_EQ(a->LocalChangeMap(c->GetMap()->GetIndex(), SLogicVector(2048, 2048, 0)), 1u);
            }
        }
        EndTeam(4244, {a, b, c});
    });
}

TEST_F(PlayerInstance, ATotalAboveTheCapIsReportedAsTwentyFourHundred) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(88, "Cap", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        SWPlayerInstance& in = p->GetInstanceAgent();
        m->BeginGame();
        in.SetScore(0, 1200);
        in.SetScore(1, 1200);
        in.SetScore(2, 100);
        EXPECT_EQ(in.CalcTotalScore(), 2400);
        m->EndGame();
    });
    FlushClients();
    const auto results = Calls(0, "InstResult");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], "InstResult(88,1000,4,2400)");
}

// A changed percentage within the rank goes out on the player's next tick, whichever of the ten a second.
TEST_F(PlayerInstance, AChangedPercentageGoesOutOnThePlayersNextTick) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(96, "Pct", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    OnWorld([&] { SGetMap(mapIdx)->BeginGame(); });
    for (i32 k = 1; k <= 3; ++k) {
        FlushClients();
        const size_t before = Msgs(0, 16).size();
        OnWorld([&] {
            p->GetInstanceAgent().SetScore(2, 10 * k);
            ASSERT_EQ(p->GetInstanceAgent().GetScoreRank(), 1);
            p->TimeTrigger10FPS();
        });
        FlushClients();
        const auto sent = Msgs(0, 16);
        ASSERT_EQ(sent.size(), before + 1) << k;
        EXPECT_EQ(sent.back(), std::string("\x10", 1) + static_cast<char>(50 + 10 * k));
    }
}

TEST_F(PlayerInstance, GiftRoundsDrawRedrawForACoinAndEnd) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(89, "Gif", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        SWPlayerInstance& in = p->GetInstanceAgent();
        m->BeginGame();
        in.SetScore(0, 150);  // rank 2: no coin
        in.SetScore(1, 50);
        m->EndGame();
        ASSERT_EQ(in.GetGiftState(), SWPlayerInstance::kGiftWon);
        EXPECT_EQ(Coins(p), 0);
        in.BeginGiftRound();
        EXPECT_EQ(in.GetGiftState(), SWPlayerInstance::kGiftFirst);
        in.ReqGenGift();
        EXPECT_EQ(in.GetGift().state, 1);
        EXPECT_EQ(in.GetGiftDrawn(0), 1u);
        // A redraw with the gift on the table and no coin changes nothing.
        in.ReqGenGift();
        EXPECT_EQ(in.GetGiftDrawn(0), 1u);
        ASSERT_EQ(p->TaskAddItem(kCoin.genre, kCoin.detailType, kCoin.particular, kCoin.level, 1), 1u);
        EXPECT_EQ(Coins(p), 1);
        in.ReqGenGift();
        EXPECT_EQ(in.GetGiftDrawn(0), 2u);
        EXPECT_EQ(Coins(p), 0);
        in.ReqAcptGift(0);
        // The first stage stays open for the extra stage; declining the extra one ends the rounds.
        EXPECT_EQ(in.GetGiftState(), SWPlayerInstance::kGiftFirst);
        in.BeginGiftRound();
        EXPECT_EQ(in.GetGiftState(), SWPlayerInstance::kGiftExtra);
        in.ReqAcptGift(0);
        EXPECT_EQ(in.GetGiftState(), SWPlayerInstance::kGiftNone);
    });
    FlushClients();
    EXPECT_EQ(Calls(0, "BeginInsGift").size(), 2u);
    EXPECT_EQ(Calls(0, "InsGift").size(), 2u);
    EXPECT_EQ(Calls(0, "InsAcpGift").size(), 2u);
    EXPECT_EQ(Calls(0, "EndInsGift").size(), 2u);
}

// Gift weights whose sum passes 32 bits are summed in 64 and drawn over the whole sum: the redraws (each paid
// with a coin) land on every one of the twelve slots, not on the first or on a few bands of the sum.
TEST_F(PlayerInstance, GiftWeightsSummingPastThirtyTwoBitsDrawPastTheFirstSlot) {
    const i32 channel = MakeMap(kChannel);
    SPlayer* p = OnChannel(95, "Heavy", 0);
    const i32 mapIdx = MakeMap(kHeavy, 1, 18);
    ASSERT_NE(p, nullptr);
    std::set<i32> exps;
    OnWorld([&] {
        ASSERT_EQ(p->GetMap(), SGetMap(channel));
        SWPlayerInstance& in = PlayOutAndOpenGifts(p, mapIdx);
        ASSERT_EQ(in.GetGiftState(), SWPlayerInstance::kGiftFirst);
        in.ReqGenGift();
        exps.insert(in.GetGift().exp);
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(p->TaskAddItem(kCoin.genre, kCoin.detailType, kCoin.particular, kCoin.level, 1), 1u);
            in.ReqGenGift();
            exps.insert(in.GetGift().exp);
        }
        EXPECT_EQ(in.GetGiftDrawn(0), 201u);
    });
    // 201 fair draws over twelve equal slots miss one of them with odds below one in a million.
    EXPECT_EQ(exps.size(), 12u);
    for (i32 e : exps) EXPECT_TRUE(e >= 1 && e <= 12) << e;
}

// An accepted gift's item is bound as its row says.
TEST_F(PlayerInstance, AnAcceptedGiftIsBoundAsItsRowSays) {
    const i32 channel = MakeMap(kChannel);
    SPlayer* p = OnChannel(102, "Bnd", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] { p->GetAntienthral().ChgState(SATS_NORMAL); });  // one whose play time earns
    for (const auto& [tpl, bind] : {std::pair{kLoose, 0}, std::pair{kBound, 1}}) {
        const i32 mapIdx = MakeMap(tpl, 1, 20 + tpl);
        OnWorld([&] {
            SPlayerItemList& items = p->GetItemList();
            // A prize a former run saved is not this gift.
            while (SItem* old = items.FindInAllbox(kPrize.genre, kPrize.detailType, kPrize.particular, kPrize.level))
                ASSERT_EQ(items.Remove(old->GetID(), 0), 1u);
            SWPlayerInstance& in = PlayOutAndOpenGifts(p, mapIdx);
            in.ReqGenGift();
            ASSERT_EQ(in.GetGift().state, 1);
            EXPECT_EQ(in.GetGift().bind, bind);
            in.ReqAcptGift(1);
            SItem* prize = items.FindInAllbox(kPrize.genre, kPrize.detailType, kPrize.particular, kPrize.level);
            ASSERT_NE(prize, nullptr) << tpl;
            EXPECT_EQ(prize->GetCompoundFlag(), bind) << tpl;
            EXPECT_EQ(items.Remove(prize->GetID(), 0), 1u);
            ASSERT_EQ(p->LocalChangeMap(channel, SLogicVector(2048, 2048, 0)), 1u);
        });
    }
}

TEST_F(PlayerInstance, GamesStartOnceOnlyOnScoredInstancesAndGiftSeedsComeFromTheSharedCursor) {
    const i32 inst = MakeMap(kInst, 1, 11);
    const i32 big = MakeMap(kBig, 1, 12);
    const i32 channel = MakeMap(kChannel);
    OnWorld([&] {
        SMap* m = SGetMap(inst);
        m->BeginGame();
        const u32 first = m->GetGameBeginTime();
        EXPECT_EQ(m->GetGameState(), 1);
        m->SetGameState(1);
        m->BeginGame();
        EXPECT_EQ(m->GetGameBeginTime(), first);
        SGetMap(channel)->BeginGame();
        EXPECT_EQ(SGetMap(channel)->GetGameState(), 0);
        // Seeds: 7 mod 5 and 13 mod 5; the cursor moves by 6 per side.
        const i32 slot = 5127 + static_cast<i32>(kInst) * 3;
        SChgCenterComShrData(slot, 7);
        m->GenGift();
        EXPECT_EQ(m->GetGiftSeed(0), 2);
        EXPECT_EQ(m->GetGiftSeed(1), 3);
        EXPECT_EQ(SGetCenterComShrData(slot), 19);
        // Place k of side 0 takes row (k + 2) mod 5: only row 0 holds a valid item (colour 3).
        for (i32 k = 0; k < 12; ++k) EXPECT_EQ(m->GetGiftColor(0, k), (k + 2) % 5 == 0 ? 3 : 0) << k;
        EXPECT_EQ(m->GetGiftColor(2, 0), 0);
        EXPECT_EQ(m->GetGiftColor(0, 12), 0);
        // Template 512 has no cursor in the shared block and leaves the slots after it alone.
        i32 before[3];
        for (i32 i = 0; i < 3; ++i) before[i] = SGetCenterComShrData(6663 + i);
        SGetMap(big)->GenGift();
        for (i32 i = 0; i < 3; ++i) EXPECT_EQ(SGetCenterComShrData(6663 + i), before[i]) << i;
        const i32 s0 = SGetMap(big)->GetGiftSeed(0), s1 = SGetMap(big)->GetGiftSeed(1);
        EXPECT_EQ((s0 + 6) % 5, s1);
    });
}

TEST_F(PlayerInstance, BattlesDrawWithoutChangesAndFormatsTwoAndThreeOnlySetTheState) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(90, "Bat", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    std::string game;
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        game = m->GetGameUUID();
        m->FormatForBattle(2, 0);
        m->BeginBattle();
        EXPECT_TRUE(m->GetBattlers().empty());
        m->EndBattle(1);
        EXPECT_EQ(m->GetGameState(), 2);
        m->SetGameState(0);
        m->FormatForBattle(1, 0);
        const i32 score = p->GetBattleMan().GetScore(0);
        m->BeginBattle();
        ASSERT_EQ(m->GetBattlers().size(), 1u);
        EXPECT_EQ(m->GetBattlers().begin()->first, p->GetNpc()->GetName());
        m->EndBattle(2);
        EXPECT_EQ(m->GetGameState(), 2);
        EXPECT_EQ(p->GetBattleMan().GetScore(0), score);
    });
    FlushClients();
    const auto res = Calls(0, "BtRes");
    ASSERT_EQ(res.size(), 1u);
    EXPECT_NE(res[0].find("'Delta'=0"), std::string::npos) << res[0];
    EXPECT_NE(res[0].find("'KillCnt '=0"), std::string::npos) << res[0];
    // The battle's row holds its begin and its draw; the attendance its camp.
    EXPECT_TRUE(PassUntil([&] { return SqlValue("SELECT result FROM battle_log WHERE game_uuid = '" + game + "'") == "2"; }));
    EXPECT_EQ(SqlValue("SELECT camp1 FROM battle_attend WHERE game_uuid = '" + game + "'"), "0");
}

// The second camp wins a battle of format 0: its battler gets camp 2's stake, "BtRes" shows it, and the winners'
// names go out as global message 574.
TEST_F(PlayerInstance, AWonBattlePaysTheStakeAndIsAnnounced) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(92, "Victor", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    i32 stake = 0, before = 0;
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        ASSERT_NE(p->GetNpc()->GetUnaryAttr(8), 1) << "the avatar stands in camp 2";
        m->FormatForBattle(0, 0);
        before = p->GetBattleMan().GetScore(0);
        m->BeginBattle();
        stake = m->GetData(1);
        m->EndBattle(0);
        EXPECT_EQ(p->GetBattleMan().GetScore(0), before + stake);
    });
    // The announcement goes to the center for every world.
    Pass();
    EXPECT_TRUE(SentPrefix("CChatMgr:GlobalMsg(574,2000,0,Victor"));
    const auto res = Calls(0, "BtRes");
    ASSERT_EQ(res.size(), 1u);
    EXPECT_NE(res[0].find("'Delta'=" + std::to_string(stake)), std::string::npos) << res[0];
}

// A battle's end leaves its status on the battler, its level (where a skill's level goes) telling the result: 0
// won, 1 lost, 2 a draw.
TEST_F(PlayerInstance, ABattlesEndLeavesItsStatusOnTheBattlerWithTheResultAsItsLevel) {
    i32 mapIdx = -1;
    SPlayer* p = OnInstance(93, "Lore", 0, mapIdx);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_EQ(SGetScriptEnv()->DoString("rawset(_G, 'levels', '') rawset(_G, 'StatusEnv', {OnAdd = "
                                            "function(env, tid, s, launcher, skill, lv) "
                                            "if tid == 2678 then levels = levels .. lv .. ' ' end end})"),
                  1u);
        SDropStatusEventFns(SGetScriptEnv()->GetState());
        SMap* m = SGetMap(mapIdx);
        SNpcStatusList* statuses = p->GetNpc()->GetStatusList();
        ASSERT_NE(p->GetNpc()->GetUnaryAttr(8), 1) << "the avatar stands in camp 2";
        // Results 0 (camp 2 wins), 1 (camp 1 wins) and 2 (a draw).
        for (i32 result : {0, 1, 2}) {
            m->SetGameState(0);
            m->FormatForBattle(0, 0);
            m->BeginBattle();
            m->EndBattle(result);
            EXPECT_EQ(statuses->HasStatus(kBattleEnd), 1u) << result;
            statuses->RmvStatusByTemplateID(kBattleEnd);
        }
        EXPECT_EQ(SGetScriptEnv()->DoString("assert(levels == '0 1 2 ', levels)"), 1u);
    });
}

TEST_F(PlayerInstance, SpawnGroupsShrinkByPercentAndDeadActorsAreCleared) {
    const i32 mapIdx = MakeMap(kInst, 1, 13);
    std::vector<i32> boars;
    OnWorld([&] {
        for (i32 i = 0; i < 3; ++i) {
            const i32 n = SGetNpcSet()->Create(11, 1, mapIdx, SLogicVector(1000 + 200 * i, 1000, 0), 0, 0, 1, 1,
                                               nullptr, 0, 0, nullptr, "pack", 0, 1, 0, -1);
            ASSERT_GE(n, 0);
            boars.push_back(n);
        }
        SMap* m = SGetMap(mapIdx);
        EXPECT_EQ(m->CalcSpawnCnt("pack", 0), 3);
        m->DecSpawnByP("pack", 33);
        EXPECT_EQ(m->CalcSpawnCnt("pack", 0), 3);
        m->DecSpawnByP("pack", 50);
        EXPECT_EQ(m->CalcSpawnCnt("pack", 0), 2);
        EXPECT_NE(m->FindNpcByTemplateId(11, "pack"), nullptr);
        EXPECT_EQ(m->FindNpcByTemplateId(11, "other"), nullptr);
        // The dead boar and a dead dialoguer: a type clears only its own dead, a type above 4 every one.
        SNpc* corpse = nullptr;
        for (i32 i : boars)
            if (SNpcStore::GetNpc(i)->IsDead()) corpse = SNpcStore::GetNpc(i);
        ASSERT_NE(corpse, nullptr);
        const i32 t = SGetNpcSet()->Create(11, 1, mapIdx, SLogicVector(1600, 1000, 0), 0, 0, 1, 1, nullptr, 0, 0,
                                           nullptr, "", 0, 1, 0, -1);
        ASSERT_GE(t, 0);
        SNpc* talker = SNpcStore::GetNpc(t);
        talker->SetType(npc_type_dialoger);
        talker->KillSelf(nullptr);
        ASSERT_TRUE(talker->IsDead());
        m->ClearDeadNpc(2);
        EXPECT_TRUE(talker->IsRemoved());
        EXPECT_FALSE(corpse->IsRemoved());
        m->ClearDeadNpc(5);
        EXPECT_TRUE(corpse->IsRemoved());
        for (i32 i : boars) {
            if (SNpcStore::GetNpc(i) != corpse) {
                EXPECT_FALSE(SNpcStore::GetNpc(i)->IsRemoved()) << "the living stay";
            }
        }
    });
}

TEST_F(PlayerInstance, StatusObjectsLieAtReviveRowsAndGoByTemplate) {
    const i32 mapIdx = MakeMap(kInst, 1, 14);
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        const i32 a = m->CreateStatusObj(9, 1, 1);
        const i32 b = m->CreateStatusObj(9, 2, 1);
        ASSERT_TRUE(a >= 0 && b >= 0);
        EXPECT_EQ(SGetObjByIndex(a)->GetPos(), SLogicVector(1024, 1024, 0));
        EXPECT_EQ(SGetObjByIndex(a)->GetMapSlot(), mapIdx);
        EXPECT_EQ(m->CreateStatusObj(9, 1, 0), -1) << "row 0";
        EXPECT_EQ(m->CreateStatusObj(9, 1, 5), -1) << "a missing row";
        m->DestroyObj(1);
        EXPECT_EQ(SGetObjByIndex(a), nullptr);
        EXPECT_NE(SGetObjByIndex(b), nullptr) << "another template stays";
    });
}

// The director takes one of its steps as the map opens, before the spawn, and its AI hears a player's
// monitored data change.
TEST_F(PlayerInstance, TheDirectorStepsAtOpeningAndHearsMonitoredData) {
    i32 inst = -1;
    SPlayer* p = OnInstance(91, "Mon", 0, inst);
    ASSERT_NE(p, nullptr);
    const i32 mapIdx = MakeMap(kCave, 1, 16);
    OnWorld([&] {
        SMap* m = SGetMap(mapIdx);
        m->OnMapOpen();
        SNpc* d = m->GetDirector();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetTemplateId(), static_cast<u32>(kDirector));
        EXPECT_EQ(d->GetTick(), 1u);
        m->OnPlayerMonitorDataChged(p, 4);
        EXPECT_EQ(m->GetData(0), 2) << "the director's AI type";
        EXPECT_EQ(m->GetData(1), 4);
        EXPECT_EQ(m->GetData(2), 1);
    });
}

// The map without the director its template names also says so on its tick, once; so does a map whose
// director is of another template than the one it names.
TEST_F(PlayerInstance, ADirectorThatCannotBeMadeOrIsOfAnotherTemplateIsLogged) {
    const i32 broken = MakeMap(kBroken, 1, 15);
    const i32 swapped = MakeMap(kSwapped, 1, 17);
    std::string names[2];
    static SNpc* (*made)(u32, i32) = nullptr;
    OnWorld([&] {
        SGetMap(broken)->InitDirector();
        EXPECT_EQ(SGetMap(broken)->GetDirector(), nullptr);
        // The swapped map's director comes out of the cave director's template.
        SMapNpcOps ops = *SGetMapNpcOps();
        made = ops.createDirector;
        SMapNpcOps swap = ops;
        swap.createDirector = [](u32, i32 mapIdx) { return made(kDirector, mapIdx); };
        SSetMapNpcOps(swap);
        SGetMap(swapped)->InitDirector();
        SSetMapNpcOps(ops);
        ASSERT_NE(SGetMap(swapped)->GetDirector(), nullptr);
        EXPECT_EQ(SGetMap(swapped)->GetDirector()->GetTemplateId(), static_cast<u32>(kDirector));
        for (int i = 0; i < 2; ++i) {
            SMap* m = SGetMap(i == 0 ? broken : swapped);
            names[i] = m->GetName();
            m->TimeTrigger1FPS();
            m->TimeTrigger1FPS();
        }
    });
    Pass();
    auto all = [&] {
        std::string t;
        for (const auto& g : center.got) t += g + "\n";
        return t;
    };
    EXPECT_TRUE(SentPrefix("GM:SendLog(11,Instance Director Init failed MapId:4 , Director:999 \n")) << all();
    const std::string lines[2] = {"GM:SendLog(4," + names[0] + " Map InstWrong: Director Lose: Lv:0 \n",
                                  "GM:SendLog(4," + names[1] + " Map InstWrong: Director wrong: old:17 new:16 \n"};
    for (const std::string& line : lines)
        EXPECT_EQ(std::count_if(center.got.begin(), center.got.end(),
                                [&](const std::string& g) { return g.compare(0, line.size(), line) == 0; }),
                  1)
            << line << "\n" << all();
}

}  // namespace
