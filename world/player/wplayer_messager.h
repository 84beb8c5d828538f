// The player's client send path: outgoing messages are batched into one 8192-byte buffer that is flushed
// after a short delay (compressed with LZO from 128 bytes, when that shrinks it), and the client's incoming
// packets are handed to the world's router with a per-second budget and an idle time-out. A plain member of
// the player object, used on the owning world's runner; the connection belongs to the network layer and is
// only borrowed.
#pragma once
#include "platform/base.h"
#include "platform/time.h"

class IConnection;

// Flush delays: mode 0 is 1 ms, mode 1 is 16 ms.
enum SNegleDelayMode : u32 {
    SNDM_FAST = 0,
    SNDM_NORMAL = 1,
};

class SWPlayerMessager {
public:
    static constexpr u32 kBatchSize = 8192;
    // Batches of this many bytes (header included) or more are compressed when that makes them smaller.
    static constexpr u32 kCompressFrom = 128;
    // Client packets dispatched per second at most.
    static constexpr u32 kMaxPerSecond = 56;

    // Binds the messager to the player of that pool index and its connection (may be null); connected is
    // the connection's own state; every counter, the batch and the compress flag cleared; 16 ms delay.
    // The client connection the player was created on; null before Init.
    IConnection* GetConnection() const { return m_conn; }
    // The fields a pass reads, ahead of the visit.
    void PrefetchForPass() const {
        __builtin_prefetch(&m_owner);
        __builtin_prefetch(&m_ratio);
    }
    void PrefetchConnection() const {
        if (m_conn) __builtin_prefetch(m_conn);
    }
    void PrefetchBatchEnd() const { __builtin_prefetch(m_batch + (m_batchLen < kBatchSize ? m_batchLen : 0), 1); }
    void Init(int poolIndex, IConnection* conn, u32 buffering);
    void Unit();
    // Last receive = now. Detaching flushes the batch first.
    void AttachWorld();
    void DettachWorld();

    // 1 when the message was batched or sent; 0 for an empty message, or when it could be neither (a full
    // batch whose flush failed drops it). compressFlag makes the next flush compress whatever its size.
    u32 SendMsg(const u8* msg, u32 len, u32 compressFlag);
    // The n messages laid end to end in msgs (message i ends at ends[i]), each as SendMsg would send it; how
    // many were batched or sent.
    u32 SendMsgs(const u8* msgs, const u32* ends, u32 n, u32 compressFlag);
    // Sends the pending batch; 1 when sent or empty, 0 when the connection refused it (the batch is kept).
    u32 FlushNagleBuff();
    // Flushes when the batch is non-empty and the flush delay has passed since the last flush.
    void CheckFlushNagleBuff() { CheckFlushNagleBuff(SGetMilliSecondes()); }
    // The same with the millisecond clock already read.
    void CheckFlushNagleBuff(u32 nowMs);
    // When connected: sends [9][reason] at once and stops sending and reading; the batch is dropped.
    void Kick(int reason);
    // Stops sending and reading (the player moves to another server).
    void ExchgeSvr() { m_connected = 0; }
    // 1 while connected and the connection reports itself connected.
    u32 IsConnecting() const;
    // The peer's IPv4 address (inet_addr form); 0 when not connected.
    u32 GetIp() const;
    // Mode 0 or 1; other values are ignored.
    void SetNegleMode(u32 mode);
    // 0 off (clears the figures), 1 on, 2 on and printed to standard output every 3 s.
    void SetStatOption(u32 option);
    // The one-second marks and the 3 s figures; run by ProcessClientMsg.
    void Statistic() { Statistic(SGetMilliSecondes()); }
    void Statistic(u32 nowMs);
    // Once per world pass: statistics, a due flush, the idle kick (online over 150 s and silent over 30 s,
    // reason 1), then up to the second's budget of client packets through the router; a packet the router
    // refuses is logged "<name> Protocol wrong kick" and kicks the player with reason 0. nowMs is the pass's
    // millisecond clock (SGetMilliSecondes), read once for all players.
    void ProcessClientMsg(u32 nowMs);
    void ProcessClientMsg() { ProcessClientMsg(SGetMilliSecondes()); }

    u32 GetCurPassCnt() const { return m_secCount; }
    u32 GetLastRecvTime() const { return m_lastRecv; }
    u32 GetFlushDelay() const { return m_flushDelay; }
    u32 GetBatchLength() const { return m_batchLen; }
    u32 GetBytesPerSecond() const { return m_bytesPerSec; }
    float GetCompressRatio() const { return m_ratio; }

private:
    u32 PushBatch(const u8* msg, u32 len);
    u32 TryPush(const u8* msg, u32 len);
    u32 SendPlain();
    u32 SendCompressed();
    u32 DoSendPack(const u8* data, u32 len);

    i32 m_owner = -1;
    IConnection* m_conn = nullptr;
    u32 m_connected = 0;
    u32 m_batchLen = 0;
    u32 m_buffering = 0;
    u32 m_compressNext = 0;
    u32 m_statOption = 0;
    u32 m_secCount = 0;
    u32 m_lastRecv = 0;
    u32 m_seconds = 0;
    u32 m_sentBytes = 0;
    u32 m_bytesPerSec = 0;
    u32 m_flushDelay = 16;
    u32 m_lastFlush = 0;
    u32 m_lastStat = 0;
    u32 m_compBytes = 0;
    u32 m_rawBytes = 0;
    float m_ratio = 0;
    u8 m_batch[kBatchSize];
};
