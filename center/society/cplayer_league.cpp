// A center player's league membership: his values, their nine save slots, the load at login and the link to
// his league.
#include "center/society/cplayer_league.h"

#include <cstdio>
#include <cstring>

#include "center/login/login_calls.h"
#include "center/society/center_leaguemgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "records/league_cfgs.h"
#include "records/owed_store.h"

namespace {

// The money-log reason of a founding fee given back.
constexpr i32 kFeeBackReason = 145;

// Sends a named call with its arguments to the player's world. Gives 1 only when the call fitted
// the buffer (a length of 0 means it was not built) and the send succeeded; a null player gives 0.
template <class... A>
u32 CallWorld(ICPlayer* player, const char* name, A... args) {
    if (!player) return 0;
    u8 buf[8192];
    const u32 len = SBuildWorldCall(buf, sizeof buf, name, args...);
    return len && player->SendMsgToPlayerWorld(buf, len) ? 1 : 0;
}

// One clock for all players: the statistics, prayer day, join time and offline stamps read it, so
// replacing it through SetClock moves them together.
i64 (*g_clock)() = SUnixTimeStamp;

// The save slot of each member value; -1 none.
constexpr i32 kUnarySlot[lgmem_unary_count] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7, 7, -1, 8};

// "LoadSocietyMem" columns.
enum : u32 {
    kColLevel = 1,
    kColPosition = 3,
    // First of 15 columns in the order of the member values, 7 to 21: statistic t at time type tt
    // is column 7 + t x 3 + tt, so the race count of all time is 7 + 12 + 2 = 21.
    kColStatistics = 7,
    kColWeekStamp = 22,
    kColMonthStamp = 23,
    kColLeague = 26,
    kColExchange = 27,
    kColDayStamp = 28,
    kColLandApply = 29,
    kColJoinTime = 31,
};

void Log(const char* line) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 2, 1);
}

// The cell is read as text first so that an empty one can be told from a stored number and gives
// dflt. The position needs this: empty must become a plain member (4), because 0 is the leader.
i32 CellInt(IProcResult* r, u32 col, i32 dflt = 0) {
    char text[16] = {};
    if (!r->GetData(0, col, text, sizeof text - 1) || !text[0]) return dflt;
    int v = 0;
    return r->GetData(0, col, v);
}

}  // namespace

// Clearing m_loaded lets the next OnLoad through. The values and dirty flags are zeroed directly,
// so nothing is queued for saving.
void SCPlayerLeague::Init(ICPlayer* player) {
    m_player = player;
    m_league = nullptr;
    m_position = kNoPosition;
    m_joinTime = 0xFFFFFFFFu;
    m_loaded = 0;
    ClearAttrs();
    std::memset(m_dirty, 0, sizeof m_dirty);
}

// Saves nothing: once m_player is null RunSlot refuses every slot, so Offline has to run before
// this.
void SCPlayerLeague::Unit() {
    // A founding still waiting for billing when the founder leaves: its answer will find no one, so the fee
    // his world took is owed to him at his next login.
    if (m_player && m_creating && !m_systemCreate) {
        // Has to be done while m_player is still set, because the role id and database index come
        // from his account. Without a league config the fee counts as 0 and nothing is stored.
        const SLeagueCfg* cfg = SGetLeagueCfg();
        const i32 fee = cfg ? cfg->Common(LCV_league_create_gold) : 0;
        if (fee > 0) SStoreOwedMoney(m_player->GetAccount().roleId, fee, kFeeBackReason, m_player->GetAccount().dbIndex);
    }
    m_creating = 0;
    m_player = nullptr;
    m_league = nullptr;
    m_position = kNoPosition;
}

// Writes the arrays directly and not through the setters; those would mark slots dirty and mirror
// the zeros into the league's member cache.
void SCPlayerLeague::ClearAttrs() {
    std::memset(m_unary, 0, sizeof m_unary);
    std::memset(m_sync, 0, sizeof m_sync);
}

// Changes only the pointer and the position. Registering with the league, the member count and the
// message to the worlds belong to AttachLeague and DettachLeague.
void SCPlayerLeague::SetLeague(SCLeagueObj* league, i32 position) {
    m_league = league;
    m_position = league ? position : kNoPosition;
}

const char* SCPlayerLeague::GetLeagueName() const { return m_league ? m_league->GetLeagueName() : ""; }

u32 SCPlayerLeague::OnRevertPlayerGold(i32 amount, i32 reason) {
    return m_player ? CallWorld(m_player, "LeagueMgr:RevertPlyGold", m_player->GetPlayerId(), amount, reason) : 0;
}

// An amount of 0 or less is not sent and gives 0.
u32 SCPlayerLeague::OnRevertPlayerIB(i32 amount) {
    return m_player && amount > 0 ? CallWorld(m_player, "LeagueMgr:RevertPlyIB", m_player->GetPlayerId(), amount) : 0;
}

u32 SCPlayerLeague::NotifyBaseEvent(i32 event, i32 value) {
    return m_player ? CallWorld(m_player, "LeagueMgr:NtyBaseEvent", m_player->GetPlayerId(), event, value) : 0;
}

// ---- attributes ----

void SCPlayerLeague::SetUnaryAttr(i32 i, i32 v) {
    // An unchanged value stops here, so it causes neither a save nor a cache update.
    if (i < 0 || i >= lgmem_unary_count || m_unary[i] == v) return;
    // The all-time contribution takes positive values only; a 0 read from the shared block in
    // Online leaves the old figure standing.
    if (i == lgmem_all_contribute && v <= 0) return;
    m_unary[i] = v;
    DoChgUnaryAttr(i, v);
    // Several values share a slot: indexes 3 to 5 all mark slot 1, both contributions slot 7. The
    // level has slot -1 and marks none, though the player's own dirty flag is still set below.
    if (kUnarySlot[i] >= 0) MakeSaveDirtyFlag(static_cast<u32>(kUnarySlot[i]));
    if (m_player) m_player->SetDBDirtyFlag(SCP_DIRTY_LEAGUE, 1);
}

void SCPlayerLeague::DoChgUnaryAttr(i32 i, i32 v) {
    if (!m_player || !IsInLeague()) return;
    const char* name = m_player->GetRoleName();
    if (i < static_cast<i32>(kStatistics * kTimeTypes)) {
        // The index splits back into statistic and time type: 7 gives 7 / 3 = 2 (stored gold) and
        // 7 % 3 = 1 (month).
        m_league->SetCacheMemStatistic(name, i / 3, i % 3, static_cast<u32>(v));
        return;
    }
    switch (i) {
        // The cache's stamps follow too: stale ones would make the league's check of offline members clear
        // figures this member gathered online.
        case lgmem_week_stamp: m_league->SetCacheWeekTimestamp(name, static_cast<u32>(v)); break;
        case lgmem_month_stamp: m_league->SetCacheMonthTimestamp(name, static_cast<u32>(v)); break;
        case lgmem_cur_contribute: m_league->SetCacheMemCurContribute(name, v); break;
        case lgmem_all_contribute: m_league->SetCacheMemAllContribute(name, v); break;
        case lgmem_level: m_league->SetCacheMemLevel(name, v); break;
        default: break;
    }
}

// An unchanged value returns before the world is told. With sync 0 the value changes without a
// call to the world.
void SCPlayerLeague::SetSyncAttr(i32 i, i32 v, u32 sync) {
    if (i < 0 || i >= lgmem_sync_count || m_sync[i] == v) return;
    m_sync[i] = v;
    // The exchange count is saved in slot 8 together with the day stamp; the land application
    // value has no slot.
    if (i == lgmem_sync_exchange) MakeSaveDirtyFlag(8);
    if (sync && m_player) CallWorld(m_player, "LeagueMgr:SyncAttr", m_player->GetPlayerId(), i, v);
    if (m_player) m_player->SetDBDirtyFlag(SCP_DIRTY_LEAGUE, 1);
}

i32 SCPlayerLeague::GetStatisticVal(u32 t, u32 tt) const {
    return t < kStatistics && tt < kTimeTypes ? m_unary[t * kTimeTypes + tt] : 0;
}

void SCPlayerLeague::SetStatisticVal(u32 t, u32 tt, i32 v) {
    // Both parts are checked before they are joined: t 0 with tt 3 would otherwise give index 3,
    // the week value of statistic 1.
    if (t < kStatistics && tt < kTimeTypes) SetUnaryAttr(static_cast<i32>(t * kTimeTypes + tt), v);
}

void SCPlayerLeague::ModStatisticVal(u32 t, u32 tt, i32 d) {
    // The sum is made in 64 bits so that it cannot overflow before it is limited: 2147483600 + 100
    // becomes 2147483647, and 5 - 8 becomes 0.
    const i64 v = static_cast<i64>(GetStatisticVal(t, tt)) + d;
    SetStatisticVal(t, tt, v < 0 ? 0 : v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(v));
}

void SCPlayerLeague::ModStatisticAllTimeVal(u32 t, i32 d) {
    for (u32 tt = 0; tt < kTimeTypes; ++tt) ModStatisticVal(t, tt, d);
}

// ---- questions about his league ----

u32 SCPlayerLeague::IsInLeague() const { return m_league && m_league->GetUnaryAttr(league_unary_state) == 1 ? 1 : 0; }

u32 SCPlayerLeague::HavePower(u32 mask) const {
    // IsInLeague comes first because it also rules out a null league. Callers that pass HavePower
    // may therefore use m_league directly.
    return IsInLeague() && m_league->HavePower(m_position, mask) ? 1 : 0;
}

u32 SCPlayerLeague::CanPray(u32 group) const {
    return HavePower(kPowerPractice) && m_league->GetPrayData().CanPray(group) ? 1 : 0;
}

i32 SCPlayerLeague::GetPrayCntLmt(i32) const { return IsInLeague() ? m_league->GetBuildLevel(0) : 0; }

u32 SCPlayerLeague::AddPrayable(u32 group, u32 skill) {
    return HavePower(kPowerPractice) ? m_league->AddPrayable(group, skill) : 0;
}

void SCPlayerLeague::RmvPrayable(u32 group, u32 skill) {
    if (HavePower(kPowerPractice)) m_league->RmvPrayable(group, skill);
}

i32 SCPlayerLeague::GetLgresource() const { return IsInLeague() ? m_league->GetUnaryAttr(league_unary_resource) : 0; }

// n is added with its sign: a resource of 500 with n = -100 becomes 400. Nothing happens outside a
// formal league.
void SCPlayerLeague::CostLgResource(i32 n) {
    if (IsInLeague())
        m_league->SetUnaryAttr(league_unary_resource, m_league->GetUnaryAttr(league_unary_resource) + n);
}

i32 SCPlayerLeague::GetSkillLv(u32 skill) const { return IsInLeague() ? m_league->GetSkillLv(skill) : 0; }
i32 SCPlayerLeague::GetSkillLvLmt(u32 skill) const { return IsInLeague() ? m_league->GetSkillLvLmt(skill) : 0; }

void SCPlayerLeague::SetClock(i64 (*clock)()) { g_clock = clock ? clock : SUnixTimeStamp; }

void SCPlayerLeague::DoChkStatistic() {
    const i64 now = g_clock();
    _ORV_DATETIME today, month, week;
    SToDataTime(now, today);
    SToDataTime(static_cast<u32>(m_unary[lgmem_month_stamp]), month);
    SToDataTime(static_cast<u32>(m_unary[lgmem_week_stamp]), week);
    // The year is compared too, so the same month of another year counts as a change. A stamp of 0
    // reads as a date long past and takes this branch as well.
    if (month.year != today.year || month.month != today.month) {
        for (u32 t = 0; t < kStatistics; ++t) {
            SetStatisticVal(t, 0, 0);
            SetStatisticVal(t, 1, 0);
        }
        // The week stamp moves along with the month stamp because the week values were just
        // cleared; if today is a Monday, the next check does not clear them again.
        SetUnaryAttr(lgmem_week_stamp, static_cast<i32>(now));
        SetUnaryAttr(lgmem_month_stamp, static_cast<i32>(now));
    } else if (today.weekday == 1 &&
               (week.year != today.year || week.month != today.month || week.day != today.day)) {
        // Only the week values (time type 0) go. The stamp set next keeps later checks on the same
        // Monday from clearing what he gathers that day.
        for (u32 t = 0; t < kStatistics; ++t) SetStatisticVal(t, 0, 0);
        SetUnaryAttr(lgmem_week_stamp, static_cast<i32>(now));
    }
}

void SCPlayerLeague::DoChkPrayCnt() {
    if (!m_player || !IsInLeague()) return;
    const i64 now = g_clock();
    _ORV_DATETIME today, last;
    SToDataTime(now, today);
    SToDataTime(static_cast<u32>(m_unary[lgmem_day_stamp]), last);
    // The whole date is compared, so the count is given once per calendar day and not once per 24
    // hours: a stamp of 23:50 allows a new one at 00:10.
    if (last.year == today.year && last.month == today.month && last.day == today.day) return;
    const SLeagueBuildSet* b = SGetLeagueBuildSet();
    // Without the building records the count becomes 0, and the day is stamped all the same.
    SetSyncAttr(lgmem_sync_exchange, b ? b->GetExchangeCnt(m_league->GetBuildLevel(2)) : 0, 1);
    // The stamp marks slot 8 even when the exchange count did not change, and that slot writes
    // both values in one call.
    SetUnaryAttr(lgmem_day_stamp, static_cast<i32>(now));
}

// ---- loading and saving ----

i32 SCPlayerLeague::Load(u8* ctx, u32 len) {
    if (!m_player) return 0;
    return SDBLoadSocietyMem(m_player->GetUUID().Text(), ctx, len, m_player->GetAccount().dbIndex) ? 1 : 0;
}

void SCPlayerLeague::OnLoad(IProcResult* result) {
    if (!result || m_loaded || !m_player) return;
    // Set before the result is examined, so a second result is ignored and a failed read also
    // counts as loaded.
    m_loaded = 1;
    if (result->GetRetCode() == 0 || result->GetExeCode() != 0 || result->GetRowCount() == 0) {
        // He enters without a league rather than waiting for a membership that cannot be read.
        char line[96];
        std::snprintf(line, sizeof line, "LoadSocietyMem failed, player name:%s", m_player->GetRoleName());
        Log(line);
        m_player->ModDataReady(SCP_READY_LEAGUE);
        return;
    }
    char id[SLUUID::kSize + 1] = {};
    result->GetData(0, kColLeague, id, SLUUID::kSize);
    if (!id[0]) {
        m_player->ModDataReady(SCP_READY_LEAGUE);
        return;
    }
    SetUnaryAttr(lgmem_level, CellInt(result, kColLevel));
    const i32 position = CellInt(result, kColPosition, kMember);
    // Stored directly, because values that just came from the database need no saving.
    for (u32 i = 0; i < kStatistics * kTimeTypes; ++i) m_unary[i] = CellInt(result, kColStatistics + i);
    m_unary[lgmem_week_stamp] = CellInt(result, kColWeekStamp);
    m_unary[lgmem_month_stamp] = CellInt(result, kColMonthStamp);
    // Needs both stamps in place: with them still 0 every login would look like a new month and
    // wipe the week and month values. No league is attached yet, so what it clears only marks
    // slots for the next save.
    DoChkStatistic();
    m_unary[lgmem_day_stamp] = CellInt(result, kColDayStamp);
    AttachLeague(id, position, 0);
    // A league that could not be attached does not hold up his entry. One that is still loading
    // leaves the block not ready here.
    if (!m_league || m_league->IsLoaded()) m_player->ModDataReady(SCP_READY_LEAGUE);
    SetSyncAttr(lgmem_sync_exchange, CellInt(result, kColExchange), 1);
    SetSyncAttr(lgmem_sync_landapply, CellInt(result, kColLandApply), 1);
    m_joinTime = static_cast<u32>(CellInt(result, kColJoinTime));
}

i32 SCPlayerLeague::Save(u8*, u32) {
    // Gives 1 even when nothing was written; the slots concerned simply stay dirty.
    if (SIsCurSvrDataLimit() || !m_loaded) return 1;
    SaveMemStrategy();
    return 1;
}

void SCPlayerLeague::SaveMemStrategy() {
    for (u32 s = 0; s < kSlots; ++s)
        if (m_dirty[s] && RunSlot(s)) m_dirty[s] = 0;
}

u32 SCPlayerLeague::RunSlot(u32 slot) {
    // The limit is checked here again because Offline reaches the slots without going through
    // Save. A return of 0 keeps the slot dirty.
    if (SIsCurSvrDataLimit() || !m_player || !m_league) return 0;
    // The statistics and stamps belong to a formal league only.
    if (slot <= 6 && m_league->GetUnaryAttr(league_unary_state) != 1) return 0;
    const char* role = m_player->GetUUID().Text();
    const char* name = m_player->GetRoleName();
    const char* lg = m_league->GetLeagueUUID().Text();
    auto u = [this](u32 i) { return static_cast<u32>(m_unary[i]); };
    int ok = 0;
    switch (slot) {
        case 0: ok = SDBSetSocietyMemBuildCnt(role, name, lg, u(0), u(1), u(2), nullptr, 0, -1); break;
        case 1: ok = SDBSetSocietyMemProtectCnt(role, name, lg, u(3), u(4), u(5), nullptr, 0, -1); break;
        case 2: ok = SDBSetSocietyMemStoreGold(role, name, lg, u(6), u(7), u(8), nullptr, 0, -1); break;
        case 3: ok = SDBSetSocietyMemStoreIB(role, name, lg, u(9), u(10), u(11), nullptr, 0, -1); break;
        case 4: ok = SDBSetSocietyMemRaceCnt(role, name, lg, u(12), u(13), u(14), nullptr, 0, -1); break;
        case 5: ok = SDBSetSocietyMemWeekTimestamp(role, name, lg, m_unary[15], nullptr, 0, -1); break;
        case 6: ok = SDBSetSocietyMemMonthTimestamp(role, name, lg, m_unary[16], nullptr, 0, -1); break;
        case 7: ok = SDBSetSocietyMemContribute(role, name, lg, m_unary[17], u(18), nullptr, 0, -1); break;
        // The exchange count and the day stamp it was given under, so that a later login can tell
        // whether the day's count was already handed out.
        case 8: ok = SDBSetSocietyMemPrayInfo(role, name, lg, m_sync[0], m_unary[20], nullptr, 0, -1); break;
        default: break;
    }
    return ok ? 1 : 0;
}

void SCPlayerLeague::Online() {
    if (!m_player) return;
    SCWPlayerShrData& shr = m_player->GetShrData();
    SetUnaryAttr(lgmem_cur_contribute, shr.GetWorldShrIData(SPSW_CUR_CONTRIBUTE));
    SetUnaryAttr(lgmem_all_contribute, shr.GetWorldShrIData(SPSW_ALL_CONTRIBUTE));
}

void SCPlayerLeague::Offline() {
    if (!m_loaded) return;
    // Has to come before the detaching, which drops the league that RunSlot needs and zeroes the
    // values to be written.
    SaveMemStrategy();
    DettachLeague(0);
}

// ---- the link to the league ----

void SCPlayerLeague::AttachLeague(const char* leagueId, i32 position, u32 newMember) {
    // A player who already has a league is left as he is; the old link must be dropped before a
    // new one can be made.
    if (m_league || !m_player || !leagueId || !leagueId[0]) return;
    SCLeagueMgr* mgr = SGetLeagueRegistry();
    SCLeagueObj* league = mgr ? mgr->GetLeagueQueryer(m_player, SLUUID(leagueId)) : nullptr;
    if (!league) {
        char line[160];
        std::snprintf(line, sizeof line, "Attach league failed, player name:%s,LgUUID:%s", m_player->GetRoleName(),
                      leagueId);
        Log(line);
        return;
    }
    m_league = league;
    m_position = position;
    // Layout of the 57 bytes: 11 and 22, the player id in bytes 2 to 5 with the low byte first
    // (0x01020304 goes out as 04 03 02 01), the league id from byte 6, the position in byte 56.
    u8 msg[kJoinMsgLen] = {11, 22};
    const u32 pid = m_player->GetPlayerId();
    for (u32 b = 0; b < 4; ++b) msg[2 + b] = static_cast<u8>(pid >> (8 * b));
    std::memcpy(msg + 6, league->GetLeagueUUID().m_text, SLUUID::kSize);
    msg[56] = static_cast<u8>(position);
    SCLeagueObj::Port().SendToWorld(SWORLD_ID_ALL, msg, sizeof msg);
    league->RegMemb(m_player);
    if (newMember) {
        // Only for a new member; at login he is already part of the stored count, and adding him
        // again would raise it each time.
        league->SetUnaryAttr(league_unary_memcnt, league->GetUnaryAttr(league_unary_memcnt) + 1);
        league->PushCacheMemData(m_player);
        m_joinTime = static_cast<u32>(g_clock());
        if (league->GetUnaryAttr(league_unary_state) == 1) JoinTexts();
    }
    // Offline time 0 marks him online. It follows PushCacheMemData so that a new member's entry is
    // put in first.
    league->SetCacheMemOffline(m_player->GetRoleName(), 0);
}

void SCPlayerLeague::DettachLeague(u32 leaving, const char* reason, i32 quitKind, const char* quitText) {
    // Needs the player as well as the league, so it has to run before Unit.
    if (!m_league || !m_player) return;
    m_league->UnregMemb(m_player);
    if (leaving) {
        m_league->SetUnaryAttr(league_unary_memcnt, m_league->GetUnaryAttr(league_unary_memcnt) - 1);
        m_league->PopCacheMemData(m_player->GetRoleName(), reason ? reason : "", quitKind, quitText ? quitText : "");
    } else {
        // At logout he remains a member: the count stays and his cache entry gets the time he
        // left.
        m_league->SetCacheMemOffline(m_player->GetRoleName(), static_cast<u32>(g_clock()));
    }
    m_joinTime = 0xFFFFFFFFu;
    // Last, because it clears m_league, which the steps above still use.
    LeagueUnRegOp();
}

void SCPlayerLeague::LeagueUnRegOp() {
    m_league = nullptr;
    m_position = kNoPosition;
    ClearAttrs();
    // The level is his own and not the league's, so it is taken again from the shared block after
    // the clearing.
    if (m_player) m_unary[lgmem_level] = m_player->GetShrData().GetWorldShrIData(SPSW_LEVEL);
}
