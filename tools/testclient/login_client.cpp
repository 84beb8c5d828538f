/*
 * Builds login and page requests as fixed-offset little-endian bodies and decodes the answers into
 * SLoginMsg values, unpacking batches on the way. SLoginDriver keeps one SLoginState per
 * connection number: Start resets it and sends the login, Poll hands incoming bodies to OnPacket
 * and then looks for closed or idle connections, and RunUntilDone repeats Poll until the started
 * states are done. A driver's connections share one lazily made decompressor, its output buffer
 * and a scratch message list, so packets must be handled one at a time. SFollowExchange opens a
 * further connection on the same client and starts it on the same driver.
 */
#include "tools/testclient/login_client.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "compress/mlzocompressor.h"
#include "platform/md5.h"

namespace {

// Steady time, so keep-alive ages and deadlines survive a change of the wall clock; it is no
// calendar date, and the web login reads std::time instead.
u64 NowMs() {
    return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

// Low byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u32 Get32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}
// Copies at most size bytes of text into a field (a text that fills it has no zero: the receiver cuts it).
void PutField(u8* dst, u32 size, const std::string& text) {
    // Bytes after a shorter text keep their old content, so the caller's zero-filled buffer
    // provides the padding.
    std::memcpy(dst, text.data(), text.size() < size ? text.size() : size);
}

// Chooses the layout by the leading bytes and checks the length before reading fields. A wrong
// length returns 0 and adds nothing to out; an unrecognized message is still added, as kOther with
// its bytes.
i32 DecodeOne(const u8* m, u32 n, bool fromBatch, std::vector<SLoginMsg>& out) {
    SLoginMsg msg;
    msg.bytes.assign(m, m + n);
    msg.fromBatch = fromBatch;
    if (n >= 2 && m[0] == 3 && m[1] == 1) {
        if (n != 7) return 0;
        msg.kind = SLoginMsg::kResult;
        msg.code = m[2];
        msg.argument = static_cast<i32>(Get32(m + 3));
    } else if (n >= 2 && m[0] == 3 && m[1] == 2) {
        if (n != 6) return 0;
        msg.kind = SLoginMsg::kQueue;
        msg.position = Get32(m + 2);
    } else if (n >= 3 && m[0] == 3 && m[1] == 0 && m[2] == 1) {
        // The ten header bytes must be present before the role count in them can be read.
        if (n < 10) return 0;
        msg.kind = SLoginMsg::kRoleList;
        msg.total = m[3];
        msg.page = m[4];
        msg.count = m[5];
        msg.gateId = Get32(m + 6);
        // The count must match the length exactly, which keeps the entry reads inside the message:
        // 3 roles need 10 + 195 = 205 bytes.
        if (n != 10u + 65u * msg.count) return 0;
        for (u32 k = 0; k < msg.count; ++k) {
            const u8* e = m + 10 + 65 * k;
            SRoleEntry r;
            // A name filling its 17 bytes has no terminator, so the search is bounded.
            r.name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 17));
            r.markers = e[17];
            r.cls = e[18];
            r.level = e[19];
            r.value20 = e[20];
            // Entry bytes 21 to 24 are not decoded but remain in msg.bytes. The pair is read as
            // signed: FF FF gives -1.
            r.map = static_cast<i16>(e[25] | e[26] << 8);
            r.deleteMark = Get32(e + 27);
            std::memcpy(r.figure, e + 31, 24);
            r.figureWord = Get32(e + 55);
            r.figureFlag = e[59];
            r.value60 = Get32(e + 60);
            r.holdMark = e[64];
            msg.roles.push_back(r);
        }
    } else if (n >= 1 && m[0] == 10) {
        // 1 lead byte, 16 of host, 2 of port, 50 of key, 4 of server number and 1 flag make 74.
        if (n != 74) return 0;
        msg.kind = SLoginMsg::kExchangeGate;
        msg.exchgHost.assign(reinterpret_cast<const char*>(m + 1), strnlen(reinterpret_cast<const char*>(m + 1), 16));
        msg.exchgPort = static_cast<u16>(m[17] | m[18] << 8);
        msg.exchgKey.assign(reinterpret_cast<const char*>(m + 19), strnlen(reinterpret_cast<const char*>(m + 19), 50));
        msg.exchgFromSvr = Get32(m + 69);
        msg.exchgBack = m[73];
    }
    out.push_back(std::move(msg));
    return 1;
}

}  // namespace

std::string SWebLoginDigest(const std::string& account, const std::string& uid, const std::string& serverId,
                            const std::string& key, u32 time) {
    // The texts are joined without escaping and the time is written in decimal; field order and
    // spelling are part of what is hashed.
    std::string text = "uname=" + account + "&uid=" + uid + "&ServerId=" + serverId + "&key=" + key +
                       "&time=" + std::to_string(time);
    // 32 digits and the terminator, which is left out of the returned string.
    char hex[33];
    SToMD5String(text.data(), static_cast<i32>(text.size()), hex, sizeof hex);
    for (char& c : hex) c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    return std::string(hex, 32);
}

std::vector<u8> SBuildLoginRequest(const SLoginSpec& s) {
    // The full 290 bytes are always filled first and resized at the end, so a small bodySize
    // cannot put the field writes out of range.
    std::vector<u8> b(290, 0);
    b[0] = 2;
    b[1] = 0;
    PutField(&b[2], 32, s.account);
    PutField(&b[38], 64, s.password);
    Put32(&b[102], s.major);
    Put32(&b[106], s.minor);
    PutField(&b[118], 33, s.clientText);
    std::memcpy(&b[151], s.hardware, 6);
    b[157] = s.line;
    if (s.web) {
        b[158] = 1;
        PutField(&b[159], 33, s.webUid);
        PutField(&b[192], 6, s.webServerId);
        // Added in 64 bits so that a negative offset works: -60 gives a minute ago. The same t
        // goes into the body and the digest, which must agree.
        u32 t = s.webTime ? s.webTime : static_cast<u32>(static_cast<i64>(std::time(nullptr)) + s.webTimeOffset);
        Put32(&b[198], t);
        std::string d = !s.webDigest.empty() ? s.webDigest : SWebLoginDigest(s.account, s.webUid, s.webServerId,
                                                                              s.joinKey, t);
        if (s.upperDigest) {
            for (char& c : d) c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        PutField(&b[202], 33, d);
        b[235] = static_cast<u8>(s.webAuth);
    }
    Put32(&b[236], s.referrer);
    PutField(&b[240], 50, s.exchangeKey);
    b.resize(s.bodySize, 0);
    return b;
}

std::vector<u8> SBuildPageRequest(u8 page) { return {2, 4, page}; }

namespace {

// The records of a batch: a 16-bit length and a message each, filling the batch exactly.
i32 DecodeRecords(const u8* recs, u32 n, std::vector<SLoginMsg>& out) {
    u32 pos = 0;
    while (pos + 2 <= n) {
        u32 len = recs[pos] | recs[pos + 1] << 8;
        // A length running past the end fails the batch, but records decoded before it stay in
        // out.
        if (pos + 2 + len > n) return 0;
        if (!DecodeOne(&recs[pos + 2], len, true, out)) return 0;
        pos += 2 + len;
    }
    // A 5-byte message takes 7 bytes here; a batch of 8 would leave a stray byte and fail. An
    // empty batch succeeds with no messages.
    return pos == n ? 1 : 0;
}

// A compressed batch's records into plain (64 KiB of room); their length, or -1 when it does not unpack.
i64 Unpack(ICompressor*& lzo, std::vector<u8>& plain, const u8* body, u32 length) {
    if (!lzo) lzo = SCreateMiniLzoCompressor();
    if (!lzo) return -1;
    if (plain.size() < 65536) plain.resize(65536);
    // n passes in the room available and comes back as the unpacked length.
    u32 n = static_cast<u32>(plain.size());
    if (!lzo->DeCompress(plain.data(), n, body + 2, length - 2)) return -1;
    return n;
}

i32 DecodePacket(ICompressor*& lzo, std::vector<u8>& plain, const u8* body, u32 length,
                 std::vector<SLoginMsg>& out) {
    // out may already hold messages, so only those added from here on get the batch number,
    // including those kept from a batch that failed.
    const size_t first = out.size();
    if (length >= 2 && body[0] == 0 && body[1] == 0) {
        i32 ok = DecodeRecords(body + 2, length - 2, out);
        for (size_t i = first; i < out.size(); ++i) out[i].batch = 1;
        return ok;
    }
    if (length >= 2 && body[0] == 0 && body[1] == 1) {
        const i64 n = Unpack(lzo, plain, body, length);
        if (n < 0) return 0;
        i32 ok = DecodeRecords(plain.data(), static_cast<u32>(n), out);
        for (size_t i = first; i < out.size(); ++i) out[i].batch = 2;
        return ok;
    }
    return DecodeOne(body, length, false, out);
}

// Each message of a packet to fn, unbatched, without decoding it; 0 when the packet is malformed (the messages
// before the fault went to fn).
template <class Fn>
i32 EachMessage(ICompressor*& lzo, std::vector<u8>& plain, const u8* body, u32 length, Fn&& fn) {
    const u8* recs = nullptr;
    u32 n = 0;
    if (length >= 2 && body[0] == 0 && body[1] == 0) {
        recs = body + 2, n = length - 2;
    } else if (length >= 2 && body[0] == 0 && body[1] == 1) {
        const i64 got = Unpack(lzo, plain, body, length);
        if (got < 0) return 0;
        recs = plain.data(), n = static_cast<u32>(got);
    } else {
        // A lone message is passed on unchecked, so this path reports success whatever its
        // content.
        fn(body, length);
        return 1;
    }
    u32 pos = 0;
    while (pos + 2 <= n) {
        const u32 len = recs[pos] | recs[pos + 1] << 8;
        if (pos + 2 + len > n) return 0;
        fn(recs + pos + 2, len);
        pos += 2 + len;
    }
    return pos == n ? 1 : 0;
}

}  // namespace

i32 SDecodeCenterPacket(const u8* body, u32 length, std::vector<SLoginMsg>& out) {
    // The decompressor exists for this call alone and is made only if the body is a compressed
    // batch.
    ICompressor* lzo = nullptr;
    std::vector<u8> plain;
    const i32 ok = DecodePacket(lzo, plain, body, length, out);
    if (lzo) lzo->Release();
    return ok;
}

SLoginDriver::~SLoginDriver() {
    if (m_lzo) m_lzo->Release();
}

i32 SLoginDriver::Start(u32 conn, const SLoginSpec& spec, u32 keepAliveMs) {
    // Connection numbers index both vectors directly, so they must grow together; skipped numbers
    // stay unstarted and the loops pass over them.
    if (conn >= m_states.size()) {
        m_states.resize(conn + 1);
        m_lastKeepAlive.resize(conn + 1, 0);
    }
    SLoginState& st = m_states[conn];
    st = SLoginState{};
    st.keepAliveMs = keepAliveMs;
    st.started = true;
    st.startMs = NowMs();
    m_lastKeepAlive[conn] = st.startMs;
    std::vector<u8> req = SBuildLoginRequest(spec);
    if (!m_client.SendPak(conn, req.data(), static_cast<u32>(req.size()))) {
        // Marked done so that RunUntilDone does not wait out its timeout for a login that was
        // never sent.
        st.done = st.closed = true;
        st.error = "connection not open";
        return 0;
    }
    return 1;
}

i32 SLoginDriver::RequestPage(u32 conn, u8 page) {
    if (conn >= m_states.size()) return 0;
    // Cleared before sending so that a later haveList means a new page; the previous list stays in
    // st.list until then.
    m_states[conn].done = false;
    m_states[conn].haveList = false;
    std::vector<u8> req = SBuildPageRequest(page);
    return m_client.SendPak(conn, req.data(), static_cast<u32>(req.size()));
}

i32 SLoginDriver::SendBody(u32 conn, const std::vector<u8>& body) {
    return m_client.SendPak(conn, body.data(), static_cast<u32>(body.size()));
}

void SLoginDriver::OnPacket(u32 conn, const u8* body, u32 length) {
    if (conn >= m_states.size()) return;
    SLoginState& st = m_states[conn];
    // A raw connection without a sink falls through to normal recording.
    if (st.raw && m_sink) {
        ++st.packets;
        ++m_rawPackets;
        m_rawWireBytes += length + 4;  // the length in front of each body
        // The state is looked up again afterwards because a sink that makes m_states grow would
        // leave st dangling.
        if (!EachMessage(m_lzo, m_plain, body, length, [&](const u8* m, u32 n) { m_sink(conn, m, n); }))
            m_states[conn].error = "malformed packet of " + std::to_string(length) + " bytes";
        return;
    }
    std::vector<SLoginMsg>& msgs = m_decoded;
    msgs.clear();
    if (!DecodePacket(m_lzo, m_plain, body, length, msgs))
        st.error = "malformed packet of " + std::to_string(length) + " bytes";
    ++st.packets;
    const u64 now = NowMs();
    for (SLoginMsg& m : msgs) {
        m.packet = st.packets;
        m.packetBytes = length;
        m.atMs = now;
        switch (m.kind) {
            case SLoginMsg::kResult:
                st.result = m.code;
                st.resultArg = m.argument;
                st.resultMs = NowMs();
                // Codes 1 and 18 keep the login waiting for its role list; other codes end it.
                if (m.code != 1 && m.code != 18) st.done = true;
                break;
            case SLoginMsg::kQueue:
                st.positions.push_back(m.position);
                break;
            case SLoginMsg::kRoleList:
                // Copied here because the message itself is moved into st.messages below.
                st.list = m;
                st.haveList = true;
                st.listMs = NowMs();
                st.done = true;
                break;
            default:
                break;
        }
        st.messages.push_back(std::move(m));
    }
}

void SLoginDriver::CheckClosed() {
    const u64 now = NowMs();
    // The connections that closed since the last poll at once; a walk over all of them (keep-alives, and
    // whatever closed before this driver watched) every 100 ms.
    m_client.TakeDrops(m_drops);
    for (const u32 i : m_drops) {
        if (i >= m_states.size() || !m_states[i].started || m_states[i].closed) continue;
        // The closed check above keeps the first closing time if the connection is seen again.
        m_states[i].closedMs = now;
        m_states[i].closed = m_states[i].done = true;
    }
    if (now - m_lastScanMs < 100) return;
    m_lastScanMs = now;
    for (u32 i = 0; i < m_states.size(); ++i) {
        SLoginState& st = m_states[i];
        if (!st.started) continue;
        if (!m_client.IsOpen(i)) {
            if (!st.closed) st.closedMs = now;
            st.closed = true;
            st.done = true;
            continue;
        }
        // A queued connection sends something now and then, or the server drops it.
        if (!st.done && !st.positions.empty() && now - m_lastKeepAlive[i] >= st.keepAliveMs) {
            // A connection that ever reported a queue position gets this until it is done. With
            // 5000 ms it leaves on the first walk at least 5000 ms after the last one.
            const u8 ping[2] = {2, 0xFF};
            m_client.SendPak(i, ping, sizeof ping);
            m_lastKeepAlive[i] = now;
        }
    }
}

void SLoginDriver::Poll(u32 waitMs) {
    // Packets go before the close check, so messages delivered in this round are recorded before
    // the state is marked closed.
    m_client.Poll(waitMs, [this](u32 c, const u8* b, u32 n) { OnPacket(c, b, n); });
    CheckClosed();
}

// Completion is tested before the deadline, so it returns 1 at once when nothing is started or all
// is done, even with a timeout of 0.
i32 SLoginDriver::RunUntilDone(u32 timeoutMs) {
    const u64 deadline = NowMs() + timeoutMs;
    for (;;) {
        bool all = true;
        for (const SLoginState& st : m_states) all = all && (!st.started || st.done);
        if (all) return 1;
        const u64 now = NowMs();
        if (now >= deadline) return 0;
        // Waits in slices of at most 10 ms, shortened near the end: with 4 ms left it waits 4.
        Poll(static_cast<u32>(deadline - now < 10 ? deadline - now : 10));
    }
}

void SLoginDriver::RunFor(u32 ms) {
    const u64 deadline = NowMs() + ms;
    for (u64 now = NowMs(); now < deadline; now = NowMs()) Poll(static_cast<u32>(deadline - now < 10 ? deadline - now : 10));
}

const SLoginState& SLoginDriver::State(u32 conn) const {
    static const SLoginState kNone;
    // An unknown number yields a shared default state (not started, result -1). The reference into
    // m_states lasts until that vector grows.
    return conn < m_states.size() ? m_states[conn] : kNone;
}

SLoginState& SLoginDriver::MutableState(u32 conn) {
    if (conn >= m_states.size()) {
        m_states.resize(conn + 1);
        m_lastKeepAlive.resize(conn + 1, 0);
    }
    return m_states[conn];
}

const SLoginMsg* SFindExchangeGate(const SLoginState& state) {
    // Searched from the newest back. The pointer refers into state.messages and must not be kept
    // across further polling.
    for (auto it = state.messages.rbegin(); it != state.messages.rend(); ++it) {
        if (it->kind == SLoginMsg::kExchangeGate) return &*it;
    }
    return nullptr;
}

i32 SFollowExchange(STestClient& client, SLoginDriver& driver, const SLoginSpec& first, const SLoginMsg& gate,
                    u32 timeoutMs) {
    if (gate.kind != SLoginMsg::kExchangeGate || gate.exchgHost.empty() || gate.exchgPort == 0) return -1;
    // Read before connecting, because the new connection takes the next number.
    const u32 conn = client.Count();
    if (client.Connect(gate.exchgHost.c_str(), gate.exchgPort, 1, timeoutMs) != 1) return -1;
    SLoginSpec next = first;
    // The gate's key replaces the web token; account, password, version and line carry over from
    // the first login.
    next.web = false;
    next.exchangeKey = gate.exchgKey;
    // A failed send is not reported here: Start leaves it in the new connection's state as closed
    // and done.
    driver.Start(conn, next);
    return static_cast<i32>(conn);
}
