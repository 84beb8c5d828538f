// Motion files served from memory and the motion table read from them, for the actor tests.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/logiccfg.h"
#include "world/npc/npc_motion_cfg.h"

namespace orvtest {

// Path -> file bytes; Read is the motion table's file reader.
struct MotionFiles {
    std::map<std::string, std::vector<u8>> files;
    static bool Read(void* ctx, const char* path, std::vector<u8>& out) {
        auto& f = static_cast<MotionFiles*>(ctx)->files;
        auto it = f.find(path);
        if (it == f.end()) return false;
        out = it->second;
        return true;
    }
};

class MotionSource : public ILogicCfgCreator {
public:
    explicit MotionSource(const SNpcMotionSet::Source* s) : src(s) {}
    ILogicCfg* Create() override { return new SNpcMotionSet(src); }
    const SNpcMotionSet::Source* src;
};

// An animation name table in which code n is named "a<n>".
inline std::string AniNames() {
    std::string t = "name\r\nflag\r\n";
    for (int i = 0; i < 256; ++i) t += "a" + std::to_string(i) + "\r\n";
    return t;
}

}  // namespace orvtest
