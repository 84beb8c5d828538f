// The start-up chain in-process on the shared test database: the process-wide values and pools it sets up,
// and the shut-down that clears them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/center_shrdata.h"
#include "core/runner_mgr.h"
#include "core/server_interface_imp.h"
#include "tests/support/db_support.h"

namespace {

// Puts a carriage return before each newline, so "a\n" becomes "a\r\n". Input must use bare
// newlines: a "\r\n" already there would come out as "\r\r\n".
std::string CrLf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Runs one whole cycle on the test's own thread: write the configuration, start, compare the
// process-wide getters with what was written, shut down, and check that the same getters are empty
// again.
TEST(ServerChain, StartupSetsValuesAndPoolsAndShutdownClearsThem) {
    orvtest::DbConfig db;
    std::string why;
    ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
    orvtest::TempDir dir;
    // Each value here comes back through a getter below: SvrType=-3 reads as 0, MaxCon=1000 gives
    // 1000 players, and a WarSvrId of 3 makes SIsCrossSvrEnabled return 1.
    std::string ini = "[Basesetting]\nSvrType=-3\nSvrId=17\nWorldNum=1\n[Net]\nMaxCon=1000\nMaxQueue=500\n"
                      "[Db]\nHostName=127.0.0.1\nUser=" + db.user + "\nPwd=" + db.password + "\nDBName=" +
                      db.dataDb + "\nPort=" + std::to_string(db.port) + "\n[Cross]\nWarSvrId=3\n";
    ASSERT_TRUE(orvtest::WriteFile(dir.file("svrstartup.ini"), CrLf(ini)));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("paklist.txt"), "[PakDir]\n./pak\n[Paks]\n\n"));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("version.ini"), CrLf("[Version]\nMajorVersion=2\nBuildVersion=9\n")));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Startup takes no path, so the working directory leads it to the three files. The relative
    // log name used below depends on this too.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    IServerInterface* server = SCreateServerInterface();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->IsRunning(), 0);
    ASSERT_EQ(server->Startup(), 1) << orvtest::ReadFile("svrstartup.log");
    EXPECT_EQ(server->IsRunning(), 1);
    EXPECT_EQ(SGetSvrType(), 0u);
    EXPECT_EQ(SGetSvrId(), 17);
    EXPECT_EQ(SIsCrossSvrEnabled(), 1u);
    EXPECT_EQ(SGetMaxPlayerNum(), 1000u);
    EXPECT_EQ(SGetWorldNum(), 1);
    SVERSION v{};
    SGetCurVersion(v);
    EXPECT_EQ(v.major, 2u);
    // version.ini has no minor entry, so the field is expected to be 0.
    EXPECT_EQ(v.minor, 0u);
    EXPECT_EQ(v.build, 9u);
    EXPECT_EQ(g_Players.blocks, 1000);
    EXPECT_EQ(g_Maps.blocks, 2000);
    EXPECT_EQ(g_Items.blocks, 534000);
    EXPECT_EQ(g_Objs.blocks, 4000);
    EXPECT_EQ(g_Missles.blocks, 4000);
    EXPECT_GE(g_Items.alloc.AllocIdx(), 0);
    // The shared block holds its start values before any runner reads it.
    EXPECT_EQ(SGetCenterComShrData(SCSD_TRADE_ON), 1);
    EXPECT_EQ(SGetCenterComShrData(SCSD_AUC_ON), 0);
    EXPECT_EQ(SGetCenterComShrData(SCSD_CHANNEL_MAP_PLAYERS), 50);
    EXPECT_NE(SGetCenterComShrData(SCSD_OPEN_TIME), 0);
    ASSERT_NE(GetGlobalServerStartupCfg(), nullptr);
    // WorldNum=1 leaves world 1 as the last one with a geometry set; index 2 gives null.
    EXPECT_NE(SGetGeometrySetOf(1), nullptr);
    EXPECT_EQ(SGetGeometrySetOf(2), nullptr);
    EXPECT_EQ(SGetGeometrySet(), nullptr);  // the main thread is no world
    ASSERT_NE(SGetRunnerMgr(), nullptr);
    EXPECT_EQ(SGetRunnerMgr()->GetRunner(0)->IsRunning(), 1u);

    server->Shutdown();
    EXPECT_EQ(server->IsRunning(), 0);
    EXPECT_EQ(SGetRunnerMgr(), nullptr);
    EXPECT_EQ(GetGlobalServerStartupCfg(), nullptr);
    EXPECT_EQ(g_Items.blocks, 0);
    server->Release();
    // The last 15 characters are "Shutdown.ready" and its newline, so this must be the final line.
    // The read comes before the return to the old directory because the name is relative.
    std::string log = orvtest::ReadFile("svrstartup.log");
    EXPECT_EQ(log.substr(log.size() - 15), "Shutdown.ready\n");
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
