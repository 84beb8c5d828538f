// The catalogue's calls on a core with real connections: the call texts by argument kind, the refusals and
// the counters, and the procedures of the data database against the catalogue's table.
#include "logging/logic_procedure.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "core/global_services.h"
#include "tests/logging/db_core.h"

namespace {

// Runs on real connections: a call's text can be read as soon as it is built, whereas its result
// comes back later and has to be waited for.
class ProcCalls : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        ASSERT_EQ(core.Open(db), 1);
    }
    void TearDown() override { core.UnitDBProcs(); }
    // The text last built on the core's data connection.
    static std::string Text() {
        // The record's first 264 bytes are not part of the text, and n includes them. The next
        // call replaces what is read here, so a test has to compare the text right after its call.
        u32 n = 0;
        const u8* rec = static_cast<SProcedure*>(SGetProcedure(-1))->PendingRecord(n);
        return rec ? std::string(reinterpret_cast<const char*>(rec) + 264, n - 264) : std::string();
    }

    orvtest::DbConfig db;
    logtest::DbCore core;
    SCurRunnerCoreScope scope{&core, 3};
};

TEST_F(ProcCalls, EachKindIsPushedByItsRule) {
    // These two bytes go along with each call in the table and must come back unchanged in its
    // result.
    unsigned char ctx[] = {5, 'k'};
    char key[] = "ItemList";
    const char quoted[] = "it's";
    struct Case {
        const char* what;
        std::function<int()> call;
        const char* text;
    };
    // Numbers are sent as quoted decimals, one-byte types too: 255 and -128 are numbers and not
    // characters. A null string becomes NULL but an empty one ''. Binary data goes by its length,
    // so the NUL in the three bytes a, NUL, quote is escaped and does not end the value, and
    // length 0 gives NULL whether or not there is a pointer.
    const Case cases[] = {
        {"no arguments", [&] { return SDBAnalyzeTables(ctx, 2, -1); }, "CALL AnalyzeTables ();SELECT @result"},
        {"i8 and u32", [&] { return SDBSetAccountFirstCharge(4000000000u, static_cast<char>(-3), ctx, 2, -1); },
         "CALL SetAccountFirstCharge ('4000000000','-3');SELECT @result"},
        {"u64", [&] { return SDBAckCashExchange(ULLONG_MAX, ctx, 2, -1); },
         "CALL AckCashExchange ('18446744073709551615');SELECT @result"},
        {"i32, i8, u8, i64",
         [&] {
             return SDBSetInsRank(-1, 2, 3, 4, "a", "b", LLONG_MIN, static_cast<unsigned char>(255), INT_MIN,
                                  static_cast<char>(1), static_cast<char>(2), static_cast<char>(-128), ctx, 2, -1);
         },
         "CALL SetInsRank ('-1','2','3','4','a','b','-9223372036854775808','255','-2147483648','1','2','-128');"
         "SELECT @result"},
        {"null and empty str", [&] { return SDBAddNpcRelation(nullptr, "", ctx, 2, -1); },
         "CALL AddNpcRelation (NULL,'');SELECT @result"},
        {"escaped str", [&] { return SDBNoChat(quoted, 7, ctx, 2, -1); },
         "CALL NoChat ('it\\'s','7');SELECT @result"},
        {"mstr", [&] { return SDBGetRoleData("r", key, ctx, 2, -1); },
         "CALL GetRoleData ('r','ItemList');SELECT @result"},
        {"bin bytes", [&] { return SDBSetRoleData("r", "k", SBinary{"a\0'", 3}, ctx, 2, -1); },
         "CALL SetRoleData ('r','k','a\\0\\'');SELECT @result"},
        {"bin of length 0 with a pointer", [&] { return SDBSetRoleData("r", "k", SBinary{"abc", 0}, ctx, 2, -1); },
         "CALL SetRoleData ('r','k',NULL);SELECT @result"},
        {"bin of length 0 without one", [&] { return SDBSetGlobal(1, SBinary{nullptr, 0}, ctx, 2, -1); },
         "CALL SetGlobal ('1',NULL);SELECT @result"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 1) << c.what;
        EXPECT_EQ(Text(), c.text) << c.what;
    }
    // A call without context is queued like any other; its result carries none.
    EXPECT_EQ(SDBInitData(nullptr, 0, -1), 1);
    // One more than the table, for the InitData call above. The results are indexed only after
    // this wait and the size check.
    core.WaitResults(std::size(cases) + 1);
    ASSERT_EQ(core.results.size(), std::size(cases) + 1);
    for (size_t i = 0; i < core.results.size(); ++i) {
        // Results are expected in the order of the calls, so the last one belongs to InitData and
        // has an empty context.
        EXPECT_EQ(core.results[i].context, i < std::size(cases) ? std::string("\x05k", 2) : std::string());
        EXPECT_EQ(core.results[i].exeCode, 0);
    }
}

// Which refusals count as failures: only those of the builder or the ring.
TEST_F(ProcCalls, RefusalsCountTheCallAndOnlyBuilderFailures) {
    SGlobalServices* g = SGetGlobalService();
    std::string huge(600000, 'x');  // more than the build buffer holds
    struct Case {
        const char* what;
        i32 id;
        std::function<int()> call;
        // How much the failure counter must grow; the call counter grows by one in each case.
        i32 failedGrows;
    };
    // The first four are turned down for their arguments or their index and leave the failure
    // counter alone. Just the oversized text gets as far as the builder and fails there.
    const Case cases[] = {
        {"null mstr", kProcGetRoleData, [] { return SDBGetRoleData("r", nullptr, nullptr, 0, -1); }, 0},
        {"bin with a length and no bytes", kProcSetRoleData,
         [] { return SDBSetRoleData("r", "k", SBinary{nullptr, 5}, nullptr, 0, -1); }, 0},
        {"index -2", kProcGetRole, [] { return SDBGetRole("r", nullptr, 0, -2); }, 0},
        {"a child index on a server without children", kProcGetRole, [] { return SDBGetRole("r", nullptr, 0, 0); },
         0},
        {"text too long", kProcNoChat, [&] { return SDBNoChat(huge.c_str(), 1, nullptr, 0, -1); }, 1},
    };
    for (const Case& c : cases) {
        // Differences are compared because the counters are shared: two of the cases use the same
        // procedure, and other tests in the process count as well.
        i32 calls = g->GetProcCount(c.id), failed = g->GetDBFailedCount(c.id);
        EXPECT_EQ(c.call(), 0) << c.what;
        EXPECT_EQ(g->GetProcCount(c.id), calls + 1) << c.what;
        EXPECT_EQ(g->GetDBFailedCount(c.id), failed + c.failedGrows) << c.what;
    }
    // Nothing of them was queued.
    SThreadSleep(100);
    // After the pause a call queued by mistake would have had time to run, and its result would be
    // delivered here.
    core.ProcessDBResults();
    EXPECT_TRUE(core.results.empty());
}

// Every procedure of the catalogue exists in the data database with as many parameters as its row has.
TEST_F(ProcCalls, DataDatabaseHasEveryProcedureWithItsArguments) {
    std::map<std::string, int> want;
    std::istringstream table(orvtest::ReadFile(std::string(ORV_SOURCE_DIR) + "/logging/logic_procedure.table"));
    std::string line;
    while (std::getline(table, line)) {
        // Blank lines, comments and lines starting with "fixed" describe no procedure.
        if (line.empty() || line[0] == '#' || line.rfind("fixed", 0) == 0) continue;
        std::istringstream w(line);
        std::string no, name, kind;
        w >> no >> name;
        int n = 0;
        while (w >> kind) {
            size_t x = kind.find('x');
            // A kind may carry a repeat count after an x: "i32 strx2" adds 1 and then 2, three
            // arguments in all. A row without kinds keeps 0.
            n += x == std::string::npos ? 1 : std::stoi(kind.substr(x + 1));
        }
        want[name] = n;
    }
    // The map merges equal names, so the size check catches a duplicate row as well as a missing
    // one, and also a table that could not be read.
    ASSERT_EQ(want.size(), static_cast<size_t>(kProcCount));

    MYSQL* m = mysql_init(nullptr);
    ASSERT_TRUE(mysql_real_connect(m, db.host.c_str(), db.user.c_str(), db.password.c_str(), db.dataDb.c_str(),
                                   db.port, nullptr, 0))
        << mysql_error(m);
    // The left join keeps procedures without parameters; COUNT skips their NULL name and gives 0.
    // The PROCEDURE test on the parameters belongs in the ON part, since in WHERE it would drop
    // exactly those rows.
    std::string q =
        "SELECT r.ROUTINE_NAME, COUNT(p.PARAMETER_NAME) FROM information_schema.ROUTINES r "
        "LEFT JOIN information_schema.PARAMETERS p ON p.SPECIFIC_SCHEMA = r.ROUTINE_SCHEMA AND "
        "p.SPECIFIC_NAME = r.ROUTINE_NAME AND p.ROUTINE_TYPE = 'PROCEDURE' "
        "WHERE r.ROUTINE_SCHEMA = '" + db.dataDb + "' AND r.ROUTINE_TYPE = 'PROCEDURE' GROUP BY r.ROUTINE_NAME";
    ASSERT_EQ(mysql_query(m, q.c_str()), 0) << mysql_error(m);
    MYSQL_RES* res = mysql_store_result(m);
    ASSERT_NE(res, nullptr);
    std::map<std::string, int> have;
    while (MYSQL_ROW row = mysql_fetch_row(res)) have[row[0]] = std::stoi(row[1]);
    // The cells belong to the result set, and by now they have been copied into the map.
    mysql_free_result(res);
    mysql_close(m);
    // The comparison goes one way: a procedure in the database that the table does not list is no
    // failure. A missing one is reported without ending the loop, so one run names them all.
    for (const auto& [name, n] : want) {
        auto it = have.find(name);
        if (it == have.end()) {
            ADD_FAILURE() << name << " is missing from the data database";
        } else {
            EXPECT_EQ(it->second, n) << name;
        }
    }
}

}  // namespace
