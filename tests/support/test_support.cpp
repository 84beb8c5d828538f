/*
 * Gives tests their scratch folders, whole-file reads and writes, shell commands and free ports.
 * Failures come back as values (an empty path or string, false, -1 or 0), so callers have to check
 * them. The functions share no state, except that FreeLoopbackPort keeps one random generator
 * behind a lock for all threads.
 */
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

namespace orvtest {

// The folder goes under ORV_TEST_TMP when that is set, else under the system's temporary folder.
// The parent must exist, as mkdtemp creates only the last part; on failure path_ stays empty.
TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/orvtest.XXXXXX";
    if (const char* b = std::getenv("ORV_TEST_TMP")) base = std::string(b) + "/orvtest.XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer.
    std::string buf = base;
    if (::mkdtemp(buf.data())) path_ = buf;
}

TempDir::~TempDir() {
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The pipe carries stdout only, so a caller that wants stderr too adds 2>&1 to the command.
CommandRun RunCommand(const std::string& cmd) {
    CommandRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) r.out.append(buf, n);
    // Comes after reading to the end, so a command with much output is not cut off by a closed
    // pipe.
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Below the outgoing range, so no client socket of a parallel test can take the port as its source port
// between this pick and the caller's bind.
unsigned FreeLoopbackPort() {
    unsigned low = 32768;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        unsigned lo = 0, hi = 0;
        if (std::fscanf(f, "%u %u", &lo, &hi) == 2 && lo > 12000) low = lo;
        std::fclose(f);
    }
    // With low at 32768 the picks run from 12000 to 32767; with low at 15000 they run from 2000 to
    // 14999.
    const unsigned first = low > 22000 ? 12000 : 2000;
    static std::mutex lock;
    // The process id and the clock in the seed make test programs running side by side draw
    // different ports.
    static std::mt19937 rng(static_cast<unsigned>(getpid()) * 2654435761u ^
                            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int tries = 0; tries < 200; ++tries) {
        unsigned port;
        {
            std::lock_guard<std::mutex> hold(lock);
            port = first + rng() % (low - first);
        }
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (s >= 0) close(s);
        // The probe socket is already closed here, so the port is not reserved and the caller
        // should bind it soon.
        if (ok) return port;
    }
    return 0;
}

}  // namespace orvtest
