-- AI type 1: a monster that turns on whoever hurt it most and forgets it once out of reach.
NpcAI[1] = NpcAI[1] or {}
local ai = NpcAI[1]

function ai.OnThink(npc)
  return 0
end

function ai.OnLostTarget(npc)
  return 0
end
