// A center league's member cache, its quit list and course, the pending applications to join and for land,
// the offline operations stored for it, and the joining steps the league itself takes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "center/cplayer_link/cplayer_link.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_chatmgr.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_leagueobj.h"
#include "center/society/cplayer_chater.h"
#include "center/society/cplayer_league.h"
#include "center/society/cplayer_society.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "records/cplayer_shrdata.h"
#include "records/league_cfgs.h"
#include "script/script_quote.h"

namespace {

// Byte 0 of every context built here; byte 1 is the kind. The database hands the context back with
// the result, which is how a handler learns what was asked.
constexpr u8 kLeagueDbId = 10;
constexpr u8 kCtxMem = 8, kCtxQuit = 9, kCtxCourse = 10;
constexpr u8 kCtxReply = 15, kCtxInvite = 16, kCtxRespond = 19;
// The lengths follow the byte offsets written below: 52 is two lead bytes and the 50-byte league
// id, and 56 adds a 4-byte player id.
constexpr u32 kLeagueCtxLen = 52, kMemCtxLen = 63, kReplyCtxLen = 124, kJoinCtxLen = 56;
// The kinds of stored operations, as OnLoadOflOp finds them in column 2.
constexpr u32 kOpApply = 2, kOpLand = 3, kOpWarAward = 5, kOpRefund = 6;
constexpr u32 kPowerReply = 2;
constexpr u32 kNameSize = SCLeagueObj::kNameSize, kReasonSize = 25;
// Society strings: a new application, the founding announcement.
constexpr i32 kMsgNewApply = 90, kMsgFounded = 56;
constexpr i32 kSocFull = 11, kSocLandApplied = 29, kSocFounded = 55;
constexpr u32 kCourseRow[4] = {2418, 2419, 2420, 2421};

// Bytes are joined low byte first, so offsets such as 21 or 53 need no alignment: 0x34 0x12 reads
// as 0x1234.
u32 Get16(const u8* p) { return p[0] | (static_cast<u32>(p[1]) << 8); }
u32 Get32(const u8* p) { return Get16(p) | (Get16(p + 2) << 16); }
void Put32(u8* p, u32 v) {
    for (u32 b = 0; b < 4; ++b) p[b] = static_cast<u8>(v >> (8 * b));
}

// Copies at most size - 1 characters of text (up to n bytes of it) and zero-fills the rest of out.
void CopyText(char* out, u32 size, const void* text, u32 n) {
    // The zero fill supplies the terminator, so size must be at least 1.
    std::memset(out, 0, size);
    if (!text) return;
    const char* t = static_cast<const char*>(text);
    // k is tested against n before t[k] is read, so a blob without a terminator is not read past
    // its n bytes.
    u32 k = 0;
    while (k < n && k < size - 1 && t[k]) ++k;
    std::memcpy(out, t, k);
}
void CopyText(char* out, u32 size, const char* text) { CopyText(out, size, text, text ? static_cast<u32>(std::strlen(text)) : 0); }

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

i32 CellInt(IProcResult* r, u32 row, u32 col) {
    int v = 0;
    return r->GetData(row, col, v);
}
u32 CellU32(IProcResult* r, u32 row, u32 col) {
    unsigned int v = 0;
    return r->GetData(row, col, v);
}
void CellText(IProcResult* r, u32 row, u32 col, char* out, u32 size) {
    std::memset(out, 0, size);
    r->GetData(row, col, out, size);
}
// Returns the length and passes on the result's own pointer without copying; length 0 goes with a
// null pointer.
u32 CellBlob(IProcResult* r, u32 row, u32 col, const u8*& data) {
    const char* d = nullptr;
    const u32 n = r->GetData(row, col, d);
    data = reinterpret_cast<const u8*>(d);
    return d ? n : 0;
}

// The league context that names the league (kinds 9, 10 and the first 52 bytes of 8).
void LeagueCtx(u8* ctx, u8 kind, const SLUUID& id) {
    ctx[0] = kLeagueDbId;
    ctx[1] = kind;
    std::memcpy(ctx + 2, id.m_text, SLUUID::kSize);
}

// A player may be in the directory and yet offline; only an offline time of 0 counts as online.
ICPlayer* OnlineByName(const char* name) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && name ? d->FindCPlayerByName(name) : nullptr;
    return p && p->GetOfflineTime() == 0 ? p : nullptr;
}
ICPlayer* OnlineByRole(const SLUUID& role) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d ? d->FindCPlayerByUUID(role) : nullptr;
    return p && p->GetOfflineTime() == 0 ? p : nullptr;
}

i32 CommonVar(i32 key) {
    const SLeagueCfg* cfg = SGetLeagueCfg();
    return cfg ? cfg->Get(SLCS_COMMONVAR, key) : 0;
}

// The 56-byte context of an invitation or a response: the player and the league.
void JoinCtx(u8* ctx, u8 kind, u32 playerId, const SLUUID& league) {
    // Offsets: player id at 2, league id from 6 to 55.
    std::memset(ctx, 0, kJoinCtxLen);
    ctx[0] = kLeagueDbId;
    ctx[1] = kind;
    Put32(ctx + 2, playerId);
    std::memcpy(ctx + 6, league.m_text, SLUUID::kSize);
}

// The 124-byte context of a reply to an application: who replied, about whom.
void ReplyCtx(u8* ctx, u8 subKind, u32 playerId, const char* name, const SLUUID& role) {
    // Bytes 6 to 55 stay zero. The operation kind is at 56, the replier's name from 57 and the
    // applicant's role id from 74 to the end.
    std::memset(ctx, 0, kReplyCtxLen);
    ctx[0] = kLeagueDbId;
    ctx[1] = kCtxReply;
    Put32(ctx + 2, playerId);
    ctx[56] = subKind;
    CopyText(reinterpret_cast<char*>(ctx + 57), kNameSize, name);
    std::memcpy(ctx + 74, role.m_text, SLUUID::kSize);
}

}  // namespace

// ---- the member cache ----

u32 SCLeagueObj::PushCacheMemData(ICPlayer* player) {
    if (!player) return 0;
    const std::string name = player->GetRoleName();
    // An entry already in the cache is kept as it is, and 0 tells the caller that nothing was
    // added.
    if (m_memCache.count(name)) return 0;
    SLeagueMemInfo m;
    CopyText(m.name, sizeof m.name, name.c_str());
    SCPlayerLeague* part = SLeaguePartOf(player);
    // A player without a league part enters as a plain member.
    m.position = static_cast<u8>(part ? part->GetPosition() : SCPlayerLeague::kMember);
    m.level = static_cast<u16>(player->GetLevel());
    const SCWPlayerShrData& shr = player->GetShrData();
    m.profession = static_cast<u8>(shr.GetWorldShrIData(SPSW_PROF));
    m.curContribute = shr.GetWorldShrIData(SPSW_CUR_CONTRIBUTE);
    m.allContribute = shr.GetWorldShrIData(SPSW_ALL_CONTRIBUTE);
    m_memCache.emplace(name, m);
    return 1;
}

// Takes a member out of the cache. In a league in state 1 the departure is also stored in the
// database, put on the quit list and, if the member held land, the land is freed. In any other
// state only the entry goes.
void SCLeagueObj::PopCacheMemData(const char* name, const char* reason, i32 landFlag, const char* landName) {
    if (SIsCurSvrDataLimit() || !name) return;
    auto it = m_memCache.find(name);
    if (it == m_memCache.end()) return;
    // Refers into the map entry, so the erase has to stay the last step.
    const SLeagueMemInfo& m = it->second;
    if (m_unary[league_unary_state] == 1) {
        const u32 now = Now();
        char text[kReasonSize];
        CopyText(text, sizeof text, reason);
        // The operation type 0 is the one QuerySocietyQuitMem asks for; the length includes the
        // terminator.
        SDBAddSocietyOpInfo(m_id.Text(), nullptr, 0, now, m.name, m.level, m.profession, 0,
                            SBinary{text, static_cast<u32>(std::strlen(text)) + 1}, nullptr, 0, -1);
        SLeagueQuitMemInfo q;
        CopyText(q.name, sizeof q.name, m.name);
        q.level = m.level;
        q.profession = m.profession;
        q.quitTime = now;
        CopyText(q.reason, sizeof q.reason, reason);
        m_quits.push_back(q);
        if (m_quits.size() > kListMax) {
            // The oldest quit time goes, wherever the list's last sort left it.
            std::stable_sort(m_quits.begin(), m_quits.end(),
                             [](const SLeagueQuitMemInfo& a, const SLeagueQuitMemInfo& b) { return a.quitTime < b.quitTime; });
            m_quits.erase(m_quits.begin());
        }
        // Both the flag and a land name are needed. The free land is counted even when there is no
        // map manager to run the script.
        if (landFlag >= 1 && landName && landName[0]) {
            std::string text = "Me:DestroyLeagueLand(";
            SScriptQuote(text, landName);
            text += ")";
            if (SCenterMapMgr* maps = SGetCenterMapMgr())
                maps->InstanceExc(kLeagueMap, m_tickets.GetInstanceID(kLeagueMap), text.c_str());
            SetUnaryAttr(league_unary_freeland, m_unary[league_unary_freeland] + 1);
        }
    }
    m_memCache.erase(it);
}

// Moves the entry to its new key; level, contributions and statistics go along.
void SCLeagueObj::ResetCacheMemName(const char* newName, const char* oldName) {
    if (!newName || !oldName || !newName[0] || std::strcmp(newName, oldName) == 0) return;
    // Cut to the length a cached name can have, so that the key and m.name agree.
    char fresh[kNameSize];
    CopyText(fresh, sizeof fresh, newName);
    auto it = m_memCache.find(oldName);
    // An unknown old name or a new name already taken changes nothing, not even the leader name.
    if (it == m_memCache.end() || m_memCache.count(fresh)) return;
    // A map key cannot be changed in place, so the entry is copied out before the erase and put
    // back under the new name.
    SLeagueMemInfo m = it->second;
    std::memcpy(m.name, fresh, sizeof m.name);
    m_memCache.erase(it);
    m_memCache.emplace(fresh, m);
    // The leader's name is kept apart from the cache and must follow, or it would name a member
    // who no longer exists.
    if (std::strcmp(m_leaderName, oldName) == 0) {
        std::memcpy(m_leaderName, fresh, kNameSize);
        SyncInfoBase();
    }
}

namespace {
// Runs f on the member's entry; a null or unknown name is silently ignored. The setters below
// change only the cache through it.
template <typename F>
void WithMem(SCLeagueObj::SMemCache& cache, const char* name, F f) {
    if (!name) return;
    auto it = cache.find(name);
    if (it != cache.end()) f(it->second);
}
}  // namespace

void SCLeagueObj::SetCacheMemOffline(const char* name, u32 time) {
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.offlineTime = time; });
}
void SCLeagueObj::SetCacheMemPosition(const char* name, i32 position) {
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.position = static_cast<u8>(position); });
}
void SCLeagueObj::SetCacheMemLevel(const char* name, i32 level) {
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.level = static_cast<u16>(level); });
}
void SCLeagueObj::SetCacheMemCurContribute(const char* name, i32 value) {
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.curContribute = value; });
}
void SCLeagueObj::SetCacheMemAllContribute(const char* name, i32 value) {
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.allContribute = value; });
}
void SCLeagueObj::SetCacheWeekTimestamp(const char* name, u32 time) {
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.weekStamp = time; });
}
void SCLeagueObj::SetCacheMonthTimestamp(const char* name, u32 time) {
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.monthStamp = time; });
}
void SCLeagueObj::SetCacheMemStatistic(const char* name, i32 kind, i32 period, u32 value) {
    // Both values index the statistic array directly, so they are checked before any write.
    if (kind < 0 || kind >= static_cast<i32>(SLeagueMemInfo::kKinds) || period < 0 ||
        period >= static_cast<i32>(SLeagueMemInfo::kPeriods))
        return;
    WithMem(m_memCache, name, [&](SLeagueMemInfo& m) { m.statistic[kind][period] = value; });
}

i32 SCLeagueObj::GetCacheMemLevel(const char* name) const {
    auto it = name ? m_memCache.find(name) : m_memCache.end();
    return it == m_memCache.end() ? 0 : it->second.level;
}
i32 SCLeagueObj::GetCacheCurContribute(const char* name) const {
    auto it = name ? m_memCache.find(name) : m_memCache.end();
    return it == m_memCache.end() ? 0 : it->second.curContribute;
}
i32 SCLeagueObj::GetCacheAllContribute(const char* name) const {
    auto it = name ? m_memCache.find(name) : m_memCache.end();
    return it == m_memCache.end() ? 0 : it->second.allContribute;
}
// Returns -1 for an unknown member, which keeps it apart from position 0; the getters above return
// 0 in that case.
i32 SCLeagueObj::GetCacheMemPosition(const char* name) const {
    auto it = name ? m_memCache.find(name) : m_memCache.end();
    return it == m_memCache.end() ? -1 : it->second.position;
}

// Starts new weeks and months of the statistics. Online members check their own data through their
// league part, so only the offline ones are reset here in the cache.
void SCLeagueObj::DoChkStatisticAndPrayCnt(i64 now) {
    _ORV_DATETIME today;
    SToDataTime(now, today);
    for (auto& e : m_memCache) {
        SLeagueMemInfo& m = e.second;
        if (ICPlayer* p = OnlineByName(e.first.c_str())) {
            if (SCPlayerLeague* part = SLeaguePartOf(p)) {
                part->DoChkPrayCnt();
                part->DoChkStatistic();
            }
            continue;
        }
        _ORV_DATETIME month, week;
        SToDataTime(m.monthStamp, month);
        SToDataTime(m.weekStamp, week);
        // Period 0 is the week and period 1 the month. A new month clears both, in the middle of a
        // week too.
        if (month.year != today.year || month.month != today.month) {
            for (auto& s : m.statistic) s[0] = s[1] = 0;
            // The week stamp moves as well, so the weekday branch does not clear the week again on
            // the same day.
            m.weekStamp = m.monthStamp = static_cast<u32>(now);
        } else if (today.weekday == 1 &&
                   (week.year != today.year || week.month != today.month || week.day != today.day)) {
            // The date comparison above lets this run once per weekday 1: afterwards the stamp
            // carries today's date.
            for (auto& s : m.statistic) s[0] = 0;
            m.weekStamp = static_cast<u32>(now);
        }
    }
}

void SCLeagueObj::DettachAllMember() {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    if (!d) return;
    // The lambda captures nothing, so the league travels as the void pointer and is only compared
    // by address.
    d->ForEachCPlayer(
        [](ICPlayer* p, void* self) -> u32 {
            SCPlayerSociety* s = SCPlayerSociety::Of(p);
            if (s && s->GetLeague().GetLeague() == self) s->GetLeague().LeagueUnRegOp();
            return 1;
        },
        this);
}

// ---- the lists from the database ----

u32 SCLeagueObj::QuerySocietyMem(u32 answer, u32 playerId, u32 mode, u32 core, u32 pageSize, u32 start, i32 key,
                                 i32 dir) {
    // The caller's list request travels through the database in the context, and OnQueryMemOp uses
    // it to answer once the rows are there.
    u8 ctx[kMemCtxLen] = {};
    LeagueCtx(ctx, kCtxMem, m_id);
    // Nonzero asks for the list to be sent to playerId; 0 only refills the cache.
    ctx[52] = static_cast<u8>(answer);
    Put32(ctx + 53, playerId);
    ctx[57] = static_cast<u8>(mode);
    ctx[58] = static_cast<u8>(core);
    // Page size and start each get one byte, so they must lie between 0 and 255.
    ctx[59] = static_cast<u8>(pageSize);
    ctx[60] = static_cast<u8>(start);
    // Stored as a signed byte: -1 becomes 0xFF and is turned back into -1 by the i8 cast in
    // OnQueryMemOp. The direction is treated the same way.
    ctx[61] = static_cast<u8>(static_cast<i8>(key));
    ctx[62] = static_cast<u8>(static_cast<i8>(dir));
    return SDBQuerySocietyMem(m_id.Text(), -1, -1, -1, -1, ctx, sizeof ctx, -1) ? 1 : 0;
}

u32 SCLeagueObj::QuerySocietyQuitMem() {
    u8 ctx[kLeagueCtxLen] = {};
    LeagueCtx(ctx, kCtxQuit, m_id);
    // Type 0 selects the quits and type 1 the course, as in the SDBAddSocietyOpInfo calls that
    // store them.
    return SDBQuerySocietyOpInfo(m_id.Text(), 0, static_cast<i32>(kListMax), ctx, sizeof ctx, -1) ? 1 : 0;
}

u32 SCLeagueObj::QuerySocietyCourse() {
    u8 ctx[kLeagueCtxLen] = {};
    LeagueCtx(ctx, kCtxCourse, m_id);
    return SDBQuerySocietyOpInfo(m_id.Text(), 1, static_cast<i32>(kListMax), ctx, sizeof ctx, -1) ? 1 : 0;
}

// Replaces the whole member cache and then does the work that waited for it, each part marked by a
// bit of m_flags. A failed query leaves the old cache in place.
void SCLeagueObj::OnQueryMemOp(IProcResult* result) {
    if (!result || result->GetRetCode() == -1) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    m_memCache.clear();
    const u32 rows = result->GetRowCount();
    for (u32 r = 0; r < rows; ++r) {
        SLeagueMemInfo m;
        CellText(result, r, 0, m.name, sizeof m.name);
        m.level = static_cast<u16>(CellU32(result, r, 1));
        m.profession = static_cast<u8>(CellInt(result, r, 2));
        m.position = static_cast<u8>(CellInt(result, r, 3));
        // The offline time in column 6 counts only when column 5 is 0; otherwise the member is
        // taken as online.
        m.offlineTime = CellInt(result, r, 5) == 0 ? CellU32(result, r, 6) : 0;
        // The database keeps no online mark: a member online on the center is online.
        if (m.offlineTime && OnlineByName(m.name)) m.offlineTime = 0;
        // Each kind takes three columns from 7 on: kind 2, period 1 is column 14.
        for (u32 k = 0; k < SLeagueMemInfo::kKinds; ++k)
            for (u32 t = 0; t < SLeagueMemInfo::kPeriods; ++t) m.statistic[k][t] = CellU32(result, r, 7 + 3 * k + t);
        m.weekStamp = CellU32(result, r, 22);
        m.monthStamp = CellU32(result, r, 23);
        m.curContribute = CellInt(result, r, 24);
        m.allContribute = CellInt(result, r, 25);
        // If two rows carry the same name, the later one stays.
        m_memCache[m.name] = m;
    }
    // Without a full context there is no one to answer, but the cache is filled all the same.
    if (ctx && len >= kMemCtxLen && ctx[52])
        QueryMem(Get32(ctx + 53), ctx[57], ctx[58], ctx[59], ctx[60], static_cast<i8>(ctx[61]), static_cast<i8>(ctx[62]));
    if (m_flags & 2) {
        NotifyDataReady();
        SetLeagueFlag(2, 0);
    }
    // Set by OnloadChkMaintain when the skill rose during the catch-up.
    if (m_flags & 1) {
        SSOTLeagueLvUp();
        SetLeagueFlag(1, 0);
    }
    // Set by OnLoadOflOp for a stored war award, whose four bytes are the rank, the level and
    // whether to give the items and the leader's award.
    if (m_flags & 4) {
        const i32 rank = static_cast<i32>(m_warAward[0]), level = static_cast<i32>(m_warAward[1]);
        if (m_warAward[2]) WarAwardItem(rank);
        if (m_warAward[3]) WarAwardLeader(level);
        WarAwardScore(level, rank);
        SetLeagueFlag(4, 0);
        // The stored operation is deleted only after the award has been handed out.
        SDBDeleteOfflineOp(-1, nullptr, m_id.Text(), static_cast<i32>(kOpWarAward), nullptr, 0, -1);
    }
}

// Rebuilds the quit list from the database, at most kListMax rows; a failed query keeps the old
// one.
void SCLeagueObj::OnQueryQuitMemOp(IProcResult* result) {
    if (!result || result->GetRetCode() == -1) return;
    m_quits.clear();
    const u32 rows = result->GetRowCount();
    for (u32 r = 0; r < rows && m_quits.size() < kListMax; ++r) {
        SLeagueQuitMemInfo q;
        q.quitTime = CellU32(result, r, 3);
        CellText(result, r, 4, q.name, sizeof q.name);
        q.level = static_cast<u16>(CellU32(result, r, 5));
        q.profession = static_cast<u8>(CellInt(result, r, 6));
        const u8* blob = nullptr;
        const u32 n = CellBlob(result, r, 8, blob);
        // The reason is a blob with its own length, so it is copied by n and cut to the field.
        CopyText(q.reason, sizeof q.reason, blob, n);
        m_quits.push_back(q);
    }
}

// Works like OnQueryQuitMemOp, but takes only the time and the text of each row. The list keeps
// the order in which the rows came.
void SCLeagueObj::OnQueryCourseOp(IProcResult* result) {
    if (!result || result->GetRetCode() == -1) return;
    m_course.clear();
    const u32 rows = result->GetRowCount();
    for (u32 r = 0; r < rows && m_course.size() < kListMax; ++r) {
        SLeagueCourseInfo c;
        c.time = CellU32(result, r, 3);
        const u8* blob = nullptr;
        const u32 n = CellBlob(result, r, 8, blob);
        CopyText(c.text, sizeof c.text, blob, n);
        m_course.push_back(c);
    }
}

// Formats one line of the league's course, stores it in the database and puts it at the front of
// the list. The kind picks both the template and the arguments it is given.
void SCLeagueObj::PushCacheCourseData(const char* name, i32 kind, const char* text, i32 level) {
    // kind indexes kCourseRow, so it must be 0 to 3.
    if (SIsCurSvrDataLimit() || kind < 0 || kind > 3) return;
    const char* tpl = SIdToString(kCourseRow[kind]);
    if (!tpl) tpl = "";
    if (!name) name = "";
    if (!text) text = "";
    // The templates are the sample's texts: each takes its arguments in the order of its kind.
    char line[512];
    // Each case passes only its own arguments, so a template must not hold more conversions than
    // its case supplies, nor in another order.
    switch (kind) {
        case 0:
            std::snprintf(line, sizeof line, tpl, name);
            break;
        case 1:
            std::snprintf(line, sizeof line, tpl, level);
            break;
        case 2:
            std::snprintf(line, sizeof line, tpl, text, level);
            break;
        default:
            std::snprintf(line, sizeof line, tpl, name, text, level);
            break;
    }
    SLeagueCourseInfo c;
    c.time = Now();
    CopyText(c.text, sizeof c.text, line);
    // Type 1 marks a course entry. The text goes out already cut to the size of c.text, so the
    // database and the cache hold the same line.
    SDBAddSocietyOpInfo(m_id.Text(), nullptr, 1, c.time, name, 0, 0, 0,
                        SBinary{c.text, static_cast<u32>(std::strlen(c.text)) + 1}, nullptr, 0, -1);
    m_course.push_front(c);
    // The newest entry is at the front, so the one dropped at the limit is at the back.
    if (m_course.size() > kListMax) m_course.pop_back();
}

// ---- offline operations and applications ----

void SCLeagueObj::OnLoadOflOp(IProcResult* result) {
    // Sorts the league's stored operations by kind into the two application lists, the war award
    // and the refunds. A blob shorter than its kind needs is skipped.
    if (!result || result->GetRetCode() <= 0) return;
    const u32 rows = result->GetRowCount();
    for (u32 r = 0; r < rows; ++r) {
        const u8* blob = nullptr;
        const u32 n = CellBlob(result, r, 3, blob);
        if (!blob || n == 0) continue;
        const i32 id = CellInt(result, r, 0);
        char role[SLUUID::kSize + 1] = {};
        CellText(result, r, 1, role, sizeof role);
        switch (static_cast<u32>(CellInt(result, r, 2))) {
            case kOpLand: {
                // 25 bytes hold the name from 4, the land at 21 and the second value at 23. A full
                // list still takes an id it already holds, as that does not make it grow.
                if (n < 25 || (m_applyLand.size() >= kListMax && !m_applyLand.count(id))) break;
                SLeagueApplyLandInfo& a = m_applyLand[id];
                a.opId = id;
                a.roleId = SLUUID(role);
                CopyText(a.name, sizeof a.name, blob + 4, kNameSize);
                a.land = static_cast<u16>(Get16(blob + 21));
                a.syncAttr1 = static_cast<u16>(Get16(blob + 23));
                break;
            }
            case kOpWarAward:
                if (n < 8) break;
                m_warAward[0] = blob[4];
                m_warAward[1] = blob[5];
                m_warAward[2] = blob[6];
                m_warAward[3] = blob[7];
                // The award waits for the members: OnQueryMemOp hands it out when it sees this
                // flag.
                SetLeagueFlag(4, 1);
                break;
            case kOpApply: {
                // The last field read is the 4-byte value at 53, which makes 57 bytes.
                if (n < 57 || (m_applyIn.size() >= kListMax && !m_applyIn.count(id))) break;
                SLeagueApplyInInfo& a = m_applyIn[id];
                a.opId = id;
                a.roleId = SLUUID(role);
                CopyText(a.name, sizeof a.name, blob + 4, kNameSize);
                a.level = static_cast<u16>(Get16(blob + 21));
                a.profession = blob[23];
                CopyText(a.reason, sizeof a.reason, blob + 24, kReasonSize);
                // Kept for the reply: RspReplyApplyIn passes both values on when it adds the
                // member.
                a.attr17 = Get32(blob + 49);
                a.attr18 = Get32(blob + 53);
                a.time = CellU32(result, r, 4);
                break;
            }
            case kOpRefund:
                // A gold refund for the league while it was not in memory: applied once, then deleted.
                if (n < 8) break;
                OnLoadRefund(id, Get32(blob + 4));
                break;
            default:
                break;
        }
    }
}

// What the coffers cannot hold stays stored, as a new operation of the rest, before the applied one goes.
void SCLeagueObj::OnLoadRefund(i32 opId, u32 amount) {
    const SLeagueBuildSet* b = SGetLeagueBuildSet();
    // Without the building table the limit is 0, nothing fits and the refund stays stored.
    const i64 lmt = b ? b->GetGoldLmt(m_unary[league_unary_coffers]) : 0;
    const i64 room = std::max<i64>(0, lmt - m_unary[league_unary_gold]);
    const i64 fit = std::min<i64>(static_cast<i64>(amount), room);
    if (fit < static_cast<i64>(amount)) {
        // Nothing fits, so the stored operation stays untouched for a later load.
        if (fit == 0) return;
        // A refund of 500 with 900 gold and a limit of 1000 gives fit 100 and rest 400. The 400
        // become a new operation, the gold rises to 1000 and the old operation goes.
        const u32 rest = amount - static_cast<u32>(fit);
        u8 rec[8] = {};
        for (u32 i = 0; i < 4; ++i) rec[4 + i] = static_cast<u8>(rest >> (8 * i));
        // If the rest cannot be stored, nothing is applied and the original operation remains
        // whole.
        if (!SDBAddSocietyOfflineOp("", m_name, static_cast<i32>(kOpRefund), 1, SBinary{rec, sizeof rec}, 0, 0, nullptr,
                                    0, -1))
            return;
    }
    // fit is at most the room left, so the refund itself cannot push the gold past the limit.
    SetUnaryAttr(league_unary_gold, m_unary[league_unary_gold] + static_cast<i32>(fit));
    SDBDeleteOfflineOp(opId, nullptr, nullptr, static_cast<i32>(kOpRefund), nullptr, 0, -1);
}

// Completes an application after the database stored it: the row supplies its id and time, and the
// context carries everything else.
void SCLeagueObj::OnAddOflOp(IProcResult* result) {
    if (!result || result->GetRetCode() != 1 || result->GetRowCount() == 0) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    // The longest layout ends with the 25-byte reason at 73, which makes 98 bytes.
    if (!ctx || len < 98) return;
    const i32 id = CellInt(result, 0, 0);
    const u32 time = CellU32(result, 0, 1);
    char role[SLUUID::kSize + 1] = {};
    std::memcpy(role, ctx + 3, SLUUID::kSize);
    const SLUUID roleId(role);
    char name[kNameSize];
    CopyText(name, sizeof name, ctx + 53, kNameSize);
    ICPlayer* applicant = OnlineByRole(roleId);
    if (ctx[2] == kOpApply) {
        // A full list takes no further application into memory, and then no message goes out
        // either.
        if (m_applyIn.size() >= kListMax) return;
        SLeagueApplyInInfo& a = m_applyIn[id];
        // Clears whatever an earlier entry under this id may have left, since not every field is
        // set below.
        a = SLeagueApplyInInfo();
        a.opId = id;
        a.roleId = roleId;
        std::memcpy(a.name, name, sizeof a.name);
        a.level = static_cast<u16>(Get16(ctx + 70));
        a.profession = ctx[72];
        CopyText(a.reason, sizeof a.reason, ctx + 73, kReasonSize);
        a.time = time;
        // The applicant's event and the message to the league are sent only if the applicant is
        // still online.
        if (applicant) {
            if (SCPlayerLeague* part = SLeaguePartOf(applicant)) part->NotifyBaseEvent(6, 0);
            SCenterChatMgr* chat = SGetCenterChatMgr();
            const char* link = chat ? chat->GetPlayerLinkStr(name) : "";
            Port().LeagueMsg(m_id, SocietyString(kMsgNewApply), link ? link : "", "");
        }
    } else if (ctx[2] == kOpLand) {
        if (m_applyLand.size() >= kListMax) return;
        SLeagueApplyLandInfo& a = m_applyLand[id];
        a = SLeagueApplyLandInfo();
        a.opId = id;
        a.roleId = roleId;
        std::memcpy(a.name, name, sizeof a.name);
        a.land = static_cast<u16>(Get16(ctx + 70));
        a.syncAttr1 = static_cast<u16>(Get16(ctx + 72));
        if (applicant) Port().SocietyMsgToRoleFlag(roleId, kSocLandApplied, 1);
        // Sent even when the applicant has gone offline, with 0 as the player id.
        BroadcastPower(14, kPowerReply, applicant ? applicant->GetPlayerId() : 0, 0);
    }
}

// An id of -1 empties the list, leaves out untouched and returns 1. Otherwise 0 means there is no
// such application, which the reply code takes as its sign to stop.
u32 SCLeagueObj::DeleteApplyInOflOp(i32 id, SLeagueApplyInInfo* out) {
    if (id == -1) {
        m_applyIn.clear();
        return 1;
    }
    auto it = m_applyIn.find(id);
    if (it == m_applyIn.end()) return 0;
    // Copied before the erase, because the caller still needs the applicant's data.
    if (out) *out = it->second;
    m_applyIn.erase(it);
    return 1;
}

// Follows the same rules as DeleteApplyInOflOp, for the land applications.
u32 SCLeagueObj::DeleteApplyLandOflOp(i32 id, SLeagueApplyLandInfo* out) {
    if (id == -1) {
        m_applyLand.clear();
        return 1;
    }
    auto it = m_applyLand.find(id);
    if (it == m_applyLand.end()) return 0;
    if (out) *out = it->second;
    m_applyLand.erase(it);
    return 1;
}

// An unknown id gives a default-constructed SLUUID.
SLUUID SCLeagueObj::GetApplyInOflOpPlyUUID(i32 id) const {
    auto it = m_applyIn.find(id);
    return it == m_applyIn.end() ? SLUUID() : it->second.roleId;
}

SLUUID SCLeagueObj::GetApplyLandOflOpPlyUUID(i32 id) const {
    auto it = m_applyLand.find(id);
    return it == m_applyLand.end() ? SLUUID() : it->second.roleId;
}

namespace {
// The replier of an application: online, with the power to reply.
ICPlayer* Replier(u32 playerId) {
    // Under the data limit no reply is accepted, so the four Rsp functions that start with Replier
    // do nothing.
    if (SIsCurSvrDataLimit()) return nullptr;
    ICPlayer* p = SLeagueOnlinePlayer(playerId);
    SCPlayerLeague* part = SLeaguePartOf(p);
    return part && part->HavePower(kPowerReply) ? p : nullptr;
}
// The refusal text of society string row (its %s the replier's name) to the applicant when online.
void RefusalText(const SLUUID& applicant, u32 row, const char* replier) {
    const SStringRes* res = SGetStringRes();
    if (!res) return;
    char text[SCPlayerChater::kMaxText + 1];
    // snprintf cuts the text to the buffer, which has room for kMaxText characters and the
    // terminator.
    std::snprintf(text, sizeof text, res->SocietyStr(static_cast<int>(row)), replier);
    SCLeagueObj::Port().SysMsgToRole(applicant, text, static_cast<i32>(row));
}
}  // namespace

i32 SCLeagueObj::ExchangeCnt() const {
    const SLeagueBuildSet* b = SGetLeagueBuildSet();
    return b ? b->GetExchangeCnt(m_unary[league_unary_shop]) : 0;
}

// Accepting or refusing uses up the application: it leaves the database and the cache before the
// answer is looked at. An accepted applicant is only requested as a member here, through the
// database.
void SCLeagueObj::RspReplyApplyIn(u32 playerId, u32 opId, i32 accept, const char* name) {
    ICPlayer* p = Replier(playerId);
    if (!p) return;
    const i32 id = static_cast<i32>(opId);
    SDBDeleteOfflineOp(id, nullptr, nullptr, static_cast<i32>(kOpApply), nullptr, 0, -1);
    SLeagueApplyInInfo a;
    // When two officers reply to the same application, the second finds no entry and stops, so the
    // member is requested only once.
    if (!DeleteApplyInOflOp(id, &a)) return;
    SendOflResult(opId, -1, kOpApply);
    SendSrhApplyInInfo(p, 9, 0, -1, 0);
    if (!accept) {
        RefusalText(a.roleId, 13, p->GetRoleName());
        return;
    }
    // The message goes to the replier, not to the applicant, and the application is already gone.
    if (m_unary[league_unary_memcnt] >= GetMemCntLmt()) {
        Port().SocietyMsgToRole(p->GetUUID(), kSocFull);
        return;
    }
    u8 ctx[kReplyCtxLen];
    ReplyCtx(ctx, kOpApply, playerId, name, a.roleId);
    // The two stored values fill the places where AddSocietyMem passes the current and the total
    // contribution.
    SDBAddSocietyMem(a.roleId.Text(), m_name, SCPlayerLeague::kMember, static_cast<i32>(a.attr17), a.attr18,
                     ExchangeCnt(), static_cast<i32>(Now()), ctx, sizeof ctx, -1);
}

// Takes the same steps as RspReplyApplyIn, but without a member limit; accepting asks the database
// to assign the land.
void SCLeagueObj::RspReplyApplyLand(u32 playerId, u32 opId, i32 accept, const char* name) {
    ICPlayer* p = Replier(playerId);
    if (!p) return;
    const i32 id = static_cast<i32>(opId);
    SDBDeleteOfflineOp(id, nullptr, nullptr, static_cast<i32>(kOpLand), nullptr, 0, -1);
    SLeagueApplyLandInfo a;
    if (!DeleteApplyLandOflOp(id, &a)) return;
    SendOflResult(opId, -1, kOpLand);
    SendSrhApplyLandInfo(p, 9, 0, -1, 0);
    if (!accept) {
        RefusalText(a.roleId, 14, p->GetRoleName());
        return;
    }
    u8 ctx[kReplyCtxLen];
    ReplyCtx(ctx, kOpLand, playerId, name, a.roleId);
    SDBAssignLand(a.roleId.Text(), m_id.Text(), a.land, ctx, sizeof ctx, -1);
}

// Drops every application to join at once: -1 stands for all in the database call and in the
// cache.
void SCLeagueObj::RspCleanAppIn(u32 playerId) {
    if (!Replier(playerId)) return;
    SDBDeleteOfflineOp(-1, nullptr, m_id.Text(), static_cast<i32>(kOpApply), nullptr, 0, -1);
    DeleteApplyInOflOp(-1, nullptr);
    // The same -1 as an unsigned id, which reports the removal of the whole list.
    SendOflResult(0xFFFFFFFFu, -1, kOpApply);
}

void SCLeagueObj::RspCleanAppLand(u32 playerId) {
    if (!Replier(playerId)) return;
    SDBDeleteOfflineOp(-1, nullptr, m_id.Text(), static_cast<i32>(kOpLand), nullptr, 0, -1);
    DeleteApplyLandOflOp(-1, nullptr);
    SendOflResult(0xFFFFFFFFu, -1, kOpLand);
}

// ---- joining and founding ----

u32 SCLeagueObj::AddSocietyMem(ICPlayer* p, u8 kind) {
    SCPlayerLeague* part = SLeaguePartOf(p);
    if (!part) return 0;
    u8 ctx[kJoinCtxLen];
    JoinCtx(ctx, kind, p->GetPlayerId(), m_id);
    // The return value speaks only for the database request; the kind in the context tells the
    // result handler whether an invitation or a response led to it.
    return SDBAddSocietyMem(p->GetUUID().Text(), m_name, SCPlayerLeague::kMember,
                            part->GetUnaryAttr(lgmem_cur_contribute),
                            static_cast<u32>(part->GetUnaryAttr(lgmem_all_contribute)), ExchangeCnt(),
                            static_cast<i32>(Now()), ctx, sizeof ctx, -1)
               ? 1
               : 0;
}

// Only a league in state 0, still being founded, takes responses.
void SCLeagueObj::RspRespond(u32 playerId) {
    if (SIsCurSvrDataLimit()) return;
    ICPlayer* p = SLeagueOnlinePlayer(playerId);
    SCPlayerLeague* part = SLeaguePartOf(p);
    if (!part || !part->CanRespondLeague() || m_unary[league_unary_state] != 0) return;
    // With a setting of 5, responses are taken while the league has fewer than 6 members.
    if (m_unary[league_unary_memcnt] >= CommonVar(LCV_league_create_respond_num) + 1) return;
    AddSocietyMem(p, kCtxRespond);
}

void SCLeagueObj::RspReplyInvite(u32 playerId) {
    if (SIsCurSvrDataLimit()) return;
    ICPlayer* p = SLeagueOnlinePlayer(playerId);
    SCPlayerLeague* part = SLeaguePartOf(p);
    if (!part) return;
    // Membership in a league in state 1 rules the player out; belonging to one that is still being
    // founded does not.
    if (const SCLeagueObj* own = part->GetLeague(); own && own->GetUnaryAttr(league_unary_state) == 1) return;
    // Here the message goes to the invited player, who is the one acting.
    if (m_unary[league_unary_memcnt] >= GetMemCntLmt()) {
        Port().SocietyMsgToRole(p->GetUUID(), kSocFull);
        return;
    }
    AddSocietyMem(p, kCtxInvite);
}

// Turns the league into a formal one once the database confirms the founding: state, delete time,
// events for the members, the first land, then the announcements.
void SCLeagueObj::OnCrtSucess(IProcResult* result) {
    if (SIsCurSvrDataLimit() || !result || result->GetRetCode() != 1) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    constexpr u32 kPlayerAt = 52, kRoleAt = 56, kNameAt = 106;
    // Checked before any field is read, since the founder's name is the last one in the context.
    if (!ctx || len < kNameAt + kNameSize) {
        std::printf("League %s: founding result with a context of %u bytes\n", m_id.Text(), len);
        return;
    }
    const u32 founderId = Get32(ctx + kPlayerAt);
    char role[SLUUID::kSize + 1] = {};
    std::memcpy(role, ctx + kRoleAt, SLUUID::kSize);
    const SLUUID founderRole(role);
    char founder[kNameSize];
    CopyText(founder, sizeof founder, ctx + kNameAt, kNameSize);

    // From here on the league counts as formal: hourly upkeep applies and responses are no longer
    // taken.
    SetUnaryAttr(league_unary_state, 1);
    SetDeleteTime(0xFFFFFFFFu);
    if (SCLeagueMgr* mgr = SGetLeagueRegistry())
        for (const auto& m : m_memCache) mgr->NotifyJoinLeagueEvent(m.first.c_str());
    u8 reply[kReplyCtxLen];
    // Built like the reply to a land application, with the founder as both replier and applicant,
    // and land 1 is assigned with it.
    ReplyCtx(reply, kOpLand, founderId, founder, founderRole);
    SDBAssignLand(founderRole.Text(), m_id.Text(), 1, reply, sizeof reply, -1);
    ICPlayer* p = SLeagueOnlinePlayer(founderId);
    // A founder who is offline by now misses only this message and the log entry; the land and the
    // course entry do not depend on it.
    if (p) Port().SocietyMsgToRoleFlag(founderRole, kSocFounded, 1);
    // Falls back to the founder's name from the context while the league has no leader name yet.
    PushCacheCourseData(m_leaderName[0] ? m_leaderName : founder, 0, nullptr, 0);
    if (p) {
        if (ILogicLoger* log = SGetLoger()) log->CommonLog(205, &m_id, &founderRole, nullptr, 0, 0, nullptr, 0, -1);
    }
    Port().LeagueMsgShown(m_id, SocietyString(kMsgFounded), 1, m_name, "");
}
