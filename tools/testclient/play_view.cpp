/*
 * Answers questions about the state a playing client has gathered and supplies readable text for
 * ids and codes. The searches only read the view and return 0 for a miss. The string table loader
 * works apart from the view, filling a vector its caller owns.
 */
#include "tools/testclient/play_view.h"

#include <fstream>
#include <sstream>

#include "platform/tab.h"

u32 SPlayView::Nearest(const std::string& name, u32 x, u32 y) const { return Nearest(name, x, y, {}); }

u32 SPlayView::Nearest(const std::string& name, u32 x, u32 y, const std::set<u32>& skip) const {
    u32 best = 0;
    u64 bestD = ~0ull;
    for (const auto& e : actors) {
        const Actor& a = e.second;
        // A life percent of -1, not yet known, passes: only a known 0 counts as dead.
        if (a.removed || a.lifePct == 0 || a.name != name || skip.count(e.first)) continue;
        // Widened before subtracting, so 5 - 8 gives -3 rather than wrapping as u32.
        const i64 dx = static_cast<i64>(a.x) - x, dy = static_cast<i64>(a.y) - y;
        const u64 d = static_cast<u64>(dx * dx + dy * dy);
        // Actors iterate in first-seen order, so equal distances need the explicit id comparison.
        if (d < bestD || (d == bestD && e.first < best)) best = e.first, bestD = d;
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

bool SLoadStrings(const std::string& path, std::vector<std::string>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    STabCtrl tab;
    tab.Load(text.str().c_str());
    out.clear();
    // Row 1 names the columns and row 2 is the marks row, so string id n is row n + 2, as the server reads it.
    const i32 col = tab.FindColumn("STRING");
    for (i32 row = 3; row <= tab.GetHeight(); ++row) {
        const char* cell = col > 0 ? tab.GetValStr(row, col) : nullptr;
        // A missing cell still takes a place, or later ids would shift: row 3 fills out[0], id 1.
        out.push_back(cell ? cell : "");
    }
    return true;
}

const char* SKickReasonText(int reason) {
    static const char* const kText[] = {
        "a message the server does not take",  // 0, e.g. an unknown client-gate call
        "silent for too long",
        "the server is shutting down",
        "disconnected",
        "the role could not be loaded",
        "the hand-off to another world failed",
        "the role could not be attached",
        "a GM sent the role away",
        "logged out",
    };
    // Checked at both ends, since kickReason is -1 before any kick.
    return reason >= 0 && reason < static_cast<int>(sizeof kText / sizeof kText[0]) ? kText[reason] : "an unknown reason";
}
