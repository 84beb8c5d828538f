// CRC-32 throughput of SToCrc32 beside zlib's crc32 on the same buffers; prints ours / zlib per size.
#include "bench/support/bench_ratio.h"
#include "platform/crc32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Hashes prefixes of one shared 1 MiB buffer with both functions and compares the rates. The
// buffer is filled once from a fixed seed, so both see the same bytes in every run. The reporter
// keeps the results under names made of function and size, and main pairs them by those names.
const std::vector<u8>& Buffer() {
    static std::vector<u8> buf = [] {
        std::vector<u8> b(1 << 20);
        std::mt19937 rng(1);
        for (auto& x : b) x = static_cast<u8>(rng());
        return b;
    }();
    return buf;
}

void BM_Orv(benchmark::State& st) {
    const auto& b = Buffer();
    const i32 n = static_cast<i32>(st.range(0));
    for (auto _ : st) benchmark::DoNotOptimize(SToCrc32(b.data(), n));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n);
}

void BM_Zlib(benchmark::State& st) {
    const auto& b = Buffer();
    const uInt n = static_cast<uInt>(st.range(0));
    for (auto _ : st) benchmark::DoNotOptimize(crc32(0L, b.data(), n));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * n);
}

// No size may exceed the buffer's 1 << 20 bytes, since the hash loops do not check the length
// against it.
BENCHMARK(BM_Orv)->Arg(64)->Arg(1024)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_Zlib)->Arg(64)->Arg(1024)->Arg(65536)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // These strings must match the Arg values as the library prints them in decimal, so 1 << 20
    // appears as 1048576.
    for (const char* size : {"64", "1024", "65536", "1048576"}) {
        double ours = rep.runs["BM_Orv/" + std::string(size)].bytesPerSec;
        double zl = rep.runs["BM_Zlib/" + std::string(size)].bytesPerSec;
        if (ours > 0 && zl > 0)
            orvbench::PrintRatio(orvbench::Fmt("crc32 %s B", size), orvbench::Fmt("%.0f MB/s", ours / 1e6),
                                 orvbench::Fmt("%.0f MB/s zlib", zl / 1e6), ours / zl);
    }
    benchmark::Shutdown();
    return 0;
}
