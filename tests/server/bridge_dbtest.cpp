// The bridge console against the real server binary in a test folder on the shared test database.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/ipcstream.h"
#include "platform/sharememory.h"
#include "platform/time.h"
#include "tests/server/ring_names.h"
#include "tests/server/server_process.h"
#include "tests/support/bridge_console.h"
#include "tests/support/db_support.h"

namespace orvtest {
namespace {

std::string BaseOf(const std::string& folder) { return folder.substr(folder.rfind('/') + 1); }

// A run folder inside dir whose ring keys name no segment.
std::string RunFolder(const TempDir& dir, RingKeyReservation& keys) {
    std::string path = dir.file(keys.Draw("bridge"));
    if (system(("mkdir -p '" + path + "'").c_str()) != 0) return "";
    return path;
}

// A world bootstrap that prints the world's status when the center prepares the shut-down.
const char* const kWorldStatusAtShutdown =
    "local prepare = SWorldPrepareShutdown\n"
    "SWorldPrepareShutdown = function() SPrintWorldStatus() SCommonWorldTestProc() SItemAdd() prepare() end\n";

// A run folder with everything but the start-up file, which goes to start.ini beside it.
bool Prepare(const TempDir& dir, const std::string& folder, const DbConfig& db) {
    std::string settings = folder + "/settings/chat";
    std::string scripts = folder + "/scripts/utility";
    return system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + folder + "/'").c_str()) == 0 &&
           system(("mkdir -p '" + settings + "' '" + scripts + "' '" + folder + "/settings/map' '" + folder +
                   "/settings/player' '" + folder + "/scripts/player' '" + folder + "/scripts/dialogue' '" + folder +
                   "/scripts/item' '" + folder + "/scripts/status' '" + folder + "/scripts/skill' '" + folder +
                   "/scripts/task' '" + folder + "/scripts/npc' '" + folder + "/scripts/map'")
                      .c_str()) == 0 &&
           WriteFile(folder + "/settings/map/loginscence.ini", "[login_scence_map]\r\n") &&
           WriteFile(folder + "/settings/player/playercfg.ini", "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n") &&
           WriteFile(folder + "/scripts/player/preload.lua", "PlayerEvent = PlayerEvent or {}\n") &&
           WriteFile(folder + "/scripts/dialogue/preload_s.lua", "DiagEnv = DiagEnv or {}\n") &&
           WriteFile(folder + "/scripts/item/preload.lua", "ItemEnv = ItemEnv or {}\n") &&
           WriteFile(folder + "/scripts/status/preload.lua", "StatusEnv = StatusEnv or {}\n") &&
           WriteFile(folder + "/scripts/status/preload_center.lua", "-- center league scripts\n") &&
           WriteFile(folder + "/scripts/skill/preload.lua", "SkillEnv = SkillEnv or {}\n") &&
           WriteFile(folder + "/scripts/task/preload_s.lua", "TaskEnv = TaskEnv or {}\n") &&
           WriteFile(folder + "/scripts/task/preload_center.lua", "TaskEnv = TaskEnv or {}\n") &&
           WriteFile(folder + "/scripts/npc/preload.lua", "NpcEnv = NpcEnv or {}\n") &&
           WriteFile(folder + "/scripts/map/preload.lua", "MapEvent = MapEvent or {}\n") &&
           WriteFile(dir.file("start.ini"), StartupIni(db.port, db.user, db.password, db.dataDb, 16, 8, 1)) &&
           WriteFile(folder + "/paklist.txt", PakList()) &&
           WriteFile(folder + "/settings/stringres.txt", "STRING\tAudioId\r\n0\t0\r\nServer\t0\r\n") &&
           WriteFile(folder + "/settings/chat/textfilter.txt", "Mode\tText\tCategory\r\n0\t0\t0\r\n") &&
           WriteFile(folder + "/scripts/c2srpc.lua", "C2SGate = C2SGate or {}\n") &&
           WriteFile(folder + "/scripts/utility/world.lua", kWorldStatusAtShutdown) &&
           WriteFile(folder + "/scripts/utility/center.lua", "function SWCallBack(w, a, b) end\n");
}

std::string Notice(int event, int level, const std::string& m1, const std::string& m2 = "",
                   const std::string& m3 = "") {
    return "<SvrMsg EvtID=\"" + std::to_string(event) + "\" Level=\"" + std::to_string(level) + "\"><Msg1>" + m1 +
           "</Msg1><Msg2>" + m2 + "</Msg2><Msg3>" + m3 + "</Msg3></SvrMsg>";
}

// The shared database, the ring keys reserved for the test and a run folder prepared for both.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(SharedDb(db, &why)) << why;
        folder = RunFolder(dir, keys);
        ASSERT_TRUE(Prepare(dir, folder, db));
    }
    DbConfig db;
    TempDir dir;
    RingKeyReservation keys;
    std::string folder;
};

TEST_F(Bridge, ConsoleDrivesTheServerFromStartToShutdown) {

    // A log notice sized so that its document is 2049 bytes: a full piece and a piece of one byte.
    std::string pre = "<SvrMsg EvtID=\"1105\" Level=\"1\"><Msg1>";
    std::string post = "</Msg1><Msg2></Msg2><Msg3></Msg3></SvrMsg>";
    size_t fill = 2049 - pre.size() - post.size();
    const std::string g = "local g = SGetGlobalService() ";
    BridgeConsole console;
    ASSERT_TRUE(console.Start(dir.path(),
                              {"-v", "-i", "-s", dir.file("start.ini"), "-r", "77", "-c",
                               "SGetGlobalService():GetSvrState()", "-c", "this is not lua", "-c",
                               g + "g:SendLog(5, string.rep('x', " + std::to_string(fill) + "), 1) g:GetPid()", "-c",
                               g + "g:CommonOP(\"local g = SGetGlobalService() g:AppendPrint('<a&b>') "
                                   "g:AppendPrint('') g:AppendPrint('second')\")",
                               "-c",
                               g + "g:CommonOP(\"local g = SGetGlobalService() g:AppendPrint(string.rep('y', 1020)) "
                                   "g:AppendPrint('z') g:AppendPrint('w')\")",
                               "-c", g + "g:EnableDBStat(1) g:GetVersion()"},
                              folder));
    ASSERT_TRUE(console.WaitReady()) << console.Err();
    keys.Release();
    ServerProcess server;
    ASSERT_TRUE(server.Start(folder, {}));

    // The first document is the attach notice with the server's pid.
    ASSERT_TRUE(console.Saw("notice: ", 30000)) << console.Err();
    std::string out = console.Out();
    size_t firstDoc = std::min(out.find("notice: "), out.find("reply "));
    EXPECT_EQ(out.substr(firstDoc, out.find('\n', firstDoc) - firstDoc),
              "notice: " + Notice(1004, 1, std::to_string(server.Pid())));

    // The configuration came over the bridge: the folder holds no start-up file, and start-up messages go to
    // the console instead of the log.
    ASSERT_TRUE(console.Saw("notice: " + Notice(1000, 1, ""), 30000)) << console.Out() << server.Log();
    ASSERT_TRUE(console.Saw("reply 82: ", 30000)) << console.Out() << console.Err();
    out = console.Out();
    EXPECT_NE(out.find("reply 77: <SvrMsg SId=\"0\" RetCode=\"0\"><P0>1</P0></SvrMsg>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("piece id=241 bytes=47 more=0 request=77\n"), std::string::npos) << out;
    EXPECT_NE(out.find("reply 78: <SvrMsg SId=\"0\" RetCode=\"1\"></SvrMsg>\n"), std::string::npos) << out;
    EXPECT_NE(out.find("piece id=241 bytes=2048 more=5 request=0\npiece id=241 bytes=1 more=0 request=0\n"
                       "notice: " + pre + std::string(fill, 'x') + post + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("reply 79: <SvrMsg SId=\"0\" RetCode=\"0\"><P0>" + std::to_string(server.Pid()) +
                       "</P0></SvrMsg>\n"),
              std::string::npos);
    // Every appended line reaches the reply, escaped; an empty text adds nothing.
    EXPECT_NE(out.find("reply 80: <SvrMsg SId=\"0\" RetCode=\"0\"><P0>&lt;a&amp;b&gt;\nsecond\n</P0></SvrMsg>\n"),
              std::string::npos)
        << out;
    // The buffer holds 1023 characters and the zero: the line that would not fit is dropped whole.
    EXPECT_NE(out.find("reply 81: <SvrMsg SId=\"0\" RetCode=\"0\"><P0>" + std::string(1020, 'y') +
                       "\nz\n</P0></SvrMsg>\n"),
              std::string::npos);
    EXPECT_NE(out.find("reply 82: <SvrMsg SId=\"0\" RetCode=\"0\"><P0>0</P0><P1>0</P1><P2>0</P2><P3>0</P3>"
                       "</SvrMsg>\n"),
              std::string::npos)
        << out;
    // With the statistics switched on, the call counts come every second from the center's logger.
    ASSERT_TRUE(console.Saw("notice: <SvrMsg EvtID=\"1101\" Level=\"1\"><Msg1> DBOp:\n", kReadyLineMs)) << console.Out();
    EXPECT_EQ(ReadFile(folder + "/svrstartup.log"), "");

    // The stop: a shut-down state at once, the ordered shut-down of the center and a final state.
    console.Write("SGetGlobalService():StopGame()\n");
    ASSERT_TRUE(console.Saw("reply 83: <SvrMsg SId=\"0\" RetCode=\"0\"></SvrMsg>\n", kReadyLineMs)) << console.Out();
    EXPECT_TRUE(console.Saw("notice: " + Notice(1014, 1, "0", "0") + "\n", kReadyLineMs));
    ASSERT_TRUE(WaitUntil([&] { return server.Stdout().find("Server shutdowning ...") != std::string::npos; }, 30000));
    // The world printed its status on its console and sent it to the center, whose print reaches the bridge.
    EXPECT_TRUE(console.Saw("<Msg1>WorldID:1\nPlayerNum:0\nStringRes:\n", kReadyLineMs)) << console.Out();
    EXPECT_TRUE(WaitUntil([&] { return server.Stdout().find("Print World Status End\n") != std::string::npos; },
                          kReadyLineMs));
    EXPECT_NE(server.Stdout().find("Print World Status Begin\n"), std::string::npos);
    server.Write("q\n");
    int status = -1;
    ASSERT_TRUE(server.WaitExit(30000, &status));
    EXPECT_EQ(status, 0);
    // The last start-up message also goes to the console; then it sees the server gone and ends.
    EXPECT_TRUE(console.Saw("notice: " + Notice(1101, 1, "Shutdown.ready") + "\n", kReadyLineMs)) << console.Out();
    int cstatus = -1;
    console.Write("");
    ASSERT_TRUE(console.WaitExit(kReadyLineMs, &cstatus)) << console.Err();
    EXPECT_EQ(cstatus, 0) << console.Err();
    out = console.Out();
    size_t stops = 0;
    for (size_t at = out.find("EvtID=\"1014\""); at != std::string::npos; at = out.find("EvtID=\"1014\"", at + 1))
        ++stops;
    EXPECT_GE(stops, 2u) << out;
    EXPECT_EQ(ReadFile(folder + "/svrstartup.log"), "");
    EXPECT_FALSE(RingKeyTaken(BaseOf(folder) + "_RD"));
}

TEST_F(Bridge, OperatorCommandsStopTheServerOnceAndRefuseASecondUpdate) {
    BridgeConsole console;
    // Texts that call no replying method are answered with an empty reply, so the console waits for none.
    ASSERT_TRUE(console.Start(dir.path(), {"-s", dir.file("start.ini"), "-t", "60", "-c",
                                           "SGetGlobalService():EnableDBStat(1)", "-c", "print('hi')", "-c",
                                           "SUpdate('StringRes', '', '', '', '') SUpdate('StringRes', '', '', '', '') SRemoteStopServer() "
                                           "SRemoteStopServer() SGetGlobalService():GetSvrState()"},
                              folder));
    ASSERT_TRUE(console.WaitReady()) << console.Err();
    keys.Release();
    ServerProcess server;
    ASSERT_TRUE(server.Start(folder, {}));
    int cstatus = -1;
    ASSERT_TRUE(console.WaitExit(30000, &cstatus)) << console.Out();
    EXPECT_EQ(cstatus, 0) << console.Err();
    EXPECT_EQ(console.Err().find("no reply"), std::string::npos) << console.Err();
    const std::string out0 = console.Out();
    EXPECT_NE(out0.find("reply 1: <SvrMsg SId=\"0\" RetCode=\"0\"></SvrMsg>\n"), std::string::npos) << out0;
    EXPECT_NE(out0.find("reply 2: <SvrMsg SId=\"0\" RetCode=\"0\"></SvrMsg>\n"), std::string::npos) << out0;
    // A text that replies itself gets no second, empty reply.
    EXPECT_NE(out0.find("reply 3: <SvrMsg SId=\"0\" RetCode=\"0\"><P0>1</P0></SvrMsg>\n"), std::string::npos) << out0;
    EXPECT_EQ(out0.find("reply 3: <SvrMsg SId=\"0\" RetCode=\"0\"></SvrMsg>"), std::string::npos) << out0;
    ASSERT_TRUE(WaitUntil([&] { return server.Stdout().find("Server shutdowning ...") != std::string::npos; }, 30000));
    std::string out = server.Stdout();
    EXPECT_NE(out.find("Update Cmd Begin\nUpdate Processing\nUpdate Cmd Begin\nUpdate Failed\nRemote Stop Cmd Begin\nRemote Stop Cmd End\n"
                       "Remote Stop Cmd Begin\nRemote Stop Cmd End\n"),
              std::string::npos)
        << out;
    server.Write("q\n");
    int status = -1;
    ASSERT_TRUE(server.WaitExit(30000, &status));
    EXPECT_EQ(status, 0);
    out = server.Stdout();
    EXPECT_EQ(out.find("Server shutdowning ..."), out.rfind("Server shutdowning ...")) << out;
}

// A hot update with two worlds: the string table is reloaded on the center and both worlds; a broken file
// fails the update, the old texts still answer everywhere, and the next update is accepted at once.
TEST_F(Bridge, HotUpdateReloadsTheStringTableOnEveryCoreAndKeepsItWhenTheNewFileIsBroken) {
    ASSERT_TRUE(WriteFile(dir.file("start.ini"), StartupIni(db.port, db.user, db.password, db.dataDb, 16, 8, 2)));
    // The worlds' commands report through the center, whose prints reach the console.
    ASSERT_TRUE(WriteFile(folder + "/scripts/utility/center.lua",
                          "function SWCallBack(w, a, b) print(a .. ' W' .. w .. '=' .. b) end\n"));
    BridgeConsole console;
    ASSERT_TRUE(console.Start(dir.path(), {"-i", "-s", dir.file("start.ini"), "-c", "SGetGlobalService():GetSvrState()"}, folder));
    ASSERT_TRUE(console.WaitReady()) << console.Err();
    keys.Release();
    ServerProcess server;
    ASSERT_TRUE(server.Start(folder, {}));
    ASSERT_TRUE(console.Saw("reply 1: <SvrMsg SId=\"0\" RetCode=\"0\"><P0>1</P0></SvrMsg>", 30000))
        << console.Out() << server.Stdout() << server.Log();
    ASSERT_TRUE(server.WaitReady());
    auto update = [&](const std::string& names, const std::string& tag) {
        console.Write("SUpdate(" + names + ", \"print('" + tag + " C='..SIdToString(1))\", \"SCallCenterCB('" + tag +
                      "', SIdToString(1))\")\n");
    };
    auto seen = [&](const std::string& what) {
        return WaitUntil([&] { return (server.Stdout() + console.Out()).find(what) != std::string::npos; }, 20000);
    };

    ASSERT_TRUE(WriteFile(folder + "/settings/stringres.txt", "STRING\tAudioId\r\n1\t0\r\nChanged\t0\r\n"));
    update("'StringRes', '', ''", "one");
    ASSERT_TRUE(console.Saw("UpdateResult[StringRes State 4 ]", 20000)) << console.Out() << server.Stdout();
    for (const char* line : {"one C=Changed", "one W1=Changed", "one W2=Changed"}) {
        EXPECT_TRUE(seen(line)) << line << "\n" << console.Out() << server.Stdout();
    }

    // One line only: the table does not load; nothing switches.
    ASSERT_TRUE(WriteFile(folder + "/settings/stringres.txt", "STRING\tAudioId\r\n"));
    update("'StringRes', '', ''", "two");
    ASSERT_TRUE(console.Saw("UpdateResult[StringRes State 3 ]", 20000)) << console.Out() << server.Stdout();
    EXPECT_EQ((server.Stdout() + console.Out()).find("two "), std::string::npos);
    // Accepted right after; with no table named it only runs the commands, on the old texts.
    update("'', '', ''", "three");
    ASSERT_TRUE(console.Saw("UpdateResult[]", 20000)) << console.Out() << server.Stdout();
    for (const char* line : {"three C=Changed", "three W1=Changed", "three W2=Changed"}) {
        EXPECT_TRUE(seen(line)) << line << "\n" << console.Out() << server.Stdout();
    }
    EXPECT_EQ((server.Stdout() + console.Out()).find("Update Failed"), std::string::npos);

    // The player and login-scene tables are read through every core's list: their update ends and the next
    // one is accepted.
    update("'PlayerCfg', 'LoginScence', ''", "four");
    ASSERT_TRUE(console.Saw("UpdateResult[PlayerCfg State 4 LoginScence State 4 ]", 20000))
        << console.Out() << server.Stdout();
    update("'', '', ''", "five");
    for (const char* line : {"four W1=Changed", "four W2=Changed", "five C=Changed", "five W1=Changed", "five W2=Changed"}) {
        EXPECT_TRUE(seen(line)) << line << "\n" << console.Out() << server.Stdout();
    }

    console.Write("SRemoteStopServer()\n");
    ASSERT_TRUE(WaitUntil([&] { return server.Stdout().find("Server shutdowning ...") != std::string::npos; }, 30000));
    server.Write("q\n");
    int status = -1;
    ASSERT_TRUE(server.WaitExit(30000, &status));
    EXPECT_EQ(status, 0);
}

TEST_F(Bridge, SegmentsOpenToOthersAreRefused) {
    ASSERT_TRUE(WriteFile(folder + "/svrstartup.ini", ReadFile(dir.file("start.ini"))));
    // Well-formed rings under the right names, but the group may read them; removed however the test ends.
    struct Segments {
        i32 ids[2] = {-1, -1};
        void* maps[2] = {nullptr, nullptr};
        ~Segments() {
            for (int i = 0; i < 2; ++i) {
                SShmUnmap(maps[i]);
                SShmClose(ids[i]);
            }
        }
    } seg;
    const u32 size = 1 << 20;
    SIPCBuffer* rings[2];
    const char* suffixes[2] = {"_RD", "_WR"};
    for (int i = 0; i < 2; ++i) {
        seg.ids[i] = shmget(SShmKey((BaseOf(folder) + suffixes[i]).c_str()), size, IPC_CREAT | IPC_EXCL | 0640);
        ASSERT_GE(seg.ids[i], 0);
        seg.maps[i] = SShmMap(seg.ids[i]);
        rings[i] = SInitIPCBuffer(seg.maps[i], size, 65536);
        ASSERT_NE(rings[i], nullptr);
    }
    keys.Release();
    ServerProcess server;
    ASSERT_TRUE(server.Start(folder, {}));
    bool ready = server.WaitReady();
    EXPECT_TRUE(ready) << server.Log();
    EXPECT_NE(server.Log().find(" -> Bridge failed\n"), std::string::npos) << server.Log();
    EXPECT_EQ(rings[0]->GetDataSize(), 0u);  // no attach notice
    shmid_ds ds;
    ASSERT_EQ(shmctl(seg.ids[0], IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_nattch, 1u);  // only this test
    server.Write("q\n");
    EXPECT_TRUE(server.WaitExit(30000));
}

}  // namespace
}  // namespace orvtest
