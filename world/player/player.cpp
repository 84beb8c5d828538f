#include "world/player/player.h"

#include "net/net_connection.h"


void SPlayer::Init(i32 poolIndex, u32 playerId, IConnection* connection) {
    m_poolIndex = poolIndex;
    m_playerId = playerId;
    m_connection = connection;
}

void SPlayer::Unit() {
    m_playerId = 0;
    m_connection = nullptr;
}

i32 SPlayer::SendMsgToClient(const u8* msg, int len, u32) {
    if (!m_connection || !msg || len <= 0) return 0;
    return m_connection->SendPak(msg, static_cast<u32>(len)) ? 1 : 0;
}

namespace {

i32 SendToClient(void* player, const u8* msg, int len, u32 flag) {
    return static_cast<SPlayer*>(player)->SendMsgToClient(msg, len, flag);
}

}  // namespace

SWorldPlayerOps SGetWorldPlayerOps() {
    SWorldPlayerOps ops;
    ops.sendToClient = SendToClient;
    return ops;
}
