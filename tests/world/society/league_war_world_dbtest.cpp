// A league member's war requests, the prayer exchange, the prayable skills, the league activity and the
// league-war award items on a world, as the center and the client see them.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "center/society/center_leaguemgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "records/league_shrdata.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/cfg_support.h"
#include "tests/support/item_support.h"
#include "tests/support/mail_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/itemmgr.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"
#include "world/player/player.h"
#include "world/society/leaguemgr.h"
#include "world/society/playerleague.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"
#include "world/task/task_cfgs.h"
#include "world/task/taskrwd_cfg.h"

namespace {

using wptest::WorldPlayers;

// The clock that SPlayerLeague reads through SetClock(Ms). It moves only when a test calls
// Later(), so the request throttle does not depend on how fast the test runs. It is a global,
// hence the reset in SetUp.
u32 g_ms = 100000;
u32 Ms() { return g_ms; }

SItemTemplateId T(i32 g, i32 d) { return SItemTemplateId{g, d, 0, 0}; }

// Wednesday 30 December 2026 at that local hour: the sign-up window is 10:00..14:00 that day, the war map
// opens 11:00..13:00.
i64 Wednesday(i32 hour) {
    _ORV_DATETIME t{2026, 12, 30, hour, 0, 0, 0};
    return SFromDataTime(t);
}

// The factories are asked in turn and the first that knows the kind wins. What neither the map nor
// the task factory makes falls through to the shared test factory.
ICfgSubMgr* SubMgrs(u32 kind) {
    if (ICfgSubMgr* m = SMakeWorldMapCfgSubMgr(kind)) return m;
    if (ICfgSubMgr* m = SMakeWorldTaskCfgSubMgr(kind)) return m;
    return orvtest::PlayerAndItemSubMgr(kind);
}

// Item, league, mail agent and chat are the modules these tests add to the world. For other slots
// this hook answers null.
IWorldLogicModule* Modules(u32 slot) {
    if (slot == SWM_ITEM) return SMakeWorldItemWorldModule(slot);
    return slot == SWM_LEAGUE || slot == SWM_MAILAGENT || slot == SWM_CHAT ? SMakeWorldSocietyWorldModule(slot)
                                                                          : nullptr;
}

// BeforeCfgLoad gives these maps their types: 2 for the war map, 4 for the activity map and no
// explicit type for the plain one.
constexpr u32 kWarMap = 324, kActivityMap = 5, kPlainMap = 1;

// Joins a running world to a center league manager living in the same process. What the center's
// leagues send lands in port, and nothing carries it on by itself: a test changes the league, then
// hands the recorded bytes to ToWorld. In the other direction, the world's calls to the center are
// read from center.got and its mails from center.raw.
class LeagueWarWorld : public WorldPlayers {
protected:
    // The five prayer weights of leaguecfg.ini.
    virtual std::vector<i32> PrayWeights() const { return {0, 3, 0, 2, 0}; }

    void SetUp() override {
        // The item pool has a fixed size of 512 blocks. The tests that drain it depend on it being
        // small and on it existing before the world hands out items.
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 512));
        g_Items.blocks = 512;
        wptest::g_ExtraWorldModule = Modules;
        g_ms = 100000;
        SPlayerLeague::SetClock(Ms);
        // The hook, the clock and the time are set before the base SetUp, so whatever it starts
        // already sees Wednesday 12:00, an hour inside both the sign-up window and the war map's
        // entry time.
        SSetUnixTimeStamp(Wednesday(12));
        WorldPlayers::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function. Without this
        // check the league setup would go on over a world that is half built.
        if (HasFatalFailure()) return;
        SCLeagueObj::SetPort(&port);
        ASSERT_EQ(centerLeagues.InitPool(4), 1u);
    }
    void TearDown() override {
        // The order matters. The leagues go while their port is still set, then the static port
        // pointer is cleared because port dies with this fixture. The world goes down before the
        // item pool is cleared, as its players may still hold items from it.
        centerLeagues.Unit();
        SCLeagueObj::SetPort(nullptr);
        WorldPlayers::TearDown();
        SPlayerLeague::SetClock(nullptr);
        wptest::g_ExtraWorldModule = nullptr;
        wptest::EndTestMapTables();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SRefreshUnixTimeStamp();
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(1, 1), 1, "Charm"},
                                                       {T(1, 2), 1, "Amulet"},
                                                       {T(1, 3), 1, "Relic"},
                                                       {T(1, 4), 1, "Stone"}}),
                  1);
        // The item module (the award's template text) runs its preload script.
        ASSERT_EQ(system("mkdir -p settings/task scripts/item"), 0);
        ASSERT_TRUE(orvtest::WriteFile("scripts/item/preload.lua", "\n"));
        // A client gate that reaches the content-only award.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Award(p)\n"
                                       "  C2SGate.awarded = 0 p:GetLeague():WarAwardItem(1, 1) C2SGate.awarded = 1\n"
                                       "end\n"));
        std::string pray = "[LeaguePray]\r\n";
        const std::vector<i32> w = PrayWeights();
        // Slots 0 to 3 give the templates T(1,1) to T(1,4), so slot 1 is an Amulet and slot 3 a
        // Stone. Slot 4 names detail 9, which is not registered above; its weight is 0 in both
        // fixtures, so it is not drawn.
        for (i32 i = 0; i < 5; ++i)
            pray += "pray_item" + std::to_string(i) + "=1," + std::to_string(i < 4 ? i + 1 : 9) + ",0,0\r\n" +
                    "pray_item_weight" + std::to_string(i) + "=" + std::to_string(w[static_cast<size_t>(i)]) + "\r\n";
        // In the rule keys, type0, type1 and type2 hold weekday, hour and minute: 3, 11, 0 opens
        // the war map on Wednesday at 11:00 and 3, 13, 0 ends the entry at 13:00. The small costs
        // and limits here are the numbers the tests step just below, onto and above.
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/leaguecfg.ini",
            "[LeagueCommonVar]\r\nleague_create_lv=1\r\nleague_use_lv=1\r\nleague_war_max_member=2\r\n"
            "league_pray_cost_conb=5\r\nleague_praysettings_cost=100\r\nleaguewar_min_signupmoney=50\r\n"
            "leaguewar_min_continue_signupmoney=20\r\n" +
                pray +
                "[LeagueWarTime]\r\nsignup_begin_week_time=3\r\nsignup_begin_hour_time=10\r\n"
                "signup_begin_minute_time=0\r\nsignup_end_week_time=3\r\nsignup_end_hour_time=14\r\n"
                "signup_end_minute_time=0\r\n"
                "admission_warrule_type0_time0=3\r\nadmission_warrule_type1_time0=11\r\n"
                "admission_warrule_type2_time0=0\r\nwarbegin_warrule_type0_time0=3\r\n"
                "warbegin_warrule_type1_time0=13\r\nwarbegin_warrule_type2_time0=0\r\n"));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "LeagueCfg"), 1);
        // Table 1: three winning rows of weights 10, 0 and 5, the last one announced.
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/taskrewarditem1.txt",
            orvtest::TabRows({"taskwrditem_id", "taskwrditem_win_itemid", "taskwrditem_win_itemweight",
                              "taskwrditem_win_item_isbanner", "taskwrditem_lose_itemid",
                              "taskwrditem_lose_itemweight", "taskwrditem_lose_item_isbanner"},
                             {{"1", "1,1,0,0", "10", "0", "", "0", "0"},
                              {"2", "1,2,0,0", "0", "0", "", "0", "0"},
                              {"3", "1,3,0,0", "5", "1", "", "0", "0"}})));
        // Static because RegCfg receives only its address and this function returns long before
        // the world is done with its tables.
        static STaskRwdItemSetCreator rwdTable("./settings/task/taskrewarditem1.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("taskrewarditem1", &rwdTable, 1), 1u);
        wptest::RegTestMapTables(g_CfgMgr,
                                 {{kPlainMap, {}}, {kActivityMap, {{"map_type", 4}}}, {kWarMap, {{"map_type", 2}}}},
                                 {{kPlainMap, {SLogicVector(100, 100, 0)}},
                                  {kActivityMap, {SLogicVector(100, 100, 0)}},
                                  {kWarMap, {SLogicVector(100, 100, 0)}}});
        SSetCfgSubMgrFactory(SubMgrs);
    }

    // A league registered on the center, loaded with that gold and fully synced on this world.
    SCLeagueObj* SyncedLeague(const char* id, const char* name, i32 gold) {
        // The league must be registered under its id before the load result arrives, since the
        // result names it only by that id. Two messages then go to the world in order: sub 0 from
        // the registration and sub 2 from the load. Column 12 of the row carries the gold.
        SCLeagueObj* l = centerLeagues.RequireLeague(SLUUID(id), name, 1, 5, 0, nullptr, 0);
        if (!l) return nullptr;
        centerLeagues.RegisterLeague(SLUUID(id), l);
        ToWorld(LastOf(0));
        lgtest::SLoadRow row;
        row.Set(0, id).Set(1, name).Set(2, 1).Set(3, 1).Set(12, gold).Set(23, -1);
        centerLeagues.ProcessDbRet(row.Result(lgtest::LoadCtx(id)));
        ToWorld(LastOf(2));
        return l;
    }
    // The newest message of that sub, or an empty string if the center has sent none. Older ones
    // stay recorded, so call it right after the change that is to be forwarded.
    std::string LastOf(u8 sub) {
        auto all = port.OfSub(sub);
        return all.empty() ? std::string() : all.back().bytes;
    }
    // Pass runs the world after the push, so the message has been handled when this returns. The
    // ASSERT leaves only this helper, not the calling test.
    void ToWorld(const std::string& m) {
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(m.data()), static_cast<u32>(m.size())));
        Pass();
    }
    // A member of league id at position on this world, as the center attaches one.
    SPlayer* Member(u32 id, const char* name, u32 slot, const char* league, u8 position) {
        SPlayer* p = Enter(id, name, slot);
        if (p) Attach(p, league, position);
        return p;
    }
    void Attach(SPlayer* p, const char* league, u8 position) {
        // Layout of the 57 bytes: the two leading bytes 11 and 22, the player id in bytes 2 to 5,
        // the league id in bytes 6 to 55 and the position in byte 56. The string starts as zeros,
        // so a short id such as "lgw3-1" is already terminated and padded.
        std::string m(57, '\0');
        m[0] = 11, m[1] = 22;
        const u32 id = p->GetID();
        std::memcpy(&m[2], &id, 4);
        std::memcpy(&m[6], league, std::strlen(league));
        m[56] = static_cast<char>(position);
        ToWorld(m);
    }
    // Counts from the start of the test, by prefix: "CLeagueMgr:AddPray(3702" matches each add of
    // that player whatever the other arguments are.
    u32 CallCount(const std::string& prefix) const {
        u32 n = 0;
        for (const auto& g : center.got) n += g.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> Calls(u32 slot) {
        // The flush comes first, since script calls still waiting on the world's side would
        // otherwise be missing from the connection.
        FlushClients();
        return wptest::ScriptCalls(conns[slot]);
    }
    static u32 Count(const std::vector<std::string>& v, const std::string& s) {
        return static_cast<u32>(std::count(v.begin(), v.end(), s));
    }
    // Gives -1 if the player has no society message. The value stays until ForgetSysMsgs, so a
    // test that expects silence has to forget the earlier ones first. Inside an OnWorld block the
    // tests call LastSocietyMsg directly.
    i32 Last(SPlayer* p) {
        i32 v = -1;
        OnWorld([&] { v = wptest::LastSocietyMsg(p); });
        return v;
    }
    // Each request of a member comes after the throttle's 200 ms.
    void Later() { g_ms += 500; }
    i32 ItemsOf(SPlayer* p, const SItemTemplateId& t) {
        i32 n = 0;
        OnWorld([&] { n = p->GetItemList().CountItemInBox(t.genre, t.detailType, t.particular, t.level); });
        return n;
    }
    // Fills the player's item box with stones.
    void FillBox(SPlayer* p) {
        OnWorld([&] {
            SPlayerItemList& list = p->GetItemList();
            // Stones go in one at a time until no room is left. The guard and the break end the
            // loop if Add refuses or the room never shrinks, and the EXPECT below then reports the
            // box as not full.
            for (i32 guard = 0; list.GetRoomSize(SIR_ITEMBOX, 3) > 0 && guard < 500; ++guard)
                if (!list.Add(1, 4, 0, 0, 1, 0, nullptr)) break;
            EXPECT_EQ(list.GetRoomSize(SIR_ITEMBOX, 3), 0);
        });
    }

    lgtest::SRecordingPort port;
    SCLeagueMgr centerLeagues;
};

TEST_F(LeagueWarWorld, ASignupIsCheckedForTimePositionMinimumAndLeagueGoldBeforeTheCenterHearsOfIt) {
    ASSERT_NE(SyncedLeague("lgw3-1", "WarOne", 300), nullptr);
    SPlayer* chief = Member(3101, "W3Chief", 0, "lgw3-1", 0);
    SPlayer* second = Member(3102, "W3Second", 1, "lgw3-1", 1);
    SPlayer* third = Member(3103, "W3Third", 2, "lgw3-1", 2);
    ASSERT_TRUE(chief && second && third);
    // The refusals step just outside each limit: position 2, 49 for a first sign-up with a minimum
    // of 50, 19 for a continued one with a minimum of 20, and 301 from a league that has 300. The
    // accepted sums sit exactly on the limits. The request does not lower the gold this world
    // sees, so 300 still passes after 50 and 20.
    const struct {
        SPlayer* who;
        i32 money;
        u32 continued;
        i32 msg;  // -1: no society message
        const char* call;  // null: nothing reaches the center
    } cases[] = {
        {third, 100, 0, 103, nullptr},
        {chief, 49, 0, -1, nullptr},
        {chief, 19, 1, -1, nullptr},
        {chief, 301, 0, 21, nullptr},
        {chief, 50, 0, -1, "CLeagueMgr:RspSignWar(3101,WarOne,50,0)"},
        {second, 20, 1, -1, "CLeagueMgr:RspSignWar(3102,WarOne,20,1)"},
        {second, 300, 0, -1, "CLeagueMgr:RspSignWar(3102,WarOne,300,0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.money);
        // A refused request must add no message at all, so the total is compared, not just the
        // absence of RspSignWar.
        const size_t before = center.got.size();
        OnWorld([&] {
            wptest::ForgetSysMsgs(c.who);
            c.who->GetLeague().RspSignupLgWar(c.money, c.continued);
        });
        Pass();
        EXPECT_EQ(Last(c.who), c.msg);
        if (c.call) {
            EXPECT_TRUE(Sent(c.call));
        } else {
            EXPECT_EQ(center.got.size(), before);
        }
    }
    // Outside the window: 104 even for a member who could not sign up anyway.
    SSetUnixTimeStamp(Wednesday(15));
    OnWorld([&] { third->GetLeague().RspSignupLgWar(100, 0); });
    EXPECT_EQ(Last(third), 104);
}

TEST_F(LeagueWarWorld, TheWarMapCountsItsMembersAndItsEntryKeepsToTheTimeTheCountAndTheWarLimit) {
    SCLeagueObj* lg = SyncedLeague("lgw3-2", "WarTwo", 300);
    ASSERT_NE(lg, nullptr);
    SPlayer* chief = Member(3201, "W3MapChief", 0, "lgw3-2", 0);
    SPlayer* member = Member(3202, "W3MapMember", 1, "lgw3-2", 3);
    SPlayer* loner = Enter(3203, "W3MapLoner", 2);
    ASSERT_TRUE(chief && member && loner);
    const i32 war = MakeMap(kWarMap, 1, 7), plain = MakeMap(kPlainMap);
    SMap* warMap = nullptr;
    SMap* plainMap = nullptr;
    OnWorld([&] {
        warMap = SGetMap(war);
        plainMap = SGetMap(plain);
    });
    ASSERT_TRUE(warMap && plainMap);
    // Reads the count through the center's league object. The world's changes show up there with
    // no message pushed in between, because both sides use the same shared data.
    auto count = [&] { return lg->GetShrData().GetWorldShrIData(SLWS_WAR_MEMBERS); };
    OnWorld([&] {
        // Only the chief counts: the member enters a plain map and the loner has no league.
        chief->GetLeague().OnEnterMap(warMap);
        member->GetLeague().OnEnterMap(plainMap);
        loner->GetLeague().OnEnterMap(warMap);
    });
    EXPECT_EQ(count(), 1);
    OnWorld([&] { member->GetLeague().OnEnterMap(warMap); });
    EXPECT_EQ(count(), 2);

    // At league_war_max_member (2) on the map: 99; below it, the war limit (position 1, contribution 10,
    // level 30) refuses the member at position 3 with 100 until it lets him through.
    Later();
    // Two members are on the map and the maximum is 2, so the count refuses him before the war
    // limit is looked at. Once the chief leaves, the count is 1 and the next requests get as far
    // as that limit.
    OnWorld([&] { member->GetLeague().RspToWarMap(); });
    EXPECT_EQ(Last(member), 99);
    OnWorld([&] { chief->GetLeague().OnLeaveMap(warMap); });
    EXPECT_EQ(count(), 1);
    lg->SyncWarLimit(1, 10, 30, 0);
    ToWorld(LastOf(21));
    // Each triple of position, contribution and level fails in one part only: position 3 is beyond
    // 1, his contribution is below 10, his level is below 1000. So each of the three checks has to
    // refuse on its own. The limit 4, 0, 1 further down passes them all.
    for (const auto& limit : {std::vector<i32>{1, 0, 1}, std::vector<i32>{4, 10, 1}, std::vector<i32>{4, 0, 1000}}) {
        lg->SyncWarLimit(limit[0], limit[1], limit[2], 0);
        ToWorld(LastOf(21));
        Later();
        OnWorld([&] {
            wptest::ForgetSysMsgs(member);
            member->GetLeague().RspToWarMap();
        });
        EXPECT_EQ(Last(member), 100) << limit[0] << "," << limit[1] << "," << limit[2];
    }
    EXPECT_EQ(CallCount("CLeagueMgr:RspToWarMap"), 0u);
    lg->SyncWarLimit(4, 0, 1, 0);
    ToWorld(LastOf(21));
    Later();
    OnWorld([&] { member->GetLeague().RspToWarMap(); });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:RspToWarMap(3202)"));
    // Outside the entry time it is silent.
    SSetUnixTimeStamp(Wednesday(14));
    // At 14:00 the entry has been over since 13:00. The old message 100 is forgotten first, so -1
    // really means silence, and the call count stays at the 1 of the accepted request.
    Later();
    OnWorld([&] {
        wptest::ForgetSysMsgs(member);
        member->GetLeague().RspToWarMap();
    });
    Pass();
    EXPECT_EQ(Last(member), -1);
    EXPECT_EQ(CallCount("CLeagueMgr:RspToWarMap"), 1u);
}

TEST_F(LeagueWarWorld, APrayerCostsOnePrayerAndTheContributionAndItsItemIsReceivedOnce) {
    ASSERT_NE(SyncedLeague("lgw3-3", "WarThree", 300), nullptr);
    SPlayer* p = Member(3301, "W3Prayer", 0, "lgw3-3", 4);
    SPlayer* loner = Enter(3302, "W3PrayLoner", 1);
    ASSERT_TRUE(p && loner);
    OnWorld([&] {
        SPlayerLeague& l = p->GetLeague();
        // Attribute 0 is the number of prayers left. With 2 prayers and a contribution of 12, one
        // prayer at a cost of 5 leaves 1 and 7.
        l.SyncAttr(0, 2);
        l.SetContribute(12);
        loner->GetLeague().RspExchange();
        // 45 is the answer to a player without a league, and 67 the answer to a receipt when no
        // item is waiting.
        EXPECT_EQ(wptest::LastSocietyMsg(loner), 45);
        l.RspReceiveExchgItem();
        EXPECT_EQ(wptest::LastSocietyMsg(p), 67);
        // Weights 0, 3, 0, 2, 0 (total 5): a draw of 3 passes 0 and 3, then takes slot 3.
        wptest::NextDraw(5, [](u32 r) { return r == 3; });
        l.RspExchange();
        EXPECT_EQ(l.GetPraySlot(), 3);
        EXPECT_EQ(l.GetSyncAttr(0), 1);
        EXPECT_EQ(l.GetCurContribute(), 7);
        // A slot still set: 68.
        l.RspExchange();
        EXPECT_EQ(wptest::LastSocietyMsg(p), 68);
    });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:ChgSyncAttr(3301,0,1,0)"));
    // One change for two requests: the one refused with 68 took no prayer. The client learns the
    // new count through LgSyncA, and ExchgItemSuc carries the slot and the prayers left.
    EXPECT_EQ(CallCount("CLeagueMgr:ChgSyncAttr"), 1u);
    std::vector<std::string> calls = Calls(0);
    EXPECT_EQ(Count(calls, "LgSyncA(0,1)"), 1u);
    EXPECT_EQ(Count(calls, "ExchgItemSuc(3,1)"), 1u);

    // The receipt puts the Stone of slot 3 in the bag, empties the slot and tells the client so
    // with slot -1. The prayers left stay at 1, as they were paid at the draw.
    OnWorld([&] { p->GetLeague().RspReceiveExchgItem(); });
    EXPECT_EQ(ItemsOf(p, T(1, 4)), 1);
    EXPECT_EQ(Count(Calls(0), "ExchgItemSuc(-1,1)"), 1u);
    OnWorld([&] {
        SPlayerLeague& l = p->GetLeague();
        EXPECT_EQ(l.GetPraySlot(), -1);
        l.RspReceiveExchgItem();
        EXPECT_EQ(wptest::LastSocietyMsg(p), 67);
        // Contribution 7 still pays a prayer of 5; the next one lacks both prayers and contribution: 66 first.
        l.SyncAttr(0, 0);
        l.RspExchange();
        EXPECT_EQ(wptest::LastSocietyMsg(p), 66);
        l.SyncAttr(0, 1);
        // One prayer is there again but the contribution is 4, one short of the cost, so the
        // answer is now 46 and not 66.
        l.SetContribute(4);
        l.RspExchange();
        EXPECT_EQ(wptest::LastSocietyMsg(p), 46);
    });
    EXPECT_EQ(ItemsOf(p, T(1, 4)), 1);
}

TEST_F(LeagueWarWorld, AFullBagTurnsThePrayerItemIntoMailAndALogoutMailsAnItemNotYetReceived) {
    ASSERT_NE(SyncedLeague("lgw3-4", "WarFour", 300), nullptr);
    SPlayer* p = Member(3401, "W3Full", 0, "lgw3-4", 4);
    SPlayer* q = Member(3402, "W3Leaver", 1, "lgw3-4", 4);
    ASSERT_TRUE(p && q);
    FillBox(p);
    OnWorld([&] {
        // Both draw the Amulet of slot 1: slot 0 has weight 0, so a draw of 0 passes it and falls
        // into the 3 of slot 1. The draw is fixed again for each player because each exchange
        // makes its own.
        for (SPlayer* who : {p, q}) {
            who->GetLeague().SyncAttr(0, 1);
            who->GetLeague().SetContribute(5);
            wptest::NextDraw(5, [](u32 r) { return r == 0; });
            who->GetLeague().RspExchange();
            EXPECT_EQ(who->GetLeague().GetPraySlot(), 1);
        }
        // Two ways into the mail: p asks for his item with a full bag, while q has room but logs
        // out before asking.
        p->GetLeague().RspReceiveExchgItem();
        EXPECT_EQ(p->GetLeague().GetPraySlot(), -1);
        q->GetLeague().Offline();
    });
    Pass();
    EXPECT_EQ(ItemsOf(p, T(1, 2)), 0);
    const std::vector<orvtest::SentSysMail> mails = orvtest::SentSysMails(center.raw);
    ASSERT_EQ(mails.size(), 2u);
    const struct {
        const char* receiver;
        u32 row;
    } want[] = {{"W3Full", 2680}, {"W3Leaver", 2860}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(want[i].receiver);
        const orvtest::SentSysMail& m = mails[i];
        EXPECT_EQ(m.receiver, want[i].receiver);
        std::string title, body;
        OnWorld([&] {
            // The body text is the row after the title's. The title arrives cut to 31 characters,
            // so the expected one is cut the same way.
            title = SIdToString(want[i].row);
            body = SIdToString(want[i].row + 1);
        });
        EXPECT_EQ(m.title, title.substr(0, 31));
        EXPECT_EQ(m.text, body);
        ASSERT_EQ(m.recs.size(), 1u);
        EXPECT_EQ(m.recs[0].genre, 1);
        EXPECT_EQ(m.recs[0].detail, 2);
        EXPECT_EQ(m.recs[0].count, 1);
    }
}

// A prayer paid with contribution 5 whose draw gives its item (the item waits in slot 1). World runner.
void DrawPrayerItem(SPlayerLeague& l) {
    l.SyncAttr(0, 1);
    l.SetContribute(5);
    wptest::NextDraw(5, [](u32 r) { return r == 0; });
    l.RspExchange();
}

// A prayer item drawn into slot 1, then every free block of the item pool taken into held; the caller gives
// them back. World runner.
void DrawWithThePoolTaken(SPlayerLeague& l, std::vector<i32>& held) {
    DrawPrayerItem(l);
    ASSERT_EQ(l.GetPraySlot(), 1);
    // CreateItem answers a negative index once the pool is empty, which ends the loop. The cap of
    // 1 << 22 only stops it if that never happens. These items belong to nobody, so each index in
    // held must be destroyed by the caller.
    for (i32 idx; held.size() < (1u << 22) && (idx = SItemMgr::CreateItem(T(1, 4), 1, 0)) >= 0;) held.push_back(idx);
    ASSERT_FALSE(held.empty());
}

// The prayer is paid before its item exists: an item the pool cannot make, or one that fits neither the bag nor a
// mail (the mail's own look at the template finds the pool empty again), keeps the slot until a receipt delivers.
TEST_F(LeagueWarWorld, APrayerItemNeitherMadeNorPlacedNorMailedKeepsItsSlot) {
    ASSERT_NE(SyncedLeague("lgw3-8", "WarEight", 300), nullptr);
    SPlayer* p = Member(3801, "W3Keeper", 0, "lgw3-8", 4);
    ASSERT_NE(p, nullptr);
    // The bag is filled before the pool is drained, since the stones need blocks of their own.
    FillBox(p);
    OnWorld([&] {
        SPlayerLeague& l = p->GetLeague();
        std::vector<i32> held;
        ASSERT_NO_FATAL_FAILURE(DrawWithThePoolTaken(l, held));
        // Not created.
        l.RspReceiveExchgItem();
        EXPECT_EQ(l.GetPraySlot(), 1);
        // Created, not placed (full bag), not mailed (no room left for the mail's template look).
        SItemMgr::DestoryItem(held.back());
        // The destroyed index leaves the list too, or the loop below would destroy it a second
        // time. Exactly one block is now free: the prayer item takes it, and the mail's look at
        // the template finds none.
        held.pop_back();
        l.RspReceiveExchgItem();
        EXPECT_EQ(l.GetPraySlot(), 1);
        for (i32 idx : held) SItemMgr::DestoryItem(idx);
        // Now it goes by mail, once.
        l.RspReceiveExchgItem();
        EXPECT_EQ(l.GetPraySlot(), -1);
    });
    Pass();
    // Three messages with slot 1: one from the draw and one from each of the two failed receipts,
    // which tell the client that the item is still waiting. The delivery by mail adds the single
    // -1.
    EXPECT_EQ(Count(Calls(0), "ExchgItemSuc(1,0)"), 3u);
    EXPECT_EQ(Count(Calls(0), "ExchgItemSuc(-1,0)"), 1u);
    const std::vector<orvtest::SentSysMail> mails = orvtest::SentSysMails(center.raw);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].receiver, "W3Keeper");
    ASSERT_EQ(mails[0].recs.size(), 1u);
    EXPECT_EQ(mails[0].recs[0].detail, 2);
}

// A prayer item still to be received at logout that the mail cannot carry (the mail's look at the template finds
// the pool empty) is stored as owed to the role, and the next login puts it in the bag, once.
TEST_F(LeagueWarWorld, APrayerItemTheLogoutCannotMailWaitsForTheNextLogin) {
    const char* name = "W3Owed";
    const u32 roleId = 3903903;
    const std::string rid = std::to_string(roleId);
    ASSERT_NO_FATAL_FAILURE(PinRole(name, roleId));
    // The role id is fixed and its stored data is wiped first, so rows left from an earlier run
    // cannot change the counts below. The shared data then carries the same id, under which the
    // debt is looked up.
    ASSERT_TRUE(ForgetRoleData(name));
    shared[0].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(roleId));
    ASSERT_NE(SyncedLeague("lgw3-9", "WarNine", 300), nullptr);
    SPlayer* p = Member(3901, name, 0, "lgw3-9", 4);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerLeague& l = p->GetLeague();
        std::vector<i32> held;
        ASSERT_NO_FATAL_FAILURE(DrawWithThePoolTaken(l, held));
        SItemMgr::DestoryItem(held.back());
        held.pop_back();
        // One block is free, so the item itself can be made but the mail cannot. The slot is empty
        // afterwards because the debt has moved to the database, not because the item was
        // delivered.
        l.Offline();
        for (i32 idx : held) SItemMgr::DestoryItem(idx);
        EXPECT_EQ(l.GetPraySlot(), -1);
        // Settled: the logout's own call sends nothing more.
        l.Offline();
    });
    Pass();
    EXPECT_TRUE(orvtest::SentSysMails(center.raw).empty());
    // Reads as "rows,kind": "1,3" is one debt of kind 3. MAX over no rows is NULL, which IFNULL
    // turns into 0, so a settled role reads "0,0". The row is written and removed in the
    // background, hence the PassUntil around each check.
    const std::string owed = "SELECT CONCAT(COUNT(*), ',', IFNULL(MAX(kind), 0)) FROM owed WHERE role_id = " + rid;
    ASSERT_TRUE(PassUntil([&] { return SqlValue(owed) == "1,3"; })) << SqlValue(owed);
    Leave(p, 3901);
    p = Enter(3901, name, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PassUntil([&] { return SqlValue(owed) == "0,0"; })) << SqlValue(owed);
    EXPECT_TRUE(PassUntil([&] { return ItemsOf(p, T(1, 2)) == 1; }));
    Leave(p, 3901);
    p = Enter(3901, name, 0);
    ASSERT_NE(p, nullptr);
    // A second login must not pay again. The passes give a late delivery time to arrive before the
    // count is read; checking at once could miss it.
    for (int i = 0; i < 20; ++i) Pass();
    EXPECT_EQ(ItemsOf(p, T(1, 2)), 1);
    EXPECT_TRUE(orvtest::SentSysMails(center.raw).empty());
}

// The same world with nothing to draw. BeforeCfgLoad reads PrayWeights while the fixture is being
// set up, after construction, so this override is what reaches the ini file.
class LeagueWarNoWeights : public LeagueWarWorld {
protected:
    std::vector<i32> PrayWeights() const override { return {0, 0, 0, 0, 0}; }
};

TEST_F(LeagueWarNoWeights, AllWeightsZeroLeaveTheSlotEmptyYetCostAPrayerAndTheContribution) {
    ASSERT_NE(SyncedLeague("lgw3-5", "WarFive", 300), nullptr);
    SPlayer* p = Member(3501, "W3NoLuck", 0, "lgw3-5", 4);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerLeague& l = p->GetLeague();
        l.SyncAttr(0, 1);
        l.SetContribute(9);
        // No draw is prepared, as the total weight is 0. The cost is still taken: the prayer goes
        // from 1 to 0 and the contribution from 9 to 4, and the client is told slot -1.
        l.RspExchange();
        EXPECT_EQ(l.GetPraySlot(), -1);
        EXPECT_EQ(l.GetSyncAttr(0), 0);
        EXPECT_EQ(l.GetCurContribute(), 4);
    });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:ChgSyncAttr(3501,0,0,0)"));
    EXPECT_EQ(Count(Calls(0), "ExchgItemSuc(-1,0)"), 1u);
}

TEST_F(LeagueWarWorld, AWarAwardDrawsItsRowByWeightGoesToTheBagOrByMailAndAnnouncesItsBannerRow) {
    ASSERT_NE(SyncedLeague("lgw3-6", "WarSix", 300), nullptr);
    SPlayer* p = Member(3601, "W3Award", 0, "lgw3-6", 4);
    SPlayer* full = Member(3602, "W3AwardFull", 1, "lgw3-6", 4);
    ASSERT_TRUE(p && full);
    FillBox(full);
    OnWorld([&] {
        // Weights 10, 0, 5 and a draw of 10 take row 3; a draw of 9 row 1; the empty lose column and an
        // unknown table give nothing.
        wptest::NextDraw(15, [](u32 r) { return r == 10; });
        p->GetLeague().WarAwardItem(1, 1);
        wptest::NextDraw(15, [](u32 r) { return r == 9; });
        p->GetLeague().WarAwardItem(1, 1);
        p->GetLeague().WarAwardItem(1, 0);
        p->GetLeague().WarAwardItem(11, 1);
        wptest::NextDraw(15, [](u32 r) { return r == 14; });
        full->GetLeague().WarAwardItem(1, 1);
    });
    Pass();
    EXPECT_EQ(ItemsOf(p, T(1, 3)), 1);
    EXPECT_EQ(ItemsOf(p, T(1, 1)), 1);
    EXPECT_EQ(ItemsOf(p, T(1, 2)), 0);
    const std::vector<orvtest::SentSysMail> mails = orvtest::SentSysMails(center.raw);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].receiver, "W3AwardFull");
    ASSERT_EQ(mails[0].recs.size(), 1u);
    EXPECT_EQ(mails[0].recs[0].detail, 3);
    std::string title;
    OnWorld([&] { title = SIdToString(2796); });
    EXPECT_EQ(mails[0].title, title.substr(0, 31));
    // Both row-3 awards are announced, the row-1 award is not.
    EXPECT_EQ(CallCount("CChatMgr:GlobalMsg(2796,2000,0,"), 2u);
    EXPECT_EQ(CallCount("CChatMgr:GlobalMsg"), 2u);
}

TEST_F(LeagueWarWorld, AMemberWhoLeavesHisLeagueOnTheWarMapGivesHisPlaceBackAndOneWhoJoinsThereTookNone) {
    SCLeagueObj* lg = SyncedLeague("lgw4-2", "WarQuit", 300);
    ASSERT_NE(lg, nullptr);
    SPlayer* quitter = Member(4201, "W4Quitter", 0, "lgw4-2", 4);
    SPlayer* joiner = Enter(4202, "W4Joiner", 1);
    ASSERT_TRUE(quitter && joiner);
    const i32 war = MakeMap(kWarMap, 1, 7);
    SMap* warMap = nullptr;
    OnWorld([&] { warMap = SGetMap(war); });
    ASSERT_NE(warMap, nullptr);
    auto count = [&] { return lg->GetShrData().GetWorldShrIData(SLWS_WAR_MEMBERS); };
    // One quits the league while on the map and then leaves it.
    OnWorld([&] { quitter->GetLeague().OnEnterMap(warMap); });
    EXPECT_EQ(count(), 1);
    OnWorld([&] {
        // This event takes him out of the league while he still stands on the war map. The leave
        // that follows has to find out that he held a place, although he is no longer a member,
        // and give it back just once: 0, not -1.
        quitter->GetLeague().NtyBaseEvent(1, 0);
        ASSERT_EQ(quitter->GetLeague().IsInLeague(), 0);
        quitter->GetLeague().OnLeaveMap(warMap);
    });
    EXPECT_EQ(count(), 0) << "the quitter's place is given back";
    // The other enters it outside the league, joins while there and leaves.
    const i32 before = count();
    OnWorld([&] { joiner->GetLeague().OnEnterMap(warMap); });
    Attach(joiner, "lgw4-2", 4);
    OnWorld([&] {
        ASSERT_EQ(joiner->GetLeague().IsInLeague(), 1);
        joiner->GetLeague().OnLeaveMap(warMap);
    });
    EXPECT_EQ(count(), before) << "the joiner took no place";
}

TEST_F(LeagueWarWorld, AWarAwardAskedForInAClientCallGivesNothing) {
    ASSERT_NE(SyncedLeague("lgw4-1", "WarCheat", 300), nullptr);
    SPlayer* p = Member(4101, "W4Cheat", 0, "lgw4-1", 4);
    ASSERT_NE(p, nullptr);
    Later();
    // The client's call: byte 0 stays zero, the gate function's name starts at byte 1 and zeros
    // fill the rest of the 33 bytes.
    std::string m(33, '\0');
    std::memcpy(&m[1], "Award", 5);
    conns[0].Queue(m);
    u32 ran = 0, started = 0;
    PassUntil([&] {
        // The gate sets awarded to 0 before the award and to 1 after it. A value that is not nil
        // shows that the call has started. The check for 1 below shows that WarAwardItem returned
        // normally, so the missing item is a refusal and not a script error.
        OnWorld([&] { started = SGetScriptEnv()->DoString("assert(C2SGate.awarded ~= nil)"); });
        return started == 1;
    });
    OnWorld([&] { ran = SGetScriptEnv()->DoString("assert(C2SGate.awarded == 1)"); });
    EXPECT_EQ(started, 1u);
    ASSERT_EQ(ran, 1u) << "the client call ran";
    // Rows 1 and 3 are the only ones with a weight, so their items cover whatever an unprepared
    // draw could have given.
    EXPECT_EQ(ItemsOf(p, T(1, 1)) + ItemsOf(p, T(1, 3)), 0);
    EXPECT_EQ(CallCount("CChatMgr:GlobalMsg"), 0u);
    // The same award from content gives its row.
    OnWorld([&] {
        wptest::NextDraw(15, [](u32 r) { return r == 10; });
        p->GetLeague().WarAwardItem(1, 1);
    });
    Pass();
    EXPECT_EQ(ItemsOf(p, T(1, 3)), 1);
}

TEST_F(LeagueWarWorld, PrayableSkillsNeedPower64AndTheirCostAndAnActivityStartsOnlyOnAnActivityMap) {
    SCLeagueObj* lg = SyncedLeague("lgw3-7", "WarSeven", 150);
    ASSERT_NE(lg, nullptr);
    SPlayer* chief = Member(3701, "W3SkChief", 0, "lgw3-7", 0);
    SPlayer* member = Member(3702, "W3SkMember", 1, "lgw3-7", 4);
    ASSERT_TRUE(chief && member);
    OnWorld([&] {
        // The chief, at position 0, may add and remove. The member at position 4 sends neither
        // call to the center.
        chief->GetLeague().ChgPryable(2, 21, 1);
        chief->GetLeague().ChgPryable(2, 22, 0);
        member->GetLeague().ChgPryable(2, 23, 1);
        member->GetLeague().ChgPryable(2, 24, 0);
    });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:AddPray(3701,2,21)"));
    EXPECT_TRUE(Sent("CLeagueMgr:RmvPray(3701,2,22)"));
    EXPECT_EQ(CallCount("CLeagueMgr:AddPray(3702"), 0u);
    EXPECT_EQ(CallCount("CLeagueMgr:RmvPray(3702"), 0u);
    // League gold 99 is below league_praysettings_cost (100): an add is dropped, a removal still goes.
    lg->SetUnaryAttr(league_unary_gold, 99);
    // The gold is changed on the center's league alone; the world goes on seeing 150 until the
    // sync message, sub 6, has been pushed to it.
    lg->SyncUnaryAttr();
    ToWorld(LastOf(6));
    OnWorld([&] {
        chief->GetLeague().ChgPryable(2, 25, 1);
        chief->GetLeague().ChgPryable(2, 26, 0);
    });
    Pass();
    EXPECT_EQ(CallCount("CLeagueMgr:AddPray(3701,2,25)"), 0u);
    EXPECT_TRUE(Sent("CLeagueMgr:RmvPray(3701,2,26)"));

    // The activity: a leader on a map of type 4 only; 116 while one runs, 117 with none left this week.
    ASSERT_GE(MakeMap(kActivityMap), 0);
    SPlayer* onMap = Enter(3703, "W3SkOnMap", 2, kActivityMap, 100, 100);
    SPlayer* memberOnMap = Enter(3704, "W3SkMemOnMap", 3, kActivityMap, 100, 100);
    ASSERT_TRUE(onMap && memberOnMap);
    OnWorld([&] {
        ASSERT_TRUE(onMap->GetMap() && memberOnMap->GetMap());
        EXPECT_EQ(onMap->GetMap()->GetType(), 4);
        EXPECT_TRUE(!chief->GetMap() || chief->GetMap()->GetType() != 4);
    });
    Attach(onMap, "lgw3-7", 0);
    Attach(memberOnMap, "lgw3-7", 1);
    SCWLeagueShrData& shr = lg->GetShrData();
    // The first two cases fail on the map and on the position, and both are silent. The next two
    // stand in the right place with the right position and fail on the state of the activity. Only
    // the last one reaches the center, which the single RspLgActive confirms.
    const struct {
        SPlayer* who;
        i32 active, left, msg;
    } cases[] = {{chief, 0, 1, -1}, {memberOnMap, 0, 1, -1}, {onMap, 1, 1, 116}, {onMap, 0, 0, 117}, {onMap, 0, 1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        // Written straight into the shared data that the world reads, so no message has to be
        // pushed between the cases.
        shr.ChgWorldShrIData(SLWS_ACTIVE, c.active);
        shr.ChgCWShrIData(SLCW_ACTIVITIES, c.left);
        Later();
        OnWorld([&] {
            wptest::ForgetSysMsgs(c.who);
            c.who->GetLeague().RspStartActive();
        });
        EXPECT_EQ(Last(c.who), c.msg);
    }
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:RspLgActive(3703,WarSeven)"));
    EXPECT_EQ(CallCount("CLeagueMgr:RspLgActive"), 1u);
}

}  // namespace
