// What the center's login and player modules share for talking to the worlds: named script calls with
// packed values, built in one buffer and queued for one world. Center runner only.
#pragma once
#include "core/c2w_messager.h"
#include "core/center_communication.h"
#include "platform/base.h"
#include "script/script_helper.h"

namespace login_calls {

inline u32 Pack(SScriptValPacker&) { return 1; }
template <class T, class... R>
u32 Pack(SScriptValPacker& p, T v, R... rest) {
    return p.PushVal(v) && Pack(p, rest...);
}

}  // namespace login_calls

// Writes the named call "name" with the values (i32, u32 or texts) into buf; its length, or 0 when it does
// not fit.
template <class... A>
u32 SBuildWorldCall(u8* buf, u32 cap, const char* name, A... args) {
    i32 head = SC2WRPCPackHeader(name, buf, cap);
    if (head < 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(cap) - head);
    if (!login_calls::Pack(packer, args...)) return 0;
    return static_cast<u32>(head + packer.GetPackedSize());
}

// Queues the named call for world worldId; 1 when queued.
template <class... A>
i32 SCallWorldByName(u32 worldId, const char* name, A... args) {
    u8 buf[8192];
    u32 len = SBuildWorldCall(buf, sizeof buf, name, args...);
    return len ? static_cast<i32>(SSendMsgToWorld(worldId, buf, static_cast<i32>(len))) : 0;
}
