// The core's connections and its logger against the shared database instance.
#include "core/server_core.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/global_services.h"
#include "core/svr_startup_cfg.h"
#include "db/db_procedure.h"
#include "db/db_service.h"
#include "platform/thread.h"
#include "tests/support/center_call_header.h"
#include "tests/support/db_support.h"

namespace {

// A core that records what its base class hands to the virtual methods. CoreProc is empty because
// no runner is started: the tests call the core's methods from their own thread and read the two
// vectors afterwards.
class DbCore final : public SServerCore {
public:
    explicit DbCore(SRUNNER_CORE_TYPE type) : SServerCore(type) {}
    void CoreProc(const std::atomic<u32>*) override {}
    std::vector<std::string> contexts;
    std::vector<std::string> toCenter;

protected:
    // A stand-in of the world's way to the center: the header is the type byte, the name's length and name.
    i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) override {
        return orvtest::PackCenterCallHeader(buf, size, name);
    }
    // The length is passed on explicitly because a message holds zero bytes, which would cut a
    // plain C string short. Returning 1 reports the send as done.
    i32 LogerSendToCenter(const void* msg, u32 len) override {
        toCenter.emplace_back(static_cast<const char*>(msg), len);
        return 1;
    }
    // GetParam returns the context bytes that were given to End and sets n to their count. They
    // are copied with that count, so the record outlives the result and keeps zero bytes.
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        const u8* p = r->GetParam(n);
        contexts.emplace_back(reinterpret_cast<const char*>(p), n);
    }
};

class ServerCoreDb : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with
    // an unfilled db.
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
    }
    // Builds one connection section in the form the configuration parser reads. The caller picks
    // the section name and database, so the data and log sections differ only in those.
    std::string DbSection(const char* section, const std::string& name, const std::string& port) {
        return std::string("[") + section + "]\r\nHostName=" + db.host + "\r\nUser=" + db.user + "\r\nPwd=" +
               db.password + "\r\nDBName=" + name + "\r\nPort=" + port + "\r\n";
    }
    // The configuration object is given back through Release, not through delete, so the smart
    // pointer needs its own deleter.
    struct SCfgRelease {
        void operator()(SIniConfigHelper* c) const { c->Release(); }
    };
    // Parses the text from memory, so no file is needed. A parse failure is recorded but does not
    // stop the test, and the caller still gets the object.
    std::unique_ptr<SIniConfigHelper, SCfgRelease> Cfg(const std::string& text) {
        std::unique_ptr<SIniConfigHelper, SCfgRelease> cfg(
            static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create()));
        EXPECT_EQ(cfg->ReloadMem(text.c_str(), nullptr), 1u);
        return cfg;
    }
    // Runs a query on the log database with the client library; the first row's cells.
    std::vector<std::string> QueryLog(const std::string& sql) {
        // The query uses a connection of its own, so it sees what the server has stored and not
        // the state of the connection under test. An error adds a test failure and returns an
        // empty list; a query without rows returns an empty list too.
        std::vector<std::string> cells;
        MYSQL* m = mysql_init(nullptr);
        // A failed connect does not free the handle from mysql_init, so this path closes it as
        // well.
        if (!mysql_real_connect(m, db.host.c_str(), db.user.c_str(), db.password.c_str(), db.logDb.c_str(), db.port,
                                nullptr, 0)) {
            ADD_FAILURE() << mysql_error(m);
            mysql_close(m);
            return cells;
        }
        if (mysql_query(m, sql.c_str()) == 0) {
            if (MYSQL_RES* res = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(res)) {
                    // The client library gives a null pointer for an SQL NULL. The marker text
                    // keeps it apart from an empty string and avoids building a string from null.
                    for (unsigned i = 0; i < mysql_num_fields(res); ++i) cells.push_back(row[i] ? row[i] : "<null>");
                }
                mysql_free_result(res);
            }
        } else {
            ADD_FAILURE() << mysql_error(m);
        }
        mysql_close(m);
        return cells;
    }
    orvtest::DbConfig db;
};

// The second argument of InitDBProcs is 0 here, so the configured count of three children is
// ignored and only index -1, the core's own pair, is filled.
TEST_F(ServerCoreDb, GameServerOpensItsOwnPairAndCollectsResults) {
    DbCore core(SRCT_WORLD);
    // The free functions such as SGetProcedure find their core through the calling thread. The
    // scope makes this thread count as the core's runner; without it they would return null.
    SCurRunnerCoreScope scope(&core, 2);
    std::string port = std::to_string(db.port);
    auto cfg = Cfg(DbSection("Db", db.dataDb, port) + DbSection("LogDb", db.logDb, port) +
                   "[Cross]\r\nWarHostGameSvrCnt=3\r\n");
    ASSERT_EQ(core.InitDBProcs(cfg.get(), 0), 1);
    ASSERT_NE(SGetProcedure(-1), nullptr);
    ASSERT_NE(SGetLogProcedure(-1), nullptr);
    EXPECT_NE(SGetProcedure(-1), SGetLogProcedure(-1));
    EXPECT_EQ(GetProcInterface(-1), SGetProcedure(-1));
    EXPECT_EQ(SGetProcedure(0), nullptr);  // a game server keeps no child pairs
    EXPECT_EQ(core.GetChildCount(), 0);

    // A call is built in a fixed order: Begin names the procedure, End closes the arguments and
    // attaches the context, and CallProcedure hands it over. The three context bytes are what
    // ProcessDbRet later receives.
    IProcArgs* args = SGetProcedure(-1)->GetArgsInterface();
    const u8 ctx[] = {7, 1, 2};
    ASSERT_EQ(args->Begin("orvtest_one"), 1);
    ASSERT_EQ(args->End(ctx, sizeof(ctx)), 1);
    ASSERT_EQ(SGetProcedure(-1)->CallProcedure(), 1);
    // The result arrives some time after the call, so the core is polled once a millisecond, for
    // about ten seconds at most. The size check after the loop turns a time-out into a failure.
    for (i32 i = 0; i < 10000 && core.contexts.empty(); ++i) {
        core.ProcessDBResults();
        SThreadSleep(1);
    }
    ASSERT_EQ(core.contexts.size(), 1u);
    EXPECT_EQ(core.contexts[0], std::string("\x07\x01\x02", 3));
    core.UnitDBProcs();
    EXPECT_EQ(SGetProcedure(-1), nullptr);
    EXPECT_EQ(SGetLogProcedure(-1), nullptr);
}

// With the second argument set to 1, the core also opens a pair for each child, read from the
// sections GNode0 to GNode2. Valid child indexes are therefore 0 to 2, and 3 is out of range in
// both branches.
TEST_F(ServerCoreDb, CrossServerOpensOnePairPerChild) {
    DbCore core(SRCT_CENTER);
    SCurRunnerCoreScope scope(&core, 0);
    std::string port = std::to_string(db.port);
    std::string text = DbSection("Db", db.dataDb, port) + DbSection("LogDb", db.logDb, port) +
                       "[Cross]\r\nWarHostGameSvrCnt=3\r\n";
    // Child nodes are reached on the default port, so only a server on 3306 would do; the children here
    // name the shared instance by its host and fail, which shows the child step runs and reports.
    for (i32 i = 0; i < 3; ++i) {
        text += "[GNode" + std::to_string(i) + "]\r\nDBHost=" + db.host + "\r\nDBUser=" + db.user +
                "\r\nDBPwd=" + db.password + "\r\nDBName=" + db.dataDb + "\r\nLOGDBHost=" + db.host +
                "\r\nLOGDBUser=" + db.user + "\r\nLOGDBPwd=" + db.password + "\r\nLOGDBName=" + db.logDb + "\r\n";
    }
    auto cfg = Cfg(text);
    if (db.port == 3306) {
        ASSERT_EQ(core.InitDBProcs(cfg.get(), 1), 1);
        EXPECT_EQ(core.GetChildCount(), 3);
        EXPECT_NE(SGetProcedure(2), nullptr);
        EXPECT_EQ(SGetProcedure(3), nullptr);
    } else {
        // A failing child makes the whole call return 0, but nothing is rolled back: the array and
        // the core's own pair remain. The caller must run UnitDBProcs after a failure too.
        EXPECT_EQ(core.InitDBProcs(cfg.get(), 1), 0);
        EXPECT_EQ(core.GetChildCount(), 3);      // the pair array exists
        EXPECT_EQ(SGetProcedure(0), nullptr);    // the first child failed
        EXPECT_NE(SGetProcedure(-1), nullptr);   // the own connections stay until UnitDBProcs
        EXPECT_EQ(SGetProcedure(3), nullptr);
    }
    core.UnitDBProcs();
    EXPECT_EQ(core.GetChildCount(), 0);
}

// The data section is good and the log section points at port 1, where no database is expected to
// answer. This reaches the state where the first connection is open and the second is not.
TEST_F(ServerCoreDb, LogDatabaseFailureNamesTheCore) {
    DbCore core(SRCT_WORLD);
    // The name given to the script state is the one the failure message carries, so it is set
    // before InitDBProcs runs.
    IScriptEnv* env = SCreateScriptEnv("World2", 1);
    core.SetScriptEnv(env);
    SCurRunnerCoreScope scope(&core, 2);
    std::string port = std::to_string(db.port);
    auto cfg = Cfg(DbSection("Db", db.dataDb, port) + "[LogDb]\r\nHostName=127.0.0.1\r\nUser=u\r\nPwd=p\r\nDBName=x\r\nPort=1\r\n");
    EXPECT_EQ(core.InitDBProcs(cfg.get(), 0), 0);
    EXPECT_NE(core.GetProcedure(-1), nullptr);  // the data connection stays
    EXPECT_EQ(core.GetLogProcedure(-1), nullptr);
    ASSERT_EQ(core.toCenter.size(), 1u);
    const std::string& m = core.toCenter[0];
    // The 13 bytes are the type 1, the length 10, the ten characters of the name and a closing
    // zero. The explicit count keeps that zero in the compared string.
    EXPECT_EQ(m.substr(0, 13), std::string("\x01\x0aGM:SendLog\0", 13));
    EXPECT_NE(m.find("World2 LogDB Init failed "), std::string::npos);
    EXPECT_EQ(m.find("World2 LogDB Init failed 0\n"), std::string::npos);  // the error number is the client's
    core.UnitDBProcs();
}

TEST_F(ServerCoreDb, CommonLogWritesTheRowOnTheOwnLogDatabase) {
    DbCore core(SRCT_CENTER);
    SCurRunnerCoreScope scope(&core, 0);
    std::string port = std::to_string(db.port);
    auto cfg = Cfg(DbSection("Db", db.dataDb, port) + DbSection("LogDb", db.logDb, port));
    ASSERT_EQ(core.InitDBProcs(cfg.get(), 0), 1);
    ILogicLoger* loger = SGetLoger();
    ASSERT_NE(loger, nullptr);
    // The counter belongs to the whole process and other tests may have raised it, so the check
    // further down compares against this start value.
    i32 before = SGetGlobalService()->GetProcCount(kProcIdWriteLog);

    // All texts null, with a child's database index: NULL in columns 2 to 5, row on the own log database.
    ASSERT_NE(loger->CommonLog(42, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 5), 0);
    u32 n = 0;
    // The record is read before the second CommonLog, so it can only belong to the first call.
    // PendingRecord sets n to the whole length, and the statement text begins at byte 264.
    auto* proc = static_cast<SProcedure*>(core.GetLogProcedure(-1));
    const u8* rec = proc->PendingRecord(n);
    ASSERT_NE(rec, nullptr);
    // A null text becomes a bare NULL while the numbers are quoted, so a missing value stays
    // distinct from the string 'NULL'. The database index 5 does not show up in the statement.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec) + 264, n - 264),
              "CALL WriteLog ('42',NULL,NULL,NULL,NULL,'0','0','0');SELECT @result");
    EXPECT_EQ(rec[0], 1);  // context length 1
    EXPECT_EQ(rec[8], 0);  // holding 0

    SLUUID id("00000000-1111-2222-3333-444444444444");
    // The values probe widths and escaping: -9000000000 needs 64 bits, 4000000000 fits 32 bits
    // only when unsigned, and both kinds of quote must reach the table unchanged.
    ASSERT_NE(loger->CommonLog(43, &id, nullptr, nullptr, -9000000000LL, -7, "it's \"quoted\"", 4000000000u, -1), 0);
    EXPECT_EQ(SGetGlobalService()->GetProcCount(kProcIdWriteLog), before + 2);

    // Nobody reads log results on a running core; here the test does, to find the row.
    IProcResult* r = nullptr;
    // Results come back in call order; other tests write rows beside ours, so each row is found by its own id.
    i32 id1 = 0, id2 = 0;
    // The first result fills id1 and the second id2. The loop sleeps only when nothing is ready;
    // if it runs out, an id stays 0 and the checks below fail.
    for (i32 got = 0, i = 0; got < 2 && i < 10000; ++i) {
        if ((r = proc->GetResult())) {
            (got++ == 0 ? id1 : id2) = r->GetRetCode();
        } else {
            SThreadSleep(1);
        }
    }
    ASSERT_GT(id1, 0);
    ASSERT_GT(id2, 0);
    std::vector<std::string> row = QueryLog(
        "SELECT event, first_id, second_id, third_id, text, number, value, extra FROM game_log WHERE id = " +
        std::to_string(id2));
    EXPECT_EQ(row, std::vector<std::string>({"43", "00000000-1111-2222-3333-444444444444", "<null>", "<null>",
                                             "it's \"quoted\"", "-9000000000", "-7", "4000000000"}));
    row = QueryLog("SELECT event, first_id, second_id, third_id, text FROM game_log WHERE id = " +
                   std::to_string(id1));
    EXPECT_EQ(row, std::vector<std::string>({"42", "<null>", "<null>", "<null>", "<null>"}));
    core.UnitDBProcs();
}

// Calls the procedure through the database service directly, without a core. One push of each
// argument kind is stored and read back.
TEST_F(ServerCoreDb, WriteLogStatKeepsEveryColumn) {
    SMySQLService svc;
    IProcedure* p = svc.AllocateProcedure(db.host.c_str(), db.user.c_str(), db.password.c_str(), db.logDb.c_str(),
                                          db.port, 512000, 20, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    const char blob[] = {1, 0, 2};
    ASSERT_EQ(a->Begin("WriteLogStat"), 1);
    // Arguments are matched to the procedure's parameters by position, so the pushes must keep the
    // order of the columns selected below. The LL suffix picks the 64-bit overload.
    a->Push(9);
    a->Push(SNull{});
    a->Push(1), a->Push(-2), a->Push(3), a->Push(4);
    a->Push(5LL), a->Push(-6000000000LL), a->Push(7LL), a->Push(8LL);
    // The blob has a zero in the middle, so it travels as pointer and length. HEX shows it as
    // 010002, which proves that nothing was cut at the zero.
    a->Push(SBinary{blob, 3});
    a->End(nullptr, 0);
    ASSERT_EQ(p->CallProcedure(), 1);
    IProcResult* r = nullptr;
    // The assignment inside the condition ends the loop as soon as a result exists, and r keeps it
    // for the checks.
    for (i32 i = 0; i < 10000 && !(r = p->GetResult()); ++i) SThreadSleep(1);
    ASSERT_NE(r, nullptr);
    // The return code is used as the row's id below, so the call must first be known to have run
    // without an error.
    ASSERT_EQ(r->GetExeCode(), 0);
    std::vector<std::string> row = QueryLog(
        "SELECT code, text, a, b, c, d, e, f, g, h, HEX(data) FROM stat_log WHERE id = " +
        std::to_string(r->GetRetCode()));
    EXPECT_EQ(row, std::vector<std::string>({"9", "<null>", "1", "-2", "3", "4", "5", "-6000000000", "7", "8",
                                             "010002"}));
    svc.Close();
}

}  // namespace
