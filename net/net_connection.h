// A connection as its owner sees it: whole packets in, whole packets out, through the connection's rings.
// Server connections (SAEIOCnn) and outgoing connections (SPollCnn, net/net_client.h) behave alike.
#pragma once
#include "platform/base.h"

class SAEIOModle;

// Packets are a u32 little-endian body length, then the body. All operations of one connection are called
// by the one thread that owns it at the time; ownership may pass between threads that never use it at once.
// Handles belong to the server or client that handed them out: AddRef, Release and GetRef do not count.
class IConnection : public IOrvane {
public:
    // 1 when the whole packet went into the send ring; 0, queueing nothing, when the ring lacks room,
    // the body is too long (at most the maximum packet less 4) or the connection is closed or closing.
    virtual i32 SendPak(const u8* body, u32 length) = 0;
    // The next whole packet body and its length (consumed), or null with length 0 when none is complete.
    // The bytes stay valid until the next RecvPak or Recv on this connection.
    virtual const u8* RecvPak(u32& length) = 0;
    // Raw bytes, all or nothing: 1 when every byte went into the send ring.
    virtual i32 Send(const u8* bytes, u32 length) = 0;
    // Exactly length raw bytes (consumed), or null when fewer are there; valid as for RecvPak.
    virtual const u8* Recv(u32 length) = 0;
    // Asks for the connection to be closed and handed back; the owner must drop its pointer afterwards.
    virtual i32 Shutdown() = 0;
    // 1 while the socket is open and the peer keeps to the framing; 0 means the owner should Shutdown.
    virtual i32 IsConnected() = 0;
    // The peer's (local) dotted address and port as seen when the connection was made; returns the port.
    // The text lives as long as the handle's current connection.
    virtual u16 GetPeerInfo(const char*& address, u16& port) = 0;
    virtual u16 GetLocalInfo(const char*& address, u16& port) = 0;
};

// The handle of one server slot attachment. The server hands out handles from a FIFO far larger than its
// slot count, so a pointer kept by an earlier owner stays stale (refused by its generation) for thousands
// of later connections, however often its slot is reused.
class SAEIOCnn : public IConnection {
public:
    SAEIOCnn() = default;
    virtual ~SAEIOCnn() = default;

    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }

    i32 SendPak(const u8* body, u32 length) override;
    const u8* RecvPak(u32& length) override;
    i32 Send(const u8* bytes, u32 length) override;
    const u8* Recv(u32 length) override;
    i32 Shutdown() override;
    i32 IsConnected() override;
    u16 GetPeerInfo(const char*& address, u16& port) override;
    u16 GetLocalInfo(const char*& address, u16& port) override;

    // Binds the handle to an engine slot and the slot's current generation (or to nothing: index -1).
    void Bind(SAEIOModle* engine, i32 index, u32 gen);
    // Fills the peer and local address and port from the socket; 0 when either query failed.
    i32 ReInit(i32 sock);
    // Clears the address fields.
    void ClearInfo();

    i32 Index() const { return m_index; }
    u32 Generation() const { return m_gen; }

protected:
    i32 m_index = -1;
    SAEIOModle* m_engine = nullptr;
    u32 m_gen = 0;
    u16 m_peerPort = 0;
    u16 m_localPort = 0;
    char m_peerAddr[20] = {};
    char m_localAddr[20] = {};
};
