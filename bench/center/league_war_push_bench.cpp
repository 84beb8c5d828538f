// The league war host's push of its record to a child: the largest record the season can hold (64 ranked
// leagues and 200 sign-ups, 22,700 bytes; the 32,768-byte packet is its ceiling, the counts cap it below) built,
// compressed into message 5 and handed to the link, against the raw compression of the same bytes with the
// same compressor. Rounds alternate ours and raw; the medians are compared.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "center/society/leagueactivity.h"
#include "compress/compressor.h"
#include "compress/mlzocompressor.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"

namespace {

// What a push needs of the server: the host role and a child link that takes the bytes.
class SPushOutlet final : public SLeagueWarServerOutlet {
public:
    u32 Role() override { return 1; }
    u32 SaveRecord(const u8*, u32) override { return 1; }
    i32 SendToChild(i32, const u8* msg, u32 len) override {
        sent += len;
        last = msg[6];
        return 1;
    }
    i32 ChildCount() override { return 1; }
    u64 sent = 0;
    u8 last = 0;
};

class SCompressCore final : public SServerCore {
public:
    SCompressCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

}  // namespace

int main() {
    SCompressCore core;
    core.SetCompressor(SCreateMiniLzoCompressor());
    SCurRunnerCoreScope scope(&core, 0);
    SPushOutlet out;
    SLeagueActivity war;
    war.SetOutlet(&out);
    war.SetLoaded(1);
    for (u32 i = 0; i < 64; ++i) {
        const std::string n = "Ranked" + std::to_string(i * 7919 % 100000);
        const std::string id = "5f3c" + std::to_string(1000003u * (i + 1)) + "-ranked-league";
        war.DoAddWarLg(n.c_str(), id.c_str(), i / 8, i % 8, 10000 + i * 37, 1 + i % 5);
    }
    for (u32 i = 0; i < 200; ++i) {
        const std::string n = "Signup" + std::to_string(i * 104729 % 1000000);
        const std::string id = "a9e1" + std::to_string(2000003u * (i + 1)) + "-signed-league";
        war.RspSignupWar(n.c_str(), id.c_str(), 1000 + i * 13, 500 + i, 1 + i % 5, 1767000000 + i * 61);
    }
    war.SetWarState(1, 0);
    std::vector<u8> record(SLeagueActivity::kRecordMax);
    const u32 len = war.SaveToBuff(record.data(), static_cast<u32>(record.size()));
    ICompressor* z = SCreateMiniLzoCompressor();
    std::vector<u8> packed(SLzoCompressBound(SLeagueActivity::kRecordMax));
    if (!len || !z) {
        std::fprintf(stderr, "league_war_push_bench: no record (%u bytes) or no compressor\n", len);
        return 1;
    }
    u64 rawBytes = 0;
    auto ours = [&] { war.DoSyncWarData(0, 1); };
    auto raw = [&] {
        u32 m = static_cast<u32>(packed.size());
        z->Compress(packed.data(), m, record.data(), len, 1);
        rawBytes += m;
    };
    ours();
    raw();
    if (out.sent == 0) {
        std::fprintf(stderr, "league_war_push_bench: the record was not pushed\n");
        return 1;
    }
    const int reps = 200, rounds = orvbench::Few(9);
    std::vector<double> o, w;
    for (int r = 0; r < rounds; ++r) {
        o.push_back(orvbench::MedianNs([&] {
            for (int i = 0; i < orvbench::Few(reps, 2); ++i) ours();
        }, 1));
        w.push_back(orvbench::MedianNs([&] {
            for (int i = 0; i < orvbench::Few(reps, 2); ++i) raw();
        }, 1));
    }
    const double mo = orvbench::Median(o), mw = orvbench::Median(w);
    const double per = static_cast<double>(orvbench::Few(reps, 2));
    std::printf("record %u bytes, message %llu bytes; spread ours %.1f us, raw %.1f us per push\n", len,
                static_cast<unsigned long long>(out.sent / (1 + rounds * per)), orvbench::Spread(o) / per / 1e3,
                orvbench::Spread(w) / per / 1e3);
    orvbench::PrintRatio(orvbench::Fmt("league war push, %u-byte record to one child", len),
                         orvbench::Fmt("%.1f us", mo / per / 1e3), orvbench::Fmt("%.1f us raw LZO", mw / per / 1e3),
                         mo > 0 ? mw / mo : 0.0, 0.8);
    war.SetOutlet(nullptr);
    z->Release();
    return 0;
}
