// The league war season: its data, the record in global slot 2 and its push to the child servers, the
// sign-up list and the once-a-second state machine. The level table and its algorithms are in
// league_war_brackets.cpp.
#include "center/society/leagueactivity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "center/cplayer_link/cplayer_link.h"
#include "center/login/login_calls.h"
#include "center/map/center_map_modules.h"
#include "center/society/center_chatmgr.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_signupmgr.h"
#include "compress/compressor.h"
#include "compress/mlzocompressor.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/logic_uuid.h"
#include "platform/time.h"
#include "records/league_cfgs.h"
#include "script/scriptenv.h"

namespace {

constexpr u8 kLeagueDbId = 10;
// With the id above these form the two context bytes sent along with a query, which tell the
// record load from the GM command load.
constexpr u8 kSubLoadWar = 28, kSubLoadGM = 29;
constexpr u32 kGlobalSlot = 2;
constexpr u16 kMsgLgWarData = 5;
constexpr u8 kFamilyLeague = 11, kSubSignupList = 34;
constexpr i32 kLogDebugEvent = 21;

// Numbers are written byte by byte, low byte first, so the record and the messages do not depend
// on the machine's byte order.
void Put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void Put32(u8* p, u32 v) {
    for (u32 i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (8 * i));
}
// The reverse of Put32: bytes 04 03 02 01 give 0x01020304.
u32 Get32(const u8* p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) | (static_cast<u32>(p[3]) << 24);
}
// A fixed text field read from outside bytes: never past its size, always ended.
std::string FieldText(const u8* p, u32 size) {
    // A field with no zero in it gives exactly its full size in characters, so a 50-byte id is
    // never read into the name that follows.
    u32 n = 0;
    while (n < size && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}
// The whole field is zeroed first because SaveToBuff copies fields by size, so no leftover bytes
// reach the record. Longer text is cut to size - 1 and stays ended.
void CopyText(char* dst, u32 size, const char* src) {
    std::memset(dst, 0, size);
    if (src) std::strncpy(dst, src, size - 1);
}

void Log(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, kLogDebugEvent, 1);
}

SLeagueCfg* Cfg() { return SGetLeagueCfg(); }
i32 WarTime(i32 key) {
    SLeagueCfg* c = Cfg();
    return c ? c->Get(SLCS_WARTIME, key) : -1;
}

// Minutes since Sunday 00:00 of the keys at key (weekday, hour, minute).
i32 WeekMinute(i32 key) { return (WarTime(key) * 24 + WarTime(key + 1)) * 60 + WarTime(key + 2); }
// Uses the same scale as WeekMinute so that the two can be compared directly: Wednesday 20:30 is
// (3 * 24 + 20) * 60 + 30 = 5550.
i32 NowWeekMinute() {
    _ORV_DATETIME now{};
    SToDataTime(SUnixTimeStamp(), now);
    return (now.weekday * 24 + now.hour) * 60 + now.minute;
}

}  // namespace

// 1 is the host, 2 a server that takes part under a host, and 0 one that runs its season alone.
// Role 2 neither loads, saves nor ticks a season; it holds a copy of the host's.
u32 SLeagueWarServerOutlet::Role() {
    if (SGetSvrType() == 1) return 1;
    return SIsCrossSvrEnabled() ? 2 : 0;
}
u32 SLeagueWarServerOutlet::Rand(i32 n) { return SLogicRand(n); }
void SLeagueWarServerOutlet::ServerMsg(u32 stringId, const char* text) {
    SCenterChatMgr* chat = SGetCenterChatMgr();
    if (!chat) return;
    const char* t = text ? text : "";
    if (Role() == 1)
        chat->CrossSvrMsg(stringId, 2000, 0, t, "", "", "", 1, 1, 0, 4, 0);
    else
        chat->GlobalMsg(stringId, 2000, 0, t, "", "", "", 1, 1, 0, 4, 0);
}
// The result has three meanings: -1 is settle it on this server, 0 or more is the link to use, and
// -2 is a foreign server without a link. Callers test against -1, so -2 never falls through to the
// local registry.
i32 SLeagueWarServerOutlet::ChildOf(u32 svrId) {
    if (Role() != 1 || static_cast<i32>(svrId) == SGetSvrId()) return -1;
    const i32 child = SCrossFindChildSvr(svrId);
    // A league of a server no link serves is left as it is.
    return child < 0 ? -2 : child;
}
void SLeagueWarServerOutlet::LeaguePlaced(const char* uuid, u32 svrId) {
    if (const i32 child = ChildOf(svrId); child != -1) {
        SCrossCallChild(child, "CChatMgr:LeagueMsg", uuid, static_cast<i32>(3026));
    } else if (SCenterChatMgr* chat = SGetCenterChatMgr()) {
        chat->LeagueMsg(uuid, 3026, 2000, 4, "", "", "", "", "", "", "");
    }
}
void SLeagueWarServerOutlet::ReturnMoney(const char* uuid, u32 svrId, i32 gold) {
    if (const i32 child = ChildOf(svrId); child != -1)
        SCrossCallChild(child, "CLeagueMgr:ReturnWarSignupMoney", uuid, gold);
    else if (SCLeagueMgr* mgr = SGetLeagueRegistry())
        mgr->ReturnWarSignupMoney(uuid, gold);
}
void SLeagueWarServerOutlet::Reward(const char* name, u32 svrId, i32 ranked, i32 level, i32 rank, u32 top, u32 winner) {
    // On the host a league that is not ranked gets -2, which keeps its reward away from the host's
    // own registry. Servers in another role get -1 from ChildOf and reward locally.
    if (const i32 child = ranked || Role() != 1 ? ChildOf(svrId) : -2; child != -1) {
        SCrossCallChild(child, "CLeagueMgr:WarRewardLeague", name, level, rank, top, winner);
    } else if (SCLeagueMgr* mgr = SGetLeagueRegistry()) {
        mgr->WarRewardLeague(name, level, rank, top, winner);
    }
}
void SLeagueWarServerOutlet::ClearMoney(const char* uuid, u32 svrId) {
    if (const i32 child = ChildOf(svrId); child != -1)
        SCrossCallChild(child, "CLeagueMgr:ClearWarSignupMoney", uuid);
    else if (SCLeagueMgr* mgr = SGetLeagueRegistry())
        mgr->ClearWarSignupMoney(uuid);
}
u32 SLeagueWarServerOutlet::CreateWarMap() {
    SCenterMapMgr* maps = SGetCenterMapMgr();
    // Without a map manager the instance is 0, which ChkFetchWarData treats as no map.
    return maps ? maps->CreateInstance(SLeagueActivity::kMapTemplate, 0, 0, nullptr, 0, nullptr, nullptr, 0) : 0;
}
void SLeagueWarServerOutlet::InstanceExc(u32 instance, const char* text) {
    if (SCenterMapMgr* maps = SGetCenterMapMgr()) maps->InstanceExc(SLeagueActivity::kMapTemplate, instance, text);
}
void SLeagueWarServerOutlet::OpenWarMap(u32 instance, i32 level, i32 series) {
    SCallWorldByName(SWORLD_ID_ALL, "LeagueMgr:RecvOpenWarMap", instance, level, series);
}
u32 SLeagueWarServerOutlet::SaveRecord(const u8* record, u32 len) {
    // The result says only that the write was queued, and DoSaveWarData keeps the record dirty
    // when it was not.
    return SDBSetGlobal(static_cast<int>(kGlobalSlot), SBinary{record, len}, nullptr, 0, -1) ? 1 : 0;
}
void SLeagueWarServerOutlet::LoadRecord() {
    u8 ctx[2] = {kLeagueDbId, kSubLoadWar};
    // Until the answer arrives m_loaded stays 0, and the tick does nothing.
    if (!SDBGetGlobal(static_cast<int>(kGlobalSlot), ctx, sizeof ctx, -1)) Log("LeagueWar: record load not queued");
}
void SLeagueWarServerOutlet::LoadGMCmds() {
    u8 ctx[2] = {kLeagueDbId, kSubLoadGM};
    SDBGetGlobalGMCmd(0, ctx, sizeof ctx, -1);
}
i32 SLeagueWarServerOutlet::SendToChild(i32 child, const u8* msg, u32 len) {
    return SSendMsgToChildSvr(child, const_cast<u8*>(msg), static_cast<int>(len));
}
i32 SLeagueWarServerOutlet::ChildCount() {
    const SIniConfigHelper* c = GetGlobalServerStartupCfg();
    // The configured count is forced into 0..SSC_GNODE_COUNT, since it bounds the loops over the
    // child links.
    const i32 n = c ? static_cast<i32>(c->GetInt(SSC_CROSS, SSC_WARHOSTGAMESVRCNT)) : 0;
    return n < 0 ? 0 : (n > SSC_GNODE_COUNT ? SSC_GNODE_COUNT : n);
}
void SLeagueWarServerOutlet::ClearChildren() {
    for (i32 i = 0, n = ChildCount(); i < n; ++i) SCrossCallChild(i, "CLeagueMgr:ClearLeagueWarInfo");
}
void SLeagueWarServerOutlet::WinLog(const char* winner, const char* loser) {
    const SLUUID w(winner), l(loser);
    if (ILogicLoger* log = SGetLoger())
        log->CommonLog(SLeagueActivity::kLogWin, &w, &l, nullptr, 0, 0, nullptr, 0, -1);
}
i32 SLeagueWarServerOutlet::LeagueScore(const char* uuid) {
    SCLeagueMgr* mgr = SGetLeagueRegistry();
    SCLeagueObj* l = mgr ? mgr->FindLeagueById(uuid) : nullptr;
    // -1 tells a league that is not on this server from one whose score is 0.
    return l ? l->GetScoreValue() : -1;
}
// Undoes the payment RspSignWar took in advance. The host's answer goes to every child, so on a
// server that does not have the league this must change nothing.
void SLeagueWarServerOutlet::Refund(const char* uuid, i32 gold) {
    SCLeagueMgr* mgr = SGetLeagueRegistry();
    SCLeagueObj* l = mgr ? mgr->FindLeagueById(uuid) : nullptr;
    if (!l) return;
    // At most what the league paid into this season.
    const i32 paid = l->GetWarSignupMoney();
    // With 500 on record, a refund of 800 gives back 500 and leaves 0, so repeating the same
    // refusal cannot create gold.
    const i32 back = gold < 0 ? 0 : (gold > paid ? paid : gold);
    const i64 sum = static_cast<i64>(l->GetUnaryAttr(league_unary_gold)) + back;
    l->SetUnaryAttr(league_unary_gold, sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(sum));
    l->SetWarSignupMoney(paid - back);
}
void SLeagueWarServerOutlet::RunScript(const char* text) {
    if (IScriptEnv* env = SGetScriptEnv()) env->DoString(text);
}

SLeagueActivity::SLeagueActivity() : m_default(new (std::nothrow) SLeagueWarServerOutlet), m_out(m_default.get()) {
    m_signups.reserve(kMaxSignups);
}
SLeagueActivity::~SLeagueActivity() = default;

// A null outlet brings back the built-in one, which this object owns; an outlet passed in is not
// owned.
void SLeagueActivity::SetOutlet(ILeagueWarOutlet* outlet) { m_out = outlet ? outlet : m_default.get(); }

// Empties only the season's data. State, next step, series and stage are left to the callers,
// which reset them as they need.
void SLeagueActivity::ClearSeason() {
    m_signups.clear();
    m_signupNames.clear();
    m_ranked.clear();
    for (SLeagueWarLevel& l : m_levels) l = SLeagueWarLevel{};
}

void SLeagueActivity::Init() {
    ClearSeason();
    m_state = m_nextOp = 0;
    m_series = -1;
    m_stage = 0;
    m_annCounter = m_annOn = m_annTick = 0;
    m_rankCounter = m_rankOn = m_rankTick = 0;
    m_syncTick = 0;
    m_dirty = 0;
    m_loaded = 0;
    m_banner = 0;
    m_push = 0;
    m_pushPending = 0;
    // A child gets its season from the host, so m_loaded stays 0 on it after this.
    if (Out().Role() == 2) return;
    Out().LoadRecord();
}

void SLeagueActivity::Unit() { m_ranked.clear(); }

void SLeagueActivity::NotifyShutdown() {
    if (Out().Role() == 2) return;
    // Marking does nothing before the load has finished, so an early shutdown cannot write an
    // empty season over the stored one.
    MarkSaveWarDataFlag(1, 0);
    DoSaveWarData();
}

void SLeagueActivity::ProcDBLoadWarData(IProcResult* result) {
    // Only the first successful answer counts. A later one would overwrite a season that is
    // already running.
    if (m_loaded || !result || result->GetRetCode() != 1) return;
    const u8* data = nullptr;
    const u32 n = result->GetRowCount() > 0 ? result->GetData(0, 0, data) : 0;
    if (data && n) LoadFromBuff(data, static_cast<int>(n));
    // Set after the parsing, because re-adding sign-ups calls MarkSaveWarDataFlag, which ignores
    // calls until now. An empty or refused record also counts as loaded, and the season then
    // starts blank.
    m_loaded = 1;
    // The stored GM commands are asked for last, so their scripts find the season already in
    // place.
    Out().LoadGMCmds();
}

void SLeagueActivity::ProcDBLoadOfflinemMsg(IProcResult* result) {
    if (!result || result->GetRetCode() == 0 || result->GetExeCode() != 0) return;
    // The first column of each row is a script, and the rows run in the order they come.
    for (u32 r = 0, rows = result->GetRowCount(); r < rows; ++r) {
        // A cell is not ended in the table: the text is its bytes up to a stored zero.
        const char* cell = nullptr;
        const u32 n = result->GetData(r, 0, cell);
        const std::string text = cell ? std::string(cell, strnlen(cell, n)) : std::string();
        if (!text.empty()) Out().RunScript(text.c_str());
    }
}

// ---- the record ----

u32 SLeagueActivity::SaveToBuff(u8* buf, u32 size) const {
    const u32 s = static_cast<u32>(m_signupNames.size());
    // The size is worked out before a byte is written: header and ranked leagues in any state, the
    // sign-up list only in state 1, and series, stage and 32 pairs only in state 2. LoadFromBuff
    // repeats this sum, so the two must change together.
    u64 need = kHeadLen + static_cast<u64>(kDataLen) * m_ranked.size();
    if (m_state == 1) need += static_cast<u64>(kCacheLen) * m_signups.size();
    if (m_state == 2) need += 8 + 8 * 4 * kPairLen;
    if (!buf || need > size || need > kRecordMax) return 0;
    // Zeroing covers the gaps between fields. Byte 3 also stays 0; LoadFromBuff takes it as the
    // next step, and LoadChkWarState then works out the real one for state 2.
    std::memset(buf, 0, static_cast<size_t>(need));
    buf[2] = static_cast<u8>(m_state);
    Put32(buf + 4, static_cast<u32>(m_ranked.size()));
    Put32(buf + 8, s);
    u8* p = buf + kHeadLen;
    for (const auto& [name, d] : m_ranked) {
        // The id takes bytes 0-49 and the name 50-66. Byte 67 is padding, and the numbers start at
        // 68.
        std::memcpy(p, d.uuid, 50);
        std::memcpy(p + 50, d.name, 17);
        Put32(p + 68, d.level);
        Put32(p + 72, d.rank);
        Put32(p + 76, d.score);
        // Pair and side are not read back on loading, where the pairs are arranged again from the
        // level table instead.
        Put32(p + 80, static_cast<u32>(d.pair));
        Put32(p + 84, static_cast<u32>(d.side));
        Put32(p + 88, d.svrId);
        p += kDataLen;
    }
    if (m_state == 1) {
        for (const SLeagueWarCacheData& c : m_signups) {
            std::memcpy(p, c.uuid, 50);
            std::memcpy(p + 50, c.name, 17);
            Put32(p + 68, c.time);
            Put32(p + 72, c.gold);
            Put32(p + 76, c.score);
            Put32(p + 80, c.svrId);
            p += kCacheLen;
        }
    }
    if (m_state == 2) {
        // A series of -1 survives the unsigned cast, because the loader casts it back.
        Put32(p, static_cast<u32>(m_series));
        Put32(p + 4, m_stage);
        p += 8;
        for (const SLeagueWarLevel& l : m_levels) {
            for (const SLeagueWarPair& pr : l.pairs) {
                Put32(p, pr.instance);
                Put32(p + 4, static_cast<u32>(pr.left));
                Put32(p + 8, static_cast<u32>(pr.right));
                Put32(p + 12, static_cast<u32>(pr.result));
                p += kPairLen;
            }
        }
    }
    return static_cast<u32>(need);
}

// Rebuilds the season from a record and returns the bytes used, or 0 when it is refused. The old
// season is dropped before any check, so a refusal leaves an empty one.
u32 SLeagueActivity::LoadFromBuff(const u8* data, int length) {
    ClearSeason();
    m_state = m_nextOp = 0;
    m_series = -1;
    m_stage = 0;
    if (!data || length < static_cast<int>(kHeadLen)) {
        Log("LeagueWar: record shorter than its header refused");
        return 0;
    }
    const u32 len = static_cast<u32>(length);
    const u32 state = data[2], r = Get32(data + 4), s = Get32(data + 8);
    // The sum is 64-bit because the counts come straight from the bytes: a huge count would wrap
    // in 32 bits and look as if it fitted.
    u64 need = kHeadLen + static_cast<u64>(kDataLen) * r;
    if (state == 1) need += static_cast<u64>(kCacheLen) * s;
    if (state == 2) need += 8 + 8 * 4 * kPairLen;
    if (state > 2 || r > kMaxRanked || s > kMaxSignups || need > len) {
        char line[128];
        std::snprintf(line, sizeof line, "LeagueWar: record refused (state %u, ranked %u, sign-ups %u, %u bytes)",
                      state, r, s, len);
        Log(line);
        return 0;
    }
    // Levels and ranks first: a refused record keeps nothing.
    for (u32 i = 0; i < r; ++i) {
        const u8* p = data + kHeadLen + kDataLen * i;
        // Level and rank must each be 0-7, matching the eight levels of the table.
        if (Get32(p + 68) >= 8 || Get32(p + 72) >= 8) {
            Log("LeagueWar: record with a level or rank out of range refused");
            return 0;
        }
    }
    m_state = state;
    m_nextOp = data[3];
    const u8* p = data + kHeadLen;
    for (u32 i = 0; i < r; ++i, p += kDataLen) {
        const std::string uuid = FieldText(p, 50), name = FieldText(p + 50, 17);
        DoAddWarLg(name.c_str(), uuid.c_str(), Get32(p + 68), Get32(p + 72), Get32(p + 76), Get32(p + 88));
    }
    if (state == 1) {
        for (u32 i = 0; i < s; ++i, p += kCacheLen) {
            const std::string uuid = FieldText(p, 50), name = FieldText(p + 50, 17);
            // The record keeps the time first while this call takes it last. Passing on the stored
            // time, not the current one, keeps the order among leagues with equal gold.
            RspSignupWar(name.c_str(), uuid.c_str(), Get32(p + 72), Get32(p + 76), Get32(p + 80), Get32(p + 68));
        }
    } else if (state == 2) {
        m_series = static_cast<i32>(Get32(p));
        m_stage = Get32(p + 4);
        p += 8;
        for (u32 l = 0; l < 8; ++l) {
            for (u32 a = 0; a < 4; ++a, p += kPairLen) {
                SLeagueWarPair& pr = m_levels[l].pairs[a];
                pr.instance = Get32(p);
                pr.left = static_cast<i32>(Get32(p + 4));
                pr.right = static_cast<i32>(Get32(p + 8));
                pr.result = static_cast<i32>(Get32(p + 12));
                // Runs once the pair's fields are filled in, and after the ranked leagues were
                // added above.
                DoArrangeWarLgAgainst(l, a);
            }
        }
    }
    // Loading leaves nothing to write back.
    m_dirty = 0;
    // The record may be hours or days old, so the restored state has to be fitted to the current
    // time.
    LoadChkWarState();
    return static_cast<u32>(p - data);
}

// Tells whether the clock is inside the span in which round n can still be taken up. Each later
// round's time keys lie 3 further on, because one time is a weekday, hour and minute.
i32 SLeagueActivity::ChkWarEnableTime(i32 n) const {
    i32 begin, end;
    if (n == 0) {
        begin = LWT_ANNOUNCE, end = LWT_ADMISSION;
    } else if (n == 1) {
        begin = LWT_WAREND, end = LWT_ADMISSION + 3;
    } else if (n == 2) {
        begin = LWT_WAREND + 3, end = LWT_ADMISSION + 6;
    } else {
        return 0;
    }
    const i32 now = NowWeekMinute();
    // Both ends count as inside. The span must not cross Sunday 00:00: from Saturday 23:00 (10020)
    // to Sunday 01:00 (60) no minute would match.
    return WeekMinute(begin) <= now && now <= WeekMinute(end) ? 1 : 0;
}

void SLeagueActivity::LoadChkWarState() {
    SLeagueCfg* c = Cfg();
    // If sign-up closed while the server was down, the season falls back to idle instead of going
    // on to the draw.
    if (m_state == 1 && !(c && c->IsSignupWarTime())) m_state = 0;
    if (m_state != 2) return;
    const i32 s = m_series;
    const u32 st = m_stage;
    // Nothing of the first round has begun, so the draw is made again from step 1.
    if (s == 0 && st == 0 && ChkWarEnableTime(0)) {
        m_nextOp = 1;
    } else if (((s == 0 && st == 2) || (s == 1 && st == 0)) && ChkWarEnableTime(1)) {
        m_nextOp = 2;
    } else if (((s == 1 && st == 2) || (s == 2 && st == 0)) && ChkWarEnableTime(2)) {
        m_nextOp = 2;
    } else {
        // Everything else cannot be resumed, including a round stopped at stage 1. The state stays
        // 2, and step 0 of TickState picks sign-up or idle at the next tick.
        m_nextOp = 0;
        m_series = -1;
        m_stage = 0;
        DoClearAllWarLgAgainst();
    }
}

void SLeagueActivity::MarkSaveWarDataFlag(u8 dirty, u32 push) {
    // Nothing may be marked before the load, or a blank season could replace the stored one. A
    // child never saves.
    if (!m_loaded || Out().Role() == 2) return;
    m_dirty = dirty;
    m_push = push;
}

// The record stays dirty until its write was queued: a refused one goes at the next save.
u32 SLeagueActivity::DoSaveWarData() {
    if (!m_dirty) return 0;
    static u8 buf[kRecordMax];
    const u32 len = SaveToBuff(buf, sizeof buf);
    if (!len || !Out().SaveRecord(buf, len)) return 0;
    m_dirty = 0;
    // While sign-up is open a save is pushed to the children only on request, since the host
    // already sends them each sign-up result. In the other states each save is followed by a push.
    if (m_push || m_state != 1) {
        m_push = 0;
        if (Out().Role() == 1) m_pushPending = 1;
    }
    return 1;
}

// Sends the season from the host to one child, or to all of them when child is negative. Without
// force it goes out only if a save has asked for it.
void SLeagueActivity::DoSyncWarData(i32 child, u32 force) {
    if (Out().Role() != 1 || (!force && !m_pushPending)) return;
    m_pushPending = 0;
    ICompressor* z = SGetCompressor();
    static u8 record[kRecordMax];
    const u32 len = SaveToBuff(record, sizeof record);
    if (!z || !len) return;
    // The compressor writes its worst case; only a record that fits the push limit goes out.
    static u8 msg[6 + SLzoCompressBound(kRecordMax)];
    // This is the room on entry and the compressed length afterwards, which is why it is compared
    // with the push limit only after the call.
    u32 m = sizeof msg - 6;
    if (!z->Compress(msg + 6, m, record, len, 1) || m > kPushMax) {
        Log("LeagueWar: record does not compress into the push limit");
        return;
    }
    // The message starts with a 2-byte type and a 4-byte compressed length, so the packed record
    // begins at byte 6.
    Put16(msg, kMsgLgWarData);
    Put32(msg + 2, m);
    if (child >= 0) {
        Out().SendToChild(child, msg, 6 + m);
        return;
    }
    for (i32 i = 0, n = Out().ChildCount(); i < n; ++i) Out().SendToChild(i, msg, 6 + m);
}

void SLeagueActivity::ClearLeagueWarInfo() {
    const u32 role = Out().Role();
    if (role != 2) {
        u8 empty[kHeadLen] = {};
        // A header of zeros reads back as state 0 with no leagues, so a restart does not bring the
        // cleared season back. It is written directly, without the dirty flag.
        Out().SaveRecord(empty, sizeof empty);
    }
    ClearSeason();
    m_state = m_nextOp = 0;
    // Only the host passes the clear on. A child has role 2 and stops here, so the call cannot
    // travel in circles.
    if (role == 1) Out().ClearChildren();
}

void SLeagueActivity::OnChangeSeverID(u32 oldId, u32 newId) {
    if (!m_loaded || oldId == newId) return;
    for (SLeagueWarCacheData& c : m_signups)
        if (c.svrId == oldId) c.svrId = newId;
    for (auto& [name, d] : m_ranked)
        if (d.svrId == oldId) d.svrId = newId;
    // The push is requested so that the children's copies get the new id even during sign-up, when
    // a plain save would not send one.
    MarkSaveWarDataFlag(1, 1);
}

void SLeagueActivity::GMGetLeagueWarInfo() {
    char line[160];
    std::snprintf(line, sizeof line, "WarInfo: WarState=%u WarNextOp=%u CurSignupCnt=%u CurRankCnt=%u", m_state,
                  m_nextOp, static_cast<u32>(m_signupNames.size()), static_cast<u32>(m_ranked.size()));
    Log(line);
}

// ---- sign-ups ----

void SLeagueActivity::SortSignups() {
    std::stable_sort(m_signups.begin(), m_signups.end(), [](const SLeagueWarCacheData& a, const SLeagueWarCacheData& b) {
        // More gold comes first, and the earlier sign-up wins a tie: 300 at time 20, 500 at time
        // 30 and 300 at time 10 sort as 500, 300 at 10, 300 at 20.
        return a.gold != b.gold ? a.gold > b.gold : a.time < b.time;
    });
}

// A ranked league counts as signed up as well, so it cannot enter the list a second time.
u32 SLeagueActivity::HaveSignupWar(const char* name) const {
    if (!name) return 0;
    return m_ranked.count(name) || m_signupNames.count(name) ? 1 : 0;
}

u32 SLeagueActivity::RspSignupWar(const char* name, const char* uuid, u32 gold, u32 score, u32 svrId, u32 time) {
    if (!name || !*name || !uuid || !*uuid || HaveSignupWar(name)) return 0;
    // The list's room is reserved once: it never grows past it.
    if (m_signups.size() >= kMaxSignups) return 0;
    SLeagueWarCacheData c;
    CopyText(c.uuid, sizeof c.uuid, uuid);
    CopyText(c.name, sizeof c.name, name);
    c.time = time;
    c.gold = gold;
    c.score = score;
    c.svrId = svrId;
    m_signups.push_back(c);
    // The name is taken from the entry, after any cut to the field size, so the set and the list
    // hold the same text.
    m_signupNames.insert(c.name);
    SortSignups();
    MarkSaveWarDataFlag(1, 0);
    return 1;
}

// Adds gold to an existing sign-up. A league that is only ranked passes the check but has no entry
// to raise, which is why DoSignWar turns ranked leagues away first.
u32 SLeagueActivity::RspSignupWarEx(const char* name, u32 gold) {
    if (!HaveSignupWar(name)) return 0;
    for (SLeagueWarCacheData& c : m_signups)
        if (std::strcmp(c.name, name) == 0) c.gold += gold;
    // The larger sum may move the league up the list.
    SortSignups();
    MarkSaveWarDataFlag(1, 0);
    return 1;
}

// Applies the host's verdict to this child's copy. It runs on each child, whichever one asked, so
// the refund depends on the league being found here.
void SLeagueActivity::ProcRecvWarSignup(const char* uuid, const char* name, u32 gold, u32 score,
                                        const char* playerName, u32 continued, u32 accepted) {
    if (SGetSvrType() != 0) return;
    if (!accepted)
        Out().Refund(uuid, static_cast<i32>(gold));
    else if (!continued)
        RspSignupWar(name, uuid, gold, score, static_cast<u32>(SGetSvrId()), static_cast<u32>(SUnixTimeStamp()));
    else
        RspSignupWarEx(name, gold);
    ICPlayerDirectory* d = SGetCPlayerDirectory();
    ICPlayer* p = d && playerName ? d->FindCPlayerByName(playerName) : nullptr;
    // Only the server where the player is online sends the refreshed first page of 8.
    if (p && p->GetOfflineTime() == 0) SendSrhWarSignup(p, 8, 0);
}

u32 SLeagueActivity::BuildSrhWarSignup(u8* out, u32 cap, u32 playerId, u32 count, u32 first) const {
    const u32 total = static_cast<u32>(m_signups.size());
    u32 n = 0;
    // Checking first against the total keeps the subtraction from wrapping below zero. With 10
    // sign-ups, first 8 and count 8, two entries go out; from first 10 on, none do.
    if (first < total) n = std::min<u32>(count, total - first);
    n = std::min<u32>(n, 255);
    // The head takes 11 bytes and each entry 21, so two entries make 53 bytes.
    const u32 len = 11 + 21 * n;
    if (!out || len > cap) return 0;
    std::memset(out, 0, len);
    out[0] = kFamilyLeague;
    out[1] = kSubSignupList;
    Put32(out + 2, playerId);
    // Tells the client how many ranked places are free; a list over the limit gives 0 instead of
    // wrapping.
    out[6] = static_cast<u8>(kMaxRanked - std::min<u32>(kMaxRanked, static_cast<u32>(m_ranked.size())));
    Put16(out + 7, total);
    out[9] = static_cast<u8>(first);
    out[10] = static_cast<u8>(n);
    for (u32 i = 0; i < n; ++i) {
        const SLeagueWarCacheData& c = m_signups[first + i];
        u8* e = out + 11 + 21 * i;
        // Only 16 bytes of the name are copied, so byte 16 of the entry stays zero and ends the
        // text. The gold follows at byte 17.
        std::memcpy(e, c.name, 16);
        Put32(e + 17, c.gold);
    }
    return len;
}

void SLeagueActivity::SendSrhWarSignup(ICPlayer* player, u32 count, u32 first) {
    if (!player) return;
    // Sized for the 255 entries the builder allows at most, so the capacity check cannot fail
    // here.
    u8 buf[11 + 21 * 255];
    const u32 len = BuildSrhWarSignup(buf, sizeof buf, player->GetPlayerId(), count, first);
    if (len) player->SendMsgToPlayerWorld(buf, len);
}

// ---- the tick ----

void SLeagueActivity::TickSignup() {
    SLeagueCfg* c = Cfg();
    if (c && c->IsSignupWarTime()) {
        _ORV_DATETIME now{};
        SToDataTime(SUnixTimeStamp(), now);
        // The tick comes about once a second, so the condition holds many times within that
        // minute. m_banner lets the message out once and is reset when the minute has passed.
        if (now.hour == WarTime(8) && now.minute == WarTime(9)) {
            if (!m_banner) Out().ServerMsg(2804, nullptr);
            m_banner = 1;
        } else {
            m_banner = 0;
        }
        return;
    }
    // Sign-up has closed: the list is turned into the war's line-up while the state is still 1,
    // and then the war begins at step 1.
    ArrangeWarInfoPre();
    m_state = 2;
    m_nextOp = 1;
    if (m_loaded && Out().Role() != 2) {
        m_dirty = 1;
        m_push = 0;
    }
}

// Runs at most one step per tick. The steps go 1 (draw), then 2 (announce), 3 (open maps) and 4
// (rank) for each of three rounds, then 5 (final ranking) and 0 (leave the war). A step whose time
// has not come returns without marking the record.
void SLeagueActivity::TickState() {
    SLeagueCfg* c = Cfg();
    if (!c) return;
    // Gives the lowest of the three rounds whose window is open, or -1.
    auto anyWindow = [&](i32 (SLeagueCfg::*test)(i32) const) {
        for (i32 t = 0; t < 3; ++t)
            if ((c->*test)(t)) return t;
        return -1;
    };
    switch (m_nextOp) {
        case 1:
            if (!c->IsAnnounceWarTime(0)) return;
            DoRandomAgainst();
            // This returns before the mark at the end; the record is marked when step 2 runs.
            m_nextOp = 2;
            return;
        case 2: {
            const i32 t = anyWindow(&SLeagueCfg::IsAnnounceWarTime);
            if (t < 0) return;
            // The open window sets the round, not a counter, so a season resumed after a restart
            // picks up the right one.
            m_series = t;
            m_stage = 0;
            EndShowWarRankMsg();
            BeginAnnounce();
            m_nextOp = 3;
            break;
        }
        case 3:
            if (anyWindow(&SLeagueCfg::IsEnterWarMapTime) < 0) return;
            EndAnnounce();
            DoCreateWarMap();
            m_stage = 1;
            m_nextOp = 4;
            break;
        case 4:
            // The round ends at the first tick with no war window open. That window must therefore
            // already be open on the tick after the maps are made, or the round would be ranked at
            // once.
            if (anyWindow(&SLeagueCfg::IsLeagueWarTime) >= 0) return;
            DoArrangeRank();
            // Rounds 0 and 1 go back to wait for the next announcement, and round 2 leads to the
            // final ranking.
            m_nextOp = m_series == 2 ? 5 : 2;
            break;
        case 5:
            if (anyWindow(&SLeagueCfg::IsLeagueWarTime) >= 0) return;
            DoFinalArrange();
            BeginShowWarRankMsg();
            m_series = -1;
            m_stage = 0;
            m_nextOp = 0;
            break;
        case 0:
            // Leaves state 2 for good, straight into a new sign-up if its time has already come.
            m_state = c->IsSignupWarTime() ? 1 : 0;
            break;
        default:
            return;
    }
    // No push has to be asked for here, because DoSaveWarData pushes each save made outside the
    // sign-up state.
    MarkSaveWarDataFlag(1, 0);
}

void SLeagueActivity::TimeTrigger1FPS() {
    if (!m_loaded || Out().Role() == 2) return;
    SLeagueCfg* c = Cfg();
    if (m_state == 0) {
        if (c && c->IsSignupWarTime()) {
            m_state = 1;
            MarkSaveWarDataFlag(1, 0);
        }
    } else if (m_state == 1) {
        TickSignup();
    } else if (m_state == 2) {
        TickState();
    }
    // A setting below 1 would divide by zero: it counts as 1.
    auto interval = [](i32 key, const char* what) {
        const i32 v = WarTime(key);
        if (v >= 1) return static_cast<u32>(v);
        // One slot for each of the two keys, 0 and 1, so a bad setting is logged once and not each
        // second.
        static u32 logged[2];
        if (!logged[key & 1]) {
            char line[96];
            std::snprintf(line, sizeof line, "LeagueWar: %s below 1 counts as 1", what);
            Log(line);
            logged[key & 1] = 1;
        }
        return 1u;
    };
    // With an interval of 60 this runs at ticks 0, 60, 120 and so on, the first one included.
    if (m_annTick % interval(0, "announce_time_interval") == 0) DoAnnounce();
    ++m_annTick;
    if (m_rankTick % interval(1, "show_rank_time_interval") == 0) DoShowWarRankMsg();
    ++m_rankTick;
    // Saving comes before the push, so a change made in this tick can already go out with it.
    DoSaveWarData();
    // Pushes are tried every fifth tick, so several saves in between cost the children only one
    // message.
    if (m_syncTick % 5 == 0) DoSyncWarData(-1, 0);
    ++m_syncTick;
}
