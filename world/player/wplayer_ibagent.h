// The premium-currency agent: every paid operation, balance refresh, transfer and VIP-point payment of one
// player is a call to the account's stored procedures, finished when its answer comes back. At most one paid
// operation is pending per player; while one is, every further paid request is refused, and the player's
// logout waits for its answer (bounded by the transport's deadline, where what the pending operation paid is
// stored as owed for the next login). On success the paid-for action is carried out through the module that owns it;
// on failure the ordinary and bound money the caller had taken is given back with the kind's reasons.
//
// A plain member of the player object, used on the owning world's runner only.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

class IProcResult;
class SPlayer;
struct SItemTemplateId;

// The record of a mixed payment: money paid, bound money paid, a third part, and the premium currency still
// to pay (the caller's tag).
struct SUltraPayResult {
    u32 money = 0;
    u32 bindMoney = 0;
    u32 third = 0;
    u32 premium = 0;
};

// The pending kinds; 0 is nothing pending, 8 is not used.
enum SIBOpKind : u32 {
    SIBOP_NONE = 0,
    SIBOP_STONEFEED = 1,
    SIBOP_UPGRADE = 2,
    SIBOP_RENEW = 3,
    SIBOP_IBSHOP = 4,
    SIBOP_MARRIAGE = 5,
    SIBOP_WEDDING = 6,
    SIBOP_WEDDINGGIFT = 7,
    SIBOP_REFRESHTASK = 9,
    SIBOP_LEAGUE = 10,
    SIBOP_CLEARCD = 11,
    SIBOP_SMELTGOLD = 12,
    SIBOP_IMECOST = 13,
    SIBOP_TREASURE = 14,
    SIBOP_COUNT = 15,
};

class SWPlayerIBAgent {
public:
    // Binds the owner, nothing pending; 1.
    u32 Init(int ownerPoolIndex);
    // Owner -1. A pending operation's kind, order and pay record go to the running log. A pending treasure draw
    // is given back whole at once (IBRefund of its order, which finds nothing when the payment itself failed).
    // Any other pending operation, and every VIP-point payment still unanswered, is stored as owed
    // (records/owed_store.h): the premium currency of its order, and the money and bound money its caller took,
    // go back at the role's next login, since what was paid for was not carried out.
    void Unit();
    void ClearOp() { m_kind = SIBOP_NONE; }
    u32 IsPending() const { return m_kind != SIBOP_NONE ? 1 : 0; }
    u32 GetPendingKind() const { return m_kind; }
    const SUltraPayResult& GetPayRecord() const { return m_pay; }
    // The order of the operation paid last (the pending one while it is pending).
    const SLUUID& GetOrder() const { return m_order; }

    // ---- paid requests: 0 when refused (another is pending, a null player, a switch off), else 1 (kind 4:
    // 0 when the purchase could not be queued). A call that cannot be queued completes as failed at once. ----
    u32 ReqStoneFeedOp(int cost, unsigned int a, int b, const SUltraPayResult& pay);
    u32 ReqUpgradeOp(int cost, unsigned int a1, unsigned int a2, unsigned int a3, unsigned int a4, unsigned int a5,
                     const SUltraPayResult& pay);
    u32 ReqRenewOp(int cost, unsigned int a, int b, const SUltraPayResult& pay);
    u32 ReqIBShopOp(int price, unsigned int goods, int count, const SItemTemplateId& item, unsigned int flag);
    u32 ReqMarriageOp(int cost, unsigned int a, int b, const SUltraPayResult& pay);
    u32 ReqWeddingOp(int cost, int choice, const SUltraPayResult& pay);
    u32 ReqWeddingGiftOp(int cost, unsigned int a, int b, const SUltraPayResult& pay);
    u32 ReqRrefreshOp(int cost);
    u32 ReqLeagueOp(const SPlayer* player, unsigned int cost, int param);
    u32 ReqClearCDTime(const SPlayer* player, unsigned int cost, unsigned int param);
    u32 ReqSmeltGold(const SPlayer* player, unsigned int cost, int param);
    u32 ReqImeCost(unsigned int cost, int param);
    u32 ReqGainTreasureOp(int cost, int a, int b);

    // Queues IBPay for the pending operation (context op 7); 1 when queued. allowBound 0 sets the premium-only
    // switch.
    u32 SendCostIBOp(int cost, int kind, const SItemTemplateId& item, int price, int count, unsigned int allowBound);
    // The completion of the pending operation: result 0 success, anything else failure.
    void ProcessOpResult(int result, const SLUUID& order);

    // ---- answers, from the player's database-result dispatch ----
    void ProcessIBPay(IProcResult* r);
    void ProcessIBShop(IProcResult* r);
    void ProcessIBUpdateResult(IProcResult* r);
    void ProcessCashExchangeResult(IProcResult* r);
    void ProcessVIPScoreCostResult(IProcResult* r);

    // ---- other calls; 1 when queued ----
    // Queues GetAccBalance (context op 5).
    u32 UpdateIB();
    void UpdIB() { UpdateIB(); }
    // Moves premium currency from this player's account to the receiver's (context op 6); 0 for a null
    // receiver or an amount below 1.
    u32 ReqCashExchange(const SPlayer* receiver, unsigned int amount);
    // Pays VIP points under an order of its own, kept until the answer; 0 when not queued (no owner, points
    // below 1, four payments already unanswered).
    u32 ReqCostVIPScore(int points, int kind);
    u32 GetPendingVIPCount() const;
    // Gives back amount of what the last paid operation's order took (IBRefund: at most what the order paid,
    // its balance part first), then reads the balance again; 0 when nothing was queued (no owner, no order,
    // amount 0).
    u32 RefundLastPaid(u32 amount);
    // The same for an earlier order this agent paid (GetLastOrder at its end).
    u32 RefundOrder(const SLUUID& order, u32 amount);
    // The order of the last paid operation; empty before the first.
    const SLUUID& GetLastOrder() const { return m_order; }
    // Gives VIP points back to the account (AddAccBalance), then reads the balance again; 0 when nothing was
    // queued (no owner, points below 1).
    u32 RefundVIPScore(int points);
    // Reports the use of a premium item; no answer is read.
    u32 ReqIBUse(const SLUUID& order);
    void OnCashExchangeResult(unsigned int) {}
    void OnVIPScoreCostResult(int kind, unsigned int ok);

    // Feeds each non-zero part of the record to the world statistics counter given for it.
    static void CommonMoneyStat(const SUltraPayResult& pay, int c0, int c1, int c2, int c3);
    // Gives back the money part with Earn(reason a) and the bound part with BindEarn(reason b).
    void CommonIBFailedRollback(const SUltraPayResult& pay, int a, int b, int unused);

private:
    SPlayer* Owner() const;
    // Steps 2-5 of a request once its own refusals passed; returns the request's result.
    u32 Start(u32 kind, int cost, const SUltraPayResult& pay, u32 a1, u32 a2, u32 a3, u32 a4, u32 a5);
    void Complete(u32 kind, int result);

    i32 m_owner = -1;
    u32 m_kind = SIBOP_NONE;
    u32 m_args[5] = {};
    SUltraPayResult m_pay;
    SLUUID m_order;
    // The premium cost of the pending operation.
    u32 m_cost = 0;
    struct SVipPending {
        SLUUID order;
        i32 points = 0;
    };
    static constexpr u32 kMaxVipPending = 4;
    SVipPending m_vip[kMaxVipPending];
    // Stores the pending operation as owed; the owner is about to go.
    void StorePendingAsOwed(const SPlayer* p);
};
