/*
 * Wraps the system's IPv4 socket calls, converting dotted text and host-order ports to sockaddr_in
 * on the way in and back on the way out. Sends and receives pass MSG_DONTWAIT, so they do not
 * block even on a descriptor in blocking mode. Nothing is kept between calls; the outcome is the
 * return value plus errno, which the connect paths preserve while they clean up.
 */
#include "net/sock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/time.h"

namespace {

i32 SetIntOption(i32 sock, int level, int name, int value) {
    return setsockopt(sock, level, name, &value, sizeof(value)) == 0 ? 1 : 0;
}

// Fills addr from dotted text; 0 when the text is no IPv4 address.
i32 MakeAddr(const char* address, u16 port, sockaddr_in& addr) {
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    return inet_pton(AF_INET, address, &addr.sin_addr) == 1 ? 1 : 0;
}

i32 AddrToText(const sockaddr_in& addr, char* text, u32 size, u16& port) {
    // Failing here leaves the caller's port unwritten.
    if (!text || size == 0) return 0;
    port = ntohs(addr.sin_port);
    SSockIPToStr(addr.sin_addr.s_addr, text, size);
    return 1;
}

// Waits until a non-blocking connect has finished or timeoutMs passed; 1 when it connected.
i32 FinishConnect(i32 sock, u32 timeoutMs) {
    pollfd p{sock, POLLOUT, 0};
    int r;
    do {
        r = poll(&p, 1, static_cast<int>(timeoutMs));
    } while (r < 0 && errno == EINTR);
    // poll returns 0 on a time-out without setting errno, so the reason is supplied here.
    if (r == 0) errno = ETIMEDOUT;
    if (r <= 0) return 0;
    int err = 0;
    socklen_t len = sizeof(err);
    // Readiness says only that the attempt has ended; SO_ERROR says how. A refused connection, for
    // example, yields ECONNREFUSED here, and copying it to errno makes it look like a direct
    // connect failure.
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return 0;
    if (err != 0) {
        errno = err;
        return 0;
    }
    return 1;
}

}  // namespace

i32 SSockCreate(i32 tcp) {
    // Setting SOCK_CLOEXEC in the creating call leaves no gap in which another thread could fork
    // and exec with the descriptor inherited.
    return socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
}

i32 SSockConnect(const char* address, u16 port, u32 timeoutMs) {
    if (!address) return -1;
    sockaddr_in addr;
    if (!MakeAddr(address, port, addr)) {
        errno = EINVAL;
        return -1;
    }
    i32 sock = SSockCreate(1);
    if (sock < 0) return -1;
    if (timeoutMs == 0) {
        int r;
        do {
            r = connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            // close may overwrite errno, so connect's reason is carried across it.
            int e = errno;
            close(sock);
            errno = e;
            return -1;
        }
        return sock;
    }
    int flags = fcntl(sock, F_GETFL, 0);
    i32 ok = flags >= 0 && fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0;
    if (ok) {
        int r = connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        // Zero means connected at once. EINPROGRESS and EINTR both mean the kernel carries on with
        // the attempt, so its end is awaited; other errors fail immediately.
        ok = r == 0 || ((errno == EINPROGRESS || errno == EINTR) && FinishConnect(sock, timeoutMs));
    }
    // Restoring the saved flags removes O_NONBLOCK. If that fails the whole connect fails, because
    // callers are promised a blocking descriptor.
    if (ok) ok = fcntl(sock, F_SETFL, flags) == 0;
    if (!ok) {
        int e = errno;
        close(sock);
        errno = e;
        return -1;
    }
    return sock;
}

i32 SSockBind(i32 sock, u16 port, const char* address) {
    sockaddr_in addr;
    if (address && *address) {
        if (!MakeAddr(address, port, addr)) {
            // inet_pton does not set errno for malformed text.
            errno = EINVAL;
            return 0;
        }
    } else {
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    return bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 ? 1 : 0;
}

i32 SSockListen(i32 sock) { return listen(sock, 128) == 0 ? 1 : 0; }

// On Linux the new descriptor does not inherit O_NONBLOCK from the listening one.
i32 SSockAccept(i32 sock) { return accept4(sock, nullptr, nullptr, SOCK_CLOEXEC); }

i32 SSockClose(i32 sock) { return close(sock) == 0 ? 1 : 0; }

i32 SSockRecv(i32 sock, void* buffer, u32 length) {
    return static_cast<i32>(recv(sock, buffer, length, MSG_DONTWAIT));
}

i32 SSockSend(i32 sock, const void* bytes, u32 length) {
    // The count may be below length when the kernel has little room; the remainder is left to the
    // caller.
    return static_cast<i32>(send(sock, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL));
}

i32 SSockRecvFrom(i32 sock, void* buffer, u32 length, char* addressText, u32 textSize, u16& port) {
    // Returning before recvfrom leaves the datagram queued.
    if (!addressText || textSize == 0) return 0;
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    std::memset(&addr, 0, sizeof(addr));
    ssize_t n = recvfrom(sock, buffer, length, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), &len);
    if (n < 0) return -1;
    AddrToText(addr, addressText, textSize, port);
    return static_cast<i32>(n);
}

i32 SSockSendTo(i32 sock, const void* bytes, u32 length, const char* address, u16 port) {
    sockaddr_in addr;
    if (!address || !MakeAddr(address, port, addr)) return 0;
    ssize_t n = sendto(sock, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                       sizeof(addr));
    // The sign is tested first because -1 cast to size_t would become a huge count.
    return n >= 0 && static_cast<size_t>(n) == length ? 1 : 0;
}

i32 SSockNoDelay(i32 sock) { return SetIntOption(sock, IPPROTO_TCP, TCP_NODELAY, 1); }

i32 SSockReuseAddr(i32 sock) { return SetIntOption(sock, SOL_SOCKET, SO_REUSEADDR, 1); }

i32 SSockNoBlocking(i32 sock) {
    // The current flags are read first so that the others stay set.
    int flags = fcntl(sock, F_GETFL, 0);
    return flags >= 0 && fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0 ? 1 : 0;
}

i32 SSockLiner(i32 sock) {
    linger l{1, 0};
    return setsockopt(sock, SOL_SOCKET, SO_LINGER, &l, sizeof(l)) == 0 ? 1 : 0;
}

i32 SSockBuffMax(i32 sock) {
    // When the receive buffer cannot be set, the send buffer is not tried.
    return SetIntOption(sock, SOL_SOCKET, SO_RCVBUF, 65536) && SetIntOption(sock, SOL_SOCKET, SO_SNDBUF, 65536);
}

i32 SSockCork(i32) { return 0; }

i32 SSockKeepAlive(i32) { return 0; }

i32 SSockIsClosed(i32 sock) {
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    // An unconnected socket fails with ENOTCONN and therefore gives 0.
    return getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0 && errno == ENOTSOCK ? 1 : 0;
}

i32 SSockGetPeerInfo(i32 sock, char* text, u32 size, u16& port) {
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    // The family check keeps an address of another kind from being read as sockaddr_in.
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return 0;
    return AddrToText(addr, text, size, port);
}

i32 SSockGetInfo(i32 sock, char* text, u32 size, u16& port) {
    sockaddr_in addr;
    socklen_t len = sizeof(addr);
    // For a socket bound to port 0 this yields the port the kernel chose.
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return 0;
    return AddrToText(addr, text, size, port);
}

void SNetErrorLine(i32 sock, const char* text) {
    char peer[32] = "unknown";
    u16 port = 0;
    char addr[24];
    if (sock >= 0 && SSockGetPeerInfo(sock, addr, sizeof addr, port))
        std::snprintf(peer, sizeof peer, "%s:%u", addr, static_cast<u32>(port));
    char stamp[24];
    SFormatNow(stamp, sizeof stamp);
    // One call, so lines of several threads do not interleave.
    std::fprintf(stderr, "%s -> net: peer %s: %s\n", stamp, peer, text ? text : "");
}

i32 SSockIPToStr(u32 address, char* text, u32 size) {
    if (!text || size == 0) return 0;
    char buf[INET_ADDRSTRLEN] = {};
    in_addr a;
    a.s_addr = address;
    inet_ntop(AF_INET, &a, buf, sizeof(buf));
    std::strncpy(text, buf, size - 1);
    text[size - 1] = 0;
    return static_cast<i32>(size - 1);
}

u32 SSockStrToIP(const char* text) {
    in_addr a;
    if (!text || inet_pton(AF_INET, text, &a) != 1) return INADDR_NONE;
    return a.s_addr;
}

i32 SSockGetIPByName(const char* name, char* text, u32 size) {
    if (!name || !text || size == 0) return 0;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // Restricting results to AF_INET is what makes the sockaddr_in cast below valid.
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || !res) return 0;
    // The address is copied out before freeaddrinfo releases the list holding it.
    u32 ip = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    SSockIPToStr(ip, text, size);
    return 1;
}
