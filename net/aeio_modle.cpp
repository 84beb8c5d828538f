#include "net/aeio_modle.h"

#include "net/sock.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

// EPOLLRDHUP tells a read that drained the kernel whether the peer's end of stream came with the same edge.
constexpr u32 kEpollEvents = EPOLLIN | EPOLLPRI | EPOLLOUT | EPOLLERR | EPOLLHUP | EPOLLRDHUP | EPOLLET;
constexpr i32 kMaxWaitEvents = 256;
// The epoll data of the wake-up descriptor; no slot has this index.
constexpr u32 kWakeToken = 0xFFFFFFFFu;
// How long after the last work one input-output thread keeps polling epoll without blocking. It bridges a
// core's pass (its yield alone takes tens of microseconds), so that an owner's reply and the peer's next
// packet find a thread awake instead of paying for a wake-up each.
constexpr u64 kSpinNs = 300 * 1000;
// Only a pass that took a full batch of sockets starts or prolongs the polling: under play every pass works a
// few sockets, and a poller kept going by them burned most of a core that blocking waits leave free (their
// round trips were no slower). A lone connection is served by blocking waits too, since a poller on a shared
// machine loses its processor and answers later than a thread the kernel wakes.
constexpr i32 kSpinSockets = kMaxWaitEvents;
// A blocked input-output thread is woken by its sockets and by owners; the time-out only bounds a lost wake-up.
constexpr i32 kIdleWaitMs = 50;
// A poller whose last pass is older than this is taken for descheduled: owners wake a blocked thread.
constexpr u64 kBeatNs = 50 * 1000;
// A ring's pages go back to the system each time this much went through it and it is found empty: a
// connection's rings then hold about this much memory however large they are, and however far their
// positions travelled. Not more often, and at most once a second: each give-back is a system call on the
// sending world's thread that costs the process's other threads a flush of their address caches, and a busy
// ring would fault every page in again at each pass. A playing player's send ring takes about 3.5 KB a
// second, so this is one give-back in nine seconds.
constexpr u32 kRingGiveBackBytes = 32 * 1024;
constexpr u32 kRingGiveBackGapMs = 1000;
// Its address tells the threads apart.
thread_local const u8 t_token = 0;

u64 NowNs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Statistics are approximate by design: a lost increment between two threads is acceptable, a locked
// instruction per call is not.
template <class T>
void Bump(std::atomic<T>& counter, T by) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

// Sizes whose whole pages do not fit 32 bits are refused (0), so the block is never smaller than the ring.
u32 RoundToPage(u32 size) {
    u64 pages = (static_cast<u64>(size) + 4095) / 4096 * 4096;
    return pages > 0xFFFFFFFFu ? 0 : static_cast<u32>(pages);
}

// A ring's size is usable when it leaves room for the ring's own checks (above 2 x maxPacket + 4).
bool RingSizeFits(u32 size, u32 maxPacket) { return maxPacket != 0 && static_cast<u64>(size) > 2ULL * maxPacket + 4; }

// One system call's view of a ring: the span at p and, when it reaches the ring's end, the part that wraps to
// the ring's start, up to whole() bytes in all (asked only then).
struct SRingSpan {
    iovec iov[2];
    msghdr msg;
    u32 first;
    u32 total;

    template <class Whole>
    SRingSpan(u8* p, u32 len, u8* start, const u8* ringEnd, Whole&& whole) : first(len), total(len) {
        iov[0] = {p, len};
        iov[1] = {start, 0};
        if (p + len == ringEnd) {
            const u32 all = whole();
            if (all > len) {
                iov[1].iov_len = all - len;
                total = all;
            }
        }
        std::memset(&msg, 0, sizeof(msg));
        msg.msg_iov = iov;
        msg.msg_iovlen = total > len ? 2 : 1;
    }
    SRingSpan(const SRingSpan&) = delete;
    SRingSpan& operator=(const SRingSpan&) = delete;

    // Moves the ring on by the bytes the call moved, the span before the end first.
    template <class End>
    void Advance(u32 moved, End&& end) const {
        end(moved < first ? moved : first);
        if (moved > first) end(moved - first);
    }
};

enum SNoBytes { kIoRetry, kIoWait, kIoClosed };

// What a call that moved no bytes means: interrupted, the kernel has nothing or no room until its next edge,
// or the socket is finished (end of stream, reset, error).
SNoBytes NoBytes(ssize_t n) {
    if (n < 0 && errno == EINTR) return kIoRetry;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kIoWait;
    return kIoClosed;
}

}  // namespace

SAEIOModle::~SAEIOModle() { Close(); }

i32 SAEIOModle::Create(u32 slots, u32 sendSize, u32 recvSize, u32 maxPacket) {
    Close();
    if (slots == 0 || slots > 0x7fffffffu || !m_events.Create(static_cast<i32>(slots), 0) ||
        !m_free.Create(static_cast<i32>(slots), 1)) {
        Close();
        return 0;
    }
    m_slots = new (std::nothrow) SSocket[slots];
    if (!m_slots) {
        Close();
        return 0;
    }
    m_slotCount = slots;  // Close walks the table, so it must know its size from here on
    m_epoll = epoll_create(static_cast<int>(slots / 2));
    if (m_epoll < 0) {
        m_epoll = -1;
        Close();
        return 0;
    }
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event wake;
    std::memset(&wake, 0, sizeof(wake));
    wake.events = EPOLLIN;  // level-triggered: stays reported until a thread reads it
    wake.data.u32 = kWakeToken;
    if (m_wakeFd < 0 || epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &wake) != 0) {
        Close();
        return 0;
    }
    // Every slot's rings are reserved in one mapping that is only touched when a slot is first used, so a
    // large connection count costs address space, not resident memory, until players arrive.
    const u32 sendMem = RoundToPage(sendSize), recvMem = RoundToPage(recvSize);
    const u64 perSlot = static_cast<u64>(sendMem) + recvMem;
    if (!RingSizeFits(sendSize, maxPacket) || !RingSizeFits(recvSize, maxPacket) || sendMem == 0 || recvMem == 0 ||
        perSlot * slots / slots != perSlot) {
        Close();
        return 0;
    }
    void* mem = mmap(nullptr, perSlot * slots, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1, 0);
    if (mem == MAP_FAILED) {
        Close();
        return 0;
    }
    m_ringMem = static_cast<u8*>(mem);
    m_ringMemSize = perSlot * slots;
    // Small pages: a ring gives back the pages it no longer uses, which a huge page would keep whole (and the
    // kernel would fill again when it merges pages into huge ones).
    (void)madvise(mem, m_ringMemSize, MADV_NOHUGEPAGE);
    m_sendSize = sendSize;
    m_recvSize = recvSize;
    for (u32 i = 0; i < slots; ++i) {
        SSocket& s = m_slots[i];
        s.index = static_cast<i32>(i);
        s.sendMem = m_ringMem + perSlot * i;
        s.sendMemSize = sendMem;
        s.recvMem = s.sendMem + sendMem;
        s.recvMemSize = recvMem;
    }
    m_maxPacket = maxPacket;
    return 1;
}

void SAEIOModle::Close() {
    if (m_slots) {
        for (u32 i = 0; i < m_slotCount; ++i) {
            SSocket& s = m_slots[i];
            CloseSocket(s);
            s.sendRing.Clear();
            s.recvRing.Clear();
        }
        delete[] m_slots;
        m_slots = nullptr;
    }
    if (m_ringMem) munmap(m_ringMem, m_ringMemSize);
    m_ringMem = nullptr;
    m_ringMemSize = 0;
    if (m_epoll >= 0) close(m_epoll);
    m_epoll = -1;
    if (m_wakeFd >= 0) close(m_wakeFd);
    m_wakeFd = -1;
    m_wakePending.store(0);
    m_stopping.store(0);
    m_spinner.store(0);
    m_lastWorkNs.store(0);
    m_spinBeatNs.store(0);
    m_events.Clear();
    m_free.Clear();
    m_slotCount = 0;
    m_maxPacket = 0;
}

SSocket* SAEIOModle::Slot(i32 index) const {
    if (index < 0 || static_cast<u32>(index) >= m_slotCount) return nullptr;
    return &m_slots[index];
}

i32 SAEIOModle::Attach(i32 sock) {
    if (sock < 0 || !m_slots || !SSockNoDelay(sock) || !SSockNoBlocking(sock)) return -1;
    i32 index = m_free.Pop();
    SSocket* s = Slot(index);
    if (!s) return -1;
    // A free slot is seen by no other thread, so its rings are made here on first use.
    if (!s->ringsReady) {
        s->sendRing.Init(s->sendMem, m_sendSize, m_maxPacket);
        s->recvRing.Init(s->recvMem, m_recvSize, m_maxPacket);
        s->sendRing.SetPageGiveBack(kRingGiveBackBytes, kRingGiveBackGapMs);
        s->recvRing.SetPageGiveBack(kRingGiveBackBytes, kRingGiveBackGapMs);
        s->ringsReady = 1;
    }
    s->fd.store(sock);
    s->attached.store(1);
    epoll_event ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.events = kEpollEvents;
    ev.data.u32 = static_cast<u32>(index);
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, sock, &ev) != 0) {
        s->fd.store(-1);
        s->attached.store(0);
        m_free.Push(index);
        return -1;
    }
    // A fresh slot is receive-armed: the registration reports the socket's current readiness, which
    // starts the first read, so this posts nothing.
    PostEvent(*s, kRecv, 0);
    return index;
}

u32 SAEIOModle::Generation(i32 index) const {
    SSocket* s = Slot(index);
    return s ? s->generation.load() : 0;
}

i32 SAEIOModle::PostEvent(SSocket& s, EvKind kind, i32 forced) {
    if (!forced && (kind == kRecv ? s.recvArmed.load() : s.sendArmed.load())) return 1;
    if (s.fd.load() == -1) return 1;
    i32 r = 1;
    i32 queued = s.pending.fetch_add(1) == 0;
    if (queued) r = m_events.Push(s.index);
    (kind == kRecv ? s.recvEvents : s.sendEvents).fetch_add(1);
    // Input-output threads that post are about to work the queue themselves. The wake-up comes after the
    // event's own count, since the thread that pops the slot spins until that count shows.
    if (queued && !forced) Wake();
    return r;
}

void SAEIOModle::OwnerSent(SSocket& s) {
    // Pairs with the fences in TodoSend and WorkSlot: either the writer sees these bytes, or we see it
    // disarmed with no write due and post.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A write already due takes these bytes along: one write per wake-up for all an owner's pass queued.
    if (s.sendEvents.load() > 0) return;
    PostEvent(s, kSend, 0);
}

void SAEIOModle::OwnerReceived(SSocket& s, u32 handedOut) {
    // A receive releases what the previous one handed out; a call that consumed nothing before and now
    // made no room leaves reading as it was, and polling an idle connection stays free of fences.
    u32 madeRoom = s.handedOut.load(std::memory_order_relaxed) | handedOut;
    s.handedOut.store(handedOut, std::memory_order_relaxed);
    if (!madeRoom) return;
    // Pairs with the fences in TodoRecv and WorkSlot: either the reader sees the room, or we see it
    // disarmed with no read due and post.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (s.recvEvents.load() > 0) return;
    PostEvent(s, kRecv, 0);
}

void SAEIOModle::WakeAll() {
    m_stopping.store(1);
    if (m_wakeFd >= 0) {
        u64 one = 1;
        (void)!write(m_wakeFd, &one, sizeof(one));
    }
}

void SAEIOModle::Wake() {
    // An awake thread works the queue before it may block (see WaitKernel), so it needs no wake-up, unless
    // it is the poller and has not made a pass lately: on a busy machine it may have lost its processor.
    if (m_awake.load() != 0 && NowNs() - m_spinBeatNs.load(std::memory_order_relaxed) < kBeatNs) return;
    if (m_wakePending.exchange(1) == 0) {
        u64 one = 1;
        if (write(m_wakeFd, &one, sizeof(one)) < 0) m_wakePending.store(0);
    }
}

i32 SAEIOModle::NothingToTake(const SSocket& s, u32 need) {
    // With the previous hand-out already released, the ring's released position is the next byte to read,
    // so fewer than need bytes past it means the call would return nothing and make no room. Only atomic
    // fields are read, so this is safe against a slot being reset meanwhile (the answer is null then too).
    return !s.handedOut.load(std::memory_order_relaxed) && !s.recvRing.CanSuck(need);
}

i32 SAEIOModle::EnterOwner(SSocket& s, u32 gen) const {
    s.ownerOps.fetch_add(1);
    if (s.shut.load() != 0 || s.generation.load() != gen) {
        s.ownerOps.fetch_sub(1);
        return 0;
    }
    return 1;
}

i32 SAEIOModle::Shutdown(i32 index, u32 gen) {
    SSocket* s = Slot(index);
    if (!s) return 0;
    if (!EnterOwner(*s, gen)) return 1;  // already closing, or an older attachment's handle
    if (s->attached.load()) {
        i32 expected = 0;
        if (s->shut.compare_exchange_strong(expected, 1) && s->attached.load()) {
            if (s->pending.fetch_add(1) == 0) {
                m_events.Push(s->index);
                Wake();
            }
        }
    }
    LeaveOwner(*s);
    return 1;
}

i32 SAEIOModle::IsConnected(i32 index, u32 gen) const {
    SSocket* s = Slot(index);
    if (!s || s->generation.load() != gen) return 0;
    return s->fd.load() != -1 && !s->broken.load() ? 1 : 0;
}

template <class Put>
i32 SAEIOModle::OwnerPut(i32 index, u32 gen, Put&& put) {
    SSocket* s = Slot(index);
    if (!s) return 0;
    Bump(s->sendCalls, 1u);
    if (!EnterOwner(*s, gen)) return 0;
    i32 r = 0;
    if (s->fd.load() != -1 && !s->broken.load()) {
        r = put(s->sendRing) ? 1 : 0;
        if (r) OwnerSent(*s);
    }
    LeaveOwner(*s);
    return r;
}

i32 SAEIOModle::Send(i32 index, u32 gen, const u8* bytes, u32 length) {
    return OwnerPut(index, gen, [&](SRingBuffer& ring) { return ring.Send(bytes, length); });
}

i32 SAEIOModle::SendPak(i32 index, u32 gen, const u8* body, u32 length) {
    return OwnerPut(index, gen, [&](SRingBuffer& ring) { return ring.SendPak(body, length); });
}

const u8* SAEIOModle::Recv(i32 index, u32 gen, u32 length) {
    SSocket* s = Slot(index);
    if (!s) return nullptr;
    Bump(s->recvCalls, 1u);
    NoteOwner(*s);
    if (NothingToTake(*s, length)) return nullptr;
    if (!EnterOwner(*s, gen)) return nullptr;
    const u8* p = nullptr;
    if (s->fd.load() != -1 && !s->broken.load()) {
        p = s->recvRing.Recv(length);
        OwnerReceived(*s, p ? 1 : 0);
    }
    LeaveOwner(*s);
    return p;
}

const u8* SAEIOModle::RecvPak(i32 index, u32 gen, u32& length) {
    length = 0;
    SSocket* s = Slot(index);
    if (!s) return nullptr;
    Bump(s->recvCalls, 1u);
    NoteOwner(*s);
    if (s->recvRing.GetPendingLength() == 0 && NothingToTake(*s, 4)) return nullptr;
    if (!EnterOwner(*s, gen)) return nullptr;
    const u8* body = nullptr;
    if (s->fd.load() != -1 && !s->broken.load()) {
        u32 oversize = 0;
        u32 consumed = 0;
        body = RecvFramed(s->recvRing, length, oversize, consumed, s->fd.load());
        if (oversize) s->broken.store(1);
        OwnerReceived(*s, consumed);
    }
    LeaveOwner(*s);
    return body;
}

const u8* SAEIOModle::RecvFramed(SRingBuffer& ring, u32& length, u32& oversize, u32& consumed, i32 fd) {
    for (;;) {
        u32 pendingBefore = ring.GetPendingLength();
        const u8* body = ring.RecvPak(length);
        if (body || ring.GetPendingLength() != pendingBefore) consumed = 1;  // a body, or a length read
        if (body) return body;
        if (ring.IsBroken()) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "peer announced a packet of %u bytes, above the maximum of %u; connection marked broken",
                          ring.GetPendingLength(), ring.GetMaxPacket());
            SNetErrorLine(fd, line);
            oversize = 1;
            return nullptr;
        }
        // Null with no length pending and whole headers left means an empty packet was consumed: go on.
        if (ring.GetPendingLength() != 0 || ring.GetDataSize() < 4) return nullptr;
        consumed = 1;
    }
}

void SAEIOModle::CloseSocket(SSocket& s) {
    i32 fd = s.fd.load();
    if (fd == -1) return;
    if (m_epoll >= 0) epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    // Nobody may act on the number once the kernel can hand it out again.
    s.fd.store(-1);
    close(fd);
    WakeOwner(s);
}

void SAEIOModle::ResetSlot(SSocket& s) {
    // The owner gave the slot up; a call that slipped in before the shut flag was seen is finishing now.
    while (s.ownerOps.load() != 0) std::this_thread::yield();
    s.sendRing.Reinit();
    s.recvRing.Reinit();
    s.broken.store(0);
    s.handedOut.store(0, std::memory_order_relaxed);
    s.ownerWake.store(nullptr, std::memory_order_relaxed);
    s.peerEnding.store(0);
    s.sendArmed.store(0);
    s.recvArmed.store(1);
    // The generation moves before the shut flag clears, so a late call that finds the flag clear also
    // finds its generation stale.
    s.generation.fetch_add(1);
    s.attached.store(0);
    s.shut.store(0);
}

void SAEIOModle::TodoSend(SSocket& s) {
    const u8* ringEnd = s.sendMem + s.sendRing.GetCapacity();
    for (;;) {
        u32 len = 0;
        u8* p = s.sendRing.PreSuckData(len);
        if (!p) {
            s.sendArmed.store(0);
            // Pairs with the fence in OwnerSent, so that a packet put in just now is not left behind.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            p = s.sendRing.PreSuckData(len);
            if (!p) return;
        }
        // Data that wraps at the ring's end goes out in the same call as the part before the end.
        const SRingSpan span(p, len, s.sendMem, ringEnd, [&] { return s.sendRing.GetDataSize(); });
        ssize_t n = sendmsg(s.fd.load(), &span.msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            u32 sent = static_cast<u32>(n);
            Bump(s.bytesSent, static_cast<u64>(sent));
            span.Advance(sent, [&](u32 k) { s.sendRing.EndSuckData(k); });
            // A short write means the kernel's buffer is full; its writable edge resumes the rest.
            if (sent < span.total) {
                s.sendArmed.store(1);
                return;
            }
            continue;
        }
        const SNoBytes why = NoBytes(n);
        if (why == kIoRetry) continue;
        if (why == kIoWait) {
            s.sendArmed.store(1);
            return;
        }
        CloseSocket(s);
        return;
    }
}

void SAEIOModle::TodoRecv(SSocket& s) {
    const u8* ringEnd = s.recvMem + s.recvRing.GetCapacity();
    // Whatever way the reading ends, an owner that got bytes hears of them.
    struct Poke {
        SSocket& s;
        u32 got = 0;
        ~Poke() {
            if (got) WakeOwner(s);
        }
    } poke{s};
    for (;;) {
        u32 len = 0;
        u8* p = s.recvRing.PreFillEmpty(len);
        if (!p) {
            s.recvArmed.store(0);
            // Pairs with the fence in OwnerReceived, so that room made just now is not left unused.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            p = s.recvRing.PreFillEmpty(len);
            if (!p) return;
        }
        // As much as the ring can take: free space that wraps at the ring's end is filled in the same call.
        SRingSpan span(p, len, s.recvMem, ringEnd, [&] { return s.recvRing.GetEmptySize(); });
        ssize_t n = recvmsg(s.fd.load(), &span.msg, MSG_DONTWAIT);
        if (n > 0) {
            u32 got = static_cast<u32>(n);
            poke.got = 1;
            Bump(s.bytesRecv, static_cast<u64>(got));
            span.Advance(got, [&](u32 k) { s.recvRing.EndFillEmpty(k); });
            // A short read drained the kernel, and the next arrival raises a new edge; only an end of
            // stream, hang-up or error already reported must still be read to the end.
            if (got < span.total && !s.peerEnding.load()) {
                s.recvArmed.store(1);
                return;
            }
            continue;
        }
        const SNoBytes why = NoBytes(n);
        if (why == kIoRetry) continue;
        if (why == kIoWait) {
            s.recvArmed.store(1);
            return;
        }
        CloseSocket(s);  // the peer closed, reset or failed
        return;
    }
}

void SAEIOModle::WorkSlot(SSocket& s) {
    bool reclaimed = false;
    for (;;) {
        i32 units = 0;
        i32 asked = 1;
        if (!reclaimed && s.shut.compare_exchange_strong(asked, 2)) {
            CloseSocket(s);
            ResetSlot(s);
            reclaimed = true;
            units += 1;  // the close request's own count
        }
        i32 n = s.sendEvents.exchange(0);
        if (n > 0) {
            // Pairs with the fence in OwnerSent: an owner that saw this event still due left its bytes to us.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (s.fd.load() != -1) TodoSend(s);
            units += n;
        }
        i32 m = s.recvEvents.exchange(0);
        if (m > 0) {
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (s.fd.load() != -1) TodoRecv(s);
            units += m;
        }
        // A poster raises the pending count before its own count; wait for the latter by looping.
        if (units > 0) {
            if (s.pending.fetch_sub(units) == units) break;
        } else {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
    if (reclaimed) m_free.Push(s.index);
}

i32 SAEIOModle::WaitKernel(void* events, i32 want) {
    epoll_event* evs = static_cast<epoll_event*>(events);
    const u64 me = static_cast<u64>(reinterpret_cast<uintptr_t>(&t_token));
    u64 spinner = m_spinner.load(std::memory_order_relaxed);
    bool recent = NowNs() - m_lastWorkNs.load(std::memory_order_relaxed) < kSpinNs;
    // One thread at a time polls while traffic flows; the others block, and the kernel wakes them for
    // notifications the poller has not taken yet.
    if (recent && (spinner == me || (spinner == 0 && m_spinner.compare_exchange_strong(spinner, me)))) {
        u64 now = NowNs();
        if (now - m_spinBeatNs.load(std::memory_order_relaxed) > kBeatNs / 4)
            m_spinBeatNs.store(now, std::memory_order_relaxed);
        return epoll_wait(m_epoll, evs, want, 0);
    }
    if (spinner == me) m_spinner.store(0);
    // Block only with nothing queued. Pairs with Wake: an owner who queues meanwhile either is seen here
    // or sees no thread awake and wakes one.
    m_awake.fetch_sub(1);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    i32 got = epoll_wait(m_epoll, evs, want, m_events.GetFreeCount() > 0 || m_stopping.load() ? 0 : kIdleWaitMs);
    m_awake.fetch_add(1);
    return got;
}

i32 SAEIOModle::AsyncProcess(i32 max) {
    if (!m_slots || max <= 0) return 0;
    m_awake.fetch_add(1);
    epoll_event evs[kMaxWaitEvents];
    i32 want = max < kMaxWaitEvents ? max : kMaxWaitEvents;
    i32 got = WaitKernel(evs, want);
    for (i32 i = 0; i < got; ++i) {
        if (evs[i].data.u32 == kWakeToken) {
            // While stopping the descriptor stays readable, so that every thread wakes.
            u64 count;
            if (!m_stopping.load() && read(m_wakeFd, &count, sizeof(count)) == sizeof(count))
                m_wakePending.store(0);
            continue;
        }
        SSocket* s = Slot(static_cast<i32>(evs[i].data.u32));
        if (!s) continue;
        u32 e = evs[i].events;
        if (e & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) s->peerEnding.store(1);
        // A hang-up or error closes nothing by itself; the read it triggers finds the end or the error.
        if (s->fd.load() != -1 && (e & (EPOLLIN | EPOLLPRI | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
            PostEvent(*s, kRecv, 1);
        if (s->fd.load() != -1 && (e & EPOLLOUT)) PostEvent(*s, kSend, 1);
        if (s->fd.load() != -1 && (e & (EPOLLHUP | EPOLLERR))) Bump(s->hangups, 1u);
    }
    // The queue is a stack: popped one by one, the slots pushed last are served first, and while the threads
    // cannot keep up (a crowded server) a slot near the bottom waits until players are dropped as silent. So a
    // pass takes the whole stack at once and serves it oldest first; what became ready meanwhile waits for the
    // next pass, at most one batch.
    thread_local std::vector<i32> t_batch;
    if (t_batch.size() < m_slotCount) t_batch.resize(m_slotCount);
    i32 finished = 0;
    while (finished < max) {
        const i32 n = m_events.PopMany(t_batch.data(), static_cast<i32>(m_slotCount));
        if (n <= 0) break;
        for (i32 k = n - 1; k >= 0; --k) {
            SSocket* s = Slot(t_batch[static_cast<size_t>(k)]);
            if (!s) continue;
            WorkSlot(*s);
            ++finished;
        }
    }
    // A full batch is what one pop at a time would have taken at most: a whole queue of a busy moment is no
    // reason to start polling.
    if (std::min(finished, max) >= kSpinSockets) {
        // Refreshed coarsely, so that busy threads do not fight over the line on every pass.
        u64 now = NowNs();
        if (now - m_lastWorkNs.load(std::memory_order_relaxed) > kSpinNs / 16)
            m_lastWorkNs.store(now, std::memory_order_relaxed);
    }
    m_awake.fetch_sub(1);
    return finished;
}

void SAEIOModle::GetStatInfo(u32& sendCalls, u32& recvCalls, u64& bytesSent, u64& bytesRecv, u32& hangups) const {
    sendCalls = recvCalls = hangups = 0;
    bytesSent = bytesRecv = 0;
    for (u32 i = 0; i < m_slotCount; ++i) {
        const SSocket& s = m_slots[i];
        sendCalls += s.sendCalls.load(std::memory_order_relaxed);
        recvCalls += s.recvCalls.load(std::memory_order_relaxed);
        bytesSent += s.bytesSent.load(std::memory_order_relaxed);
        bytesRecv += s.bytesRecv.load(std::memory_order_relaxed);
        hangups += s.hangups.load(std::memory_order_relaxed);
    }
}
