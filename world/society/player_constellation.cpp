/*
 * Keeps one player's star-sign state: the birthday and its sign, a fortune drawn once per calendar
 * day with three matched signs, and the stamping of stars that adds attributes to the player's
 * NPC. The database answers fill the members through OnLoadRet and OnSetBirthdayRet, and Save
 * packs them back into a versioned binary record once SetDirty has flagged it. The stamp counters
 * share one array, m_sync; SetSyncAttr marks a changed one and Active sends the marked ones to the
 * client together. Attribute totals go from CalcTotalUpAttrVal into the cache m_totals and then
 * onto the NPC, with m_applied remembering what was added, so a change must run DeApply, Ref and
 * Apply in that order.
 */
#include "world/society/player_constellation.h"

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "db/db_datatable.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "records/cplayer_shrdata.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/numeric.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/society/constellation_cfgs.h"
#include "world/society/constellation_mgr.h"
#include "world/society/society_cfgs.h"
#include "world/society/society_msg.h"
#include "world/task/task_center_call.h"

namespace {

// These two bytes lead the context of the birthday write, ahead of the player id and the birthday.
constexpr u8 kConstellDbId = 9, kDbBirthday = 0;
constexpr i32 kSocFailed = 1, kSocSpeedMatchSoon = 107, kSocNoStamp = 118, kSocNoEnergy = 119, kSocNoExp = 120,
              kSocNoMoney = 121;
constexpr i32 kLogMoney = 231, kLogExp = 232, kLogEnergy = 233;
constexpr u32 kSpeedMatchGapMs = 60000;
// Indexes into m_sync, also sent to the client as the counter's id. Stars take one slot per sign
// from 3 to 14, which is why the level sits at 15.
constexpr i32 kCntExtraMax = 0, kCntUsed = 1, kCntExtraLeft = 2, kCntStars = 3, kCntLevel = 15;
// Stars past the tenth of a sign add no star bonus, and the tenth is also the one that earns the
// sign's own bonus.
constexpr i32 kStarBonusCap = 10;

SPlayer* Valid(i32 index) {
    SPlayer* p = SGetPlayerByIndex(index);
    return p && p->IsValid() ? p : nullptr;
}
// A missing configuration reads as 0, which also makes the maximum stamp level 0, so ChkCanStamp
// then refuses.
i32 Cfg(i32 key) {
    const SConstellCfg* c = SGetConstellCfg();
    return c ? c->Get(key) : 0;
}
u32 StampingOn() { return SGetCenterComShrData(SCSD_CONSTELLATION_ON) != 0 ? 1 : 0; }
u32 ServerNow() { return static_cast<u32>(SUnixTimeStamp()); }
// One clock for all players in the process; SetClock swaps it.
u32 (*g_clock)() = ServerNow;
u32 Now() { return g_clock(); }
// Copied bytewise because the record has 16-bit fields at odd offsets, such as 31. The byte order
// is the host's.
void Put16(u8* at, u16 v) { std::memcpy(at, &v, 2); }
void Put32(u8* at, u32 v) { std::memcpy(at, &v, 4); }
u16 Get16(const u8* at) {
    u16 v;
    std::memcpy(&v, at, 2);
    return v;
}
i32 Get32(const u8* at) {
    i32 v;
    std::memcpy(&v, at, 4);
    return v;
}
u16 Clamp16(i32 v) { return static_cast<u16>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)); }
// 255 stands for no match in the stored record, since -1 does not fit the unsigned byte.
u8 MatchByte(i32 sign) { return sign >= 0 && sign < kConstellSigns ? static_cast<u8>(sign) : 255; }
// Birthdays before 1970 travel as negative 32-bit times.
i32 SignOf(u32 birthday) {
    _ORV_DATETIME d{};
    SToDataTime(static_cast<i32>(birthday), d);
    return SConstellationMgr::GetConstellByDataTime(d.month, d.day);
}
// A star's row by (sign, index); invalid without it.
STabRowQueryer StarRow(i32 sign, i32 index) {
    STabRowQueryer q;
    if (const SConstellStarSet* t = SGetConstellStarSet()) t->GetStarRow(t->GetStarId(sign, index), q);
    return q;
}
i32 Col(const STabRowQueryer& q, i32 col) { return static_cast<i32>(q.GetInt(col)); }

}  // namespace

// Layout: version at 0, fortune at 8 and 12, matches at 16 to 18, level at 31, used at 33, extra
// at 35, stars at 37 to 48. The gaps stay zero from the memset. Moving a field needs a new version
// number and a matching branch in LoadConstellData.
u32 SConstellTransHelper::SaveConstellData(const SConstellRecord& rec, u8* buf, u32 size) {
    if (!buf || size < kConstellRecordV1) return 0;
    std::memset(buf, 0, kConstellRecordV1);
    Put32(buf, 1);
    Put32(buf + 8, static_cast<u32>(rec.fortune[0]));
    Put32(buf + 12, static_cast<u32>(rec.fortune[1]));
    std::memcpy(buf + 16, rec.match, 3);
    Put16(buf + 31, rec.level);
    Put16(buf + 33, rec.used);
    Put16(buf + 35, rec.extra);
    std::memcpy(buf + 37, rec.stars, 12);
    return kConstellRecordV1;
}

u32 SConstellTransHelper::LoadConstellData(const u8* data, u32 len, SConstellRecord& rec) {
    if (!data || len < 4) return 0;
    const i32 version = Get32(data);
    // A version of 0 or less is the shorter record without stamp data, so it is held to the
    // smaller length and its level, counters and stars keep the defaults of SConstellRecord.
    if (len < (version <= 0 ? kConstellRecordV0 : kConstellRecordV1)) return 0;
    SConstellRecord r;
    r.fortune[0] = Get32(data + 8);
    r.fortune[1] = Get32(data + 12);
    std::memcpy(r.match, data + 16, 3);
    if (version > 0) {
        r.level = Get16(data + 31);
        r.used = Get16(data + 33);
        r.extra = Get16(data + 35);
        std::memcpy(r.stars, data + 37, 12);
    }
    // Assigned only after the length checks, so a refused record leaves the caller's copy as it
    // was.
    rec = r;
    return 1;
}

void SPlayerConstellation::SetClock(u32 (*now)()) { g_clock = now ? now : ServerNow; }

// Resets the whole object, so nothing of the pool slot's previous player carries over.
void SPlayerConstellation::Init(int ownerPoolIndex) {
    *this = SPlayerConstellation();
    m_owner = ownerPoolIndex;
    // A negative total means not calculated yet; GetTotalUpAttrVal fills it on first use. Zero
    // would be taken as a finished total.
    for (i32& t : m_totals) t = -1;
}

// Publishes the sign in the player's shared world data. It has to run after each change of m_sign,
// as the load and ReqSetBirthday do.
void SPlayerConstellation::Online() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (p && p->GetShrData()) p->GetShrData()->ChgWorldShrIData(SPSW_CONSTELL, m_sign);
}

// A result of 1 says only that the request was taken; the members are filled later by OnLoadRet.
u32 SPlayerConstellation::Load(u8* ctx, u32 len) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && SDBGetStarData(p->GetName(), ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SPlayerConstellation::OnLoadRet(IProcResult* r) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !r || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    // No row is a player without stored star data, which counts as a successful load with the
    // defaults kept.
    if (r->GetRowCount() == 0) return 1;
    i32 birthdayCol = 0, timeCol = 0;
    r->GetData(0, 0, birthdayCol);
    r->GetData(0, 1, timeCol);
    const u32 birthday = static_cast<u32>(birthdayCol), fortuneTime = timeCol > 0 ? static_cast<u32>(timeCol) : 0;
    if (birthday != 0) {
        m_birthday = birthday;
        m_sign = SignOf(birthday);
        Online();
        SPlayerCompCall(*p, "SyncBrd", birthday, 1u);
    }
    // A stored time ahead of the clock is pulled back to now, so the draw counts as today's and
    // lasts until the date changes.
    m_fortuneTime = fortuneTime > Now() ? Now() : fortuneTime;
    const unsigned char* data = nullptr;
    const u32 n = r->GetData(0, 2, data);
    if (!data || n == 0) return 1;
    SConstellRecord rec;
    if (!SConstellTransHelper::LoadConstellData(data, n, rec)) {
        char line[96];
        std::snprintf(line, sizeof line, "constellation record of %u bytes of %s refused", n, p->GetName());
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 4);
        return 0;
    }
    m_fortune[0] = rec.fortune[0];
    m_fortune[1] = rec.fortune[1];
    // A stored 255 comes back as 255, not -1. Both mean no match: FortuneStatus rejects values
    // outside the sign range, and both are sent to the client as the byte 255.
    for (i32 i = 0; i < 3; ++i) m_match[i] = rec.match[i];
    // Written straight into m_sync, bypassing SetSyncAttr, because SendStampData below sends
    // level, counts and stars in one message and no change marks are needed.
    m_sync[kCntLevel] = rec.level;
    m_sync[kCntUsed] = rec.used;
    m_sync[kCntExtraLeft] = rec.extra;
    for (i32 s = 0; s < kConstellSigns; ++s) m_sync[kCntStars + s] = rec.stars[s];
    SendFortune();
    SendStampData();
    if (StampingOn()) {
        // The totals are calculated before they are applied, as ApplyStampAttr uses the cached
        // values. With stamping off the player still sees the stars but gets no attributes from
        // them.
        RefAllAttrTotalUpVal();
        ApplyStampAttr(kConstellStampAttrs);
    }
    return 1;
}

u32 SPlayerConstellation::Save(u8* ctx, u32 len) {
    SPlayer* p = Valid(m_owner);
    if (!p) return 0;
    SConstellRecord rec;
    rec.fortune[0] = m_fortune[0];
    rec.fortune[1] = m_fortune[1];
    for (i32 i = 0; i < 3; ++i) rec.match[i] = MatchByte(m_match[i]);
    rec.level = Clamp16(m_sync[kCntLevel]);
    rec.used = Clamp16(m_sync[kCntUsed]);
    rec.extra = Clamp16(m_sync[kCntExtraLeft]);
    for (i32 s = 0; s < kConstellSigns; ++s) {
        const i32 v = m_sync[kCntStars + s];
        rec.stars[s] = static_cast<u8>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    // Shared by all saves on this thread and overwritten by the next one; it keeps 8 KB off the
    // stack.
    static thread_local u8 buf[8192];
    const u32 n = SConstellTransHelper::SaveConstellData(rec, buf, sizeof buf);
    return SDBSetStarData(p->GetName(), static_cast<i32>(m_fortuneTime), SBinary{buf, n}, ctx, len, p->GetDBIndex())
               ? 1
               : 0;
}

void SPlayerConstellation::SetDirty() const {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetDBMgr().SetDirtyFlag(SPDB_CONSTELLATION, 1);
}

// ---- birthday ----

void SPlayerConstellation::ReqSetBirthday(i32 year, i32 month, i32 day) {
    // The birthday can be set once. The pending flag also holds off a second request while the
    // first write is unanswered, when m_birthday is still 0.
    SPlayer* p = Valid(m_owner);
    if (!p || year <= 0 || month <= 0 || day <= 0 || m_birthday != 0 || m_birthdayPending) return;
    // A date the calendar does not have would be stored as another day with another sign.
    const i32 sign = SConstellationMgr::GetConstellByDataTime(month, day);
    if (sign < 0) return;
    m_sign = sign;
    Online();
    _ORV_DATETIME d{};
    d.year = year;
    d.month = month;
    d.day = day;
    const u32 birthday = static_cast<u32>(SFromDataTime(d));
    // Ten bytes: two ids, the player id at 2 and the birthday at 6. OnSetBirthdayRet checks this
    // length and reads the birthday back from offset 6, so both must change together.
    u8 ctx[10] = {kConstellDbId, kDbBirthday};
    Put32(ctx + 2, p->GetPlayerId());
    Put32(ctx + 6, birthday);
    if (!SDBSetStarBaseInfo(p->GetName(), static_cast<i32>(birthday), ctx, sizeof ctx, p->GetDBIndex()))
        return SWorldSendSocietyMsg(m_owner, kSocFailed, 0);
    m_birthdayPending = 1;
}

void SPlayerConstellation::OnSetBirthdayRet(IProcResult* r) {
    // Cleared before any check, so a failed write lets the player ask again.
    m_birthdayPending = 0;
    SPlayer* p = Valid(m_owner);
    if (!p || !r) return;
    u32 n = 0;
    const u8* ctx = r->GetParam(n);
    if (r->GetExeCode() != 0 || r->GetRetCode() == -1 || !ctx || n != 10) return SWorldSendSocietyMsg(m_owner, kSocFailed, 0);
    // Only the confirmed write sets m_birthday, and CanDrawFortune needs it, so no fortune can be
    // drawn before the answer.
    m_birthday = static_cast<u32>(Get32(ctx + 6));
    SPlayerCompCall(*p, "SyncBrd", m_birthday, 0u);
}

// ---- fortune ----

u32 SPlayerConstellation::CanDrawFortune() const {
    // A fortune time of 0 means nothing drawn today; Active puts it back to 0 when the date
    // changes.
    return m_sign >= 0 && m_sign < kConstellSigns && m_birthday != 0 && m_fortuneTime == 0 ? 1 : 0;
}

// The status depends on the first match alone, so it can be asked again later to find which status
// to remove, as long as m_match is unchanged.
i32 SPlayerConstellation::FortuneStatus() const {
    const i32 first = m_match[0];
    if (first < 0 || first >= kConstellSigns) return 0;
    SConstellationQueryer q(first);
    const i32 id = q.IsValid() ? static_cast<i32>(q.GetInt(SCNC_STATUS)) : 0;
    return id > 0 ? id : 0;
}

// Draws up to three different signs by the weights in the player's own sign row. A picked sign is
// marked and leaves the next total. If fewer than three signs have a positive weight, the
// remaining picks stay -1.
void SPlayerConstellation::DrawMatches() {
    SConstellationQueryer row(m_sign);
    if (!row.IsValid()) return;
    for (i32& m : m_match) m = -1;
    std::memset(m_marks, 0, sizeof m_marks);
    i32 weight[kConstellSigns];
    for (i32 j = 0; j < kConstellSigns; ++j) {
        const i32 w = static_cast<i32>(row.GetInt(SCNC_WEIGHT0 + j));
        weight[j] = w > 0 ? w : 0;
    }
    for (i32& pick : m_match) {
        i32 total = 0;
        for (i32 j = 0; j < kConstellSigns; ++j)
            if (!m_marks[j]) total += weight[j];
        if (total <= 0) continue;
        const i32 r = static_cast<i32>(SLogicRand(total));
        i32 sum = 0;
        for (i32 j = 0; j < kConstellSigns; ++j) {
            if (m_marks[j]) continue;
            sum += weight[j];
            // With weights 5, 0 and 3 a roll of 4 gives the first sign and a roll of 6 the third.
            // The second can never win, because its zero weight does not raise the sum.
            if (r < sum) {
                pick = j;
                m_marks[j] = 1;
                break;
            }
        }
    }
    std::memset(m_marks, 0, sizeof m_marks);
}

void SPlayerConstellation::ReqRefreshFortune() {
    SPlayer* p = Valid(m_owner);
    if (!p || !CanDrawFortune()) return;
    m_fortune[0] = static_cast<i32>(SLogicRand(7)) + 4;
    m_fortune[1] = static_cast<i32>(SLogicRand(7)) + 4;
    m_fortuneTime = Now();
    DrawMatches();
    // Must follow DrawMatches, since the status comes from the new first match.
    const i32 status = FortuneStatus();
    if (status > 0)
        if (SNpc* npc = p->GetNpc())
            npc->GetStatusList()->AddStatus(npc->GetIndex(), static_cast<u32>(status), 0, 0, 0, 0, nullptr, 0, 0, -2);
    SendFortune();
    SetDirty();
}

void SPlayerConstellation::SendFortune() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    u8 m[15] = {0x88, 0};
    m[2] = static_cast<u8>(m_fortune[0]);
    m[3] = static_cast<u8>(m_fortune[1]);
    Put32(m + 4, static_cast<u32>(FortuneStatus()));
    Put32(m + 8, m_fortuneTime);
    for (i32 i = 0; i < 3; ++i) m[12 + i] = static_cast<u8>(m_match[i]);
    p->SendMsgToClient(m, sizeof m, 0);
}

void SPlayerConstellation::Active() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    if (m_fortuneTime != 0) {
        _ORV_DATETIME then{}, now{};
        SToDataTime(m_fortuneTime, then);
        SToDataTime(Now(), now);
        // Compares calendar dates, not elapsed time: a fortune drawn at 23:59 ends a minute later.
        if (then.year != now.year || then.month != now.month || then.day != now.day) {
            // Read before the matches are cleared below; afterwards FortuneStatus would return 0
            // and the status would stay on the NPC.
            const i32 status = FortuneStatus();
            if (status > 0)
                if (SNpc* npc = p->GetNpc()) npc->GetStatusList()->RmvStatusByTemplateID(static_cast<u32>(status));
            m_fortune[0] = m_fortune[1] = 0;
            m_fortuneTime = 0;
            for (i32& m : m_match) m = -1;
            SendFortune();
            SetDirty();
        }
    }
    // Runs on every pass, so several changes to one counter between two passes reach the client as
    // a single final value.
    SendChangedCounters();
}

// ---- speed match ----

void SPlayerConstellation::ReqSpeedMatch() {
    const u32 now = SGetMilliSecondes();
    // The unsigned difference stays right when the millisecond counter wraps. m_smAsked lets the
    // first request through even if the counter is still below the gap.
    if (m_smAsked && now - m_lastSM <= kSpeedMatchGapMs) return SWorldSendSocietyMsg(m_owner, kSocSpeedMatchSoon, 0);
    m_smAsked = 1;
    // The gap starts here, so a request dropped by the checks below also uses it up.
    m_lastSM = now;
    SPlayer* p = Valid(m_owner);
    // Today's fortune must already be drawn, because its three matches are what the center is
    // asked with.
    if (!p || m_birthday == 0 || CanDrawFortune()) return;
    STaskCallCenter("ConstellaMgr:ReqSM", p->GetPlayerId(), m_match[0], m_match[1], m_match[2]);
}

// The caller must supply at least 84 readable bytes; no length is passed to check against.
void SPlayerConstellation::OnSpeedMatchRet(const u8* records84) {
    if (!Valid(m_owner) || !records84) return;
    u8 m[86] = {0x88, 1};
    std::memcpy(m + 2, records84, 84);
    SSendMsgToPlayer(m_owner, m, sizeof m, 1);
}

// ---- counters ----

void SPlayerConstellation::SetSyncAttr(i32 index, i32 value) {
    // An equal value sets no mark and so costs no message. The mark serves the client only; saving
    // the record needs SetDirty as well.
    if (index < 0 || index >= kConstellCounters || m_sync[index] == value) return;
    m_sync[index] = value;
    m_changed[index] = 1;
}

void SPlayerConstellation::SendChangedCounters() {
    // Sized for all counters at once: five bytes each, the index and a 32-bit value, after the two
    // header bytes.
    u8 m[2 + 5 * kConstellCounters] = {0x88, 3};
    u32 len = 2;
    for (i32 i = 0; i < kConstellCounters; ++i) {
        if (!m_changed[i]) continue;
        m_changed[i] = 0;
        m[len] = static_cast<u8>(i);
        Put32(m + len + 1, static_cast<u32>(m_sync[i]));
        len += 5;
    }
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (len > 2 && p) p->SendMsgToClient(m, len, 0);
}

void SPlayerConstellation::SendStampData() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    u8 m[20] = {0x88, 2};
    Put16(m + 2, Clamp16(m_sync[kCntLevel]));
    Put16(m + 4, Clamp16(m_sync[kCntUsed]));
    Put16(m + 6, Clamp16(m_sync[kCntExtraLeft]));
    for (i32 s = 0; s < kConstellSigns; ++s) m[8 + s] = static_cast<u8>(m_sync[kCntStars + s]);
    p->SendMsgToClient(m, sizeof m, 0);
}

void SPlayerConstellation::RefreshStampCnt() {
    // Ignored inside a client's script call, like the two functions below, so these counts move
    // only on the server's own account.
    if (!SIsInClientCall()) SetSyncAttr(kCntUsed, 0);
}
void SPlayerConstellation::ModStampExtraMaxCnt(i32 n) {
    if (!SIsInClientCall()) SetSyncAttr(kCntExtraMax, GetSyncAttr(kCntExtraMax) + n);
}
void SPlayerConstellation::ModStampExtraResidueCnt(i32 n) {
    if (!SIsInClientCall()) SetSyncAttr(kCntExtraLeft, GetSyncAttr(kCntExtraLeft) + n);
}

// ---- stamping ----

i32 SPlayerConstellation::GetCurStampResidueCnt() const {
    // With 2 extra, 9 used and a setting of 10 the day still has 3; with 4 in reserve the result
    // is 7. A negative daily part counts as 0, so overuse does not eat into the reserve.
    const i32 daily = m_sync[kCntExtraMax] - m_sync[kCntUsed] + Cfg(SCCK_ETCHED_MAX_USECNT);
    return (daily > 0 ? daily : 0) + m_sync[kCntExtraLeft];
}

// Uses the daily stamps first, then the reserve: with 3 left today, spending 5 adds 3 to used and
// takes 2 from the reserve. It checks nothing, so the caller must know that n stamps are
// available.
void SPlayerConstellation::SpendStamps(i32 n) {
    const i32 daily = m_sync[kCntExtraMax] - m_sync[kCntUsed] + Cfg(SCCK_ETCHED_MAX_USECNT);
    if (daily <= 0) {
        SetSyncAttr(kCntExtraLeft, m_sync[kCntExtraLeft] - n);
    } else if (daily < n) {
        SetSyncAttr(kCntUsed, m_sync[kCntUsed] + daily);
        SetSyncAttr(kCntExtraLeft, m_sync[kCntExtraLeft] - (n - daily));
    } else {
        SetSyncAttr(kCntUsed, m_sync[kCntUsed] + n);
    }
}

// Returns 0 when the stamp may go ahead, otherwise the society message id that ReqStampStar sends
// to the player.
i32 SPlayerConstellation::ChkCanStamp(i32 sign, i32 index) const {
    const SConstellStarSet* stars = SGetConstellStarSet();
    if (sign < 0 || sign >= kConstellSigns || !stars) return kSocFailed;
    if (index < m_sync[kCntStars + sign] || index >= stars->GetStarNum(sign)) return kSocFailed;
    SPlayer* p = Valid(m_owner);
    const STabRowQueryer star = StarRow(sign, index);
    if (!p || !star.IsValid() || m_sync[kCntLevel] >= Cfg(SCCK_STAMP_MAXLV)) return kSocFailed;
    if (GetCurStampResidueCnt() < 1) return kSocNoStamp;
    // A cost below 1 is refused like one the player cannot pay, so a star row with an empty cost
    // cannot be stamped. The lower bound on exp also keeps its cast to unsigned from turning a
    // negative into a huge number.
    const i32 energy = Col(star, SCSC_POINT), exp = Col(star, SCSC_EXP), money = Col(star, SCSC_MONEY);
    if (energy < 1 || energy > p->GetEnergyPoint()) return kSocNoEnergy;
    if (exp < 1 || static_cast<u64>(exp) > p->GetExp()) return kSocNoExp;
    if (money < 1 || money > p->GetItemList().GetItemboxMoney()) return kSocNoMoney;
    return 0;
}

void SPlayerConstellation::ReqStampStar(i32 sign, i32 index, i32 items) {
    SPlayer* p = Valid(m_owner);
    if (!p || items < 0 || sign < 0 || sign >= kConstellSigns) return;
    if (const i32 refusal = ChkCanStamp(sign, index)) return SWorldSendSocietyMsg(m_owner, refusal, 0);
    // The same setting caps the items per stamp and gives the daily stamp count, so changing it
    // moves both.
    if (items > Cfg(SCCK_ETCHED_MAX_USECNT)) return;
    i32 key[4] = {};
    if (items > 0) {
        const SConstellCfg* cfg = SGetConstellCfg();
        const char* text = cfg ? cfg->GetEtchedItem() : "";
        if (std::sscanf(text, "%d,%d,%d,%d", &key[0], &key[1], &key[2], &key[3]) != 4) return;
        if (p->CountItemInBox(key[0], key[1], key[2], key[3]) < items) return;
    }
    if (!StampingOn()) return;
    const STabRowQueryer star = StarRow(sign, index);
    if (!star.IsValid()) return;
    const i32 energy = Col(star, SCSC_POINT), exp = Col(star, SCSC_EXP), money = Col(star, SCSC_MONEY);
    // The etching items go first: a locked one is counted above but cannot be taken, and that refusal takes
    // nothing. Then money and experience: a stamp whose payment fails spends neither stamp nor energy.
    if (items > 0 && !p->GetItemList().RmvInItemBox(key[0], key[1], key[2], key[3], items, -1)) return;
    // A payment that fails after the items were taken gives them back.
    const auto itemsBack = [&] {
        if (items > 0 && !p->GetItemList().Add(key[0], key[1], key[2], key[3], items, item_gain_type_normal, nullptr)) {
            char line[160];
            std::snprintf(line, sizeof line, "%s constellation etching items not given back %d,%d,%d,%d x%d",
                          p->GetName(), key[0], key[1], key[2], key[3], items);
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 5);
        }
    };
    if (!p->Pay(money, kLogMoney, 0)) return itemsBack();
    if (!p->CostExp(exp)) {
        // The money is already gone when the experience fails, so it is returned before the items.
        p->Earn(money, kLogMoney, 0);
        return itemsBack();
    }
    SLogicLogHelper::LogPlayerComEvent(m_owner, kLogExp, exp, 0, 0, nullptr);
    // One stamp is certain to be there, as ChkCanStamp refused a count below 1.
    SpendStamps(1);
    p->ModEnergyPoint(-energy);
    SLogicLogHelper::LogPlayerComEvent(m_owner, kLogEnergy, energy, 0, 0, nullptr);
    // Three items at 10 each on a star of 40 make 70, so a roll of 69 succeeds and 70 fails. A
    // failed roll still uses up the stamp, energy, items, money and experience.
    const i32 odds = items * Cfg(SCCK_ETCHED_ADDPRO) + Col(star, SCSC_PRO);
    u32 success = 0;
    const i32 attr = Col(star, SCSC_ATTR);
    if (attr >= 0 && attr < kConstellStampAttrs && p->GetNpc()) {
        if (static_cast<i32>(SLogicRand(100)) < (odds > 100 ? 100 : odds)) {
            SetSyncAttr(kCntStars + sign, m_sync[kCntStars + sign] + 1);
            // After a level rise every total changes: all are taken back and applied afresh.
            if (ChkStampLevel()) {
                DeApplyStampAttr(kConstellStampAttrs);
                RefAllAttrTotalUpVal();
                ApplyStampAttr(kConstellStampAttrs);
            } else {
                // One star touches one attribute, so only that one is redone. Removal comes first
                // because ApplyStampAttr skips an attribute that is still applied.
                DeApplyStampAttr(attr);
                RefTotalUpAttrVal(attr);
                ApplyStampAttr(attr);
            }
            success = 1;
        }
    }
    SetDirty();
    SPlayerCompCall(*p, "StampFsh", success);
}

// When every sign has all its stars, the stars go back to 0 and the level rises by one. The
// finished round is not lost: CalcTotalUpAttrVal counts it through the level. Returns 1 only on a
// rise, which tells the caller to redo all totals.
u32 SPlayerConstellation::ChkStampLevel() {
    const SConstellStarSet* stars = SGetConstellStarSet();
    if (!stars || m_sync[kCntLevel] >= Cfg(SCCK_STAMP_MAXLV)) return 0;
    for (i32 s = 0; s < kConstellSigns; ++s)
        if (m_sync[kCntStars + s] < stars->GetStarNum(s)) return 0;
    for (i32 s = 0; s < kConstellSigns; ++s) SetSyncAttr(kCntStars + s, 0);
    SetSyncAttr(kCntLevel, m_sync[kCntLevel] + 1);
    return 1;
}

// Sums what the first n stars of the sign give to attr, with n limited to ten and to the stars the
// sign has.
i32 SPlayerConstellation::StarBonus(i32 sign, i32 attr, i32 n) const {
    const SConstellStarSet* stars = SGetConstellStarSet();
    if (!stars || sign < 0 || sign >= kConstellSigns || attr < 0 || attr >= kConstellStampAttrs) return 0;
    i32 m = n < kStarBonusCap ? n : kStarBonusCap;
    if (m < 1) return 0;
    if (m > stars->GetStarNum(sign)) m = stars->GetStarNum(sign);
    i32 sum = 0;
    for (i32 i = 0; i < m; ++i)
        if (stars->GetStarAddAttrType(sign, i) == attr) sum += stars->GetStarAddAttrVal(sign, i);
    return sum;
}

// Adds finished rounds, counted by the level, to the round in progress. At level 2, with a sign
// bonus of 8, ten stars worth 50 and 3 current stars worth 15, a sign gives 16 + 100 + 15 = 131.
// The sign bonus of the current round comes only with the tenth star.
i32 SPlayerConstellation::CalcTotalUpAttrVal(i32 attr) const {
    const SConstellationSet* signs = SGetConstellationSet();
    const i32 level = m_sync[kCntLevel] > 0 ? m_sync[kCntLevel] : 0;
    i32 total = 0;
    for (i32 s = 0; s < kConstellSigns; ++s) {
        auto signBonus = [&](i32 times) {
            for (i32 k = 0; signs && k < 3; ++k) {
                const i32 a = signs->GetStampAddAttrType(s, k);
                // The first invalid attribute ends the sign's list of up to three, so entries
                // after a gap are not counted.
                if (a < 0 || a >= kConstellStampAttrs) break;
                if (a == attr) total += signs->GetStampAddAttrVal(s, k) * times;
            }
        };
        if (level > 0) {
            signBonus(level);
            const i32 full = StarBonus(s, attr, kStarBonusCap) * level;
            if (full > 0) total += full;
        }
        const i32 n = m_sync[kCntStars + s];
        const i32 now = StarBonus(s, attr, n);
        if (now > 0) total += now;
        if (n >= kStarBonusCap) signBonus(1);
    }
    return total;
}

i32 SPlayerConstellation::GetTotalUpAttrVal(i32 attr) {
    if (attr < 0 || attr >= kConstellStampAttrs) return 0;
    if (m_totals[attr] < 0) RefTotalUpAttrVal(attr);
    return m_totals[attr];
}

void SPlayerConstellation::RefTotalUpAttrVal(i32 attr) {
    if (attr >= 0 && attr < kConstellStampAttrs) m_totals[attr] = CalcTotalUpAttrVal(attr);
}

void SPlayerConstellation::RefAllAttrTotalUpVal() {
    for (i32 a = 0; a < kConstellStampAttrs; ++a) RefTotalUpAttrVal(a);
}

void SPlayerConstellation::ApplyStampAttr(i32 attr) {
    // The value one past the last attribute means all of them, here and in DeApplyStampAttr.
    if (attr == kConstellStampAttrs) {
        for (i32 a = 0; a < kConstellStampAttrs; ++a) ApplyStampAttr(a);
        return;
    }
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    // A non-zero m_applied means the bonus is already on the NPC; adding it again would double it.
    if (!npc || attr < 0 || attr >= kConstellStampAttrs || m_applied[attr] != 0) return;
    const i32 total = GetTotalUpAttrVal(attr);
    // Recorded only when the NPC took the change, so a failed attempt can be repeated and is never
    // subtracted later.
    if (total != 0 && SNpcNumeric::ModifyStamp(npc, attr, total)) m_applied[attr] = total;
}

void SPlayerConstellation::DeApplyStampAttr(i32 attr) {
    if (attr == kConstellStampAttrs) {
        for (i32 a = 0; a < kConstellStampAttrs; ++a) DeApplyStampAttr(a);
        return;
    }
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    if (!npc || attr < 0 || attr >= kConstellStampAttrs || m_applied[attr] == 0) return;
    // Takes off the amount recorded at apply time, not the current total, so it stays exact even
    // if m_totals was recalculated in between.
    SNpcNumeric::ModifyStamp(npc, attr, -m_applied[attr]);
    m_applied[attr] = 0;
}
