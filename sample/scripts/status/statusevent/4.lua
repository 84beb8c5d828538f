-- Healing draught: the target gains the template's first parameter of life each second through the combat
-- life change.
StatusEnv.Tpl[4] = {
  OnTime = function(status)
    local npc = status:GetTarget()
    if npc then npc:CombatModLifeV(status:GetParam(0), nil, status:GetTempID()) end
  end,
}
