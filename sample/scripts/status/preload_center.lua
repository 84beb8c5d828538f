-- The center's league statuses: each status template may fill OnAdd / OnRmv into LeagueStatusEnv.Tpl[template id];
-- the shared entries pass the league registry's calls (template id, status, league) on to them.
LeagueStatusEnv = LeagueStatusEnv or {}
LeagueStatusEnv.Tpl = LeagueStatusEnv.Tpl or {}

local function route(name)
  LeagueStatusEnv[name] = function(tid, status, league)
    local t = LeagueStatusEnv.Tpl[tid]
    local f = t and t[name]
    if f then return f(status, league) end
    return 0
  end
end

route("OnAdd")
route("OnRmv")
