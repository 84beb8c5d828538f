/*
 * Turns accepted gate connections into sessions, steps them every pass and holds those without a
 * place in a queue. A session sits in either m_sessions or m_queue, and m_due picks out the
 * members of m_sessions that still need stepping. Requests to the database carry a small byte
 * context that ProcessDbRet reads back to route the answer, while billing answers come in through
 * the result methods and find their session or player by id. Moves between servers use short-lived
 * keys in m_keys and logout data kept in m_exchgeCache. Init comes before OpenGate, and
 * NotifyShutdown before ShutdownLoop, with Unit last.
 */
#include "center/login/center_loginmgr.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/cross_svr.h"
#include "center/login/login_calls.h"
#include "center/login/login_modules.h"
#include "core/global_services.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "net/net_server.h"
#include "platform/crc32.h"
#include "platform/csconv.h"
#include "platform/secret_compare.h"
#include "platform/time.h"
#include "platform/utility.h"

namespace {

constexpr i32 kLogCategory = 1;
constexpr u32 kMaxGatePacket = 8192;
// Limits how many logouts one ProcessLogutCache pass may try; entries skipped because they were
// tried this second do not count.
constexpr u32 kLogoutsPerPass = 51;
constexpr u64 kAnnounceMs = 1000;
constexpr u64 kRequeryMs = 15000;
// Counted from the latest request for the key, since OnExchgeSvrReq renews the expiry when the
// same account asks again.
constexpr u32 kKeyLifeSeconds = 20;
constexpr u32 kParentLostGraceSeconds = 300;
constexpr u32 kShutdownWaitSeconds = 5;
constexpr u32 kAuditPairs = 128;
constexpr u32 kActivitiesToWorld = 64;

// Cross-server bodies and their first u16.
constexpr u16 kXReqToParent = 2;
// The numbers are told apart by direction. Towards the parent 2 is a move request and 4 a state
// query; towards a child 2 is the offline notice and 4 the move request. An answer is 3 both ways.
constexpr u16 kXReqToChild = 4;
constexpr u16 kXRsp = 3;
constexpr u16 kXKeyOffline = 2;
constexpr u16 kXStateQuery = 4;
// Each size is the last field's offset plus its length: 81 + 4 here, 38 + 50 for the answer, 34 +
// 4 for the offline notice and 2 + 32 for the state query.
constexpr u32 kXReqSize = 85;
constexpr u32 kXRspSize = 88;
constexpr u32 kXKeyOfflineSize = 38;
constexpr u32 kXStateQuerySize = 34;

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

// Without a configuration the result is all ones, which callers see as -1 after a cast to i32.
// Callers that need a count therefore test the signed value first.
u32 CfgInt(i32 section, i32 key) {
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    return c ? c->GetInt(section, key) : 0xFFFFFFFFu;
}
// Never returns null, so the result can go straight to calls that expect a string.
const char* CfgStr(i32 section, i32 key) {
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    const char* s = c ? c->GetStr(section, key) : nullptr;
    return s ? s : "";
}

void Log(const char* text, i32 level = 2) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, level);
}

// Writes the low byte first whatever the machine's byte order, and byte by byte because message
// fields sit at odd offsets such as 51 and 61. The value 0x1234 is stored as 34 12.
void Wr16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void Wr32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
// Each byte is widened to u32 before its shift; without that, a top byte of 0x80 or more would be
// shifted into the sign bit of an int.
u32 Rd32(const u8* p) {
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}
// A text into a zero-padded field of size bytes, cut to size - 1 characters.
void PutText(u8* dst, u32 size, const char* text) {
    // Clearing the whole field first keeps stale stack bytes out of messages and guarantees the
    // terminator. The size must be at least 1, as size - 1 is unsigned.
    std::memset(dst, 0, size);
    if (text) std::memcpy(dst, text, strnlen(text, size - 1));
}
// The source must not lie inside dst, because the field is cleared before the text is read.
void CopyText(char* dst, u32 size, const char* src) { PutText(reinterpret_cast<u8*>(dst), size, src); }

// The list message [3][1] to the player's world: player id, n, n items of 48 bytes (n capped at 64).
void SendActivityList(SCPlayer* p, const _ORV_PaymentActivityItem* items, u32 count) {
    // A null list counts as zero items whatever count says, and the 7 header bytes still go out,
    // so the world gets an answer. Two items make 7 + 96 = 103 bytes. The cap also keeps n within
    // the buffer and its single length byte.
    const u32 n = items ? (count < kActivitiesToWorld ? count : kActivitiesToWorld) : 0;
    u8 msg[7 + 48 * kActivitiesToWorld];
    msg[0] = 3;
    msg[1] = 1;
    Wr32(msg + 2, p->GetPlayerId());
    msg[6] = static_cast<u8>(n);
    for (u32 i = 0; i < n; ++i) std::memcpy(msg + 7 + 48 * i, &items[i], 48);
    p->SendMsgToPlayerWorld(msg, 7 + 48 * n);
}

void SendDrawResult(SCPlayer* p, i32 ok) {
    u8 buf[256];
    const u32 len = SBuildWorldCall(buf, sizeof buf, "PlayerSet:ProcessCenterDrawActivityRes", p->GetPlayerId(), ok);
    if (len) p->SendMsgToPlayerWorld(buf, len);
}

// ---- The bridge's report sources ----
i32 BridgeOnline() {
    // The bridge functions look their module up on each call instead of keeping a pointer, so they
    // report 0 while the module does not exist.
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    return players ? static_cast<i32>(players->GetCount()) : 0;
}
i32 BridgeLineOnline(i32 line) {
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    // The sign is tested before the cast, since a negative line would otherwise become a huge
    // unsigned line number.
    return players && line > 0 ? static_cast<i32>(players->GetLineCount(static_cast<u32>(line))) : 0;
}
i32 BridgeQueue() {
    SCenterLoginMgr* login = SGetCenterLoginMgr();
    return login ? static_cast<i32>(login->GetQueueCnt()) : 0;
}
i32 BridgePaymentInfo(u32 words[10]) {
    SCenterLoginMgr* login = SGetCenterLoginMgr();
    IPayment* pay = login ? login->GetPayment() : nullptr;
    if (!pay) return 0;
    _ORV_PaymentInfo info{};
    pay->GetPaymentInfo(info);
    static_assert(sizeof info == 10 * sizeof(u32), "the billing status is ten words");
    std::memcpy(words, &info, sizeof info);
    return 1;
}
i32 BridgeChild(i32 node) {
    SGCrossSvr* cross = SGetCrossSvr();
    return cross ? cross->IsChildConnected(node) : 0;
}
i32 BridgeParent() {
    SGCrossSvr* cross = SGetCrossSvr();
    return cross ? cross->IsParentConnected() : 0;
}
// Built once at program start and handed over by Init; Unit replaces it with an empty set so that
// the bridge stops calling in here.
const SBridgeSources kBridgeSources = [] {
    SBridgeSources s;
    s.onlineCount = &BridgeOnline;
    s.lineOnlineCount = &BridgeLineOnline;
    s.queueCount = &BridgeQueue;
    s.paymentInfo = &BridgePaymentInfo;
    s.isChildConnected = &BridgeChild;
    s.isParentConnected = &BridgeParent;
    return s;
}();

// A random (version 4) UUID's text, from the system's random source; 0 when the source failed.
u32 NewExchangeKey(char* out, u32 size) {
    u8 b[16];
    u32 got = 0;
    // getrandom may deliver fewer bytes than asked for, so the loop goes on until all 16 are
    // there. A key is never built from a partly filled buffer.
    while (got < sizeof b) {
        ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) return 0;
        got += static_cast<u32>(n);
    }
    // The version goes into the high half of byte 6 and the variant into the top two bits of byte
    // 8: 0xAB becomes 0x4B and 0xFF becomes 0xBF. The text has 36 characters, so out needs 37
    // bytes.
    b[6] = static_cast<u8>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<u8>((b[8] & 0x3F) | 0x80);
    std::snprintf(out, size, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
                  b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return 1;
}

}  // namespace

SCenterLoginMgr::SCenterLoginMgr() = default;

SCenterLoginMgr::~SCenterLoginMgr() {
    // The blocks go back to m_pool here, in the destructor body, while the pool member still
    // exists. m_due only repeats pointers from m_sessions, so it is cleared without releasing
    // anything; releasing from it too would free a block twice.
    for (auto& [id, s] : m_sessions) ReleaseSession(s);
    m_sessions.clear();
    m_due.clear();
    for (SCPlayerSession* s : m_queue) ReleaseSession(s);
    m_queue.clear();
}

// ---- Module ----

u32 SCenterLoginMgr::Init() {
    m_gateOpen = 0;
    m_queueChanged = 0;
    // Both timers start at the present, so the first repeat query for unacknowledged records comes
    // more than 15 seconds after Init and not on the first pass.
    m_lastAnnounce = m_lastRequery = SGetMilliSecondes64();
    m_idCounter = kFirstIdCounter;
    m_payment = nullptr;
    m_lastPayEvent = 0;
    m_logoutCache.clear();

    m_maxPlayers = SGetMaxPlayerNum();
    i32 queue = static_cast<i32>(CfgInt(SSC_NET, SSC_MAXQUEUE));
    if (queue < 0) queue = 0;
    // Every session needs a block whether it plays or waits, so the pool covers both: 2000 players
    // and a queue of 500 give 2500 blocks. The sum is taken in 64 bits so that it cannot overflow
    // before the range check.
    const i64 blocks = static_cast<i64>(queue) + m_maxPlayers;
    if (!m_poolMade) {
        if (blocks > 0x7FFFFFFF || !m_pool.Create(static_cast<i32>(sizeof(SCPlayerSession)), static_cast<i32>(blocks)))
            return 0;
        m_poolMade = 1;
    }
    m_poolBlocks = static_cast<u32>(blocks);

    // A missing key reads as -1 and opens the link too: only an explicit 0 runs without billing.
    if (static_cast<i32>(CfgInt(SSC_PAYMENT, SSC_PAY_ON)) != 0) {
        m_payment = SCreatePayment(0);
        if (!m_payment) {
            Log("Payment start failed, Error:-8009\n", 3);
            return 0;
        }
        // The object passes itself as the receiver of the link's answers, so it must stay alive
        // until Unit has closed the link.
        i32 r = m_payment->Start(CfgStr(SSC_PAYMENT, SSC_PAY_HOSTNAME),
                                 static_cast<u16>(CfgInt(SSC_PAYMENT, SSC_PAY_PORT)),
                                 CfgStr(SSC_PAYMENT, SSC_PAY_RECHARGEHOST),
                                 static_cast<u16>(CfgInt(SSC_PAYMENT, SSC_PAY_RECHARGEPORT)),
                                 CfgStr(SSC_PAYMENT, SSC_PAY_GATEWAYACC), CfgStr(SSC_PAYMENT, SSC_PAY_GATEWAYPWD),
                                 CfgInt(SSC_PAYMENT, SSC_PAY_GATEID), CfgInt(SSC_PAYMENT, SSC_PAY_GAMEID), this, 1);
        // On failure m_payment stays set; closing and releasing it is left to Unit.
        if (r != 1) {
            char line[64];
            std::snprintf(line, sizeof line, "Payment start failed, Error:%d\n", r);
            Log(line, 3);
            return 0;
        }
    }
    if (!SRegTimeTask(STTL_50MS, &SCenterLoginMgr::ActiveTask, this)) return 0;
    if (!SRegTimeTask(STTL_1000MS, &SCenterLoginMgr::Active1FPSTask, this)) return 0;
    // Registration comes after the last failure exit, so a failed Init never leaves the society
    // services with a pointer to this module.
    SSetSocialBilling(this);
    SSetBridgeSources(kBridgeSources);
    return 1;
}

// The numbers are passed on in the order b, a, c, not in the order they arrive. A null name goes
// out as an empty text.
i32 SCenterLoginMgr::ReqSocialDestroy(u32 a, u32 b, u32 c, const char* name) {
    if (!m_payment) return 1;
    return m_payment->NSGroupDelete(name ? name : "", b, a, c, 0);
}

void SCenterLoginMgr::Unit() {
    // Clears the registration only while it still points here, so that another module that has
    // registered since keeps its place.
    if (SGetSocialBilling() == this) SSetSocialBilling(nullptr);
    SSetBridgeSources(SBridgeSources{});
    m_gateOpen = 0;
    // Sessions are released while the network server and the billing link still exist, because
    // their connections belong to the one and their requests go through the other. Only then are
    // the two closed.
    for (auto& [id, s] : m_sessions) ReleaseSession(s);
    m_sessions.clear();
    m_due.clear();
    for (SCPlayerSession* s : m_queue) ReleaseSession(s);
    m_queue.clear();
    m_accounts.clear();
    if (IServer* net = SGetNetServer()) net->Close();
    if (m_payment) {
        m_payment->Close();
        m_payment->Release();
        m_payment = nullptr;
    }
}

void SCenterLoginMgr::NotifyShutdown() {
    // The stamp starts the wait that ShutdownLoop measures. Players who are away on another server
    // are then turned into pending logouts, so that ShutdownLoop has them to send.
    m_shutdownStamp = Now();
    UnregAllExchgeCache();
}

// Returns 1 when the shutdown may go on: when no logout is pending, or when more than 5 seconds
// have passed. With a stamp of 100, second 105 still waits and second 106 gives up. Each call also
// runs a billing pass, without which the cache would not drain.
u32 SCenterLoginMgr::ShutdownLoop() {
    ProcessPayment();
    return m_logoutCache.empty() || Now() - m_shutdownStamp > kShutdownWaitSeconds ? 1u : 0u;
}

i32 SCenterLoginMgr::OpenGate() {
    i32 threads = static_cast<i32>(CfgInt(SSC_NET, SSC_THREADNUM));
    // A missing or non-positive thread setting falls back to the number of online processors, and
    // to 1 if the system cannot tell.
    if (threads < 1) threads = static_cast<i32>(sysconf(_SC_NPROCESSORS_ONLN));
    if (threads < 1) threads = 1;
    IServer* net = SGetNetServer();
    // Waiting players hold connections too, so the queue length is added to the player limit. The
    // signed test keeps a missing setting, read as all ones, from being added as a huge count.
    const u32 conns = m_maxPlayers + static_cast<u32>(static_cast<i32>(CfgInt(SSC_NET, SSC_MAXQUEUE)) > 0
                                                          ? CfgInt(SSC_NET, SSC_MAXQUEUE)
                                                          : 0);
    const u16 port = static_cast<u16>(CfgInt(SSC_NET, SSC_NET_PORT));
    if (!net || !net->Start(port, conns, CfgInt(SSC_NET, SSC_SENDBUFF), CfgInt(SSC_NET, SSC_RECVBUFF), kMaxGatePacket,
                            static_cast<u32>(threads))) {
        // The operator needs the address, the port and the system's reason (a port taken, a low port).
        const i32 err = net ? SGetLastError() : 0;
        char why[128] = "no network server";
        if (net) {
            // An error of 0 means that no system call gave a reason, so the text names the
            // connection count instead. Otherwise the system's description is used, or the bare
            // number when there is none.
            if (err == 0)
                std::snprintf(why, sizeof why, "no memory or threads for %u connections", conns);
            else if (!SGetErrorDesc(err, why, sizeof why))
                std::snprintf(why, sizeof why, "error %d", err);
        }
        char line[256];
        std::snprintf(line, sizeof line, "Net Open Gate failed: cannot listen on 0.0.0.0:%u (every address): %s",
                      static_cast<u32>(port), why);
        Log(line, 3);
        SWriteStartupLog(line);
        return 0;
    }
    // Set only after the server listens. ProcessConnection accepts nothing before this, and
    // ProcessSessions puts kickable sessions offline while it is 0.
    m_gateOpen = 1;
    return 1;
}

// The sum counts no session twice, since moving to or from the queue takes it out of the other
// container.
u32 SCenterLoginMgr::GetSessionCount() { return static_cast<u32>(m_sessions.size() + m_queue.size()); }

void SCenterLoginMgr::ActiveTask(void* self) { static_cast<SCenterLoginMgr*>(self)->Active(); }
void SCenterLoginMgr::Active1FPSTask(void* self) { static_cast<SCenterLoginMgr*>(self)->Active1FPS(); }

// Accepting comes first, so a new session gets its first step in the same pass.
void SCenterLoginMgr::Active() {
    ProcessConnection();
    ProcessSessions();
    ProcessPayment();
}

void SCenterLoginMgr::Active1FPS() {
    ProcessExchgeKeyset();
    ProcessExchgCache();
}

// ---- Connections and sessions ----

u32 SCenterLoginMgr::NextSessionId(u32 last) {
    // Zero is skipped when the counter wraps: after 0xFFFFFFFF comes 1.
    const u32 id = last + 1;
    return id == 0 ? 1 : id;
}

i64 SCenterLoginMgr::FreePlaces(i64 maxPlayers, u64 active, u64 reserved) {
    // Signed and clamped: a limit lowered below the active count admits nobody rather than everybody.
    const i64 free = maxPlayers - static_cast<i64>(active) - static_cast<i64>(reserved);
    // With a limit of 100, 90 active and 4 reserved, 6 places are free; with 15 reserved the
    // result would be -5 and becomes 0.
    return free < 0 ? 0 : free;
}

void SCenterLoginMgr::ProcessConnection() {
    if (!m_gateOpen) return;
    IServer* net = SGetNetServer();
    if (!net) return;
    IConnection* c = nullptr;
    for (;;) {
        // Connections that dropped while waiting are shut down and passed over until a live one
        // turns up. At most one connection becomes a session per pass, which spreads out a rush of
        // logins.
        c = net->GetNewConnection();
        if (!c) return;
        if (c->IsConnected()) break;
        c->Shutdown();
    }
    const u32 id = NextSessionId(m_idCounter);
    m_idCounter = id;
    // The count is checked against the configured number of blocks before the pool is asked. When
    // no block is left the connection is closed, and the id just taken is simply not used.
    void* block = m_poolUsed < m_poolBlocks ? m_pool.Alloc() : nullptr;
    if (!block) {
        c->Shutdown();
        return;
    }
    ++m_poolUsed;
    SCPlayerSession* s = new (block) SCPlayerSession;
    // A session whose Init failed is in no container yet, but still goes through ReleaseSession,
    // so its Unit must cope with a partly set up session.
    if (!s->Init(this, id, c)) {
        c->Shutdown();
        ReleaseSession(s);
        return;
    }
    // After the counter has wrapped, a long-lived session may still hold this id. It is released
    // first, and the plain assignments below then replace its pointer in both maps, including any
    // entry left in m_due.
    auto old = m_sessions.find(id);
    if (old != m_sessions.end()) {
        ReleaseSession(old->second);
        m_sessions.erase(old);
    }
    m_sessions[id] = s;
    m_due[id] = s;
    s->Online();
}

// The session was built with placement new, so its destructor is called by hand before the block
// returns to the pool. Callers must drop their own pointers from the containers; this method
// touches none of them.
void SCenterLoginMgr::ReleaseSession(SCPlayerSession* s) {
    if (!s) return;
    s->Unit();
    s->~SCPlayerSession();
    m_pool.Free(s);
    if (m_poolUsed) --m_poolUsed;
}

void SCenterLoginMgr::ProcessSessions() {
    // Sessions in the game that are not due count as active without a step: their step would change nothing.
    // The due ones are walked in id order, as the whole map would be.
    u32 active = 0;
    size_t walkedKept = 0;
    for (auto it = m_due.begin(); it != m_due.end();) {
        SCPlayerSession* s = it->second;
        // With the gate closed, a session that may be kicked is put offline just before its step,
        // so the step already works on the new state.
        if (!m_gateOpen && s->CanKick()) s->Offline(nullptr);
        s->Runtine();
        const i32 st = s->GetState();
        // Relies on the order of the state values: whatever is at or above SSS_WAIT_REQ takes up a
        // player's place. A new state must be put on the proper side of it.
        if (st >= SSS_WAIT_REQ) {
            ++active;
            ++walkedKept;
            // A playing session leaves only m_due. It stays in m_sessions, is still counted as
            // active below, and is stepped again once MarkSessionDue puts it back.
            if (st == SSS_PLAYING) {
                it = m_due.erase(it);
                continue;
            }
        } else if (st == SSS_DEF) {
            // SSS_DEF after a step means the session is finished. The release must come before
            // m_due.erase, because the id used for m_sessions is read through the same iterator.
            ReleaseSession(s);
            m_sessions.erase(it->first);
            it = m_due.erase(it);
            continue;
        } else if (st == SSS_WAIT_QUEUE) {
            // The player is told the place he is about to take: with 3 already waiting he hears 4.
            // He holds no place while queued, so he is counted neither as active nor as kept.
            s->OnQueueChged(static_cast<i32>(m_queue.size() + 1));
            m_queue.push_back(s);
            m_queueChanged = 1;
            m_sessions.erase(it->first);
            it = m_due.erase(it);
            continue;
        } else {
            ++walkedKept;
        }
        ++it;
    }
    // Adds the sessions that were not stepped, which are the playing ones outside m_due. With 10
    // sessions, 4 kept by the walk and 3 of those active, the result is 3 + 6 = 9. walkedKept must
    // therefore count each session still in m_sessions that was walked.
    active += static_cast<u32>(m_sessions.size() - walkedKept);
    // On server type 1, issued keys hold places for players on their way in; elsewhere the players
    // who are away keep theirs, so that they can come back.
    i64 free = FreePlaces(m_maxPlayers, active, SGetSvrType() == 1 ? m_keys.size() : m_exchgeCache.size());
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        SCPlayerSession* s = *it;
        if (!m_gateOpen && s->CanKick()) s->Offline(nullptr);
        s->Runtine();
        const i32 st = s->GetState();
        if (st == SSS_DEF) {
            // A finished session is not released here but goes back to m_sessions and m_due, where
            // the next pass steps it and then handles its state.
            m_sessions[s->GetId()] = s;
            m_due[s->GetId()] = s;
            it = m_queue.erase(it);
            m_queueChanged = 1;
            continue;
        }
        // Places go out from the front of the queue, so whoever waited longest enters first.
        // Lowering free for each one keeps a pass from admitting more players than there are
        // places.
        if (st == SSS_WAIT_QUEUE && free > 0) {
            s->OnQueueDone();
            m_sessions[s->GetId()] = s;
            m_due[s->GetId()] = s;
            it = m_queue.erase(it);
            --free;
            m_queueChanged = 1;
            continue;
        }
        ++it;
    }
    AnnounceQueue();
}

void SCenterLoginMgr::AnnounceQueue() {
    const u64 now = SGetMilliSecondes64();
    // Positions go out when the queue has changed and more than a second has passed since the last
    // round. The flag stays set until then, so a change 300 ms after a round is announced later,
    // not lost.
    if (now - m_lastAnnounce <= kAnnounceMs || !m_queueChanged) return;
    i32 pos = 1;
    for (SCPlayerSession* s : m_queue) s->OnQueueChged(pos++);
    m_queueChanged = 0;
    m_lastAnnounce = now;
}

// Searches m_sessions only. A billing or database answer for a session that is queued or already
// released finds nothing and is dropped by the callers.
SCPlayerSession* SCenterLoginMgr::FindSession(u32 id) const {
    auto it = m_sessions.find(id);
    return it == m_sessions.end() ? nullptr : it->second;
}

void SCenterLoginMgr::MarkSessionDue(SCPlayerSession* s) {
    auto it = m_sessions.find(s->GetId());
    // The pointer is compared as well as the id, since an id can be taken over by another session.
    // Queued sessions are not in m_sessions and are left alone; one that is already due stays due
    // once.
    if (it != m_sessions.end() && it->second == s) m_due.emplace(it->first, s);
}

u32 SCenterLoginMgr::GetTotalOnlineCount() const {
    // Counts sessions in every state, unlike the active count in ProcessSessions, and leaves the
    // queue out. OnExchgeSvrReq uses it to decide whether another key may be issued.
    return static_cast<u32>(m_sessions.size() + (SGetSvrType() == 1 ? m_keys.size() : m_exchgeCache.size()));
}

// ---- Accounts ----

u32 SCenterLoginMgr::GenAccID(const char* text) {
    if (!text) return 0;
    // The terminating zero is part of the checksum, so a text of 2 characters is hashed over 3
    // bytes. Leaving it out would give different ids for the same names.
    return SToCrc32(text, static_cast<i32>(std::strlen(text) + 1));
}

// The common key of m_accounts, m_keys and m_exchgeCache: game 12 and account bob give 12bob. A
// lookup in them must use it too; m_logoutCache differs and goes by the billing account number.
std::string SCenterLoginMgr::GenAccKey(u32 gameId, const char* account) {
    char head[16];
    std::snprintf(head, sizeof head, "%u", gameId);
    return std::string(head) + (account ? account : "");
}

void SCenterLoginMgr::Reg(u32 gameId, const char* account, SCPlayerSession* session) {
    if (!account || !account[0]) return;
    // A later registration replaces the earlier session without touching it.
    m_accounts[GenAccKey(gameId, account)] = session;
}

void SCenterLoginMgr::Unreg(u32 gameId, const char* account) {
    if (!account) return;
    auto it = m_accounts.find(GenAccKey(gameId, account));
    if (it == m_accounts.end()) return;
    // The session is read after its entry is gone, so it must still be alive when Unreg is called.
    // On server type 1 its index names the child server that is told the player went offline; -1
    // means there is none to tell.
    SCPlayerSession* s = it->second;
    m_accounts.erase(it);
    if (SGetSvrType() == 1 && s && s->GetDbIndex() != -1) SendExchgeOffline(account, gameId, s->GetDbIndex());
}

SCPlayerSession* SCenterLoginMgr::FindReged(u32 gameId, const char* account) const {
    if (!account) return nullptr;
    auto it = m_accounts.find(GenAccKey(gameId, account));
    return it == m_accounts.end() ? nullptr : it->second;
}

// ---- Database results ----

void SCenterLoginMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    // The parameter is the context given with the request, returned unchanged: byte 1 holds the
    // operation, and the numbers start at byte 2.
    const u8* c = result->GetParam(len);
    if (!c || len < 2) return;
    const u8 op = c[1];
    // These operations belong to a session whose id is in bytes 2 to 5, hence the 6 bytes
    // required. A session that ended while the query ran is not found, and its result is ignored.
    if (op <= 3 || op == SSDB_LOCAL_ACCOUNT) {
        if (len < 6) return;
        if (SCPlayerSession* s = FindSession(Rd32(c + 2))) s->ProcessDBRet(result);
        return;
    }
    switch (op) {
        case SLDB_CHARGE:
            OnDbCharge(result, c, len);
            break;
        case SLDB_CHARGE_AUDIT:
            OnDbChargeAudit(result, c, len);
            break;
        case SLDB_UNACK_CASH:
        case SLDB_UNACK_IBPAY:
        case SLDB_UNACK_IBUSE:
            OnDbUnAcked(result, op);
            break;
        case SLDB_ACCOUNT_NOTICE:
            // Billing is answered only when the query itself ran; a database error sends nothing
            // back. Any return code but 1 is reported as 0. The 14 bytes are the 2 leading ones
            // and three numbers.
            if (m_payment && result->GetExeCode() == 0 && len >= 14)
                m_payment->CreateOrUpdateUserResult(result->GetRetCode() == 1 ? 1 : 0, Rd32(c + 2), Rd32(c + 6),
                                                    Rd32(c + 10));
            break;
        default:
            break;
    }
}

void SCenterLoginMgr::OnDbCharge(IProcResult* result, const u8* c, u32 len) {
    // Reads the 24 bytes laid out by UserChargeNotify; the offsets in both methods must change
    // together.
    if (len < 24) return;
    const u32 accountId = Rd32(c + 2);
    const u64 detailId = static_cast<u64>(Rd32(c + 6)) | static_cast<u64>(Rd32(c + 10)) << 32;
    const u32 gameId = Rd32(c + 14);
    const u16 kind = static_cast<u16>(c[18] | c[19] << 8);
    const u32 sequence = Rd32(c + 20);
    char line[96];
    if (result->GetExeCode() != 0) {
        // No answer: the service sends the notice again.
        std::snprintf(line, sizeof line, "Payment ProcessDBCharge failed, ExcCode:%d\n", result->GetExeCode());
        Log(line);
        return;
    }
    if (!m_payment) return;
    const i32 code = result->GetRetCode();
    switch (code) {
        case 0:
            m_payment->UserChargeResult(0, accountId, detailId, gameId, 0, kind, sequence);
            break;
        case 1: {
            // A success without a row has no amount to report, so nothing is confirmed to billing.
            if (result->GetRowCount() < 1) {
                Log("PaymentUserCharge DB Logic failed\n");
                break;
            }
            u32 amount = 0;
            result->GetData(0, 0, amount);
            // Billing gets its answer whether or not the player is online; the script in the
            // player's world runs only if he is found here.
            m_payment->UserChargeResult(1, accountId, detailId, gameId, amount, kind, sequence);
            if (SCenterPlayerMgr* players = SGetCenterPlayerMgr())
                if (SCPlayer* p = players->FindPlayerByPaymentInfo(accountId, gameId))
                    p->WorldExcScript("Me:OnIBRecharge()");
            break;
        }
        case 2:
            m_payment->UserChargeResult(-1201, accountId, detailId, gameId, 0, kind, sequence);
            break;
        case 3:
            m_payment->UserChargeResult(-1472, accountId, detailId, gameId, 0, kind, sequence);
            break;
        case 4:
            m_payment->UserChargeResult(-1441, accountId, detailId, gameId, 0, kind, sequence);
            break;
        // An unknown code is logged and leaves the notice unanswered, rather than reporting a
        // result that the database did not give.
        default:
            std::snprintf(line, sizeof line, "Payment ProcessDBCharge Unkonwn Code:%d\n", code);
            Log(line);
            break;
    }
}

void SCenterLoginMgr::OnDbChargeAudit(IProcResult* result, const u8* c, u32 len) {
    if (!m_payment || len < 14 || result->GetExeCode() != 0 || result->GetRetCode() == 0) return;
    _ORV_CHARGE_INFO pairs[kAuditPairs];
    u32 n = 0;
    // The test on n keeps the rows within the fixed array. The three numbers from the context
    // return to billing in the call after the loop, so that it can match the answer to its
    // question.
    for (u32 row = 0; row < result->GetRowCount() && n < kAuditPairs; ++row, ++n) {
        unsigned long long detail = 0;
        i32 value = 0;
        result->GetData(row, 0, detail);
        result->GetData(row, 1, value);
        pairs[n].detailId = detail;
        pairs[n].value = static_cast<u32>(value);
    }
    m_payment->UserChargeAuditResult(1, Rd32(c + 2), Rd32(c + 6), n, pairs, Rd32(c + 10));
}

void SCenterLoginMgr::OnDbUnAcked(IProcResult* result, u8 op) {
    if (!m_payment || result->GetExeCode() != 0) return;
    // Both helpers start from 0, so a column that GetData does not fill is sent as 0 and not as
    // leftover memory.
    auto u = [&](u32 row, u32 col) {
        u32 v = 0;
        result->GetData(row, col, v);
        return v;
    };
    auto i = [&](u32 row, u32 col) {
        i32 v = 0;
        result->GetData(row, col, v);
        return v;
    };
    for (u32 row = 0; row < result->GetRowCount(); ++row) {
        char account[256] = {};
        result->GetData(row, 0, account, sizeof account);
        unsigned long long record = 0;
        // The three result sets differ in their columns: the record number is in column 7 for cash
        // exchanges and in column 3 for the other two. It must be the right one, because the
        // billing answer returns it and the acknowledgement uses it.
        if (op == SLDB_UNACK_CASH) {
            result->GetData(row, 7, record);
            m_payment->CashExchange(account, u(row, 1), u(row, 2), u(row, 3), u(row, 4), u(row, 5), u(row, 6), record,
                                    i(row, 8), 0);
            continue;
        }
        result->GetData(row, 3, record);
        if (op == SLDB_UNACK_IBUSE) {
            m_payment->UserIBUse(account, u(row, 1), u(row, 2), record, static_cast<u32>(i(row, 4)),
                                 static_cast<u32>(i(row, 5)), u(row, 6), 0);
            continue;
        }
        const u32 a = u(row, 6);
        char address[20];
        // The lowest byte is printed first, which suits an address kept in network byte order and
        // read on a little-endian machine.
        std::snprintf(address, sizeof address, "%u.%u.%u.%u", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, a >> 24);
        char name[64] = {};
        result->GetData(row, 8, name, sizeof name);
        char item[96];
        // The item number and name travel as one text: number 7 with the name Sword becomes
        // 7-Sword.
        std::snprintf(item, sizeof item, "%d-%s", i(row, 7), name);
        m_payment->UserIBPay(account, u(row, 1), u(row, 2), record, static_cast<u32>(i(row, 4)),
                             static_cast<u32>(i(row, 5)), address, item, static_cast<u32>(i(row, 9)),
                             static_cast<u32>(i(row, 10)), static_cast<u32>(i(row, 11)), u(row, 12), 0);
    }
}

// ---- Billing answers ----

void SCenterLoginMgr::EventNotify(_ORV_PaymentInfo& info) {
    // Logs an event only when its error code differs from the last one, so a repeated state does
    // not fill the log.
    if (info.payError == m_lastPayEvent) return;
    char line[128];
    std::snprintf(line, sizeof line, "Payment error suc :%d bConnected:%u nRecCont:%u", info.payError, info.payBound,
                  info.payRecv);
    Log(line);
    m_lastPayEvent = info.payError;
}

i32 SCenterLoginMgr::UserAuthenticationResult(u32 sessionId, const char*, int result, u32 accountId, int,
                                              u32 authValue, u32, u32) {
    // The session id sent with the request comes back as the first argument. The session may have
    // ended meanwhile, and 0 then says that nobody took the answer.
    SCPlayerSession* s = FindSession(sessionId);
    if (!s) return 0;
    s->OnPayAuthResult(result, accountId, authValue);
    return 1;
}

i32 SCenterLoginMgr::JoinUserAuthenticationResult(u32 sessionId, const char*, int result, u32 accountId,
                                                  u32 authValue) {
    SCPlayerSession* s = FindSession(sessionId);
    if (!s) return 0;
    s->OnPayAuthResult(result, accountId, authValue);
    return 1;
}

i32 SCenterLoginMgr::NSRoleCreateResult(u32 sessionId, const char*, int result, u32 roleId) {
    SCPlayerSession* s = FindSession(sessionId);
    if (!s) return 0;
    s->OnPayCreateResult(result, roleId);
    return 1;
}

i32 SCenterLoginMgr::NSRoleRenameResult(u32 sessionId, const char*, int result) {
    SCPlayerSession* s = FindSession(sessionId);
    if (!s) return 0;
    s->OnPayRenmaeResult(result);
    return 1;
}

i32 SCenterLoginMgr::RoleEnterGameResult(u32 sessionId, const char*, int result, u32, u32 secondsLeft) {
    SCPlayerSession* s = FindSession(sessionId);
    if (!s) return 0;
    s->OnPayEnterGameResult(result, secondsLeft);
    return 1;
}

i32 SCenterLoginMgr::ReqSocialCreate(ICPlayer* player, const char* name) {
    if (!player || !name || !name[0]) return 0;
    const SAccountData& acc = player->GetAccount();
    // Without a link the answer is made up on the spot: success, with the checksum of the name as
    // group id. The player's society part thus gets CreateLeague before this method returns, so a
    // caller must have its own state ready first.
    if (!m_payment) return NSGroupCreateResult(player->GetPlayerId(), acc.account, 1, GenAccID(name));
    char utf8[256];
    // The name goes out in UTF-8, converted from the configured character set. If it cannot be
    // converted or does not fit, no request is made.
    if (SAnsiToUtf8(name, static_cast<u32>(std::strlen(name)), utf8, sizeof utf8, CfgStr(SSC_LAUNGUAGE, SSC_CHARACTERSET)) < 0)
        return 0;
    return m_payment->NSGroupCreate(acc.account, acc.roleId, utf8, acc.gameId, player->GetPlayerId()) ? 1 : 0;
}

i32 SCenterLoginMgr::ReqSocialExchange(ICPlayer* player, u32 a, u32 b, const char*) {
    if (!player) return 0;
    if (!m_payment) return 1;
    const SAccountData& acc = player->GetAccount();
    return m_payment->NSGroupTransfer(acc.account, acc.roleId, b, a, acc.gameId, 0);
}

i32 SCenterLoginMgr::ReqSocialExchangeDir(const char* account, u32 a, u32 b, u32 c, const char*) {
    if (!m_payment) return 1;
    // No player is at hand for an operator's transfer, so the game id comes from the configuration
    // and not from an account.
    return m_payment->NSGroupTransfer(account ? account : "", a, c, b, CfgInt(SSC_PAYMENT, SSC_PAY_GAMEID), 0);
}

i32 SCenterLoginMgr::NSGroupCreateResult(u32 playerId, const char*, int result, u32 leagueId) {
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    // The player may have left while billing worked; the answer is then dropped but still reported
    // as handled.
    SCPlayer* p = players ? players->FindPlayer(playerId) : nullptr;
    if (p)
        if (ICPlayerSociety* s = p->GetSociety()) s->CreateLeague(leagueId, result == 1 ? 1 : 0);
    return 1;
}
i32 SCenterLoginMgr::GetActivityListResult(u32 playerId, const char* account, int result,
                                           _ORV_PaymentActivityItem* items, u32 count) {
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    SCPlayer* p = players ? players->FindPlayer(playerId) : nullptr;
    if (!p) return 1;
    // A failed request is only logged; the message to the world still goes out, so the player's
    // side is not left waiting.
    if (result != 1) {
        char line[128];
        std::snprintf(line, sizeof line, "GetActivityListResult Failed AccName:%s nResultCode:%d",
                      account ? account : "", result);
        Log(line);
    }
    SendActivityList(p, items, count);
    return 1;
}

i32 SCenterLoginMgr::DrawActivityResult(u32 playerId, const char* account, int result) {
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    SCPlayer* p = players ? players->FindPlayer(playerId) : nullptr;
    if (!p) return 0;
    if (result != 1) {
        char line[128];
        std::snprintf(line, sizeof line, "DrawActivityResult Failed AccName:%s nResultCode:%d", account ? account : "",
                      result);
        Log(line);
    }
    SendDrawResult(p, result == 1 ? 1 : 0);
    return 1;
}

i32 SCenterLoginMgr::GetPaymentActivityLs(const char* account, u32 billAccId, u32 roleId, u32 kind, u32 level,
                                          u32 gameId, u32 playerId) {
    // When the request cannot be sent no billing answer will follow, so the player's world gets an
    // empty list at once.
    if (m_payment && m_payment->GetActivityList(account, billAccId, roleId, kind, level, gameId, playerId)) return 1;
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    if (SCPlayer* p = players ? players->FindPlayer(playerId) : nullptr) SendActivityList(p, nullptr, 0);
    return 0;
}

i32 SCenterLoginMgr::DrawPaymentActivity(const char* account, u32 billAccId, u32 roleId, u32 activity,
                                         const char* text, i32 n, u32 gameId, u32 playerId) {
    // As with the list, a draw that cannot be requested is answered here with a failure.
    if (m_payment && m_payment->DrawActivity(account, billAccId, roleId, activity, text, n, gameId, playerId))
        return 1;
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    if (SCPlayer* p = players ? players->FindPlayer(playerId) : nullptr) SendDrawResult(p, 0);
    return 0;
}

namespace {

// The service took the record (1) or already has it (-1460, -1282, -1458): it can be acknowledged.
bool RecordTaken(int result) { return result == 1 || result == -1460 || result == -1282 || result == -1458; }

// Acknowledging ends the matter for a record. One that billing refused is only logged and stays
// unacknowledged, so a later query can find it again. The acknowledgement carries no context
// bytes, so ProcessDbRet has nothing to route for it.
void AckOrLog(int result, u64 id, int (*ack)(unsigned long long, unsigned char*, unsigned int, int),
              const char* what) {
    if (RecordTaken(result)) {
        ack(id, nullptr, 0, -1);
        return;
    }
    char line[128];
    std::snprintf(line, sizeof line, "Payment %s failed, Detail:%d ResultCode:%d \n", what,
                  static_cast<i32>(static_cast<u32>(id)), result);
    Log(line);
}

}  // namespace

i32 SCenterLoginMgr::CashExchangeResult(u32, const char*, int result, u64 id, int) {
    AckOrLog(result, id, &SDBAckCashExchange, "CashExchangeResult");
    return 1;
}
i32 SCenterLoginMgr::UserIBUseResult(u32, const char*, int result, u64 id) {
    AckOrLog(result, id, &SDBAckIBUse, "UserIBUseResult");
    return 1;
}
i32 SCenterLoginMgr::UserIBPayResult(u32, const char*, int result, u64 id, u32) {
    AckOrLog(result, id, &SDBAckIBPay, "UserIBPayResult");
    return 1;
}

i32 SCenterLoginMgr::UserChargeNotify(u32 accountId, u64 detailId, u32 amount, u32 x, u32 y, u32 gameId, u16 u,
                                      u32 v) {
    // A nonzero x or y only causes a warning; the charge goes ahead all the same.
    if (x || y) {
        char line[128];
        std::snprintf(line, sizeof line, "UserChargeNotify warning:A:%d Det:%u Am:%d GmeId:%d\n",
                      static_cast<i32>(accountId), static_cast<u32>(detailId), static_cast<i32>(amount),
                      static_cast<i32>(gameId));
        Log(line);
    }
    // Layout read back by OnDbCharge: account at 2, the two halves of the detail id at 6 and 10,
    // game at 14, u at 18 and v at 20.
    u8 ctx[24] = {1, SLDB_CHARGE};
    Wr32(ctx + 2, accountId);
    Wr32(ctx + 6, static_cast<u32>(detailId));
    Wr32(ctx + 10, static_cast<u32>(detailId >> 32));
    Wr32(ctx + 14, gameId);
    Wr16(ctx + 18, u);
    Wr32(ctx + 20, v);
    // A 1 means only that the request was handed to the database. Billing hears the outcome later
    // from OnDbCharge.
    return SDBCharge(detailId, accountId, static_cast<i32>(amount), static_cast<i32>(gameId), ctx, sizeof ctx, -1)
               ? 1
               : 0;
}

i32 SCenterLoginMgr::UserChargeAuditNotify(u32 a, u32, u64 lower, u64 upper, u32 c, u32 d) {
    // Keeps a, c and d for OnDbChargeAudit. The bounds lower and upper go into the query alone and
    // are not needed for the answer.
    u8 ctx[14] = {1, SLDB_CHARGE_AUDIT};
    Wr32(ctx + 2, a);
    Wr32(ctx + 6, c);
    Wr32(ctx + 10, d);
    return SDBQueryChargeRecord(static_cast<i32>(a), lower, upper, ctx, sizeof ctx, -1) ? 1 : 0;
}

i32 SCenterLoginMgr::CreateOrUpdateUserNotify(u32 a, u32 b, const char* account, const char*, u32 c) {
    u8 ctx[14] = {1, SLDB_ACCOUNT_NOTICE};
    Wr32(ctx + 2, a);
    Wr32(ctx + 6, b);
    Wr32(ctx + 10, c);
    return SDBCreateOrUpdateAccount(a, account ? account : "", b, "", ctx, sizeof ctx, -1) ? 1 : 0;
}

u32 SCenterLoginMgr::QueryUnAckIBPay() {
    // Two bytes are enough here: the answer belongs to no session, and the operation alone leads
    // ProcessDbRet to OnDbUnAcked.
    u8 ctx[2] = {1, SLDB_UNACK_IBPAY};
    return SDBGetUnAckIBPayRecord(ctx, sizeof ctx, -1) ? 1u : 0u;
}
u32 SCenterLoginMgr::QueryUnAckIBUse() {
    u8 ctx[2] = {1, SLDB_UNACK_IBUSE};
    return SDBGetUnAckIBUseRecord(ctx, sizeof ctx, -1) ? 1u : 0u;
}
u32 SCenterLoginMgr::QueryUnAckCashExchg() {
    u8 ctx[2] = {1, SLDB_UNACK_CASH};
    return SDBGetUnAckCashExRecord(ctx, sizeof ctx, -1) ? 1u : 0u;
}

// ---- Billing part of the pass ----

void SCenterLoginMgr::ProcessPayment() {
    if (m_payment) m_payment->Process(100);
    // Runs without a billing link too, and then simply empties the cache; otherwise ShutdownLoop
    // would wait out its full time.
    ProcessLogutCache();
    if (!m_payment) return;
    const u64 now = SGetMilliSecondes64();
    // Picks up payments and item uses whose earlier sending was never acknowledged. Sending one
    // again does no harm, as RecordTaken also accepts the codes for a record that billing already
    // has.
    if (now - m_lastRequery > kRequeryMs) {
        QueryUnAckIBPay();
        QueryUnAckIBUse();
        m_lastRequery = now;
    }
}

void SCenterLoginMgr::PayLogout(const char* account, u32 gameId, u32 accountId, const SRoleInfo& role) {
    // Only stores the logout; ProcessLogutCache sends it. There is one entry per billing account,
    // so a second logout before the first is sent replaces it with the newer role data.
    SLogoutCacheData& d = m_logoutCache[accountId];
    CopyText(d.account, sizeof d.account, account);
    d.gameId = gameId;
    d.accountId = accountId;
    d.role = role;
    // Zero lets the next pass try the entry at once.
    d.lastSend = 0;
}

void SCenterLoginMgr::ProcessLogutCache() {
    const u32 now = Now();
    u32 tried = 0;
    for (auto it = m_logoutCache.begin(); it != m_logoutCache.end() && tried < kLogoutsPerPass;) {
        SLogoutCacheData& d = it->second;
        // A logout the link could not take is kept and tried again a second later, not lost.
        if (m_payment && d.lastSend == now) {
            ++it;
            continue;
        }
        ++tried;
        // The entry leaves the cache once the link has taken the logout, or at once when there is
        // no link. The class is sent counted from 1, so class 0 goes out as 1.
        if (m_payment &&
            !m_payment->LeaveGame(d.account, d.accountId, d.role.roleId, static_cast<u32>(d.role.level),
                                  static_cast<u32>(d.role.cls + 1), static_cast<u32>(d.role.money),
                                  static_cast<u32>(d.role.boundMoney), static_cast<u64>(d.role.exp), d.gameId,
                                  d.accountId)) {
            d.lastSend = now;
            ++it;
            continue;
        }
        it = m_logoutCache.erase(it);
    }
}

// ---- Moves between servers ----

u32 SCenterLoginMgr::IsExchging(const char* account, u32 gameId) const {
    return m_exchgeCache.count(GenAccKey(gameId, account)) ? 1u : 0u;
}

void SCenterLoginMgr::ReqExchgeState(const char* account, u32) {
    u8 body[kXStateQuerySize] = {};
    Wr16(body, kXStateQuery);
    PutText(body + 2, 32, account);
    SSendMsgToParentSvr(body, sizeof body);
}

const SExchgeKeyData* SCenterLoginMgr::FindExchgeKey(u32 gameId, const char* account) const {
    auto it = m_keys.find(GenAccKey(gameId, account));
    // The pointer leads into m_keys, so it must not be kept once the entry may have been removed.
    return it == m_keys.end() ? nullptr : &it->second;
}

u32 SCenterLoginMgr::ChkTocken(const char* account, u32 gameId, const char* key, SExchgeTicket& ticket) {
    const std::string k = GenAccKey(gameId, account);
    auto it = m_keys.find(k);
    if (it == m_keys.end() || !key) return 0;
    // Copying into a zeroed buffer gives both sides the same padding, so all 50 bytes can be
    // compared whatever length was sent.
    char given[50] = {};
    CopyText(given, sizeof given, key);
    if (!SSecretEqual(given, it->second.key, 50)) return 0;
    const SExchgeKeyData& d = it->second;
    // The ticket is filled before the erase below, because d refers to the entry being removed.
    ticket.authValue = d.authValue;
    ticket.secondsLeft = d.secondsLeft;
    ticket.accountId = d.accountId;
    ticket.pos = d.pos;
    CopyText(ticket.roleName, sizeof ticket.roleName, d.roleName);
    ticket.homeSvrId = d.srcSvrId;
    // A key works once. The record of the player being away goes with it and without a PayLogout,
    // since he has come back and is still in the game. A wrong key gets no further than the
    // comparison and leaves both in place.
    m_keys.erase(it);
    m_exchgeCache.erase(k);
    return 1;
}

void SCenterLoginMgr::OnExchgeSvrReq(u32 srcSvrId, const char* account, const char* roleName, u32 gameId,
                                     u32 accountId, const SWorldPos& pos, u32 authValue, u32 secondsLeft) {
    const std::string k = GenAccKey(gameId, account);
    const u32 onCross = SGetSvrType() == 1;
    // The index also decides where the answer goes: -2 means the parent, 0 or more a child, and -3
    // a child that was not found, in which case no answer is sent.
    i32 srcIndex = -2;
    if (onCross) {
        SGCrossSvr* cross = SGetCrossSvr();
        srcIndex = cross ? cross->FindValidChildSvr(srcSvrId) : -1;
        if (srcIndex < 0) srcIndex = -3;
    }
    const char* key = "";
    auto it = m_keys.find(k);
    if (it != m_keys.end()) {
        // Asking again returns the same key with a new term: issued at second 100 it ran to 120,
        // and a second request at 110 extends it to 130.
        it->second.expiry = Now() + kKeyLifeSeconds;
        key = it->second.key;
    } else if (!(onCross && GetTotalOnlineCount() + 1 > m_maxPlayers)) {
        SExchgeKeyData d{};
        if (NewExchangeKey(d.key, sizeof d.key)) {
            CopyText(d.account, sizeof d.account, account);
            CopyText(d.roleName, sizeof d.roleName, roleName);
            d.gameId = gameId;
            d.accountId = accountId;
            d.authValue = authValue;
            d.secondsLeft = secondsLeft;
            d.expiry = Now() + kKeyLifeSeconds;
            d.srcSvrId = srcSvrId;
            d.srcIndex = srcIndex;
            d.pos = pos;
            // Points at the copy inside the map, since d ends with this block while the key is
            // still needed for the answer.
            key = m_keys.emplace(k, d).first->second.key;
        }
    }
    u8 body[kXRspSize] = {};
    Wr16(body, kXRsp);
    PutText(body + 2, 32, account);
    Wr32(body + 34, gameId);
    PutText(body + 38, 50, key);
    if (srcIndex == -2)
        SSendMsgToParentSvr(body, sizeof body);
    else if (srcIndex >= 0)
        SSendMsgToChildSvr(srcIndex, body, sizeof body);
}

void SCenterLoginMgr::OnExchgRsp(u32 targetSvrId, const char* account, u32 gameId, const char* key) {
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    SCPlayer* player = players ? players->FindPlayerByAccGame(account, gameId) : nullptr;
    if (!player) return;
    // An empty key means that the other server refused. The player stays here and gets message 59.
    if (!key || !key[0]) {
        SStringRes* res = SGetStringRes();
        player->SysMsgID(res ? res->PlayerResStringID(59) : 59);
        return;
    }
    player->ExcChgSvr(targetSvrId, key);
}

i32 SCenterLoginMgr::ReqExchgSvr(SCPlayer* player, const SWorldPos& pos, u32 nameOmitted) {
    if (!player) return 0;
    const SAccountData& acc = player->GetAccount();
    const u32 onCross = SGetSvrType() == 1;
    u8 body[kXReqSize] = {};
    // Server type 1 sends players home to a child, the other types send theirs up to the parent,
    // and the first number differs accordingly. The answer comes back through OnExchgRsp.
    Wr16(body, onCross ? kXReqToChild : kXReqToParent);
    PutText(body + 2, 32, acc.account);
    // The field holds 16 characters and a terminator. The map id further on takes two bytes, which
    // puts the fields after it at odd offsets.
    PutText(body + 34, 17, nameOmitted ? "" : player->GetRoleName());
    Wr32(body + 51, acc.gameId);
    Wr32(body + 55, acc.billAccId);
    Wr16(body + 59, static_cast<u16>(pos.mapId));
    Wr32(body + 61, static_cast<u32>(pos.x));
    Wr32(body + 65, static_cast<u32>(pos.y));
    Wr32(body + 69, static_cast<u32>(pos.z));
    Wr32(body + 73, pos.instanceId);
    Wr32(body + 77, acc.authValue);
    Wr32(body + 81, player->GetAntienthralLeftTime());
    i32 sent = 0;
    if (onCross) {
        SGCrossSvr* cross = SGetCrossSvr();
        i32 idx = cross ? cross->FindValidChildSvr(acc.homeSvrId) : -1;
        sent = idx >= 0 ? SSendMsgToChildSvr(idx, body, sizeof body) : 0;
    } else {
        sent = SSendMsgToParentSvr(body, sizeof body);
    }
    // No answer will follow a request that was not sent, so the player is told here.
    if (!sent) {
        SStringRes* res = SGetStringRes();
        player->SysMsgID(res ? res->PlayerResStringID(59) : 59);
    }
    return sent ? 1 : 0;
}

void SCenterLoginMgr::RegExchgeSvr(const char* account, u32 gameId, u32 accountId, const SRoleInfo& role) {
    // Keeps what a billing logout needs while the player is on another server. A renewed
    // registration overwrites the old data and, with removeAt at 0, cancels a pending removal.
    SExchgeCacheData& d = m_exchgeCache[GenAccKey(gameId, account)];
    CopyText(d.account, sizeof d.account, account);
    d.gameId = gameId;
    d.accountId = accountId;
    d.role = role;
    d.removeAt = 0;
}

void SCenterLoginMgr::OnParentExchgerOffline(const char* account, u32 gameId) {
    auto it = m_exchgeCache.find(GenAccKey(gameId, account));
    if (it == m_exchgeCache.end()) return;
    // The logout is queued before the erase, because its data is read from the entry itself.
    PayLogout(it->second.account, it->second.gameId, it->second.accountId, it->second.role);
    m_exchgeCache.erase(it);
}

i32 SCenterLoginMgr::SendExchgeOffline(const char* account, u32 gameId, i32 childIndex) {
    u8 body[kXKeyOfflineSize] = {};
    Wr16(body, kXKeyOffline);
    PutText(body + 2, 32, account);
    Wr32(body + 34, gameId);
    return SSendMsgToChildSvr(childIndex, body, sizeof body);
}

void SCenterLoginMgr::OnParentConnected() { ChkAllExchgeCache(); }
void SCenterLoginMgr::OnParentDisconnected() { DlyUnregAllExchgCache(); }

void SCenterLoginMgr::ChkAllExchgeCache() {
    // After a reconnect the parent is asked about each player still recorded as away, since an
    // offline notice may have been missed in between.
    for (auto& [k, d] : m_exchgeCache) ReqExchgeState(d.account, d.gameId);
}

void SCenterLoginMgr::DlyUnregAllExchgCache() {
    // The players are not logged out at once, so a short break of the link costs nothing. A loss
    // at second 1000 makes the entries fall due at 1300.
    for (auto& [k, d] : m_exchgeCache) d.removeAt = Now() + kParentLostGraceSeconds;
}

void SCenterLoginMgr::UnregAllExchgeCache() {
    // Copies every entry into the logout cache before the whole map is cleared; clearing first
    // would lose the logouts.
    for (auto& [k, d] : m_exchgeCache) PayLogout(d.account, d.gameId, d.accountId, d.role);
    m_exchgeCache.clear();
}

void SCenterLoginMgr::ProcessExchgCache() {
    const u32 now = Now();
    for (auto it = m_exchgeCache.begin(); it != m_exchgeCache.end();) {
        SExchgeCacheData& d = it->second;
        // Zero means no removal is planned, so it must be tested before the time is compared.
        if (d.removeAt && now >= d.removeAt) {
            PayLogout(d.account, d.gameId, d.accountId, d.role);
            it = m_exchgeCache.erase(it);
        } else {
            ++it;
        }
    }
}

void SCenterLoginMgr::ProcessExchgeKeyset() {
    const u32 now = Now();
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        SExchgeKeyData& d = it->second;
        if (now > d.expiry) {
            // The child that sent the player must learn that he never arrived, or it would go on
            // keeping him as away. If the notice cannot be sent the entry stays and is tried again
            // on the next run. Keys with a negative index have no child to tell and are just
            // dropped.
            if (d.srcIndex >= 0 && !SendExchgeOffline(d.account, d.gameId, d.srcIndex)) {
                ++it;
                continue;
            }
            it = m_keys.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Statistics ----

void SCenterLoginMgr::DumpSys() {
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    // Free blocks are worked out from the pool's size and its used count. The zeros written into
    // the text below are fixed and measure nothing.
    auto freeOf = [](const SProcessPool& p) { return p.blocks - p.alloc.GetUsedCount(); };
    char text[1024];
    std::snprintf(text, sizeof text,
                  "PlyCnt:%u\nTotalSession:%u\nMaps: Free:%d Total:%d\nNpcs: Free:0 Total:0\n"
                  "Items: Free:%d Total:%d\nGeoTotal:0\nObj: Free:%d Total:%d\nZone: Free:0\nStatus: Free:0\n"
                  "SSkill: Free:0\nMissle: Free:%d Total:%d\nBarrierStore: Free:0\nNaviFree:0 Used:0\n",
                  players ? players->GetCount() : 0u, static_cast<u32>(m_sessions.size()), freeOf(g_Maps),
                  g_Maps.blocks, freeOf(g_Items), g_Items.blocks, freeOf(g_Objs), g_Objs.blocks,
                  freeOf(g_Missles), g_Missles.blocks);
    Log(text, 3);
}

SCenterLoginMgr* SGetCenterLoginMgr() { return SGetCenterModuleAs<SCenterLoginMgr>(SCM_LOGIN); }
