// A player in a world, through the real login and the test client against the server binary on the test database:
// it enters, plays and logs out, and the same account logs in again at once.
#include "tests/center/login/world_server.h"
#include "tools/testclient/role_client.h"

namespace orvtest {
namespace {

// One client loop and its login driver, with the steps a player takes.
class Player {
public:
    explicit Player(const BotServer& s) : m_port(static_cast<u16>(s.port)), m_driver(m_client) {}

    // A new connection and its login, until the role list or a refusal; the connection number, or -1.
    i32 Login(const std::string& account) {
        u32 conn = m_client.Count();
        if (m_client.Connect("127.0.0.1", m_port, 1, 5000) != 1) return -1;
        m_driver.Start(conn, Plain(account));
        if (!m_driver.RunUntilDone(30000)) return -1;
        return static_cast<i32>(conn);
    }

    // Logs in until the center no longer answers 5 (the account still online from its last logout), within
    // limitMs; the connection with its role list, or -1. refusals counts the 5s.
    i32 Relog(const std::string& account, u32 limitMs, u32* refusals) {
        for (u32 waited = 0;; waited += 500) {
            i32 c = Login(account);
            if (c >= 0 && State(c).haveList) return c;
            if (c < 0 || State(c).result != 5 || waited >= limitMs) return -1;
            if (refusals) ++*refusals;
            m_client.Close(static_cast<u32>(c));
            SThreadSleep(500);
        }
    }

    // Sends a role request and waits for the world's current-player message (id 4); null when it does not come.
    const SLoginMsg* Enter(u32 conn, const std::vector<u8>& roleRequest) {
        m_driver.MutableState(conn).messages.clear();
        m_driver.SendBody(conn, roleRequest);
        return Wait(conn, [](const SLoginMsg& m) { return !m.bytes.empty() && m.bytes[0] == 4; });
    }

    // Polls until a message of conn matches (looking at those already there first); null after limitMs.
    template <class F>
    const SLoginMsg* Wait(u32 conn, F match, u32 limitMs = 30000) {
        const SLoginMsg* found = nullptr;
        auto look = [&] {
            for (const SLoginMsg& m : State(conn).messages)
                if (match(m)) return found = &m, true;
            return false;
        };
        for (u32 waited = 0; !look() && waited < limitMs && m_client.IsOpen(conn); waited += 10) m_driver.Poll(10);
        if (!found) look();
        return found;
    }

    i32 Send(u32 conn, const std::vector<u8>& body) { return m_driver.SendBody(conn, body); }
    void Close(u32 conn) { m_client.Close(conn); }
    const SLoginState& State(i32 conn) const { return m_driver.State(static_cast<u32>(conn)); }
    SLoginState& Mutable(u32 conn) { return m_driver.MutableState(conn); }
    STestClient& Client() { return m_client; }

private:
    u16 m_port;
    STestClient m_client;
    SLoginDriver m_driver;
};

bool IsEcho(const SLoginMsg& m, const std::vector<u8>& echo) { return m.bytes == echo; }

std::string Name(const SLoginMsg& m) {
    return m.bytes.size() == 77 ? std::string(reinterpret_cast<const char*>(&m.bytes[55]),
                                              strnlen(reinterpret_cast<const char*>(&m.bytes[55]), 17))
                                : std::string();
}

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
            EXPECT_EQ(Name(*cur), role);
        } else {
            // The role is listed again once the world saved it and the center let the account go.
            ASSERT_EQ(st.list.count, 1u);
            EXPECT_EQ(st.list.roles[0].name, role);
            const SLoginMsg* cur = pl.Enter(conn, SBuildSelectRoleRequest(role));
            ASSERT_NE(cur, nullptr) << server.RunningLog();
            EXPECT_EQ(Name(*cur), role);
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
