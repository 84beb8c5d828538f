// The boxes of actors and their AI that a world's state holds by slot: an actor's box at 2 * slot + 1 and its
// AI's box at 2 * slot + 2 of one registry table.
#include "world/npc/npc.h"

#include <climits>
#include <cstring>

#include "lua.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_script.h"

namespace {

char g_heldKey;

// The highest slot whose two places fit a Lua array index; beyond it boxes are pushed without being held.
constexpr u32 kMaxHeldSlot = (INT_MAX - 2) / 2;

int ActorAt(u32 index) { return static_cast<int>(2 * index + 1); }
int AIAt(u32 index) { return static_cast<int>(2 * index + 2); }

}  // namespace

void SNpcPushHeldBoxes(lua_State* L) {
    lua_pushlightuserdata(L, &g_heldKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &g_heldKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void SNpcPushBoxWith(lua_State* L, int held, const SNpc* npc) {
    u32 index = 0, uid = 0;
    if (!npc || !SScriptPoolTraits<SNpc>::Key(npc, index, uid)) {
        lua_pushnil(L);
        return;
    }
    SNpc* obj = const_cast<SNpc*>(npc);
    if (index > kMaxHeldSlot) {
        SBindPushPoolBox(L, obj, "SNpc", index, uid);
        return;
    }
    lua_rawgeti(L, held, ActorAt(index));
    SBindPoolBox box;
    if (SBindPoolBoxAt(L, -1, box) && box.obj == obj && box.index == index && box.uid == uid) return;
    lua_pop(L, 1);
    SBindPushPoolBox(L, obj, "SNpc", index, uid);
    if (lua_isnil(L, -1)) return;
    lua_pushvalue(L, -1);
    lua_rawseti(L, held, ActorAt(index));
    // The AI box held beside it belonged to the slot's former actor.
    lua_pushnil(L);
    lua_rawseti(L, held, AIAt(index));
}

void SNpcPushBox(lua_State* L, const SNpc* npc) {
    if (!npc) {
        lua_pushnil(L);
        return;
    }
    SNpcPushHeldBoxes(L);
    const int held = lua_gettop(L);
    SNpcPushBoxWith(L, held, npc);
    lua_remove(L, held);
}

void SNpcPushAIBox(lua_State* L, SNpc* self, int selfIdx) {
    SNpcAI* ai = self ? self->GetAICtrl() : nullptr;
    u32 index = 0, uid = 0;
    if (!ai || !SScriptPoolTraits<SNpc>::Key(self, index, uid) || index > kMaxHeldSlot) {
        SBindPushObj(L, ai, "SNpcAI");
        return;
    }
    SNpcPushHeldBoxes(L);
    const int held = lua_gettop(L);
    // The AI box held for the slot is this actor's only while the actor box held beside it is self's box (a
    // live actor has one box).
    lua_rawgeti(L, held, ActorAt(index));
    const bool sameActor = lua_rawequal(L, -1, selfIdx);
    lua_pop(L, 1);
    if (sameActor) {
        lua_rawgeti(L, held, AIAt(index));
        // A plain box holds the address alone (read with memcpy: blocks need not be aligned).
        void* addr = nullptr;
        if (const void* ud = lua_touserdata(L, -1)) std::memcpy(&addr, ud, sizeof addr);
        if (addr == ai) {
            lua_remove(L, held);
            return;
        }
        lua_pop(L, 1);
    } else {
        lua_pushvalue(L, selfIdx);
        lua_rawseti(L, held, ActorAt(index));
    }
    SBindPushObj(L, ai, "SNpcAI");
    lua_pushvalue(L, -1);
    lua_rawseti(L, held, AIAt(index));
    lua_remove(L, held);
}
