// A league's sign-up for the war on a server without the cross switch: the registry's checks, the season's
// answers and what the league pays.
#include <string>

#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "center/society/cplayer_league.h"
#include "tests/center/society/league_registry_fixture.h"

namespace {

using namespace lgtest;

class LeagueWarSignup : public LeagueWarRegistry {
protected:
    // The sign-up pages (family 11 sub 34) the player was sent.
    static u32 Pages(const orvtest::FakePlayer& p) {
        // The size test comes first, so a shorter message is never indexed. Eleven bytes is the
        // length of a page that lists no sign-ups, and each match adds one.
        u32 n = 0;
        for (const std::string& m : p.sent) n += m.size() >= 11 && m[0] == 11 && m[1] == 34;
        return n;
    }
};

TEST_F(LeagueWarSignup, ALeagueOldEnoughPaysItsGoldIntoTheSeasonAndTheLeaderGetsThePage) {
    orvtest::FakePlayer* a = Fake(1, "Ann");
    // A fresh record takes the clock as its creation time.
    SSetUnixTimeStamp(1000);
    // The league has to be taken after the clock is set, because its creation time of 1000 is the
    // base for the age checks below.
    SCLeagueObj* l = Take("lg-1", "Lg");
    ASSERT_EQ(l->GetCreateTime(), 1000u);
    l->SetUnaryAttr(league_unary_coffers, 3);
    l->SetUnaryAttr(league_unary_gold, 900);
    // The later sums start from this amount: 900 - 500 leaves 400, and the addition of 100 leaves
    // 300.
    ASSERT_EQ(l->GetUnaryAttr(league_unary_gold), 900);
    // One second too young, then exactly old enough.
    SSetUnixTimeStamp(1099);
    // At 1099 the league is 99 seconds old and is refused; at 1100 it is 100 seconds old and
    // passes. Gold and leader are the same in both calls, so only the age decides.
    mgr.RspSignWar(1, "Lg", 500, 0);
    EXPECT_EQ(mgr.GetActivity().HaveSignupWar("Lg"), 0u);
    SSetUnixTimeStamp(1100);
    // The age is sufficient from here on, so 901 against 900 fails on the gold alone.
    mgr.RspSignWar(1, "Lg", 901, 0);
    EXPECT_EQ(mgr.GetActivity().HaveSignupWar("Lg"), 0u) << "more than the league's gold";
    mgr.RspSignWar(1, "Nobody", 500, 0);
    mgr.RspSignWar(2, "Lg", 500, 0);  // not online
    // None of the refused attempts may send a page, so the single page counted further down
    // belongs to the accepted sign-up.
    EXPECT_EQ(Pages(*a), 0u);
    mgr.RspSignWar(1, "Lg", 500, 0);
    ASSERT_EQ(mgr.GetActivity().GetSignups().size(), 1u);
    EXPECT_EQ(mgr.GetActivity().GetSignups()[0].gold, 500u);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 400);
    EXPECT_EQ(l->GetWarSignupMoney(), 500);
    EXPECT_EQ(Pages(*a), 1u);
    // Adding to it; a second first sign-up is refused and costs nothing.
    mgr.RspSignWar(1, "Lg", 100, 1);
    // The last argument tells the two kinds apart: 1 adds to an existing sign-up, 0 is a first
    // one. Only the addition counts here, giving 600 in the season and 300 left in the league.
    mgr.RspSignWar(1, "Lg", 100, 0);
    EXPECT_EQ(mgr.GetActivity().GetSignups()[0].gold, 600u);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 300);
    EXPECT_EQ(l->GetWarSignupMoney(), 600);
    // The clock is shared by the whole process, so it is put back for the tests that follow.
    SSetUnixTimeStamp(0);
}

TEST_F(LeagueWarSignup, TheSeasonAnswersEachKindOfSignupWithItsCode) {
    SSetUnixTimeStamp(1000);
    SLeagueActivity& war = mgr.GetActivity();
    ASSERT_EQ(war.DoAddWarLg("Ranked", "id-r", 0, 0, 0, 1), 1u);
    EXPECT_EQ(mgr.DoSignWar(1, "Ranked", "id-r", 10, 0, 1), 95) << "a ranked league adds nothing";
    EXPECT_EQ(mgr.DoSignWar(1, "New", "id-n", 10, 0, 1), 105) << "an addition before a sign-up";
    EXPECT_EQ(mgr.DoSignWar(1, "Ranked", "id-r", 10, 0, 0), 95);
    // Fills the list with L0 to L198, which leaves room for exactly one more league.
    for (int i = 0; i < 199; ++i) {
        const std::string n = "L" + std::to_string(i);
        ASSERT_EQ(mgr.DoSignWar(1, n.c_str(), ("id-" + n).c_str(), 10, 0, 0), 0) << i;
    }
    // L0 is already on the list, so a repeated first sign-up gets the same 95 as a ranked league.
    EXPECT_EQ(mgr.DoSignWar(1, "L0", "id-L0", 10, 0, 0), 95);
    EXPECT_EQ(mgr.DoSignWar(1, "L200", "id-L200", 10, 0, 0), 0) << "the 200th";
    EXPECT_EQ(mgr.DoSignWar(1, "L201", "id-L201", 10, 0, 0), 106) << "the 201st";
    // A full list still takes additions, since they need no new entry; the size stays at 200.
    EXPECT_EQ(mgr.DoSignWar(1, "L0", "id-L0", 10, 0, 1), 0);
    EXPECT_EQ(war.GetSignups().size(), 200u);
    SSetUnixTimeStamp(0);
}

// The season's war maps are numbered from 77 here.
class SMapsFrom77 final : public SLeagueWarServerOutlet {
public:
    u32 CreateWarMap() override { return 77; }
    void InstanceExc(u32, const char*) override {}
    void OpenWarMap(u32, i32, i32) override {}
    void ServerMsg(u32, const char*) override {}
};

// The join clock is a plain function without arguments, so the time it reports has to come from a
// variable the test can set.
i64 g_joinClock = 0;
i64 JoinClock() { return g_joinClock; }

TEST_F(LeagueWarSignup, AMemberEntersHisLeaguesWarMapOnlyOnceItIsOpenAndHeHasBeenInTheLeagueLongEnough) {
    SMapsFrom77 maps;
    SLeagueActivity& war = mgr.GetActivity();
    war.SetOutlet(&maps);
    orvtest::FakePlayer* a = Fake(1, "Ann");
    orvtest::FakePlayer* b = Fake(2, "Bob");
    Take("lg-1", "Lg");
    g_joinClock = 1000;
    // The clock is replaced only around the attach, so that the join time becomes 1000 and nothing
    // later reads the test's clock.
    SCPlayerLeague::SetClock(JoinClock);
    SLeaguePartOf(a)->AttachLeague("lg-1", 0, 1);
    SCPlayerLeague::SetClock(nullptr);
    ASSERT_EQ(SLeaguePartOf(a)->GetJoinTime(), 1000u);
    war.DoAddWarLg("Lg", "lg-1", 0, 0, 0, 1);
    SSetUnixTimeStamp(1100);

    u32 inst = 0;
    i32 group = 0;
    EXPECT_EQ(mgr.ChkFetchWarData("Lg", inst, group), 98) << "not paired";
    war.DoRandomAgainst();
    // A pairing exists now, but the opposite slot is empty. A bye gives the same 98 as no pairing,
    // because there is no match to enter.
    EXPECT_EQ(mgr.ChkFetchWarData("Lg", inst, group), 98) << "paired with a free slot";
    // The first pairing was made while slot 4 was free, so level 0 has to be arranged again before
    // Foe counts as Lg's opponent.
    war.DoAddWarLg("Foe", "id-foe", 0, 4, 0, 1);
    war.DoArrangeWarLgAgainst(0, 0);
    EXPECT_EQ(mgr.ChkFetchWarData("Lg", inst, group), 97) << "no map yet";
    war.DoCreateWarMap();
    // Foe is asked for, not Lg, so the result is the right side, group 2. Lg itself is group 1, as
    // the script at the end shows, and both share instance 77.
    EXPECT_EQ(mgr.ChkFetchWarData("Foe", inst, group), 0);
    EXPECT_EQ(inst, 77u);
    EXPECT_EQ(group, 2);

    mgr.RspToWarMap(2);  // no league
    // The clock goes back from 1100 on purpose. Ann joined at 1000, so 1049 makes her a member for
    // 49 seconds, one short of the 50 that let her in below.
    SSetUnixTimeStamp(1049);
    mgr.RspToWarMap(1);  // a member for 49 seconds
    EXPECT_TRUE(a->scripts.empty());
    EXPECT_TRUE(b->scripts.empty());
    SSetUnixTimeStamp(1050);
    mgr.RspToWarMap(1);
    EXPECT_EQ(a->scripts, std::vector<std::string>{"ActivityEnv:OnPlyEnterLgWar(Me,324,77,1)"});
    // The season belongs to the fixture's registry and outlives this local outlet, so it must be
    // detached before the test returns.
    war.SetOutlet(nullptr);
    SSetUnixTimeStamp(0);
}

}  // namespace
