// The center player's chat part: the one way center code shows a system message to one player, by string id
// (the world and the client resolve the text) or as a ready text, as a center family 5 sub 3 record to the
// player's world. Center runner only.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class SCPlayerChater {
public:
    static constexpr u32 kMaxText = 255;

    u32 Init(ICPlayer* player) {
        m_player = player;
        return 1;
    }
    void Unit() { m_player = nullptr; }

    // The 13-byte record [5][3][player id][string id][b1][b2][b3]. With link set it goes through the player's
    // world link (parked while the player changes worlds), else straight to the player's world. 0 without a
    // player, for string id 0 or player id 0, or, sent straight, while the player has no world.
    u32 SysMsgID(u32 stringId, i32 b1, i32 b2, i32 link, i32 b3);
    // The same with string id 0 and the text after the bytes; 0 for an empty text or one of more than 255
    // characters.
    u32 SysMsg(const char* text, i32 b1, i32 b2, i32 link, i32 b3);

private:
    u32 Send(const u8* rec, u32 len, i32 link);

    ICPlayer* m_player = nullptr;
};

// Society message `type` (its string id from the society table) to the player as a category 11 system message
// with the flag, straight to the player's world; nothing for a null player.
void SCenterSendSocietyMsg(ICPlayer* player, i32 type, i32 flag);
