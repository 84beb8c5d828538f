-- AI type 2: the director of the sample cave. It begins the cave's game once the first spawn pass is done;
-- the cave's leader ends it when he dies (AI type 1), and then the director opens the gift round.
NpcAI[2] = NpcAI[2] or {}
local ai = NpcAI[2]

function ai.OnSpawnComplete(npc)
  local map = npc:GetMap()
  if map then map:BeginGame() end
end

-- After the leader's death has ended the game: every player in the cave draws from the cave's gifts.
function ai.OnLeaderDead(map)
  map:RestartIterPlayer()
  local player = map:IterPlayer()
  while player do
    player:GetInstanceAgent():BeginGiftRound()
    player = map:IterPlayer()
  end
end
