/*
 * Runs one client connection from the login packet to its end as a state machine. A table gives
 * each state a routine for the tick, a handler for database results and a time limit; a routine or
 * handler returns the next state, or -1 to stay or when it has already switched by itself. The
 * usual path is login, account check, queue, role list, role requests and play, then back to the
 * list or on to the closing states. The account is registered with the login manager during login
 * and must be released on the way out, since a second login is refused while it stands. Init comes
 * before Online.
 */
#include "center/login/cplayersession.h"

#include <crypt.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "center/login/center_loginmgr.h"
#include "center/login/cplayer.h"
#include "center/login/cross_svr.h"
#include "center/login/login_msg.h"
#include "compress/compressor.h"
#include "compress/mlzocompressor.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "net/net_connection.h"
#include "net/sock.h"
#include "platform/md5.h"
#include "platform/secret_compare.h"

namespace {

// No 32-bit difference can exceed this value, so ChkTimeout never ends a state that has it as its
// limit.
constexpr u32 kNever = 0xFFFFFFFFu;
constexpr i32 kLogCategory = 1;
constexpr i32 kLogLevel = 2;
// These limits are compared strictly, so a session idle on the role list is closed at 301 seconds
// and not at 300.
constexpr u32 kRoleListIdleSeconds = 300;
constexpr u32 kQueueIdleSeconds = 30;
constexpr u32 kShutHoldSeconds = 3;

// Shared values: the traffic switch and its two counters, the forced client line.
constexpr i32 kShrTrafficOn = 768;
constexpr i32 kShrTrafficA = 769;
constexpr i32 kShrTrafficB = 773;
constexpr i32 kShrClientLine = 6667;

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

const SIniConfigHelper* Cfg() { return GetGlobalServerStartupCfg(); }
u32 CfgInt(i32 section, i32 key) {
    const SIniConfigHelper* c = Cfg();
    // Missing settings read as all ones. The switches below test for exactly 1, so they are off
    // without a configuration.
    return c ? c->GetInt(section, key) : 0xFFFFFFFFu;
}
const char* CfgStr(i32 section, i32 key) {
    const SIniConfigHelper* c = Cfg();
    const char* s = c ? c->GetStr(section, key) : nullptr;
    // Callers get an empty text in place of null, so they may format it or look at its first
    // character unchecked.
    return s ? s : "";
}
u32 GameIdSetting() { return CfgInt(SSC_PAYMENT, SSC_PAY_GAMEID); }
u32 NoEnter() { return CfgInt(SSC_BASESETTING, SSC_NOENTER) == 1 ? 1u : 0u; }
u32 LocalAccounts() { return CfgInt(SSC_PAYMENT, SSC_PAY_LOCALACCOUNTS) == 1 ? 1u : 0u; }

void Log(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogCategory, kLogLevel);
}

u32 Rd32(const u8* p) {
    // Built byte by byte, lowest first, so the result depends neither on the host's byte order nor
    // on the alignment of p. The bytes 1, 2, 0, 0 give 513.
    return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
           static_cast<u32>(p[3]) << 24;
}
void Wr32(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

// A text cut to size - 1 characters, the rest of the field zero.
void CopyText(char* dst, u32 size, const void* src) {
    // The field is cleared before the copy, so src must not lie inside dst. A source without a
    // terminator is read for at most size - 1 bytes.
    std::memset(dst, 0, size);
    std::memcpy(dst, src, strnlen(static_cast<const char*>(src), size - 1));
}

// The billing texts are tag-delimited, so an account must not carry their delimiters or control bytes.
bool AccountTextOk(const char* account) {
    // Read as unsigned so that bytes from 0x80 up pass; as signed characters they would fall below
    // 0x20 and be refused. An empty text passes too.
    for (const u8* p = reinterpret_cast<const u8*>(account); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F || *p == '<' || *p == '>') return false;
    }
    return true;
}

// Client-supplied text for a log line: printable ASCII only.
void Printable(char* dst, u32 size, const char* src) {
    u32 i = 0;
    // One place is kept for the terminator, so size must be at least 1. A line break inside a name
    // becomes a question mark and cannot start a new log line.
    for (; src[i] && i + 1 < size; ++i) dst[i] = src[i] >= 0x20 && src[i] < 0x7F ? src[i] : '?';
    dst[i] = 0;
}

// A salted SHA-512 crypt digest of the password; empty when the system cannot make one.
void SaltedDigest(const char* password, char* out, u32 size) {
    out[0] = 0;
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt)) return;
    // The work area is large, so it lives on the heap, and make_unique zeroes it as crypt_r
    // expects before first use.
    auto data = std::make_unique<crypt_data>();
    const char* h = crypt_r(password, salt, data.get());
    // A failed crypt can return a text starting with an asterisk instead of null, hence the test
    // for the dollar sign. A digest too long for out is dropped whole, since a cut one could not
    // match later.
    if (h && h[0] == '$' && std::strlen(h) < size) std::strcpy(out, h);
}

// 1 when password matches the stored crypt digest.
bool DigestMatches(const char* password, const char* stored) {
    if (!stored[0] || stored[0] != '$') return false;
    auto data = std::make_unique<crypt_data>();
    // The stored digest serves as the setting: crypt_r takes the method and salt from its front,
    // so the same password gives the same text again.
    const char* h = crypt_r(password, stored, data.get());
    size_t n = std::strlen(stored);
    // The lengths are compared first, because SSecretEqual is given n bytes to read from both
    // texts.
    return h && h[0] == '$' && std::strlen(h) == n && SSecretEqual(h, stored, n);
}

void FillPeer(IConnection* c, char* text, u32 size, u32* addr) {
    // The outputs are emptied first, so a missing connection or address leaves an empty text and
    // address 0.
    text[0] = 0;
    if (addr) *addr = 0;
    if (!c) return;
    const char* a = nullptr;
    u16 port = 0;
    c->GetPeerInfo(a, port);
    if (a && a[0]) {
        std::snprintf(text, size, "%s:%d", a, static_cast<int>(port));
        if (addr) *addr = SSockStrToIP(a);
    }
}

}  // namespace

SCPlayerSession::SCPlayerSession() {
    // Rows are indexed by state number, so their order must follow the SSS constants. The columns
    // are the tick routine, the database handler, the limit in seconds and the entry time. Without
    // a routine a state has just its time limit; without a handler, results that arrive in it are
    // dropped.
    const StateEntry table[SSS_COUNT] = {
        {&SCPlayerSession::StateDefRoutine, nullptr, kNever, 0},
        {&SCPlayerSession::StateWaitClientAcceptPwd, nullptr, 32, 0},
        {&SCPlayerSession::StateStay, &SCPlayerSession::StateWaitLocalAccountResult, 60, 0},
        {nullptr, nullptr, 60, 0},
        {nullptr, nullptr, 60, 0},
        {&SCPlayerSession::StateWaitQueueRoutine, nullptr, kNever, 0},
        {&SCPlayerSession::StateWaitReqRoutine, nullptr, 15360, 0},
        {&SCPlayerSession::StateStay, &SCPlayerSession::StateWaitDelRoleResult, 60, 0},
        {&SCPlayerSession::StateStay, &SCPlayerSession::StateWaitCretRoleResult, 60, 0},
        {&SCPlayerSession::StateStay, &SCPlayerSession::StateWaitListRoleResult, 60, 0},
        // The billing link drops a request it gave up on without an answer, so the rename wait ends too.
        {&SCPlayerSession::StateStay, nullptr, 60, 0},
        {&SCPlayerSession::StateStay, &SCPlayerSession::StateWaitRenameResult, 60, 0},
        {&SCPlayerSession::StateStay, nullptr, kNever, 0},
        {&SCPlayerSession::StateShutWait, nullptr, kNever, 0},
        {&SCPlayerSession::StateLeaving, nullptr, kNever, 0},
    };
    std::memcpy(m_states, table, sizeof table);
    std::memset(m_roles, 0, sizeof m_roles);
}

SCPlayerSession::~SCPlayerSession() { Unit(); }

u32 SCPlayerSession::Init(SCenterLoginMgr* mgr, u32 id, IConnection* connection) {
    // Refused before any member is touched, so a failed Init leaves the session as it was.
    if (id == 0 || !connection) return 0;
    m_mgr = mgr;
    m_id = id;
    m_state = SSS_DEF;
    for (StateEntry& e : m_states) e.entered = Now();
    m_conn = connection;
    // All ones stands for not known yet: OnPayAuthResult takes over the auth value it is given
    // only while this mark is still there.
    m_gameId = m_accountId = m_authValue = 0xFFFFFFFFu;
    m_secondsLeft = 18000;
    m_clientLine = 1;
    m_webLogin = 0;
    std::memset(m_account, 0, sizeof m_account);
    std::memset(m_password, 0, sizeof m_password);
    m_roleListStamp = m_queueStamp = Now();
    m_shutStamp = 0;
    m_rolesOnPage = m_totalRoles = 0;
    m_page = 0;
    std::memset(m_roles, 0, sizeof m_roles);
    m_hardware[0] = m_clientText[0] = m_referrer[0] = 0;
    m_homeSvrId = static_cast<u32>(SGetSvrId());
    // Stays -1 on an ordinary login; a move onto the cross server replaces it with the index of
    // the player's home server.
    m_dbIndex = -1;
    m_crossRoleName[0] = 0;
    m_crossFlag = 0;
    m_entryPos = SWorldPos{};
    m_backFlag = 0;
    FillPeer(connection, m_peerText, sizeof m_peerText, &m_peerAddr);
    m_holdMark = 0;
    m_selected = -1;
    m_keepDigest = 0;
    return 1;
}

void SCPlayerSession::Unit() {
    m_id = 0;
    // The pointer is dropped right after the shutdown, so a repeated call, such as the one from
    // the destructor, does not touch the connection again. The account's registration is not
    // undone here; StateLeaving does that.
    if (m_conn) m_conn->Shutdown();
    m_conn = nullptr;
    std::memset(m_account, 0, sizeof m_account);
    std::memset(m_password, 0, sizeof m_password);
    m_gameId = m_accountId = 0xFFFFFFFFu;
}

// ---- The state machine ----

void SCPlayerSession::TakeState(i32 r) {
    // Naming the current state counts as staying and does not renew its entry time, so a routine
    // cannot put off its own time limit by returning its own state.
    if (r < 0 || r >= SSS_COUNT || r == m_state) return;
    SetState(r);
    m_states[r].entered = Now();
}

void SCPlayerSession::SetState(i32 s) {
    m_state = s;
    // Other states need the manager's attention again soon; a playing session is not marked.
    if (s != SSS_PLAYING && m_mgr) m_mgr->MarkSessionDue(this);
}

void SCPlayerSession::ChkTimeout() {
    const StateEntry& e = m_states[m_state];
    // The unsigned difference must exceed the limit, so a 60-second state ends at 61.
    if (static_cast<u32>(Now() - e.entered) > e.timeout) {
        // The shut stamp is not renewed here and no result is sent, so unless a recent DlyShut set
        // it, StateShutWait moves on at its next run.
        SetState(SSS_SHUT_WAIT);
        m_states[SSS_SHUT_WAIT].entered = Now();
    }
}

// Runs the new state's routine at once, so the session may already be in a further state on
// return. Code that calls this from a routine or handler must then return -1, or its stale answer
// would override the newer state.
void SCPlayerSession::EnterState(i32 s) {
    if (s < 0 || s >= SSS_COUNT) return;
    SetState(s);
    // Unlike TakeState this restarts the clock even when the state is entered again from itself.
    m_states[s].entered = Now();
    if (StateFn f = m_states[s].routine) TakeState((this->*f)());
    ChkTimeout();
}

void SCPlayerSession::Runtine() {
    if (StateFn f = m_states[m_state].routine) TakeState((this->*f)());
    ChkTimeout();
}

void SCPlayerSession::ProcessDBRet(IProcResult* result) {
    // The handler belongs to the present state, not to the query, so a late result can reach a
    // handler that did not ask for it. The handlers check the operation byte of the context for
    // that reason.
    if (DbFn f = m_states[m_state].dbHandler) TakeState((this->*f)(result));
}

void SCPlayerSession::Online() {
    EnterState(SSS_WAIT_CLIENT_ACCEPT_PWD);
    ChkAccValid("SCPlayerSession::Online");
}

// ---- Sending ----

i32 SCPlayerSession::SendPackToClient(const u8* body, i32 size) {
    if (!m_conn || !m_conn->IsConnected() || size < 0) return 0;
    if (!m_conn->SendPak(body, static_cast<u32>(size))) return 0;
    // Counted after the connection has taken the packet, so refused sends do not enter the traffic
    // figures.
    if (SGetCenterComShrData(kShrTrafficOn)) {
        SAddCenterComShrData(kShrTrafficA, size);
        SAddCenterComShrData(kShrTrafficB, size);
    }
    return 1;
}

i32 SCPlayerSession::SendResultToClient(i32 code, i32 argument) {
    u8 msg[kLoginResultSize];
    SBuildLoginResult(msg, static_cast<u8>(code), argument);
    return SendPackToClient(msg, sizeof msg);
}

void SCPlayerSession::DlyShut(i32 code) {
    // The hold runs from here and gives the result time to go out before the session leaves. The
    // state is left to the caller, which returns SSS_SHUT_WAIT or enters it.
    m_shutStamp = Now();
    SendResultToClient(code, 0);
}

void SCPlayerSession::ToShut(i32 code) {
    DlyShut(code);
    EnterState(SSS_SHUT_WAIT);
}

void SCPlayerSession::OnQueueChged(i32 position) {
    u8 msg[kQueuePosSize];
    SBuildQueuePos(msg, static_cast<u32>(position));
    SendPackToClient(msg, sizeof msg);
}

// ---- Login ----

i32 SCPlayerSession::StateWaitClientAcceptPwd() {
    if (!m_conn || !m_conn->IsConnected()) return SSS_SHUT_WAIT;
    u32 len = 0;
    const u8* p = m_conn->RecvPak(len);
    if (!p) return -1;
    // A packet of another size or kind is taken off the connection and ignored; the session goes
    // on waiting until its 32-second limit.
    if (len != kLoginReqSize || p[0] != 2 || p[1] != 0) return -1;
    u8 pkt[kLoginReqSize];
    // Works on a copy, because HandleLogin writes terminators and the game id into the packet.
    std::memcpy(pkt, p, sizeof pkt);
    return HandleLogin(pkt);
}

i32 SCPlayerSession::HandleLogin(u8* pkt) {
    SForceLoginZeros(pkt);
    const u32 gameId = GameIdSetting();
    // The server's own game id replaces whatever the client sent in this field.
    Wr32(pkt + 34, gameId);
    // The moving key starts at byte 240, so a nonempty text there marks a client arriving from
    // another server.
    const u32 exchange = pkt[240] != 0;
    if (!exchange && SGetSvrType() == 1) return SSS_SHUT_WAIT;  // the cross server admits moves only

    m_clientLine = pkt[157] + 1u;
    m_crossFlag = exchange;
    u32 line = SGetCenterUComShrData(kShrClientLine);
    if (line >= 1 && line <= 3) m_clientLine = line;

    const char* account = reinterpret_cast<const char*>(pkt + 2);
    SVERSION v{};
    SGetCurVersion(v);
    if (Rd32(pkt + 102) != v.major || Rd32(pkt + 106) != v.minor) {
        RefuseLogin(SLR_VERSION, account);
        return SSS_SHUT_WAIT;
    }

    if (!AccountTextOk(account)) {
        RefuseLogin(SLR_AUTH, account);
        return SSS_SHUT_WAIT;
    }
    char line2[256];
    m_webLogin = pkt[158];
    // Both questions are asked before anything is registered. An account in use is refused in any
    // case; one being moved is refused unless this login shows a moving key.
    SCPlayerSession* registered = m_mgr->FindReged(gameId, account);
    u32 moving = m_mgr->IsExchging(account, gameId);
    if (registered) {
        if (moving) m_mgr->ReqExchgeState(account, gameId);
        RefuseLogin(SLR_DUPLICATE, account);
        return SSS_SHUT_WAIT;
    }
    if (moving && !exchange) {
        m_mgr->ReqExchgeState(account, gameId);
        RefuseLogin(SLR_DUPLICATE, account);
        return SSS_SHUT_WAIT;
    }

    SExchgeTicket ticket;
    if (exchange) {
        // The ticket filled in here replaces the billing answer: it supplies the account id, auth
        // value, seconds left, position and role name used from now on.
        if (!m_mgr->ChkTocken(account, gameId, reinterpret_cast<const char*>(pkt + 240), ticket)) {
            std::snprintf(line2, sizeof line2, "Invalid cross login:TockenFailed Acc: %s", account);
            Log(line2);
            RefuseLogin(SLR_AUTH, account);
            return SSS_SHUT_WAIT;
        }
        m_authValue = ticket.authValue;
        m_secondsLeft = ticket.secondsLeft;
        m_entryPos = ticket.pos;
        // This name later makes FetchRoleList ask for that one role, and StateWaitListRoleResult
        // enters it without showing a list.
        CopyText(m_crossRoleName, sizeof m_crossRoleName, ticket.roleName);
        if (SGetSvrType() == 1) {
            SGCrossSvr* cross = SGetCrossSvr();
            // On the cross server the role lives in its home server's database, so the index found
            // here is used for the role queries; an unknown home server ends the login. Back at
            // home the index returns to -1.
            i32 idx = cross ? cross->FindValidChildSvr(ticket.homeSvrId) : -1;
            if (idx < 0) {
                std::snprintf(line2, sizeof line2, "Invalid cross login:SvrIdFailed Acc: %s", account);
                Log(line2);
                RefuseLogin(SLR_AUTH, account);
                return SSS_SHUT_WAIT;
            }
            m_dbIndex = idx;
            m_homeSvrId = ticket.homeSvrId;
        } else {
            m_dbIndex = -1;
            m_backFlag = 1;
            m_homeSvrId = static_cast<u32>(SGetSvrId());
        }
    } else if (m_webLogin) {
        const char* joinKey = CfgStr(SSC_PAYMENT, SSC_PAY_JOINKEY);
        const u32 stamp = Rd32(pkt + 198);
        // Widened to 64 bits before subtracting, so a stamp ahead of the clock gives a negative
        // difference and not a wrapped one. With a limit of 60, a stamp 100 seconds ahead or
        // behind is refused. With -1 even a difference of 0 is.
        i64 d = static_cast<i64>(SUnixTimeStamp()) - static_cast<i64>(stamp);
        if (d < 0) d = -d;
        // A missing JoinOver reads as -1: no drift is allowed then.
        const i64 joinOver = static_cast<i32>(CfgInt(SSC_PAYMENT, SSC_PAY_JOINOVER));
        if (d > joinOver) {
            std::snprintf(line2, sizeof line2, "UserAuthentication SynMod Timeouot Name:%s GameId:%u", account,
                          gameId);
            Log(line2);
            RefuseLogin(SLR_ENTER, account);
            return SSS_SHUT_WAIT;
        }
        char text[512];
        int n = std::snprintf(text, sizeof text, "uname=%s&uid=%s&ServerId=%s&key=%s&time=%u", account,
                              reinterpret_cast<const char*>(pkt + 159), reinterpret_cast<const char*>(pkt + 192),
                              joinKey, stamp);
        char digest[33];
        // A text that did not fit is hashed with length 0 and refused below by the same length
        // test.
        SToMD5String(text, n > 0 && n < static_cast<int>(sizeof text) ? n : 0, digest, sizeof digest);
        std::memset(text, 0, sizeof text);
        // The digest is brought to lower case, so the client must send its own in lower case. The
        // comparison covers 32 digits and the terminator.
        for (char& c : digest) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const char* got = reinterpret_cast<const char*>(pkt + 202);
        // Without a key every digest could be made by anyone, so no web login is taken then.
        bool ok = joinKey[0] && n > 0 && n < static_cast<int>(sizeof text) && SSecretEqual(digest, got, 33);
        std::memset(digest, 0, sizeof digest);
        if (!ok) {
            char shown[40];
            Printable(shown, sizeof shown, got);
            std::snprintf(line2, sizeof line2,
                          "UserAuthentication SynMod Failed Auth Name:%s GameId:%u Time:%u Md5:%s", account, gameId,
                          stamp, shown);
            Log(line2);
            RefuseLogin(SLR_AUTH, account);
            return SSS_SHUT_WAIT;
        }
        // The byte is widened with its sign, so 0xFF becomes all ones, the mark OnPayAuthResult
        // reads as not set and replaces.
        m_authValue = static_cast<u32>(static_cast<i32>(static_cast<i8>(pkt[235])));
    }

    std::snprintf(m_hardware, sizeof m_hardware, "%02X%02X%02X%02X%02X%02X", pkt[151], pkt[152], pkt[153], pkt[154],
                  pkt[155], pkt[156]);
    u32 referrer = Rd32(pkt + 236);
    if (referrer)
        std::snprintf(m_referrer, sizeof m_referrer, "%u", referrer);
    else
        m_referrer[0] = 0;
    CopyText(m_clientText, sizeof m_clientText, pkt + 118);

    IPayment* pay = m_mgr->GetPayment();
    // The session id goes along with the request, so the answer can find its way back. A player on
    // the move skips billing, as the ticket has already been checked.
    if (!exchange && pay) {
        const char* addr = nullptr;
        u16 port = 0;
        m_conn->GetPeerInfo(addr, port);
        u32 sent = m_webLogin ? pay->JoinUserAuthentication(account, addr, port, m_hardware, gameId, m_id)
                              : pay->UserAuthentication(account, reinterpret_cast<const char*>(pkt + 38), addr, port,
                                                        m_hardware, m_clientText, gameId, m_id, m_referrer, nullptr,
                                                        nullptr, nullptr);
        if (!sent) {
            _ORV_PaymentInfo info{};
            pay->GetPaymentInfo(info);
            std::snprintf(line2, sizeof line2, "UserAuthentication op failed Name:%s GameId:%u Error:%d", account,
                          gameId, info.payError);
            Log(line2);
            RefuseLogin(SLR_PAY_UNREACHABLE, account);
            return SSS_SHUT_WAIT;
        }
    }
    // Without a billing link a plain login is checked against the local accounts, or not taken at all.
    if (!exchange && !m_webLogin && !pay && (!LocalAccounts() || !account[0])) {
        RefuseLogin(SLR_AUTH, account);
        return SSS_SHUT_WAIT;
    }

    // The account is stored after the refusals above, so a login they turn away has an empty
    // m_account and ReleaseAccount does nothing for it.
    m_gameId = gameId;
    CopyText(m_account, sizeof m_account, account);
    std::memcpy(m_password, pkt + 38, sizeof m_password);
    // The copy takes the whole field, so the terminator is forced for later use as a string.
    m_password[sizeof m_password - 1] = 0;
    m_mgr->Reg(gameId, m_account, this);
    // Only a plain login carries the password the account is kept with.
    m_keepDigest = exchange || m_webLogin;

    if (pay && !exchange) return SSS_WAIT_PAY_VERYFY;
    // Entered before any answer is produced, since OnPayAuthResult closes a session it finds in
    // another state. The answers below may change the state again, hence the -1 at the end.
    EnterState(SSS_WAIT_PAY_VERYFY);
    if (exchange) {
        m_mgr->UserAuthenticationResult(m_id, m_account, 1, ticket.accountId, 0, m_authValue, 0, 0);
    } else if (m_webLogin) {
        m_mgr->JoinUserAuthenticationResult(m_id, m_account, 1, SCenterLoginMgr::GenAccID(m_account), 0);
    } else if (!QueryLocalAccount()) {
        RefuseLogin(SLR_PAY_UNREACHABLE, m_account);
        ReleaseAccount();
        EnterState(SSS_SHUT_WAIT);
    }
    return -1;
}

u32 SCPlayerSession::QueryLocalAccount() {
    SProcContext ctx(1);
    // The context is one byte for the owner, one for the operation and four for the session id,
    // the 6 bytes that StateWaitLocalAccountResult asks for.
    u8 op = SSDB_LOCAL_ACCOUNT;
    ctx.Put(op);
    ctx.Put(m_id);
    return SDBGetLocalAccount(m_account, m_gameId, ctx.Data(), ctx.Size(), -1) ? 1u : 0u;
}

i32 SCPlayerSession::StateWaitLocalAccountResult(IProcResult* result) {
    u32 len = 0;
    const u8* c = result->GetParam(len);
    if (!c || len < 6 || c[1] != SSDB_LOCAL_ACCOUNT) return -1;
    // Stays -1 on a database error or an unexpected row count. OnPayAuthResult has no case of its
    // own for it and refuses the login.
    i32 code = -1;
    if (result->GetExeCode() == 0) {
        if (result->GetRetCode() == 1 && result->GetRowCount() >= 1) {
            char stored[256] = {};
            result->GetData(0, 0, stored, sizeof stored);
            // A wrong password gets the same code as a billing refusal for bad credentials, so
            // OnPayAuthResult answers both with SLR_AUTH.
            code = DigestMatches(m_password, stored) ? 1 : -1402;
            // After a match the stored digest can stay, so OnPayAuthResult does not make a new
            // one; for a new account the flag is cleared and it does.
            m_keepDigest = code == 1;
            std::memset(stored, 0, sizeof stored);
        } else if (result->GetRetCode() == 0) {
            code = 1;  // first login: the account is kept with this password
            m_keepDigest = 0;
        }
    }
    m_mgr->UserAuthenticationResult(m_id, m_account, code, SCenterLoginMgr::GenAccID(m_account), 0, 0, 0, 0);
    return -1;
}

void SCPlayerSession::OnPayAuthResult(i32 result, u32 accountId, u32 authValue) {
    if (m_state != SSS_WAIT_PAY_VERYFY) {
        EnterState(SSS_SHUT_WAIT);
        return;
    }
    ChkAccValid("SCPlayerSession::OnPayAuthResult");
    // A move or a web login has usually set the value already, and that one wins over the
    // argument.
    if (m_authValue == 0xFFFFFFFFu) m_authValue = authValue;
    m_accountId = accountId;
    char line[160];
    switch (result) {
        case 1: {
            m_queueStamp = Now();
            // A server under the data limit does not write the account row; the login goes on
            // without it.
            if (!SIsCurSvrDataLimit()) {
                char digest[128] = {};
                if (!m_keepDigest) SaltedDigest(m_password, digest, sizeof digest);
                SDBCreateOrUpdateAccount(accountId, m_account, m_gameId, digest, nullptr, 0, -1);
            }
            // The result is sent before the queue state is entered, so the client learns of its
            // login ahead of a queue position.
            SendResultToClient(NoEnter() ? SLR_OK_NO_ENTER : SLR_OK, 0);
            EnterState(SSS_WAIT_QUEUE);
            return;
        }
        case -1433:
            RefuseLogin(SLR_PAY_1433, m_account);
            break;
        case -1411:
            RefuseLogin(SLR_PAY_1411, m_account);
            break;
        case -1406:
        case -1201:
            RefuseLogin(SLR_PAY_1406, m_account);
            break;
        case -1402:
            RefuseLogin(SLR_AUTH, m_account);
            break;
        default:
            std::snprintf(line, sizeof line, "OnPayAuthResult Failed:%u nResultCode:%d", accountId, result);
            Log(line);
            RefuseLogin(SLR_PAY_REFUSED, m_account);
            break;
    }
    // A refused login holds nothing: the owner may log in again while the refusal is still on its way out.
    ReleaseAccount();
    EnterState(SSS_SHUT_WAIT);
}

// ---- Queue ----

i32 SCPlayerSession::StateWaitQueueRoutine() {
    if (!m_conn || !m_conn->IsConnected()) return SSS_SHUT_WAIT;
    u32 len = 0;
    // Any packet counts as a sign of life and its content is ignored. More than 30 seconds without
    // one closes the session, though the state itself has no time limit.
    if (m_conn->RecvPak(len)) m_queueStamp = Now();
    if (static_cast<u32>(Now() - m_queueStamp) > kQueueIdleSeconds) return SSS_SHUT_WAIT;
    return -1;
}

void SCPlayerSession::OnQueueDone() {
    m_roleListStamp = Now();
    // The state comes before the query, so its result meets StateWaitListRoleResult.
    EnterState(SSS_WAIT_LIST_ROLE_RESULT);
    FetchRoleList(0);
    ChkAccValid("SCPlayerSession::OnQueueDone");
}

// ---- Role list ----

u32 SCPlayerSession::FetchRoleList(i32 page) {
    // Layout: owner, operation, session id at 2, account at 6 and page at 38. Byte 37 stays zero
    // and ends the account text. The result brings the context back, and StateWaitListRoleResult
    // takes the page number from it.
    u8 ctx[kRoleListCtxSize] = {};
    ctx[0] = 1;
    ctx[1] = SSDB_ROLE_LIST;
    Wr32(ctx + 2, m_id);
    std::memcpy(ctx + 6, m_account, 31);
    Wr32(ctx + 38, static_cast<u32>(page));
    // A role name kept from a move asks for that single role. Otherwise the account's roles are
    // listed from the page's first row; page 2 starts at twice kRolesPerPage.
    int r = m_crossRoleName[0]
                ? SDBGetRole(m_crossRoleName, ctx, sizeof ctx, m_dbIndex)
                : SDBGetRoleList(m_account, static_cast<int>(m_gameId), page * static_cast<i32>(kRolesPerPage),
                                 m_peerAddr, ctx, sizeof ctx, m_dbIndex);
    return r ? 1u : 0u;
}

i32 SCPlayerSession::StateWaitListRoleResult(IProcResult* result) {
    ChkAccValid("SCPlayerSession::StateWaitListRoleResultEventHandler");
    const i32 ret = result->GetRetCode();
    const i32 exe = result->GetExeCode();
    char line[200];
    if (exe != 0 || ret == -1) {
        std::snprintf(line, sizeof line, "RoleList failed Name:%s nRet:%d nExc:%d", m_account, ret, exe);
        Log(line);
    }
    u32 clen = 0;
    const u8* c = result->GetParam(clen);
    // A failed or foreign result is not read at all: the client gets an empty page under the
    // current page number instead of waiting for its limit.
    const bool usable = c && clen == kRoleListCtxSize && c[1] == SSDB_ROLE_LIST && exe == 0 && ret != -1;
    u32 page = usable ? Rd32(c + 38) : m_page;
    u32 n = 0;
    // Wipes the previous page, so m_selected must not be relied on across a new list; values
    // needed from the old records have to be used before.
    std::memset(m_roles, 0, sizeof(SRoleInfo) * kRolesPerPage);
    std::memset(m_pageMsg, 0, sizeof m_pageMsg);
    if (usable) {
        char ctxAcc[32];
        CopyText(ctxAcc, sizeof ctxAcc, c + 6);
        if (std::strcmp(ctxAcc, m_account) != 0) {
            std::snprintf(line, sizeof line, "Acc:%s Wroing with:%s", m_account, ctxAcc);
            Log(line);
        }
        IPayment* pay = m_mgr->GetPayment();
        const u32 rows = result->GetRowCount();
        for (u32 row = 0; row < rows; ++row) {
            u32 deleted = 0, roleId = 0;
            result->GetData(row, 17, deleted);
            result->GetData(row, 13, roleId);
            if (deleted) {
                // Rows marked deleted are reported to billing and take no place on the page.
                if (pay) pay->NSRoleDelete(m_account, m_accountId, roleId, m_gameId, m_id);
                continue;
            }
            // Goes on instead of breaking off, so deleted rows behind a full page still reach
            // billing.
            if (n >= kRolesPerPage) continue;
            SRoleInfo& r = m_roles[n];
            // m_roles and the message are filled side by side: entry n of one is entry n of the
            // other, which FindRolePos and the client both depend on.
            u8* e = m_pageMsg + kRoleListHeadSize + kRoleEntrySize * n;
            i32 c1 = 0, cls = 0, level = 0, c4 = 0, c5 = 0, c6 = 0, c8 = 0, c9 = 0, c18 = 0, hold = 0;
            u32 delMark = 0, c12 = 0;
            i64 exp = 0;
            result->GetData(row, 0, r.name, sizeof r.name);
            result->GetData(row, 1, c1);
            result->GetData(row, 2, cls);
            result->GetData(row, 3, level);
            result->GetData(row, 4, c4);
            result->GetData(row, 5, c5);
            result->GetData(row, 6, c6);
            result->GetData(row, 7, delMark);
            result->GetData(row, 8, c8);
            result->GetData(row, 9, c9);
            result->GetData(row, 10, r.uuid, sizeof r.uuid);
            result->GetData(row, 12, c12);
            long long e15 = 0;
            result->GetData(row, 15, e15);
            exp = e15;
            result->GetData(row, 18, c18);
            result->GetData(row, 19, hold);
            u8 figure[30] = {};
            result->GetData(row, 11, figure, sizeof figure);

            std::memcpy(e, r.name, sizeof r.name);
            // Four columns share one byte, one bit apart, so each is expected to be 0 or 1. With
            // c5 and c1 set the byte is 5.
            e[17] = static_cast<u8>(c5 | c6 << 1 | c1 << 2 | c18 << 3);
            e[18] = static_cast<u8>(cls);
            e[19] = static_cast<u8>(level);
            e[20] = static_cast<u8>(c4);
            // Column 8 wins when it is positive, otherwise column 9 is shown: 0 and 12 give 12.
            // The value is cut to 16 bits and sent low byte first.
            const i16 map = static_cast<i16>(c8 > 0 ? c8 : c9);
            e[25] = static_cast<u8>(map);
            e[26] = static_cast<u8>(static_cast<u16>(map) >> 8);
            Wr32(e + 27, delMark);
            // Byte 0 of the figure is left out. Bytes 1 to 29 land without a gap in entry bytes 31
            // to 59.
            std::memcpy(e + 31, figure + 1, 24);
            std::memcpy(e + 55, figure + 25, 4);
            e[59] = figure[29];
            Wr32(e + 60, c12);
            e[64] = static_cast<u8>(hold);

            r.roleId = roleId;
            r.map = map;
            r.cls = cls;
            r.level = level;
            r.exp = exp;
            r.flags = 0;
            if (c6 == 0 || c18 != 0) r.flags |= 1;
            if (delMark == 0xFFFFFFFFu) r.flags |= 2;
            r.holdMark = static_cast<u32>(hold);
            // Stays set once one listed role has the mark; later pages do not clear it, just Init
            // does.
            if (hold) m_holdMark = 1;
            ++n;
        }
    }
    m_rolesOnPage = static_cast<i32>(n);
    // The return code is the total over the pages, but is not taken below the number of rows
    // shown, so an answer of 0 with two rows counts as two.
    m_totalRoles = ret > static_cast<i32>(n) ? ret : static_cast<i32>(n);
    m_page = page;
    if (!m_crossRoleName[0]) {
        SendRolePage(n);
        return SSS_WAIT_REQ;
    }
    u32 immediate = 0;
    // A moved player's role is entered without a request from the client. The move succeeds only
    // if the selection was immediate and the session is now playing; anything else is closed with
    // SLR_ENTER. Both ways have already set the state, hence -1.
    if (SelectRole(m_crossRoleName, immediate) && immediate && m_state == SSS_PLAYING) return -1;
    ToShut(SLR_ENTER);
    return -1;
}

void SCPlayerSession::SendRolePage(u32 roles) {
    u8* m = m_pageMsg;
    // The head takes ten bytes: two for the type, a constant 1, the total, the page, the count on
    // it and a 32-bit setting. Total, page and count are cut to one byte.
    m[0] = 3;
    m[1] = 0;
    m[2] = 1;
    m[3] = static_cast<u8>(m_totalRoles);
    m[4] = static_cast<u8>(m_page);
    m[5] = static_cast<u8>(roles);
    Wr32(m + 6, CfgInt(SSC_PAYMENT, SSC_PAY_GATEID));
    const u32 size = kRoleListHeadSize + kRoleEntrySize * roles;
    ICompressor* lzo = SGetCompressor();
    if (roles >= 1 && lzo) {
        u8 record[2 + sizeof m_pageMsg];
        // The compressor gets the message with its 16-bit length in front, low byte first, so the
        // reader can split the unpacked batch again.
        record[0] = static_cast<u8>(size);
        record[1] = static_cast<u8>(size >> 8);
        std::memcpy(record + 2, m, size);
        const u32 recLen = size + 2;
        // The compressor's worst case, with the two bytes of the batch head in front.
        u8 out[2 + SLzoCompressBound(sizeof record)];
        u32 outLen = sizeof out - 2;
        // The packed form is used when it is no longer than the plain one, batch head included:
        // for a 650-byte message 648 packed bytes pass and 649 do not. A compression failure also
        // ends in the plain send.
        if (lzo->Compress(out + 2, outLen, record, recLen, 0) && outLen + 2 <= size) {
            out[0] = 0;
            out[1] = 1;
            SendPackToClient(out, static_cast<i32>(outLen + 2));
            return;
        }
    }
    SendPackToClient(m, static_cast<i32>(size));
}

// ---- Role requests ----

i32 SCPlayerSession::StateWaitReqRoutine() {
    // The stamp comes from OnQueueDone and ReturnToRoleLs, and turning pages does not renew it.
    // Five minutes are far below the state's own limit, so this check ends an idle session and the
    // client gets a result first.
    if (static_cast<u32>(Now() - m_roleListStamp) > kRoleListIdleSeconds) {
        DlyShut(SLR_ENTER);
        return SSS_SHUT_WAIT;
    }
    if (!m_conn || !m_conn->IsConnected()) return SSS_SHUT_WAIT;
    u32 len = 0;
    const u8* p = m_conn->RecvPak(len);
    if (!p) return -1;
    if (len < 2 || p[0] != 2 || p[1] > 5 || p[1] == 0) return -1;
    u8 req[kRenameReqSize > kDeleteReqSize ? kRenameReqSize : kDeleteReqSize];
    switch (p[1]) {
        case 1:
            if (len != kCreateReqSize) return -1;
            // Requests are copied because terminators are written into them. Here the name starts
            // at 7 and byte 23 ends it, which leaves 16 characters.
            std::memcpy(req, p, len);
            req[23] = 0;
            return CreateRole(req[2], req[3], req[4], req[5], req[6], reinterpret_cast<char*>(req + 7))
                       ? SSS_WAIT_PAY_CREATE
                       : -1;
        case 2:
            if (len != kDeleteReqSize) return -1;
            std::memcpy(req, p, len);
            // Two texts are closed at once: the role name from byte 2 and the second field from
            // byte 19. A delete that DelRole turns down closes the session, while a refused create
            // or rename leaves the client on the list.
            req[18] = req[82] = 0;
            return DelRole(reinterpret_cast<char*>(req + 2), req + 19) ? SSS_WAIT_DEL_ROLE_RESULT : SSS_SHUT_WAIT;
        case 3: {
            if (len != kSelectReqSize) return -1;
            std::memcpy(req, p, len);
            req[18] = 0;
            u32 immediate = 0;
            if (!SelectRole(reinterpret_cast<char*>(req + 2), immediate)) {
                DlyShut(SLR_ENTER);
                return SSS_SHUT_WAIT;
            }
            // An immediate selection has already changed the state, so nothing may be returned
            // over it.
            return immediate ? -1 : SSS_WAIT_PAY_ENTER_GAME;
        }
        case 4: {
            if (len != kPageReqSize) return -1;
            const i32 page = p[2];
            // Pages count from 0, and the whole division admits the last partly filled one: with
            // four roles a page, 9 roles allow pages 0 to 2.
            if (page > m_totalRoles / static_cast<i32>(kRolesPerPage)) return -1;
            // Entered first and left with -1, so the result finds its handler and the new state is
            // kept.
            EnterState(SSS_WAIT_LIST_ROLE_RESULT);
            FetchRoleList(page);
            return -1;
        }
        case 5:
            if (len != kRenameReqSize) return -1;
            std::memcpy(req, p, len);
            req[18] = req[35] = 0;
            return RenameRole(reinterpret_cast<char*>(req + 2), reinterpret_cast<char*>(req + 19))
                       ? SSS_WAIT_PAYMENT_RENAME
                       : -1;
    }
    return -1;
}

i32 SCPlayerSession::FindRolePos(const char* name) const {
    // Searches just the page last listed, so a role on another page is not found. The position is
    // an index into m_roles and holds until the next list arrives.
    for (i32 i = 0; i < m_rolesOnPage && i < static_cast<i32>(kSessionRoleRecords); ++i) {
        if (std::strcmp(m_roles[i].name, name) == 0) return i;
    }
    return -1;
}

// ---- Ending ----

i32 SCPlayerSession::StateShutWait() {
    // Stays while at most 3 seconds have passed since the stamp and leaves at the fourth. A stamp
    // of 0, where no result was sent, lets the session leave at once.
    return static_cast<u32>(Now() - m_shutStamp) <= kShutHoldSeconds ? -1 : SSS_LEAVING;
}

i32 SCPlayerSession::StateLeaving() {
    // The account is given up before the session returns to its idle state, and from then on the
    // owner can log in again.
    ReleaseAccount();
    return SSS_DEF;
}

void SCPlayerSession::ReleaseAccount() {
    // Only this session's own entry: a refused session lets the account go early, and the next login of the
    // owner may have registered it again since.
    if (m_account[0] && m_mgr->FindReged(m_gameId, m_account) == this) m_mgr->Unreg(m_gameId, m_account);
}

void SCPlayerSession::RefuseLogin(i32 code, const char* account) {
    char shown[40];
    // The name is the client's own text and may not have been checked yet, so the log gets its
    // printable form.
    Printable(shown, sizeof shown, account ? account : "");
    char line[128];
    std::snprintf(line, sizeof line, "Login refused Acc:%s Peer:%s Result:%d", shown, m_peerText, code);
    Log(line);
    DlyShut(code);
}

void SCPlayerSession::CopyPlayerValues(SCPlayer* player) {
    // Without a chosen role there is no record to fill; -1 must not be used as an index.
    if (m_selected < 0 || !player) return;
    SRoleInfo& r = m_roles[m_selected];
    const SCWPlayerShrData& shr = player->GetShrData();
    r.level = shr.GetWorldShrIData(SPSW_LEVEL);
    r.cls = shr.GetWorldShrIData(SPSW_PROF);
    r.money = shr.GetWorldShrIData(SPSW_MONEY);
    r.boundMoney = shr.GetWorldShrIData(SPSW_BIND_MONEY);
    r.exp = static_cast<i64>(player->GetExp());
}

void SCPlayerSession::PaymentChkLogout(SCPlayer* player) {
    if (m_selected < 0 || !player) return;
    // Refreshed just before the call, so billing hears the level and money the player leaves with
    // and not those from the role list.
    CopyPlayerValues(player);
    m_mgr->PayLogout(m_account, m_gameId, m_accountId, m_roles[m_selected]);
}

void SCPlayerSession::Offline(SCPlayer* player) {
    PaymentChkLogout(player);
    // No stamp is set, so unless a result went out in the last 3 seconds the session passes from
    // the shut wait to SSS_LEAVING within this call.
    EnterState(SSS_SHUT_WAIT);
}

void SCPlayerSession::ReturnToRoleLs(SCPlayer* player) {
    // Cleared before the list is fetched; a name left here would ask for that one role and put the
    // player straight back into the game.
    m_crossRoleName[0] = 0;
    m_crossFlag = 0;
    m_backFlag = 0;
    m_entryPos = SWorldPos{};
    // Must come before the new list, whose result wipes the role records that the logout reports.
    PaymentChkLogout(player);
    m_roleListStamp = Now();
    EnterState(SSS_WAIT_LIST_ROLE_RESULT);
    FetchRoleList(0);
}

void SCPlayerSession::ExcExchgeSvr(SCPlayer* player) {
    // The billing logout that follows the move, once it ends, reports the values the player leaves with.
    CopyPlayerValues(player);
    // The cross server does not register the move here; that is done by the server the player
    // leaves for it.
    if (m_selected >= 0 && player && SGetSvrType() != 1)
        m_mgr->RegExchgeSvr(m_account, m_gameId, m_accountId, m_roles[m_selected]);
    if (player) {
        // Where the client goes next and the key it shows there.
        const u32 target = player->GetExchgTarget();
        SGCrossSvr* cross = SGetCrossSvr();
        u32 port = 0;
        // Without a cross link the client is told an empty address and port 0.
        const char* addr = cross ? cross->CrossFindClientGate(target, port) : "";
        // Set when the cross server sends the player home without its role name: the client shows its list.
        const u8 back = SGetSvrType() == 1 && player->GetExchgBack() ? 1 : 0;
        u8 gate[kExchgeGateSize];
        SBuildExchgeGate(gate, addr, static_cast<u16>(port), player->GetExchgKey(), static_cast<u32>(SGetSvrId()),
                         back);
        SendPackToClient(gate, sizeof gate);
    }
    // Stamped by hand, since no login result is sent here: it gives the gate message the same 3
    // seconds to go out before the session leaves.
    m_shutStamp = Now();
    EnterState(SSS_SHUT_WAIT);
}

void SCPlayerSession::ChkAccValid(const char* where) {
    if (!m_conn) return;
    char now[32];
    FillPeer(m_conn, now, sizeof now, nullptr);
    // Compares the peer's present address and port with the text taken in Init. A difference is
    // logged with the name of the calling step, and the session goes on.
    if (std::strcmp(now, m_peerText) == 0) return;
    char line[256];
    std::snprintf(line, sizeof line, "%s Wrong Connection: Old%s New:%swhen %s", m_account, m_peerText, now, where);
    Log(line);
}
