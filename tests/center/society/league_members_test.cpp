// A center league's member cache, histories, applications, offline operations, joining steps and pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "center/cplayer_link/social_billing.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/cplayer_league.h"
#include "center/society/cplayer_society.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "records/cplayer_shrdata.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/cplayer_fakes.h"
#include "tests/support/recording_proc.h"

namespace {

using namespace lgtest;

// Runs a registry of up to four leagues against a core that records database calls as text with
// their contexts. Nothing answers by itself: a test builds the result and feeds it through
// ProcessDbRet or an On... method, then looks at the league, the recorded calls and what port and
// the fake players were sent.
class LeagueCache : public LeagueFixture {
protected:
    std::string LeagueIni() const override {
        std::string ini = LeagueFixture::LeagueIni();
        const std::string head = "[LeagueCommonVar]\r\n";
        // Inserted right behind the section's header line, so both keys belong to that section
        // whatever follows. One responder is enough for founding, and level 10 is the least for
        // using a league.
        ini.insert(ini.find(head) + head.size(), "league_create_respond_num=1\r\nleague_use_lv=10\r\n");
        return ini;
    }
    void SetUp() override {
        LeagueFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mgr.InitPool(4), 1u);
        SCPlayerSociety::Install();
        SSetCPlayerDirectory(&dir);
        SSetLeagueRegistry(&mgr);
        SSetUnixTimeStamp(1767000000);
    }
    void TearDown() override {
        // The pool goes first, while the globals are still set. They point into this fixture, so
        // they are cleared before its members are destroyed.
        mgr.Unit();
        SSetLeagueRegistry(nullptr);
        SSetCPlayerDirectory(nullptr);
        SSetUnixTimeStamp(0);
        LeagueFixture::TearDown();
    }
    // An online player of level 20 with role id "r-<name>".
    orvtest::FakePlayer* Fake(u32 id, const char* name, i32 level = 20) {
        m_fakes.push_back(std::make_unique<orvtest::FakePlayer>(id, name, 1));
        orvtest::FakePlayer* p = m_fakes.back().get();
        p->SetUUID((std::string("r-") + name).c_str());
        p->GetShrData().ChgWorldShrIData(SPSW_LEVEL, level);
        dir.fakes[id] = p;
        return p;
    }
    SCPlayerLeague& Part(orvtest::FakePlayer* p) { return SCPlayerSociety::Of(p)->GetLeague(); }
    // A registered league that loads nothing, in that state, with members of the member count.
    SCLeagueObj* Take(const char* id, const char* name, i32 state, i32 members) {
        SCLeagueObj* l = mgr.RequireLeague(SLUUID(id), name, 1, 5, 0, nullptr, 0);
        if (!l) return nullptr;
        mgr.RegisterLeague(SLUUID(id), l);
        l->SetUnaryAttr(league_unary_house, 1);  // room for 3
        l->SetUnaryAttr(league_unary_state, state);
        l->SetUnaryAttr(league_unary_memcnt, members);
        return l;
    }
    std::vector<std::string> Calls(const char* name) const { return core.proc.Named(name); }
    // The context of the last call of that name.
    std::string CtxOf(const char* name) const {
        for (size_t i = core.proc.calls.size(); i-- > 0;)
            if (core.proc.calls[i].rfind(std::string(name) + " ", 0) == 0) return core.proc.contexts[i];
        return "";
    }
    // The pages of family 11 and that sub a player's world was sent.
    static std::vector<std::string> Pages(const orvtest::FakePlayer* p, u8 sub) {
        std::vector<std::string> out;
        for (const std::string& m : p->sent)
            if (m.size() >= 6 && m[0] == 11 && static_cast<u8>(m[1]) == sub) out.push_back(m);
        return out;
    }
    // The founding result (context kind 7) for founder id/role/name.
    static orvtest::RowsResult Founded(const char* league, u32 id, const char* role, const char* name, i32 ret = 1) {
        std::string ctx(123, '\0');
        ctx[0] = 10;
        ctx[1] = 7;
        ctx.replace(2, std::strlen(league), league);
        ctx.replace(52, 4, Le(id, 4));
        ctx.replace(56, std::strlen(role), role);
        ctx.replace(106, std::strlen(name), name);
        return orvtest::RowsResult(ret, ctx);
    }

    orvtest::SRecordingProcCore core;
    // Declared after core, which it points to, so it is destroyed before core is.
    SCurRunnerCoreScope scope{&core, 0};
    SCLeagueMgr mgr;
    orvtest::TestDirectory dir;
    std::vector<std::unique_ptr<orvtest::FakePlayer>> m_fakes;
};

// Reads up to the first zero byte, so a padded fixed-size field compares like plain text.
std::string NameAt(const std::string& b, size_t at) { return std::string(b.c_str() + at); }

// The 124-byte context of a reply (kind 15): the replier, the sub-kind, the member's name and role id "r-<name>".
void ExpectReplyCtx(const std::string& ctx, u32 replier, u8 subKind, const std::string& name) {
    ASSERT_EQ(ctx.size(), 124u);
    EXPECT_EQ(ctx[1], 15);
    EXPECT_EQ(Le32(ctx, 2), replier);
    EXPECT_EQ(ctx[56], subKind);
    EXPECT_EQ(NameAt(ctx, 57), name);
    EXPECT_EQ(NameAt(ctx, 74), "r-" + name);
}

// ---- joining and founding ----

TEST_F(LeagueCache, AFoundingResultMakesTheLeagueFormalGivesTheFounderPlotOneAndAnnouncesIt) {
    orvtest::FakePlayer* ann = Fake(1, "Ann");
    Fake(2, "Bob");
    SCLeagueObj* l = Take("lg-1", "Lg", 0, 2);
    ASSERT_TRUE(l);
    Members(*l, {{"Ann", 0}, {"Bob", 4}});
    // Not stored (code 0) and a context too short for the founder: nothing.
    orvtest::RowsResult failed = Founded("lg-1", 1, "r-Ann", "Ann", 0);
    mgr.ProcessDbRet(&failed);
    // 110 bytes end inside the name field, which runs from 106 to 123.
    orvtest::RowsResult shorter(1, Founded("lg-1", 1, "r-Ann", "Ann").ctx.substr(0, 110));
    mgr.ProcessDbRet(&shorter);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_state), 0);
    EXPECT_TRUE(Calls("AssignLand").empty());

    orvtest::RowsResult ok = Founded("lg-1", 1, "r-Ann", "Ann");
    mgr.ProcessDbRet(&ok);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_state), 1);
    // The founder gets plot 1 through the same procedure as later assignments. Sub-kind 3 in the
    // reply context marks this call; an accepted application uses 2.
    EXPECT_EQ(Calls("AssignLand"), std::vector<std::string>{"AssignLand 'r-Ann','lg-1',1"});
    ExpectReplyCtx(CtxOf("AssignLand"), 1, 3, "Ann");
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{55});
    // Both cached members hear they joined (online: base event 16).
    EXPECT_EQ(ann->Calls("LeagueMgr:NtyBaseEvent").size(), 1u);
    ASSERT_EQ(l->GetCourseList().size(), 1u);
    EXPECT_STREQ(l->GetCourseList()[0].text, "Ann founded the league");
    ASSERT_EQ(Calls("AddSocietyOpInfo").size(), 1u);
    // bin23 is the text with its terminator: "Ann founded the league" has 22 characters.
    EXPECT_EQ(Calls("AddSocietyOpInfo")[0], "AddSocietyOpInfo 'lg-1',NULL,1,1767000000,'Ann',0,0,0,bin23");
    EXPECT_EQ(port.leagueMsgs, std::vector<u32>{SGetStringRes()->SocietyStringID(56)});
}

TEST_F(LeagueCache, ARespondingPlayerIsAddedOnlyToAFoundingLeagueWithRoomForResponders) {
    orvtest::FakePlayer* bob = Fake(2, "Bob");
    Fake(3, "Low", 5);
    SCLeagueObj* l = Take("lg-1", "Lg", 0, 1);
    SCLeagueObj* formal = Take("lg-2", "Two", 1, 1);
    // Each of the three calls breaks one condition while the others hold, so the empty call list
    // covers the level, the presence and the state one by one.
    l->RspRespond(3);      // below league_use_lv
    l->RspRespond(9);      // not online
    formal->RspRespond(2);  // not founding
    EXPECT_TRUE(Calls("AddSocietyMem").empty());

    // One responder is needed: a second one finds no room.
    l->RspRespond(2);
    ASSERT_EQ(Calls("AddSocietyMem").size(), 1u);
    EXPECT_EQ(Calls("AddSocietyMem")[0], "AddSocietyMem 'r-Bob','Lg',4,0,0,0,1767000000");
    const std::string ctx = CtxOf("AddSocietyMem");
    // Head 2, player id 4 and a 50-byte league id make 56. Kind 19 marks a response; an accepted
    // invitation has the same layout with kind 16.
    ASSERT_EQ(ctx.size(), 56u);
    EXPECT_EQ(ctx[1], 19);
    EXPECT_EQ(Le32(ctx, 2), 2u);
    EXPECT_EQ(NameAt(ctx, 6), "lg-1");
    // The recording core adds nobody, so the count is raised by hand. The founder and one
    // responder make 2, which is the limit while founding.
    l->SetUnaryAttr(league_unary_memcnt, 2);
    l->RspRespond(2);
    EXPECT_EQ(Calls("AddSocietyMem").size(), 1u);

    // A founder or responder of a founding league does not respond to another.
    l->SetUnaryAttr(league_unary_memcnt, 1);
    SCLeagueObj* other = Take("lg-3", "Three", 0, 1);
    Part(bob).SetLeague(other, SCPlayerLeague::kMember);
    l->RspRespond(2);
    EXPECT_EQ(Calls("AddSocietyMem").size(), 1u);
    Part(bob).SetLeague(nullptr, SCPlayerLeague::kNoPosition);
}

TEST_F(LeagueCache, AnAcceptedInvitationAddsTheMemberUnlessTheLeagueIsFullOrHeIsInAFormalOne) {
    orvtest::FakePlayer* bob = Fake(2, "Bob");
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 3);
    SCLeagueObj* own = Take("lg-2", "Two", 1, 1);
    // A house of level 1 has room for 3 and the count is 3, so the invited player is told with
    // message 11.
    l->RspReplyInvite(2);
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{11});
    // With room again, his membership in a formal league is what stops him. No further message is
    // checked for that case, just that nothing is added.
    l->SetUnaryAttr(league_unary_memcnt, 2);
    Part(bob).SetLeague(own, SCPlayerLeague::kMember);
    l->RspReplyInvite(2);
    EXPECT_TRUE(Calls("AddSocietyMem").empty());
    Part(bob).SetLeague(nullptr, SCPlayerLeague::kNoPosition);
    l->RspReplyInvite(2);
    ASSERT_EQ(Calls("AddSocietyMem").size(), 1u);
    const std::string ctx = CtxOf("AddSocietyMem");
    ASSERT_EQ(ctx.size(), 56u);
    EXPECT_EQ(ctx[1], 16);
    EXPECT_EQ(NameAt(ctx, 6), "lg-1");
}

// ---- the cache and the histories ----

TEST_F(LeagueCache, TheCourseKeepsTheNewestHundredEntriesNewestFirst) {
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 1);
    // 101 entries go in: level 1, the oldest, falls off the list. The limit is on the list in
    // memory alone, so all 101 are still sent to the database.
    for (i32 lv = 1; lv <= 101; ++lv) l->PushCacheCourseData("", 1, nullptr, lv);
    ASSERT_EQ(l->GetCourseList().size(), 100u);
    EXPECT_STREQ(l->GetCourseList().front().text, "The league reached level 101");
    EXPECT_STREQ(l->GetCourseList().back().text, "The league reached level 2");
    EXPECT_EQ(Calls("AddSocietyOpInfo").size(), 101u);
    // The kinds used here are 0 for the founding and 1 for a new level. An unknown kind leaves
    // neither an entry nor a stored row.
    l->PushCacheCourseData("", 4, "x", 1);  // no such kind
    EXPECT_EQ(Calls("AddSocietyOpInfo").size(), 101u);
}

TEST_F(LeagueCache, ALeaverOfAFormalLeagueIsRecordedAndTheOldestQuitTimeGoesNotTheFirstAppended) {
    // A formal league records the leaver and frees his plot. A founding league drops him from the
    // cache and leaves the quit list, the history and the free plots as they were.
    struct {
        i32 state;
        size_t quits, history;
        i32 freeLands;
    } cases[] = {{1, 100, 1, 1}, {0, 100, 0, 0}};
    for (const auto& c : cases) {
        // Both leagues live in the same registry, so each case needs an id of its own. The
        // recorded calls are cleared to make the counts below belong to one case.
        SCLeagueObj* l = Take(c.state ? "lg-1" : "lg-0", "Lg", c.state, 3);
        core.proc.Clear();
        // 100 stored quits, newest first: the first appended is not the oldest.
        std::vector<std::vector<std::string>> rows;
        // Column 3 is the quit time, 4 the name, 5 the level and 8 the reason. Times run from 2000
        // down to 1901, so the oldest is the last row and not the first.
        for (u32 i = 0; i < 100; ++i) {
            std::vector<std::string> r(9, "");
            r[3] = std::to_string(2000 - i);
            r[4] = "q" + std::to_string(i);
            r[5] = "5";
            r[8] = std::string("0123456789012345678901234567890");  // cut to 24
            rows.push_back(r);
        }
        orvtest::RowsResult quits(1, "", rows);
        l->OnQueryQuitMemOp(&quits);
        ASSERT_EQ(l->GetQuitList().size(), 100u);
        EXPECT_STREQ(l->GetQuitList()[0].reason, "012345678901234567890123");
        Members(*l, {{"Zed", 4, 30, 100, 2}, {"Amy", 0}});
        // Zed leaves with a plot, which is why the formal league counts one free plot afterwards.
        // Nobody is not in the cache, so the second call changes nothing and records nothing.
        l->PopCacheMemData("Zed", "bored", 1, "plot-9");
        l->PopCacheMemData("Nobody", "x", 0, "");
        EXPECT_EQ(l->GetMemCache().count("Zed"), 0u) << c.state;
        EXPECT_EQ(l->GetMemCache().size(), 1u);
        EXPECT_EQ(l->GetQuitList().size(), c.quits);
        EXPECT_EQ(Calls("AddSocietyOpInfo").size(), c.history);
        EXPECT_EQ(l->GetUnaryAttr(league_unary_freeland), c.freeLands);
        if (!c.state) continue;
        // Zed's level 30 goes into the history with the reason as six bytes: "bored" and its
        // terminator.
        EXPECT_EQ(Calls("AddSocietyOpInfo")[0], "AddSocietyOpInfo 'lg-1',NULL,0,1767000000,'Zed',30,2,0,bin6");
        // The list is scanned, since the place Zed takes in it is no part of the rule. To stay at
        // 100, the entry with time 1901 has to go while 2000, the first appended, stays.
        bool oldest = false, first = false, zed = false;
        for (const SLeagueQuitMemInfo& q : l->GetQuitList()) {
            oldest |= q.quitTime == 1901;
            first |= q.quitTime == 2000;
            zed |= std::string(q.name) == "Zed" && q.level == 30 && std::string(q.reason) == "bored";
        }
        EXPECT_FALSE(oldest);
        EXPECT_TRUE(first);
        EXPECT_TRUE(zed);
    }
}

TEST_F(LeagueCache, ARenameMovesTheMemberAndTheLeaderNameUnlessTheNewNameIsTaken) {
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 2);
    Members(*l, {{"Ann", 0, 7}, {"Bob", 4}});
    // The arguments are the new name, the old name and the league id. Letting this one through
    // would overwrite Ann's entry with Bob's.
    mgr.ResetCacheMemName("Bob", "Ann", "lg-1");  // taken
    mgr.ResetCacheMemName("Cat", "Nobody", "lg-1");
    mgr.ResetCacheMemName("Cat", "Ann", "lg-9");  // another league
    EXPECT_EQ(l->GetCacheMemLevel("Ann"), 7);
    EXPECT_EQ(l->GetMemCache().size(), 2u);
    mgr.ResetCacheMemName("Cat", "Ann", "lg-1");
    // An unknown name reads as level 0 and position -1. Position 0 is the leader, so the position
    // needs -1 to say "not found".
    EXPECT_EQ(l->GetCacheMemLevel("Ann"), 0);
    EXPECT_EQ(l->GetCacheMemLevel("Cat"), 7);
    // The name is held twice, as the map's key and inside the entry, and a rename has to change
    // both.
    EXPECT_STREQ(l->GetMemCache().at("Cat").name, "Cat");
    EXPECT_EQ(l->GetCacheMemPosition("Cat"), 0);
    EXPECT_EQ(l->GetCacheMemPosition("Ann"), -1);
}

TEST_F(LeagueCache, OfflineMembersLoseTheirWeekOnceOnAMondayAndTheirMonthOnlyWhenTheMonthChanged) {
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 2);
    // Nobody is online here, so the check works on the cached entries. Sunday is 100000 seconds
    // before the Monday and in the same month.
    Members(*l, {{"Sun", 4, 1, 5}, {"Nov", 4, 1, 5}});
    const u32 sunday = 1766900000, november = 1764000000, monday = 1767000000;
    // Both members get the same week stamp and the same figures in all five kinds and three
    // periods. They differ by the month stamp alone, so any difference afterwards comes from it.
    for (const char* n : {"Sun", "Nov"}) {
        for (i32 k = 0; k < 5; ++k)
            for (i32 t = 0; t < 3; ++t) l->SetCacheMemStatistic(n, k, t, 9);
        l->SetCacheWeekTimestamp(n, sunday);
    }
    l->SetCacheMonthTimestamp("Sun", sunday);
    l->SetCacheMonthTimestamp("Nov", november);
    l->SetCacheMemStatistic("Sun", 5, 0, 1);  // no such kind
    l->DoChkStatisticAndPrayCnt(monday);
    const SLeagueMemInfo& sun = l->GetMemCache().at("Sun");
    const SLeagueMemInfo& nov = l->GetMemCache().at("Nov");
    for (u32 k = 0; k < 5; ++k) {
        EXPECT_EQ(sun.statistic[k][0], 0u);
        // Period 0 is the week, 1 the month and 2 all time. Sun's month stamp lies in the current
        // month, so the month figure stays; Nov's does not and is cleared. The all-time figure is
        // kept for both.
        EXPECT_EQ(sun.statistic[k][1], 9u);
        EXPECT_EQ(nov.statistic[k][0], 0u);
        EXPECT_EQ(nov.statistic[k][1], 0u);
        EXPECT_EQ(sun.statistic[k][2], 9u);
        EXPECT_EQ(nov.statistic[k][2], 9u);
    }
    EXPECT_EQ(sun.weekStamp, monday);
    // A stamp moves only together with the figures it guards: Sun's month was not cleared, so his
    // month stamp stays at Sunday.
    EXPECT_EQ(sun.monthStamp, sunday);
    EXPECT_EQ(nov.monthStamp, monday);
    // Later that Monday: once is enough.
    l->SetCacheMemStatistic("Sun", 0, 0, 4);
    l->DoChkStatisticAndPrayCnt(monday + 3600);
    EXPECT_EQ(l->GetMemCache().at("Sun").statistic[0][0], 4u);
}

// ---- an online member's own values ----

// The entry of that name in a page of entries of size from offset at; "" when absent.
std::string EntryOf(const std::string& page, size_t at, size_t size, const std::string& name) {
    for (; at + size <= page.size(); at += size)
        if (NameAt(page, at) == name) return page.substr(at, size);
    return "";
}

TEST_F(LeagueCache, AnOnlineMembersLevelContributionsAndFiguresShowOnTheLeaguesPagesAtOnce) {
    orvtest::FakePlayer* ann = Fake(1, "Ann");
    orvtest::FakePlayer* cat = Fake(3, "Cat");
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 2);
    Members(*l, {{"Ann", 0, 20}, {"Bob", 4, 11}});
    Part(ann).SetLeague(l, SCPlayerLeague::kLeader);
    // Cat is attached but missing from the cache: his changes add no entry.
    Part(cat).SetLeague(l, SCPlayerLeague::kMember);
    for (orvtest::FakePlayer* p : {ann, cat}) {
        SCWPlayerShrData& shr = p->GetShrData();
        // The values are written before the change flags are raised, because OnShrDataChg gets
        // just the flags and the new values have to be found in the shared data.
        shr.ChgWorldShrIData(SPSW_LEVEL, 33);
        shr.ChgWorldShrIData(SPSW_CUR_CONTRIBUTE, 12);
        shr.ChgWorldShrIData(SPSW_ALL_CONTRIBUTE, 40);
        SCPlayerSociety::Of(p)->OnShrDataChg(SPSW_CHG_LEVEL | SPSW_CHG_CUR_CONTRIBUTE | SPSW_CHG_ALL_CONTRIBUTE);
        Part(p).ModStatisticAllTimeVal(2, 300);  // stored gold: week, month and all time
    }
    // Cat went through the same changes, but he has no entry and none is created, so the cache
    // still holds Ann and Bob.
    EXPECT_EQ(l->GetMemCache().size(), 2u);
    l->QueryMem(1, 1, 0, 9, 0, -1, 0);
    ASSERT_EQ(Pages(ann, 26).size(), 1u);
    // A member page has an 11-byte head and 33-byte entries: the name at 0, a 2-byte level at 17,
    // the position at 20, the current contribution at 21 and the total at 25.
    const std::string e = EntryOf(Pages(ann, 26)[0], 11, 33, "Ann");
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(static_cast<u8>(e[17]) | static_cast<u8>(e[18]) << 8, 33);
    EXPECT_EQ(Le32(e, 21), 12u);
    EXPECT_EQ(Le32(e, 25), 40u);
    // Each query adds one page, so the period is also the index of its page.
    for (u32 period = 0; period < 3; ++period) {
        l->QueryStatistic(1, 9, 0, -1, 0, period);
        ASSERT_EQ(Pages(ann, 29).size(), period + 1);
        // A statistics entry is the 17-byte name and five 4-byte figures, 37 bytes in all. Kind 2
        // therefore sits at 17 + 2 * 4 = 25, and kind 0 at 17 has to stay 0.
        const std::string st = EntryOf(Pages(ann, 29)[period], 9, 37, "Ann");
        ASSERT_FALSE(st.empty()) << period;
        EXPECT_EQ(Le32(st, 17 + 2 * 4), 300u) << period;
        EXPECT_EQ(Le32(st, 17), 0u) << period;
    }
    // A league still being founded keeps its cache as it was.
    l->SetUnaryAttr(league_unary_state, 0);
    // The level 34 is not taken over while the state is 0, so the cache still says 33.
    Part(ann).OnMemLevelChg(34);
    EXPECT_EQ(l->GetCacheMemLevel("Ann"), 33);
}

TEST_F(LeagueCache, FiguresGatheredOnlineAcrossAMonthChangeSurviveTheChecksAfterTheMemberLeftTheGame) {
    orvtest::FakePlayer* ann = Fake(1, "Ann");
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 1);
    Members(*l, {{"Ann", 4}});
    Part(ann).SetLeague(l, SCPlayerLeague::kMember);
    const u32 november = 1764000000, december = 1765000000;
    // Both stamps lie in the earlier month, so the first check in December, made while Ann is
    // online, has to move her own month stamp forward.
    Part(ann).SetUnaryAttr(lgmem_week_stamp, static_cast<i32>(november));
    Part(ann).SetUnaryAttr(lgmem_month_stamp, static_cast<i32>(november));
    SSetUnixTimeStamp(december);
    l->DoChkStatisticAndPrayCnt(december);
    EXPECT_EQ(Part(ann).GetUnaryAttr(lgmem_month_stamp), static_cast<i32>(december));
    // Gained after the month turned, so these 5 belong to the new week and month.
    Part(ann).ModStatisticAllTimeVal(0, 5);
    // He leaves the game; the league's next check sees him offline.
    Part(ann).DettachLeague(0);
    // Leaving the directory is what makes him offline for the check; the fake player object is
    // still owned by m_fakes.
    dir.fakes.erase(1);
    // From here the cached entry is checked instead of the online member. If leaving handed over
    // the figures but not the renewed stamps, this check would see the earlier month and clear the
    // 5.
    l->DoChkStatisticAndPrayCnt(december + 100);
    const SLeagueMemInfo& m = l->GetMemCache().at("Ann");
    EXPECT_EQ(m.statistic[0][0], 5u);
    EXPECT_EQ(m.statistic[0][1], 5u);
    EXPECT_EQ(m.statistic[0][2], 5u);
    EXPECT_NE(m.offlineTime, 0u);
}

// The shop's prayers a day: 2 at level 1, 4 at level 2.
class LeaguePrayers : public LeagueCache {
protected:
    std::string LeagueBuild() const override {
        // The third column is the daily number of prayers. The second is the member limit of the
        // same level.
        return TabRows({"leaguebuild_attr_lv", "leaguebuild_attr_memcnt_lmt", "leaguebuild_attr_exchange_cnt"},
                       {{"1", "3", "2"}, {"2", "4", "4"}});
    }
    // Local noon of t's day: an hour on is the same day, a day on the next.
    static i64 Noon(i64 t) {
        std::time_t tt = static_cast<std::time_t>(t);
        std::tm tm{};
        localtime_r(&tt, &tm);
        tm.tm_hour = 12;
        tm.tm_min = tm.tm_sec = 0;
        // A negative value lets mktime find out whether summer time applies to that day.
        tm.tm_isdst = -1;
        return static_cast<i64>(std::mktime(&tm));
    }
};

TEST_F(LeaguePrayers, AnOnlineMembersSpentPrayersComeBackOnceADayAtTheShopsCountAndOnlyInAFormalLeague) {
    orvtest::FakePlayer* ann = Fake(1, "Ann");
    orvtest::FakePlayer* bob = Fake(2, "Bob");
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 1);
    SCLeagueObj* founding = Take("lg-2", "Fd", 0, 1);
    // Building 2 is the shop. Both leagues get the same level, so the state is what separates
    // Ann's case from Bob's.
    l->SetBuildLevel(2, 2);
    founding->SetBuildLevel(2, 2);
    Members(*l, {{"Ann", 4}});
    Members(*founding, {{"Bob", 0}});
    Part(ann).SetLeague(l, SCPlayerLeague::kMember);
    Part(bob).SetLeague(founding, SCPlayerLeague::kLeader);
    const i64 day = Noon(1767000000);
    // Both prayed their last yesterday.
    for (orvtest::FakePlayer* p : {ann, bob}) Part(p).SetUnaryAttr(lgmem_day_stamp, static_cast<i32>(day - 86400));
    SSetUnixTimeStamp(day);
    // Saved before the check, so the dirty flag 8 read below tells of the prayers coming back and
    // not of the setup above.
    Part(ann).SaveMemStrategy();
    l->DoChkStatisticAndPrayCnt(day);
    founding->DoChkStatisticAndPrayCnt(day);
    EXPECT_EQ(Part(ann).GetSyncAttr(lgmem_sync_exchange), 4);
    EXPECT_EQ(Part(ann).GetUnaryAttr(lgmem_day_stamp), static_cast<i32>(day));
    EXPECT_EQ(Part(ann).IsSaveDirty(8), 1u);
    // His world is told the new count: player 1, attribute 0, value 4.
    EXPECT_EQ(ann->Calls("LeagueMgr:SyncAttr"), std::vector<std::string>{orvtest::CallBytes("LeagueMgr:SyncAttr", 1u, 0, 4)});
    EXPECT_EQ(Part(bob).GetSyncAttr(lgmem_sync_exchange), 0);
    EXPECT_TRUE(bob->Calls("LeagueMgr:SyncAttr").empty());

    // He spends three (his world says so); later that day nothing comes back.
    Part(ann).SetSyncAttr(lgmem_sync_exchange, 1, 0);
    SSetUnixTimeStamp(day + 3600);
    l->DoChkStatisticAndPrayCnt(day + 3600);
    EXPECT_EQ(Part(ann).GetSyncAttr(lgmem_sync_exchange), 1);
    EXPECT_EQ(ann->Calls("LeagueMgr:SyncAttr").size(), 1u);
    // The next day the shop, now at level 1, gives two.
    l->SetBuildLevel(2, 1);
    SSetUnixTimeStamp(day + 86400);
    l->DoChkStatisticAndPrayCnt(day + 86400);
    // One prayer was left and the shop gives two: the result is 2, not 3. The count is set to the
    // day's number and nothing is carried over.
    EXPECT_EQ(Part(ann).GetSyncAttr(lgmem_sync_exchange), 2);
    EXPECT_EQ(Part(ann).GetUnaryAttr(lgmem_day_stamp), static_cast<i32>(day + 86400));
    EXPECT_EQ(ann->Calls("LeagueMgr:SyncAttr").back(), orvtest::CallBytes("LeagueMgr:SyncAttr", 1u, 0, 2));
}

// ---- offline operations and applications ----

TEST_F(LeagueCache, StoredOperationsFillTheListsAndAStoredAwardOrRefundIsGivenOnce) {
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 1);
    l->SetUnaryAttr(league_unary_coffers, 1);  // gold up to 1000
    l->SetUnaryAttr(league_unary_gold, 100);
    // Row 3 is an application, 4 a request for a plot, 5 an award and 7 a refund. Row 8 has a type
    // no list takes and row 9 no data; both are passed over without stopping the others.
    orvtest::RowsResult ops = OflRows(
        "lg-1", {OflRow(3, "r-Ann", 2, ApplyBlob("Ann", 12, 3, "let me in", 7, 8), 555),
                 OflRow(4, "r-Bob", 3, LandBlob("Bob", 6, 2)), OflRow(5, "", 5, Le(0, 4) + "\x02\x01" + std::string(2, '\0')),
                 OflRow(7, "", 6, Le(0, 4) + Le(500, 4)), OflRow(8, "r-x", 9, "zzzz"), OflRow(9, "r-y", 2, "")});
    l->OnLoadOflOp(&ops);
    ASSERT_EQ(l->GetApplyInList().size(), 1u);
    const SLeagueApplyInInfo& a = l->GetApplyInList().at(3);
    EXPECT_STREQ(a.name, "Ann");
    EXPECT_EQ(a.level, 12);
    EXPECT_EQ(a.profession, 3);
    EXPECT_STREQ(a.reason, "let me in");
    EXPECT_EQ(a.attr17, 7u);
    EXPECT_EQ(a.attr18, 8u);
    EXPECT_EQ(a.time, 555u);
    // The lookup covers applications to join alone. Id 4 exists, but as a request for a plot, so
    // the result is empty.
    EXPECT_STREQ(l->GetApplyInOflOpPlyUUID(3).Text(), "r-Ann");
    EXPECT_STREQ(l->GetApplyInOflOpPlyUUID(4).Text(), "");
    ASSERT_EQ(l->GetApplyLandList().size(), 1u);
    EXPECT_EQ(l->GetApplyLandList().at(4).land, 6);
    EXPECT_EQ(l->GetApplyLandList().at(4).syncAttr1, 2);
    // The refund is applied and deleted at once.
    EXPECT_EQ(l->GetUnaryAttr(league_unary_gold), 600);
    EXPECT_EQ(Calls("DeleteOfflineOp"), std::vector<std::string>{"DeleteOfflineOp 7,NULL,NULL,6"});

    // The award waits for the member list; with both flags 0 it still raises the score (level 1, rank 2:
    // 3 x 4 + 1) and the stored awards go.
    EXPECT_EQ(l->GetBonusScore(), 0);
    Members(*l, {{"Ann", 0}});
    EXPECT_EQ(l->GetBonusScore(), 13);
    EXPECT_TRUE(port.mails.empty());
    // Awards are deleted together, with id -1 and the league as owner, unlike the refund above.
    EXPECT_EQ(Calls("DeleteOfflineOp").back(), "DeleteOfflineOp -1,NULL,'lg-1',5");
    // A second member list must not give the award again: the score stays at 13 instead of rising
    // to 26.
    Members(*l, {{"Ann", 0}});
    EXPECT_EQ(l->GetBonusScore(), 13);

    // A full list ignores further applications; a known id is overwritten.
    std::vector<std::vector<std::string>> many;
    // Id 3 is already held, so of these hundred the first 99 fit, 100 to 198, and 199 is turned
    // away. The overwrite of id 3 needs no free place and still works on the full list.
    for (i32 id = 100; id < 200; ++id) many.push_back(OflRow(id, "r", 2, ApplyBlob("x", 1, 0, "")));
    many.push_back(OflRow(3, "r-Ann", 2, ApplyBlob("Ann", 13, 3, "again")));
    orvtest::RowsResult full = OflRows("lg-1", many);
    l->OnLoadOflOp(&full);
    EXPECT_EQ(l->GetApplyInList().size(), 100u);
    EXPECT_EQ(l->GetApplyInList().at(3).level, 13);
    EXPECT_EQ(l->GetApplyInList().count(199), 0u);
}

TEST_F(LeagueCache, AReplyNeedsThePowerAndTheApplicationGoesWhateverTheAnswer) {
    orvtest::FakePlayer* lead = Fake(1, "Lead");
    Fake(2, "Ann");
    Fake(3, "Pawn");
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 2);
    Part(lead).SetLeague(l, SCPlayerLeague::kLeader);
    Part(Fake(4, "Mem")).SetLeague(l, SCPlayerLeague::kMember);
    orvtest::RowsResult ops = OflRows("lg-1", {OflRow(3, "r-Ann", 2, ApplyBlob("Ann", 12, 3, "in", 7, 8)),
                                               OflRow(4, "r-Bob", 2, ApplyBlob("Bob", 12, 3, "in")),
                                               OflRow(5, "r-Cat", 2, ApplyBlob("Cat", 12, 3, "in"))});
    l->OnLoadOflOp(&ops);
    // Without the power (a member; one in no league): dropped.
    mgr.RspReplyApplyIn(4, 3, 1, "Ann");
    l->RspReplyApplyIn(3, 3, 1, "Ann");
    EXPECT_TRUE(Calls("DeleteOfflineOp").empty());

    // Refused: deleted, told to the worlds, the replier's page again, the applicant gets the text.
    l->RspReplyApplyIn(1, 3, 0, "Ann");
    EXPECT_EQ(Calls("DeleteOfflineOp"), std::vector<std::string>{"DeleteOfflineOp 3,NULL,NULL,2"});
    EXPECT_EQ(l->GetApplyInList().count(3), 0u);
    ASSERT_EQ(port.OfSub(15).size(), 1u);
    // The operation id follows the 2-byte head and the 50-byte league id, hence offset 52.
    EXPECT_EQ(Le32(port.OfSub(15)[0].bytes, 52), 3u);
    ASSERT_EQ(Pages(lead, 31).size(), 1u);
    // Two of three applications are left, at 53 bytes each behind a 9-byte head.
    EXPECT_EQ(Pages(lead, 31)[0].size(), 9u + 53 * 2);
    ASSERT_EQ(port.sysTexts.size(), 1u);
    EXPECT_EQ(port.sysTexts[0].first, "r-Ann");
    EXPECT_EQ(port.sysTexts[0].second, "Lead refused your application to join");
    EXPECT_TRUE(Calls("AddSocietyMem").empty());

    // Accepted while full: society message 11, yet the application is gone.
    l->SetUnaryAttr(league_unary_memcnt, 3);
    l->RspReplyApplyIn(1, 4, 1, "Bob");
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{11});
    EXPECT_EQ(l->GetApplyInList().count(4), 0u);
    EXPECT_EQ(port.OfSub(15).size(), 2u);
    EXPECT_TRUE(Calls("AddSocietyMem").empty());

    // Accepted with room: added with the replier's context.
    l->SetUnaryAttr(league_unary_memcnt, 2);
    l->RspReplyApplyIn(1, 5, 1, "Cat");
    // Cat is not online. The role id for the call comes from the stored application and not from a
    // player object.
    EXPECT_EQ(Calls("AddSocietyMem"), std::vector<std::string>{"AddSocietyMem 'r-Cat','Lg',4,0,0,0,1767000000"});
    ExpectReplyCtx(CtxOf("AddSocietyMem"), 1, 2, "Cat");
    // An id no longer held: only the stored operation is asked to go.
    const size_t sent = port.sent.size();
    // The application is no longer in the list, so nothing is told to the worlds again.
    l->RspReplyApplyIn(1, 5, 1, "Cat");
    EXPECT_EQ(port.sent.size(), sent);

    // Clearing all of one kind.
    l->RspCleanAppLand(1);
    EXPECT_EQ(Calls("DeleteOfflineOp").back(), "DeleteOfflineOp -1,NULL,'lg-1',3");
    EXPECT_EQ(static_cast<i32>(Le32(port.OfSub(15).back().bytes, 52)), -1);
    Part(lead).SetLeague(nullptr, SCPlayerLeague::kNoPosition);
}

TEST_F(LeagueCache, ANewApplicationIsListedAndAnOnlineLandApplicantIsToldAndTheOfficersToo) {
    Fake(2, "Ann");
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 2);
    // Builds the 98-byte context of a stored application: type at 2, role id at 3, name at 53, a
    // 2-byte value at 70 (level or plot), one byte at 72 and the reason from 73.
    auto added = [&](u8 type, const std::string& role, const std::string& name, u32 a, u32 b, i32 id) {
        std::string ctx(98, '\0');
        ctx[0] = 10;
        ctx[1] = 6;
        ctx[2] = static_cast<char>(type);
        ctx.replace(3, role.size(), role);
        ctx.replace(53, name.size(), name);
        ctx.replace(70, 2, Le(a, 2));
        // Writes two bytes into a one-byte field. The reason put at 73 next replaces the upper
        // byte, so the order of the two lines counts and b has to stay below 256.
        ctx.replace(72, 2, Le(b, 2));
        ctx.replace(73, 6, "reason");
        // The context does not name the league; the row does, next to the new operation id and the
        // time.
        return orvtest::RowsResult(1, ctx, {{std::to_string(id), "777", "lg-1"}});
    };
    orvtest::RowsResult app = added(2, "r-Ann", "Ann", 15, 2, 11);
    mgr.ProcessDbRet(&app);
    ASSERT_EQ(l->GetApplyInList().count(11), 1u);
    EXPECT_EQ(l->GetApplyInList().at(11).level, 15);
    EXPECT_EQ(l->GetApplyInList().at(11).time, 777u);
    EXPECT_EQ(port.leagueMsgs, std::vector<u32>{SGetStringRes()->SocietyStringID(90)});
    orvtest::RowsResult land = added(3, "r-Ann", "Ann", 6, 1, 12);
    mgr.ProcessDbRet(&land);
    // The same value at 70 is read as a plot number for type 3, where type 2 took it as a level.
    EXPECT_EQ(l->GetApplyLandList().at(12).land, 6);
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{29});
    ASSERT_EQ(port.OfSub(16).size(), 1u);
    orvtest::RowsResult offline = added(3, "r-Gone", "Gone", 7, 1, 13);
    mgr.ProcessDbRet(&offline);
    // Gone is not in the directory, so no message 29 is sent for him. The worlds still hear of the
    // request, which makes the second message of sub 16.
    EXPECT_EQ(port.societyMsgs.size(), 1u);
    EXPECT_EQ(port.OfSub(16).size(), 2u);
}

// ---- the pages ----

TEST_F(LeagueCache, PagesHaveTheirSizesAndEmptyOrOversizedOnesAreRefusedAsListed) {
    orvtest::FakePlayer* ann = Fake(1, "Ann");
    SCLeagueObj* l = Take("lg-1", "Lg", 1, 2);
    // Empty member cache: no member, core or statistics page; the quit and application pages are empty.
    l->QueryMem(1, 1, 0, 9, 0, -1, 0);
    l->QueryMem(1, 0, 0, 9, 0, -1, 0);
    l->QueryStatistic(1, 9, 0, -1, 0, 0);
    EXPECT_TRUE(ann->sent.empty());
    l->QueryQuitMem(1, 9, 0, -1, 0);
    l->QueryApplyIn(1, 9, 0, -1, 0);
    ASSERT_EQ(Pages(ann, 28).size(), 1u);
    // The head alone: family 11, sub 28, player id 1 in four bytes and three zero bytes. An empty
    // list is answered here, while the three queries above sent nothing.
    EXPECT_EQ(Pages(ann, 28)[0], std::string("\x0b\x1c\x01\0\0\0\0\0\0", 9));
    EXPECT_EQ(Pages(ann, 31)[0].size(), 9u);

    // Bob is put in first, yet the page starts with Ann: the order comes from the sort and not
    // from the insertion.
    Members(*l, {{"Bob", 4, 11, 99}, {"Ann", 0, 20}});
    l->QueryMem(1, 1, 0, 9, 0, -1, 0);
    ASSERT_EQ(Pages(ann, 26).size(), 1u);
    const std::string m = Pages(ann, 26)[0];
    ASSERT_EQ(m.size(), 11u + 33 * 2);
    EXPECT_EQ(Le32(m, 2), 1u);
    EXPECT_EQ(m[8], 2);
    EXPECT_EQ(m[10], 2);
    EXPECT_EQ(NameAt(m, 11), "Ann");
    EXPECT_EQ(m[11 + 20], 0);
    // The second entry starts at 11 + 33 = 44.
    EXPECT_EQ(NameAt(m, 44), "Bob");
    EXPECT_EQ(m[44 + 20], 4);
    EXPECT_EQ(Le32(m, 44 + 29), 99u);
    l->QueryMem(1, 0, 0, 9, 0, -1, 0);
    ASSERT_EQ(Pages(ann, 27).size(), 1u);
    // One entry of 21 bytes: Ann has position 0 and counts as core, Bob with position 4 does not.
    EXPECT_EQ(Pages(ann, 27)[0].size(), 7u + 21);
    l->QueryStatistic(1, 9, 0, -1, 0, 3);  // no such period
    EXPECT_TRUE(Pages(ann, 29).empty());
    // Starting at 1 with two members leaves one entry, so the page is shorter than the 9 asked
    // for.
    l->QueryStatistic(1, 9, 1, -1, 0, 2);
    ASSERT_EQ(Pages(ann, 29).size(), 1u);
    EXPECT_EQ(Pages(ann, 29)[0].size(), 9u + 37);

    // Course: 80 entries asked for is too much even for two held; three asked gives both and the tail.
    l->PushCacheCourseData("", 1, nullptr, 2);
    l->PushCacheCourseData("", 1, nullptr, 3);
    l->QueryCourse(1, 80, 0);
    EXPECT_TRUE(Pages(ann, 30).empty());
    l->QueryCourse(1, 3, 0);
    ASSERT_EQ(Pages(ann, 30).size(), 1u);
    const std::string c = Pages(ann, 30)[0];
    // Two entries of 55 bytes lie between a 9-byte head and a 54-byte tail, 173 bytes in all. An
    // entry's text begins 4 bytes in, and the tail starts at 9 + 110 = 119.
    ASSERT_EQ(c.size(), 63u + 55 * 2);
    EXPECT_EQ(c[8], 2);
    EXPECT_EQ(NameAt(c, 13), "The league reached level 3");
    EXPECT_EQ(c.substr(119), std::string(54, '\0'));

    // A land applicant who is no member shows position 255 and no contribution; the plot page lists a plot's
    // applicants in operation id order.
    orvtest::RowsResult ops = OflRows("lg-1", {OflRow(8, "r-Out", 3, LandBlob("Out", 6, 1)),
                                               OflRow(5, "r-Bob", 3, LandBlob("Bob", 6, 1)),
                                               OflRow(9, "r-Ann", 3, LandBlob("Ann", 7, 1))});
    l->OnLoadOflOp(&ops);
    l->QueryApplyLand(1, 9, 0, -1, 0);
    ASSERT_EQ(Pages(ann, 32).size(), 1u);
    const std::string la = Pages(ann, 32)[0];
    ASSERT_EQ(la.size(), 9u + 36 * 3);
    EXPECT_EQ(NameAt(la, 9 + 36 + 4), "Out");
    // An entry has the name at 4, the position at 23 and the contribution at 24. The cast keeps
    // the 255 from being read as -1.
    EXPECT_EQ(static_cast<u8>(la[9 + 36 + 23]), 255);
    EXPECT_EQ(Le32(la, 9 + 36 + 24), 0u);
    EXPECT_EQ(static_cast<u8>(la[9 + 23]), 4);  // Bob, a member
    l->QueryLandApplyPly(1, 6);
    ASSERT_EQ(Pages(ann, 33).size(), 1u);
    const std::string plot = Pages(ann, 33)[0];
    ASSERT_EQ(plot.size(), 11u + 17 * 2);
    EXPECT_EQ(Le32(plot, 6), 6u);
    EXPECT_EQ(NameAt(plot, 11), "Bob");
    EXPECT_EQ(NameAt(plot, 28), "Out");
    // A player not online gets nothing.
    l->QueryLandApplyPly(9, 6);
    EXPECT_EQ(Pages(ann, 33).size(), 1u);
}

TEST_F(LeagueCache, AMemberSearchOfALeagueNotLoadedWaitsForItsMembersWithItsSignedKeyAndTheOthersNeedARegisteredId) {
    orvtest::FakePlayer* ann = Fake(1, "Ann");
    mgr.RspSrhMem(1, "Far", 1, 0, 9, 0, -1, 0);
    // The member search names its league by name, so a league not registered is loaded by name
    // with a NULL id. The search itself travels in the call's context.
    ASSERT_EQ(Calls("LoadSociety"), std::vector<std::string>{"LoadSociety NULL,'Far'"});
    const std::string load = CtxOf("LoadSociety");
    ASSERT_EQ(load.size(), 30u);
    EXPECT_EQ(load[1], 3);
    SLoadRow row;
    row.Set(0, "lg-far").Set(1, "Far").Set(3, 1).Set(23, -1);
    mgr.ProcessDbRet(row.Result(load));
    SCLeagueObj* l = mgr.FindLeague(SLUUID("lg-far"));
    ASSERT_TRUE(l);
    // The histories first, then the members with the waiting query; nothing is sent before they are there.
    ASSERT_EQ(Calls("QuerySocietyOpInfo").size(), 2u);
    // The waiting query has moved into this context: the league id at 2, a flag at 52, the player
    // id at 53 and the sort key at 61.
    const std::string q = CtxOf("QuerySocietyMem");
    ASSERT_EQ(q.size(), 63u);
    EXPECT_EQ(q[52], 1);
    EXPECT_EQ(Le32(q, 53), 1u);
    // The key must survive as a signed byte. Read as unsigned it would be 255 and no longer ask
    // for the default order.
    EXPECT_EQ(static_cast<i8>(q[61]), -1);
    EXPECT_TRUE(Pages(ann, 26).empty());
    orvtest::RowsResult members = MemRows("lg-far", {{"Ann", 0}, {"Bob", 4}});
    // The answer carries the very context the query was sent with, since that is where the
    // registry finds the player and the page he waits for.
    members.ctx = q;
    mgr.ProcessDbRet(&members);
    ASSERT_EQ(Pages(ann, 26).size(), 1u);
    EXPECT_EQ(Pages(ann, 26)[0].size(), 11u + 33 * 2);
    // Registered: answered at once.
    mgr.RspSrhMem(1, "Far", 1, 0, 9, 1, -1, 0);
    ASSERT_EQ(Pages(ann, 26).size(), 2u);
    // The start of 1 skips the first of the two members, so one entry is left.
    EXPECT_EQ(Pages(ann, 26)[1].size(), 11u + 33);

    // The others name the league by id; an id not registered ends the call.
    l->PushCacheCourseData("", 1, nullptr, 2);
    // An unknown id and a null id both end without a load being waited for and without a page.
    mgr.RspSrhCourse(1, "lg-nope", 9, 0);
    mgr.RspSrhCourse(1, nullptr, 9, 0);
    EXPECT_TRUE(Pages(ann, 30).empty());
    mgr.RspSrhCourse(1, "lg-far", 9, 0);
    mgr.RspSrhQuitMem(1, "lg-far", 9, 0, -1, 0);
    mgr.RspSrhStatistic(1, "lg-far", 9, 0, -1, 0, 1);
    mgr.RspSrhAppIn(1, "lg-far", 9, 0, -1, 0);
    mgr.RspSrhAppLand(1, "lg-far", 9, 0, -1, 0);
    mgr.RspSrhLandAppPly(1, "lg-far", 3);
    // The course was asked for three times and has one page, so the two refused calls left nothing
    // behind.
    for (u8 sub : {30, 28, 29, 31, 32, 33}) EXPECT_EQ(Pages(ann, sub).size(), 1u) << int(sub);
}

}  // namespace

namespace {

using namespace lgtest;

// The registry's sorts and pages, over a small cache.
class LeagueSorts : public LeagueFixture {
protected:
    std::vector<std::string> Names(const std::vector<SLeagueMemInfo*>& v) {
        std::vector<std::string> out;
        for (const SLeagueMemInfo* m : v) out.push_back(m->name);
        return out;
    }
    std::vector<std::string> Sorted(i32 key, i32 dir, i32 period = -1, u32 core = 0, i32 size = 9, i32 start = 0) {
        // The sort works on the map given to it and needs no league. total is filled by the call
        // and dropped here.
        u32 total = 0;
        return Names(mgr.GetMemSortResult(cache, core, size, start, key, dir, total, period));
    }
    void Add(const char* name, u8 pos, u16 level, u32 offline, i32 contribution, u32 monthGold) {
        SLeagueMemInfo m;
        std::strncpy(m.name, name, 16);
        m.position = pos, m.level = level, m.offlineTime = offline, m.curContribute = contribution;
        // Kind 2, period 1: the month figure that key 13 reads when the period is 1.
        m.statistic[2][1] = monthGold;
        cache[name] = m;
    }
    SCLeagueMgr mgr;
    SCLeagueObj::SMemCache cache;
};

TEST_F(LeagueSorts, MembersSortByEachKeyAndDirectionAndOtherKeysKeepNameOrder) {
    Add("a", 4, 10, 0, 5, 1);
    Add("b", 0, 30, 500, -2, 9);
    Add("c", 2, 20, 100, 7, 4);
    Add("d", 4, 40, 0, 1, 0);
    using V = std::vector<std::string>;
    // Direction 0 sorts high to low for keys 1, 4 and 13. For key 5 it puts members online first,
    // then the latest to leave: a and d, then b (500) before c (100). An unknown key, direction or
    // period falls back to the name order.
    struct {
        i32 key, dir, period;
        V order;
    } cases[] = {
        {-1, 0, -1, {"a", "d", "b", "c"}},  // online first, then position
        {-1, 1, -1, {"c", "b", "a", "d"}},  // offline first, then position descending
        {1, 0, -1, {"d", "b", "c", "a"}},   {1, 1, -1, {"a", "c", "b", "d"}},
        {4, 0, -1, {"c", "a", "d", "b"}},   {5, 0, -1, {"a", "d", "b", "c"}},
        {5, 1, -1, {"c", "b", "a", "d"}},   {13, 0, 1, {"b", "c", "a", "d"}},
        {13, 1, 1, {"d", "a", "c", "b"}},   {13, 0, 3, {"a", "b", "c", "d"}},  // no such period
        {16, 0, -1, {"a", "b", "c", "d"}},  {16, 1, -1, {"b", "c", "d", "a"}},
        {7, 0, -1, {"a", "b", "c", "d"}},   {1, 2, -1, {"a", "b", "c", "d"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Sorted(c.key, c.dir, c.period), c.order) << c.key << "/" << c.dir;
    // Paging: start at or past the end, page size 0 or below, start below 0: nothing.
    EXPECT_EQ(Sorted(1, 2, -1, 0, 1, 1), V{"b"});
    EXPECT_TRUE(Sorted(1, 0, -1, 0, 9, 4).empty());
    EXPECT_TRUE(Sorted(1, 0, -1, 0, 0, 0).empty());
    EXPECT_TRUE(Sorted(1, 0, -1, 0, -1, 0).empty());
    EXPECT_TRUE(Sorted(1, 0, -1, 0, 9, -1).empty());
    // The core flag takes positions 0..2 and counts only those.
    u32 total = 0;
    // b has position 0 and c has 2, while a and d have 4. The extra parentheses keep the comma in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(Names(mgr.GetMemSortResult(cache, 1, 9, 0, -1, 0, total, -1)), (V{"b", "c"}));
    EXPECT_EQ(total, 2u);
    // This list has an order of its own: c comes before b, the reverse of the page above. Its
    // entries carry an online flag, 0 for b who left at 500.
    const auto& core = mgr.GetCoreMemSortResult(cache);
    ASSERT_EQ(core.size(), 2u);
    EXPECT_STREQ(core[0].name, "c");
    EXPECT_EQ(core[1].online, 0);
}

TEST_F(LeagueSorts, WideFiguresSortLikeAStableSortOfTheNameOrderAndJoinsAndLeavesAreSeen) {
    // Figures that differ in several bytes, with ties, negative contributions and large offline times.
    for (u32 i = 0; i < 60; ++i) {
        char name[8];
        // 37 and 60 share no factor, so i * 37 % 60 hits each number below 60 once: sixty
        // different names, added out of order.
        std::snprintf(name, sizeof name, "w%02u", (i * 37) % 60);
        // The month gold takes 30 different values for 60 members, so each one occurs twice and
        // ties are tested. Its parts sit in three different bytes.
        Add(name, static_cast<u8>(i % 5), static_cast<u16>(1 + (i * 11) % 7 * 300), i % 4 ? 1000000u * (i % 9) + i % 2 : 0,
            static_cast<i32>((i % 6) * 70000) - 150000, (i % 5) * 65536u + (i % 3) * 256u + i % 2);
    }
    // An independent, simple sort to compare with. It starts from the cache's name order, and
    // stable_sort keeps that order among equal figures.
    auto oracle = [&](i32 key, i32 dir) {
        std::vector<const SLeagueMemInfo*> v;
        for (const auto& e : cache) v.push_back(&e.second);
        auto by = [&](const SLeagueMemInfo* m) -> i64 {
            switch (key) {
                case 1: return m->level;
                case 4: return m->curContribute;
                // Offline times are negated, so an ascending sort gives the latest first. Online
                // members get -(2^40), lower than any negated 32-bit time, and so come before all
                // others.
                case 5: return m->offlineTime == 0 ? -(i64{1} << 40) : -static_cast<i64>(m->offlineTime);
                default: return m->statistic[2][1];
            }
        };
        // Since key 5 is negated, its direction is turned round: 0 sorts ascending there and
        // descending for the other keys.
        const bool desc = key == 5 ? dir == 1 : dir == 0;
        std::stable_sort(v.begin(), v.end(), [&](auto* a, auto* b) { return desc ? by(a) > by(b) : by(a) < by(b); });
        std::vector<std::string> out;
        for (const SLeagueMemInfo* m : v) out.push_back(m->name);
        return out;
    };
    for (i32 key : {1, 4, 5, 13})
        for (i32 dir : {0, 1}) EXPECT_EQ(Sorted(key, dir, 1, 0, 60), oracle(key, dir)) << key << "/" << dir;
    // The name order follows members joining and leaving between two searches.
    Add("a-first", 0, 1, 0, 0, 0);
    cache.erase(cache.find("w00"));
    const auto names = Sorted(7, 0, -1, 0, 60);
    ASSERT_EQ(names.size(), 60u);
    EXPECT_EQ(names[0], "a-first");
    EXPECT_EQ(names[1], "w01");
    EXPECT_EQ(Sorted(13, 0, 1, 0, 60), oracle(13, 0));
}

TEST_F(LeagueSorts, QuitAndApplicationListsSortByTheirKeysAndAQuitSortStays) {
    std::vector<SLeagueQuitMemInfo> quits(3);
    const char* names[3] = {"x", "y", "z"};
    const u16 levels[3] = {5, 9, 7};
    const u32 times[3] = {30, 10, 20};
    const char* reasons[3] = {"ab", "abcd", ""};
    std::map<i32, SLeagueApplyInInfo> apps;
    for (int i = 0; i < 3; ++i) {
        std::strcpy(quits[i].name, names[i]);
        quits[i].level = levels[i];
        quits[i].quitTime = times[i];
        std::strcpy(quits[i].reason, reasons[i]);
        // Ids 10, 9 and 8 for x, y and z, so the map's order is the reverse of the order they are
        // filled in.
        SLeagueApplyInInfo& a = apps[10 - i];
        std::strcpy(a.name, names[i]);
        a.level = levels[i];
        a.time = times[i];
        std::strcpy(a.reason, reasons[i]);
    }
    // Joins the one-letter names, so one comparison covers both the order and the number of
    // entries.
    auto qnames = [](const std::vector<SLeagueQuitMemInfo>& v) {
        std::string s;
        for (const auto& q : v) s += q.name;
        return s;
    };
    auto anames = [](const std::vector<SLeagueApplyInInfo*>& v) {
        std::string s;
        for (const auto* a : v) s += a->name;
        return s;
    };
    EXPECT_EQ(qnames(mgr.GetQuitSortResult(quits, 9, 0, 9, 0)), "yzx");
    // The sort rearranges the vector passed in. A key that sorts nothing therefore shows what the
    // call before left, not the order x, y, z.
    EXPECT_EQ(qnames(mgr.GetQuitSortResult(quits, 9, 0, 3, 0)), "yzx");  // unsorted: the last order stays
    EXPECT_EQ(qnames(mgr.GetQuitSortResult(quits, 9, 0, -1, 0)), "yzx");
    // Ascending by reason: z has none, x has "ab" and y has "abcd".
    EXPECT_EQ(qnames(mgr.GetQuitSortResult(quits, 9, 0, 10, 1)), "zxy");
    EXPECT_EQ(qnames(mgr.GetQuitSortResult(quits, 1, 1, 1, 1)), "z");
    // Applications: operation id order (z, y, x) unless sorted.
    EXPECT_EQ(anames(mgr.GetApplyInSortResult(apps, 9, 0, 3, 0)), "zyx");
    EXPECT_EQ(anames(mgr.GetApplyInSortResult(apps, 9, 0, 6, 1)), "xzy");
    // Descending by reason: "abcd", "ab", then the empty one.
    EXPECT_EQ(anames(mgr.GetApplyInSortResult(apps, 9, 0, 7, 0)), "yxz");
    EXPECT_EQ(anames(mgr.GetApplyInSortResult(apps, 9, 0, 1, 0)), "yzx");
}

}  // namespace
