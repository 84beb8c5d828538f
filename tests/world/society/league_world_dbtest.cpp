// Leagues on a world: the copy the center's real league messages build and what its members' clients get,
// the task relays, the league module's script operations, and the player's league requests as the center and
// the client see them.
#include <cstring>
#include <string>
#include <vector>

#include "center/society/center_leaguemgr.h"
#include "records/league_shrdata.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/item_support.h"
#include "tests/support/recording_proc.h"
#include "tests/support/sql_call.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/inventory.h"
#include "world/item/item.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/wplayer_antienthral.h"
#include "world/player/wplayer_ibagent.h"
#include "world/player/wplayer_svruistate.h"
#include "world/player/wplayer_trans.h"
#include "world/society/leaguemgr.h"
#include "world/society/playerleague.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_modules.h"
#include "world/society/world_chatmgr.h"
#include "world/task/playertask.h"
#include "world/task/task_cfgs.h"

namespace {

using wptest::WorldPlayers;

u32 g_ms = 100000;
constexpr u32 kField = 140;
u32 Ms() { return g_ms; }

IWorldLogicModule* LeagueModules(u32 slot) {
    return slot == SWM_LEAGUE || slot == SWM_MAILAGENT ? SMakeWorldSocietyWorldModule(slot) : nullptr;
}

class Leagues : public WorldPlayers {
protected:
    void SetUp() override {
        wptest::g_ExtraWorldModule = LeagueModules;
        g_ms = 100000;
        SPlayerLeague::SetClock(Ms);
        WorldPlayers::SetUp();
        if (HasFatalFailure()) return;
        SCLeagueObj::SetPort(&port);
        ASSERT_EQ(centerLeagues.InitPool(4), 1u);
    }
    void TearDown() override {
        centerLeagues.Unit();
        SCLeagueObj::SetPort(nullptr);
        WorldPlayers::TearDown();
        SPlayerLeague::SetClock(nullptr);
        wptest::g_ExtraWorldModule = nullptr;
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p settings/task"), 0);
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/task/leaguecfg.ini",
            "[LeagueCommonVar]\r\nleague_create_lv=1\r\nleague_create_gold=100\r\nleague_use_lv=1\r\n"
            "league_gold_convert_conb_num=1\r\nleague_gold_min_convert_num=1000\r\nleague_chg_posname_gold=30\r\n"
            "league_chg_decla_gold=10\r\nleague_chg_bulletin_gold=10\r\nleague_build_maxlv=5\r\n"
            "league_scale_maxlv=5\r\nleague_scale_cfg0=1\r\nleague_scale_cfg1=0\r\nleague_build_cfg0=0\r\n"
            "league_build_cfg1=0\r\n"
            "[LeaguePosition]\r\nleague_posname0=Chief\r\nleague_posname4=Member\r\n"));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "LeagueCfg"), 1);
        // A client gate that reaches the content-only league changes as well as an ordinary request.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Tax(p) p:GetLeague():RspSetTax(1, 1, 1) end\n"
                                       "function C2SGate.Cheat(p)\n"
                                       "  local l = p:GetLeague()\n"
                                       "  l:GMRspCrtLeague('Cheat') l:SetLgState(1) l:ModLgMoney(100000) l:ModLgResource(9)\n"
                                       "end\n"));
        // Level 1 of every building upgrades: the scale needs three buildings at level 1 and costs 100 gold and 30
        // prosperity, the others 100 gold and 50 prosperity.
        ASSERT_TRUE(orvtest::WriteFile("settings/task/leaguebuildupgrade.txt",
                                       orvtest::TabRows({"leaguebuildupgrade_level", "leaguebuildupgrade_scale_canupgrade",
                                                         "leaguebuildupgrade_scale_needbuildcnt",
                                                         "leaguebuildupgrade_scale_needbuildlv",
                                                         "leaguebuildupgrade_scale_costgold",
                                                         "leaguebuildupgrade_scale_costprosperity",
                                                         "leaguebuildupgrade_scale_costpopularity",
                                                         "leaguebuildupgrade_scale_needprogress",
                                                         "leaguebuildupgrade_build_canupgrade",
                                                         "leaguebuildupgrade_coffers_costgold",
                                                         "leaguebuildupgrade_shop_costgold",
                                                         "leaguebuildupgrade_house_costgold",
                                                         "leaguebuildupgrade_store_costgold",
                                                         "leaguebuildupgrade_college_costgold",
                                                         "leaguebuildupgrade_build_costprosperity",
                                                         "leaguebuildupgrade_build_costpopularity",
                                                         "leaguebuildupgrade_build_needprogress"},
                                                        {{"1", "1", "3", "1", "100", "30", "0", "10", "1", "100", "100",
                                                          "100", "100", "100", "50", "0", "10"}})));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "LeagueBuildUpgrade"), 1);
        // The server-opening statuses of league changes read the sample's window table.
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/task/svropentask.txt settings/task/"), 0);
        ASSERT_EQ(SRegWorldTaskCfg(g_CfgMgr, "SvrOpenTask"), 1);
        // The league map is of type 4, reached through the league; 140 is a plain field to start from.
        wptest::RegTestMapTables(g_CfgMgr, {{kField, {{"map_type", 0}}}, {146, {{"map_type", 4}}}},
                                 {{146, {SLogicVector(100, 100, 0), SLogicVector(200, 200, 0)}}});
    }

    // A league registered on the center and announced; its first load brings the full sync.
    SCLeagueObj* CenterLeague(const char* id, const char* name) {
        SCLeagueObj* l = centerLeagues.RequireLeague(SLUUID(id), name, 1, 5, 0, nullptr, 0);
        if (l) centerLeagues.RegisterLeague(SLUUID(id), l);
        return l;
    }
    void LoadCenterLeague(const char* id, const char* name, i32 gold) {
        lgtest::SLoadRow row;
        row.Set(0, id).Set(1, name).Set(2, 1).Set(3, 1).Set(12, gold).Set(23, -1);
        centerLeagues.ProcessDbRet(row.Result(lgtest::LoadCtx(id)));
    }
    // A league registered, loaded with that gold and fully synced on this world, as the center does it.
    SCLeagueObj* SyncedLeague(const char* id, const char* name, i32 gold) {
        SCLeagueObj* l = CenterLeague(id, name);
        if (!l) return nullptr;
        ToWorld(LastOf(0));
        LoadCenterLeague(id, name, gold);
        ToWorld(LastOf(2));
        return l;
    }
    // The last message of that sub the center sent.
    std::string LastOf(u8 sub) {
        auto all = port.OfSub(sub);
        return all.empty() ? std::string() : all.back().bytes;
    }
    // Through the world's center road, as the center's communication hands family 11 over.
    void ToWorld(const std::string& m) {
        ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(m.data()), static_cast<u32>(m.size())));
        Pass();
    }
    void Direct(const std::string& m) {
        OnWorld([&] {
            SGetLeagueMgr()->ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
        });
    }
    static std::string PlayerInfo(u32 playerId, const char* id, u8 position) {
        std::string m(57, '\0');
        m[0] = 11, m[1] = 22;
        std::memcpy(&m[2], &playerId, 4);
        std::memcpy(&m[6], id, std::strlen(id));
        m[56] = static_cast<char>(position);
        return m;
    }
    // The league records (0x84) of one sub a connection received, then forgets what it got.
    std::vector<std::string> Records(u32 slot, u8 sub) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x84 && static_cast<u8>(m[1]) == sub) out.push_back(m);
        return out;
    }
    void Forget(u32 slot) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        conns[slot].msgs.clear();
    }
    SLeagueObj* Copy(const char* id) {
        SLeagueObj* o = nullptr;
        OnWorld([&] { o = SGetLeagueMgr()->FindLeague(id); });
        return o;
    }
    // A member of league id at position on this world, as the center attaches one.
    SPlayer* Member(u32 id, const char* name, u32 slot, const char* league, u8 position) {
        SPlayer* p = Enter(id, name, slot);
        if (p) ToWorld(PlayerInfo(id, league, position));
        return p;
    }
    u32 CallCount(const std::string& prefix) const {
        u32 n = 0;
        for (const auto& g : center.got) n += g.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    lgtest::SRecordingPort port;
    SCLeagueMgr centerLeagues;
};

TEST_F(Leagues, TheCopyFollowsTheCentersRegistrationAndFullSyncAndItsMembersHereGetEachChange) {
    SCLeagueObj* lg = CenterLeague("lg-1", "Lg");
    ASSERT_NE(lg, nullptr);
    const std::string reg = LastOf(0);
    ASSERT_EQ(reg.size(), 60u);
    // A second registration counts the world once and keeps the block.
    ToWorld(reg);
    ToWorld(reg);
    SLeagueObj* copy = Copy("lg-1");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetShrData(), &lg->GetShrData());
    EXPECT_EQ(lg->GetShrData().GetWorldShrIData(SLWS_REG_WORLDS), 1);
    EXPECT_STREQ(copy->GetPositionName(0), "Chief");
    EXPECT_EQ(copy->GetPositionPower(1), 766u);
    EXPECT_EQ(copy->GetUnaryAttr(13), -1);

    // Attached before the first full sync: the position only.
    SPlayer* a = Member(701, "LgReader", 0, "lg-1", 0);
    ASSERT_NE(a, nullptr);
    auto pos = Records(0, 19);
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0], std::string("\x84\x13\x00", 3));
    EXPECT_TRUE(Records(0, 0).empty());
    OnWorld([&] { EXPECT_EQ(a->GetLeague().GetLeagueObj(), copy); });

    LoadCenterLeague("lg-1", "Lg", 150);
    const std::string all = LastOf(2);
    ASSERT_GT(all.size(), 257u);
    ToWorld(all);
    auto full = Records(0, 0);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].size(), 149 + (all.size() - 257));
    EXPECT_EQ(full[0].substr(2, 3), std::string("Lg\0", 3));
    EXPECT_EQ(full[0].substr(36, 43), all.substr(137, 43));
    EXPECT_EQ(full[0].substr(79, 65), all.substr(187, 65));
    EXPECT_EQ(full[0].substr(149), all.substr(257));
    EXPECT_EQ(copy->GetUnaryAttr(2), 150);
    EXPECT_EQ(copy->GetUnaryAttr(8), 1);
    OnWorld([&] { EXPECT_EQ(a->GetLeague().IsInLeague(), 1); });

    // A skill, then a full sync of exactly 257 bytes keeps it and sends 149 bytes; one claiming more skills
    // than it holds is dropped.
    lg->SyncLeagusSkill(77, 3, 0);
    ToWorld(LastOf(11));
    EXPECT_EQ(copy->GetSkillLv(77), 3);
    Forget(0);
    std::string cut = all.substr(0, 257);
    cut[146] = 90;  // gold 90
    ToWorld(cut);
    EXPECT_EQ(copy->GetSkillLv(77), 3);
    EXPECT_EQ(copy->GetUnaryAttr(2), 90);
    full = Records(0, 0);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].size(), 149u);
    std::string liar = all;
    liar[252] = 40;
    liar[146] = 70;
    ToWorld(liar);
    EXPECT_EQ(copy->GetUnaryAttr(2), 90);

    // Bulletin, gold, power of a position outside 0..4.
    Forget(0);
    lg->SyncBulletin("Meet at dawn", 0);
    ToWorld(LastOf(3));
    auto bull = Records(0, 4);
    ASSERT_EQ(bull.size(), 1u);
    EXPECT_EQ(bull[0], std::string("\x84\x04Meet at dawn\0", 15));
    lg->SetUnaryAttr(11, 500);
    lg->SyncUnaryAttr();
    const std::string unary = LastOf(6);
    ToWorld(unary);
    EXPECT_EQ(copy->GetUnaryAttr(11), 500);
    auto un = Records(0, 2);
    ASSERT_EQ(un.size(), 1u);
    EXPECT_EQ(un[0].substr(2), unary.substr(52));
    // The center sends positions 0..4 only; a position beyond them changes no mask and is still relayed.
    std::string posPower = LastOf(0).substr(0, 57);
    posPower[1] = 10, posPower[52] = 7, posPower[53] = 5;
    ToWorld(posPower);
    auto power = Records(0, 8);
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(static_cast<u8>(power[0][2]), 7);
    EXPECT_EQ(copy->GetPositionPower(4), 0u);

    // Withdrawn: the member lets go, the count drops; a second withdrawal finds nothing.
    centerLeagues.PreAbandonLeague(lg);
    const std::string unreg = LastOf(1);
    ToWorld(unreg);
    EXPECT_EQ(Copy("lg-1"), nullptr);
    EXPECT_EQ(lg->GetShrData().GetWorldShrIData(SLWS_REG_WORLDS), 0);
    OnWorld([&] {
        EXPECT_EQ(a->GetLeague().GetLeagueObj(), nullptr);
        EXPECT_STREQ(a->GetLeague().GetLeagueUUIDStr(), "");
        EXPECT_EQ(a->GetLeague().GetPosition(), -1);
    });
    ToWorld(unreg);
    EXPECT_EQ(lg->GetShrData().GetWorldShrIData(SLWS_REG_WORLDS), 0);
    FlushClients();
    bool told = false;
    for (const auto& c : wptest::ScriptCalls(conns[0])) told = told || c == "LgNtyBaseEvent(0,0)";
    EXPECT_TRUE(told);
}

TEST_F(Leagues, AStaleOrUnknownRegistrationLeavesTheCopyWithoutSharedInts) {
    SCLeagueObj* lg = CenterLeague("lg-2", "Two");
    ASSERT_NE(lg, nullptr);
    std::string reg = LastOf(0);
    reg[56] = static_cast<char>(reg[56] + 1);  // another generation of the slot
    ToWorld(reg);
    SLeagueObj* copy = Copy("lg-2");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetShrData(), nullptr);
    EXPECT_EQ(lg->GetShrData().GetWorldShrIData(SLWS_REG_WORLDS), 0);
    // Short and unknown messages change nothing.
    Direct(std::string("\x0b\x00", 2));
    Direct(std::string(60, '\0').replace(0, 2, "\x0b\x24", 2));
    EXPECT_EQ(Copy("lg-2"), copy);
}

TEST_F(Leagues, TheLeadersTaskRecordsKeepTheirEntriesAndTheirSizes) {
    SPlayer* a = Enter(711, "LgLeader", 0);
    ASSERT_NE(a, nullptr);
    const u32 id = 711;
    auto head = [&](u8 sub, size_t len) {
        std::string m(len, '\0');
        m[0] = 11, m[1] = static_cast<char>(sub);
        std::memcpy(&m[2], &id, 4);
        return m;
    };
    std::string none = head(17, 7);
    std::string two = head(17, 7 + 14);
    two[6] = 2;
    for (int i = 0; i < 14; ++i) two[7 + i] = static_cast<char>(i + 1);
    std::string liar = head(17, 7 + 7);
    liar[6] = 2;
    for (const std::string& m : {none, two, liar}) Direct(m);
    auto lists = Records(0, 15);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], std::string("\x84\x0f\x00", 3));
    EXPECT_EQ(lists[1].size(), 17u);
    EXPECT_EQ(lists[1].substr(3), two.substr(7));
    std::string sw = head(18, 10), proc = head(19, 10), state = head(20, 9);
    sw[6] = 5, sw[8] = 6, proc[6] = 7, proc[8] = 9, state[6] = 3, state[8] = 2;
    for (const std::string& m : {sw, proc, state}) Direct(m);
    const struct {
        u8 sub;
        std::string bytes;
    } want[] = {{16, std::string("\x84\x10\x05\x00\x06\x00", 6)},
                {17, std::string("\x84\x11\x07\x00\x09\x00", 6)},
                {18, std::string("\x84\x12\x03\x00\x02", 5)}};
    for (const auto& w : want) {
        auto got = Records(0, w.sub);
        ASSERT_EQ(got.size(), 1u) << int(w.sub);
        EXPECT_EQ(got[0], w.bytes) << int(w.sub);
    }
}

TEST_F(Leagues, TheModulesScriptOperationsReadTheMapsLeagueAndChecktheNames) {
    SCLeagueObj* lg = SyncedLeague("lg-3", "Three", 150);
    ASSERT_NE(lg, nullptr);
    const i32 map = MakeMap(146, 1, 9);
    SMap* m = nullptr;
    OnWorld([&] {
        m = SGetMapSet()->FindMap(146, 9);
        ASSERT_NE(m, nullptr);
        m->SetOwner(3, 0, "lg-3");
        EXPECT_EQ(m->GetOwnerLeague(), SGetLeagueMgr()->FindLeague("lg-3"));
        SLeagueMgr* mgr = SGetLeagueMgr();
        mgr->ModLeagueMoney(m, -1);
        mgr->ModLeagueMoney(m, 0);
        mgr->ModLeagueProsperity(m, 50);
        mgr->ModLeagueMoney(nullptr, 10);
    });
    (void)map;
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:ModLgUnaryAttr(lg-3,2,-1)"));
    EXPECT_TRUE(Sent("CLeagueMgr:ModLgUnaryAttr(lg-3,2,0)"));
    EXPECT_EQ(CallCount("CLeagueMgr:ModLgUnaryAttr(lg-3,10,"), 1u);
    // A product beyond 32 bits saturates (the world copy holds what the center sends).
    std::string gold = LastOf(0).substr(0, 57);
    gold[1] = 6, gold[52] = 2;
    const i32 big = 2000000000;
    std::memcpy(&gold[53], &big, 4);
    ToWorld(gold);
    OnWorld([&] { SGetLeagueMgr()->ModLeagueMoney(m, 200); });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:ModLgUnaryAttr(lg-3,2,2147483647)"));

    // The first failure in position order wins.
    const struct {
        const char* names[5];
        i32 want;
    } cases[] = {{{"a", "b", "", "a", "c"}, 34}, {{"a", "", "a", "b", "c"}, 33}, {{"a", "b", "c", "d", "e"}, 0},
                 {{"a", "b", "c", "d", ""}, 33}, {{"ab", "a", "c", "d", "e"}, 0}};
    OnWorld([&] {
        for (const auto& c : cases)
            EXPECT_EQ(SGetLeagueMgr()->ChkLgPosName(c.names[0], c.names[1], c.names[2], c.names[3], c.names[4]),
                      c.want)
                << c.names[0] << "," << c.names[1] << "," << c.names[2] << "," << c.names[3] << "," << c.names[4];
    });

    // Activities: int 103 set, activities left down by one, the center's flag bit.
    lg->GetShrData().ChgCWShrIData(SLCW_ACTIVITIES, 3);
    OnWorld([&] { SGetLeagueMgr()->NotifyStartActive(m); });
    EXPECT_EQ(lg->GetShrData().GetWorldShrIData(SLWS_ACTIVE), 1);
    EXPECT_EQ(lg->GetShrData().GetCWShrIData(SLCW_ACTIVITIES), 2);
    EXPECT_EQ(lg->GetShrData().GetCWShrIData(SLCW_FLAGS) & 2, 2);
    OnWorld([&] { SGetLeagueMgr()->NotifyEndActive(m); });
    EXPECT_EQ(lg->GetShrData().GetWorldShrIData(SLWS_ACTIVE), 0);

    // Withdrawn, the league leaves the map it owned.
    centerLeagues.PreAbandonLeague(lg);
    ToWorld(LastOf(1));
    OnWorld([&] {
        EXPECT_EQ(m->GetOwnerType(), 0u);
        EXPECT_EQ(m->GetOwnerLeague(), nullptr);
    });
}

TEST_F(Leagues, TheCentersNamedCallsReachThePlayersLeaguePart) {
    SPlayer* a = Enter(781, "LgCalled", 0);
    ASSERT_NE(a, nullptr);
    CallWorld("LeagueMgr:SyncAttr", 781u, 1, 55);
    CallWorld("LeagueMgr:SyncAttr", 781u, 2, 9);
    CallWorld("LeagueMgr:RecvInvite", 781u, "Chief", "Five");
    CallWorld("LeagueMgr:NtyBaseEvent", 781u, 2, 3);
    CallWorld("LeagueMgr:SyncAttr", 999u, 1, 1);
    Pass();
    FlushClients();
    const auto calls = wptest::ScriptCalls(conns[0]);
    const std::vector<std::string> want = {"LgSyncA(1,55)", "LgRecvInvite('Chief','Five')", "LgNtyBaseEvent(2,3)"};
    std::vector<std::string> league;
    for (const auto& c : calls)
        if (c.rfind("Lg", 0) == 0) league.push_back(c);
    EXPECT_EQ(league, want);
    OnWorld([&] {
        EXPECT_EQ(a->GetLeague().GetLandId(), 55);
        EXPECT_EQ(a->GetLeague().GetPosition(), 3);
    });
}

// A member of a league of kind 1 with the VIP card's league-map bit asks the center for the way to the league's
// map; without the bit nothing is asked.
TEST_F(Leagues, AVipMemberOfALandedLeagueAsksTheCenterForTheWayToItsMap) {
    SCLeagueObj* lg = SyncedLeague("lg-6", "Six", 150);
    ASSERT_NE(lg, nullptr);
    MakeMap(kField);
    SPlayer* a = Enter(741, "LgTraveller", 0, kField, 1000, 1000);
    ASSERT_NE(a, nullptr);
    ToWorld(PlayerInfo(741, "lg-6", 4));
    OnWorld([&] {
        ASSERT_NE(a->GetMap(), nullptr);
        ASSERT_EQ(a->GetLeague().IsActive(), 1u);
        a->CMapReady();
        // Bit 1 lets him ask away from a transfer actor.
        a->GetIBProvider().EnableVCardFunc(0x1, 1);
        a->ReqTrans(146);
        g_ms += 500;
        a->GetIBProvider().EnableVCardFunc(0x20, 1);
        a->ReqTrans(146);
    });
    Pass();
    EXPECT_EQ(CallCount("CLeagueMgr:RspToLgMap"), 1u);
    EXPECT_TRUE(Sent("CLeagueMgr:RspToLgMap(741,Six)"));
}

// Leagues whose members carry items and the league-transfer status: a free transfer is paid with a scroll of
// the sample's free-transfer category (9).
class LeagueTransfers : public Leagues {
protected:
    static constexpr u32 kTransStatus = 3197;
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 64));
        g_Items.blocks = 64;
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        Leagues::SetUp();
    }
    void TearDown() override {
        Leagues::TearDown();
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    void BeforeCfgLoad() override {
        Leagues::BeforeCfgLoad();
        if (HasFatalFailure()) return;
        SItemTemplateId scroll;
        scroll.genre = 1, scroll.detailType = 1;
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{scroll, 10, "scroll", 0, 0, 1, 0, 9, -1, 0, 0, 1}}), 1);
        wptest::RegTestStatusTable(g_CfgMgr, {{kTransStatus, {}}});
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
    }
};

// A free transfer to the league map of a member of a landed league spends the scroll, gives the status that
// carries the arrival point, asks the center for the way and shows the transfer's effect.
TEST_F(LeagueTransfers, AFreeTransferToTheLeagueMapIsPaidMarkedAndAsksTheCenterForTheWay) {
    ASSERT_NE(SyncedLeague("lg-6", "Six", 150), nullptr);
    MakeMap(kField);
    // Outside the online-time rules, which would refuse him the scroll.
    shared[0].ChgCenterShrIData(SPSC_AUTH, 1);
    SPlayer* a = Enter(741, "LgFreeTraveller", 0, kField, 1000, 1000);
    ASSERT_NE(a, nullptr);
    ToWorld(PlayerInfo(741, "lg-6", 4));
    Forget(0);
    OnWorld([&] {
        ASSERT_NE(a->GetMap(), nullptr);
        ASSERT_EQ(a->GetLeague().IsActive(), 1u);
        a->CMapReady();
        // Without a scroll nothing happens.
        a->ReqFreeTrans(2, 146, 2);
        EXPECT_EQ(a->GetNpc()->GetStatusList()->HasStatus(kTransStatus), 0u);
        ASSERT_EQ(a->TaskAddItem(1, 1, 0, 0, 1, 0, 1, 0), 1u);
        g_ms += 500;
        a->ReqFreeTrans(2, 146, 2);
        EXPECT_EQ(a->CountItemInBox(1, 1, 0, 0), 0);
        const SStatus* st = a->GetNpc()->GetStatusList()->FindStatusByTpltID(kTransStatus);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->GetUIntVal(0), 2u);
    });
    Pass();
    EXPECT_EQ(CallCount("CLeagueMgr:RspToLgMap"), 1u);
    EXPECT_TRUE(Sent("CLeagueMgr:RspToLgMap(741,Six)"));
    FlushClients();
    u32 shown = 0;
    {
        std::lock_guard<std::mutex> g(conns[0].mu);
        for (const std::string& m : conns[0].msgs)
            shown += m.size() == 11 && static_cast<u8>(m[0]) == 0x42 && m[5] == 20 && m[6] == 0;
    }
    EXPECT_EQ(shown, 1u);
}

// League chat, the league's system messages from the center and the world's own league messages reach the
// league's members on this world and nobody else; an unknown league or a banner show type reaches nobody.
TEST_F(Leagues, LeagueChatAndLeagueMessagesReachTheMembersHereOnly) {
    ASSERT_NE(SyncedLeague("lg-6", "Six", 0), nullptr);
    SPlayer* a = Member(741, "LgTalkA", 0, "lg-6", 0);
    SPlayer* b = Member(742, "LgTalkB", 1, "lg-6", 4);
    SPlayer* out = Enter(743, "LgOutsider", 2);
    ASSERT_TRUE(a && b && out);
    Quiet();
    auto fromCenter = [&](u8 sub, const char* league, const std::string& body) {
        std::string m(52, '\0');
        m[0] = 5, m[1] = static_cast<char>(sub);
        std::memcpy(&m[2], league, std::strlen(league));
        m += body;
        OnWorld([&] {
            SGetWorldChatMgr()->ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
        });
    };
    std::string chat(18, '\0');
    chat[0] = static_cast<char>((2 << 4) | 1);
    std::memcpy(&chat[1], "LgTalkA", 7);
    chat += std::string("hello all") + '\0';
    fromCenter(5, "lg-6", chat);
    fromCenter(5, "lg-unknown", chat);
    for (u32 slot : {0u, 1u}) {
        const auto recs = ChatRecs(slot);
        ASSERT_EQ(recs.size(), 1u) << slot;
        const std::string& r = recs[0];
        ASSERT_EQ(r.size(), 29u + 9u);
        EXPECT_EQ(r[1], 5);
        EXPECT_STREQ(r.c_str() + 2, "LgTalkA");
        EXPECT_EQ(static_cast<u8>(r[19]), (2u << 4) | 1u);
        u32 room = 0;
        std::memcpy(&room, &r[20], 4);
        EXPECT_EQ(room, static_cast<u32>(SCHAT_ROOM_SOCIAL));
        EXPECT_STREQ(r.c_str() + 28, "hello all");
    }
    EXPECT_TRUE(ChatRecs(2).empty());
    Quiet();
    // A league system message by id and by text.
    std::string byId(6, '\0'), byText(6, '\0');
    const u32 row = 3027;
    std::memcpy(&byId[0], &row, 4);
    byId[4] = 3, byId[5] = 1;
    byText[4] = 9, byText[5] = 1;  // the text's own index byte gives way to 4
    byText += std::string("gathering at dusk") + '\0';
    fromCenter(6, "lg-6", byId);
    fromCenter(6, "lg-6", byText);
    for (u32 slot : {0u, 1u}) {
        const auto recs = ChatRecs(slot);
        ASSERT_EQ(recs.size(), 2u) << slot;
        EXPECT_EQ(recs[0][1], 0);
        EXPECT_EQ(recs[0][2], 1);
        EXPECT_EQ(recs[0][3], 3);
        u32 got = 0;
        std::memcpy(&got, &recs[0][4], 4);
        EXPECT_EQ(got, row);
        EXPECT_EQ(recs[1][1], 1);
        EXPECT_EQ(recs[1][3], 4);
        EXPECT_STREQ(recs[1].c_str() + 6, "gathering at dusk");
    }
    EXPECT_TRUE(ChatRecs(2).empty());
    Quiet();
    // The world's league message: kind 10 for show type 4; a banner show type and an unknown league nothing.
    OnWorld([&] {
        SWorldChatMgr* chat = SGetWorldChatMgr();
        chat->LgMsg("lg-6", 3027, 2000, 4, "x", "", "", "", "", "", "");
        chat->LgMsg("lg-6", 3027, 2000, 3, "y", "", "", "", "", "", "");
        chat->LgMsg("lg-unknown", 3027, 2000, 4, "z", "", "", "", "", "", "");
        // A missing text sends nothing, by league, to one player or as a banner.
        chat->LgMsg("lg-6", 3027, 2000, 4, "w", nullptr, "", "", "", "", "");
        int n = -1;
        EXPECT_EQ(chat->PackSysMsgID(3027, 0, 0, n, "", nullptr, "", "", 0, 2000, 1, 0), nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(chat->PackShowBannerMsgID(n, 3027, 5, 0, "", "", "", nullptr, 0, 0), nullptr);
    });
    for (u32 slot : {0u, 1u}) {
        const auto recs = ChatRecs(slot);
        ASSERT_EQ(recs.size(), 1u) << slot;
        EXPECT_EQ(recs[0][1], 10);
        u32 got = 0;
        std::memcpy(&got, &recs[0][2], 4);
        EXPECT_EQ(got, row);
        EXPECT_EQ(recs[0][8], 4);
        EXPECT_STREQ(recs[0].c_str() + 9, "x");
    }
    EXPECT_TRUE(ChatRecs(2).empty());
}

TEST_F(Leagues, MoneyGivenBackToADepositorTakesBackTheContributionTheDepositGranted) {
    SCLeagueObj* lg = SyncedLeague("lg-4", "Four", 150);
    ASSERT_NE(lg, nullptr);
    shared[0].ChgCenterShrIData(SPSC_AUTH, 1);  // no anti-addiction cut
    SPlayer* a = Member(721, "LgDepositor", 0, "lg-4", 4);
    ASSERT_NE(a, nullptr);
    u32 before = 0;
    OnWorld([&] {
        a->GetLeague().SetContribute(10);
        before = a->GetMoneyInBox();
        SGetLeagueMgr()->RevertPlyGold(721, 2500, 2);
        EXPECT_EQ(a->GetMoneyInBox(), before + 2500);
        EXPECT_EQ(a->GetLeague().GetCurContribute(), 8);
        EXPECT_EQ(a->GetShrData()->GetWorldShrIData(SPSW_CUR_CONTRIBUTE), 8);
        // Other kinds give the money back and leave the contribution alone.
        SGetLeagueMgr()->RevertPlyGold(721, 300, 5);
        EXPECT_EQ(a->GetMoneyInBox(), before + 2800);
        // Under the reduced-gains rule a refund still comes back whole: it is the player's own money.
        shared[0].ChgCenterShrIData(SPSC_AUTH, 0);
        for (SAntithralState st : {SATS_HALF, SATS_ZERO}) {
            a->GetAntienthral().ChgState(st);
            const u32 had = a->GetMoneyInBox();
            SGetLeagueMgr()->RevertPlyGold(721, 1000, 0);
            EXPECT_EQ(a->GetMoneyInBox(), had + 1000) << st;
        }
        a->GetAntienthral().ChgState(SATS_NORMAL);
        shared[0].ChgCenterShrIData(SPSC_AUTH, 1);
        EXPECT_EQ(a->GetLeague().GetCurContribute(), 8);
        // A full purse takes nothing: the money goes to the mail box.
        ASSERT_EQ(a->Earn(ORV_INVENTORY_MAX_MONEY - static_cast<i32>(a->GetMoneyInBox()), 1, 0), 1u);
        SGetLeagueMgr()->RevertPlyGold(721, 400, 1);
        EXPECT_EQ(a->GetMoneyInBox(), static_cast<u32>(ORV_INVENTORY_MAX_MONEY));
        // Base event 7 halves the contribution and leaves the league.
        a->GetLeague().SetContribute(7);
        a->GetLeague().NtyBaseEvent(7, 0);
        EXPECT_EQ(a->GetLeague().GetCurContribute(), 3);
        EXPECT_EQ(a->GetLeague().GetLeagueObj(), nullptr);
        EXPECT_EQ(SGetLeagueMgr()->FindLeague("lg-4")->IsMember(a->GetIndex()), 0u);
    });
    Pass();
    // The mail carries a title: the center stores none without one.
    std::string title;
    for (const std::string& m : center.raw)
        if (m.size() > 69 && static_cast<u8>(m[0]) == 7 && static_cast<u8>(m[1]) == 7 && m.find("LgDepositor") == 3)
            title = m.c_str() + 37;
    EXPECT_EQ(title, "System");

    // A player who left this world is named by his session number, not his role's id: the world remembers
    // the role he had here and his money waits in its mail box. A number no player here had (the role's own
    // id among them) mails nothing and harms nothing.
    const char* away = "LgAwayDepositor";
    const u32 awayRole = static_cast<u32>(std::hash<std::string>()(away) & 0x7FFFFFFF);
    shared[1].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(awayRole));
    SPlayer* b = Enter(722, away, 1);
    ASSERT_NE(b, nullptr);
    Leave(b, 722);
    ASSERT_TRUE(PassUntilDbIdle());
    ASSERT_TRUE(Sql(std::string("DELETE FROM mail WHERE receiver = '") + away + "'"));
    OnWorld([&] {
        SGetLeagueMgr()->RevertPlyGold(722, 600, 1);
        SGetLeagueMgr()->RevertPlyGold(awayRole, 700, 1);
        SGetLeagueMgr()->RevertPlyGold(0x7FFFFFFE, 600, 1);
    });
    ASSERT_TRUE(PassUntilDbIdle());
    EXPECT_EQ(SqlValue(std::string("SELECT CONCAT(COUNT(*), ' ', SUM(money), ' ', MIN(title)) FROM mail WHERE receiver = '") +
                       away + "'"),
              "1 600 System");
    ASSERT_TRUE(Sql(std::string("DELETE FROM mail WHERE receiver = '") + away + "'"));
}

// The world-to-center batch is full when a paid request goes: every fee and deposit comes back whole, the
// contribution a deposit granted goes with it, and the center hears of none of them.
TEST_F(Leagues, APaymentWhoseCallTheCenterCannotGetIsGivenBack) {
    SCLeagueObj* lg = SyncedLeague("lg-41", "FortyOne", 150);
    ASSERT_NE(lg, nullptr);
    SPlayer* a = Member(761, "LgFullPayer", 0, "lg-41", 0);
    SPlayer* f = Enter(762, "LgFullFounder", 1);
    ASSERT_TRUE(a && f);
    const u32 account = 77610;
    shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(account));
    ASSERT_TRUE(Sql("REPLACE INTO account_ib (account_id, balance) VALUES (" + std::to_string(account) + ", 500)"));
    u32 moneyA = 0, moneyF = 0;
    i32 contrib = 0, total = 0;
    OnWorld([&] {
        a->Earn(5000, 1, 0);
        f->Earn(1000, 1, 0);
        f->GetSvrUIState().OpenLeague();
        a->GetLeague().SetContribute(10);
        moneyA = a->GetMoneyInBox(), moneyF = f->GetMoneyInBox();
        contrib = a->GetLeague().GetCurContribute(), total = a->GetLeague().GetAllContribute();
        struct {
            const char* what;
            std::function<void()> call;
        } cases[] = {
            {"founding", [&] { f->GetLeague().RspCrt("FullFee", "We pay"); }},
            {"position names", [&] { a->GetLeague().RspChgPosName("A", "B", "C", "D", "E"); }},
            {"gold deposit", [&] { a->GetLeague().RspStoreGold(3000); }},
        };
        for (const auto& c : cases) {
            g_ms += 500;
            ASSERT_GE(wptest::FillCenterQueue(), 0);
            c.call();
            EXPECT_EQ(wptest::LastSocietyMsg(c.what[0] == 'f' ? f : a), 1) << c.what;
        }
        EXPECT_EQ(f->GetMoneyInBox(), moneyF);
        EXPECT_EQ(a->GetMoneyInBox(), moneyA);
        EXPECT_EQ(a->GetLeague().GetCurContribute(), contrib);
        EXPECT_EQ(a->GetLeague().GetAllContribute(), total);
        a->SetSyncAttr(SPAA_IB, 500);
        g_ms += 500;
        a->GetLeague().RspStoreIB(200);
        EXPECT_EQ(a->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_LEAGUE));
    });
    // The premium deposit is paid by the account first; its end finds the batch full and refunds the order.
    bool pending = true;
    for (int i = 0; i < 400 && pending; ++i) {
        OnWorld([&] {
            ASSERT_GE(wptest::FillCenterQueue(), 0);
            world->Pass();
            pending = a->GetIBAgent().IsPending() != 0;
        });
        Drain();
        if (pending) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(pending);
    ASSERT_TRUE(PassUntilDbIdle());
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + std::to_string(account)), "500");
    EXPECT_EQ(SqlValue("SELECT SUM(refunded) FROM ib_order WHERE account_id = " + std::to_string(account)), "200");
    OnWorld([&] { EXPECT_EQ(a->GetLeague().GetCurContribute(), contrib); });
    for (const char* call : {"CLeagueMgr:RspCrt", "CLeagueMgr:RspModPosName", "CLeagueMgr:RspStoreGold",
                             "CLeagueMgr:RspStoreIB"})
        EXPECT_EQ(CallCount(call), 0u) << call;

    // With room again the same deposit goes, and is paid once.
    OnWorld([&] {
        g_ms += 500;
        a->GetLeague().RspStoreGold(3000);
    });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:RspStoreGold(761,3000)"));
    OnWorld([&] {
        EXPECT_EQ(a->GetMoneyInBox(), moneyA - 3000);
        EXPECT_EQ(a->GetLeague().GetCurContribute(), contrib + 3);
    });
}

// The center answers premium deposits in their order and only with what it did not take. Two deposits in
// flight get their give-backs each from its own order, even the larger one from the earlier, smaller-last
// pair; a give-back that comes after the depositor left this world still reaches his account.
TEST_F(Leagues, APremiumGiveBackFindsItsOwnOrderWithTwoInFlightAndAfterThePlayerLeft) {
    SCLeagueObj* lg = SyncedLeague("lg-42", "FortyTwo", 150);
    ASSERT_NE(lg, nullptr);
    SPlayer* a = Member(763, "LgIBPayer", 0, "lg-42", 0);
    ASSERT_TRUE(a);
    const u32 account = 77630, role = 77631;
    const std::string acc = std::to_string(account);
    shared[0].ChgCenterShrIData(SPSC_BILL_ACCID, static_cast<i32>(account));
    shared[0].ChgCenterShrIData(SPSC_ROLEID, static_cast<i32>(role));
    ASSERT_TRUE(Sql("DELETE FROM ib_order WHERE account_id = " + acc));
    ASSERT_TRUE(Sql("REPLACE INTO account_ib (account_id, balance) VALUES (" + acc + ", 1000)"));
    auto deposit = [&](i32 amount, bool travel = false) {
        OnWorld([&] {
            a->SetSyncAttr(SPAA_IB, 1000);
            g_ms += 1500;
            a->GetLeague().RspStoreIB(amount);
            EXPECT_EQ(a->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_LEAGUE)) << amount;
            if (travel) {
                EXPECT_EQ(SGetWorldPlayerTransport()->ReqTransToMap(a->GetPoolIndex(), 1, 0), 1u);
            }
        });
        bool pending = true;
        for (int i = 0; i < 400 && pending; ++i) {
            OnWorld([&] {
                world->Pass();
                pending = a->GetIBAgent().IsPending() != 0;
            });
            Drain();
            if (pending) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_FALSE(pending) << amount;
    };
    deposit(300);
    deposit(5);
    ASSERT_TRUE(PassUntilDbIdle());
    ASSERT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "695");
    OnWorld([&] {
        SGetLeagueMgr()->RevertPlyIB(763, 107);
        SGetLeagueMgr()->RevertPlyIB(763, 5);
    });
    ASSERT_TRUE(PassUntilDbIdle());
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "807");
    EXPECT_EQ(SqlValue("SELECT SUM(refunded) FROM ib_order WHERE account_id = " + acc), "112");
    EXPECT_EQ(SqlValue("SELECT refunded FROM ib_order WHERE account_id = " + acc + " AND cost = 300"), "107");

    // Two deposits the center is told of and keeps no unit of; their orders stay with this world.
    const u32 told = CallCount("CLeagueMgr:RspStoreIB");
    deposit(50);
    deposit(30);
    ASSERT_TRUE(PassUntilDbIdle());
    ASSERT_EQ(CallCount("CLeagueMgr:RspStoreIB"), told + 2);
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "727");

    // A payment that ends while he is on his way to another world makes no deposit: the center's give-back
    // would reach him there, away from this world's order, so the order goes back at once.
    deposit(20, true);
    ASSERT_TRUE(PassUntilDbIdle());
    EXPECT_EQ(CallCount("CLeagueMgr:RspStoreIB"), told + 2);
    EXPECT_EQ(SqlValue("SELECT refunded FROM ib_order WHERE account_id = " + acc + " AND cost = 20"), "20");
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "727");

    // The give-back that comes after he left still finds its order.
    Leave(a, 763);
    OnWorld([&] { SGetLeagueMgr()->RevertPlyIB(763, 50); });
    ASSERT_TRUE(PassUntilDbIdle());
    EXPECT_EQ(SqlValue("SELECT refunded FROM ib_order WHERE account_id = " + acc + " AND cost = 50"), "50")
        << SqlValue("SELECT GROUP_CONCAT(cost, ':', refunded) FROM ib_order WHERE account_id = " + acc);
    EXPECT_EQ(SqlValue("SELECT balance FROM account_ib WHERE account_id = " + acc), "777");

    // A refund the database queue refuses is owed to his role (not to his session number) with its order,
    // and that order is done with: a second give-back finds nothing to refund.
    orvtest::RecordingProc rec;
    rec.refuseName = "IBRefund";
    rec.refuseNth = 1;
    OnWorld([&] {
        IProcedure* saved = world->SwapDataProcedure(&rec);
        SGetLeagueMgr()->RevertPlyIB(763, 30);
        world->SwapDataProcedure(saved);
    });
    const auto owed = rec.Named("AddOwed");
    ASSERT_EQ(owed.size(), 1u) << (rec.calls.empty() ? "" : rec.calls[0]);
    EXPECT_EQ(owed[0].rfind("AddOwed " + std::to_string(role) + ",NULL,4,30,", 0), 0u) << owed[0];
    const std::string order = SqlValue("SELECT order_id FROM ib_order WHERE account_id = " + acc + " AND cost = 30");
    EXPECT_NE(owed[0].find("'" + order + "'"), std::string::npos) << owed[0] << " " << order;
    OnWorld([&] { SGetLeagueMgr()->RevertPlyIB(763, 30); });
    ASSERT_TRUE(PassUntilDbIdle());
    EXPECT_EQ(SqlValue("SELECT refunded FROM ib_order WHERE account_id = " + acc + " AND cost = 30"), "0");
}

TEST_F(Leagues, RequestsAreThrottledAndCheckedOnTheWorldBeforeTheCenterHearsOfThem) {
    SCLeagueObj* lg = SyncedLeague("lg-5", "Five", 150);
    ASSERT_NE(lg, nullptr);
    SPlayer* leader = Member(731, "LgChief", 0, "lg-5", 0);
    SPlayer* loner = Enter(732, "LgLoner", 1);
    ASSERT_TRUE(leader && loner);
    auto last = [&](SPlayer* p) {
        i32 v = -1;
        OnWorld([&] { v = wptest::LastSocietyMsg(p); });
        return v;
    };
    OnWorld([&] {
        SPlayerLeague& l = leader->GetLeague();
        // 200 ms after the last accepted request is refused, 201 ms accepted; a search has its own stamp.
        g_ms += 201;
        l.RspSetTax(1, 2, 3);
        g_ms += 200;
        l.RspSetTax(4, 5, 6);
        EXPECT_EQ(wptest::LastSocietyMsg(leader), 2);
        l.RspSrhCourse(0);
        g_ms += 1;
        l.RspSetTax(7, 8, 9);
        // Across the clock's wrap 512 ms still count as 512 ms.
        g_ms = 0xFFFFFF00u;
        l.RspSetTax(10, 0, 0);
        g_ms = 0x100;
        l.RspSetTax(11, 0, 0);
        g_ms = 100000;
        // Powers: none beyond 2048, even for the leader.
        EXPECT_EQ(l.HavePower(4096), 0u);
        EXPECT_EQ(l.HavePower(16), 1u);
        // Names: the duplicate before the later empty one; the declaration unchanged before the state.
        g_ms += 500;
        l.RspChgPosName("a", "b", "", "a", "c");
        EXPECT_EQ(wptest::LastSocietyMsg(leader), 34);
        g_ms += 500;
        l.RspModDeclaration("");
        EXPECT_EQ(wptest::LastSocietyMsg(leader), 1);
        // Another world's player cannot be invited.
        g_ms += 500;
        l.RspInvite("SomeoneElsewhere", "Five");
        EXPECT_EQ(wptest::LastSocietyMsg(leader), 72);
        g_ms += 500;
        l.RspInvite("LgLoner", "Five");
        // Without a league: shop slot 0 passes, slot 1 does not; the loner's requests need a league.
        EXPECT_EQ(loner->GetLeague().ChkSaleItemCnt(0, 5), 1u);
        EXPECT_EQ(loner->GetLeague().ChkSaleItemCnt(1, 1), 0u);
        loner->GetLeague().RspSrhCourse(0);
        EXPECT_EQ(wptest::LastSocietyMsg(loner), 45);
    });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:RspSetTax(731,1,2,3)"));
    EXPECT_FALSE(Sent("CLeagueMgr:RspSetTax(731,4,5,6)"));
    EXPECT_TRUE(Sent("CLeagueMgr:RspSrhCourse(731,lg-5,9,0)"));
    EXPECT_TRUE(Sent("CLeagueMgr:RspSetTax(731,7,8,9)"));
    EXPECT_TRUE(Sent("CLeagueMgr:RspSetTax(731,10,0,0)"));
    EXPECT_TRUE(Sent("CLeagueMgr:RspSetTax(731,11,0,0)"));
    EXPECT_EQ(CallCount("CLeagueMgr:RspModPosName"), 0u);
    EXPECT_EQ(CallCount("CLeagueMgr:RspInvite(731,SomeoneElsewhere"), 0u);
    EXPECT_TRUE(Sent("CLeagueMgr:RspInvite(731,LgLoner,lg-5)"));
    EXPECT_EQ(CallCount("CLeagueMgr:RspSrhCourse(732"), 0u);

    // The declaration as the league holds it: 94, before the state is looked at.
    lg->SyncDeclaration("Ours", 0);
    ToWorld(LastOf(4));
    OnWorld([&] {
        g_ms += 500;
        leader->GetLeague().RspModDeclaration("Ours");
    });
    EXPECT_EQ(last(leader), 94);

    // The shop counts of the league's shared block: a cost never goes below 0.
    lg->GetShrData().ChgWorldShrIData(2, 3);
    OnWorld([&] {
        SPlayerLeague& l = leader->GetLeague();
        EXPECT_EQ(l.ChkSaleItemCnt(3, 3), 1u);
        EXPECT_EQ(l.ChkSaleItemCnt(3, 4), 0u);
        l.CostSaleItemCnt(3, 5);
        EXPECT_EQ(l.ChkSaleItemCnt(3, 1), 0u);
    });
    EXPECT_EQ(lg->GetShrData().GetWorldShrIData(2), 0);
}

TEST_F(Leagues, FoundingAndRespondingAsTheCenterAttachesTheFounderAndTheResponder) {
    SPlayer* a = Enter(741, "LgFounder", 0);
    SPlayer* b = Enter(742, "LgResponder", 1);
    ASSERT_TRUE(a && b);
    OnWorld([&] {
        a->Earn(1000, 1, 0);
        a->GetSvrUIState().OpenLeague();
        // A name over the league's 16 bytes is refused before anything is paid.
        for (const char* longName : {"SeventeenLetters1", "LongnameLongnameLongnameLongname"}) {
            g_ms += 500;
            a->GetLeague().RspCrt(longName, "We stand");
            EXPECT_EQ(wptest::LastSocietyMsg(a), 49) << longName;
            EXPECT_EQ(a->GetMoneyInBox(), 1000u);
        }
        g_ms += 500;
        a->GetLeague().RspCrt("Seven", "We stand");
    });
    Pass();
    EXPECT_EQ(CallCount("CLeagueMgr:RspCrt("), 1u);
    EXPECT_EQ(CallCount("CLeagueMgr:RspCrt(741,Seven,We stand)"), 1u);
    u32 money = 0;
    OnWorld([&] { money = a->GetMoneyInBox(); });
    EXPECT_EQ(money, 900u);

    // The center founds the league: registered, synced in state 0, the founder at 0, the responder at 4.
    SCLeagueObj* lg = CenterLeague("lg-7", "Seven");
    ASSERT_NE(lg, nullptr);
    ToWorld(LastOf(0));
    LoadCenterLeague("lg-7", "Seven", 0);
    std::string all = LastOf(2);
    all[138] = 0;  // being founded
    ToWorld(all);
    ToWorld(PlayerInfo(741, "lg-7", 0));
    ToWorld(PlayerInfo(742, "lg-7", 4));
    auto founder = Records(0, 19), responder = Records(1, 19);
    ASSERT_EQ(founder.size(), 1u);
    ASSERT_EQ(responder.size(), 1u);
    EXPECT_EQ(static_cast<u8>(responder[0][2]), 4);
    EXPECT_EQ(Records(0, 0).size(), 1u);
    EXPECT_EQ(Records(1, 0).size(), 1u);
    OnWorld([&] {
        g_ms += 500;
        a->GetLeague().RspApply("Other", "let me in");
        EXPECT_EQ(wptest::LastSocietyMsg(a), 24);
        b->GetLeague().RspRespond("Other");
        EXPECT_EQ(wptest::LastSocietyMsg(b), 25);
        g_ms += 500;
        b->GetLeague().RspCancelResp();
        a->GetLeague().RspCancelResp();
        EXPECT_EQ(wptest::LastSocietyMsg(a), 47);
    });
    Pass();
    EXPECT_EQ(CallCount("CLeagueMgr:RspApply"), 0u);
    EXPECT_TRUE(Sent("CLeagueMgr:RspCancelResp(742)"));
    EXPECT_FALSE(Sent("CLeagueMgr:RspCancelResp(741)"));
}

TEST_F(Leagues, AClientsScriptCallCannotReachTheContentOnlyLeagueChanges) {
    SCLeagueObj* lg = SyncedLeague("lg-9", "Nine", 0);
    ASSERT_NE(lg, nullptr);
    SPlayer* a = Member(771, "LgCheater", 0, "lg-9", 0);
    ASSERT_NE(a, nullptr);
    auto gate = [&](const char* fn) {
        std::string m(33, '\0');
        std::memcpy(&m[1], fn, std::strlen(fn));
        conns[0].Queue(m);
        Pass();
    };
    g_ms += 500;
    gate("Tax");
    gate("Cheat");
    EXPECT_TRUE(Sent("CLeagueMgr:RspSetTax(771,1,1,1)"));
    for (const char* call : {"CLeagueMgr:GMRspCrt", "CLeagueMgr:SetLgUnaryAttr", "CLeagueMgr:ModLgUnaryAttr"})
        EXPECT_EQ(CallCount(call), 0u) << call;
    // A content script reaches them.
    OnWorld([&] {
        SPlayerLeague& l = a->GetLeague();
        l.ModLgMoney(5);
        l.SetLgState(1);
    });
    Pass();
    EXPECT_TRUE(Sent("CLeagueMgr:ModLgUnaryAttr(lg-9,2,5)"));
    EXPECT_TRUE(Sent("CLeagueMgr:SetLgUnaryAttr(lg-9,8,1)"));
}

// Unary attributes of the copy as the center syncs them (sub 6).
std::string UnaryMsg(const char* id, std::initializer_list<std::pair<u8, i32>> attrs) {
    std::string m(52, '\0');
    m[0] = 11, m[1] = 6;
    std::memcpy(&m[2], id, std::strlen(id));
    for (const auto& [i, v] : attrs) {
        m += static_cast<char>(i);
        m.append(reinterpret_cast<const char*>(&v), 4);
    }
    return m;
}

TEST_F(Leagues, TheBuildCheckRefusesInItsOrderAndKeepsTheScalesBuildingCountToItself) {
    SCLeagueObj* lg = SyncedLeague("lg-8", "Eight", 0);
    ASSERT_NE(lg, nullptr);
    SPlayer* leader = Member(761, "LgBuilder", 0, "lg-8", 0);
    SPlayer* member = Member(762, "LgHelper", 1, "lg-8", 4);
    ASSERT_TRUE(leader && member);
    // Level 1, coffers at 1; the upkeep is 1 gold, so 48 + 100 gold are needed.
    ToWorld(UnaryMsg("lg-8", {{0, 1}, {3, 1}, {13, -1}}));
    const struct {
        i32 building, gold, popularity, prosperity, underway;
        i32 want;
    } cases[] = {
        {6, 1000, 1000, 1000, -1, 1},  {1, 1000, 1000, 1000, 2, 38}, {1, 147, 1000, 1000, -1, 42},
        {1, 148, 149, 1000, -1, 43},   {1, 148, 150, 49, -1, 44},    {1, 148, 150, 50, -1, 0},
        {2, 1000, 1000, 1000, -1, 39}, {0, 1000, 1000, 1000, -1, 40},
    };
    for (const auto& c : cases) {
        ToWorld(UnaryMsg("lg-8", {{2, c.gold}, {11, c.popularity}, {10, c.prosperity}, {13, c.underway}}));
        OnWorld([&] { EXPECT_EQ(leader->GetLeague().ChkBuild(c.building), c.want) << c.building << " " << c.gold; });
    }
    OnWorld([&] {
        EXPECT_EQ(member->GetLeague().ChkBuild(1), 31);
        // The scale's building count is not the player's business: nothing is shown, nothing sent.
        wptest::ForgetSysMsgs(leader);
        leader->GetLeague().RspBuild(0);
        EXPECT_EQ(wptest::SocietyMsgCount(leader), 0u);
        leader->GetLeague().RspBuild(1);
    });
    Pass();
    EXPECT_EQ(CallCount("CLeagueMgr:RspBuild(761,0)"), 0u);
    EXPECT_TRUE(Sent("CLeagueMgr:RspBuild(761,1)"));
}

// A "SearchSociety" answer of n rows for the league list search of player 751, page 2, key 3.
class SearchRows : public wptest::CtxResult {
public:
    SearchRows(u32 rows) : CtxResult(1, Ctx()), n(rows) {}
    static std::string Ctx() {
        std::string c(11, '\0');
        c[0] = 5, c[1] = 2;
        const u32 id = 751, page = 2;
        std::memcpy(&c[2], &id, 4);
        std::memcpy(&c[6], &page, 4);
        c[10] = 3;
        return c;
    }
    u32 GetRowCount() override { return n; }
    u32 GetColCount() override { return 6; }
    short GetData(u32, u32 c, short& v) override { return v = static_cast<short>(c * 10); }
    u32 GetData(u32 r, u32 c, char* out, u32 size) override {
        std::snprintf(out, size, "r%uc%u", r, c);
        return 1;
    }
    u32 n;
};

TEST_F(Leagues, TheLeagueListSearchSendsThirteenRowsAndNoMore) {
    SPlayer* a = Enter(751, "LgSearcher", 0);
    ASSERT_NE(a, nullptr);
    for (u32 rows : {13u, 14u}) {
        SearchRows result(rows);
        OnWorld([&] { SGetLeagueMgr()->ProcessDbRet(&result); });
    }
    auto lists = Records(0, 23);
    ASSERT_EQ(lists.size(), 1u);
    const std::string& m = lists[0];
    ASSERT_EQ(m.size(), 3828u);
    EXPECT_EQ(m.substr(2, 4), std::string("\x01\x02\x03\x0d", 4));
    EXPECT_EQ(m.substr(6, 5), std::string("r0c0\0", 5));
    EXPECT_EQ(m.substr(6 + 17, 5), std::string("r0c1\0", 5));
    EXPECT_EQ(static_cast<u8>(m[6 + 34]), 20);
    EXPECT_EQ(static_cast<u8>(m[6 + 36]), 40);
    EXPECT_EQ(m.substr(6 + 38, 5), std::string("r0c5\0", 5));
    EXPECT_EQ(m.substr(6 + 294 * 12, 5), std::string("r12c", 4) + "0");
}

}  // namespace

namespace {

TEST_F(Leagues, TheLeagueListProcedurePagesTheMatchingLeaguesInTheAskedOrder) {
    orvtest::SqlCaller sql(db);
    ASSERT_TRUE(sql.Exec("DELETE FROM society WHERE name LIKE 'QzLg%'"));
    ASSERT_TRUE(sql.Exec("INSERT INTO society (society_uuid, name, level, state, leader_name, member_count, declaration) "
                         "VALUES ('qz-1', 'QzLgAlpha', 2, 1, 'Ann', 9, 'first'), ('qz-2', 'QzLgBeta', 5, 1, 'Bob', 3, 'second'), "
                         "('qz-3', 'QzLgGamma', 3, 0, 'Ann', 20, NULL), ('qz-4', 'QzLgGone', 9, 2, 'Cid', 1, 'deleting')"));
    orvtest::SqlRows rows;
    // By level, two to a page: the deleting league is not listed.
    EXPECT_EQ(sql.Call("CALL SearchSociety('QzLg', '', 0, 0, 0, 2, 0, 0, 0)", &rows), "3");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "QzLgBeta");
    EXPECT_EQ(rows[1][0], "QzLgGamma");
    EXPECT_EQ(rows[1][5], "");
    rows.clear();
    EXPECT_EQ(sql.Call("CALL SearchSociety('QzLg', '', 0, 0, 0, 2, 1, 0, 0)", &rows), "3");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "QzLgAlpha");
    EXPECT_EQ(rows[0][1], "Ann");
    EXPECT_EQ(rows[0][2], "2");
    EXPECT_EQ(rows[0][4], "9");
    EXPECT_EQ(rows[0][5], "first");
    // By member count, a leader filter and a level range; a name with a quote is only a text.
    rows.clear();
    EXPECT_EQ(sql.Call("CALL SearchSociety('QzLg', 'Ann', 1, 3, 1, 9, 0, 0, 0)", &rows), "2");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "QzLgGamma");
    rows.clear();
    EXPECT_EQ(sql.Call("CALL SearchSociety('Qz''Lg', '', 0, 0, 2, 9, 0, 0, 0)", &rows), "0");
    EXPECT_TRUE(rows.empty());
    ASSERT_TRUE(sql.Exec("DELETE FROM society WHERE name LIKE 'QzLg%'"));
}

}  // namespace
