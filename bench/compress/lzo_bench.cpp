// LZO1X-1 through ICompressor beside direct liblzo2 calls on the same buffers; prints ours / direct.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "compress/mlzocompressor.h"

namespace {

// Message-batch-like data: short records of ids, counters and names.
const std::vector<u8>& Source() {
    // The lambda runs once, on the first call, so every benchmark works on the same bytes and the
    // building cost is paid a single time.
    static std::vector<u8> src = [] {
        std::vector<u8> b;
        u32 x = 7;
        // Records are 24 bytes, so the loop stops at 10923 of them: 262152 bytes, just past 256
        // KiB.
        while (b.size() < (256u << 10)) {
            x = x * 1103515245u + 12345u;
            u8 rec[24] = {static_cast<u8>(x >> 24), 0, 0, 1, static_cast<u8>(x >> 16), 0, 0, 0};
            // The name takes 10 characters and a terminator, 11 of the 16 bytes; the number stays
            // below 5000, so it fits five digits. The rest of the record keeps its zeros.
            std::snprintf(reinterpret_cast<char*>(rec + 8), 16, "role_%05u", (x >> 8) % 5000);
            b.insert(b.end(), rec, rec + sizeof(rec));
        }
        return b;
    }();
    return src;
}

// BM_DirectCompress fills this and both decompression benchmarks read it, so it has to run before
// them.
std::vector<u8> g_packed;

void BM_OrvCompress(benchmark::State& st) {
    ICompressor* c = SCreateMiniLzoCompressor();
    const auto& src = Source();
    std::vector<u8> dst(SLzoCompressBound(static_cast<u32>(src.size())));
    for (auto _ : st) {
        u32 n = static_cast<u32>(dst.size());
        c->Compress(dst.data(), n, src.data(), static_cast<u32>(src.size()), 0);
        benchmark::DoNotOptimize(n);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(src.size()));
    c->Release();
}

void BM_DirectCompress(benchmark::State& st) {
    const auto& src = Source();
    std::vector<u8> dst(SLzoCompressBound(static_cast<u32>(src.size())));
    std::vector<u8> work(LZO1X_1_MEM_COMPRESS);
    // For compression the length is output only, so one variable outside the loop will do; after
    // the loop it holds the last pass's packed size.
    lzo_uint n = 0;
    for (auto _ : st) {
        lzo1x_1_compress(src.data(), src.size(), dst.data(), &n, work.data());
        benchmark::DoNotOptimize(n);
    }
    // Cut to the packed length, because the safe decompressor reports an error when input is left
    // over after the end of the stream.
    g_packed.assign(dst.begin(), dst.begin() + static_cast<long>(n));
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(src.size()));
}

void BM_OrvDecompress(benchmark::State& st) {
    ICompressor* c = SCreateMiniLzoCompressor();
    const auto& src = Source();
    std::vector<u8> out(src.size());
    for (auto _ : st) {
        u32 n = static_cast<u32>(out.size());
        c->DeCompress(out.data(), n, g_packed.data(), static_cast<u32>(g_packed.size()));
        benchmark::DoNotOptimize(n);
    }
    // Rates count unpacked bytes, not packed ones, so compression and decompression figures share
    // one unit.
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(src.size()));
    c->Release();
}

void BM_DirectDecompress(benchmark::State& st) {
    const auto& src = Source();
    std::vector<u8> out(src.size());
    for (auto _ : st) {
        // The safe decompressor takes the room in the output buffer from n and writes the produced
        // length back, so n is set again on each pass.
        lzo_uint n = out.size();
        lzo1x_decompress_safe(g_packed.data(), g_packed.size(), out.data(), &n, nullptr);
        benchmark::DoNotOptimize(n);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(src.size()));
}

// Benchmarks run in the order of registration, which puts the packing of g_packed ahead of its
// readers.
BENCHMARK(BM_DirectCompress);
BENCHMARK(BM_OrvCompress);
BENCHMARK(BM_DirectDecompress);
BENCHMARK(BM_OrvDecompress);

}  // namespace

int main(int argc, char** argv) {
    // liblzo2 requires this before its other functions are used.
    lzo_init();
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* op : {"Compress", "Decompress"}) {
        double ours = rep.runs[std::string("BM_Orv") + op].bytesPerSec;
        double direct = rep.runs[std::string("BM_Direct") + op].bytesPerSec;
        if (ours > 0 && direct > 0)
            orvbench::PrintRatio(orvbench::Fmt("lzo %s", op), orvbench::Fmt("%.0f MB/s ICompressor", ours / 1e6),
                                 orvbench::Fmt("%.0f MB/s liblzo2", direct / 1e6), ours / direct);
    }
    benchmark::Shutdown();
    return 0;
}
