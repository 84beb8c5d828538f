// A player's dealings with an NPC shop (world/item/buysell.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "platform/kernel.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/buysell.h"
#include "world/item/global_buysell.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtransfer.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_event_rows.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/statistic/world_statistic.h"

namespace {

// The largest i32. Totals are multiplied in 64 bits and held to this limit before they are
// narrowed.
constexpr i64 kMaxTotal = 0x7FFFFFFF;

SPlayer* Valid(i32 index) {
    SPlayer* p = index >= 0 ? SGetPlayerByIndex(index) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

SNpc* LiveAvatar(SPlayer* p) {
    SNpc* n = p ? p->GetNpc() : nullptr;
    return n && !n->IsDead() ? n : nullptr;
}

// Gives 0 for a null player too, so a caller that tests this first may use p afterwards without a
// check of its own.
u32 InShopUI(SPlayer* p) { return p && p->GetSvrUIState().IsCurUI(SPSUI_SALE) ? 1 : 0; }

const SBuySellShopMgr* Shops() { return SGetBuySellShopMgr(); }

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

void Stat(int id, i64 amount) {
    if (amount == 0) return;
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(id, static_cast<int>(amount));
}

void SocietyMsg(SPlayer* p, int idx) {
    SStringRes* res = SGetStringRes();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (p && res && chat) chat->SysMsgIdTo(p->GetPoolIndex(), res->SocietyStringID(idx), static_cast<u32>(idx), 3, 0);
}

// The string resource holds one %s for the item's name.
void Spy(SPlayer* p, SPlayerSpyType kind, int stringIdx, const char* itemName) {
    p->GetSpyer().RecordPlayerActionStr(kind, stringIdx, itemName);
}

// What the shop reads of an article's template: its stack size (0 for a bag) and the most a player may hold.
struct SArticle {
    u32 valid = 0;
    i32 stack = 0;
    i32 restrict = 0;
};
SArticle Article(const SItemTemplateId& t) {
    const SItemTemplate tm = SGetItemTemplate(t);
    SArticle a;
    if (!tm.IsValid()) return a;
    a.valid = 1;
    // A bag gets stack size 0, which makes PreChkVipBuy refuse it and GetMaxBuyCount answer 0.
    a.stack = t.genre == item_task && t.level == 1 ? 0 : tm.Int(SITC_STATCK);
    a.restrict = tm.Int(SITC_RESTRICTCOUNT);
    return a;
}

i32 LogLvMin() {
    const SItemCfg* cfg = SGetItemCfg();
    // Without the configuration the threshold is 0, so items of log level 0 and above are
    // recorded.
    return cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

// Gives back a payment of pay type 0..2 that a failed portion no longer needs.
void Refund(SPlayer* p, i32 type, i32 param, const char* itemText, i32 amount) {
    if (amount <= 0) return;
    // A refund that succeeds returns from inside the switch; whatever leaves the switch is logged
    // as not given back.
    switch (type) {
    case buysell_money_normal:
        if (p->GetItemList().Earn(amount)) return;
        break;
    case buysell_money_taskval:
        p->GetTask().ModTaskVal(static_cast<u32>(param), amount);
        return;
    case buysell_money_item: {
        SItemTemplateId t;
        // The payment item is named by text, so the text has to parse to a template id before the
        // units can be added again.
        if (itemText && SItemTemplateStr2Id(itemText, t) &&
            p->GetItemList().Add(t.genre, t.detailType, t.particular, t.level, amount, item_gain_type_normal, nullptr))
            return;
        break;
    }
    default:
        break;
    }
    char line[160];
    std::snprintf(line, sizeof line, "Shop refund failed: player %u pay type %d amount %d", p->GetPlayerId(), type,
                  amount);
    RunLog(line);
}

}  // namespace

void SPlayerBuySell::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_shop = 0, m_refreshTime = 0, m_pendingRow = 0, m_pendingCount = 0, m_pendingShop = 0;
    // 1 means no VIP payment is waiting for its answer; Buy sets 0 when it sends such a request
    // and ProcessBuyVipItem restores 1.
    m_ready = 1;
}

const char* SPlayerBuySell::GetCurShopName() const {
    const SBuySellShopMgr* m = Shops();
    const char* s = m && m_shop ? m->GetShopInfo(m_shop).GetStr(SBIC_NAME) : nullptr;
    return s ? s : "";
}

const char* SPlayerBuySell::GetCurShopDesc() const {
    const SBuySellShopMgr* m = Shops();
    const char* s = m && m_shop ? m->GetShopInfo(m_shop).GetStr(SBIC_DESC) : nullptr;
    return s ? s : "";
}

i32 SPlayerBuySell::PayType(u32 shop) const {
    const SBuySellShopMgr* m = Shops();
    if (!m) return -1;
    const STabRowQueryer q = m->GetShopInfo(shop);
    return q.IsValid() ? static_cast<i32>(q.GetInt(SBIC_MONEYTYPE)) : -1;
}

void SPlayerBuySell::OpenSale(u32 shop) {
    SPlayer* p = Valid(m_owner);
    // While a VIP payment is under way m_ready is 0, and the current shop cannot be changed.
    if (!p || m_ready != 1 || !LiveAvatar(p)) return;
    m_shop = shop;
    // 0 lets the first sold-out answer in the newly opened shop go out without waiting for the 800
    // ms interval.
    m_refreshTime = 0;
    SendAvailableData();
}

void SPlayerBuySell::ReqOpenVipShop() {
    if (SPlayer* p = Valid(m_owner)) p->GetSvrUIState().OpenSale(kVipShopId);
}

// Message layout: 'u', the shop as 16 bits, the global price factor, one factor per price level,
// then 5 bytes per listed row (row number, a byte for whether it can be bought, row price factor).
// The out buffer must hold 1024 bytes, the size SendAvailableData provides.
u32 SPlayerBuySell::BuildAvailableData(u8* out) const {
    constexpr u32 kCap = 1024;
    u32 at = 0;
    // Keeps the low 16 bits of the value. The bytes are copied with memcpy because the write
    // position may be odd.
    auto put16 = [&](i32 v) {
        const u16 w = static_cast<u16>(v);
        std::memcpy(out + at, &w, 2);
        at += 2;
    };
    out[at++] = 'u';
    put16(static_cast<i32>(m_shop));
    put16(g_GBuysellMgr.GetGlobalFix());
    for (i32 l = 0; l < SGlobalBuysellMgr::kLevels; ++l) put16(g_GBuysellMgr.GetLevelFix(l));
    const SBuySellShopMgr* m = Shops();
    const i32 rows = m ? m->GetShopItemNum(m_shop) : 0;
    const i32 shop = static_cast<i32>(m_shop);
    // Rows count from 1. The loop ends when fewer than the 5 bytes of an entry are left, so the
    // buffer cannot be overrun.
    for (i32 r = 1; r <= rows && kCap - at >= 5; ++r) {
        const u32 can = g_GBuysellMgr.CanBuy(shop, r, 1);
        const i32 fix = g_GBuysellMgr.GetFix(shop, r);
        // Factors are in ten-thousandths, so 10000 leaves the price unchanged. A row that can be
        // bought at that factor is left out to keep the message short; the client gets only the
        // exceptions.
        if (can && fix == 10000) continue;
        put16(r);
        out[at++] = static_cast<u8>(can);
        put16(fix);
    }
    return at;
}

void SPlayerBuySell::SendAvailableData() const {
    u8 buf[1024];
    const u32 len = BuildAvailableData(buf);
    SSendMsgToPlayer(m_owner, buf, static_cast<int>(len), 0);
}

void SPlayerBuySell::SendAvailableRefresh(u32 row, u32 available) const {
    u8 buf[4] = {'v', 0, 0, static_cast<u8>(available ? 1 : 0)};
    const u16 r = static_cast<u16>(row);
    std::memcpy(buf + 1, &r, 2);
    SSendMsgToPlayer(m_owner, buf, 4, 0);
}

i32 SPlayerBuySell::TransPrice(u32 row) const { return TransPrice(m_shop, row); }

// The unit price after the level, global and row factors, each in ten-thousandths. Each step
// divides before the next one multiplies, so fractions are dropped three times: 250 with factors
// 8000, 10000 and 9000 becomes 200, 200 and then 180. The result 0 means the row cannot be sold,
// and CanBuy refuses it.
i32 SPlayerBuySell::TransPrice(u32 shop, u32 row) const {
    const SBuySellShopMgr* m = Shops();
    if (!m) return 0;
    const SBuySellItemQueryer q = m->GetShopItemInfo(shop, row);
    if (!q.IsValid()) return 0;
    i64 price = q.Int(SBGC_PRICE);
    if (price < 1) return 0;
    const i32 level = q.Int(SBGC_LEVEL);
    // The level selects one of the kLevels factors, so a value outside that range has no factor
    // and yields no price.
    if (level < 0 || level >= SGlobalBuysellMgr::kLevels) return 0;
    price = price * g_GBuysellMgr.GetLevelFix(level) / 10000;
    price = price * g_GBuysellMgr.GetGlobalFix() / 10000;
    price = price * g_GBuysellMgr.GetFix(static_cast<i32>(shop), static_cast<i32>(row)) / 10000;
    return static_cast<i32>(price);
}

u32 SPlayerBuySell::CanBuy(u32 row, i32 count) { return CanBuy(m_shop, row, count, 0); }

// Checks without taking anything: neither money nor stock is reserved, which is why Purchase calls
// ChkBuy and CostMoney afterwards. It may send messages to the player, though. A nonzero paid
// skips only the purse check, because the points for a VIP order are already gone.
u32 SPlayerBuySell::CanBuy(u32 shop, u32 row, i32 count, u32 paid) {
    SPlayer* p = Valid(m_owner);
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    const SBuySellShopMgr* m = Shops();
    if (!avatar || !m) return 0;
    const SBuySellItemQueryer q = m->GetShopItemInfo(shop, row);
    if (!q.IsValid()) return 0;
    const i32 need = q.Int(SBGC_TYPE_NUM);
    // The row's own condition: a minimum battle score or VIP level of need. Other limit types set
    // no condition here.
    switch (q.Int(SBGC_LIMIT_TYPE)) {
    case buysell_limit_style_battlescore:
        if (p->GetBattleMan().GetScore(0) < need) return 0;
        break;
    case buysell_limit_style_viplevel:
        if (avatar->GetVip() < need) return 0;
        break;
    default:
        break;
    }
    if (avatar->IsDead()) return 0;
    const i32 s = static_cast<i32>(shop), r = static_cast<i32>(row);
    if (g_GBuysellMgr.HasSaleLimit(s, r) && SIsCurSvrDataLimit()) {
        SocietyMsg(p, 124);
        return 0;
    }
    if (!g_GBuysellMgr.CanBuy(s, r, count)) {
        const u32 now = SKernelTick();
        // 0 is "none sent since the shop opened", also in a process younger than 800 ms.
        if (m_refreshTime == 0 || now - m_refreshTime > 799) {
            m_refreshTime = now ? now : 1;
            SendAvailableRefresh(row, 0);
        }
        return 0;
    }
    // 64 bits, so a count that would pass what a purse holds is refused rather than wrapped.
    const i64 total = static_cast<i64>(TransPrice(shop, row)) * count;
    // The lower bound also turns away a price of 0 and a count of 0 or less.
    if (total < 1 || total > kMaxTotal) return 0;
    if (!paid) {
        const STabRowQueryer info = m->GetShopInfo(shop);
        if (!info.IsValid() ||
            !ChkMoney(static_cast<i32>(info.GetInt(SBIC_MONEYTYPE)), static_cast<i32>(info.GetInt(SBIC_MONEYTYPEPARAM)),
                      total, info.GetStr(SBIC_MONEYSTRTYPENAME)))
            return 0;
    }
    SItemTemplateId t;
    // A row whose template cannot be read falls back to an empty SArticle, whose valid is 0, so
    // both failures end in the next line.
    const SArticle a = q.GetItemTemplate(t) ? Article(t) : SArticle();
    if (!a.valid) return 0;
    const i32 restrict = a.restrict;
    const i32 stack = a.stack;
    if (restrict > 0) {
        // The holding limit looks at what the player has in all boxes, not just the item box. With
        // a limit of 10 and 7 held, 3 more pass and 4 are refused.
        const i64 held = p->GetItemList().CountItemInAllBox(t.genre, t.detailType, t.particular, t.level, 1);
        if (held >= restrict || held + count > restrict) return 0;
    }
    // Describes the goods without creating them, so the item box can be asked for room before
    // anything is paid.
    SItemExtraInfo ex;
    ex.id = t;
    ex.maxStack = stack;
    ex.count = count;
    const SInventory* box = p->GetItemList().GetRoom(SIR_ITEMBOX);
    return box && box->ItemCanPlace(ex) ? 1 : 0;
}

// Takes the payment item's name from the current shop. Code that works on a given shop passes the
// text itself, because a pending VIP order names its shop separately.
u32 SPlayerBuySell::ChkMoney(i32 type, i32 param, i64 amount) const {
    const SBuySellShopMgr* m = Shops();
    const STabRowQueryer info = m ? m->GetShopInfo(m_shop) : STabRowQueryer();
    return ChkMoney(type, param, amount, info.GetStr(SBIC_MONEYSTRTYPENAME));
}

u32 SPlayerBuySell::ChkMoney(i32 type, i32 param, i64 amount, const char* itemText) const {
    SPlayer* p = Valid(m_owner);
    if (!p || amount > kMaxTotal) return 0;
    switch (type) {
    case buysell_money_normal:
        return amount <= p->GetItemList().GetItemboxMoney() ? 1 : 0;
    case buysell_money_taskval:
        return amount <= static_cast<i64>(p->GetTask().GetTaskVal(static_cast<u32>(param))) ? 1 : 0;
    case buysell_money_item: {
        SItemTemplateId t;
        if (!itemText || !SItemTemplateStr2Id(itemText, t)) return 0;
        return p->GetItemList().CountItemInBox(t.genre, t.detailType, t.particular, t.level) >= amount ? 1 : 0;
    }
    case buysell_money_contribute:
        return amount <= p->GetLeague().GetCurContribute() ? 1 : 0;
    case buysell_money_vipscore:
        return amount <= static_cast<i64>(p->GetVipScore()) ? 1 : 0;
    default:
        return 0;
    }
}

u32 SPlayerBuySell::CostMoney(i32 type, i32 param, i32 amount) {
    const SBuySellShopMgr* m = Shops();
    const STabRowQueryer info = m ? m->GetShopInfo(m_shop) : STabRowQueryer();
    return CostMoney(type, param, amount, info.GetStr(SBIC_MONEYSTRTYPENAME));
}

u32 SPlayerBuySell::CostMoney(i32 type, i32 param, i32 amount, const char* itemText) {
    SPlayer* p = Valid(m_owner);
    // A negative amount is refused because the task value branch subtracts it and would otherwise
    // raise the player's balance.
    if (!p || amount < 0) return 0;
    switch (type) {
    case buysell_money_normal:
        if (!p->Pay(amount, 18)) return 0;
        Stat(8, amount);
        return 1;
    case buysell_money_taskval:
        // The balance is tested again here, since the value is then changed without a result that
        // could report a shortage.
        if (static_cast<i64>(amount) > static_cast<i64>(p->GetTask().GetTaskVal(static_cast<u32>(param)))) return 0;
        p->GetTask().ModTaskVal(static_cast<u32>(param), -amount);
        return 1;
    case buysell_money_item: {
        SItemTemplateId t;
        if (!itemText || !SItemTemplateStr2Id(itemText, t)) return 0;
        return p->SysRmvItem(t.genre, t.detailType, t.particular, t.level, amount, 159, 0);
    }
    case buysell_money_contribute:
        if (amount > p->GetLeague().GetCurContribute()) return 0;
        return p->GetLeague().CostContribute(amount);
    case buysell_money_vipscore:
        // Nothing is taken here: VIP points are charged through ReqCostVIPScore in Buy, before the
        // goods are made.
        return 1;
    default:
        return 0;
    }
}

// There are two routes. Ordinary payment buys at once through ExcuteBuy. VIP points are requested
// first, the order is stored, and ProcessBuyVipItem delivers it when the answer arrives.
void SPlayerBuySell::Buy(u32 row, i32 count) {
    if (PayType(m_shop) != buysell_money_vipscore) {
        if (m_ready == 1) ExcuteBuy(row, count);
        return;
    }
    if (!PreChkVipBuy(row, count)) return;
    SPlayer* p = Valid(m_owner);
    if (!p) return;
    // PreChkVipBuy held the total to 2^31-1.
    const i64 amount = static_cast<i64>(TransPrice(row)) * count;
    if (p->GetIBAgent().ReqCostVIPScore(static_cast<int>(amount), 0)) {
        // Set only after the request was accepted; a refused request leaves the shop ready and
        // stores no order.
        m_ready = 0;
        m_pendingShop = m_shop;
        m_pendingRow = row;
        m_pendingCount = count;
    } else {
        SWorldSendPlayerMsg(p->GetPlayerId(), 29);
    }
}

u32 SPlayerBuySell::PreChkVipBuy(u32 row, i32 count) {
    SPlayer* p = Valid(m_owner);
    const SBuySellShopMgr* m = Shops();
    if (!InShopUI(p) || !m || count < 1) return 0;
    const SBuySellItemQueryer q = m->GetShopItemInfo(m_shop, row);
    SItemTemplateId t;
    if (!q.GetItemTemplate(t)) return 0;
    const i32 s = Article(t).stack;
    if (s < 1) return 0;
    // Rounds up to whole cells: 25 units with a stack size of 10 need 3. Room in stacks the player
    // already holds is not counted, so the estimate is on the high side.
    const i32 cells = count <= s ? 1 : (count + s - 1) / s;
    if (cells > p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3)) return 0;
    if (!CanBuy(row, count)) {
        SWorldSendItemMsg(m_owner, 8);
        return 0;
    }
    const i32 slot = q.Int(SBGC_LEAGUE_LIMIT);
    // A slot above 0 ties the row to a league sale quota; other rows skip this test.
    if (slot > 0 && !p->GetLeague().ChkSaleItemCnt(slot, count)) {
        SWorldSendItemMsg(m_owner, 25);
        return 0;
    }
    return 1;
}

void SPlayerBuySell::ProcessBuyVipItem(u32 result) {
    // Done before the result is looked at, so a declined payment unlocks the shop as well.
    m_ready = 1;
    if (!result) return;
    const u32 shop = m_pendingShop, row = m_pendingRow;
    const i32 count = m_pendingCount;
    // Cleared before the delivery, so an answer that arrives a second time finds count 0 and
    // delivers nothing.
    m_pendingRow = 0, m_pendingCount = 0, m_pendingShop = 0;
    SPlayer* p = Valid(m_owner);
    if (!p) return;
    const i32 price = TransPrice(shop, row);
    const i32 done = Purchase(shop, row, count, 1);
    // With paid set, Purchase reports the units delivered before it stopped, and -1 counts as
    // none. If 6 of 10 units at 50 points arrive, 4 * 50 = 200 points are returned.
    const i32 left = count - (done > 0 ? done : 0);
    if (left <= 0 || price <= 0) return;
    // The points were taken for every unit: those of the units not delivered go back.
    const i64 owed = static_cast<i64>(price) * left;
    const i32 points = owed > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(owed);
    const u32 back = p->GetIBAgent().RefundVIPScore(points);
    char line[160];
    std::snprintf(line, sizeof line, "VIP shop units not delivered: player %u, %d of %d, points %d %s", p->GetPlayerId(),
                  left, count, points, back ? "refunded" : "not refunded");
    RunLog(line);
}

u32 SPlayerBuySell::ExcuteBuy(u32 row, i32 count) {
    SPlayer* p = Valid(m_owner);
    if (!InShopUI(p)) return 0;
    const i32 done = Purchase(m_shop, row, count, 0);
    // Only -1 is a failure; a count below the one asked for still gives 1.
    return done >= 0 ? 1 : 0;
}

// Buys in portions, each checked, taken from stock, paid, created and added before the next
// begins. When a portion is refused, an unpaid purchase returns -1 even if earlier portions were
// delivered; a paid one returns the units delivered, which its caller needs to work out the
// refund.
i32 SPlayerBuySell::Purchase(u32 shop, u32 row, i32 count, u32 paid) {
    SPlayer* p = Valid(m_owner);
    const SBuySellShopMgr* m = Shops();
    if (!p || !m) return -1;
    const SBuySellItemQueryer q = m->GetShopItemInfo(shop, row);
    SItemTemplateId t;
    if (!q.GetItemTemplate(t)) return -1;
    const STabRowQueryer info = m->GetShopInfo(shop);
    const i32 payType = info.IsValid() ? static_cast<i32>(info.GetInt(SBIC_MONEYTYPE)) : -1;
    const i32 payParam = info.IsValid() ? static_cast<i32>(info.GetInt(SBIC_MONEYTYPEPARAM)) : 0;
    const char* payItem = info.GetStr(SBIC_MONEYSTRTYPENAME);
    const i32 slot = q.Int(SBGC_LEAGUE_LIMIT);
    const i32 colour = q.Int(SBGC_COLOR);
    const i32 bind = q.Int(SBGC_BIND);
    const i32 s = static_cast<i32>(shop), r = static_cast<i32>(row);
    SPlayerItemList& list = p->GetItemList();
    // The whole purchase in 64 bits: more than a purse can hold, or than the player has, is refused before
    // any portion is taken.
    const i64 whole = static_cast<i64>(TransPrice(shop, row)) * (count > 0 ? count : 0);
    if (whole > kMaxTotal || (!paid && whole > 0 && !ChkMoney(payType, payParam, whole, payItem))) {
        SWorldSendItemMsg(m_owner, 8);
        return -1;
    }
    i32 bought = 0;
    // Each pass buys one portion or ends; a portion is at least one unit.
    while (bought < count) {
        // How many units one portion may hold comes from the item list. If it answers 10 each
        // time, an order of 25 is bought as 10, 10 and 5.
        i32 n = list.NextFreeCnt(t);
        if (n < 1) break;
        if (n > count - bought) n = count - bought;
        // Repeated for each portion, because the portions before it have changed the purse, the
        // stock and the free room.
        if (!CanBuy(shop, row, n, paid)) {
            SWorldSendItemMsg(m_owner, 8);
            return paid ? bought : -1;
        }
        if (slot > 0) {
            if (SIsCurSvrDataLimit()) {
                SocietyMsg(p, 124);
                return paid ? bought : -1;
            }
            if (!p->GetLeague().ChkSaleItemCnt(slot, n)) {
                SWorldSendItemMsg(m_owner, 25);
                return paid ? bought : -1;
            }
        }
        // Takes the portion out of the shop's stock, so it follows the other checks: refusals
        // above need no GiveBack, and failures below must call it.
        if (!g_GBuysellMgr.ChkBuy(s, r, n)) return paid ? bought : -1;
        // CanBuy held the total to 2^31-1. The portion is paid before its goods are made, and both the payment
        // and the stock go back when the goods cannot be delivered.
        const i32 total = TransPrice(shop, row) * n;
        if (!paid && !CostMoney(payType, payParam, total, payItem)) {
            g_GBuysellMgr.GiveBack(s, r, n);
            RunLog("CostMoney failed when buy ");
            return -1;
        }
        const i32 idx = SItemMgr::CreateItem(t, n, 0);
        SItem* it = SGetItemByIndex(idx);
        SItemAddFeedback fb;
        u32 added = 0;
        if (it) {
            // Binding and random attributes are set before the item enters the list, where it may
            // end up in another stack.
            it->SetAttr(SISA_BIND, bind);
            it->SysRandGen(colour);
            added = list.Add(idx, item_gain_type_buy, &fb);
            if (!added) {
                // An item that already names this player as owner is not destroyed, since the
                // player's list may still refer to it.
                if (it->GetOwner() == m_owner) RunLog("Rmv item failed when buy ");
                else SItemMgr::DestoryItem(idx);
            }
        }
        // Also reached when no item could be created. Payment and stock are returned together; a
        // prepaid order is refunded by ProcessBuyVipItem instead.
        if (!added) {
            if (!paid) Refund(p, payType, payParam, payItem, total);
            g_GBuysellMgr.GiveBack(s, r, n);
            SWorldSendItemMsg(m_owner, 8);
            return paid ? bought : -1;
        }
        // The feedback index names the item that received the units, for instance a stack they
        // joined; without one the new item itself is used.
        SItem* got = SGetItemByIndex(fb.index >= 0 ? fb.index : idx);
        if (got) {
            if (got->GetLogLevel() >= LogLvMin()) SPlayerEventRows::AddItem(m_owner, got->GetPoolIndex(), 31, s, 0, n);
            Spy(p, SPST_BUYITEM, 12, got->GetName());
        }
        // The league quota is used up only after delivery, so a failed portion costs none of it.
        if (slot > 0) p->GetLeague().CostSaleItemCnt(slot, n);
        bought += n;
    }
    // Reached when the order is complete or no more units fit; the early returns above skip the
    // event.
    if (SNpc* avatar = p->GetNpc()) avatar->GetStatusList()->OnCommonEvent(7, 0, 0);
    return bought;
}

u32 SPlayerBuySell::Sell(u32 itemId, i32 count) {
    SPlayer* p = Valid(m_owner);
    const SBuySellShopMgr* m = Shops();
    if (!InShopUI(p) || !m || !LiveAvatar(p)) return 0;
    const STabRowQueryer info = m->GetShopInfo(m_shop);
    if (!info.IsValid() || static_cast<i32>(info.GetInt(SBIC_STYLE)) != buysell_style_normal) return 0;
    // An open trade is ended first, so the item cannot be on offer to another player while it is
    // being sold.
    p->GetTrade().Cancel(1);
    SPlayerItemList& list = p->GetItemList();
    SItem* it = list.SearchID(itemId);
    if (!it || count < 1 || count > it->GetItemCount()) return 0;
    if (!it->CurCanSell()) {
        SWorldSendItemMsg(m_owner, 9);
        return 0;
    }
    SItemPos pos;
    if (!list.GetItemPos(itemId, &pos, nullptr)) {
        SWorldSendItemMsg(m_owner, 8);
        return 0;
    }
    if (pos.type != pos_room_itembox) return 0;
    i64 unit = it->GetSellPrice();
    // A worn item is worth less in proportion: price 1000 at durability 30 of 40 gives 750. The
    // test for 0 keeps items without durability at full price and avoids a division by zero.
    if (it->GetMaxDurability() != 0) unit = static_cast<i64>(it->GetDurability()) * unit / it->GetMaxDurability();
    if (unit < 0) unit = 0;
    i64 gross = unit * count;
    if (gross > kMaxTotal) gross = kMaxTotal;
    // The filter may lower the gain. 0 still lets the sale go through without payment, while a
    // negative value stops it.
    const i32 income = p->GetAntienthral().FilterMoneyGain(static_cast<i32>(gross));
    if (income < 0) return 0;
    if (!list.ChkSellSpace()) {
        RunLog("Item chksellspace from player failed when sell!");
        SWorldSendItemMsg(m_owner, 8);
        return 0;
    }
    // The buy-back copy is made while the original still exists, because RemoveCount may use up
    // the stack and it must not be read after that. The name is copied below for the same reason.
    const i32 copyIdx = SItemMgr::CreateItem(it->GetTemplateId(), count, 0);
    SItem* copy = SGetItemByIndex(copyIdx);
    if (!copy) return 0;
    SItemTransferDataV2 rec;
    it->GetItemtransfersData(rec);
    copy->SetItemtransfersData(rec);
    // Comes after the transferred record, so the copy gets an identity of its own and does not
    // share the original's.
    copy->RegenUUID();
    // The record describes the original stack, so the count is set again to the pieces actually
    // sold. Selling 3 of 10 leaves a copy of 3.
    copy->SetAttr(SISA_COUNT, count);
    copy->SetAttr(SISA_TIME, static_cast<i32>(SUnixTimeStamp()));
    // The price kept is per unit, after wear and before the gain filter.
    copy->SetAttr(SISA_PRICE, static_cast<i32>(unit));
    const std::string name = it->GetName();
    // The sold pieces leave first; money and the buy-back copy follow only once they are gone.
    if (!list.RemoveCount(itemId, count, 3, 45)) {
        SItemMgr::DestoryItem(copyIdx);
        return 0;
    }
    // A copy the sell box does not accept is destroyed; the sale stands and the player is still
    // paid.
    if (!list.AddToRoom(copyIdx, item_gain_type_normal, SIR_SELLBOX, nullptr)) SItemMgr::DestoryItem(copyIdx);
    if (income != 0 && p->BindEarn(income, 68, 0)) Stat(65, income);
    Spy(p, SPST_SELLITEM, 11, name.c_str());
    return 1;
}

u32 SPlayerBuySell::BuyBack(u32 itemId, i32 count) {
    SPlayer* p = Valid(m_owner);
    const SBuySellShopMgr* m = Shops();
    if (!m) return 0;
    const STabRowQueryer info = m->GetShopInfo(m_shop);
    if (!info.IsValid() || static_cast<i32>(info.GetInt(SBIC_STYLE)) != buysell_style_normal || !InShopUI(p)) return 0;
    p->GetTrade().Cancel(1);
    SPlayerItemList& list = p->GetItemList();
    u32 cost = 0;
    // The cost is compared as unsigned before it is cast to i32 below, so a large value cannot
    // turn negative.
    if (!list.ChkCanBuyBack(itemId, count, &cost) || cost > static_cast<u32>(kMaxTotal)) {
        SWorldSendItemMsg(m_owner, 8);
        return 0;
    }
    SItem* old = list.SearchID(itemId);
    if (!old) {
        SWorldSendItemMsg(m_owner, 8);
        return 0;
    }
    if (cost != 0) {
        // The money is taken first; the failures up to the successful Add give it back through
        // BindEarn. A cost of 0 skips payment and refund alike.
        if (!p->BindPay(static_cast<i32>(cost), 78, 0)) return 0;
        Stat(9, cost);
    }
    const i32 idx = SItemMgr::CreateItem(old->GetTemplateId(), count, 0);
    SItem* fresh = SGetItemByIndex(idx);
    if (!fresh) {
        if (cost) p->GetItemList().BindEarn(static_cast<i32>(cost));
        return 0;
    }
    SItemTransferDataV2 rec;
    old->GetItemtransfersData(rec);
    fresh->SetItemtransfersData(rec);
    fresh->RegenUUID();
    // The record comes from the whole buy-back stack, so the count is cut to the pieces bought
    // back.
    fresh->SetAttr(SISA_COUNT, count);
    // The new stack goes in before the buy-back stack gives up its pieces, so a refused add keeps both the
    // sold pieces and the money.
    SItemAddFeedback fb;
    if (!list.Add(idx, item_gain_type_buy, &fb)) {
        RunLog("Add item failed when buyback with money costed");
        if (fresh->GetOwner() == m_owner) RunLog("Add item failed seriesly when buyback ");
        else SItemMgr::DestoryItem(idx);
        if (cost) p->GetItemList().BindEarn(static_cast<i32>(cost));
        SWorldSendItemMsg(m_owner, 8);
        return 0;
    }
    if (!list.RemoveCount(itemId, count, 12, -1)) RunLog("Rmv item failed when buyback ");
    // As in Purchase, the feedback index leads to the stack that took the pieces, and the log and
    // the action record refer to that one.
    if (SItem* got = SGetItemByIndex(fb.index >= 0 ? fb.index : idx)) {
        if (got->GetLogLevel() >= LogLvMin()) SPlayerEventRows::AddItem(m_owner, got->GetPoolIndex(), 32, 0, 0, count);
        Spy(p, SPST_BUYITEM, 12, got->GetName());
    }
    if (SNpc* avatar = p->GetNpc()) avatar->GetStatusList()->OnCommonEvent(7, 0, 0);
    return 1;
}

void SPlayerBuySell::Repaire(u32 itemId) {
    SPlayer* p = Valid(m_owner);
    const SBuySellShopMgr* m = Shops();
    if (!InShopUI(p) || !m || !LiveAvatar(p)) return;
    const STabRowQueryer info = m->GetShopInfo(m_shop);
    if (!info.IsValid() || static_cast<i32>(info.GetInt(SBIC_STYLE)) != buysell_style_normal) return;
    // Only the shop conditions are checked here; the item list finds the item and handles its
    // repair.
    p->GetItemList().Repaire(itemId);
}

// The most units the item box has room for; money, stock and holding limits are not considered.
// With 3 free cells, a stack size of 20 and one held stack of 15, it is 3 * 20 + 5 = 65.
i32 SPlayerBuySell::GetMaxBuyCount(u32 row) const {
    SPlayer* p = Valid(m_owner);
    const SBuySellShopMgr* m = Shops();
    if (!p || !m) return 0;
    SItemTemplateId t;
    if (!m->GetShopItemInfo(m_shop, row).GetItemTemplate(t)) return 0;
    const i32 s = Article(t).stack;
    if (s < 1) return 0;
    const SInventory* box = p->GetItemList().GetRoom(SIR_ITEMBOX);
    if (!box) return 0;
    i64 n = static_cast<i64>(box->GetFreeSpaceCount()) * s;
    for (i32 i = 0; i < box->GetValidSize(); ++i) {
        const SItem* it = SGetItemByIndex(box->GetItem(i));
        // Only stacks of the same template with room left add to the sum, so a full or oversized
        // stack never lowers it.
        if (it && it->GetTemplateId() == t && it->GetItemCount() < s) n += s - it->GetItemCount();
    }
    return n > kMaxTotal ? static_cast<i32>(kMaxTotal) : static_cast<i32>(n);
}

i32 SPlayerBuySell::GetBuysellLimitType(u32 row) const {
    const SBuySellShopMgr* m = Shops();
    const SBuySellItemQueryer q = m ? m->GetShopItemInfo(m_shop, row) : SBuySellItemQueryer();
    // -1 tells an absent shop or row apart from a row whose limit type is 0.
    return q.IsValid() ? q.Int(SBGC_LIMIT_TYPE) : -1;
}

i32 SPlayerBuySell::GetBuysellLimitNum(u32 row) const {
    const SBuySellShopMgr* m = Shops();
    const SBuySellItemQueryer q = m ? m->GetShopItemInfo(m_shop, row) : SBuySellItemQueryer();
    return q.IsValid() ? q.Int(SBGC_TYPE_NUM) : 0;
}
