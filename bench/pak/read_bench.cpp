// Reading every file of a 200 MiB archive of mixed sizes through the pak reader, beside pread of the same bytes
// from a plain file; prints ours / pread for plain files and for scrambled files in sectors.
//
// Fair to both sides: the plain file is a byte copy of the plain archive, written piece by piece as the archive
// writer writes, so each file's bytes sit at the same offsets in a file of the same size. Both sides read the
// same byte counts, in the same order, into the same buffer. Before timing, every file is written back,
// dropped from the page cache and read back in one sequential pass, so the kernel holds all of them alike
// (the page cache keeps a file in pieces shaped by the writes that made it, and pieces shaped by differing
// writes copy out at differing speeds). Ours and the ceiling then run in interleaved rounds; medians count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pak/pak_operations.h"
#include "bench/support/bench_line.h"

namespace {

using orvbench::Median;

const u64 kTotal = (orvbench::Short() ? 8ull : 200ull) << 20;
constexpr u32 kPiece = 131072;  // the archive writer's piece: one block
const int kRounds = orvbench::Few(21);
const int kPassesPerRound = orvbench::Few(3);

struct Corpus {
    std::string dir;
    std::vector<std::string> names;
    std::vector<u32> sizes;
    std::vector<u64> offsets;  // of each file's bytes in the plain archive, and so in the plain file
    std::string plainPath, pakPlain, pakSectors;
    std::vector<u8> buffer;
};

void Die(const char* what) {
    std::fprintf(stderr, "read_bench: %s\n", what);
    std::abort();
}

u64 FileLength(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) Die("stat failed");
    return static_cast<u64>(st.st_size);
}

void PWriteAll(int fd, const u8* p, u64 len, u64 at) {
    while (len) {
        ssize_t n = ::pwrite(fd, p, len, static_cast<off_t>(at));
        if (n <= 0) Die("write failed");
        p += n;
        at += static_cast<u64>(n);
        len -= static_cast<u64>(n);
    }
}

// The share of the file's pages in the page cache.
double Resident(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    u64 len = FileLength(path);
    void* m = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (m == MAP_FAILED) Die("mmap failed");
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> vec((len + page - 1) / page);
    if (::mincore(m, len, vec.data()) != 0) Die("mincore failed");
    ::munmap(m, len);
    size_t in = 0;
    for (unsigned char v : vec) in += v & 1;
    return vec.empty() ? 1.0 : static_cast<double>(in) / static_cast<double>(vec.size());
}

// Writes the files back, drops them from the page cache and reads them in again front to back, in lockstep
// piece by piece, so that each file's pages come from the same state of the kernel's memory.
void Rewarm(const std::vector<const std::string*>& paths, std::vector<u8>& buf) {
    std::vector<int> fds;
    std::vector<double> dropped;
    for (const std::string* path : paths) {
        int fd = ::open(path->c_str(), O_RDONLY);
        if (fd < 0) Die("open failed");
        if (::fsync(fd) != 0) Die("fsync failed");
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        dropped.push_back(Resident(*path));
        fds.push_back(fd);
    }
    for (u64 at = 0, more = 1; more; at += buf.size()) {
        more = 0;
        for (int fd : fds) more |= ::pread(fd, buf.data(), buf.size(), static_cast<off_t>(at)) > 0;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        ::close(fds[i]);
        std::printf("  %s: %.0f%% cached after dropping, %.0f%% after the warming read\n",
                    std::filesystem::path(*paths[i]).filename().c_str(), 100 * dropped[i], 100 * Resident(*paths[i]));
    }
}

Corpus& Data() {
    static Corpus c = [] {
        Corpus k;
        char tmpl[] = "/tmp/orvbench.XXXXXX";
        k.dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        k.plainPath = k.dir + "/plain.bin";
        k.pakPlain = k.dir + "/plain.pak";
        k.pakSectors = k.dir + "/sectors.pak";
        // Sizes from 256 bytes to 8 MiB, spread evenly on a log scale, like scripts, tables and map data.
        u32 x = 99;
        u64 total = 0;
        std::vector<u64> contentAt;
        while (total < kTotal) {
            x = x * 1103515245u + 12345u;
            u32 bits = 8 + (x >> 16) % 15;
            u32 size = (1u << bits) + (x >> 8) % (1u << bits);
            k.sizes.push_back(size);
            contentAt.push_back(total);
            k.names.push_back("./data/f" + std::to_string(k.names.size()) + ".bin");
            total += size;
        }
        std::vector<u8> content(total);
        for (u64 i = 0; i < total; ++i) content[i] = static_cast<u8>(i * 2654435761u >> 13);
        std::string src = k.dir + "/src";
        for (int pass = 0; pass < 2; ++pass) {
            SPAKArchive* ar = nullptr;
            const std::string& path = pass ? k.pakSectors : k.pakPlain;
            if (!SPakCreateArchiveEx(path.c_str(), SPAK_CREATE_ALWAYS | SPAK_CREATE_LARGE | SPAK_CREATE_ATTRIBUTES, 4096, &ar)) {
                Die("create failed");
            }
            u32 flags = pass ? SPAK_FILE_ENCRYPTED | SPAK_FILE_COMPRESS : 0;
            for (size_t i = 0; i < k.names.size(); ++i) {
                int f = ::open(src.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (::write(f, content.data() + contentAt[i], k.sizes[i]) != static_cast<ssize_t>(k.sizes[i])) Die("write failed");
                ::close(f);
                if (!SPakAddFile(ar, src.c_str(), k.names[i].c_str(), flags)) Die("add failed");
            }
            if (!SPakCloseArchive(ar)) Die("close failed");
        }
        ::unlink(src.c_str());

        // The plain file: the plain archive's bytes, each stored file written in block pieces at its own offset
        // as the writer did, then what lies between and after the files.
        SPAKArchive* ar = nullptr;
        if (!SPakOpenArchive(k.pakPlain.c_str(), 0, 0, &ar)) Die("open failed");
        for (const std::string& n : k.names) {
            SPAKFileHandle* f = nullptr;
            if (!SPakOpenFileEx(ar, n.c_str(), SPAK_OPEN_BY_NAME, &f, 0)) Die("file open failed");
            k.offsets.push_back(SPakGetFileInfo(f, SPAK_INFO_POSITION));
            SPakCloseFile(f);
        }
        SPakCloseArchive(ar);
        const u64 length = FileLength(k.pakPlain);
        std::vector<u8> image(length);
        int in = ::open(k.pakPlain.c_str(), O_RDONLY);
        if (in < 0 || ::pread(in, image.data(), length, 0) != static_cast<ssize_t>(length)) Die("read failed");
        ::close(in);
        int fd = ::open(k.plainPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) Die("open failed");
        std::vector<std::pair<u64, u64>> spans;  // [start, end) of each stored file
        for (size_t i = 0; i < k.names.size(); ++i) {
            for (u64 done = 0; done < k.sizes[i]; done += kPiece) {
                u64 n = std::min<u64>(kPiece, k.sizes[i] - done);
                PWriteAll(fd, image.data() + k.offsets[i] + done, n, k.offsets[i] + done);
            }
            spans.push_back({k.offsets[i], k.offsets[i] + k.sizes[i]});
        }
        std::sort(spans.begin(), spans.end());
        u64 at = 0;
        for (auto [b, e] : spans) {
            if (b > at) PWriteAll(fd, image.data() + at, b - at, at);
            at = std::max(at, e);
        }
        if (at < length) PWriteAll(fd, image.data() + at, length - at, at);
        ::close(fd);
        k.buffer.resize(8u << 20);
        std::printf("files: %zu, %llu MiB; page cache brought to one state:\n", k.names.size(),
                    static_cast<unsigned long long>(kTotal >> 20));
        Rewarm({&k.plainPath, &k.pakPlain, &k.pakSectors}, k.buffer);
        return k;
    }();
    return c;
}

// The pread of the plain archive file itself, at the same positions, tells the kernel's share of a gap
// (how the page cache holds that file) from ours.
enum Kind { kCeiling, kPreadArchive, kPakPlain, kPakSectors, kKinds };
const char* const kKindName[kKinds] = {"pread", "pread_archive", "pak_plain", "pak_scrambled_sectors"};
std::vector<double> g_rates[kKinds];  // bytes per second, one per round

void Pass(Kind kind, SPAKArchive* ar, int fd) {
    Corpus& c = Data();
    if (kind == kCeiling || kind == kPreadArchive) {
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            if (::pread(fd, c.buffer.data(), c.sizes[i], static_cast<off_t>(c.offsets[i])) != static_cast<ssize_t>(c.sizes[i])) {
                Die("pread failed");
            }
        }
        return;
    }
    for (size_t i = 0; i < c.names.size(); ++i) {
        SPAKFileHandle* f = nullptr;
        SPakOpenFileEx(ar, c.names[i].c_str(), SPAK_OPEN_BY_NAME, &f, 0);
        u32 got = 0;
        SPakReadFile(f, c.buffer.data(), c.sizes[i], &got);
        if (got != c.sizes[i]) Die("short pak read");
        SPakCloseFile(f);
    }
}

void Run(benchmark::State& st, Kind kind) {
    Corpus& c = Data();
    SPAKArchive* ar = nullptr;
    int fd = -1;
    if (kind == kCeiling) fd = ::open(c.plainPath.c_str(), O_RDONLY);
    else if (kind == kPreadArchive) fd = ::open(c.pakPlain.c_str(), O_RDONLY);
    else if (!SPakOpenArchive((kind == kPakPlain ? c.pakPlain : c.pakSectors).c_str(), 0, 0, &ar)) Die("open failed");
    for (auto _ : st) Pass(kind, ar, fd);
    if (ar) SPakCloseArchive(ar);
    if (fd >= 0) ::close(fd);
    const double bytes = static_cast<double>(st.iterations()) * static_cast<double>(kTotal);
    st.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Each round runs the three kinds back to back, the order rotating from round to round.
void Register() {
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < kKinds; ++k) {
            Kind kind = static_cast<Kind>((k + round) % kKinds);
            std::string name = std::string("Read/") + kKindName[kind] + "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(name.c_str(), [kind](benchmark::State& s) { Run(s, kind); })
                ->Iterations(kPassesPerRound)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& rs) override {
        for (const auto& r : rs) {
            auto it = r.counters.find("bytes_per_second");
            if (it == r.counters.end()) continue;
            for (int k = 0; k < kKinds; ++k) {
                if (r.benchmark_name().rfind(std::string("Read/") + kKindName[k] + "/", 0) == 0)
                    g_rates[k].push_back(it->second.value);
            }
        }
        ConsoleReporter::ReportRuns(rs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Data();
    Register();
    RateCollector rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double ceiling = Median(g_rates[kCeiling]);
    std::printf("\nMedians of %d interleaved rounds of %d passes over every file:\n", kRounds, kPassesPerRound);
    for (Kind k : {kPakPlain, kPakSectors}) {
        const double ours = Median(g_rates[k]);
        if (ours <= 0 || ceiling <= 0) continue;
        std::vector<double> pair;
        for (size_t i = 0; i < g_rates[k].size() && i < g_rates[kCeiling].size(); ++i)
            pair.push_back(g_rates[k][i] / g_rates[kCeiling][i]);
        std::sort(pair.begin(), pair.end());
        // The median of the per-round ratios is steadier on a shared machine than the ratio of the medians.
        std::printf("  %s: per-round ratios median %.3f, %.3f..%.3f\n", kKindName[k], Median(pair), pair.front(),
                    pair.back());
        orvbench::PrintRatio(orvbench::Fmt("pak read, %s", kKindName[k]), orvbench::Fmt("%.0f MB/s", ours / 1e6),
                             orvbench::Fmt("%.0f MB/s pread of a plain file", ceiling / 1e6), ours / ceiling);
    }
    const double sameFile = Median(g_rates[kPreadArchive]);
    if (sameFile > 0 && ceiling > 0)
        std::printf("  pread of the archive file itself %.0f MB/s (%.3f of the plain file); pak_plain against it %.3f\n",
                    sameFile / 1e6, sameFile / ceiling, Median(g_rates[kPakPlain]) / sameFile);
    std::error_code ec;
    std::filesystem::remove_all(Data().dir, ec);
    benchmark::Shutdown();
    return 0;
}
