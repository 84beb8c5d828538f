// The listening TCP server behind every inbound link: one socket engine with a slot per allowed connection,
// an acceptor thread, up to 100 input-output threads, and a queue of new connections that the owning core
// drains at its own pace.
#pragma once
#include "net/net_connection.h"
#include "platform/base.h"

class IServer : public IOrvane {
public:
    // Listens on port (on bindAddress when given, else on every local address) with room for
    // maxConnections (2 .. 100000) and ioThreads (0 .. 100; with 0 nothing is ever read or written).
    // Rings hold sendRingSize / recvRingSize bytes; maxPacket bounds a packet, length field included.
    // 1 when listening; 0 leaves the server closed (or, when it was already running, untouched), with errno
    // telling why (0 when memory or a thread was missing).
    virtual i32 Start(u16 port, u32 maxConnections, u32 sendRingSize, u32 recvRingSize, u32 maxPacket,
                      u32 ioThreads, const char* bindAddress = nullptr) = 0;
    // Stops every thread and frees every connection; the server may be started again. No handle may be
    // used afterwards.
    virtual void Close() = 0;
    // The next accepted connection, or null when none is waiting. The handle belongs to the server; after
    // Shutdown on it the owner drops the pointer. One thread only (the owner of the gate); when that thread
    // sleeps on a wake-up (SGetThreadWakeup), it is poked for every connection queued.
    virtual IConnection* GetNewConnection() = 0;
    // The engine's approximate statistics.
    virtual void GetStatInfo(u32& sendCalls, u32& recvCalls, u64& bytesSent, u64& bytesRecv, u32& hangups) = 0;
};

// A new server, not listening yet. AddRef and GetRef return 1; Release stops and destroys it at once.
IServer* SCreateServer();
