/*
 * Loads an echo server through the client's connections and checks what comes back. Each
 * connection first sends a window of numbered packets, then one more for each good echo, so the
 * number in flight holds steady until its limit. The send and receive lambdas share the
 * per-connection counters, the result and the count of unfinished connections; the poll loop runs
 * until that count reaches zero or time is up.
 */
#include "tools/testclient/testclient.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Filler bytes: a packet's body from byte 8 on is a window into this table that depends on its number,
// so a misplaced or corrupted byte shows.
constexpr u32 kPatternSpan = 251;

// sent is the next number to send and received the next one expected back, so echoes must arrive
// in order. done guards the unfinished count against being lowered twice for one connection.
struct ConnState {
    u32 sent = 0;
    u32 received = 0;
    u32 done = 0;
};

}  // namespace

std::string SEchoLoadResult::Describe() const {
    char buf[256];
    double s = seconds > 0 ? seconds : 1e-9;
    std::snprintf(buf, sizeof(buf),
                  "packets=%llu bytes=%llu mismatches=%llu lost=%u seconds=%.3f pps=%.0f Bps=%.0f complete=%d",
                  static_cast<unsigned long long>(packets), static_cast<unsigned long long>(bytes),
                  static_cast<unsigned long long>(mismatches), lostConns, seconds, packets / s, bytes / s, complete);
    return buf;
}

SEchoLoadResult SRunEchoLoad(STestClient& client, const SEchoLoadSpec& spec) {
    SEchoLoadResult res;
    const u32 size = spec.size < 8 ? 8 : spec.size;
    const u32 count = client.Count();
    // The extra size bytes let a window start at any offset up to 250 and stay inside the table.
    // Packet 252 starts at offset 1.
    std::vector<u8> pattern(kPatternSpan + size);
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<u8>(i * 7 + 3);
    std::vector<ConnState> st(count);
    std::vector<u8> body(size);

    auto t0 = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
        return static_cast<u64>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    };
    bool sending = true;
    auto more = [&](const ConnState& s) {
        return sending && (spec.packetsPerConn == 0 || s.sent < spec.packetsPerConn);
    };
    auto sendNext = [&](u32 conn, ConnState& s) {
        u32 seq = s.sent++;
        std::memcpy(&body[0], &seq, 4);
        std::memcpy(&body[4], &conn, 4);
        std::memcpy(&body[8], &pattern[seq % kPatternSpan], size - 8);
        client.SendPak(conn, body.data(), size);
    };

    u32 unfinished = 0;
    for (u32 c = 0; c < count; ++c) {
        if (!client.IsOpen(c)) {
            st[c].done = 1;
            ++res.lostConns;
            continue;
        }
        for (u32 k = 0; k < spec.window && more(st[c]); ++k) sendNext(c, st[c]);
        // With a packet limit but a window of 0 nothing is sent, so no echo could ever finish the
        // connection.
        if (spec.packetsPerConn != 0 && st[c].sent == 0) st[c].done = 1;
        else ++unfinished;
    }

    auto onPacket = [&](u32 conn, const u8* p, u32 len) {
        if (conn >= count) return;
        ConnState& s = st[conn];
        u32 seq = 0, who = 0;
        if (len == size) {
            std::memcpy(&seq, p, 4);
            std::memcpy(&who, p + 4, 4);
        }
        // A wrong length is tested first, as seq and who are read only from a packet of full size.
        if (len != size || seq != s.received || who != conn ||
            std::memcmp(p + 8, &pattern[seq % kPatternSpan], size - 8) != 0) {
            ++res.mismatches;
            if (!s.done) {  // nothing after a bad echo can be trusted; stop this connection
                s.done = 1;
                --unfinished;
            }
            // done is already set here, so the scan in the poll loop does not count this close as
            // a lost connection.
            client.Close(conn);
            return;
        }
        ++s.received;
        ++res.packets;
        res.bytes += len;
        if (more(s)) sendNext(conn, s);
        if (!s.done && spec.packetsPerConn != 0 && s.received == spec.packetsPerConn) {
            s.done = 1;
            --unfinished;
        }
    };

    u64 limit = spec.timeoutMs;
    const u64 warmup = spec.durationMs ? spec.warmupMs : 0;
    // The timeout still caps a timed run: warmup 1000 and duration 5000 end at 6000, or at 4000 if
    // that is the timeout.
    if (spec.durationMs && warmup + spec.durationMs < limit) limit = warmup + spec.durationMs;
    auto measureFrom = t0;
    bool warming = warmup > 0;
    while (unfinished > 0) {
        u64 now = elapsedMs();
        if (now >= limit) break;
        // Only the totals restart after the warmup; the connections' sequence numbers must run on,
        // or the next echo would mismatch.
        if (warming && now >= warmup) {
            warming = false;
            res.packets = 0;
            res.bytes = 0;
            measureFrom = std::chrono::steady_clock::now();
        }
        client.Poll(1, onPacket);
        // A connection the server closed will never finish.
        for (u32 c = 0; c < count; ++c) {
            if (!st[c].done && !client.IsOpen(c)) {
                st[c].done = 1;
                --unfinished;
                ++res.lostConns;
            }
        }
    }
    sending = false;
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - measureFrom).count();
    // A run without a packet limit never counts as complete.
    res.complete = spec.packetsPerConn != 0 && unfinished == 0 && res.lostConns == 0 && res.mismatches == 0 &&
                   res.packets == static_cast<u64>(spec.packetsPerConn) * count;
    return res;
}
