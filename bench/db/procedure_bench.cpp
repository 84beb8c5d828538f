// Calls per second of a one-row stored procedure through IProcedure (queued, run by the worker, collected from
// the result ring) beside a loop of raw mysql_real_query calls of the same text on one connection, against
// the same private server in the same run; with 1 and with 8 connections in parallel. Prints ours / raw.
// A plain program: Google Benchmark runs one case after another, and on a shared machine the load drifts.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "db/db_service.h"
#include "tests/support/db_support.h"
#include "bench/support/bench_line.h"

namespace {

using orvbench::Median;

constexpr int kConnections = 8;
// Calls kept queued per procedure, so the worker never waits for the core.
constexpr int kDepth = 64;
const char kText[] = "CALL orvtest_one ();SELECT @result";

orvtest::PrivateDb* g_db = nullptr;
SMySQLService* g_service = nullptr;
IProcedure* g_procs[kConnections] = {};
MYSQL* g_raw[kConnections] = {};

bool SetUp() {
    g_db = new orvtest::PrivateDb;
    if (!g_db->Start()) {
        std::fprintf(stderr, "procedure_bench: could not start a private database instance\n");
        return false;
    }
    const orvtest::DbConfig& c = g_db->config();
    g_service = new SMySQLService;
    for (int i = 0; i < kConnections; ++i) {
        g_procs[i] = g_service->AllocateProcedure(c.host.c_str(), c.user.c_str(), c.password.c_str(),
                                                  c.dataDb.c_str(), c.port, 512000, 20, 0, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
        if (!g_procs[i]) return false;
        IProcArgs* a = g_procs[i]->GetArgsInterface();
        if (!a->Begin("orvtest_one") || !a->End(nullptr, 0)) return false;
        g_raw[i] = mysql_init(nullptr);
        if (!g_raw[i] || !mysql_real_connect(g_raw[i], c.host.c_str(), c.user.c_str(), c.password.c_str(),
                                             c.dataDb.c_str(), c.port, nullptr, CLIENT_MULTI_STATEMENTS)) {
            return false;
        }
        mysql_set_character_set(g_raw[i], "binary");
    }
    return true;
}

void TearDown() {
    for (MYSQL*& m : g_raw) {
        if (m) mysql_close(m);
        m = nullptr;
    }
    if (g_service) g_service->Close();
    delete g_service;
    delete g_db;
}

// Answered calls on procedure i during `seconds`.
double RunProcedure(int i, double seconds) {
    IProcedure* p = g_procs[i];
    int inflight = 0;
    u64 done = 0;
    auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // One core pass: queue up to the depth, take every answer there, yield when there was none.
    while (std::chrono::steady_clock::now() < stop) {
        while (inflight < kDepth && p->CallProcedure()) ++inflight;
        bool any = false;
        while (IProcResult* r = p->GetResult()) {
            if (r->GetExeCode() != 0) {
                std::fprintf(stderr, "procedure_bench: call failed with %d\n", r->GetExeCode());
                return 0;
            }
            --inflight;
            ++done;
            any = true;
        }
        if (!any) SThreadYield();
    }
    for (; inflight > 0; --inflight)
        while (!p->GetResult()) SThreadYield();
    return static_cast<double>(done);
}

double RunRaw(int i, double seconds) {
    MYSQL* m = g_raw[i];
    u64 done = 0;
    auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < stop) {
        if (mysql_real_query(m, kText, sizeof(kText) - 1) != 0) {
            std::fprintf(stderr, "procedure_bench: raw query failed with %u\n", mysql_errno(m));
            return 0;
        }
        do {
            MYSQL_RES* res = mysql_store_result(m);
            if (res) {
                while (MYSQL_ROW row = mysql_fetch_row(res)) benchmark::DoNotOptimize(row);
                mysql_free_result(res);
            }
        } while (mysql_next_result(m) == 0);
        ++done;
    }
    return static_cast<double>(done);
}

// Calls per second over `threads` connections at once.
double Rate(double (*run)(int, double), int threads, double seconds) {
    std::vector<double> done(threads);
    std::vector<std::thread> pool;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < threads; ++i) pool.emplace_back([&, i] { done[i] = run(i, seconds); });
    for (auto& t : pool) t.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double sum = 0;
    for (double d : done) sum += d;
    return sum / elapsed;
}

}  // namespace

// Rounds alternate ours and raw so that a busy machine slows both alike; the medians are compared.
int main() {
    if (!SetUp()) {
        TearDown();
        return 1;
    }
    const int kRounds = orvbench::Few(7);
    const double kSeconds = 0.5;
    for (int threads : {1, kConnections}) {
        Rate(RunProcedure, threads, 0.2);  // warm up
        Rate(RunRaw, threads, 0.2);
        std::vector<double> ours, raw;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(Rate(RunProcedure, threads, kSeconds));
            raw.push_back(Rate(RunRaw, threads, kSeconds));
        }
        double o = Median(ours), r = Median(raw);
        orvbench::PrintRatio(orvbench::Fmt("procedure calls, %d connection(s)", threads), orvbench::Fmt("%.0f/s", o),
                             orvbench::Fmt("%.0f/s raw mysql_real_query", r), r > 0 ? o / r : 0.0);
    }
    TearDown();
    return 0;
}
