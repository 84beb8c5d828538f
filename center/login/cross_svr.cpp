/*
 * Keeps the links between a cross server and the game servers below it, and passes messages over
 * them. Breathe drives both roles: the cross server admits connections, waits for each to send its
 * four-byte server id and then serves that server's slot; a game server dials its parent and
 * redials when the link is lost. After that first packet, messages carry a two-byte id that picks
 * a handler from one of two tables, for the login manager, the league module or script calls. Both
 * ends drop a link silent too long, so pings keep quiet ones alive.
 */
#include "center/login/cross_svr.h"

#include "center/society/center_society_modules.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "center/login/center_loginmgr.h"
#include "center/login/center_playermgr.h"
#include "compress/compressor.h"
#include "compress/mlzocompressor.h"
#include "core/named_script_call.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "net/net_client.h"
#include "net/net_server.h"
#include "platform/time.h"

namespace {

constexpr i32 kLogCategory = 1;


// Wire numbers are built byte by byte, low byte first, so neither host byte order nor an odd
// offset matters: hex bytes 34 12 read as 0x1234.
u16 Rd16(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
u32 Rd32(const u8* p) {
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}
void Wr16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void Wr32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}

// A fixed text field of the wire, read as a terminated copy whatever the sender put in its last byte.
void TakeText(char* dst, size_t cap, const u8* src, size_t field) {
    // The last byte copied is overwritten with zero, so a 32-byte field yields at most 31
    // characters. field and cap must both be above zero, or n - 1 would wrap.
    size_t n = field < cap ? field : cap;
    std::memcpy(dst, src, n);
    dst[n - 1] = 0;
}

void CopyStr(char* dst, size_t cap, const char* src) {
    std::snprintf(dst, cap, "%s", src ? src : "");
}

}  // namespace

// ---- configuration ----

void SCrossCfg::Load() {
    *this = SCrossCfg();
    svrType = SGetSvrType();
    svrId = SGetSvrId();
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    if (!c) return;
    warSvrId = static_cast<i32>(c->GetInt(SSC_CROSS, SSC_WARSVRID));
    CopyStr(warSvrIp, sizeof warSvrIp, c->GetStr(SSC_CROSS, SSC_WARSVRIP));
    warGatePort = static_cast<i32>(c->GetInt(SSC_CROSS, SSC_WARGATEPORT));
    warClientPort = static_cast<i32>(c->GetInt(SSC_CROSS, SSC_WARCLIENTPORT));
    hostCnt = static_cast<i32>(c->GetInt(SSC_CROSS, SSC_WARHOSTGAMESVRCNT));
    // Only the loop is capped; hostCnt keeps the configured figure, so Init and FindValidChildSvr
    // cap it again before using it as a bound.
    i32 n = hostCnt < 0 ? 0 : (hostCnt > SSC_GNODE_COUNT ? SSC_GNODE_COUNT : hostCnt);
    for (i32 i = 0; i < n; ++i) {
        nodes[i].svrId = static_cast<i32>(c->GetInt(SSC_GNODE0 + i, SSC_GN_SVRID));
        CopyStr(nodes[i].svrIp, sizeof nodes[i].svrIp, c->GetStr(SSC_GNODE0 + i, SSC_GN_SVRIP));
        i32 port = static_cast<i32>(c->GetInt(SSC_GNODE0 + i, SSC_GN_CLIENTPORT));
        nodes[i].clientPort = port < 0 ? 0u : static_cast<u32>(port);
    }
    Resolve();
}

// Peers are compared with these dotted addresses in PeerAllowed, so host names are looked up once
// here. A name that fails to resolve leaves the field empty, and that server's links are then
// refused. With several addresses only the first is kept.
void SCrossCfg::Resolve() {
    for (Node& n : nodes) {
        n.resolvedIp[0] = 0;
        if (!n.svrIp[0]) continue;
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        if (getaddrinfo(n.svrIp, nullptr, &hints, &res) != 0 || !res) continue;
        const sockaddr_in* sa = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
        inet_ntop(AF_INET, &sa->sin_addr, n.resolvedIp, sizeof n.resolvedIp);
        freeaddrinfo(res);
    }
}

// ---- dispatch tables ----

const SGCrossSvr::ParentHandler SGCrossSvr::m_ParentProtocolProcess[SXP_COUNT] = {
    &SGCrossSvr::ProcessParentPing,      &SGCrossSvr::ProcessParentRPC,      &SGCrossSvr::ProcessExchgKeyOffline,
    &SGCrossSvr::ProcessExchgRsp,        &SGCrossSvr::ProcessParentExchgReq, &SGCrossSvr::ProcessLgWarSaveRsp,
};
// In both tables the position is the message id, so the entries must follow the order of the ids.
// Position 0 is the ping, which ChkSendPing sends as two zero bytes.
const SGCrossSvr::ChildHandler SGCrossSvr::m_ChildProtocolProcess[SXC_COUNT] = {
    &SGCrossSvr::ProcessChildPing,     &SGCrossSvr::ProcessChildRpc,        &SGCrossSvr::ProcessChildExchgReq,
    &SGCrossSvr::ProcessChildExchgRsp, &SGCrossSvr::PrpcessExcheStateQuery,
};

SGCrossSvr::SGCrossSvr() = default;

SGCrossSvr::~SGCrossSvr() { Unit(); }

void SGCrossSvr::Log(const char* text) const {
    if (m_logSink) m_logSink(text);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, 0);
}

u32 SGCrossSvr::Now() const { return m_clock ? m_clock() : SGetMilliSecondes(); }

// Must come before Init, which then skips Load; the addresses are resolved here because Load would
// otherwise have done it.
void SGCrossSvr::UseCfg(const SCrossCfg& cfg) {
    m_cfg = cfg;
    m_cfg.Resolve();
    m_cfgInjected = 1;
}

// Prepares one of two roles. The cross server needs at least one configured child, its slots and
// an open port. A game server with no parent address still returns 1, with m_hasParent 0, and
// ProcessParentConnection then does nothing.
u32 SGCrossSvr::Init() {
    if (!m_cfgInjected) m_cfg.Load();
    m_lastPing = Now();
    if (IsCross()) {
        if (m_cfg.hostCnt < 1) {
            Log("Invalid war gnode num");
            return 0;
        }
        m_server = SCreateServer();
        if (!m_server) {
            Log("war createserver failed");
            return 0;
        }
        m_slotCount = static_cast<u32>(m_cfg.hostCnt > SSC_GNODE_COUNT ? SSC_GNODE_COUNT : m_cfg.hostCnt);
        m_children = new (std::nothrow) ChildSlot[m_slotCount];
        if (!m_children) return 0;
        return OpenGate() ? 1u : 0u;
    }
    if (!m_cfg.warSvrIp[0]) {
        m_hasParent = 0;
        return 1;
    }
    m_hasParent = 1;
    m_client = SCreateClient();
    if (!m_client) {
        Log("gnode createclient failed");
        return 0;
    }
    if (!m_client->Start(20u << 20, 10u << 20, kCrossMaxPacket, 10)) {
        Log("gnode clientstart failed");
        return 0;
    }
    OrderReconnectParentSvr();
    return 1;
}

i32 SGCrossSvr::OpenGate() {
    if (!m_server) return 0;
    u32 maxCon = m_slotCount < 2 ? 2u : m_slotCount;
    // The links listen only on the cross server's own link address when one is set.
    const char* bind = m_cfg.warSvrIp[0] ? m_cfg.warSvrIp : nullptr;
    // The range is checked before the cast to 16 bits, which would turn port 70000 into 4464.
    if (m_cfg.warGatePort <= 0 || m_cfg.warGatePort > 65535 ||
        !m_server->Start(static_cast<u16>(m_cfg.warGatePort), maxCon, 20u << 20, 20u << 20, kCrossMaxPacket, 2,
                         bind)) {
        Log("War Net Open Gate failed");
        return 0;
    }
    m_gateOpen = 1;
    return 1;
}

// m_pending holds bare connection pointers, so it is emptied before the server is closed. Pointers
// and counts are reset, so the destructor's call after an explicit one finds nothing left to
// close.
void SGCrossSvr::Unit() {
    if (m_server) {
        CloseGate();
        m_pending.clear();
        m_server->Close();
        m_server->Release();
        m_server = nullptr;
    }
    delete[] m_children;
    m_children = nullptr;
    m_slotCount = 0;
    m_childCount = 0;
    if (m_client) {
        ShutParentLink();
        m_client->Close();
        m_client->Release();
        m_client = nullptr;
    }
    m_hasParent = 0;
}

void SGCrossSvr::Breathe() {
    if (IsCross()) {
        ProcessChildSvrConnection();
        ProcessChildSvrMsg();
    } else {
        ProcessParentConnection();
        ProcessParentSvrMsg();
    }
    ChkSendPing();
}

// ---- sending ----

i32 SGCrossSvr::SendMsgToParentSvr(u8* msg, i32 len) {
    if (!m_parent || !m_parent->IsConnected() || len < 0 || (!msg && len)) return 0;
    return m_parent->SendPak(msg, static_cast<u32>(len));
}

i32 SGCrossSvr::SendMsgToChildSvr(i32 childIndex, u8* msg, i32 len) {
    if (childIndex < 0 || static_cast<u32>(childIndex) >= m_slotCount || (!msg && len) || len < 0) return 0;
    IConnection* c = m_children[childIndex].conn;
    if (!c || !c->IsConnected()) return 0;
    if (len == 0) return 1;
    return c->SendPak(msg, static_cast<u32>(len));
}

namespace {
// id, name length, name, zero, values.
u32 BuildRpc(u8* buf, u32 cap, const char* name, const u8* vals, u32 valsLen) {
    // The name length travels in one byte, hence 1 to 255. A 5-character name with 8 value bytes
    // takes 17: length at 2, name at 3 to 7, zero at 8, values from 9. Returning 0 makes the
    // senders send nothing.
    size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > 255 || 4 + n + valsLen > cap) return 0;
    // One id serves both directions, which works only while the rpc handler has the same position
    // in both tables.
    Wr16(buf, SXC_RPC);
    buf[2] = static_cast<u8>(n);
    std::memcpy(buf + 3, name, n);
    buf[3 + n] = 0;
    if (valsLen) std::memcpy(buf + 4 + n, vals, valsLen);
    return static_cast<u32>(4 + n + valsLen);
}
}  // namespace

i32 SGCrossSvr::SendRpcToParent(const char* name, const u8* vals, u32 valsLen) {
    u8 buf[kCrossMaxPacket];
    u32 n = BuildRpc(buf, kCrossMaxPacket - 4, name, vals, valsLen);
    return n ? SendMsgToParentSvr(buf, static_cast<i32>(n)) : 0;
}

i32 SGCrossSvr::SendRpcToChild(i32 childIndex, const char* name, const u8* vals, u32 valsLen) {
    u8 buf[kCrossMaxPacket];
    u32 n = BuildRpc(buf, kCrossMaxPacket - 4, name, vals, valsLen);
    return n ? SendMsgToChildSvr(childIndex, buf, static_cast<i32>(n)) : 0;
}

// ---- lookups ----

IConnection* SGCrossSvr::GetChildConnection(i32 index) const {
    return index >= 0 && static_cast<u32>(index) < m_slotCount ? m_children[index].conn : nullptr;
}

i32 SGCrossSvr::IsChildConnected(i32 index) const {
    IConnection* c = GetChildConnection(index);
    return c && c->IsConnected() ? 1 : 0;
}

i32 SGCrossSvr::IsParentConnected() const { return m_hasParent && m_parent && m_parent->IsConnected() ? 1 : 0; }

i32 SGCrossSvr::FindValidChildSvr(u32 svrId) const {
    i32 n = m_cfg.hostCnt > SSC_GNODE_COUNT ? SSC_GNODE_COUNT : m_cfg.hostCnt;
    for (i32 i = 0; i < n; ++i) {
        // Negative ids are skipped, otherwise an id of -1 would match 0xFFFFFFFF. If an id is
        // configured twice, the first node wins.
        if (m_cfg.nodes[i].svrId >= 0 && static_cast<u32>(m_cfg.nodes[i].svrId) == svrId) return i;
    }
    return -1;
}

// -2 is the cross server, -1 this server, 0 and up a child slot, -3 unknown. The cross server is
// tested first, so when both ids are equal the answer is -2.
i32 SGCrossSvr::CrossFindChildSvrIdx(u32 svrId) const {
    if (static_cast<u32>(m_cfg.warSvrId) == svrId) return -2;
    if (static_cast<u32>(m_cfg.svrId) == svrId) return -1;
    i32 i = FindValidChildSvr(svrId);
    return i >= 0 ? i : -3;
}

const char* SGCrossSvr::CrossFindClientGate(u32 svrId, u32& port) const {
    if (m_cfg.warSvrId >= 0 && static_cast<u32>(m_cfg.warSvrId) == svrId) {
        port = m_cfg.warClientPort < 0 ? 0u : static_cast<u32>(m_cfg.warClientPort);
        return m_cfg.warSvrIp;
    }
    i32 i = FindValidChildSvr(svrId);
    if (i < 0) {
        port = 0;
        return "";
    }
    port = m_cfg.nodes[i].clientPort;
    return m_cfg.nodes[i].svrIp;
}

// ---- child role ----

void SGCrossSvr::ShutParentLink() {
    if (m_parent) m_parent->Shutdown();
    m_parent = nullptr;
}

void SGCrossSvr::OrderReconnectParentSvr() {
    if (m_attempting) return;
    ShutParentLink();
    if (!m_cfg.warSvrIp[0] || m_cfg.warGatePort <= 0 || !m_client) return;
    m_parent = m_client->AllocateClient(m_cfg.warSvrIp, static_cast<u32>(m_cfg.warGatePort), 1);
    // Stamped also when the allocation failed, so the next attempt comes 30 s later.
    m_connectAt = Now();
    m_attempting = 1;
}

// Two phases. While m_attempting is set, it waits for the dial to succeed and redials after the
// timeout. Afterwards the link is good while connected and heard from within the timeout;
// otherwise the loss is reported and a new dial ordered.
void SGCrossSvr::ProcessParentConnection() {
    if (!m_hasParent) return;
    const u32 now = Now();
    if (m_attempting) {
        // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
        // 0x10 is 32.
        if (now - m_connectAt <= kCrossLinkTimeoutMs) {
            if (m_parent && m_parent->IsConnected()) {
                m_attempting = 0;
                // Starts the silence count afresh; a stamp left from the former link could make
                // the next pass drop this one at once.
                m_parentLastMsg = now;
                OnParentConnected();
            }
            return;
        }
        m_attempting = 0;
        OrderReconnectParentSvr();
        return;
    }
    if (m_parent && m_parent->IsConnected() && now - m_parentLastMsg <= kCrossLinkTimeoutMs) return;
    OnParentDisconnect();
    OrderReconnectParentSvr();
}

void SGCrossSvr::OnParentConnected() {
    Log("Parent Connected");
    // The registration is four bare bytes with no message id, server 258 going out as 02 01 00 00.
    // ProcessChildSvrConnection judges the connection by its first packet, so this is sent before
    // the login manager is told.
    u8 reg[4];
    Wr32(reg, static_cast<u32>(m_cfg.svrId));
    if (m_parent) m_parent->SendPak(reg, sizeof reg);
    if (SCenterLoginMgr* lm = SGetCenterLoginMgr()) lm->OnParentConnected();
}

void SGCrossSvr::OnParentDisconnect() {
    Log("Parent Disconnected");
    if (SCenterLoginMgr* lm = SGetCenterLoginMgr()) lm->OnParentDisconnected();
    if (SCenterPlayerMgr* pm = SGetCenterPlayerMgr()) pm->OnParentDisconnect();
}

void SGCrossSvr::ProcessParentSvrMsg() {
    if (!m_parent || m_attempting || !m_parent->IsConnected()) return;
    u32 len = 0;
    // m_parent is read again on each turn because a handler may have dropped the link. Packets
    // under two bytes are passed over and do not count as a sign of life; an unknown id does.
    while (const u8* p = m_parent ? m_parent->RecvPak(len) : nullptr) {
        if (len < 2) continue;
        m_parentLastMsg = Now();
        u16 id = Rd16(p);
        if (id >= SXP_COUNT) continue;
        const ParentHandler h = m_ParentProtocolProcess[static_cast<size_t>(id)];
        (this->*h)(const_cast<u8*>(p), len);
    }
}

// ---- parent role ----

i32 SGCrossSvr::PeerAllowed(IConnection* conn, i32 index) const {
    const char* addr = nullptr;
    u16 port = 0;
    conn->GetPeerInfo(addr, port);
    if (!addr || !addr[0]) return 0;
    for (u32 i = 0; i < m_slotCount; ++i) {
        // With -1 the address may match any slot, as on arrival; with an index it must match that
        // slot, as on registration.
        if (index >= 0 && static_cast<i32>(i) != index) continue;
        const char* want = m_cfg.nodes[i].resolvedIp;
        if (want[0] && std::strcmp(want, addr) == 0) return 1;
    }
    return 0;
}

void SGCrossSvr::ProcessChildSvrConnection() {
    if (!m_gateOpen || !m_server) return;
    const u32 now = Now();
    while (IConnection* c = m_server->GetNewConnection()) {
        // A connection from an address that no child slot names is closed before it may register.
        if (c->IsConnected() && PeerAllowed(c, -1)) {
            m_pending.push_back(SPrepareConData{c, now});
        } else {
            const char* addr = nullptr;
            u16 port = 0;
            c->GetPeerInfo(addr, port);
            char line[96];
            std::snprintf(line, sizeof line, "Cross link refused from %s", addr ? addr : "?");
            Log(line);
            c->Shutdown();
        }
    }
    // Each waiting connection is judged by its first packet. Until one comes it stays listed, at
    // most for the timeout; then it is either taken into a slot or shut down.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        IConnection* c = it->conn;
        if (c->IsConnected() && now - it->acceptedAt <= kCrossLinkTimeoutMs) {
            u32 len = 0;
            const u8* p = c->RecvPak(len);
            if (!p) {
                ++it;
                continue;
            }
            i32 idx = len == 4 ? FindValidChildSvr(Rd32(p)) : -1;
            // The slot must be free, so a child that reconnects while its old link still holds the
            // slot is refused until ProcessChildSvrMsg has dropped that link.
            if (idx >= 0 && !m_children[idx].conn && PeerAllowed(c, idx)) {
                RegChild(idx, c);
            } else {
                c->Shutdown();
            }
        } else {
            c->Shutdown();
        }
        it = m_pending.erase(it);
    }
}

void SGCrossSvr::RegChild(i32 index, IConnection* conn) {
    m_children[index].conn = conn;
    // Without this stamp ProcessChildSvrMsg would measure silence from an old value and could drop
    // the child in the same pass.
    m_children[index].lastMsg = Now();
    ++m_childCount;
    OnChildConnected(index);
}

void SGCrossSvr::OnChildConnected(i32 index) {
    const char* addr = nullptr;
    u16 port = 0;
    IConnection* c = m_children[index].conn;
    if (c && c->GetPeerInfo(addr, port) && addr) {
        char line[96];
        std::snprintf(line, sizeof line, "Child:%s:%u Idx:%d Connected", addr, static_cast<u32>(port), index);
        Log(line);
        if (auto* leagues = SGetCenterModuleAs<SCLeagueMgr>(SCM_LEAGUE)) leagues->OnChildSvrConnect(index);
    }
}

void SGCrossSvr::UnregChild(i32 index) {
    // The modules are told while the slot still holds its connection; only then is it shut and the
    // slot freed for a new registration.
    OnChildDisconnected(index);
    if (m_children[index].conn) m_children[index].conn->Shutdown();
    m_children[index].conn = nullptr;
    if (m_childCount) --m_childCount;
}

void SGCrossSvr::OnChildDisconnected(i32 index) {
    char line[64];
    std::snprintf(line, sizeof line, "Child Idx:%d Disconnected", index);
    Log(line);
    if (SCenterPlayerMgr* pm = SGetCenterPlayerMgr()) pm->OnChildSvrDisconnect(index);
    if (auto* signups = SGetCenterModuleAs<SRemoteCenterSignupMgr>(SCM_REMOTESIGNUP))
        signups->OnChildDisconnect(index);
}

void SGCrossSvr::ProcessChildSvrMsg() {
    const u32 now = Now();
    for (u32 i = 0; i < m_slotCount; ++i) {
        ChildSlot& s = m_children[i];
        if (!s.conn) continue;
        if (!s.conn->IsConnected() || now - s.lastMsg > kCrossLinkTimeoutMs) {
            UnregChild(static_cast<i32>(i));
            continue;
        }
        u32 len = 0;
        // The slot is tested again after each message, since a handler may have released it.
        while (s.conn) {
            const u8* p = s.conn->RecvPak(len);
            if (!p) break;
            if (len < 2) continue;
            s.lastMsg = Now();
            u16 id = Rd16(p);
            if (id >= SXC_COUNT) continue;
            const ChildHandler h = m_ChildProtocolProcess[static_cast<size_t>(id)];
            (this->*h)(static_cast<i32>(i), const_cast<u8*>(p), len);
        }
    }
}

// Each end measures silence for itself, so each end pings. Any message of two bytes or more resets
// the other side's count; the ping makes sure there is one.
void SGCrossSvr::ChkSendPing() {
    const u32 now = Now();
    if (now - m_lastPing < kCrossPingMs) return;
    m_lastPing = now;
    u8 ping[2] = {0, 0};
    if (m_cfg.svrType == 0) {
        if (m_hasParent && !m_attempting) SendMsgToParentSvr(ping, 2);
        return;
    }
    for (u32 i = 0; i < m_slotCount; ++i) SendMsgToChildSvr(static_cast<i32>(i), ping, 2);
}

// ---- handlers ----

void SGCrossSvr::RunRpc(u8* msg, u32 len, const char* from) {
    IScriptEnv* env = m_env ? m_env : SGetScriptEnv();
    // Calls from another server reach only the published module globals.
    const char* const* roots = SGetCenterRemoteCallRoots();
    // The name must end in a zero byte inside the message, or strcmp and the log line would run
    // past it: with a length of 5, byte 8 has to exist and be zero.
    const bool named = len >= 4 && msg[2] && 3u + msg[2] < len && msg[3 + msg[2]] == 0;
    const char* name = named ? reinterpret_cast<const char*>(msg + 3) : "";
    // Server-wide and league chat and the league war's settlements come down from the parent only: a child cannot
    // make its host speak to every server or to a league, reward, refund or clear a league, nor run a script for a
    // host's player; sign-ups and war-map requests go up only.
    static const char* const kParentOnly[] = {"CChatMgr:GlobalMsg",
                                              "CChatMgr:SysMsgToPlayer",
                                              "CChatMgr:LeagueMsg",
                                              "CLeagueMgr:ProcRecvWarSignup",
                                              "CLeagueMgr:ReturnWarSignupMoney",
                                              "CLeagueMgr:ClearWarSignupMoney",
                                              "CLeagueMgr:WarRewardLeague",
                                              "CLeagueMgr:ClearLeagueWarInfo",
                                              "CPlayerMgr:PlayerExc"};
    static const char* const kChildOnly[] = {"CLeagueMgr:RemoteRspSignWar", "CLeagueMgr:RemoteRspToWarMap"};
    auto listed = [name](const auto& list) {
        for (const char* n : list)
            if (!std::strcmp(name, n)) return true;
        return false;
    };
    const bool fromParent = !std::strcmp(from, "parent");
    const bool wrongWay = fromParent ? listed(kChildOnly) : listed(kParentOnly);
    if (named && (!SIsScriptRootAllowed(name, roots) || wrongWay)) {
        char line[320];
        std::snprintf(line, sizeof line, "Cross rpc refused from %s: %s", from,
                      reinterpret_cast<const char*>(msg + 3));
        Log(line);
        return;
    }
    SRunNamedScriptCall(env, msg, len, 2, roots);
}

// Nothing is left to do: the receive loop stamps the time before it calls a handler, and that is
// all a ping is for.
void SGCrossSvr::ProcessParentPing(u8*, u32) {}

void SGCrossSvr::ProcessParentRPC(u8* msg, u32 len) {
    // The scope lasts until RunRpc has returned. The parent is marked by kCrossCallParent, a child
    // by its slot index.
    SCrossCallChildScope scope(kCrossCallParent);
    RunRpc(msg, len, "parent");
}

void SGCrossSvr::ProcessExchgKeyOffline(u8* msg, u32 len) {
    if (len < kCrossKeyOfflineSize) return;
    char account[32];
    TakeText(account, sizeof account, msg + 2, 32);
    if (SCenterLoginMgr* lm = SGetCenterLoginMgr()) lm->OnParentExchgerOffline(account, Rd32(msg + 34));
}

// Account at 2, a 32-bit number at 34 and a 50-byte key at 38, so kCrossExchgRspSize must not fall
// below 88. The sender passed on is the configured cross server.
void SGCrossSvr::ProcessExchgRsp(u8* msg, u32 len) {
    if (len < kCrossExchgRspSize) return;
    char account[32];
    char key[50];
    TakeText(account, sizeof account, msg + 2, 32);
    TakeText(key, sizeof key, msg + 38, 50);
    if (SCenterLoginMgr* lm = SGetCenterLoginMgr())
        lm->OnExchgRsp(static_cast<u32>(m_cfg.warSvrId), account, Rd32(msg + 34), key);
}

namespace {
// Fields of an exchange request, read the same way from parent and child. They are packed without
// padding and end at byte 85, so the numbers sit at odd offsets and have to go through Rd16 and
// Rd32.
struct SExchgReqFields {
    char account[32];
    char roleName[17];
    u32 gameId, accountId, authValue, secondsLeft;
    SWorldPos pos;
};
void ReadExchgReq(const u8* m, SExchgReqFields& f) {
    TakeText(f.account, sizeof f.account, m + 2, 32);
    TakeText(f.roleName, sizeof f.roleName, m + 34, 17);
    f.gameId = Rd32(m + 51);
    f.accountId = Rd32(m + 55);
    // The map is sent as a signed 16-bit number and widened with its sign: 5 stays 5, 0xFFFF
    // becomes 0xFFFFFFFF.
    f.pos.mapId = static_cast<u32>(static_cast<i32>(static_cast<i16>(Rd16(m + 59))));
    f.pos.x = static_cast<i32>(Rd32(m + 61));
    f.pos.y = static_cast<i32>(Rd32(m + 65));
    f.pos.z = static_cast<i32>(Rd32(m + 69));
    f.pos.instanceId = Rd32(m + 73);
    f.authValue = Rd32(m + 77);
    f.secondsLeft = Rd32(m + 81);
}
}  // namespace

void SGCrossSvr::ProcessParentExchgReq(u8* msg, u32 len) {
    if (len < kCrossExchgReqSize) return;
    SExchgReqFields f;
    ReadExchgReq(msg, f);
    if (SCenterLoginMgr* lm = SGetCenterLoginMgr())
        lm->OnExchgeSvrReq(static_cast<u32>(m_cfg.warSvrId), f.account, f.roleName, f.gameId, f.accountId, f.pos,
                           f.authValue, f.secondsLeft);
}

void SGCrossSvr::ProcessLgWarSaveRsp(u8* msg, u32 len) {
    if (m_cfg.svrType != 0 || len < 6) return;
    // Bytes 2 to 5 give the compressed length and the data follows at 6, so a 106-byte message may
    // claim at most 100. The check for 6 bytes above keeps len - 6 from wrapping.
    u32 m = Rd32(msg + 2);
    if (m > len - 6) return;
    ICompressor* z = m_compressor ? m_compressor : SGetCompressor();
    if (!z) return;
    // Static, so not on the stack and shared by all calls: one call must be done with it before
    // the next begins.
    static u8 out[kCrossMaxPacket];
    u32 outLen = sizeof out;
    if (!z->DeCompress(out, outLen, msg + 6, m) || outLen > sizeof out) return;
    if (m_lgWarSink) m_lgWarSink(out, outLen);
    if (auto* leagues = SGetCenterModuleAs<SCLeagueMgr>(SCM_LEAGUE))
        leagues->GetActivity().LoadFromBuff(out, static_cast<int>(outLen));
}

i32 SGCrossSvr::SendLgWarSaveData(i32 childIndex, const u8* data, u32 len) {
    ICompressor* z = m_compressor ? m_compressor : SGetCompressor();
    if (!z || !data || !len || len > kCrossMaxPacket) return 0;
    // Room for the compressor's worst case; what goes out must still fit one packet.
    static u8 buf[6 + SLzoCompressBound(kCrossMaxPacket)];
    u32 m = sizeof buf - 6;
    // Four bytes are held back from the packet limit, as for rpc messages, and six go to the id
    // and length. Data that compresses to more than the rest is not sent, and 0 is returned.
    if (!z->Compress(buf + 6, m, data, len, 1) || m > kCrossMaxPacket - 4 - 6) return 0;
    Wr16(buf, SXP_LGWAR_DATA);
    Wr32(buf + 2, m);
    return SendMsgToChildSvr(childIndex, buf, static_cast<i32>(6 + m));
}

void SGCrossSvr::ProcessChildPing(i32, u8*, u32) {}

void SGCrossSvr::ProcessChildRpc(i32 index, u8* msg, u32 len) {
    char from[32];
    std::snprintf(from, sizeof from, "child %d", index);
    SCrossCallChildScope scope(index);
    RunRpc(msg, len, from);
}

void SGCrossSvr::ProcessChildExchgReq(i32 index, u8* msg, u32 len) {
    if (len < kCrossExchgReqSize) return;
    SExchgReqFields f;
    ReadExchgReq(msg, f);
    // The sender is the link's slot, whatever the message says.
    u32 src = static_cast<u32>(m_cfg.nodes[index].svrId);
    if (SCenterLoginMgr* lm = SGetCenterLoginMgr())
        lm->OnExchgeSvrReq(src, f.account, f.roleName, f.gameId, f.accountId, f.pos, f.authValue, f.secondsLeft);
}

void SGCrossSvr::ProcessChildExchgRsp(i32 index, u8* msg, u32 len) {
    if (len < kCrossExchgRspSize) return;
    char account[32];
    char key[50];
    TakeText(account, sizeof account, msg + 2, 32);
    TakeText(key, sizeof key, msg + 38, 50);
    if (SCenterLoginMgr* lm = SGetCenterLoginMgr())
        lm->OnExchgRsp(static_cast<u32>(m_cfg.nodes[index].svrId), account, Rd32(msg + 34), key);
}

// A child asks whether an account is still registered here. Only a no is answered, with an offline
// message to that child; if the account is found, nothing is sent. The game id comes from this
// server's configuration.
void SGCrossSvr::PrpcessExcheStateQuery(i32 index, u8* msg, u32 len) {
    if (len < kCrossStateQuerySize) return;
    char account[32];
    TakeText(account, sizeof account, msg + 2, 32);
    SCenterLoginMgr* lm = SGetCenterLoginMgr();
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    if (!lm || !c) return;
    u32 gameId = c->GetInt(SSC_PAYMENT, SSC_PAY_GAMEID);
    if (!lm->FindReged(gameId, account)) lm->SendExchgeOffline(account, gameId, index);
}

SGCrossSvr* SGetCrossSvr() {
    SCenterModuleMgr* mgr = SGetCenterModuleMgr();
    // Null when there is no module manager, or when the module in that place is absent or of
    // another type, so callers must test the result.
    return mgr ? dynamic_cast<SGCrossSvr*>(mgr->GetModule(SCM_CROSSSVR)) : nullptr;
}
