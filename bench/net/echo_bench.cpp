// Echo throughput and round-trip latency of the TCP server (engine, input-output threads and an owner thread
// echoing packets) against a bare epoll echo server, both driven by the same loopback load in the same run.
#include "net/net_server.h"
#include "tests/net/echo_owner.h"
#include "tests/net/net_test_util.h"
#include "tools/testclient/testclient.h"

#include <benchmark/benchmark.h>
#include <sys/epoll.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

// The ceiling: one thread, level-triggered epoll, bytes echoed as they come.
class BareEcho {
public:
    BareEcho() : m_thread([this] { Run(); }) {}
    ~BareEcho() { m_stop.store(1); m_thread.join(); }
    u16 Port() const { return m_l.port; }

private:
    void Run() {
        int ep = epoll_create1(0);
        epoll_event ev{EPOLLIN, {}};
        ev.data.fd = m_l.fd;
        epoll_ctl(ep, EPOLL_CTL_ADD, m_l.fd, &ev);
        std::map<int, std::string> backlog;  // bytes the kernel would not take yet
        char buf[65536];
        epoll_event evs[256];
        while (!m_stop.load()) {
            int n = epoll_wait(ep, evs, 256, 1);
            for (int i = 0; i < n; ++i) {
                int fd = evs[i].data.fd;
                if (fd == m_l.fd) {
                    int c = accept4(m_l.fd, nullptr, nullptr, SOCK_NONBLOCK);
                    int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                    epoll_event ce{EPOLLIN, {}};
                    ce.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &ce);
                    continue;
                }
                std::string& pend = backlog[fd];
                ssize_t r = pend.empty() ? recv(fd, buf, sizeof(buf), 0) : 0;
                if (pend.empty() && r <= 0) {
                    if (r == 0 || errno != EAGAIN) { epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr); close(fd); backlog.erase(fd); }
                    continue;
                }
                pend.append(buf, static_cast<size_t>(r));
                ssize_t w = send(fd, pend.data(), pend.size(), MSG_NOSIGNAL);
                if (w > 0) pend.erase(0, static_cast<size_t>(w));
                epoll_event me{static_cast<u32>(pend.empty() ? EPOLLIN : EPOLLOUT), {}};
                me.data.fd = fd;
                epoll_ctl(ep, EPOLL_CTL_MOD, fd, &me);
            }
        }
        for (auto& kv : backlog) close(kv.first);
        close(ep);
    }
    nettest::Listener m_l;
    std::atomic<int> m_stop{0};
    std::thread m_thread;
};

// Ours: the server with its input-output threads and an owner thread that echoes each packet.
class OurEcho {
public:
    explicit OurEcho(u32 conns) : m_server(SCreateServer()) {
        for (int i = 0; i < 20 && !m_server->Start(m_port = nettest::FreePort(), conns + 8, 65536, 65536, 8192, 2,
                                                   "127.0.0.1"); ++i) {
        }
        m_owner = new SEchoOwner(m_server);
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

constexpr u32 kSize = 64;
constexpr int kRounds = 3;
std::map<std::string, double> g_rate;  // packets per second by "ours/1", "bare/1", ...

void Echo(benchmark::State& state, bool ours, u32 conns, u32 window, u32 durationMs) {
    nettest::RaiseFileLimit(4 * conns + 100);
    BareEcho* bare = ours ? nullptr : new BareEcho;
    OurEcho* our = ours ? new OurEcho(conns) : nullptr;
    u16 port = ours ? our->Port() : bare->Port();
    STestClient client;
    if (client.Connect("127.0.0.1", port, conns, 10000) != conns) state.SkipWithError("connect failed");
    SEchoLoadSpec spec;
    spec.packetsPerConn = 0;
    spec.size = kSize;
    spec.window = window;
    spec.durationMs = durationMs;
    spec.timeoutMs = durationMs + 1000;
    SEchoLoadResult r;
    for (auto _ : state) {
        r = SRunEchoLoad(client, spec);
        state.SetIterationTime(r.seconds);
    }
    if (r.mismatches || r.lostConns) state.SkipWithError(r.Describe().c_str());
    double pps = r.packets / r.seconds;
    state.counters["pps"] = pps;
    state.counters["Bps"] = r.bytes / r.seconds;
    state.counters["rtt_us"] = window == 1 && conns == 1 ? 1e6 / pps : 0;
    // Best of the rounds: on a shared machine interference only ever slows a run down.
    double& best = g_rate[std::string(ours ? "ours/" : "bare/") + std::to_string(conns) + "/" + std::to_string(window)];
    if (pps > best) best = pps;
    client.CloseAll();
    delete our;
    delete bare;
}

void Register() {
    struct Load {
        u32 conns, window;
    } loads[] = {{1, 1}, {1, 32}, {100, 8}, {1000, 4}};
    // Rounds interleave the two servers so that both see the same background load.
    for (int round = 0; round < kRounds; ++round)
    for (const Load& l : loads) {
        for (bool ours : {false, true}) {
            std::string name = std::string("Echo/") + (ours ? "ours" : "bare") + "/conns:" + std::to_string(l.conns) +
                               "/window:" + std::to_string(l.window) + "/round:" + std::to_string(round);
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Echo(s, ours, l.conns, l.window, 1000); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nEcho of %u-byte packets, best of %d rounds, ours (server, engine, 2 input-output threads, owner "
                "thread) vs a bare one-thread epoll echo:\n", kSize, kRounds);
    for (auto& kv : g_rate) {
        if (kv.first.rfind("ours/", 0) != 0) continue;
        std::string rest = kv.first.substr(5);
        auto bare = g_rate.find("bare/" + rest);
        if (bare == g_rate.end() || bare->second <= 0) continue;
        size_t slash = rest.find('/');
        std::string conns = rest.substr(0, slash), window = rest.substr(slash + 1);
        double ours = kv.second, ceiling = bare->second;
        std::printf("  conns %-5s window %-3s ours %10.0f pkt/s %12.0f B/s | bare %10.0f pkt/s %12.0f B/s | ratio %.2f",
                    conns.c_str(), window.c_str(), ours, ours * kSize, ceiling, ceiling * kSize, ours / ceiling);
        if (conns == "1" && window == "1") std::printf(" | round trip ours %.1f us, bare %.1f us", 1e6 / ours, 1e6 / ceiling);
        std::printf("\n");
    }
    return 0;
}
