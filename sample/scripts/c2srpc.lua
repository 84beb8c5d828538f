-- The client-gate script: every client script call names a function of C2SGate, which receives the sending
-- player and the call's values.
C2SGate = C2SGate or {}

-- Does nothing: load tests call it to put the script-call path under load (orv_testclient bots --call Nop).
function C2SGate.Nop(player) end
-- Summons (1) or dismisses (0) the active ride.
function C2SGate.SummonRide(player, on)
  local rides = player:GetRideList()
  if rides:IsHaveActiveRide() == 1 then rides:SummonRide(on) end
end
-- The open NPC shop: buying a row, selling and buying back an item of the bag, repairing one. The shop itself
-- is the one the server-UI state opened; the client never names it.
function C2SGate.ShopBuy(player, row, count) player:GetBuySell():Buy(row, count) end
function C2SGate.ShopSell(player, item, count) player:GetBuySell():Sell(item, count) end
function C2SGate.ShopBuyBack(player, item, count) player:GetBuySell():BuyBack(item, count) end
function C2SGate.ShopRepair(player, item) player:GetBuySell():Repaire(item) end
