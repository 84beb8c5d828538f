/*
 * Builds short system message records for one player and sends them to his world. A record names
 * its text by string id, or has id 0 and carries the text after the 13-byte head.
 */
#include "center/society/cplayer_chater.h"

#include <cstring>

#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "core/string_res.h"

namespace {

constexpr u32 kHead = 13;

void Head(u8* rec, u32 playerId, u32 stringId, i32 b1, i32 b2, i32 b3) {
    rec[0] = 5, rec[1] = 3;
    std::memcpy(rec + 2, &playerId, 4);
    std::memcpy(rec + 6, &stringId, 4);
    rec[10] = static_cast<u8>(b1), rec[11] = static_cast<u8>(b2), rec[12] = static_cast<u8>(b3);
}

}  // namespace

// A nonzero link leaves the routing to the player object; otherwise the record goes straight to
// his current world, and is dropped when he has none.
u32 SCPlayerChater::Send(const u8* rec, u32 len, i32 link) {
    if (link) return m_player->SendMsgToPlayerWorld(rec, len) ? 1 : 0;
    const u32 world = m_player->GetWorldID();
    if (world < 1) return 0;
    return SSendMsgToWorld(world, rec, static_cast<i32>(len)) > 0 ? 1 : 0;
}

u32 SCPlayerChater::SysMsgID(u32 stringId, i32 b1, i32 b2, i32 link, i32 b3) {
    if (!m_player || !stringId || !m_player->GetPlayerId()) return 0;
    u8 rec[kHead];
    Head(rec, m_player->GetPlayerId(), stringId, b1, b2, b3);
    return Send(rec, kHead, link);
}

u32 SCPlayerChater::SysMsg(const char* text, i32 b1, i32 b2, i32 link, i32 b3) {
    if (!m_player || !text) return 0;
    const size_t n = std::strlen(text);
    // Text that is too long is refused, not cut. Five characters make a record of 13 + 5 + 1 = 19
    // bytes, closing zero included.
    if (n == 0 || n > kMaxText) return 0;
    u8 rec[kHead + kMaxText + 1];
    Head(rec, m_player->GetPlayerId(), 0, b1, b2, b3);
    std::memcpy(rec + kHead, text, n + 1);
    return Send(rec, static_cast<u32>(kHead + n + 1), link);
}

void SCenterSendSocietyMsg(ICPlayer* player, i32 type, i32 flag) {
    SCPlayerSociety* s = SCPlayerSociety::Of(player);
    const SStringRes* res = SGetStringRes();
    if (!s || !res) return;
    s->GetChater().SysMsgID(res->SocietyStringID(type), type, 11, 0, flag);
}
