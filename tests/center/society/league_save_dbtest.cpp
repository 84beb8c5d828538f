// A league saved through its slots and blobs into the society table and loaded back into a fresh record.
#include <mysql.h>

#include <functional>
#include <string>

#include "core/global_services.h"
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

// A center core driven by the test's own thread. CoreProc does nothing, so database results are
// handled when WaitLoad calls ProcessDBResults, which leads to the ProcessDbRet override below.
class LeagueDbCore final : public SServerCore {
public:
    LeagueDbCore() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}
    // Hands results to the league until one of kind 0 came (about 20 s at most).
    void WaitLoad(SCLeagueObj& league) {
        // Start from zero, or a load counted for an earlier league would end this wait at once.
        m_loads = 0;
        m_league = &league;
        // A wait that runs out reports nothing here, so callers assert IsLoaded() right after it.
        for (u32 i = 0; i < 20000 && m_loads == 0; ++i) {
            ProcessDBResults();
            if (m_loads == 0) SThreadSleep(1);
        }
        // The league is usually a local of the test; with the pointer cleared, a result arriving
        // later is dropped instead of reaching a record that may be gone.
        m_league = nullptr;
    }
    u32 m_loads = 0;

protected:
    // Filters results by the context bytes sent along with the call: the first must be 10, the
    // second is the kind. Anything shorter, of another first byte, or arriving outside WaitLoad is
    // ignored.
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        const u8* ctx = r->GetParam(n);
        if (!ctx || n < 2 || ctx[0] != 10 || !m_league) return;
        m_league->ProcessDbRet(r);
        // Counted after the league has handled the result, so WaitLoad returns with the record
        // already filled. Other kinds reach the league too but do not end the wait.
        if (ctx[1] == 0) ++m_loads;
    }

private:
    SCLeagueObj* m_league = nullptr;
};

class LeagueSaveDb : public lgtest::LeagueDbFixture<LeagueDbCore> {
protected:
    // Runs one statement on a connection of its own, apart from the core's. The client flags are
    // 0, so multiple statements in one text are not enabled and each needs its own call. A failed
    // connection leaves this helper only; the test body goes on, already marked failed.
    void Sql(const std::string& text) {
        MYSQL* m = mysql_init(nullptr);
        ASSERT_NE(mysql_real_connect(m, m_db.host.c_str(), m_db.user.c_str(), m_db.password.c_str(),
                                     m_db.dataDb.c_str(), m_db.port, nullptr, 0),
                  nullptr);
        EXPECT_EQ(mysql_query(m, text.c_str()), 0) << mysql_error(m);
        mysql_close(m);
    }
};

TEST_F(LeagueSaveDb, ASavedLeagueLoadsBackWithTheSameFiguresTextsAndBlob) {
    // Both names are cleared because the test renames its league: a finished run leaves the row as
    // 'Rt2', not 'Rt'.
    Sql("DELETE FROM society WHERE society_uuid = 'rt-1' OR name IN ('Rt', 'Rt2')");
    // leader_prof and create_time are given here and not set again below, so reading 3 and 12345
    // at the end shows that the saves left them alone.
    Sql("INSERT INTO society (society_uuid, name, level, state, leader_uuid, leader_name, member_count, leader_prof,"
        " create_time) VALUES ('rt-1', 'Rt', 1, 1, 'boss-1', 'Boss', 2, 3, 12345)");
    SCLeagueObj a;
    // The name is passed empty, so the "Rt" expected below can come only from the row.
    ASSERT_EQ(a.Init(SLUUID("rt-1"), "", 7, 0, 0, nullptr, 0), 1u);
    m_core.WaitLoad(a);
    ASSERT_EQ(a.IsLoaded(), 1u);
    EXPECT_STREQ(a.GetLeagueName(), "Rt");
    EXPECT_STREQ(a.GetLeaderName(), "Boss");
    a.TimeTrigger1FPS();  // what the load marked goes out first

    // Taken after the tick above, so the saves caused by loading are not counted; the checks below
    // compare against this base, not an absolute number.
    const i32 gold0 = SGetGlobalService()->GetProcCount(kProcSetSocietyGold);
    a.SetBuildLevel(1, 2);
    a.SetUnaryAttr(league_unary_gold, 1500);
    a.SetUnaryAttr(league_unary_prosperity, 40);
    a.SetUnaryAttr(league_unary_popularity, 41);
    a.SetUnaryAttr(league_unary_resource, 42);
    a.SetUnaryAttr(league_unary_curbuild, 2);
    a.SetUnaryAttr(league_unary_curprogress, 5);
    a.SetWarSignupMoney(777);
    // The length is given because the data holds zero bytes; without it the string would end at
    // the first one.
    const std::string blob("\x02\x00\x09\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00"
                           "\x01\x00\x07\x00\x00\x00\x01\x00\x00\x00\x01\x00\x03\x00\x00\x00\x02\x00\x00\x00"
                           "\x01\x00\x01\x00\x00\x00\x05\x00\x09\x00"
                           "\x09\x00\x00\x00\x10\x00\x00\x00\x01\x0B\x00\x00\x00",
                           57);
    // Brings in the values that no setter here touches: research, discussskill, the skill levels
    // and the pray data checked on the second record.
    a.OnLoadData(reinterpret_cast<const u8*>(blob.data()), static_cast<u32>(blob.size()));
    a.ModScoreValue(4);
    a.SyncBulletin("we meet at dawn", 1);
    a.SyncDeclaration("strength", 1);
    const char* names[5] = {"Chief", "Second", "Third", "Fourth", "Fifth"};
    a.SyncPositionName(names, 1);
    a.SyncPositionPower(2, 14, 1);
    a.SyncWarLimit(3, 50, 20, 1);
    a.SyncLeagueName("Rt2", 1);
    a.TimeTrigger1FPS();
    EXPECT_EQ(SGetGlobalService()->GetProcCount(kProcSetSocietyGold), gold0 + 1);
    a.TimeTrigger1FPS();  // the weekly activity reset of the first second is saved now; the gold is not again
    EXPECT_EQ(SGetGlobalService()->GetProcCount(kProcSetSocietyGold), gold0 + 1);
    // Every save slot must be clean before the second record loads; the slot number is printed
    // when one is not.
    for (i32 s = 0; s < lgsave_count; ++s) EXPECT_EQ(a.IsSaveDirty(s), 0u) << s;

    // A fresh record by id, after a restart.
    SCLeagueObj b;
    ASSERT_EQ(b.Init(SLUUID("rt-1"), "", 8, 0, 0, nullptr, 0), 1u);
    // Drops what was sent so far, so that the single message expected below belongs to this load.
    port.sent.clear();
    m_core.WaitLoad(b);
    ASSERT_EQ(b.IsLoaded(), 1u);
    EXPECT_STREQ(b.GetLeagueName(), "Rt2");
    EXPECT_EQ(b.GetBuildLevel(1), 2);
    EXPECT_EQ(b.GetUnaryAttr(league_unary_gold), 1500);
    EXPECT_EQ(b.GetUnaryAttr(league_unary_prosperity), 40);
    EXPECT_EQ(b.GetUnaryAttr(league_unary_popularity), 41);
    EXPECT_EQ(b.GetUnaryAttr(league_unary_resource), 42);
    EXPECT_EQ(b.GetUnaryAttr(league_unary_curbuild), 2);
    EXPECT_EQ(b.GetUnaryAttr(league_unary_curprogress), 5);
    // From here to the pray check the values came in through the blob, so they prove it was
    // written out and read back.
    EXPECT_EQ(b.GetUnaryAttr(league_unary_research), 9);
    EXPECT_EQ(b.GetUnaryAttr(league_unary_discussskill), 7);
    EXPECT_EQ(b.GetSkillLv(7), 1);
    EXPECT_EQ(b.GetSkillLv(3), 2);
    EXPECT_EQ(b.GetPrayData().CanPray(9), 1u);
    EXPECT_EQ(b.GetBonusScore(), 15);
    // Compared with the first record, since the value comes from the clock; it is in the table
    // thanks to the second tick above.
    EXPECT_EQ(b.GetActivityResetTime(), a.GetActivityResetTime());
    EXPECT_EQ(b.GetWarSignupMoney(), 777);
    EXPECT_EQ(b.GetWarLimit(0), 3);
    EXPECT_EQ(b.GetWarLimit(1), 50);
    EXPECT_EQ(b.GetWarLimit(2), 20);
    EXPECT_EQ(b.GetPositionPower(2), 14u);
    // Position 0 was not changed; only position 2 got the new power 14.
    EXPECT_EQ(b.GetPositionPower(0), 4094u);
    EXPECT_STREQ(b.GetPositionName(1), "Second");
    EXPECT_EQ(b.GetLeaderProf(), 3);
    EXPECT_EQ(b.GetCreateTime(), 12345u);
    // The worlds get the stored texts with the full information.
    auto all = port.OfSub(2);
    ASSERT_EQ(all.size(), 1u);
    // The lengths count the closing zero: 15 letters + 1 = 16 and 8 + 1 = 9. The message must
    // therefore end in these 25 bytes, bulletin first, then declaration.
    const std::string tail = std::string("we meet at dawn", 16) + std::string("strength", 9);
    EXPECT_EQ(all[0].bytes.substr(all[0].bytes.size() - tail.size()), tail);
    a.Unit();
    b.Unit();
}

}  // namespace

namespace {

TEST_F(LeagueSaveDb, DeletingALeagueRemovesItsRowAndItsOfflineOperationsOnce) {
    orvtest::SqlCaller sql(m_db);
    Sql("DELETE FROM society WHERE society_uuid = 'del-1'");
    Sql("DELETE FROM offline_op WHERE owner IN ('del-1', 'del-2')");
    Sql("INSERT INTO society (society_uuid, name, billing_group) VALUES ('del-1', 'Del', 4100)");
    // 'del-2' is the control: its operation must survive the deletion of 'del-1'.
    Sql("INSERT INTO offline_op (owner, op_type) VALUES ('del-1', 3), ('del-2', 3)");
    orvtest::SqlRows rows;
    EXPECT_EQ(sql.Call("CALL DeleteSociety('del-1')", &rows), "1");
    EXPECT_EQ(rows, (orvtest::SqlRows{{"0", "0", "4100"}}));  // the billing group goes to the group deletion
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM society WHERE society_uuid = 'del-1'"), "0");
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'del-1'"), "0");
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'del-2'"), "1");
    rows.clear();
    // Deleting again finds no league: the result is 0 and no row comes back, so a caller cannot
    // handle the same billing group twice.
    EXPECT_EQ(sql.Call("CALL DeleteSociety('del-1')", &rows), "0");
    EXPECT_TRUE(rows.empty());
}

}  // namespace

namespace {

// Only a withdrawn formal league whose recycle time has come is deleted, the earliest first, one a call.
TEST_F(LeagueSaveDb, TheDueDeletionTakesOneWithdrawnFormalLeagueWhoseRecycleTimeCame) {
    orvtest::SqlCaller sql(m_db);
    Sql("DELETE FROM society WHERE society_uuid LIKE 'due-%'");
    // Against the time 1000 only due-1 (900) and due-2 (800) qualify. Each other row fails one
    // condition: due-3 has no unreg_time, due-4 has state 0, due-5 is one second early, and due-6
    // holds the largest unsigned 32-bit time, which would look due if it were read as -1.
    Sql("INSERT INTO society (society_uuid, name, state, unreg_time, recycle_time, billing_group) VALUES "
        "('due-1', 'Due1', 1, 500, 900, 11), ('due-2', 'Due2', 1, 500, 800, 12), "
        "('due-3', 'Due3', 1, 0, 800, 13), ('due-4', 'Due4', 0, 500, 800, 14), "
        "('due-5', 'Due5', 1, 500, 1001, 15), ('due-6', 'Due6', 1, 500, 4294967295, 16)");
    Sql("INSERT INTO offline_op (owner, op_type) VALUES ('due-2', 3)");
    orvtest::SqlRows rows;
    EXPECT_EQ(sql.Call("CALL DeleteDueSociety(1000)", &rows), "1");
    // due-2 goes first although it was inserted second, because 800 is before 900. The row also
    // carries the id and name, which the caller did not supply.
    EXPECT_EQ(rows, (orvtest::SqlRows{{"0", "0", "12", "due-2", "Due2"}}));
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'due-2'"), "0");
    rows.clear();
    EXPECT_EQ(sql.Call("CALL DeleteDueSociety(1000)", &rows), "1");
    EXPECT_EQ(rows, (orvtest::SqlRows{{"0", "0", "11", "due-1", "Due1"}}));
    rows.clear();
    EXPECT_EQ(sql.Call("CALL DeleteDueSociety(1000)", &rows), "0");
    EXPECT_TRUE(rows.empty());
    // The ids are sorted inside the aggregate, so the text does not depend on the order in which
    // rows are read.
    EXPECT_EQ(sql.Value("SELECT GROUP_CONCAT(society_uuid ORDER BY society_uuid) FROM society WHERE society_uuid LIKE "
                        "'due-%'"),
              "due-3,due-4,due-5,due-6");
}

TEST_F(LeagueSaveDb, AMembershipLoadsWithItsLeagueAndValuesAndARoleWithoutOneGetsAnEmptyLeague) {
    orvtest::SqlCaller sql(m_db);
    // Both roles are cleared but only mem-1 is inserted again, which leaves mem-2 as the role
    // without a membership.
    Sql("DELETE FROM society_member WHERE role_uuid IN ('mem-1', 'mem-2')");
    Sql("INSERT INTO society_member (role_uuid, level, role_name, position, gold_all, society_uuid, join_time)"
        " VALUES ('mem-1', 30, 'Ann', 1, 999, 'lg-m', 1234)");
    orvtest::SqlRows rows;
    EXPECT_EQ(sql.Call("CALL LoadSocietyMem('mem-1')", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    // Columns are read by position, so the count is checked first; the last one used is index 31,
    // the join time.
    ASSERT_EQ(rows[0].size(), 32u);
    EXPECT_EQ(rows[0][1], "30");
    EXPECT_EQ(rows[0][3], "1");
    EXPECT_EQ(rows[0][15], "999");
    EXPECT_EQ(rows[0][26], "lg-m");
    EXPECT_EQ(rows[0][31], "1234");
    rows.clear();
    // A role without a row still gets one row back, with an empty league id and position 4, rather
    // than an empty result.
    EXPECT_EQ(sql.Call("CALL LoadSocietyMem('mem-2')", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][26], "");
    EXPECT_EQ(rows[0][3], "4");

    // A save reaches the member's row in his league only.
    EXPECT_EQ(sql.Call("CALL SetSocietyMemStoreGold('mem-1', 'Ann', 'lg-m', 1, 2, 1000)"), "1");
    // The role matches but the league does not, so no row is changed.
    EXPECT_EQ(sql.Call("CALL SetSocietyMemStoreGold('mem-1', 'Ann', 'lg-x', 5, 5, 5)"), "0");
    // The values replace the old ones and are not added: gold_all was 999 and is now 1000. None of
    // the 5s of the refused call shows.
    EXPECT_EQ(sql.Value("SELECT CONCAT(gold_week, ',', gold_month, ',', gold_all) FROM society_member"
                        " WHERE role_uuid = 'mem-1'"),
              "1,2,1000");
}

}  // namespace

namespace {

TEST_F(LeagueSaveDb, TheRecycleTimeIsStoredAsTheUnsignedTimeTheLeagueReadsBack) {
    orvtest::SqlCaller sql(m_db);
    Sql("DELETE FROM society WHERE society_uuid = 'rc-1' OR name = 'Rc'");
    Sql("INSERT INTO society (society_uuid, name, level, state) VALUES ('rc-1', 'Rc', 1, 0)");
    // The argument is signed but the column is unsigned: -1 is stored as 4294967295, that is 2^32
    // - 1.
    EXPECT_EQ(sql.Call("CALL SetSocietyRecycleTime('rc-1', -1)"), "1");
    EXPECT_EQ(sql.Value("SELECT recycle_time FROM society WHERE society_uuid = 'rc-1'"), "4294967295");
    // The second value replaces the first and fits both signed and unsigned 32 bits, so the league
    // must read back exactly this number.
    EXPECT_EQ(sql.Call("CALL SetSocietyRecycleTime('rc-1', 2000000000)"), "1");
    SCLeagueObj a;
    ASSERT_EQ(a.Init(SLUUID("rc-1"), "", 7, 0, 0, nullptr, 0), 1u);
    m_core.WaitLoad(a);
    ASSERT_EQ(a.IsLoaded(), 1u);
    EXPECT_EQ(a.GetRecycleTime(), 2000000000u);
    a.Unit();
}

}  // namespace
