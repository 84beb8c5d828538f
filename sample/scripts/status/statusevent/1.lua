-- Poison: the target loses the template's first parameter of life each second, per pile.
StatusEnv.Tpl[1] = {
  OnTime = function(status)
    local npc = status:GetTarget()
    if npc and npc.ModLife then npc:ModLife(-status:GetParam(0) * status:GetCurPileCount()) end
  end,
}
