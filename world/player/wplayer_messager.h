// Stand-in for the player's client send path: the messager's operations with their real names. Until the
// batching and compression come, every message is sent alone as one packet; reading routes each waiting
// client packet through the world's router, at most 56 a second. A plain member of the player object, used
// on the owning world's runner; the connection belongs to the network layer.
#pragma once
#include "platform/base.h"

class IConnection;

class SWPlayerMessager {
public:
    // Binds the messager to the player of that pool index and its connection (may be null); connected is
    // the connection's own state.
    void Init(int poolIndex, IConnection* conn, u32 buffering);
    void Unit();
    void AttachWorld();
    void DettachWorld();

    // 1 when the message went to the connection; 0 for an empty message, without a connection or when its
    // send ring refused it.
    u32 SendMsg(const u8* msg, u32 len, u32 compressFlag);
    // Nothing is buffered here; 1.
    u32 FlushNagleBuff() { return 1; }
    // When connected: sends [9][reason] and stops sending and reading.
    void Kick(int reason);
    // Stops sending and reading (the player moves to another server).
    void ExchgeSvr() { m_connected = 0; }
    // 1 while connected and the connection reports itself connected.
    u32 IsConnecting() const;
    // The peer's IPv4 address (inet_addr form); 0 when not connected.
    u32 GetIp() const;
    // Reads and dispatches the client's waiting packets while the player is attached; a packet the router
    // refuses is logged "<name> Protocol wrong kick" and kicks the player with reason 0.
    void ProcessClientMsg();

    // Client packets dispatched in the current second, and the Unix time of the last one received.
    u32 GetCurPassCnt() const { return m_secCount; }
    u32 GetLastRecvTime() const { return m_lastRecv; }

private:
    i32 m_owner = -1;
    IConnection* m_conn = nullptr;
    u32 m_connected = 0;
    u32 m_buffering = 0;
    u32 m_lastRecv = 0;
    u32 m_second = 0;
    u32 m_secCount = 0;
};
