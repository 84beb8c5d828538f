/*
 * Finds up to three online players by constellation sign for a requester and sends them back in
 * one message. Each sign has a pool of candidate ids and a cursor into it. Matches use the pools
 * up, and a sign whose pool yields nobody is refilled by a walk over the player directory, then
 * drawn from once more. Clearing a pool and resetting its cursor belong together.
 */
#include "center/society/center_constell_mgr.h"

#include <cstring>

#include "center/cplayer_link/cplayer_link.h"
#include "center/society/cteam.h"
#include "core/map_template_cols.h"
#include "records/cplayer_shrdata.h"

namespace {

constexpr u8 kFamily = 13;
constexpr u32 kRecordLen = 28;

// Id 0 means no player. Presence in the directory is the whole test.
ICPlayer* Online(u32 id) {
    ICPlayerDirectory* dir = SGetCPlayerDirectory();
    return dir && id ? dir->FindCPlayer(id) : nullptr;
}
// Any value outside 0 to kSigns - 1, such as -1, marks a slot with nothing requested.
u32 Asked(i32 sign) { return sign >= 0 && sign < SCenterConstellMgr::kSigns ? 1 : 0; }

// {u8 shared int 1, 3 zero, u32 level, char[17] name, 3 zero}; all zero without an online player.
void PutCandidate(u8* at, u32 id) {
    ICPlayer* p = Online(id);
    if (!p) return;
    at[0] = static_cast<u8>(p->GetShrData().GetWorldShrIData(SPSW_PROF));
    const u32 level = static_cast<u32>(p->GetShrData().GetWorldShrIData(SPSW_LEVEL));
    std::memcpy(at + 4, &level, 4);
    std::strncpy(reinterpret_cast<char*>(at + 8), p->GetRoleName(), 16);
}

// Points into the manager's pools and the caller's id array, so it is valid only during the walk.
struct SRefill {
    u32 requester;
    i32 signs[3];
    std::set<u32>* pools;
    const u32* taken;
    u32 takenCount;
};

u32 Refill(ICPlayer* p, void* ctx) {
    SRefill& r = *static_cast<SRefill*>(ctx);
    const u32 id = p->GetPlayerId();
    if (id == r.requester || p->GetOnlineTime() < SCenterConstellMgr::kMinOnlineSeconds) return 1;
    for (u32 i = 0; i < r.takenCount; ++i)
        if (r.taken[i] == id) return 1;
    const i32 sign = p->GetShrData().GetWorldShrIData(SPSW_CONSTELL);
    if (!Asked(sign)) return 1;
    // Admits only players whose current map has type 0 in its template row.
    if (SCTeamTplRow(p->GetWorldPos().mapId).Int(SMTC_TYPE) != 0) return 1;
    for (i32 s : r.signs)
        if (s == sign) {
            r.pools[s].insert(id);
            break;
        }
    return 1;
}

}  // namespace

u32 SCenterConstellMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCenterConstellMgr", "ConstellaMgr")) return 0;
    for (i32 s = 0; s < kSigns; ++s) {
        m_pools[s].clear();
        // clear() invalidates iterators into the set, so the old cursor must not be used again.
        ResetCursor(s);
    }
    return 1;
}

void SCenterConstellMgr::Unit() {
    for (i32 s = 0; s < kSigns; ++s) {
        m_pools[s].clear();
        ResetCursor(s);
    }
}

u32 SCenterConstellMgr::ReqSM(u32 playerId, i32 a, i32 b, i32 c) {
    if (!Online(playerId)) return 0;
    DoSpeedMatch(playerId, a, b, c);
    // Means the requester was found, not that candidates were.
    return 1;
}

u32 SCenterConstellMgr::DoSpeedMatchOne(i32 sign, u32& out) {
    // Counts as settled and leaves out untouched, so an unused slot never causes a refill.
    if (!Asked(sign)) return 1;
    std::set<u32>& pool = m_pools[sign];
    if (pool.empty()) return 0;
    out = 0;
    // Starts over at the front when the cursor had reached the end while ids remain.
    if (m_cursors[sign] == pool.end()) m_cursors[sign] = pool.begin();
    while (m_cursors[sign] != pool.end()) {
        const u32 id = *m_cursors[sign];
        // Each visited id leaves the pool, matched or not. With {5, 9, 12}, the cursor on 5 and
        // player 5 gone, 5 and 9 are erased, 9 is returned and the cursor stands on 12.
        m_cursors[sign] = pool.erase(m_cursors[sign]);
        if (Online(id)) {
            out = id;
            return 1;
        }
    }
    return 0;
}

void SCenterConstellMgr::RefreshSpeedMatch(u32 requester, i32 a, i32 b, i32 c, const u32* taken, u32 takenCount) {
    SRefill r{requester, {a, b, c}, m_pools, taken, takenCount};
    // All requested pools are emptied before the walk fills them, so a sign named twice loses
    // nothing; other signs keep their remaining candidates.
    for (i32 s : r.signs)
        if (Asked(s)) {
            m_pools[s].clear();
            ResetCursor(s);
        }
    if (ICPlayerDirectory* dir = SGetCPlayerDirectory()) dir->ForEachCPlayer(Refill, &r);
}

void SCenterConstellMgr::DoSpeedMatch(u32 requester, i32 a, i32 b, i32 c) {
    const i32 signs[3] = {a, b, c};
    u32 ids[3] = {}, got[3] = {};
    u32 all = 1;
    for (i32 i = 0; i < 3; ++i) {
        got[i] = DoSpeedMatchOne(signs[i], ids[i]);
        if (Asked(signs[i]) && (!got[i] || ids[i] == 0)) all = 0;
    }
    if (!all) {
        i32 again[3];
        // Settled slots become -1 and keep their result. For signs 0, 1, -1 with 7 drawn for the
        // first and pool 1 empty, again is {-1, 1, -1} and the taken ids are {7, 0, 0}.
        for (i32 i = 0; i < 3; ++i) again[i] = got[i] ? -1 : signs[i];
        // One answer never names a player twice: those already taken stay out of the rebuilt pools.
        RefreshSpeedMatch(requester, again[0], again[1], again[2], ids, 3);
        // There is no third try: a slot still at 0 goes out as an all-zero candidate.
        for (i32 i = 0; i < 3; ++i)
            if (Asked(again[i])) DoSpeedMatchOne(again[i], ids[i]);
    }
    SendSpeedMatchResult(requester, ids[0], ids[1], ids[2]);
}

void SCenterConstellMgr::SendSpeedMatchResult(u32 requester, u32 a, u32 b, u32 c) {
    ICPlayer* p = Online(requester);
    if (!p) return;
    u8 m[kResultLen] = {kFamily, 0};
    std::memcpy(m + 2, &requester, 4);
    const u32 ids[3] = {a, b, c};
    // Candidates start at bytes 6, 34 and 62, in the order of the requested signs.
    for (u32 i = 0; i < 3; ++i) PutCandidate(m + 6 + kRecordLen * i, ids[i]);
    p->SendMsgToPlayerWorld(m, sizeof m);
}
