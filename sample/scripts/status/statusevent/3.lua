-- Toughness: a passive status that skills keep on; it only marks its strength.
StatusEnv.Tpl[3] = {
  OnAdd = function(status) status:SetIntVal(0, status:GetParam(0)) end,
}
