-- Dialogue 1: the guide greets the player and offers the shop, the mail box or a word about the town.
DiagEnv.Reg(1, {
    Open = function(player, key)
        return 101, {"Show me your wares", "I have mail to read", "Tell me about the town"}
    end,
    Resp = function(player, key, answer)
        local ui = player:GetSvrUIState()
        if answer == "1" then
            ui:OpenSale(1)
        elseif answer == "2" then
            ui:OpenMail()
        elseif answer == "3" then
            ui:OpenDialogue(2, "town")
        end
    end,
})
