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

#include <atomic>

// One slot of the engine. Owned by SAEIOModle; nothing outside the engine reads it.
struct SSocket {
    i32 index = 0;                          // own position in the table, fixed for the slot's life
    std::atomic<u32> attached{0};           // 1 while a socket is registered here
    std::atomic<u32> sendArmed{0};          // 1: last write hit EAGAIN, the kernel's writable edge resumes it
    std::atomic<u32> recvArmed{1};          // 1: last read hit EAGAIN, the kernel's readable edge resumes it
    std::atomic<i32> pending{0};            // events posted and not yet consumed
    std::atomic<i32> shut{0};               // 0 open, 1 close asked, 2 close taken by an input-output thread
    std::atomic<i32> sendEvents{0};
    std::atomic<i32> recvEvents{0};
    SRingBuffer sendRing;
    u8* sendMem = nullptr;
    u32 sendMemSize = 0;
    SRingBuffer recvRing;
    u8* recvMem = nullptr;
    u32 recvMemSize = 0;
    std::atomic<i32> fd{-1};                // -1 when the slot holds no open socket
    std::atomic<u32> generation{0};         // grows each time the slot is freed
    std::atomic<i32> ownerOps{0};           // owner calls in progress; a slot is only reset when none is
    std::atomic<u32> broken{0};             // 1 once the peer announced a packet above the maximum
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

    // One pass of an input-output thread: waits at most 1 ms for kernel notifications, then works through
    // up to max queued sockets. Returns the number of sockets whose events it finished. Any thread.
    i32 AsyncProcess(i32 max);

    u32 SlotCount() const { return m_slotCount; }
    u32 MaxPacket() const { return m_maxPacket; }
    // Slots waiting to be handed out (exact only while no attach or free is in progress).
    u32 FreeSlotCount() const { return static_cast<u32>(m_free.GetFreeCount()); }

    // The packet reader shared by every connection kind: the next whole packet body from a receive ring,
    // skipping empty packets. A declared length above the ring's maximum never completes: the result is null
    // and oversize is set to 1 (with a log line). The ring's consumer only.
    static const u8* RecvFramed(SRingBuffer& ring, u32& length, u32& oversize);
    // Approximate statistics (plain counters bumped from several threads).
    void GetStatInfo(u32& sendCalls, u32& recvCalls, u64& bytesSent, u64& bytesRecv, u32& hangups) const;

private:
    enum EvKind { kRecv, kSend };
    SSocket* Slot(i32 index) const;
    i32 PostEvent(SSocket& s, EvKind kind, i32 forced);
    // Wakes one sleeping input-output thread for work an owner queued.
    void Wake();
    void CloseSocket(SSocket& s);
    void ResetSlot(SSocket& s);
    void TodoSend(SSocket& s);
    void TodoRecv(SSocket& s);
    void WorkSlot(SSocket& s);
    // Enters an owner call; 0 (and nothing to leave) when the slot is closing, closed or gen is stale.
    i32 EnterOwner(SSocket& s, u32 gen) const;
    static void LeaveOwner(SSocket& s) { s.ownerOps.fetch_sub(1); }

    i32 m_epoll = -1;
    // Owners' work must not wait out an input-output thread's epoll time-out: an eventfd in the epoll set
    // wakes one, written only while a thread sleeps and no wake-up is already under way.
    i32 m_wakeFd = -1;
    std::atomic<i32> m_sleepers{0};
    std::atomic<u32> m_wakePending{0};
    SFreeLock m_events;
    SSocket* m_slots = nullptr;
    SFreeLock m_free;
    u32 m_slotCount = 0;
    u32 m_maxPacket = 0;
    std::atomic<u32> m_sendCalls{0};
    std::atomic<u32> m_recvCalls{0};
    std::atomic<u64> m_bytesSent{0};
    std::atomic<u64> m_bytesRecv{0};
    std::atomic<u32> m_hangups{0};
};
