// The server's start on the sample run folder against databases whose default character set is not binary:
// role names of the game's double-byte code page would not survive there, so the start fails with the reason.
// A start that succeeds runs the database's start-up procedure once, from the center.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/server/server_process.h"
#include "tests/tools/sample_run.h"

namespace orvtest {
namespace {

TEST(SampleStart, DatabasesOfAnotherCharacterSetFailTheStartWithTheReason) {
    TempDir dir;
    const std::string run = dir.file("charset");
    ASSERT_TRUE(PrepareSampleRun(run, ORV_BINARY_DIR));
    SampleDb db;
    ASSERT_TRUE(db.Start(run));
    // As a database made with the server's default character set and then given sql/ would be, before sql/
    // set its own.
    const DbConfig& c = db.config;
    const CommandRun alter = RunCommand("mariadb --no-defaults --protocol=tcp -h 127.0.0.1 -P " + std::to_string(c.port) +
                                        " -u '" + c.user + "' -p'" + c.password + "' -e 'ALTER DATABASE `" + c.dataDb +
                                        "` CHARACTER SET utf8mb4' 2>&1");
    ASSERT_EQ(alter.status, 0) << alter.out;
    ASSERT_TRUE(WriteFile(run + "/svrstartup.ini", SampleStartupFile(c, FreeLoopbackPort())));
    ServerProcess server;
    ASSERT_TRUE(server.Start(run, {}));
    int status = -1;
    ASSERT_TRUE(server.WaitExit(120000, &status)) << server.Stdout();
    EXPECT_EQ(status, 1);
    const std::string reason = "Db character set is utf8mb4 on database " + c.dataDb + ": the server needs binary";
    EXPECT_NE((server.Stdout() + server.Stderr()).find(reason), std::string::npos) << server.Stdout() << server.Stderr();
    EXPECT_NE(server.Log().find(reason), std::string::npos) << server.Log();
    EXPECT_EQ(server.Stdout().find("Server Start ready"), std::string::npos);
}

// A query as the instance's administrator over its private socket; the client's output.
CommandRun Admin(const DbConfig& c, const std::string& query) {
    const passwd* pw = getpwuid(geteuid());
    return RunCommand("mariadb --no-defaults -N -B --protocol=socket --socket='" + c.socket + "' -u '" +
                      (pw ? pw->pw_name : "root") + "' -e \"" + query + "\" 2>&1");
}

TEST(SampleStart, TheCenterCallsTheDatabasesStartUpProcedureOnce) {
    TempDir dir;
    const std::string run = dir.file("initdata");
    ASSERT_TRUE(PrepareSampleRun(run, ORV_BINARY_DIR));
    SampleDb db;
    ASSERT_TRUE(db.Start(run));
    const CommandRun on = Admin(db.config, "SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1");
    ASSERT_EQ(on.status, 0) << on.out;
    ASSERT_TRUE(WriteFile(run + "/svrstartup.ini", SampleStartupFile(db.config, FreeLoopbackPort())));
    ServerProcess server;
    ASSERT_TRUE(server.Start(run, {}));
    ASSERT_TRUE(server.WaitReady()) << server.Log() << server.Stderr();
    CommandRun calls;
    // The call is queued at the center's start; its connection may still be sending it.
    WaitUntil([&] {
        calls = Admin(db.config, "SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log "
                                 "WHERE argument LIKE 'CALL InitData%'");
        return !calls.out.empty();
    }, 10000);
    EXPECT_EQ(calls.out, "CALL InitData ();SELECT @result\n");
    server.Write("q\n");
    int status = -1;
    EXPECT_TRUE(server.WaitExit(60000, &status));
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orvtest
