// The login path, measured three ways in one run, each beside its ceiling:
//   1. logins per second to the role list with many clients at once, against the gate's design rate of one new
//      session per 50 ms pass (20 per second);
//   2. one client's login latency (connect to role list), against a loopback round trip plus one database call
//      of the role list on the same instance;
//   3. the session machine's cost per pass for idle sessions, against the bare walk of the same map with the
//      same connection reads.
// A plain program: the server binary runs on a private database instance; every wait is bounded.
#include <mysql.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "center/login/center_loginmgr.h"
#include "center/login/cplayersession.h"
#include "core/server_interface_imp.h"
#include "net/net_connection.h"
#include "bench/center/bench_server.h"
#include "tests/server/server_process.h"
#include "tests/support/db_support.h"
#include "tools/testclient/login_client.h"

namespace {

using orvbench::Median;

using orvbench::Server;

u64 NowUs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void Ratio(const char* label, double ours, double ceiling, const char* unit, double target, bool higherIsBetter) {
    // Every ratio reads as our speed over the ceiling's: 1.0 is as fast as the ceiling.
    double r = higherIsBetter ? ours / ceiling : ceiling / ours;
    if (target <= 0) {
        std::printf("%s: ours %.4g %s, ceiling %.4g %s, ratio %.3f (no target)\n", label, ours, unit, ceiling, unit, r);
        return;
    }
    std::printf("%s: ours %.4g %s, ceiling %.4g %s, ratio %.3f (target %.2f)%s\n", label, ours, unit, ceiling, unit, r,
                target, r + 1e-9 < target ? " MISSED" : "");
}

// Logs n fresh accounts in at once; the logins per second to their role lists, 0 when any failed.
double LoginsPerSecond(const Server& s, u32 n, u32 round) {
    STestClient client;
    if (client.Connect("127.0.0.1", static_cast<u16>(s.port), n, 20000) != n) return 0;
    SLoginDriver driver(client);
    const u64 t0 = NowUs();
    for (u32 i = 0; i < n; ++i) {
        SLoginSpec spec;
        spec.account = "load" + std::to_string(round) + "_" + std::to_string(i);
        spec.password = "pw";
        driver.Start(i, spec);
    }
    if (!driver.RunUntilDone(n * 200 + 20000)) return 0;
    u64 last = 0;
    for (u32 i = 0; i < n; ++i) {
        if (!driver.State(i).haveList) return 0;
        last = std::max<u64>(last, driver.State(i).listMs);
    }
    const double secs = static_cast<double>(NowUs() - t0) / 1e6;
    return secs > 0 ? n / secs : 0;
}

// One login from connect to role list, in microseconds; 0 on a failure.
double LoginLatencyUs(const Server& s, const std::string& account) {
    const u64 t0 = NowUs();
    STestClient client;
    if (client.Connect("127.0.0.1", static_cast<u16>(s.port), 1, 10000) != 1) return 0;
    SLoginDriver driver(client);
    SLoginSpec spec;
    spec.account = account;
    spec.password = "pw";
    driver.Start(0, spec);
    if (!driver.RunUntilDone(20000) || !driver.State(0).haveList) return 0;
    return static_cast<double>(NowUs() - t0);
}

// A loopback TCP round trip of a 290-byte packet and a 10-byte answer, plus one role-list call on the
// database, in microseconds.
double CeilingLatencyUs(const orvtest::DbConfig& c) {
    int ls = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 4) != 0 ||
        getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    std::thread echo([ls] {
        int s = accept(ls, nullptr, nullptr);
        char buf[512];
        for (;;) {
            ssize_t n = recv(s, buf, 294, MSG_WAITALL);
            if (n <= 0) break;
            if (send(s, buf, 14, 0) != 14) break;
        }
        close(s);
    });
    MYSQL* m = mysql_init(nullptr);
    bool dbOk = m && mysql_real_connect(m, c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(),
                                        c.port, nullptr, CLIENT_MULTI_STATEMENTS);
    std::vector<double> rounds;
    int cs = socket(AF_INET, SOCK_STREAM, 0);
    if (dbOk && connect(cs, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const char q[] = "CALL GetRoleList ('nobody','1','0','0');SELECT @result";
        char buf[512] = {};
        for (int i = 0; i < 200; ++i) {
            const u64 t0 = NowUs();
            if (send(cs, buf, 294, 0) != 294 || recv(cs, buf, 14, MSG_WAITALL) != 14) break;
            if (mysql_real_query(m, q, sizeof q - 1) != 0) break;
            do {
                if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
            } while (mysql_next_result(m) == 0);
            rounds.push_back(static_cast<double>(NowUs() - t0));
        }
    }
    close(cs);
    echo.join();
    close(ls);
    if (m) mysql_close(m);
    return Median(rounds);
}

// ---- The session machine ----

class IdleConnection final : public IConnection {
public:
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    i32 SendPak(const u8*, u32) override { return 1; }
    const u8* RecvPak(u32& length) override {
        length = 0;
        return nullptr;
    }
    i32 Send(const u8*, u32) override { return 1; }
    const u8* Recv(u32) override { return nullptr; }
    i32 Shutdown() override { return 1; }
    i32 IsConnected() override { return 1; }
    u16 GetPeerInfo(const char*& address, u16& port) override {
        address = "127.0.0.1";
        port = 40000;
        return port;
    }
    u16 GetLocalInfo(const char*& address, u16& port) override { return GetPeerInfo(address, port); }
};

// Nanoseconds per session per pass: the machine's Runtine over sessions waiting for their login, and the bare
// walk that reads each connection the same way.
void SessionPassCost(double& ours, double& ceiling) {
    constexpr u32 kSessions = 2000;
    const int kPasses = orvbench::Few(200, 2);
    SRefreshUnixTimeStamp();
    SCenterLoginMgr mgr;
    std::vector<IdleConnection> conns(kSessions);
    std::vector<SCPlayerSession> sessions(kSessions);
    std::map<u32, SCPlayerSession*> byId;
    std::map<u32, IConnection*> bare;
    for (u32 i = 0; i < kSessions; ++i) {
        sessions[i].Init(&mgr, i + 1, &conns[i]);
        sessions[i].Online();
        byId[i + 1] = &sessions[i];
        bare[i + 1] = &conns[i];
    }
    std::vector<double> a, b;
    for (int round = 0; round < orvbench::Few(9); ++round) {
        u64 t0 = NowUs();
        for (int p = 0; p < kPasses; ++p)
            for (auto& [id, s] : byId) s->Runtine();
        u64 t1 = NowUs();
        volatile u32 sink = 0;
        for (int p = 0; p < kPasses; ++p) {
            for (auto& [id, c] : bare) {
                u32 n = 0;
                if (c->IsConnected() && !c->RecvPak(n)) sink = sink + id;
            }
        }
        u64 t2 = NowUs();
        a.push_back(static_cast<double>(t1 - t0) * 1000.0 / (kPasses * kSessions));
        b.push_back(static_cast<double>(t2 - t1) * 1000.0 / (kPasses * kSessions));
    }
    ours = Median(a);
    ceiling = Median(b);
    for (SCPlayerSession& s : sessions) s.Unit();
}

}  // namespace

int main() {
    double ours = 0, ceiling = 0;
    SessionPassCost(ours, ceiling);
    Ratio("session machine, idle session per pass", ours, ceiling, "ns", 0.0, false);

    Server s;
    if (!s.Start(2000, 500)) {
        std::fprintf(stderr, "login_bench: the server did not start\n");
        return 1;
    }
    std::vector<double> rates;
    const u32 clients = orvbench::Short() ? 10 : 100;
    for (int round = 0; round < orvbench::Few(3); ++round) rates.push_back(LoginsPerSecond(s, clients, round));
    std::printf("logins per second, %u clients at once: rounds", clients);
    for (double r : rates) std::printf(" %.1f", r);
    std::printf("\n");
    Ratio("logins to the role list, 100 clients", Median(rates), 20.0, "logins/s", 0.9, true);

    std::vector<double> lat;
    for (int i = 0; i < orvbench::Few(15, 2); ++i) {
        double us = LoginLatencyUs(s, "lat" + std::to_string(i));
        if (us > 0) lat.push_back(us);
    }
    const double ceil = CeilingLatencyUs(s.db.config());
    std::printf("login latency: median of %zu, spread %.0f..%.0f us\n", lat.size(),
                lat.empty() ? 0 : *std::min_element(lat.begin(), lat.end()),
                lat.empty() ? 0 : *std::max_element(lat.begin(), lat.end()));
    if (!lat.empty() && ceil > 0) {
        Ratio("login latency, against a round trip and one database call", Median(lat), ceil, "us", 0.0, false);
        // The gate takes a connection in one 50 ms pass and lets the login through the queue in the next, so
        // two passes are the design's floor.
        Ratio("login latency, against two gate passes plus that", Median(lat), ceil + 100000.0, "us", 0.9, false);
    }
    return 0;
}
