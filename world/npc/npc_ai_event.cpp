// The events of the script table NpcAi: each is a call of NpcAi.<event>(ai type, actor, ...) on the world
// core's script state.
#include "world/npc/npc.h"

#include <atomic>
#include <initializer_list>

#include "core/server_core.h"
#include "lua.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_script.h"
#include "world/npc/npc_store.h"

namespace {

// One argument of an event after the AI type and the actor.
struct SArg {
    enum Kind { Int, UInt, Str, Npc, Player, Skill, Handle } kind;
    i32 i = 0;
    u32 u = 0;
    const char* s = nullptr;
    void* p = nullptr;
};

SArg I(i32 v) { return SArg{SArg::Int, v}; }
SArg U(u32 v) { return SArg{SArg::UInt, 0, v}; }
SArg S(const char* v) { return SArg{SArg::Str, 0, 0, v ? v : ""}; }
SArg N(SNpc* v) { return SArg{SArg::Npc, 0, 0, nullptr, v}; }
SArg P(SPlayer* v) { return SArg{SArg::Player, 0, 0, nullptr, v}; }
SArg K(SSkill* v) { return SArg{SArg::Skill, 0, 0, nullptr, v}; }
SArg H(void* v) { return SArg{SArg::Handle, 0, 0, nullptr, v}; }

// What an event needs of its state besides the handler, kept in the state's registry (so it dies with the
// state): the interned names of the table NpcAi and of each event, so that no event hashes a name, and the
// state's table of held actor boxes. The handler itself is looked up by those names on every event, so a script
// that reloads or replaces one is heard at once.
char g_cacheKey;
constexpr int kSlotTable = 1, kSlotHeldBoxes = 2, kSlotFirstEvent = 3;

// An event's name and its slot in the cache (given out once per name at its first call, the same in every
// state).
struct SEvent {
    const char* name;
    int slot;
};
std::atomic<int> g_nextEventSlot{kSlotFirstEvent};
int NextEventSlot() { return g_nextEventSlot.fetch_add(1); }
#define ORV_EVENT(name) \
    SEvent { name, [] { static const int s = NextEventSlot(); return s; }() }

// Pushes the cache table of the state.
void PushCache(lua_State* L) {
    lua_pushlightuserdata(L, &g_cacheKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, "NpcAi");
    lua_rawseti(L, -2, kSlotTable);
    SNpcPushHeldBoxes(L);
    lua_rawseti(L, -2, kSlotHeldBoxes);
    lua_pushlightuserdata(L, &g_cacheKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the interned name of an event, kept in the cache at the event's slot.
void PushEventName(lua_State* L, int cache, const SEvent& event) {
    lua_rawgeti(L, cache, event.slot);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_pushstring(L, event.name);
    lua_pushvalue(L, -1);
    lua_rawseti(L, cache, event.slot);
}

// The values one call keeps at fixed stack slots: the cache and the held actor boxes.
struct SFrame {
    int cache, heldBoxes;
};

// The caller has made room.
u32 PushNpc(lua_State* L, const SFrame& f, SNpc* npc) {
    SNpcPushBoxWith(L, f.heldBoxes, npc);
    return 1;
}

u32 Push(IScriptEnv* env, const SFrame& f, const SArg& a) {
    switch (a.kind) {
        case SArg::Int: lua_pushnumber(env->GetState(), static_cast<lua_Number>(a.i)); return 1;
        case SArg::UInt: lua_pushnumber(env->GetState(), static_cast<lua_Number>(a.u)); return 1;
        case SArg::Str: return env->PushVal(a.s);
        case SArg::Npc: return PushNpc(env->GetState(), f, static_cast<SNpc*>(a.p));
        case SArg::Player: return env->PushVal(SSCRIPTOBJARG{a.p, "SPlayer"});
        case SArg::Skill: return env->PushVal(SSCRIPTOBJARG{a.p, "SSkill"});
        case SArg::Handle: return env->PushVal(SSCRIPTOBJARG{a.p, nullptr});
    }
    return 0;
}

// What a call came back with: whether it ran, and its first result when that is a number.
struct SOutcome {
    u32 ran = 0;
    u32 hasNumber = 0;
    u32 number = 0;
};

// 1 when the value at idx can be indexed: a table, or a userdata with a metatable.
bool Indexable(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    if (t == LUA_TTABLE) return true;
    if ((t != LUA_TUSERDATA && t != LUA_TLIGHTUSERDATA) || !lua_getmetatable(L, idx)) return false;
    lua_pop(L, 1);
    return true;
}

// NpcAi.<event>(type, self, args...) with the state's error function, as a call helper by path makes it.
SOutcome Call(u32 type, SNpc* self, const SEvent& event, std::initializer_list<SArg> args) {
    SOutcome out;
    IScriptEnv* env = SGetScriptEnv();
    lua_State* L = env ? env->GetState() : nullptr;
    // The frame's five values, the type, the arguments, and up to five while an actor's new box is made.
    if (!L || !lua_checkstack(L, 11 + static_cast<int>(args.size()))) return out;
    const int top = lua_gettop(L);
    PushCache(L);
    const SFrame f{top + 1, top + 2};
    lua_rawgeti(L, f.cache, kSlotHeldBoxes);
    env->GetErrFunc();
    const int errFunc = top + 3;
    lua_rawgeti(L, f.cache, kSlotTable);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (!Indexable(L, -1)) {
        lua_settop(L, top);
        return out;
    }
    PushEventName(L, f.cache, event);
    lua_gettable(L, -2);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return out;
    }
    const int fn = top + 5;
    // A failed push leaves the rest out; the call is made all the same.
    int nargs = 0;
    lua_pushnumber(L, static_cast<lua_Number>(type));
    ++nargs;
    if (PushNpc(L, f, self)) {
        ++nargs;
        for (const SArg& a : args) {
            if (!Push(env, f, a)) break;
            ++nargs;
        }
    }
    // Only the first result is read: one is kept, nil when the function gave none.
    out.ran = env->SafeCall(nargs, 1, errFunc);
    if (out.ran && lua_type(L, fn) == LUA_TNUMBER && env->ToVal(fn, out.number)) out.hasNumber = 1;
    lua_settop(L, top);
    return out;
}

}  // namespace

#define ORV_AI_EVENT(skip0, name, ...)                                               \
    do {                                                                             \
        if ((skip0) && m_type == 0) break;                                           \
        Call(m_type, Owner(), ORV_EVENT(name), {__VA_ARGS__});                                  \
    } while (0)

u32 SNpcAI::ExeDefFunc(i32 fn, const char* a, const char* b, const char* c) {
    return Call(m_type, Owner(), ORV_EVENT("ExeDefFunc"), {I(fn), S(a), S(b), S(c)}).ran;
}

void SNpcAI::OnRecvInterAct(SNpc* sender, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5) {
    ORV_AI_EVENT(0, "OnRecvInterAct", N(sender), I(p1), I(p2), I(p3), I(p4), I(p5));
}
void SNpcAI::OnTimeTrigger(i32 param) { ORV_AI_EVENT(0, "OnTimeTrigger", I(param)); }
void SNpcAI::OnStscNoti(i32 type, i32 inc) { ORV_AI_EVENT(1, "OnStscNoti", I(type), I(inc)); }
void SNpcAI::OnReviveEvent() { ORV_AI_EVENT(1, "OnRevive"); }

void SNpcAI::OnDeath(i32 killerIndex) {
    if (m_type == 0) return;
    Call(m_type, Owner(), ORV_EVENT("OnDeath"), {N(SNpcStore::GetNpc(killerIndex))});
    StopCurAction();
}

void SNpcAI::RaiseReciveDamage(SNpc* attacker, i32 mana, i32 life) {
    ORV_AI_EVENT(1, "OnReciveDamage", N(attacker), I(mana), I(life));
}
void SNpcAI::RaiseOwnerRecvDamage(SNpc* attacker, i32 mana, i32 life) {
    ORV_AI_EVENT(1, "OnOwnerRecvDamage", N(attacker), I(mana), I(life));
}
void SNpcAI::RaiseRecvThreat(SNpc* sender, SNpc* target, i32 threat) {
    ORV_AI_EVENT(0, "OnRecvThreat", N(sender), N(target), I(threat));
}
void SNpcAI::OnAngerFull() { ORV_AI_EVENT(0, "OnAngerFull"); }
void SNpcAI::OnAngerEmpty() { ORV_AI_EVENT(0, "OnAngerEmpty"); }
void SNpcAI::OnMinistunHurt(SNpc* attacker, i32 kind) { ORV_AI_EVENT(1, "OnMinistunHurt", N(attacker), I(kind)); }

void SNpcAI::OnBeUsedSkill(SNpc* caster, SSkill* skill) {
    if (!caster || !skill) return;
    ORV_AI_EVENT(1, "OnBeUsedSkill", N(caster), K(skill));
}

void SNpcAI::OnSkillDmgTrig(u32 skillId, i32 group) { ORV_AI_EVENT(1, "OnSkillDmgTrig", U(skillId), I(group)); }
void SNpcAI::OnHurtEnd(i32 kind, i32 param, i32 state) { ORV_AI_EVENT(1, "OnHurtEnd", I(kind), I(param), I(state)); }
void SNpcAI::OnLanded(i32 value) { ORV_AI_EVENT(0, "OnLanded", I(value)); }
void SNpcAI::OnStrengthFull() { ORV_AI_EVENT(0, "OnStrengthFull"); }
void SNpcAI::OnStrengthEmpty() { ORV_AI_EVENT(0, "OnStrengthEmpty"); }
void SNpcAI::OnReachPathPt(u32 pathId, u32 value, i32 index) {
    ORV_AI_EVENT(0, "OnReachPathPt", U(pathId), U(value), I(index));
}
void SNpcAI::RaiseAtomOpEnd(i32 op, u32 success, i32 result) {
    ORV_AI_EVENT(1, "OnAtomOpEnd", I(op), U(success), I(result));
}
void SNpcAI::OnActChainEnd(i32 chain, i32 result) { ORV_AI_EVENT(1, "OnActChainEnd", I(chain), I(result)); }
void SNpcAI::OnDialgued(SPlayer* player) { ORV_AI_EVENT(0, "OnDialgued", P(player)); }

void SNpcAI::OnDlgCancel(i32 playerIndex, void* player) {
    if (playerIndex == -1) return;
    ORV_AI_EVENT(1, "OnDlgCancel", H(player));
}

void SNpcAI::OnPlayerEnter(SPlayer* player) { ORV_AI_EVENT(0, "OnPlayerEnter", P(player)); }
void SNpcAI::OnPlayerLeave(SPlayer* player) { ORV_AI_EVENT(0, "OnPlayerLeave", P(player)); }

u32 SNpcAI::OnPlyReqLv(SPlayer* player) {
    if (m_type == 0) return 1;
    const SOutcome o = Call(m_type, Owner(), ORV_EVENT("OnPlyReqLv"), {P(player)});
    return o.hasNumber ? o.number : 1;
}

void SNpcAI::OnPlyMonDataChg(SPlayer* player, i32 mask) { ORV_AI_EVENT(1, "OnPlyMonDataChg", P(player), I(mask)); }
void SNpcAI::OnPlayerEnterTrap(SPlayer* player, const char* trap, u32 param) {
    ORV_AI_EVENT(0, "OnPlayerEnterTrap", P(player), S(trap), U(param));
}
void SNpcAI::OnPlayerLeaveTrap(SPlayer* player, const char* trap, u32 param) {
    ORV_AI_EVENT(0, "OnPlayerLeaveTrap", P(player), S(trap), U(param));
}
void SNpcAI::OnNpcEnterTrap(SNpc* other, const char* trap, u32 param) {
    ORV_AI_EVENT(0, "OnNpcEnterTrap", N(other), S(trap), U(param));
}
void SNpcAI::OnNpcLeaveTrap(SNpc* other, const char* trap, u32 param) {
    ORV_AI_EVENT(0, "OnNpcLeaveTrap", N(other), S(trap), U(param));
}
void SNpcAI::OnMapOpen() { ORV_AI_EVENT(0, "OnMapOpen"); }
void SNpcAI::OnSpawnComplete() { ORV_AI_EVENT(0, "OnSpawnComplete"); }
void SNpcAI::OnMapClose() { ORV_AI_EVENT(0, "OnMapClose"); }
void SNpcAI::OnMapTimerTrig(const char* name) { ORV_AI_EVENT(1, "OnMapTimerTrig", S(name)); }
void SNpcAI::OnMapMovieStoped() { ORV_AI_EVENT(0, "OnMapMovieStoped"); }
