-- Vigour: given at every entry into the game; the bearer recovers the template's first parameter of life and
-- its second of mana at each recovery beat. Values 0 and 1 remember what was given, so that the removal takes
-- back the same.
StatusEnv.Tpl[7] = {
  OnAdd = function(status, launcher, a, b, isPile)
    local npc = status:GetTarget()
    if isPile == 0 and npc then
      status:SetIntVal(0, status:GetParam(0))
      status:SetIntVal(1, status:GetParam(1))
      npc:ModLifeRec(1, status:GetParam(0))
      npc:ModManaRec(1, status:GetParam(1))
    end
  end,
  OnRmv = function(status, isPile)
    local npc = status:GetTarget()
    if isPile == 0 and npc then
      npc:ModLifeRec(1, -status:GetIntVal(0))
      npc:ModManaRec(1, -status:GetIntVal(1))
    end
  end,
}
