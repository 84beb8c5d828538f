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

// Role names are bytes of the double-byte code page: a name the name rules take is created, listed and entered
// with its bytes as they are, every time; a lead byte followed by a quote is no character of the page and is
// refused at creation like any punctuation.
TEST(Relog, ADoubleByteRoleNameIsCreatedEnteredAndEnteredAgain) {
    BotServer server;
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    const std::string tail = std::to_string(getpid() % 100000) + "x" + std::to_string(time(nullptr) % 1000);
    const std::string account = "gb" + tail;
    const std::string role = "Gb\xc4\xe3\xba\xc3" + tail;
    ASSERT_LE(role.size(), 16u);
    Player pl(server);
    i32 c = pl.Login(account);
    ASSERT_GE(c, 0);
    ASSERT_TRUE(pl.State(c).haveList) << pl.State(c).result;
    u32 conn = static_cast<u32>(c);
    for (const std::string& bad : {std::string("Gb\xc4\"") + tail, std::string("Gb\xc4;") + tail}) {
        pl.Mutable(conn).messages.clear();
        ASSERT_TRUE(pl.Send(conn, SBuildCreateRoleRequest(1, 0, 1, 2, 3, bad)));
        const SLoginMsg* r = pl.Wait(conn, [](const SLoginMsg& m) { return m.kind == SLoginMsg::kResult; });
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->code, 8u);
    }
    const SLoginMsg* cur = pl.Enter(conn, SBuildCreateRoleRequest(1, 0, 1, 2, 3, role));
    ASSERT_NE(cur, nullptr) << server.RunningLog();
    EXPECT_EQ(CurPlayerName(*cur), role);
    pl.Close(conn);

    c = pl.Relog(account, 30000, nullptr);
    ASSERT_GE(c, 0) << server.RunningLog();
    conn = static_cast<u32>(c);
    ASSERT_EQ(pl.State(c).list.count, 1u);
    EXPECT_EQ(pl.State(c).list.roles[0].name, role);
    cur = pl.Enter(conn, SBuildSelectRoleRequest(role));
    ASSERT_NE(cur, nullptr) << server.RunningLog();
    EXPECT_EQ(CurPlayerName(*cur), role);
    pl.Close(conn);
}

}  // namespace
}  // namespace orvtest
