/*
 * Outgoing messages are gathered as length-prefixed records in one batch, which goes to the
 * connection as a single packet when it is due or full. The batch length ties the steps together:
 * zero means nothing is pending, and a refused send leaves it standing for another try. Once per
 * pass the intake first renews the packet budget, then flushes, reads and routes client packets,
 * and judges silence last. The connected flag gates both directions, so clearing it stops the
 * traffic at once.
 */
#include "world/player/wplayer_messager.h"

#include <cstdio>
#include <cstring>

#include "compress/compressor.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "net/net_connection.h"
#include "net/sock.h"
#include "platform/time.h"
#include "world/map/map.h"
#include "world/player/player.h"

namespace {

// Two bytes lead a batch: a zero, then 0 for plain records or 1 for compressed ones.
constexpr u32 kHeader = 2;
// Room for a compressed batch: the 16384-byte packet limit less the two header bytes.
constexpr u32 kCompressRoom = 16382;
constexpr u32 kIdleOnline = 150;
constexpr u32 kIdleSilence = 30;

// Whole seconds, used for the silence check; flush and statistic times use the millisecond clock,
// so the two must not be mixed.
u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

}  // namespace

void SWPlayerMessager::Init(int poolIndex, IConnection* conn, u32 buffering) {
    m_owner = poolIndex;
    m_conn = conn;
    m_buffering = buffering;
    m_batchLen = 0;
    m_compressNext = 0;
    m_statOption = 0;
    m_secCount = 0;
    m_seconds = 0;
    m_sentBytes = m_bytesPerSec = 0;
    m_compBytes = m_rawBytes = 0;
    m_ratio = 0;
    m_flushDelay = 16;
    m_lastFlush = m_lastStat = SGetMilliSecondes();
    m_lastRecv = Now();
    // The connection's state is sampled once here; IsConnecting asks the connection again.
    m_connected = conn && conn->IsConnected() ? 1 : 0;
}

void SWPlayerMessager::Unit() {
    m_conn = nullptr;
    m_connected = 0;
    m_batchLen = 0;
    m_owner = -1;
}

// Restarting the silence clock keeps time spent before the attach from counting towards the idle
// kick.
void SWPlayerMessager::AttachWorld() { m_lastRecv = Now(); }

void SWPlayerMessager::DettachWorld() {
    FlushNagleBuff();
    m_lastRecv = Now();
}

u32 SWPlayerMessager::SendMsg(const u8* msg, u32 len, u32 compressFlag) {
    if (!msg || len == 0) return 0;
    // After a kick or a server exchange nothing more is batched, so nothing can leave later.
    if (!m_connected) return 0;
    if (g_CShrData.GetComData(SCSD_TRAFFIC_ON) != 0)
        g_CShrData.AddComData(SCSD_TRAFFIC_BY_MSG + msg[0], static_cast<i32>(len));
    if (compressFlag) m_compressNext = 1;
    // Even with buffering off, a message joins a pending batch, so it cannot overtake earlier
    // ones.
    if (m_batchLen != 0 || m_buffering) {
        if (PushBatch(msg, len)) return 1;
        // A message that never fits a batch goes alone, but only once nothing is pending before it.
        if (m_batchLen != 0) return 0;
    }
    return DoSendPack(msg, len);
}

u32 SWPlayerMessager::SendMsgs(const u8* msgs, const u32* ends, u32 n, u32 compressFlag) {
    // Without a connection every one of them would be refused alike.
    if (!msgs || !m_connected) return 0;
    u32 sent = 0;
    u32 from = 0;
    // An end that does not pass the previous one is skipped: ends 5, 5, 9 send bytes 0-4 and 5-8
    // and return at most 2.
    for (u32 i = 0; i < n; from = ends[i++])
        if (ends[i] > from) sent += SendMsg(msgs + from, ends[i] - from, compressFlag);
    return sent;
}

u32 SWPlayerMessager::TryPush(const u8* msg, u32 len) {
    u32 room = kBatchSize - m_batchLen;
    // The 64-bit sum keeps a huge length from wrapping past the check. The first record also pays
    // for the header, so an empty batch takes at most 8192 - 4 = 8188 bytes, which also fits the
    // 16-bit length.
    u64 needed = static_cast<u64>(len) + (m_batchLen == 0 ? kHeader + 2 : 2);
    if (needed > room) return 0;
    if (m_batchLen == 0) m_batchLen = kHeader;
    u16 l = static_cast<u16>(len);
    std::memcpy(m_batch + m_batchLen, &l, 2);
    std::memcpy(m_batch + m_batchLen + 2, msg, len);
    m_batchLen += 2 + len;
    return 1;
}

u32 SWPlayerMessager::PushBatch(const u8* msg, u32 len) {
    if (TryPush(msg, len)) return 1;
    FlushNagleBuff();
    // This second try fails when the flush was refused, or when the message is too long even for
    // an empty batch.
    return TryPush(msg, len);
}

u32 SWPlayerMessager::FlushNagleBuff() {
    u32 ok;
    if (m_compressNext) {
        m_compressNext = 0;
        ok = SendCompressed();
    } else if (m_batchLen < kCompressFrom) {
        ok = SendPlain();
    } else {
        ok = SendCompressed();
    }
    // The last flush time stays unchanged too, so a due batch is tried again at the next check.
    if (!ok) return 0;
    m_batchLen = 0;
    m_lastFlush = SGetMilliSecondes();
    return 1;
}

void SWPlayerMessager::CheckFlushNagleBuff(u32 nowMs) {
    // The delay runs from the last flush, not from the first message, so after a quiet spell a
    // batch leaves at the next check. The unsigned difference stays right when the clock wraps.
    if (m_batchLen != 0 && nowMs - m_lastFlush >= m_flushDelay) FlushNagleBuff();
}

u32 SWPlayerMessager::SendPlain() {
    if (m_batchLen == 0) return 1;
    m_batch[0] = 0;
    m_batch[1] = 0;
    return DoSendPack(m_batch, m_batchLen);
}

u32 SWPlayerMessager::SendCompressed() {
    ICompressor* comp = SGetCompressor();
    // The empty check must come before the header is subtracted below, or the record length would
    // wrap.
    if (!comp || m_batchLen == 0) return SendPlain();
    u8 out[kHeader + kCompressRoom];
    u32 records = m_batchLen - kHeader;
    u32 outLen = kCompressRoom;
    // outLen goes in as the room and comes back as the size. A result that saves nothing is
    // discarded: 128 record bytes packed to 128 or more go out plain.
    if (!comp->Compress(out + kHeader, outLen, m_batch + kHeader, records, 0) || outLen >= records) return SendPlain();
    out[0] = 0;
    out[1] = 1;
    if (!DoSendPack(out, outLen + kHeader)) return 0;
    m_compBytes += outLen;
    m_rawBytes += records;
    return 1;
}

u32 SWPlayerMessager::DoSendPack(const u8* data, u32 len) {
    if (!m_connected || !m_conn) return 0;
    // Traffic is counted only once the connection has accepted the packet.
    if (!m_conn->SendPak(data, len)) return 0;
    g_CShrData.AddComData(SCSD_TRAFFIC_SENT, static_cast<i32>(len));
    m_sentBytes += len;
    if (SPlayer* p = SGetPlayerByIndex(m_owner))
        if (SMap* map = p->GetMap()) map->AddSentBytes(len);
    return 1;
}

void SWPlayerMessager::Kick(int reason) {
    if (!m_connected) return;
    u8 msg[2] = {9, static_cast<u8>(reason)};
    // Sent directly, ahead of anything batched, and before the flag is cleared.
    if (m_conn) m_conn->SendPak(msg, sizeof msg);
    m_connected = 0;
    m_batchLen = 0;
}

u32 SWPlayerMessager::IsConnecting() const { return m_connected && m_conn && m_conn->IsConnected() ? 1 : 0; }

u32 SWPlayerMessager::GetIp() const {
    if (!m_connected || !m_conn) return 0;
    const char* ip = nullptr;
    u16 port = 0;
    if (!m_conn->GetPeerInfo(ip, port) || !ip) return 0;
    return SSockStrToIP(ip);
}

void SWPlayerMessager::SetNegleMode(u32 mode) {
    if (mode == SNDM_FAST) m_flushDelay = 1;
    else if (mode == SNDM_NORMAL) m_flushDelay = 16;
}

void SWPlayerMessager::SetStatOption(u32 option) {
    m_statOption = option;
    if (option == 0) m_bytesPerSec = m_sentBytes = m_compBytes = m_rawBytes = 0, m_ratio = 0;
}

void SWPlayerMessager::Statistic(u32 now) {
    if (now - m_lastStat <= 999) return;
    m_secCount = 0;
    ++m_seconds;
    // Every third mark closes a window: 9000 bytes sent give 3000 per second.
    if (m_statOption != 0 && m_seconds % 3 == 0) {
        m_bytesPerSec = m_sentBytes / 3;
        m_sentBytes = 0;
        m_ratio = m_rawBytes ? static_cast<float>(m_compBytes) / static_cast<float>(m_rawBytes) : 0.0f;
        m_compBytes = m_rawBytes = 0;
        if (m_statOption == 2) {
            SPlayer* p = SGetPlayerByIndex(m_owner);
            std::printf("%s Send:%u Bytes/s Compress: %g\n", p ? p->GetName() : "", m_bytesPerSec,
                        static_cast<double>(m_ratio));
            std::fflush(stdout);
        }
    }
    m_lastStat = now;
}

void SWPlayerMessager::ProcessClientMsg(u32 nowMs) {
    if (!m_connected || !m_conn) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    Statistic(nowMs);
    CheckFlushNagleBuff(nowMs);
    u32 now = Now();
    // What the client sent is taken before its silence is judged: after a pass that came late (a busy
    // machine), packets waiting in the ring are no silence.
    while (m_secCount < kMaxPerSecond && p->IsAttached()) {
        u32 len = 0;
        const u8* pak = m_conn->RecvPak(len);
        if (!pak) break;
        m_lastRecv = now;
        // At 56 packets reading stops until a later one-second mark resets the count; the rest
        // wait in the connection.
        ++m_secCount;
        if (!SProcessPlayerMsg(m_owner, pak, static_cast<int>(len))) {
            char line[64];
            std::snprintf(line, sizeof line, "%s Protocol wrong kick\n", p->GetName());
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 2, 1);
            p->Kick(0);
            return;
        }
    }
    // A packet may have sent the player away.
    if (!m_connected) return;
    // Both limits are exclusive: 30 s of silence is still allowed, 31 s is not.
    if (now - m_lastRecv > kIdleSilence && p->GetOnlineTime() > kIdleOnline) {
        // An operator asking why a client was dropped finds it here; the client itself only hears result 14.
        char line[80];
        std::snprintf(line, sizeof line, "%s Idle kick: no packet for %u s\n", p->GetName(), kIdleSilence);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 2, 1);
        p->Kick(1);
    }
}
