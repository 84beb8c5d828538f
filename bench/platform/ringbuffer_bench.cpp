// Ring throughput between a producer and a consumer thread beside the one-core memcpy ceiling: the same packet
// sizes copied into an equally large buffer. Prints ring / memcpy per size, and packets per second.
#include "platform/ringbuffer.h"

#include <benchmark/benchmark.h>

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

BENCHMARK(BM_Ring)->Arg(32)->Arg(4096)->UseRealTime();
BENCHMARK(BM_Memcpy)->Arg(32)->Arg(4096)->UseRealTime();

class SRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytes, items;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto b = r.counters.find("bytes_per_second");
            auto i = r.counters.find("items_per_second");
            if (b != r.counters.end()) bytes[r.benchmark_name()] = b->second.value;
            if (i != r.counters.end()) items[r.benchmark_name()] = i->second.value;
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
        std::string ring = std::string("BM_Ring/") + size + "/real_time";
        std::string copy = std::string("BM_Memcpy/") + size + "/real_time";
        if (!rep.bytes.count(ring) || !rep.bytes.count(copy)) continue;
        printf("ring %5s B packets: %8.1f MB/s (%6.2f M packets/s)  memcpy %8.1f MB/s  ratio %.3f\n", size,
               rep.bytes[ring] / 1e6, rep.items[ring] / 1e6, rep.bytes[copy] / 1e6, rep.bytes[ring] / rep.bytes[copy]);
    }
    return 0;
}
