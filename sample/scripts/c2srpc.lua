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
