// Loading the sample maps' main files (SNMNavMesh::Load, with and without a staging buffer) against a raw
// sequential read of the same bytes from the same files. Same run, rounds alternating; prints the median of
// the rounds' raw / ours time ratios (our speed over the ceiling's) and their spread.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navigation.h"
#include "tests/nav/nav_file_writer.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Mean seconds per call over a batch, which keeps the clock's own cost and resolution small
// against the work. times must be above zero.
template <class F>
double TimeOf(F&& f, int times) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) f();
    return Seconds(t0) / times;
}

// Volatile, so the reads and loads that feed it cannot be optimised away.
volatile u64 g_keep = 0;

}  // namespace

int main() {
    if (!SNavInit(0)) return 1;
    char dir[] = "/tmp/navfile_bench_XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::vector<std::string> paths;
    size_t largest = 0;
    for (auto [x, y] : {std::pair<i32, i32>{24576, 8192}, {8192, 8192}}) {
        navfile::SSampleMap s;
        s.sizeX = x;
        s.sizeY = y;
        // The wall starts at x 12288, beyond the edge of the 8192 map, so only the wider map gets
        // it.
        if (x > 8192) s.walls.push_back({12288, 1024, 12800, 7168, 8});
        const std::vector<u8> nav = navfile::SampleFiles(s).nav;
        const std::string p = std::string(dir) + "/sample" + std::to_string(paths.size() + 1) + ".SNav";
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f || std::fwrite(nav.data(), 1, nav.size(), f) != nav.size()) return 1;
        std::fclose(f);
        paths.push_back(p);
        // Both buffers take the size of the largest file, so one buffer serves each file whole.
        largest = std::max(largest, nav.size());
    }
    std::vector<u8> staging(largest), raw(largest);

    // Opens and closes each file as well, so the ceiling carries the cost of the file calls and
    // not only of the bytes.
    auto rawRead = [&] {
        for (const std::string& p : paths) {
            FILE* f = std::fopen(p.c_str(), "rb");
            if (!f) continue;
            g_keep = g_keep + std::fread(raw.data(), 1, raw.size(), f);
            std::fclose(f);
        }
    };
    auto load = [&](bool buffered) {
        // buffered is copied because it is a parameter that ends with the outer call; the paths
        // and the buffer live in main and are taken by reference.
        return [&, buffered] {
            for (const std::string& p : paths) {
                // A new mesh for each load, so the time includes building it and releasing it
                // again.
                SNMNavMesh* m = new SNMNavMesh;
                const i32 ok = buffered ? m->Load(p.c_str(), staging.data(), static_cast<u32>(staging.size()), nullptr)
                                        : m->Load(p.c_str(), nullptr);
                g_keep = g_keep + static_cast<u64>(ok);
                m->Release();
            }
        };
    };
    for (bool buffered : {true, false}) {
        auto ours = load(buffered);
        // One untimed run of each side brings the files into the page cache before the rounds
        // begin.
        ours();
        rawRead();
        std::vector<double> r, a, b;
        for (int round = 0; round < orvbench::Few(9); ++round) {
            a.push_back(TimeOf(ours, 10));
            b.push_back(TimeOf(rawRead, 10));
            // Raw time over ours: 20 us against 100 us gives 0.20. It is taken before the sorting
            // below, which breaks up the pairs.
            r.push_back(b.back() / a.back());
        }
        std::sort(r.begin(), r.end());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        orvbench::PrintRatio(orvbench::Fmt("sample mesh load, staging buffer %s (spread %.2f-%.2f)",
                                           buffered ? "on" : "off", r.front(), r.back()),
                             orvbench::Fmt("%.1f us", a[a.size() / 2] * 1e6), orvbench::Fmt("%.1f us", b[b.size() / 2] * 1e6),
                             r[r.size() / 2], 0.25);
    }
    for (const std::string& p : paths) unlink(p.c_str());
    rmdir(dir);
    SNavUnInit();
    // Exits with 1 if nothing was read or loaded at all.
    return g_keep == 0;
}
