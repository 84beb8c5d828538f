// What the player object itself writes to its client and to the center.
#include <cstring>

#include "core/server_interface_imp.h"
#include "world/npc/npc.h"
#include "world/map/map.h"
#include "world/player/player.h"

u32 SPlayer::SendCurPlayerMsg() {
    u8 msg[77] = {4};
    std::memcpy(msg + 1, &m_playerId, 4);
    const char* uuid = m_uuid.Text();
    std::memcpy(msg + 5, uuid, strnlen(uuid, 49));
    std::memcpy(msg + 55, m_name, 16);
    msg[72] = m_shared && m_shared->GetCenterShrIData(SPSC_AUTH) == 0 ? 1 : 0;
    u32 now = static_cast<u32>(SUnixTimeStamp());
    std::memcpy(msg + 73, &now, 4);
    return SendMsgToClient(msg, sizeof msg, 0);
}

void SPlayer::SendSyncEnd() {
    u8 msg[1] = {24};
    SendMsgToClient(msg, sizeof msg, 0);
}

void SPlayer::SendPosToCenter() {
    SNpc* npc = GetNpc();
    SMap* map = GetMap();
    if (!npc || !map) return;
    u8 msg[20] = {3, 0};
    std::memcpy(msg + 2, &m_playerId, 4);
    u16 tpl = static_cast<u16>(map->GetTemplateID());
    std::memcpy(msg + 6, &tpl, 2);
    i32 pos[3] = {npc->GetX(), npc->GetY(), npc->GetZ()};
    std::memcpy(msg + 8, pos, sizeof pos);
    SSendMsgToCenter(msg, sizeof msg);
}
