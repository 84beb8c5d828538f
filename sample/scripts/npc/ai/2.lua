-- AI type 2: the director of the sample cave. It begins the cave's game once the first spawn pass is done;
-- the cave's leader ends it when he dies (AI type 1).
NpcAI[2] = NpcAI[2] or {}
local ai = NpcAI[2]

function ai.OnSpawnComplete(npc)
  local map = npc:GetMap()
  if map then map:BeginGame() end
end
