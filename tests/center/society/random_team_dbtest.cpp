// Matching players on the center: the random team arranger's rooms per instance map and role, filled by the
// players' and teams' random-instance wishes, and the constellation speed match's pools and answer.
#include <cstring>

#include "center/society/center_constell_mgr.h"
#include "center/society/random_team_arranger.h"
#include "tests/center/society/team_fixture.h"
#include "world/map/instance_choice.h"

namespace {

using namespace teamtest;

constexpr u32 kCave = 2, kTower = 7, kCity = 1, kArena = 3;

// The instance choice columns up to the first two maps of a row: id, name, desc, image, map count, and 14 per
// map (the map id first).
std::string ChoiceText() {
    std::vector<std::string> cols = {"instance_choice_group_id", "instance_choice_group_name",
                                     "instance_choice_group_desc", "instance_choice_group_image",
                                     "instance_choice_group_mapcount"};
    std::string head, marks, rows;
    for (size_t i = 0; i < cols.size(); ++i) head += (i ? "\t" : "") + cols[i], marks += i ? "\t0" : "0";
    rows = "1\tCave\tThe cave\t\t1\t" + std::to_string(kCave) + "\r\n2\tTower\tThe tower\t\t1\t" + std::to_string(kTower) + "\r\n";
    return head + "\tinstance_choice_map_id0_lv0\r\n" + marks + "\t0\r\n" + rows;
}

class Matching : public TeamCenter {
protected:
    void BeforeCfgLoad() override {
        wptest::RegTestMapTables(g_CfgMgr, {{kCity, {{"map_type", 0}}}, {kArena, {{"map_type", 1}}}}, {});
        ASSERT_TRUE(orvtest::WriteFile("settings/map/instancechoice.txt", ChoiceText()));
        ASSERT_EQ(g_CfgMgr->RegCfg("InstanceChoice", &SInstanceChoice::m_Creator, 1), 1u);
    }
    void SetUp() override {
        TeamCenter::SetUp();
        if (HasFatalFailure()) return;
        UseCenterMaps();
        OnCenter([&] { ASSERT_EQ(Arranger().Init(), 1u); });
    }
    void TearDown() override {
        TeamCenter::TearDown();
        wptest::EndTestMapTables();
    }
    SCRandomTeamArranger& Arranger() { return TeamMgr()->GetArranger(); }
    // The player's random-instance request for the cave and the tower as role 0.
    u32 Ask(FakePlayer* p, std::vector<i32> maps = {kCave, kTower}, std::vector<i32> roles = {0, -1, -1}) {
        maps.resize(8, 0);
        roles.resize(3, -1);
        u32 r = 99;
        OnCenter([&] { r = SCPlayerTeamOf(p)->RandomInst(maps.data(), roles.data()); });
        return r;
    }
    std::vector<u32> Waiting(u32 map, i32 role = 0) {
        std::vector<u32> out;
        OnCenter([&] {
            if (auto* room = Arranger().Room(map, role))
                for (const auto& e : room->players) out.push_back(e.first);
        });
        return out;
    }
    std::vector<u32> Members(FakePlayer* p) {
        std::vector<u32> out;
        OnCenter([&] {
            if (SCTeam* t = SCTeamOf(p))
                for (const auto& m : t->GetMembers()) out.push_back(m.first);
        });
        return out;
    }
    u32 CaptainOf(FakePlayer* p) {
        u32 id = 0;
        OnCenter([&] {
            if (SCTeam* t = SCTeamOf(p))
                for (const auto& m : t->GetMembers())
                    if (t->IsCaptain(m.second.player)) id = m.first;
        });
        return id;
    }
};

TEST_F(Matching, TheFifthSinglePlayerMakesATeamLedByTheLowestWaitingIdAndAllFiveLeaveEveryRoom) {
    OnCenter([&] { EXPECT_EQ(Arranger().GetMapCount(), 2u); });
    std::vector<FakePlayer*> p;
    for (u32 id : {40u, 20u, 30u, 10u}) p.push_back(Fake(id, ("P" + std::to_string(id)).c_str()));
    for (FakePlayer* x : p) EXPECT_EQ(Ask(x), 0u);
    EXPECT_EQ(Waiting(kCave), (std::vector<u32>{10, 20, 30, 40}));
    EXPECT_EQ(Waiting(kTower), (std::vector<u32>{10, 20, 30, 40}));
    FakePlayer* fifth = Fake(5, "P5");
    EXPECT_EQ(Ask(fifth), 0u);
    EXPECT_EQ(Members(fifth), (std::vector<u32>{5, 10, 20, 30, 40}));
    EXPECT_EQ(CaptainOf(fifth), 10u);
    EXPECT_TRUE(Waiting(kCave).empty());
    EXPECT_TRUE(Waiting(kTower).empty());
    // The captain of five asks: 11, which the registry answers as 2.
    std::vector<i32> maps = {kCave, 0, 0, 0, 0, 0, 0, 0}, roles = {0, -1, -1};
    OnCenter([&] {
        EXPECT_EQ(SCPlayerTeamOf(p[3])->RandomInst(maps.data(), roles.data()), 11u);
        EXPECT_EQ(SCPlayerTeamOf(p[0])->RandomInst(maps.data(), roles.data()), 12u);
    });
    p[3]->Clear();
    OnCenter([&] { TeamMgr()->ReqRT(10, kCave, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1); });
    EXPECT_EQ(p[3]->Codes(), std::vector<u32>{2});
}

TEST_F(Matching, ATeamOfThreeWaitsBesideOnePlayerAndIsFilledToFiveBesideTwo) {
    FakePlayer* cap = Fake(1, "Cap");
    SCTeam* team = TeamOf({cap, Fake(2, "Two"), Fake(3, "Three")});
    FakePlayer* w1 = Fake(50, "W50");
    EXPECT_EQ(Ask(w1, {kCave}), 0u);
    EXPECT_EQ(Ask(cap, {kCave}), 0u);
    OnCenter([&] {
        EXPECT_EQ(team->GetTeamMemNum(), 3u);
        EXPECT_EQ(Arranger().Room(kCave, 0)->teams.count(team->GetId()), 1u);
    });
    // A second single player: 1 waiting + 3 >= 4, he joins the team and the waiting one is added as the fifth.
    FakePlayer* w2 = Fake(60, "W60");
    EXPECT_EQ(Ask(w2, {kCave}), 0u);
    EXPECT_EQ(Members(cap), (std::vector<u32>{1, 2, 3, 50, 60}));
    OnCenter([&] { EXPECT_TRUE(Arranger().Room(kCave, 0)->teams.empty()); });
    EXPECT_TRUE(Waiting(kCave).empty());
    // A team of three arriving with two waiting is filled to five at once.
    FakePlayer* cap2 = Fake(100, "Cap2");
    TeamOf({cap2, Fake(101, "B"), Fake(102, "C")});
    for (u32 id : {70u, 80u}) EXPECT_EQ(Ask(Fake(id, ("W" + std::to_string(id)).c_str()), {kTower}), 0u);
    EXPECT_EQ(Ask(cap2, {kTower}), 0u);
    EXPECT_EQ(Members(cap2), (std::vector<u32>{70, 80, 100, 101, 102}));
    EXPECT_TRUE(Waiting(kTower).empty());
}

TEST_F(Matching, AWishKeepsOnlyNonzeroMapsAndRolesBelowThreeInTheOrderGiven) {
    FakePlayer* p = Fake(9, "Wisher");
    EXPECT_EQ(Ask(p, {kTower, 0, 12, 0, kCave, 0, 0, 4}, {3, 2, 0}), 0u);
    OnCenter([&] {
        const SRandomInstWish& w = SCPlayerTeamOf(p)->GetWish();
        EXPECT_EQ((std::vector<u32>(w.maps, w.maps + w.mapCount)), (std::vector<u32>{kTower, 12, kCave, 4}));
        EXPECT_EQ((std::vector<i32>(w.roles, w.roles + w.roleCount)), (std::vector<i32>{2, 0}));
    });
    // Unknown maps wait nowhere; the known ones in roles 2 and 0.
    EXPECT_EQ(Waiting(kTower, 2), std::vector<u32>{9});
    EXPECT_EQ(Waiting(kCave, 0), std::vector<u32>{9});
    EXPECT_TRUE(Waiting(kCave, 1).empty());
    // Logging out cleans the wish away.
    OnCenter([&] { SCPlayerTeamOf(p)->CleanRandomInst(); });
    EXPECT_TRUE(Waiting(kCave, 0).empty());
}

// ---- constellation speed match ----

std::string Record(const std::string& m, int i) { return m.substr(6 + 28 * static_cast<size_t>(i), 28); }

class SpeedMatch : public Matching {
protected:
    FakePlayer* Star(u32 id, const char* name, i32 sign, u32 online = 1200, u32 map = kCity) {
        FakePlayer* p = Fake(id, name, 1, 17);
        p->GetShrData().ChgWorldShrIData(SPSW_CONSTELL, sign);
        p->GetShrData().ChgWorldShrIData(SPSW_PROF, 2);
        p->onlineTime = online;
        p->pos.mapId = map;
        return p;
    }
    std::string Ask(FakePlayer* asker, i32 a, i32 b, i32 c) {
        asker->Clear();
        OnCenter([&] { EXPECT_EQ(mgr.ReqSM(asker->GetPlayerId(), a, b, c), 1u); });
        return asker->sent.empty() ? std::string() : asker->sent.back();
    }
    SCenterConstellMgr mgr;
};

TEST_F(SpeedMatch, TheAnswerIsNinetyBytesWithOneRecordPerAskedSignFromPlayersOnlineLongEnoughInTheOpen) {
    FakePlayer* asker = Star(1, "Asker", 5);
    Star(2, "Early", 3, 1199);
    Star(3, "Arena", 3, 5000, kArena);
    Star(4, "Other", 4);
    std::string m = Ask(asker, 3, -1, -1);
    ASSERT_EQ(m.size(), 90u);
    EXPECT_EQ(m.substr(0, 2), std::string("\x0d\x00", 2));
    u32 id;
    std::memcpy(&id, m.data() + 2, 4);
    EXPECT_EQ(id, 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Record(m, i), std::string(28, '\0')) << i;
    // At 1,200 s online he is a candidate; the record carries profession, level and name.
    FakePlayer* ready = Star(5, "Ready", 3);
    m = Ask(asker, 3, -1, -1);
    ASSERT_EQ(m.size(), 90u);
    std::string want(28, '\0');
    want[0] = 2;
    want[4] = 17;
    std::memcpy(&want[8], "Ready", 5);
    EXPECT_EQ(Record(m, 0), want);
    EXPECT_EQ(Record(m, 1), std::string(28, '\0'));
    // Asked twice in one request, the one eligible player is named once.
    m = Ask(asker, 3, 3, -1);
    EXPECT_EQ(Record(m, 0), want);
    EXPECT_EQ(Record(m, 1), std::string(28, '\0'));
    // A candidate gone offline gives an empty record; an asker offline gets nothing.
    Offline(ready);
    m = Ask(asker, 3, -1, -1);
    EXPECT_EQ(Record(m, 0), std::string(28, '\0'));
    Offline(asker);
    OnCenter([&] { EXPECT_EQ(mgr.ReqSM(1, 3, -1, -1), 0u); });
}

}  // namespace
