/*
 * Pushes the bound object onto the calling core's script stack, then stores it under the global
 * name.
 */
#include "core/logic_module.h"

#include "core/server_core.h"
#include "script/scriptenv.h"

u32 SPublishScriptGlobal(void* obj, const char* cls, const char* name) {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !name || !name[0]) return 0;
    if (!env->PushVal(SSCRIPTOBJARG{obj, cls})) return 0;
    return env->SetGlobal(name) ? 1 : 0;
}
