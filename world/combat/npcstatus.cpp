#include "world/combat/npcstatus.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <atomic>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/server_core.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "script/bind/bind_runtime.h"
#include "script/scriptenv.h"
#include "world/combat/npcstatus_script.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_script.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_validater.h"

const char* const g_StatusEventNames[SSE_NUM] = {
    "OnAdd", "OnRmv", "OnTime", "OnStatusIn", "OnStatusOut", "OnSkillIn", "OnSkillOut", "OnDotIn", "OnDotOut",
    "OnBloodDmgIn", "OnManaDmgIn", "OnExplodeIn", "OnExplodeOut", "OnChgMap", "OnDeathOut", "OnDeathIn", "OnJump",
    "OnMoved", "OnDodged", "OnSkillEnd", "OnSkillCancel", "OnHurtland", "OnReqRmv", "OnSkillDmgTrigger",
    "OnSkillDone", "OnPlayerVisible", "OnHurtTrigger", "OnChgMapDone", "OnLvChg", "OnFightChged", "OnCommonEvent",
    "OnFilter"};

namespace {

void DefaultSend(i32 playerIndex, const u8* msg, u32 len) {
    SSendMsgToPlayer(playerIndex, msg, static_cast<int>(len), 0);
}

SStatusSendFn g_send = &DefaultSend;

thread_local lua_State* t_state = nullptr;

lua_State* ScriptState() {
    if (t_state) return t_state;
    IScriptEnv* env = SGetScriptEnv();
    return env ? env->GetState() : nullptr;
}

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }
void Put16(u8* p, u16 v) { std::memcpy(p, &v, 2); }

u32 OwnerUid(const SNpc* n) { return n ? n->GetID() : 0; }

// StatusEnv and its event functions, looked up by name once per state and kept in a registry table (keyed by
// this address) until the status scripts are reloaded: a fan-out to k statuses then costs k calls, not k
// rounds of name look-ups. Slot kSlotEnv holds StatusEnv, slot bit + 1 the function (false when there is none,
// true until it is looked up); past them the metatables and box caches of the status and actor classes, so
// that pushing a status or an actor hashes no class name (kept only once the class is known to the state).
char g_eventFnKey;
constexpr int kSlotStatusClass = SSE_NUM + 2, kSlotStatusBoxes = SSE_NUM + 3, kSlotNpcClass = SSE_NUM + 4,
              kSlotNpcBoxes = SSE_NUM + 5;
// From here on, slot kSlotOwnBoxes + store slot holds that status's box as the class's box cache gave it: one
// integer look-up then finds it, and holding it keeps it the one box the scripts see for the status.
constexpr int kSlotOwnBoxes = SSE_NUM + 9;
// StatusEnv sits among the dense slots, which the table keeps as an array (a 0 key would be hashed).
constexpr int kSlotEnv = SSE_NUM + 8;
// The table's registry reference (a number) and a user datum whose collector counts the table's end.
constexpr int kSlotRef = SSE_NUM + 6, kSlotSentinel = SSE_NUM + 7;

// Counts cache tables gone (their state closed or the scripts reloaded): a thread's fast handle below is
// good only while the count is the one it was taken at, so a new state at a closed one's address is never
// taken for it.
std::atomic<u32> g_cachesGone{0};

int CacheGone(lua_State*) {
    g_cachesGone.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// The calling thread's last state: its cache's registry reference and which event slots hold a function
// (known: looked up since; has: a function was found), so an event reaches its function with integer
// look-ups only, and one nobody handles costs no script call at all.
struct SFastCache {
    lua_State* L = nullptr;
    int ref = LUA_NOREF;
    u32 gone = 0;
    u64 known = 0, has = 0;
};
thread_local SFastCache t_fast;

// Pushes the cache table of the state.
void PushCache(lua_State* L) {
    lua_pushlightuserdata(L, &g_eventFnKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    // Every dense slot holds a value from the start (false: a class not known yet), so that the table keeps
    // them as its array, which a rehash would give up for mostly empty slots, and finds them without hashing.
    lua_createtable(L, kSlotOwnBoxes - 1, 0);
    for (int slot = 1; slot < kSlotOwnBoxes; ++slot) {
        lua_pushboolean(L, slot < kSlotStatusClass ? 1 : 0);
        lua_rawseti(L, -2, slot);
    }
    lua_pushlightuserdata(L, &g_eventFnKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &CacheGone);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawseti(L, -2, kSlotSentinel);
    lua_pushvalue(L, -1);
    lua_pushinteger(L, luaL_ref(L, LUA_REGISTRYINDEX));
    lua_rawseti(L, -2, kSlotRef);
}

// Points the thread's fast handle at L's cache.
void BindFast(lua_State* L) {
    SFastCache f;
    f.gone = g_cachesGone.load(std::memory_order_relaxed);
    PushCache(L);
    lua_rawgeti(L, -1, kSlotRef);
    f.ref = lua_isnumber(L, -1) ? static_cast<int>(lua_tointeger(L, -1)) : LUA_NOREF;
    lua_pop(L, 2);
    f.L = f.ref == LUA_NOREF ? nullptr : L;
    t_fast = f;
}

// Pushes the event's function from the cache at index cache, looking it up the first time; 0 with nothing
// pushed when StatusEnv or the function is missing.
u32 PushEventFn(lua_State* L, int cache, u32 bit, const char* name) {
    const int slot = static_cast<int>(bit) + 1;
    lua_rawgeti(L, cache, slot);
    if (lua_type(L, -1) == LUA_TBOOLEAN && lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        lua_getglobal(L, "StatusEnv");
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, -1);
            lua_rawseti(L, cache, kSlotEnv);
            lua_getfield(L, -1, name);
        } else {
            lua_pushnil(L);
        }
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushboolean(L, 0);
        }
        lua_pushvalue(L, -1);
        lua_rawseti(L, cache, slot);
        lua_remove(L, -2);
    }
    if (lua_type(L, -1) == LUA_TFUNCTION) return 1;
    lua_pop(L, 1);
    return 0;
}

// Pushes the pool box of obj (nil when it is not live) as SScriptPushObject would, through the class's
// metatable and box cache kept in the cache; a class the state has no pool class of yet goes the long way.
template <class T>
void PushPoolObject(lua_State* L, int cache, const T* obj, const char* cls, int slotClass) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, cache, slotClass + 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        if (!SBindFindPoolClass(L, cls) || !SBindPushPoolClass(L, cls)) {
            SScriptPushObject(L, const_cast<T*>(obj), cls);
            return;
        }
        lua_pushvalue(L, -1);
        lua_rawseti(L, cache, slotClass + 1);
        lua_pushvalue(L, -2);
        lua_rawseti(L, cache, slotClass);
        lua_remove(L, -2);
    }
    const int boxes = lua_gettop(L);
    u32 index = 0, uid = 0;
    if (!SScriptPoolTraits<T>::Key(obj, index, uid)) {
        lua_pushnil(L);
    } else {
        lua_rawgeti(L, cache, slotClass);
        SBindPushPoolBoxWith(L, const_cast<T*>(obj), boxes + 1, boxes, index, uid);
        lua_remove(L, boxes + 1);
    }
    lua_replace(L, boxes);
}

// Pushes the status's box: the one kept in its own slot of the cache while it still names the status, else
// the class's box, which it then keeps.
void PushStatusBox(lua_State* L, int cache, const SStatus* s) {
    u32 index = 0, uid = 0;
    if (!SStatusStore::KeyOf(s, index, uid) || index > 0x3fffffffu - kSlotOwnBoxes) {
        PushPoolObject<SStatus>(L, cache, s, "SStatus", kSlotStatusClass);
        return;
    }
    const int slot = kSlotOwnBoxes + static_cast<int>(index);
    lua_rawgeti(L, cache, slot);
    // Only boxes go to these slots, so a user datum here is a box (read by copy: it may lie unaligned).
    if (const void* ud = lua_touserdata(L, -1)) {
        SBindPoolBox box;
        std::memcpy(&box, ud, sizeof box);
        if (box.obj == s && box.index == index && box.uid == uid) return;
    }
    lua_pop(L, 1);
    PushPoolObject<SStatus>(L, cache, s, "SStatus", kSlotStatusClass);
    SBindPoolBox now;
    if (!SBindPoolBoxAt(L, -1, now) || now.obj != s) return;
    lua_pushvalue(L, -1);
    lua_rawseti(L, cache, slot);
}

}  // namespace

void SDropStatusEventFns(lua_State* L) {
    if (!L) return;
    lua_pushlightuserdata(L, &g_eventFnKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, kSlotRef);
        if (lua_isnumber(L, -1)) luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(lua_tointeger(L, -1)));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &g_eventFnKey);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    g_cachesGone.fetch_add(1, std::memory_order_relaxed);
}

void SSetStatusScriptState(lua_State* L) { t_state = L; }

void SSetStatusSender(SStatusSendFn fn) { g_send = fn ? fn : &DefaultSend; }

void SStatusSendToPlayer(i32 playerIndex, const u8* msg, u32 len) { g_send(playerIndex, msg, len); }

void SStatusSendToOwner(const SNpc* owner, const u8* msg, u32 len) {
    if (owner && owner->GetKind() == 0 && owner->GetOwnerIndex() >= 0) g_send(owner->GetOwnerIndex(), msg, len);
}

void SStatusBroadcast(const SNpc* owner, const u8* msg, u32 len, u32 skipOwner) {
    if (!owner) return;
    i32 self = owner->GetKind() == 0 ? owner->GetOwnerIndex() : -1;
    SMap* map = owner->GetMap();
    if (!map) {
        if (!skipOwner) SStatusSendToOwner(owner, msg, len);
        return;
    }
    for (i32 dy = -1; dy <= 1; ++dy)
        for (i32 dx = -1; dx <= 1; ++dx) {
            const SZone* z = map->GetZone(owner->GetX() + dx * kZoneSize, owner->GetY() + dy * kZoneSize);
            if (!z) continue;
            for (i32 player : z->GetPlayers()) {
                if (player < 0 || (skipOwner && player == self)) continue;
                g_send(player, msg, len);
            }
        }
}

// One argument of an event call.
struct SStatus::Arg {
    enum Kind { INT, UINT, NPC, OBJ } kind;
    i64 v;
    void* obj;
    const char* cls;
    static Arg I(i64 x) { return {INT, x, nullptr, nullptr}; }
    static Arg U(u32 x) { return {UINT, x, nullptr, nullptr}; }
    static Arg N(i32 idx) { return {NPC, idx, nullptr, nullptr}; }
    static Arg O(void* p, const char* c) { return {OBJ, 0, p, c}; }
};

u32 SStatus::Fire(u32 bit, const Arg* args, i32 n, i64* result, u32 guarded) {
    if (guarded && (!(m_eventMask & (1u << bit)) || (m_running & (1u << bit)))) return 0;
    lua_State* L = ScriptState();
    if (!L) return 0;
    const char* name = bit < SSE_NUM ? g_StatusEventNames[bit] : "PreCond";
    SFastCache& f = t_fast;
    if (f.L != L || f.gone != g_cachesGone.load(std::memory_order_relaxed)) BindFast(L);
    const u64 want = u64{1} << bit;
    const int top = lua_gettop(L);
    const int cache = top + 1;
    if (f.L == L && (f.known & want)) {
        if (!(f.has & want)) return 0;
        lua_rawgeti(L, LUA_REGISTRYINDEX, f.ref);
        lua_rawgeti(L, cache, static_cast<int>(bit) + 1);
    } else {
        PushCache(L);
        const u32 found = PushEventFn(L, cache, bit, name);
        if (f.L == L) {
            f.known |= want;
            if (found) f.has |= want;
        }
        if (!found) {
            lua_settop(L, top);
            return 0;
        }
    }
    lua_rawgeti(L, cache, kSlotEnv);
    lua_pushnumber(L, static_cast<lua_Number>(m_template));
    PushStatusBox(L, cache, this);
    for (i32 i = 0; i < n; ++i) {
        switch (args[i].kind) {
            case Arg::INT:
                lua_pushnumber(L, static_cast<lua_Number>(args[i].v));
                break;
            case Arg::UINT:
                lua_pushnumber(L, static_cast<lua_Number>(static_cast<u32>(args[i].v)));
                break;
            case Arg::NPC:
                PushPoolObject<SNpc>(L, cache, SNpcStore::GetNpc(static_cast<i32>(args[i].v)), "SNpc", kSlotNpcClass);
                break;
            case Arg::OBJ:
                SScriptPushObject(L, args[i].obj, args[i].cls);
                break;
        }
    }
    if (guarded) m_running |= 1u << bit;
    u32 got = 0;
    // A told event's answer is not wanted, so it is not kept.
    if (lua_pcall(L, 3 + n, result ? 1 : 0, 0) != 0) {
        std::fprintf(stderr, "status %u event %s: %s\n", m_template, name, lua_tostring(L, -1));
    } else if (result && lua_isnumber(L, -1)) {
        if (result) *result = static_cast<i64>(lua_tonumber(L, -1));
        got = 1;
    }
    if (guarded) m_running &= ~(1u << bit);
    lua_settop(L, top);
    return got;
}

u32 SStatus::Init(u32 id, u32 templateId) {
    SStatusAttrQueryer q(templateId);
    if (templateId < 1 || !q.IsValid()) return 0;
    const i32 slot = m_slot;
    *this = SStatus();
    m_slot = slot;
    m_id = id;
    m_template = templateId;
    m_startTime = SGetMilliSecondes();
    m_persist = q.Int(SSC_PERSIST);
    m_eventMask = static_cast<u32>(q.Int(SSC_EVENT_MASK));
    m_piles = 1;
    m_triggerParam = q.Int(SSC_TIME_TRIGGER_PARAM);
    return 1;
}

void SStatus::Unit() {
    m_id = 0;
    m_template = 0;
    m_owner = -1;
}

i32 SStatus::Col(i32 col) const { return SStatusAttrQueryer(m_template).Int(col); }

void SStatus::SetLauncher(i32 npcIdx) {
    SNpc* n = SNpcStore::GetNpc(npcIdx);
    if (!n || !n->IsValid() || n->IsDead()) return;
    m_launcherId = n->GetID();
    m_launcherIdx = n->GetIndex();
}

SNpc* SStatus::GetLauncher() const {
    if (m_launcherId == 0) return nullptr;
    SNpc* n = SNpcStore::GetNpc(m_launcherIdx);
    if (!n || !n->IsValid() || n->GetID() != m_launcherId) return nullptr;
    SNpc* owner = GetTarget();
    return owner && n->GetMap() == owner->GetMap() ? n : nullptr;
}

SNpc* SStatus::GetTarget() const {
    SNpc* n = SNpcStore::GetNpc(m_owner);
    return n && n->IsValid() ? n : nullptr;
}

i32 SStatus::GetParam(i32 i) const { return i >= 0 && i < 3 ? Col(SSC_EXTRA_PARAM0 + i) : 0; }
u32 SStatus::IsSave() const { return Col(SSC_SAVE) != 0; }
u32 SStatus::IsOffline() const { return Col(SSC_OFFLINE) != 0; }
u32 SStatus::IsManual() const { return Col(SSC_MANUAL) != 0; }
u32 SStatus::IsDeadDel() const { return Col(SSC_DEAD) != 0; }
u32 SStatus::HasPrecond() const { return Col(SSC_PRECOND) != 0; }
i32 SStatus::GetSyncType() const { return Col(SSC_SYNC); }
i32 SStatus::GetGroup() const { return Col(SSC_GROUP); }
i32 SStatus::GetLevel() const { return Col(SSC_LEVEL); }
i32 SStatus::GetTotalPersist() const { return Col(SSC_PERSIST); }

u32 SStatus::IsCate(i32 c) const {
    SStatusAttrQueryer q(m_template);
    if (!q.IsValid()) return 0;
    for (i32 k = SSC_CATEGORY0; k <= SSC_CATEGORY2; ++k)
        if (q.Int(k) == c) return 1;
    return 0;
}

u32 SStatus::GetLife() const { return (m_suspendTime ? m_suspendTime : SGetMilliSecondes()) - m_startTime; }

void SStatus::SuspendResume() {
    if (m_suspendTime) {
        // The time spent suspended does not count as lived.
        m_startTime += SGetMilliSecondes() - m_suspendTime;
        m_suspendTime = 0;
    } else {
        m_suspendTime = SGetMilliSecondes();
        if (m_suspendTime == 0) m_suspendTime = 1;
    }
}

void SStatus::ModPersist(i32 d) {
    if (m_killed) return;
    i32 now = static_cast<i32>(static_cast<u32>(m_persist) + static_cast<u32>(d));
    if (now < 0) now = 0;
    if (now == m_persist) return;
    m_persist = now;
    SyncInfoRefresh(SSSO_PERSIST);
}

void SStatus::ModPersistLimit(i32 d) {
    i32 total = GetTotalPersist();
    if (m_killed || total < 0) return;
    i32 now = static_cast<i32>(static_cast<u32>(m_persist) + static_cast<u32>(d));
    if (now < 0) now = 0;
    if (now > total) now = total;
    if (now == m_persist) return;
    m_persist = now;
    SyncInfoRefresh(SSSO_PERSIST);
}

void SStatus::ChgPersist(i32 v) {
    m_persist = v;
    SyncInfoRefresh(SSSO_PERSIST);
}

void SStatus::IncPile(i32 launcherIdx, u32 a, u32 b) {
    i32 limit = Col(SSC_PILECOUNT);
    if (m_killed || limit < 1 || m_piles >= limit) return;
    OnRmv(1);
    ++m_piles;
    OnAdd(launcherIdx, a, b, 1);
    SyncInfoRefresh(SSSO_PILE);
}

void SStatus::DecPile() {
    if (m_piles < 2) {
        Kill();
        return;
    }
    OnRmv(1);
    --m_piles;
    OnAdd(-1, 0, 0, 1);
    SyncInfoRefresh(SSSO_PILE);
}

void SStatus::Kill() {
    if (m_killed) return;
    SyncRmv();
    m_killed = 1;
    OnRmv(0);
}

void SStatus::Active(i32 elapsedMs) {
    if (m_suspendTime) return;
    if (m_eventMask & (1u << SSE_TIME)) {
        SStatusAttrQueryer q(m_template);
        // A row lost in a hot update stops the status until the row returns.
        if (!q.IsValid()) return;
        if (q.Int(SSC_TIME_TRIGGERTIME) == 0) {
            m_accum += static_cast<u32>(elapsedMs);
            if (m_triggerParam > 0) {
                u32 p = static_cast<u32>(m_triggerParam);
                u32 times = m_accum / p;
                m_accum %= p;
                for (u32 i = 0; i < times && !m_killed; ++i) OnTime();
            }
        } else if (q.Int(SSC_TIME_TRIGGERTIME) == 1) {
            i64 now = SGetTime();
            std::time_t t = static_cast<std::time_t>(now);
            std::tm lt{};
            localtime_r(&t, &lt);
            if (now - static_cast<i64>(m_lastDaily) > 30 && lt.tm_hour == m_triggerParam) {
                m_lastDaily = static_cast<u32>(now);
                OnTime();
            }
        }
    }
    if (m_killed || m_persist < 0) return;
    if (m_persist != 0) {
        m_persist = static_cast<i32>(static_cast<u32>(m_persist) - static_cast<u32>(elapsedMs));
        if (m_persist > 0) return;
    }
    m_persist = 0;
    Kill();
}

void SStatus::SyncAdd() {
    SNpc* owner = GetTarget();
    i32 sync = GetSyncType();
    if (!owner || sync == 0) return;
    u8 e[12] = {'e'};
    Put32(e + 1, m_id);
    Put16(e + 5, static_cast<u16>(m_template));
    Put32(e + 7, static_cast<u32>(m_persist));
    e[11] = static_cast<u8>(m_piles);
    SStatusSendToOwner(owner, e, sizeof e);
    if (sync == 1) {
        u8 d[11] = {'d'};
        Put32(d + 1, OwnerUid(owner));
        Put32(d + 5, m_id);
        Put16(d + 9, static_cast<u16>(m_template));
        SStatusBroadcast(owner, d, sizeof d, 1);
    }
}

void SStatus::SyncRmv() {
    SNpc* owner = GetTarget();
    i32 sync = GetSyncType();
    if (!owner || sync == 0) return;
    u8 f[9] = {'f'};
    Put32(f + 1, OwnerUid(owner));
    Put32(f + 5, m_id);
    if (sync == 2) SStatusSendToOwner(owner, f, sizeof f);
    else SStatusBroadcast(owner, f, sizeof f, 0);
}

void SStatus::SyncInfoRefresh(SStatusSyncOp op) {
    SNpc* owner = GetTarget();
    if (!owner || GetSyncType() == 0) return;
    u8 g[10] = {'g'};
    Put32(g + 1, m_id);
    g[5] = op;
    Put32(g + 6, static_cast<u32>(op == SSSO_PERSIST ? m_persist : m_piles));
    SStatusSendToOwner(owner, g, sizeof g);
}

// ---- Events ----------------------------------------------------------------------------------------------

template <class... A>
void SStatus::Tell(u32 bit, const A&... args) {
    const Arg x[sizeof...(A) + 1] = {args...};
    Fire(bit, x, static_cast<i32>(sizeof...(A)), nullptr);
}

template <class R, class... A>
R SStatus::Ask(u32 bit, R byDefault, const A&... args) {
    const Arg x[sizeof...(A) + 1] = {args...};
    i64 r = byDefault;
    Fire(bit, x, static_cast<i32>(sizeof...(A)), &r);
    return static_cast<R>(r);
}

using A = SStatus::Arg;

void SStatus::OnAdd(i32 launcherIdx, u32 a, u32 b, u32 isPile) {
    Tell(SSE_ADD, A::N(launcherIdx), A::U(a), A::U(b), A::U(isPile));
}
void SStatus::OnRmv(u32 isPile) { Tell(SSE_RMV, A::U(isPile)); }
void SStatus::OnTime() { Tell(SSE_TIME); }

u32 SStatus::VarifyPrecond(i32 launcherIdx, u32 a, u32 b) {
    const Arg x[] = {A::N(launcherIdx), A::U(a), A::U(b)};
    i64 r = 0;
    Fire(SSE_NUM, x, 3, &r, 0);
    return static_cast<u32>(r);
}

u32 SStatus::OnStatusIn(i32 o, u32 t) { return Ask<u32>(SSE_STATUSIN, t, A::N(o), A::U(t)); }
u32 SStatus::OnStatusOut(i32 o, u32 t) { return Ask<u32>(SSE_STATUSOUT, t, A::N(o), A::U(t)); }
u32 SStatus::OnSkillIn(i32 attackerIdx, SSkill* skill) {
    return Ask<u32>(SSE_SKILLIN, 1, A::N(attackerIdx), A::O(skill, "SSkill"));
}
u32 SStatus::OnSkillOut(i32 targetIdx, u32 skillId) {
    return Ask<u32>(SSE_SKILLOUT, skillId, A::N(targetIdx), A::U(skillId));
}
void SStatus::OnDotIn(i32 o, SDamageWrapper& a, SDamageWrapper& b, i32 sourceType, u32 sourceId) {
    Tell(SSE_DOTIN, A::N(o), A::O(&a, "SDamageWrapper"), A::O(&b, "SDamageWrapper"), A::I(sourceType), A::U(sourceId));
}
void SStatus::OnDotOut(i32 o, SDamageWrapper& a, SDamageWrapper& b, i32 sourceType, u32 sourceId) {
    Tell(SSE_DOTOUT, A::N(o), A::O(&a, "SDamageWrapper"), A::O(&b, "SDamageWrapper"), A::I(sourceType), A::U(sourceId));
}
i32 SStatus::OnBloodDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId) {
    return Ask<i32>(SSE_BLOODDMGIN, damage, A::N(attackerIdx), A::I(damage), A::I(sourceType), A::U(sourceId));
}
i32 SStatus::OnManaDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId) {
    return Ask<i32>(SSE_MANADMGIN, damage, A::N(attackerIdx), A::I(damage), A::I(sourceType), A::U(sourceId));
}
i32 SStatus::OnExplodeIn(i32 o, i32 v) { return Ask<i32>(SSE_EXPLODEIN, v, A::N(o), A::I(v)); }
i32 SStatus::OnExplodeOut(i32 o, i32 v) { return Ask<i32>(SSE_EXPLODEOUT, v, A::N(o), A::I(v)); }
void SStatus::OnDeathIn(i32 killerIdx) { Tell(SSE_DEATHIN, A::N(killerIdx)); }
void SStatus::OnDeathOut(i32 victimIdx) { Tell(SSE_DEATHOUT, A::N(victimIdx)); }
void SStatus::OnSkillEnd(u32 skillId, u32 reason) { Tell(SSE_SKILLEND, A::U(skillId), A::U(reason)); }
void SStatus::OnSkillCancel(u32 skillId, i32 reason) { Tell(SSE_SKILLCANCEL, A::U(skillId), A::I(reason)); }
void SStatus::OnSkillDmgTrigger(u32 skillId, i32 v) { Tell(SSE_SKILLDMGTRIGGER, A::U(skillId), A::I(v)); }
void SStatus::OnSkillDoneTrigger(u32 skillId) { Tell(SSE_SKILLDONE, A::U(skillId)); }
void SStatus::OnHurtTrigger(i32 v) { Tell(SSE_HURTTRIGGER, A::I(v)); }
u32 SStatus::OnPlayerVisibleIn(SPlayer* player) { return Ask<u32>(SSE_PLAYERVISIBLE, 1, A::O(player, "SPlayer")); }
i32 SStatus::OnReqRmv() { return Ask<i32>(SSE_REQRMV, 1); }
void SStatus::OnCommonEvent(i32 kind, i32 a, i32 b) { Tell(SSE_COMMONEVENT, A::I(kind), A::I(a), A::I(b)); }
i32 SStatus::OnCommonFilter(i32 kind, i32 v, u32 extra) {
    return Ask<i32>(SSE_FILTER, v, A::I(kind), A::I(v), A::U(extra));
}
void SStatus::OnChgMap() { Tell(SSE_CHGMAP); }
void SStatus::OnChgMapDone() { Tell(SSE_CHGMAPDONE); }
void SStatus::OnJump() { Tell(SSE_JUMP); }
void SStatus::OnMoved() { Tell(SSE_MOVED); }
void SStatus::OnDodged() { Tell(SSE_DODGED); }
void SStatus::OnHurtland() { Tell(SSE_HURTLAND); }
void SStatus::OnFightStateChged() { Tell(SSE_FIGHTCHGED); }
void SStatus::OnLvChg() { Tell(SSE_LVCHG); }
