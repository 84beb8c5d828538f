// One player's send batch for the fan-out benchmarks: messages are appended as a link would, and the batch
// starts over when the next one would not fit, so the copy is measured without an unbounded buffer.
#pragma once
#include <cstddef>
#include <cstring>

#include "platform/base.h"

namespace orvbench {

template <size_t N, class Used = size_t>
struct SSendBatch {
    u8 data[N];
    Used used = 0;
    void Append(const u8* m, u32 n) {
        if (used + n > N) used = 0;
        std::memcpy(data + used, m, n);
        used += n;
    }
};

}  // namespace orvbench
