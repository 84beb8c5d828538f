// Outgoing TCP connections: a fixed pool served by two threads, one moving bytes and carrying out shut-downs,
// one carrying out background connection attempts. Both sleep in poll() on the sockets and on a wake-up event
// that the owners' calls raise only while a thread sleeps, so an idle client costs no processor time. A
// connection is used exactly like a server connection (net/net_connection.h). Suits a handful of long-lived
// links.
#pragma once
#include "net/net_connection.h"
#include "platform/base.h"
#include "platform/ringbuffer.h"

#include <atomic>

class IClient : public IOrvane {
public:
    // Makes the pool (every ring allocated here) and starts both threads. 0 when already started or when a
    // connection's rings cannot be made (the client is closed then). The owning thread only.
    virtual i32 Start(u32 sendRingSize, u32 recvRingSize, u32 maxPacket, u32 connections) = 0;
    // Stops both threads and frees every connection; no connection may be used afterwards.
    virtual void Close() = 0;
    // A connection to the dotted IPv4 address (cut to 19 characters) and port. With background 0 it
    // connects now in the caller's thread (bounded in time) and gives null when that fails; otherwise it
    // returns at once and the attempts repeat in the background until one succeeds or the owner shuts the
    // connection down. Null when every connection is in use. Any thread. The connection belongs to the
    // client: the owner ends every allocation with Shutdown and drops the pointer.
    virtual IConnection* AllocateClient(const char* address, u32 port, u32 background) = 0;
};

// A new client, not started. AddRef and GetRef return 1; Release stops and destroys it at once.
IClient* SCreateClient();

// One connection of the pool. Owned by SClient; declared here so tests and tools can name it.
struct SClientWake;

class SPollCnn : public SAEIOCnn {
public:
    SPollCnn() = default;
    virtual ~SPollCnn();

    i32 SendPak(const u8* body, u32 length) override;
    const u8* RecvPak(u32& length) override;
    i32 Send(const u8* bytes, u32 length) override;
    const u8* Recv(u32 length) override;
    // 0 when the request was recorded, 1 when the connection was not in use.
    i32 Shutdown() override;
    i32 IsConnected() override;
    u16 GetLocalInfo(const char*& address, u16& port) override;

private:
    friend class SClient;
    // 1 while the owner may use the rings: connected, no attempt or shut-down pending.
    i32 Usable() const;
    void ResetConn();
    // After the owner queued bytes or made room: wakes the byte mover if it sleeps.
    void WakeAfterSend();
    void WakeAfterRecv();

    SRingBuffer m_sendRing;
    u8* m_sendMem = nullptr;
    u32 m_sendMemSize = 0;
    SRingBuffer m_recvRing;
    u8* m_recvMem = nullptr;
    u32 m_recvMemSize = 0;
    std::atomic<i32> m_fd{-1};
    std::atomic<u32> m_connectPending{0};
    std::atomic<u32> m_shutRequested{0};
    std::atomic<u32> m_busy{0};
    std::atomic<u32> m_used{0};      // 0 free, 1 allocated, 2 allocated and its shut-down asked for
    std::atomic<u32> m_broken{0};
    std::atomic<u32> m_recvStalled{0};  // the mover found the receive ring full and stopped reading
    i32 m_connecting = -1;           // socket of a background attempt in progress (busy holder only)
    u64 m_connectStartMs = 0;
    u64 m_retryAtMs = 0;             // a failed background attempt is tried again from then on
    SClientWake* m_wake = nullptr;   // the client's, for the pool's lifetime
};
