// A loopback test client: many TCP connections driven by one epoll loop in the caller's thread, speaking the
// client framing (u32 little-endian body length, then the body). It is the stand-in for game clients in
// tests, benchmarks and the orv_testclient tool; one object is used by one thread.
#pragma once
#include "platform/base.h"

#include <functional>
#include <string>
#include <vector>

class STestClient {
public:
    // Called for every whole packet received, in arrival order per connection. The body is valid during
    // the call only; the callback may queue sends and close connections, but not connect new ones.
    using PacketFn = std::function<void(u32 conn, const u8* body, u32 length)>;

    // maxPacket bounds the bodies accepted from the server; a longer announced body breaks the connection.
    explicit STestClient(u32 maxPacket = 1u << 20);
    ~STestClient();
    STestClient(const STestClient&) = delete;
    STestClient& operator=(const STestClient&) = delete;

    // Opens count more connections to address:port, waiting at most timeoutMs for all of them. Returns
    // the number that connected; the others are left closed. Connection numbers continue from Count().
    u32 Connect(const char* address, u16 port, u32 count, u32 timeoutMs);
    // Why the last failed connect of Connect failed ("Connection refused", "timed out", ...); empty if none did.
    const std::string& LastError() const { return m_lastError; }
    u32 Count() const { return static_cast<u32>(m_conns.size()); }
    // 1 while the connection is open (the server has not closed it and it was not broken or closed here).
    i32 IsOpen(u32 conn) const;
    // 1 when the peer broke the framing (announced a body above maxPacket) on this connection.
    i32 IsBroken(u32 conn) const;

    // Queues one packet (the length is added) or raw bytes; they go out during Poll. 0 on a closed
    // connection or a bad number.
    i32 SendPak(u32 conn, const u8* body, u32 length);
    i32 SendRaw(u32 conn, const void* bytes, u32 length);
    // Bytes queued and not yet handed to the kernel.
    u64 Unsent(u32 conn) const;

    // One round of the loop: writes what is queued, reads what arrived, waiting at most waitMs for
    // something to happen. Calls onPacket for each whole packet. Returns the number of packets delivered.
    u32 Poll(u32 waitMs, const PacketFn& onPacket);
    // Polls until done() is true or timeoutMs passed; 1 when done() became true.
    i32 PollUntil(u32 timeoutMs, const PacketFn& onPacket, const std::function<bool()>& done);

    // From TrackDrops on, the numbers of the connections that closed (here or by the peer) since the last call
    // are handed out by TakeDrops, so that a caller with many connections need not ask each after every Poll.
    void TrackDrops() { m_trackDrops = true; }
    void TakeDrops(std::vector<u32>& out) {
        out.clear();
        out.swap(m_drops);
    }

    // Closes the connection normally (FIN), half-closes its sending side, or resets it (RST).
    void Close(u32 conn);
    void ShutdownWrite(u32 conn);
    void Reset(u32 conn);
    void CloseAll();

private:
    struct Conn {
        i32 fd = -1;
        u32 broken = 0;
        std::vector<u8> in;
        std::vector<u8> out;
        size_t outPos = 0;
        u32 wantOut = 0;  // registered for writability
        bool queued = false;  // in m_toFlush
    };
    void Queue(u32 conn, Conn& c) {
        if (!c.queued) c.queued = true, m_toFlush.push_back(conn);
    }
    void Drop(Conn& c);
    void Flush(u32 conn, Conn& c);
    u32 ReadAll(u32 conn, Conn& c, const PacketFn& onPacket);
    void WatchOut(u32 conn, Conn& c, u32 on);

    i32 m_epoll = -1;
    u32 m_maxPacket;
    std::vector<Conn> m_conns;
    std::vector<u32> m_toFlush;  // connections with bytes queued since the last Poll
    std::vector<u32> m_drops;
    bool m_trackDrops = false;
    std::vector<u8> m_scratch;
    std::string m_lastError;
};

// An echo load: every connection sends numbered packets of a fixed size, keeps up to window of them in
// flight, and checks that each echo comes back whole and in order.
struct SEchoLoadSpec {
    u32 packetsPerConn = 100;  // 0: no count limit, run for durationMs
    u32 size = 64;             // body bytes, at least 8 (a sequence number and the connection number)
    u32 window = 4;
    u32 durationMs = 0;        // 0: no time limit other than timeoutMs
    u32 warmupMs = 0;          // with durationMs: echoes of this first stretch are checked but not counted
    u32 timeoutMs = 10000;     // hard limit of the whole run
};

struct SEchoLoadResult {
    u64 packets = 0;       // echoes received and verified
    u64 bytes = 0;         // body bytes of those echoes
    u64 mismatches = 0;    // echoes out of order or corrupted
    u32 lostConns = 0;     // connections closed before they finished
    double seconds = 0;
    i32 complete = 0;      // 1 when every connection finished its count (count mode) with no mismatch
    std::string Describe() const;
};

// Runs the load over every connection of the client.
SEchoLoadResult SRunEchoLoad(STestClient& client, const SEchoLoadSpec& spec);
