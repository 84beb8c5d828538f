#include "center/login/payment_quillmar.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>

#include "net/net_client.h"
#include "net/net_server.h"
#include "platform/crc16.h"
#include "platform/sysinfo.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace {

constexpr u32 kHandSetSeconds = 10;
constexpr u32 kSilenceSeconds = 40;
constexpr u32 kAttemptSeconds = 20;
constexpr u32 kCacheSeconds = 20;
constexpr u64 kReplyWaitMs = 20000;
constexpr u32 kRingSize = 32768;
constexpr u32 kMaxPacket = 2048;
constexpr u32 kConnections = 10;
constexpr u32 kRechargeThreads = 2;
constexpr u32 kMaxAuditPairs = 128;
constexpr u32 kAuditFrameMax = 40 + 12 * kMaxAuditPairs;  // 1576, the largest frame we send
constexpr u32 kMaxActivities = (kPayMaxFrame - 4 - 28) / 48;
constexpr i32 kErrBadLength = -8000;
constexpr i32 kErrSilence = -8001;
constexpr i32 kErrDown = -8002;
constexpr i32 kErrForeignGate = -1001;
constexpr i32 kErrChargeRefused = -100;

// A text into a zero-padded field, cut to the field; a text that fills the field has no terminator.
void PutField(u8* dst, u32 width, const char* text) {
    if (text) std::memcpy(dst, text, strnlen(text, width));
}
u8 ClassFlag(u32 classValue) { return classValue == 1 || classValue == 3 ? 1 : 2; }
bool Given(const char* text) { return text && text[0]; }

// Reads a field of the body that may lie beyond a short frame: missing bytes read as 0.
struct SBody {
    const u8* f;
    u32 end;  // first byte after the body
    u32 U32(u32 at) const { return at + 4 <= end ? PayGet32(f + at) : 0; }
    u64 U64(u32 at) const { return at + 8 <= end ? PayGet64(f + at) : 0; }
    u16 U16(u32 at) const { return at + 2 <= end ? PayGet16(f + at) : 0; }
    u8 U8(u32 at) const { return at < end ? f[at] : 0; }
    // The text of a field of width bytes, zero-terminated into out (width + 1 bytes).
    void Text(u32 at, u32 width, char* out) const {
        u32 n = 0;
        while (n < width && at + n < end && f[at + n]) {
            out[n] = static_cast<char>(f[at + n]);
            ++n;
        }
        out[n] = 0;
    }
};

// The values of types 5 and 100 of an enter or leave answer's value list; a repeated type keeps its last.
void ValueList(const SBody& b, u32& v5, u32& v100) {
    v5 = v100 = 0;
    const u32 count = b.U32(24);
    for (u32 i = 0, at = 28; i < count && at + 8 <= b.end; ++i, at += 8) {
        const u32 type = PayGet32(b.f + at);
        if (type == 5) v5 = PayGet32(b.f + at + 4);
        if (type == 100) v100 = PayGet32(b.f + at + 4);
    }
}

// The recharge host's IPv4 address (network order), resolved once; 0 when it does not resolve.
u32 ResolveHost(const char* host) {
    in_addr a{};
    if (inet_pton(AF_INET, host, &a) == 1) return a.s_addr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return 0;
    u32 v = reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return v;
}

}  // namespace

u16 PayFrameCrc(const u8* frame, u32 len) {
    // Register 0, result complemented: the platform checksum with start 0xFFFF.
    return len < 2 ? 0 : SCrc16Compute(frame, static_cast<i32>(len - 2), 0xFFFF);
}

void PayFrameHead(u8* frame, u32 len, u32 command, u32 sequence, u32 gameId, u32 gateId) {
    PayPut16(frame, static_cast<u16>(len));
    frame[2] = 0x20;
    frame[3] = 0;
    PayPut32(frame + 4, command);
    PayPut32(frame + 8, sequence);
    PayPut32(frame + 12, gameId);
    PayPut32(frame + 16, gateId);
}

void PayFrameSeal(u8* frame, u32 len) {
    frame[len - 4] = 0;
    frame[len - 3] = 0;
    PayPut16(frame + len - 2, PayFrameCrc(frame, len));
}

u32 PayFrameCrcOk(const u8* frame, u32 len) {
    return len >= 4 && PayGet16(frame + len - 2) == PayFrameCrc(frame, len) ? 1u : 0u;
}

u32 PayAddrNumber(const char* dotted) {
    in_addr a{};
    if (!dotted || inet_pton(AF_INET, dotted, &a) != 1) return 0xFFFFFFFFu;
    return ntohl(a.s_addr);
}

IPayment* SCreatePayment(u32 kind) { return kind == 0 ? new SQuillmarPayment : nullptr; }

u32 SQuillmarPayment::SystemClock() { return static_cast<u32>(SGetTime()); }

SQuillmarPayment::SQuillmarPayment() { Reset(); }

SQuillmarPayment::~SQuillmarPayment() {
    // The owner closes the links first; what is left here is only state.
    Reset();
}

i32 SQuillmarPayment::Release() {
    delete this;
    return 0;
}

void SQuillmarPayment::Reset() {
    m_gameId = m_gateId = 0xFFFFFFFFu;
    m_payPort = m_chgPort = 0xFFFF;
    m_payHost[0] = m_chgHost[0] = 0;
    m_chgAddr = 0;
    std::memset(m_gatewayAcc, 0, sizeof m_gatewayAcc);
    std::memset(m_gatewayPwd, 0, sizeof m_gatewayPwd);
    m_mac[0] = 0;
    m_client = nullptr;
    m_pay = nullptr;
    m_server = nullptr;
    m_chg = nullptr;
    m_chgBound = 0;
    m_callBack = nullptr;
    m_info = {};
    m_lastHandSet = m_lastPayRecv = m_lastChgRecv = Now();
    m_lost = m_bindSent = 0;
    m_seq = 0;
    m_cache.clear();
    m_payArea.awaited = 0;
    m_chgArea.awaited = 0;
}

void SQuillmarPayment::Notify() {
    if (m_callBack) m_callBack->EventNotify(m_info);
}

// ---- Start and Close ----

i32 SQuillmarPayment::Start(const char* host, u16 port, const char* rechargeHost, u16 rechargePort,
                            const char* gatewayAccount, const char* gatewayPassword, u32 gateId, u32 gameId,
                            IPaymentCallBack* callBack, u32 firstBind) {
    if (m_client || m_pay) return -100;
    _ORV_NetInfo net{};
    if (!SGetNETInfo(net)) return -8004;
    if (net.count == 0 || !net.ifs[0].hwAddrText[0]) return -8005;
    const u8* hw = net.ifs[0].hwAddr;
    std::snprintf(m_mac, sizeof m_mac, "%02X%02X%02X%02X%02X%02X", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);

    m_gameId = gameId;
    m_gateId = gateId;
    m_callBack = callBack;
    std::memset(m_gatewayAcc, 0, sizeof m_gatewayAcc);
    std::memset(m_gatewayPwd, 0, sizeof m_gatewayPwd);
    PutField(m_gatewayAcc, sizeof m_gatewayAcc, gatewayAccount);
    PutField(m_gatewayPwd, sizeof m_gatewayPwd, gatewayPassword);
    std::snprintf(m_payHost, sizeof m_payHost, "%s", host ? host : "");
    std::snprintf(m_chgHost, sizeof m_chgHost, "%s", rechargeHost ? rechargeHost : "");
    m_payPort = port;
    m_chgPort = rechargePort;

    i32 err = 0;
    m_client = SCreateClient();
    if (!m_client) {
        err = -8009;
    } else if (m_chgHost[0] && !(m_server = SCreateServer())) {
        err = -8010;
    } else if (!m_client->Start(kRingSize, kRingSize, kMaxPacket, kConnections)) {
        err = -8006;
    } else if (m_server && (!(m_chgAddr = ResolveHost(m_chgHost)) ||
                            !m_server->Start(m_chgPort, kConnections, kRingSize, kRingSize, kMaxPacket,
                                             kRechargeThreads))) {
        err = -8007;
    } else if (!(m_pay = m_client->AllocateClient(m_payHost, m_payPort, 0))) {
        err = -8008;
    } else {
        m_lastHandSet = m_lastPayRecv = m_lastChgRecv = Now();
        if (!SendBind(firstBind ? 0 : 1))
            err = m_info.payError ? m_info.payError : kErrDown;
        else if ((err = RecvBind()) == 1)
            return 1;
    }
    m_info.payError = err;
    // Never bound: no unbind to wait for, so a failed start blocks no longer than its bind wait.
    if (m_pay) m_pay->Shutdown();
    m_pay = nullptr;
    Close();
    return err;
}

i32 SQuillmarPayment::RecvBind() {
    const u64 start = SGetMilliSecondes64();
    for (;;) {
        i32 r = GetPack(m_pay, m_payArea, m_info.payRecv);
        if (r < 0) return kErrBadLength;
        if (r >= static_cast<i32>(kPayHeaderSize)) {
            const u8* f = m_payArea.buf;
            if (PayGet32(f + 4) != kPayCmdBindReply) return m_info.payError ? m_info.payError : kErrSilence;
            const i32 result = static_cast<i32>(SBody{f, static_cast<u32>(r) - 4}.U32(20));
            if (result != 1) return result;
            m_info.payBound = 1;
            m_info.payError = 0;
            m_lastPayRecv = m_lastHandSet = Now();
            Notify();
            return 1;
        }
        // Frames that are dropped do not stretch the wait.
        if (SGetMilliSecondes64() - start > kReplyWaitMs) return kErrSilence;
        if (r == 0) SThreadYield();
    }
}

void SQuillmarPayment::Close() {
    if (m_pay && m_pay->IsConnected() && SendUnbind()) RecvUnbind();
    if (m_pay) m_pay->Shutdown();
    m_pay = nullptr;
    if (m_client) {
        m_client->Close();
        m_client->Release();
    }
    if (m_chg) m_chg->Shutdown();
    m_chg = nullptr;
    if (m_server) {
        m_server->Close();
        m_server->Release();
    }
    Reset();
}

void SQuillmarPayment::RecvUnbind() {
    const u64 start = SGetMilliSecondes64();
    while (SGetMilliSecondes64() - start <= kReplyWaitMs) {
        i32 r = GetPack(m_pay, m_payArea, m_info.payRecv);
        if (r < 0) return;
        if (r >= static_cast<i32>(kPayHeaderSize) && PayGet32(m_payArea.buf + 4) == kPayCmdUnbindReply) {
            const i32 result = static_cast<i32>(SBody{m_payArea.buf, static_cast<u32>(r) - 4}.U32(20));
            if (result != 1) m_info.payError = result;
            return;
        }
        if (r == 0) {
            // A closed connection brings no reply: the wait ends with it.
            if (!m_pay->IsConnected()) return;
            SThreadYield();
        }
    }
}

i32 SQuillmarPayment::GetPaymentInfo(_ORV_PaymentInfo& info) {
    info = m_info;
    return 1;
}

// ---- Frames ----

i32 SQuillmarPayment::GetPack(IConnection* cnn, RecvArea& area, u32& counter) {
    if (!cnn) return 0;
    u32 len = 0;
    if (area.awaited == 0) {
        const u8* h = cnn->Recv(kPayHeaderSize);
        if (!h) return 0;
        std::memcpy(area.buf, h, kPayHeaderSize);
        len = PayGet16(area.buf);
        // Below the header it is no frame of ours and the stream cannot be trusted any more.
        if (len > kPayMaxFrame || len < kPayHeaderSize) return -1;
        area.awaited = len - kPayHeaderSize;
        if (area.awaited) {
            const u8* b = cnn->Recv(area.awaited);
            if (!b) return 0;
            std::memcpy(area.buf + kPayHeaderSize, b, area.awaited);
        }
    } else {
        const u8* b = cnn->Recv(area.awaited);
        if (!b) return 0;
        std::memcpy(area.buf + kPayHeaderSize, b, area.awaited);
        len = area.awaited + kPayHeaderSize;
    }
    area.awaited = 0;
    ++counter;
    // A header-only frame carries no check sum of its own; frames too short for one produce nothing.
    if (len < kPayHeaderSize + 4 || !PayFrameCrcOk(area.buf, len)) return 1;
    return static_cast<i32>(len);
}

i32 SQuillmarPayment::SendRequest(u8* f, u32 len, u32 command, u32 gameId, const char* account, u32 cacheId,
                                  u32 sealed) {
    if (!m_pay || !m_pay->IsConnected()) return 0;
    const u32 seq = NextSeq();
    PayFrameHead(f, len, command, seq, gameId, m_gateId);
    if (sealed) PayFrameSeal(f, len);
    const i32 r = m_pay->Send(f, len);
    if (!r) return 0;
    ++m_info.paySent;
    PushAccCache(seq, cacheId, account);
    return r;
}

i32 SQuillmarPayment::SendRecharge(u8* f, u32 len, u32 command, u32 sequence, u32 gameId) {
    if (!m_chg || !m_chg->IsConnected()) return 0;
    PayFrameHead(f, len, command, sequence == 0xFFFFFFFFu ? NextSeq() : sequence, gameId, m_gateId);
    PayFrameSeal(f, len);
    return m_chg->Send(f, len);
}

i32 SQuillmarPayment::SendBind(u32 rebind) {
    if (!m_pay) return 0;
    u8 f[108] = {};
    PayFrameHead(f, sizeof f, kPayCmdBind, NextSeq(), m_gameId, m_gateId);
    std::memcpy(f + 20, m_gatewayAcc, 32);
    std::memcpy(f + 52, m_gatewayPwd, 32);
    std::memcpy(f + 84, m_mac, 12);
    f[96] = rebind ? 1 : 0;
    PayPut32(f + 100, m_gateId);
    PayFrameSeal(f, sizeof f);
    const i32 r = m_pay->Send(f, sizeof f);
    std::memset(f, 0, sizeof f);
    return r;
}

i32 SQuillmarPayment::SendHandSet() {
    if (!m_pay) return 0;
    u8 f[24] = {};
    PayFrameHead(f, sizeof f, kPayCmdHandSet, NextSeq(), m_gameId, m_gateId);
    PayFrameSeal(f, sizeof f);
    return m_pay->Send(f, sizeof f);
}

i32 SQuillmarPayment::SendUnbind() {
    u8 f[28] = {};
    PayFrameHead(f, sizeof f, kPayCmdUnbind, NextSeq(), m_gameId, m_gateId);
    PayPut32(f + 20, m_gateId);
    PayFrameSeal(f, sizeof f);
    return m_pay->Send(f, sizeof f);
}

// ---- The pass ----

i32 SQuillmarPayment::Process(u32 budget) {
    if (!m_client) return 1;
    if (ProcessPayCnn())
        PumpLink(m_pay, m_payArea, m_info.payRecv, m_lastPayRecv, budget, &SQuillmarPayment::DropPayLink,
                 &SQuillmarPayment::DispatchAnswer);
    if (m_server && ProcessChgCnn())
        PumpLink(m_chg, m_chgArea, m_info.rechargeRecv, m_lastChgRecv, budget, &SQuillmarPayment::DropRecharge,
                 &SQuillmarPayment::DispatchNotice);
    return 1;
}

void SQuillmarPayment::DropPayLink(i32 error) {
    if (m_pay) m_pay->Shutdown();
    m_pay = nullptr;
    m_cache.clear();
    m_payArea.awaited = 0;
    m_lost = 1;
    m_bindSent = 0;
    m_info.payBound = 0;
    m_info.payError = error;
    Notify();
}

i32 SQuillmarPayment::ProcessPayCnn() {
    const u32 now = Now();
    if (!m_lost) {
        if (!m_pay) {
            DropPayLink(kErrDown);
            return 0;
        }
        if (now - m_lastHandSet > kHandSetSeconds) {
            if (SendHandSet()) m_lastHandSet = now;
            UpdateAccCache();
            Notify();
        }
        const u32 silent = now - m_lastPayRecv > kSilenceSeconds;
        if (!silent && m_pay->IsConnected()) return 1;
        DropPayLink(silent ? kErrSilence : kErrDown);
        return 0;
    }
    if (!m_pay) {
        m_pay = m_client->AllocateClient(m_payHost, m_payPort, 1);
        ++m_info.payReconnects;
        m_lastPayRecv = now;
        return 0;
    }
    if (now - m_lastPayRecv > kAttemptSeconds) {
        m_pay->Shutdown();
        m_pay = nullptr;
        m_bindSent = 0;
        m_payArea.awaited = 0;
        Notify();
        return 0;
    }
    if (!m_pay->IsConnected()) return 0;
    if (!m_bindSent) {
        if (SendBind(1)) m_bindSent = 1;
        return 0;
    }
    const i32 r = GetPack(m_pay, m_payArea, m_info.payRecv);
    i32 result = 0;
    if (r < 0) {
        result = kErrBadLength;
    } else {
        if (r < static_cast<i32>(kPayHeaderSize) || PayGet32(m_payArea.buf + 4) != kPayCmdBindReply) return 0;
        result = static_cast<i32>(SBody{m_payArea.buf, static_cast<u32>(r) - 4}.U32(20));
    }
    if (result == 1) {
        m_lastHandSet = m_lastPayRecv = now;
        m_lost = m_bindSent = 0;
        m_info.payBound = 1;
        m_info.payError = 0;
        Notify();
        return 1;
    }
    m_info.payError = result;
    m_pay->Shutdown();
    m_pay = nullptr;
    m_bindSent = 0;
    m_payArea.awaited = 0;
    Notify();
    return 0;
}

void SQuillmarPayment::PumpLink(IConnection* const& link, RecvArea& area, u32& counter, u32& lastRecv, u32 budget,
                                void (SQuillmarPayment::*drop)(i32),
                                void (SQuillmarPayment::*dispatch)(const u8*, u32)) {
    // link is the member itself: a dispatched frame or a drop may close it.
    for (u32 i = 0; i < budget && link; ++i) {
        const i32 r = GetPack(link, area, counter);
        if (r < 0) {
            (this->*drop)(kErrBadLength);
            return;
        }
        if (r == 0) return;
        if (r == 1) continue;
        lastRecv = Now();
        (this->*dispatch)(area.buf, static_cast<u32>(r));
    }
}

void SQuillmarPayment::DropRecharge(i32 error) {
    if (m_chg) m_chg->Shutdown();
    m_chg = nullptr;
    m_chgBound = 0;
    m_chgArea.awaited = 0;
    m_info.rechargeConnected = 0;
    ++m_info.rechargeDrops;
    m_info.rechargeError = error;
    Notify();
}

i32 SQuillmarPayment::ProcessChgCnn() {
    const u32 now = Now();
    if (m_chg) {
        while (IConnection* extra = m_server->GetNewConnection()) extra->Shutdown();
        const u32 silent = now - m_lastChgRecv > kSilenceSeconds;
        if (silent || !m_chg->IsConnected()) {
            DropRecharge(silent ? kErrSilence : kErrDown);
            return 0;
        }
        return 1;
    }
    IConnection* c = m_server->GetNewConnection();
    if (!c) return 0;
    const char* addr = nullptr;
    u16 port = 0;
    c->GetPeerInfo(addr, port);
    // Compared as numbers: the same host may be written more than one way.
    if (!c->IsConnected() || PayAddrNumber(addr) != ntohl(m_chgAddr)) {
        c->Shutdown();
        return 0;
    }
    m_chg = c;
    m_chgBound = 0;
    m_info.rechargeConnected = 1;
    m_info.rechargeError = 0;
    m_lastChgRecv = now;
    Notify();
    return 1;
}

// ---- Sequence cache ----

void SQuillmarPayment::PushAccCache(u32 seq, u32 cacheId, const char* account) {
    _ORV_AccountInfo& e = m_cache[seq];
    e.cacheId = cacheId;
    std::memset(e.account, 0, sizeof e.account);
    if (account) std::memcpy(e.account, account, strnlen(account, sizeof e.account - 1));
    e.sent = Now();
}

u32 SQuillmarPayment::PopAccCache(u32 seq, _ORV_AccountInfo& out) {
    auto it = m_cache.find(seq);
    if (it == m_cache.end()) return 0;
    out = it->second;
    m_cache.erase(it);
    return 1;
}

void SQuillmarPayment::UpdateAccCache() {
    auto it = m_cache.begin();
    if (it != m_cache.end() && Now() - it->second.sent > kCacheSeconds) m_cache.erase(it);
}

// ---- Answers and notices ----

void SQuillmarPayment::DispatchAnswer(const u8* f, u32 len) {
    const u32 cmd = PayGet32(f + 4);
    switch (cmd) {
        case PayAnswerOf(kPayCmdAuth):
        case PayAnswerOf(kPayCmdJoinAuth):
        case PayAnswerOf(kPayCmdRoleCreate):
        case PayAnswerOf(kPayCmdRoleRename):
        case PayAnswerOf(kPayCmdRoleDelete):
        case PayAnswerOf(kPayCmdGroupCreate):
        case PayAnswerOf(kPayCmdGroupDelete):
        case PayAnswerOf(kPayCmdGroupTransfer):
        case PayAnswerOf(kPayCmdEnterGame):
        case PayAnswerOf(kPayCmdLeaveGame):
        case PayAnswerOf(kPayCmdActivityList):
        case PayAnswerOf(kPayCmdDrawActivity):
        case PayAnswerOf(kPayCmdCashExchange):
        case PayAnswerOf(kPayCmdIBUse):
        case PayAnswerOf(kPayCmdIBPay):
            break;
        default:
            return;  // link commands' replies (hand-set) and unknown commands
    }
    _ORV_AccountInfo e;
    if (!PopAccCache(PayGet32(f + 8), e) || !m_callBack) return;
    const SBody b{f, len - 4};
    const i32 result = static_cast<i32>(b.U32(20));
    IPaymentCallBack* cb = m_callBack;
    switch (cmd) {
        case PayAnswerOf(kPayCmdAuth):
            cb->UserAuthenticationResult(e.cacheId, e.account, result, b.U32(24), static_cast<i32>(b.U32(32)),
                                         b.U8(29) == 1 ? 1u : 0u,
                                         static_cast<u32>(static_cast<i32>(static_cast<i8>(b.U8(30)))),
                                         b.U32(40) & 0x800u);
            break;
        case PayAnswerOf(kPayCmdJoinAuth):
            cb->JoinUserAuthenticationResult(e.cacheId, e.account, result, b.U32(24), b.U8(29) == 1 ? 1u : 0u);
            break;
        case PayAnswerOf(kPayCmdRoleCreate):
            cb->NSRoleCreateResult(e.cacheId, e.account, result, b.U32(24));
            break;
        case PayAnswerOf(kPayCmdRoleRename):
            cb->NSRoleRenameResult(e.cacheId, e.account, result);
            break;
        case PayAnswerOf(kPayCmdRoleDelete):
            cb->NSRoleDeleteResult(e.cacheId, e.account, result);
            break;
        case PayAnswerOf(kPayCmdGroupCreate):
            cb->NSGroupCreateResult(e.cacheId, e.account, result, b.U32(24));
            break;
        case PayAnswerOf(kPayCmdGroupDelete):
            cb->NSGroupDeleteResult(e.cacheId, e.account, result);
            break;
        case PayAnswerOf(kPayCmdGroupTransfer):
            cb->NSGroupTransferResult(e.cacheId, e.account, result);
            break;
        case PayAnswerOf(kPayCmdEnterGame): {
            u32 v5, v100;
            ValueList(b, v5, v100);
            cb->RoleEnterGameResult(e.cacheId, e.account, result, v5, v100);
            break;
        }
        case PayAnswerOf(kPayCmdLeaveGame): {
            u32 v5, v100;
            ValueList(b, v5, v100);
            cb->RoleLeaveGameResult(e.cacheId, e.account, result, v5, v100);
            break;
        }
        case PayAnswerOf(kPayCmdActivityList): {
            _ORV_PaymentActivityItem items[kMaxActivities];
            const i32 count = static_cast<i32>(b.U32(24));
            u32 n = 0;
            for (u32 at = 28; static_cast<i32>(n) < count && n < kMaxActivities && at + 48 <= b.end; at += 48) {
                _ORV_PaymentActivityItem& it = items[n++];
                it.id = PayGet32(f + at);
                std::memcpy(it.name, f + at + 4, sizeof it.name);
                it.name[31] = 0;
                for (u32 k = 0; k < 3; ++k) it.values[k] = PayGet32(f + at + 36 + 4 * k);
            }
            cb->GetActivityListResult(e.cacheId, e.account, result, n ? items : nullptr, n);
            break;
        }
        case PayAnswerOf(kPayCmdDrawActivity):
            cb->DrawActivityResult(e.cacheId, e.account, result);
            break;
        case PayAnswerOf(kPayCmdCashExchange):
            cb->CashExchangeResult(e.cacheId, e.account, result, b.U64(24), static_cast<i32>(b.U32(36)));
            break;
        case PayAnswerOf(kPayCmdIBUse):
            cb->UserIBUseResult(e.cacheId, e.account, result, b.U64(24));
            break;
        case PayAnswerOf(kPayCmdIBPay):
            cb->UserIBPayResult(e.cacheId, e.account, result, b.U64(24), b.U32(44));
            break;
        default:
            break;
    }
}

void SQuillmarPayment::DispatchNotice(const u8* f, u32 len) {
    const u32 cmd = PayGet32(f + 4);
    const u32 seq = PayGet32(f + 8);
    const u32 game = PayGet32(f + 12);
    const SBody b{f, len - 4};
    if (cmd == kPayCmdBind || cmd == kPayCmdHandSet) {
        u8 r[32] = {};
        const u32 size = cmd == kPayCmdBind ? 32 : 24;
        if (cmd == kPayCmdBind) {
            const i32 result = PayGet32(f + 16) == m_gateId ? 1 : kErrForeignGate;
            m_chgBound = result == 1;
            PayPut32(r + 20, static_cast<u32>(result));
            PayPut32(r + 24, m_gateId);
        }
        PayFrameHead(r, size, PayAnswerOf(cmd), seq == 0xFFFFFFFFu ? NextSeq() : seq, m_gameId, m_gateId);
        PayFrameSeal(r, size);
        m_chg->Send(r, size);
        return;
    }
    if (cmd != kPayCmdAccountNotice && cmd != kPayCmdChargeNotice && cmd != kPayCmdChargeAudit) return;
    const u32 acct = cmd == kPayCmdChargeNotice ? b.U32(28) : b.U32(20);
    if (!m_chgBound) {
        // Nothing is taken from a service that has not shown it serves this gateway.
        if (cmd == kPayCmdChargeNotice)
            UserChargeResult(kErrForeignGate, acct, b.U64(20), game, b.U32(40), b.U16(38), seq);
        else if (cmd == kPayCmdChargeAudit)
            UserChargeAuditResult(kErrForeignGate, b.U32(20), game, 0, nullptr, seq);
        else
            CreateOrUpdateUserResult(kErrForeignGate, acct, game, seq);
        return;
    }
    if (cmd == kPayCmdChargeNotice) {
        const u16 kind = b.U16(38);
        if (b.U16(36) != 5 || PayGet32(f + 16) != m_gateId || !m_callBack) {
            UserChargeResult(kErrChargeRefused, acct, b.U64(20), game, b.U32(40), kind, seq);
            return;
        }
        m_callBack->UserChargeNotify(acct, b.U64(20), b.U32(40), kind == 3 ? 1u : 0u, kind == 4 ? 1u : 0u, game,
                                     kind, seq);
        return;
    }
    if (!m_callBack) return;
    if (cmd == kPayCmdChargeAudit) {
        m_callBack->UserChargeAuditNotify(b.U32(20), b.U16(30), b.U64(32), b.U64(40), game, seq);
        return;
    }
    char account[33];
    b.Text(24, 32, account);
    char text[kPayMaxFrame];
    b.Text(56, kPayMaxFrame - 1, text);
    m_callBack->CreateOrUpdateUserNotify(acct, game, account, text, seq);
}

// ---- Requests ----

i32 SQuillmarPayment::SendOnlineCount(u32 count, u32 gameId) {
    if (!m_pay || !m_pay->IsConnected()) return 0;
    u8 f[40] = {};
    PayFrameHead(f, sizeof f, kPayCmdOnlineCount, NextSeq(), gameId, m_gateId);
    PayPut32(f + 20, m_gateId);
    PayPut32(f + 24, 1);
    PayPut32(f + 28, 1);
    PayPut32(f + 32, count);
    PayFrameSeal(f, sizeof f);
    return m_pay->Send(f, sizeof f);
}

i32 SQuillmarPayment::UserAuthentication(const char* account, const char* password, const char* address, u16 port,
                                         const char* hardwareText, const char* clientText, u32 gameId, u32 cacheId,
                                         const char* referrer, const char* altPassword, const char* extraText,
                                         const char* extraCode) {
    const bool alt = Given(altPassword);
    if (!account || (!password && !alt) || !address || !hardwareText) return 0;
    u8 f[252] = {};
    PutField(f + 20, 32, account);
    PutField(f + 52, 32, alt ? altPassword : password);
    const bool xt = Given(extraText), xc = Given(extraCode);
    f[84] = !xt && !xc ? 1 : xt && xc ? 3 : xt ? 4 : 0;
    f[85] = alt ? 1 : 0;
    PayPut16(f + 86, port);
    PayPut32(f + 88, PayAddrNumber(address));
    if (xt) PutField(f + 92, 32, extraText);
    if (xt && xc) PutField(f + 124, 16, extraCode);
    PutField(f + 140, 12, hardwareText);
    PutField(f + 152, 32, referrer);
    PutField(f + 184, 32, clientText);
    const i32 r = SendRequest(f, sizeof f, kPayCmdAuth, gameId, account, cacheId);
    std::memset(f, 0, sizeof f);
    return r;
}

i32 SQuillmarPayment::JoinUserAuthentication(const char* account, const char* address, u16 port,
                                             const char* hardwareText, u32 gameId, u32 cacheId) {
    if (!account || !address || !hardwareText) return 0;
    u8 f[kPayMaxFrame] = {};
    const int n = std::snprintf(reinterpret_cast<char*>(f + 20), sizeof f - 20,
                                "<GWID>%u<GameID>%u<UserIP4>%u<Port>%u<UN>%s<MAC>%s", m_gateId, gameId,
                                PayAddrNumber(address), static_cast<u32>(port), account, hardwareText);
    if (n <= 0 || static_cast<u32>(n) >= sizeof f - 20) return 0;
    return SendRequest(f, 20 + static_cast<u32>(n), kPayCmdJoinAuth, gameId, account, cacheId, 0);
}

i32 SQuillmarPayment::NSRoleCreate(const char* account, u32 billingAccountId, const char* roleName, u32 classValue,
                                   const char* address, u16 port, u32 gameId, u32 cacheId) {
    if (!account || !roleName || !address) return 0;
    u8 f[72] = {};
    PayPut32(f + 20, billingAccountId);
    PutField(f + 24, 32, roleName);
    f[56] = ClassFlag(classValue);
    f[57] = static_cast<u8>(classValue);
    PayPut16(f + 58, 1);
    PayPut32(f + 60, PayAddrNumber(address));
    PayPut16(f + 64, port);
    return SendRequest(f, sizeof f, kPayCmdRoleCreate, gameId, account, cacheId);
}

i32 SQuillmarPayment::NSRoleRename(const char* account, u32 billingAccountId, u32 roleId, const char* newName,
                                   u32 gameId, u32 cacheId) {
    if (!account || !newName) return 0;
    u8 f[64] = {};
    PayPut32(f + 20, billingAccountId);
    PayPut32(f + 24, roleId);
    PutField(f + 28, 32, newName);
    return SendRequest(f, sizeof f, kPayCmdRoleRename, gameId, account, cacheId);
}

i32 SQuillmarPayment::NSRoleDelete(const char* account, u32 billingAccountId, u32 roleId, u32 gameId, u32 cacheId) {
    if (!account) return 0;
    u8 f[32] = {};
    PayPut32(f + 20, billingAccountId);
    PayPut32(f + 24, roleId);
    return SendRequest(f, sizeof f, kPayCmdRoleDelete, gameId, account, cacheId);
}

i32 SQuillmarPayment::NSGroupCreate(const char* account, u32 roleId, const char* groupName, u32 gameId,
                                    u32 cacheId) {
    if (!account || !groupName) return 0;
    u8 f[64] = {};
    PayPut32(f + 20, roleId);
    PutField(f + 24, 32, groupName);
    return SendRequest(f, sizeof f, kPayCmdGroupCreate, gameId, account, cacheId);
}

i32 SQuillmarPayment::NSGroupDelete(const char* account, u32 first, u32 second, u32 gameId, u32 cacheId) {
    if (!account) return 0;
    u8 f[32] = {};
    PayPut32(f + 20, second);
    PayPut32(f + 24, first);
    return SendRequest(f, sizeof f, kPayCmdGroupDelete, gameId, account, cacheId);
}

i32 SQuillmarPayment::NSGroupTransfer(const char* account, u32 first, u32 second, u32 third, u32 gameId,
                                      u32 cacheId) {
    if (!account) return 0;
    u8 f[36] = {};
    PayPut32(f + 20, third);
    PayPut32(f + 24, first);
    PayPut32(f + 28, second);
    return SendRequest(f, sizeof f, kPayCmdGroupTransfer, gameId, account, cacheId);
}

i32 SQuillmarPayment::EnterGame(const char* account, u32 billingAccountId, u32 roleId, u32 level, u32 classValue,
                                u32 entryValue, const char* address, u16 port, const char* hardwareText,
                                const char* clientText, u32 clientLine, u32 gameId, u32 cacheId) {
    if (!account || !address || !hardwareText) return 0;
    u8 f[132] = {};
    PayPut32(f + 20, m_gateId);
    PayPut32(f + 24, billingAccountId);
    PayPut32(f + 28, roleId);
    PayPut16(f + 32, static_cast<u16>(level));
    f[34] = ClassFlag(classValue);
    f[35] = static_cast<u8>(classValue);
    PayPut32(f + 36, entryValue);
    PayPut16(f + 42, port);
    PayPut32(f + 44, PayAddrNumber(address));
    PayPut32(f + 48, clientLine);
    PutField(f + 52, 12, hardwareText);
    PutField(f + 64, 32, clientText);
    return SendRequest(f, sizeof f, kPayCmdEnterGame, gameId, account, cacheId);
}

i32 SQuillmarPayment::LeaveGame(const char* account, u32 billingAccountId, u32 roleId, u32 level, u32 classValue,
                                u32 money, u32 boundMoney, u64 experience, u32 gameId, u32 cacheId) {
    if (!account) return 0;
    u8 f[56] = {};
    PayPut32(f + 20, billingAccountId);
    PayPut32(f + 24, roleId);
    f[28] = 1;
    f[29] = static_cast<u8>(classValue);
    PayPut16(f + 30, static_cast<u16>(level));
    PayPut32(f + 32, m_gateId);
    PayPut32(f + 36, money);
    PayPut32(f + 40, boundMoney);
    PayPut64(f + 44, experience);
    return SendRequest(f, sizeof f, kPayCmdLeaveGame, gameId, account, cacheId);
}

i32 SQuillmarPayment::GetActivityList(const char* account, u32 billingAccountId, u32 roleId, u32 kind, u32 level,
                                      u32 gameId, u32 cacheId) {
    if (!account) return 0;
    u8 f[44] = {};
    PayPut32(f + 20, billingAccountId);
    PayPut32(f + 24, roleId);
    PayPut32(f + 28, kind);
    PayPut16(f + 32, static_cast<u16>(level));
    return SendRequest(f, sizeof f, kPayCmdActivityList, gameId, account, cacheId);
}

i32 SQuillmarPayment::DrawActivity(const char* account, u32 billingAccountId, u32 roleId, u32 activityId,
                                   const char* text, i32 n, u32 gameId, u32 cacheId) {
    if (!account || !text) return 0;
    u8 f[76] = {};
    PayPut32(f + 20, m_gateId);
    PayPut32(f + 24, billingAccountId);
    PayPut32(f + 28, roleId);
    PayPut32(f + 32, activityId);
    PutField(f + 36, 32, text);
    PayPut32(f + 68, static_cast<u32>(n));
    return SendRequest(f, sizeof f, kPayCmdDrawActivity, gameId, account, cacheId);
}

i32 SQuillmarPayment::CashExchange(const char* account, u32 a, u32 b, u32 c, u32 d, u32 gameId, u32 fv,
                                   u64 recordId, i32 h, u32 cacheId) {
    if (!account) return 0;
    u8 f[72] = {};
    PayPut64(f + 20, recordId);
    PayPut32(f + 28, a);
    PayPut32(f + 32, b);
    PayPut32(f + 36, c);
    PayPut32(f + 40, d);
    PayPut16(f + 44, 5);
    PayPut16(f + 46, 1);
    PayPut32(f + 48, static_cast<u32>(h));
    PayPut32(f + 52, Now());
    PayPut32(f + 56, 1);
    PayPut32(f + 60, gameId);
    PayPut32(f + 64, fv);
    return SendRequest(f, sizeof f, kPayCmdCashExchange, gameId, account, cacheId);
}

i32 SQuillmarPayment::UserIBPay(const char* account, u32 billingAccountId, u32 roleId, u64 recordId, u32 level,
                                u32 classValue, const char* address, const char* itemText, u32 h, u32 i, u32 j,
                                u32 gameId, u32 cacheId) {
    if (!account || !address || !itemText) return 0;
    u8 f[104] = {};
    PayPut64(f + 20, recordId);
    PayPut32(f + 28, billingAccountId);
    PayPut32(f + 32, roleId);
    f[36] = ClassFlag(classValue);
    f[37] = static_cast<u8>(classValue);
    PayPut16(f + 38, static_cast<u16>(level));
    PayPut32(f + 40, m_gateId);
    PutField(f + 44, 32, itemText);
    f[76] = 1;
    PayPut16(f + 78, static_cast<u16>(h));
    PayPut32(f + 80, Now());
    PayPut32(f + 84, PayAddrNumber(address));
    PayPut16(f + 88, 5);
    PayPut16(f + 90, 1);
    PayPut32(f + 92, i);
    PayPut32(f + 96, j);
    return SendRequest(f, sizeof f, kPayCmdIBPay, gameId, account, cacheId);
}

i32 SQuillmarPayment::UserIBUse(const char* account, u32 billingAccountId, u32 roleId, u64 recordId, u32 level,
                                u32 classValue, u32 gameId, u32 cacheId) {
    if (!account) return 0;
    u8 f[48] = {};
    PayPut32(f + 20, billingAccountId);
    PayPut32(f + 24, roleId);
    PayPut64(f + 28, recordId);
    f[36] = ClassFlag(classValue);
    f[37] = static_cast<u8>(classValue);
    PayPut16(f + 38, static_cast<u16>(level));
    PayPut32(f + 40, Now());
    return SendRequest(f, sizeof f, kPayCmdIBUse, gameId, account, cacheId);
}

// ---- Answers to the service's notices ----

i32 SQuillmarPayment::UserChargeResult(int result, u32 billingAccountId, u64 detailId, u32 gameId, u32 value,
                                       u16 kind, u32 sequence) {
    u8 f[52] = {};
    PayPut32(f + 20, static_cast<u32>(result));
    PayPut64(f + 24, detailId);
    PayPut32(f + 32, billingAccountId);
    PayPut32(f + 36, m_gateId);
    PayPut16(f + 40, 5);
    PayPut16(f + 42, kind);
    PayPut32(f + 44, kind == 1 ? value : 0);
    const i32 r = SendRecharge(f, sizeof f, PayAnswerOf(kPayCmdChargeNotice), sequence, gameId);
    if (r) ++m_info.rechargeSent;
    return r;
}

i32 SQuillmarPayment::UserChargeAuditResult(int result, u32 a, u32 gameId, u32 count, _ORV_CHARGE_INFO* items,
                                            u32 sequence) {
    if (count > kMaxAuditPairs || (count && !items)) return 0;
    u8 f[kAuditFrameMax] = {};
    const u32 len = 40 + 12 * count;
    PayPut32(f + 20, static_cast<u32>(result));
    PayPut32(f + 24, a);
    PayPut32(f + 28, m_gateId);
    PayPut16(f + 32, 5);
    PayPut16(f + 34, static_cast<u16>(count));
    for (u32 k = 0; k < count; ++k) {
        PayPut64(f + 36 + 12 * k, items[k].detailId);
        PayPut32(f + 44 + 12 * k, items[k].value);
    }
    const i32 r = SendRecharge(f, len, PayAnswerOf(kPayCmdChargeAudit), sequence, gameId);
    if (r) ++m_info.rechargeSent;
    return r;
}

i32 SQuillmarPayment::CreateOrUpdateUserResult(int result, u32, u32 gameId, u32 sequence) {
    u8 f[28] = {};
    PayPut32(f + 20, static_cast<u32>(result));
    const i32 r = SendRecharge(f, sizeof f, PayAnswerOf(kPayCmdAccountNotice), sequence, gameId);
    if (r) ++m_info.rechargeSent;
    return r;
}
