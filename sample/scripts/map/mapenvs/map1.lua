-- Map 1, the sample plain. Its cave gate (trap row 1) opens the instance choice itself; the script counts
-- who stepped on it and left it.
MapScript[1] = MapScript[1] or {gateIn = 0, gateOut = 0}
local M = MapScript[1]

function M.OnPlayerTrap(map, player, name, row)
  if name == "cave_gate" then M.gateIn = M.gateIn + 1 end
end

function M.OnPlayerUnTrap(map, player, name, row)
  if name == "cave_gate" then M.gateOut = M.gateOut + 1 end
end
