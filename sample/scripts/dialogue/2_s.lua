-- Dialogue 2: the town crier; key "town" is the first page, "market" the second, which also leads to the
-- alchemy bench (compound shop 1).
DiagEnv.Reg(2, {
    Open = function(player, key)
        if key == "market" then
            return 202, {"Thank you", "Show me the alchemy bench"}
        end
        return 201, {"Where is the market?", "Goodbye"}
    end,
    Resp = function(player, key, answer)
        if key == "town" and answer == "1" then
            player:GetSvrUIState():OpenDialogue(2, "market")
        elseif key == "market" and answer == "2" then
            player:GetSvrUIState():OpenCompound(1)
        end
    end,
})
