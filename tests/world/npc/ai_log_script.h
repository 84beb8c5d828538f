// A logging NpcAi table for AI tests: every event is written to AiLog, and AiRet[event] (a value or a
// function) is what the event answers.
#pragma once

inline const char* kAiLogScript = R"(
AiLog = {}
AiRet = {}
local function show(v)
  if type(v) == 'userdata' then
    local ok, id = pcall(function() return v:GetID() end)
    return ok and ('#' .. id) or 'obj'
  end
  return tostring(v)
end
NpcAi = setmetatable({}, {__index = function(_, ev)
  return function(...)
    local t = {ev}
    for i = 1, select('#', ...) do t[#t + 1] = show((select(i, ...))) end
    AiLog[#AiLog + 1] = table.concat(t, ' ')
    local r = AiRet[ev]
    if type(r) == 'function' then return r(...) end
    return r
  end
end})
)";
