// A center league's member cache, histories, applications, offline operations, joining steps and pages.
#include <gtest/gtest.h>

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

class LeagueCache : public LeagueFixture {
protected:
    std::string LeagueIni() const override {
        std::string ini = LeagueFixture::LeagueIni();
        const std::string head = "[LeagueCommonVar]\r\n";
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
    // The society message indexes (by id) and the ready texts a player's world was sent.
    static std::vector<i32> SocMsgs(const orvtest::FakePlayer* p) {
        std::vector<i32> out;
        for (const std::string& m : p->sent)
            if (m.size() >= 13 && m[0] == 5 && m[1] == 3 && Le32(m, 6) != 0) out.push_back(static_cast<u8>(m[10]));
        return out;
    }
    static std::vector<std::string> Texts(const orvtest::FakePlayer* p) {
        std::vector<std::string> out;
        for (const std::string& m : p->sent)
            if (m.size() > 13 && m[0] == 5 && m[1] == 3 && Le32(m, 6) == 0) out.push_back(m.substr(13, m.size() - 14));
        return out;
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
    SCurRunnerCoreScope scope{&core, 0};
    SCLeagueMgr mgr;
    orvtest::TestDirectory dir;
    std::vector<std::unique_ptr<orvtest::FakePlayer>> m_fakes;
};

std::string NameAt(const std::string& b, size_t at) { return std::string(b.c_str() + at); }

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
    orvtest::RowsResult shorter(1, Founded("lg-1", 1, "r-Ann", "Ann").ctx.substr(0, 110));
    mgr.ProcessDbRet(&shorter);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_state), 0);
    EXPECT_TRUE(Calls("AssignLand").empty());

    orvtest::RowsResult ok = Founded("lg-1", 1, "r-Ann", "Ann");
    mgr.ProcessDbRet(&ok);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_state), 1);
    EXPECT_EQ(Calls("AssignLand"), std::vector<std::string>{"AssignLand 'r-Ann','lg-1',1"});
    const std::string ctx = CtxOf("AssignLand");
    ASSERT_EQ(ctx.size(), 124u);
    EXPECT_EQ(ctx[1], 15);
    EXPECT_EQ(Le32(ctx, 2), 1u);
    EXPECT_EQ(ctx[56], 3);
    EXPECT_EQ(NameAt(ctx, 57), "Ann");
    EXPECT_EQ(NameAt(ctx, 74), "r-Ann");
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{55});
    // Both cached members hear they joined (online: base event 16).
    EXPECT_EQ(ann->Calls("LeagueMgr:NtyBaseEvent").size(), 1u);
    ASSERT_EQ(l->GetCourseList().size(), 1u);
    EXPECT_STREQ(l->GetCourseList()[0].text, "Ann founded the league");
    ASSERT_EQ(Calls("AddSocietyOpInfo").size(), 1u);
    EXPECT_EQ(Calls("AddSocietyOpInfo")[0], "AddSocietyOpInfo 'lg-1',NULL,1,1767000000,'Ann',0,0,0,bin23");
    EXPECT_EQ(port.leagueMsgs, std::vector<u32>{56});
}

TEST_F(LeagueCache, ARespondingPlayerIsAddedOnlyToAFoundingLeagueWithRoomForResponders) {
    orvtest::FakePlayer* bob = Fake(2, "Bob");
    Fake(3, "Low", 5);
    SCLeagueObj* l = Take("lg-1", "Lg", 0, 1);
    SCLeagueObj* formal = Take("lg-2", "Two", 1, 1);
    l->RspRespond(3);      // below league_use_lv
    l->RspRespond(9);      // not online
    formal->RspRespond(2);  // not founding
    EXPECT_TRUE(Calls("AddSocietyMem").empty());

    // One responder is needed: a second one finds no room.
    l->RspRespond(2);
    ASSERT_EQ(Calls("AddSocietyMem").size(), 1u);
    EXPECT_EQ(Calls("AddSocietyMem")[0], "AddSocietyMem 'r-Bob','Lg',4,0,0,0,1767000000");
    const std::string ctx = CtxOf("AddSocietyMem");
    ASSERT_EQ(ctx.size(), 56u);
    EXPECT_EQ(ctx[1], 19);
    EXPECT_EQ(Le32(ctx, 2), 2u);
    EXPECT_EQ(NameAt(ctx, 6), "lg-1");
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
    l->RspReplyInvite(2);
    EXPECT_EQ(port.societyMsgs, std::vector<i32>{11});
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

}  // namespace
