-- Item scripts of the sample world: the table the item hooks call.
ItemEnv = ItemEnv or {}

-- Script-use items: any living role of level 1 or more may use one. (The potion is a plain use: drinking it
-- gives its healing status.)
function ItemEnv:PreUseItem(player, item, target)
    return player:GetLevel() >= 1
end

-- Using one: the use is taken from the item.
function ItemEnv:UseItem(player, item, target)
    return true
end
