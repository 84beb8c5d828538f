// Role-list pages per second from the database to the client: many logged-in clients each asking for page 0
// again as soon as the last one arrived, against the raw call rate of the same GetRoleList text on one
// connection of the same private instance (the center's own calls share one connection too), in the same run.
// A plain program: the server binary runs on a private database instance; every wait is bounded.
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/center/bench_server.h"
#include "tests/server/server_process.h"
#include "tests/support/db_support.h"
#include "tools/testclient/login_client.h"

namespace {

using orvbench::Median;

using orvbench::Server;

const u32 kClients = orvbench::Short() ? 10 : 200;
const int kRounds = orvbench::Few(5);
const double kRoundSeconds = orvbench::Short() ? 0.2 : 2.0;

u64 NowUs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

MYSQL* Connect(const orvtest::DbConfig& c) {
    MYSQL* m = mysql_init(nullptr);
    if (m && mysql_real_connect(m, c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(), c.port,
                                nullptr, CLIENT_MULTI_STATEMENTS)) {
        mysql_set_character_set(m, "binary");
        return m;
    }
    if (m) mysql_close(m);
    return nullptr;
}

bool Run(MYSQL* m, const std::string& q) {
    if (mysql_real_query(m, q.data(), q.size()) != 0) return false;
    do {
        if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    } while (mysql_next_result(m) == 0);
    return true;
}

std::string Account(u32 i) { return "rl" + std::to_string(i); }

// Five roles for every account.
bool Seed(MYSQL* m) {
    for (u32 i = 0; i < kClients; ++i) {
        for (u32 k = 0; k < 5; ++k) {
            u32 id = 900000 + i * 5 + k;
            std::string q = "CALL orvtest_add_role('" + Account(i) + "',1," + std::to_string(id) + ",'r" +
                            std::to_string(id) + "',1,20,3,4,0,0,0,'abcdefghijklmnopqrstuvwxyz0123'," +
                            std::to_string(k) + ");SELECT @result";
            if (!Run(m, q)) return false;
        }
    }
    return true;
}

// Pages per second over kRoundSeconds, every client keeping one page request under way.
double PagesPerSecond(STestClient& client, SLoginDriver& driver) {
    for (u32 i = 0; i < kClients; ++i) driver.RequestPage(i, 0);
    u64 pages = 0;
    const u64 t0 = NowUs(), end = t0 + static_cast<u64>(kRoundSeconds * 1e6);
    while (NowUs() < end) {
        driver.Poll(1);
        for (u32 i = 0; i < kClients; ++i) {
            const SLoginState& st = driver.State(i);
            if (st.closed) return 0;
            if (st.done && st.haveList) {
                if (st.list.count != 5) return 0;
                ++pages;
                driver.RequestPage(i, 0);
            }
        }
    }
    (void)client;
    return pages / (static_cast<double>(NowUs() - t0) / 1e6);
}

// Raw GetRoleList calls per second on one connection over kRoundSeconds.
double RawCallsPerSecond(MYSQL* m) {
    const std::string q = "CALL GetRoleList ('" + Account(0) + "','1','0','16777343');SELECT @result";
    u64 calls = 0;
    const u64 t0 = NowUs(), end = t0 + static_cast<u64>(kRoundSeconds * 1e6);
    while (NowUs() < end) {
        if (!Run(m, q)) return 0;
        ++calls;
    }
    return calls / (static_cast<double>(NowUs() - t0) / 1e6);
}

}  // namespace

int main() {
    Server server;
    if (!server.Start(1000, 100)) {
        std::fprintf(stderr, "role_list_bench: the server did not start\n");
        return 1;
    }
    MYSQL* raw = Connect(server.db.config());
    if (!raw || !Seed(raw)) {
        std::fprintf(stderr, "role_list_bench: cannot seed the roles\n");
        return 1;
    }
    STestClient client;
    if (client.Connect("127.0.0.1", static_cast<u16>(server.port), kClients, 20000) != kClients) {
        std::fprintf(stderr, "role_list_bench: cannot connect %u clients\n", kClients);
        return 1;
    }
    SLoginDriver driver(client);
    for (u32 i = 0; i < kClients; ++i) {
        SLoginSpec spec;
        spec.account = Account(i);
        spec.password = "pw";
        driver.Start(i, spec);
    }
    if (!driver.RunUntilDone(kClients * 100 + 30000)) {
        std::fprintf(stderr, "role_list_bench: not every client reached its role list\n");
        return 1;
    }
    // Alternating rounds, so both sides see the same drift of a shared machine.
    std::vector<double> ours, ceiling, ratios;
    for (int r = 0; r < kRounds; ++r) {
        double a = PagesPerSecond(client, driver);
        double b = RawCallsPerSecond(raw);
        if (a <= 0 || b <= 0) {
            std::fprintf(stderr, "role_list_bench: round %d failed\n", r);
            return 1;
        }
        ours.push_back(a);
        ceiling.push_back(b);
        ratios.push_back(a / b);
        std::printf("round %d: pages %.0f/s, raw GetRoleList %.0f/s\n", r, a, b);
    }
    double lo = *std::min_element(ratios.begin(), ratios.end()), hi = *std::max_element(ratios.begin(), ratios.end());
    std::printf("role-list pages (%u clients, 5 roles a page): ours %.0f pages/s, ceiling %.0f raw GetRoleList "
                "calls/s on one connection, ratio %.3f (median of %d rounds, spread %.3f-%.3f; no target)\n",
                kClients, Median(ours), Median(ceiling), Median(ratios), kRounds, lo, hi);
    mysql_close(raw);
    return 0;
}
