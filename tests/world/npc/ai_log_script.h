// A logging NpcAi table for AI tests: every event is written to AiLog, and AiRet[event] (a value or a
// function) is what the event answers. With it, the script-only core the actors' scripts run on and the
// reader of the logged lines.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "core/server_core.h"
#include "lua.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"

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

namespace orvtest {

// Typed as the center so that nothing takes it for a whole world core; the actors need only its script state.
class ScriptOnlyCore final : public SServerCore {
public:
    ScriptOnlyCore() : SServerCore(SRCT_CENTER) {}
    void CoreProc(const std::atomic<u32>*) override {}

protected:
    void ProcessDbRet(IProcResult*) override {}
};

// A script state with the world bindings and the logging NpcAi table, set as core's; null when a step failed.
inline IScriptEnv* MakeAiLogEnv(ScriptOnlyCore& core) {
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    if (!env || tolua_orv_world_all_open(env->GetState()) != 1 || env->DoString(kAiLogScript) != 1u) return nullptr;
    core.SetScriptEnv(env);
    return env;
}

// The strings of the global list `table`, which then starts anew.
inline std::vector<std::string> TakeLines(IScriptEnv* env, const char* table) {
    lua_State* L = env->GetState();
    std::vector<std::string> out;
    lua_getfield(L, LUA_GLOBALSINDEX, table);
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        out.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    env->DoString((std::string(table) + " = {}").c_str());
    return out;
}

}  // namespace orvtest
