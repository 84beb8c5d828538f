// Packed script values arrive from clients and peers: unpacking any bytes must stay inside the buffer and
// leave the state usable.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "script/script_helper.h"
#include "script/scriptenv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    // A fresh state per input: the collector's timing would otherwise look like leaks between inputs.
    IScriptEnv* env = SCreateScriptEnv("Fuzz", 1);
    if (!env) return 0;
    std::vector<char> buf(data, data + size);
    lua_State* L = env->GetState();
    int top = lua_gettop(L);
    if (SScriptUnpackVals(L, buf.data(), static_cast<i32>(buf.size()))) {
        // Whatever was accepted must pack again.
        char out[1 << 17];
        SScriptValPacker p(out, sizeof(out));
        p.PushStackVal(env, top + 1, lua_gettop(L) - top);
    }
    lua_settop(L, top);
    env->Release();
    return 0;
}
