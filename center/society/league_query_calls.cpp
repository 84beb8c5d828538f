// The worlds' searches of a league's lists, as "CLeagueMgr:RspSrh..." calls.
#include <cstring>

#include "center/society/center_leaguemgr.h"

namespace {

u32 Get32(const u8* p) {
    // Lowest byte first, whatever the machine's own order. The casts come before the shifts
    // because a byte promotes to a signed int, which a shift by 24 could overflow.
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}
void Put32(u8* p, u32 v) {
    for (u32 b = 0; b < 4; ++b) p[b] = static_cast<u8>(v >> (8 * b));
}

}  // namespace

// Unpacks the query that RspSrhMem packed, so the offsets here and there must change together. The
// result is 0, with out untouched, when the context is too short.
u32 SCLeagueMgr::ReadPendingMemQuery(const u8* ctx, u32 len, SPendingMemQuery& out) {
    // The length is tested before the read at offset 14, which would otherwise run past a short
    // buffer. The stored size may be larger than kMemQueryLen; the extra bytes are ignored.
    if (!ctx || len < 18 + kMemQueryLen || Get32(ctx + 14) < kMemQueryLen) return 0;
    const u8* q = ctx + 18;
    out.mode = q[0];
    out.core = q[1];
    out.pageSize = static_cast<i32>(Get32(q + 2));
    out.start = static_cast<i32>(Get32(q + 6));
    // Key and direction keep their sign through the load.
    out.key = static_cast<i8>(q[10]);
    // The byte 255 comes back as -1, the same value that went in.
    out.dir = static_cast<i8>(q[11]);
    return 1;
}

// Answers at once when the league is registered; otherwise the query is packed into bytes and
// handed to RequireLeague. The other searches below take an id and simply do nothing for a league
// that is not found.
void SCLeagueMgr::RspSrhMem(u32 playerId, const char* name, u32 mode, u32 core, i32 pageSize, i32 start, i32 key,
                            i32 dir) {
    if (!name || !name[0]) return;
    if (SCLeagueObj* l = FindLeagueByName(name)) {
        l->QueryMem(playerId, mode, core, static_cast<u32>(pageSize), static_cast<u32>(start), key, dir);
        return;
    }
    // Mode and core get one byte each, so only 0 to 255 survive the packing.
    u8 q[kMemQueryLen] = {static_cast<u8>(mode), static_cast<u8>(core)};
    Put32(q + 2, static_cast<u32>(pageSize));
    Put32(q + 6, static_cast<u32>(start));
    // Through i8 first, so -1 is stored as 255 and ReadPendingMemQuery restores the sign.
    q[10] = static_cast<u8>(static_cast<i8>(key));
    q[11] = static_cast<u8>(static_cast<i8>(dir));
    // Only the name is known here, so the id is passed as a default SLUUID.
    RequireLeague(SLUUID(), name, 0, kPurposeMemQuery, playerId, q, sizeof q);
}

namespace {
// The league named by the first 50 bytes of the text; null for a null text or one not registered.
SCLeagueObj* ById(const SCLeagueMgr& mgr, const char* text) {
    if (!text) return nullptr;
    // The zeroed array and the limit of one byte less keep a final zero, which strncpy does not
    // write when the text fills the limit.
    char id[SLUUID::kSize] = {};
    std::strncpy(id, text, sizeof id - 1);
    return mgr.FindLeague(SLUUID(id));
}
}  // namespace

void SCLeagueMgr::RspSrhQuitMem(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir) {
    if (SCLeagueObj* l = ById(*this, leagueId))
        l->QueryQuitMem(playerId, static_cast<u32>(pageSize), static_cast<u32>(start), key, dir);
}

void SCLeagueMgr::RspSrhAppIn(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir) {
    if (SCLeagueObj* l = ById(*this, leagueId))
        l->QueryApplyIn(playerId, static_cast<u32>(pageSize), static_cast<u32>(start), key, dir);
}

void SCLeagueMgr::RspSrhAppLand(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir) {
    if (SCLeagueObj* l = ById(*this, leagueId))
        l->QueryApplyLand(playerId, static_cast<u32>(pageSize), static_cast<u32>(start), key, dir);
}

// Takes no page size or start: the answer is a single message with the names for that one land.
void SCLeagueMgr::RspSrhLandAppPly(u32 playerId, const char* leagueId, u32 land) {
    if (SCLeagueObj* l = ById(*this, leagueId)) l->QueryLandApplyPly(playerId, land);
}

void SCLeagueMgr::RspSrhStatistic(u32 playerId, const char* leagueId, i32 pageSize, i32 start, i32 key, i32 dir,
                                  i32 period) {
    if (SCLeagueObj* l = ById(*this, leagueId))
        l->QueryStatistic(playerId, static_cast<u32>(pageSize), static_cast<u32>(start), key, dir,
                          static_cast<u32>(period));
}

// A negative count turns into a huge one that the course page refuses, while a negative start
// lands past the end and gives a page without entries.
void SCLeagueMgr::RspSrhCourse(u32 playerId, const char* leagueId, i32 count, i32 start) {
    if (SCLeagueObj* l = ById(*this, leagueId)) l->QueryCourse(playerId, static_cast<u32>(count), static_cast<u32>(start));
}
