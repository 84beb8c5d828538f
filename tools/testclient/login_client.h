// The game client's login, byte for byte: the login request (plain, web token, exchange key), the role page
// request, and the center's answers (login result, queue position, role list plain or in the compressed
// batch form, exchange gate). SLoginDriver runs the login on any number of connections of one STestClient at
// once, keeping queued connections alive, until each reaches its role list, is refused or is closed.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "compress/compressor.h"
#include "tools/testclient/testclient.h"

// What one login sends.
struct SLoginSpec {
    std::string account;
    std::string password;
    u32 major = 1;
    u32 minor = 0;
    u8 line = 0;  // the line selector (byte 157)
    // Web login: the portal's user id and server id texts, and either the shared key (the digest is made from
    // it) or a digest given as is. time 0 takes the local clock plus timeOffset.
    bool web = false;
    std::string webUid;
    std::string webServerId;
    std::string joinKey;
    std::string webDigest;
    bool upperDigest = false;
    u32 webTime = 0;
    i64 webTimeOffset = 0;
    i8 webAuth = 0;
    std::string exchangeKey;
    u32 referrer = 0;
    std::string clientText;
    u8 hardware[6] = {0x02, 0, 0, 0, 0, 1};
    // Sends a body of this many bytes instead (the login bytes cut or padded with zeros).
    u32 bodySize = 290;
};

// The 290-byte login request (or bodySize bytes).
std::vector<u8> SBuildLoginRequest(const SLoginSpec& spec);
// The lower-case MD5 of "uname=%s&uid=%s&ServerId=%s&key=%s&time=%u".
std::string SWebLoginDigest(const std::string& account, const std::string& uid, const std::string& serverId,
                            const std::string& key, u32 time);
// The role page request for page.
std::vector<u8> SBuildPageRequest(u8 page);

// One role of a role page.
struct SRoleEntry {
    std::string name;
    u8 markers = 0, cls = 0, level = 0, value20 = 0;
    i16 map = 0;
    u32 deleteMark = 0;
    u8 figure[24] = {};
    u32 figureWord = 0;
    u8 figureFlag = 0;
    u32 value60 = 0;
    u8 holdMark = 0;
};

// One message of the center, decoded.
struct SLoginMsg {
    enum Kind { kResult, kQueue, kRoleList, kExchangeGate, kOther } kind = kOther;
    std::vector<u8> bytes;  // the message itself (unpacked from a batch when it came in one)
    bool fromBatch = false;
    u8 batch = 0;          // 0 alone, 1 in a plain batch ([0][0]), 2 in a compressed one ([0][1])
    u32 packet = 0;        // SLoginDriver: the packet it came in, counted per connection from 1
    u32 packetBytes = 0;   // SLoginDriver: that packet's body length
    u64 atMs = 0;          // SLoginDriver: when it arrived (steady clock)
    u8 code = 0;
    i32 argument = 0;
    u32 position = 0;
    u8 total = 0, page = 0, count = 0;
    u32 gateId = 0;
    std::vector<SRoleEntry> roles;
    // Exchange gate: where to log in next, with which key, sent by which server, and whether it sends home.
    std::string exchgHost, exchgKey;
    u16 exchgPort = 0;
    u32 exchgFromSvr = 0;
    u8 exchgBack = 0;
};

// Decodes one packet body: one message, or the records of a batch (byte 0 = 0; byte 1 = 0 plain, 1 compressed).
// 0 when the body is malformed (a short message, a batch that does not unpack); out keeps what was decoded.
i32 SDecodeCenterPacket(const u8* body, u32 length, std::vector<SLoginMsg>& out);

// The login of one connection as it went.
struct SLoginState {
    bool started = false;
    bool done = false;
    bool closed = false;       // the server closed the connection
    i32 result = -1;           // the code of the last login result, -1 before one
    i32 resultArg = 0;
    std::vector<u32> positions;  // queue positions, in arrival order
    bool haveList = false;
    SLoginMsg list;            // the last role list
    std::vector<SLoginMsg> messages;
    u32 packets = 0;           // packets received
    u64 startMs = 0, resultMs = 0, listMs = 0, closedMs = 0;
    std::string error;         // a malformed packet
    u32 keepAliveMs = 5000;
    bool raw = false;          // SLoginDriver::SetRaw: its messages go to the sink
};

class SLoginDriver {
public:
    explicit SLoginDriver(STestClient& client) : m_client(client) { m_client.TrackDrops(); }

    // Queues the login on conn; the login is done once a role list arrives, a result other than 1 and 18
    // arrives, or the connection closes. keepAliveMs: how often a queued connection sends a packet.
    i32 Start(u32 conn, const SLoginSpec& spec, u32 keepAliveMs = 5000);
    // Asks for a role page; the connection is done again when the page (or a close) arrives.
    i32 RequestPage(u32 conn, u8 page);
    // Sends raw bodies on a connection that is past its login (tests of the role requests).
    i32 SendBody(u32 conn, const std::vector<u8>& body);
    // One round of the client loop.
    void Poll(u32 waitMs);
    // Polls until every started connection is done or timeoutMs passed; 1 when all are done.
    i32 RunUntilDone(u32 timeoutMs);
    // Polls for ms, recording what arrives.
    void RunFor(u32 ms);
    const SLoginState& State(u32 conn) const;
    SLoginState& MutableState(u32 conn);

    // For many connections that only read what the world sends: the messages of a connection set raw go to the
    // sink as they come (each unbatched, valid during the call only) instead of into its state's messages; its
    // packets are still counted and a malformed one still sets the error. The sink may queue sends, not close
    // or connect. A new Start clears raw.
    using MsgSink = std::function<void(u32 conn, const u8* msg, u32 length)>;
    void SetSink(MsgSink sink) { m_sink = std::move(sink); }
    void SetRaw(u32 conn, bool raw) { MutableState(conn).raw = raw; }
    // The packets that came on raw connections and their bytes on the wire, length prefixes included.
    u64 RawPackets() const { return m_rawPackets; }
    u64 RawWireBytes() const { return m_rawWireBytes; }

    SLoginDriver(const SLoginDriver&) = delete;
    SLoginDriver& operator=(const SLoginDriver&) = delete;
    ~SLoginDriver();

private:
    void OnPacket(u32 conn, const u8* body, u32 length);
    void CheckClosed();

    STestClient& m_client;
    std::vector<SLoginState> m_states;
    std::vector<u64> m_lastKeepAlive;
    MsgSink m_sink;
    u64 m_rawPackets = 0, m_rawWireBytes = 0;
    // The unpacking of compressed batches, made once: its work memory and room are large.
    ICompressor* m_lzo = nullptr;
    std::vector<u8> m_plain;
    std::vector<SLoginMsg> m_decoded;
    std::vector<u32> m_drops;
    u64 m_lastScanMs = 0;  // the last walk over every connection (closes missed, keep-alives)
};

// The last exchange gate among a connection's messages; null when none came.
const SLoginMsg* SFindExchangeGate(const SLoginState& state);
// Follows an exchange gate as the game client does: opens a connection to the gate's address and port and
// logs in there with the same account and password and the gate's key. Returns the new connection's number,
// or -1 when the gate names no server or the connection failed within timeoutMs.
i32 SFollowExchange(STestClient& client, SLoginDriver& driver, const SLoginSpec& first, const SLoginMsg& gate,
                    u32 timeoutMs);
