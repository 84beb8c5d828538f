-- Poison: the target loses the template's first parameter of life each second, per pile, through the combat
-- life change, so that its statuses hear of it and the players around see it.
StatusEnv.Tpl[1] = {
  OnTime = function(status)
    local npc = status:GetTarget()
    if npc then npc:CombatModLifeV(-status:GetParam(0) * status:GetCurPileCount(), status:GetLauncher(), status:GetTempID()) end
  end,
}
