// The pages of a league's lists, sent to the world of the member who asked (family 11, subs 26 to 33; the
// world hands the entries on to the client unchanged).
#include <algorithm>
#include <cstring>

#include "center/cplayer_link/cplayer_link.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_leagueobj.h"
#include "center/society/league_msg_writer.h"

namespace {

constexpr u32 kName = SCLeagueObj::kNameSize;
// The sizes add up the fields the page methods write, so a field added to an entry must be added
// here too, or the length checks pass a page that is too long. A member entry is 17 bytes of name
// and 16 of numbers (2 + 1 + 1 + 4 + 4 + 4), so 33.
constexpr u32 kMemEntry = 33, kCoreEntry = 21, kQuitEntry = 49, kStatEntry = 37, kCourseEntry = 55,
              kApplyEntry = 53, kLandEntry = 36, kPlotEntry = 17, kPlotMax = 240;

// [11][sub][player id]: every page starts so.
void PageHead(SLeagueMsgWriter& w, u8 sub, const ICPlayer* p) {
    w.U8(11);
    w.U8(sub);
    w.U32(p->GetPlayerId());
}
// The standard header: entries the list holds, the start asked for, entries in this page.
void StdHead(SLeagueMsgWriter& w, u8 sub, const ICPlayer* p, size_t held, u32 start, size_t n) {
    // Six bytes come from PageHead and three follow, which is the 9 in the length checks of the
    // pages that use this header.
    PageHead(w, sub, p);
    w.U8(static_cast<u32>(held));
    w.U8(start);
    w.U8(static_cast<u32>(n));
}
u32 Send(ICPlayer* p, const u8* buf, const SLeagueMsgWriter& w) {
    // The writer is tested first, so a page it could not hold is not handed over; 1 means that the
    // send itself also reported success.
    return w.Ok() && p->SendMsgToPlayerWorld(buf, w.Len()) ? 1 : 0;
}
SCLeagueMgr* Mgr() { return SGetLeagueRegistry(); }

}  // namespace

// ---- the queries ----

void SCLeagueObj::QueryMem(u32 playerId, u32 mode, u32 core, u32 pageSize, u32 start, i32 key, i32 dir) {
    ICPlayer* p = SLeagueOnlinePlayer(playerId);
    if (!p) return;
    // Mode 0 gives the core page, which is whole and in a fixed order, so core, pageSize, start,
    // key and dir play no part in it.
    if (mode == 0)
        SendSrhCoreMemInfo(p);
    else
        SendSrhMemInfo(p, core, pageSize, start, key, dir);
}
void SCLeagueObj::QueryStatistic(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir, u32 period) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) SendSrhMemStatisticInfo(p, pageSize, start, key, dir, period);
}
void SCLeagueObj::QueryQuitMem(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) SendSrhQuitMemInfo(p, pageSize, start, key, dir);
}
void SCLeagueObj::QueryCourse(u32 playerId, u32 count, u32 start) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) SendSrhMemCourseInfo(p, count, start);
}
void SCLeagueObj::QueryApplyIn(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) SendSrhApplyInInfo(p, pageSize, start, key, dir);
}
void SCLeagueObj::QueryApplyLand(u32 playerId, u32 pageSize, u32 start, i32 key, i32 dir) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) SendSrhApplyLandInfo(p, pageSize, start, key, dir);
}
void SCLeagueObj::QueryLandApplyPly(u32 playerId, u32 land) {
    if (ICPlayer* p = SLeagueOnlinePlayer(playerId)) SendSrhLandAppPly(p, land);
}

// ---- the pages ----

u32 SCLeagueObj::SendSrhMemInfo(ICPlayer* p, u32 core, u32 pageSize, u32 start, i32 key, i32 dir) {
    SCLeagueMgr* mgr = Mgr();
    if (!p || !mgr || m_memCache.empty()) return 0;
    u32 total = 0;
    // The casts give a negative size or start its sign back, and the sort then returns an empty
    // page. Period -1 means no statistic, so keys 11 to 15 fall back to name order here. The
    // result refers to a list the manager reuses, so it must be written out before the next member
    // sort.
    const auto& v = mgr->GetMemSortResult(m_memCache, core, static_cast<i32>(pageSize), static_cast<i32>(start),
                                          key, dir, total, -1);
    // The 11 is this page's own header: six bytes from PageHead and five more. An empty page is
    // not sent at all, unlike the quit and application pages, which go out with a count of 0.
    if (v.empty() || 11 + kMemEntry * v.size() > SCLeagueObj::kMsgMax) return 0;
    u8 buf[SCLeagueObj::kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    PageHead(w, 26, p);
    w.U8(core);
    w.U8(0);
    // With core set, the total counts just the members whose position is below 3, before paging,
    // so that it matches the filtered list.
    w.U8(core ? total : static_cast<u32>(m_memCache.size()));
    w.U8(start);
    w.U8(static_cast<u32>(v.size()));
    for (const SLeagueMemInfo* m : v) {
        w.Field(m->name, kName);
        w.U16(m->level);
        w.U8(m->profession);
        w.U8(m->position);
        w.I32(m->curContribute);
        w.I32(m->allContribute);
        w.U32(m->offlineTime);
    }
    return Send(p, buf, w);
}

u32 SCLeagueObj::SendSrhCoreMemInfo(ICPlayer* p) {
    SCLeagueMgr* mgr = Mgr();
    if (!p || !mgr || m_memCache.empty()) return 0;
    // The list holds copies of the members in positions 0 to 2, in reverse cache order, and no
    // page is cut from it. The length check below is therefore its only limit.
    const auto& v = mgr->GetCoreMemSortResult(m_memCache);
    if (v.empty() || 7 + kCoreEntry * v.size() > SCLeagueObj::kMsgMax) return 0;
    u8 buf[SCLeagueObj::kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    PageHead(w, 27, p);
    w.U8(static_cast<u32>(v.size()));
    for (const SLeagueCoreMemInfo& m : v) {
        w.Field(m.name, kName);
        w.U16(m.level);
        w.U8(m.position);
        w.U8(m.online);
    }
    return Send(p, buf, w);
}

u32 SCLeagueObj::SendSrhMemStatisticInfo(ICPlayer* p, u32 pageSize, u32 start, i32 key, i32 dir, u32 period) {
    SCLeagueMgr* mgr = Mgr();
    // The period indexes the statistic array below, so it must be 0, 1 or 2. A negative one from
    // the caller arrives as a huge unsigned value and is refused by the same test.
    if (!p || !mgr || period > 2 || m_memCache.empty()) return 0;
    u32 total = 0;
    const auto& v = mgr->GetMemSortResult(m_memCache, 0, static_cast<i32>(pageSize), static_cast<i32>(start), key,
                                          dir, total, static_cast<i32>(period));
    if (v.empty() || 9 + kStatEntry * v.size() > SCLeagueObj::kMsgMax) return 0;
    u8 buf[SCLeagueObj::kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    StdHead(w, 29, p, m_memCache.size(), start, v.size());
    for (const SLeagueMemInfo* m : v) {
        w.Field(m->name, kName);
        // One number per kind, all for the period asked for. Sorting uses the same array: key 13
        // orders by kind 2, since the sort takes 11 off the key.
        for (u32 k = 0; k < SLeagueMemInfo::kKinds; ++k) w.U32(m->statistic[k][period]);
    }
    return Send(p, buf, w);
}

u32 SCLeagueObj::SendSrhQuitMemInfo(ICPlayer* p, u32 pageSize, u32 start, i32 key, i32 dir) {
    SCLeagueMgr* mgr = Mgr();
    if (!p || !mgr) return 0;
    // This sorts m_quits itself and not just the page, so a later query with an unknown key shows
    // the order the last valid key left behind.
    const auto& v = mgr->GetQuitSortResult(m_quits, static_cast<i32>(pageSize), static_cast<i32>(start), key, dir);
    if (9 + kQuitEntry * v.size() > SCLeagueObj::kMsgMax) return 0;
    u8 buf[SCLeagueObj::kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    StdHead(w, 28, p, m_quits.size(), start, v.size());
    for (const SLeagueQuitMemInfo& q : v) {
        w.Field(q.name, kName);
        w.U16(q.level);
        w.U8(q.profession);
        w.U32(q.quitTime);
        w.Field(q.reason, sizeof q.reason);
    }
    return Send(p, buf, w);
}

u32 SCLeagueObj::SendSrhMemCourseInfo(ICPlayer* p, u32 count, u32 start) {
    // Zero is refused first because count - 1 would wrap. The 64 is the 9-byte header plus one
    // entry of 55, and the 64-bit product keeps a huge count from wrapping past the limit.
    if (!p || count == 0 || (count - 1) * static_cast<u64>(kCourseEntry) + 64 > SCLeagueObj::kMsgMax) return 0;
    size_t n = 0;
    // A start at or past the end leaves n at 0, and the page still goes out with the held count,
    // so the asker learns how long the list is.
    if (start < m_course.size()) n = std::min<size_t>(count, m_course.size() - start);
    // At most 73 entries pass: 73 * 55 is 4015, while 74 * 55 is 4070.
    if (kCourseEntry * n >= 4034) return 0;
    u8 buf[SCLeagueObj::kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    StdHead(w, 30, p, m_course.size(), start, n);
    for (size_t i = 0; i < n; ++i) {
        const SLeagueCourseInfo& c = m_course[start + i];
        w.U32(c.time);
        w.Field(c.text, sizeof c.text);
    }
    // The page ends in 54 zero bytes.
    const u8 zeros[54] = {};
    w.Raw(zeros, sizeof zeros);
    return Send(p, buf, w);
}

u32 SCLeagueObj::SendSrhApplyInInfo(ICPlayer* p, u32 pageSize, u32 start, i32 key, i32 dir) {
    SCLeagueMgr* mgr = Mgr();
    if (!p || !mgr) return 0;
    const auto& v =
        mgr->GetApplyInSortResult(m_applyIn, static_cast<i32>(pageSize), static_cast<i32>(start), key, dir);
    if (9 + kApplyEntry * v.size() > SCLeagueObj::kMsgMax) return 0;
    u8 buf[SCLeagueObj::kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    StdHead(w, 31, p, m_applyIn.size(), start, v.size());
    // The entries are pointers into m_applyIn, so nothing may be erased from it before the page is
    // written.
    for (const SLeagueApplyInInfo* a : v) {
        w.U32(static_cast<u32>(a->opId));
        w.Field(a->name, kName);
        w.U16(a->level);
        w.U8(a->profession);
        w.U32(a->time);
        w.Field(a->reason, sizeof a->reason);
    }
    return Send(p, buf, w);
}

u32 SCLeagueObj::SendSrhApplyLandInfo(ICPlayer* p, u32 pageSize, u32 start, i32 key, i32 dir) {
    SCLeagueMgr* mgr = Mgr();
    if (!p || !mgr) return 0;
    // Key and direction are accepted but change nothing: land applications come in the map's
    // operation id order.
    const auto& v =
        mgr->GetApplyLandSortResult(m_applyLand, static_cast<i32>(pageSize), static_cast<i32>(start), key, dir);
    if (9 + kLandEntry * v.size() > SCLeagueObj::kMsgMax) return 0;
    u8 buf[SCLeagueObj::kMsgMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    StdHead(w, 32, p, m_applyLand.size(), start, v.size());
    for (const SLeagueApplyLandInfo* a : v) {
        w.U32(static_cast<u32>(a->opId));
        w.Field(a->name, kName);
        // From the member cache; an applicant who left shows no position and no contribution.
        auto it = m_memCache.find(a->name);
        // The level also comes from the cache, so an applicant who left shows level 0, position
        // 255 and zero contributions.
        const SLeagueMemInfo* m = it == m_memCache.end() ? nullptr : &it->second;
        w.U16(m ? m->level : 0);
        w.U8(m ? m->position : 255);
        w.I32(m ? m->curContribute : 0);
        w.I32(m ? m->allContribute : 0);
        w.U16(a->land);
        w.U16(a->syncAttr1);
    }
    return Send(p, buf, w);
}

u32 SCLeagueObj::SendSrhLandAppPly(ICPlayer* p, u32 land) {
    if (!p) return 0;
    // Sized for the full 240 names, 11 + 17 * 240 = 4091 bytes, so no length check is needed; the
    // cap also keeps the count within one byte.
    u8 buf[11 + kPlotEntry * kPlotMax];
    SLeagueMsgWriter w(buf, sizeof buf);
    PageHead(w, 33, p);
    w.U32(land);
    u32 n = 0;
    // The count stands before the names in the message, so a first pass has to find it.
    for (const auto& e : m_applyLand)
        if (e.second.land == land && n < kPlotMax) ++n;
    w.U8(n);
    u32 put = 0;
    for (const auto& e : m_applyLand) {
        // Stopping at n keeps the names equal to the count already written when more than 240
        // applicants want this land.
        if (e.second.land != land || put == n) continue;
        w.Field(e.second.name, kName);
        ++put;
    }
    return Send(p, buf, w);
}
