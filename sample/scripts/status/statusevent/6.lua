-- Brewing: the operation status of compound rule 1 (two iron ores brew a red potion). Brewing costs the
-- brewer the template's first parameter of mana; a brewer short of it brews nothing (result 1: nothing taken).
StatusEnv.Tpl[6] = {
  OnAdd = function(status)
    local npc = status:GetTarget()
    local player = npc and npc:GetPlayer()
    if not player then return end
    local cost = status:GetParam(0)
    if npc:GetMana() < cost then
      player:GetCompound():SetResultCode(1)
    else
      npc:ModManaV(-cost)
    end
  end,
}
