/*
 * Checks the name's framing and then its root before anything is resolved in the script state; the
 * values are unpacked last, straight from the message.
 */
#include "core/named_script_call.h"

#include <cstring>

#include "core/center_module_mgr.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

i32 SIsScriptRootAllowed(const char* path, const char* const* roots) {
    if (!path || !roots) return 0;
    // The whole first name must match: "CTeamMgr:ReqCreate" gives n = 8, so a root "CTeam" does
    // not admit it.
    size_t n = std::strcspn(path, ".:");
    for (const char* const* r = roots; *r; ++r) {
        if (std::strlen(*r) == n && std::memcmp(*r, path, n) == 0) return 1;
    }
    return 0;
}

i32 SRunNamedScriptCall(IScriptEnv* env, u8* msg, u32 len, u32 lenAt, const char* const* roots) {
    if (!env || !msg || len < lenAt + 2) return 0;
    u32 n = msg[lenAt];
    u32 nameAt = lenAt + 1;
    // The name and its zero must lie inside the message.
    if (nameAt + n + 1 > len || msg[nameAt + n] != 0) return 0;
    char* name = reinterpret_cast<char*>(msg + nameAt);
    if (roots && !SIsScriptRootAllowed(name, roots)) return 0;
    SScriptCallHelper call(env, name, 1);
    if (!call.IsReady()) return 0;
    // With lenAt 1 and a 3-character name, the name starts at 2, its zero is at 5 and the values
    // start at 6.
    u32 valsAt = nameAt + n + 1;
    if (len > valsAt) {
        SSCRIPTPAKARG pak{reinterpret_cast<char*>(msg + valsAt), static_cast<i32>(len - valsAt)};
        if (!env->PushVal(pak)) return 0;
    }
    return call.DoCall() ? 1 : 0;
}

const char* const* SGetCenterRemoteCallRoots() {
    // The extra slot keeps room for the ending null even when every module has a script global.
    static const char* roots[SCM_COUNT + 1] = {};
    static const bool built = [] {
        u32 k = 0;
        for (u32 i = 0; i < SCM_COUNT; ++i) {
            if (g_CenterModuleRegs[i].scriptGlobal) roots[k++] = g_CenterModuleRegs[i].scriptGlobal;
        }
        roots[k] = nullptr;
        return true;
    }();
    (void)built;
    return roots;
}
