// The client script calls of the player's components: the call's header by name in a 4096-byte buffer, the
// values packed after it, sent with send flag 0; nothing is sent when the header or a value does not fit.
// World runner of the player.
#pragma once
#include "core/c2w_messager.h"
#include "script/script_helper.h"
#include "world/player/player.h"

// 1 when the player's messager took the call.
template <class... V>
u32 SPlayerCompCall(SPlayer& player, const char* name, V... vals) {
    u8 buf[4096];
    i32 head = SS2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!(packer.PushVal(vals) && ...)) return 0;
    return player.SendMsgToClient(buf, static_cast<u32>(head + packer.GetPackedSize()), 0);
}
