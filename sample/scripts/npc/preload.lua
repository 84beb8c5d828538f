-- The NPC scripts: each AI type fills its handlers into NpcAI[type] in its own file (ai/<type>.lua), which the
-- NPC module runs once for every AI type its template table names.
NpcEnv = NpcEnv or {}
NpcAI = NpcAI or {}

-- The server raises every AI event as NpcAi.<event>(ai type, actor, ...); it goes to the handler of that
-- type, called with the actor and the event's own arguments.
NpcAi = NpcAi or {}
setmetatable(NpcAi, {__index = function(_, event)
  return function(aitype, npc, ...)
    local handlers = NpcAI[aitype]
    local f = handlers and rawget(handlers, event)
    if f then return f(npc, ...) end
  end
end})

-- Every actor that is not a player's calls these when it dies (with its killer, or nil) and when it comes back;
-- the sample's monsters need nothing more than the server does itself.
function NpcEnv.DefDeathFunc(npc, killer)
end

function NpcEnv.DefReviveFunc(npc)
end
