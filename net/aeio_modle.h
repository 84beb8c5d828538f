// The server side's socket engine: a fixed table of socket slots, each with a send ring and a receive ring,
// driven by one edge-triggered epoll instance and any number of input-output threads.
//
// The owner of a connection (one core thread at a time) only touches the rings: it puts whole packets into
// the send ring and takes whole packets out of the receive ring. The input-output threads move the bytes
// between the rings and the kernel. A slot is handed to at most one input-output thread at a time by its
// pending-event count: the slot's index is queued only when the count goes from 0 to 1, and the thread that
// pops it keeps working until the count is back at 0.
//
// Each attachment of a slot has a generation. The owner's operations carry the generation they were handed
// and are refused once the slot has been freed, so a late call of a previous owner never reaches the next
// connection on that slot.
#pragma once
#include "platform/base.h"
#include "platform/multilock.h"
#include "platform/ringbuffer.h"
#include "platform/wakeup.h"

#include <atomic>

// One slot of the engine. Owned by SAEIOModle; nothing outside the engine reads it. Fields are grouped by
// who writes them, each group on cache lines of its own, so that an owner polling its connections and the
// input-output threads moving bytes do not take each other's lines away on every call.
struct SSocket {
    i32 index = 0;                          // own position in the table, fixed for the slot's life
    std::atomic<u32> attached{0};           // 1 while a socket is registered here

    // Posters and the working input-output thread.
    alignas(64) std::atomic<u32> sendArmed{0};  // 1: last write stopped on a full kernel buffer; its edge resumes it
    std::atomic<u32> recvArmed{1};          // 1: last read drained the kernel; the next readable edge resumes it
    std::atomic<i32> pending{0};            // events posted and not yet consumed
    std::atomic<i32> shut{0};               // 0 open, 1 close asked, 2 close taken by an input-output thread
    std::atomic<i32> sendEvents{0};
    std::atomic<i32> recvEvents{0};
    std::atomic<u32> peerEnding{0};         // the kernel reported the peer's end of stream, a hang-up or an error
    std::atomic<u64> bytesSent{0};          // statistics, bumped by the one thread working the slot
    std::atomic<u64> bytesRecv{0};
    std::atomic<u32> hangups{0};

    SRingBuffer sendRing;
    u8* sendMem = nullptr;
    u32 sendMemSize = 0;
    SRingBuffer recvRing;
    u8* recvMem = nullptr;
    u32 recvMemSize = 0;
    u32 ringsReady = 0;                     // the rings are made when the slot is first used

    // Read on every call, written only when the socket is attached, closed or the slot reset.
    alignas(64) std::atomic<i32> fd{-1};    // -1 when the slot holds no open socket
    std::atomic<u32> generation{0};         // grows each time the slot is freed
    std::atomic<u32> broken{0};             // 1 once the peer announced a packet above the maximum

    // The owner's side.
    alignas(64) std::atomic<i32> ownerOps{0};  // owner calls in progress; a slot is only reset when none is
    std::atomic<u32> handedOut{0};          // the last receive handed out bytes, so the next one makes room
    std::atomic<SWakeup*> ownerWake{nullptr};  // the wake-up of the last receiving owner's loop, poked by reads
    std::atomic<u32> sendCalls{0};          // statistics
    std::atomic<u32> recvCalls{0};
};

class SAEIOModle {
public:
    SAEIOModle() = default;
    ~SAEIOModle();
    SAEIOModle(const SAEIOModle&) = delete;
    SAEIOModle& operator=(const SAEIOModle&) = delete;

    // Builds the engine: slots (at least 2), ring sizes and the largest packet (length field included).
    // 1 on success; 0 leaves the engine closed. Only while no other thread uses the engine.
    i32 Create(u32 slots, u32 sendSize, u32 recvSize, u32 maxPacket);
    // Closes every socket and frees all memory. Only while no input-output thread runs.
    void Close();

    // Takes over an accepted socket: the slot index, or -1 (no free slot, options or registration failed;
    // the caller still owns and closes the socket then). Any thread.
    i32 Attach(i32 sock);
    // The generation of the slot's current attachment; 0 for a bad index. Valid from Attach until Shutdown.
    u32 Generation(i32 index) const;

    // The owner's operations, with the generation the slot was handed out with. A bad index or a stale
    // generation makes every one fail (0, null, or a zero length). One owner thread at a time per slot.
    //
    // Asks for the slot to be closed and freed: 1 when taken or not needed (slot not attached, already shut,
    // stale generation), 0 for a bad index. Data still in the send ring is dropped.
    i32 Shutdown(i32 index, u32 gen);
    // 1 while the slot holds an open socket whose peer has not broken the framing.
    i32 IsConnected(i32 index, u32 gen) const;
    // All or nothing: 1 when every byte went into the send ring.
    i32 Send(i32 index, u32 gen, const u8* bytes, u32 length);
    // 1 when the packet (u32 length in host order, then the body) went into the send ring; the body may
    // be at most the maximum packet less 4.
    i32 SendPak(i32 index, u32 gen, const u8* body, u32 length);
    // Exactly length received bytes, or null when fewer are there.
    const u8* Recv(i32 index, u32 gen, u32 length);
    // The next whole packet body (up to the maximum packet size) and its length, or null with length 0.
    // Zero-length packets are skipped. A peer announcing a longer body marks the slot broken: IsConnected
    // turns 0 and the owner is expected to shut it down.
    // A pointer from Recv or RecvPak stays valid until the owner's next Recv or RecvPak on the slot.
    const u8* RecvPak(i32 index, u32 gen, u32& length);

    // One pass of an input-output thread: takes kernel notifications (without blocking for the one thread
    // that polls while traffic flows, else sleeping in epoll until a socket or an owner has work, at most
    // 50 ms), then works through the queued sockets, oldest first, a whole queue at a time until at least max
    // were done or none is left. Returns the number of sockets whose events it finished. Any thread. An owner
    // that receives on a thread with a wake-up (SGetThreadWakeup) is poked whenever bytes arrive for it or its
    // socket closes.
    i32 AsyncProcess(i32 max);
    // Wakes every input-output thread from epoll for good, so that they see their stop flag; the engine
    // takes no more work after it. Any thread.
    void WakeAll();

    u32 SlotCount() const { return m_slotCount; }
    u32 MaxPacket() const { return m_maxPacket; }
    // Slots waiting to be handed out (exact only while no attach or free is in progress).
    u32 FreeSlotCount() const { return static_cast<u32>(m_free.GetFreeCount()); }

    // The packet reader shared by every connection kind: the next whole packet body from a receive ring,
    // skipping empty packets. A declared length above the ring's maximum never completes: the result is null
    // and oversize is set to 1 (with a log line naming the peer of socket fd, when it is not -1). consumed is
    // set to 1 when the call took bytes out of the ring (released at the next receive). The ring's consumer
    // only.
    static const u8* RecvFramed(SRingBuffer& ring, u32& length, u32& oversize, u32& consumed, i32 fd = -1);
    static const u8* RecvFramed(SRingBuffer& ring, u32& length, u32& oversize, i32 fd = -1) {
        u32 consumed = 0;
        return RecvFramed(ring, length, oversize, consumed, fd);
    }
    // Statistics summed over the slots (a walk of the table; approximate while traffic flows).
    void GetStatInfo(u32& sendCalls, u32& recvCalls, u64& bytesSent, u64& bytesRecv, u32& hangups) const;

private:
    enum EvKind { kRecv, kSend };
    SSocket* Slot(i32 index) const;
    i32 PostEvent(SSocket& s, EvKind kind, i32 forced);
    // An owner's write into the send ring (put returns whether the bytes went in), counted and posted.
    template <class Put>
    i32 OwnerPut(i32 index, u32 gen, Put&& put);
    // After the owner put bytes into the send ring: posts a send event unless a write is already due.
    void OwnerSent(SSocket& s);
    // At the end of an owner's receive: records whether bytes were handed out and, when this call made
    // room by releasing the previous hand-out, posts a receive event unless reading is already due.
    void OwnerReceived(SSocket& s, u32 handedOut);
    // Wakes one sleeping input-output thread for work an owner queued, when none is awake.
    void Wake();
    // Pokes the owner's loop, if it sleeps on a wake-up, after bytes arrived or the socket closed.
    static void WakeOwner(SSocket& s) {
        if (SWakeup* w = s.ownerWake.load(std::memory_order_acquire)) w->Notify();
    }
    // Records the calling owner thread's wake-up on the slot.
    static void NoteOwner(SSocket& s) {
        SWakeup* w = SGetThreadWakeup();
        if (s.ownerWake.load(std::memory_order_relaxed) != w) s.ownerWake.store(w, std::memory_order_release);
    }
    void CloseSocket(SSocket& s);
    void ResetSlot(SSocket& s);
    void TodoSend(SSocket& s);
    void TodoRecv(SSocket& s);
    void WorkSlot(SSocket& s);
    // 1 when a receive of need bytes would find nothing and release nothing: polling an idle connection
    // then costs a few loads and no locked instruction.
    static i32 NothingToTake(const SSocket& s, u32 need);
    // Enters an owner call; 0 (and nothing to leave) when the slot is closing, closed or gen is stale.
    i32 EnterOwner(SSocket& s, u32 gen) const;
    static void LeaveOwner(SSocket& s) { s.ownerOps.fetch_sub(1); }

    // The epoll wait of one pass: without blocking while this thread is the one that spins, else blocking
    // up to 1 ms. Returns what epoll_wait returned.
    i32 WaitKernel(void* events, i32 want);

    i32 m_epoll = -1;
    // Owners' work must not wait out an input-output thread's epoll time-out: an eventfd in the epoll set
    // wakes one, written only when no input-output thread is awake and no wake-up is already under way.
    i32 m_wakeFd = -1;
    SFreeLock m_events;
    SSocket* m_slots = nullptr;
    SFreeLock m_free;
    u32 m_slotCount = 0;
    u32 m_maxPacket = 0;
    u8* m_ringMem = nullptr;                   // every slot's two ring blocks, reserved at Create
    u64 m_ringMemSize = 0;
    u32 m_sendSize = 0;
    u32 m_recvSize = 0;
    // Shared by the input-output threads, on a line of their own.
    alignas(64) std::atomic<i32> m_awake{0};   // threads inside a pass and not blocked in epoll
    std::atomic<u32> m_wakePending{0};
    std::atomic<u32> m_stopping{0};
    std::atomic<u64> m_spinner{0};             // token of the one thread that polls without blocking, or 0
    std::atomic<u64> m_lastWorkNs{0};          // when a pass last found work (steady clock)
    std::atomic<u64> m_spinBeatNs{0};          // when the polling thread last started a pass
};
