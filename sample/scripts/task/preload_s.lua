-- Task scripts of the sample run folder: TaskEnv decides every step of a task; the server calls its hooks
-- and keeps the book. Task 1 "The Road to Thornvale": the guide hands it out, a slain monster of the road
-- fulfils it (parameter 0), and the guide pays experience and money for it. Task 3 "Boar hunt" is the league
-- task: the center hands it to every member once the leader publishes it, the first boar a member slays on it
-- pays him the league's bounty, and handing it in from the task window ends the hunt for the league.
TaskEnv = TaskEnv or {}

local kRoadTask = 1
local kBoarHunt = 3
local kBoarHuntPay = 200
local kRoadMonster = 11   -- the sample monster template
local kGuide = 12         -- the guide who hands it out

function TaskEnv:CanRcv(player, id)
    if id == kBoarHunt then return player:GetTask():IsTaskProc(id) == 0 and 1 or 0 end
    if id == kRoadTask then
        local book = player:GetTask()
        return (book:IsTaskProc(id) == 0 and book:GetTaskDoneCnt(id) == 0) and 1 or 0
    end
    return 0
end

function TaskEnv:GetRcvTxtId(player, id)
    return 301, 302
end

function TaskEnv:ProReqRcv(player, id, a, b, reason)
    if self:CanRcv(player, id) ~= 0 then
        player:GetSvrUIState():OpenTaskRecv(id, 1, "")
    end
end

function TaskEnv:ProReqRjct(player, id) end

function TaskEnv:RjctRcv(player, id)
    return 1
end

function TaskEnv:AcptRcv(player, id)
    if self:CanRcv(player, id) == 0 then return 0 end
    player:GetTask():GainTask(id)
    return 1
end

function TaskEnv:LoadTask(player, id)
    return 1
end

function TaskEnv:UnLoadTask(player, id)
    return 1
end

function TaskEnv:OnParamChg(player, id, changed) end
function TaskEnv:ChkItemCond(player, id) end

function TaskEnv:CanRwd(player, id)
    local q = player:GetTask():GetProcTaskQuery(id)
    if not q then return 0 end
    return q:GetParam(0) >= 1 and 1 or 0
end

function TaskEnv:GetIsAutoRwd(id)
    return id == kBoarHunt and 1 or 0
end

function TaskEnv:RwdTask(player, id, choice)
    if self:CanRwd(player, id) == 0 then return 0 end
    if id == kBoarHunt then
        player:GetTask():CompleteTask(id)
        return 1
    end
    player:TaskAddExp(500)
    player:TaskEarn(100, 0)
    -- The road's reward is the sample's bay horse (ride template 1), unless the role has its ride already.
    local rides = player:GetRideList()
    if rides:GetRideCnt() == 0 then rides:Create(1) end
    -- The first task also gives the sample's fox cub (pet template 1), which comes out to guard.
    local pets = player:GetCreatureList()
    if id == 1 and pets:GetCreatureCnt() == 0 then pets:Add(1) end
    player:GetTask():CompleteTask(id)
    return 1
end

function TaskEnv:CanDel(player, id)
    return 1
end

function TaskEnv:Abandon(player, id)
    player:GetTask():DelProcTask(id)
    return 1
end

function TaskEnv:Share(player, target, id)
    return 0
end

function TaskEnv:PlayerEnter(player, id, map) end
function TaskEnv:PlayerLeave(player, id, map) end
function TaskEnv:PlayerEquip(player, id, item) end
function TaskEnv:PlayerRepair(player, id, item) end
function TaskEnv:OnInsEnd(player, id, map, a, b, c, d) end

function TaskEnv:FetchMainProgress(player)
    return player:GetTask():GetTaskDoneCnt(kRoadTask) > 0 and 1 or 0
end

function TaskEnv:DayTrigger(player) end
function TaskEnv:WeakTrigger(player) end
function TaskEnv:TaskValStatusRefresh(player, a, b, c) end

-- The guide's task mark: the road task on offer, under way, or ready to be rewarded.
function TaskEnv:QueryNpcDlgState(player, npc)
    if npc:GetTemplateId() ~= kGuide then return 0, 0, 0 end
    local running = player:GetTask():IsTaskProc(kRoadTask) ~= 0
    local ready = running and self:CanRwd(player, kRoadTask) ~= 0
    return self:CanRcv(player, kRoadTask), (running and not ready) and 1 or 0, ready and 1 or 0
end

function TaskEnv:Refresh() end

-- Called by the monsters' death script (NpcEnv.DefDeathFunc): a monster of the road slain by a player on the
-- task fulfils it.
function TaskEnv:OnMonsterSlain(player, templateId)
    if templateId ~= kRoadMonster then return end
    for _, id in ipairs({kRoadTask, kBoarHunt}) do
        local q = player:GetTask():GetProcTaskQuery(id)
        if q and q:GetParam(0) < 1 then
            q:ChgParam(0, 1)
            if id == kBoarHunt then player:TaskEarn(kBoarHuntPay, 0) end
        end
    end
end
