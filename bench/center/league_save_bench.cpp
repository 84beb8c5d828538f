// The center leagues' saves: 1000 loaded leagues with three dirty save slots each (level, resource, building
// under construction) written through their save step on one core connection, against the same CALL texts sent
// as raw mysql_real_query calls on one connection of the same client, to the same private server in the same
// run. Rounds alternate ours and raw; the medians are compared.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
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
    u64 answers = 0;
    u64 failed = 0;
    void Pass() { ProcessDBResults(); }

protected:
    void ProcessDbRet(IProcResult* r) override {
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
    std::vector<double> ours, rawTimes;
    {
        SCurRunnerCoreScope scope(&core, 0);
        auto leagues = MakeLeagues(raw);
        RunOurs(core, leagues, 1);  // warm up
        RunRaw(raw, 1);
        const int rounds = orvbench::Few(7);
        for (int r = 0; r < rounds; ++r) {
            ours.push_back(RunOurs(core, leagues, 2 + r));
            rawTimes.push_back(RunRaw(raw, 2 + r));
        }
        for (auto& lg : leagues) lg->Unit();
        if (core.failed) std::fprintf(stderr, "league_save_bench: %llu calls failed\n", (unsigned long long)core.failed);
    }
    SCLeagueObj::SetPort(nullptr);
    const double o = Median(ours), w = Median(rawTimes);
    orvbench::PrintRatio(orvbench::Fmt("league saves, %d leagues x %d slots, 1 connection", kLeagues, kSlots),
                         orvbench::Fmt("%.1f ms", o * 1e3), orvbench::Fmt("%.1f ms raw CALL", w * 1e3),
                         o > 0 ? w / o : 0.0, 0.8);
    core.UnitDBProcs();
    mysql_close(raw);
    return 0;
}
