// A player in a world, through the real login and the test client against the server binary on the test database:
// it enters, plays and logs out, and the same account logs in again at once.
#include "tests/center/login/world_server.h"
#include "tools/testclient/role_client.h"

namespace orvtest {
namespace {

bool IsEcho(const SLoginMsg& m, const std::vector<u8>& echo) { return m.bytes == echo; }

TEST(Relog, PlayedPlayerLogsOutAndRelogsAtOnceToItsRoleList) {
    BotServer server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const std::string account = "rl" + std::to_string(getpid() % 100000) + "x" + std::to_string(time(nullptr) % 1000);
    const std::string role = account;
    const std::vector<u8> echo = {1, 0xAA, 0xBB, 0xCC, 0xDD};
    Player pl(server);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first login" : "relog");
        u32 refusals = 0;
        i32 c = round == 0 ? pl.Login(account) : pl.Relog(account, 30000, &refusals);
        ASSERT_GE(c, 0) << server.RunningLog();
        const SLoginState& st = pl.State(c);
        ASSERT_TRUE(st.haveList) << "result " << st.result;
        const u32 conn = static_cast<u32>(c);
        if (round == 0) {
            ASSERT_EQ(st.list.count, 0u);
            const SLoginMsg* cur = pl.Enter(conn, SBuildCreateRoleRequest(1, 0, 1, 2, 3, role));
            ASSERT_NE(cur, nullptr) << server.RunningLog();
            EXPECT_EQ(cur->bytes.size(), 77u);
            EXPECT_EQ(CurPlayerName(*cur), role);
        } else {
            // The role is listed again once the world saved it and the center let the account go.
            // A plain logout of a player whose world never reported it (no map in this content) leaves the
            // center nothing of its own to save, which is no failure.
            EXPECT_EQ(server.RunningLog().find("Saved failed"), std::string::npos) << server.RunningLog();
            ASSERT_EQ(st.list.count, 1u);
            EXPECT_EQ(st.list.roles[0].name, role);
            const SLoginMsg* cur = pl.Enter(conn, SBuildSelectRoleRequest(role));
            ASSERT_NE(cur, nullptr) << server.RunningLog();
            EXPECT_EQ(CurPlayerName(*cur), role);
        }
        // Playing: the echo comes back through the world's batches.
        ASSERT_TRUE(pl.Send(conn, echo));
        const SLoginMsg* back = pl.Wait(conn, [&](const SLoginMsg& m) { return IsEcho(m, echo); });
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back->batch, 0);
        pl.Close(conn);  // logging out
    }
}

}  // namespace
}  // namespace orvtest
