-- The status events: each status template fills its functions into StatusEnv[template id] in its own file
-- (statusevent/<id>.lua); the shared entries below pass every event to the template's table.
StatusEnv = StatusEnv or {}
StatusEnv.Tpl = StatusEnv.Tpl or {}

local function route(name)
  StatusEnv[name] = function(env, tid, status, ...)
    local t = env.Tpl[tid]
    local f = t and t[name]
    if f then return f(status, ...) end
  end
end

for _, name in ipairs({"OnAdd", "OnRmv", "OnTime", "OnStatusIn", "OnStatusOut", "OnSkillIn", "OnSkillOut",
    "OnDotIn", "OnDotOut", "OnBloodDmgIn", "OnManaDmgIn", "OnExplodeIn", "OnExplodeOut", "OnChgMap",
    "OnDeathOut", "OnDeathIn", "OnJump", "OnMoved", "OnDodged", "OnSkillEnd", "OnSkillCancel", "OnHurtland",
    "OnReqRmv", "OnSkillDmgTrigger", "OnSkillDone", "OnPlayerVisible", "OnHurtTrigger", "OnChgMapDone",
    "OnLvChg", "OnFightChged", "OnCommonEvent", "OnFilter", "PreCond"}) do
  route(name)
end
