#include "world/player/wplayer_messager.h"

#include <cstdio>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "net/net_connection.h"
#include "net/sock.h"
#include "world/player/player.h"

namespace {

constexpr u32 kMaxPerSecond = 55;

}  // namespace

void SWPlayerMessager::Init(int poolIndex, IConnection* conn, u32 buffering) {
    m_owner = poolIndex;
    m_conn = conn;
    m_buffering = buffering;
    m_connected = conn && conn->IsConnected() ? 1 : 0;
    m_lastRecv = static_cast<u32>(SUnixTimeStamp());
    m_second = m_secCount = 0;
}

void SWPlayerMessager::Unit() {
    m_conn = nullptr;
    m_connected = 0;
    m_owner = -1;
}

void SWPlayerMessager::AttachWorld() { m_lastRecv = static_cast<u32>(SUnixTimeStamp()); }
void SWPlayerMessager::DettachWorld() { m_lastRecv = static_cast<u32>(SUnixTimeStamp()); }

u32 SWPlayerMessager::SendMsg(const u8* msg, u32 len, u32) {
    if (!msg || len == 0 || !m_connected || !m_conn) return 0;
    return m_conn->SendPak(msg, len) ? 1 : 0;
}

void SWPlayerMessager::Kick(int reason) {
    if (!m_connected) return;
    u8 msg[2] = {9, static_cast<u8>(reason)};
    if (m_conn) m_conn->SendPak(msg, sizeof msg);
    m_connected = 0;
}

u32 SWPlayerMessager::IsConnecting() const { return m_connected && m_conn && m_conn->IsConnected() ? 1 : 0; }

u32 SWPlayerMessager::GetIp() const {
    if (!m_connected || !m_conn) return 0;
    const char* ip = nullptr;
    u16 port = 0;
    if (!m_conn->GetPeerInfo(ip, port) || !ip) return 0;
    return SSockStrToIP(ip);
}

void SWPlayerMessager::ProcessClientMsg() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !m_connected || !m_conn || !p->IsAttached()) return;
    u32 now = static_cast<u32>(SUnixTimeStamp());
    if (now != m_second) {
        m_second = now;
        m_secCount = 0;
    }
    while (m_secCount <= kMaxPerSecond) {
        u32 len = 0;
        const u8* pak = m_conn->RecvPak(len);
        if (!pak) return;
        m_lastRecv = now;
        if (!SProcessPlayerMsg(m_owner, pak, static_cast<int>(len))) {
            char line[64];
            std::snprintf(line, sizeof line, "%s Protocol wrong kick\n", p->GetName());
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 2, 1);
            p->Kick(0);
            return;
        }
        ++m_secCount;
    }
}
