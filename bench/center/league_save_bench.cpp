// The center leagues' saves: 1000 loaded leagues with three dirty save slots each (level, resource, building
// under construction) written through their save step on one core connection, against the very statements that
// step sent (read back from the server's general log) replayed as raw mysql_real_query calls on one connection
// of the same client, to the same private server in the same run. Each side's writes change every row: ours
// alternate two sets of values, the replay writes a third. Rounds alternate ours and raw; the medians are
// compared. The earlier ceiling, CALL texts the benchmark built itself, is timed and printed beside it.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/db_replay.h"
#include "center/society/center_leagueobj.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "platform/thread.h"
#include "tests/support/core_db.h"
#include "tests/support/db_support.h"
#include "tests/support/league_support.h"

namespace {

using orvbench::Median;

constexpr int kLeagues = 1000, kSlots = 3;

class SaveCore final : public SServerCore {
public:
    SaveCore() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}
    // The save calls carry no context; the loads' answers (league records, their rankings) do, and are only
    // counted apart, so that a save round waits for its own answers and no others.
    u64 answers = 0;
    u64 others = 0;
    u64 failed = 0;
    void Pass() { ProcessDBResults(); }

protected:
    void ProcessDbRet(IProcResult* r) override {
        u32 len = 0;
        r->GetParam(len);
        if (len) {
            ++others;
            return;
        }
        ++answers;
        if (r->GetExeCode() != 0) ++failed;
    }
};

std::string Id(int i) { return "bench-lg-" + std::to_string(i); }

bool Query(MYSQL* m, const std::string& text) {
    if (mysql_real_query(m, text.data(), text.size()) != 0) {
        std::fprintf(stderr, "league_save_bench: query failed: %s\n", mysql_error(m));
        return false;
    }
    do {
        if (MYSQL_RES* res = mysql_store_result(m)) {
            while (MYSQL_ROW row = mysql_fetch_row(res)) benchmark::DoNotOptimize(row);
            mysql_free_result(res);
        }
    } while (mysql_next_result(m) == 0);
    return true;
}

// Loaded, formal leagues over rows of the society table.
std::vector<std::unique_ptr<SCLeagueObj>> MakeLeagues(MYSQL* m) {
    std::vector<std::unique_ptr<SCLeagueObj>> out;
    Query(m, "DELETE FROM society WHERE society_uuid LIKE 'bench-lg-%'");
    for (int i = 0; i < kLeagues; ++i) {
        const std::string id = Id(i);
        Query(m, "INSERT INTO society (society_uuid, name, state) VALUES ('" + id + "', '" + id + "', 1)");
        out.emplace_back(new SCLeagueObj);
        orvtest::LoadFormalLeague(*out.back(), id, static_cast<u32>(i + 1));
    }
    return out;
}

// Seconds for one save step of every league with three dirty slots, until every answer came back.
double RunOurs(SaveCore& core, std::vector<std::unique_ptr<SCLeagueObj>>& leagues, i32 v) {
    for (auto& lg : leagues) {
        lg->SetUnaryAttr(league_unary_level, 1 + v % 50);
        lg->SetUnaryAttr(league_unary_resource, v);
        lg->SetUnaryAttr(league_unary_curbuild, v % 6);
    }
    const u64 want = core.answers + static_cast<u64>(kLeagues) * kSlots;
    auto t0 = std::chrono::steady_clock::now();
    // A slot whose call the queue refused stays marked: the step runs again until none is left.
    for (bool dirty = true; dirty;) {
        dirty = false;
        for (auto& lg : leagues) {
            lg->SaveStrategy();
            for (i32 s = 0; s < lgsave_count && !dirty; ++s) dirty = lg->IsSaveDirty(s) != 0;
        }
        core.Pass();
    }
    while (core.answers < want) {
        core.Pass();
        SThreadYield();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Seconds for the logged statements, each sent and its answer read whole.
double RunReplay(MYSQL* m, const std::vector<std::string>& calls) {
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& c : calls)
        if (!Query(m, c)) return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What the loads set off is answered before the saves are timed: until no answer came for half a second.
void Settle(SaveCore& core) {
    u64 seen = core.others + core.answers;
    for (auto quiet = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - quiet < std::chrono::milliseconds(500);) {
        core.Pass();
        SThreadYield();
        if (core.others + core.answers != seen) seen = core.others + core.answers, quiet = std::chrono::steady_clock::now();
    }
}

double RunRaw(MYSQL* m, i32 v) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kLeagues; ++i) {
        const std::string id = Id(i);
        Query(m, "CALL SetSocietyLevel ('" + id + "'," + std::to_string(1 + v % 50) + ");SELECT @result");
        Query(m, "CALL SetSocietyResource ('" + id + "'," + std::to_string(v) + ");SELECT @result");
        Query(m, "CALL SetSocietyCurBuild ('" + id + "'," + std::to_string(v % 6) + ");SELECT @result");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    orvtest::PrivateDb db;
    if (!db.Start()) {
        std::fprintf(stderr, "league_save_bench: could not start a private database instance\n");
        return 1;
    }
    const orvtest::DbConfig& c = db.config();
    MYSQL* raw = mysql_init(nullptr);
    if (!raw || !mysql_real_connect(raw, c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(), c.port,
                                    nullptr, CLIENT_MULTI_STATEMENTS)) {
        std::fprintf(stderr, "league_save_bench: no raw connection\n");
        return 1;
    }
    mysql_set_character_set(raw, "binary");
    SaveCore core;
    if (orvtest::OpenCoreDb(core, c) != 1) {
        std::fprintf(stderr, "league_save_bench: the core could not open its connections\n");
        return 1;
    }
    orvtest::SQuietLeaguePort port;
    SCLeagueObj::SetPort(&port);
    MYSQL* admin = orvbench::DbAdmin(c);
    if (!admin) return 1;
    const std::string logFile = c.socket.substr(0, c.socket.rfind('/') + 1) + "league_save_general.log";
    // Values of the same width each: ours alternate A and B, the replay writes C, the old raw side D.
    constexpr i32 kA = 13, kB = 14, kC = 15, kD = 16;
    std::vector<double> ours, replay, oldRaw;
    std::vector<std::string> calls;
    {
        SCurRunnerCoreScope scope(&core, 0);
        auto leagues = MakeLeagues(raw);
        Settle(core);
        RunOurs(core, leagues, kB);  // warm up
        RunRaw(raw, kD);
        // The statements of one round of ours writing C, as the server received them.
        if (!orvbench::DbLogTo(admin, logFile)) return 1;
        RunOurs(core, leagues, kC);
        orvbench::DbExec(admin, "SET GLOBAL general_log = 0");
        calls = orvbench::LoggedCalls(logFile, "CALL SetSociety");
        if (calls.size() != static_cast<size_t>(kLeagues) * kSlots) {
            std::fprintf(stderr, "league_save_bench: %zu statements logged, %d expected\n", calls.size(),
                         kLeagues * kSlots);
            return 1;
        }
        const int rounds = orvbench::Few(7);
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(RunOurs(core, leagues, r % 2 ? kB : kA));
            replay.push_back(RunReplay(raw, calls));
            oldRaw.push_back(RunRaw(raw, kD));
        }
        for (auto& lg : leagues) lg->Unit();
        if (core.failed) std::fprintf(stderr, "league_save_bench: %llu calls failed\n", (unsigned long long)core.failed);
    }
    SCLeagueObj::SetPort(nullptr);
    const double o = Median(ours), w = Median(replay), old = Median(oldRaw);
    orvbench::PrintRatio(orvbench::Fmt("league saves, %d leagues x %d slots, 1 connection", kLeagues, kSlots),
                         orvbench::Fmt("%.1f ms", o * 1e3),
                         orvbench::Fmt("%.1f ms the same statements replayed (old ceiling %.1f ms raw CALL texts, "
                                       "%.2f against it)",
                                       w * 1e3, old * 1e3, o > 0 ? old / o : 0.0),
                         o > 0 ? w / o : 0.0, 0.8);
    mysql_close(admin);
    core.UnitDBProcs();
    mysql_close(raw);
    return 0;
}
