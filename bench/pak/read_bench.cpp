// Reading every file of a 200 MiB archive of mixed sizes through the pak reader, beside pread of the same bytes
// from a plain file; prints ours / pread for plain files and for scrambled files in sectors.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "pak/pak_operations.h"

namespace {

constexpr u64 kTotal = 200ull << 20;

struct Corpus {
    std::string dir;
    std::vector<std::string> names;
    std::vector<u32> sizes;
    std::vector<u64> offsets;  // in the plain file
    std::string plainPath, pakPlain, pakSectors;
    std::vector<u8> buffer;
};

Corpus& Data() {
    static Corpus c = [] {
        Corpus k;
        char tmpl[] = "/tmp/orvbench.XXXXXX";
        k.dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        k.plainPath = k.dir + "/plain.bin";
        k.pakPlain = k.dir + "/plain.pak";
        k.pakSectors = k.dir + "/sectors.pak";
        // Sizes from 200 bytes to 4 MiB, spread evenly on a log scale, like scripts, tables and map data.
        u32 x = 99;
        u64 total = 0;
        while (total < kTotal) {
            x = x * 1103515245u + 12345u;
            u32 bits = 8 + (x >> 16) % 15;
            u32 size = (1u << bits) + (x >> 8) % (1u << bits);
            k.sizes.push_back(size);
            k.offsets.push_back(total);
            k.names.push_back("./data/f" + std::to_string(k.names.size()) + ".bin");
            total += size;
        }
        std::vector<u8> content(total);
        for (u64 i = 0; i < total; ++i) content[i] = static_cast<u8>(i * 2654435761u >> 13);
        // Written in block-sized pieces as the archive writer does, so both files sit alike in the page cache.
        int fd = ::open(k.plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) std::abort();
        for (u64 at = 0; at < total; at += 131072) {
            size_t n = static_cast<size_t>(total - at < 131072 ? total - at : 131072);
            if (::write(fd, content.data() + at, n) != static_cast<ssize_t>(n)) std::abort();
        }
        ::close(fd);
        std::string src = k.dir + "/src";
        for (int pass = 0; pass < 2; ++pass) {
            SPAKArchive* ar = nullptr;
            const std::string& path = pass ? k.pakSectors : k.pakPlain;
            if (!SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES, 4096, &ar)) {
                std::abort();
            }
            u32 flags = pass ? SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS : 0;
            for (size_t i = 0; i < k.names.size(); ++i) {
                int f = ::open(src.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (::write(f, content.data() + k.offsets[i], k.sizes[i]) != static_cast<ssize_t>(k.sizes[i])) std::abort();
                ::close(f);
                if (!SPakAddFile(ar, src.c_str(), k.names[i].c_str(), flags)) std::abort();
            }
            if (!SPakCloseArchive(ar)) std::abort();
        }
        k.buffer.resize(4u << 20 << 1);
        return k;
    }();
    return c;
}

void ReadArchive(benchmark::State& st, const std::string& path) {
    Corpus& c = Data();
    SPAKArchive* ar = nullptr;
    if (!SPakOpenArchive(path.c_str(), 0, 0, &ar)) std::abort();
    for (auto _ : st) {
        for (size_t i = 0; i < c.names.size(); ++i) {
            SPAKFileHandle* f = nullptr;
            SPakOpenFileEx(ar, c.names[i].c_str(), SPAK_OPEN_BY_NAME, &f, 0);
            u32 got = 0;
            SPakReadFile(f, c.buffer.data(), c.sizes[i], &got);
            if (got != c.sizes[i]) std::abort();
            SPakCloseFile(f);
        }
    }
    SPakCloseArchive(ar);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(kTotal));
}

void BM_PakPlain(benchmark::State& st) { ReadArchive(st, Data().pakPlain); }
void BM_PakScrambledSectors(benchmark::State& st) { ReadArchive(st, Data().pakSectors); }

void BM_Pread(benchmark::State& st) {
    Corpus& c = Data();
    int fd = ::open(c.plainPath.c_str(), O_RDONLY);
    for (auto _ : st) {
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            if (::pread(fd, c.buffer.data(), c.sizes[i], static_cast<off_t>(c.offsets[i])) != static_cast<ssize_t>(c.sizes[i])) {
                std::abort();
            }
        }
    }
    ::close(fd);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(kTotal));
}

// The same preads aimed at the archive file itself: what the page cache gives for that file's layout.
void BM_PreadArchiveFile(benchmark::State& st) {
    Corpus& c = Data();
    SPAKArchive* ar = nullptr;
    if (!SPakOpenArchive(c.pakPlain.c_str(), 0, 0, &ar)) std::abort();
    std::vector<u64> pos;
    for (const std::string& n : c.names) {
        SPAKFileHandle* f = nullptr;
        SPakOpenFileEx(ar, n.c_str(), SPAK_OPEN_BY_NAME, &f, 0);
        pos.push_back(SPakGetFileInfo(f, SPAK_INFO_POSITION));
        SPakCloseFile(f);
    }
    SPakCloseArchive(ar);
    int fd = ::open(c.pakPlain.c_str(), O_RDONLY);
    for (auto _ : st) {
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            if (::pread(fd, c.buffer.data(), c.sizes[i], static_cast<off_t>(pos[i])) != static_cast<ssize_t>(c.sizes[i])) {
                std::abort();
            }
        }
    }
    ::close(fd);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(kTotal));
}

BENCHMARK(BM_Pread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PreadArchiveFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PakPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PakScrambledSectors)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("files: %zu, %llu MiB\n", Data().names.size(), static_cast<unsigned long long>(kTotal >> 20));
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    double ceiling = 0, sameFile = 0;
    for (auto& [name, fig] : rep.runs) {
        const double r = fig.bytesPerSec;
        if (name.rfind("BM_Pread/", 0) == 0) ceiling = r;
        if (name.rfind("BM_PreadArchiveFile", 0) == 0) sameFile = r;
    }
    for (auto& [name, fig] : rep.runs) {
        const double r = fig.bytesPerSec;
        if (name.rfind("BM_Pak", 0) == 0 && ceiling > 0 && sameFile > 0)
            std::printf("%s: pak %.0f MB/s, pread of a plain file %.0f MB/s, ratio %.3f; pread of the archive file %.0f MB/s, "
                        "ratio %.3f\n",
                        name.c_str(), r / 1e6, ceiling / 1e6, r / ceiling, sameFile / 1e6, r / sameFile);
    }
    std::error_code ec;
    std::filesystem::remove_all(Data().dir, ec);
    benchmark::Shutdown();
    return 0;
}
