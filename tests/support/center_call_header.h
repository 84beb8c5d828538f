// The header of a world's script call toward the center, as the tests' own cores write it when they keep a
// world's messages instead of sending them: the type byte 1, the name's length, the name and its zero.
#pragma once
#include <cstring>

#include "platform/base.h"

namespace orvtest {

// The header's length, or -1 when it does not fit in size bytes.
inline i32 PackCenterCallHeader(u8* buf, u32 size, const char* name) {
    const u32 n = static_cast<u32>(std::strlen(name));
    if (n + 3 > size) return -1;
    buf[0] = 1;
    buf[1] = static_cast<u8>(n);
    std::memcpy(buf + 2, name, n + 1);
    return static_cast<i32>(n + 3);
}

}  // namespace orvtest
