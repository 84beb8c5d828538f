// A running status (buff or debuff) on one actor: its remaining time, piles, three script values, the actor
// that launched it and the script events it receives. Events call StatusEnv.<name>(StatusEnv, template id,
// status, ...) only when the template subscribes to them and the same event is not already running on this
// status. Instances come from the status store (SStatusMgr::CreateStatus) and are owned by the actor's status
// list (world/combat/npcstatuslist.h). Used on the runner of the owner's world.
#pragma once
#include "platform/base.h"

class SNpc;
class SPlayer;
class SSkill;
class SDamageWrapper;

// Event bits of status_event_mask, of the running-events guard and of a list's subscriber counters.
enum SStatusEvent : u32 {
    SSE_ADD = 0, SSE_RMV, SSE_TIME, SSE_STATUSIN, SSE_STATUSOUT, SSE_SKILLIN, SSE_SKILLOUT, SSE_DOTIN, SSE_DOTOUT,
    SSE_BLOODDMGIN, SSE_MANADMGIN, SSE_EXPLODEIN, SSE_EXPLODEOUT, SSE_CHGMAP, SSE_DEATHOUT, SSE_DEATHIN, SSE_JUMP,
    SSE_MOVED, SSE_DODGED, SSE_SKILLEND, SSE_SKILLCANCEL, SSE_HURTLAND, SSE_REQRMV, SSE_SKILLDMGTRIGGER,
    SSE_SKILLDONE, SSE_PLAYERVISIBLE, SSE_HURTTRIGGER, SSE_CHGMAPDONE, SSE_LVCHG, SSE_FIGHTCHGED, SSE_COMMONEVENT,
    SSE_FILTER, SSE_NUM
};

enum SStatusSyncOp : u8 { SSSO_PERSIST = 0, SSSO_PILE = 1 };

// The script function of each event bit.
extern const char* const g_StatusEventNames[SSE_NUM];

class SStatus {
public:
    // One argument of an event call.
    struct Arg;
    // 0 for a template id below 1 or without a row; otherwise every field is cleared and the template's
    // persist, event mask, pile 1 and trigger parameter are taken.
    u32 Init(u32 id, u32 templateId);
    void Unit();

    u32 GetID() const { return m_id; }
    u32 GetTempID() const { return m_template; }
    i32 GetPersist() const { return m_persist; }
    i32 GetCurPileCount() const { return m_piles; }
    u32 IsKilled() const { return m_killed; }
    u32 GetEventMask() const { return m_eventMask; }
    i32 GetOwner() const { return m_owner; }
    void SetOwner(i32 npcIdx) { m_owner = npcIdx; }
    // Stores the handle of a live actor; a dead or invalid index changes nothing.
    void SetLauncher(i32 npcIdx);
    // The launcher while its handle is valid, else null; the owner while live, else null.
    SNpc* GetLauncher() const;
    SNpc* GetTarget() const;

    // The three values; an index outside 0..2 reads 0 and writes nothing.
    i32 GetIntVal(i32 i) const { return i >= 0 && i < 3 ? static_cast<i32>(m_vals[i]) : 0; }
    u32 GetUIntVal(i32 i) const { return i >= 0 && i < 3 ? m_vals[i] : 0; }
    void SetIntVal(i32 i, i32 v) {
        if (i >= 0 && i < 3) m_vals[i] = static_cast<u32>(v);
    }
    void SetUIntVal(i32 i, u32 v) {
        if (i >= 0 && i < 3) m_vals[i] = v;
    }
    void ModIntVal(i32 i, i32 d) {
        if (i >= 0 && i < 3) m_vals[i] += static_cast<u32>(d);
    }

    // Template columns read from the current table version; 0 when the row is missing.
    i32 GetParam(i32 i) const;
    u32 IsSave() const;
    u32 IsOffline() const;
    u32 IsManual() const;
    u32 IsDeadDel() const;
    u32 HasPrecond() const;
    i32 GetSyncType() const;
    u32 IsSyncable() const { return GetSyncType() != 0; }
    i32 GetGroup() const;
    i32 GetLevel() const;
    i32 GetTotalPersist() const;
    u32 IsCate(i32 c) const;

    // Milliseconds lived (stopped while suspended), 32-bit wrapping.
    u32 GetLife() const;
    void SuspendResume();
    u32 IsSuspended() const { return m_suspendTime != 0; }
    void ResetTimeTriggerParam(i32 v) { m_triggerParam = v; }
    i32 GetTriggerParam() const { return m_triggerParam; }
    u32 GetAccumulated() const { return m_accum; }
    void ModPersist(i32 d);
    void ModPersistLimit(i32 d);
    void ChgPersist(i32 v);
    void IncPile(i32 launcherIdx, u32 a, u32 b);
    void DecPile();
    // Once only: the removal message, killed, then OnRmv(0).
    void Kill();
    // The tick (the list calls it once a second with 1000).
    void Active(i32 elapsedMs);

    // Client messages: 'e' to the owner's player and 'd' around for sync type 1; 'f' on removal; 'g' refresh.
    void SyncAdd();
    void SyncRmv();
    void SyncInfoRefresh(SStatusSyncOp op);

    // Loaded statuses take their saved values directly.
    void SetPersistRaw(i32 v) { m_persist = v; }
    void SetPilesRaw(i32 v) { m_piles = v; }

    // Events; each returns its default when skipped.
    void OnAdd(i32 launcherIdx, u32 a, u32 b, u32 isPile);
    void OnRmv(u32 isPile);
    void OnTime();
    u32 VarifyPrecond(i32 launcherIdx, u32 a, u32 b);
    u32 OnStatusIn(i32 otherIdx, u32 templateId);
    u32 OnStatusOut(i32 otherIdx, u32 templateId);
    u32 OnSkillIn(i32 attackerIdx, SSkill* skill);
    u32 OnSkillOut(i32 targetIdx, u32 skillId);
    void OnDotIn(i32 otherIdx, SDamageWrapper& a, SDamageWrapper& b, i32 sourceType, u32 sourceId);
    void OnDotOut(i32 otherIdx, SDamageWrapper& a, SDamageWrapper& b, i32 sourceType, u32 sourceId);
    i32 OnBloodDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId);
    i32 OnManaDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId);
    i32 OnExplodeIn(i32 otherIdx, i32 value);
    i32 OnExplodeOut(i32 otherIdx, i32 value);
    void OnDeathIn(i32 killerIdx);
    void OnDeathOut(i32 victimIdx);
    void OnSkillEnd(u32 skillId, u32 reason);
    void OnSkillCancel(u32 skillId, i32 reason);
    void OnSkillDmgTrigger(u32 skillId, i32 value);
    void OnSkillDoneTrigger(u32 skillId);
    void OnHurtTrigger(i32 value);
    u32 OnPlayerVisibleIn(SPlayer* player);
    i32 OnReqRmv();
    void OnCommonEvent(i32 kind, i32 a, i32 b);
    i32 OnCommonFilter(i32 kind, i32 value, u32 extra);
    void OnChgMap();
    void OnChgMapDone();
    void OnJump();
    void OnMoved();
    void OnDodged();
    void OnHurtland();
    void OnFightStateChged();
    void OnLvChg();

private:
    friend class SStatusStore;
    // Calls the event's script function with the arguments; 1 with *result set when it returned a number.
    u32 Fire(u32 bit, const Arg* args, i32 n, i64* result, u32 guarded = 1);
    // Fire with the arguments given; Ask answers the event's number, or byDefault when it gave none.
    template <class... A>
    void Tell(u32 bit, const A&... args);
    template <class R, class... A>
    R Ask(u32 bit, R byDefault, const A&... args);
    i32 Col(i32 col) const;

    u32 m_id = 0;
    u32 m_template = 0;
    i32 m_persist = 0;
    i32 m_piles = 0;
    u32 m_killed = 0;
    u32 m_accum = 0;
    u32 m_lastDaily = 0;
    u32 m_eventMask = 0;
    i32 m_owner = -1;
    u32 m_startTime = 0;
    u32 m_suspendTime = 0;
    i32 m_triggerParam = 0;
    // The launcher handle (unique id, pool index), checked on every read.
    u32 m_launcherId = 0;
    i32 m_launcherIdx = -1;
    u32 m_running = 0;
    u32 m_vals[3] = {0, 0, 0};
    // The store's slot of a pooled instance (-1 otherwise); it outlives Init.
    i32 m_slot = -1;
};

// Where status messages go: the player pool index of a send (SSendMsgToPlayer by default). Tests set their own.
using SStatusSendFn = void (*)(i32 playerIndex, const u8* msg, u32 len);
void SSetStatusSender(SStatusSendFn fn);
// The script state status events run in on the calling thread: one set here (tests and tools), else the
// calling core's.
struct lua_State;
void SSetStatusScriptState(lua_State* L);
// Status events find StatusEnv's functions once per state and keep them; this forgets them in L (the status
// scripts were run again), so the next event looks them up anew. The thread that owns L.
void SDropStatusEventFns(lua_State* L);
void SStatusSendToPlayer(i32 playerIndex, const u8* msg, u32 len);
// Sends msg to the owner actor's own player when it is a player avatar.
void SStatusSendToOwner(const SNpc* owner, const u8* msg, u32 len);
// Sends msg to the players whose avatars stand in the owner's zone and the zones around it; the owner's own
// player is skipped when skipOwner is set.
void SStatusBroadcast(const SNpc* owner, const u8* msg, u32 len, u32 skipOwner);

#include "world/combat/npcstatuslist.h"
