// Load: bots against the server binary on a private database. They ramp in at the gate's 20 new sessions a
// second, create their roles, enter the worlds and send 5 echoes a second each; once every bot is in, the
// server's own status line gives each world's pass times and the resident memory. Beside the bots' echo round
// trip: a bare loopback echo with the same number of connections and the same rate, in the same run.
// Then the play round: as many bots play the sample world (walk, fight, loot, one in twenty relog) on its 2
// worlds for 60 s after the ramp, against the server's processor time per player of the echo round and beside
// the kernel's cost of the same packets sent bare on the loopback, measured after the round. Last the
// large play round: 10,000 bots on 8 worlds for 30 s, driven by 10 client threads that share the gate's 20 logins
// a second (a fixed rate of the center's 50 ms tick, so its ramp takes 500 s), beside the drivers' own
// processor time.
//
//   load_bench [BOTS]   (default 2000; ORV_LOAD_BOTS also sets it; ORV_LOAD_IDLE=0 skips the idle MaxCon sweep;
//                        ORV_LOAD_ROUNDS=echo,play,large picks the rounds, default all three; ORV_LOAD_KEEP=folder
//                        keeps the server's output and logs of a failed round there)
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "tests/server/server_process.h"
#include "tests/support/db_support.h"
#include "tests/tools/sample_run.h"
#include "tools/testclient/bot_load.h"
#include "tools/testclient/testclient.h"

namespace {

// The players' send path flushes its batch this long after the first message.
constexpr double kFlushDelayMs = 16;

constexpr u32 kRate = 5;          // echoes per player per second
const u32 kHoldMs = orvbench::Short() ? 6000 : 20000;  // everyone in the world, sending
const u32 kPlayMs = orvbench::Short() ? 6000 : 60000;  // everyone in the world, playing
constexpr u32 kWorlds = 2;
const u32 kLargePlayMs = orvbench::Short() ? 6000 : 30000;
// The large play round: bots, worlds and bot drivers (threads of their own, each with a share of the bots).
const u32 kLargeBots = orvbench::Short() ? 8 : 10000;
constexpr u32 kLargeWorlds = 8;
constexpr u32 kLargeDrivers = 10;  // each a tenth of the gate's 20 a second
// One driver thread takes about a core for 2,000 playing bots, and a driver behind the world's messages plays
// on stale sights: the play round's bots in drivers of 500.
constexpr u32 kPlayDrivers = 4;
constexpr u32 kSendBudget = 56;   // client messages a second the server takes from one client

// A listening socket on a free loopback port (socket type flags added), its address in a; -1 when it fails.
int ListenOnLoopback(int flags, sockaddr_in& a) {
    const int fd = socket(AF_INET, SOCK_STREAM | flags, 0);
    a = sockaddr_in{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4096) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// The ceiling: one thread, level-triggered epoll, bytes echoed as they come.
class BareEcho {
public:
    BareEcho() {
        sockaddr_in a{};
        m_fd = ListenOnLoopback(SOCK_NONBLOCK, a);
        if (m_fd < 0) std::perror("bare echo");
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~BareEcho() {
        m_stop.store(1);
        m_thread.join();
        close(m_fd);
    }
    u16 Port() const { return m_port; }

private:
    void Run() {
        pthread_setname_np(pthread_self(), "bare-echo");
        int ep = epoll_create1(0);
        epoll_event ev{EPOLLIN, {}};
        ev.data.fd = m_fd;
        epoll_ctl(ep, EPOLL_CTL_ADD, m_fd, &ev);
        std::vector<int> open;
        static char buf[65536];
        epoll_event evs[256];
        while (!m_stop.load(std::memory_order_relaxed)) {
            int n = epoll_wait(ep, evs, 256, 1);
            for (int i = 0; i < n; ++i) {
                int fd = evs[i].data.fd;
                if (fd == m_fd) {
                    int c = accept4(m_fd, nullptr, nullptr, 0);
                    if (c < 0) continue;
                    int one = 1;
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
                    epoll_event e{EPOLLIN, {}};
                    e.data.fd = c;
                    epoll_ctl(ep, EPOLL_CTL_ADD, c, &e);
                    open.push_back(c);
                    continue;
                }
                ssize_t len = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                if (len == 0 || (len < 0 && errno != EAGAIN)) {
                    epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
                    continue;
                }
                // Small echoes at a low rate: a blocking send never waits long.
                for (ssize_t at = 0; len > 0 && at < len;) {
                    ssize_t w = send(fd, buf + at, static_cast<size_t>(len - at), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    at += w;
                }
            }
        }
        for (int fd : open) close(fd);
        close(ep);
    }
    int m_fd = -1;
    u16 m_port = 0;
    std::atomic<int> m_stop{0};
    std::thread m_thread;
};

u64 NowUs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

SPercentiles BareLoad(u16 port, u32 conns, u32 rate, u32 ms, u64* lost);

// conns connections to a bare echo, each sending the bots' five-byte echo at rate for ms. The echo runs in a
// child process, so that each side has its own descriptors (10,000 connections are 20,000 in one process).
SPercentiles BareRoundTrips(u32 conns, u32 rate, u32 ms, u64* lost) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return SPercentiles();
    pid_t child = fork();
    if (child == 0) {
        close(up[0]);
        close(down[1]);
        {
            BareEcho echo;
            u16 port = echo.Port();
            if (write(up[1], &port, sizeof port) != sizeof port) _exit(1);
            char c;
            while (read(down[0], &c, 1) > 0) {
            }
        }
        _exit(0);
    }
    close(up[1]);
    close(down[0]);
    u16 port = 0;
    if (child < 0 || read(up[0], &port, sizeof port) != sizeof port) {
        std::fprintf(stderr, "load: the bare echo did not start\n");
        return SPercentiles();
    }
    SPercentiles r = BareLoad(port, conns, rate, ms, lost);
    close(down[1]);
    close(up[0]);
    waitpid(child, nullptr, 0);
    return r;
}

// The client side of the bare echo load.
SPercentiles BareLoad(u16 port, u32 conns, u32 rate, u32 ms, u64* lost) {
    STestClient client;
    std::vector<u64> rtt;
    u32 made = client.Connect("127.0.0.1", port, conns, 30000);
    if (made != conns) std::fprintf(stderr, "load: bare echo: %u of %u connected\n", made, conns);
    std::vector<std::vector<u64>> sent(conns);
    const u64 interval = 1000000ull / rate, t0 = NowUs();
    // Spread the connections' sends over the interval as the ramp spreads the bots'.
    std::vector<u64> phase(conns);
    for (u32 c = 0; c < conns; ++c) phase[c] = interval * c / conns;
    u64 got = 0, total = 0;
    auto onPacket = [&](u32 c, const u8* b, u32 n) {
        u32 seq = 0;
        if (n != 5 || c >= conns) return;
        std::memcpy(&seq, b + 1, 4);
        if (seq < sent[c].size()) {
            rtt.push_back(NowUs() - sent[c][seq]);
            ++got;
        }
    };
    for (u64 now = NowUs(); now - t0 < ms * 1000ull; now = NowUs()) {
        for (u32 c = 0; c < conns; ++c) {
            u32 seq = static_cast<u32>(sent[c].size());
            if (now - t0 >= phase[c] + seq * interval) {
                u8 m[5] = {1};
                std::memcpy(m + 1, &seq, 4);
                sent[c].push_back(now);
                ++total;
                client.SendPak(c, m, 5);
            }
        }
        client.Poll(1, onPacket);
    }
    client.PollUntil(5000, onPacket, [&] { return got == total; });
    *lost = total - got;
    return SPercentiles::Of(rtt);
}

// What a round's packets cost sent one by one: conns loopback connections, TCP_NODELAY on the sending side as
// the server sets it, packets of bytes each sent at perSecond in all from senders threads (the server's
// input-output threads) and read by readers threads (the bot drivers) for ms. The processor time of the sending
// threads per packet while they send, in microseconds: on the loopback that includes the receiving socket's
// side, which the kernel runs in the sender's context, as it does for the server's (whose input-output threads
// cost less when they fall behind and send several packets of a connection at once); -1 when the connections
// could not be made.
double LoopbackSendUs(u32 conns, u32 bytes, double perSecond, u32 senders, u32 readers, u32 ms) {
    sockaddr_in a{};
    const int lst = ListenOnLoopback(0, a);
    if (lst < 0) return -1;
    std::vector<int> in, out;
    for (u32 i = 0; i < conns; ++i) {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        if (c < 0 || connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (c >= 0) close(c);
            break;
        }
        const int s = accept(lst, nullptr, nullptr);
        if (s < 0) {
            close(c);
            break;
        }
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(c, F_SETFL, O_NONBLOCK);
        in.push_back(c), out.push_back(s);
    }
    close(lst);
    const bool made = in.size() == conns && conns > 0;
    std::atomic<int> stop{0};
    std::vector<std::thread> reading;
    for (u32 r = 0; made && r < readers; ++r)
        reading.emplace_back([&, r] {
            const int ep = epoll_create1(0);
            for (size_t i = r; i < in.size(); i += readers) {
                epoll_event e{EPOLLIN | EPOLLET, {}};
                e.data.fd = in[i];
                epoll_ctl(ep, EPOLL_CTL_ADD, in[i], &e);
            }
            epoll_event evs[256];
            static thread_local char buf[65536];
            while (!stop.load(std::memory_order_relaxed)) {
                const int n = epoll_wait(ep, evs, 256, 50);
                for (int k = 0; k < n; ++k)
                    while (read(evs[k].data.fd, buf, sizeof buf) > 0) {
                    }
            }
            close(ep);
        });
    std::vector<double> cpu(senders, 0);
    std::vector<u64> sent(senders, 0);
    std::vector<std::thread> sending;
    for (u32 t = 0; made && t < senders; ++t)
        sending.emplace_back([&, t] {
            std::vector<u8> packet(bytes, 0);
            std::vector<int> mine;
            for (size_t i = t; i < out.size(); i += senders) mine.push_back(out[i]);
            const double perMs = perSecond / senders / 1000;
            timespec tick{}, c0{}, c1{};
            clock_gettime(CLOCK_MONOTONIC, &tick);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            double due = 0;
            size_t next = 0;
            // Each millisecond the packets due, one to a connection in turn, as the flushes of a pass go out;
            // only the sending is timed, not the wait for the next millisecond. A rate above what one thread
            // can send only makes the sends back to back until the time is up.
            while (!mine.empty() && std::chrono::steady_clock::now() < end) {
                due += perMs;
                if (due >= 1) {
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
                    for (; due >= 1; due -= 1) {
                        if (send(mine[next], packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) ++sent[t];
                        next = (next + 1) % mine.size();
                    }
                    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
                    cpu[t] += static_cast<double>(c1.tv_sec - c0.tv_sec) +
                              static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e9;
                }
                tick.tv_nsec += 1000000;
                if (tick.tv_nsec >= 1000000000) tick.tv_nsec -= 1000000000, ++tick.tv_sec;
                clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
            }
        });
    for (auto& t : sending) t.join();
    stop.store(1);
    for (auto& t : reading) t.join();
    for (int fd : in) close(fd);
    for (int fd : out) close(fd);
    double seconds = 0;
    u64 packets = 0;
    for (u32 t = 0; t < senders; ++t) seconds += cpu[t], packets += sent[t];
    return made && packets ? seconds * 1e6 / static_cast<double>(packets) : -1;
}

// The last "Status ..." line of the server's output after a status request.
std::string AskStatus(orvtest::ServerProcess& p) {
    size_t before = p.Stdout().size();
    p.Write("s\n");
    std::string line;
    orvtest::WaitUntil(
        [&] {
            std::string out = p.Stdout();
            size_t at = out.find("Status ", before);
            if (at == std::string::npos) return false;
            size_t end = out.find('\n', at);
            if (end == std::string::npos) return false;
            line = out.substr(at, end - at);
            return true;
        },
        10000);
    return line;
}

double Field(const std::string& text, const std::string& key) {
    size_t at = text.find(key + "=");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size() + 1);
}

// The server with kWorlds worlds and local accounts in dir; false (with its log) when it is not ready in 180 s.
bool StartServer(const orvtest::DbConfig& c, const orvtest::TempDir& dir, orvtest::ServerProcess& p, u32 maxCon,
                 unsigned port) {
    std::string ini = "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=" + std::to_string(kWorlds) +
                      "\n[Net]\nMaxCon=" + std::to_string(maxCon) + "\nPort=" + std::to_string(port) +
                      "\nThreadNum=2\nSendBuff=65536\nRecvBuff=65536\nMaxQueue=" + std::to_string(maxCon) +
                      "\n[Db]\nHostName=127.0.0.1\nUser=" + c.user + "\nPwd=" + c.password + "\nDBName=" + c.dataDb +
                      "\nPort=" + std::to_string(c.port) + "\n[LogDb]\nHostName=127.0.0.1\nUser=" + c.user +
                      "\nPwd=" + c.password + "\nDBName=" + c.logDb + "\nPort=" + std::to_string(c.port) +
                      "\n[Payment]\nOn=0\nGateId=7\nGameId=3\nLocalAccounts=1\n[Cross]\nWarSvrId=0\n";
    if (!orvtest::WriteFile(dir.file("svrstartup.ini"), orvtest::CrLf(ini)) ||
        !orvtest::WriteFile(dir.file("paklist.txt"), orvtest::PakList()) ||
        !orvtest::WriteFile(dir.file("version.ini"), orvtest::CrLf("[Version]\nMajorVersion=1\nMinorVersion=0\n")) ||
        !orvtest::WriteSettings(dir) || !orvtest::WriteScripts(dir) ||
        !orvtest::WriteFile(dir.file("settings/player/playercfg.ini"),
                            orvtest::CrLf("[PlayerCommonVar]\nplayersave_max_interval=300\nplayer_newrole_mapid_0=1\n"
                                          "player_newrole_map_revive_0=1\nplayer_newrole_mapid_1=1\n"
                                          "player_newrole_map_revive_1=1\n"))) {
        std::fprintf(stderr, "load: cannot write the run folder\n");
        return false;
    }
    if (!p.Start(dir.path(), {}) ||
        !orvtest::WaitUntil([&] { return p.Stdout().find("Server Start ready ...") != std::string::npos; }, 180000)) {
        std::fprintf(stderr, "load: the server (MaxCon %u) did not start:\n%s", maxCon, p.Log().c_str());
        return false;
    }
    return true;
}

// The processor seconds (user and system) in a /proc stat file so far; -1 when unreadable.
double StatCpuSeconds(const std::string& path) {
    const std::string stat = orvtest::ReadFile(path);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // After the name: state is field 3, utime and stime are fields 14 and 15.
    unsigned long long utime = 0, stime = 0;
    const char* p = stat.c_str() + close + 2;
    for (int field = 3; field < 14 && *p; ++field) p = std::strchr(p, ' ') ? std::strchr(p, ' ') + 1 : "";
    if (std::sscanf(p, "%llu %llu", &utime, &stime) != 2) return -1;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The processor seconds the process has used so far; -1 when unreadable.
double CpuSeconds(pid_t pid) { return StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// The same for each of the process's threads, by thread id.
std::map<long, double> ThreadCpuSeconds(pid_t pid) {
    std::map<long, double> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const double sec = StatCpuSeconds(dir + "/" + e->d_name + "/stat");
            if (sec >= 0) out[std::atol(e->d_name)] = sec;
        }
        closedir(d);
    }
    return out;
}

// The busiest threads between two readings, in cores over the seconds between them, busiest first.
std::string BusiestThreads(const std::map<long, double>& before, const std::map<long, double>& after,
                           double seconds, size_t count) {
    std::vector<double> busy;
    for (const auto& [tid, sec] : after) {
        const auto was = before.find(tid);
        busy.push_back((sec - (was == before.end() ? 0 : was->second)) / seconds);
    }
    std::sort(busy.rbegin(), busy.rend());
    std::string text;
    for (size_t i = 0; i < busy.size() && i < count; ++i) text += orvbench::Fmt("%s%.2f", i ? " " : "", busy[i]);
    return text;
}

// Each world's pass p50 and p99 from a status line, printed; the worst p99 (-1 when a world is missing).
double PrintPasses(const std::string& status, const char* round, u32 players, u32 worlds = kWorlds,
                   double targetMs = 10) {
    double worst = 0;
    for (u32 w = 1; w <= worlds; ++w) {
        const std::string key = "world" + std::to_string(w) + " ";
        const size_t at = status.find(key);
        if (at == std::string::npos) {
            std::fprintf(stderr, "load: no pass times of world %u\n", w);
            return -1;
        }
        const std::string part = status.substr(at, status.find(" world", at + 1) - at);
        const double p50 = Field(part, "p50_ms"), p99 = Field(part, "p99_ms");
        worst = std::max(worst, p99);
        std::printf("  %s: world %u pass p50 %.3f ms\n", round, w, p50);
        orvbench::PrintFigure(orvbench::Fmt("%s: world %u pass p99, %u players", round, w, players), p99, "ms",
                              targetMs);
    }
    return worst;
}

// The bots of spec in drivers threads, each with its share of the bots and of the ramp, their accounts apart.
SBotSummary RunDrivers(const SBotSpec& spec, u32 drivers) {
    drivers = std::max<u32>(1, std::min(drivers, spec.bots));
    std::vector<SBotSummary> parts(drivers);
    std::vector<std::thread> threads;
    for (u32 d = 0; d < drivers; ++d) {
        SBotSpec part = spec;
        part.bots = spec.bots / drivers + (d < spec.bots % drivers ? 1 : 0);
        part.rampPerSec = std::max<u32>(1, spec.rampPerSec / drivers);
        if (drivers > 1) part.prefix = spec.prefix + "d" + std::to_string(d);
        if (d) part.progress = nullptr;
        // The drivers' turns interleave: one login every 1 / rampPerSec seconds at the gate.
        threads.emplace_back([&parts, part, d, rate = spec.rampPerSec] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000ull * d / std::max<u32>(1, rate)));
            parts[d] = SRunBots(part);
        });
    }
    for (auto& t : threads) t.join();
    SBotSummary sum = parts[0];
    for (u32 d = 1; d < drivers; ++d) sum.Add(parts[d]);
    return sum;
}

// A play round on the sample world: its bots, worlds and bot drivers, how long everyone plays, how often one
// bot in relogOneIn relogs (0: none), and its targets (the slowest world's pass p99; the server's processor
// time per playing player-second, 0: printed only; the whole resident memory in MiB, 0: none).
struct SPlaySpec {
    const char* round;
    u32 bots, worlds, drivers, playMs, relogEveryMs, relogOneIn;
    double passMs, cpuUs, rssMiB;
};

// The resident memory per playing player that passes.
constexpr double kKiBPerPlayer = 300;

// 0 when every bot played to the end without an error. echoCpu is the server's processor seconds per
// player-second of the echo round (0: unknown).
int PlayRound(const SPlaySpec& r, double echoCpu) {
    const char* round = r.round;
    const u32 bots = r.bots, worlds = r.worlds, drivers = r.drivers;
    orvtest::TempDir dir;
    const std::string run = dir.file("play");
    orvtest::SampleDb db;
    if (!orvtest::PrepareSampleRun(run, ORV_BINARY_DIR) || !orvtest::WriteHuntingGround(run) || !db.Start(run)) {
        std::fprintf(stderr, "load: the sample run folder or its database did not start\n");
        return 1;
    }
    const unsigned port = orvtest::FreeLoopbackPort();
    orvtest::ServerProcess p;
    // The server asks for 2 * (MaxCon + MaxQueue) descriptors and does not start above the hard limit (raising
    // that takes a privilege a container may lack). The queue only holds the ramp's newcomers: it gives way
    // first, then MaxCon's margin over the bots.
    rlimit files{};
    const u64 hard = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_max != RLIM_INFINITY ? files.rlim_max : 1u << 20;
    const u64 half = hard / 2;
    const unsigned maxCon = static_cast<unsigned>(std::min<u64>(bots + 16, std::max<u64>(bots, half)));
    const unsigned maxQueue = static_cast<unsigned>(std::min<u64>(std::min(maxCon, 2000u), half > maxCon ? half - maxCon : 0));
    if (maxCon > half)
        std::fprintf(stderr, "load: %s: %u bots want %u descriptors of the server, above the hard limit %llu\n", round,
                     bots, 2 * maxCon, static_cast<unsigned long long>(hard));
    const std::string startup = orvtest::SampleStartupFile(db.config, port, maxCon, worlds, maxQueue);
    if (!orvtest::WriteFile(run + "/svrstartup.ini", startup) ||
        !p.Start(run, {}) ||
        !orvtest::WaitUntil([&] { return p.Stdout().find("Server Start ready ...") != std::string::npos; }, 180000)) {
        std::fprintf(stderr, "load: the sample server did not start:\n%s", p.Log().c_str());
        return 1;
    }
    const std::string idle = AskStatus(p);
    const double rampS = static_cast<double>(bots) / 20.0;
    // Relogs go through the gate's 20 logins a second too: one bot in twenty every 20 s is a few a second.
    std::printf("%s: %u bots on the sample world's %u worlds (%u bot drivers), ramp %.0f s at the gate's 20 a "
                "second, %u s with everyone in, ",
                round, bots, worlds, std::max<u32>(1, std::min(drivers, bots)), rampS, r.playMs / 1000);
    if (r.relogEveryMs)
        std::printf("one bot in %u relogs every %u s; ", r.relogOneIn, r.relogEveryMs / 1000);
    std::printf("MaxCon %u, MaxQueue %u (%u descriptors, hard limit %llu); server pid %d.\n", maxCon, maxQueue,
                2 * (maxCon + maxQueue), static_cast<unsigned long long>(hard), static_cast<int>(p.Pid()));
    std::fflush(stdout);
    SBotSpec spec;
    spec.port = static_cast<u16>(port);
    spec.bots = bots;
    spec.prefix = "pl" + std::to_string(getpid() % 100000) + "x";
    spec.rate = 0;
    spec.play = true;
    spec.huntX = (orvtest::kHuntX0 + orvtest::kHuntX1) / 2, spec.huntY = (orvtest::kHuntY0 + orvtest::kHuntY1) / 2;
    spec.huntSpreadX = (orvtest::kHuntX1 - orvtest::kHuntX0) / 2, spec.huntSpreadY = (orvtest::kHuntY1 - orvtest::kHuntY0) / 2;
    spec.busyRetryMs = 1000;
    spec.holdTogetherMs = r.playMs;
    spec.relogEveryMs = r.relogEveryMs;
    spec.relogOneIn = r.relogOneIn;
    spec.stepTimeoutMs = 120000;
    spec.progress = stderr;
    spec.progressMs = 5000;
    SBotSummary sum;
    std::thread bot([&] { sum = RunDrivers(spec, drivers); });
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<u64>(rampS * 1000) + 3000));
    AskStatus(p);
    // This process is the bot drivers (and the status requests): its processor time beside the server's.
    const double cpu0 = CpuSeconds(p.Pid()), own0 = CpuSeconds(getpid());
    const std::map<long, double> threads0 = ThreadCpuSeconds(p.Pid());
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(r.playMs - 5000));
    const std::string loaded = AskStatus(p);
    const double cpu1 = CpuSeconds(p.Pid()), own1 = CpuSeconds(getpid());
    const std::map<long, double> threads1 = ThreadCpuSeconds(p.Pid());
    const double heldS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bot.join();
    std::printf("  %s loaded: %s\n", round, loaded.c_str());
    std::printf("%s", sum.Describe().c_str());
    p.Write("q\n");
    if (!p.WaitExit(180000)) std::fprintf(stderr, "load: the sample server did not stop\n");

    int status = sum.ErrorCount() == 0 && sum.finished == bots ? 0 : 1;
    if (status) std::fprintf(stderr, "load: %s: %u errors, %u of %u bots finished\n", round, sum.ErrorCount(),
                             sum.finished, bots);
    // ORV_LOAD_KEEP: a folder that keeps the server's output and logs of a round that failed.
    if (const char* keep = std::getenv("ORV_LOAD_KEEP"); keep && *keep && status) {
        std::string base = std::string(keep) + "/" + round;
        for (char& ch : base)
            if (ch == ' ') ch = '-';
        if (orvtest::WriteFile(base + ".stdout.txt", p.Stdout()) &&
            orvtest::WriteFile(base + ".stderr.txt", p.Stderr()) &&
            orvtest::WriteFile(base + ".running.log", p.RunningLog()))
            std::fprintf(stderr, "load: %s: the server's output and logs are in %s.*\n", round, base.c_str());
    }
    orvbench::PrintFigure(orvbench::Fmt("%s: bot errors, %u bots", round, bots), sum.ErrorCount(), "errors", 1);
    std::printf("  %s: players in world together: %u of %u; kills %llu, pick-ups %llu, relogs %llu, mismatches %llu, "
                "killed after leaving %llu\n",
                round, sum.peakInWorld, bots, static_cast<unsigned long long>(sum.kills),
                static_cast<unsigned long long>(sum.pickups), static_cast<unsigned long long>(sum.relogs),
                static_cast<unsigned long long>(sum.relogMismatch), static_cast<unsigned long long>(sum.relogRevived));
    if (r.relogEveryMs) {
        if (!sum.relogs) std::fprintf(stderr, "load: %s: no bot relogged\n", round), status = 1;
        orvbench::PrintFigure(orvbench::Fmt("%s: relogs that found items or position changed, of %llu relogs", round,
                                            static_cast<unsigned long long>(sum.relogs)),
                              sum.relogMismatch, "mismatches", 1);
    }
    orvbench::PrintFigureAtLeast(orvbench::Fmt("%s: own kills per bot-minute, %u bots", round, bots),
                                 sum.KillsPerBotMinute(), "kills", 1);
    orvbench::PrintFigure(orvbench::Fmt("%s: casts refused, share of %llu casts", round,
                                        static_cast<unsigned long long>(sum.casts)),
                          sum.RefusedPct(), "%", 10);
    const double idleKb = Field(idle, "rss_kb"), loadedKb = Field(loaded, "rss_kb");
    if (sum.peakInWorld && loadedKb > 0) {
        std::printf("  %s: resident memory idle %.0f KiB, loaded %.0f KiB\n", round, idleKb, loadedKb);
        orvbench::PrintFigure(orvbench::Fmt("%s: resident memory per playing player, %u players", round,
                                            sum.peakInWorld),
                              (loadedKb - idleKb) / sum.peakInWorld, "KiB", kKiBPerPlayer);
        if (r.rssMiB > 0)
            orvbench::PrintFigure(orvbench::Fmt("%s: resident memory of the server, %u players", round, sum.peakInWorld),
                                  loadedKb / 1024, "MiB", r.rssMiB);
    }
    if (PrintPasses(loaded, round, sum.peakInWorld, worlds, r.passMs) < 0) status = 1;
    const double perS = sum.inWorldSeconds > 0 ? 1 / sum.inWorldSeconds : 0;
    const u32 ioThreads = std::max<u32>(1, static_cast<u32>(Field(startup, "ThreadNum")));
    if (sum.peakInWorld && cpu0 >= 0 && cpu1 >= cpu0 && heldS > 0) {
        const double playCpu = (cpu1 - cpu0) / heldS / sum.peakInWorld;
        std::printf("  %s: server processor time %.1f us per player-second, echo round %.1f us\n", round,
                    playCpu * 1e6, echoCpu * 1e6);
        if (r.cpuUs > 0)
            orvbench::PrintFigure(orvbench::Fmt("%s: server processor time per playing player-second, %u players",
                                                round, sum.peakInWorld),
                                  playCpu * 1e6, "us", r.cpuUs);
        else
            std::printf("  %s: server processor time per playing player-second, %u players: %.1f us\n", round,
                        sum.peakInWorld, playCpu * 1e6);
        // Whether the machine could drive both: the cores each side kept busy while everyone played.
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        if (own0 >= 0 && own1 >= own0)
            std::printf("  %s: processor while playing: server %.2f cores, bot drivers %.2f cores, of the machine's "
                        "%ld\n",
                        round, (cpu1 - cpu0) / heldS, (own1 - own0) / heldS, cores);
        // Which of the server's threads took it: the input-output threads, the worlds, the center.
        std::printf("  %s: the server's busiest threads while playing, in cores: %s\n", round,
                    BusiestThreads(threads0, threads1, heldS, ioThreads + worlds + 2).c_str());
        // Beside that: the kernel's cost of the round's packets alone, sent one by one on the loopback.
        const double packetsPerS = static_cast<double>(sum.packetsIn) * perS;
        if (sum.packetsIn > 0 && playCpu > 0) {
            const double bytes = static_cast<double>(sum.wireBytesIn) / static_cast<double>(sum.packetsIn);
            const u32 conns = std::min<u32>(sum.peakInWorld, 4000);  // both ends are this process's descriptors
            const u32 senders = ioThreads;
            const double rate = packetsPerS * sum.peakInWorld;
            const double us = LoopbackSendUs(conns, static_cast<u32>(bytes + 0.5), rate, senders, drivers,
                                             orvbench::Short() ? 1000 : 5000);
            if (us > 0) {
                const double oneByOneUs = us * packetsPerS;
                std::printf("  %s: to each player %.1f packets a second of %.0f bytes; the same packets sent bare on "
                            "%u loopback connections from %u threads: %.2f us of processor a packet, %.1f us per "
                            "player-second\n",
                            round, packetsPerS, bytes, conns, senders, us, oneByOneUs);
                orvbench::PrintRatio(orvbench::Fmt("%s: the round's packets sent bare on the loopback against the "
                                                   "server's processor time per playing player-second",
                                                   round),
                                     orvbench::Fmt("%.1f us", playCpu * 1e6), orvbench::Fmt("%.1f us", oneByOneUs),
                                     oneByOneUs / (playCpu * 1e6));
            } else {
                std::fprintf(stderr, "load: %s: the loopback connections for the packets sent one by one could not be made\n", round);
            }
        }
        if (echoCpu > 0 && playCpu > 0)
            orvbench::PrintRatio("server processor time per player: echo-only player against playing player",
                                 orvbench::Fmt("%.1f us/s", echoCpu * 1e6), orvbench::Fmt("%.1f us/s", playCpu * 1e6),
                                 echoCpu / playCpu, 1.0 / 3);
    }
    std::printf("  %s: to each player %.1f messages and %.0f bytes a second\n", round,
                static_cast<double>(sum.msgsIn) * perS, static_cast<double>(sum.bytesIn) * perS);
    orvbench::PrintFigure(orvbench::Fmt("%s: most client messages one bot sent in one second (budget %u)", round,
                                        kSendBudget),
                          sum.peakSendsPerSec, "messages", kSendBudget + 1);
    return status;
}

// The echo round on the plain run folder; 0 when every bot echoed to the end. *echoCpu: the server's processor
// seconds per player-second (0: unknown).
int EchoRound(const orvtest::DbConfig& c, u32 bots, double* echoCpu) {
    orvtest::TempDir dir;
    orvtest::ServerProcess p;
    const unsigned port = orvtest::FreeLoopbackPort();
    if (!StartServer(c, dir, p, bots + 16, port)) return 1;
    const std::string idle = AskStatus(p);
    const double idleKb = Field(idle, "rss_kb");
    const double rampS = static_cast<double>(bots) / 20.0;
    std::printf("Load: %u bots, ramp %.0f s at 20 a second, %u echoes a second each, %u s with everyone in.\n", bots,
                rampS, kRate, kHoldMs / 1000);
    std::printf("  idle: %s\n", idle.c_str());
    std::fflush(stdout);

    SBotSpec spec;
    spec.port = static_cast<u16>(port);
    spec.bots = bots;
    spec.prefix = "ld" + std::to_string(getpid() % 100000) + "x";
    spec.rate = kRate;
    spec.call = "Nop";  // every echo also goes through the client-gate script
    spec.holdTogetherMs = kHoldMs;
    spec.stepTimeoutMs = 120000;
    spec.progress = stderr;
    spec.progressMs = 5000;
    SBotSummary sum;
    std::thread run([&] { sum = SRunBots(spec); });
    // The status line once the ramp is over and again at the end of the hold: the second covers the hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<u64>(rampS * 1000) + 3000));
    AskStatus(p);
    const double echoCpu0 = CpuSeconds(p.Pid());
    const auto echoT0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs - 5000));
    const std::string loaded = AskStatus(p);
    const double echoCpu1 = CpuSeconds(p.Pid());
    const double echoHeldS = std::chrono::duration<double>(std::chrono::steady_clock::now() - echoT0).count();
    run.join();
    std::printf("  loaded: %s\n", loaded.c_str());
    std::printf("%s", sum.Describe().c_str());
    p.Write("q\n");
    if (!p.WaitExit(180000)) std::fprintf(stderr, "load: the server did not stop\n");

    u64 bareLost = 0;
    SPercentiles bare = BareRoundTrips(bots, kRate, kHoldMs, &bareLost);
    std::printf("bare_rtt_ms %s lost=%llu\n", bare.Describe().c_str(), static_cast<unsigned long long>(bareLost));

    int status = sum.ErrorCount() == 0 && sum.finished == bots ? 0 : 1;
    if (status) std::fprintf(stderr, "load: %u errors, %u of %u bots finished\n", sum.ErrorCount(), sum.finished, bots);
    std::printf("  players in world together: %u of %u\n", sum.peakInWorld, bots);
    const double loadedKb = Field(loaded, "rss_kb");
    if (sum.peakInWorld && loadedKb > 0)
        std::printf("  resident memory: idle %.0f KiB, loaded %.0f KiB, %.1f KiB per player\n", idleKb, loadedKb,
                    (loadedKb - idleKb) / sum.peakInWorld);
    double passP99 = PrintPasses(loaded, "echo", sum.peakInWorld);
    if (passP99 < 0) status = 1, passP99 = 0;
    const double loginRate = sum.login.count > 1 && sum.loginSpanS > 0 ? (sum.login.count - 1) / sum.loginSpanS : 0;
    orvbench::PrintRatio("logins per second against the gate's 20", orvbench::Fmt("%.1f/s", loginRate), "20/s",
                         loginRate / 20.0, 0.9);
    // A client's echo waits for the reply's batch to be flushed (16 ms) and for its world's pass: the ceiling
    // is the bare echo plus both, the slowest world's pass p99 of this run; at most 1.5 times that passes.
    const double ceiling = bare.p99 + kFlushDelayMs + passP99;
    std::printf("echo round trip p99: ours %.3f ms, bare %.3f ms + flush %.0f ms + world pass p99 %.3f ms = %.3f ms\n",
                sum.rtt.p99, bare.p99, kFlushDelayMs, passP99, ceiling);
    orvbench::PrintRatio(orvbench::Fmt("echo round trip p99, %u players at %u/s, against bare echo + flush + pass", bots,
                                       kRate),
                         orvbench::Fmt("%.3f ms", sum.rtt.p99), orvbench::Fmt("%.3f ms", ceiling),
                         sum.rtt.p99 > 0 ? ceiling / sum.rtt.p99 : 0, 1 / 1.5);
    *echoCpu = sum.peakInWorld && echoCpu0 >= 0 && echoCpu1 >= echoCpu0 && echoHeldS > 0
                               ? (echoCpu1 - echoCpu0) / echoHeldS / sum.peakInWorld
                               : 0;
    std::fflush(stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const u32 defaultBots = orvbench::Short() ? 20 : 2000;
    u32 bots = defaultBots;
    if (const char* e = std::getenv("ORV_LOAD_BOTS")) bots = static_cast<u32>(std::atoi(e));
    if (argc > 1) bots = static_cast<u32>(std::atoi(argv[1]));
    if (bots == 0) bots = defaultBots;
    signal(SIGPIPE, SIG_IGN);
    // The bots' sockets are this process's descriptors: as many as the hard limit allows.
    rlimit own{};
    if (getrlimit(RLIMIT_NOFILE, &own) == 0 && own.rlim_cur < own.rlim_max) {
        own.rlim_cur = own.rlim_max;
        setrlimit(RLIMIT_NOFILE, &own);
    }
    orvtest::PrivateDb db;
    if (!db.Start()) {
        std::fprintf(stderr, "load: the private database did not start\n");
        return 1;
    }
    // Resident memory of an idle server by MaxCon (pools follow MaxCon).
    // ORV_LOAD_IDLE=0 leaves it out.
    // The server asks for 2 * (MaxCon + MaxQueue) descriptors and refuses to start when the hard limit is lower,
    // so the sweep's largest size is what this machine's limit allows.
    const char* idleSweep = std::getenv("ORV_LOAD_IDLE");
    rlimit files{};
    const u64 hard = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_max != RLIM_INFINITY ? files.rlim_max : 80000;
    const u32 maxFit = static_cast<u32>(std::min<u64>(hard / 4, 20000));
    u32 last = 0;
    for (u32 wanted : {1000u, 5000u, 20000u}) {
        if ((idleSweep && !std::strcmp(idleSweep, "0")) || orvbench::Short()) break;
        const u32 maxCon = std::min(wanted, maxFit);
        if (maxCon < wanted)
            std::printf("  idle sweep: MaxCon %u needs %u descriptors, the hard limit is %llu: MaxCon %u used\n", wanted,
                        4 * wanted, static_cast<unsigned long long>(hard), maxCon);
        if (maxCon == last) continue;
        last = maxCon;
        orvtest::TempDir d;
        orvtest::ServerProcess s;
        if (!StartServer(db.config(), d, s, maxCon, orvtest::FreeLoopbackPort())) continue;
        const std::string st = AskStatus(s);
        std::printf("  idle, MaxCon %u: resident %.0f KiB\n", maxCon, Field(st, "rss_kb"));
        std::fflush(stdout);
        s.Write("q\n");
        s.WaitExit(180000);
    }

    // ORV_LOAD_ROUNDS: the rounds to run, by name (all when unset).
    const char* rounds = std::getenv("ORV_LOAD_ROUNDS");
    auto wants = [&](const char* name) { return !rounds || std::strstr(rounds, name) != nullptr; };
    int status = 0;
    double echoCpu = 0;
    if (wants("echo") && EchoRound(db.config(), bots, &echoCpu) != 0) status = 1;
    const u32 relogOneIn = orvbench::Short() ? 4 : 20;
    if (wants("play") &&
        PlayRound({"play", bots, kWorlds, kPlayDrivers, kPlayMs, kPlayMs / 3, relogOneIn, 5, 250, 0}, echoCpu) != 0)
        status = 1;
    if (wants("large") &&
        PlayRound({"large play", kLargeBots, kLargeWorlds, kLargeDrivers, kLargePlayMs, 0, 1, 10, 0, 4096}, 0) != 0)
        status = 1;
    return status;
}
