// The results of the operator's league commands as the league registry routes them back: a leader transfer
// that went through tells billing, gives both players their new positions and the league its new leader, and
// is logged; one that did not, or a malformed context, changes nothing.
#include <string>
#include <vector>

#include "center/society/center_gm_cmd.h"
#include "center/society/cplayer_league.h"
#include "tests/center/society/league_registry_fixture.h"

namespace {

using namespace lgtest;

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
    EXPECT_EQ(log.Named("WriteLog"), std::vector<std::string>{"WriteLog 207,'lg-1','role-b',NULL,'Heir',1,0,0"});
}

// Offline players and a league not in memory: billing and the log still hear of the transfer.
TEST_F(GmLeagueResults, ATransferOfPlayersNotOnlineStillTellsBillingAndTheLog) {
    mgr.ProcessDbRet(Transfer(TransferCtx("lg-9", "role-z", "Heir", 4), 1));
    EXPECT_EQ(billing.exchanges.size(), 1u);
    EXPECT_EQ(log.Named("WriteLog").size(), 1u);
}

}  // namespace
