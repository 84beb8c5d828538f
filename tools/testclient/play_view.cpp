#include "tools/testclient/play_view.h"

#include <cstring>

namespace {

template <class T>
T At(const u8* m, size_t at) {
    T v;
    std::memcpy(&v, m + at, sizeof v);
    return v;
}

template <class T>
void Put(std::vector<u8>& m, size_t at, T v) {
    std::memcpy(&m[at], &v, sizeof v);
}

// 17 bits of x and y from an actor message's packed coordinates.
void Coords(const u8* m, size_t at, u32& x, u32& y) {
    x = m[at] | (m[at + 1] << 8) | ((m[at + 2] & 1u) << 16);
    y = (m[at + 2] >> 1) | (m[at + 3] << 7) | ((m[at + 4] & 3u) << 15);
}

// The value tags of the server's script value packer.
constexpr u8 kTagInt = 'i', kTagStr = 's';

}  // namespace

std::vector<u8> SBuildRunRequest(i32 x, i32 y) {
    std::vector<u8> m(12, 0);
    m[0] = 10;
    Put(m, 3, x);
    Put(m, 7, y);
    return m;
}

std::vector<u8> SBuildPosRequest(u32 actorId) {
    std::vector<u8> m(5, 0);
    m[0] = 5;
    Put(m, 1, actorId);
    return m;
}

std::vector<u8> SBuildCastRequest(u16 skill, u32 targetId) {
    std::vector<u8> m(33, 0);
    m[0] = 16;
    m[1] = 1;
    Put(m, 2, skill);
    Put(m, 4, i32{-1});  // p1 -1: p2 is an actor's unique id
    Put(m, 8, targetId);
    Put(m, 28, i32{-1});  // no pursuit
    return m;
}

std::vector<u8> SBuildMoveItemRequest(u8 srcType, i16 sx, i16 sy, u8 dstType, i16 dx, i16 dy) {
    std::vector<u8> m(11, 0);
    m[0] = 13;
    m[1] = srcType;
    Put(m, 2, sx);
    Put(m, 4, sy);
    m[6] = dstType;
    Put(m, 7, dx);
    Put(m, 9, dy);
    return m;
}

std::vector<u8> SBuildScriptCall(const std::string& name, const std::vector<SCallArg>& args) {
    std::vector<u8> m(33, 0);
    std::memcpy(&m[1], name.data(), name.size() < 31 ? name.size() : 31);
    for (const SCallArg& a : args) {
        if (a.isText) {
            const u16 len = static_cast<u16>(a.text.size() < 0xFFFF ? a.text.size() : 0xFFFF);
            m.push_back(kTagStr);
            m.push_back(static_cast<u8>(len & 0xFF));
            m.push_back(static_cast<u8>(len >> 8));
            m.insert(m.end(), a.text.begin(), a.text.begin() + len);
            m.push_back(0);
        } else {
            m.push_back(kTagInt);
            const size_t at = m.size();
            m.resize(at + 4);
            Put(m, at, a.num);
        }
    }
    return m;
}

void SPlayView::Take(const u8* m, size_t n) {
    if (!m || n < 1) return;
    switch (m[0]) {
        case 2:  // a client script call: [2][name length][name][0][packed values]
            if (n >= 3 && static_cast<size_t>(m[1]) + 3 <= n && m[2 + m[1]] == 0) {
                const std::string name(reinterpret_cast<const char*>(m + 2), m[1]);
                const size_t at = 3 + m[1];
                // AddSkill(u id, u status)
                if (name == "AddSkill" && at + 10 <= n && m[at] == 'u' && m[at + 5] == 'u')
                    skills[At<u32>(m, at + 1)] = At<u32>(m, at + 6);
            }
            break;
        case 11:
            if (n >= 3) ++mapsSent;
            break;
        case 0x19:  // the avatar's own base: its unique id, ..., its name at 78
            if (n >= 80) {
                selfId = At<u32>(m, 1);
                actors[selfId].name.assign(reinterpret_cast<const char*>(m + 78),
                                           strnlen(reinterpret_cast<const char*>(m + 78), n - 78));
            }
            break;
        case 0x1A:  // an actor's position
            if (n == 36) {
                Actor& a = actors[At<u32>(m, 1)];
                Coords(m, 5, a.x, a.y);
                a.removed = false;
            }
            break;
        case 0x1C:  // its figure: life percent, then the name
            if (n >= 12) {
                Actor& a = actors[At<u32>(m, 1)];
                a.lifePct = m[7];
                a.name.assign(reinterpret_cast<const char*>(m + 11), strnlen(reinterpret_cast<const char*>(m + 11), n - 11));
            }
            break;
        case 0x1F:
            if (n == 6) actors[At<u32>(m, 1)].removed = true;
            break;
        case 0x21:  // life, mana and ministun percents
            if (n == 8) actors[At<u32>(m, 1)].lifePct = m[5];
            break;
        case 0x2B:
        case 0x2C:  // a run: where it goes is where it will be
            if (n == 12 || n == 13) {
                Actor& a = actors[At<u32>(m, 1)];
                Coords(m, 7, a.x, a.y);
            }
            break;
        case 0x57:  // a cast result: b = 0 is a refused request, with its code
            if (n == 7 && selfId && At<u32>(m, 1) == selfId && m[5] == 0) ++castRefusals;
            break;
        case 0x45:
        case 0x4D:  // an exact position, seen or asked for
            if (n == 17) {
                Actor& a = actors[At<u32>(m, 1)];
                a.x = At<u32>(m, 5);
                a.y = At<u32>(m, 9);
            }
            break;
        case 'H':  // our own hit summary: victim entries of [id][flags][...]
            if (n >= 16 && m[1] == 0) {
                size_t at = 16;
                for (u32 k = 0; k < m[15] && at + 6 <= n; ++k) {
                    const u16 flags = At<u16>(m, at + 4);
                    size_t p = at + 6 + ((flags & 1) ? 1 : 0) + ((flags & 2) ? 1 : 0);
                    if ((flags & 4) && p + 4 <= n) damageDealt -= At<i32>(m, p);
                    p += (flags & 4) ? 4 : 0;
                    p += ((flags & 8) ? 2 : 0) + ((flags & 32) ? 2 : 0) + ((flags & 64) ? 2 : 0);
                    if (p > n) break;
                    if (!(flags & 16)) ++hitsDealt;
                    at = p;
                }
            }
            break;
        case 'z':  // a ground object: id, template, dropper, x, y, z, colour, kind and mode, name
            if (n >= 26) {
                Ground& g = ground[At<u32>(m, 1)];
                g.tpl = At<u16>(m, 5);
                g.dropper = At<u32>(m, 7);
                g.x = At<i32>(m, 11);
                g.y = At<i32>(m, 15);
                g.z = At<i32>(m, 19);
                g.kind = static_cast<u8>(m[24] >> 4);
            }
            break;
        case '{':
            if (n >= 5) ground.erase(At<u32>(m, 1));
            break;
        case 'h':  // an item: id, template, place
            if (n >= 131) {
                Item& it = items[At<u32>(m, 2)];
                it.genre = m[6];
                it.detail = At<u16>(m, 7);
                it.particular = At<u16>(m, 9);
                it.level = At<u16>(m, 11);
                it.posType = m[13];
                it.x = At<u16>(m, 14);
                it.y = m[16];
            }
            break;
        case 'l':  // an item moved from one place to another
            if (n == 9) {
                const u8 st = m[1], sy = m[4], dt = m[5], dy = m[8];
                const u16 sx = At<u16>(m, 2), dx = At<u16>(m, 6);
                Item* from = nullptr;
                Item* to = nullptr;
                for (auto& e : items) {
                    Item& it = e.second;
                    if (it.posType == st && it.x == sx && it.y == sy) from = &it;
                    else if (it.posType == dt && it.x == dx && it.y == dy) to = &it;
                }
                if (from) from->posType = dt, from->x = dx, from->y = dy;
                if (to) to->posType = st, to->x = sx, to->y = sy;  // a swap
            }
            break;
        case 'j':
            if (n == 6) items.erase(At<u32>(m, 1));
            break;
        default:
            break;
    }
}

u32 SPlayView::Nearest(const std::string& name, u32 x, u32 y) const {
    u32 best = 0;
    u64 bestD = ~0ull;
    for (const auto& e : actors) {
        const Actor& a = e.second;
        if (a.removed || a.lifePct == 0 || a.name != name) continue;
        const i64 dx = static_cast<i64>(a.x) - x, dy = static_cast<i64>(a.y) - y;
        const u64 d = static_cast<u64>(dx * dx + dy * dy);
        if (d < bestD) best = e.first, bestD = d;
    }
    return best;
}

u32 SPlayView::FirstUsableSkill() const {
    for (const auto& s : skills)
        if (s.second == 2) return s.first;
    return 0;
}

u32 SPlayView::FindItem(u8 genre, u16 detail) const {
    for (const auto& e : items)
        if (e.second.genre == genre && e.second.detail == detail) return e.first;
    return 0;
}
