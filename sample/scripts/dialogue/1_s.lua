-- Dialogue 1: the guide greets the player and offers the shop, the mail box, a word about the town, the
-- road task (offered while it can be taken, paid for once its monster has been slain), the auction house and,
-- last, the league window where a league is founded.
local function GuideOptions(player)
    local options = {"Show me your wares", "I have mail to read", "Tell me about the town"}
    local book = player:GetTask()
    if book:IsTaskProc(1) ~= 0 then
        options[4] = "About the road to Thornvale"
    elseif book:GetTaskDoneCnt(1) == 0 then
        options[4] = "Any work for me?"
    end
    options[#options + 1] = "Show me the auction house"
    options[#options + 1] = "I would found a league"
    return options
end

DiagEnv.Reg(1, {
    Open = function(player, key)
        return 101, GuideOptions(player)
    end,
    Resp = function(player, key, answer)
        local ui = player:GetSvrUIState()
        local count = #GuideOptions(player)
        if answer == tostring(count) then
            ui:OpenLeague()
        elseif answer == tostring(count - 1) then
            ui:OpenAuction()
        elseif answer == "1" then
            ui:OpenSale(1)
        elseif answer == "2" then
            ui:OpenMail()
        elseif answer == "3" then
            ui:OpenDialogue(2, "town")
        elseif answer == "4" then
            local book = player:GetTask()
            if book:IsTaskProc(1) ~= 0 then
                ui:OpenTaskRwd(1, 1, "")
            else
                book:RspRcvTask(1)
            end
        end
    end,
})
