// Collision model files ("VAND") written from short descriptions, for the tests that load them.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "nav/navdcollision.h"

namespace orvtest {

// One model of 2 x 2 x 2 bricks of 32 units, bricks 0..7 set in every layer.
struct SDColModel {
    std::string name;
    std::vector<u32> layerFlags = {1};
    i32 dataSize = -1;  // -1: exactly the bits
    u32 layers = 0;     // 0: layerFlags' count
};

inline void DColPut32(std::string& o, u32 v) {
    for (int k = 0; k < 4; ++k) o.push_back(static_cast<char>(v >> (8 * k)));
}

// The file bytes: its animation name -> model name pairs, then the models.
inline std::string DCollisionFile(const std::vector<std::pair<std::string, std::string>>& names,
                                  const std::vector<SDColModel>& models, u32 version = SDCOLLISION_FILE_VERSION) {
    std::string o;
    DColPut32(o, SDCOLLISION_FILE_MAGIC);
    DColPut32(o, version);
    DColPut32(o, static_cast<u32>(models.size()));
    DColPut32(o, static_cast<u32>(names.size()));
    for (const auto& [k, v] : names) {
        DColPut32(o, static_cast<u32>(k.size()));
        o += k;
        DColPut32(o, static_cast<u32>(v.size()));
        o += v;
    }
    for (const SDColModel& m : models) {
        const u32 layers = m.layers ? m.layers : static_cast<u32>(m.layerFlags.size());
        const u32 brickCount = 32;  // 8 bricks raised to a word
        const u32 words = (layers * brickCount + 31) / 32;
        SDCollisionHeader h;
        h.dataSize = m.dataSize >= 0 ? m.dataSize : static_cast<i32>(words * 4);
        h.brickCount = brickCount;
        h.brickSize = 32;
        h.brickShift = 5;
        h.count[0] = h.count[1] = h.count[2] = 2;
        for (size_t l = 0; l < m.layerFlags.size() && l < 32; ++l) {
            h.layerFlags[l] = m.layerFlags[l];
            h.flagUnion |= m.layerFlags[l];
        }
        h.layerCount = layers;
        for (int k = 0; k < 3; ++k) {
            h.boundMin[k] = -32;
            h.boundMax[k] = 31;
        }
        std::strncpy(h.name, m.name.c_str(), sizeof(h.name) - 1);
        o.append(reinterpret_cast<const char*>(&h), sizeof(h));
        std::string bits;
        for (u32 w = 0; w * 4 < static_cast<u32>(h.dataSize); ++w) DColPut32(bits, 0xFF);
        o += bits.substr(0, static_cast<size_t>(h.dataSize));
    }
    return o;
}

}  // namespace orvtest
