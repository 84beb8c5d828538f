// The league registry: its pools, its map by league id, the 11/0 and 11/1 announcements, withdrawal and
// deletion, and the routing of the database results that come back to module 10.
#include "center/society/center_leaguemgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "center/cplayer_link/social_billing.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_gm_cmd.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_procedure.h"
#include "logging/logic_procedure.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "records/league_shrdir.h"
#include "script/script_quote.h"
#include "script/scriptenv.h"

namespace {

// Keeps the center's live leagues in a fixed pool of slots, with a map by league id on top, and
// ties database, worlds and scripts to them. A slot is taken with a new generation number, filled
// by asynchronous loads whose results return through ProcessDbRet, and published to the worlds.
// The one-second timer ticks the leagues, walks expired ones through announcement, waiting and
// release, and paces deletions through m_deleted. Map entries point into the pool, so a league
// must leave the map when its slot is freed.
constexpr u8 kLeagueDbId = 10, kSubDueDeleted = 30;
// playercfg.ini, section PlayerCommonVar: the status a player gets on joining a league.
constexpr i32 kPcvLeagueJoin = 270;

// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
// Get32 reads the same layout back.
void Put32(u8* p, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
u32 Get32(const u8* p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}
// The id field in a context need not end in a zero; the extra zeroed byte of text terminates it.
SLUUID IdAt(const u8* p) {
    char text[SLUUID::kSize + 1] = {};
    std::memcpy(text, p, SLUUID::kSize);
    return SLUUID(text);
}
// Reads row 0, so callers check the row count first. A cell that GetData leaves unset counts as 0.
u32 CellU32(IProcResult* r, u32 col) {
    unsigned int v = 0;
    return r->GetData(0, col, v);
}

SCLeagueMgr* g_registry = nullptr;

// The map manager's view of the leagues that own instances.
SInstanceTicketSet* LeagueTickets(const SLUUID& id) {
    SCLeagueMgr* mgr = SGetLeagueRegistry();
    SCLeagueObj* l = mgr ? mgr->FindLeague(id) : nullptr;
    return l ? &l->GetTickets() : nullptr;
}
// A member's way into his league's instances: only a formal league lends its tickets.
SInstanceTicketSet* MemberLeagueTickets(SCPlayer* p) {
    const SCenterMapPlayerHooks& h = SGetCenterMapPlayerHooks();
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    // Each link from map player to league may be absent: the playerId hook, the directory, the
    // center player, the league part, the league itself. A gap at any of them yields no tickets.
    ICPlayer* player = p && h.playerId && d ? d->FindCPlayer(h.playerId(p)) : nullptr;
    SCPlayerLeague* part = player ? SLeaguePartOf(player) : nullptr;
    SCLeagueObj* l = part ? part->GetLeague() : nullptr;
    return l && l->GetUnaryAttr(league_unary_state) == 1 ? &l->GetTickets() : nullptr;
}
void LeagueInstDestroy(const SLUUID& id, u32 mapId) {
    SCLeagueMgr* mgr = SGetLeagueRegistry();
    if (SCLeagueObj* l = mgr ? mgr->FindLeague(id) : nullptr) l->OnInstanceDestroy(mapId);
}

}  // namespace

// A player can still be in the directory while offline, so being found is not enough; the offline
// time must be 0 as well.
ICPlayer* SLeagueOnlinePlayer(u32 playerId) {
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d ? d->FindCPlayer(playerId) : nullptr;
    return p && p->GetOfflineTime() == 0 ? p : nullptr;
}

SCPlayerLeague* SLeaguePartOf(ICPlayer* player) {
    SCPlayerSociety* s = SCPlayerSociety::Of(player);
    return s ? &s->GetLeague() : nullptr;
}

SCLeagueMgr* SGetLeagueRegistry() { return g_registry ? g_registry : SGetCenterLeagueMgr(); }
// The registry set here takes precedence over the center's own; setting null brings that one back.
// The pointer is borrowed, so the caller keeps the object alive while it is set.
void SSetLeagueRegistry(SCLeagueMgr* mgr) { g_registry = mgr; }

// 0 is reserved: in m_gen it marks a free slot, and for statuses it means no status. The counter
// can pass through 0, at the latest after wrapping, and a second draw then steps over it.
u32 SCLeagueMgr::NextId(std::atomic<i32>& counter) {
    u32 v = static_cast<u32>(SAtomExchangeAdd(&counter, 1));
    if (v == 0) v = static_cast<u32>(SAtomExchangeAdd(&counter, 1));
    return v;
}

u32 SCLeagueMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCLeagueMgr", "CLeagueMgr")) return 0;
    // A core started without a player limit holds no leagues; it still starts.
    const u32 maxCon = SGetMaxPlayerNum();
    // InitPool begins with Unit, which also shuts down m_activity, so this has to come before
    // m_activity.Init below.
    if (maxCon != 0 && !InitPool(maxCon)) return 0;
    // The task receives this as a raw pointer, so the registry must outlive the timer
    // registration.
    if (!SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCLeagueMgr*>(self)->TimeTrigger1FPS(); }, this))
        return 0;
    m_activity.Init();
    m_statusIdCounter = 0;
    m_leagueIndexCounter = 0;
    // Starting the clock now makes the first deletion wait a full spacing after startup.
    m_delClock = SGetMilliSecondes();
    m_memSort.reserve(200);
    m_memKeys.reserve(200);
    m_memSpare.reserve(200);
    m_applyInSort.reserve(100);
    m_applyLandSort.reserve(100);
    InstallMapHooks();
    return ReloadScripts();
}

void SCLeagueMgr::InstallMapHooks() {
    // The current hooks are read first and written back with three replaced. Starting from an
    // empty set would drop the playerId hook that MemberLeagueTickets depends on.
    SCenterMapPlayerHooks hooks = SGetCenterMapPlayerHooks();
    hooks.findLeagueTickets = LeagueTickets;
    hooks.leagueTickets = MemberLeagueTickets;
    hooks.leagueInstDestroy = LeagueInstDestroy;
    SSetCenterMapPlayerHooks(hooks);
}

u32 SCLeagueMgr::InitPool(u32 count) {
    Unit();
    if (count == 0) return 0;
    m_pool.reset(new (std::nothrow) SCLeagueObj[count]);
    // Widened before multiplying, so a large count gives its true product for the 32-bit check
    // below instead of a wrapped one.
    const u64 statuses = static_cast<u64>(count) * kStatusesPerLeague;
    if (statuses > 0xFFFFFFFFu) return 0;
    m_statusPool.reset(new (std::nothrow) SLeagueStatus[statuses]);
    // Both pools exist or neither does; a league without status records would be of no use to the
    // callers.
    if (!m_pool || !m_statusPool) {
        m_pool.reset();
        m_statusPool.reset();
        return 0;
    }
    m_poolSize = count;
    // Generation 0 marks all slots free until RequireLeague hands them out.
    m_gen.assign(count, 0);
    m_free.clear();
    m_free.reserve(count);
    // Taken from the back: index 0 first.
    for (u32 i = count; i > 0; --i) m_free.push_back(i - 1);
    m_statusPoolSize = static_cast<u32>(statuses);
    m_statusFree.clear();
    m_statusFree.reserve(m_statusPoolSize);
    for (u32 i = m_statusPoolSize; i > 0; --i) m_statusFree.push_back(i - 1);
    return 1;
}

u32 SCLeagueMgr::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    return env && env->DoFile(kPreloadScript) ? 1 : 0;
}

void SCLeagueMgr::Unit() {
    const u32 save = SIsCurSvrDataLimit() ? 0 : 1;
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    // Saving is a separate pass before the release, since AbandonLeague unwinds the league's data.
    // The unregister time written here is the moment of shutdown.
    for (auto& [id, league] : m_leagues) {
        if (!save) continue;
        league->SaveStrategy();
        SDBSetSocietyUnRegTime(id.Text(), now, nullptr, 0, -1);
    }
    // The leagues must be abandoned while m_pool still stands: AbandonLeague returns early without
    // a pool, and the map's pointers lead into it. It leaves the map alone, so this loop's
    // iterator stays valid.
    for (auto& [id, league] : m_leagues) AbandonLeague(league);
    m_activity.Unit();
    m_leagues.clear();
    m_deleted.clear();
    m_free.clear();
    m_gen.clear();
    m_pool.reset();
    m_poolSize = 0;
    m_statusFree.clear();
    m_statusPool.reset();
    m_statusPoolSize = 0;
    m_memSort.clear();
    m_memKeys.clear();
    m_memSpare.clear();
    m_applyInSort.clear();
    m_applyLandSort.clear();
    m_invites.clear();
}

void SCLeagueMgr::NotifyShutdown() {
    if (SGetCenterComShrData(SCSD_LEAGUE_WAR_ON)) m_activity.NotifyShutdown();
}

SCLeagueObj* SCLeagueMgr::FindLeague(const SLUUID& id) const {
    auto it = m_leagues.find(id);
    return it == m_leagues.end() ? nullptr : it->second;
}

SCLeagueObj* SCLeagueMgr::FindLeagueById(const char* id) const { return id ? FindLeague(SLUUID(id)) : nullptr; }

// Walks all registered leagues comparing exact bytes, so the cost grows with their number. A
// league still loading by name is not in the map yet and is not found.
SCLeagueObj* SCLeagueMgr::FindLeagueByName(const char* name) const {
    if (!name) return nullptr;
    for (const auto& [id, league] : m_leagues)
        if (std::strcmp(league->GetLeagueName(), name) == 0) return league;
    return nullptr;
}

// Takes a slot but does not put the league in the map; the caller does that with RegisterLeague
// once the id is known. Returns null when the pool is used up or Init refuses. With reg set, the
// worlds are told right away.
SCLeagueObj* SCLeagueMgr::RequireLeague(const SLUUID& id, const char* name, u32 reg, i32 purpose, u32 playerId,
                                        const u8* extra, u32 extraLen) {
    if (m_free.empty()) return nullptr;
    const u32 index = m_free.back();
    m_free.pop_back();
    SCLeagueObj* league = &m_pool[index];
    // The number is set before Init because AbandonLeague ignores a slot whose generation is 0,
    // and a failed Init relies on it to return the slot.
    m_gen[index] = NextId(m_leagueIndexCounter);
    league->SetRegGen(m_gen[index]);
    if (!league->Init(id, name ? name : "", index, purpose, playerId, extra, extraLen)) {
        AbandonLeague(league);
        return nullptr;
    }
    if (reg) SyncLeagueReg(id, league);
    return league;
}

// Returns at once, for a league not in memory with a record that is still empty; the data arrives
// later. Further calls for the same id get that same record instead of starting a second load.
SCLeagueObj* SCLeagueMgr::GetLeagueQueryer(ICPlayer* player, const SLUUID& id) {
    if (!player) return nullptr;
    if (SCLeagueObj* live = FindLeague(id)) return live;
    SCLeagueObj* league = RequireLeague(id, "", 1, 0, player->GetPlayerId(), nullptr, 0);
    if (!league) return nullptr;
    // Must come before the query: the result carries sub-code 5 and the league id, and
    // ProcessDbRet looks that id up in the map.
    RegisterLeague(id, league);
    u8 ctx[kOfflineOpCtxLen] = {kLeagueDbId, 5};
    std::memcpy(ctx + 2, id.m_text, SLUUID::kSize);
    SDBQueryOfflineOp(id.Text(), -1, -1, -1, 0, ctx, sizeof ctx, player->GetAccount().dbIndex);
    return league;
}

// Replaces an existing entry without freeing the league it pointed to, so callers look the id up
// first.
void SCLeagueMgr::RegisterLeague(const SLUUID& id, SCLeagueObj* league) {
    if (league) m_leagues[id] = league;
}

// Slots are reused, so the index alone does not identify a league. If slot 3 was handed out as
// generation 7, freed, and taken again as 8, a late result naming 3 and 7 gets null.
SCLeagueObj* SCLeagueMgr::FromRegIndex(u32 index, u32 gen) const {
    if (index >= m_poolSize || m_gen[index] == 0 || m_gen[index] != gen) return nullptr;
    return &m_pool[index];
}

void SCLeagueMgr::AbandonLeague(SCLeagueObj* league) {
    if (!league || !m_pool) return;
    const u32 index = league->GetRegIndex();
    // Accepts a league that really sits in its slot and is still in use. A second call finds
    // generation 0 and stops, which keeps the index from entering m_free twice. Removing the map
    // entry is left to the caller.
    if (index >= m_poolSize || &m_pool[index] != league || m_gen[index] == 0) return;
    league->Unit();
    SLeagueShrDir::Withdraw(index);
    // A later result naming the old index no longer finds the record.
    m_gen[index] = 0;
    m_free.push_back(index);
}

void SCLeagueMgr::SyncLeagueReg(const SLUUID& id, SCLeagueObj* league) {
    if (!league) return;
    // Message layout: 11 and 0, the league id from byte 2, the slot index at 52 and the generation
    // at 56, both low byte first.
    u8 msg[kRegMsgLen] = {11, 0};
    std::memcpy(msg + 2, id.m_text, SLUUID::kSize);
    Put32(msg + 52, league->GetRegIndex());
    Put32(msg + 56, league->GetRegGen());
    // The worlds resolve the block through the slot and generation the message carries.
    SLeagueShrDir::Publish(league->GetRegIndex(), league->GetRegGen(), &league->GetShrData());
    SCLeagueObj::Port().SendToWorld(SWORLD_ID_ALL, msg, sizeof msg);
}

// Tells the worlds to let go of the league but frees nothing. The flag set at the end moves
// TimeTrigger1FPS on to waiting for their copies to go.
void SCLeagueMgr::PreAbandonLeague(SCLeagueObj* league) {
    if (!league) return;
    u8 msg[kUnRegMsgLen] = {11, 1};
    std::memcpy(msg + 2, league->GetLeagueUUID().m_text, SLUUID::kSize);
    SCLeagueObj::Port().SendToWorld(SWORLD_ID_ALL, msg, sizeof msg);
    league->SetUnRegAnnounced();
}

SLeagueStatus* SCLeagueMgr::RequireStatus(u32& id) {
    if (m_statusFree.empty()) return nullptr;
    SLeagueStatus* s = &m_statusPool[m_statusFree.back()];
    m_statusFree.pop_back();
    *s = SLeagueStatus();
    id = NextId(m_statusIdCounter);
    return s;
}

// Ignores pointers outside the pool and turns the others into an index by their distance from the
// first record. A record must be given back once per RequireStatus, as its index would otherwise
// be listed twice.
void SCLeagueMgr::AbandonStatus(SLeagueStatus* status) {
    if (!status || !m_statusPool) return;
    const SLeagueStatus* first = m_statusPool.get();
    if (status < first || status >= first + m_statusPoolSize) return;
    status->Unit();
    m_statusFree.push_back(static_cast<u32>(status - first));
}

// Routes by byte 1 of the context, which the sender of the query filled in. What follows from byte
// 2 depends on that code: a league id, a slot with its generation, or a player id. Each branch
// therefore checks the length it needs, and codes without a branch are dropped.
void SCLeagueMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (!ctx || len < 2) return;
    const u8 sub = ctx[1];
    if (sub == 0 || sub == 5 || (sub >= 7 && sub <= 10) || sub == 12) {
        if (len < 2 + SLUUID::kSize) return;
        if (SCLeagueObj* league = FindLeague(IdAt(ctx + 2))) league->ProcessDbRet(result);
    } else if (sub >= 1 && sub <= 4) {
        OnLoadedByName(result, ctx, len);
    } else if (sub == 6) {
        OnApplyRecord(result, ctx, len);
    } else if (sub == 11) {
        OnDeleted(result, ctx, len);
    } else if (sub == kSubDueDeleted) {
        OnDueDeleted(result);
    } else if (sub >= 13 && sub <= 24) {
        if (len < 6) return;
        // The player is looked up again because he may have logged off while the query ran.
        if (SCPlayerLeague* part = SLeaguePartOf(SLeagueOnlinePlayer(Get32(ctx + 2)))) part->ProcessDbRet(result);
    } else if (sub == 28) {
        m_activity.ProcDBLoadWarData(result);
    } else if (sub == 29) {
        m_activity.ProcDBLoadOfflinemMsg(result);
    } else if (sub == 25 || sub == 26) {
        // The GM commands' leader transfer and member removal.
        SCenterGMCmd::ProcessLeagueDbRet(result);
    }
}

// Finishes a load started with a league's name. The context carries the slot at 2 and the
// generation at 6, since the id becomes known with this row; that is why registration and the
// announcement to the worlds happen here.
void SCLeagueMgr::OnLoadedByName(IProcResult* result, const u8* ctx, u32 len) {
    if (len < 14) return;
    SCLeagueObj* league = FromRegIndex(Get32(ctx + 2), Get32(ctx + 6));
    // Drops results for a slot that was freed or reused meanwhile, and repeated results for a
    // league already loaded.
    if (!league || league->IsLoaded()) return;
    if (!league->LoadLeagueUUID(result)) {
        AbandonLeague(league);
        return;
    }
    const SLUUID id = league->GetLeagueUUID();
    // One live copy per league: a by-name load finishing after another copy registered gives way to it, and
    // its waiting request is served by the live copy.
    if (SCLeagueObj* live = FindLeague(id); live && live != league) {
        AbandonLeague(league);
        ServeLoadPurpose(live, ctx, len);
        return;
    }
    // The league is in the map before the follow-up queries below go out, because their results
    // may be routed by id.
    RegisterLeague(id, league);
    SyncLeagueReg(id, league);
    league->OnLoad(result);
    if (ctx[1] == kPurposeMemQuery) {
        // The waiting member query is answered once the member list is there.
        league->QuerySocietyQuitMem();
        league->QuerySocietyCourse();
        SPendingMemQuery q;
        if (ReadPendingMemQuery(ctx, len, q))
            league->QuerySocietyMem(1, Get32(ctx + 10), q.mode, q.core, q.pageSize, q.start, q.key, q.dir);
        return;
    }
    league->QuerySocietyMem(0, 0, 0, 0, 0, 0, 0, 0);
    league->QuerySocietyQuitMem();
    league->QuerySocietyCourse();
    ServeLoadPurpose(league, ctx, len);
}

void SCLeagueMgr::OnApplyRecord(IProcResult* result, const u8* ctx, u32 len) {
    constexpr u32 kNameAt = 53, kCtxLen = kNameAt + SCLeagueObj::kNameSize;
    if (len < kCtxLen) return;
    const i32 ret = result->GetRetCode();
    // On success the league is taken from column 2 of the returned row, not from the context. Code
    // 4 needs no league: it sends message 27 to the player named in the context, if he is online.
    if (ret == 1) {
        if (result->GetRowCount() == 0) return;
        char id[SLUUID::kSize + 1] = {};
        result->GetData(0, 2, id, SLUUID::kSize);
        if (SCLeagueObj* league = FindLeague(SLUUID(id))) league->ProcessDbRet(result);
    } else if (ret == 4) {
        char name[SCLeagueObj::kNameSize] = {};
        std::memcpy(name, ctx + kNameAt, sizeof name - 1);
        ICPlayerDirectory* d = SGetCPlayerDirectory();
        ICPlayer* p = d ? d->FindCPlayerByName(name) : nullptr;
        if (p && p->GetOfflineTime() == 0) SCenterSendSocietyMsg(p, 27, 0);
    }
}

const SLeagueDelInfo* SCLeagueMgr::FindDelLeague(const SLUUID& id) const {
    auto it = m_deleted.find(id);
    return it == m_deleted.end() ? nullptr : &it->second;
}

// Returns whether the request was issued, not whether the league is gone; OnDeleted handles the
// outcome. The name travels in the context at byte 56 because the billing notice needs it then.
u32 SCLeagueMgr::DeleteLeague(const SLUUID& id, const char* name) {
    if (!name || !name[0]) return 0;
    u8 ctx[kDelCtxLen] = {kLeagueDbId, 11};
    std::memcpy(ctx + 2, id.m_text, SLUUID::kSize);
    const size_t n = std::strlen(name);
    // An overlong name is cut to kNameSize - 1 bytes; the zeroed context supplies the terminator.
    std::memcpy(ctx + 56, name, n < SCLeagueObj::kNameSize - 1 ? n : SCLeagueObj::kNameSize - 1);
    return SDBDeleteSociety(id.Text(), ctx, sizeof ctx, -1) ? 1 : 0;
}

u32 SCLeagueMgr::ChkDeleteOpTime() {
    const u32 now = SGetMilliSecondes();
    // Unsigned subtraction survives the clock's wrap: from 4294967000 to 200 it gives 496 ms. A
    // call that returns 1 uses up the slot, so ask only when ready to send.
    if (now - m_delClock <= kDeleteSpacingMs) return 0;
    m_delClock = now;
    return 1;
}

// Sends at most one deletion request per spacing. Entries move from 2 (waiting) to 3 (asked for)
// to 4 (done), and done ones are erased as the walk meets them.
void SCLeagueMgr::DeleteStep() {
    if (!ChkDeleteOpTime()) return;
    for (auto it = m_deleted.begin(); it != m_deleted.end();) {
        if (it->second.state == 4) {
            it = m_deleted.erase(it);
            continue;
        }
        if (it->second.state == 2) {
            DeleteLeague(it->first, it->second.name);
            it->second.state = 3;
            return;
        }
        ++it;
    }
    // No league of ours waits: the slot goes to a withdrawn one whose gold ran out while no server held it.
    if (SIsCurSvrDataLimit()) return;
    // No league id goes along, as the database picks the league; OnDueDeleted learns id and name
    // from the row.
    u8 ctx[2] = {kLeagueDbId, kSubDueDeleted};
    SDBDeleteDueSociety(static_cast<u32>(SUnixTimeStamp()), ctx, sizeof ctx, -1);
}

// Handles a league the database chose itself. Columns 3 and 4 hold its id and name, and the first
// three go to billing. Without a row nothing was due.
void SCLeagueMgr::OnDueDeleted(IProcResult* result) {
    if (result->GetRetCode() != 1 || result->GetRowCount() == 0) return;
    char id[SLUUID::kSize + 1] = {}, name[SCLeagueObj::kNameSize] = {};
    result->GetData(0, 3, id, SLUUID::kSize);
    result->GetData(0, 4, name, sizeof name - 1);
    const SLUUID league(id);
    for (i32 i = 0; i < 2; ++i) SDBRmvPoint(SCLeagueObj::GetScoreIdByScoreIdx(i), league.Text(), nullptr, 0, -1);
    if (ISocialBilling* billing = SGetSocialBilling())
        billing->ReqSocialDestroy(CellU32(result, 2), CellU32(result, 0), CellU32(result, 1), name);
    // Loaded again meanwhile: its row is gone, so it leaves memory as a deleted league does.
    if (SCLeagueObj* l = FindLeague(league)) {
        SLeagueDelInfo& del = m_deleted[league];
        std::snprintf(del.name, sizeof del.name, "%s", name);
        // State 4 goes in directly, skipping 2, so DeleteStep does not request a deletion that has
        // already happened.
        del.state = 4;
        l->SetUnRegTime(SGetMilliSecondes());
        l->SetUnaryAttr(league_unary_state, 2);
    }
}

void SCLeagueMgr::OnDeleted(IProcResult* result, const u8* ctx, u32 len) {
    if (len < kDelCtxLen || result->GetRetCode() != 1) return;
    const SLUUID id = IdAt(ctx + 2);
    SCLeagueObj* league = FindLeague(id);
    // A result for a league freed meanwhile leaves its entry asked-for (state 3).
    if (!league) return;
    // Both score entries are removed even when the result has no row; the billing notice below
    // needs the row's values and is skipped then.
    for (i32 i = 0; i < 2; ++i) SDBRmvPoint(SCLeagueObj::GetScoreIdByScoreIdx(i), id.Text(), nullptr, 0, -1);
    if (auto it = m_deleted.find(id); it != m_deleted.end()) it->second.state = 4;
    if (result->GetRowCount() == 0) return;
    char name[SCLeagueObj::kNameSize] = {};
    std::memcpy(name, ctx + 56, sizeof name - 1);
    if (ISocialBilling* billing = SGetSocialBilling())
        billing->ReqSocialDestroy(CellU32(result, 2), CellU32(result, 0), CellU32(result, 1), name);
}

// Runs once a second. A league being withdrawn or deleted no longer gets its own tick. Withdrawal
// takes at least two passes: the first announces it, and a later one frees the league once the
// count of worlds holding it is down to 0.
void SCLeagueMgr::TimeTrigger1FPS() {
    for (auto it = m_leagues.begin(); it != m_leagues.end();) {
        SCLeagueObj* league = it->second;
        if (league->IsTimeToUnReg()) {
            if (!league->IsUnRegAnnounced()) {
                PreAbandonLeague(league);
            } else if (league->GetShrData().GetWorldShrIData(SLWS_REG_WORLDS) <= 0) {
                // Freed only once no world holds a copy that still points at the record; a league on its
                // way to deletion is not saved back.
                if (!league->IsTimeToDelete()) league->PreUnRegOp();
                // The entry leaves the map before the slot is freed, so no lookup by id can reach
                // a record that RequireLeague may hand out again.
                it = m_leagues.erase(it);
                AbandonLeague(league);
                continue;
            }
        } else if (league->IsTimeToDelete()) {
            // Queues the deletion with a copy of the name, since the record may be freed before
            // DeleteStep sends the request.
            SLeagueDelInfo& del = m_deleted[it->first];
            std::snprintf(del.name, sizeof del.name, "%s", league->GetLeagueName());
            del.state = 2;
            league->SetUnRegTime(SGetMilliSecondes());
            league->SetUnaryAttr(league_unary_state, 2);
        } else {
            league->TimeTrigger1FPS();
        }
        ++it;
    }
    // Runs after the loop, so a league queued in this pass can have its request sent right away if
    // the spacing has passed.
    DeleteStep();
    if (SGetCenterComShrData(SCSD_LEAGUE_WAR_ON)) m_activity.TimeTrigger1FPS();
}

void SCLeagueMgr::NotifyJoinLeagueEvent(const char* roleName) {
    if (!roleName || !roleName[0]) return;
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d ? d->FindCPlayerByName(roleName) : nullptr;
    // An online player gets the event now. For anyone else a script command is saved under his
    // name, carrying the status id from the common player settings.
    if (p && p->GetOfflineTime() == 0) {
        if (SCPlayerLeague* part = SLeaguePartOf(p)) part->NotifyBaseEvent(16, 0);
        return;
    }
    std::string text = "GM:AddStatusToPlayer(";
    // The name is player-chosen text, so it goes through SScriptQuote rather than being pasted raw
    // into the command.
    SScriptQuote(text, roleName);
    text += ", " + std::to_string(SLeaguePlayerCommonVar(kPcvLeagueJoin)) + ")";
    SCLeagueObj::Port().SaveGMCmd(roleName, text.c_str());
}

void SCLeagueMgr::ModCurProgress(const char* leagueId, i32 delta) { ModLgUnaryAttr(leagueId, league_unary_curprogress, delta); }
