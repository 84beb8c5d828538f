// Teams on the center: the registry's ids, pool and calls, a team's members, captain, modes and groups, the
// messages the members' worlds get, and the return of a player to his team after a new login.
#include "tests/center/society/team_fixture.h"

namespace {

using namespace teamtest;

u32 g_now = 100000;
u32 Clock() { return g_now; }

class Teams : public TeamCenter {};

TEST_F(Teams, IdsRiseFromTheEndOfTheRangeSkipZeroAndThePoolHoldsTwoThousand) {
    FakePlayer* a = Fake(11, "Ann");
    auto sent = ToWorlds([&] { EXPECT_EQ(TeamMgr()->ReqCreate(11, 0), 1u); });
    const u32 first = 4294966297u;
    ASSERT_EQ(a->Calls("TeamMgr:Create").size(), 1u);
    EXPECT_EQ(a->Calls("TeamMgr:Create")[0], CallBytes("TeamMgr:Create", 11u, first));
    // Every world hears of the team before its founder.
    for (u32 w : {1u, 2u}) {
        ASSERT_FALSE(sent[w].empty());
        EXPECT_EQ(sent[w][0], CallBytes("TeamMgr:CrtReg", first));
    }
    // A new team's pick mode goes from free to roll; its pick line is already 2.
    EXPECT_EQ(a->Calls("TeamMgr:SwtPMod"), std::vector<std::string>{CallBytes("TeamMgr:SwtPMod", 1u, 11u)});
    EXPECT_TRUE(a->Calls("TeamMgr:SwtPLine").empty());
    OnCenter([&] {
        TeamMgr()->SetIdCounter(4294967294u);
        EXPECT_EQ(TeamMgr()->GenID(), 4294967295u);
        EXPECT_EQ(TeamMgr()->GenID(), 1u);
    });

    // A player the center does not have online gets nothing, and nothing changes.
    auto none = ToWorlds([&] { EXPECT_EQ(TeamMgr()->ReqCreate(999, 0), 0u); });
    EXPECT_TRUE(none[1].empty() && none[2].empty());

    std::vector<FakePlayer*> many;
    for (u32 i = 0; i < 1999; ++i) many.push_back(Fake(1000 + i, ("P" + std::to_string(i)).c_str()));
    FakePlayer* last = Fake(5000, "Last");
    OnCenter([&] {
        for (FakePlayer* p : many) ASSERT_EQ(TeamMgr()->Create(p, 0), 0u);
        EXPECT_EQ(TeamMgr()->GetTeamCount(), 2000u);
        TeamMgr()->ReqCreate(5000, 0);
    });
    EXPECT_EQ(last->Codes(), std::vector<u32>{6});
    EXPECT_EQ(SCTeamOf(last), nullptr);
}

TEST_F(Teams, RequestsAnswerTheirCodes) {
    FakePlayer* a = Fake(1, "Ann");
    FakePlayer* b = Fake(2, "Bob");
    FakePlayer* c = Fake(3, "Cid");
    FakePlayer* d = Fake(4, "Dan");
    SCTeam* team = TeamOf({a, b});
    OnCenter([&] {
        TeamMgr()->ReqJoin(4, 12345);
        TeamMgr()->ReqJoinNM(4, "Nobody");
        TeamMgr()->ReqJoinNM(4, "Cid");
        TeamMgr()->ReqCreate(2, 0);
        TeamMgr()->ReqKick(3, 1);
        TeamMgr()->ReqSwtCap(2, 1);
    });
    EXPECT_EQ(d->Codes(), (std::vector<u32>{4, 12, 10}));
    EXPECT_EQ(b->Codes(), (std::vector<u32>{5, 7}));
    // Without a team the request answers 4.
    EXPECT_EQ(c->Codes(), std::vector<u32>{4});

    // A kick that succeeds sends no code: the kicked player and the others hear it.
    OnCenter([&] { TeamMgr()->ReqKick(1, 2); });
    EXPECT_TRUE(a->Codes().empty());
    EXPECT_EQ(b->Calls("TeamMgr:Kicked"), std::vector<std::string>{CallBytes("TeamMgr:Kicked", 2u)});
    EXPECT_EQ(a->Calls("TeamMgr:Kick"), std::vector<std::string>{CallBytes("TeamMgr:Kick", 2u, 1u)});
    EXPECT_EQ(SCTeamOf(b), nullptr);
    EXPECT_EQ(team->GetTeamMemNum(), 1u);

    // Modes: large needs two members, normal holds five.
    a->Clear();
    OnCenter([&] { TeamMgr()->ReqSwtMod(1, 1); });
    EXPECT_EQ(a->Codes(), std::vector<u32>{15});
    std::vector<FakePlayer*> more;
    for (u32 i = 0; i < 5; ++i) more.push_back(Fake(10 + i, ("M" + std::to_string(i)).c_str()));
    OnCenter([&] {
        EXPECT_EQ(team->Add(more[0]), 0u);
        EXPECT_EQ(team->SwitchTeamMode(1), 0u);
        for (u32 i = 1; i < 5; ++i) EXPECT_EQ(team->Add(more[i]), 0u);
        a->Clear();
        TeamMgr()->ReqSwtMod(1, 0);
        // The same mode again is done without a word.
        TeamMgr()->ReqSwtMod(1, 1);
    });
    EXPECT_EQ(a->Codes(), (std::vector<u32>{16}));
    EXPECT_TRUE(a->Calls("TeamMgr:SwtMod").empty());
}

TEST_F(Teams, TheCaptainsLeavingPassesTheTeamToTheLowestId) {
    FakePlayer* p3 = Fake(3, "Three");
    FakePlayer* p7 = Fake(7, "Seven");
    FakePlayer* p9 = Fake(9, "Nine");
    SCTeam* team = TeamOf({p3, p7, p9});
    OnCenter([&] { TeamMgr()->ReqLeave(3); });
    for (FakePlayer* p : {p7, p9}) {
        EXPECT_EQ(p->Calls("TeamMgr:SwtCap"), std::vector<std::string>{CallBytes("TeamMgr:SwtCap", 7u, p->GetPlayerId())});
        EXPECT_EQ(p->Calls("TeamMgr:Leave"), std::vector<std::string>{CallBytes("TeamMgr:Leave", 3u, p->GetPlayerId())});
    }
    EXPECT_EQ(p3->Calls("TeamMgr:Leaved"), std::vector<std::string>{CallBytes("TeamMgr:Leaved", 3u)});
    EXPECT_EQ(team->GetCaptain(), p7);
    EXPECT_EQ(SCTeamOf(p3), nullptr);

    // The last member's leaving ends the team everywhere.
    u32 id = team->GetId();
    auto sent = ToWorlds([&] {
        TeamMgr()->ReqLeave(7);
        TeamMgr()->ReqLeave(9);
    });
    EXPECT_EQ(p9->Calls("TeamMgr:Destroy"), std::vector<std::string>{CallBytes("TeamMgr:Destroy", 9u)});
    EXPECT_EQ(sent[2], std::vector<std::string>{CallBytes("TeamMgr:DtyReg", id)});
    OnCenter([&] { EXPECT_EQ(TeamMgr()->FindTeam(id), nullptr); });
}

TEST_F(Teams, MembersFillFourGroupsOfFiveInALargeTeam) {
    std::vector<FakePlayer*> ps;
    for (u32 i = 1; i <= 21; ++i) ps.push_back(Fake(i, ("G" + std::to_string(i)).c_str()));
    SCTeam* team = TeamOf({ps[0], ps[1]});
    OnCenter([&] {
        ASSERT_EQ(team->SwitchTeamMode(1), 0u);
        for (u32 i = 2; i < 21; ++i) ASSERT_EQ(team->Add(ps[i]), 0u);
        for (u32 i = 1; i <= 20; ++i) EXPECT_EQ(team->FindMember(i)->group, static_cast<i32>((i - 1) / 5)) << i;
        EXPECT_EQ(team->FindMember(21)->group, -1);
        ps[0]->Clear();
        // Into a full group: 4; out of range: 4; into its own group: 0 and nothing sent.
        TeamMgr()->ReqCG(1, 21, 2);
        TeamMgr()->ReqCG(1, 21, 4);
        TeamMgr()->ReqCG(1, 3, 0);
        EXPECT_EQ(ps[0]->Codes(), (std::vector<u32>{4, 4}));
        EXPECT_TRUE(ps[0]->Family6(4).empty());
        // A member leaves group 1: the 21st moves in and everyone hears it.
        TeamMgr()->ReqLeave(7);
        TeamMgr()->ReqCG(1, 21, 1);
        EXPECT_EQ(team->FindMember(21)->group, 1);
    });
    const auto moved = ps[1]->Family6(4);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].size(), 15u);
    EXPECT_EQ(Get32(moved[0], 2), 2u);
    EXPECT_EQ(Get32(moved[0], 6), team->GetId());
    EXPECT_EQ(Get32(moved[0], 10), 21u);
    EXPECT_EQ(moved[0][14], 1);
}

TEST_F(Teams, AJoiningMemberAndTheWorldsGetTheTeamsMessages) {
    FakePlayer* a = Fake(1, "Ann", 1, 30);
    FakePlayer* b = Fake(2, "Bob", 2, 20);
    a->GetShrData().ChgWorldShrIData(SPSW_SEX, 1);
    a->GetShrData().ChgWorldShrIData(SPSW_PROF, 3);
    a->GetShrData().ChgWorldShrIData(SPSW_APPEARANCE, 0x1234);
    SCTeam* team = TeamOf({a});
    OnCenter([&] { ASSERT_EQ(team->Add(b), 0u); });
    // The others see the new member (32 bytes); the new member the team with the others (14 + 26 each).
    ASSERT_EQ(a->Family6(0).size(), 1u);
    const std::string added = a->Family6(0)[0];
    ASSERT_EQ(added.size(), 32u);
    EXPECT_EQ(Get32(added, 2), 1u);
    EXPECT_EQ(Get32(added, 6), 2u);
    EXPECT_EQ(added[11], 1);  // member type normal
    EXPECT_STREQ(added.c_str() + 15, "Bob");
    ASSERT_EQ(b->Family6(1).size(), 1u);
    const std::string view = b->Family6(1)[0];
    ASSERT_EQ(view.size(), 40u);
    EXPECT_EQ(Get32(view, 2), 2u);
    EXPECT_EQ(Get32(view, 6), team->GetId());
    EXPECT_EQ(static_cast<u8>(view[10]), 0x01);
    EXPECT_EQ(static_cast<u8>(view[11]), 0x12);  // pick mode 1, pick line 2
    EXPECT_EQ(view[12], 0);
    EXPECT_EQ(Get32(view, 14), 1u);
    EXPECT_EQ(view[18], 3);
    EXPECT_EQ(static_cast<u8>(view[19]), 0x12);  // variant 1, captain
    EXPECT_EQ(static_cast<u8>(view[20]), 0x34);
    EXPECT_STREQ(view.c_str() + 23, "Ann");

    // The tick sends the attributes to every world once, then only on a change.
    auto tick = ToWorlds([&] { team->Active(); });
    std::string attrs;
    for (const std::string& m : tick[2])
        if (m[0] == 6 && m[1] == 3) attrs = m;
    ASSERT_EQ(attrs.size(), 13u);
    EXPECT_EQ(Get32(attrs, 2), team->GetId());
    EXPECT_EQ(attrs[6], 2);
    EXPECT_EQ(attrs[7], 0x10);
    EXPECT_EQ(attrs[8], 2);
    EXPECT_EQ(Get32(attrs, 9), 50u);
    auto again = ToWorlds([&] { team->Active(); });
    for (const std::string& m : again[1]) EXPECT_FALSE(m[0] == 6 && m[1] == 3);

    // Customisation: the description keeps 63 characters and goes to every world.
    const std::string longDesc(80, 'd');
    auto custom = ToWorlds([&] { TeamMgr()->ReqModify(1, 1, 70000, 3, longDesc.c_str(), 4, 5, 6); });
    ASSERT_EQ(custom[1].size(), 1u);
    const std::string c = custom[1][0];
    ASSERT_EQ(c.size(), 79u);
    EXPECT_EQ(c[6], 1);
    EXPECT_EQ(Get32(c, 7), 70000u);
    EXPECT_EQ(c[11], 3);
    EXPECT_EQ(std::string(c.c_str() + 12), std::string(63, 'd'));
    EXPECT_EQ(c[76], 4);
    EXPECT_EQ(c[78], 6);
    // Only the captain may.
    OnCenter([&] { TeamMgr()->ReqModify(2, 0, 0, 0, "x", 0, 0, 0); });
    EXPECT_EQ(b->Codes(), std::vector<u32>{7});
}

TEST_F(Teams, ASavedTeamTakesThePlayerBackForSixHundredSeconds) {
    SSetTeamClock(Clock);
    FakePlayer* a = Fake(1, "Ann");
    FakePlayer* b = Fake(2, "Bob");
    FakePlayer* c = Fake(3, "Cid");
    SCTeam* team = TeamOf({a, b});
    const SLUUID uuid = team->GetUUID();
    OnCenter([&] {
        SCPlayerTeamOf(c)->OnLoaded(uuid, g_now - 601);
        EXPECT_EQ(SCTeamOf(c), nullptr);
        SCPlayerTeamOf(c)->OnLoaded(uuid, g_now - 600);
        EXPECT_EQ(SCTeamOf(c), team);
        EXPECT_EQ(c->Family6(1).size(), 1u);
        // A team gone: only the restore word makes a new one, under the saved UUID.
        FakePlayer* d = Fake(4, "Dan");
        const SLUUID gone("gone-team");
        SCPlayerTeamOf(d)->OnLoaded(gone, g_now);
        EXPECT_EQ(SCTeamOf(d), nullptr);
        d->account.backFlag = 1;
        SCPlayerTeamOf(d)->OnLoaded(gone, g_now);
        ASSERT_NE(SCTeamOf(d), nullptr);
        EXPECT_EQ(SCTeamOf(d)->GetUUID(), gone);
        EXPECT_EQ(SCTeamOf(d)->GetCaptain(), d);
    });
}

}  // namespace
