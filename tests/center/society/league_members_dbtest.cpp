// A league's member list, history, joining, lands and stored operations through the database's procedures.
#include <mysql.h>

#include <string>

#include "center/society/center_leaguemgr.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_procedure.h"
#include "platform/thread.h"
#include "tests/center/society/league_db_fixture.h"
#include "tests/support/db_support.h"
#include "tests/support/sql_call.h"

namespace {

using namespace lgtest;

// Hands every league result to one league and counts them by kind.
class MembersDbCore final : public SServerCore {
public:
    MembersDbCore() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}
    u32 Count(u8 kind) const { return m_kinds[kind]; }
    // Until more results of that kind came than `before` (about 20 s at most). The count is taken before the
    // request: one pass can hand over the answers of several kinds at once.
    bool WaitKind(SCLeagueObj& league, u8 kind, u32 before) {
        m_league = &league;
        // The count is compared with its earlier value, so answers counted in earlier waits do not
        // matter. The 1 ms sleep is skipped once the count has moved.
        for (u32 i = 0; i < 20000 && m_kinds[kind] == before; ++i) {
            ProcessDBResults();
            if (m_kinds[kind] == before) SThreadSleep(1);
        }
        // Cleared on leaving, so a result handed over outside a wait is dropped by ProcessDbRet
        // instead of going to a league that may no longer exist.
        m_league = nullptr;
        return m_kinds[kind] != before;
    }

protected:
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        // GetParam sets n to the size of the context that was sent with the request. Byte 0 is the
        // family, here 10, and byte 1 the kind that picks the counter.
        const u8* ctx = r->GetParam(n);
        if (!ctx || n < 2 || ctx[0] != 10 || !m_league) return;
        m_league->ProcessDbRet(r);
        // Counted after the league took the result, so when WaitKind returns true the league
        // already holds what it brought.
        ++m_kinds[ctx[1]];
    }

private:
    SCLeagueObj* m_league = nullptr;
    // One counter for each value a byte can have, so the kind indexes it without a range check.
    u32 m_kinds[256] = {};
};

class LeagueMembersDb : public lgtest::LeagueDbFixture<MembersDbCore> {
protected:
    void SetUp() override {
        LeagueDbFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // asked for here.
        if (HasFatalFailure()) return;
        SSetUnixTimeStamp(1767000000);
    }
    void TearDown() override {
        SSetUnixTimeStamp(0);
        LeagueDbFixture::TearDown();
    }
    // A league by id with its lists and its stored operations.
    void Load(SCLeagueObj& l, const char* id) {
        const u32 rows = m_core.Count(0), lists = m_core.Count(10), ops = m_core.Count(5);
        ASSERT_EQ(l.Init(SLUUID(id), "", 7, 0, 0, nullptr, 0), 1u);
        ASSERT_TRUE(m_core.WaitKind(l, 0, rows));
        ASSERT_TRUE(m_core.WaitKind(l, 10, lists));  // member, quit and course lists come in that order
        // Family 10, kind 5, then the league id in a 50-byte field. The zeros left by the
        // initializer end the id, which memcpy copies without its terminator, so an id may have 49
        // characters at most.
        u8 ctx[52] = {10, 5};
        std::memcpy(ctx + 2, id, std::strlen(id));
        // Asked for after the lists have arrived, so the stored operations meet a league that is
        // already filled.
        ASSERT_EQ(SDBQueryOfflineOp(id, -1, -1, -1, 0, ctx, sizeof ctx, -1), 1);
        ASSERT_TRUE(m_core.WaitKind(l, 5, ops));
    }
};

TEST_F(LeagueMembersDb, MembersHistoryAndAStoredRefundComeBackAndTheRefundIsGivenOnceAcrossTwoLoads) {
    orvtest::SqlCaller sql(m_db);
    // Rows outlive a run in the shared database, so leftovers go first, by name as well as by id.
    sql.Exec("DELETE FROM society WHERE society_uuid = 'lm-1' OR name = 'Lm'");
    sql.Exec("DELETE FROM society_member WHERE society_uuid = 'lm-1'");
    sql.Exec("DELETE FROM society_op_info WHERE society_uuid = 'lm-1'");
    sql.Exec("DELETE FROM offline_op WHERE owner = 'lm-1'");
    sql.Exec("INSERT INTO society (society_uuid, name, state, leader_name, member_count, coffers_lv, gold) "
             "VALUES ('lm-1', 'Lm', 1, 'Ann', 2, 1, 100)");
    sql.Exec("INSERT INTO society_member (role_uuid, role_name, level, position, society_uuid, gold_month) VALUES "
             "('lm-r-b', 'Bob', 12, 4, 'lm-1', 7), ('lm-r-a', 'Ann', 30, 0, 'lm-1', 3)");
    // Type 6 holds four zero bytes and the amount, low byte first: F4 01 is 500. Type 2 holds a
    // 4-byte head, a 17-byte name (436174 is "Cat"), a 2-byte level (0F00 is 15), a profession
    // byte, a 25-byte reason and 8 more bytes.
    sql.Exec("INSERT INTO offline_op (owner, sender, op_type, data, created_at) VALUES "
             "('lm-1', '', 6, X'00000000F4010000', 5), ('lm-1', 'lm-r-c', 2, X'02000000" +
             std::string("436174") + std::string(28, '0') + "0F00" + "03" + std::string(50, '0') +
             std::string(16, '0') + "', 9)");

    SCLeagueObj a;
    Load(a, "lm-1");
    ASSERT_EQ(a.GetMemCache().size(), 2u);
    EXPECT_EQ(a.GetCacheMemPosition("Ann"), 0);
    EXPECT_EQ(a.GetCacheMemLevel("Bob"), 12);
    EXPECT_EQ(a.GetMemCache().at("Bob").statistic[2][1], 7u);
    EXPECT_EQ(a.GetUnaryAttr(league_unary_gold), 600);
    ASSERT_EQ(a.GetApplyInList().size(), 1u);
    EXPECT_STREQ(a.GetApplyInList().begin()->second.name, "Cat");
    EXPECT_STREQ(a.GetApplyInList().begin()->second.roleId.Text(), "lm-r-c");
    EXPECT_EQ(a.GetApplyInList().begin()->second.level, 15);
    // A course entry and a leaver are stored; the gold is saved at the next second.
    a.PushCacheCourseData("Ann", 0, nullptr, 0);
    a.PopCacheMemData("Bob", "bored", 0, "");
    // b takes its gold from the database, and the refund row is used up by the first load. Without
    // this save b could read the old 100.
    a.TimeTrigger1FPS();

    SCLeagueObj b;
    Load(b, "lm-1");
    // 600 again shows both that the gold was stored and that the refund of 500 was not added a
    // second time, which would give 1100.
    EXPECT_EQ(b.GetUnaryAttr(league_unary_gold), 600);
    ASSERT_EQ(b.GetCourseList().size(), 1u);
    EXPECT_STREQ(b.GetCourseList()[0].text, "Ann founded the league");
    ASSERT_EQ(b.GetQuitList().size(), 1u);
    EXPECT_STREQ(b.GetQuitList()[0].name, "Bob");
    EXPECT_STREQ(b.GetQuitList()[0].reason, "bored");
    EXPECT_EQ(b.GetQuitList()[0].level, 12);
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'lm-1' AND op_type = 6"), "0");
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'lm-1' AND op_type = 2"), "1");
    a.Unit();
    b.Unit();
}

// The coffers of level 1 hold 1000: a stored refund of 1500 to a league holding 100 adds 900 and keeps the
// other 600 stored; a full league applies none of it and keeps it whole.
TEST_F(LeagueMembersDb, AStoredRefundAboveTheCoffersLimitKeepsWhatDidNotFit) {
    orvtest::SqlCaller sql(m_db);
    sql.Exec("DELETE FROM society WHERE society_uuid = 'lm-6' OR name = 'Lm6'");
    sql.Exec("DELETE FROM offline_op WHERE owner = 'lm-6'");
    sql.Exec("INSERT INTO society (society_uuid, name, state, leader_name, member_count, coffers_lv, gold) "
             "VALUES ('lm-6', 'Lm6', 1, 'Ann', 0, 1, 100)");
    sql.Exec("INSERT INTO offline_op (owner, sender, op_type, data, created_at) VALUES "
             "('lm-6', '', 6, X'00000000DC050000', 5)");
    SCLeagueObj a;
    Load(a, "lm-6");
    EXPECT_EQ(a.GetUnaryAttr(league_unary_gold), 1000);
    const std::string stored = "SELECT GROUP_CONCAT(HEX(data)) FROM offline_op WHERE owner = 'lm-6' AND op_type = 6";
    // The row is rewritten in its own time, so it is polled for about 2 s. DC 05 was 1500; less
    // the 900 that fitted, 600 is left, which is 58 02. The check after the loop shows the value
    // found if the wait ran out.
    for (int i = 0; i < 200 && sql.Value(stored) != "0000000058020000"; ++i) SThreadSleep(10);
    EXPECT_EQ(sql.Value(stored), "0000000058020000");
    a.Unit();

    // Sets the full coffers directly in the row, so the second load does not depend on whether the
    // first object saved its gold.
    sql.Exec("UPDATE society SET gold = 1000 WHERE society_uuid = 'lm-6'");
    SCLeagueObj b;
    Load(b, "lm-6");
    EXPECT_EQ(b.GetUnaryAttr(league_unary_gold), 1000);
    // That nothing changes cannot be polled for, so a wrong rewrite gets 50 ms to show.
    SThreadSleep(50);
    EXPECT_EQ(sql.Value(stored), "0000000058020000");
    b.Unit();
    sql.Exec("DELETE FROM offline_op WHERE owner = 'lm-6'");
}

// The war season refunds a league the center does not hold by its id: the refund is stored for that league
// and added when it next loads, and its sign-up money is cleared.
TEST_F(LeagueMembersDb, AWarSignupRefundToALeagueNotInMemoryIsStoredAndAddedAtItsNextLoad) {
    orvtest::SqlCaller sql(m_db);
    sql.Exec("DELETE FROM society WHERE society_uuid = 'lm-7' OR name = 'Lm7'");
    sql.Exec("DELETE FROM offline_op WHERE owner = 'lm-7'");
    sql.Exec("INSERT INTO society (society_uuid, name, state, leader_name, member_count, coffers_lv, gold, "
             "war_sign_money) VALUES ('lm-7', 'Lm7', 1, 'Ann', 0, 1, 100, 700)");
    SCLeagueMgr mgr;
    ASSERT_EQ(mgr.InitPool(1), 1u);
    // The registry has loaded no league, so the refund becomes a type 6 row instead of gold in
    // memory: BC 02 is 700.
    mgr.ReturnWarSignupMoney("lm-7", 700);
    const std::string stored = "SELECT GROUP_CONCAT(HEX(data)) FROM offline_op WHERE owner = 'lm-7' AND op_type = 6";
    for (int i = 0; i < 200 && sql.Value(stored) != "00000000BC020000"; ++i) SThreadSleep(10);
    EXPECT_EQ(sql.Value(stored), "00000000BC020000");
    for (int i = 0; i < 200 && sql.Value("SELECT war_sign_money FROM society WHERE society_uuid = 'lm-7'") != "0"; ++i)
        SThreadSleep(10);
    EXPECT_EQ(sql.Value("SELECT war_sign_money FROM society WHERE society_uuid = 'lm-7'"), "0");
    mgr.Unit();

    SCLeagueObj a;
    Load(a, "lm-7");
    EXPECT_EQ(a.GetUnaryAttr(league_unary_gold), 800);
    for (int i = 0; i < 200 && sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'lm-7'") != "0"; ++i)
        SThreadSleep(10);
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'lm-7'"), "0");
    a.Unit();
}

TEST_F(LeagueMembersDb, JoiningByNameLeavesAFoundingLeagueButNotAFormalOneAndALandIsAssignedToAMember) {
    orvtest::SqlCaller sql(m_db);
    sql.Exec("DELETE FROM society WHERE society_uuid IN ('lj-1', 'lj-2', 'lj-3')");
    sql.Exec("DELETE FROM society_member WHERE role_uuid IN ('lj-r', 'lj-s')");
    // Role names are unique across the shared test database: these two are this test's own.
    sql.Exec("DELETE FROM role WHERE uuid IN ('lj-r', 'lj-s') OR name IN ('LjJoiner', 'LjStayer')");
    sql.Exec("INSERT INTO role (role_id, uuid, game_id, account, name, level) VALUES "
             "(940001, 'lj-r', 1, 'lj-acc', 'LjJoiner', 33), (940002, 'lj-s', 1, 'lj-acc2', 'LjStayer', 5)");
    // lj-1 and lj-3 are formal (state 1), lj-2 is still being founded (state 0). That difference
    // decides who may leave below.
    sql.Exec("INSERT INTO society (society_uuid, name, state, member_count) VALUES ('lj-1', 'Lj', 1, 1), "
             "('lj-2', 'Lj2', 0, 2), ('lj-3', 'Lj3', 1, 4)");
    sql.Exec("INSERT INTO society_member (role_uuid, role_name, society_uuid, position) VALUES "
             "('lj-r', 'LjJoiner', 'lj-2', 4), ('lj-s', 'LjStayer', 'lj-3', 4)");
    orvtest::SqlRows rows;
    EXPECT_EQ(sql.Call("CALL AddSocietyMem('lj-r', 'Lj', 4, 5, 6, 3, 99)", &rows), "1");
    EXPECT_EQ(rows, (orvtest::SqlRows{{"0", "lj-2"}}));
    // The level 33 was not among the arguments; it comes from the role row. The last two
    // arguments, 3 and 99, end up as exchange_left and join_time.
    EXPECT_EQ(sql.Value("SELECT CONCAT(society_uuid, ',', level, ',', exchange_left, ',', join_time) FROM "
                        "society_member WHERE role_uuid = 'lj-r'"),
              "lj-1,33,3,99");
    // The move adjusts both leagues: lj-1 goes from 1 to 2 members and lj-2 from 2 to 1.
    EXPECT_EQ(sql.Value("SELECT GROUP_CONCAT(member_count ORDER BY society_uuid) FROM society WHERE society_uuid "
                        "IN ('lj-1', 'lj-2')"),
              "2,1");
    EXPECT_EQ(sql.Call("CALL AddSocietyMem('lj-s', 'Lj', 4, 0, 0, 0, 0)"), "4");
    // By now lj-r is in the formal lj-1, yet the answer is 2 and not 4: an unknown league name is
    // noticed before the membership counts.
    EXPECT_EQ(sql.Call("CALL AddSocietyMem('lj-r', 'Nowhere', 4, 0, 0, 0, 0)"), "2");

    rows.clear();
    EXPECT_EQ(sql.Call("CALL AssignLand('lj-r', 'lj-1', 6)", &rows), "1");
    EXPECT_EQ(rows, (orvtest::SqlRows{{"0", "6"}}));
    rows.clear();
    // The returned row holds the old plot and the new one. Moving from 6 to 7 replaces the plot,
    // so land_count stays at 1.
    EXPECT_EQ(sql.Call("CALL AssignLand('lj-r', 'lj-1', 7)", &rows), "1");
    EXPECT_EQ(rows, (orvtest::SqlRows{{"6", "7"}}));
    EXPECT_EQ(sql.Value("SELECT land_count FROM society WHERE society_uuid = 'lj-1'"), "1");
    // lj-s belongs to lj-3, so lj-1 cannot give him a plot.
    EXPECT_EQ(sql.Call("CALL AssignLand('lj-s', 'lj-1', 6)"), "2");
}

}  // namespace
