// Calls per second of one catalogue call (SDBAckCashExchange: counted, built, queued on the core's data
// connection, run by its worker, the result collected by the core's dispatch) beside a loop of raw
// mysql_real_query calls of the same call text on one connection of its own, against the same private server
// in the same run. Prints the median of the rounds' ours / raw; rounds alternate so that a busy machine slows
// both alike.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/server_core.h"
#include "core/svr_startup_cfg.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/thread.h"
#include "tests/support/db_support.h"

namespace {

using orvbench::Median;

constexpr int kDepth = 64;  // calls kept queued, so the worker never waits for the core
// The argument '5' is the same value Ours passes to SDBAckCashExchange, so both sides run the same
// call. The text holds two statements, which is why the connection needs CLIENT_MULTI_STATEMENTS
// and why one query brings back several results.
const char kText[] = "CALL AckCashExchange ('5');SELECT @result";

class BenchCore final : public SServerCore {
public:
    BenchCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}
    // Never reset. Ours works with differences of this counter, so the answers of the warm-up and
    // of earlier rounds do not leak into a later rate.
    u64 answered = 0;
    u64 failed = 0;

protected:
    void ProcessDbRet(IProcResult* r) override {
        // A failed call counts as answered too. If it did not, inflight in Ours would never get
        // back to zero and the final drain loop would spin forever.
        ++answered;
        if (r->GetExeCode() != 0) ++failed;
    }
};

// Writes the connection settings as ini text in memory: a Db and a LogDb section that differ only
// in the database name. Succeeds only when the text is accepted and the core's connections come
// up; the helper object is released on both outcomes.
bool Open(BenchCore& core, const orvtest::DbConfig& db) {
    std::string port = std::to_string(db.port);
    auto section = [&](const char* name, const std::string& dbName) {
        return std::string("[") + name + "]\r\nHostName=" + db.host + "\r\nUser=" + db.user + "\r\nPwd=" +
               db.password + "\r\nDBName=" + dbName + "\r\nPort=" + port + "\r\n";
    };
    std::string text = section("Db", db.dataDb) + section("LogDb", db.logDb);
    SIniConfigHelper* cfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
    bool ok = cfg->ReloadMem(text.c_str(), nullptr) == 1 && core.InitDBProcs(cfg, 0) == 1;
    cfg->Release();
    return ok;
}

// Answered catalogue calls per second during `seconds`.
double Ours(BenchCore& core, double seconds) {
    unsigned char ctx[] = {1};
    int inflight = 0;
    u64 start = core.answered;
    auto t0 = std::chrono::steady_clock::now();
    auto stop = t0 + std::chrono::duration<double>(seconds);
    // Each pass tops the queue up, dispatches the answers that have arrived and yields when there
    // were none. A refused call just ends the top-up for this pass, and the next pass tries again.
    while (std::chrono::steady_clock::now() < stop) {
        while (inflight < kDepth && SDBAckCashExchange(5, ctx, 1, -1)) ++inflight;
        u64 before = core.answered;
        core.ProcessDBResults();
        // The callback only counts, so the number of answers comes from the difference. With 64
        // queued and 10 answered, inflight falls to 54 and the next pass can queue 10 more.
        inflight -= static_cast<int>(core.answered - before);
        if (core.answered == before) SThreadYield();
    }
    // Count and time are both taken before the drain, so calls still queued at the deadline affect
    // neither.
    u64 done = core.answered - start;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Wait for the leftover calls. Otherwise they would load the server during the raw round that
    // follows, and their answers would push the next round's inflight below zero.
    while (inflight > 0) {
        u64 before = core.answered;
        core.ProcessDBResults();
        inflight -= static_cast<int>(core.answered - before);
        if (core.answered == before) SThreadYield();
    }
    return static_cast<double>(done) / elapsed;
}

double Raw(MYSQL* m, double seconds) {
    u64 done = 0;
    auto t0 = std::chrono::steady_clock::now();
    auto stop = t0 + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < stop) {
        // The length leaves out the terminating zero of the array.
        if (mysql_real_query(m, kText, sizeof(kText) - 1) != 0) {
            std::fprintf(stderr, "catalogue_bench: raw query failed with %u\n", mysql_errno(m));
            return 0;
        }
        // Every result of the two statements has to be taken before the connection accepts another
        // query. A statement without rows gives a null result here, and there is nothing to free
        // for it.
        do {
            if (MYSQL_RES* res = mysql_store_result(m)) {
                while (MYSQL_ROW row = mysql_fetch_row(res)) benchmark::DoNotOptimize(row);
                mysql_free_result(res);
            }
        } while (mysql_next_result(m) == 0);
        ++done;
    }
    // The last query can end after the deadline, so the rate divides by the time really spent and
    // not by `seconds`.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(done) / elapsed;
}

}  // namespace

int main() {
    orvtest::PrivateDb db;
    if (!db.Start()) {
        std::fprintf(stderr, "catalogue_bench: could not start a private database instance\n");
        return 1;
    }
    const orvtest::DbConfig& c = db.config();
    BenchCore core;
    // Declared after core and db, so it is destroyed first, then the core, and the database
    // instance last.
    SCurRunnerCoreScope scope(&core, 1);
    MYSQL* raw = mysql_init(nullptr);
    if (!Open(core, c) || !raw ||
        !mysql_real_connect(raw, c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(), c.port,
                            nullptr, CLIENT_MULTI_STATEMENTS)) {
        std::fprintf(stderr, "catalogue_bench: could not connect\n");
        if (raw) mysql_close(raw);
        return 1;
    }
    mysql_set_character_set(raw, "binary");
    const int kRounds = orvbench::Few(15);
    const double kSeconds = 0.3;
    Ours(core, 0.2);  // warm up
    Raw(raw, 0.2);
    std::vector<double> ours, ceiling, ratios;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(Ours(core, kSeconds));
        ceiling.push_back(Raw(raw, kSeconds));
        // Each ratio pairs two neighbouring rounds, which saw about the same machine load. A raw
        // round that failed returns 0 and gives ratio 0 in place of a division by zero.
        ratios.push_back(ceiling.back() > 0 ? ours.back() / ceiling.back() : 0);
    }
    // Sorted so that front and back are the lowest and highest ratio in the printed spread.
    std::sort(ratios.begin(), ratios.end());
    double o = Median(ours), r = Median(ceiling);
    std::printf("catalogue calls, 1 connection: ours %.0f/s, raw mysql_real_query %.0f/s (medians); median of "
                "round ratios %.2f (spread %.2f..%.2f), target 0.90\n",
                o, r, Median(ratios), ratios.front(), ratios.back());
    if (core.failed) std::printf("catalogue_bench: %llu calls failed\n", static_cast<unsigned long long>(core.failed));
    mysql_close(raw);
    core.UnitDBProcs();
    return 0;
}
