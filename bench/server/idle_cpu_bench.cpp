// What an idle server costs: the processor time of the whole process, started with 2 and with 64 worlds on a
// private database and left alone after "Server Start ready ...", as a share of one core. Every thread's
// run time comes from /proc/<pid>/task/*/schedstat (nanoseconds), sampled over a few rounds; the median is
// printed beside its target. Beside it, as a floor rather than a target: the same number of bare threads,
// one per runner, each sleeping on a futex and waking every 10 ms (the shortest timed-task period), which is
// what the worlds' and the center's 10 ms tasks cost at the least on this machine.
#include <dirent.h>
#include <linux/futex.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "tests/server/server_process.h"
#include "tests/support/db_support.h"

namespace {

const int kRounds = orvbench::Few(5);
const int kRoundMs = orvbench::Short() ? 200 : 2000;
const int kSettleMs = orvbench::Short() ? 100 : 1000;

// Run time of every thread of pid so far, in nanoseconds; the thread count through threads.
double RunNs(pid_t pid, int* threads) {
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    double total = 0;
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream f(dir + "/" + e->d_name + "/schedstat");
            double ns = 0;
            if (f >> ns) {
                total += ns;
                ++n;
            }
        }
        closedir(d);
    }
    if (threads) *threads = n;
    return total;
}

// Share of one core that n threads cost which do nothing but wake every periodMs.
double BareWakers(int n, long periodMs) {
    std::atomic<int> stop{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&] {
            unsigned word = 0;
            while (!stop.load()) {
                timespec t{0, periodMs * 1000000L};
                syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 0, &t, nullptr, 0);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto cpu = [] {
        rusage u;
        getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    double a = cpu();
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kRoundMs));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double share = 100.0 * (cpu() - a) / wall;
    stop.store(1);
    for (auto& t : threads) t.join();
    return share;
}

// The median share of one core over the rounds; 0 when the server did not come up.
double IdleShare(const orvtest::DbConfig& db, int worlds, int* threads) {
    orvtest::TempDir dir;
    if (!orvtest::WriteFile(dir.file("svrstartup.ini"),
                            orvtest::StartupIni(db.port, db.user, db.password, db.dataDb, 1000, 500, worlds)) ||
        !orvtest::WriteFile(dir.file("paklist.txt"), orvtest::PakList()) || !orvtest::WriteSettings(dir) ||
        !orvtest::WriteScripts(dir)) {
        std::fprintf(stderr, "idle: cannot write the run folder\n");
        return 0;
    }
    orvtest::ServerProcess p;
    if (!p.Start(dir.path(), {}) ||
        !orvtest::WaitUntil([&] { return p.Stdout().find("Server Start ready ...") != std::string::npos; },
                            180000)) {
        std::fprintf(stderr, "idle: the server with %d worlds did not start:\n%s", worlds, p.Log().c_str());
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    std::vector<double> shares;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        double a = RunNs(p.Pid(), threads);
        std::this_thread::sleep_for(std::chrono::milliseconds(kRoundMs));
        double b = RunNs(p.Pid(), nullptr);
        double wall = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        shares.push_back(100.0 * (b - a) / wall);
    }
    p.Write("q\n");
    if (!p.WaitExit(120000)) std::fprintf(stderr, "idle: the server with %d worlds did not stop\n", worlds);
    std::sort(shares.begin(), shares.end());
    std::printf("  %d worlds, %d threads: rounds %.2f..%.2f %% of one core\n", worlds, *threads, shares.front(),
                shares.back());
    return shares[shares.size() / 2];
}

}  // namespace

int main() {
    orvtest::PrivateDb db;
    if (!db.Start()) {
        std::fprintf(stderr, "idle: the private database did not start\n");
        return 1;
    }
    std::printf("Idle server: processor time of all its threads over %d rounds of %d ms after the ready line.\n",
                kRounds, kRoundMs);
    struct {
        int worlds;
        double target;
    } cases[] = {{2, 5}, {orvbench::Short() ? 4 : 64, 25}};
    int status = 0;
    for (const auto& c : cases) {
        int threads = 0;
        double share = IdleShare(db.config(), c.worlds, &threads);
        if (share <= 0) {
            status = 1;
            continue;
        }
        orvbench::PrintFigure(orvbench::Fmt("idle server, %d worlds", c.worlds), share, "% of one core", c.target);
        double floor = BareWakers(c.worlds + 1, 10);
        orvbench::PrintRatio(orvbench::Fmt("idle server against bare 10 ms wakers, %d worlds", c.worlds),
                             orvbench::Fmt("%.2f %% of one core", share),
                             orvbench::Fmt("%.2f %% for %d bare threads", floor, c.worlds + 1), floor / share);
    }
    return status;
}
