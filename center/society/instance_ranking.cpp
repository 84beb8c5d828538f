/*
 * Keeps two records for each map and level: a ranking of the fastest clears and the group that
 * cleared it first. Reported clears change the caches in memory. A sort turns a cache into the
 * published ranking that players are sent, and the one-second tick writes changed caches to the
 * database a few at a time. Loads are only started in Init; their answers come back through
 * ProcessDbRet, which the context bytes of each query lead to the right record. Rankings carry a
 * version, so a world that already holds the current list is not sent it again.
 */
#include "center/society/instance_ranking.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "center/login/login_calls.h"
#include "center/society/center_chatmgr.h"
#include "center/society/cplayer_society.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "core/cfg_list.h"
#include "core/map_template_cols.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/tab_config.h"
#include "core/time_task.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"

SInstanceRanking* SGetInstanceRanking() { return SGetCenterModuleAs<SInstanceRanking>(SCM_INSTRANKING); }

namespace {

constexpr u8 kDbId = 11;
constexpr u8 kOpFirstKillSave = 0, kOpTimesSave = 1, kOpFirstKillLoad = 2, kOpTimesLoad = 3;
constexpr i32 kKindFirstKill = 0, kKindTimes = 1;
constexpr u32 kSaveEvery = 5;          // ticks between two paced checks
constexpr u32 kSavesPerCheck = 2;
constexpr u32 kSaveGapMs = 1000;
constexpr u32 kShutdownWaitMs = 3000;
constexpr u32 kAnnounceFirstKill = 2533, kAnnounceBestTime = 2534;

// Where the instance choice table keeps its maps: 15 slots of 14 columns from column 5, the map id first.
constexpr i32 kChoiceSlotFirst = 5, kChoiceSlotWidth = 14, kChoiceSlots = 15;

// The bytes that travel with a query and come back with its result: module id, operation, then map
// at byte 2 and level at byte 6. The numbers sit at unaligned places, hence memcpy on both sides.
// ProcessDbRet reads the same offsets, so the two must change together.
struct SDbCtx {
    u8 b[10];
    SDbCtx(u8 op, u32 map, u32 level) {
        b[0] = kDbId;
        b[1] = op;
        std::memcpy(b + 2, &map, 4);
        std::memcpy(b + 6, &level, 4);
    }
};

// The target must hold 17 bytes. strncpy fills the rest with zeros, so records copied whole into
// messages carry no leftover bytes after a short name.
void CopyName(char* dst, const char* src) {
    std::strncpy(dst, src ? src : "", 16);
    dst[16] = 0;
}

// A role name as a record keeps it: at most 16 bytes.
std::string_view RecName(const char* name) {
    if (!name) return {};
    return std::string_view(name, strnlen(name, 16));
}

SCPlayerSociety* SocietyOf(ICPlayer* p) { return SCPlayerSociety::Of(p); }

// GetTeam() here is the player's link to a team, which exists without a team too; the team itself
// is one GetTeam() further and may be null.
u32 IsCaptain(ICPlayer* p) {
    SCPlayerSociety* s = SocietyOf(p);
    return s && s->GetTeam().IsCaptain() ? 1 : 0;
}

// A player in no team or leading its own is the one whose clear is announced.
u32 SpeaksForItsRun(ICPlayer* p) {
    // If five team mates each report the same clear, only the captain's report gets past this, so
    // the run is announced once.
    SCPlayerSociety* s = SocietyOf(p);
    if (!s || !s->GetTeam().GetTeam()) return 1;
    return s->GetTeam().IsCaptain() ? 1 : 0;
}

// Rank and offset stay 0 until ArrangeCache gives the record its place.
SRankingRecDescCom MakeRec(ICPlayer* p, u32 time) {
    SRankingRecDescCom r{};
    CopyName(r.name, p->GetRoleName());
    SCPlayerSociety* s = SocietyOf(p);
    CopyName(r.league, s ? s->GetLeague().GetLeagueName() : "");
    r.prof = static_cast<u16>(p->GetShrData().GetWorldShrIData(SPSW_PROF));
    r.value = time;
    r.captain = static_cast<u8>(IsCaptain(p));
    return r;
}

ICPlayer* Online(u32 playerId) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    return d ? d->FindCPlayer(playerId) : nullptr;
}

template <class... A>
void CallPlayerWorld(ICPlayer* p, const char* name, A... args) {
    // Calls are packed into 512 bytes; when the builder returns 0 nothing is sent and the caller
    // is not told.
    u8 buf[512];
    const u32 n = SBuildWorldCall(buf, sizeof buf, name, args...);
    if (n) p->SendMsgToPlayerWorld(buf, n);
}

// Row id - 1 of the map template when the row holds that map.
u32 MapTemplateRow(u32 map, STabConfigHelper*& t) {
    // Ids are taken to start at 1 in row order, so map 12 is looked for in row 11, and the id
    // column must confirm it. The caller may read t only after a result of 1: on 0 it can be null
    // or lack that row.
    t = SGetCoreCfgChecked<STabConfigHelper>(SWCP_MapTemplate, SCCP_MapTemplate);
    if (!t || map == 0 || map > static_cast<u32>(t->GetRowNum())) return 0;
    return t->GetInt(static_cast<i32>(map) - 1, SMTC_ID) == map ? 1 : 0;
}

}  // namespace

// Gives 0 when the script global or the timer can't be registered, and then no load is started. A
// load that finds nothing to do does not make it fail.
u32 SInstanceRanking::Init() {
    m_lastSave = SGetMilliSecondes();
    m_pendingFirstKill = m_pendingTimes = 0;
    m_shutdownStart = 0;
    m_saveCursor = m_caches.end();
    m_lastStamp = static_cast<u32>(SGetTime());
    m_tick = 0;
    if (!SPublishScriptGlobal(this, "SInstanceRanking", "InstRank")) return 0;
    if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SInstanceRanking*>(self)->TimeTrigger1FPS(); }, this))
        return 0;
    LoadInstRankInfo();
    return 1;
}

void SInstanceRanking::Unit() {
    m_caches.clear();
    // Clearing the map invalidates the save cursor, so it is set back to the end at once;
    // SaveInstRkLs starts again from the front when it finds it there.
    m_saveCursor = m_caches.end();
}

// Must run before ShutdownLoop, which measures its waiting time from here.
void SInstanceRanking::NotifyShutdown() { m_shutdownStart = SGetMilliSecondes(); }

// Meant to be called until it gives 1. The first call sends out every changed cache; later calls
// find them no longer dirty and wait for the answers to bring both counters to 0. After 3000 ms it
// gives 1 whatever is still open, so a silent database can't hold up the shutdown.
u32 SInstanceRanking::ShutdownLoop() {
    if (SGetMilliSecondes() - m_shutdownStart > kShutdownWaitMs) return 1;
    const u32 walked = SaveInstRkLs(1);
    return walked && m_pendingFirstKill == 0 && m_pendingTimes == 0 ? 1 : 0;
}

void SInstanceRanking::LoadInstRankInfo() {
    if (SIsCurSvrDataLimit()) return;
    auto* choice = SGetCoreCfgChecked<STabConfigHelper>(SWCP_InstanceChoice, SCCP_InstanceChoice);
    if (!choice) return;
    std::vector<u32> maps;
    for (i32 row = 0; row < choice->GetRowNum(); ++row)
        for (i32 s = 0; s < kChoiceSlots; ++s) {
            // The map ids of a row stand in columns 5, 19, 33 and so on up to 201. Slots are
            // filled from the front, so the first id that is not positive ends the row.
            const i32 map = static_cast<i32>(choice->GetInt(row, kChoiceSlotFirst + kChoiceSlotWidth * s));
            if (map <= 0) break;
            maps.push_back(static_cast<u32>(map));
        }
    // Several rows or slots may name the same map; sorting and dropping repeats keeps each map and
    // level from being queried twice.
    std::sort(maps.begin(), maps.end());
    maps.erase(std::unique(maps.begin(), maps.end()), maps.end());
    for (u32 map : maps)
        for (u32 lv = 0; lv < kLoadLevels; ++lv) {
            SDbCtx times(kOpTimesLoad, map, lv), first(kOpFirstKillLoad, map, lv);
            SDBGetInsRank(static_cast<i32>(map), static_cast<i32>(lv), kKindTimes, times.b, sizeof times.b, -1);
            SDBGetInsRank(static_cast<i32>(map), static_cast<i32>(lv), kKindFirstKill, first.b, sizeof first.b, -1);
        }
}

void SInstanceRanking::ProcessDbRet(IProcResult* r) {
    u32 n = 0;
    const u8* ctx = r ? r->GetParam(n) : nullptr;
    // Two bytes are enough to tell the operation. Results without context, such as that of the
    // clear in DoSaveInstRkLs, end here and touch no counter.
    if (!ctx || n < 2) return;
    switch (ctx[1]) {
        case kOpFirstKillSave:
            // Counted down whether the save worked or not, since the counter stands for answers
            // awaited, not for rows stored. The test keeps the unsigned counter from wrapping
            // below 0.
            if (m_pendingFirstKill) --m_pendingFirstKill;
            return;
        case kOpTimesSave:
            if (m_pendingTimes) --m_pendingTimes;
            return;
        default:
            break;
    }
    // Only loads get this far, and they need the full ten bytes. A failed or empty load creates no
    // entry, so the first clear reported for that key opens the record. OnTimesLoaded relies on at
    // least one row being there.
    if (n < 10 || r->GetRetCode() == 0 || r->GetRowCount() == 0) return;
    u32 map = 0, level = 0;
    std::memcpy(&map, ctx + 2, 4);
    std::memcpy(&level, ctx + 6, 4);
    if (ctx[1] == kOpTimesLoad) OnTimesLoaded(Key(map, level), r);
    if (ctx[1] == kOpFirstKillLoad) OnFirstKillLoaded(Key(map, level), r);
}

void SInstanceRanking::OnTimesLoaded(u32 key, IProcResult* r) {
    SRkLsInstInfo& cache = m_caches[key];
    cache = SRkLsInstInfo{};
    SRkLsInstSortInfo& ranking = cache.ranking;
    u16 rank = 0;
    u64 prev = 0;
    for (u32 row = 0; row < r->GetRowCount(); ++row) {
        SRankingRecDescCom e{};
        r->GetData(row, 4, e.name, sizeof e.name);
        r->GetData(row, 5, e.league, sizeof e.league);
        unsigned long long time = 0;
        r->GetData(row, 6, time);
        e.value = time;
        unsigned int prof = 0;
        r->GetData(row, 7, prof);
        e.prof = static_cast<u16>(prof);
        int offset = 0;
        r->GetData(row, 8, offset);
        e.offset = static_cast<i16>(offset);
        unsigned int captain = 0;
        r->GetData(row, 10, captain);
        e.captain = captain ? 1 : 0;
        // Equal times share a rank and the next time takes the following number: 100, 100, 120
        // give ranks 1, 1, 2. This counts on the rows arriving in time order. The test for row 0
        // makes the first rank 1 even if its time equals the starting value of prev.
        if (row == 0 || e.value != prev) ++rank;
        e.rank = rank;
        prev = e.value;
        // Rows past the ranking's thirty are no part of it; the cache keeps room for new clears.
        if (!ranking.list.push_back(e)) break;
        const std::string_view name = RecName(e.name);
        // The records are kept in name order for the binary search, so a new one goes in where
        // LowerBound puts it; a name that comes twice keeps its later row.
        if (SRankingRecDescCom* had = cache.recs.Find(name)) *had = e;
        else cache.recs.InsertAt(cache.recs.LowerBound(name), e);
    }
    cache.sorted = 1;
    cache.published = 1;
    // The loaded leader's time is the one to beat, so a slower clear after a restart is no best time.
    cache.best = static_cast<u32>(ranking.list.front().value);
    // Marked sorted and published above, the loaded ranking can be sent as it is, without a first
    // sort.
    ranking.version = 1;
}

void SInstanceRanking::OnFirstKillLoaded(u32 key, IProcResult* r) {
    SInstanceRkLsData fk{};
    for (u32 row = 0; row < r->GetRowCount() && row < kFirstKillMax; ++row) {
        r->GetData(row, 4, fk.entries[row].name, sizeof fk.entries[row].name);
        unsigned int stamp = 0, captain = 0;
        r->GetData(row, 6, stamp);
        r->GetData(row, 10, captain);
        // Every row sets the stamp of the whole group, so the last row read decides it.
        fk.stamp = stamp;
        fk.entries[row].captain = captain;
        fk.count = static_cast<i32>(row + 1);
    }
    m_firstKills[key] = fk;
}

u32 SInstanceRanking::ReqUpdate(u32 playerId, u32 map, i32 level, u32 time, u32 stamp, const char* boss) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    // Both records are tried independently, and their results are not passed on: 1 only means that
    // the player was online.
    DoUpdateFirstKill(p, map, level, stamp, boss);
    DoUpdateInstTime(p, map, level, time, stamp, boss);
    return 1;
}

u32 SInstanceRanking::DoUpdateFirstKill(ICPlayer* p, u32 map, i32 level, u32 stamp, const char* boss) {
    const u32 key = Key(map, static_cast<u32>(level));
    auto it = m_firstKills.find(key);
    if (it == m_firstKills.end()) {
        it = m_firstKills.emplace(key, SInstanceRkLsData{}).first;
        // The first report fixes the stamp of the run. Later reports join the group only with that
        // same stamp and while there is room; a different run gets 0 and changes nothing.
        it->second.stamp = stamp;
    } else if (it->second.stamp != stamp || it->second.count >= static_cast<i32>(kFirstKillMax)) {
        return 0;
    }
    SInstanceRkLsData& fk = it->second;
    const u32 at = static_cast<u32>(fk.count);
    CopyName(fk.entries[at].name, p->GetRoleName());
    fk.entries[at].captain = IsCaptain(p);
    ++fk.count;
    SDbCtx ctx(kOpFirstKillSave, map, static_cast<u32>(level));
    // Places are stored from 1, so entry 0 is saved as place 1. The counter goes up only if the
    // query was accepted, because only then can an answer take it down again.
    if (SDBSetInsRank(static_cast<i32>(map), level, kKindFirstKill, static_cast<i32>(at + 1), fk.entries[at].name, "",
                      static_cast<long long>(stamp), static_cast<u8>(p->GetShrData().GetWorldShrIData(SPSW_PROF)), 0,
                      0, static_cast<char>(fk.entries[at].captain), 0, ctx.b, sizeof ctx.b, -1))
        ++m_pendingFirstKill;
    CallPlayerWorld(p, "WRankMgr:OnNtfyFK", p->GetPlayerId(), stamp);
    STabConfigHelper* t = nullptr;
    if (SpeaksForItsRun(p) && MapTemplateRow(map, t)) Announce(p, kAnnounceFirstKill, map, level, boss);
    return 1;
}

u32 SInstanceRanking::DoUpdateInstTime(ICPlayer* p, u32 map, i32 level, u32 time, u32 stamp, const char* boss) {
    const u32 key = Key(map, static_cast<u32>(level));
    auto it = m_caches.find(key);
    if (it == m_caches.end()) it = m_caches.emplace(key, SRkLsInstInfo{}).first;
    SRkLsInstInfo& cache = it->second;
    const std::string_view name = RecName(p->GetRoleName());
    // Players are told apart by role name, cut to 16 bytes as in the records. The position serves
    // both as the place of an existing record and as the spot for a new one.
    const u32 at = cache.recs.LowerBound(name);
    if (at == cache.recs.size() || RecName(cache.recs[at].name) != name) {
        // Never full here: a cache past kCacheMax is cut to the ranking at once.
        if (!cache.recs.InsertAt(at, MakeRec(p, time))) return 0;
    } else if (cache.recs[at].value > time) {
        cache.recs.Rec(at).value = time;
    } else {
        // A player has one record, his fastest. An equal or slower time changes nothing and leaves
        // the cache neither dirty nor unsorted.
        return 1;
    }
    cache.dirty = 1;
    cache.sorted = 0;
    // The sort may drop records and move others, so the position found above must not be used
    // after it. The reference to the cache itself stays good.
    if (cache.recs.size() > kCacheMax) SortInstRkLs(key);
    // The second half lets team mates of one run share a new best. If a run with stamp 7 takes
    // 300, the first report sets best to 300 and the stamp to 7; the next member ties with the
    // same stamp and is told as well. A later run that also takes 300 has another stamp and is
    // passed over.
    if (time < cache.best || (time == cache.best && stamp == m_lastStamp)) {
        if (SpeaksForItsRun(p)) Announce(p, kAnnounceBestTime, map, level, boss);
        cache.best = time;
        m_lastStamp = stamp;
        CallPlayerWorld(p, "WRankMgr:OnNtfyIT", p->GetPlayerId(), time);
    }
    return 1;
}

void SInstanceRanking::Announce(ICPlayer* p, u32 stringId, u32 map, i32 level, const char* boss) {
    SCenterChatMgr* chat = SGetCenterChatMgr();
    if (!chat) return;
    STabConfigHelper* t = nullptr;
    // A map missing from the template is still announced, with an empty name and category 0.
    const u32 hasRow = MapTemplateRow(map, t);
    const char* mapName = hasRow ? t->GetStr(static_cast<i32>(map) - 1, SMTC_NAME) : "";
    const i32 cate = hasRow ? static_cast<i32>(t->GetInt(static_cast<i32>(map) - 1, SMTC_CATE)) : 0;
    const SStringRes* res = SGetStringRes();
    const char* lvName = res ? res->GetInstLvName(level) : "";
    if (!boss) boss = "";
    // The link text lives in the chat module's buffer: copy it before the next call can overwrite it.
    std::string link = chat->GetPlayerLinkStr(p->GetRoleName());
    chat->GlobalMsg(stringId, 2000, 0, link.c_str(), mapName, lvName, boss, 1, 1, 0, 4, 0);
    // Maps of category 6 or 7 get a second message, with the bare role name instead of the link.
    if (cate == 6 || cate == 7) chat->GlobalMsg(stringId, 2000, 0, p->GetRoleName(), mapName, lvName, boss, 1, 1, 0, 3, 0);
}

void SInstanceRanking::SortInstRkLs(u32 key) {
    auto it = m_caches.find(key);
    // Costs nothing when no record changed since the last sort, so callers need not check first.
    if (it == m_caches.end() || it->second.sorted) return;
    SRkLsInstInfo& cache = it->second;
    // The records stay in name order where they are; their places are sorted by time, the place breaking
    // ties, which is the stable order.
    struct SPlace {
        u64 value;
        u32 at;
        bool operator<(const SPlace& o) const { return value != o.value ? value < o.value : at < o.at; }
    };
    // One place more than kCacheMax, because a new record is put in before the cache is cut.
    SPlace places[kCacheMax + 1];
    const u32 n = static_cast<u32>(cache.recs.size());
    for (u32 i = 0; i < n; ++i) places[i] = {cache.recs[i].value, i};
    std::sort(places, places + n);
    u8 order[kCacheMax + 1];
    // Places are passed on as bytes, so kCacheMax must stay below 256.
    for (u32 i = 0; i < n; ++i) order[i] = static_cast<u8>(places[i].at);
    if (cache.published) {
        // A new version is what makes worlds holding the older list fetch this one. The first sort
        // of a cache starts at 1.
        ++cache.ranking.version;
    } else {
        cache.published = 1;
        cache.ranking.version = 1;
    }
    ArrangeCache(cache, order);
    cache.sorted = 1;
}

// Takes the places of the records in order of time, rebuilds the published list from the first
// kRankListMax and cuts the cache to those same records. Here d counts the different times so far
// and t is the last one seen: 300, 300, 310 give ranks 1, 1, 2.
void SInstanceRanking::ArrangeCache(SRkLsInstInfo& cache, const u8* order) {
    SRecRun<kRankListMax>& list = cache.ranking.list;
    list.clear();
    u8 keep[kCacheMax + 1] = {};
    const u32 n = static_cast<u32>(cache.recs.size());
    u32 p = 1;
    u16 d = 0;
    u64 t = 0;
    for (u32 i = 0; i < n; ++i) {
        // Records past the limit stay unmarked and are forgotten below. Such a player's next clear
        // is taken as a new record, even if it is slower than the lost one.
        if (p++ > kRankListMax) continue;
        keep[order[i]] = 1;
        SRankingRecDescCom& r = cache.recs.Rec(order[i]);
        u32 rank = p - 1;
        if (r.value != t) {
            ++d;
            rank = d;
        } else if (d > 0) {
            rank = d;
        }
        const i16 offset = rank != 0 ? static_cast<i16>(rank - d) : 0;
        r.rank = static_cast<u16>(rank);
        r.offset = offset;
        t = r.value;
        SRankingRecDescCom published = r;
        published.rank = d;
        list.push_back(published);
    }
    // Must come last: order holds places in the uncut array, which this call shifts.
    cache.recs.KeepMarked(keep);
}

void SInstanceRanking::TimeTrigger1FPS() {
    // Runs on the first tick and then on every fifth, about once in five seconds.
    if (m_tick % kSaveEvery == 0) SaveInstRkLs(0);
    ++m_tick;
}

u32 SInstanceRanking::CanBeSaveNext() const {
    // The next paced save waits for the answers to the last one, but no longer than a second, so a
    // lost answer can't stop saving for good.
    return m_pendingTimes == 0 || SGetMilliSecondes() - m_lastSave > kSaveGapMs ? 1 : 0;
}

// Looks at each cache at most once per call. A paced call goes on where the last one stopped and
// ends after two saves; with all set it starts at the front, ignores the pacing and saves every
// changed cache. Gives 1 when the cursor has reached the end, and also where data writes are
// limited, so that a shutdown there isn't held up.
u32 SInstanceRanking::SaveInstRkLs(u32 all) {
    if (SIsCurSvrDataLimit()) return 1;
    if (all) m_saveCursor = m_caches.begin();
    u32 saves = 0;
    const size_t steps = m_caches.size();
    for (size_t i = 0; i < steps; ++i) {
        if (m_saveCursor == m_caches.end()) m_saveCursor = m_caches.begin();
        SRkLsInstInfo& cache = m_saveCursor->second;
        if (cache.dirty) {
            // The cursor is not moved here, so the cache that had to wait is the first one looked
            // at by the next check.
            if (!all && !CanBeSaveNext()) continue;
            m_lastSave = SGetMilliSecondes();
            // The save writes the published ranking, so the newest clears have to be sorted into
            // it first.
            SortInstRkLs(m_saveCursor->first);
            // A save with a call left out would leave the stored list half erased: save it whole later.
            cache.dirty = DoSaveInstRkLs(m_saveCursor->first) ? 0 : 1;
            ++saves;
        }
        ++m_saveCursor;
        if (!all && saves >= kSavesPerCheck) break;
    }
    return m_saveCursor == m_caches.end() ? 1 : 0;
}

u32 SInstanceRanking::DoSaveInstRkLs(u32 key) {
    // The key holds the map in its upper 16 bits and the level in the lower: 786435 is map 12,
    // level 3.
    const i32 map = static_cast<i32>(key >> 16), level = static_cast<i32>(key & 0xFFFFu);
    SDbCtx ctx(kOpTimesSave, static_cast<u32>(map), static_cast<u32>(level));
    // The stored list is erased and written anew, as places shift with every new time. Each row
    // sent is awaited on its own, so thirty rows raise the counter by thirty.
    if (!SDBClearInsRank(map, level, kKindTimes, nullptr, 0, -1)) return 0;
    const SRkLsInstSortInfo* pub = Published(key);
    if (!pub) return 1;
    i32 pos = 1;
    for (const SRankingRecDescCom& e : pub->list) {
        if (!SDBSetInsRank(map, level, kKindTimes, pos++, e.name, e.league, static_cast<long long>(e.value),
                           static_cast<u8>(e.prof), e.offset, 0, static_cast<char>(e.captain), 0, ctx.b, sizeof ctx.b,
                           -1))
            return 0;
        ++m_pendingTimes;
    }
    return 1;
}

// Answers with a short confirmation when the world's copy is current, else with the whole list.
// The player's own place follows a list in any case, and a confirmation only if asked for. A
// ranking already published goes out as it stands: newer clears appear in it after the next sort,
// which a save or an overfull cache brings about.
u32 SInstanceRanking::ReqRkLs(u32 playerId, u32 listId, u32 key, i32 version, u32 holdsCopy, u32 selfWanted,
                              i32 context) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    u32 sortedNow = 0;
    const SRkLsInstSortInfo* pub = Published(key);
    if (m_caches.count(key) && !pub) {
        SortInstRkLs(key);
        // A ranking published just now starts at version 1, which an old copy could carry by
        // chance, so the list is sent whatever the versions say.
        sortedNow = 1;
        pub = Published(key);
    }
    // With no ranking at all there is nothing newer to send, so a held copy counts as current.
    const u32 current = !pub || pub->version == static_cast<u16>(version) ? 1 : 0;
    if (!sortedNow && holdsCopy && current) {
        CallPlayerWorld(p, "WRankMgr:ResRkLs", playerId, key, context);
        if (!selfWanted) return 1;
    }
    if (sortedNow || !holdsCopy || !current) SendRankList(p, listId, key, context);
    SendSelfRank(p, listId, key);
    return 1;
}

void SInstanceRanking::SendRankList(ICPlayer* p, u32 listId, u32 key, i32 context) {
    u8 m[kRankListHead + sizeof(SRankingRecDescCom) * kRankListMax] = {};
    const SRkLsInstSortInfo* pub = Published(key);
    const u32 id = p->GetPlayerId();
    // Without a ranking only the head goes out, with version 0 and no entries. Of a shorter list
    // only the used entries are sent.
    const u16 version = pub ? pub->version : 0;
    const u16 list = static_cast<u16>(listId);
    const size_t have = pub ? pub->list.size() : 0;
    const u8 n = static_cast<u8>(std::min<size_t>(have, kRankListMax));
    m[0] = kRankFamily;
    m[1] = kRankMsgList;
    std::memcpy(m + 2, &id, 4);
    std::memcpy(m + 6, &version, 2);
    std::memcpy(m + 8, &list, 2);
    m[10] = n;
    std::memcpy(m + 11, &key, 4);
    std::memcpy(m + 15, &context, 4);
    if (n) std::memcpy(m + kRankListHead, pub->list.data(), sizeof(SRankingRecDescCom) * n);
    p->SendMsgToPlayerWorld(m, kRankListHead + sizeof(SRankingRecDescCom) * n);
}

void SInstanceRanking::SendSelfRank(ICPlayer* p, u32 listId, u32 key) {
    u8 m[kRankSelfSize] = {};
    const u32 id = p->GetPlayerId();
    const u16 list = static_cast<u16>(listId);
    i32 pos = 0;
    if (const SRkLsInstSortInfo* pub = Published(key))
        for (size_t i = 0; i < pub->list.size(); ++i)
            if (std::strncmp(pub->list[i].name, p->GetRoleName(), sizeof pub->list[i].name) == 0) {
                pos = static_cast<i32>(i + 1);
                // Copies only the front part of the record, so SRankRecInfo must match the start
                // of SRankingRecDescCom. A player outside the ranking gets place 0 and an empty
                // record.
                std::memcpy(m + 16, &pub->list[i], sizeof(SRankRecInfo));
                break;
            }
    m[0] = kRankFamily;
    m[1] = kRankMsgSelf;
    std::memcpy(m + 2, &id, 4);
    std::memcpy(m + 6, &list, 2);
    std::memcpy(m + 8, &key, 4);
    std::memcpy(m + 12, &pos, 4);
    p->SendMsgToPlayerWorld(m, sizeof m);
}

namespace {

// The head of kinds 1 and 2 and room for five holders.
struct SHolderMsg {
    u8 b[kRankHolderHead + kRankHolderEntry * kRankHolderMax] = {};
    u32 n = 0;
    SHolderMsg(u8 kind, u32 player, u32 key) {
        b[0] = kRankFamily;
        b[1] = kind;
        std::memcpy(b + 2, &player, 4);
        std::memcpy(b + 6, &key, 4);
    }
    // Doesn't check for room: callers must stop at kRankHolderMax. The buffer starts zeroed, so
    // the bytes between the 16 of the name and the captain mark at 20 end the text.
    void Add(const char* name, u32 captain) {
        u8* e = b + kRankHolderHead + kRankHolderEntry * n++;
        std::strncpy(reinterpret_cast<char*>(e), name, 16);
        std::memcpy(e + 20, &captain, 4);
    }
    // Count and value are written last, because they are known only after the holders were added.
    void Send(ICPlayer* p, u32 value) {
        std::memcpy(b + 10, &n, 4);
        std::memcpy(b + 14, &value, 4);
        p->SendMsgToPlayerWorld(b, kRankHolderHead + kRankHolderEntry * n);
    }
};

}  // namespace

u32 SInstanceRanking::ReqInstT(u32 playerId, u32 map, i32 level) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    const u32 key = Key(map, static_cast<u32>(level));
    auto c = m_caches.find(key);
    if (c == m_caches.end()) return 0;
    // Only a cache never published is sorted here, so that its first clears have an answer to
    // show.
    if (!c->second.published) SortInstRkLs(key);
    SHolderMsg m(kRankMsgBestTime, playerId, key);
    u64 first = 0;
    if (const SRkLsInstSortInfo* pub = Published(key)) {
        const auto& list = pub->list;
        for (size_t i = 0; i < list.size() && i < kRankHolderMax; ++i) {
            if (!c->second.recs.count(list[i].name)) continue;
            // The list runs from the fastest time up, so the holders of the best stand together in
            // front: 300, 300, 310 gives two holders and the value 300.
            if (m.n == 0) first = list[i].value;
            else if (list[i].value != first) break;
            m.Add(list[i].name, list[i].captain);
        }
    }
    m.Send(p, static_cast<u32>(first));
    return 1;
}

u32 SInstanceRanking::ReqFirstK(u32 playerId, u32 map, i32 level) {
    ICPlayer* p = Online(playerId);
    if (!p) return 0;
    const u32 key = Key(map, static_cast<u32>(level));
    auto fk = m_firstKills.find(key);
    if (fk == m_firstKills.end()) return 0;
    SHolderMsg m(kRankMsgFirstKill, playerId, key);
    for (i32 i = 0; i < fk->second.count && i < static_cast<i32>(kFirstKillMax); ++i)
        m.Add(fk->second.entries[i].name, fk->second.entries[i].captain);
    m.Send(p, fk->second.stamp);
    return 1;
}

void SInstanceRanking::GMClearAllInstRank() {
    if (SIsCurSvrDataLimit()) return;
    SDBClearAllInsRank(nullptr, 0, -1);
    // The worlds are told before the caches are cleared, since the keys come from there.
    // Unpublished caches have no ranking to withdraw.
    for (const auto& [key, cache] : m_caches)
        if (cache.published) SCallWorldByName(SWORLD_ID_ALL, "WRankMgr:ClearInsRank", key);
    m_caches.clear();
    m_saveCursor = m_caches.end();
    SCallWorldByName(SWORLD_ID_ALL, "WRankMgr:ClearAllInst");
    m_firstKills.clear();
}

const SInstanceRanking::SRkLsInstInfo* SInstanceRanking::GetCache(u32 key) const {
    auto it = m_caches.find(key);
    return it == m_caches.end() ? nullptr : &it->second;
}

// Null until a first sort or a load has published a ranking, even if the cache already holds
// records. The pointer must not be kept past Unit or GMClearAllInstRank, which destroy the caches.
const SInstanceRanking::SRkLsInstSortInfo* SInstanceRanking::GetRanking(u32 key) const {
    auto it = m_caches.find(key);
    return it == m_caches.end() || !it->second.published ? nullptr : &it->second.ranking;
}

SInstanceRanking::SRkLsInstSortInfo* SInstanceRanking::Published(u32 key) {
    auto it = m_caches.find(key);
    return it == m_caches.end() || !it->second.published ? nullptr : &it->second.ranking;
}

// ---- a cache's records ----

u32 SInstanceRanking::SCacheRecs::LowerBound(std::string_view name) const {
    u32 lo = 0, hi = m_n;
    while (lo < hi) {
        const u32 mid = (lo + hi) / 2;
        if (RecName(m_recs[mid].name) < name) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

const SRankingRecDescCom* SInstanceRanking::SCacheRecs::Find(std::string_view name) const {
    // Records hold at most 16 bytes of a name, so a longer one is cut the same way or it would
    // never match.
    name = name.substr(0, std::min<size_t>(name.size(), 16));
    const u32 at = LowerBound(name);
    return at < m_n && RecName(m_recs[at].name) == name ? &m_recs[at] : nullptr;
}

SRankingRecDescCom* SInstanceRanking::SCacheRecs::Find(std::string_view name) {
    return const_cast<SRankingRecDescCom*>(static_cast<const SCacheRecs*>(this)->Find(name));
}

const SRankingRecDescCom& SInstanceRanking::SCacheRecs::at(std::string_view name) const {
    // An unknown name yields a shared empty record, so the result can be read without a test; use
    // Find to tell the two apart.
    static const SRankingRecDescCom kNone{};
    const SRankingRecDescCom* r = Find(name);
    return r ? *r : kNone;
}

SRankingRecDescCom* SInstanceRanking::SCacheRecs::InsertAt(u32 at, const SRankingRecDescCom& r) {
    // Takes one record beyond kCacheMax, the room DoUpdateInstTime needs before it cuts. The place
    // must come from LowerBound, as the order of names is not checked here.
    if (m_n >= kCacheMax + 1 || at > m_n) return nullptr;
    std::memmove(m_recs + at + 1, m_recs + at, sizeof(SRankingRecDescCom) * (m_n - at));
    m_recs[at] = r;
    ++m_n;
    return &m_recs[at];
}

// Moves the kept records forward over the dropped ones: marks 1, 0, 1 leave records 0 and 2 in
// places 0 and 1. Their name order is unchanged, so the binary search goes on working without a
// new sort.
void SInstanceRanking::SCacheRecs::KeepMarked(const u8* keep) {
    u32 w = 0;
    for (u32 i = 0; i < m_n; ++i)
        if (keep[i]) {
            if (w != i) m_recs[w] = m_recs[i];
            ++w;
        }
    m_n = w;
}

const SInstanceRanking::SInstanceRkLsData* SInstanceRanking::GetFirstKill(u32 key) const {
    auto it = m_firstKills.find(key);
    return it == m_firstKills.end() ? nullptr : &it->second;
}
