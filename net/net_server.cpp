#include "net/net_server.h"

#include "net/aeio_modle.h"
#include "net/sock.h"
#include "platform/ringbuffer.h"
#include "platform/thread.h"
#include "platform/wakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr u32 kMaxIoThreads = 100;
constexpr u32 kMaxConnections = 100000;
// Handle objects: a few per slot, and never fewer than a floor. A handle goes to the back of a FIFO when its
// slot is handed out again and comes back only after every other free handle has been, so a pointer an
// owner kept past Shutdown stays refused (its generation is stale) for at least handles - slots later
// connections, however often its own slot is reused.
constexpr u32 kHandlesPerSlot = 4;
constexpr u32 kMinFreeHandles = 4096;
constexpr u32 kNoHandle = 0xFFFFFFFFu;
// The acceptor's pause when the process or the kernel is out of descriptors or memory: the connection
// stays pending, and retrying at once would only spin on it.
constexpr u32 kAcceptBackoffMs = 5;
// The acceptor sleeps in poll on the listening socket and a stop descriptor; the time-out only bounds a
// stop that somehow went unseen.
constexpr i32 kAcceptWaitMs = 500;

}  // namespace

class SServer : public IServer {
public:
    SServer();
    virtual ~SServer() { Close(); }

    i32 AddRef() override { return 1; }
    i32 Release() override {
        delete this;
        return 0;
    }
    i32 GetRef() override { return 1; }

    i32 Start(u16 port, u32 maxConnections, u32 sendRingSize, u32 recvRingSize, u32 maxPacket, u32 ioThreads,
              const char* bindAddress) override;
    void Close() override;
    // Close, keeping errno as the failing step left it; returns 0.
    i32 Fail();
    IConnection* GetNewConnection() override;
    void GetStatInfo(u32& sendCalls, u32& recvCalls, u64& bytesSent, u64& bytesRecv, u32& hangups) override {
        m_engine.GetStatInfo(sendCalls, recvCalls, bytesSent, bytesRecv, hangups);
    }

    void Acceptor();
    void Worker();

private:
    i32 m_listen = -1;
    i32 m_stopFd = -1;  // written by Close, so the acceptor leaves its poll
    std::atomic<u32> m_running{0};
    // The wake-up of the thread that takes new connections, poked for each one queued.
    std::atomic<SWakeup*> m_newOwnerWake{nullptr};
    u32 m_threadCount = 0;
    u32 m_threadsStarted = 0;
    u32 m_acceptorStarted = 0;
    SThreadHelper<SServer> m_acceptor;
    SThreadHelper<SServer> m_workers[kMaxIoThreads];
    SRingBuffer m_newRing;
    u8* m_newMem = nullptr;
    u32 m_newMemSize = 0;
    // Picks the handle for a new attachment of the slot: the slot's previous handle joins the back of the
    // free FIFO and the one at its front is taken. Acceptor thread only.
    u32 TakeHandle(i32 index);

    SAEIOCnn* m_handles = nullptr;
    u32 m_handleCount = 0;
    u32* m_freeHandles = nullptr;  // FIFO of free handle numbers, m_handleCount entries
    u32 m_freeHead = 0;
    u32 m_freeCount = 0;
    u32* m_slotHandle = nullptr;   // by slot: the handle of its last attachment, or kNoHandle
    u32 m_connCount = 0;
    SAEIOModle m_engine;
};

SServer::SServer() {
    m_acceptor.SetTarget(this, &SServer::Acceptor);
    for (auto& w : m_workers) w.SetTarget(this, &SServer::Worker);
}

i32 SServer::Start(u16 port, u32 maxConnections, u32 sendRingSize, u32 recvRingSize, u32 maxPacket,
                   u32 ioThreads, const char* bindAddress) {
    errno = 0;
    if (ioThreads > kMaxIoThreads || maxConnections > kMaxConnections || m_handles || m_running.load()) {
        errno = m_handles || m_running.load() ? EBUSY : EINVAL;
        return 0;
    }
    m_threadCount = ioThreads;
    m_connCount = maxConnections;
    if (!m_engine.Create(maxConnections, sendRingSize, recvRingSize, maxPacket)) {
        return Fail();
    }
    u32 handles = maxConnections * kHandlesPerSlot;
    if (handles < maxConnections + kMinFreeHandles) handles = maxConnections + kMinFreeHandles;
    m_handles = new (std::nothrow) SAEIOCnn[handles];
    m_freeHandles = new (std::nothrow) u32[handles];
    m_slotHandle = new (std::nothrow) u32[maxConnections];
    if (!m_handles || !m_freeHandles || !m_slotHandle) {
        return Fail();
    }
    m_handleCount = handles;
    for (u32 i = 0; i < handles; ++i) {
        m_handles[i].Bind(&m_engine, -1, 0);
        m_freeHandles[i] = i;
    }
    m_freeHead = 0;
    m_freeCount = handles;
    for (u32 i = 0; i < maxConnections; ++i) m_slotHandle[i] = kNoHandle;

    m_listen = SSockCreate(1);
    if (m_listen < 0 || !SSockNoDelay(m_listen) || !SSockNoBlocking(m_listen) || !SSockReuseAddr(m_listen) ||
        !SSockBind(m_listen, port, bindAddress) || !SSockListen(m_listen)) {
        return Fail();
    }

    // Entries are a 4-byte length and a 4-byte handle number: about 2.5 x connections can wait.
    u32 ringSize = 20 * maxConnections;
    m_newMemSize = (ringSize + 4095) / 4096 * 4096;
    m_newMem = ringSize ? new (std::nothrow) u8[m_newMemSize] : nullptr;
    if (!m_newMem || !m_newRing.Init(m_newMem, ringSize, 8)) {
        return Fail();
    }

    m_stopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_stopFd < 0) {
        return Fail();
    }
    m_running.store(1);
    for (u32 i = 0; i < m_threadCount; ++i) {
        if (!m_workers[i].Start(0)) {
            return Fail();
        }
        m_threadsStarted = i + 1;
    }
    if (!m_acceptor.Start(0)) {
        return Fail();
    }
    m_acceptorStarted = 1;
    return 1;
}

i32 SServer::Fail() {
    // The caller reads why from errno, which the clean-up must not overwrite.
    const int saved = errno;
    Close();
    errno = saved;
    return 0;
}

void SServer::Close() {
    // Threads stop before the listening socket closes, so the acceptor never accepts on a reused number.
    m_running.store(0);
    m_engine.WakeAll();
    if (m_stopFd >= 0) {
        u64 one = 1;
        (void)!write(m_stopFd, &one, sizeof(one));
    }
    if (m_acceptorStarted) m_acceptor.Join();
    m_acceptorStarted = 0;
    for (u32 i = 0; i < m_threadsStarted; ++i) m_workers[i].Join();
    m_threadsStarted = 0;
    if (m_listen >= 0) SSockClose(m_listen);
    m_listen = -1;
    if (m_stopFd >= 0) close(m_stopFd);
    m_stopFd = -1;
    m_newOwnerWake.store(nullptr);
    m_engine.Close();
    delete[] m_handles;
    m_handles = nullptr;
    m_handleCount = 0;
    delete[] m_freeHandles;
    m_freeHandles = nullptr;
    m_freeHead = 0;
    m_freeCount = 0;
    delete[] m_slotHandle;
    m_slotHandle = nullptr;
    m_newRing.Clear();
    delete[] m_newMem;
    m_newMem = nullptr;
    m_newMemSize = 0;
    m_threadCount = 0;
    m_connCount = 0;
}

void SServer::Worker() {
    while (m_running.load()) m_engine.AsyncProcess(200);
}

void SServer::Acceptor() {
    while (m_running.load()) {
        i32 sock = SSockAccept(m_listen);
        if (sock < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p[2] = {{m_listen, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
                poll(p, 2, kAcceptWaitMs);
            } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                SThreadSleep(kAcceptBackoffMs);
            continue;
        }
        // Addresses are read before the engine owns the socket: once attached, an input-output thread may
        // close it at any moment.
        SAEIOCnn probe;
        if (!probe.ReInit(sock)) {
            SSockClose(sock);
            continue;
        }
        i32 index = m_engine.Attach(sock);
        if (index < 0) {
            SSockClose(sock);
            continue;
        }
        u32 gen = m_engine.Generation(index);
        u32 handle = TakeHandle(index);
        SAEIOCnn& conn = m_handles[handle];
        conn = probe;
        conn.Bind(&m_engine, index, gen);
        if (!m_newRing.SendPak(reinterpret_cast<const u8*>(&handle), 4)) {
            m_engine.Shutdown(index, gen);
            continue;
        }
        if (SWakeup* w = m_newOwnerWake.load(std::memory_order_acquire)) w->Notify();
    }
}

u32 SServer::TakeHandle(i32 index) {
    // The slot was free, so its previous owner has shut it down: that handle is done with.
    u32& last = m_slotHandle[index];
    if (last != kNoHandle) {
        m_freeHandles[(m_freeHead + m_freeCount) % m_handleCount] = last;
        ++m_freeCount;
    }
    // At most one handle per slot is out of the FIFO, and there are more handles than slots.
    u32 handle = m_freeHandles[m_freeHead];
    m_freeHead = (m_freeHead + 1) % m_handleCount;
    --m_freeCount;
    last = handle;
    return handle;
}

IConnection* SServer::GetNewConnection() {
    SWakeup* w = SGetThreadWakeup();
    if (m_newOwnerWake.load(std::memory_order_relaxed) != w) m_newOwnerWake.store(w, std::memory_order_release);
    u32 len = 0;
    const u8* p = m_newRing.RecvPak(len);
    if (!p || len != 4 || !m_handles) return nullptr;
    u32 handle;
    std::memcpy(&handle, p, 4);
    if (handle >= m_handleCount) return nullptr;
    return &m_handles[handle];
}

IServer* SCreateServer() { return new (std::nothrow) SServer; }
