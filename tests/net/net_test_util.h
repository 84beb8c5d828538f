// Loopback helpers of the network tests: bounded waits, free ports, plain listeners and sockets.
#pragma once
#include "platform/base.h"
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace nettest {

// Polls pred every millisecond until it holds or timeoutMs passed; true when it held.
inline bool WaitFor(const std::function<bool()>& pred, u32 timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline sockaddr_in Loopback(u16 port) {
    sockaddr_in a;
    std::memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A loopback port that was free a moment ago, below the outgoing range. Callers retry on a clash.
inline u16 FreePort() { return static_cast<u16>(orvtest::FreeLoopbackPort()); }

// A plain blocking listener on 127.0.0.1 with a kernel-chosen port.
struct Listener {
    int fd = -1;
    u16 port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in a = Loopback(0);
        socklen_t len = sizeof(a);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 128) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        port = ntohs(a.sin_port);
    }
    ~Listener() {
        if (fd >= 0) close(fd);
    }
    // The next connection, or -1 after timeoutMs.
    int Accept(u32 timeoutMs = 5000) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(timeoutMs)) != 1) return -1;
        return accept(fd, nullptr, nullptr);
    }
};

// A blocking TCP connection to 127.0.0.1:port, or -1.
inline int Dial(u16 port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

// Reads exactly n bytes within timeoutMs; false on a close, an error or the time-out.
inline bool ReadExact(int fd, void* buf, size_t n, u32 timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    u8* p = static_cast<u8*>(buf);
    size_t got = 0;
    while (got < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd q{fd, POLLIN, 0};
        if (poll(&q, 1, static_cast<int>(left.count())) != 1) return false;
        ssize_t r = recv(fd, p + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

inline bool WriteAll(int fd, const void* buf, size_t n) {
    const u8* p = static_cast<const u8*>(buf);
    while (n) {
        ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// A framed packet as a peer writes it: u32 little-endian length, then the body.
inline std::string Frame(const std::string& body) {
    u32 n = static_cast<u32>(body.size());
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xff);
    return out + body;
}

// True when the peer closed or reset fd within timeoutMs.
inline bool SeesClose(int fd, u32 timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char b[256];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd q{fd, POLLIN, 0};
        if (poll(&q, 1, static_cast<int>(left.count())) != 1) return false;
        ssize_t r = recv(fd, b, sizeof(b), 0);
        if (r <= 0) return true;
    }
}

// Raises the soft open-file limit to at least n (up to the hard limit); true when n is available.
inline bool RaiseFileLimit(rlim_t n) {
    rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return false;
    if (rl.rlim_cur >= n) return true;
    rl.rlim_cur = rl.rlim_max < n ? rl.rlim_max : n;
    setrlimit(RLIMIT_NOFILE, &rl);
    return rl.rlim_cur >= n;
}

}  // namespace nettest
