-- Dialogue 2: the town crier; key "town" is the first page, "market" the second.
DiagEnv.Reg(2, {
    Open = function(player, key)
        if key == "market" then
            return 202, {"Thank you"}
        end
        return 201, {"Where is the market?", "Goodbye"}
    end,
    Resp = function(player, key, answer)
        if key == "town" and answer == "1" then
            player:GetSvrUIState():OpenDialogue(2, "market")
        end
    end,
})
