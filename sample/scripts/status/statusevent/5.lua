-- Mounted: the figure status of a summoned ride; the rider runs faster by the template's first parameter for as
-- long as it rides, and value 0 remembers what was given so that the removal takes back the same.
StatusEnv.Tpl[5] = {
  OnAdd = function(status, launcher, a, b, isPile)
    local npc = status:GetTarget()
    if isPile == 0 and npc then
      status:SetIntVal(0, status:GetParam(0))
      npc:ModRunSpeed(1, status:GetParam(0))
    end
  end,
  OnRmv = function(status, isPile)
    local npc = status:GetTarget()
    if isPile == 0 and npc then npc:ModRunSpeed(1, -status:GetIntVal(0)) end
  end,
}
