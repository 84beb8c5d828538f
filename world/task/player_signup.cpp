/*
 * Runs a player's daily sign-up, its gifts and the member gains. A sign-up is written to the
 * database; the answer returns through SSignupMgr, which finds the player and starts a read of
 * that month, and the second answer fills the month's record, checks for a gift and sends the
 * calendar. Both requests carry a context block that comes back with the result and is read by
 * fixed offsets. Member gains need no such round trip: they are paid at once and cooled down
 * through a task value.
 */
#include "world/task/player_signup.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/item/itemtemplate.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_event_rows.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/society/society_msg.h"
#include "world/task/signup_cfg.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_modules.h"

namespace {

constexpr i32 kMsgDbFailed = 1;
constexpr i32 kMsgTooFast = 2;
constexpr i32 kMsgCooling = 115;
constexpr i32 kMsgSignPending = 125;
constexpr u32 kMailTitle = 2182;
constexpr u32 kMailBodyLeaving = 2998;
constexpr u32 kRowNoGains = 2102;
constexpr u32 kPaceMs = 1001;
constexpr i32 kGainsValue = 41;  // + level: when that level's gains were last taken
constexpr i32 kMemberCate0 = 12;  // + level
constexpr i32 kLogDetailSignup = 998;
constexpr i32 kGainMember = 19;
constexpr i32 kReasonMember = 172;
constexpr i32 kSpyMemberGains = 52;
constexpr i32 kMemberItemKey = 0;       // memeber_gains_item0..2
constexpr i32 kMemberCntKey = 3;        // memeber_gains_item_cnt0..2
constexpr i32 kMemberCoolKey = 9;       // memeber_gains_timestamp

u32 RealUnix() { return static_cast<u32>(SGetTime()); }
// Both clocks are shared by the whole process, so SetClock changes the time for all players at
// once.
u32 (*g_unixNow)() = RealUnix;
u32 (*g_msNow)() = SGetMilliSecondes;

_ORV_DATETIME Date(u32 t) {
    _ORV_DATETIME d{};
    SToDataTime(static_cast<i64>(t), d);
    return d;
}

void RunLog(const char* text, i32 event) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, event, 1);
}

// A missing configuration gives -1, which the callers' tests for values below 1 turn into a
// refusal.
i32 ItemCfgInt(i32 key) {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->Int(SICS_MEMBERGAINS, key) : -1;
}

const char* ItemCfgStr(i32 key) {
    const SItemCfg* cfg = SGetItemCfg();
    const char* s = cfg ? cfg->GetStr(SICS_MEMBERGAINS, key) : nullptr;
    // Callers read text[0] without a null test, so a missing value has to be an empty text.
    return s ? s : "";
}

// A mailed gift item: bound, no money.
void MailItem(const char* role, u32 titleRow, u32 bodyRow, const SItemTemplateId& t, i32 count) {
    if (SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr())
        mail->SysSendMailPlus(role, SIdToString(titleRow), SIdToString(bodyRow), 0, 0, 0, t.genre, t.detailType,
                              t.particular, t.level, count, 1);
}

}  // namespace

void SPlayerSigngup::SetClock(u32 (*unixNow)(), u32 (*msNow)()) {
    g_unixNow = unixNow ? unixNow : RealUnix;
    g_msNow = msNow ? msNow : SGetMilliSecondes;
}

SPlayerSigngup::SPlayerSigngup() {
    // Reserves a full month, so filling a record of up to 31 sign-ups does not reallocate.
    for (SMonthRec& m : m_months) m.times.reserve(31);
}

void SPlayerSigngup::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_lastSignup = 0;
    m_giftMonth = static_cast<u32>(Date(g_unixNow()).month);
    for (i32 i = 0; i < kSignupGifts; ++i) {
        m_gifts[i].clear();
        m_giftTaken[i] = 0;
    }
    // Year 0 matches no real date, so the first data request goes past the months cached for an
    // earlier owner, and its answer clears their loaded marks.
    m_loadedYear = 0;
    m_lastReq = 0;
    m_pending = 0;
}

SPlayer* SPlayerSigngup::Owner() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

// Asks with signedNow set, so the answer restores the last sign-up time and, if that was today,
// puts the buff back on.
void SPlayerSigngup::Online() { ReqSignupData(static_cast<u32>(Date(g_unixNow()).month), 1); }

// Sign-up and data requests share this one pace. The unsigned difference stays right when the
// millisecond counter wraps: from 4294967000 to 705 is 1001 ms and passes. A refused request does
// not move m_lastReq, so asking too often does not lengthen the wait.
u32 SPlayerSigngup::Paced() {
    const u32 now = g_msNow();
    if (now - m_lastReq < kPaceMs) {
        SWorldSendSocietyMsg(m_owner, kMsgTooFast, 0);
        return 0;
    }
    m_lastReq = now;
    return 1;
}

u32 SPlayerSigngup::CanSignup() const {
    if (m_lastSignup == 0) return 1;
    // Compares calendar days and not elapsed time: a sign-up at 23:59 allows the next one at
    // 00:00.
    const _ORV_DATETIME a = Date(g_unixNow()), b = Date(m_lastSignup);
    return a.year != b.year || a.month != b.month || a.day != b.day ? 1 : 0;
}

u32 SPlayerSigngup::IsSignup() const { return CanSignup() ? 0 : 1; }

void SPlayerSigngup::AddBuff() const {
    SPlayer* p = Owner();
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    const i32 buff = SGetPlayerComVar(PCV_PLAYER_IBSIGNUP_BUFFID);
    if (avatar && buff > 0) avatar->AddStatusTo(avatar, static_cast<u32>(buff), 0, -2);
}

void SPlayerSigngup::ReqSignup() {
    if (!Paced()) return;
    if (m_pending) {
        SWorldSendSocietyMsg(m_owner, kMsgSignPending, 0);
        return;
    }
    SPlayer* p = Owner();
    if (!p || !CanSignup()) return;
    AddBuff();
    const u32 now = g_unixNow();
    // The order of the Put calls is a contract with the readers: the kind is at offset 1, the
    // player id at 2, the time at 6 and the name at 10. Kind 0 marks a sign-up.
    SProcContext ctx(kSignupDbId);
    char name[17] = {};
    std::snprintf(name, sizeof name, "%s", p->GetName());
    ctx.Put(static_cast<u8>(0));
    ctx.Put(p->GetPlayerId());
    ctx.Put(now);
    // The name is stored with its full 17 bytes and zero padding, which keeps the block at the
    // fixed size that the answer is checked against.
    ctx.Put(name, sizeof name);
    // Pending is set only when the request was taken on; otherwise no answer would come to clear
    // it.
    if (SDBSign(p->GetName(), now, Date(now).month, ctx.Data(), ctx.Size(), p->GetDBIndex())) m_pending = 1;
}

void SPlayerSigngup::ProcessDbSignup(IProcResult* result) {
    // Cleared before any test, so a failed or null result does not lock the player out of signing
    // up.
    m_pending = 0;
    if (!result) return;
    if (result->GetExeCode() != 0 || result->GetRetCode() == 0) {
        SWorldSendSocietyMsg(m_owner, kMsgDbFailed, 0);
        return;
    }
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (!ctx || len != kSignCtxSize) return;
    u32 time;
    std::memcpy(&time, ctx + 6, 4);
    // The month comes from the sign-up's own time, so an answer that arrives after midnight on the
    // last day still reads the month that was signed. The direct call also avoids the pacing in
    // ReqSignupData, which could refuse a read so soon after the request.
    CallGetSignInfoDbRet(static_cast<u32>(Date(time).month), time, 1, 1);
}

void SPlayerSigngup::ReqSignupData(u32 month, u32 signedNow) {
    if (!Paced()) return;
    if (month < 1 || month > 12 || !Owner()) return;
    const u32 now = g_unixNow();
    const _ORV_DATETIME today = Date(now);
    // In May, a cached March is sent at once, an uncached March is read from the database, and
    // June is sent empty without a read. Comparing the year keeps last year's months from being
    // shown as this year's.
    if (static_cast<u32>(today.year) == m_loadedYear && m_months[month - 1].loaded) {
        SendCalendar(month, signedNow, 0, 0);
    } else if (month <= static_cast<u32>(today.month)) {
        CallGetSignInfoDbRet(month, now, signedNow, 0);
    } else {
        SendCalendar(month, signedNow, 0, 1);
    }
}

void SPlayerSigngup::CallGetSignInfoDbRet(u32 month, u32 time, u32 signedNow, u32 giftCheck) {
    SPlayer* p = Owner();
    if (!p) return;
    SProcContext ctx(kSignupDbId);
    // Kind 1 marks a month read. The month takes two bytes at offset 10, followed by giftCheck at
    // 12 and signedNow at 13, where ProcessDbGetData picks them up.
    ctx.Put(static_cast<u8>(1));
    ctx.Put(p->GetPlayerId());
    ctx.Put(time);
    ctx.Put(static_cast<u16>(month));
    ctx.Put(static_cast<u8>(giftCheck));
    ctx.Put(static_cast<u8>(signedNow));
    SDBGetSignInfos(p->GetName(), Date(time).year, static_cast<i32>(month), ctx.Data(), ctx.Size(), p->GetDBIndex());
}

void SPlayerSigngup::ProcessDbGetData(IProcResult* result) {
    if (!result) return;
    // Here -1 is the failure code, unlike the sign-up answer, where 0 is. A month without rows is
    // a valid, empty result.
    if (result->GetExeCode() != 0 || result->GetRetCode() == -1) {
        SWorldSendSocietyMsg(m_owner, kMsgDbFailed, 0);
        return;
    }
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    if (!ctx || len != kSignInfoCtxSize) return;
    u32 time;
    u16 month;
    // The fields are copied out byte by byte because offsets 6 and 10 in a raw buffer need not be
    // aligned for their types.
    std::memcpy(&time, ctx + 6, 4);
    std::memcpy(&month, ctx + 10, 2);
    const u32 giftCheck = ctx[12], signedNow = ctx[13];
    if (month < 1 || month > 12) return;
    const u32 year = static_cast<u32>(Date(time).year);
    // The twelve records hold one year at a time, so data from another year first invalidates them
    // all.
    if (year != m_loadedYear) {
        for (SMonthRec& m : m_months) m.loaded = 0;
        m_loadedYear = year;
    }
    SMonthRec& rec = m_months[month - 1];
    rec.loaded = 1;
    rec.times.clear();
    const u32 rows = result->GetRowCount();
    for (u32 r = 0; r < rows; ++r) {
        unsigned int t = 0;
        result->GetData(r, 0, t);
        rec.times.push_back(t);
    }
    // Takes the last row as the latest sign-up, which relies on the rows being in time order. This
    // has to come before the CanSignup test below.
    if (signedNow && rows > 0) m_lastSignup = rec.times.back();
    // Runs after the record is filled, since the gift is chosen by the number of times in it.
    if (giftCheck) GiftItem(time);
    if (signedNow && !CanSignup()) AddBuff();
    SendCalendar(month, signedNow, giftCheck, 0);
}

// The message has the month at byte 2, the two flags at 6 and 7, and up to 31 four-byte times from
// byte 8 to 131. Unused places stay 0, as do all of them when empty is set.
void SPlayerSigngup::SendCalendar(u32 month, u32 signedNow, u32 giftCheck, u32 empty) {
    SPlayer* p = Owner();
    if (!p || month < 1 || month > 12) return;
    u8 msg[kSignupCalendarSize] = {0x87, 0};
    std::memcpy(msg + 2, &month, 4);
    msg[6] = static_cast<u8>(signedNow);
    msg[7] = static_cast<u8>(giftCheck);
    if (!empty) {
        const std::vector<u32>& times = m_months[month - 1].times;
        for (size_t i = 0; i < times.size() && i < 31; ++i) std::memcpy(msg + 8 + 4 * i, &times[i], 4);
    }
    p->SendMsgToClient(msg, sizeof msg, 0);
}

const std::vector<u32>& SPlayerSigngup::GetMonthTimes(u32 month) const {
    static const std::vector<u32> kNone;
    return month >= 1 && month <= 12 ? m_months[month - 1].times : kNone;
}

// Returns the 0-based gift that is due, or -1. The count must equal a rule's number exactly: with
// rules for 2 and 5 sign-ups, a count of 3 gives nothing.
i32 SPlayerSigngup::ChkGiftItem(u32 time) {
    const u32 m = static_cast<u32>(Date(time).month);
    const i32 count = static_cast<i32>(m_months[m - 1].times.size());
    if (count < 1) return -1;
    // The first check in a new month clears the taken marks and looks at rule 1 alone.
    if (m != m_giftMonth) {
        for (u32& f : m_giftTaken) f = 0;
        m_giftMonth = m;
        SSignupRuleQueryer q(1);
        return q.IsValid() && q.GetTimes() == count ? 0 : -1;
    }
    for (i32 i = 0; i < kSignupGifts; ++i) {
        if (m_giftTaken[i]) continue;
        // Gifts count from 0 and rule rows from 1. A missing row ends the search, so rules have to
        // be filled without gaps.
        SSignupRuleQueryer q(i + 1);
        if (!q.IsValid()) return -1;
        if (q.GetTimes() == count) return i;
    }
    return -1;
}

void SPlayerSigngup::GiftItem(u32 time) {
    const i32 gift = ChkGiftItem(time);
    if (gift >= 0) DoGiftItem(gift);
}

void SPlayerSigngup::DoGiftItem(i32 gift) {
    SPlayer* p = Owner();
    if (!p || gift < 0 || gift >= kSignupGifts) return;
    if (p->GetAntienthral().GetState() == SATS_ZERO) {
        p->GetChater().SysMsgID(kRowNoGains, 0, 1, "", "", "", "", 0, 2000, 1, 0);
        return;
    }
    SSignupRuleQueryer q(gift + 1);
    // The templates are parsed at the first use and kept until Init clears them.
    if (m_gifts[gift].empty()) {
        for (i32 j = 0; j < kSignupGiftItems; ++j) {
            SItemTemplateId t;
            const char* text = q.GetRewardsItem(j);
            if (!text[0] || !SItemTemplateStr2Id(text, t)) continue;
            // Keeps the source column j, because unparsed items are left out and positions shift:
            // if item 0 is blank, the first entry still reads its count from column 1.
            m_gifts[gift].push_back({t.genre, t.detailType, t.particular, t.level, j});
        }
    }
    const u32 leaving = p->GetState() == SPS_LEAVING ? 1 : 0;
    for (const SGiftItem& g : m_gifts[gift]) {
        const SItemTemplateId t{g.genre, g.detail, g.particular, g.level};
        if (!SGetItemTemplate(t).IsValid()) continue;
        const i32 n = q.GetRewardsItemCnt(g.col);
        const i32 count = n > 1 ? n : 1;
        // Decided anew for each item, as the ones before it may have used up the room. With fewer
        // than two free cells, or while the player is leaving, the item is mailed instead of being
        // put into the bag.
        if (p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3) >= 2 && !leaving)
            p->TaskAddItem(t.genre, t.detailType, t.particular, t.level, count, kLogDetailSignup, 1, 0, -1);
        else
            MailItem(p->GetName(), kMailTitle, leaving ? kMailBodyLeaving : kMailTitle, t, count);
    }
    m_giftTaken[gift] = 1;
}

// Replaces the current month with n sign-ups, all stamped with yesterday's midnight, so that today
// can still be signed. On the 1st there is no earlier day in the month and the stamp stays 0,
// which CanSignup takes as never signed. An n below 1 empties the month and keeps m_lastSignup.
void SPlayerSigngup::SetSignupTimes(i32 n) {
    if (n > 31) return;
    const u32 now = g_unixNow();
    _ORV_DATETIME today = Date(now);
    u32 d = 0;
    if (today.day != 1) {
        _ORV_DATETIME y = today;
        y.day -= 1;
        y.hour = y.minute = y.second = 0;
        d = static_cast<u32>(SFromDataTime(y));
    }
    SMonthRec& rec = m_months[today.month - 1];
    rec.loaded = 1;
    rec.times.clear();
    if (n >= 1) {
        rec.times.assign(static_cast<size_t>(n), d);
        m_lastSignup = d;
    }
    SendCalendar(static_cast<u32>(today.month), 1, 0, 0);
}

i32 SPlayerSigngup::GetMemberLevel() const {
    SPlayer* p = Owner();
    if (!p) return -1;
    // Searches from the top, so a player holding levels 0 and 2 counts as level 2.
    for (i32 level = 2; level >= 0; --level)
        if (p->GetItemList().FindInItemBox(kMemberCate0 + level, 1)) return level;
    return -1;
}

u32 SPlayerSigngup::IsGainsCoolDown(i32 level) const {
    SPlayer* p = Owner();
    const i32 cool = ItemCfgInt(kMemberCoolKey);
    // Bad input or a missing cooldown setting counts as cooling down, so nothing is paid out in
    // those cases.
    if (level < 0 || level > 2 || !p || cool < 1) return 1;
    const u32 last = p->GetTask().GetTaskVal(static_cast<u32>(kGainsValue + level));
    // 0 stands for never taken or reset. Otherwise, with a last time of 1000 and a cooldown of
    // 100, 1099 is still cooling and 1100 is free.
    if (last == 0) return 0;
    return g_unixNow() < last + static_cast<u32>(cool) ? 1 : 0;
}

void SPlayerSigngup::ClearnGainsCoolDown(i32 level) {
    SPlayer* p = Owner();
    if (p && level >= 0 && level <= 2) p->GetTask().ChgTaskVal(static_cast<u32>(kGainsValue + level), 0);
}

void SPlayerSigngup::OnGainsIBShopBuy(SItem* item) {
    SPlayer* p = Owner();
    if (!p || !item) return;
    for (i32 level = 0; level <= 2; ++level)
        if (item->IsCate(kMemberCate0 + level)) {
            // Resets the cooldown of the bought item's level, so its gains can be taken right
            // away.
            p->GetTask().ChgTaskVal(static_cast<u32>(kGainsValue + level), 0);
            return;
        }
}

void SPlayerSigngup::ReqReceive(i32 level) {
    SPlayer* p = Owner();
    if (level < 0 || level > 2 || !p) return;
    if (IsGainsCoolDown(level)) {
        SWorldSendSocietyMsg(m_owner, kMsgCooling, 0);
        return;
    }
    // The level must be the highest one held: an owner of level 2 cannot also take the gains of
    // level 0.
    if (GetMemberLevel() != level) return;
    i32 left = ItemCfgInt(kMemberCntKey + level);
    if (left < 1) return;
    SItemTemplateId t;
    const char* text = ItemCfgStr(kMemberItemKey + level);
    if (!text[0] || !SItemTemplateStr2Id(text, t)) return;
    const SItemTemplate tpl = SGetItemTemplate(t);
    const i32 stack = tpl.IsValid() ? tpl.Int(SITC_STATCK) : 0;
    if (stack < 1) return;
    SPlayerItemList& list = p->GetItemList();
    // Checks the room for the whole count before creating anything: 25 pieces at stack size 10 are
    // refused with two free cells (20) and pass with three (30). The product is taken in 64 bits
    // so it cannot overflow.
    if (static_cast<i64>(left) > static_cast<i64>(list.GetRoomSize(SIR_ITEMBOX, 3)) * stack) return;
    const i32 logMin = SGetItemCfg() ? SGetItemCfg()->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
    while (left >= 1) {
        const i32 n = left < stack ? left : stack;
        const i32 idx = SItemMgr::CreateItem(t, n, 0);
        SItem* it = SGetItemByIndex(idx);
        if (!it) {
            char line[160];
            std::snprintf(line, sizeof line, "%s member gains item failed, item name: %s\n", p->GetName(),
                          tpl.Str(SITC_NAME));
            RunLog(line, 18);
            break;
        }
        if (list.Add(idx, kGainMember, nullptr)) {
            if (it->GetLogLevel() >= logMin) SPlayerEventRows::AddItem(m_owner, idx, kReasonMember, 0, 0, n);
            p->GetSpyer().RecordPlayerActionStr(SPST_SIGNUP, kSpyMemberGains, it->GetName());
        } else if (it->GetOwner() == m_owner) {
            RunLog("Rmv item failed when member gains ", 5);
        } else {
            SItemMgr::DestoryItem(idx);
        }
        left -= n;
    }
    // Stores the time that IsGainsCoolDown measures from, which starts this level's next cooldown.
    p->GetTask().ChgTaskVal(static_cast<u32>(kGainsValue + level), static_cast<i32>(g_unixNow()));
    SPlayerCompCall(*p, "MemGainsSuc");
}

void SSignupMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 len = 0;
    const u8* ctx = result->GetParam(len);
    // Six bytes are the least that hold the kind at offset 1 and the player id at 2..5. Kinds
    // other than 0 and 1 are dropped.
    if (!ctx || len < 6 || ctx[1] > 1) return;
    u32 playerId;
    std::memcpy(&playerId, ctx + 2, 4);
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* p = set ? set->FindPlayer(playerId) : nullptr;
    // A sign-up answer is still handled when the player is gone, since a gift may be due by mail.
    // Month data without a player is dropped, as its use is to fill that player's record and
    // calendar.
    if (ctx[1] == 0) {
        if (p) p->GetDailySignup().ProcessDbSignup(result);
        else ProcessDbBusySignup(result);
    } else if (p) {
        p->GetDailySignup().ProcessDbGetData(result);
    }
}

void SSignupMgr::ProcessDbBusySignup(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    if (!ctx || result->GetExeCode() != 0 || result->GetRetCode() == 0 || len != kSignCtxSize) return;
    int count = 0;
    // The number of sign-ups comes from the result itself, because there is no player object whose
    // month could be counted.
    result->GetData(0, 0, count);
    for (i32 n = 1; n <= kSignupGifts; ++n) {
        SSignupRuleQueryer q(n);
        if (!q.IsValid() || q.GetTimes() != count) continue;
        char role[17];
        // The role name travels in the context for this case. The last byte is forced to zero so
        // that the copy always ends.
        std::memcpy(role, ctx + 10, sizeof role);
        role[16] = 0;
        for (i32 j = 0; j < kSignupGiftItems; ++j) {
            SItemTemplateId t;
            const char* text = q.GetRewardsItem(j);
            if (!text[0] || !SItemTemplateStr2Id(text, t)) continue;
            MailItem(role, kMailTitle, kMailBodyLeaving, t, q.GetRewardsItemCnt(j));
        }
        // The first rule that matches the count settles it, so at most one gift is mailed per
        // answer.
        return;
    }
}
