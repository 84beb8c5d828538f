// The local searches of a map: players and teams on it, answered to the asking player a page at a time.
#include <algorithm>
#include <cstring>
#include <vector>

#include "world/map/map.h"
#include "world/npc/npc.h"

namespace {

constexpr u8 kSearchMsg = 126;
constexpr u8 kSubPlayers = 9;
constexpr u8 kSubTeams = 7;
constexpr i64 kPlayersPerPage = 10;
constexpr i64 kTeamsPerPage = 32;
constexpr u32 kPlayerEntry = 40;
constexpr u32 kTeamEntry = 78;

// A filter text cut to the field it is compared with (n bytes and a zero); an empty result filters nothing.
std::string Bounded(const char* text, size_t n) { return text ? std::string(text, strnlen(text, n)) : std::string(); }

// Copies at most room - 1 bytes and writes no terminator itself: the closing zero and the padding
// come from the caller's zero-filled message. A null text leaves the field all zeros.
void CopyText(u8* out, const char* text, size_t room) {
    if (text) std::memcpy(out, text, strnlen(text, room - 1));
}

// Written in the machine's own byte order; memcpy allows offsets such as 1 or 73 that are not
// aligned for a u32.
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Rounds the page count up and packs it above the low four bits, which carry the asked page. With
// 23 matches at 10 a page, page 2 gives pages = 32 / 10 = 3 and the byte 3 * 16 + 2 = 50. No
// matches give 0 pages.
u8 PageByte(i64 matches, i64 perPage, i64 page) {
    const i64 pages = (matches + perPage - 1) / perPage;
    return static_cast<u8>((pages * 16) | page);
}

}  // namespace

// Collects the matches first, then sorts, then cuts out the page, because neither the page count
// nor the order is known before the last player has been tested.
void SMap::SearchLocalPlayerTo(SPlayer* player, const char* name, i32 prof, i32 minLv, i32 maxLv,
                               const char* league, i32 sortKey, u32 descending, i32 page) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!player || page < 1 || !ops || !ops->sendMsg || !ops->searchInfo) return;
    const std::string nameText = Bounded(name, 16), leagueText = Bounded(league, 16);
    struct Match {
        i32 zone;
        SMapSearchInfo info;
    };
    std::vector<Match> found;
    for (SPlayer* p : m_players) {
        SMapSearchInfo info;
        SNpc* avatar = ops->avatarOf(p);
        if (!avatar || !ops->searchInfo(p, info)) continue;
        // Each filter has a value that switches it off: -1 for prof, 0 for either level bound, an
        // empty text for the name and the league. Both level bounds are inclusive.
        if (prof != -1 && info.prof != prof) continue;
        if (minLv != 0 && minLv > info.level) continue;
        if (maxLv != 0 && maxLv < info.level) continue;
        // The player's name is looked up inside the filter text, so the filter "AnnaBell" keeps a
        // player called "Anna". A player without a name fails this filter, while one without a
        // league name passes the next.
        if (!nameText.empty() && (!info.name || !std::strstr(nameText.c_str(), info.name))) continue;
        if (!leagueText.empty() && info.league && !std::strstr(leagueText.c_str(), info.league)) continue;
        found.push_back({avatar->m_zoneIndex, info});
    }
    // Zone order first; the players of a zone stay in their arrival order.
    std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) { return a.zone < b.zone; });
    // A second stable sort on top of the zone order: players with equal keys stay grouped by zone.
    // A sortKey other than 0 or 1 leaves the zone order as it is.
    if (sortKey == 0 || sortKey == 1) {
        auto key = [sortKey](const Match& m) { return sortKey == 0 ? m.info.prof : m.info.level; };
        std::stable_sort(found.begin(), found.end(), [&](const Match& a, const Match& b) {
            // Descending swaps the strict comparison instead of reversing the result, so ties keep
            // their order in both directions; a non-strict comparison would break what stable_sort
            // requires.
            return descending ? key(a) > key(b) : key(a) < key(b);
        });
    }
    // Room for a full page, 3 + 40 * 10 = 403 bytes. It must start zeroed, since CopyText leaves
    // terminators and unused bytes to it.
    u8 msg[3 + kPlayerEntry * kPlayersPerPage] = {};
    msg[0] = kSearchMsg;
    msg[1] = kSubPlayers;
    const i64 total = static_cast<i64>(found.size());
    msg[2] = PageByte(total, kPlayersPerPage, page);
    u32 len = 3;
    // The offset is taken in 64 bits: a huge page from the client simply lies past the end.
    for (i64 i = (static_cast<i64>(page) - 1) * kPlayersPerPage, n = 0; i < total && n < kPlayersPerPage; ++i, ++n) {
        // An entry is 17 bytes of name, one of level, one of prof, 17 of league and 4 of player
        // id, 40 together; kPlayerEntry has to change with these offsets.
        u8* e = msg + len;
        const SMapSearchInfo& info = found[static_cast<size_t>(i)].info;
        CopyText(e, info.name, 17);
        e[17] = static_cast<u8>(info.level);
        e[18] = static_cast<u8>(info.prof);
        CopyText(e + 19, info.league, 17);
        Put32(e + 36, info.playerId);
        len += kPlayerEntry;
    }
    // Only the filled part is sent. A page past the end, or a search without matches, still gets
    // the 3-byte header, so the asker learns the page count.
    ops->sendMsg(player, msg, len);
}

// Needs no list of matches: one walk over the teams counts them all and writes out just those
// whose number falls on the asked page.
void SMap::SearchLocalTeamTo(SPlayer* player, const char* text, i32 page) {
    const SMapPlayerOps* ops = SGetMapPlayerOps();
    if (!player || page < 1 || !ops || !ops->sendMsg) return;
    const std::string filter = Bounded(text, 63);
    u8 msg[3 + kTeamEntry * kTeamsPerPage] = {};
    msg[0] = kSearchMsg;
    msg[1] = kSubTeams;
    u32 len = 3;
    // Number of the page's first match, counted from 0 in 64 bits so that a large page cannot
    // overflow: page 3 starts at match 64.
    const i64 first = (static_cast<i64>(page) - 1) * kTeamsPerPage;
    i64 matches = 0;
    for (const auto& [team, count] : m_teams) {
        SMapTeamInfo info;
        if (count <= 0 || !ops->teamInfo || !ops->teamInfo(team, info)) continue;
        if (!filter.empty() && info.search.find(filter) == std::string::npos) continue;
        // Counted before the page test, so matches ends as the total over all pages and not as the
        // number of entries sent.
        const i64 k = matches++;
        if (k < first || k >= first + kTeamsPerPage) continue;
        // An entry is 1 + 4 + 1 + 64 + 3 + 4 + 1 = 78 bytes. The title keeps at most 63 bytes and
        // its zero, and the member count comes from the team info, not from m_teams.
        u8* e = msg + len;
        e[0] = info.targetKind;
        Put32(e + 1, info.targetId);
        e[5] = info.targetLv;
        CopyText(e + 6, info.title.c_str(), 64);
        e[70] = info.targetExtra[0];
        e[71] = info.targetExtra[1];
        e[72] = info.targetExtra[2];
        Put32(e + 73, team);
        e[77] = static_cast<u8>(info.count);
        len += kTeamEntry;
    }
    // Filled in last because the total is known only once the walk has ended.
    msg[2] = PageByte(matches, kTeamsPerPage, page);
    ops->sendMsg(player, msg, len);
}
