-- Strength: remembers the attack it gave in value 0 so that the removal takes back the same amount.
StatusEnv.Tpl[2] = {
  OnAdd = function(status, launcher, a, b, isPile)
    if isPile == 0 then status:SetIntVal(0, status:GetParam(0)) end
  end,
  OnRmv = function(status, isPile)
    if isPile == 0 then status:SetIntVal(0, 0) end
  end,
}
