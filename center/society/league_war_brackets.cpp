// The league war's level table: 8 levels of 8 rank slots and 4 pairs each, the placing of the sign-ups, the
// random pairing, the war maps, the ranking after each series, the season's end and the announcements.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "center/cplayer_link/cplayer_link.h"
#include "center/society/leagueactivity.h"
#include "core/server_interface_imp.h"
#include "platform/utility.h"
#include "records/league_cfgs.h"
#include "script/script_quote.h"

namespace {

// The limit in bytes that Append keeps while lines are added to an announcement.
constexpr u32 kMaxText = 1023;
constexpr u8 kFamilyLeague = 11, kSubRank = 35;

void Put32(u8* p, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
// The size is that of the whole buffer, its final zero included. Size 0 must return early, since
// size - 1 would wrap and the last line would write outside the buffer.
void CopyText(char* dst, u32 size, const char* src) {
    if (size == 0) return;
    SStrPadCopy(dst, src, size - 1);
    dst[size - 1] = 0;
}
const char* WarStr(i32 key) {
    SLeagueCfg* c = SGetLeagueCfg();
    const char* s = c ? c->GetStr(SLCS_WARSTR, key) : nullptr;
    // A missing configuration or key gives an empty text, so callers can use the result without a
    // null test.
    return s ? s : "";
}
// The keys of section LeagueWarStr.
enum : i32 {
    kStrAgainstTitle = 0,
    kStrRankTitle = 1,
    kStrConfront = 2,
    kStrBye = 3,
    // The first of eight keys, 4 to 11, one per level: level 7 reads key 11.
    kStrLevel0 = 4,
    // The first of three keys, 12 to 14, one per series; the next block starts at 15, so the
    // series must stay within 0 to 2.
    kStrSeries0 = 12,
    // The first of eight keys, 15 to 22, one per rank slot.
    kStrRank0 = 15
};

// A configured line with its league names: each %s takes the next name ("" once they run out), %% is a
// percent sign, anything else stands as written, so a table text never reaches a printf format.
std::string Format(const char* fmt, const char* a, const char* b = "") {
    const char* args[2] = {a ? a : "", b ? b : ""};
    std::string res;
    u32 used = 0;
    for (const char* f = fmt ? fmt : ""; *f; ++f) {
        if (f[0] == '%' && (f[1] == 's' || f[1] == '%')) {
            // With the names A and B, "%s - %s 5%%" becomes "A - B 5%". A third %s adds nothing,
            // because used has reached 2.
            res += f[1] == '%' ? "%" : used < 2 ? args[used] : "";
            used += f[1] == 's' ? 1 : 0;
            ++f;
        } else {
            res += *f;
        }
    }
    return res;
}
void Append(std::string& text, const std::string& line) {
    // This test must come first: the remaining room below is unsigned and would wrap for a longer
    // text. At 1000 bytes, a line of 40 is cut to 23.
    if (text.size() >= kMaxText) return;
    text += line.substr(0, kMaxText - text.size());
}

}  // namespace

// The level table holds only names, and the records live in m_ranked under those names. Every step
// that moves a league must change both the slot and the record.
SLeagueWarData* SLeagueActivity::Ranked(const char* name) {
    if (!name) return nullptr;
    auto it = m_ranked.find(name);
    return it == m_ranked.end() ? nullptr : &it->second;
}
const SLeagueWarData* SLeagueActivity::FindRanked(const char* name) const {
    if (!name) return nullptr;
    auto it = m_ranked.find(name);
    return it == m_ranked.end() ? nullptr : &it->second;
}

u32 SLeagueActivity::DoAddWarLg(const char* name, const char* uuid, u32 level, u32 rank, u32 score, u32 svrId) {
    if (!name || !*name || !uuid || !*uuid || level >= 8 || rank >= 8) return 0;
    char* slot = m_levels[level].slots[rank];
    // A different league in the slot loses its record, or it would go on claiming a place that now
    // bears another name.
    if (*slot && std::strcmp(slot, name) != 0) m_ranked.erase(slot);
    SLeagueWarData d;
    CopyText(d.uuid, sizeof d.uuid, uuid);
    CopyText(d.name, sizeof d.name, name);
    d.level = level;
    d.rank = rank;
    d.score = score;
    d.svrId = svrId;
    // The whole record is replaced, so a league that was already ranked loses its pair and side
    // and has to be arranged again.
    m_ranked[d.name] = d;
    CopyText(slot, 17, d.name);
    return 1;
}

// Only the new slot is written. The slot the league held before keeps its name, so the caller
// empties it first, as DoFinalArrange does by resetting the level.
u32 SLeagueActivity::DoChgWarLgLvRank(const char* name, u32 level, u32 rank) {
    const SLeagueWarData* d = FindRanked(name);
    if (!d) return 0;
    // A copy, so that the strings passed on do not point into the entry that DoAddWarLg
    // overwrites.
    const SLeagueWarData copy = *d;
    return DoAddWarLg(copy.name, copy.uuid, level, rank, copy.score, copy.svrId);
}

u32 SLeagueActivity::DoRmvWarLg(const char* name) {
    SLeagueWarData* d = Ranked(name);
    if (!d) return 0;
    // The slot is found through the record, so it must be emptied before the record is erased.
    if (d->level < 8 && d->rank < 8) m_levels[d->level].slots[d->rank][0] = 0;
    m_ranked.erase(d->name);
    return 1;
}

u32 SLeagueActivity::DoRmvWarLgByLvRank(u32 level, u32 rank) {
    if (level >= 8 || rank >= 8) return 0;
    char* slot = m_levels[level].slots[rank];
    if (!*slot) return 0;
    // The slot's name is the key of the record, so the erase must come before the slot is emptied.
    m_ranked.erase(slot);
    slot[0] = 0;
    return 1;
}

u32 SLeagueActivity::DoExchangeWarLg(const char* a, const char* b) {
    if (a && b && std::strcmp(a, b) == 0) return 1;
    SLeagueWarData* x = Ranked(a);
    SLeagueWarData* y = Ranked(b);
    if (!x || !y || x->level >= 8 || x->rank >= 8 || y->level >= 8 || y->rank >= 8) return 0;
    // Both slots are written while the records still hold their old places; swapping those first
    // would put each name back where it was. Pair and side are not exchanged.
    CopyText(m_levels[x->level].slots[x->rank], 17, y->name);
    CopyText(m_levels[y->level].slots[y->rank], 17, x->name);
    std::swap(x->level, y->level);
    std::swap(x->rank, y->rank);
    return 1;
}

u32 SLeagueActivity::DoExchangeWarLgByLvRank(u32 l1, u32 r1, u32 l2, u32 r2) {
    if (l1 >= 8 || r1 >= 8 || l2 >= 8 || r2 >= 8) return 0;
    // The names are copied out because the exchange overwrites these same slots. Two empty slots
    // compare equal and return 1 with nothing changed.
    const std::string a = m_levels[l1].slots[r1], b = m_levels[l2].slots[r2];
    return DoExchangeWarLg(a.c_str(), b.c_str());
}

// Pair and side -1 mean that the league has no match.
u32 SLeagueActivity::DoChgWarLgAgainst(const char* name, i32 pair, i32 side) {
    SLeagueWarData* d = Ranked(name);
    if (!d) return 0;
    d->pair = pair;
    d->side = side;
    return 1;
}

void SLeagueActivity::DoArrangeWarLgAgainst(u32 level, u32 pair) {
    if (level >= 8 || pair >= 4) return;
    const SLeagueWarPair& p = m_levels[level].pairs[pair];
    const SLeagueWarLevel& l = m_levels[level];
    // A pair stores slot numbers, not names. The left league becomes side 0 and the right one side
    // 1; an empty slot has no record and is passed over.
    if (p.left >= 0 && p.left < 8) DoChgWarLgAgainst(l.slots[p.left], static_cast<i32>(pair), 0);
    if (p.right >= 0 && p.right < 8) DoChgWarLgAgainst(l.slots[p.right], static_cast<i32>(pair), 1);
}

void SLeagueActivity::DoClearWarLgAgainst(u32 level) {
    if (level >= 8) return;
    for (u32 r = 0; r < 8; ++r) DoChgWarLgAgainst(m_levels[level].slots[r], -1, -1);
    for (SLeagueWarPair& p : m_levels[level].pairs) ClearPair(p);
}

void SLeagueActivity::DoClearAllWarLgAgainst() {
    for (u32 l = 0; l < 8; ++l) DoClearWarLgAgainst(l);
}

// Sides are 1 and 2 here, as in the group numbers, while a record keeps 0 and 1. The text points
// into the table and changes with it.
const char* SLeagueActivity::GetLgNameByAgainstGroup(u32 level, u32 pair, u32 side) const {
    if (level >= 8 || pair >= 4 || (side != 1 && side != 2)) return "";
    const SLeagueWarPair& p = m_levels[level].pairs[pair];
    const i32 slot = side == 1 ? p.left : p.right;
    return slot >= 0 && slot < 8 ? m_levels[level].slots[slot] : "";
}

// Returns -1 when both leagues are present and a match is needed, 0 when the left side goes
// through and 1 when the right one does. A pair with nobody in it also gives 0.
i32 SLeagueActivity::DoPreChkLgWin(u32 level, u32 pair) const {
    if (level >= 8 || pair >= 4) return 0;
    const SLeagueWarPair& p = m_levels[level].pairs[pair];
    if (p.left < 0 || p.left >= 8 || p.right < 0 || p.right >= 8) return 0;
    if (!m_levels[level].slots[p.right][0]) return 0;
    return m_levels[level].slots[p.left][0] ? -1 : 1;
}

// Here p is a place in the pairing, pair * 2 + side, and the result is the rank slot after the
// series. The two sides of a pair always get different slots because just one of them has won.
i32 SLeagueActivity::GetNewRuleIdx(i32 p, u32 won) const {
    if (p < 0 || p > 7) return -1;
    switch (m_series) {
        // Winners take slots 0 to 3 and losers 4 to 7: place 5, in pair 2, moves to 2 after a win
        // and to 6 after a loss.
        case 0: return won ? p / 2 : p / 2 + 4;
        case 1:
            // Each half is now ranked within itself, so the upper four never trade with the lower
            // four. Place 6 goes to 5 after a win and to 7 after a loss.
            if (p < 4) return won ? p / 2 : p / 2 + 2;
            return won ? (p - 4) / 2 + 4 : (p - 4) / 2 + 6;
        // Only the neighbours of a pair can change places: the winner takes the even slot, the
        // loser the odd one.
        case 2: return won ? (p & ~1) : (p | 1);
        default: return -1;
    }
}

i32 SLeagueActivity::GetLgWarGroupId(const char* name) const {
    const SLeagueWarData* d = FindRanked(name);
    // Side 0 is group 1 and side 1 is group 2; -1 stands for a league that is not ranked or has no
    // pair.
    return d && d->side >= 0 ? d->side + 1 : -1;
}

u32 SLeagueActivity::GetLgWarMapInstId(const char* name) const {
    const SLeagueWarData* d = FindRanked(name);
    if (!d || d->level >= 8 || d->pair < 0 || d->pair >= 4) return 0;
    return m_levels[d->level].pairs[d->pair].instance;
}

// Returns 1 when there is nobody to fight, which includes a league that is unranked or not paired,
// and 0 when the opposing slot holds a name.
u32 SLeagueActivity::ChkMatchByeByLgName(const char* name) const {
    const SLeagueWarData* d = FindRanked(name);
    if (!d || d->level >= 8 || d->pair < 0 || d->pair >= 4) return 1;
    const SLeagueWarPair& p = m_levels[d->level].pairs[d->pair];
    const i32 other = d->side == 0 ? p.right : d->side == 1 ? p.left : -1;
    if (other < 0 || other >= 8 || !m_levels[d->level].slots[other][0]) return 1;
    return 0;
}

void SLeagueActivity::SetLgWarWinGroup(const char* name) {
    const SLeagueWarData* d = FindRanked(name);
    if (!d || d->level >= 8 || d->pair < 0 || d->pair >= 4 || (d->side != 0 && d->side != 1)) return;
    SLeagueWarPair& p = m_levels[d->level].pairs[d->pair];
    // Only a match under way on its own map counts: a late or made-up report changes nothing.
    if (m_stage != 1 || p.instance == 0) return;
    // Result and side use the same numbers, 0 for left and 1 for right, so DoArrangeRank can read
    // the winner straight from it.
    p.result = d->side;
    const i32 other = d->side == 0 ? p.right : p.left;
    if (other >= 0 && other < 8) {
        const SLeagueWarData* o = FindRanked(m_levels[d->level].slots[other]);
        // The log gets an empty second id when the opponent has no record.
        Out().WinLog(d->uuid, o ? o->uuid : "");
    }
    MarkSaveWarDataFlag(1, 0);
}

u32 SLeagueActivity::BuildSrhWarRank(u8* out, u32 cap, u32 playerId, u32 level) const {
    // Room for all eight entries, 184 bytes, is demanded however few are written, because the
    // buffer is cleared to that size below.
    if (level >= 8 || !out || cap < 8 + 22 * 8) return 0;
    const SLeagueWarLevel& l = m_levels[level];
    u32 n = 0;
    std::memset(out, 0, 8 + 22 * 8);
    for (u32 r = 0; r < 8; ++r) {
        const SLeagueWarData* d = l.slots[r][0] ? FindRanked(l.slots[r]) : nullptr;
        // The list ends at the first slot without a record, so slots 0, 1 and 3 give two entries.
        if (!d) break;
        u8* e = out + 8 + 22 * n;
        e[0] = static_cast<u8>(r + 1);
        // Only 16 bytes are copied; the 17th stays zero from the memset and ends the name. With
        // the rank byte and the score this makes the 22 bytes of an entry.
        std::memcpy(e + 1, d->name, 16);
        Put32(e + 18, d->score);
        ++n;
    }
    out[0] = kFamilyLeague;
    out[1] = kSubRank;
    Put32(out + 2, playerId);
    out[6] = static_cast<u8>(level);
    out[7] = static_cast<u8>(n);
    return 8 + 22 * n;
}

void SLeagueActivity::SendSrhWarRank(ICPlayer* player, u32 level) {
    if (!player) return;
    u8 buf[8 + 22 * 8];
    const u32 len = BuildSrhWarRank(buf, sizeof buf, player->GetPlayerId(), level);
    // Length 0 means a level out of range, and nothing is sent; a valid level without leagues
    // still sends its 8-byte head.
    if (len) player->SendMsgToPlayerWorld(buf, len);
}

// ---- the season's steps ----

void SLeagueActivity::ArrangeWarInfoPre() {
    if (m_signups.empty()) return;
    // The min keeps the unsigned subtraction from wrapping when the table holds more than
    // kMaxRanked.
    const u32 free = kMaxRanked - std::min<u32>(kMaxRanked, static_cast<u32>(m_ranked.size()));
    if (m_signups.size() > free) {
        SLeagueCfg* c = SGetLeagueCfg();
        const i64 pro = c ? c->Common(LCV_leaguewar_return_signupmoney_pro) : 0;
        for (u32 i = 0; i < m_signups.size(); ++i) {
            const SLeagueWarCacheData& s = m_signups[i];
            // Who gets in is decided by the order of the sign-ups, before any sorting by score:
            // with 10 places free and 12 sign-ups, the last two are paid back.
            if (i < free) {
                Out().LeaguePlaced(s.uuid, s.svrId);
            } else {
                // Worked out in 64 bits, since gold times the percentage can exceed 32. A negative
                // percentage counts as 0, and the payment is capped at the largest i32.
                const i64 back = static_cast<i64>(s.gold) * (pro < 0 ? 0 : pro) / 100;
                Out().ReturnMoney(s.uuid, s.svrId, static_cast<i32>(std::min<i64>(back, 0x7FFFFFFF)));
            }
        }
        m_signups.resize(free);
    }
    if (SGetSvrType() == 0) {
        for (SLeagueWarCacheData& s : m_signups) {
            const i32 score = Out().LeagueScore(s.uuid);
            // A negative score leaves the one stored with the sign-up in place.
            if (score >= 0) s.score = static_cast<u32>(score);
        }
    }
    // This must follow the score update. The stable sort keeps equal scores in sign-up order.
    std::stable_sort(m_signups.begin(), m_signups.end(),
                     [](const SLeagueWarCacheData& a, const SLeagueWarCacheData& b) { return a.score > b.score; });
    size_t next = 0;
    for (u32 l = 0; l < 8 && next < m_signups.size(); ++l) {
        for (u32 r = 0; r < 8 && next < m_signups.size(); ++r) {
            // Leagues already ranked keep their slots, and the best newcomers fill the gaps from
            // level 0 downwards. If level 0 has only slots 6 and 7 free, the two highest scores go
            // there.
            if (m_levels[l].slots[r][0]) continue;
            const SLeagueWarCacheData& s = m_signups[next++];
            DoAddWarLg(s.name, s.uuid, l, r, s.score, s.svrId);
        }
    }
    m_signups.clear();
    m_signupNames.clear();
}

void SLeagueActivity::DoRandomAgainst() {
    SLeagueCfg* c = SGetLeagueCfg();
    // Drawn once, so all eight levels use the same pairing rule.
    const i32 rule = static_cast<i32>(Out().Rand(2));
    for (u32 l = 0; l < 8; ++l) {
        for (u32 a = 0; a < 4; ++a) {
            SLeagueWarPair& p = m_levels[l].pairs[a];
            p.instance = 0;
            p.left = static_cast<i32>(a);
            // Slots 0 to 3 are always on the left, and the rule names the slot each one meets.
            // Without a configuration the right side is -1 and nobody has an opponent.
            p.right = c ? c->GetLeagueWarRule(rule, static_cast<i32>(a)) : -1;
            p.result = -1;
            DoArrangeWarLgAgainst(l, a);
        }
    }
}

void SLeagueActivity::DoCreateWarMap() {
    for (u32 l = 0; l < 8; ++l) {
        for (u32 a = 0; a < 4; ++a) {
            SLeagueWarPair& p = m_levels[l].pairs[a];
            p.result = DoPreChkLgWin(l, a);
            // A pair short of a league is decided already and gets no map.
            if (p.result != -1) continue;
            p.instance = Out().CreateWarMap();
            // Without a map the result stays -1, which DoArrangeRank counts as a win for the left
            // side.
            if (!p.instance) continue;
            for (u32 side = 1; side <= 2; ++side) {
                const char* name = GetLgNameByAgainstGroup(l, a, side);
                if (!*name) continue;
                std::string text = "ActivityEnv:SetGrpDesc(Me," + std::to_string(side) + ",";
                // The name becomes part of script source, so it goes in through SScriptQuote and
                // not by plain joining.
                SScriptQuote(text, name);
                text += ")";
                Out().InstanceExc(p.instance, text.c_str());
            }
            // Opened only after both groups have their names.
            Out().OpenWarMap(p.instance, static_cast<i32>(l), m_series);
        }
    }
    Out().ServerMsg(2802, nullptr);
}

// Turns the results of the series into new ranks within each level. GetNewRuleIdx reads m_series,
// so that must still be the series just played.
void SLeagueActivity::DoArrangeRank() {
    for (u32 l = 0; l < 8; ++l) {
        SLeagueWarLevel& lv = m_levels[l];
        char moved[8][17] = {};
        u8 taken[8] = {};
        // Positions hold slot names; names move, the pairs are rebuilt from the positions.
        char before[8][17];
        std::memcpy(before, lv.slots, sizeof before);
        for (u32 a = 0; a < 4; ++a) {
            const SLeagueWarPair& p = lv.pairs[a];
            // Anything but 1 counts for the left side, so an undecided pair still yields one
            // winner and one loser.
            const u32 leftWon = p.result != 1;
            const i32 slots[2] = {p.left, p.right};
            for (u32 side = 0; side < 2; ++side) {
                const i32 s = slots[side];
                if (s < 0 || s >= 8) continue;
                const i32 pos = static_cast<i32>(2 * a + side);
                // In series 0, take pair 2 with slots 2 and 5 and result 1. The right side, place
                // 5, won and moves to 2; the left side, place 4, lost and moves to 6.
                const i32 np = GetNewRuleIdx(pos, side == 0 ? leftWon : !leftWon);
                if (np < 0 || np >= 8) continue;
                std::memcpy(moved[np], before[s], 17);
                taken[np] = 1;
            }
        }
        for (u32 r = 0; r < 8; ++r) {
            // A slot that nobody moved into keeps its old name, so a series outside 0 to 2 leaves
            // all ranks as they were.
            if (!taken[r]) continue;
            std::memcpy(lv.slots[r], moved[r], 17);
            if (SLeagueWarData* d = Ranked(moved[r])) d->rank = r;
        }
        for (u32 a = 0; a < 4; ++a) {
            SLeagueWarPair& p = lv.pairs[a];
            p.instance = 0;
            // From here on neighbours meet, 0 with 1 and 2 with 3, so slot number and place in the
            // pairing are equal, as the later series rules expect.
            p.left = static_cast<i32>(2 * a);
            p.right = static_cast<i32>(2 * a + 1);
            p.result = -1;
            // The records still carry the old pair and side, so they are set again from the new
            // pairs.
            DoArrangeWarLgAgainst(l, a);
        }
    }
    // SetLgWarWinGroup accepts results only in stage 1, so this closes the series to further
    // reports.
    m_stage = 2;
}

void SLeagueActivity::DoFinalArrange() {
    for (u32 l = 0; l < 8; ++l) {
        const SLeagueWarLevel copy = m_levels[l];
        // The level is emptied first, so that placing the leagues again finds free slots and drops
        // no record.
        m_levels[l] = SLeagueWarLevel{};
        u32 next = 0;
        for (u32 a = 0; a < 4; ++a) {
            const i32 slots[2] = {copy.pairs[a].left, copy.pairs[a].right};
            for (i32 s : slots) {
                if (s < 0 || s >= 8) continue;
                // The slot number advances only when a league was placed, which closes gaps:
                // leagues in ranks 0, 2 and 5 end up in 0, 1 and 2.
                if (DoChgWarLgLvRank(copy.slots[s], l, next)) ++next;
            }
        }
    }
    for (u32 l = 0; l < 7; ++l) {
        // The last two of a level change places with the first two of the next. Nobody moves more
        // than one level, since a league arriving in slot 0 or 1 is not touched by the next round.
        // Nothing changes when one of the two slots is empty.
        DoExchangeWarLgByLvRank(l, 6, l + 1, 0);
        DoExchangeWarLgByLvRank(l, 7, l + 1, 1);
    }
    for (u32 l = 0; l < 8; ++l) {
        for (u32 r = 0; r < 8; ++r) {
            const char* name = m_levels[l].slots[r];
            const SLeagueWarData* d = FindRanked(name);
            // Called for all 64 slots, with 0 as the third argument for an empty one. It comes
            // after the exchange, so places are the new ones, and before level 7 is emptied, so
            // its leagues are still included.
            Out().Reward(name, d ? d->svrId : 0, d ? 1 : 0, static_cast<i32>(l), static_cast<i32>(r), l == 0 ? 1 : 0,
                         r == 0 && l < 7 ? 1 : 0);
        }
    }
    for (u32 r = 0; r < 8; ++r) {
        const SLeagueWarData* d = FindRanked(m_levels[7].slots[r]);
        if (!d) continue;
        // The id is read from the record, so this must precede the removal. Emptying level 7
        // leaves its slots to the sign-ups of ArrangeWarInfoPre.
        Out().ClearMoney(d->uuid, d->svrId);
        DoRmvWarLgByLvRank(7, r);
    }
    DoClearAllWarLgAgainst();
    Out().ServerMsg(2803, nullptr);
    Out().ServerMsg(3015, nullptr);
}

// ---- announcements ----

void SLeagueActivity::BeginAnnounce() {
    // The counter is the next level to announce, so a run starts again from level 0 even if one
    // was under way.
    m_annCounter = 0;
    m_annOn = 1;
    m_annTick = 0;
}
void SLeagueActivity::BeginShowWarRankMsg() {
    // The rank lists have their own counter and switch, so both kinds of announcement can run side
    // by side.
    m_rankCounter = 0;
    m_rankOn = 1;
    m_rankTick = 0;
}

// Builds the rank list when ranks is set and the pairings otherwise, and returns the number of
// lines below the title. The title is written even when that is 0. The level is not checked here;
// callers keep it below 8.
u32 SLeagueActivity::ComposeLevel(std::string& text, u32 level, u32 ranks) const {
    const SLeagueWarLevel& lv = m_levels[level];
    const char* levelName = WarStr(kStrLevel0 + static_cast<i32>(level));
    u32 lines = 0;
    if (ranks) {
        text = Format(WarStr(kStrRankTitle), levelName);
        for (u32 r = 0; r < 8; ++r) {
            if (!lv.slots[r][0]) continue;
            Append(text, Format(WarStr(kStrRank0 + static_cast<i32>(r)), lv.slots[r]));
            ++lines;
        }
        return lines;
    }
    // A series outside 0 to 2 is shown as the first, which keeps the key within the three series
    // texts.
    const i32 series = m_series >= 0 && m_series < 3 ? m_series : 0;
    text = Format(WarStr(kStrAgainstTitle), WarStr(kStrSeries0 + series), levelName);
    for (const SLeagueWarPair& p : lv.pairs) {
        if (p.left < 0 || p.left >= 8 || p.right < 0 || p.right >= 8) continue;
        const char* a = lv.slots[p.left];
        const char* b = lv.slots[p.right];
        if (*a && *b)
            Append(text, Format(WarStr(kStrConfront), a, b));
        else if (*a || *b)
            Append(text, Format(WarStr(kStrBye), *a ? a : b));
        else
            continue;
        ++lines;
    }
    return lines;
}

void SLeagueActivity::DoAnnounce() {
    if (!m_annOn) return;
    // After level 7 the counter stands at 8, so the following call only ends the run and sends
    // nothing.
    if (m_annCounter >= 8) {
        m_annOn = 0;
        m_annCounter = 0;
        return;
    }
    std::string text;
    if (!ComposeLevel(text, m_annCounter, 0)) return;
    Out().ServerMsg(0, text.c_str());
    ++m_annCounter;
}

// Works as DoAnnounce does, at most one level per call, but with the rank list in place of the
// pairings.
void SLeagueActivity::DoShowWarRankMsg() {
    if (!m_rankOn) return;
    if (m_rankCounter >= 8) {
        m_rankOn = 0;
        m_rankCounter = 0;
        return;
    }
    std::string text;
    if (!ComposeLevel(text, m_rankCounter, 1)) return;
    Out().ServerMsg(0, text.c_str());
    ++m_rankCounter;
}
