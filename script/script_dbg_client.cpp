#include "script/script_dbg_client.h"

#include <cstring>
#include <new>

#include "script/scriptenv.h"

namespace {
const char kGate[] = "Orvane.Debug.S2CRPCGate";
}  // namespace

const SScriptRemoteDbgClient::ProtocolHandler SScriptRemoteDbgClient::m_ProtocolProcessReg[4] = {
    &SScriptRemoteDbgClient::ProcessRPC,
    &SScriptRemoteDbgClient::ProcessLogginResult,
    &SScriptRemoteDbgClient::ProcessDbgableList,
    &SScriptRemoteDbgClient::ProcessSelectResult,
};

SScriptRemoteDbgClient::SScriptRemoteDbgClient(IScriptRemoteDbgShell* shell) : m_shell(shell) {
    m_env = SCreateScriptEnv("SScriptDbgClient", 1);
}

SScriptRemoteDbgClient::~SScriptRemoteDbgClient() {
    if (m_env) m_env->Release();
}

i32 SScriptRemoteDbgClient::Release() {
    i32 prev = m_ref.fetch_sub(1);
    if (prev != 1) return prev - 1;
    if (m_state != kStopped) Stop();
    delete this;
    return 0;
}

void SScriptRemoteDbgClient::Start(const char* ip, i32 port, const char* account, const char* password) {
    if (m_state != kStopped) Stop();
    m_conn = CreateScriptDbgNetConnection(ip, port);
    if (!m_conn) {
        if (m_shell) m_shell->OnLogginResult(SDBG_LOGIN_NOCONNECT);
        return;
    }
    SendAccountInfo(account, password);
    m_state = kConnected;
}

void SScriptRemoteDbgClient::SendAccountInfo(const char* account, const char* password) {
    char msg[kSDbgLoginLen];
    std::memset(msg, 0, sizeof(msg));
    msg[0] = static_cast<char>(SDBG_MSG_LOGIN);
    if (account) std::strncpy(msg + 1, account, kSDbgFieldLen - 1);
    if (password) std::strncpy(msg + 1 + kSDbgFieldLen, password, kSDbgFieldLen - 1);
    m_conn->Send(msg, sizeof(msg));
    std::memset(msg, 0, sizeof(msg));
}

void SScriptRemoteDbgClient::Stop() {
    if (!m_conn) return;
    m_conn->Release();
    m_conn = nullptr;
    m_state = kStopped;
    if (m_shell) m_shell->OnStop();
}

void SScriptRemoteDbgClient::Dispatch() {
    if (!m_conn) return;
    if (!m_conn->IsConnecting()) {
        Stop();
        return;
    }
    char buf[32768];
    while (m_state != kStopped && m_conn) {
        i32 n = m_conn->Recv(buf, sizeof(buf));
        if (n <= 0) {
            // A frame the receive refused closed the connection: tell the front end now.
            if (m_conn && !m_conn->IsConnecting()) Stop();
            return;
        }
        u8 type = static_cast<u8>(buf[0]);
        if (type > SDBG_MSG_SELECT) continue;
        ProtocolHandler h = m_ProtocolProcessReg[type];
        (this->*h)(buf, n);
    }
}

void SScriptRemoteDbgClient::ProcessRPC(char* payload, i32 length) {
    if (!SScriptDbgDeliverRPC(m_env, kGate, static_cast<SScriptRemoteDbgClient*>(this), "SScriptRemoteDbgClient",
                              payload, length)) {
        m_conn->Drop("RPC name without its terminating zero");
        Stop();
    }
}

void SScriptRemoteDbgClient::ProcessLogginResult(char* payload, i32 length) {
    if (length != 2) {
        m_conn->Drop("login reply of a wrong length");
        Stop();
        return;
    }
    if (m_state != kConnected) return;
    i32 code = static_cast<u8>(payload[1]);
    if (code == SDBG_LOGIN_OK) m_state = kLoggedIn;
    if (m_shell) m_shell->OnLogginResult(code);
}

void SScriptRemoteDbgClient::ProcessDbgableList(char* payload, i32 length) {
    i32 count = length >= 2 ? static_cast<u8>(payload[1]) : -1;
    if (count < 0 || 2 + count * static_cast<i32>(sizeof(DbgableInfo)) > length) {
        m_conn->Drop("debuggable list whose count does not fit its message");
        Stop();
        return;
    }
    if (count == 0) return;
    auto* entries = reinterpret_cast<DbgableInfo*>(payload + 2);
    for (i32 i = 0; i < count; ++i) {
        entries[i].name[sizeof(entries[i].name) - 1] = '\0';
        entries[i].account[sizeof(entries[i].account) - 1] = '\0';
    }
    if (m_shell) m_shell->OnDbgableList(count, entries);
}

void SScriptRemoteDbgClient::ProcessSelectResult(char* payload, i32 length) {
    if (length != 2) {
        m_conn->Drop("select reply of a wrong length");
        Stop();
        return;
    }
    if (m_state != kLoggedIn) return;
    i32 code = static_cast<u8>(payload[1]);
    if (code == SDBG_SELECT_OK) m_state = kDebugging;
    if (m_shell) m_shell->OnSelectResult(code);
}

void SScriptRemoteDbgClient::QeuryDbgableList() {
    if (m_state != kLoggedIn) return;
    u8 msg = SDBG_MSG_LIST;
    m_conn->Send(&msg, 1);
}

void SScriptRemoteDbgClient::SelectDbgTarget(u32 id) {
    if (m_state != kLoggedIn) return;
    char msg[5];
    msg[0] = static_cast<char>(SDBG_MSG_SELECT);
    std::memcpy(msg + 1, &id, 4);
    m_conn->Send(msg, 5);
}

u32 SScriptRemoteDbgClient::SendNoArgs(const char* name) {
    if (!m_conn) return 0;
    SScriptDBGRPCCaller call(m_conn, name);
    return call.DoCall();
}

u32 SScriptRemoteDbgClient::SendText(const char* name, const char* text) {
    if (!m_conn) return 0;
    SScriptDBGRPCCaller call(m_conn, name);
    if (text) call.PushVal(text);
    return call.DoCall();
}

u32 SScriptRemoteDbgClient::AddBreakPoint(const char* file, i32 line) {
    if (!m_conn) return 0;
    SScriptDBGRPCCaller call(m_conn, "AddBreakPoint");
    if (file && call.PushVal(file)) call.PushVal(line);
    return call.DoCall();
}

u32 SScriptRemoteDbgClient::RemoveBreakPoint(const char* file, i32 line) {
    if (!m_conn) return 0;
    SScriptDBGRPCCaller call(m_conn, "RemoveBreakPoint");
    if (file && call.PushVal(file)) call.PushVal(line);
    return call.DoCall();
}

u32 SScriptRemoteDbgClient::AddWatchExpression(const char* e) { return SendText("AddWatchExpression", e); }
u32 SScriptRemoteDbgClient::RemoveWatchExpression(const char* e) { return SendText("RemoveWatchExpression", e); }

u32 SScriptRemoteDbgClient::ChangeCurStackLayer(i32 layer) {
    if (!m_conn) return 0;
    SScriptDBGRPCCaller call(m_conn, "ChangeCurStackLayer");
    call.PushVal(layer);
    return call.DoCall();
}

u32 SScriptRemoteDbgClient::StepInto() { return SendNoArgs("StepInto"); }
u32 SScriptRemoteDbgClient::StepOver() { return SendNoArgs("StepOver"); }
u32 SScriptRemoteDbgClient::StepOut() { return SendNoArgs("StepOut"); }
u32 SScriptRemoteDbgClient::Go() { return SendNoArgs("Go"); }
u32 SScriptRemoteDbgClient::Pause() { return SendNoArgs("Pause"); }
u32 SScriptRemoteDbgClient::DoString(const char* text) { return SendText("DoString", text); }

void SScriptRemoteDbgClient::Break(const char* text) {
    if (m_state == kDebugging && m_shell) m_shell->OnBreak(text);
}

void SScriptRemoteDbgClient::Expressions(const char* text) {
    if (m_state == kDebugging && m_shell) m_shell->OnExpressions(text);
}

void SScriptRemoteDbgClient::PrintMsg(const char* text) {
    if (m_state == kDebugging && m_shell) m_shell->OnPrintMsg(text);
}

IScriptRemoteDbgClient* SCreateScriptDbgClient(IScriptRemoteDbgShell* shell) {
    auto* c = new (std::nothrow) SScriptRemoteDbgClient(shell);
    if (c && !c->m_env) {
        c->Release();
        return nullptr;
    }
    return c;
}
