// The world team module and the player's team agent: the center's family-6 messages and "TeamMgr" calls as
// the client sees them, and the team requests as the center gets them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/center_shrdata.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/society/world_teamagent_mgr.h"

namespace {

using namespace wptest;

u32 g_ms = 100000;
u32 Ms() { return g_ms; }

class Teams : public WorldPlayers {
protected:
    void SetUp() override {
        g_ms = 100000;
        SSetWorldTeamClock(Ms);
        SChgCenterComShrData(SCSD_TEAM_ON, 1);
        SChgCenterComShrData(SCSD_FRIEND_ON, 1);
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SSetWorldTeamClock(nullptr);
    }
    // The team records (first byte 0x7E, then sub) a connection received, then forgets what it got.
    std::vector<std::string> TeamMsgs(u32 slot, u8 sub) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const std::string& m : conns[slot].msgs)
            if (m.size() >= 2 && static_cast<u8>(m[0]) == 0x7E && static_cast<u8>(m[1]) == sub) out.push_back(m);
        return out;
    }
    std::vector<std::string> Calls(u32 slot) {
        FlushClients();
        return ScriptCalls(conns[slot]);
    }
    void Forget(u32 slot) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        conns[slot].msgs.clear();
    }
    static u32 U32(const std::string& m, size_t at) {
        u32 v;
        std::memcpy(&v, m.data() + at, 4);
        return v;
    }
    static std::string Head(u8 kind, u32 id, size_t len) {
        std::string m(len, '\0');
        m[0] = 6, m[1] = static_cast<char>(kind);
        std::memcpy(&m[2], &id, 4);
        return m;
    }
};

TEST_F(Teams, FamilySixBecomesTheClientsTeamMessagesCutToTheirLimits) {
    SPlayer* a = Enter(601, "TeamReader", 0);
    SPlayer* b = Enter(602, "TeamOther", 1);
    ASSERT_TRUE(a && b);
    constexpr u32 kTeam = 4294966297u;
    // Kind 1 through the world's center road: four other members, one of them on this world.
    std::string join = Head(1, 601, 14);
    std::memcpy(&join[6], &kTeam, 4);
    join[10] = 0x01, join[11] = 0x12;
    for (u32 id : {602u, 700u, 701u, 702u}) {
        std::string r(26, '\0');
        std::memcpy(&r[0], &id, 4);
        std::strcpy(&r[9], id == 602 ? "TeamOther" : "Away");
        join += r;
    }
    ASSERT_EQ(join.size(), 118u);
    OnWorld([&] { SGetWorldTeamAgentMgr()->CrtReg(kTeam); });
    ASSERT_TRUE(Runner(1)->PushPack(0, reinterpret_cast<const u8*>(join.data()), static_cast<u32>(join.size())));
    Pass();
    auto joined = TeamMsgs(0, 0x01);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].size(), 114u);
    EXPECT_EQ(U32(joined[0], 2), kTeam);
    EXPECT_EQ(joined[0].substr(2), join.substr(6));
    OnWorld([&] {
        EXPECT_EQ(a->GetTeamId(), kTeam);
        EXPECT_EQ(a->GetTeam().GetMemberCnt(), 5);
        EXPECT_EQ(a->GetTeam().GetMemberType(), 1);
        EXPECT_EQ(a->GetTeam().GetRegestry(), SGetWorldTeamAgentMgr()->FindTeamRegistry(kTeam));
        // A team of one walks no records; a length off the record size is dropped.
        CenterMsg(JoinMsg(602, 55, 2, {}));
        EXPECT_EQ(b->GetTeam().GetMemberCnt(), 1);
        EXPECT_EQ(b->GetTeamId(), 55u);
        std::string bad = JoinMsg(602, 56, 2, {});
        bad += std::string(6, '\0');
        CenterMsg(bad);
        EXPECT_EQ(b->GetTeamId(), 55u);
        // Kind 0 and kind 4.
        std::string add = Head(0, 601, 32);
        const u32 newId = 703;
        std::memcpy(&add[6], &newId, 4);
        CenterMsg(add);
        EXPECT_EQ(a->GetTeam().GetMemberCnt(), 6);
        std::string grp = Head(4, 601, 15);
        std::memcpy(&grp[10], &newId, 4);
        grp[14] = 3;
        CenterMsg(grp);
    });
    // The member on this world became a recent contact.
    Pass();
    EXPECT_TRUE(Sent("CFrdMgr:ReqAddContacter(601,TeamOther)"));
    EXPECT_FALSE(SentPrefix("CFrdMgr:ReqAddContacter(601,Away"));
    auto added = TeamMsgs(0, 0x00);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].size(), 28u);
    EXPECT_EQ(U32(added[0], 2), 703u);
    auto group = TeamMsgs(0, 0x05);
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group[0], std::string("\x7E\x05\xBF\x02\x00\x00\x03", 7));
    // Summaries and member lists carry 30 records at most, activity teams 32.
    OnWorld([&] {
        for (u32 n : {30u, 31u}) {
            std::string sum = Head(6, 601, 75 + 19 * n);
            std::memset(&sum[10], 'd', 64);
            sum[74] = 30;
            CenterMsg(sum);
        }
        for (u32 n : {30u, 40u}) CenterMsg(Head(7, 601, 11 + 5 * n));
        std::string act = Head(8, 601, 7 + 91 * 33);
        act[6] = 33;
        CenterMsg(act);
        // An announced count beyond the records sent is dropped.
        std::string shortAct = Head(8, 601, 7 + 91 * 2);
        shortAct[6] = 3;
        CenterMsg(shortAct);
    });
    auto sums = TeamMsgs(0, 0x08);
    ASSERT_EQ(sums.size(), 2u);
    for (const auto& s : sums) {
        EXPECT_EQ(s.size(), 641u);
        EXPECT_EQ(s[69], '\0');  // the description ends within its 64 bytes
        EXPECT_EQ(s[70], 30);
    }
    auto lists = TeamMsgs(0, 0x0A);
    ASSERT_EQ(lists.size(), 2u);
    for (const auto& s : lists) EXPECT_EQ(s.size(), 157u);
    auto acts = TeamMsgs(0, 0x0B);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].size(), 2915u);
    EXPECT_EQ(acts[0][2], 32);
    // Kind 2 goes to the registry's members; without a registry nothing; kind 9 changes nothing.
    Forget(0);
    OnWorld([&] {
        std::string rt = Head(2, 602, 41);
        std::memcpy(&rt[6], &kTeam, 4);
        rt[10] = 42;
        CenterMsg(rt);
        const u32 none = 9;
        std::memcpy(&rt[6], &none, 4);
        CenterMsg(rt);
        CenterMsg(Head(9, 601, 60));
    });
    auto live = TeamMsgs(0, 0x02);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].size(), 37u);
    EXPECT_EQ(U32(live[0], 2), 602u);
    EXPECT_EQ(live[0][6], 42);
    OnWorld([&] {
        EndTeam(kTeam, {a});
        EndTeam(55, {b});
    });
}

TEST_F(Teams, RequestsAreCheckedHereAndSentToTheCenter) {
    SPlayer* a = Enter(611, "TeamAsker", 0);
    ASSERT_NE(a, nullptr);
    Forget(0);
    OnWorld([&] {
        SWPlayerTeamAgent& t = a->GetTeam();
        g_ms += 5000;
        t.ReqInviteName("SixteenLongName!");  // 16 characters: no room for the terminating zero
        t.ReqInviteName("FifteenLongName");
        t.ReqJoin(3);
        t.ReqKick(5);  // the founding took the interval: too fast before anything else
    });
    Pass();
    // Without a team the invitation first founds a passive team.
    EXPECT_TRUE(Sent("CTeamMgr:ReqCreate(611,1)"));
    EXPECT_TRUE(Sent("CTeamMgr:ReqInviteNM(611,FifteenLongName)"));
    EXPECT_TRUE(Sent("CTeamMgr:ReqJoin(611,3)"));
    EXPECT_FALSE(SentPrefix("CTeamMgr:ReqKick"));
    EXPECT_EQ(Calls(0), std::vector<std::string>({"TeamCode(4)", "TeamCode(9)"}));
    Forget(0);
    center.got.clear();
    OnWorld([&] {
        ASSERT_NE(FormTeam(77, {a}), nullptr);
        SWPlayerTeamAgent& t = a->GetTeam();
        g_ms += 2000;
        t.ReqKick(5);
        g_ms += 1000;
        t.ReqKick(6);  // 1000 ms later: too fast
        g_ms += 1;
        t.ReqKick(7);  // 1001 ms after the first
        g_ms += 1001;
        t.ReqModify(0, 1, 2, std::string(64, 'x').c_str(), 0, 0, 0);
        t.ReqModify(0, 1, 2, std::string(63, 'x').c_str(), 4, 5, 6);
        t.ReqJoin(3);
        g_ms += 1001;
        t.ReqSwitchPMod(0);  // the registry's pick mode already
        g_ms += 1001;
        t.ReqSwitchPMod(3);
        EXPECT_EQ(t.GetOpDeltaTime(), 0u);
        g_ms += 250;
        EXPECT_EQ(t.GetOpDeltaTime(), 250u);
    });
    Pass();
    EXPECT_TRUE(Sent("CTeamMgr:ReqKick(611,5)"));
    EXPECT_FALSE(Sent("CTeamMgr:ReqKick(611,6)"));
    EXPECT_TRUE(Sent("CTeamMgr:ReqKick(611,7)"));
    EXPECT_TRUE(Sent("CTeamMgr:ReqModify(611,0,1,2," + std::string(63, 'x') + ",4,5,6)"));
    EXPECT_FALSE(SentPrefix("CTeamMgr:ReqJoin"));
    EXPECT_TRUE(Sent("CTeamMgr:ReqSwtPMod(611,3)"));
    EXPECT_FALSE(Sent("CTeamMgr:ReqSwtPMod(611,0)"));
    EXPECT_EQ(Calls(0), std::vector<std::string>({"CTeam(77)", "TeamCode(9)", "TeamCode(18)", "TeamCode(14)",
                                                  "TeamCode(0)"}));
    OnWorld([&] { EndTeam(77, {a}); });
}

TEST_F(Teams, TheCentersAnswersChangeTheTeamStateAndReachTheClient) {
    SPlayer* cap = Enter(621, "TeamCap", 0);
    SPlayer* mem = Enter(622, "TeamMem", 1);
    ASSERT_TRUE(cap && mem);
    Forget(0), Forget(1);
    // The center's named calls as they arrive: the registry, the founding, a joining member.
    CallWorld("TeamMgr:CrtReg", 900u);
    CallWorld("TeamMgr:Create", 621u, 900u);
    CallWorld("TeamMgr:CrtReg", 900u);  // a second CrtReg keeps the first registry
    Pass();
    OnWorld([&] {
        CenterMsg(JoinMsg(622, 900, 1, {cap}));
        std::string add = Head(0, 621, 32);
        const u32 memId = 622;
        std::memcpy(&add[6], &memId, 4);
        CenterMsg(add);
        CenterMsg(AttrMsg(900, 2, 1, 0, 2, 20));
        SWorldTeamRegestry* reg = SGetWorldTeamAgentMgr()->FindTeamRegistry(900);
        ASSERT_NE(reg, nullptr);
        EXPECT_EQ(reg->GetLocalMembCnt(), 2);
        EXPECT_EQ(reg->FindCaptain(), cap);
        EXPECT_EQ(reg->GetPickMode(), 1);
        EXPECT_EQ(cap->GetTeam().GetAvgLv(), 10);
    });
    CallWorld("TeamMgr:SwtCap", 621u, 621u);  // naming the captain keeps him captain
    CallWorld("TeamMgr:SwtCap", 622u, 622u);
    CallWorld("TeamMgr:ResCode", 622u, 13);
    CallWorld("TeamMgr:Mark", 621u, 2, 622u);
    CallWorld("TeamMgr:Leave", 622u, 621u);
    CallWorld("TeamMgr:Leaved", 622u);
    CallWorld("TeamMgr:Kick", 5u, 622u);  // no team any more: nothing
    Pass();
    OnWorld([&] {
        EXPECT_EQ(cap->GetTeam().GetMemberType(), 2);
        EXPECT_EQ(mem->GetTeamId(), 0u);
        EXPECT_EQ(mem->GetTeam().GetRegestry(), nullptr);
        EXPECT_EQ(SGetWorldTeamAgentMgr()->FindTeamRegistry(900)->GetLocalMembCnt(), 1);
    });
    EXPECT_EQ(Calls(0), std::vector<std::string>({"CTeam(900)", "STCap(621)", "LTMemb(622,1)"}));
    EXPECT_EQ(Calls(1), std::vector<std::string>({"STCap(622)", "TeamCode(13)", "TMark(621,2)", "LTeam()"}));
    CallWorld("TeamMgr:Destroy", 621u);
    CallWorld("TeamMgr:DtyReg", 900u);
    Pass();
    OnWorld([&] {
        EXPECT_EQ(cap->GetTeamId(), 0u);
        EXPECT_EQ(SGetWorldTeamAgentMgr()->FindTeamRegistry(900), nullptr);
    });
    EXPECT_EQ(Calls(0).back(), "DTeam()");
}

}  // namespace
