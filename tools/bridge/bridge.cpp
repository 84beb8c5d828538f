// bridge: the management bridge's side of the link, as a console. It creates the two shared-memory rings of a
// run folder, waits for the server started in that folder to attach, delivers the start-up file, sends script
// commands and prints every notice and reply the server sends, pieces joined.
//
//   bridge [-s FILE] [-c TEXT [-r ID]]... [-i] [-l] [-t SECONDS] [-v] RUNFOLDER
#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ipcstream.h"
#include "platform/sharememory.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace {

constexpr u32 kSegmentSize = 4u << 20;
constexpr u32 kMaxPacket = 65536;
constexpr u32 kPacketSize = 2068;
constexpr u32 kScriptPacket = 4108;
constexpr u32 kMaxScript = 4095;

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage(FILE* to) {
    std::fprintf(to,
                 "usage: bridge [-s FILE] [-c TEXT [-r ID]]... [-i] [-l] [-t SECONDS] [-v] RUNFOLDER\n"
                 "  Creates the management rings of RUNFOLDER; start the server in that folder afterwards.\n"
                 "  -s FILE     deliver FILE as the start-up configuration when the server attaches\n"
                 "  -c TEXT     run TEXT in the center's script state once the server is ready (repeatable)\n"
                 "  -r ID       request id of the next -c (1..2147483647; default: the previous one + 1)\n"
                 "  -i          then read script lines from standard input (end with Ctrl-D)\n"
                 "  -l          then keep printing notices until the server goes away (or Ctrl-C)\n"
                 "  -t SECONDS  how long to wait for each reply (default 10)\n"
                 "  -v          also print the header of every piece\n");
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "bridge: %s\n", what.c_str());
    return 2;
}

bool ParseInt(const char* s, long long lo, long long hi, long long& out) {
    if (!s || !*s) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// The server's ring base: the folder's last path component, A-Z lower-cased.
std::string BaseName(const std::string& folder) {
    char buf[PATH_MAX];
    std::string path = realpath(folder.c_str(), buf) ? buf : folder;
    size_t cut = path.find_last_of("/\\");
    std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
    for (char& c : base)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return base;
}

struct Command {
    u32 id;
    std::string text;
};

std::vector<u8> ScriptPacket(const Command& c) {
    std::vector<u8> p(kScriptPacket, 0);
    u16 cmd = 240;
    std::memcpy(&p[6], &cmd, 2);
    std::memcpy(&p[8], c.text.data(), c.text.size());
    std::memcpy(&p[4104], &c.id, 4);
    return p;
}

class Console {
public:
    Console(SIPCStream& link, i32 rdId, bool verbose) : m_link(link), m_rdId(rdId), m_verbose(verbose) {}

    // Drains the read ring; returns false when nothing was waiting.
    bool Poll() {
        bool any = false;
        for (int i = 0; i < 64; ++i) {
            u32 len = 0;
            u8* p = m_link.RecvPak(len);
            if (!p) {
                // The first call of each packet only takes its length.
                p = m_link.RecvPak(len);
                if (!p) break;
            }
            any = true;
            Piece(p, len);
        }
        if (u32 n = m_link.TakeSkipped())
            std::fprintf(stderr, "bridge: skipped a packet of %u bytes from the server, larger than the ring allows\n", n);
        return any;
    }

    // Attached processes besides us; -1 when the segment is gone.
    int Peers() const {
        shmid_ds ds;
        if (shmctl(m_rdId, IPC_STAT, &ds) != 0) return -1;
        return static_cast<int>(ds.shm_nattch) - 1;
    }

    bool SawPrepare() const { return m_prepare; }
    bool SawReady() const { return m_ready; }
    bool Answered(u32 id) const {
        for (u32 a : m_answered)
            if (a == id) return true;
        return false;
    }

private:
    void Piece(const u8* p, u32 len) {
        if (len != kPacketSize) {
            std::fprintf(stderr, "bridge: ignored a packet of %u bytes\n", len);
            return;
        }
        u16 id;
        u32 n, more, request;
        std::memcpy(&id, p + 6, 2);
        std::memcpy(&n, p + 8, 4);
        std::memcpy(&more, p + 2060, 4);
        std::memcpy(&request, p + 2064, 4);
        if (m_verbose)
            std::printf("piece id=%u bytes=%u more=%u request=%d\n", id, n, more, static_cast<i32>(request));
        if (id != 241 || n < 1 || n > 2048) {
            std::fprintf(stderr, "bridge: ignored a malformed piece (id %u, %u bytes)\n", id, n);
            m_doc.clear();
            return;
        }
        m_doc.append(reinterpret_cast<const char*>(p + 12), n);
        if (more != 0) return;
        Document(static_cast<i32>(request));
        m_doc.clear();
    }

    void Document(i32 request) {
        if (request == 0) {
            std::printf("notice: %s\n", m_doc.c_str());
            if (m_doc.find("EvtID=\"1004\"") != std::string::npos) m_prepare = true;
            if (m_doc.find("EvtID=\"1000\"") != std::string::npos) m_ready = true;
        } else {
            std::printf("reply %d: %s\n", request, m_doc.c_str());
            m_answered.push_back(static_cast<u32>(request));
        }
        std::fflush(stdout);
    }

    SIPCStream& m_link;
    i32 m_rdId;
    bool m_verbose;
    bool m_prepare = false;
    bool m_ready = false;
    std::string m_doc;
    std::vector<u32> m_answered;
};

bool SendStartup(SIPCStream& link, const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the start-up file " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.find('\0') != std::string::npos) text.resize(text.find('\0'));
    if (text.size() + 9 > kMaxPacket - 4) {
        why = "the start-up file " + path + " is too large for the ring";
        return false;
    }
    std::vector<u8> p(8 + text.size() + 1, 0);
    u16 cmd = 243;
    std::memcpy(&p[6], &cmd, 2);
    std::memcpy(&p[8], text.data(), text.size());
    if (!link.SendPak(p.data(), static_cast<u32>(p.size()))) {
        why = "the ring has no room for the start-up file";
        return false;
    }
    return true;
}

// One line of standard input when one is complete; false at the end of input.
bool ReadLine(std::string& pending, std::deque<std::string>& lines) {
    pollfd pfd{0, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) return true;
    char buf[4096];
    ssize_t n = read(0, buf, sizeof buf);
    if (n <= 0) {
        if (!pending.empty()) lines.push_back(pending);
        pending.clear();
        return n < 0 && (errno == EINTR || errno == EAGAIN);
    }
    pending.append(buf, static_cast<size_t>(n));
    for (size_t at; (at = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pending.erase(0, at + 1);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string startup, folder;
    std::vector<Command> commands;  // from the command line
    bool interactive = false, listen = false, verbose = false;
    long long waitSeconds = 10;
    u32 nextId = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* opt) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bridge: %s needs a value\n", opt);
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "-s") {
            const char* v = value("-s");
            if (!v) return 2;
            startup = v;
        } else if (a == "-c") {
            const char* v = value("-c");
            if (!v) return 2;
            if (std::strlen(v) > kMaxScript) return Fail("a script text holds at most 4095 bytes");
            commands.push_back({nextId, v});
            nextId = nextId < INT_MAX ? nextId + 1 : 1;
        } else if (a == "-r") {
            long long id;
            if (!ParseInt(value("-r"), 1, INT_MAX, id)) return Fail("-r takes a request id from 1 to 2147483647");
            nextId = static_cast<u32>(id);
        } else if (a == "-t") {
            if (!ParseInt(value("-t"), 1, 86400, waitSeconds)) return Fail("-t takes 1 to 86400 seconds");
        } else if (a == "-i") {
            interactive = true;
        } else if (a == "-l") {
            listen = true;
        } else if (a == "-v") {
            verbose = true;
        } else if (!a.empty() && a[0] == '-') {
            Usage(stderr);
            return Fail("unknown option " + a);
        } else if (folder.empty()) {
            folder = a;
        } else {
            Usage(stderr);
            return Fail("one run folder only");
        }
    }
    if (folder.empty()) {
        Usage(stderr);
        return Fail("no run folder given");
    }
    if (access(folder.c_str(), F_OK) != 0) return Fail("no run folder " + folder);
    std::string base = BaseName(folder);
    if (!startup.empty() && access(startup.c_str(), R_OK) != 0) return Fail("cannot read the start-up file " + startup);

    for (const char* suffix : {"_RD", "_WR"}) {
        std::string name = base + suffix;
        i32 key = SShmKey(name.c_str());
        if (key == 0) return Fail("the run folder's name gives no segment key");
        // Another user's segment under the key is not ours to read, but it is there all the same.
        if (shmget(key, 0, 0) >= 0 || errno == EACCES) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", static_cast<u32>(key));
            return Fail("a segment with the key of " + name + " (" + hex +
                        ") exists already: another console runs, or one was left behind (ipcrm -M " + hex + ")");
        }
    }
    SIPCStream link;
    if (!link.Create(base.c_str(), kSegmentSize, kMaxPacket)) return Fail("cannot create the rings of " + base);
    i32 rdId = SShmOpen((base + "_RD").c_str());
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    std::fprintf(stderr, "bridge: rings %s_RD and %s_WR ready; waiting for the server in %s\n", base.c_str(),
                 base.c_str(), folder.c_str());

    Console console(link, rdId, verbose);
    int status = 0;
    bool sentStartup = startup.empty();
    bool attached = false;
    std::deque<Command> toSend(commands.begin(), commands.end());
    struct Outstanding {
        u32 id;
        u32 sentAt;
    };
    std::vector<Outstanding> outstanding;
    std::deque<std::string> lines;
    std::string pending;
    bool inputOpen = interactive;
    const u32 waitMs = static_cast<u32>(waitSeconds * 1000);
    for (;;) {
        if (g_stop) break;
        bool busy = console.Poll();
        int peers = console.Peers();
        if (peers > 0) attached = true;
        if (peers < 0 || (attached && peers == 0)) {
            console.Poll();
            std::fprintf(stderr, "bridge: the server went away\n");
            break;
        }
        if (!sentStartup && console.SawPrepare()) {
            std::string why;
            if (!SendStartup(link, startup, why)) {
                status = Fail(why);
                break;
            }
            sentStartup = true;
        }
        if (inputOpen) inputOpen = ReadLine(pending, lines);
        while (!lines.empty()) {
            std::string line = lines.front();
            lines.pop_front();
            if (line.empty()) continue;
            if (line.size() > kMaxScript) {
                std::fprintf(stderr, "bridge: a script text holds at most 4095 bytes; not sent\n");
                continue;
            }
            toSend.push_back({nextId, line});
            nextId = nextId < INT_MAX ? nextId + 1 : 1;
        }
        // Commands wait for the ready notice: before it the server has no script state to run them in.
        while (console.SawReady() && !toSend.empty()) {
            std::vector<u8> p = ScriptPacket(toSend.front());
            if (!link.SendPak(p.data(), static_cast<u32>(p.size()))) break;
            outstanding.push_back({toSend.front().id, SGetMilliSecondes()});
            toSend.pop_front();
        }
        for (size_t i = 0; i < outstanding.size();) {
            if (console.Answered(outstanding[i].id)) {
                outstanding.erase(outstanding.begin() + static_cast<long>(i));
            } else if (SGetMilliSecondes() - outstanding[i].sentAt > waitMs) {
                std::fprintf(stderr, "bridge: no reply to request %u within %lld s\n", outstanding[i].id,
                             waitSeconds);
                status = 3;
                outstanding.erase(outstanding.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        // Without -l, the console ends once its commands are answered (or timed out) and its input has ended;
        // with no commands and no input it listens until the server goes away.
        bool done = toSend.empty() && outstanding.empty() && !inputOpen && (!commands.empty() || interactive);
        if (done && !listen) break;
        if (!busy) SThreadSleep(1);
    }
    link.Close();
    return status;
}
