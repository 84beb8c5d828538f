/*
 * Wraps one Lua state as a reference-counted environment: creation opens four standard libraries,
 * adds the Orvane table of native functions and keeps an error function in the registry. Files and
 * strings are compiled, then run through RunChunk and SafeCall, which call under that error
 * function and send failures to the printer. The native functions find their environment through a
 * closure upvalue. Stack operations refuse to work before creation has finished, so the setup in
 * Configure uses the Lua interface directly. Global lookups leave the values they walked through
 * on the stack, and the caller cuts it back.
 */
#include "script/scriptenv.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "pak/pakfile.h"
#include "script/env_lib.h"
#include "script/bind/bind_runtime.h"
#include "script/script_alloc.h"
#include "script/script_dbg_svr.h"
#include "script/script_helper.h"

namespace {

// The loaded history keys a file by the three pak hash codes of its name as written.
struct SSCRIPT_LOADED {
    u32 codes[3];
    bool operator<(const SSCRIPT_LOADED& o) const { return std::memcmp(codes, o.codes, sizeof(codes)) < 0; }
};

SSCRIPT_LOADED LoadedKey(const char* file) {
    SSCRIPT_LOADED k{};
    SFileNameToPakHashCodes(file, k.codes[0], k.codes[1], k.codes[2]);
    return k;
}

// Only tables and objects with a metatable can be indexed without raising an unprotected error.
bool Indexable(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    if (t == LUA_TTABLE) return true;
    if (t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA) {
        if (!lua_getmetatable(L, idx)) return false;
        lua_pop(L, 1);
        return true;
    }
    return false;
}

const int kNameMax = 255;

}  // namespace

// The state and its allocator are owned here. The printer, filter, loader and debug server are
// plain pointers that are neither counted nor deleted, so whoever sets them must keep them alive
// as long as they are in use.
class SScriptEnv final : public SOrvaneImpl<IScriptEnv> {
public:
    SScriptEnv() = default;
    ~SScriptEnv() override { Destroy(); }

    u32 Create(const char* name, u32 flag);

    const char* GetName() override { return m_created ? m_name.c_str() : ""; }
    u32 SetName(const char* name) override {
        if (!name) return 0;
        m_name = name;
        return 1;
    }
    lua_State* GetState() override { return m_L; }
    u32 SetPakName(const char* pakName) override {
        m_pakName = pakName ? pakName : "";
        return 1;
    }
    u32 SetFilter(IScriptFileter* filter) override {
        m_filter = filter;
        return 1;
    }
    u32 DoFile(const char* file) override;
    u32 IsLoaded(const char* file) override {
        if (!m_created || !file) return 0;
        return m_loaded.count(LoadedKey(file)) ? 1 : 0;
    }
    void ClearLoadedHistry() override { m_loaded.clear(); }
    u32 DoString(const char* text) override;
    // Hands back the previous printer so that the caller can restore it later. With null, Print
    // falls back to stdout.
    IScriptPrinter* ResetCurPrinter(IScriptPrinter* printer) override {
        if (!m_created) return nullptr;
        IScriptPrinter* old = m_printer;
        m_printer = printer;
        return old;
    }
    void Print(const char* text) override {
        if (!text) return;
        if (m_printer) m_printer->Print(text);
        else std::fputs(text, stdout);
    }
    u32 EnableGlobalDataModify(u32 enable) override;
    u32 GetCurMemUsed() override { return (m_created && m_alloc) ? m_alloc->GetCurUsedMemory() : 0; }
    u32 Register(const char* tableName, const SScriptReg* funcs) override;
    u32 EnableDebug(IScriptRemoteDbgSvr* server) override;
    u32 IsDebugEnabled() override { return (m_created && m_debugId != -1) ? 1 : 0; }

    u32 SetTopIdx(i32 idx) override {
        if (!m_created) return 0;
        lua_settop(m_L, idx);
        return 1;
    }
    i32 GetTopIdx() override { return m_created ? lua_gettop(m_L) : 0; }
    u32 Pop(i32 n) override {
        if (!m_created) return 0;
        lua_pop(m_L, n);
        return 1;
    }
    u32 CheckStack(i32 n) override { return m_created ? static_cast<u32>(lua_checkstack(m_L, n)) : 0; }
    u32 PushVal(i32 v) override { return PushNumber(static_cast<lua_Number>(v)); }
    u32 PushVal(u32 v) override { return PushNumber(static_cast<lua_Number>(v)); }
    u32 PushVal(float v) override { return PushNumber(static_cast<lua_Number>(v)); }
    u32 PushVal(const char* text) override {
        if (!m_created) return 0;
        if (text) lua_pushstring(m_L, text);
        else lua_pushnil(m_L);
        return 1;
    }
    u32 PushVal() override {
        if (!m_created) return 0;
        lua_pushnil(m_L);
        return 1;
    }
    u32 PushVal(const SSCRIPTOBJARG& obj) override {
        if (!m_created) return 0;
        if (obj.className && obj.className[0]) SScriptPushObject(m_L, obj.obj, obj.className);
        else lua_pushlightuserdata(m_L, obj.obj);
        return 1;
    }
    u32 PushVal(const SSCRIPTPAKARG& pak) override {
        if (!m_created || !pak.buffer) return 0;
        return SScriptUnpackVals(m_L, pak.buffer, pak.length);
    }
    u32 PushTable() override {
        if (!m_created) return 0;
        lua_newtable(m_L);
        return 1;
    }
    u32 PushCopy(i32 idx) override {
        if (!m_created) return 0;
        lua_pushvalue(m_L, idx);
        return 1;
    }
    // The key is on top of the stack and is replaced by the value. On 0 for a non-table the key
    // stays, so the caller still has to pop it.
    u32 GetTableField(i32 tableIdx) override {
        if (!m_created || !lua_istable(m_L, tableIdx)) return 0;
        lua_gettable(m_L, tableIdx);
        return 1;
    }
    // Takes the key from just below the top and the value from the top and pops both; a relative
    // tableIdx must count them, so a table directly below them is -3.
    u32 SetTableField(i32 tableIdx) override {
        if (!m_created || !lua_istable(m_L, tableIdx)) return 0;
        lua_settable(m_L, tableIdx);
        return 1;
    }
    // Start with a nil key on top. Each step swaps the key for the next key and its value, and the
    // caller pops the value only; at the end nothing is pushed and the last key is gone. tableIdx
    // must be a table.
    u32 NextTableFiled(i32 tableIdx) override {
        if (!m_created) return 0;
        return lua_next(m_L, tableIdx) ? 1 : 0;
    }
    u32 ToVal(i32 idx, i32& out) override;
    u32 ToVal(i32 idx, u32& out) override;
    u32 ToVal(i32 idx, float& out) override;
    u32 ToVal(i32 idx, const char*& out) override;
    u32 ToVal(i32 idx, std::string& out) override;
    u32 ToVal(i32 idx, void*& out) override;
    u32 GetGlobal(const char* path, u32 writable, u32* methodFlag) override;
    u32 SetGlobal(const char* path) override;
    u32 GetGlobal(const SSDataPath& path) override;
    u32 SetGlobal(const SSDataPath& path) override;
    u32 GetErrFunc() override {
        if (!m_created) return 0;
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_errFuncRef);
        return 1;
    }
    u32 SafeCall(i32 nargs, i32 nresults, i32 errFuncIdx) override;
    u32 ResetLoader(IScriptLoader* loader) override {
        m_loader = loader;
        return 1;
    }
    u64 GetLoadSerial() override { return m_created ? m_loadSerial : 0; }

    // Compiles a file and leaves the chunk on top; 0 (nothing pushed) when it cannot be read or compiled.
    u32 LoadFile(const char* file);

private:
    u32 PushNumber(lua_Number n) {
        if (!m_created) return 0;
        lua_pushnumber(m_L, n);
        return 1;
    }
    u32 Configure();
    void Destroy();
    u32 RunChunk(i32 savedTop);
    // Called before and after a chunk loads or runs: a hook resolved while a chunk ran may be redefined
    // by its rest.
    void NewLoadSerial() { m_loadSerial = g_loadSerials.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Walks the prefix "a.b" (copying walk) and leaves the last value on top; 0 when a value is nil.
    u32 WalkCopy(const char* path, size_t len);
    // Upvalue 1 carries the environment; Self and SScriptStateToEnv read it back, so a native
    // function that needs its environment must be pushed through here.
    void PushClosure(lua_CFunction fn) {
        lua_pushlightuserdata(m_L, this);
        lua_pushcclosure(m_L, fn, 1);
    }

    static int LErrorFunc(lua_State* L);
    static int LGetEnvName(lua_State* L);
    static int LLoadfile(lua_State* L);
    static int LDofile(lua_State* L);
    static int LIsLoaded(lua_State* L);
    static int LPrint(lua_State* L);
    static int LGetCurMemUsed(lua_State* L);
    static int LDbgGetLocal(lua_State* L);
    static int LDbgSetLocal(lua_State* L);
    static int LDbgGetUpValue(lua_State* L);
    static int LDbgSetUpValue(lua_State* L);
    static lua_Debug* StackFrame(SScriptEnv* env);
    static SScriptEnv* Self(lua_State* L) { return static_cast<SScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1))); }

    lua_State* m_L = nullptr;
    std::string m_name;
    std::string m_pakName;
    // Every block of m_L comes from it, so it is deleted only after lua_close. Null when the state
    // uses Lua's own allocator.
    SScriptAlloc* m_alloc = nullptr;
    IScriptRemoteDbgSvr* m_dbgSvr = nullptr;
    IScriptPrinter* m_printer = nullptr;
    IScriptFileter* m_filter = nullptr;
    IScriptLoader* m_loader = nullptr;
    // Id from the debug server; -1 means not registered and has the same bits as the server's
    // 0xFFFFFFFF.
    i32 m_debugId = -1;
    u32 m_created = 0;
    i32 m_errFuncRef = LUA_NOREF;
    u64 m_loadSerial = 0;
    std::set<SSCRIPT_LOADED> m_loaded;

    // Shared by every environment in the process, so a serial remembered from one never equals
    // that of another, even one created later at the same address.
    static std::atomic<u64> g_loadSerials;
};

std::atomic<u64> SScriptEnv::g_loadSerials{0};

// Works only inside a function pushed by PushClosure. The cast names SScriptEnv because that is
// the pointer type stored; casting the raw pointer straight to the interface could give a wrong
// address.
IScriptEnv* SScriptStateToEnv(lua_State* L) {
    return static_cast<SScriptEnv*>(lua_touserdata(L, lua_upvalueindex(1)));
}

IScriptEnv* SCreateScriptEnv(const char* name, u32 flag) {
    SScriptEnv* env = new (std::nothrow) SScriptEnv;
    if (!env) return nullptr;
    // Flag 0 is turned into 1 here, so environments made this way always run on the script
    // allocator.
    if (!env->Create(name, flag ? flag : 1)) {
        env->Release();
        return nullptr;
    }
    return env;
}

u32 SScriptEnv::Create(const char* name, u32 flag) {
    if (!name || m_created) return 0;
    if (flag) {
        m_alloc = new (std::nothrow) SScriptAlloc;
        if (!m_alloc) return 0;
        m_L = lua_newstate(&SScriptAlloc::Realloc, m_alloc);
    } else {
        m_L = luaL_newstate();
    }
    if (!m_L || !Configure()) {
        // Closing the state still frees through the allocator, hence the order. Everything is
        // reset so that Destroy finds nothing left to free.
        if (m_L) lua_close(m_L);
        m_L = nullptr;
        delete m_alloc;
        m_alloc = nullptr;
        m_errFuncRef = LUA_NOREF;
        return 0;
    }
    m_name = name;
    // Set last: until now SafeCall, GetErrFunc and the stack functions refuse to work, so nothing
    // can use a half-configured state through them.
    m_created = 1;
    NewLoadSerial();
    return 1;
}

u32 SScriptEnv::Configure() {
    // Only these four libraries are opened here; io, os, package and debug are not. Each opener
    // gets its name as argument, as Lua 5.1 passes it, and runs under lua_pcall so that an error
    // in it fails the creation and does not panic.
    static const luaL_Reg kLibs[] = {
        {"", luaopen_base}, {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}};
    for (const luaL_Reg& lib : kLibs) {
        lua_pushcfunction(m_L, lib.func);
        lua_pushstring(m_L, lib.name);
        if (lua_pcall(m_L, 1, 0, 0) != 0) return 0;
    }
    PushClosure(&LErrorFunc);
    m_errFuncRef = luaL_ref(m_L, LUA_REGISTRYINDEX);
    if (m_errFuncRef == LUA_NOREF || m_errFuncRef == LUA_REFNIL) return 0;

    static const luaL_Reg kOrvane[] = {
        {"GetEnvName", LGetEnvName}, {"Loadfile", LLoadfile}, {"Dofile", LDofile}, {"IsLoaded", LIsLoaded},
        {"Print", LPrint}, {"GetCurMemUsed", LGetCurMemUsed}, {"ErrorFunc", LErrorFunc}};
    lua_newtable(m_L);
    for (const luaL_Reg& f : kOrvane) {
        PushClosure(f.func);
        lua_setfield(m_L, -2, f.name);
    }
    lua_setfield(m_L, LUA_GLOBALSINDEX, "Orvane");

    // The environment library runs script text; a failure there must not escape as a panic.
    lua_pushcfunction(m_L, tolua_orv_env_open);
    if (lua_pcall(m_L, 0, 0, 0) != 0) return 0;

    lua_getfield(m_L, LUA_GLOBALSINDEX, "Orvane");
    lua_getfield(m_L, -1, "Debug");
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 2);
        return 0;
    }
    static const luaL_Reg kDebug[] = {
        {"GetLocal", LDbgGetLocal}, {"SetLocal", LDbgSetLocal}, {"GetUpValue", LDbgGetUpValue},
        {"SetUpValue", LDbgSetUpValue}};
    for (const luaL_Reg& f : kDebug) {
        PushClosure(f.func);
        lua_setfield(m_L, -2, f.name);
    }
    lua_pop(m_L, 2);
    return 1;
}

void SScriptEnv::Destroy() {
    // The hooker works on the live state, so it goes first. lua_close may run __gc functions that
    // call back into this object, which is why the members are cleared after it.
    if (m_created && m_debugId != -1) EnableDebug(nullptr);
    if (m_L) lua_close(m_L);
    m_L = nullptr;
    delete m_alloc;
    m_alloc = nullptr;
    m_created = 0;
    m_errFuncRef = LUA_NOREF;
}

// ---- running -------------------------------------------------------------------------------------------

u32 SScriptEnv::SafeCall(i32 nargs, i32 nresults, i32 errFuncIdx) {
    if (!m_created) return 0;
    int rc;
    try {
        // lua_pcall replaces the function and its arguments with the results, or with one message.
        // The message is left on the stack, so callers cut it back to their saved top.
        rc = lua_pcall(m_L, nargs, nresults, errFuncIdx);
    } catch (...) {
        // A C++ exception from a native function would otherwise leave through the caller; here it
        // becomes a printed failure.
        Print("script call failed: exception\n");
        return 0;
    }
    if (rc != 0) {
        const char* msg = lua_tostring(m_L, -1);
        Print(msg ? msg : "UnkownError");
        return 0;
    }
    return 1;
}

// Runs the chunk on top with the error function pushed just below it, then restores the saved top.
u32 SScriptEnv::RunChunk(i32 savedTop) {
    NewLoadSerial();
    // With a saved top of 4 the error function is at 5 and the chunk at 6.
    u32 ok = SafeCall(0, 0, savedTop + 1);
    NewLoadSerial();
    lua_settop(m_L, savedTop);
    return ok;
}

u32 SScriptEnv::LoadFile(const char* file) {
    char chunkName[kNameMax + 1];
    // The @ tells Lua that the rest is a file name, so messages and traces show it. Longer names
    // are cut to fit.
    std::snprintf(chunkName, sizeof(chunkName), "@%s", file);
    const char* bytes = nullptr;
    u32 length = 0;
    std::vector<char> owned;
    if (m_loader) {
        if (!m_loader->ReadScript(file, bytes, length)) return 0;
        if (!bytes) length = 0;
    } else {
        SPakfile pf;
        if (!pf.Open(file, m_pakName.empty() ? nullptr : m_pakName.c_str(), SPAKFILE_OPEN_READ, 1)) return 0;
        u32 high = 0;
        u32 size = pf.GetFileSize(&high);
        // The first test is for the failure value, the second refuses files of 4 GB and more.
        if (size == 0xFFFFFFFFu || high != 0) return 0;
        owned.resize(size);
        u32 got = 0;
        // A short read is refused, as a truncated script could still compile and run in part. An
        // empty file skips the read and becomes an empty chunk.
        if (size && (!pf.ReadFile(owned.data(), size, &got) || got != size)) return 0;
        bytes = owned.data();
        length = size;
    }
    if (luaL_loadbuffer(m_L, bytes ? bytes : "", length, chunkName) != 0) {
        const char* msg = lua_tostring(m_L, -1);
        Print(msg ? msg : "UnkownError");
        lua_pop(m_L, 1);
        return 0;
    }
    return 1;
}

u32 SScriptEnv::DoFile(const char* file) {
    if (!m_created || !file) return 0;
    if (m_filter && !m_filter->IsFileAllowed(file)) return 0;
    i32 top = lua_gettop(m_L);
    GetErrFunc();
    if (!LoadFile(file)) {
        lua_settop(m_L, top);
        return 0;
    }
    if (!RunChunk(top)) return 0;
    // Recorded only after a run without error: while the file runs, and after it failed, IsLoaded
    // does not count this run. The history does not stop a repeated DoFile.
    m_loaded.insert(LoadedKey(file));
    return 1;
}

u32 SScriptEnv::DoString(const char* text) {
    if (!m_created || !text) return 0;
    // Lua 5.1 does not verify bytecode: precompiled chunks only come from content files.
    if (text[0] == LUA_SIGNATURE[0]) {
        Print("DoString refused a precompiled chunk\n");
        return 0;
    }
    i32 top = lua_gettop(m_L);
    GetErrFunc();
    // A fixed chunk name: the text may hold a secret (a GM command's password), and Lua would quote its start
    // in every error line.
    if (luaL_loadbuffer(m_L, text, std::strlen(text), "=DoString") != 0) {
        const char* msg = lua_tostring(m_L, -1);
        Print(msg ? msg : "UnkownError");
        lua_settop(m_L, top);
        return 0;
    }
    return RunChunk(top);
}

u32 SScriptEnv::EnableGlobalDataModify(u32 enable) {
    if (!m_created) return 0;
    SScriptCallHelper call(this, "Orvane.GlobalModiMode", 0);
    PushVal(static_cast<i32>(enable ? 1 : 0));
    return call.DoCall();
}

u32 SScriptEnv::Register(const char* tableName, const SScriptReg* funcs) {
    if (!m_created || !funcs) return 0;
    i32 top = lua_gettop(m_L);
    if (!tableName || !tableName[0]) {
        lua_pushvalue(m_L, LUA_GLOBALSINDEX);
    } else {
        lua_getfield(m_L, LUA_GLOBALSINDEX, tableName);
        // An existing table is extended, so several lists can share one name; any other value
        // under that name is replaced. The copy is stored while the original stays on top for the
        // loop.
        if (!lua_istable(m_L, -1)) {
            lua_pop(m_L, 1);
            lua_newtable(m_L);
            lua_pushvalue(m_L, -1);
            lua_setfield(m_L, LUA_GLOBALSINDEX, tableName);
        }
    }
    for (const SScriptReg* r = funcs; r->func; ++r) {
        PushClosure(r->func);
        lua_setfield(m_L, -2, r->name);
    }
    lua_settop(m_L, top);
    return 1;
}

u32 SScriptEnv::EnableDebug(IScriptRemoteDbgSvr* server) {
    if (server && server == m_dbgSvr) return 1;
    if (server) {
        auto* svr = static_cast<SScriptRemoteDbgSvr*>(server);
        // The new registration comes first, so when it is refused the old one stays in force. The
        // old id belongs to the old server and must go back there before both fields are
        // overwritten.
        u32 id = svr->RegisterDbgable(this);
        if (id == 0xFFFFFFFFu) return 0;
        if (m_dbgSvr) static_cast<SScriptRemoteDbgSvr*>(m_dbgSvr)->UnRegisterDbgable(static_cast<u32>(m_debugId));
        m_dbgSvr = server;
        m_debugId = static_cast<i32>(id);
        return 1;
    }
    if (m_dbgSvr) static_cast<SScriptRemoteDbgSvr*>(m_dbgSvr)->UnRegisterDbgable(static_cast<u32>(m_debugId));
    m_dbgSvr = nullptr;
    m_debugId = -1;
    return 1;
}

// ---- reading values ------------------------------------------------------------------------------------

namespace {
i32 TruncToI32(lua_Number d) {
    // Written as a negated range so that NaN lands here too. -2147483648.9 still passes, as
    // truncation gives -2147483648, while 2147483648 does not fit.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<i32>(d);
}
u32 TruncToU32(lua_Number d) {
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    // Going through a signed 64-bit value wraps where a direct conversion would be undefined: -1
    // becomes 4294967295 and 4294967297 becomes 1.
    return static_cast<u32>(static_cast<u64>(static_cast<i64>(d)));
}
}  // namespace

u32 SScriptEnv::ToVal(i32 idx, i32& out) {
    // lua_isnumber also accepts a string that reads as a number, so "12" gives 12. On 0, out keeps
    // its old value.
    if (!m_created || !lua_isnumber(m_L, idx)) return 0;
    out = TruncToI32(lua_tonumber(m_L, idx));
    return 1;
}

u32 SScriptEnv::ToVal(i32 idx, u32& out) {
    if (!m_created || !lua_isnumber(m_L, idx)) return 0;
    out = TruncToU32(lua_tonumber(m_L, idx));
    return 1;
}

u32 SScriptEnv::ToVal(i32 idx, float& out) {
    if (!m_created || !lua_isnumber(m_L, idx)) return 0;
    out = static_cast<float>(lua_tonumber(m_L, idx));
    return 1;
}

u32 SScriptEnv::ToVal(i32 idx, const char*& out) {
    if (!m_created) return 0;
    // Nil gives an empty text but still returns 0, unlike the std::string form, which returns 1.
    if (lua_isnil(m_L, idx)) {
        out = "";
        return 0;
    }
    if (!lua_isstring(m_L, idx)) return 0;
    // The text belongs to Lua and is good only while the value stays referenced. A number is
    // changed to a string in place, so this must not be used on a key during a NextTableFiled
    // walk.
    out = lua_tostring(m_L, idx);
    return 1;
}

u32 SScriptEnv::ToVal(i32 idx, std::string& out) {
    if (!m_created) return 0;
    if (lua_isnil(m_L, idx)) {
        out.clear();
        return 1;
    }
    if (!lua_isstring(m_L, idx)) return 0;
    size_t len = 0;
    const char* s = lua_tolstring(m_L, idx, &len);
    out.assign(s, len);
    return 1;
}

u32 SScriptEnv::ToVal(i32 idx, void*& out) {
    if (!m_created) return 0;
    switch (lua_type(m_L, idx)) {
    case LUA_TLIGHTUSERDATA: out = lua_touserdata(m_L, idx); break;
    case LUA_TUSERDATA: {
        // A bound object is a box holding the pointer; a smaller userdata (newproxy) holds none. The
        // script allocator's blocks are not pointer-aligned, so the pointer is copied out.
        const void* box = lua_touserdata(m_L, idx);
        out = nullptr;
        if (box && lua_objlen(m_L, idx) >= sizeof(void*)) std::memcpy(&out, box, sizeof(void*));
        break;
    }
    // Any other type still returns 1, so the caller has to test the pointer.
    default: out = nullptr; break;
    }
    return 1;
}

// ---- path walks ----------------------------------------------------------------------------------------

u32 SScriptEnv::GetGlobal(const char* path, u32 writable, u32* methodFlag) {
    // For "a.b:c" the stack ends as a, a.b and the function, with nothing popped;
    // SScriptCallHelper takes self from just below the top. Failures can leave values too, so the
    // caller restores its own top.
    if (!m_created || !path) return 0;
    char copy[kNameMax + 1];
    const char* p = path;
    bool first = true;
    for (;;) {
        const char* sep = std::strpbrk(p, ".:");
        // Every name pushes a value and a path may hold any number of names: the stack must have room.
        if (!lua_checkstack(m_L, 1)) return 0;
        if (!first && !Indexable(m_L, -1)) {
            lua_pushnil(m_L);
            return 0;
        }
        int from = first ? LUA_GLOBALSINDEX : -1;
        if (!sep) {
            lua_getfield(m_L, from, p);
            return lua_isnil(m_L, -1) ? 0 : 1;
        }
        size_t len = static_cast<size_t>(sep - p);
        // The separator is overwritten by a zero for the lookup and put back, which saves the copy
        // and its length limit but must not be done on a string constant.
        if (writable) {
            char* w = const_cast<char*>(sep);
            char saved = *w;
            *w = '\0';
            lua_getfield(m_L, from, p);
            *w = saved;
        } else {
            if (len == 0 || len > static_cast<size_t>(kNameMax)) return 0;
            std::memcpy(copy, p, len);
            copy[len] = '\0';
            lua_getfield(m_L, from, copy);
        }
        // Overwritten at each separator, so the last one decides: "a:b.c" ends with 0. A path
        // without separators never writes it, so the caller sets it to 0 beforehand.
        if (methodFlag) *methodFlag = (*sep == ':') ? 1 : 0;
        if (lua_isnil(m_L, -1)) return 0;
        first = false;
        p = sep + 1;
    }
}

u32 SScriptEnv::WalkCopy(const char* path, size_t len) {
    char prefix[kNameMax + 1];
    if (len > static_cast<size_t>(kNameMax)) return 0;
    std::memcpy(prefix, path, len);
    prefix[len] = '\0';
    return GetGlobal(prefix, 1, nullptr);
}

u32 SScriptEnv::SetGlobal(const char* path) {
    if (!m_created || !path) return 0;
    i32 top = lua_gettop(m_L);
    if (top < 1) return 0;
    const char* last = nullptr;
    // "a.b.c" is split into the prefix "a.b" and the key "c". Missing tables on the way are not
    // created.
    for (const char* q = path; *q; ++q)
        if (*q == '.' || *q == ':') last = q;
    if (!last) {
        lua_setfield(m_L, LUA_GLOBALSINDEX, path);
        lua_settop(m_L, top - 1);
        return 1;
    }
    u32 ok = WalkCopy(path, static_cast<size_t>(last - path)) && Indexable(m_L, -1);
    if (ok) {
        // The walk has pushed values above it, so the new value is fetched by its absolute index;
        // the final lua_settop drops it together with the walk, on failure too.
        lua_pushvalue(m_L, top);
        lua_setfield(m_L, -2, last + 1);
    }
    lua_settop(m_L, top - 1);
    return ok;
}

u32 SScriptEnv::GetGlobal(const SSDataPath& path) {
    if (!m_created || !path.names[0]) return 0;
    lua_getfield(m_L, LUA_GLOBALSINDEX, path.names[0]);
    if (lua_isnil(m_L, -1)) return 0;
    for (int i = 1; i < 4 && path.names[i]; ++i) {
        if (!Indexable(m_L, -1)) {
            lua_pushnil(m_L);
            return 0;
        }
        lua_getfield(m_L, -1, path.names[i]);
        if (lua_isnil(m_L, -1)) return 0;
    }
    return 1;
}

u32 SScriptEnv::SetGlobal(const SSDataPath& path) {
    // One name alone is refused here, where the text form would set a plain global.
    if (!m_created || !path.names[0] || !path.names[1]) return 0;
    i32 top = lua_gettop(m_L);
    if (top < 1) return 0;
    int count = 2;
    while (count < 4 && path.names[count]) ++count;
    u32 ok = 1;
    lua_getfield(m_L, LUA_GLOBALSINDEX, path.names[0]);
    // Walks to the parent only: for a, b, c the count is 3, the loop fetches b, and c is the key
    // stored below. A nil on the way is caught by Indexable.
    for (int i = 1; ok && i < count - 1; ++i) {
        if (!Indexable(m_L, -1)) ok = 0;
        else lua_getfield(m_L, -1, path.names[i]);
    }
    if (ok && Indexable(m_L, -1)) {
        lua_pushvalue(m_L, top);
        lua_setfield(m_L, -2, path.names[count - 1]);
    } else {
        ok = 0;
    }
    lua_settop(m_L, top - 1);
    return ok;
}

// ---- native functions ----------------------------------------------------------------------------------

int SScriptEnv::LErrorFunc(lua_State* L) {
    SScriptEnv* env = Self(L);
    if (!lua_isstring(L, 1)) {
        lua_pushstring(L, "UnkownError");
        return 1;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addstring(&b, "[");
    luaL_addstring(&b, env ? env->m_name.c_str() : "");
    luaL_addstring(&b, "] Error:\n");
    // luaL_addvalue takes the top value, and the buffer may keep pieces on the stack, so the
    // message is copied up by its fixed index.
    lua_pushvalue(L, 1);
    luaL_addvalue(&b);
    luaL_addstring(&b, "\nStackTrace:\n");
    lua_Debug ar;
    char num[32];
    // Level 0 is this function itself, so the trace starts at 1.
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "nSl", &ar);
        luaL_addstring(&b, ar.short_src);
        if (ar.currentline > 0) {
            std::snprintf(num, sizeof(num), " Line:%d", ar.currentline);
            luaL_addstring(&b, num);
        }
        if (ar.name) {
            luaL_addstring(&b, " In function ");
            luaL_addstring(&b, ar.name);
        } else if (std::strcmp(ar.what, "main") == 0) {
            luaL_addstring(&b, " in main chunk");
        } else if (std::strcmp(ar.what, "C") == 0 || std::strcmp(ar.what, "tail") == 0) {
            luaL_addstring(&b, " ?");
        } else {
            std::snprintf(num, sizeof(num), ",%d", ar.linedefined);
            luaL_addstring(&b, " In function <");
            luaL_addstring(&b, ar.short_src);
            luaL_addstring(&b, num);
        }
        luaL_addstring(&b, "\n");
    }
    luaL_pushresult(&b);
    return 1;
}

int SScriptEnv::LGetEnvName(lua_State* L) {
    lua_pushstring(L, Self(L)->m_name.c_str());
    return 1;
}

int SScriptEnv::LLoadfile(lua_State* L) {
    int n = lua_gettop(L);
    // The last argument is used, so both Orvane.Loadfile(f) and Orvane:Loadfile(f) work.
    if (n < 1 || lua_type(L, n) != LUA_TSTRING) return 0;
    const char* file = lua_tostring(L, n);
    SScriptEnv* env = Self(L);
    if (!env->LoadFile(file)) return 0;
    env->NewLoadSerial();
    // Called from a coroutine: the chunk was compiled on the environment's main stack.
    if (L != env->m_L) lua_xmove(env->m_L, L, 1);
    return 1;
}

int SScriptEnv::LDofile(lua_State* L) {
    int n = lua_gettop(L);
    if (n >= 1 && lua_type(L, n) == LUA_TSTRING) {
        std::string file = lua_tostring(L, n);
        // Runs on the environment's main state even when a coroutine calls. A failure is not
        // reported to the script, which can ask IsLoaded.
        Self(L)->DoFile(file.c_str());
    }
    return 0;
}

int SScriptEnv::LIsLoaded(lua_State* L) {
    int n = lua_gettop(L);
    u32 loaded = 0;
    if (n >= 1 && lua_type(L, n) == LUA_TSTRING) loaded = Self(L)->IsLoaded(lua_tostring(L, n));
    // The result is the number 0 or 1, and 0 counts as true in Lua, so scripts have to compare it.
    lua_pushnumber(L, loaded);
    return 1;
}

int SScriptEnv::LPrint(lua_State* L) {
    SScriptEnv* env = Self(L);
    int n = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        // Not protected here: an error in a __tostring travels on to the call around the script.
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        if (!s) return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1) env->Print("\t");
        env->Print(s);
        lua_pop(L, 1);
    }
    env->Print("\n");
    return 0;
}

int SScriptEnv::LGetCurMemUsed(lua_State* L) {
    lua_pushnumber(L, Self(L)->GetCurMemUsed());
    return 1;
}

// The debug hooker stores the inspected level as a light pointer in Orvane.Debug.StackFrame.
lua_Debug* SScriptEnv::StackFrame(SScriptEnv* env) {
    lua_State* L = env->m_L;
    i32 top = lua_gettop(L);
    // Stays null when the field is not a light pointer, which the callers take as no frame to
    // inspect.
    lua_Debug* ar = nullptr;
    if (env->GetGlobal("Orvane.Debug.StackFrame", 0, nullptr) && lua_islightuserdata(L, -1))
        ar = static_cast<lua_Debug*>(lua_touserdata(L, -1));
    lua_settop(L, top);
    return ar;
}

namespace {
// Finds the local (upvalue) named name; returns its number, or 0. Names starting with "(" are temporaries.
int FindLocal(lua_State* L, lua_Debug* ar, const char* name) {
    for (int i = 1;; ++i) {
        // lua_getlocal pushes the value along with returning the name; only the number is wanted,
        // so it is popped. A null name means the numbers have run out, with nothing pushed.
        const char* n = lua_getlocal(L, ar, i);
        if (!n) return 0;
        lua_pop(L, 1);
        if (n[0] != '(' && std::strcmp(n, name) == 0) return i;
    }
}
int FindUpvalue(lua_State* L, int funcIdx, const char* name) {
    for (int i = 1;; ++i) {
        const char* n = lua_getupvalue(L, funcIdx, i);
        if (!n) return 0;
        lua_pop(L, 1);
        if (n[0] != '(' && std::strcmp(n, name) == 0) return i;
    }
}
}  // namespace

int SScriptEnv::LDbgGetLocal(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    lua_Debug* ar = StackFrame(Self(L));
    int i = ar ? FindLocal(L, ar, lua_tostring(L, 1)) : 0;
    if (!i) lua_pushnil(L);
    else lua_getlocal(L, ar, i);
    return 1;
}

int SScriptEnv::LDbgSetLocal(lua_State* L) {
    if (lua_gettop(L) < 2 || lua_type(L, 1) != LUA_TSTRING) return 0;
    lua_Debug* ar = StackFrame(Self(L));
    int i = ar ? FindLocal(L, ar, lua_tostring(L, 1)) : 0;
    if (i) {
        // lua_setlocal takes the value from the top and pops it, so the argument is copied up
        // first.
        lua_pushvalue(L, 2);
        lua_setlocal(L, ar, i);
    }
    lua_pushnumber(L, i ? 1 : 0);
    return 1;
}

int SScriptEnv::LDbgGetUpValue(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return 0;
    lua_Debug* ar = StackFrame(Self(L));
    if (!ar) {
        lua_pushnil(L);
        return 1;
    }
    // Pushes the function running in that frame; upvalues are numbered on the function, not on the
    // frame.
    lua_getinfo(L, "f", ar);
    int fn = lua_gettop(L);
    int i = FindUpvalue(L, fn, lua_tostring(L, 1));
    if (!i) lua_pushnil(L);
    else lua_getupvalue(L, fn, i);
    return 1;
}

int SScriptEnv::LDbgSetUpValue(lua_State* L) {
    if (lua_gettop(L) < 2 || lua_type(L, 1) != LUA_TSTRING) return 0;
    lua_Debug* ar = StackFrame(Self(L));
    int i = 0;
    if (ar) {
        lua_getinfo(L, "f", ar);
        int fn = lua_gettop(L);
        i = FindUpvalue(L, fn, lua_tostring(L, 1));
        if (i) {
            lua_pushvalue(L, 2);
            lua_setupvalue(L, fn, i);
        }
        // Drops the function pushed by lua_getinfo; lua_setupvalue has already popped the value.
        lua_settop(L, fn - 1);
    }
    lua_pushnumber(L, i ? 1 : 0);
    return 1;
}
