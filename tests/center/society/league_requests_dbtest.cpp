// The procedures behind a member's league requests over the society and member tables: founding, keeping
// applications, leaving and removal, positions, the leader's hand-over and the formal state.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/db_support.h"
#include "tests/support/sql_call.h"

namespace {

// Runs the stored procedures against the shared test database and checks both their answers and
// the rows they leave behind. Every test starts from tables cleared of the rq- rows, founds league
// rq-1 through Create, then calls the procedures one after another. Call yields the procedure's
// return code as text and can also fill in result rows, while Value reads a single cell to confirm
// what was stored. Steps within a test build on each other, so moving one changes the codes
// expected later.
class LeagueRequestsDb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(m_db, &why)) << why;
        m_sql = std::make_unique<orvtest::SqlCaller>(m_db);
        // Names are cleared as well as ids: a row holding RqLg under some other id would make the
        // first founding answer 2.
        m_sql->Exec("DELETE FROM society WHERE society_uuid LIKE 'rq-%' OR name IN ('RqLg', 'RqOther')");
        m_sql->Exec("DELETE FROM society_member WHERE role_uuid LIKE 'rq-%'");
        // A leftover application would make the first AddSocietyOfflineOp answer 4, as for a
        // repeat.
        m_sql->Exec("DELETE FROM offline_op WHERE owner LIKE 'rq-%'");
    }
    // A founding of league id named name by role (founder name) as the server queues it.
    std::string Create(const std::string& id, const std::string& name, const std::string& role,
                       const std::string& founder) {
        // The arguments are spliced in unescaped, so they must hold no quotes. The doubled
        // backslash reaches SQL as \0, which stores a NUL byte after "we". The closing 77 is the
        // billing group that the hand-over later returns.
        return m_sql->Call("CALL CreateSociety('" + id + "','" + name + "',1,0,'" + role + "','" + founder +
                           "',30,NULL,'we\\0','names','powers',1000,1,1,1,1,1,'data',99999,10,20,0,-1,500,3,4,6,"
                           "12345,77)");
    }
    std::string Value(const std::string& sql) { return m_sql->Value(sql); }

    orvtest::DbConfig m_db;
    std::unique_ptr<orvtest::SqlCaller> m_sql;
};

TEST_F(LeagueRequestsDb, AFoundingStoresTheLeagueWithItsFounderAsLeaderAndRefusesATakenNameOrAMember) {
    EXPECT_EQ(Create("rq-1", "RqLg", "rq-a", "Ann"), "1");
    orvtest::SqlRows rows;
    EXPECT_EQ(m_sql->Call("CALL LoadSociety('rq-1', NULL)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "RqLg");
    EXPECT_EQ(rows[0][3], "0");   // founding
    EXPECT_EQ(rows[0][4], "rq-a");
    EXPECT_EQ(rows[0][5], "Ann");
    EXPECT_EQ(rows[0][6], "1");   // members
    EXPECT_EQ(rows[0][7], "30");
    // The explicit length 3 keeps the NUL; built from the bare literal, the string would stop at
    // "we".
    EXPECT_EQ(rows[0][9], std::string("we\0", 3));
    EXPECT_EQ(rows[0][12], "1000");
    EXPECT_EQ(rows[0][19], "99999");
    EXPECT_EQ(rows[0][23], "-1");
    EXPECT_EQ(rows[0][29], "12345");
    rows.clear();
    EXPECT_EQ(m_sql->Call("CALL LoadSocietyMem('rq-a')", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "0");
    EXPECT_EQ(rows[0][26], "rq-1");
    EXPECT_EQ(rows[0][24], "3");
    EXPECT_EQ(rows[0][27], "6");

    // The id and founder are new here, so the taken name alone gives 2; next the name is free, but
    // rq-a already belongs to rq-1, which gives 3.
    EXPECT_EQ(Create("rq-2", "RqLg", "rq-b", "Bob"), "2");
    EXPECT_EQ(Create("rq-2", "RqOther", "rq-a", "Ann"), "3");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM society WHERE society_uuid = 'rq-2'"), "0");

    EXPECT_EQ(m_sql->Call("CALL SetSocietyState('rq-1', 1)"), "1");
    // Repeating the same state still answers 1, so success means that the league exists, not that
    // its row changed.
    EXPECT_EQ(m_sql->Call("CALL SetSocietyState('rq-1', 1)"), "1");
    EXPECT_EQ(m_sql->Call("CALL SetSocietyState('rq-9', 1)"), "0");
    EXPECT_EQ(Value("SELECT state FROM society WHERE society_uuid = 'rq-1'"), "1");
}

TEST_F(LeagueRequestsDb, MembersLeaveAreRemovedOnlyByThoseAboveThemAndTheLeadChangesHands) {
    ASSERT_EQ(Create("rq-1", "RqLg", "rq-a", "Ann"), "1");
    m_sql->Exec("INSERT INTO society_member (role_uuid, role_name, position, society_uuid, land_apply) VALUES"
                " ('rq-b', 'Bob', 2, 'rq-1', 0), ('rq-c', 'Cid', 4, 'rq-1', 3)");
    // The direct insert bypasses the procedures, so the counters are set by hand: Ann, Bob and Cid
    // make 3, and Cid's land_apply makes 1. The later counts start from these.
    m_sql->Exec("UPDATE society SET member_count = 3, land_count = 1 WHERE society_uuid = 'rq-1'");

    // Positions: a changer must stand above the old and the new position; a member may step down himself.
    EXPECT_EQ(m_sql->Call("CALL SetSocietyMemPosition('', 'Cid', 'rq-1', 1, 'rq-b', 2)"), "0");
    // A lower number ranks higher. Bob at 2 stands above both Cid's old 4 and new 3, whereas the 1
    // asked for before lies above Bob himself.
    EXPECT_EQ(m_sql->Call("CALL SetSocietyMemPosition('', 'Cid', 'rq-1', 3, 'rq-b', 2)"), "1");
    EXPECT_EQ(m_sql->Call("CALL SetSocietyMemPosition('rq-b', 'Bob', 'rq-1', 4, NULL, 0)"), "1");
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(position ORDER BY role_uuid) FROM society_member WHERE society_uuid = 'rq-1'"),
              "0,4,3");

    // Kicks: not by one below, not oneself.
    orvtest::SqlRows rows;
    // Bob has just stepped down to 4, so he now stands below Cid at 3.
    EXPECT_EQ(m_sql->Call("CALL RmvSocietyMem(NULL, 'Cid', 'rq-1', 'rq-b', 1)"), "2");
    EXPECT_EQ(m_sql->Call("CALL RmvSocietyMem(NULL, 'Ann', 'rq-1', 'rq-a', 1)"), "2");
    EXPECT_EQ(m_sql->Call("CALL RmvSocietyMem(NULL, 'Cid', 'rq-1', 'rq-a', 1)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "3");  // his land, named by his role
    EXPECT_EQ(rows[0][1], "rq-c");
    EXPECT_EQ(Value("SELECT land_count FROM society WHERE society_uuid = 'rq-1'"), "0");
    // Cid is already gone, so the answer is 0 and the member count must not drop twice: 3 - 1 = 2.
    EXPECT_EQ(m_sql->Call("CALL RmvSocietyMem('rq-c', NULL, 'rq-1', NULL, 0)"), "0");
    EXPECT_EQ(Value("SELECT member_count FROM society WHERE society_uuid = 'rq-1'"), "2");

    // The hand-over: only the leader, only to a member of his league, not to himself.
    EXPECT_EQ(m_sql->Call("CALL TransferSocietyLeader('rq-1', 'rq-b', 4, 'Ann')"), "2");
    EXPECT_EQ(m_sql->Call("CALL TransferSocietyLeader('rq-1', 'rq-a', 4, 'Nobody')"), "3");
    EXPECT_EQ(m_sql->Call("CALL TransferSocietyLeader('rq-1', 'rq-a', 4, 'Ann')"), "4");
    rows.clear();
    EXPECT_EQ(m_sql->Call("CALL TransferSocietyLeader('rq-1', 'rq-a', 4, 'Bob')", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 10u);
    EXPECT_EQ(rows[0][0], "Bob");
    EXPECT_EQ(rows[0][1], "rq-b");
    EXPECT_EQ(rows[0][2], "77");  // the billing group of the founding goes with the hand-over
    EXPECT_EQ(Value("SELECT CONCAT(leader_uuid, ',', leader_name) FROM society WHERE society_uuid = 'rq-1'"),
              "rq-b,Bob");
    // In role order, Ann has gone from 0 to 4 and Bob from 4 to 0, so one leader remains.
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(position ORDER BY role_uuid) FROM society_member WHERE society_uuid = 'rq-1'"),
              "4,0");

    // A member quits by himself.
    rows.clear();
    EXPECT_EQ(m_sql->Call("CALL RmvSocietyMem('rq-a', NULL, 'rq-1', NULL, 0)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    // Ann had no land application, so the land cell is 0, where Cid's removal gave 3.
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[0][1], "rq-a");
    EXPECT_EQ(Value("SELECT member_count FROM society WHERE society_uuid = 'rq-1'"), "1");
}

TEST_F(LeagueRequestsDb, AnApplicationIsKeptOnceForAKnownLeague) {
    ASSERT_EQ(Create("rq-1", "RqLg", "rq-a", "Ann"), "1");
    orvtest::SqlRows rows;
    EXPECT_EQ(m_sql->Call("CALL AddSocietyOfflineOp('rq-b', 'RqLg', 2, 1, 'record', 0, 0)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    // The application names the league only by name; the answer carries the id found for it.
    EXPECT_EQ(rows[0][2], "rq-1");
    EXPECT_EQ(m_sql->Call("CALL AddSocietyOfflineOp('rq-b', 'RqLg', 2, 1, 'record', 0, 0)"), "4");
    // The same applicant and league are accepted again because the third argument is now 3 instead
    // of 2.
    EXPECT_EQ(m_sql->Call("CALL AddSocietyOfflineOp('rq-b', 'RqLg', 3, 1, 'land', 0, 0)"), "1");
    // An unknown league answers 4, the same code as a repeated application.
    EXPECT_EQ(m_sql->Call("CALL AddSocietyOfflineOp('rq-b', 'NoSuch', 2, 1, 'record', 0, 0)"), "4");
    rows.clear();
    // Asking for 2 leaves out the land entry, and the single row also shows that the refused
    // repeat stored nothing.
    EXPECT_EQ(m_sql->Call("CALL QueryOfflineOp('rq-1', 2, 0, 0, 0)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][3], "record");
}

}  // namespace
