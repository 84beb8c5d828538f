/*
 * Answers lookups on a map from group to skill set and turns it into bytes and back: saving walks
 * the map and writes the pair count last, loading empties the map and refills it through
 * AddPrayable.
 */
#include "records/praydata.h"

#include <cstring>

u32 SPrayData::CanPray(unsigned int skill) const {
    for (const auto& g : m_groups)
        if (g.second.count(skill)) return 1;
    return 0;
}

const std::set<u32>* SPrayData::FindGroup(unsigned int group) const {
    auto it = m_groups.find(group);
    return it == m_groups.end() ? nullptr : &it->second;
}

u32 SPrayData::GetGroupCnt(unsigned int group) const {
    const std::set<u32>* g = FindGroup(group);
    return g ? static_cast<u32>(g->size()) : 0;
}

u32 SPrayData::SaveToBuff(unsigned char* buf, int size) const {
    if (!buf || size < 6) return 0;
    u16 version = 1;
    std::memcpy(buf, &version, 2);
    u32 count = 0;
    u32 at = 6;
    for (const auto& g : m_groups) {
        for (u32 skill : g.second) {
            if (at + 4 > static_cast<u32>(size)) return 0;
            u16 pair[2] = {static_cast<u16>(g.first), static_cast<u16>(skill)};
            std::memcpy(buf + at, pair, 4);
            at += 4;
            ++count;
        }
    }
    // The count is known only after the walk, so it goes into bytes 2 to 5 last; two pairs give
    // count 2 and length 14.
    std::memcpy(buf + 2, &count, 4);
    return at;
}

u32 SPrayData::LoadFromBuff(const unsigned char* buf, int len) {
    if (!buf || len < 6) return 0;
    u16 version;
    std::memcpy(&version, buf, 2);
    if (version != 1) return 0;
    m_groups.clear();
    u32 count;
    std::memcpy(&count, buf + 2, 4);
    // Compared in 64 bits because count * 4 can wrap in 32: 0x40000001 would become 4 and pass.
    if (static_cast<u64>(len - 6) < static_cast<u64>(count) * 4) return 0;
    for (u32 i = 0; i < count; ++i) {
        u16 pair[2];
        std::memcpy(pair, buf + 6 + 4 * i, 4);
        AddPrayable(pair[0], pair[1]);
    }
    return 6 + 4 * count;
}
