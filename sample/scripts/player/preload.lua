-- Player scripts of the sample run folder: the hooks of PlayerEvent, called with the player (an SPlayer).
PlayerEvent = PlayerEvent or {}

-- Every role rides (skill 12, one ride at its level); the skill list is not kept between logins yet.
function PlayerEvent.OnEnterGame(player)
  player:GetNpc():GetSkillList():AddSkill(12, 0)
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
  -- And its bay horse (ride template 1), summoned by the client-gate call SummonRide.
  player:GetNpc():GetSkillList():AddSkill(12, 0)
  local rides = player:GetRideList()
  if rides:GetRideCnt() == 0 then rides:Create(1) end
end
function PlayerEvent.OnLeaveGame(player) end
function PlayerEvent.OnLvUp(player, level) end
