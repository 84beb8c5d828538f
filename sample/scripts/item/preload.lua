-- Item scripts of the sample world: the table the item hooks call.
ItemEnv = ItemEnv or {}

-- The potion is a script-use item: any living role of level 1 or more may drink it.
function ItemEnv:PreUseItem(player, item, target)
    return player:GetLevel() >= 1
end

-- Drinking it: the use is taken from the potion.
function ItemEnv:UseItem(player, item, target)
    return true
end
