// Opening (and closing) a content file through the package manager with 10 base paks, the file lying in the
// pak searched last, beside the ceiling: a plain open() and close() of a disk file. Prints ceiling / ours.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "pak/pak_operations.h"
#include "pak/pakfile.h"
#include "pak/pakfile_mgr.h"
#include "platform/file.h"

namespace {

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

void BM_PakfileOpen(benchmark::State& st) {
    Prepare();
    IPakfileMgr* mgr = SCreatePakfileMgr();
    if (!mgr->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr)) st.SkipWithError("init failed");
    SSetGlobalPakfileMgr(mgr);
    const char* path = "./settings/p9/t123.txt";  // in data9.vqx, the last base pak searched
    for (auto _ : st) {
        SPakfile f;
        if (!f.Open(path, nullptr, SPAKFILE_OPEN_READ, 1)) st.SkipWithError("open failed");
        benchmark::DoNotOptimize(f.GetKind());
        f.Close();
    }
    SSetGlobalPakfileMgr(nullptr);
    mgr->Release();
}

void BM_PlainOpen(benchmark::State& st) {
    Prepare();
    for (auto _ : st) {
        int fd = open("content.txt", O_RDONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(fd);
        close(fd);
    }
}

BENCHMARK(BM_PakfileOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double ours = rep.runs["BM_PakfileOpen"].nsPerIter / 1e3;
    double ceil = rep.runs["BM_PlainOpen"].nsPerIter / 1e3;
    if (ours > 0 && ceil > 0)
        std::printf("open through the manager (10 paks): ours %.2f us, plain open %.2f us, ratio %.2f\n", ours, ceil,
                    ceil / ours);
    benchmark::Shutdown();
    return 0;
}
