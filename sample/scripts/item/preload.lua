-- Item scripts of the sample world: the table the item hooks call.
ItemEnv = ItemEnv or {}

-- The potion is a script-use item: any living role of level 1 or more may drink it.
function ItemEnv:PreUseItem(player, item, target)
    return player:GetLevel() >= 1
end

-- Drinking it gives its healing draught (status 4); the use is taken from the potion.
local kHealOfMedicine = {[1] = 4}
function ItemEnv:UseItem(player, item, target)
    local heal = item:GetGenre() == 1 and kHealOfMedicine[item:GetDetailType()]
    if heal then player:AddStatus(heal) end
    return true
end
