// Stand-in for the player components of the items subsystem other than the item list, the NPC shop
// (world/item/buysell.h), the trade (world/item/player_trade.h), the viewer (world/item/player_itemview.h) and
// crafting (world/item/playercompound.h), and the stall (world/item/player_sale.h): the premium shop, bound to its
// player and doing nothing yet.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "world/item/buysell.h"
#include "world/item/player_itemview.h"
#include "world/item/player_sale.h"
#include "world/item/player_trade.h"
#include "world/item/playercompound.h"

// The premium-currency shop.
class SWPlayerIBShopAgent {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    // The shop's end of a purchase (result 0 success) and of a smelting; the stand-in keeps the last result.
    void OnCostIBResult(int result, int, const SLUUID&, unsigned int) { m_lastResult = result, ++m_results; }
    void SmeltGoldCallback(unsigned int, int, int) { ++m_results; }
    // Opens the real-money shop for the client; the stand-in keeps the parameter.
    void NotifyOpenRealMoneyShop(int param) { m_openedShop = param; }
    int GetOpenedShop() const { return m_openedShop; }
    int GetLastResult() const { return m_lastResult; }
    u32 GetResults() const { return m_results; }

private:
    i32 m_owner = -1;
    int m_lastResult = -1;
    u32 m_results = 0;
    int m_openedShop = -1;
};
