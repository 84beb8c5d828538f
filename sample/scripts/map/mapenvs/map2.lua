-- Map 2, the sample cave: a scored game that its director begins. Whoever comes in while it runs starts his
-- own count, so that a late arrival is scored too.
MapScript[2] = MapScript[2] or {}
local M = MapScript[2]

function M.OnPlayerEnter(map, player)
  player:GetInstanceAgent():OnGameStart()
end
