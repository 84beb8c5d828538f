// File copy throughput of SDirCopy (8 KiB read/write chunks) beside the kernel's own copy_file_range on the
// same 8 MiB file; prints ours / kernel.
#include "bench/support/bench_ratio.h"
#include "platform/file.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Copies one 8 MiB source file to one destination path over and over, by two methods, and compares
// their throughput. Both benchmarks share a single Files object, which creates the source on first
// use, ahead of the timed loops. Opening and closing the files counts in the kernel figure. main
// reads both rates from the reporter by benchmark name.
constexpr size_t kSize = 8u << 20;

struct Files {
    std::string dir, src, dst;
    Files() {
        char tmpl[] = "/tmp/orvbench.XXXXXX";
        if (mkdtemp(tmpl)) dir = tmpl;
        src = dir + "/src.bin";
        dst = dir + "/dst.bin";
        std::vector<char> data(kSize);
        // The cast keeps the low byte: i = 2 gives 262, stored as 6. As 131 is odd, the pattern
        // repeats after 256 bytes.
        for (size_t i = 0; i < kSize; ++i) data[i] = static_cast<char>(i * 131u);
        FILE* f = fopen(src.c_str(), "wb");
        if (f) {
            fwrite(data.data(), 1, data.size(), f);
            fclose(f);
        }
    }
    // The shared object is a function-local static, so this runs at normal program exit, after
    // main has printed the ratio.
    ~Files() {
        SDirDelete(dir.c_str());
    }
};

Files& Paths() {
    static Files f;
    return f;
}

void BM_SDirCopy(benchmark::State& st) {
    Files& f = Paths();
    for (auto _ : st) {
        if (!SDirCopy(f.src.c_str(), f.dst.c_str(), 1)) st.SkipWithError("copy failed");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kSize);
}

void BM_CopyFileRange(benchmark::State& st) {
    Files& f = Paths();
    for (auto _ : st) {
        int in = open(f.src.c_str(), O_RDONLY);
        int out = open(f.dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
        size_t left = kSize;
        while (left > 0) {
            // With null offsets the call uses and advances both file positions, so a partial copy
            // resumes where it stopped. Zero or an error leaves left above zero, which is reported
            // after the descriptors are closed.
            ssize_t n = copy_file_range(in, nullptr, out, nullptr, left, 0);
            if (n <= 0) break;
            left -= static_cast<size_t>(n);
        }
        close(in);
        close(out);
        if (left) st.SkipWithError("copy_file_range failed");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kSize);
}

BENCHMARK(BM_SDirCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFileRange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double ours = rep.runs["BM_SDirCopy"].bytesPerSec, kernel = rep.runs["BM_CopyFileRange"].bytesPerSec;
    if (ours > 0 && kernel > 0)
        orvbench::PrintRatio("file copy 8 MiB", orvbench::Fmt("%.0f MB/s", ours / 1e6),
                             orvbench::Fmt("%.0f MB/s copy_file_range", kernel / 1e6), ours / kernel);
    benchmark::Shutdown();
    return 0;
}
