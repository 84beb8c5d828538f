#include "tools/testclient/play_view.h"

u32 SPlayView::Nearest(const std::string& name, u32 x, u32 y) const { return Nearest(name, x, y, {}); }

u32 SPlayView::Nearest(const std::string& name, u32 x, u32 y, const std::set<u32>& skip) const {
    u32 best = 0;
    u64 bestD = ~0ull;
    for (const auto& e : actors) {
        const Actor& a = e.second;
        if (a.removed || a.lifePct == 0 || a.name != name || skip.count(e.first)) continue;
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

std::string SPlayView::NameOf(u32 id) const {
    auto a = actors.find(id);
    return a == actors.end() || a->second.name.empty() ? std::to_string(id) : a->second.name;
}
