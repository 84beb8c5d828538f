// The results of the operator's league commands as the league registry routes them back: a leader transfer
// that went through tells billing, gives both players their new positions and the league its new leader, and
// is logged; a member removal takes the member out of a registered league, online or not; a result that did
// not go through, or a malformed context, changes nothing; the league war season commands reach the season.
#include <string>
#include <vector>

#include "center/society/center_gm_cmd.h"
#include "center/society/cplayer_league.h"
#include "core/server_core.h"
#include "tests/center/society/league_registry_fixture.h"

namespace {

using namespace lgtest;

// A center core of no runs whose running log is a file.
class CenterLogCore final : public SServerCore {
public:
    CenterLogCore() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

class GmLeagueResults : public LeagueRegistry {
protected:
    void SetUp() override {
        LeagueRegistry::SetUp();
        if (HasFatalFailure()) return;
        saved = core.SwapLogProcedure(&log);
    }
    void TearDown() override {
        core.SwapLogProcedure(saved);
        LeagueRegistry::TearDown();
    }
    SCPlayerLeague& Part(orvtest::FakePlayer* p) { return SCPlayerSociety::Of(p)->GetLeague(); }
    void Member(orvtest::FakePlayer* p, const char* id, i32 position) {
        SLoadRow row;
        row.Set(3, position).Set(26, id);
        Part(p).OnLoad(row.Result(std::string("\x02\x00", 2)));
    }
    // The context the GM command queues: 10, 25, league id, old leader's UUID, new leader's name, position.
    static std::string TransferCtx(const std::string& league, const std::string& uuid, const std::string& heir,
                                   i32 position) {
        std::string c = {10, 25};
        auto field = [&](const std::string& v, size_t n) { c += v.substr(0, n - 1) + std::string(n - std::min(v.size(), n - 1), '\0'); };
        field(league, 50);
        field(uuid, 50);
        field(heir, 17);
        for (int i = 0; i < 4; ++i) c += static_cast<char>(static_cast<u32>(position) >> (8 * i));
        return c;
    }
    // The transfer procedure's row: 0 new leader, 1 his role, 2..4 group numbers, 6 account, 7 old leader,
    // 8 a number, 9 the new leader again.
    IProcResult* Transfer(const std::string& ctx, i32 ret) {
        answer = SLoadRow();
        answer.Set(0, "Heir").Set(1, "role-h").Set(2, 11).Set(3, 0).Set(4, 44).Set(5, 3).Set(6, "acc-x");
        answer.Set(7, "Boss").Set(8, 88).Set(9, "Heir");
        return answer.Result(ctx, ret);
    }
    // The removal procedure's row: 0 the land flag, 1 the removed role's UUID (the quit text).
    static std::string RemoveCtx(const std::string& league, const std::string& name) {
        std::string c = TransferCtx(league, "", name, 0).substr(0, 52) + name + std::string(17 - name.size(), '\0');
        c[1] = 26;
        return c;
    }
    IProcResult* Remove(const std::string& ctx, i32 ret, const std::string& role) {
        answer = SLoadRow();
        answer.Set(0, 0).Set(1, role);
        return answer.Result(ctx, ret);
    }
    i32 Cached(SCLeagueObj* l, const std::string& name) const {
        const auto e = l->GetMemCache().find(name);
        return e == l->GetMemCache().end() ? -1 : e->second.position;
    }
    std::vector<std::string> Events(orvtest::FakePlayer* p) const { return p->Calls("LeagueMgr:NtyBaseEvent"); }
    static std::string Event(u32 pid, i32 e, i32 v) { return orvtest::CallBytes("LeagueMgr:NtyBaseEvent", pid, e, v); }

    orvtest::RecordingProc log;
    IProcedure* saved = nullptr;
    SLoadRow answer;
};

TEST_F(GmLeagueResults, ATransferMadeTellsBillingBothPlayersTheLeagueAndTheLog) {
    SCLeagueObj* l = Take("lg-1", "Lg");
    orvtest::FakePlayer* boss = Fake(1, "Boss");
    orvtest::FakePlayer* heir = Fake(2, "Heir");
    boss->SetUUID("role-b");
    heir->SetUUID("role-h");
    Member(boss, "lg-1", 0);
    Member(heir, "lg-1", 3);
    l->PushCacheMemData(boss);
    l->PushCacheMemData(heir);
    const std::string ctx = TransferCtx("lg-1", "role-b", "Heir", 2);

    // Refused by the database (code 2), or a context cut short: nothing at all.
    mgr.ProcessDbRet(Transfer(ctx, 2));
    mgr.ProcessDbRet(Transfer(ctx.substr(0, 122), 1));
    EXPECT_TRUE(billing.exchanges.empty());
    EXPECT_TRUE(Events(boss).empty());
    EXPECT_TRUE(log.calls.empty());

    mgr.ProcessDbRet(Transfer(ctx, 1));
    // Billing hears column 6 with columns 8, 4 and 2 in that order, and column 9.
    EXPECT_EQ(billing.exchanges, std::vector<std::string>{"acc-x:88,44,11,Heir"});
    EXPECT_EQ(Part(boss).GetPosition(), 2);
    EXPECT_EQ(Part(heir).GetPosition(), 0);
    EXPECT_EQ(Events(boss), std::vector<std::string>{Event(1, 2, 2)});
    EXPECT_EQ(Events(heir), std::vector<std::string>{Event(2, 2, 0)});
    EXPECT_STREQ(l->GetLeaderName(), "Heir");
    EXPECT_EQ(Cached(l, "Heir"), 0);
    EXPECT_EQ(Cached(l, "Boss"), 2);
    EXPECT_EQ(log.Named("WriteLog"), std::vector<std::string>{"WriteLog 207,'lg-1','role-b',NULL,'Heir',1,0,0"});
}

// Offline players and a league not in memory: billing and the log still hear of the transfer.
TEST_F(GmLeagueResults, ATransferOfPlayersNotOnlineStillTellsBillingAndTheLog) {
    mgr.ProcessDbRet(Transfer(TransferCtx("lg-9", "role-z", "Heir", 4), 1));
    EXPECT_EQ(billing.exchanges.size(), 1u);
    EXPECT_EQ(log.Named("WriteLog").size(), 1u);
}

TEST_F(GmLeagueResults, ARemovalTakesTheMemberOutOnlineOrNotAndOnlyFromARegisteredLeague) {
    SCLeagueObj* l = Take("lg-1", "Lg");
    l->SetUnaryAttr(league_unary_state, 1);
    orvtest::FakePlayer* on = Fake(1, "Onn");
    orvtest::FakePlayer* off = Fake(2, "Offa");
    on->SetUUID("role-on");
    off->SetUUID("role-off");
    Member(on, "lg-1", 4);
    Member(off, "lg-1", 3);
    l->PushCacheMemData(on);
    l->PushCacheMemData(off);
    dir.fakes.erase(2);  // Offa logs out; her cache entry stays
    l->SetUnaryAttr(league_unary_memcnt, 5);
    const size_t msgs = port.leagueMsgs.size();

    // Refused, malformed or for a league not in memory: nothing.
    mgr.ProcessDbRet(Remove(RemoveCtx("lg-1", "Onn"), 0, "role-on"));
    mgr.ProcessDbRet(Remove(RemoveCtx("lg-1", "Onn").substr(0, 68), 1, "role-on"));
    mgr.ProcessDbRet(Remove(RemoveCtx("lg-2", "Onn"), 1, "role-on"));
    EXPECT_EQ(Part(on).GetLeague(), l);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 5);
    EXPECT_EQ(port.leagueMsgs.size(), msgs);

    // Online: detached, one member less, his cache entry on the quit list, and event 12.
    mgr.ProcessDbRet(Remove(RemoveCtx("lg-1", "Onn"), 1, "role-on"));
    EXPECT_EQ(Part(on).GetLeague(), nullptr);
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 4);
    EXPECT_EQ(Cached(l, "Onn"), -1);
    EXPECT_EQ(Events(on), std::vector<std::string>{Event(1, 12, 0)});
    // Offline: one member less and her cache entry on the quit list too.
    mgr.ProcessDbRet(Remove(RemoveCtx("lg-1", "Offa"), 1, "role-off"));
    EXPECT_EQ(l->GetUnaryAttr(league_unary_memcnt), 3);
    EXPECT_EQ(Cached(l, "Offa"), -1);
    ASSERT_EQ(l->GetQuitList().size(), 2u);
    EXPECT_STREQ(l->GetQuitList()[0].name, "Onn");
    EXPECT_STREQ(l->GetQuitList()[1].name, "Offa");
    // The league's members hear of each removal.
    EXPECT_EQ(port.leagueMsgs.size(), msgs + 2);
}

// The season commands reach the registry's season: its report goes to the running log, a renumbered server's
// leagues carry the new id, and a clear empties the season and stores its empty record.
TEST_F(GmLeagueResults, TheWarSeasonCommandsReportRenumberAndClearTheSeason) {
    SLeagueActivity& war = mgr.GetActivity();
    war.SetLoaded(1);
    war.DoAddWarLg("GmWarA", "id-gwa", 0, 0, 9, 4);
    war.DoAddWarLg("GmWarB", "id-gwb", 0, 1, 7, 5);
    SCenterGMCmd gm;
    {
        // The report is a line of the center's running log.
        CenterLogCore center;
        SCurRunnerCoreScope on(&center, 0);
        ASSERT_EQ(center.GetLoger().Init("gm_lgwar_running.log"), 1);
        gm.GetLeagueWarInfo();
        center.GetLoger().Unit();
    }
    const std::string running = orvtest::ReadFile("gm_lgwar_running.log");
    EXPECT_NE(running.find("WarInfo: WarState=0 WarNextOp=0 CurSignupCnt=0 CurRankCnt=2"), std::string::npos)
        << running;

    gm.ChangeSeverID(4, 9);
    ASSERT_NE(war.FindRanked("GmWarA"), nullptr);
    EXPECT_EQ(war.FindRanked("GmWarA")->svrId, 9u);
    EXPECT_EQ(war.FindRanked("GmWarB")->svrId, 5u);

    const size_t saves = Calls("SetGlobal").size();
    gm.ClearLeagueWarInfo();
    EXPECT_TRUE(war.GetRanked().empty());
    EXPECT_EQ(Calls("SetGlobal").size(), saves + 1);
}

}  // namespace
