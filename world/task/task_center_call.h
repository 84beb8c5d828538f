// The world-to-center script calls of the activity parts: a named call with packed values, built in a
// 10240-byte buffer and queued for the center. World runners.
#pragma once
#include "core/c2w_messager.h"
#include "core/world_communication.h"
#include "platform/base.h"
#include "script/script_helper.h"

// 1 when name(vals...) was built and queued; 0 when it did not fit or could not be queued.
template <class... V>
u32 STaskCallCenter(const char* name, V... vals) {
    u8 buf[10240];
    const i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!(packer.PushVal(vals) && ...)) return 0;
    return SSendMsgToCenter(buf, head + packer.GetPackedSize()) ? 1 : 0;
}
