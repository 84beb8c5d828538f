-- Healing draught: the target gains the template's first parameter of life each second.
StatusEnv.Tpl[4] = {
  OnTime = function(status)
    local npc = status:GetTarget()
    if npc and npc.ModLife then npc:ModLife(status:GetParam(0)) end
  end,
}
