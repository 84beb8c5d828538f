/*
 * Handles a player's auction requests on the world side and forwards them to the center as
 * family-8 messages. Each client request first passes Checked, which tests server state, switches,
 * the open window, the pace and the exact length; the handler then validates the values and builds
 * a fixed-layout message. Selling an item and posting a buying request take item or money before
 * the send and give them back when the send fails, while the other requests take nothing here. The
 * last search of each sort is remembered, so that it can be sent again by the refresh calls.
 */
#include "world/society/wplayer_aucagent.h"

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/world_communication.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "platform/raw_bytes.h"
#include "platform/kernel.h"
#include "world/item/item.h"
#include "world/item/itemcfg.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemlist.h"
#include "world/item/itemmgr.h"
#include "world/item/player_trade.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/wplayer_spyer.h"
#include "world/statistic/world_statistic.h"
#include "world/society/society_modules.h"
#include "world/society/society_msg.h"
#include "world/society/world_aucagent_mgr.h"
#include "world/society/world_mailagent_mgr.h"

namespace {

constexpr u32 kAuctionWindow = 5;
constexpr i32 kMsgFailed = 1, kMsgBusy = 2, kMsgTooFast = 3, kMsgCannotReq = 4, kMsgMoney = 6, kMsgTooLong = 7;
constexpr i32 kSocHost = 124;
constexpr i32 kMaxPrice = 99999999, kMaxAmount = 100000000;
constexpr i32 kPayReason = 21, kEarnBack = 12, kRemoveReason = 8, kLogSold = 48, kLogBack = 36;
constexpr int kStatTax = 12;
constexpr int kSpyItemString = 14;

template <class T>
T At(const u8* p, u32 at) {
    return SGetRaw<T>(p + at);
}
// The width written is that of T, usually deduced from the argument, so the casts at the call
// sites are part of the message layout: a u32 passed where a u16 belongs would overwrite the next
// field.
template <class T>
void Put(u8* p, u32 at, T v) {
    SPutRaw(p + at, v);
}
// Clears the whole field first, so no stale bytes go out, and keeps one byte for the terminator: a
// 32-byte field holds at most 31 characters. A null text gives an empty field.
void PutText(u8* p, const char* text, u32 field) {
    std::memset(p, 0, field);
    if (text) std::memcpy(p, text, strnlen(text, field - 1));
}

i32 ItemLogLvMin() {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

// The long rate applies only above the threshold; a duration equal to it still gets the short one.
i32 RateFor(i32 duration) {
    return SGetPlayerComVar(duration > SGetPlayerComVar(PCV_PLAYER_AUCTION_LONG_TIME)
                                ? PCV_PLAYER_AUCTION_LONG_TIME_TAX_P
                                : PCV_PLAYER_AUCTION_SHORT_TIME_TAX_P);
}

void StatTax(i32 amount) {
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(kStatTax, amount);
}

// The item of that id in the item box, exchangeable now; null otherwise.
SItem* BoxItem(SPlayer* p, u32 itemId) {
    SItemPos pos;
    i32 idx = -1;
    if (!p->GetItemList().GetItemPos(itemId, &pos, &idx) || pos.type != pos_room_itembox) return nullptr;
    SItem* it = SGetItemByIndex(idx);
    return it && it->CurCanExchange() ? it : nullptr;
}

}  // namespace

// The pace clock starts at the present, so a request within the first interval is refused. A page
// of -1 means that no search is remembered yet.
void SWPlayerAucAgent::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_lastOp = SGetMilliSecondes();
    m_searchPage = m_reqSearchPage = -1;
    std::memset(m_search, 0, sizeof m_search);
    std::memset(m_reqSearch, 0, sizeof m_reqSearch);
}

SPlayer* SWPlayerAucAgent::Owner() const { return SGetPlayerByIndex(m_owner); }

u32 SWPlayerAucAgent::ChkOpTime() {
    const u32 now = SGetMilliSecondes();
    // The signed difference copes with the millisecond counter wrapping, and with m_lastOp lying
    // in the future, as the refresh calls set it: the result is then negative and the request is
    // refused. A refusal leaves m_lastOp alone, so repeated tries do not lengthen the wait.
    if (static_cast<i32>(now - m_lastOp) <= static_cast<i32>(kOpInterval)) return 0;
    m_lastOp = now;
    return 1;
}

// Returns the owner only when every test passes, so a caller may then read any offset below size.
// The slots value picks the center switches that must be on: 8 the auction switch, 7 the selling
// switch, 78 both, 0 neither. The player is told about a limited server and about too fast a pace;
// the other refusals are silent.
SPlayer* SWPlayerAucAgent::Checked(const u8*, u32 len, u32 size, bool host, u32 slots) {
    SPlayer* p = Owner();
    if (!p) return nullptr;
    if (host && SIsCurSvrDataLimit()) {
        SWorldSendSocietyMsg(m_owner, kSocHost, 0);
        return nullptr;
    }
    if ((slots == 8 || slots == 78) && SGetCenterComShrData(SCSD_AUC_ON) == 0) return nullptr;
    if ((slots == 7 || slots == 78) && SGetCenterComShrData(SCSD_AUC_SELL_ON) == 0) return nullptr;
    if (static_cast<u32>(p->GetSvrUIState().GetCurUIType()) != kAuctionWindow) return nullptr;
    // Comes after the state tests, so a request refused by those does not use up the interval; one
    // of the wrong length does.
    if (!ChkOpTime()) {
        SWorldSendAucMsg(m_owner, kMsgTooFast);
        return nullptr;
    }
    return len == size ? p : nullptr;
}

u32 SWPlayerAucAgent::SendSearch() {
    SPlayer* p = Owner();
    if (!p || m_searchPage < 0) return 0;
    u8 m[104] = {8, 0};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, static_cast<i16>(m_searchPage));
    std::memcpy(m + 8, m_search, kSearchBytes);
    return SSendMsgToCenter(m, sizeof m) ? 1 : 0;
}

u32 SWPlayerAucAgent::SendReqSearch() {
    SPlayer* p = Owner();
    if (!p || m_reqSearchPage < 0) return 0;
    u8 m[88] = {8, 6};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, static_cast<i16>(m_reqSearchPage));
    std::memcpy(m + 8, m_reqSearch, kReqSearchBytes);
    return SSendMsgToCenter(m, sizeof m) ? 1 : 0;
}

void SWPlayerAucAgent::RefreshSearch() {
    if (m_searchPage < 0) return;
    SendSearch();
    // Set one interval ahead, so the player's next request is accepted only more than two
    // intervals after the refresh.
    m_lastOp = SGetMilliSecondes() + kOpInterval;
}

void SWPlayerAucAgent::RefreshReqSearch() {
    if (m_reqSearchPage < 0 || SGetCenterComShrData(SCSD_AUC_ON) == 0) return;
    SendReqSearch();
    m_lastOp = SGetMilliSecondes() + kOpInterval;
}

void SWPlayerAucAgent::ReqSearch(const u8* msg, u32 len) {
    if (!Checked(msg, len, 100, true, 0)) return;
    const i16 page = At<i16>(msg, 2);
    if (page < 0) return;
    // Stored only once the page is known to be valid, so a bad request leaves the former search in
    // place for RefreshSearch.
    std::memcpy(m_search, msg + 4, kSearchBytes);
    // The three text filters end inside their fields.
    m_search[58 - 4] = m_search[75 - 4] = m_search[92 - 4] = 0;
    m_searchPage = page;
    SendSearch();
}

void SWPlayerAucAgent::ReqReqSearch(const u8* msg, u32 len) {
    if (!Checked(msg, len, 84, false, 8)) return;
    const i16 page = At<i16>(msg, 2);
    if (page < 0) return;
    std::memcpy(m_reqSearch, msg + 4, kReqSearchBytes);
    // Offsets are those of the client message less the 4 bytes before the filter: message byte 58
    // is index 54 here.
    m_reqSearch[58 - 4] = m_reqSearch[75 - 4] = 0;
    m_reqSearchPage = page;
    SendReqSearch();
}

void SWPlayerAucAgent::ReqSell(const u8* msg, u32 len) {
    SPlayer* p = Checked(msg, len, 18, true, 7);
    if (!p) return;
    const u32 itemId = At<u32>(msg, 2);
    const i32 start = At<i32>(msg, 6), duration = At<i32>(msg, 14);
    const u32 buyout = At<u32>(msg, 10);
    SItem* it = BoxItem(p, itemId);
    if (!it) return;
    // Both prices must lie in 1 to 99999999 with the buyout not below the start. Testing the
    // unsigned buyout here makes its later cast to i32 lossless.
    if (buyout < 1 || buyout > static_cast<u32>(kMaxPrice) || start < 1 || start > kMaxPrice ||
        buyout < static_cast<u32>(start) || duration <= 0)
        return;
    if (duration > SGetPlayerComVar(PCV_PLAYER_AUCTION_MAX_VALIDTIME)) return SWorldSendAucMsg(m_owner, kMsgTooLong);
    // Multiplied in 64 bits because rate times tax can pass the 32-bit range: 100 * 30000000 is
    // 3000000000. The fee is at least 1, and the cap below makes the narrowing to fee32 exact.
    i64 fee = static_cast<i64>(RateFor(duration)) * SPlayerTrade::CalcTradeTax(static_cast<i32>(buyout));
    if (fee < 1) fee = 1;
    if (fee > kMaxAmount) return SWorldSendAucMsg(m_owner, kMsgFailed);
    const i32 fee32 = static_cast<i32>(fee);
    if (static_cast<i64>(p->GetMoneyInBox()) < fee) return SWorldSendAucMsg(m_owner, kMsgMoney);
    SPlayerItemList& list = p->GetItemList();
    const i32 poolIndex = it->GetPoolIndex();
    // The item leaves the list before the money is taken, and a failed payment puts it back.
    // Removal does not end the item: it and poolIndex are used until DestoryItem.
    if (!list.Remove(itemId, kRemoveReason)) return SWorldSendAucMsg(m_owner, kMsgFailed);
    if (!p->Pay(fee32, kPayReason, 0)) {
        SItemAddFeedback fb;
        if (!list.Add(poolIndex, item_gain_type_normal, &fb)) SItemMgr::DestoryItem(poolIndex);
        return SWorldSendAucMsg(m_owner, kMsgMoney);
    }
    StatTax(fee32);
    u8 m[584] = {8, 1};
    Put(m, 2, p->GetPlayerId());
    PutText(m + 6, it->GetUUID().Text(), 50);
    PutText(m + 56, it->GetName(), 32);
    // Filled while the item still exists, because the mail at the end needs this record after the
    // item is destroyed. In the message it has bytes 88 to 560, so it may take at most 473 bytes
    // before the mask at 561 would overwrite it.
    SItemTransferDataV2 rec;
    rec.Clear();
    it->GetItemtransfersData(rec);
    std::memcpy(m + 88, rec.bytes, sizeof rec.bytes);
    Put(m, 561, static_cast<u16>(it->GetProfessionRequirementMask()));
    m[563] = static_cast<u8>(it->GetColor());
    Put(m, 564, static_cast<u32>(it->GetLevelRequirement()));
    Put(m, 568, start);
    Put(m, 572, buyout);
    Put(m, 576, duration);
    Put(m, 580, static_cast<u32>(fee32));
    if (SSendMsgToCenter(m, sizeof m)) {
        // Logging and recording read the item, so both come before its destruction.
        if (it->GetLogLevel() >= ItemLogLvMin())
            SLogicLogHelper::LogPlayerRmvItem(m_owner, poolIndex, kLogSold, 0, nullptr);
        p->GetSpyer().RecordPlayerActionStr(SPST_AUCTION, kSpyItemString, it->GetName());
        SItemMgr::DestoryItem(poolIndex);
        return;
    }
    // The center batch is full: everything back.
    p->Earn(fee32, kEarnBack, 0);
    SItemAddFeedback fb;
    if (list.Add(poolIndex, item_gain_type_normal, &fb)) {
        if (it->GetLogLevel() >= ItemLogLvMin())
            SLogicLogHelper::LogPlayerAddItem(m_owner, poolIndex, kLogBack, 0, 0, 1, nullptr);
    } else {
        // With no room in the list, the item is destroyed and its record is mailed to the player
        // instead. If the mail cannot be sent either, a log line is all that remains.
        SItemMgr::DestoryItem(poolIndex);
        SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
        if (!mail || !mail->SysSendMailTransPlus(p->GetName(), "Auction", "", mail_sender_sys, 0, 0, 1, &rec, nullptr))
            if (ILogicLoger* l = SGetLoger()) l->SysDbgLog("Auction sell back failed, item lost", 0, 5);
    }
    SWorldSendAucMsg(m_owner, kMsgBusy);
}

void SWPlayerAucAgent::BuyOrBid(const u8* msg, u32 len, u8 sub) {
    // The value of sub is also the kind sent to the center, 2 to buy and 3 to bid. A bad price or
    // too little money is reported only to a buyer; a failed send is reported to both.
    const bool buy = sub == 2;
    SPlayer* p = Checked(msg, len, 10, true, 0);
    if (!p) return;
    const u32 price = At<u32>(msg, 6);
    if (price < 1 || price > static_cast<u32>(kMaxAmount)) {
        if (buy) SWorldSendAucMsg(m_owner, kMsgFailed);
        return;
    }
    // Only a check that the player can afford it: no money is taken in this method.
    if (p->GetMoneyInBox() < price) {
        if (buy) SWorldSendAucMsg(m_owner, kMsgMoney);
        return;
    }
    u8 m[14] = {8, sub};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, At<u32>(msg, 2));
    Put(m, 10, price);
    if (!SSendMsgToCenter(m, sizeof m)) SWorldSendAucMsg(m_owner, kMsgBusy);
}

void SWPlayerAucAgent::ReqBuy(const u8* msg, u32 len) { BuyOrBid(msg, len, 2); }
void SWPlayerAucAgent::ReqBid(const u8* msg, u32 len) { BuyOrBid(msg, len, 3); }

void SWPlayerAucAgent::ReqCancel(const u8* msg, u32 len) {
    SPlayer* p = Checked(msg, len, 6, false, 0);
    if (!p) return;
    u8 m[10] = {8, 5};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, At<u32>(msg, 2));
    if (!SSendMsgToCenter(m, sizeof m)) SWorldSendAucMsg(m_owner, kMsgBusy);
}

void SWPlayerAucAgent::ReqReqAdd(const u8* msg, u32 len) {
    SPlayer* p = Checked(msg, len, 38, false, 8);
    if (!p) return;
    const i32 g = At<i32>(msg, 2), d = At<i32>(msg, 6), pa = At<i32>(msg, 10), lv = At<i32>(msg, 14);
    SItemMgr* items = SGetItemMgr();
    // Looks up a description item by the four template numbers, used only for its name and whether
    // it may be requested; nothing is created or taken from the player.
    SItem* desc = items ? items->GetDescItem(g, d, pa, lv) : nullptr;
    if (!desc) return;
    if (!desc->CanBeReq()) return SWorldSendAucMsg(m_owner, kMsgCannotReq);
    const i32 unit = At<i32>(msg, 21), count = static_cast<i8>(msg[25]), duration = At<i32>(msg, 26);
    if (unit < 1 || unit > kMaxAmount || count < 1) return;
    const i32 rate = RateFor(duration);
    i32 tax = SPlayerTrade::CalcTradeTax(unit);
    if (tax < 1) tax = 1;
    // The player pays for all units, the rate once and the tax per unit: unit 1000, count 3, rate
    // 50 and tax 20 give 3000 + 50 + 60 = 3110. The sum is made in 64 bits because 127 units at
    // the top price exceed 32; the cap below lets it fit an i32.
    const i64 total = static_cast<i64>(unit) * count + rate + static_cast<i64>(tax) * count;
    if (total <= 0) return;
    if (total > kMaxAmount || count > SGetPlayerComVar(PCV_PLAYER_AUCTION_REQ_ADD_MAX_CNT))
        return SWorldSendAucMsg(m_owner, kMsgFailed);
    if (duration < 1) return;
    if (duration > SGetPlayerComVar(PCV_PLAYER_AUCTION_MAX_VALIDTIME)) return SWorldSendAucMsg(m_owner, kMsgTooLong);
    const i32 total32 = static_cast<i32>(total);
    if (static_cast<i64>(p->GetMoneyInBox()) < total || !p->Pay(total32, kPayReason, 0))
        return SWorldSendAucMsg(m_owner, kMsgMoney);
    StatTax(total32);
    u8 m[95] = {8, 7};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, g);
    Put(m, 10, d);
    Put(m, 14, pa);
    Put(m, 18, lv);
    PutText(m + 22, desc->GetName(), 32);
    // These three request bytes are signed and widened to four bytes each, so 0xFF goes out as -1.
    Put<i32>(m, 54, static_cast<i8>(msg[18]));
    Put<i32>(m, 58, static_cast<i8>(msg[19]));
    Put<i32>(m, 62, static_cast<i8>(msg[20]));
    Put(m, 66, At<u32>(msg, 30));
    Put(m, 70, At<u32>(msg, 34));
    Put(m, 74, unit);
    Put(m, 78, count);
    Put(m, 82, duration);
    Put(m, 86, static_cast<u32>(rate));
    Put(m, 90, static_cast<u32>(tax));
    m[94] = 0xFF;
    if (SSendMsgToCenter(m, sizeof m)) return;
    // The send failed, so the whole amount goes back, rate and tax included.
    p->Earn(total32, kEarnBack, 0);
    SWorldSendAucMsg(m_owner, kMsgBusy);
}

void SWPlayerAucAgent::ReqReqSell(const u8* msg, u32 len) {
    SPlayer* p = Checked(msg, len, 11, true, 78);
    if (!p) return;
    const u32 itemId = At<u32>(msg, 2);
    const u8 count = msg[10];
    SItem* it = BoxItem(p, itemId);
    // The item is only checked and described to the center; it stays in the player's box.
    if (!it || it->GetItemCount() < count) return;
    const SItemTemplateId& t = it->GetTemplateId();
    u8 m[37] = {8, 8};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, At<u32>(msg, 6));
    Put(m, 10, itemId);
    m[14] = count;
    m[15] = static_cast<u8>(it->GetColor());
    Put(m, 16, static_cast<u16>(it->GetLevelRequirement()));
    Put(m, 18, static_cast<u16>(it->GetUpgrade()));
    Put<u32>(m, 20, t.genre);
    // The four template numbers let the center compare the item with the request without having
    // it; each takes four bytes whatever its type in the template id.
    Put<u32>(m, 24, t.detailType);
    Put<u32>(m, 28, t.particular);
    Put<u32>(m, 32, t.level);
    m[36] = static_cast<u8>(it->GetProfessionRequirementMask() & 0xFF);
    if (!SSendMsgToCenter(m, sizeof m)) SWorldSendAucMsg(m_owner, kMsgBusy);
}

void SWPlayerAucAgent::ReqReqCancel(const u8* msg, u32 len) {
    // Unlike ReqCancel, this needs the auction switch on.
    SPlayer* p = Checked(msg, len, 6, false, 8);
    if (!p) return;
    u8 m[10] = {8, 12};
    Put(m, 2, p->GetPlayerId());
    Put(m, 6, At<u32>(msg, 2));
    if (!SSendMsgToCenter(m, sizeof m)) SWorldSendAucMsg(m_owner, kMsgBusy);
}
