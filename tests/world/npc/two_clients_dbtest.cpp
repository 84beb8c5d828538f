// Two game clients on the first sample map, through the real login and the test client against the server
// binary on the test database with the sample run folder as make run prepares it: one client turns, runs,
// steps and jumps its avatar, and the other sees each move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/server_process.h"
#include "tests/support/db_support.h"
#include "tests/tools/sample_run.h"
#include "tools/testclient/login_client.h"
#include "tools/testclient/role_client.h"
#include "tools/testclient/testclient.h"

namespace orvtest {
namespace {

u32 IdOf(const std::vector<u8>& m) {
    u32 id = 0;
    if (m.size() >= 5) std::memcpy(&id, &m[1], 4);
    return id;
}

class TwoClients : public ::testing::Test {
protected:
    void SetUp() override {
        signal(SIGPIPE, SIG_IGN);
        std::string why;
        ASSERT_TRUE(SharedDb(db, &why)) << why;
        ASSERT_TRUE(PrepareSampleRun(dir.path(), ORV_BINARY_DIR));
        port = FreeLoopbackPort();
        std::ostringstream ini;
        ini << "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=1\n"
            << "[Net]\nMaxCon=32\nPort=" << port << "\nThreadNum=1\nSendBuff=262144\nRecvBuff=65536\nMaxQueue=8\n"
            << "[Db]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.dataDb
            << "\nPort=" << db.port << "\n"
            << "[LogDb]\nHostName=127.0.0.1\nUser=" << db.user << "\nPwd=" << db.password << "\nDBName=" << db.logDb
            << "\nPort=" << db.port << "\n"
            << "[Payment]\nOn=0\nLocalAccounts=1\n[Launguage]\nCharacterSet=GBK\n[Cross]\nWarSvrId=0\n";
        ASSERT_TRUE(WriteFile(dir.file("svrstartup.ini"), CrLf(ini.str())));
        ASSERT_TRUE(server.Start(dir.path(), {}));
        ASSERT_TRUE(server.WaitReady())
            << server.Log() << server.Stderr();
    }
    void TearDown() override {
        server.Write("q\n");
        server.WaitExit(30000);
    }

    // Logs in a fresh account and creates its role; the connection, or -1 when it does not reach the world.
    i32 Enter(const std::string& name) {
        const u32 conn = client.Count();
        if (client.Connect("127.0.0.1", static_cast<u16>(port), 1, 5000) != 1) return -1;
        SLoginSpec spec;
        spec.account = name;
        spec.password = "pw";
        driver.Start(conn, spec);
        if (!driver.RunUntilDone(30000) || !driver.State(conn).haveList) return -1;
        driver.SendBody(conn, SBuildCreateRoleRequest(1, 0, 1, 2, 3, name));
        // Once told to load the map (message 11) the client reports it loaded through the sample's client gate;
        // until then the avatar may not move.
        if (Wait(conn, [](const std::vector<u8>& m) { return m.size() == 278 && m[0] == 11; }) < 0) return -1;
        std::vector<u8> ready(33, 0);
        std::memcpy(&ready[1], "MapReady", 8);
        driver.SendBody(conn, ready);
        return static_cast<i32>(conn);
    }
    // Polls until a message of conn from its from-th on matches; its position, or -1 after limitMs.
    i32 Wait(u32 conn, const std::function<bool(const std::vector<u8>&)>& match, size_t from = 0, u32 limitMs = 30000) {
        for (u32 waited = 0;; waited += 10) {
            const std::vector<SLoginMsg>& ms = driver.State(conn).messages;
            for (size_t i = from; i < ms.size(); ++i)
                if (match(ms[i].bytes)) return static_cast<i32>(i);
            if (waited >= limitMs || !client.IsOpen(conn)) return -1;
            driver.Poll(10);
        }
    }
    size_t Count(u32 conn) const { return driver.State(conn).messages.size(); }
    // The ids and sizes of what conn received, for failure messages.
    std::string Seen(u32 conn) const {
        std::string out;
        for (const SLoginMsg& m : driver.State(conn).messages)
            if (!m.bytes.empty()) out += std::to_string(m.bytes[0]) + ":" + std::to_string(m.bytes.size()) + " ";
        return out;
    }

    DbConfig db;
    TempDir dir;
    ServerProcess server;
    unsigned port = 0;
    STestClient client;
    SLoginDriver driver{client};
};

TEST_F(TwoClients, OneClientTurnsRunsStepsAndJumpsItsAvatarAndTheOtherSeesIt) {
    const std::string tail = std::to_string(getpid() % 100000) + "x" + std::to_string(time(nullptr) % 1000);
    // B is on the map first, so that A's avatar comes into its view as A enters.
    const i32 b = Enter("mb" + tail);
    ASSERT_GE(b, 0) << server.RunningLog();
    const i32 a = Enter("ma" + tail);
    ASSERT_GE(a, 0) << server.RunningLog();
    // A's avatar: the base of its own actor (names at its end) comes to its own client.
    const i32 base = Wait(static_cast<u32>(a), [](const std::vector<u8>& m) { return m.size() >= 78 && m[0] == 0x19; });
    ASSERT_GE(base, 0) << Seen(static_cast<u32>(a)) << server.RunningLog();
    const u32 avatar = IdOf(driver.State(static_cast<u32>(a)).messages[static_cast<size_t>(base)].bytes);
    const u32 ca = static_cast<u32>(a), cb = static_cast<u32>(b);
    // B sees A's avatar where both entered.
    auto about = [&](u8 id, size_t size) {
        return [=](const std::vector<u8>& m) { return m.size() == size && m[0] == id && IdOf(m) == avatar; };
    };
    const i32 seen = Wait(cb, about(0x1A, 36));
    ASSERT_GE(seen, 0) << Seen(cb) << server.RunningLog();
    const std::vector<u8> pos = driver.State(cb).messages[static_cast<size_t>(seen)].bytes;
    const i32 x = pos[5] | (pos[6] << 8) | ((pos[7] & 1) << 16);
    const i32 y = (pos[7] >> 1) | (pos[8] << 7) | ((pos[9] & 3) << 15);
    const i32 z = pos[11] | (pos[12] << 8);

    // A turns a quarter: B is told the new direction.
    size_t from = Count(cb);
    driver.SendBody(ca, {4, 0x00, 0x40, 0, 0});
    EXPECT_GE(Wait(cb,
                   [&](const std::vector<u8>& m) {
                       return m.size() >= 7 && (m[0] == 0x49 || m[0] == 0x4A || m[0] == 0x4B) && IdOf(m) == avatar &&
                              (m[5] | (m[6] << 8)) == 0x4000;
                   },
                   from),
              0)
        << Seen(cb) << server.RunningLog();

    // A monster's hit may keep the avatar busy for a moment, and a run ends with its stop animation, so each
    // command is sent again until B sees it.
    auto until = [&](const std::vector<u8>& cmd, const std::function<bool(const std::vector<u8>&)>& match) {
        const size_t after = Count(cb);
        for (int tries = 0; tries < 40; ++tries) {
            driver.SendBody(ca, cmd);
            const i32 at = Wait(cb, match, after, 250);
            if (at >= 0) return at;
        }
        return -1;
    };
    // A runs 600 units east: B sees A run there.
    std::vector<u8> cmd(12, 0);
    cmd[0] = 10;
    const i32 tx = x + 600, ty = y;
    std::memcpy(&cmd[3], &tx, 4);
    std::memcpy(&cmd[7], &ty, 4);
    const i32 ran = until(cmd, [&](const std::vector<u8>& m) {
        return ((m.size() == 12 && m[0] == 0x2B) || (m.size() == 13 && m[0] == 0x2C)) && IdOf(m) == avatar;
    });
    ASSERT_GE(ran, 0) << Seen(cb) << server.RunningLog();
    const std::vector<u8>& run = driver.State(cb).messages[static_cast<size_t>(ran)].bytes;
    const i32 rx = run[7] | (run[8] << 8) | ((run[9] & 1) << 16);
    const i32 ry = (run[9] >> 1) | (run[10] << 7) | ((run[11] & 3) << 15);
    EXPECT_EQ(rx, x + 600);
    EXPECT_EQ(ry, y);

    // A steps forward: B sees the step animation (175, or 179 in fight) as a special action.
    const i32 step = until({11, 0x00, 0x40, 0}, about(0x3B, 25));
    ASSERT_GE(step, 0) << Seen(cb) << server.RunningLog();
    const u8 act = driver.State(cb).messages[static_cast<size_t>(step)].bytes[5];
    EXPECT_TRUE(act == 175 || act == 179) << static_cast<int>(act);

    // Last A jumps: B hears the jump.
    std::vector<u8> jump(19, 0);
    jump[0] = 6;
    jump[2] = 0x40;  // direction 16384
    jump[4] = 0x40;  // turn direction 16384
    std::memcpy(&jump[5], &tx, 4);  // where the run ended
    std::memcpy(&jump[9], &ty, 4);
    std::memcpy(&jump[13], &z, 4);
    jump[17] = 1;  // moving
    EXPECT_GE(until(jump, about(0x3F, 26)), 0) << Seen(cb) << server.RunningLog();
}

}  // namespace
}  // namespace orvtest
