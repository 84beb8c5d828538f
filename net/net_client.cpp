#include "net/net_client.h"

#include "net/aeio_modle.h"
#include "net/sock.h"
#include "platform/thread.h"
#include "platform/time.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Longest a connection attempt may take, in the caller's thread or in the background.
constexpr u32 kConnectTimeoutMs = 3000;
// States of a connection's used flag.
constexpr u32 kFree = 0;
constexpr u32 kInUse = 1;
constexpr u32 kShutAsked = 2;
// Pause before a failed background attempt is made again.
constexpr u64 kRetryPauseMs = 100;

i32 MakeRing(SRingBuffer& ring, u8*& mem, u32& memSize, u32 size, u32 maxPacket) {
    // A size whose whole pages do not fit 32 bits would wrap to a block smaller than the ring.
    if (size == 0 || maxPacket == 0 || size > 0xFFFFFFFFu - 4095) return 0;
    memSize = (size + 4095) / 4096 * 4096;
    mem = new (std::nothrow) u8[memSize];
    if (!mem) {
        memSize = 0;
        return 0;
    }
    return ring.Init(mem, size, maxPacket) ? 1 : 0;
}

void CloseFd(i32& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

// One thread's sleep: the flag is up while the thread is about to sleep or sleeps, and the event wakes it.
// A caller first makes its change visible, then Wake(); the thread raises the flag before it looks for work
// for the last time, so either it sees the change or the caller sees the flag (both sides fence).
struct SClientSleeper {
    std::atomic<u32> sleeping{0};
    i32 fd = -1;

    void Wake() {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleeping.load(std::memory_order_relaxed) && sleeping.exchange(0)) Signal();
    }
    void Signal() {
        u64 one = 1;
        ssize_t n = write(fd, &one, sizeof one);
        (void)n;  // a full counter still wakes the reader
    }
    void Sleep(std::vector<pollfd>& fds, i32 timeoutMs) {
        fds[0] = pollfd{fd, POLLIN, 0};
        poll(fds.data(), static_cast<nfds_t>(fds.size()), timeoutMs);
        sleeping.store(0);
        u64 count;
        ssize_t n = read(fd, &count, sizeof count);
        (void)n;
    }
};

struct SClientWake {
    SClientSleeper mover;
    SClientSleeper connector;
};

class SClient : public IClient {
public:
    SClient();
    virtual ~SClient() { Close(); }

    i32 AddRef() override { return 1; }
    i32 Release() override {
        delete this;
        return 0;
    }
    i32 GetRef() override { return 1; }

    i32 Start(u32 sendRingSize, u32 recvRingSize, u32 maxPacket, u32 connections) override;
    void Close() override;
    IConnection* AllocateClient(const char* address, u32 port, u32 background) override;

    void Worker();
    void Asyncor();

private:
    // Connects in the caller's thread; 1 when the connection is open.
    static i32 ConnectNow(SPollCnn& c);
    // One step of a background attempt; never waits.
    static void StepConnect(SPollCnn& c);
    // Opens the connection on a connected socket.
    static i32 Finish(SPollCnn& c, i32 sock);
    static void TodoAsyncShut(SPollCnn& c);
    static void TodoSend(SPollCnn& c);
    static void TodoRecv(SPollCnn& c);

    SThreadHelper<SClient> m_worker;
    SThreadHelper<SClient> m_asyncor;
    std::atomic<u32> m_running{0};
    u32 m_workerStarted = 0;
    u32 m_asyncorStarted = 0;
    SPollCnn* m_conns = nullptr;
    u32 m_count = 0;
    SClientWake m_wake;
};

// ---- SPollCnn ----

SPollCnn::~SPollCnn() {
    i32 fd = m_fd.exchange(-1);
    CloseFd(fd);
    CloseFd(m_connecting);
    m_sendRing.Clear();
    m_recvRing.Clear();
    delete[] m_sendMem;
    delete[] m_recvMem;
}

i32 SPollCnn::Usable() const {
    return m_fd.load() != -1 && !m_connectPending.load() && !m_shutRequested.load() && !m_broken.load();
}

// The rings are emptied at each connection attempt, so nothing is taken or queued until the connection is
// open: a refused call is honest, a queued packet would silently vanish.
i32 SPollCnn::SendPak(const u8* body, u32 length) {
    if (!Usable() || !m_sendRing.SendPak(body, length)) return 0;
    WakeAfterSend();
    return 1;
}

i32 SPollCnn::Send(const u8* bytes, u32 length) {
    if (!Usable() || !m_sendRing.Send(bytes, length)) return 0;
    WakeAfterSend();
    return 1;
}

const u8* SPollCnn::RecvPak(u32& length) {
    length = 0;
    if (!Usable()) return nullptr;
    u32 oversize = 0;
    const u8* body = SAEIOModle::RecvFramed(m_recvRing, length, oversize, m_fd.load());
    if (oversize) m_broken.store(1);
    if (body) WakeAfterRecv();
    return body;
}

const u8* SPollCnn::Recv(u32 length) {
    if (!Usable()) return nullptr;
    const u8* bytes = m_recvRing.Recv(length);
    if (bytes) WakeAfterRecv();
    return bytes;
}

void SPollCnn::WakeAfterSend() {
    if (m_wake) m_wake->mover.Wake();
}

void SPollCnn::WakeAfterRecv() {
    // Only a mover that stopped reading at a full ring waits for room; every other read is none of its business.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_wake && m_recvStalled.load(std::memory_order_relaxed) && m_recvStalled.exchange(0)) m_wake->mover.Wake();
}

i32 SPollCnn::Shutdown() {
    // Taken once per allocation: a call repeated while the worker resets the connection must not leave a
    // request behind that would tear down the connection's next allocation.
    u32 used = kInUse;
    if (!m_used.compare_exchange_strong(used, kShutAsked)) return used == kFree ? 1 : 0;
    m_shutRequested.store(1);
    if (m_wake) m_wake->mover.Wake();
    return 0;
}

i32 SPollCnn::IsConnected() { return m_fd.load() != -1 && !m_broken.load() ? 1 : 0; }

u16 SPollCnn::GetLocalInfo(const char*& address, u16& port) {
    // The background thread fills the local side when it connects; until then there is none.
    if (m_fd.load() == -1 || m_connectPending.load()) {
        address = "";
        port = 0;
        return 0;
    }
    return SAEIOCnn::GetLocalInfo(address, port);
}

void SPollCnn::ResetConn() {
    i32 fd = m_fd.exchange(-1);
    CloseFd(fd);
    CloseFd(m_connecting);
    m_index = -1;
    ClearInfo();
    m_sendRing.Reinit();
    m_recvRing.Reinit();
    m_broken.store(0);
    m_connectPending.store(0);
    m_shutRequested.store(0);
    m_recvStalled.store(0);
    m_retryAtMs = 0;
}

// ---- SClient ----

SClient::SClient() {
    m_worker.SetTarget(this, &SClient::Worker);
    m_asyncor.SetTarget(this, &SClient::Asyncor);
}

i32 SClient::Start(u32 sendRingSize, u32 recvRingSize, u32 maxPacket, u32 connections) {
    if (m_conns || m_running.load()) return 0;
    m_wake.mover.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_wake.connector.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake.mover.fd < 0 || m_wake.connector.fd < 0) {
        Close();
        return 0;
    }
    if (connections) {
        m_conns = new (std::nothrow) SPollCnn[connections];
        if (!m_conns) return 0;
        m_count = connections;
        for (u32 i = 0; i < connections; ++i) {
            SPollCnn& c = m_conns[i];
            c.m_wake = &m_wake;
            if (!MakeRing(c.m_sendRing, c.m_sendMem, c.m_sendMemSize, sendRingSize, maxPacket) ||
                !MakeRing(c.m_recvRing, c.m_recvMem, c.m_recvMemSize, recvRingSize, maxPacket)) {
                Close();
                return 0;
            }
        }
    }
    m_running.store(1);
    if (!m_worker.Start(0)) {
        Close();
        return 0;
    }
    m_workerStarted = 1;
    if (!m_asyncor.Start(0)) {
        Close();
        return 0;
    }
    m_asyncorStarted = 1;
    return 1;
}

void SClient::Close() {
    m_running.store(0);
    if (m_workerStarted) {
        m_wake.mover.Signal();
        m_worker.Join();
    }
    if (m_asyncorStarted) {
        m_wake.connector.Signal();
        m_asyncor.Join();
    }
    m_workerStarted = m_asyncorStarted = 0;
    CloseFd(m_wake.mover.fd);
    CloseFd(m_wake.connector.fd);
    for (u32 i = 0; i < m_count; ++i) {
        m_conns[i].ResetConn();
        m_conns[i].m_used.store(kFree);
    }
    delete[] m_conns;
    m_conns = nullptr;
    m_count = 0;
}

IConnection* SClient::AllocateClient(const char* address, u32 port, u32 background) {
    if (!address) return nullptr;
    for (u32 i = 0; i < m_count; ++i) {
        SPollCnn& c = m_conns[i];
        u32 expected = kFree;
        if (!c.m_used.compare_exchange_strong(expected, kInUse)) continue;
        c.m_index = static_cast<i32>(i);
        c.ClearInfo();
        std::strncpy(c.m_peerAddr, address, sizeof(c.m_peerAddr) - 1);
        c.m_peerAddr[sizeof(c.m_peerAddr) - 1] = 0;
        c.m_peerPort = static_cast<u16>(port);
        if (!background) {
            if (!ConnectNow(c)) {
                c.m_index = -1;
                c.m_used.store(kFree);
                return nullptr;
            }
            m_wake.mover.Wake();
            return &c;
        }
        c.m_connectPending.store(background);
        m_wake.connector.Wake();
        return &c;
    }
    return nullptr;
}

i32 SClient::Finish(SPollCnn& c, i32 sock) {
    if (!SSockNoDelay(sock) || !SSockNoBlocking(sock)) return 0;
    // The peer fields already hold the address asked for, and the owner may be reading them.
    if (!SSockGetInfo(sock, c.m_localAddr, sizeof(c.m_localAddr), c.m_localPort)) return 0;
    // The attempt ends before the socket shows, so an owner who sees IsConnected may send at once.
    c.m_connectPending.store(0);
    c.m_fd.store(sock);
    return 1;
}

i32 SClient::ConnectNow(SPollCnn& c) {
    if (c.m_fd.load() != -1) return 0;
    i32 sock = SSockConnect(c.m_peerAddr, c.m_peerPort, kConnectTimeoutMs);
    if (sock < 0) return 0;
    if (!Finish(c, sock)) {
        SSockClose(sock);
        return 0;
    }
    return 1;
}

void SClient::StepConnect(SPollCnn& c) {
    if (c.m_fd.load() != -1) {
        c.m_connectPending.store(0);
        return;
    }
    if (c.m_connecting < 0) {
        c.m_sendRing.Reinit();
        c.m_recvRing.Reinit();
        sockaddr_in addr;
        std::memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_port = htons(c.m_peerPort);
        if (inet_pton(AF_INET, c.m_peerAddr, &addr.sin_addr) != 1) return;  // retried, as any failure
        i32 sock = SSockCreate(1);
        if (sock < 0) return;
        if (!SSockNoBlocking(sock)) {
            SSockClose(sock);
            return;
        }
        if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            if (!Finish(c, sock)) SSockClose(sock);
            return;
        }
        if (errno != EINPROGRESS) {
            SSockClose(sock);
            return;
        }
        c.m_connecting = sock;
        c.m_connectStartMs = SGetMilliSecondes64();
        return;
    }
    pollfd p{c.m_connecting, POLLOUT, 0};
    if (poll(&p, 1, 0) <= 0) {
        if (SGetMilliSecondes64() - c.m_connectStartMs >= kConnectTimeoutMs) CloseFd(c.m_connecting);
        return;
    }
    i32 sock = c.m_connecting;
    c.m_connecting = -1;
    int err = 0;
    socklen_t len = sizeof(err);
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0 || !Finish(c, sock)) SSockClose(sock);
}

void SClient::TodoAsyncShut(SPollCnn& c) {
    if (!c.m_shutRequested.load()) return;
    u32 expected = 0;
    if (!c.m_busy.compare_exchange_strong(expected, 1)) return;
    c.ResetConn();
    c.m_busy.store(0);
    c.m_used.store(kFree);
}

void SClient::TodoSend(SPollCnn& c) {
    for (;;) {
        u32 len = 0;
        const u8* p = c.m_sendRing.PreSuckData(len);
        if (!p) return;
        ssize_t n = send(c.m_fd.load(), p, len, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            c.m_sendRing.EndSuckData(static_cast<u32>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        i32 fd = c.m_fd.exchange(-1);
        CloseFd(fd);
        return;
    }
}

void SClient::TodoRecv(SPollCnn& c) {
    for (;;) {
        u32 len = 0;
        u8* p = c.m_recvRing.PreFillEmpty(len);
        if (!p) {
            // Full: reading stops until the owner makes room and wakes the mover (or it sees the room now).
            c.m_recvStalled.store(1);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            p = c.m_recvRing.PreFillEmpty(len);
            if (!p) return;
            c.m_recvStalled.store(0);
        }
        ssize_t n = recv(c.m_fd.load(), p, len, MSG_DONTWAIT);
        if (n > 0) {
            c.m_recvRing.EndFillEmpty(static_cast<u32>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        i32 fd = c.m_fd.exchange(-1);
        CloseFd(fd);
        return;
    }
}

void SClient::Worker() {
    std::vector<pollfd> fds;
    while (m_running.load()) {
        for (u32 i = 0; i < m_count; ++i) {
            SPollCnn& c = m_conns[i];
            if (!c.m_used.load()) continue;
            TodoAsyncShut(c);
            if (c.m_fd.load() == -1 || c.m_shutRequested.load() || c.m_connectPending.load()) continue;
            TodoSend(c);
            if (c.m_fd.load() != -1) TodoRecv(c);
        }
        // The last look for work, after the flag is up: bytes to send wait for room in the socket, an open
        // receive ring for bytes; a shut-down the connector holds up is tried again in a moment.
        m_wake.mover.sleeping.store(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        fds.assign(1, pollfd{});
        i32 timeout = -1;
        for (u32 i = 0; i < m_count; ++i) {
            SPollCnn& c = m_conns[i];
            if (!c.m_used.load()) continue;
            if (c.m_shutRequested.load()) {
                timeout = 1;
                continue;
            }
            i32 fd = c.m_fd.load();
            if (fd == -1 || c.m_connectPending.load()) continue;
            short events = c.m_recvStalled.load() ? 0 : POLLIN;
            if (c.m_sendRing.GetDataSize()) events |= POLLOUT;
            if (events) fds.push_back(pollfd{fd, events, 0});
        }
        if (!m_running.load()) break;
        m_wake.mover.Sleep(fds, timeout);
    }
}

void SClient::Asyncor() {
    std::vector<pollfd> fds;
    while (m_running.load()) {
        // Up before the scan: an allocation made meanwhile wakes the poll below at once.
        m_wake.connector.sleeping.store(1);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        fds.assign(1, pollfd{});
        i64 timeout = -1;
        auto within = [&timeout](i64 ms) {
            if (ms < 1) ms = 1;
            if (timeout < 0 || ms < timeout) timeout = ms;
        };
        for (u32 i = 0; i < m_count; ++i) {
            SPollCnn& c = m_conns[i];
            if (!c.m_used.load() || !c.m_connectPending.load() || c.m_shutRequested.load()) continue;
            u32 expected = 0;
            if (!c.m_busy.compare_exchange_strong(expected, 1)) {
                within(1);
                continue;
            }
            u64 now = SGetMilliSecondes64();
            if (c.m_connectPending.load() && c.m_connecting < 0 && now < c.m_retryAtMs) {
                within(static_cast<i64>(c.m_retryAtMs - now));
            } else if (c.m_connectPending.load()) {
                StepConnect(c);
                if (!c.m_connectPending.load()) {
                    m_wake.mover.Wake();
                } else if (c.m_connecting >= 0) {
                    fds.push_back(pollfd{c.m_connecting, POLLOUT, 0});
                    within(static_cast<i64>(c.m_connectStartMs + kConnectTimeoutMs) - static_cast<i64>(now));
                } else {
                    c.m_retryAtMs = now + kRetryPauseMs;
                    within(static_cast<i64>(kRetryPauseMs));
                }
            }
            c.m_busy.store(0);
        }
        if (!m_running.load()) break;
        m_wake.connector.Sleep(fds, static_cast<i32>(timeout));
    }
}

IClient* SCreateClient() { return new (std::nothrow) SClient; }
