/*
 * Runs a one-second tick that resends reward mails not yet taken, pays weekly rewards, refreshes
 * statues and rebuilds rankings one score type at a time. The last three only ask the database,
 * with a context of id 12, an operation byte and its data; ProcessDbRet picks the handler by that
 * byte when the answer arrives. Rebuilt or cleared rankings are announced to the worlds with a
 * version number from m_refTimes. Payout progress is kept in two global task values, while the
 * types already asked and the unsent mails stay in members.
 */
#include "center/society/center_ranking_mgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "center/login/login_calls.h"
#include "center/society/center_gm_cmd.h"
#include "center/society/center_taskvalue_mgr.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "core/cfg_list.h"
#include "core/content_text.h"
#include "core/ini_config.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/time_task.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/logic_uuid.h"
#include "platform/time.h"
#include "records/rank_cfgs.h"

SCenterRankingMgr* SGetCenterRankingMgr() { return SGetCenterModuleAs<SCenterRankingMgr>(SCM_RANKING); }

namespace {

constexpr u8 kDbId = 12;
constexpr u8 kOpStatue = 0, kOpGains = 1, kOpRefresh = 2, kOpClear = 3;
constexpr u32 kStatueTypes[] = {3, 4, 39, 55};
constexpr u32 kChargeType = 3;  // rebuilt by its own procedure
// The first value holds the time the last payout cycle was closed, the second the index of the
// list to ask next.
constexpr u32 kValLastCycle = 1, kValNextList = 2;
constexpr i32 kMailSubject = 2618, kMailBody = 2619, kOwnLabel = 2620;
constexpr i32 kGainsLogEvent = 222;
constexpr u32 kNameLen = 17;

// playercfg.ini, section PlayerCommonVar.
constexpr i32 kCfgCommonVar = 0, kCfgDayTaskHour = 176, kCfgWeekTaskDay = 189, kCfgRefreshTime = 245,
              kCfgFigureRefreshTime = 246;

// The reward read's context: [12][1][type][gains id][list name][label text], 44 bytes.
struct SGainsCtx {
    // The ids are byte arrays rather than u32 so that no padding enters: 1 + 1 + 4 + 4 + 17 + 17 =
    // 44. An aligned u32 after the two leading bytes would shift everything behind it.
    u8 db = kDbId;
    u8 op = kOpGains;
    u8 type[4];
    u8 gains[4];
    char list[kNameLen];
    char label[kNameLen];
};
static_assert(sizeof(SGainsCtx) == 44, "reward read context");

i64 WallClock() { return SGetTime(); }
i64 (*g_now)() = WallClock;

i32 PlayerCommonVar(i32 key) {
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    return cfg ? static_cast<i32>(cfg->GetInt(kCfgCommonVar, key)) : 0;
}

void Log(const char* line) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 3);
}

u32 Get32(const u8* p) {
    u32 v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

// The type a context names, 0 when it is too short to name one.
u32 CtxType(const u8* ctx, u32 len) { return len >= 6 ? Get32(ctx + 2) : 0; }

const char* Text(i32 id) {
    SStringRes* s = SGetStringRes();
    const char* t = s ? s->Id2String(id) : nullptr;
    return t ? t : "";
}

// Reward set g gives rewards: row g - 1 of the reward table says so.
u32 GivesRewards(const SRankWrdSet* wrd, i32 g) {
    return wrd && g >= 1 && g <= wrd->GetRowNum() && wrd->GetInt(g - 1, SRWC_IS_GAINS_ITEM) != 0 ? 1 : 0;
}

// "%d,%d,%d,%d": the integers there are, the missing ones 0.
void ParseCell(const char* cell, i32 out[4]) {
    // "12,5" gives 12, 5, 0, 0, and "12,,7" gives 12, 0, 7, 0, since strtol finds no number at the
    // second comma. Any other character after a number ends the parsing, so "12;5" gives 12 and
    // three zeros.
    const char* p = cell;
    for (u32 i = 0; i < 4; ++i) {
        out[i] = 0;
        if (!p || !*p) continue;
        char* end = nullptr;
        out[i] = static_cast<i32>(std::strtol(p, &end, 10));
        p = end && *end == ',' ? end + 1 : nullptr;
    }
}

u32 SameDate(const _ORV_DATETIME& a, const _ORV_DATETIME& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day ? 1 : 0;
}

}  // namespace

void SCenterRankingMgr::SetClock(i64 (*now)()) { g_now = now ? now : WallClock; }

const SCenterRankingMgr::SCCacheRankRefTime* SCenterRankingMgr::GetRefTime(u32 pointType) const {
    auto it = m_refTimes.find(pointType);
    return it == m_refTimes.end() ? nullptr : &it->second;
}

u32 SCenterRankingMgr::Init() {
    m_tick = 0;
    m_cursor = 0;
    if (!SPublishScriptGlobal(this, "SCenterRankingMgr", "CRankMgr")) return 0;
    return SRegTimeTask(STTL_1000MS, [](void* self) { static_cast<SCenterRankingMgr*>(self)->TimeTrigger1FPS(); },
                        this)
               ? 1
               : 0;
}

// Unsent mails go first, ahead of new payout requests. m_tick starts at 0, so statues and rankings
// both have their turn on the first tick; with a figure time of 60 the statues follow at ticks 60,
// 120 and so on.
void SCenterRankingMgr::TimeTrigger1FPS() {
    RetryRewardMails();
    RankGains();
    i32 figure = PlayerCommonVar(kCfgFigureRefreshTime);
    // The value is a divisor below, so 0 would be a division by zero. The flag keeps the line from
    // being logged every second.
    if (figure < 1) {
        if (!m_badFigureLogged) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "player_common_billboard_figure_refreshtime=%d is below 1: statues refresh every second",
                          figure);
            Log(line);
            m_badFigureLogged = 1;
        }
        figure = 1;
    }
    if (m_tick % static_cast<u32>(figure) == 0) RankRefStatue();
    if (m_tick % kRefValEvery == 0) RankRefVal();
    ++m_tick;
}

// Asks for at most one rebuild per call. The cursor remembers where the walk stopped: with 10 rows
// and a rebuild at row 4, the next call starts at row 5. When no row up to the end is due, the
// call after that starts again at 0.
void SCenterRankingMgr::RankRefVal() {
    if (SIsCurSvrDataLimit()) return;
    const SScoreTypeSet* t = SGetScoreTypeSet();
    const u32 rows = t ? static_cast<u32>(std::max(t->GetRowNum(), 0)) : 0;
    if (rows == 0) return;
    if (m_cursor >= rows) m_cursor = 0;
    const u32 now = static_cast<u32>(g_now());
    const i64 every = PlayerCommonVar(kCfgRefreshTime);
    u32 type = 0, version = 0;
    for (; m_cursor < rows; ++m_cursor) {
        type = t->GetInt(static_cast<i32>(m_cursor), SSTC_RANK_TYPE);
        auto it = m_refTimes.find(type);
        if (it == m_refTimes.end()) {
            m_refTimes[type] = SCCacheRankRefTime{1, now};
            version = 1;
            break;
        }
        // The difference is taken in i64 so that a clock behind the last refresh gives a negative
        // value, not a huge one. With an interval of 600 and a refresh at 1000, the type is due
        // from 1601.
        if (static_cast<i64>(now) - static_cast<i64>(it->second.lastRefresh) > every) {
            it->second.lastRefresh = now;
            version = ++it->second.version;
            break;
        }
    }
    if (m_cursor >= rows) return;
    const i32 row = static_cast<i32>(m_cursor++);
    u8 ctx[8] = {kDbId, kOpRefresh};
    std::memcpy(ctx + 2, &type, 4);
    // The context has 16 bits for the version, so 65537 travels as 1; ProcessClearAllRank cuts its
    // number the same way.
    const u16 v16 = static_cast<u16>(version);
    std::memcpy(ctx + 6, &v16, 2);
    const char pointType = static_cast<char>(t->GetInt(row, SSTC_POINT_TYPE));
    if (type == kChargeType) {
        SDBRefreshPointRankCharge(static_cast<i32>(type), pointType, ctx, sizeof ctx, -1);
        return;
    }
    SDBRefreshPointRank(static_cast<i32>(type), pointType, static_cast<char>(t->GetInt(row, SSTC_SORT)),
                        static_cast<char>(t->GetInt(row, SSTC_SORT_EXTRA)),
                        static_cast<char>(t->GetInt(row, SSTC_EQ_FILTER)),
                        static_cast<i32>(t->GetInt(row, SSTC_RANGE_MIN)),
                        static_cast<i32>(t->GetInt(row, SSTC_RANGE_MAX)), ctx, sizeof ctx, -1);
}

// Points the cursor at the row, counted from 1, and sets its last refresh to 0, so RankRefVal
// finds it due and picks it first. The regular walk then goes on from the row after it.
void SCenterRankingMgr::GMRankRefresh(i32 row) {
    const SScoreTypeSet* t = SGetScoreTypeSet();
    if (!t || row < 1 || row > t->GetRowNum()) return;
    m_cursor = static_cast<u32>(row - 1);
    auto it = m_refTimes.find(t->GetInt(row - 1, SSTC_RANK_TYPE));
    if (it != m_refTimes.end()) it->second.lastRefresh = 0;
    RankRefVal();
}

void SCenterRankingMgr::RankRefStatue() {
    if (SIsCurSvrDataLimit()) return;
    for (u32 type : kStatueTypes) {
        u8 ctx[6] = {kDbId, kOpStatue};
        std::memcpy(ctx + 2, &type, 4);
        SDBGetPointRank(static_cast<i32>(type), ctx, sizeof ctx, -1);
    }
}

// Time 0 falls on a date other than today, so RankGains may run a second time on the same day; the
// weekday and hour must still match.
void SCenterRankingMgr::GMRankGains() {
    if (SCenterGlobalTaskMgr* g = SGetCenterGlobalTaskMgr()) g->ChgTaskUVal(kValLastCycle, 0);
}

void SCenterRankingMgr::RankGains() {
    SCenterGlobalTaskMgr* g = SGetCenterGlobalTaskMgr();
    if (SIsCurSvrDataLimit() || !g) return;
    const i64 now = g_now();
    _ORV_DATETIME today, last;
    SToDataTime(now, today);
    SToDataTime(static_cast<i64>(g->GetTaskUVal(kValLastCycle)), last);
    if (SameDate(today, last) || today.weekday != PlayerCommonVar(kCfgWeekTaskDay) ||
        today.hour != PlayerCommonVar(kCfgDayTaskHour))
        return;
    const SRankListSet* lists = SGetRankListSet();
    const SRankWrdSet* wrd = SGetRankWrdSet();
    const u32 count = lists ? lists->GetEntryCount() : 0;
    u32 i = g->GetTaskUVal(kValNextList);
    // All lists have been asked: stamping the time closes the cycle for today, and clearing
    // m_asked lets the next one ask each type again. With 3 lists that all ask, the first three
    // ticks ask and the fourth comes here. An empty table comes here at once.
    if (i >= count) {
        g->ChgTaskUVal(kValLastCycle, static_cast<u32>(now));
        g->ChgTaskUVal(kValNextList, 0);
        m_asked.clear();
        return;
    }
    for (; i < count; ++i) {
        const SRankListEntry* e = lists->GetRankListBuildData(i);
        u32 queued = 0;
        if (e->gainsId > 0 && GivesRewards(wrd, e->gainsId))
            queued |= AskGains(e->scoreType, static_cast<u32>(e->gainsId), e->name, Text(kOwnLabel));
        for (i32 j = 0; j < e->labelCount && j < kRankListLabels; ++j) {
            const i32 lg = e->labels[j].gainsId;
            if (lg > 0 && GivesRewards(wrd, lg))
                queued |= AskGains(lists->GetScoreType(e->id, j), static_cast<u32>(lg), e->name, e->labels[j].name);
        }
        // Stops at the first list that asked something, which spreads the reads over the ticks;
        // lists that ask nothing are passed over in the same call.
        if (queued) {
            g->ChgTaskUVal(kValNextList, i + 1);
            return;
        }
    }
    g->ChgTaskUVal(kValNextList, count);
}

// Asks for a type once per cycle: where two lists share it, the first one's reward set and names
// count. Returns 1 also when the database call failed, because the type is marked by then and is
// not tried again in this cycle.
u32 SCenterRankingMgr::AskGains(u32 pointType, u32 gainsId, const char* listName, const char* labelText) {
    if (m_asked.count(pointType)) return 0;
    m_asked.insert(pointType);
    SGainsCtx ctx{};
    std::memcpy(ctx.type, &pointType, 4);
    std::memcpy(ctx.gains, &gainsId, 4);
    std::strncpy(ctx.list, listName ? listName : "", kNameLen - 1);
    std::strncpy(ctx.label, labelText ? labelText : "", kNameLen - 1);
    if (!SDBGetPointRank(static_cast<i32>(pointType), reinterpret_cast<u8*>(&ctx), sizeof ctx, -1)) {
        char line[128];
        std::snprintf(line, sizeof line, "Rank gains failed because SDBGetPointRank use failed, PointType = %u",
                      pointType);
        Log(line);
    }
    return 1;
}

void SCenterRankingMgr::GMClearAllPoint() {
    const SScoreSet* s = SGetScoreSet();
    const i32 n = s ? s->GetRowNum() : 0;
    for (i32 id = 1; id <= n; ++id) SDBClearPoint(id, nullptr, 0, -1);
}

void SCenterRankingMgr::GMClearPoint(i32 id) {
    const SScoreSet* s = SGetScoreSet();
    if (SIsCurSvrDataLimit() || !s || id < 1 || id > s->GetRowNum()) return;
    SDBClearPoint(id, nullptr, 0, -1);
}

void SCenterRankingMgr::GMClearAllPointRank() {
    if (SIsCurSvrDataLimit()) return;
    GMClearAllPoint();
    u8 ctx[2] = {kDbId, kOpClear};
    SDBClearPointRank(ctx, sizeof ctx, -1);
}

void SCenterRankingMgr::ProcessDbRet(IProcResult* r) {
    u32 n = 0;
    const u8* ctx = r ? r->GetParam(n) : nullptr;
    if (!ctx || n < 2 || ctx[0] != kDbId) return;
    switch (ctx[1]) {
        case kOpStatue:
            ProcessRefStatue(r, ctx, n);
            break;
        case kOpGains:
            ProcessRankGains(r, ctx, n);
            break;
        case kOpRefresh:
            ProcessRefreshRank(r, ctx, n);
            break;
        case kOpClear:
            ProcessClearAllRank();
            break;
        default:
            break;
    }
}

// A return code of 0 leaves the worlds uninformed, although the version in m_refTimes went up when
// the rebuild was asked for. The next announced number can therefore skip some.
void SCenterRankingMgr::ProcessRefreshRank(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 8 || r->GetRetCode() == 0) return;
    u16 version = 0;
    std::memcpy(&version, ctx + 6, 2);
    SCallWorldByName(SWORLD_ID_ALL, "WRankMgr:RefRank", static_cast<i32>(Get32(ctx + 2)), static_cast<i32>(version));
}

void SCenterRankingMgr::ProcessRefStatue(IProcResult* r, const u8* ctx, u32 len) {
    if (len < 6) return;
    const u32 type = Get32(ctx + 2);
    char line[192];
    if (r->GetRetCode() == 0 || r->GetExeCode() != 0) {
        std::snprintf(line, sizeof line,
                      "Refresh rank statue failed because call db failed, RetCode=%d ExeCode=%d PointType=%u",
                      r->GetRetCode(), r->GetExeCode(), type);
        Log(line);
        return;
    }
    if (r->GetRowCount() == 0) {
        std::snprintf(line, sizeof line, "Refresh rank statue failed because RowCount = 0, PointType=%u", type);
        Log(line);
        return;
    }
    char name[kNameLen] = {};
    r->GetData(0, 1, name, sizeof name);
    name[kNameLen - 1] = 0;
    int prof = 0;
    r->GetData(0, 5, prof);
    const i32 sent = SCallWorldByName(SWORLD_ID_ALL, "WRankMgr:UpdateStatue", static_cast<const char*>(name),
                                      static_cast<i32>(prof), static_cast<i32>(type));
    std::snprintf(line, sizeof line, "Refresh rank statue %s by call rpc, PointType=%u PlayerName=%s PlayerProf=%d",
                  sent > 0 ? "sucess" : "failed", type, name, prof);
    Log(line);
}

// The length is tested first because the whole struct is copied from the context below. Only the
// first reason found is logged, and a context under 6 bytes reports type 0.
void SCenterRankingMgr::ProcessRankGains(IProcResult* r, const u8* ctx, u32 len) {
    char line[192];
    const char* why = nullptr;
    if (len < sizeof(SGainsCtx))
        why = "Param size less than sizeof(SCENTER_RANKOP_GAINS)";
    else if (r->GetRetCode() == 0)
        why = "RetCode = 0";
    else if (r->GetRowCount() == 0)
        why = "RowCount <= 0";
    if (why) {
        std::snprintf(line, sizeof line, "Rank gains failed because %s, PointType = %u", why, CtxType(ctx, len));
        Log(line);
        return;
    }
    SGainsCtx c;
    std::memcpy(&c, ctx, sizeof c);
    c.list[kNameLen - 1] = c.label[kNameLen - 1] = 0;
    const u32 type = Get32(c.type);
    const i32 gains = static_cast<i32>(Get32(c.gains));
    const SRankWrdSet* wrd = SGetRankWrdSet();
    char body[512];
    const SContentArg args[] = {SContentArg(static_cast<const char*>(c.list)), SContentArg(static_cast<const char*>(c.label))};
    SFormatContentText(Text(kMailBody), args, 2, body, sizeof body);
    const u32 places = std::min(r->GetRowCount(), kRewardPlaces);
    for (u32 p = 0; p < places; ++p) {
        char name[kNameLen] = {};
        r->GetData(p, 1, name, sizeof name);
        name[kNameLen - 1] = 0;
        const char* cell = "";
        if (wrd && gains >= 1 && gains <= wrd->GetRowNum()) {
            // Each place has its own column: gains 3 with p = 0 reads row 2, column SRWC_ITEM0,
            // and p = 1 the column after it.
            const char* s = wrd->GetStr(gains - 1, SRWC_ITEM0 + static_cast<i32>(p));
            cell = s ? s : "";
        }
        SPendingRewardMail m;
        m.name = name, m.body = body, m.list = c.list, m.label = c.label, m.cell = cell;
        m.type = type, m.place = p + 1;
        if (*cell) ParseCell(cell, m.item);
        // An empty cell means no mail, but the entry still goes through SendRewardMail so that its
        // place is logged.
        m.mail = *cell ? 1 : 0;
        // A mail the world could not take waits for the next tick; the row says paid only once it went.
        if (!SendRewardMail(m)) m_pendingMails.push_back(m);
    }
}

// Returns 0 only when a due mail was not accepted; nothing is logged then, and the caller has to
// keep the entry. Logging before the send would write another row at every retry.
u32 SCenterRankingMgr::SendRewardMail(const SPendingRewardMail& m) {
    if (m.mail) {
        SCenterGMCmd* gm = SGetCenterGMCmd();
        if (!gm || !gm->SendMailToPlayer(m.name.c_str(), Text(kMailSubject), m.body.c_str(), 0, 0, 0, m.item[0],
                                         m.item[1], m.item[2], m.item[3], 1, 1, -1, -1))
            return 0;
    }
    if (ILogicLoger* l = SGetLoger()) {
        const SLUUID nameKey(m.name.c_str()), listKey(m.list.c_str()), labelKey(m.label.c_str());
        l->CommonLog(kGainsLogEvent, &nameKey, &listKey, &labelKey, m.type, static_cast<int>(m.place), m.cell.c_str(),
                     0, -1);
    }
    return 1;
}

void SCenterRankingMgr::RetryRewardMails() {
    std::vector<SPendingRewardMail> left;
    // The mails still unsent go into a new vector that replaces the old one after the loop, so
    // nothing is removed while walking and their order holds. The number of tries has no limit.
    for (const SPendingRewardMail& m : m_pendingMails)
        if (!SendRewardMail(m)) left.push_back(m);
    m_pendingMails.swap(left);
}

// Unlike RankRefVal, this tells the worlds about all rows at once. A known type gets a new version
// and last refresh 0, which makes it due again; an unknown one is announced as version 1 without
// getting an entry, so its first rebuild uses 1 as well.
void SCenterRankingMgr::ProcessClearAllRank() {
    const SScoreTypeSet* t = SGetScoreTypeSet();
    const i32 rows = t ? t->GetRowNum() : 0;
    for (i32 row = 0; row < rows; ++row) {
        const u32 type = t->GetInt(row, SSTC_RANK_TYPE);
        u32 version = 1;
        auto it = m_refTimes.find(type);
        if (it != m_refTimes.end()) {
            it->second.lastRefresh = 0;
            version = ++it->second.version;
        }
        SCallWorldByName(SWORLD_ID_ALL, "WRankMgr:RefRank", type, static_cast<i32>(version & 0xFFFFu));
    }
}
