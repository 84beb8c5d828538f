// What the test client shows of the actors the world sends: one line for an actor's position (0x1A), its
// removal (0x1F), a run (0x2B short, 0x2C full) or an exact position (0x45); empty for any other message.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

inline std::string SDescribeActorMsg(const unsigned char* m, size_t n) {
    auto u32at = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, m + at, 4);
        return v;
    };
    // 17 bits of x and y from the packed coordinates.
    auto xy = [&](size_t at, uint32_t& x, uint32_t& y) {
        x = m[at] | (m[at + 1] << 8) | ((m[at + 2] & 1u) << 16);
        y = (m[at + 2] >> 1) | (m[at + 3] << 7) | ((m[at + 4] & 3u) << 15);
    };
    char line[128];
    uint32_t x = 0, y = 0;
    if (n == 36 && m[0] == 0x1A) {
        xy(5, x, y);
        std::snprintf(line, sizeof line, "actor + %u at %u %u z %u level %u", u32at(1), x, y,
                      static_cast<unsigned>(m[11] | (m[12] << 8)), static_cast<unsigned>(m[14]));
    } else if (n == 6 && m[0] == 0x1F) {
        std::snprintf(line, sizeof line, "actor - %u%s", u32at(1), m[5] ? " left the map" : "");
    } else if ((n == 12 && m[0] == 0x2B) || (n == 13 && m[0] == 0x2C)) {
        xy(7, x, y);
        std::snprintf(line, sizeof line, "actor %u runs to %u %u", u32at(1), x, y);
    } else if (n == 17 && m[0] == 0x45) {
        std::snprintf(line, sizeof line, "actor %u at %u %u z %u", u32at(1), u32at(5), u32at(9), u32at(13));
    } else {
        return std::string();
    }
    return line;
}
