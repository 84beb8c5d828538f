// Ring throughput between a producer and a consumer thread beside the one-core memcpy ceiling: the same packet
// sizes copied into an equally large buffer. Prints ring / memcpy per size, and packets per second.
// Neither side is pinned. On a shared virtual machine the two ring threads land on nearer or farther cores from
// run to run, which moves the ring's figure by a factor of two or three while the one-thread ceiling stays put,
// so each benchmark is repeated and the ratio is given both of the medians and of the best runs.
#include "platform/ringbuffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread.h"

namespace {

constexpr u32 kRingBytes = 8u << 20;
constexpr u32 kMaxPacket = 16384;
constexpr int kBatch = 256;  // packets per benchmark iteration

void BM_Ring(benchmark::State& st) {
    const u32 n = static_cast<u32>(st.range(0));
    std::vector<u8> mem(kRingBytes + kMaxPacket + 4);
    SRingBuffer ring;
    ring.Init(mem.data(), static_cast<u32>(mem.size()), kMaxPacket);
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        std::vector<u8> body(n, 0x5A);
        while (!stop.load(std::memory_order_relaxed))
            if (!ring.SendPak(body.data(), n)) std::this_thread::yield();
    });
    u64 sum = 0;
    for (auto _ : st) {
        for (int i = 0; i < kBatch;) {
            u32 len;
            u8* p = ring.RecvPak(len);
            if (!p) continue;
            sum += p[len - 1];
            ++i;
        }
    }
    stop.store(true);
    producer.join();
    benchmark::DoNotOptimize(sum);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kBatch * n);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kBatch);
}

void BM_Memcpy(benchmark::State& st) {
    const u32 n = static_cast<u32>(st.range(0));
    std::vector<u8> dst(kRingBytes);
    std::vector<u8> src(n, 0x5A);
    u32 at = 0;
    for (auto _ : st) {
        for (int i = 0; i < kBatch; ++i) {
            if (at + n > kRingBytes) at = 0;
            memcpy(dst.data() + at, src.data(), n);
            at += n;
        }
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kBatch * n);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()) * kBatch);
}

constexpr int kRepetitions = 5;

BENCHMARK(BM_Ring)->Arg(32)->Arg(4096)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_Memcpy)->Arg(32)->Arg(4096)->UseRealTime()->Repetitions(kRepetitions);

struct SRates {
    std::vector<double> bytes, items;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

class SRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, SRates> rates;  // by benchmark name, one entry per repetition
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            auto b = r.counters.find("bytes_per_second");
            auto i = r.counters.find("items_per_second");
            if (b == r.counters.end() || i == r.counters.end()) continue;
            rates[r.benchmark_name()].bytes.push_back(b->second.value);
            rates[r.benchmark_name()].items.push_back(i->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* size : {"32", "4096"}) {
        std::string tail = std::string("/") + size + "/repeats:" + std::to_string(kRepetitions) + "/real_time";
        std::string ring = "BM_Ring" + tail;
        std::string copy = "BM_Memcpy" + tail;
        if (!rep.rates.count(ring) || !rep.rates.count(copy)) continue;
        const SRates& r = rep.rates[ring];
        const SRates& c = rep.rates[copy];
        printf("ring %5s B packets, median: %8.1f MB/s (%6.2f M packets/s)  memcpy %8.1f MB/s  ratio %.3f\n", size,
               Median(r.bytes) / 1e6, Median(r.items) / 1e6, Median(c.bytes) / 1e6, Median(r.bytes) / Median(c.bytes));
        printf("ring %5s B packets, best:   %8.1f MB/s (%6.2f M packets/s)  memcpy %8.1f MB/s  ratio %.3f\n", size,
               Best(r.bytes) / 1e6, Best(r.items) / 1e6, Best(c.bytes) / 1e6, Best(r.bytes) / Best(c.bytes));
    }
    return 0;
}
