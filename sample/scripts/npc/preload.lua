-- The NPC scripts: each AI type fills its handlers into NpcAI[type] in its own file (ai/<type>.lua), which the
-- NPC module runs once for every AI type its template table names.
NpcEnv = NpcEnv or {}
NpcAI = NpcAI or {}

-- The server raises every AI event as NpcAi.<event>(ai type, actor, ...); it goes to the handler of that
-- type, called with the actor and the event's own arguments. Each event's dispatcher is made once and kept
-- (a monster's timer raises one every second); it looks the handler up on every call, so a reloaded AI
-- script is heard at once.
NpcAi = NpcAi or {}
local rawget = rawget
setmetatable(NpcAi, {__index = function(t, event)
  local function dispatch(aitype, npc, ...)
    local handlers = NpcAI[aitype]
    local f = handlers and rawget(handlers, event)
    if f then return f(npc, ...) end
  end
  rawset(t, event, dispatch)
  return dispatch
end})

-- Every actor that is not a player's calls these when it dies (with its killer, or nil) and when it comes back.
-- A kill by a player (its avatar or its pet) goes to the task scripts, whose tasks count slain monsters.
function NpcEnv.DefDeathFunc(npc, killer)
  if not killer then return end
  local player = killer:GetRltPlayer()
  if player and TaskEnv and TaskEnv.OnMonsterSlain then TaskEnv:OnMonsterSlain(player, npc:GetTemplateId()) end
end

function NpcEnv.DefReviveFunc(npc)
end

-- A player may talk to a dialogue NPC that has a dialogue; talking opens it in the player's dialogue window.
function NpcEnv.DefDialgChk(npc, player)
  if npc:GetDiaId() ~= 0 then return 1 end
  return 0
end

function NpcEnv.DefDialgFunc(npc, player)
  local id = npc:GetDiaId()
  if id ~= 0 then player:GetSvrUIState():OpenDialogue(id) end
end
