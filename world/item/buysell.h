// NPC shops: the info table "buysellinfo" (one row per shop), the goods tables "buysell%d" (shop 1..100, one row
// per article; the 1-based row number is the article's row id), the per-world holder of their readers, and a
// player's dealings with an open shop (opening, buying, selling, buying back and repairing). The world-wide
// stock and price fixes are world/item/global_buysell.h.
#pragma once
#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "world/item/item.h"

// Columns of the info table, in declaration order.
enum SBuysellInfoCol : i32 {
    SBIC_SHOPID = 0,  // as the designer wrote it; row k is shop k
    SBIC_NAME,
    SBIC_DESC,
    SBIC_STYLE,  // 0 normal (buy, sell, buy back, repair), 1 buying only
    SBIC_MONEYTYPE,
    SBIC_MONEYTYPEPARAM,
    SBIC_MONEYSTRTYPENAME,
};

// Columns of a goods table, in declaration order.
enum SBuysellItemCol : i32 {
    SBGC_TEMPLATE = 0,  // "%d,%d,%d,%d"
    SBGC_BIND,
    SBGC_PRICE,
    SBGC_CATE,
    SBGC_LIMIT,  // world-wide stock at start; -1000 none
    SBGC_LEVEL,  // 0..7, the level fix
    SBGC_COLOR,
    SBGC_LEAGUE_LIMIT,
    SBGC_LIMIT_TYPE,
    SBGC_TYPE_NUM,
};

enum SBuysellStyle : i32 { buysell_style_normal = 0, buysell_style_point = 1 };
enum SBuysellLimitStyle : i32 {
    buysell_limit_style_null = -1,
    buysell_limit_style_battlescore = 0,
    buysell_limit_style_viplevel = 1,
};
// Pay types of the info table.
enum SBuysellMoneyType : i32 {
    buysell_money_normal = 0,
    buysell_money_taskval = 1,
    buysell_money_item = 2,
    buysell_money_contribute = 3,
    buysell_money_vipscore = 4,
};
// An unlimited row's stock.
constexpr i32 kBuysellNoLimit = -1000;
// The shop the premium entry opens.
constexpr u32 kVipShopId = 49;

class SBuysellInfoCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SBuysellCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SBuySellInfoCreator : public STabConfigCreator {
public:
    explicit SBuySellInfoCreator(const char* path);
    ILogicCfg* Create() override;
};
class SBuySellItemSetCreator : public STabConfigCreator {
public:
    explicit SBuySellItemSetCreator(const char* path);
    ILogicCfg* Create() override;
};

// A goods row (unbound when there is none).
class SBuySellItemQueryer : public STabRowQueryer {
public:
    // 1 when column 0 holds a non-empty text that parses into a template id.
    u32 GetItemTemplate(SItemTemplateId& id) const;
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
};

// The shop tables as one world core sees them (its config list); used only on that core's runner.
class SBuySellShopMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override;
    // The info table; null without one.
    SBuysellInfoCfg* GetInfo() const;
    // Shop's goods table; null outside 1..100 or without one.
    SBuysellCfg* GetShop(i32 shop) const { return static_cast<SBuysellCfg*>(m_shops.Get(shop)); }
    // Info row of shop (1..100 and within the table), else unbound.
    STabRowQueryer GetShopInfo(u32 shop) const;
    // Goods row of shop and row (1-based), else unbound.
    SBuySellItemQueryer GetShopItemInfo(u32 shop, u32 row) const;
    // Rows of the shop's goods table; 0 when absent.
    i32 GetShopItemNum(u32 shop) const;
    // 1 for 1 <= shop <= min(100, info rows) with a goods table.
    u32 IsValidShop(u32 shop) const;

private:
    ILogicCfgReader* m_info = nullptr;
    SCfgIdFamily<100> m_shops;
};

class ILogicCfgMgr;
// Registers "buysellinfo" and "buysell%d" from 1 up to the first missing file; 0 when a registration fails or
// without a package manager. Main thread, start-up.
i32 SGlobalRegShopCfg(ILogicCfgMgr* mgr);

// One world player's dealings with an NPC shop. A plain member of the player object, bound with Init(owner
// pool index) and released with Unit(); everything runs on the owning world's runner. Results are 1/0; a
// refusal leaves items, money and stock as they were, apart from portions of a purchase already completed.
class SPlayerBuySell {
public:
    void Init(int ownerPoolIndex);
    void Unit() { m_owner = -1; }
    // The server-UI state closed the shop window.
    void CloseSale() { m_shop = 0; }

    // ---- script exports ----
    u32 GetCurShopID() const { return m_shop; }
    // The open shop's name / description; "" when none.
    const char* GetCurShopName() const;
    const char* GetCurShopDesc() const;
    // Opens shop (called by the server-UI state, which opened the window) and sends the availability list
    // 'u'; nothing without a live avatar or while a VIP payment is out.
    void OpenSale(u32 shop);
    // Buys count of the row in portions that each fill the next place of the item box; 1 when every portion
    // that fitted was bought (a purchase that stops for want of room still returns 1).
    u32 ExcuteBuy(u32 row, i32 count);
    // ExcuteBuy, or for a VIP-score shop the payment request first (the goods follow ProcessBuyVipItem).
    void Buy(u32 row, i32 count);
    // Sells count of a stack from the item box for bound money; a copy goes to the buy-back room.
    u32 Sell(u32 itemId, i32 count);
    void Repaire(u32 itemId);
    // Buys count back from the buy-back room for bound money; the new stack has a fresh UUID.
    u32 BuyBack(u32 itemId, i32 count);
    // The VIP payment's answer: nonzero when the points were taken.
    void ProcessBuyVipItem(u32 result);
    void ReqOpenVipShop();

    // ---- the rules ----
    // The row's unit price after the level, global and row fixes; 0 for an unbuyable row.
    i32 TransPrice(u32 row) const;
    u32 CanBuy(u32 row, i32 count);
    u32 PreChkVipBuy(u32 row, i32 count);
    // Whether the player holds / pays amount in pay type (0..4) with its parameter.
    u32 ChkMoney(i32 type, i32 param, i64 amount) const;
    u32 CostMoney(i32 type, i32 param, i32 amount);
    void SendAvailableData() const;
    void SendAvailableRefresh(u32 row, u32 available) const;
    // The 'u' bytes of the open shop into out (1024 bytes); their length.
    u32 BuildAvailableData(u8* out) const;
    i32 GetMaxBuyCount(u32 row) const;
    i32 GetBuysellLimitType(u32 row) const;
    i32 GetBuysellLimitNum(u32 row) const;

    u32 GetOpenShop() const { return m_shop; }
    i32 GetReady() const { return m_ready; }
    u32 GetPendingRow() const { return m_pendingRow; }
    i32 GetPendingCount() const { return m_pendingCount; }

private:
    // The open shop's pay type; -1 without one.
    i32 PayType(u32 shop) const;
    i32 TransPrice(u32 shop, u32 row) const;
    // paid: the goods were paid before (a VIP payment), so the purse is not checked again.
    u32 CanBuy(u32 shop, u32 row, i32 count, u32 paid);
    u32 ChkMoney(i32 type, i32 param, i64 amount, const char* itemText) const;
    u32 CostMoney(i32 type, i32 param, i32 amount, const char* itemText);
    // The portions of ExcuteBuy; the units delivered, or -1 when a portion was refused (paid 0).
    i32 Purchase(u32 shop, u32 row, i32 count, u32 paid);

    u32 m_shop = 0;
    i32 m_owner = -1;
    u32 m_refreshTime = 0;
    u32 m_pendingRow = 0;
    i32 m_pendingCount = 0;
    i32 m_ready = 1;
    u32 m_pendingShop = 0;
};
