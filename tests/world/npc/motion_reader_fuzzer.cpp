// libFuzzer entry over the ".sct" readers: a figure file and a move-line file, from an exact-size copy so
// that a read past the end is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/npc/npc_motion_cfg.h"

namespace {
struct Names final : IMotionNames {
    i32 GroupId(const char* n) const override { return n[0] ? (n[0] & 7) - 1 : -1; }
    bool ActionId(const char* n, u32& a) const override {
        if (!n[0]) return false;
        a = static_cast<u8>(n[0]) + (n[1] == '!' ? 256 : 0);
        return true;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const u32 n = static_cast<u32>(size > 65536 ? 65536 : size);
    std::vector<u8> buf(data, data + n);
    SMotionFrameAlloc frames;
    SMotionFigure fig;
    SReadMotionSet(buf.data(), n, Names(), fig, frames);
    std::vector<SMotionData> moves;
    std::map<std::string, i32> idx;
    SReadComMotion(buf.data(), n, moves, idx, frames);
    return 0;
}
