-- The map scripts. The server raises every map event as MapEvent.<event>(template id, map, ...) and asks
-- MapEnv.ChkEnterCond(template id, map, player) before a player enters an instance; both go to the handlers
-- that a template's own file (mapenvs/map<id>.lua) puts into MapScript[id], called with the map and the
-- event's own arguments.
MapEvent = MapEvent or {}
MapEnv = MapEnv or {}
MapScript = MapScript or {}

local function handler(tpl, event)
  local s = MapScript[tpl]
  return s and rawget(s, event)
end

for _, event in ipairs({"OnMapOpen", "OnMapClose", "OnPlayerEnter", "OnPlayerLeave", "OnPlayerTrap",
                        "OnPlayerUnTrap"}) do
  MapEvent[event] = function(tpl, map, ...)
    local f = handler(tpl, event)
    if f then f(map, ...) end
  end
end

-- A map lets a player go unless its own script says no.
function MapEvent.OnPlayerReqLeave(tpl, map, player)
  local f = handler(tpl, "OnPlayerReqLeave")
  if f then return f(map, player) end
  return 1
end

-- A player may enter unless the map's own script says no.
function MapEnv.ChkEnterCond(tpl, map, player)
  local f = handler(tpl, "ChkEnterCond")
  if f then return f(map, player) end
  return 1
end
