-- AI type 1: a monster that attacks whoever hurt it or a player who comes close, with the skill its template
-- names in AI parameter 0 (a monster without one only chases), and walks home when it loses its target.
NpcAI[1] = NpcAI[1] or {}
local ai = NpcAI[1]

local SIGHT = 800          -- a player this close is attacked
local CHASE = 1500         -- a target farther than this is given up at once
local LOST_MS = 3000       -- how long a vanished target is waited for
local ATTACK_INTERVAL = 1500
local HOME = 200           -- close enough to the spawn point

local function attack(brain, foe)
  local skill = brain:GetAIParam(0)
  if skill > 0 then
    if brain:GetCurAction() == 3 and brain:GetCurActionTarget() == foe then return end
    brain:ActionFollowAtk(foe, 100, 1, ATTACK_INTERVAL, skill, 100, 0, 100, 0, 100, 0, 100, 0, 100, LOST_MS, 0)
  elseif brain:GetCurAction() ~= 2 then
    brain:ActionFollow(foe)
  end
  brain:SetActionReachDistLmt(CHASE)
end

-- The target to fight: the most threatening one while it is within the chase range, else a player in sight.
local function choose(brain)
  local foe = brain:GetMostThreat()
  if foe and brain:GetDistToNpc(foe) > CHASE then
    brain:ClearNpcThreat(foe)
    foe = nil
  end
  return foe or brain:FindAtkable(SIGHT, 1, 1)
end

function ai.OnRevive(npc)
  npc:GetAICtrl():SetTimer(0, 1000, 1)
end

function ai.OnTimeTrigger(npc, param)
  local brain = npc:GetAICtrl()
  local foe = choose(brain)
  if foe then
    attack(brain, foe)
  elseif brain:GetCurAction() == 0 and npc:IsFarFromSpawn(HOME) == 1 then
    brain:ActionRuntoSpawnPos()
  end
end

function ai.OnReciveDamage(npc, attacker, mana, life)
  if not attacker then return end
  local brain = npc:GetAICtrl()
  if brain:GetDistToNpc(attacker) <= CHASE then attack(brain, attacker) end
end

function ai.OnDeath(npc, killer)
  npc:GetAICtrl():ClearAllThreat()
  -- The leader of the sample cave ends its game.
  local map = npc:GetMap()
  if map and map:GetTemplateID() == 2 and npc:GetSpawnGroupName() == "cave_leader" then
    map:EndGame()
    NpcAI[2].OnLeaderDead(map)
  end
end
