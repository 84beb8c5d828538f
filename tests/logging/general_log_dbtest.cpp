// What the database server itself received: the exact call texts in MariaDB's general log, on a private
// instance of this program (the general log is a server-wide switch).
#include <gtest/gtest.h>
#include <mysql.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "logging/logic_procedure.h"
#include "tests/logging/db_core.h"
#include "tests/support/general_log_db.h"
#include "world/statistic/world_statistic.h"

namespace {

class GeneralLog : public orvtest::GeneralLogDb {
protected:
    // Every query text logged so far that starts with prefix.
    static std::set<std::string> Logged(const std::string& prefix) {
        const std::vector<std::string> texts = LoggedNow(prefix);
        return std::set<std::string>(texts.begin(), texts.end());
    }
    // Waits (bounded) until every text is in the log; the ones still missing.
    static std::vector<std::string> WaitLogged(const std::vector<std::string>& want, const std::string& prefix) {
        std::vector<std::string> missing = want;
        for (int i = 0; i < 200 && !missing.empty(); ++i) {
            std::set<std::string> have = Logged(prefix);
            missing.clear();
            for (const std::string& w : want)
                if (!have.count(w)) missing.push_back(w);
            if (!missing.empty()) SThreadSleep(100);
        }
        return missing;
    }
};

// A sample of calls of every argument kind, as the server received them.
TEST_F(GeneralLog, CatalogueCallTexts) {
    logtest::DbCore core;
    SCurRunnerCoreScope scope(&core, 3);
    ASSERT_EQ(core.Open(db_->config()), 1);
    unsigned char ctx[] = {1};
    char key[] = "Talent";
    ASSERT_EQ(SDBWriteLog(901, nullptr, nullptr, nullptr, nullptr, -5, 7, 4000000000u, ctx, 1, -1), 1);
    ASSERT_EQ(SDBSetInsRank(1, 2, 3, 4, "it's", "", LLONG_MAX, static_cast<unsigned char>(200), -9,
                            static_cast<char>(-1), static_cast<char>(0), static_cast<char>(127), ctx, 1, -1),
              1);
    ASSERT_EQ(SDBAckIBPay(ULLONG_MAX, ctx, 1, -1), 1);
    ASSERT_EQ(SDBGetRoleData("Hero", key, ctx, 1, -1), 1);
    ASSERT_EQ(SDBSetRoleData("Hero", "Talent", SBinary{"a\\b'\"c", 6}, ctx, 1, -1), 1);
    ASSERT_EQ(SDBSetGlobal(3, SBinary{"x", 0}, ctx, 1, -1), 1);
    ASSERT_EQ(SDBInitData(ctx, 1, -1), 1);
    // The game-event row of the logger, on the log database.
    ASSERT_EQ(core.GetLoger().CommonLog(902, nullptr, nullptr, nullptr, 12, -3, nullptr, 9, -1), 1);
    core.WaitResults(7);
    ASSERT_EQ(core.results.size(), 7u);
    for (const auto& r : core.results) EXPECT_EQ(r.exeCode, 0);

    const std::vector<std::string> want = {
        "CALL WriteLog ('901',NULL,NULL,NULL,NULL,'-5','7','4000000000');SELECT @result",
        "CALL SetInsRank ('1','2','3','4','it\\'s','','9223372036854775807','200','-9','-1','0','127');"
        "SELECT @result",
        "CALL AckIBPay ('18446744073709551615');SELECT @result",
        "CALL GetRoleData ('Hero','Talent');SELECT @result",
        "CALL SetRoleData ('Hero','Talent','a\\\\b\\'\\\"c');SELECT @result",
        "CALL SetGlobal ('3',NULL);SELECT @result",
        "CALL InitData ();SELECT @result",
        "CALL WriteLog ('902',NULL,NULL,NULL,NULL,'12','-3','9');SELECT @result",
    };
    std::vector<std::string> missing = WaitLogged(want, "CALL ");
    for (const std::string& m : missing) ADD_FAILURE() << "not in the general log: " << m;
    core.UnitDBProcs();
}

// Two scores and three sign-ups of activity 7 reach the log database at shut-down as one row.
TEST_F(GeneralLog, StatisticsRowAtShutdown) {
    logtest::DbCore core;
    SCurRunnerCoreScope scope(&core, 3);
    ASSERT_EQ(core.Open(db_->config()), 1);
    auto stat = std::make_unique<SWorldStatisticMgr>();
    stat->ActiveScoreChg(7, 30);
    stat->ActiveScoreChg(7, 50);
    for (int i = 0; i < 3; ++i) stat->ActivitySignup(7, 1);
    stat->NotifyShutdown();
    int passes = 0;
    while (!stat->ShutdownLoop() && passes < 1000) ++passes;
    EXPECT_EQ(stat->GetSaveCursor(), 0u);
    EXPECT_EQ(stat->GetCounter(765379), 0);

    std::vector<std::string> missing = WaitLogged(
        {"CALL WriteLogStat ('69',NULL,'7','0','0','0','3','40','50','2',NULL);SELECT @result"}, "CALL WriteLogStat");
    EXPECT_TRUE(missing.empty()) << "the statistics row is not in the general log";

    // And it was stored.
    MYSQL* m = Admin();
    ASSERT_NE(m, nullptr);
    std::string q = "SELECT code, a, e, f, g, h, text IS NULL, data IS NULL FROM `" + db_->config().logDb +
                    "`.stat_log WHERE code = 69";
    ASSERT_EQ(mysql_query(m, q.c_str()), 0) << mysql_error(m);
    MYSQL_RES* res = mysql_store_result(m);
    ASSERT_NE(res, nullptr);
    std::vector<std::string> cells;
    if (MYSQL_ROW row = mysql_fetch_row(res))
        for (int i = 0; i < 8; ++i) cells.push_back(row[i]);
    EXPECT_EQ(mysql_num_rows(res), 1u);
    mysql_free_result(res);
    mysql_close(m);
    EXPECT_EQ(cells, (std::vector<std::string>{"69", "7", "3", "40", "50", "2", "1", "1"}));
    core.UnitDBProcs();
}

}  // namespace
