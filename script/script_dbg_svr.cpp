#include "script/script_dbg_svr.h"

#include <cstring>
#include <new>

#include "script/script_dbg_hooker.h"
#include "script/script_dbg_net.h"
#include "script/scriptenv.h"

const SScriptRemoteDbgSvr::ProtocolHandler SScriptRemoteDbgSvr::m_ProtocolProcessReg[4] = {
    &SScriptRemoteDbgSvr::ProcessRPC,
    &SScriptRemoteDbgSvr::ProcessLoggin,
    &SScriptRemoteDbgSvr::ProcessQueryDbgableList,
    &SScriptRemoteDbgSvr::ProcessSelectDbgable,
};

SScriptRemoteDbgSvr::SScriptRemoteDbgSvr() = default;

SScriptRemoteDbgSvr::~SScriptRemoteDbgSvr() {
    Stop();
    ClearLogging();
    // Hookers of states still registered are not ours to destroy here: they live on their states' threads.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_dbgables.clear();
}

u32 SScriptRemoteDbgSvr::Start(const char* ip, u16 port) {
    if (IsStarted()) return 1;
    if (!ip || !*ip) ip = "127.0.0.1";
    m_listener = CreateScriptDbgNetServer();
    if (!m_listener) return 0;
    if (!m_listener->Open(ip, port)) {
        m_listener->Release();
        m_listener = nullptr;
        return 0;
    }
    m_port.store(static_cast<u16>(m_listener->GetPort()), std::memory_order_release);
    m_thread.SetTarget(this, &SScriptRemoteDbgSvr::SvrProc);
    m_started.store(1, std::memory_order_release);
    if (!m_thread.Start()) {
        m_started.store(0, std::memory_order_release);
        m_listener->Release();
        m_listener = nullptr;
        return 0;
    }
    return 1;
}

void SScriptRemoteDbgSvr::Stop() {
    if (!IsStarted()) return;
    m_started.store(0, std::memory_order_release);
    m_thread.Close();
    if (m_listener) {
        m_listener->Close();
        m_listener->Release();
        m_listener = nullptr;
    }
    m_port.store(0, std::memory_order_release);
}

void SScriptRemoteDbgSvr::SvrProc() {
    while (m_started.load(std::memory_order_acquire)) {
        while (IScriptDbgNetConnection* c = m_listener->AcceptConnection()) {
            DbgLogginSession s;
            s.conn = c;
            m_sessions.push_back(s);
        }
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (ProcessLogginSession(*it)) ++it;
            else it = m_sessions.erase(it);
        }
        SThreadYield();
    }
    ClearLogging();
}

void SScriptRemoteDbgSvr::ClearLogging() {
    for (DbgLogginSession& s : m_sessions)
        if (s.conn) s.conn->Release();
    m_sessions.clear();
}

u32 SScriptRemoteDbgSvr::ProcessLogginSession(DbgLogginSession& s) {
    if (!s.conn->IsConnecting()) {
        s.conn->Release();
        return 0;
    }
    if (s.fails >= kMaxLoginFails) {
        // Held without reading until the pause is over, so guessing costs time.
        if (static_cast<i32>(TimeHelper() - s.closeAt) < 0) return 1;
        s.conn->Release();
        return 0;
    }
    char buf[16384];
    i32 n = s.conn->Recv(buf, sizeof(buf));
    if (n <= 0) return 1;
    return ProcessProtocol(s, buf, n);
}

u32 SScriptRemoteDbgSvr::ProcessProtocol(DbgLogginSession& s, char* payload, i32 length) {
    u8 type = static_cast<u8>(payload[0]);
    if (type > SDBG_MSG_SELECT) {
        s.conn->Release();
        return 0;
    }
    ProtocolHandler h = m_ProtocolProcessReg[type];
    return (this->*h)(s, payload, length);
}

u32 SScriptRemoteDbgSvr::ProcessRPC(DbgLogginSession& s, char*, i32) {
    s.conn->Release();
    return 0;
}

u32 SScriptRemoteDbgSvr::ProcessLoggin(DbgLogginSession& s, char* payload, i32 length) {
    if (length != kSDbgLoginLen) {
        s.conn->Release();
        return 0;
    }
    if (s.state != 1 || !s.account.empty()) return 1;
    char* account = payload + 1;
    char* password = payload + 1 + kSDbgFieldLen;
    account[kSDbgFieldLen - 1] = '\0';
    password[kSDbgFieldLen - 1] = '\0';
    IScriptRemoteDbgAccountValidator* v = m_validator.load(std::memory_order_acquire);
    if (account[0] && v && v->IsAccountValid(account, password)) {
        s.account = account;
        s.state = 2;
        std::memset(password, 0, kSDbgFieldLen);
        SendDbgLogginResult(s.conn, SDBG_LOGIN_OK);
        return 1;
    }
    std::memset(password, 0, kSDbgFieldLen);
    SendDbgLogginResult(s.conn, SDBG_LOGIN_REFUSED);
    if (++s.fails >= kMaxLoginFails) s.closeAt = TimeHelper() + kLoginFailCloseMs;
    return 1;
}

u32 SScriptRemoteDbgSvr::ProcessQueryDbgableList(DbgLogginSession& s, char*, i32 length) {
    if (length != 1) {
        s.conn->Release();
        return 0;
    }
    if (s.state == 2) SendDbgableList(s.conn);
    return 1;
}

u32 SScriptRemoteDbgSvr::ProcessSelectDbgable(DbgLogginSession& s, char* payload, i32 length) {
    if (length != 5) {
        s.conn->Release();
        return 0;
    }
    if (s.state != 2) return 1;
    u32 id;
    std::memcpy(&id, payload + 1, 4);
    std::lock_guard<std::recursive_mutex> g(m_lock);
    auto it = m_dbgables.find(id);
    if (it == m_dbgables.end()) {
        SendDbgSelectResult(s.conn, SDBG_SELECT_NOSTATE);
        return 1;
    }
    if (!it->second.account.empty()) {
        SendDbgSelectResult(s.conn, SDBG_SELECT_HELD);
        return 1;
    }
    SendDbgSelectResult(s.conn, SDBG_SELECT_OK);
    it->second.account = s.account;
    it->second.hooker->SetCurDbgConnection(s.conn);
    s.conn = nullptr;
    s.state = 3;
    return 0;
}

void SScriptRemoteDbgSvr::SendDbgLogginResult(IScriptDbgNetConnection* conn, u8 code) {
    u8 msg[2] = {SDBG_MSG_LOGIN, code};
    conn->Send(msg, 2);
}

void SScriptRemoteDbgSvr::SendDbgSelectResult(IScriptDbgNetConnection* conn, u8 code) {
    u8 msg[2] = {SDBG_MSG_SELECT, code};
    conn->Send(msg, 2);
}

void SScriptRemoteDbgSvr::SendDbgableList(IScriptDbgNetConnection* conn) {
    char msg[2 + sizeof(DbgableInfo) * kSDbgMaxListed];
    u32 count = 0;
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        for (const auto& [id, e] : m_dbgables) {
            if (count == static_cast<u32>(kSDbgMaxListed)) break;
            DbgableInfo info;
            std::memset(&info, 0, sizeof(info));
            info.id = id;
            std::strncpy(info.name, e.name.c_str(), sizeof(info.name) - 1);
            std::strncpy(info.account, e.account.c_str(), sizeof(info.account) - 1);
            std::memcpy(msg + 2 + count * sizeof(DbgableInfo), &info, sizeof(info));
            ++count;
        }
    }
    msg[0] = static_cast<char>(SDBG_MSG_LIST);
    msg[1] = static_cast<char>(count);
    conn->Send(msg, static_cast<i32>(2 + count * sizeof(DbgableInfo)));
}

u32 SScriptRemoteDbgSvr::RegisterDbgable(IScriptEnv* env) {
    if (!env) return 0xFFFFFFFFu;
    u32 id = m_nextId.fetch_add(1);
    if (id == 0xFFFFFFFFu) id = m_nextId.fetch_add(1);
    auto* hooker = new (std::nothrow) SScriptDbgHooker(env, id, this);
    if (!hooker) return 0xFFFFFFFFu;
    std::lock_guard<std::recursive_mutex> g(m_lock);
    DbgSession& e = m_dbgables[id];
    e.hooker = hooker;
    e.account.clear();
    e.name = env->GetName();
    return id;
}

void SScriptRemoteDbgSvr::UnRegisterDbgable(u32 id) {
    SScriptDbgHooker* hooker = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        auto it = m_dbgables.find(id);
        if (it == m_dbgables.end()) return;
        hooker = it->second.hooker;
        m_dbgables.erase(it);
    }
    delete hooker;
}

void SScriptRemoteDbgSvr::ClearDbgableSessionInfo(u32 id) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    auto it = m_dbgables.find(id);
    if (it != m_dbgables.end()) it->second.account.clear();
}

u32 SScriptRemoteDbgSvr::GetDbgableCount() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return static_cast<u32>(m_dbgables.size());
}

IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr(int) { return new (std::nothrow) SScriptRemoteDbgSvr; }
