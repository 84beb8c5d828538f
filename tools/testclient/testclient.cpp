/*
 * Drives many non-blocking TCP connections from one thread through one epoll instance. Sends only
 * append to a connection's out buffer and note it in m_toFlush; Poll writes those buffers, then
 * waits for events and passes whole packets to the callback. A connection's number is both its
 * index in m_conns and its epoll tag, and entries are never removed, so numbers stay valid after a
 * close. Once registered, a socket is closed by Drop alone, which marks it with fd -1.
 */
#include "tools/testclient/testclient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The steady clock keeps deadlines right when the wall clock is changed.
u64 NowMs() {
    return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

// A length of 300 (0x12C) is written as 2C 01 00 00, whatever the host's byte order.
void PutLe32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

u32 GetLe32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}

// One connect, bounded by timeoutMs; the connected non-blocking descriptor, or -1 with why it failed.
i32 ConnectOne(const sockaddr_in& addr, u32 timeoutMs, std::string& why) {
    i32 fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int one = 1;
    // Without this, small packets could be held back until earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (errno != EINPROGRESS) {
            why = std::strerror(errno);
            close(fd);
            return -1;
        }
        // A pending connect makes the socket writable when it ends, in success or failure alike;
        // SO_ERROR then tells which.
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof(err);
        int ready = poll(&p, 1, static_cast<int>(timeoutMs));
        if (ready != 1) {
            why = ready == 0 ? "timed out" : std::strerror(errno);
            close(fd);
            return -1;
        }
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            // err is still 0 when getsockopt itself failed, and then errno holds the reason.
            why = std::strerror(err ? err : errno);
            close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace

STestClient::STestClient(u32 maxPacket) : m_maxPacket(maxPacket), m_scratch(1 << 16) {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
}

STestClient::~STestClient() {
    // Comes before closing m_epoll because Drop still deregisters each socket from it.
    CloseAll();
    if (m_epoll >= 0) close(m_epoll);
}

u32 STestClient::Connect(const char* address, u16 port, u32 count, u32 timeoutMs) {
    sockaddr_in addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (!address || inet_pton(AF_INET, address, &addr.sin_addr) != 1) {
        m_lastError = std::string("not an IPv4 address: ") + (address ? address : "(none)");
        return 0;
    }
    if (m_epoll < 0) {
        m_lastError = "no epoll instance";
        return 0;
    }
    // One deadline serves all the connects: of 1000 ms, a first connect that takes 700 leaves 300
    // for the rest.
    u64 deadline = NowMs() + timeoutMs;
    u32 made = 0;
    m_conns.reserve(m_conns.size() + count);
    for (u32 i = 0; i < count; ++i) {
        u64 now = NowMs();
        i32 fd = -1;
        if (now < deadline)
            fd = ConnectOne(addr, static_cast<u32>(deadline - now), m_lastError);
        else
            m_lastError = "timed out";
        u32 id = static_cast<u32>(m_conns.size());
        // A failed connect keeps its closed entry too, so count numbers are used up however many
        // succeed. Growing m_conns can move its entries, which would break the Conn references
        // that Poll and ReadAll hold during a callback.
        m_conns.emplace_back();
        if (fd < 0) continue;
        epoll_event ev;
        std::memset(&ev, 0, sizeof(ev));
        ev.events = EPOLLIN;
        ev.data.u32 = id;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev) != 0) {
            m_lastError = std::string("epoll: ") + std::strerror(errno);
            close(fd);
            continue;
        }
        m_conns[id].fd = fd;
        ++made;
    }
    return made;
}

i32 STestClient::IsOpen(u32 conn) const { return conn < m_conns.size() && m_conns[conn].fd >= 0 ? 1 : 0; }

i32 STestClient::IsBroken(u32 conn) const { return conn < m_conns.size() && m_conns[conn].broken ? 1 : 0; }

i32 STestClient::SendPak(u32 conn, const u8* body, u32 length) {
    // A null body is accepted with length 0 and sends just the four length bytes.
    if (!IsOpen(conn) || (!body && length)) return 0;
    Conn& c = m_conns[conn];
    size_t at = c.out.size();
    c.out.resize(at + 4 + length);
    PutLe32(&c.out[at], length);
    if (length) std::memcpy(&c.out[at + 4], body, length);
    Queue(conn, c);
    return 1;
}

// Adds no length, so the caller can send partial or deliberately wrong framing.
i32 STestClient::SendRaw(u32 conn, const void* bytes, u32 length) {
    if (!IsOpen(conn) || (!bytes && length)) return 0;
    Conn& c = m_conns[conn];
    const u8* b = static_cast<const u8*>(bytes);
    c.out.insert(c.out.end(), b, b + length);
    Queue(conn, c);
    return 1;
}

u64 STestClient::Unsent(u32 conn) const {
    return conn < m_conns.size() ? m_conns[conn].out.size() - m_conns[conn].outPos : 0;
}

void STestClient::WatchOut(u32 conn, Conn& c, u32 on) {
    // Writability is watched only while bytes are stuck; an idle socket is nearly always writable
    // and would wake every wait.
    if (c.wantOut == on || c.fd < 0) return;
    epoll_event ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.events = on ? (EPOLLIN | EPOLLOUT) : EPOLLIN;
    ev.data.u32 = conn;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev);
    c.wantOut = on;
}

// Sends until the buffer is empty or the kernel takes no more. If 60 of 100 bytes go out, outPos
// stays at 60, Unsent gives 40, and EPOLLOUT resumes from there.
void STestClient::Flush(u32 conn, Conn& c) {
    while (c.fd >= 0 && c.outPos < c.out.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error, handled by Drop, instead of a
        // SIGPIPE that would end the process.
        ssize_t n = send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            c.outPos += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WatchOut(conn, c, 1);
            return;
        }
        Drop(c);
        return;
    }
    c.out.clear();
    c.outPos = 0;
    WatchOut(conn, c, 0);
}

u32 STestClient::ReadAll(u32 conn, Conn& c, const PacketFn& onPacket) {
    u32 delivered = 0;
    for (;;) {
        ssize_t n = recv(c.fd, m_scratch.data(), m_scratch.size(), MSG_DONTWAIT);
        if (n > 0) {
            c.in.insert(c.in.end(), m_scratch.data(), m_scratch.data() + n);
            // A short read means the socket is drained for now; epoll is level-triggered, so later
            // bytes or a close are reported again.
            if (static_cast<size_t>(n) < m_scratch.size()) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Drop(c);  // closed or failed: what arrived before still counts
        break;
    }
    size_t pos = 0;
    while (c.in.size() - pos >= 4) {
        u32 len = GetLe32(&c.in[pos]);
        // Checked before waiting for the body, so an oversized one is not collected. A body of
        // exactly m_maxPacket passes.
        if (len > m_maxPacket) {
            std::fprintf(stderr, "testclient: connection %u announced a packet of %u bytes; dropped\n", conn, len);
            c.broken = 1;
            Drop(c);
            pos = c.in.size();
            break;
        }
        if (c.in.size() - pos - 4 < len) break;
        // The callback may close this connection: Drop leaves c.in alone, so the body stays valid
        // and whole packets already received are still delivered.
        if (onPacket) onPacket(conn, c.in.data() + pos + 4, len);
        ++delivered;
        pos += 4 + static_cast<size_t>(len);
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(pos));
    return delivered;
}

u32 STestClient::Poll(u32 waitMs, const PacketFn& onPacket) {
    if (m_epoll < 0) return 0;
    for (const u32 i : m_toFlush) {
        Conn& c = m_conns[i];
        // Cleared so that a send made from a callback below can queue the connection again for the
        // next Poll.
        c.queued = false;
        if (c.fd >= 0 && c.outPos < c.out.size() && !c.wantOut) Flush(i, c);
    }
    m_toFlush.clear();
    constexpr int kEvents = 256;
    epoll_event evs[kEvents];
    u32 delivered = 0;
    // A full batch of events may leave more ready ones behind: take those too (a bounded number of batches,
    // so that connections fed faster than they are read cannot keep the caller here).
    for (int got = kEvents, round = 0; got == kEvents && round < 16; ++round, waitMs = 0) {
        // Only the first wait may block. A failed wait returns -1, which skips the events and ends
        // the loop.
        got = epoll_wait(m_epoll, evs, kEvents, static_cast<int>(waitMs));
        for (int k = 0; k < got; ++k) {
            u32 id = evs[k].data.u32;
            if (id >= m_conns.size()) continue;
            Conn& c = m_conns[id];
            if (c.fd >= 0 && (evs[k].events & EPOLLOUT)) Flush(id, c);
            // fd is tested again because Flush or an earlier callback may have closed it. Hang-ups
            // and errors also go through ReadAll, so data that came before them is delivered.
            if (c.fd >= 0 && (evs[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) delivered += ReadAll(id, c, onPacket);
        }
    }
    return delivered;
}

i32 STestClient::PollUntil(u32 timeoutMs, const PacketFn& onPacket, const std::function<bool()>& done) {
    u64 deadline = NowMs() + timeoutMs;
    // done is asked before the clock, so a condition that already holds gives 1 even with
    // timeoutMs 0.
    while (!done()) {
        u64 now = NowMs();
        if (now >= deadline) return 0;
        u64 left = deadline - now;
        // Waits of at most 10 ms let done notice changes that no packet announces.
        Poll(left < 10 ? static_cast<u32>(left) : 10, onPacket);
    }
    return 1;
}

// Does nothing on a closed connection, so repeated closes are harmless and a drop is recorded
// once. Unsent bytes are discarded, while c.in and broken are kept.
void STestClient::Drop(Conn& c) {
    if (c.fd < 0) return;
    // The number comes from the entry's position, so c must be an element of m_conns.
    if (m_trackDrops) m_drops.push_back(static_cast<u32>(&c - m_conns.data()));
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    close(c.fd);
    c.fd = -1;
    c.out.clear();
    c.outPos = 0;
    c.wantOut = 0;
}

void STestClient::Close(u32 conn) {
    if (conn < m_conns.size()) Drop(m_conns[conn]);
}

// Receiving goes on afterwards. Queued bytes are not flushed first, so poll until Unsent is 0 if
// they must arrive.
void STestClient::ShutdownWrite(u32 conn) {
    if (IsOpen(conn)) shutdown(m_conns[conn].fd, SHUT_WR);
}

void STestClient::Reset(u32 conn) {
    if (!IsOpen(conn)) return;
    // Lingering for zero seconds makes the close in Drop send RST instead of FIN.
    linger l{1, 0};
    setsockopt(m_conns[conn].fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    Drop(m_conns[conn]);
}

void STestClient::CloseAll() {
    for (auto& c : m_conns) Drop(c);
}
