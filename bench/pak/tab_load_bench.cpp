// Loading a 20 MiB tab table through the pak file handle into an STabFile, beside the ceiling: reading the
// same bytes with read() and splitting them into lines and cells with memchr. Prints ceiling / ours.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "pak/pakfile_mgr.h"
#include "platform/file.h"
#include "platform/tab.h"

namespace {

// Times two ways of turning one generated table on disk into cells. The table is written on the
// first call and its path kept; both benchmarks fetch it before their timed loops, so building it
// stays out of the figures. One loop loads it into a new table object per iteration, the other
// reads it raw and counts cells. main then finds the two times by benchmark name in the reporter
// and prints their ratio.
const std::string& TablePath() {
    static std::string path = [] {
        std::string dir = std::string(ORV_BINARY_DIR) + "/bench_tmp";
        SDirCreate(dir.c_str(), 0);
        std::string p = dir + "/table20m.txt";
        std::string text = "Id\tName\tLevel\tMax Count\tPrice\tRate\tIcon\tDesc\r\nflag\t0\t1\t1\t1\t0\t0\t0\r\n";
        char row[256];
        for (u32 i = 0; text.size() < (20u << 20); ++i) {
            // Row i = 12345 gives id 112345, level 45, max count 357, price 86415 and rate 5.45.
            // The eight cells match the eight columns of the two header rows.
            int n = snprintf(row, sizeof(row), "%u\titem_name_%u\t%u\t%u\t%u\t%u.%02u\ticons/item_%u.png\tA plain item %u\r\n",
                             100000 + i, i, i % 100, i % 999, i * 7 % 100000, i % 10, i % 100, i, i);
            text.append(row, static_cast<size_t>(n));
        }
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return p;
    }();
    return path;
}

void BM_TabFileLoad(benchmark::State& st) {
    const std::string& path = TablePath();
    SSetGlobalPakfileMgr(nullptr);  // routes STabFile through the pak file handle, which reads the disk
    i64 cells = 0;
    for (auto _ : st) {
        STabFile tab;
        if (!tab.Load(path.c_str())) st.SkipWithError("load failed");
        cells = static_cast<i64>(tab.GetHeight()) * tab.GetWidth();
        benchmark::DoNotOptimize(cells);
    }
    st.SetBytesProcessed(st.iterations() * SFileGetFileLength(path.c_str()));
}

void BM_ReadAndMemchr(benchmark::State& st) {
    const std::string& path = TablePath();
    i64 bytes = 0;
    for (auto _ : st) {
        int fd = open(path.c_str(), O_RDONLY);
        off_t len = lseek(fd, 0, SEEK_END);
        lseek(fd, 0, SEEK_SET);
        // A fresh buffer per load, as any reader of a whole file has.
        std::unique_ptr<char[]> buf(new char[static_cast<size_t>(len) + 1]);
        size_t got = 0;
        // read() may return fewer bytes than asked, so the loop goes on from got. End of file or
        // an error stops it, and the split below covers just the bytes that arrived.
        while (got < static_cast<size_t>(len)) {
            ssize_t n = read(fd, buf.get() + got, static_cast<size_t>(len) - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        close(fd);
        const char* p = buf.get();
        const char* end = p + got;
        i64 cells = 0;
        while (p < end) {
            const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
            const char* lend = cr ? cr : end;
            // A tab closes one cell, and the increment after the loop counts the last cell, which
            // no tab follows: 7 tabs give 7 + 1 = 8, a line without tabs gives 1.
            for (const char* c = p;; ++cells) {
                const char* tab = static_cast<const char*>(memchr(c, '\t', static_cast<size_t>(lend - c)));
                if (!tab) break;
                c = tab + 1;
            }
            ++cells;
            if (!cr) break;
            // Skips the \r and the \n behind it. The generated rows end in that pair, so p lands
            // on the next row or exactly on end.
            p = cr + 2;
        }
        benchmark::DoNotOptimize(cells);
        bytes = static_cast<i64>(got);
    }
    st.SetBytesProcessed(st.iterations() * bytes);
}

BENCHMARK(BM_TabFileLoad)->Unit(benchmark::kMillisecond)->MinTime(orvbench::Short() ? 0.001 : 2.0);
BENCHMARK(BM_ReadAndMemchr)->Unit(benchmark::kMillisecond)->MinTime(orvbench::Short() ? 0.001 : 2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The key holds the suffix the library adds for MinTime(2.0); change one and the other must
    // follow.
    double ours = rep.runs["BM_TabFileLoad/min_time:2.000"].nsPerIter / 1e6;
    double ceil = rep.runs["BM_ReadAndMemchr/min_time:2.000"].nsPerIter / 1e6;
    if (ours > 0 && ceil > 0)
        orvbench::PrintRatio("tab load 20 MiB", orvbench::Fmt("%.2f ms", ours),
                             orvbench::Fmt("%.2f ms read+memchr", ceil), ceil / ours, 0.5);
    benchmark::Shutdown();
    return 0;
}
