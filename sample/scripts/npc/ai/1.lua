-- AI type 1: a monster that turns on whoever hurt it most, chases a player who comes close, and walks home
-- when nobody is left to chase.
NpcAI[1] = NpcAI[1] or {}
local ai = NpcAI[1]

local SIGHT = 500

function ai.OnRevive(npc)
  npc:GetAICtrl():SetTimer(0, 1000, 1)
end

function ai.OnTimeTrigger(npc, param)
  local brain = npc:GetAICtrl()
  local foe = brain:GetMostThreat() or brain:FindAtkable(SIGHT, 1, 1)
  if foe then
    if brain:GetCurAction() ~= 2 then brain:ActionFollow(foe) end
  elseif brain:GetCurAction() == 0 then
    brain:ActionRuntoSpawnPos()
  end
end

function ai.OnReciveDamage(npc, attacker, mana, life)
  if attacker then npc:GetAICtrl():ActionFollow(attacker) end
end

function ai.OnDeath(npc, killer)
  npc:GetAICtrl():ClearAllThreat()
end
