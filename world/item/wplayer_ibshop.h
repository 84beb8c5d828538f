// The premium-currency shop agent of one player: shop purchases for oneself or as a mailed gift, shop pages
// and searches, the player market of premium and money listings, and smelting gold. It holds at most one
// operation in progress; each operation is one or more stored-procedure calls whose answers come back
// through the shop module (database-result id 4) and end in an "IBRes" code to the client. Payments in
// premium currency go through the player's premium-currency agent, which calls back OnCostIBResult or
// SmeltGoldCallback, possibly before the request that started them returns.
//
// A plain member of the player object, bound with Init(owner pool index) and released with Unit(); used on
// the owning world's runner only.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

class ICompressor;
class IProcResult;
class SItem;
class SPlayer;

// The operation in progress.
enum SIBShopOp : i32 {
    SIBSOP_NONE = 0,
    SIBSOP_BUY = 1,
    SIBSOP_SEARCH = 2,
    SIBSOP_SELLMONEY = 3,
    SIBSOP_SEARCHMONEY = 4,
    SIBSOP_BUYMONEY = 5,
    SIBSOP_SEARCHIB = 6,
    SIBSOP_SELLIB = 7,
    SIBSOP_LOCKIB = 8,
    SIBSOP_BUYIB = 9,
    SIBSOP_SMELTGOLD = 10,
};

// The database context's op codes (byte 1), one per procedure the agent calls.
enum SIBShopCtxOp : u8 {
    SIBSCTX_SEARCH = 0,
    SIBSCTX_GETITEM = 1,
    SIBSCTX_FINDROLE = 2,
    SIBSCTX_NEWGOLDSALE = 3,
    SIBSCTX_SEARCHGOLD = 4,
    SIBSCTX_WINGOLD = 5,
    SIBSCTX_SEARCHDIAMOND = 6,
    SIBSCTX_NEWDIAMONDSALE = 7,
    SIBSCTX_LOCKDIAMOND = 8,
    SIBSCTX_WINDIAMOND = 9,
    SIBSCTX_UNLOCKDIAMOND = 10,
    SIBSCTX_EXACT = 11,
};

class SWPlayerIBShopAgent {
public:
    static constexpr u32 kSearchInterval = 100;  // ms between searches and market requests
    static constexpr i32 kMaxPageSize = 108;     // shop rows on one page
    static constexpr u32 kRecordSize = 358;      // one shop item record on the client's page
    static constexpr u32 kListingSize = 16;      // one market listing record
    static constexpr i32 kMarketPage = 12;       // market listings on one page
    static constexpr u32 kMaxPacked = 8192;      // the compressed shop page's limit

    void Init(int ownerPoolIndex);
    void Unit();
    void ClearComplexOp() { m_op = SIBSOP_NONE; }
    i32 GetOp() const { return m_op; }

    // ---- the shop ----
    // Starts a purchase of units of a shop item (one for oneself, when the receiver is empty or null) of
    // purchase kind 0..2; every refusal answers "IBRes". arg3 has no effect.
    void Buy(u32 shopItemId, const char* receiverName, i32 arg3, i32 kind, i32 units);
    // The end of a purchase after its payment: result 0 paid (amount, order), otherwise the payment's
    // failure code; viaPremium 1 for premium currency, 0 for vouchers.
    void OnCostIBResult(int result, int amount, const SLUUID& order, unsigned int viaPremium);
    // The last result the premium-currency agent reported (OnCostIBResult's, 1 for a smelting) and how many it
    // reported since the player came in.
    int GetLastResult() const { return m_lastResult; }
    u32 GetResults() const { return m_results; }
    // The item a purchase's status scripts see; null outside that moment. Owned by the item module.
    SItem* GetIBOpItem() const { return m_opItem; }
    // The gift's receiver, empty for a purchase for oneself.
    const char* GetReceiverName() const { return m_receiver; }
    // "NtyOpRMS" to the client, or the unlock request first when the real-money shop is locked.
    void RspOpenRealMoneyShop(i32 param);
    void NotifyOpenRealMoneyShop(i32 param);
    // Adds the purchase status with level param, the template's description item as the operation item.
    void IBShopAgentAddStatusEvent(i32 genre, i32 detail, i32 particular, i32 level, u32 param);

    // ---- pages and searches (1 when a call was queued) ----
    void Search(i32 p1, i32 kind, i32 p3, i32 p4, u32 p5, i32 page, i32 pageSize, const char* name,
                const char* tmpl, u32 p10);
    void ExactSearch(i32 a1, i32 a2, i32 a3, i32 a4, i32 a5, i32 a6);

    // ---- the market (only while the market switch is on) ----
    void SearchIB(i32 key, i32 page);
    void SearchMoney(i32 key, i32 page);
    void ReqSellIB(i32 key, i32 price);
    void ReqSellMoney(i32 key, i32 price);
    void ReqBuyIB(u32 listingId);
    void ReqBuyMoney(u32 listingId);

    // ---- smelting gold (only while the smelting switch is on) ----
    void ReqSmeltGold();
    void SmeltGoldCallback(unsigned int success, int amountPaid, int times);
    void ReqGetSmeltGainGold(i32 times);
    void ClearSmeltGoldCnt();
    i32 GetCurSmeltCnt() const;
    i32 GetMaxSmeltCnt() const;
    i32 GetSmeltGainGold(i32 times) const;

    // An answer of the shop's procedures, by context op; others ignored.
    void ProcessDbRet(IProcResult* r);
    // Fails when less than 100 ms passed since the last stamp; otherwise stamps now. A reset stamps 100 ms ago,
    // so that the next request passes.
    u32 ChkSearchOpTime();
    // "IBRes" with the code.
    void SendOpResult(i32 code) const;

    // Builds the client's shop page [131][0] (uncompressed) from a result: its length, 0 when the rows do not
    // fit. Exposed for the page benchmark.
    static u32 BuildShopPage(IProcResult* r, u32 page, u32 pageSize, u8 p1, u8 kind, u8* out, u32 room);
    // Compresses an inner page with c into [131][0] + compressed bytes: the length, 0 without a compressor or
    // when the compressed form passes 8192 bytes. One page at a time per thread.
    static u32 PackShopPage(ICompressor* c, const u8* inner, u32 len, u8* out, u32 room);

private:
    SPlayer* Owner() const;
    // Starts the context [4][op][player id]; the caller appends its data.
    void BeginCtx(u8 op);
    template <typename T>
    void PutCtx(const T& v) {
        if (m_ctxLen + sizeof v > sizeof m_ctx) return;
        __builtin_memcpy(m_ctx + m_ctxLen, &v, sizeof v);
        m_ctxLen += sizeof v;
    }

    void OnSearch(IProcResult* r);
    void OnGetItem(IProcResult* r);
    void OnFindRole(IProcResult* r);
    void OnNewGoldSale(IProcResult* r);
    void OnMarketPage(IProcResult* r, u8 sub);
    void OnWinGold(IProcResult* r);
    void OnNewDiamondSale(IProcResult* r);
    void OnLockDiamond(IProcResult* r);
    void OnWinDiamond(IProcResult* r);
    void OnExact(IProcResult* r);
    u32 QueryItem();
    void Unlock(u32 listingId);
    // Mails the purchase to receiver in as many mails as its stacks need; returns the pieces that went (all of
    // them, m_units x m_itemCount, when every mail was queued).
    i32 MailPurchase(SPlayer* p, const char* receiver, const SLUUID& order);
    // What a paid purchase could not deliver goes back: premium currency through the order's refund, vouchers
    // to the voucher count, in proportion to the pieces that did not go.
    void RefundUndelivered(SPlayer* p, i32 amount, i32 delivered, u32 viaPremium);
    void LogPurchase(SPlayer* p, i32 amount, u32 viaPremium, const SLUUID& item);
    void EndPurchase(i32 code);

    i32 m_op = SIBSOP_NONE;
    u32 m_shopItemId = 0;
    i32 m_tmpl[4] = {};
    i32 m_itemCount = 0;
    i32 m_kind = 0;
    i32 m_boundAllowed = 0;
    char m_receiver[17] = {};
    char m_packed[256] = {};
    i32 m_units = 1;
    u32 m_lastOpTime = 0;
    i32 m_owner = -1;
    SItem* m_opItem = nullptr;
    int m_lastResult = -1;
    u32 m_results = 0;
    // The call being built.
    u8 m_ctx[32] = {};
    u32 m_ctxLen = 0;
};
