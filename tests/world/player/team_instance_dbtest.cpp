// A team moving together on a world: the captain's instance choice for every member and the entry the center
// gets, the replay vote, teleport traps and the shared life of the members around a point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/center_shrdata.h"
#include "tests/world/player/choice_table.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/map/instance_choice.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/player/player_inst_choicer.h"
#include "world/society/society_modules.h"

namespace {

using namespace wptest;

constexpr u32 kChannel = 1, kInst = 2;
constexpr u32 kTeam = 4294966400u;
// Team strings 3, 6, 40, 41, 42, 43 of the sample's table.
constexpr u32 kRowVoteStarted = 50, kRowTooFar = 563, kRowNoAnswer = 1407, kRowCannotReplay = 1409;

constexpr u32 kTeamBuff = 3;

u32 g_ms = 100000;
u32 Ms() { return g_ms; }

// One family-5 team entry as the center reads it.
struct Entry {
    u32 team = 0, fromInst = 0;
    u16 map = 0, pos = 0, fromTpl = 0;
    u8 level = 0, mode = 0, create = 0;
    i32 values[4] = {};
};

class TeamInstance : public WorldPlayers {
protected:
    void SetUp() override {
        g_ms = 100000;
        SSetWorldTeamClock(Ms);
        SChgCenterComShrData(SCSD_TEAM_ON, 1);
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_CHAT ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        SSetWorldTeamClock(nullptr);
        EndTestMapTables();
    }
    void BeforeCfgLoad() override {
        // Map 2: an instance entered at most three times a day at level 0.
        RegTestMapTables(g_CfgMgr,
                         {{kChannel, {{"map_type", 5}, {"map_ef_playercount", 100}}},
                          {kInst,
                           {{"map_type", 1},
                            {"map_isinstance", 1},
                            {"map_instance_max_playercount", 10},
                            {"map_def_enterpos", 1},
                            {"map_ef_playercount", 10},
                            {"map_instance_timeslimit_lv_0", 3}}}},
                         {{kChannel, {SLogicVector(2048, 2048, 0), SLogicVector(3000, 3000, 0)}},
                          {kInst, {SLogicVector(1024, 1024, 0)}}});
        // Choice 1 offers map 2 at levels 0-2.
        ASSERT_TRUE(orvtest::WriteFile("settings/map/instancechoice.txt",
                                       ChoiceTable({{"instance_choice_group_mapcount", "1"},
                                                    {"instance_choice_map_id0_lv0", "2"},
                                                    {"instance_choice_map_lvmask0", "7"}})));
        ASSERT_EQ(SRegWorldMapCfg(g_CfgMgr, "InstanceChoice"), 1);
        RegTestStatusTable(g_CfgMgr, {{kTeamBuff, {-1, 1}}});
    }

    std::vector<SPlayer*> Team(u32 first, std::initializer_list<const char*> names, u32 tpl, i32 x, i32 y) {
        std::vector<SPlayer*> out;
        u32 slot = 0;
        for (const char* n : names) {
            SPlayer* p = Enter(first + slot, n, slot, tpl, x + 10 * static_cast<i32>(slot), y);
            EXPECT_NE(p, nullptr) << n;
            if (!p) return {};
            out.push_back(p);
            ++slot;
        }
        return out;
    }
    std::vector<Entry> Entries() {
        Pass();
        std::vector<Entry> out;
        for (const std::string& m : center.raw) {
            if (m.size() < 2 || m[0] != 5 || m[1] != 0) continue;
            EXPECT_EQ(m.size(), 35u);
            if (m.size() != 35) continue;
            Entry e;
            std::memcpy(&e.team, &m[2], 4), std::memcpy(&e.map, &m[6], 2);
            e.level = static_cast<u8>(m[8]), e.mode = static_cast<u8>(m[9]), e.create = static_cast<u8>(m[12]);
            std::memcpy(&e.pos, &m[10], 2), std::memcpy(e.values, &m[13], 16);
            std::memcpy(&e.fromTpl, &m[29], 2), std::memcpy(&e.fromInst, &m[31], 4);
            out.push_back(e);
        }
        return out;
    }
    std::vector<std::string> Calls(u32 slot, const std::string& name) {
        FlushClients();
        std::vector<std::string> out;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
        return out;
    }
    // The texts of the chat system messages by text (0x7C kind 1) of a connection.
    std::vector<std::string> SysTexts(u32 slot) {
        std::vector<std::string> out;
        for (const std::string& m : ChatRecs(slot))
            if (m.size() > 2 && m[1] == 1) out.push_back(m);
        return out;
    }
};

TEST_F(TeamInstance, TheTeamEntersTogetherOnlyWhenAllAreHereReadyAndPass) {
    const i32 channel = MakeMap(kChannel);
    auto ps = Team(801, {"InsCap", "InsTwo", "InsThree"}, kChannel, 2048, 2048);
    ASSERT_EQ(ps.size(), 3u);
    SPlayer *cap = ps[0], *two = ps[1], *three = ps[2];
    OnWorld([&] {
        SMap* m = SGetMap(channel);
        for (i32 i = 0; i < 4; ++i) m->SetData(i, 11 * (i + 1));
        // A team of four, one of them on another world: every member's window opens silently only.
        SWorldTeamRegestry* reg = FormTeam(kTeam, {cap, two, three}, 0, 4);
        ASSERT_NE(reg, nullptr);
        for (SPlayer* p : ps) p->GetInstanceChoicer().ReqOpen(1);
        for (SPlayer* p : ps) EXPECT_EQ(p->GetInstanceChoicer().GetWindowState(), 1u);
        EXPECT_EQ(reg->IsAllInstanceReady(), 0u);
        reg->ReqEnterInstance();
        // The fourth member went: the next opening opens every window.
        CenterMsg(AttrMsg(kTeam, 3, 0, 0, 2, 30));
        reg->ReqChooseInstance(cap, 1);
        u32 choice = 0;
        EXPECT_EQ(reg->IsAllInstanceReady(&choice), 1u);
        EXPECT_EQ(choice, 1u);
        for (SPlayer* p : ps) EXPECT_EQ(p->GetInstanceChoicer().GetWindowState(), 2u);
        // The captain chooses for all; a member's choice is not taken.
        two->GetInstanceChoicer().ReqSelInstance(0);
        EXPECT_EQ(two->GetInstanceChoicer().GetSelSlot(), -1);
        cap->GetInstanceChoicer().ReqSelInstance(0);
        cap->GetInstanceChoicer().ReqSelLv(0);
        for (SPlayer* p : ps) EXPECT_EQ(p->GetInstanceChoicer().GetSelSlot(), 0);
        // The third member has used up the day's entries: each window hears his result, nobody enters.
        three->GetInstanceChoicer().DirChgEnterTimes(kInst, 0, 3);
    });
    EXPECT_TRUE(Entries().empty());
    const u32 threeId = three->GetPlayerId();
    Quiet();
    OnWorld([&] {
        cap->GetInstanceChoicer().ReqCanEnter();
        cap->GetInstanceChoicer().ReqEnter();
    });
    const u32 r = static_cast<u32>(map_enter_cond_timeslimit);
    // The captain's look at what the team may enter names the first member's failure at level 0.
    const auto canEnter = Calls(0, "InsCanE");
    ASSERT_EQ(canEnter.size(), 1u);
    EXPECT_NE(canEnter[0].find("{'sl'=0,'lv'=0,'Cd'=" + std::to_string(r) + "}"), std::string::npos) << canEnter[0];
    for (u32 s = 0; s < 3; ++s)
        EXPECT_EQ(Calls(s, "SelInsRes"),
                  std::vector<std::string>{"SelInsRes(" + std::to_string(r) + "," + std::to_string(threeId) + ")"})
            << s;
    EXPECT_TRUE(Entries().empty());
    // All pass: a member's entry asks nothing, the captain's sends one entry with the channel's data.
    OnWorld([&] {
        three->GetInstanceChoicer().DirChgEnterTimes(kInst, 0, 0);
        two->GetInstanceChoicer().ReqEnter();
        cap->GetInstanceChoicer().ReqCanEnter();
    });
    EXPECT_TRUE(Entries().empty());
    const auto allPass = Calls(0, "InsCanE");
    ASSERT_EQ(allPass.size(), 2u);
    EXPECT_NE(allPass[1].find("{'sl'=0,'lv'=0,'Cd'=0}"), std::string::npos) << allPass[1];
    OnWorld([&] { cap->GetInstanceChoicer().ReqEnter(); });
    const auto sent = Entries();
    ASSERT_EQ(sent.size(), 1u);
    const Entry& e = sent[0];
    EXPECT_EQ(e.team, kTeam);
    EXPECT_EQ(e.map, kInst);
    EXPECT_EQ(e.level, 0u);
    EXPECT_EQ(e.mode, 0u);
    EXPECT_EQ(e.pos, 1u);
    EXPECT_EQ(e.create, 1u);
    EXPECT_EQ(std::vector<i32>(e.values, e.values + 4), std::vector<i32>({11, 22, 33, 44}));
    EXPECT_EQ(e.fromTpl, kChannel);
    OnWorld([&] {
        for (SPlayer* p : ps) {
            EXPECT_EQ(p->GetInstanceChoicer().GetEnterTimes(kInst, 0), 1u);
            EXPECT_EQ(p->GetInstanceChoicer().GetWindowState(), 0u);
        }
        EXPECT_EQ(e.fromInst, SGetMap(channel)->GetInstanceId());
        EndTeam(kTeam, {cap, two, three});
    });
}

// A member leaving the team closes every member's choice, his own included, and frees their windows for
// the next chooser.
TEST_F(TeamInstance, AMemberLeavingClosesEveryMembersChoice) {
    MakeMap(kChannel);
    auto ps = Team(831, {"InsLeaveA", "InsLeaveB", "InsLeaveC"}, kChannel, 2048, 2048);
    ASSERT_EQ(ps.size(), 3u);
    OnWorld([&] {
        SWorldTeamRegestry* reg = FormTeam(kTeam, {ps[0], ps[1], ps[2]}, 0, 3);
        ASSERT_NE(reg, nullptr);
        for (SPlayer* p : ps) p->GetInstanceChoicer().ReqOpen(1);
        reg->ReqChooseInstance(ps[0], 1);
        for (SPlayer* p : ps) ASSERT_EQ(p->GetInstanceChoicer().GetWindowState(), 2u);
        ps[2]->GetTeam().Leaved();
        for (SPlayer* p : ps) EXPECT_EQ(p->GetInstanceChoicer().GetWindowState(), 0u) << p->GetName();
        ps[0]->GetInstanceChoicer().ReqOpen(1);
        EXPECT_NE(ps[0]->GetInstanceChoicer().GetWindowState(), 0u);
        EndTeam(kTeam, {ps[0], ps[1]});
    });
}

TEST_F(TeamInstance, TheReplayVoteEndsOnTimeOutRefusalOrSuccessAlsoAcrossTheClocksWrap) {
    MakeMap(kChannel);
    const i32 inst = MakeMap(kInst, 1, 7);
    auto ps = Team(811, {"VoteCap", "VoteTwo", "VoteThree"}, kChannel, 2048, 2048);
    ASSERT_EQ(ps.size(), 3u);
    SPlayer *cap = ps[0], *two = ps[1];
    SWorldTeamRegestry* reg = nullptr;
    OnWorld([&] {
        for (SPlayer* p : ps) ASSERT_EQ(p->LocalChangeMap(inst, SLogicVector(1024, 1024, 0)), 1u);
        reg = FormTeam(kTeam, {cap, two, ps[2]});
        ASSERT_NE(reg, nullptr);
    });
    ASSERT_NE(reg, nullptr);
    Quiet();
    // Nobody answers: still running after 10000 ms, ended with team string 41 after 10001.
    OnWorld([&] {
        reg->StartVote(1, 10000);
        EXPECT_EQ(LastSysMsgRow(cap), kRowVoteStarted);
        EXPECT_EQ(cap->GetTeam().GetVoteValue(), 1);
        g_ms += 10000;
        reg->Active();
        EXPECT_EQ(reg->GetVoteKind(), 1u);
        g_ms += 1;
        reg->Active();
        EXPECT_EQ(reg->GetVoteKind(), 0u);
        for (SPlayer* p : ps) EXPECT_EQ(LastSysMsgRow(p), kRowNoAnswer);
    });
    // The members were asked, and their questions went with the vote.
    EXPECT_EQ(Calls(1, "TReInst").size(), 1u);
    EXPECT_EQ(Calls(1, "RmvInvite").size(), 1u);
    EXPECT_TRUE(Calls(0, "TReInst").empty());
    // A vote while one runs: team string 6 to the captain. One member says no: text 42 with his name.
    Quiet();
    OnWorld([&] {
        reg->StartVote(1, 10000);
        reg->StartVote(1, 10000);
        EXPECT_EQ(LastSysMsgRow(cap), 29u);
    });
    const auto asked = Calls(1, "TReInst");
    ASSERT_EQ(asked.size(), 1u);
    const u32 inviteId = static_cast<u32>(std::stoul(asked[0].substr(asked[0].find(',') + 1)));
    OnWorld([&] {
        two->GetComInviter().ReqRespons(two->GetPlayerId(), inviteId, 0);
        EXPECT_EQ(two->GetTeam().GetVoteValue(), 2);
        reg->Active();
        EXPECT_EQ(reg->GetVoteKind(), 0u);
    });
    for (u32 s = 0; s < 3; ++s) {
        const auto texts = SysTexts(s);
        ASSERT_EQ(texts.size(), 1u) << s;
        EXPECT_NE(texts[0].find("VoteTwo does not want to replay the instance."), std::string::npos) << s;
    }
    // Started 5 s before the clock wraps: running 9999 ms later, over 10001 ms later.
    Quiet();
    OnWorld([&] {
        g_ms = 0u - 5000u;
        reg->StartVote(1, 10000);
        g_ms += 9999;
        reg->Active();
        EXPECT_EQ(reg->GetVoteKind(), 1u);
        g_ms += 2;
        reg->Active();
        EXPECT_EQ(reg->GetVoteKind(), 0u);
        EXPECT_EQ(LastSysMsgRow(two), kRowNoAnswer);
    });
    // Everybody agrees but one member cannot enter again: team string 43 and the vote goes on; once he can,
    // the team replays: the instance is reset and entered anew from the map it stands on.
    center.raw.clear();
    Quiet();
    OnWorld([&] {
        reg->StartVote(1, 10000);
        for (SPlayer* p : {two, ps[2]}) p->GetTeam().SetVoteValue(1);
        ps[2]->GetInstanceChoicer().DirChgEnterTimes(kInst, 0, 3);
        reg->Active();
        EXPECT_EQ(reg->GetVoteKind(), 1u);
        EXPECT_EQ(LastSysMsgRow(cap), kRowCannotReplay);
        ps[2]->GetInstanceChoicer().DirChgEnterTimes(kInst, 0, 0);
        two->GetNpc()->SetLifePercent(30);
        reg->Active();
        EXPECT_EQ(reg->GetVoteKind(), 0u);
        EXPECT_EQ(two->GetNpc()->GetLifePercent(), 100);
        for (SPlayer* p : ps) EXPECT_EQ(p->GetInstanceChoicer().GetEnterTimes(kInst, 0), 1u);
    });
    const auto sent = Entries();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].map, kInst);
    EXPECT_EQ(sent[0].mode, 0u);
    EXPECT_EQ(sent[0].fromTpl, kInst);
    EXPECT_EQ(sent[0].fromInst, 7u);
    EXPECT_TRUE(Sent("CTeamMgr:ReqRstInst(" + std::to_string(cap->GetPlayerId()) + "," + std::to_string(kInst) + ")"));
    OnWorld([&] { EndTeam(kTeam, {cap, two, ps[2]}); });
}

TEST_F(TeamInstance, ATrapMovesEveryMemberOnTheMapUnlessOneIsFartherThanAThousand) {
    const i32 channel = MakeMap(kChannel);
    auto ps = Team(821, {"TrapCap", "TrapTwo"}, kChannel, 2048, 2048);
    ASSERT_EQ(ps.size(), 2u);
    SPlayer *cap = ps[0], *two = ps[1];
    OnWorld([&] {
        ASSERT_NE(FormTeam(kTeam, {cap, two}), nullptr);
        SNpc* a = cap->GetNpc();
        // 1001 units away: refused with team string 40, nobody moves.
        ASSERT_EQ(two->GetNpc()->MoveTo(SLogicVector(a->GetX() + 1001, a->GetY(), a->GetZ()), 1, 1), 1u);
        LastSysMsgRow(cap);
        EXPECT_EQ(cap->TrapTo(kChannel, 2, 0, 1, 0), 0u);
        EXPECT_EQ(LastSysMsgRow(cap), kRowTooFar);
        EXPECT_EQ(two->GetNpc()->GetX(), a->GetX() + 1001);
        // 1000 units: both go to the map's point 2.
        ASSERT_EQ(two->GetNpc()->MoveTo(SLogicVector(a->GetX() + 1000, a->GetY(), a->GetZ()), 1, 1), 1u);
        EXPECT_EQ(cap->TrapTo(kChannel, 2, 0, 1, 0), 1u);
        for (SPlayer* p : ps) {
            EXPECT_EQ(p->GetMap(), SGetMap(channel));
            EXPECT_EQ(p->GetNpc()->GetX(), 3000);
            EXPECT_EQ(p->GetNpc()->GetY(), 3000);
        }
    });
    // A trap to another template asks the center for the team's entry there with the trap's point.
    EXPECT_TRUE(Entries().empty());
    OnWorld([&] { EXPECT_EQ(cap->TrapTo(kInst, 1, 0, 1, 0), 1u); });
    const auto sent = Entries();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].map, kInst);
    EXPECT_EQ(sent[0].pos, 1u);
    EXPECT_EQ(sent[0].fromTpl, kChannel);
    OnWorld([&] {
        for (SPlayer* p : ps) EXPECT_EQ(p->GetMap(), SGetMap(channel));
        EndTeam(kTeam, {cap, two});
    });
}

TEST_F(TeamInstance, SharedLifeAveragesEveryMemberInRangeAlsoInABigTeam) {
    MakeMap(kChannel);
    auto ps = Team(831, {"LifeA", "LifeB", "LifeC", "LifeD", "LifeE", "LifeF", "LifeG", "LifeH"}, kChannel, 2048,
                   2048);
    ASSERT_EQ(ps.size(), 8u);
    OnWorld([&] {
        ASSERT_NE(FormTeam(kTeam, {ps[0], ps[1]}), nullptr);
        SNpc* a = ps[0]->GetNpc();
        SNpc* b = ps[1]->GetNpc();
        for (SPlayer* p : ps) p->GetNpc()->SetLifeUpLimit(compound_base_idx, 400);
        a->ModLifeV(100 - a->GetLife());
        b->ModLifeV(300 - b->GetLife());
        a->AvgTeamBlood(-1, 0, 0, 1);
        EXPECT_EQ(a->GetLife(), 200);
        EXPECT_EQ(b->GetLife(), 200);
        EndTeam(kTeam, {ps[0], ps[1]});
        // Eight members in a big team, lives 40, 80, ..., 320: all eight get 180.
        SWorldTeamAgentMgr* mgr = SGetWorldTeamAgentMgr();
        mgr->CrtReg(kTeam + 1);
        ps[0]->GetTeam().Create(kTeam + 1);
        for (size_t i = 1; i < ps.size(); ++i) CenterMsg(JoinMsg(ps[i]->GetPlayerId(), kTeam + 1, 1, {}));
        CenterMsg(AttrMsg(kTeam + 1, 8, 0, 1, 2, 80));
        for (size_t i = 0; i < ps.size(); ++i) {
            SNpc* n = ps[i]->GetNpc();
            n->ModLifeV(40 * static_cast<i32>(i + 1) - n->GetLife());
        }
        ps[3]->GetNpc()->AvgTeamBlood(-1, 0, 0, 1);
        for (SPlayer* p : ps) EXPECT_EQ(p->GetNpc()->GetLife(), 180) << p->GetName();
        for (SPlayer* p : ps) p->GetTeam().Destroy();
        mgr->DtyReg(kTeam + 1);
    });
}

// The team statuses a skill's script asks of an avatar reach the members on its map within the radius (a
// member exactly at it is outside) through the team agent; a player in no team touches only himself when
// asked, and one whose team has no registry here nobody.
TEST_F(TeamInstance, TeamStatusesFromAScriptReachTheMembersAroundTheAvatar) {
    MakeMap(kChannel);
    auto ps = Team(861, {"BuffA", "BuffB", "BuffC", "BuffD"}, kChannel, 2048, 2048);
    ASSERT_EQ(ps.size(), 4u);
    SPlayer *a = ps[0], *b = ps[1], *c = ps[2], *d = ps[3];
    // The test table leaves the status's category at the column's default.
    std::string cate;
    OnWorld([&] { cate = std::to_string(SStatusAttrQueryer(kTeamBuff).Int(SSC_CATEGORY0)); });
    struct Step {
        SPlayer* by;
        std::string script;
        bool a, b, c, d;  // who holds the status afterwards
    } steps[] = {
        {a, "Me:GetNpc():AddTeamStatusByTplId(3, 600)", true, true, false, false},
        {a, "Me:GetNpc():AddTeamStatusByTplId(3)", true, true, true, false},
        {b, "Me:GetNpc():RmvTeamStatusByTplId(3, 590, 1)", false, false, true, false},
        {b, "Me:GetNpc():RmvTeamStatusByTplId(3, 591)", false, false, false, false},
        {a, "Me:GetNpc():ShareStatus(3, 0, 0, -2, 0, 1, 601)", true, true, true, false},
        {c, "Me:GetNpc():RmvTeamStatusByCate(" + cate + ", 5)", true, true, false, false},
        {d, "Me:GetNpc():AddTeamStatusByTplId(3, -1, 0)", true, true, false, false},
        {d, "Me:GetNpc():AddTeamStatusByTplId(3, -1, 1)", true, true, false, true},
        {d, "Me:GetNpc():RmvTeamStatusByCate(" + cate + ", -1, 1)", true, true, false, false},
        {a, "Me:GetNpc():RmvTeamStatusByTplId(3)", false, false, false, false},
        {d, "Me:GetNpc():ShareStatus(3, 0, 0, -2, 0, 1, -1)", false, false, false, true},
    };
    OnWorld([&] {
        ASSERT_NE(FormTeam(kTeam, {a, b, c}), nullptr);
        // c stands 600 from a and 590 from b; d, beside them, is in no team.
        ASSERT_EQ(c->GetNpc()->MoveTo(SLogicVector(2048 + 600, 2048, a->GetNpc()->GetZ()), 1, 1), 1u);
        for (const Step& s : steps) {
            ASSERT_EQ(s.by->ExcScript(s.script.c_str()), 1u) << s.script;
            const bool want[] = {s.a, s.b, s.c, s.d};
            for (u32 i = 0; i < 4; ++i)
                EXPECT_EQ(ps[i]->GetNpc()->GetStatusList()->IsHaveStatusByTemplateID(kTeamBuff) != 0, want[i])
                    << s.script << " " << ps[i]->GetName();
        }
        d->GetNpc()->GetStatusList()->RmvStatusByTemplateID(kTeamBuff);
        // In a team known only to the center: alone or not, nobody gets it.
        d->SetTeamId(kTeam + 7);
        ASSERT_EQ(d->ExcScript("Me:GetNpc():AddTeamStatusByTplId(3, -1, 1) Me:GetNpc():ShareStatus(3, 0, 0, -2, 0, 1)"),
                  1u);
        EXPECT_EQ(d->GetNpc()->GetStatusList()->IsHaveStatusByTemplateID(kTeamBuff), 0u);
        d->SetTeamId(0);
        EndTeam(kTeam, {a, b, c});
    });
}

}  // namespace
