// Opening (and closing) a content file through the package manager with 10 base paks, the file lying in the
// pak searched last, beside the ceiling: a plain open() and close() of a disk file. Prints ceiling / ours.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pak/pak_operations.h"
#include "pak/pakfile.h"
#include "pak/pakfile_mgr.h"
#include "platform/file.h"
#include "bench/support/bench_line.h"

namespace {

using orvbench::Median;

constexpr int kPaks = 10;
constexpr int kFilesPerPak = 200;

// Builds ./pak/data0.vqx .. data9.vqx and ./paklist.txt in a private folder and makes it the working folder.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string dir = std::string(ORV_BINARY_DIR) + "/bench_tmp/open";
    SDirDelete(dir.c_str());
    SDirCreate((dir + "/pak").c_str(), 0);
    if (chdir(dir.c_str()) != 0) return;
    FILE* f = fopen("content.txt", "wb");
    fputs("Id\tName\r\n1\tone\r\n", f);
    fclose(f);
    std::string list = "[PakDir]\n./pak\n[PakUpdateNamePerfix]\nupdate\n[AutoDownload]\n\n[AutoDownloadDir]\n\n[Paks]\n";
    for (int p = 0; p < kPaks; ++p) {
        std::string name = "data" + std::to_string(p) + ".vqx";
        list += name + "\n";
        SPAKArchive* ar = nullptr;
        SPakCreateArchiveEx(("pak/" + name).c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES,
                            4096, &ar);
        for (int i = 0; i < kFilesPerPak; ++i) {
            std::string entry = "./settings/p" + std::to_string(p) + "/t" + std::to_string(i) + ".txt";
            SPakAddFile(ar, "content.txt", entry.c_str(), 0);
        }
        SPakCloseArchive(ar);
    }
    list += "\n[Local]\n0\n[OnlyInPak]\n";
    f = fopen("paklist.txt", "wb");
    fputs(list.c_str(), f);
    fclose(f);
}

const int kRounds = orvbench::Few(9);
std::vector<double> g_ours, g_ceiling;  // microseconds per open and close, one per round

void BM_PakfileOpen(benchmark::State& st) {
    Prepare();
    IPakfileMgr* mgr = SCreatePakfileMgr();
    if (!mgr->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr)) st.SkipWithError("init failed");
    SSetGlobalPakfileMgr(mgr);
    const char* path = "./settings/p9/t123.txt";  // in data9.vqx, the last base pak searched
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        SPakfile f;
        if (!f.Open(path, nullptr, SPAKFILE_OPEN_READ, 1)) st.SkipWithError("open failed");
        benchmark::DoNotOptimize(f.GetKind());
        f.Close();
    }
    g_ours.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                     static_cast<double>(st.iterations()));
    SSetGlobalPakfileMgr(nullptr);
    mgr->Release();
}

void BM_PlainOpen(benchmark::State& st) {
    Prepare();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        int fd = open("content.txt", O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(fd);
        close(fd);
    }
    g_ceiling.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                        static_cast<double>(st.iterations()));
}

// Rounds of both back to back, the order alternating, so both see the same background load.
void Register() {
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            bool ours = (k == 0) == (round % 2 == 1);
            std::string name = std::string(ours ? "PakfileOpen" : "PlainOpen") + "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(name.c_str(), ours ? BM_PakfileOpen : BM_PlainOpen)
                ->Iterations(50000)
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    const double ours = Median(g_ours), ceil = Median(g_ceiling);
    if (ours > 0 && ceil > 0)
        orvbench::PrintRatio(orvbench::Fmt("open through the manager (10 paks), medians of %d rounds", kRounds),
                             orvbench::Fmt("%.2f us", ours), orvbench::Fmt("%.2f us plain open", ceil), ceil / ours);
    benchmark::Shutdown();
    return 0;
}
