-- Player scripts of the sample run folder: the hooks of PlayerEvent, called with the player (an SPlayer).
PlayerEvent = PlayerEvent or {}

-- Each profession's first skill (skill ids 1..5 of the sample skill table, professions 0..4).
local StartSkill = {[0] = 1, 2, 3, 4, 5}
local RidingSkill = 12  -- one ride at its level

-- A role that does not hold its profession's first skill or the riding skill gets them, usable.
function PlayerEvent.OnEnterGame(player)
  local npc = player:GetNpc()
  if not npc then return end
  local skill = StartSkill[player:GetProf()] or 1
  local list = npc:GetSkillList()
  if not list:FindSkill(skill) then list:AddSkill(skill, 2) end
  if not list:FindSkill(RidingSkill) then list:AddSkill(RidingSkill, 0) end
  -- Every player of the sample world may open a stall (the switch, and player flag 4 that a seller needs).
  player:GetPlayerSale():SetEnabled(1)
  player:ChgFlags(4, 1)
end
-- A new role starts with its profession's sword and coat and five potions; the check keeps a second call
-- from giving them twice.
function PlayerEvent.OnNewRole(player)
  local kind = player:GetProf() % 5 + 1
  if player:CountItemInAllBox(0, 16, kind, 0, 1) == 0 and player:HaveItemEquiped(0, 16, kind, 0) == 0 then
    player:TaskAddItem(0, 16, kind, 0, 1)
    player:TaskAddItem(0, 18, kind, 0, 1)
    player:TaskAddItem(1, 1, 0, 0, 5)
  end
  -- A day's fatigue, which entering the cave costs.
  player:TaskAddFatigue(100)
  -- And its bay horse (ride template 1), summoned by the client-gate call SummonRide.
  player:GetNpc():GetSkillList():AddSkill(12, 0)
  local rides = player:GetRideList()
  if rides:GetRideCnt() == 0 then rides:Create(1) end
end
function PlayerEvent.OnLeaveGame(player) end
function PlayerEvent.OnLvUp(player, level) end
