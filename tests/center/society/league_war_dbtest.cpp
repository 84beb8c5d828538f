// The league war record through the data database: written to global slot 2, read back at the next start,
// and the server's stored GM texts handed out after it.
#include <string>
#include <vector>

#include "center/society/leagueactivity.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "platform/thread.h"
#include "tests/center/society/league_db_fixture.h"
#include "tests/support/db_support.h"
#include "tests/support/sql_call.h"

namespace {

using namespace lgtest;

// The server's own outlet, with the scripts it would run kept instead.
class SKeepScripts final : public SLeagueWarServerOutlet {
public:
    // Each text is copied into a string, so the list can still be compared after the database
    // result that carried it is gone.
    void RunScript(const char* text) override { scripts.push_back(text); }
    std::vector<std::string> scripts;
};

// Database results reach the season only through this core. Pump names the season that is being
// served, and ProcessDbRet passes it the results that carry the season's tags.
class WarDbCore final : public SServerCore {
public:
    WarDbCore() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}
    // Hands league results to the season until pred holds (about 20 s at most).
    template <class P>
    bool Pump(SLeagueActivity& war, P pred) {
        // The target is set only while pumping. ProcessDbRet drops a result that comes up at
        // another time, so no season from an earlier step is called by mistake.
        m_war = &war;
        for (u32 i = 0; i < 20000 && !pred(); ++i) {
            ProcessDBResults();
            if (!pred()) SThreadSleep(1);
        }
        m_war = nullptr;
        return pred();
    }

protected:
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        const u8* ctx = r->GetParam(n);
        // The length is checked before the second byte is read. Results of other families, and
        // those with no season waiting, are left alone.
        if (!ctx || n < 2 || ctx[0] != 10 || !m_war) return;
        if (ctx[1] == 28) m_war->ProcDBLoadWarData(r);
        if (ctx[1] == 29) {
            m_war->ProcDBLoadOfflinemMsg(r);
            // Counted after the handler has run, so a wait on gmLoads ends with the stored texts
            // already handled.
            ++gmLoads;
        }
    }

public:
    u32 gmLoads = 0;

private:
    SLeagueActivity* m_war = nullptr;
};

class LeagueWarDb : public lgtest::LeagueDbFixture<WarDbCore> {
protected:
    void Sql(const std::string& text) { EXPECT_TRUE(orvtest::SqlCaller(m_db).Exec(text)) << text; }
    // The record is cut to the length SaveToBuff returns, so comparing two strings compares both
    // size and content.
    static std::string Record(const SLeagueActivity& war) {
        std::vector<u8> buf(SLeagueActivity::kRecordMax);
        return std::string(reinterpret_cast<const char*>(buf.data()),
                           war.SaveToBuff(buf.data(), static_cast<u32>(buf.size())));
    }
};

TEST_F(LeagueWarDb, TheRecordRoundTripsThroughGlobalSlotTwoAndTheStoredGMTextsRunAfterIt) {
    Sql("DELETE FROM global_data WHERE id = 2");
    Sql("DELETE FROM global_gm_cmd");
    // The row of kind 1 stands between the two of kind 0, so the expected list proves both the
    // filter on kind and the order kept among the rest.
    Sql("INSERT INTO global_gm_cmd (kind, cmd) VALUES (0, 'first()'), (1, 'other()'), (0, 'second()')");
    SKeepScripts out;
    SLeagueActivity war;
    war.SetOutlet(&out);
    war.Init();
    ASSERT_TRUE(m_core.Pump(war, [&] { return m_core.gmLoads > 0; }));
    EXPECT_EQ(war.IsLoaded(), 1u);
    EXPECT_TRUE(war.GetRanked().empty()) << "no record stored: an empty season";
    EXPECT_EQ(out.scripts, (std::vector<std::string>{"first()", "second()"}));

    // Two ranked leagues, written on the way down.
    ASSERT_EQ(war.DoAddWarLg("Alpha", "id-alpha", 0, 0, 70, 3), 1u);
    ASSERT_EQ(war.DoAddWarLg("Beta", "id-beta", 3, 5, 20, 4), 1u);
    const std::string before = Record(war);
    // A 12-byte header and 92 bytes for each ranked league: 12 + 2 * 92 = 196.
    ASSERT_EQ(before.size(), 12u + 2 * 92);
    war.NotifyShutdown();

    SKeepScripts out2;
    SLeagueActivity next;
    next.SetOutlet(&out2);
    next.Init();
    // Without the reset the count from the first start would satisfy the predicate at once, and
    // Pump would return before handing over any result.
    m_core.gmLoads = 0;
    ASSERT_TRUE(m_core.Pump(next, [&] { return m_core.gmLoads > 0; }));
    EXPECT_EQ(Record(next), before);
    ASSERT_NE(next.FindRanked("Beta"), nullptr);
    EXPECT_EQ(next.FindRanked("Beta")->svrId, 4u);
    EXPECT_STREQ(next.GetLevel(3).slots[5], "Beta");

    // Cleared, slot 2 holds the empty header.
    next.ClearLeagueWarInfo();
    SLeagueActivity third;
    SKeepScripts out3;
    third.SetOutlet(&out3);
    third.Init();
    m_core.gmLoads = 0;
    ASSERT_TRUE(m_core.Pump(third, [&] { return m_core.gmLoads > 0; }));
    EXPECT_TRUE(third.GetRanked().empty());
    war.SetOutlet(nullptr);
    next.SetOutlet(nullptr);
    // third is declared before out3, so out3 is destroyed first. Detaching here keeps third from
    // holding a pointer to a dead outlet.
    third.SetOutlet(nullptr);
}

}  // namespace
