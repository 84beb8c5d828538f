// A team's pending invitations and join requests, its instances, the member state its members' worlds get
// each second, its summary and member list, marks, task offers and transfer invitations.
#include "center/map/center_map_modules.h"
#include "tests/center/society/team_fixture.h"

namespace {

using namespace teamtest;

// The time the team code sees, in seconds. It moves only when a test moves it and is not put back
// between tests, so tests work with differences and not with fixed values.
u32 g_now = 200000;
// A plain function, given to SSetTeamClock in SetUp. The base fixture's TearDown takes it out
// again.
u32 Clock() { return g_now; }

// The three maps differ only in the two values given to row() below: the channel map is no
// instance, the team map is an instance of type 1, and the open map is an instance of type 0.
constexpr u32 kChannelMap = 1, kTeamMap = 2, kOpenMap = 3;

class TeamServices : public TeamCenter {
protected:
    // Writes the settings and map tables before the center reads its configuration. The invitation
    // time of 60 set here is what the steps of 59 and 60 seconds in the tests count on, so they
    // have to change together.
    void BeforeCfgLoad() override {
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_team_invite_expire_time=60\r\n"));
        auto row = [](i32 isInstance, i32 type) {
            return std::map<std::string, i32>{{"map_width", 8192},         {"map_hight", 8192},
                                              {"map_isinstance", isInstance}, {"map_type", type},
                                              {"map_ef_playercount", 100},    {"map_spawn_ef", 20},
                                              {"map_ef_recycletime", -1},     {"map_instance_lifetime", -1}};
        };
        wptest::RegTestMapTables(g_CfgMgr, {{kChannelMap, row(0, 0)}, {kTeamMap, row(1, 1)}, {kOpenMap, row(1, 0)}},
                                 {{kChannelMap, {SLogicVector(2048, 2048, 0)}}});
    }
    // The base sets up the center first. If that failed there may be no center to use, so nothing
    // more is done.
    void SetUp() override {
        TeamCenter::SetUp();
        if (HasFatalFailure()) return;
        UseCenterMaps();
        SSetTeamClock(Clock);
    }
    // The map tables go last, so that the teams and the center are taken down while the tables
    // still exist.
    void TearDown() override {
        TeamCenter::TearDown();
        wptest::EndTestMapTables();
    }
};

// Follows thirty invitations of one captain to each way they can end: refusal, the guest going
// offline, the guest joining another team, and expiry.
TEST_F(TeamServices, InvitationsAreCountedOncePerPlayerAndExpire) {
    FakePlayer* cap = Fake(1, "Cap");
    SCTeam* team = TeamOf({cap});
    std::vector<FakePlayer*> guests;
    for (u32 i = 0; i < 31; ++i) guests.push_back(Fake(100 + i, ("Guest" + std::to_string(i)).c_str()));
    OnCenter([&] {
        // The first thirty requests fill the list, and each answers 1. Asking guest 100 again
        // answers 17 although the list is full, so the repeat is noticed before the limit; the
        // 31st guest, 130, answers 6.
        for (u32 i = 0; i < 30; ++i) TeamMgr()->ReqInviteId(1, 100 + i);
        TeamMgr()->ReqInviteId(1, 100);
        TeamMgr()->ReqInviteId(1, 130);
    });
    std::vector<u32> codes(30, 1);
    codes.push_back(17);
    codes.push_back(6);
    EXPECT_EQ(cap->Codes(), codes);
    EXPECT_EQ(team->GetInviteCount(), 30u);
    // The repeated request did not send the guest a second invitation.
    EXPECT_EQ(guests[0]->Calls("TeamMgr:Invite"),
              std::vector<std::string>{CallBytes("TeamMgr:Invite", 100u, "Cap", team->GetId(), "")});

    // One goes offline, one joins another team, one refuses; the rest expire at their second.
    Offline(guests[1]);
    FakePlayer* other = Fake(2, "Other");
    TeamOf({other});
    OnCenter([&] {
        ASSERT_EQ(SCTeamOf(other)->Add(guests[2]), 0u);
        // A refusal takes its entry out at once, which leaves 29. The offline guest and the one in
        // another team are only noticed by the next Active.
        TeamMgr()->ReplyInvite(103, team->GetId(), 0);
    });
    // Drops the thirty-two answers and whatever the refusal sent, so that the codes below come
    // from Active alone.
    cap->Clear();
    const u32 before = g_now;
    // One second short of expiry: the two entries that go now, 29 to 27, go because of the guests'
    // state and not their age.
    g_now += 59;
    OnCenter([&] { team->Active(); });
    // Offline: code 32 (no name to tell); in a team: 13.
    EXPECT_EQ(cap->Codes(), (std::vector<u32>{32, 13}));
    EXPECT_EQ(team->GetInviteCount(), 27u);
    // Set from the saved start, so that exactly 60 seconds have passed. An invitation ends when
    // its age reaches the limit, not one second later.
    g_now = before + 60;
    guests[4]->Clear();
    OnCenter([&] { team->Active(); });
    EXPECT_EQ(team->GetInviteCount(), 0u);
    EXPECT_EQ(guests[4]->Calls("TeamMgr:Event"), std::vector<std::string>{CallBytes("TeamMgr:Event", 0u, 104u, team->GetId())});
}

TEST_F(TeamServices, JoinRequestsAndRecommendationsReachTheCaptain) {
    FakePlayer* cap = Fake(1, "Cap");
    FakePlayer* mem = Fake(2, "Mem");
    FakePlayer* ask = Fake(3, "Ask");
    FakePlayer* rec = Fake(4, "Rec");
    SCTeam* team = TeamOf({cap, mem});
    OnCenter([&] {
        TeamMgr()->ReqJoin(3, team->GetId());
        // Asking again adds nothing.
        TeamMgr()->ReqJoin(3, team->GetId());
    });
    // Both requests are answered alike, but only one is stored and the captain is asked once.
    EXPECT_EQ(ask->Codes(), (std::vector<u32>{2, 2}));
    EXPECT_EQ(team->GetRequestCount(), 1u);
    EXPECT_EQ(cap->Calls("TeamMgr:ReqJoin"), std::vector<std::string>{CallBytes("TeamMgr:ReqJoin", 1u, 3u, "Ask", "")});

    // The asker goes offline: the captain hears event 4 and nobody else anything.
    Offline(ask);
    // The records are emptied so that the checks below see only what the offline asker causes.
    cap->Clear(), ask->Clear(), mem->Clear();
    OnCenter([&] { team->Active(); });
    EXPECT_EQ(cap->Calls("TeamMgr:Event"), std::vector<std::string>{CallBytes("TeamMgr:Event", 4u, 1u, 3u)});
    EXPECT_TRUE(cap->Codes().empty() && ask->sent.empty() && mem->Calls("TeamMgr:Event").empty());
    EXPECT_EQ(team->GetRequestCount(), 0u);

    // A member's invitation is a recommendation: the captain is asked, naming the member.
    cap->Clear();
    // An ordinary member cannot invite directly. The last argument of ReqJoin tells the captain
    // which case he has: it is empty for a player who asked himself, and holds the member's name
    // for a recommendation.
    OnCenter([&] { TeamMgr()->ReqInviteNM(2, "Rec"); });
    EXPECT_EQ(mem->Codes(), std::vector<u32>{1});
    EXPECT_EQ(cap->Calls("TeamMgr:ReqJoin"), std::vector<std::string>{CallBytes("TeamMgr:ReqJoin", 1u, 4u, "Rec", "Mem")});
    // The recommended player hears nothing until the captain has agreed.
    EXPECT_TRUE(rec->sent.empty());
    mem->Clear(), cap->Clear();
    // Accepted, it turns into an invitation to the player; captain and member both learn 1.
    OnCenter([&] { TeamMgr()->ReplyJoin(1, 4, 1); });
    EXPECT_EQ(cap->Codes(), std::vector<u32>{1});
    EXPECT_EQ(mem->Codes(), std::vector<u32>{1});
    // The invitation carries the captain's name as the inviter and the member's name as the
    // go-between; a captain's own invitation leaves the latter empty.
    EXPECT_EQ(rec->Calls("TeamMgr:Invite"),
              std::vector<std::string>{CallBytes("TeamMgr:Invite", 4u, "Cap", team->GetId(), "Mem")});
    OnCenter([&] { TeamMgr()->ReplyInvite(4, team->GetId(), 1); });
    EXPECT_EQ(SCTeamOf(rec), team);
    // A recommendation of someone already in a team answers 13.
    mem->Clear();
    OnCenter([&] { TeamMgr()->ReqInviteId(2, 4); });
    EXPECT_EQ(mem->Codes(), std::vector<u32>{13});
}

// A refused or expired offer names the other side to the captain, the go-between or the asker as a text
// system message through each one's own world.
TEST_F(TeamServices, RefusalsAreToldByNameAsSystemMessagesOnTheHearersWorlds) {
    // Captain and go-between are on different worlds, so a message sent through the wrong one
    // shows in the comparison.
    FakePlayer* cap = Fake(1, "Cap", 1);
    FakePlayer* mem = Fake(2, "Mem", 2);
    Fake(3, "Guest", 2);
    Fake(4, "Asker", 1);
    Fake(5, "Late", 2);
    SCTeam* team = TeamOf({cap, mem});
    const u32 id = team->GetId();
    // Builds the expected system message: two family bytes, the hearer's id at 2, seven zero bytes
    // from 6 to 12, which include the message id that a text message leaves at 0, then the text at
    // 13 with its closing zero.
    auto text = [](u32 to, const std::string& t) {
        std::string rec("\x05\x03", 2);
        rec.append(reinterpret_cast<const char*>(&to), 4);
        rec.append(7, '\0');
        return rec + t + std::string(1, '\0');
    };
    const std::string refused31 = "Guest did not accept the invitation to your team.";
    // The offer runs before the recording starts, so heard lists only what the answer causes.
    struct Case {
        const char* what;
        std::function<void()> offer, answer;
        std::map<u32, std::vector<std::string>> heard;  // system messages by world
    } cases[] = {
        {"invitation refused", [&] { TeamMgr()->ReqInviteId(1, 3); }, [&] { TeamMgr()->ReplyInvite(3, id, 0); },
         {{1, {text(1, refused31)}}}},
        {"invitation expired", [&] { TeamMgr()->ReqInviteId(1, 5); },
         [&] {
             // Reaches the limit of 60 set in the settings, then lets the team's tick find the
             // expired entry. Later cases go on from this moved clock.
             g_now += 60;
             team->Active();
         },
         {{1, {text(1, "Late did not accept the invitation to your team.")}}}},
        {"recommendation refused", [&] {
             // The member recommends the guest and the captain agrees, which turns the request
             // into an invitation. When the guest then refuses, captain and member are both told,
             // each on his own world.
             TeamMgr()->ReqInviteId(2, 3);
             TeamMgr()->ReplyJoin(1, 3, 1);
         },
         [&] { TeamMgr()->ReplyInvite(3, id, 0); }, {{1, {text(1, refused31)}}, {2, {text(2, refused31)}}}},
        {"join refused", [&] { TeamMgr()->ReqJoin(4, id); }, [&] { TeamMgr()->ReplyJoin(1, 4, 0); },
         {{1, {text(4, "Cap did not take you into the team.")}}}},
    };
    for (const Case& c : cases) {
        OnCenter([&] { c.offer(); });
        auto sent = ToWorlds([&] { c.answer(); });
        // Holds only the system messages among the records. A world without one gets no entry at
        // all, which the comparison with the expected map needs.
        std::map<u32, std::vector<std::string>> heard;
        for (auto& [w, recs] : sent)
            for (const std::string& m : recs)
                if (m.size() >= 2 && m[0] == 5 && m[1] == 3) heard[w].push_back(m);
        EXPECT_EQ(heard, c.heard) << c.what;
        // The cases share one team, so an offer left over would spill into the next case.
        EXPECT_EQ(team->GetInviteCount() + team->GetRequestCount(), 0u) << c.what;
    }
}

TEST_F(TeamServices, APassiveTeamEndsWithItsLastPendingOffer) {
    FakePlayer* a = Fake(1, "Ann");
    FakePlayer* b = Fake(2, "Bob");
    FakePlayer* c = Fake(3, "Cid");
    OnCenter([&] {
        // The second argument makes the team a passive one, which lasts only while it has a
        // pending offer or has gained a member.
        TeamMgr()->ReqCreate(1, 1);
        // The id is taken now because the refusal below ends the team, after which it can only be
        // looked up, not used.
        const u32 id = SCTeamOf(a)->GetId();
        TeamMgr()->ReqInviteId(1, 2);
        TeamMgr()->ReplyInvite(2, id, 0);
        // The only offer was refused, so the team is gone at once, without waiting for a tick.
        EXPECT_EQ(TeamMgr()->FindTeam(id), nullptr);
        EXPECT_EQ(SCTeamOf(a), nullptr);
        TeamMgr()->ReqCreate(1, 1);
        SCTeam* kept = SCTeamOf(a);
        TeamMgr()->ReqInviteId(1, 3);
        // An accepted offer is no longer pending either, but now there are two members, so the
        // team must outlive the tick that follows.
        TeamMgr()->ReplyInvite(3, kept->GetId(), 1);
        kept->Active();
        EXPECT_EQ(TeamMgr()->FindTeam(kept->GetId()), kept);
        EXPECT_EQ(SCTeamOf(c), kept);
    });
    EXPECT_TRUE(b->Calls("TeamMgr:Invite").size() == 1);
}

TEST_F(TeamServices, EachOtherWorldGetsOneMemberStatePerSecond) {
    FakePlayer* a = Fake(1, "Ann", 1, 40);
    FakePlayer* b = Fake(2, "Bob", 1, 41);
    FakePlayer* c = Fake(3, "Cid", 2, 42);
    // Every field is given a different value, so that a swapped or shifted field in the record
    // shows.
    a->pos = SWorldPos{};
    a->pos.mapId = kChannelMap, a->pos.instanceId = 1, a->pos.x = 100, a->pos.y = 200, a->pos.z = 3;
    a->GetShrData().ChgWorldShrIData(SPSW_LIFE_PCT, 90);
    a->GetShrData().ChgWorldShrIData(SPSW_COMBAT, 777);
    a->GetShrData().ChgWorldShrIData(SPSW_ALIVE, 0);
    SCTeam* team = TeamOf({a, b, c});
    OnCenter([&] { TeamMgr()->ReqFlag(1, 9, 50, 60, 70); });
    auto sent = ToWorlds([&] { team->Active(); });
    // Picks the member states out of everything a world was sent. It reads sent by reference, so
    // after each new assignment it shows the latest tick.
    auto states = [&](u32 w) {
        std::vector<std::string> out;
        for (const std::string& m : sent[w])
            if (m[0] == 6 && m[1] == 2) out.push_back(m);
        return out;
    };
    // Ann is on world 1, which needs no copy of her state; only world 2 gets it.
    EXPECT_TRUE(states(1).empty());
    ASSERT_EQ(states(2).size(), 1u);
    const std::string s = states(2)[0];
    // The record ends with the second flag coordinate, 60, at 37 to 40. The alive value 0 set
    // above is sent as 2 at 31.
    ASSERT_EQ(s.size(), 41u);
    EXPECT_EQ(Get32(s, 2), 1u);
    EXPECT_EQ(Get32(s, 6), team->GetId());
    EXPECT_EQ(s[10], 40);
    EXPECT_EQ(s[11], 90);
    EXPECT_EQ(s[13], static_cast<char>(kChannelMap));
    EXPECT_EQ(s[14], 1);
    EXPECT_EQ(Get32(s, 15), 100u);
    EXPECT_EQ(Get32(s, 23), 3u);
    EXPECT_EQ(Get32(s, 27), 777u);
    EXPECT_EQ(s[31], 2);  // dead
    EXPECT_EQ(s[32], 9);
    EXPECT_EQ(Get32(s, 33), 50u);
    EXPECT_EQ(Get32(s, 37), 60u);
    // Next second the next member, then the world-2 member goes to world 1 once.
    sent = ToWorlds([&] { team->Active(); });
    // Each tick sends one member's state and moves on to the next, so a full round of this team
    // takes three ticks: Ann, Bob, then Cid, whose state goes the other way, to world 1.
    ASSERT_EQ(states(2).size(), 1u);
    EXPECT_EQ(Get32(states(2)[0], 2), 2u);
    sent = ToWorlds([&] { team->Active(); });
    EXPECT_TRUE(states(2).empty());
    ASSERT_EQ(states(1).size(), 1u);
    EXPECT_EQ(Get32(states(1)[0], 2), 3u);
}

TEST_F(TeamServices, SummaryAndMemberListGoToTheRequestersWorld) {
    std::vector<FakePlayer*> ps;
    // The levels run from 11 to 15, so the 11 checked below can only be the first member's.
    for (u32 i = 1; i <= 5; ++i) ps.push_back(Fake(i, ("S" + std::to_string(i)).c_str(), 1, 10 + i));
    FakePlayer* asker = Fake(9, "Asker", 2);
    SCTeam* team = TeamOf({ps[0], ps[1], ps[2], ps[3], ps[4]});
    OnCenter([&] { TeamMgr()->ReqModify(1, 0, 0, 0, "five of us", 0, 0, 0); });
    auto sent = ToWorlds([&] {
        TeamMgr()->ReqSum(9, team->GetId());
        TeamMgr()->ReqSearchMemInfo(9, team->GetId());
    });
    ASSERT_EQ(sent[2].size(), 2u);
    const std::string sum = sent[2][0], list = sent[2][1];
    // A head of 75 bytes and 19 for each of the five members, 75 + 95 = 170: the name first, the
    // level at 17 and the member type at 18. Byte 74 is the size limit of the mode and not the
    // number of members, though both are 5 here.
    ASSERT_EQ(sum.size(), 170u);
    EXPECT_EQ(sum[1], 6);
    EXPECT_EQ(Get32(sum, 2), 9u);
    EXPECT_STREQ(sum.c_str() + 10, "five of us");
    EXPECT_EQ(sum[74], 5);
    EXPECT_STREQ(sum.c_str() + 75, "S1");
    EXPECT_EQ(sum[75 + 17], 11);
    EXPECT_EQ(sum[75 + 18], 2);  // captain
    // A head of 11 bytes and 5 for each member, 11 + 25 = 36: a four-byte id and the member type.
    ASSERT_EQ(list.size(), 36u);
    EXPECT_EQ(list[1], 7);
    EXPECT_EQ(list[10], 5);
    EXPECT_EQ(Get32(list, 11), 1u);
    EXPECT_EQ(list[15], 2);
    EXPECT_TRUE(asker->Codes().empty());
    // In large mode the limit is 30; without a world, and for an unknown team, the answer is 4.
    OnCenter([&] { ASSERT_EQ(team->SwitchTeamMode(1), 0u); });
    sent = ToWorlds([&] { TeamMgr()->ReqSum(9, team->GetId()); });
    ASSERT_EQ(sent[2].size(), 1u);
    EXPECT_EQ(sent[2][0][74], 30);
    // The answers travel through the requester's world, so without one he gets a code instead of a
    // record.
    asker->SetWorld(0);
    OnCenter([&] {
        TeamMgr()->ReqSum(9, team->GetId());
        TeamMgr()->ReqSearchMemInfo(9, team->GetId());
        TeamMgr()->ReqSum(9, 777);
    });
    EXPECT_EQ(asker->Codes(), (std::vector<u32>{4, 4, 4}));
}

TEST_F(TeamServices, ATeamsInstanceIsItsOwnUntilItEnds) {
    FakePlayer* a = Fake(1, "Ann", 1);
    FakePlayer* b = Fake(2, "Bob", 2);
    SCTeam* team = TeamOf({a, b});
    u32 inst = 0;
    OnCenter([&] {
        // Map 99 is not in the test tables, so no instance is made and 0 comes back.
        EXPECT_EQ(team->CreateInstance(99, 0, 0, nullptr, 0), 0u);
        // For a map of type 1 the instance is tied to the team on both sides: the instance holds
        // the team's id, and the team's tickets hold the instance id.
        inst = team->CreateInstance(kTeamMap, 0, 0, nullptr, 0);
        ASSERT_NE(inst, 0u);
        EXPECT_EQ(CMaps()->FindInstance(kTeamMap, inst)->teamId, team->GetId());
        EXPECT_EQ(team->GetTickets().GetInstanceID(kTeamMap), inst);
        EXPECT_EQ(team->FindEnterableInstance(kTeamMap), inst);
        // A map of another type has no owner.
        const u32 open = team->CreateInstance(kOpenMap, 0, 0, nullptr, 0);
        ASSERT_NE(open, 0u);
        EXPECT_EQ(CMaps()->FindInstance(kOpenMap, open)->teamId, 0u);
        EXPECT_EQ(team->GetTickets().GetInstanceID(kOpenMap), 0u);
        // The player's team lends its tickets to the map manager.
        EXPECT_EQ(a->GetSociety()->GetTeamTickets(), &team->GetTickets());
    });
    // Family 5: every member is sent to the team's instance; a short message is refused.
    u8 enter[35] = {5, 0};
    const u32 id = team->GetId();
    std::memcpy(enter + 2, &id, 4);
    // Only the low byte is written; the array's initializer has already set the rest to zero.
    enter[6] = kTeamMap;
    enter[10] = 4;
    OnCenter([&] {
        // One byte short of the full 35, the message must be dropped whole: nobody is moved.
        TeamMgr()->ProcessWorldMsg(1, enter, 34);
        EXPECT_TRUE(a->scripts.empty());
        TeamMgr()->ProcessWorldMsg(1, enter, 35);
    });
    // The instance id is written as the signed number the world's script reads back.
    const std::string go = "Me:ChangeMapToPos( 2,4," + std::to_string(static_cast<i32>(inst)) + " )";
    EXPECT_EQ(a->scripts, std::vector<std::string>{go});
    EXPECT_EQ(b->scripts, std::vector<std::string>{go});
    // Only the captain resets; the next look-up without a ticket finds nothing to enter.
    OnCenter([&] {
        // Bob is not the captain, so he gets code 7 and the ticket stays.
        TeamMgr()->ReqRstInst(2, kTeamMap);
        EXPECT_EQ(team->GetTickets().GetInstanceID(kTeamMap), inst);
        // The end of another instance leaves the ticket; the end of its own clears it.
        team->OnInstDestroy(kTeamMap, inst + 1);
        EXPECT_EQ(team->GetTickets().GetInstanceID(kTeamMap), inst);
        // Ends the instance through the map manager instead of calling the team directly, so the
        // notice from the manager to the team is tested as well.
        for (u32 w : {1u, 2u}) CMaps()->UnregInstance(kTeamMap, inst, w);
        EXPECT_EQ(team->GetTickets().GetInstanceID(kTeamMap), 0u);
        EXPECT_EQ(team->FindEnterableInstance(kTeamMap), 0u);
    });
    EXPECT_EQ(b->Codes(), std::vector<u32>{7});
}

TEST_F(TeamServices, MarksTaskOffersAndTransfersGoToAllMembers) {
    FakePlayer* a = Fake(1, "Ann");
    FakePlayer* b = Fake(2, "Bob");
    FakePlayer* out = Fake(3, "Out");
    SCTeam* team = TeamOf({a, b});
    OnCenter([&] {
        // The outsider has no team and gets code 4, and his mark reaches nobody: each member below
        // hears exactly one, including Ann, who set it.
        TeamMgr()->ReqMark(3, 2, 5);
        TeamMgr()->ReqMark(1, 2, 5);
    });
    EXPECT_EQ(out->Codes(), std::vector<u32>{4});
    EXPECT_EQ(b->Calls("TeamMgr:Mark"), std::vector<std::string>{CallBytes("TeamMgr:Mark", 2u, 5, 2u)});
    EXPECT_EQ(a->Calls("TeamMgr:Mark").size(), 1u);

    // The task hook decides: 0 stops the offer, anything else (or no hook) lets it go out.
    auto offer = [&](const char* hook) {
        // The records are emptied so that each call shows its own offer only. A hook stays in the
        // script environment after the call, so the order of the three uses below matters: the one
        // without a hook has to come first.
        a->Clear(), b->Clear();
        OnCenter([&] {
            if (hook) {
                ASSERT_TRUE(cc->GetScriptEnv()->DoString(hook));
            }
            TeamMgr()->ReqTaskRcv(1, 7, 8, 9);
        });
        return b->Calls("TeamMgr:ReqTaskRcv");
    };
    const std::vector<std::string> sent{CallBytes("TeamMgr:ReqTaskRcv", 7u, 8u, 9u, 2u)};
    EXPECT_EQ(offer(nullptr), sent);
    // The hook gets the team itself: with two members it returns 2 - 2 = 0 and stops the offer.
    // The next call replaces only the function in the table made here.
    EXPECT_TRUE(offer("TaskEnv = {OnTeamReqRecv = function(t, a, b, c) return t:GetTeamMemNum() - 2 end}").empty());
    EXPECT_EQ(offer("TaskEnv.OnTeamReqRecv = function() return 1 end"), sent);

    // Transfers: only the captain, only while the setting allows.
    OnCenter([&] {
        // Bob is no captain and gets 7. Ann's first request goes out and answers 2; once the
        // setting is off, the same request answers 8. That is why Bob sees a single invitation.
        TeamMgr()->ReqTeamTrans(2, 1, 10, 20, 30, 4);
        TeamMgr()->ReqTeamTrans(1, 1, 10, 20, 30, 4);
        team->SetTeamSetting(TEAM_SET_TRANS, 0);
        TeamMgr()->ReqTeamTrans(1, 1, 10, 20, 30, 4);
    });
    EXPECT_EQ(b->Codes(), std::vector<u32>{7});
    EXPECT_EQ(a->Codes(), (std::vector<u32>{2, 8}));
    EXPECT_EQ(b->Calls("TeamMgr:InvTTrans"),
              std::vector<std::string>{CallBytes("TeamMgr:InvTTrans", team->GetId(), 1u, 10, 20, 30, 4u, 2u)});

    // Moving to the captain runs his position on the mover's world.
    a->pos.mapId = kChannelMap, a->pos.instanceId = 1, a->pos.x = 11, a->pos.y = 22, a->pos.z = 0;
    // The two requests differ only in the last argument, and only one of them may move Bob. The
    // script line holds the captain's map 1, his position 11, 22, 0 and his instance 1.
    OnCenter([&] {
        TeamMgr()->ReqTransToCap(2, 0);
        TeamMgr()->ReqTransToCap(2, 5);
    });
    EXPECT_EQ(b->scripts, std::vector<std::string>{"Me:ChangeMap(1,11,22,0,1)"});
}

}  // namespace
