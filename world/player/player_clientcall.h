// A client script call to a player: the one builder (core/client_call.h) with the player's senders. World
// runner of the player.
#pragma once
#include "core/client_call.h"
#include "platform/base.h"
#include "world/player/player.h"

class SPlayerClientCall final : public SClientCallOf<SPlayerClientCall> {
public:
    using SClientCallOf::SClientCallOf;

    // 1 when the player's messager took the call; 0 for a null player or a call that did not fit.
    u32 SendTo(SPlayer* p, u32 flags = 0) {
        if (!p || !Fits()) return 0;
        return p->SendMsgToClient(Bytes(), Size(), flags);
    }
    u32 SendTo(SPlayer& p, u32 flags = 0) { return SendTo(&p, flags); }
};

// A call of values in one go, sent with send flag 0; 1 when the player's messager took it.
template <class... V>
u32 SPlayerCompCall(SPlayer& player, const char* name, V... vals) {
    SPlayerClientCall call(name);
    (call.Val(vals), ...);
    return call.SendTo(player);
}
