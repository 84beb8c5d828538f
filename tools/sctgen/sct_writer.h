// Writes ".sct" motion files from a short text description (sample content and tests).
//
//   version 2                       1 or 2 (damage keys of 566 or 546 bytes)
//   group <name>                    a group header; its pairs follow
//   pair <ani> frames <n> [move <t>] [barrier <b>] [env <e>] [mix <m>] [extra <x>] [done <d>] [free <f>]
//   trans <frame> <dx> <dy> <dz> [<yaw> <pitch>]
//   ctrl <frame> <cond> <param> <action> <jump> <vx> <vy> <vz> <ax> <ay> <az>
//   dmg <first> <second>            a damage key, zero but for its times
//   set <offset> i32|u16|u8 <value> a field of the last damage key
// Lines starting with # and empty lines are skipped. The result is empty on a line it does not understand.
#pragma once
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace sctgen {

struct Pair {
    std::string name;
    int move = 0, barrier = 0, env = 0, frames = 0, mix = 0, extra = 0, done = 0, freeF = 0;
    bool tail = true;
    std::vector<std::vector<int32_t>> trans, ctrls;
    std::vector<std::vector<uint8_t>> dmgs;
};

struct Group {
    std::string name;
    std::vector<Pair> pairs;
};

inline void PutU32(std::vector<uint8_t>& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutName(std::vector<uint8_t>& o, const std::string& s) {
    uint8_t n[64] = {};
    std::memcpy(n, s.data(), s.size() < 63 ? s.size() : 63);
    o.insert(o.end(), n, n + 64);
}

inline std::vector<uint8_t> Detail(const Pair& p, uint32_t version) {
    std::vector<uint8_t> d;
    d.push_back(static_cast<uint8_t>(p.move));
    d.push_back(static_cast<uint8_t>(p.barrier));
    d.push_back(static_cast<uint8_t>(p.env));
    PutU32(d, static_cast<uint32_t>(p.frames));
    d.push_back(static_cast<uint8_t>((p.mix << 4) | (p.extra & 0xF)));
    PutU32(d, static_cast<uint32_t>(p.trans.size()));
    for (const auto& k : p.trans)
        for (int i = 0; i < 7; ++i) PutU32(d, static_cast<uint32_t>(i < static_cast<int>(k.size()) ? k[i] : 0));
    PutU32(d, static_cast<uint32_t>(p.ctrls.size()));
    for (const auto& k : p.ctrls)
        for (int i = 0; i < 12; ++i) PutU32(d, static_cast<uint32_t>(i < static_cast<int>(k.size()) ? k[i] : 0));
    PutU32(d, static_cast<uint32_t>(p.dmgs.size()));
    const size_t ks = version == 2 ? 566 : 546;
    for (const auto& k : p.dmgs) d.insert(d.end(), k.begin(), k.begin() + static_cast<long>(ks));
    PutU32(d, p.tail ? 1 : 0);
    if (p.tail) {
        d.push_back(static_cast<uint8_t>(p.done));
        d.push_back(static_cast<uint8_t>(p.done >> 8));
        d.push_back(static_cast<uint8_t>(p.freeF));
        d.push_back(static_cast<uint8_t>(p.freeF >> 8));
    }
    return d;
}

inline std::vector<uint8_t> Write(uint32_t version, const std::vector<Group>& groups) {
    std::vector<uint8_t> o;
    PutU32(o, version);
    PutU32(o, static_cast<uint32_t>(groups.size()));
    for (const auto& g : groups) {
        PutName(o, g.name);
        PutU32(o, static_cast<uint32_t>(g.pairs.size()));
        for (const auto& p : g.pairs) {
            const std::vector<uint8_t> d = Detail(p, version);
            PutName(o, p.name);
            PutU32(o, static_cast<uint32_t>(d.size()));
            o.insert(o.end(), d.begin(), d.end());
        }
    }
    return o;
}

inline std::vector<uint8_t> FromText(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    uint32_t version = 2;
    std::vector<Group> groups;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string w;
        if (!(l >> w) || w[0] == '#') continue;
        if (w == "version") {
            l >> version;
        } else if (w == "group") {
            groups.emplace_back();
            l >> groups.back().name;
        } else if (groups.empty()) {
            return {};
        } else if (w == "pair") {
            Pair p;
            l >> p.name;
            std::string k;
            int v;
            while (l >> k >> v) {
                if (k == "frames") p.frames = v;
                else if (k == "move") p.move = v;
                else if (k == "barrier") p.barrier = v;
                else if (k == "env") p.env = v;
                else if (k == "mix") p.mix = v;
                else if (k == "extra") p.extra = v;
                else if (k == "done") p.done = v;
                else if (k == "free") p.freeF = v;
                else return {};
            }
            groups.back().pairs.push_back(p);
        } else if (groups.back().pairs.empty()) {
            return {};
        } else {
            Pair& p = groups.back().pairs.back();
            if (w == "trans" || w == "ctrl") {
                std::vector<int32_t> k;
                int32_t v;
                while (l >> v) k.push_back(v);
                (w == "trans" ? p.trans : p.ctrls).push_back(k);
            } else if (w == "dmg") {
                std::vector<uint8_t> k(566, 0);
                int32_t a = 0, b = 0;
                l >> a >> b;
                std::memcpy(k.data(), &a, 4);
                std::memcpy(k.data() + 4, &b, 4);
                p.dmgs.push_back(k);
            } else if (w == "set" && !p.dmgs.empty()) {
                unsigned off = 0;
                std::string type;
                long long v = 0;
                l >> off >> type >> v;
                const unsigned size = type == "i32" ? 4 : type == "u16" ? 2 : type == "u8" ? 1 : 0;
                if (!size || off + size > 566) return {};
                const int32_t v32 = static_cast<int32_t>(v);
                std::memcpy(p.dmgs.back().data() + off, &v32, size);
            } else {
                return {};
            }
        }
    }
    return Write(version, groups);
}

}  // namespace sctgen
