// Echo throughput and round-trip latency of the TCP server (engine, input-output threads and an owner thread
// that loops like a core) against a bare epoll echo server, both driven by the same loopback load program.
//
// Each load runs in several rounds; within a round both servers run back to back, the order alternating
// from round to round, so that both see the same background load. Medians are reported.
#include "net/net_server.h"
#include "tests/net/echo_owner.h"
#include "tests/net/net_test_util.h"
#include "tools/testclient/testclient.h"
#include "bench/support/bench_line.h"

#include <benchmark/benchmark.h>
#include <sys/epoll.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvbench::Median;

// The ceiling: one thread, level-triggered epoll, bytes echoed as they come; writability is watched only
// while the kernel holds back part of an echo.
class BareEcho {
public:
    BareEcho() : m_thread([this] { Run(); }) {}
    ~BareEcho() { m_stop.store(1); m_thread.join(); }
    u16 Port() const { return m_l.port; }

private:
    void Watch(int ep, int op, int fd, u32 events) {
        epoll_event ev{events, {}};
        ev.data.fd = fd;
        epoll_ctl(ep, op, fd, &ev);
    }
    void Run() {
        pthread_setname_np(pthread_self(), "bare-echo");
        int ep = epoll_create1(0);
        Watch(ep, EPOLL_CTL_ADD, m_l.fd, EPOLLIN);
        std::vector<std::string> backlog(1024);  // by descriptor: bytes the kernel would not take yet
        std::vector<char> open(1024);
        static char buf[65536];
        epoll_event evs[256];
        while (!m_stop.load(std::memory_order_relaxed)) {
            int n = epoll_wait(ep, evs, 256, 1);
            for (int i = 0; i < n; ++i) {
                int fd = evs[i].data.fd;
                if (fd == m_l.fd) {
                    int c = accept4(m_l.fd, nullptr, nullptr, SOCK_NONBLOCK);
                    if (c < 0) continue;
                    int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                    if (static_cast<size_t>(c) >= backlog.size()) {
                        backlog.resize(2 * static_cast<size_t>(c));
                        open.resize(backlog.size());
                    }
                    open[static_cast<size_t>(c)] = 1;
                    Watch(ep, EPOLL_CTL_ADD, c, EPOLLIN);
                    continue;
                }
                std::string& pend = backlog[static_cast<size_t>(fd)];
                const char* out = pend.data();
                ssize_t len = static_cast<ssize_t>(pend.size());
                if (pend.empty()) {
                    len = recv(fd, buf, sizeof(buf), 0);
                    if (len == 0 || (len < 0 && errno != EAGAIN)) {
                        epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                        close(fd);
                        open[static_cast<size_t>(fd)] = 0;
                        continue;
                    }
                    if (len < 0) continue;
                    out = buf;
                }
                ssize_t w = send(fd, out, static_cast<size_t>(len), MSG_NOSIGNAL);
                if (w < 0) w = 0;
                bool wasPending = !pend.empty();
                std::string rest(out + w, static_cast<size_t>(len - w));
                pend.swap(rest);
                if (wasPending != !pend.empty()) Watch(ep, EPOLL_CTL_MOD, fd, pend.empty() ? EPOLLIN : EPOLLOUT);
            }
        }
        for (size_t fd = 0; fd < open.size(); ++fd)
            if (open[fd]) close(static_cast<int>(fd));
        close(ep);
    }
    nettest::Listener m_l;
    std::atomic<int> m_stop{0};
    std::thread m_thread;
};

// Ours: the server with two input-output threads and an owner thread that loops like a core: each pass
// polls every connection, echoes what arrived and yields once (SThreadYield).
class OurEcho {
public:
    explicit OurEcho(u32 conns) : m_server(SCreateServer()) {
        for (int i = 0; i < 20 && !m_server->Start(m_port = nettest::FreePort(), conns + 8, 65536, 65536, 8192, 2,
                                                   "127.0.0.1"); ++i) {
        }
        m_owner = new SEchoOwner(m_server, true);
    }
    ~OurEcho() {
        delete m_owner;
        m_server->Close();
        m_server->Release();
    }
    u16 Port() const { return m_port; }

private:
    IServer* m_server;
    SEchoOwner* m_owner = nullptr;
    u16 m_port = 0;
};

struct Load {
    u32 conns, window;
};
constexpr Load kLoads[] = {{1, 1}, {1, 32}, {100, 8}, {1000, 4}};
constexpr u32 kSize = 64;
const int kRounds = orvbench::Few(9);
constexpr u32 kWarmupMs = 100;
constexpr u32 kDurationMs = 400;

// Packets per second and the server's processor use (cores busy on average), one entry per round, by
// "ours/<conns>/<window>" and "bare/...".
std::map<std::string, std::vector<double>> g_rates;
std::map<std::string, std::vector<double>> g_cores;

std::string Key(bool ours, const Load& l) {
    return std::string(ours ? "ours/" : "bare/") + std::to_string(l.conns) + "/" + std::to_string(l.window);
}

double CpuSeconds(int who) {
    rusage u;
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void Echo(benchmark::State& state, bool ours, Load l) {
    nettest::RaiseFileLimit(4 * l.conns + 100);
    BareEcho* bare = ours ? nullptr : new BareEcho;
    OurEcho* our = ours ? new OurEcho(l.conns) : nullptr;
    u16 port = ours ? our->Port() : bare->Port();
    STestClient client;
    if (client.Connect("127.0.0.1", port, l.conns, 10000) != l.conns) state.SkipWithError("connect failed");
    SEchoLoadSpec spec;
    spec.packetsPerConn = 0;
    spec.size = kSize;
    spec.window = l.window;
    spec.warmupMs = kWarmupMs;
    spec.durationMs = kDurationMs;
    spec.timeoutMs = kWarmupMs + kDurationMs + 1000;
    SEchoLoadResult r;
    double cores = 0, loadCores = 0;
    for (auto _ : state) {
        // Everything the process spends beside the load thread is the server's.
        double all0 = CpuSeconds(RUSAGE_SELF), load0 = CpuSeconds(RUSAGE_THREAD);
        auto t0 = std::chrono::steady_clock::now();
        r = SRunEchoLoad(client, spec);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        loadCores = (CpuSeconds(RUSAGE_THREAD) - load0) / wall;
        cores = (CpuSeconds(RUSAGE_SELF) - all0) / wall - loadCores;
        state.SetIterationTime(r.seconds);
    }
    if (r.mismatches || r.lostConns) state.SkipWithError(r.Describe().c_str());
    double pps = r.packets / r.seconds;
    state.counters["pps"] = pps;
    state.counters["Bps"] = r.bytes / r.seconds;
    state.counters["cores"] = cores;
    state.counters["load_cores"] = loadCores;
    g_rates[Key(ours, l)].push_back(pps);
    g_cores[Key(ours, l)].push_back(cores);
    client.CloseAll();
    delete our;
    delete bare;
}

void Register() {
    for (int round = 0; round < kRounds; ++round) {
        for (const Load& l : kLoads) {
            for (int k = 0; k < 2; ++k) {
                bool ours = (k == 0) == (round % 2 == 1);
                std::string name = std::string("Echo/") + (ours ? "ours" : "bare") + "/conns:" +
                                   std::to_string(l.conns) + "/window:" + std::to_string(l.window) +
                                   "/round:" + std::to_string(round);
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Echo(s, ours, l); })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

// One line per load: medians of ours against the bare echo's.
void Report(const Load& l) {
    const std::vector<double>& o = g_rates[Key(true, l)];
    const std::vector<double>& b = g_rates[Key(false, l)];
    double ours = Median(o), ceiling = Median(b);
    if (ours <= 0 || ceiling <= 0) return;
    // The spread of the paired ratios shows how steady the machine was.
    std::vector<double> pair;
    for (size_t i = 0; i < o.size() && i < b.size(); ++i) pair.push_back(b[i] > 0 ? o[i] / b[i] : 0);
    std::sort(pair.begin(), pair.end());
    double oursCores = Median(g_cores[Key(true, l)]), bareCores = Median(g_cores[Key(false, l)]);
    std::printf("  conns %-5u window %-3u ours %.2f cores, bare %.2f cores, per-round ratios %.2f..%.2f", l.conns,
                l.window, oursCores, bareCores, pair.front(), pair.back());
    if (l.conns == 1 && l.window == 1) std::printf(", round trip ours %.1f us, bare %.1f us", 1e6 / ours, 1e6 / ceiling);
    std::printf("\n");
    std::string load = orvbench::Fmt("%u conns, window %u", l.conns, l.window);
    orvbench::PrintRatio("echo rate, " + load, orvbench::Fmt("%.0f pkt/s", ours),
                         orvbench::Fmt("%.0f pkt/s bare epoll echo", ceiling), ours / ceiling);
    // Processor time per packet, the bare echo's over ours: at most 1.5 times the bare echo's cost passes.
    if (oursCores > 0 && bareCores > 0) {
        double oursCost = oursCores / ours * 1e6, bareCost = bareCores / ceiling * 1e6;
        orvbench::PrintRatio("echo processor time per packet, " + load, orvbench::Fmt("%.1f us", oursCost),
                             orvbench::Fmt("%.1f us bare epoll echo", bareCost), bareCost / oursCost, 1 / 1.5);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nEcho of %u-byte packets, medians of %d interleaved rounds (%u ms each after %u ms warm-up). Ours: "
                "server, engine, 2 input-output threads and an owner thread looping like a core; bare: one-thread "
                "epoll echo. Cores: the server's processor time over the run's wall time.\n", kSize, kRounds,
                kDurationMs, kWarmupMs);
    for (const Load& l : kLoads) Report(l);
    return 0;
}
