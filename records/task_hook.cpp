#include "records/task_hook.h"

#include <cstring>
#include <new>
#include <vector>

#include "script/bind/bind_runtime.h"

namespace {

// What the hook names and argument classes resolved to in one state, for one load serial of it. Lives in a
// box of the state's registry, so it goes with the state; its references are the state's.
struct SHookMemo {
    struct SHook {
        const char* name;
        i32 ref;  // LUA_NOREF: TaskEnv has no such hook
    };
    struct SClass {
        const char* type;
        const SBindPoolClass* desc;  // null: not a pool class, pushed the general way
        i32 mtRef, cacheRef;
    };
    u64 serial = 0;
    i32 selfRef = LUA_NOREF;
    std::vector<SHook> hooks;
    std::vector<SClass> classes;

    void Clear(lua_State* L) {
        luaL_unref(L, LUA_REGISTRYINDEX, selfRef);
        selfRef = LUA_NOREF;
        for (const SHook& h : hooks) luaL_unref(L, LUA_REGISTRYINDEX, h.ref);
        for (const SClass& c : classes) {
            luaL_unref(L, LUA_REGISTRYINDEX, c.mtRef);
            luaL_unref(L, LUA_REGISTRYINDEX, c.cacheRef);
        }
        hooks.clear();
        classes.clear();
    }
};

char kMemoKey;

// The box holds the memo's address, read with memcpy: the script allocator does not promise aligned blocks.
SHookMemo* MemoIn(lua_State* L, int idx) {
    const void* box = lua_touserdata(L, idx);
    if (!box || lua_objlen(L, idx) != sizeof(SHookMemo*)) return nullptr;
    SHookMemo* memo = nullptr;
    std::memcpy(&memo, box, sizeof memo);
    return memo;
}

int MemoGc(lua_State* L) {
    delete MemoIn(L, 1);
    return 0;
}

// The last memo this thread used, by the serial it was built for: serials are never reused, so a match means
// the same live state with nothing loaded since.
thread_local u64 t_serial = 0;
thread_local SHookMemo* t_memo = nullptr;

// The state's memo for its current serial; null when the memo box cannot be made.
SHookMemo* Memo(IScriptEnv* env, lua_State* L) {
    const u64 serial = env->GetLoadSerial();
    if (t_memo && serial == t_serial) return t_memo;
    lua_pushlightuserdata(L, &kMemoKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    SHookMemo* memo = MemoIn(L, -1);
    lua_pop(L, 1);
    if (!memo) {
        memo = new (std::nothrow) SHookMemo;
        if (!memo) return nullptr;
        std::memcpy(lua_newuserdata(L, sizeof memo), &memo, sizeof memo);
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, MemoGc);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_pushlightuserdata(L, &kMemoKey);
        lua_insert(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    if (memo->serial != serial) {
        memo->Clear(L);
        memo->serial = serial;
    }
    t_serial = serial;
    t_memo = memo;
    return memo;
}

// The hook as the scripts define it now, noted in the memo.
const SHookMemo::SHook& Resolve(IScriptEnv* env, lua_State* L, SHookMemo& memo, const char* hook) {
    const int top = lua_gettop(L);
    i32 ref = LUA_NOREF;
    if (env->GetGlobal(SSDataPath("TaskEnv", hook))) {
        if (memo.selfRef == LUA_NOREF) {
            lua_pushvalue(L, -2);
            memo.selfRef = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
    memo.hooks.push_back({hook, ref});
    return memo.hooks.back();
}

const SHookMemo::SClass& ClassOf(lua_State* L, SHookMemo& memo, const char* type) {
    for (const SHookMemo::SClass& c : memo.classes)
        if (c.type == type) return c;
    SHookMemo::SClass c{type, SBindFindPoolClass(L, type), LUA_NOREF, LUA_NOREF};
    if (c.desc && SBindPushPoolClass(L, type)) {
        c.cacheRef = luaL_ref(L, LUA_REGISTRYINDEX);
        c.mtRef = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        c.desc = nullptr;
    }
    memo.classes.push_back(c);
    return memo.classes.back();
}

}  // namespace

STaskHook::STaskHook(const char* hook) : m_env(SGetScriptEnv()) {
    if (!m_env || !(m_L = m_env->GetState())) {
        m_env = nullptr;
        return;
    }
    m_savedTop = lua_gettop(m_L);
    m_serial = m_env->GetLoadSerial();
    if (!hook || !lua_checkstack(m_L, 8)) return;
    m_memo = Memo(m_env, m_L);
    if (!m_memo) return;
    auto* memo = static_cast<SHookMemo*>(m_memo);
    const SHookMemo::SHook* h = nullptr;
    for (const SHookMemo::SHook& e : memo->hooks)
        if (e.name == hook) {
            h = &e;
            break;
        }
    if (!h) h = &Resolve(m_env, m_L, *memo, hook);
    if (h->ref == LUA_NOREF) return;
    m_env->GetErrFunc();
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, h->ref);
    m_funcIdx = lua_gettop(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, memo->selfRef);
    m_ready = 1;
}

STaskHook::~STaskHook() {
    if (m_env) lua_settop(m_L, m_savedTop);
}

STaskHook& STaskHook::Obj(void* o, const char* type) {
    if (!Ready()) return *this;
    const SHookMemo::SClass* c =
        o && type && type[0] && lua_checkstack(m_L, 6) ? &ClassOf(m_L, *static_cast<SHookMemo*>(m_memo), type) : nullptr;
    if (!c || !c->desc) {
        if (!m_env->PushVal(SSCRIPTOBJARG{o, type})) m_ok = 0;
        return *this;
    }
    u32 index = 0, uid = 0;
    if (!c->desc->key(o, index, uid)) {
        lua_pushnil(m_L);
        return *this;
    }
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, c->mtRef);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, c->cacheRef);
    const int mt = lua_gettop(m_L) - 1;
    SBindPushPoolBoxWith(m_L, o, mt, mt + 1, index, uid);
    lua_replace(m_L, mt);
    lua_settop(m_L, mt);
    return *this;
}

u32 STaskHook::Call() {
    if (!Ready()) return 0;
    m_ready = 0;
    const i32 func = m_keepTop ? m_keepTop + 1 : m_funcIdx;
    const i32 nargs = lua_gettop(m_L) - func;
    if (!m_env->SafeCall(nargs, LUA_MULTRET, m_savedTop + 1)) return 0;
    m_resIdx = func;
    m_results = lua_gettop(m_L) - func + 1;
    m_called = 1;
    return 1;
}
