/*
 * Runs the premium-currency operations of one player through asynchronous database calls. A
 * request stores its kind, arguments and the money parts of the price, sends a payment under a
 * fresh order id, and the answer leads to ProcessOpResult, which performs the operation or gives
 * the money back. m_kind acts as the lock: one such operation can be pending at a time, whereas
 * VIP score payments have slots of their own and cash exchanges take no lock. The context bytes
 * sent with a call come back with its answer and carry the player id and order. Unit turns
 * whatever is still pending into refunds or owed records before the owner is released.
 */
#include "world/player/wplayer_ibagent.h"

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/uuid.h"
#include "records/owed_store.h"
#include "world/item/item.h"
#include "world/item/item_msg.h"
#include "world/player/player.h"
#include "world/player/player_event_rows.h"
#include "world/player/playerset.h"
#include "world/statistic/world_statistic.h"

namespace {

// Context layouts share two leading bytes that differ per call and the player id at offset 2. From
// offset 6 come the order (payment, shop), the receiver's id (cash exchange), or the kind byte
// with the order at 7 (VIP). The answer handlers read the same offsets, so both sides must change
// together.
constexpr u32 kIBPayCtxLen = 56;
constexpr u32 kShopCtxLen = 56;
constexpr u32 kUpdateCtxLen = 6;
constexpr u32 kCashCtxLen = 10;
constexpr u32 kVipCtxLen = 7 + SLUUID::kSize;
// The smelt-gold switch of the process-wide shared integers.
constexpr i32 kSmeltGoldSwitch = 6672;

// What each kind does with its outcome; -1 where the kind has none.
struct SKindRule {
    i32 counter;     // first of the four statistics counters
    i32 logReason;   // money log reason
    i32 refund;      // money refund reason
    i32 bindRefund;  // bound-money refund reason
    i32 failMsg;     // item message on failure
    u32 allowBound;  // bound premium currency may pay
    i32 tmpl0;       // first number of the item template key sent with IBPay
};

// Indexed directly by the kind number, so the row order must follow the SIBOP values. Rows 0 and 8
// hold the places of numbers without an operation.
constexpr SKindRule kRules[SIBOP_COUNT] = {
    {-1, -1, -1, -1, -1, 0, 0},   // 0
    {16, 103, 13, 69, 11, 1, 0},  // stone feed
    {20, 104, 14, 71, 11, 1, 0},  // upgrade
    {8, 105, 7, 65, 11, 1, 0},    // renew
    {8, -1, -1, -1, 11, 0, 0},    // premium shop
    {32, 107, 16, 70, 7, 1, 0},   // marriage
    {32, 108, 15, 74, 11, 1, 0},  // wedding
    {32, 109, 7, 65, 11, 1, 0},   // wedding gift
    {-1, -1, -1, -1, -1, 0, 0},   // 8
    {4, 170, -1, -1, 11, 1, 0},   // random task refresh
    {28, -1, -1, -1, 11, 0, 0},   // league store
    {0, -1, -1, -1, 11, 0, 8},    // cool-down clear
    {0, -1, -1, -1, 11, 0, 7},    // smelt gold
    {0, 250, -1, -1, 11, 0, 9},   // premium use
    {0, 251, -1, -1, 11, 0, 10},  // treasure
};

SLUUID NewOrder() {
    SUUID id;
    // A failed generation gives a default order. StorePendingAsOwed, RefundOrder and
    // ReqCostVIPScore test for an empty order text before relying on one.
    if (!SUUID::Generate(id)) return SLUUID();
    return SLUUID(id);
}

// Tells only that the call was executed; what the database decided is in the return code, which
// the callers check separately.
u32 Ok(IProcResult* r) { return r && r->GetExeCode() == 0 ? 1 : 0; }

u32 ReadU32(IProcResult* r, u32 col) {
    // Starts at 0, so that is the result if GetData writes nothing.
    unsigned int v = 0;
    r->GetData(0, col, v);
    return v;
}

i32 ReadI32(IProcResult* r, u32 col) {
    int v = 0;
    r->GetData(0, col, v);
    return v;
}

}  // namespace

// Looked up anew by pool index on each use instead of keeping a pointer, so callers must handle
// null.
SPlayer* SWPlayerIBAgent::Owner() const { return SGetPlayerByIndex(m_owner); }

u32 SWPlayerIBAgent::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_kind = SIBOP_NONE;
    for (SVipPending& v : m_vip) v = SVipPending();
    return 1;
}

void SWPlayerIBAgent::Unit() {
    // An operation still pending here will find no owner when its answer comes, so it is settled
    // now. This has to happen before m_owner is reset, because the refund and the owed records
    // need the player's account.
    if (m_kind != SIBOP_NONE) {
        SPlayer* p = Owner();
        char line[256];
        std::snprintf(line, sizeof line,
                      "Player %u %s dropped a pending premium operation: kind %u order %s paid money %u bound %u "
                      "third %u premium %u",
                      p ? p->GetPlayerId() : 0u, p ? p->GetName() : "", m_kind, m_order.Text(), m_pay.money,
                      m_pay.bindMoney, m_pay.third, m_pay.premium);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 4, 4);
        // A treasure payment is refunded at once by its order; the other kinds are written down as
        // owed.
        if (m_kind == SIBOP_TREASURE && p) RefundLastPaid(m_pay.premium);
        else if (p) StorePendingAsOwed(p);
    }
    if (SPlayer* p = Owner())
        for (SVipPending& v : m_vip)
            if (v.points > 0) {
                // Positive points mean the answer has not arrived yet; they are recorded under
                // their order, and the slot is emptied so that they are recorded once.
                SStoreOwedVIPScore(p->GetAccountWord(), v.order.Text(), v.points, p->GetDBIndex());
                v = SVipPending();
            }
    m_owner = -1;
    m_kind = SIBOP_NONE;
}

void SWPlayerIBAgent::StorePendingAsOwed(const SPlayer* p) {
    if (m_kind >= SIBOP_COUNT) return;
    const SKindRule& rule = kRules[m_kind];
    const u32 id = p->GetAccountWord();
    const i32 db = p->GetDBIndex();
    // ReqIBShopOp leaves m_cost alone and keeps price and count in the arguments, so the total is
    // computed here: 30 * 4 = 120.
    const u32 premium = m_kind == SIBOP_IBSHOP ? m_args[0] * m_args[1] : m_cost;
    // The refund is filed under the order id and takes a signed amount, hence the test for an
    // order text and the upper limit.
    if (premium > 0 && premium <= 0x7FFFFFFFu && m_order.Text()[0])
        SStoreOwedIBRefund(id, m_order.Text(), static_cast<i32>(premium), db);
    // A reason of -1 means the kind has no such refund. For a stone feed, 200 money is owed with
    // reason 13 and bound money with reason 69.
    if (m_pay.money > 0 && rule.refund >= 0) SStoreOwedMoney(id, static_cast<i32>(m_pay.money), rule.refund, db);
    if (m_pay.bindMoney > 0 && rule.bindRefund >= 0)
        SStoreOwedBindMoney(id, static_cast<i32>(m_pay.bindMoney), rule.bindRefund, db);
}

u32 SWPlayerIBAgent::GetPendingVIPCount() const {
    u32 n = 0;
    // A slot is in use exactly while its points are positive.
    for (const SVipPending& v : m_vip) n += v.points > 0 ? 1 : 0;
    return n;
}

// ---- requests ----

u32 SWPlayerIBAgent::Start(u32 kind, int cost, const SUltraPayResult& pay, u32 a1, u32 a2, u32 a3, u32 a4, u32 a5) {
    SPlayer* p = Owner();
    // A return of 0 leaves m_pay untouched and rolls nothing back here, so money the caller has
    // already taken remains the caller's concern.
    if (!p || m_kind != SIBOP_NONE || cost < 0) return 0;
    if (cost == 0) {
        if (kind == SIBOP_IMECOST) return 1;
        ProcessOpResult(0, SLUUID());
        return kind == SIBOP_LEAGUE || kind == SIBOP_CLEARCD || kind == SIBOP_SMELTGOLD ? 0 : 1;
    }
    // Only this kind compares the cost with the balance known on the server before asking the
    // database; it reports a shortage with the same item message 11 as a failed payment.
    if (kind == SIBOP_IMECOST && static_cast<u32>(cost) > p->GetAttr(SPAA_IB)) {
        SWorldSendItemMsg(m_owner, 11);
        return 0;
    }
    // Everything must be stored before the request goes out: a failed send calls ProcessOpResult
    // straight away, and that reads the kind, the arguments and the money parts.
    m_kind = kind;
    m_pay = pay;
    m_cost = static_cast<u32>(cost);
    m_args[0] = a1, m_args[1] = a2, m_args[2] = a3, m_args[3] = a4, m_args[4] = a5;
    SItemTemplateId item;
    item.genre = kRules[kind].tmpl0;
    if (kind == SIBOP_IMECOST) item.detailType = static_cast<i32>(a1);
    // The item key tells the database call what was bought. A treasure with arguments 3 and 5
    // gives a text starting "0-10-3-5-".
    if (kind == SIBOP_TREASURE) item.detailType = static_cast<i32>(a1), item.particular = static_cast<i32>(a2);
    // A request that could not be sent is finished here as a failure, including refund and
    // message. The 1 returned afterwards means the operation was taken on, not that it was paid.
    if (!SendCostIBOp(cost, static_cast<int>(kind), item, -1, 1, kRules[kind].allowBound)) ProcessOpResult(1, SLUUID());
    return 1;
}

u32 SWPlayerIBAgent::ReqStoneFeedOp(int cost, unsigned int a, int b, const SUltraPayResult& pay) {
    return Start(SIBOP_STONEFEED, cost, pay, a, static_cast<u32>(b), 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqUpgradeOp(int cost, unsigned int a1, unsigned int a2, unsigned int a3, unsigned int a4,
                                  unsigned int a5, const SUltraPayResult& pay) {
    return Start(SIBOP_UPGRADE, cost, pay, a1, a2, a3, a4, a5);
}

u32 SWPlayerIBAgent::ReqRenewOp(int cost, unsigned int a, int b, const SUltraPayResult& pay) {
    return Start(SIBOP_RENEW, cost, pay, a, static_cast<u32>(b), 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqMarriageOp(int cost, unsigned int a, int b, const SUltraPayResult& pay) {
    return Start(SIBOP_MARRIAGE, cost, pay, a, static_cast<u32>(b), 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqWeddingOp(int cost, int choice, const SUltraPayResult& pay) {
    return Start(SIBOP_WEDDING, cost, pay, static_cast<u32>(choice), 0, 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqWeddingGiftOp(int cost, unsigned int a, int b, const SUltraPayResult& pay) {
    return Start(SIBOP_WEDDINGGIFT, cost, pay, a, static_cast<u32>(b), 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqRrefreshOp(int cost) {
    SUltraPayResult pay;
    // Here the whole price is premium currency, so the money parts stay at their defaults;
    // m_pay.premium later feeds the statistics and the money log.
    pay.premium = static_cast<u32>(cost);
    return Start(SIBOP_REFRESHTASK, cost, pay, 0, 0, 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqLeagueOp(const SPlayer* player, unsigned int cost, int param) {
    if (!player) return 0;
    SUltraPayResult pay;
    pay.premium = cost;
    // A cost above 0x7FFFFFFF turns negative in the cast and is refused by Start. The cost is also
    // passed as the first argument because StoreIBCallback gets it back on completion.
    return Start(SIBOP_LEAGUE, static_cast<int>(cost), pay, cost, static_cast<u32>(param), 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqClearCDTime(const SPlayer* player, unsigned int cost, unsigned int param) {
    // The player argument is only tested for null; the payment is charged to the owner.
    if (!player) return 0;
    SUltraPayResult pay;
    pay.premium = cost;
    return Start(SIBOP_CLEARCD, static_cast<int>(cost), pay, cost, param, 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqSmeltGold(const SPlayer* player, unsigned int cost, int param) {
    // A shared value of 0 switches smelting off before anything is stored or sent.
    if (!player || SGetCenterComShrData(kSmeltGoldSwitch) == 0) return 0;
    SUltraPayResult pay;
    pay.premium = cost;
    return Start(SIBOP_SMELTGOLD, static_cast<int>(cost), pay, cost, static_cast<u32>(param), 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqImeCost(unsigned int cost, int param) {
    SUltraPayResult pay;
    pay.premium = cost;
    return Start(SIBOP_IMECOST, static_cast<int>(cost), pay, static_cast<u32>(param), 0, 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqGainTreasureOp(int cost, int a, int b) {
    SUltraPayResult pay;
    pay.premium = static_cast<u32>(cost);
    // Both numbers serve twice: in the item key of the payment and in OnGainTreasureItems once it
    // is paid.
    return Start(SIBOP_TREASURE, cost, pay, static_cast<u32>(a), static_cast<u32>(b), 0, 0, 0);
}

u32 SWPlayerIBAgent::ReqIBShopOp(int price, unsigned int goods, int count, const SItemTemplateId& item,
                                 unsigned int flag) {
    SPlayer* p = Owner();
    if (!p || m_kind != SIBOP_NONE || price < 0 || count < 0) return 0;
    m_kind = SIBOP_IBSHOP;
    // Clears the money parts of the previous operation, which StorePendingAsOwed would otherwise
    // record again for this purchase.
    m_pay = SUltraPayResult();
    m_args[0] = static_cast<u32>(price);
    m_args[1] = static_cast<u32>(count);
    m_order = NewOrder();
    u8 ctx[kShopCtxLen] = {1, 8};
    u32 id = p->GetPlayerId();
    std::memcpy(ctx + 2, &id, 4);
    std::memcpy(ctx + 6, m_order.Text(), SLUUID::kSize);
    char text[96];
    std::snprintf(text, sizeof text, "%u-%d-%d-%d-%d", goods, item.genre, item.detailType, item.particular, item.level);
    if (SDBBuyIBItem(goods, static_cast<u32>(count), p->GetAccountId(), p->GetAccountWord(), p->GetName(),
                     static_cast<u32>(p->GetLevel()), static_cast<u32>(p->GetProf()), p->GetIP(), 4, text,
                     m_order.Text(), flag == 0 ? 1 : 0, ctx, sizeof ctx, p->GetDBIndex()))
        return 1;
    // The shop agent learns of the failed send through ProcessOpResult before this returns 0, so
    // the caller gets both the callback and the return value.
    ProcessOpResult(1, SLUUID());
    return 0;
}

u32 SWPlayerIBAgent::SendCostIBOp(int cost, int kind, const SItemTemplateId& item, int price, int count,
                                  unsigned int allowBound) {
    SPlayer* p = Owner();
    if (!p) return 0;
    // m_order is replaced with each payment; RefundLastPaid works on this value until the next
    // payment or shop purchase.
    m_order = NewOrder();
    u8 ctx[kIBPayCtxLen] = {1, 7};
    u32 id = p->GetPlayerId();
    std::memcpy(ctx + 2, &id, 4);
    // The answer names its order from here: without it every completion saw an empty order.
    std::memcpy(ctx + 6, m_order.Text(), SLUUID::kSize);
    char text[80];
    std::snprintf(text, sizeof text, "0-%d-%d-%d-%d", item.genre, item.detailType, item.particular, item.level);
    // Start passes a price of -1, so the unit price becomes the whole cost with a count of 1.
    u32 unit = price > 0 ? static_cast<u32>(price) : static_cast<u32>(cost);
    // The argument after the fixed 1 has the opposite sense of allowBound: 1 is passed when bound
    // premium currency may not pay.
    return SDBIBPay(p->GetAccountId(), p->GetAccountWord(), p->GetName(), static_cast<u32>(p->GetLevel()),
                    static_cast<u32>(p->GetProf()), p->GetIP(), kind, text, static_cast<u32>(count), m_order.Text(),
                    static_cast<u32>(cost), unit, 1, allowBound ? 0 : 1, ctx, sizeof ctx, p->GetDBIndex())
               ? 1
               : 0;
}

// ---- completion ----

void SWPlayerIBAgent::ProcessOpResult(int result, const SLUUID& order) {
    SPlayer* p = Owner();
    const u32 kind = m_kind;
    // Released before the callbacks run, so a callback that requests another premium operation is
    // not refused by Start. A repeated answer finds no kind and performs nothing.
    m_kind = SIBOP_NONE;
    if (!p) return;
    const u32 price = m_args[0], count = m_args[1];
    // Stands ahead of the kind check because Start reports a cost of 0 through here without having
    // set a kind. A shop purchase with a price of 0 or less does not count as a payment.
    if (result == 0 && !(kind == SIBOP_IBSHOP && static_cast<i32>(price) <= 0)) p->OnIBPay();
    if (kind == SIBOP_NONE || kind >= SIBOP_COUNT || kind == 8) return;
    const SKindRule& rule = kRules[kind];
    if (kind == SIBOP_IBSHOP) {
        if (result == 0) {
            SUltraPayResult shop;
            shop.premium = price * count;
            CommonMoneyStat(shop, rule.counter, rule.counter + 1, rule.counter + 2, rule.counter + 3);
            UpdateIB();
        } else {
            SWorldSendItemMsg(m_owner, rule.failMsg);
        }
        // The shop is told of both outcomes with the original result code; this is the one path
        // where the codes 5, 6 and 17 stay distinguishable.
        p->GetIBShopAgent().OnCostIBResult(result, static_cast<int>(price * count), order, 1);
        return;
    }
    if (result != 0) {
        // The money parts are handed back together; refund doubles as the test for whether the
        // kind has refund reasons at all.
        if (rule.refund >= 0) CommonIBFailedRollback(m_pay, rule.refund, rule.bindRefund, 0);
        // The fifth argument exists for this case alone; a successful upgrade uses just the first
        // four.
        if (kind == SIBOP_UPGRADE) p->GetItemList().RolbackUpgradeCD(m_args[4]);
        SWorldSendItemMsg(m_owner, rule.failMsg);
        // The shop waits for the outcome of a smelting either way.
        if (kind == SIBOP_SMELTGOLD) p->GetIBShopAgent().SmeltGoldCallback(0, 0, static_cast<int>(m_args[1]));
        return;
    }
    // The four counters are consecutive: a stone feed counts money in 16, bound money in 17, the
    // third part in 18 and premium currency in 19.
    CommonMoneyStat(m_pay, rule.counter, rule.counter + 1, rule.counter + 2, rule.counter + 3);
    // These two kinds log the amount as a positive number along with their first argument. The
    // others log it as negative: a stone feed costing 50 writes -50 with reason 103.
    if (kind == SIBOP_IMECOST || kind == SIBOP_TREASURE) {
        SPlayerEventRows::Money(m_owner, static_cast<int>(m_pay.premium), rule.logReason, m_args[0]);
    } else if (rule.logReason >= 0) {
        SPlayerEventRows::Money(m_owner, -static_cast<int>(m_pay.premium), rule.logReason, 0);
    }
    // The meaning of each argument is fixed by the Req method that started the operation, so its
    // argument order and the calls below must be changed together.
    const u32* a = m_args;
    switch (kind) {
        case SIBOP_STONEFEED:
            p->GetItemList().DoFeedStone(a[0], static_cast<int>(a[1]));
            break;
        case SIBOP_UPGRADE:
            p->GetItemList().DoUpgrade(a[0], a[1], a[2], a[3]);
            break;
        case SIBOP_RENEW:
            p->GetItemList().DoItemRenew(a[0], static_cast<int>(a[1]));
            break;
        case SIBOP_MARRIAGE:
            p->GetMarriage().DoReqMarriage(a[0], static_cast<int>(a[1]));
            break;
        case SIBOP_WEDDING:
            p->GetMarriage().DoChoiceWedding(static_cast<int>(a[0]));
            break;
        case SIBOP_WEDDINGGIFT:
            p->GetMarriage().DoWeddingGift(a[0], static_cast<int>(a[1]));
            break;
        case SIBOP_REFRESHTASK:
            p->GetTask().DoRefreshRandTask();
            break;
        case SIBOP_LEAGUE:
            p->GetLeague().StoreIBCallback(a[0], 1);
            break;
        case SIBOP_CLEARCD:
            // The parameter comes before the cost here, the reverse of SmeltGoldCallback below.
            p->GetCDAgent().ClearCDCostIBCallback(1, a[1], static_cast<int>(a[0]));
            break;
        case SIBOP_SMELTGOLD:
            p->GetIBShopAgent().SmeltGoldCallback(1, static_cast<int>(a[0]), static_cast<int>(a[1]));
            break;
        case SIBOP_TREASURE:
            p->GetItemList().OnGainTreasureItems(static_cast<int>(a[0]), static_cast<int>(a[1]));
            break;
        // Premium use ends up here: it has no follow-up call, so statistics and the money log
        // complete it.
        default:
            break;
    }
}

void SWPlayerIBAgent::CommonMoneyStat(const SUltraPayResult& pay, int c0, int c1, int c2, int c3) {
    SWorldStatisticMgr* stat = SGetWorldStatistic();
    if (!stat) return;
    const u32 parts[4] = {pay.money, pay.bindMoney, pay.third, pay.premium};
    const int counters[4] = {c0, c1, c2, c3};
    // Empty parts are skipped, so a purely premium payment touches one counter.
    for (int i = 0; i < 4; ++i)
        if (parts[i] != 0) stat->ConcurrencyComChg(counters[i], static_cast<int>(parts[i]));
}

void SWPlayerIBAgent::CommonIBFailedRollback(const SUltraPayResult& pay, int a, int b, int) {
    SPlayer* p = Owner();
    if (!p) return;
    // Each currency goes back with its own reason, a for money and b for bound money.
    if (pay.money != 0) p->Earn(static_cast<i32>(pay.money), a, 0);
    if (pay.bindMoney != 0) p->BindEarn(static_cast<i32>(pay.bindMoney), b, 0);
}

// ---- answers ----

void SWPlayerIBAgent::ProcessIBPay(IProcResult* r) {
    // A call that did not execute and a return code of 0 are the same failure: the operation is
    // rolled back.
    if (!Ok(r) || r->GetRetCode() == 0) {
        ProcessOpResult(1, SLUUID());
        return;
    }
    if (r->GetRetCode() == 2) {
        // For these kinds ProcessOpResult tells only zero from nonzero, so 5 is handled just like
        // 1.
        ProcessOpResult(5, SLUUID());
        return;
    }
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    if (!ctx || len < kIBPayCtxLen) return;
    // Payments refresh the balance here, because ProcessOpResult does so itself only for shop
    // purchases.
    UpdateIB();
    char order[SLUUID::kSize];
    std::memcpy(order, ctx + 6, sizeof order);
    // The order is copied as raw bytes from the context, so the terminator is set explicitly.
    order[sizeof order - 1] = 0;
    ProcessOpResult(0, SLUUID(order));
}

void SWPlayerIBAgent::ProcessIBShop(IProcResult* r) {
    if (!Ok(r)) {
        ProcessOpResult(1, SLUUID());
        return;
    }
    // Translates the database's return codes into the results handed to the shop agent: 1 becomes
    // 0 (bought), 2 becomes 5, 3 and 5 become 6, 6 becomes 17, and everything else is a plain
    // failure, 1.
    switch (r->GetRetCode()) {
        case 1: {
            u32 len = 0;
            const u8* ctx = r->GetParam(len);
            if (!ctx || len < kShopCtxLen) return;
            char order[SLUUID::kSize];
            std::memcpy(order, ctx + 6, sizeof order);
            order[sizeof order - 1] = 0;
            ProcessOpResult(0, SLUUID(order));
            return;
        }
        case 2:
            ProcessOpResult(5, SLUUID());
            return;
        case 3:
        case 5:
            ProcessOpResult(6, SLUUID());
            return;
        case 6:
            ProcessOpResult(17, SLUUID());
            return;
        default:
            ProcessOpResult(1, SLUUID());
            return;
    }
}

void SWPlayerIBAgent::ProcessIBUpdateResult(IProcResult* r) {
    SPlayer* p = Owner();
    // Seven columns are read from row 0, so a smaller result is ignored and the player keeps the
    // values already set.
    if (!p || !r || r->GetRetCode() == 0 || r->GetExeCode() != 0 || r->GetRowCount() < 1 || r->GetColCount() < 7)
        return;
    p->ChgSyncAttr(SPAA_IB, static_cast<i32>(ReadU32(r, 0)));
    p->ChgSyncAttr(SPAA_BINDIB, static_cast<i32>(ReadU32(r, 1)));
    p->SetIBTotal(ReadU32(r, 2));
    p->ChgFlags(SPF_FIRSTCHARGE, ReadI32(r, 3) != 0 ? 1 : 0);
    p->ChgSyncAttr(SPAA_VIPGIFT, ReadI32(r, 4));
    p->GetTask().ChgTmpVal(21, ReadI32(r, 5));
    p->ChgSyncAttr(SPAA_VIPSCORE, ReadI32(r, 6));
    // The task bit makes the first-gift check run once. It comes after the first-charge flag and
    // the totals have been updated from this row.
    if (!p->GetTask().GetTaskValBit(1, 20)) {
        p->ChkInvalidFirstGift();
        p->GetTask().ChgTaskValBit(1, 20, 1);
    }
    // Must follow SetIBTotal, since it reads the new total back as the ranking score.
    p->GetRankAgent().SetScore(11, static_cast<int>(p->GetIBTotal()), -1, 0);
}

void SWPlayerIBAgent::ProcessCashExchangeResult(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    if (!Ok(r) || r->GetRetCode() != 1 || !ctx || len < kCashCtxLen) {
        OnCashExchangeResult(0);
        return;
    }
    UpdateIB();
    u32 receiver;
    std::memcpy(&receiver, ctx + 6, 4);
    SPlayerSet* set = SGetPlayerSet();
    // The receiver's balance is refreshed only if the player is found in this set; otherwise just
    // the sender is updated.
    if (SPlayer* other = set ? set->FindPlayer(receiver) : nullptr) other->GetIBAgent().UpdateIB();
    OnCashExchangeResult(1);
}

void SWPlayerIBAgent::ProcessVIPScoreCostResult(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    if (!ctx || len < kVipCtxLen) return;
    const int kind = ctx[6];
    char order[SLUUID::kSize];
    std::memcpy(order, ctx + 7, sizeof order);
    order[sizeof order - 1] = 0;
    // The answer is matched by order because several VIP payments can be under way. The slot is
    // freed on success and failure alike, so Unit does not record an answered payment as owed.
    for (SVipPending& v : m_vip)
        if (v.points > 0 && std::strcmp(v.order.Text(), order) == 0) v = SVipPending();
    if (r->GetExeCode() != 0) {
        OnVIPScoreCostResult(kind, 0);
        return;
    }
    i32 ret = r->GetRetCode();
    // Return codes 0 and 2 each have their own item message; only 1 counts as paid.
    if (ret == 0) SWorldSendItemMsg(m_owner, 8);
    else if (ret == 2) SWorldSendItemMsg(m_owner, 27);
    OnVIPScoreCostResult(kind, ret == 1 ? 1 : 0);
}

void SWPlayerIBAgent::OnVIPScoreCostResult(int kind, unsigned int ok) {
    SPlayer* p = Owner();
    if (!p) return;
    // Kind 0 is a purchase waiting in the buy/sell component, which hears of failures too. The
    // balance is refreshed for every kind and outcome.
    if (kind == 0) p->GetBuySell().ProcessBuyVipItem(ok);
    UpdateIB();
}

// ---- other calls ----

u32 SWPlayerIBAgent::UpdateIB() {
    // Only sends the query: a result of 1 means it went out, and the player's attributes change
    // later, when ProcessIBUpdateResult reads the row.
    SPlayer* p = Owner();
    if (!p) return 0;
    u8 ctx[kUpdateCtxLen] = {1, 5};
    u32 id = p->GetPlayerId();
    std::memcpy(ctx + 2, &id, 4);
    return SDBGetAccBalance(p->GetAccountId(), ctx, sizeof ctx, p->GetDBIndex()) ? 1 : 0;
}

u32 SWPlayerIBAgent::ReqCashExchange(const SPlayer* receiver, unsigned int amount) {
    SPlayer* p = Owner();
    // Nothing moves for a zero or wrapped-negative amount, nor to oneself.
    if (!p || !receiver || receiver == p || amount < 1 || amount > 0x7FFFFFFFu) return 0;
    u8 ctx[kCashCtxLen] = {1, 6};
    u32 id = p->GetPlayerId(), rid = receiver->GetPlayerId();
    std::memcpy(ctx + 2, &id, 4);
    // The receiver's id travels along so that ProcessCashExchangeResult can find the other player
    // without any state kept here.
    std::memcpy(ctx + 6, &rid, 4);
    return SDBCashExchange(p->GetAccountId(), p->GetAccount(), p->GetAccountWord(), p->GetName(),
                           receiver->GetAccountId(), receiver->GetAccount(), receiver->GetAccountWord(),
                           receiver->GetName(), static_cast<i32>(amount), ctx, sizeof ctx, p->GetDBIndex())
               ? 1
               : 0;
}

u32 SWPlayerIBAgent::ReqCostVIPScore(int points, int kind) {
    SPlayer* p = Owner();
    // The slot is looked for before anything is sent, so with every slot in use no payment is made
    // that could not be tracked.
    if (!p || points < 1) return 0;
    SVipPending* slot = nullptr;
    for (SVipPending& v : m_vip)
        if (v.points <= 0) {
            slot = &v;
            break;
        }
    if (!slot) return 0;
    const SLUUID order = NewOrder();
    // Without an order the answer could not be matched to its slot.
    if (!order.Text()[0]) return 0;
    u8 ctx[kVipCtxLen] = {1, 11};
    u32 id = p->GetPlayerId();
    std::memcpy(ctx + 2, &id, 4);
    // The kind is stored in one byte, so only 0..255 come back unchanged.
    ctx[6] = static_cast<u8>(kind);
    std::memcpy(ctx + 7, order.Text(), SLUUID::kSize);
    if (!SDBVIPPointPay(p->GetAccountId(), static_cast<u32>(points), order.Text(), ctx, sizeof ctx, p->GetDBIndex()))
        return 0;
    // Filled after the database call was accepted; a refused call leaves the slot free.
    slot->order = order;
    slot->points = points;
    return 1;
}

// m_order outlives the completed operation, so this must run before the next payment or shop
// purchase replaces it.
u32 SWPlayerIBAgent::RefundLastPaid(u32 amount) { return RefundOrder(m_order, amount); }

u32 SWPlayerIBAgent::RefundOrder(const SLUUID& order, u32 amount) {
    SPlayer* p = Owner();
    if (!p || amount == 0 || order.Text()[0] == 0) return 0;
    // Sent without a context, so the new balance is fetched by the separate query that follows.
    if (!SDBIBRefund(p->GetAccountId(), order.Text(), amount, nullptr, 0, p->GetDBIndex())) return 0;
    UpdateIB();
    return 1;
}

u32 SWPlayerIBAgent::RefundVIPScore(int points) {
    SPlayer* p = Owner();
    if (!p || points < 1) return 0;
    // The score is the last of three amounts; the two before it stay 0, so nothing else is
    // credited.
    if (!SDBAddAccBalance(p->GetAccountId(), 0, 0, points, nullptr, 0, p->GetDBIndex())) return 0;
    UpdateIB();
    return 1;
}

u32 SWPlayerIBAgent::ReqIBUse(const SLUUID& order) {
    SPlayer* p = Owner();
    if (!p) return 0;
    // Sent without a context, and with -1 where the other calls pass the player's database index.
    return SDBIBUse(order.Text(), p->GetAccountId(), p->GetAccount(), p->GetAccountWord(), p->GetName(),
                    static_cast<u32>(p->GetLevel()), static_cast<u32>(p->GetProf()), p->GetIP(), nullptr, 0, -1)
               ? 1
               : 0;
}
