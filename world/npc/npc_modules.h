// The NPC world module (one per world core, script global "NpcSet"): creates actors from NPC templates and
// places them on this world's maps, indexes the placed actors by unique id, ticks them every 50 ms in two
// half-walks of 25 ms split by id parity, and destroys them; it also answers the relation rules between two
// actors, steers the senders' avatars by the client messages 3-11 and keeps savable actors in the data database.
// Everything runs on the runner of its world core.
#pragma once
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/logic_math.h"
#include "records/cplayer_shrdata.h"
#include "world/npc/npc_id_index.h"

class SMap;
class SNpc;
class SPlayer;

class SNpcSet : public IWorldLogicModule {
public:
    // Publishes the module as "NpcSet", runs ReloadScripts, registers the frame walk (25 ms), the second task
    // (1 s) and the autosave (200 ms); 0 when any of these fails.
    u32 Init() override;
    // Destroys every actor of the id map.
    void Unit() override;
    ~SNpcSet() override;

    // ---- creation (-1 or null on failure) ----
    // A slot from the store initialised from the template at a level and level variant (-1..2); reserved
    // non-zero takes a pre-built avatar. uid, when non-zero, replaces the generated id. -1 for a template
    // outside the table, a full store, or a failed load (a level above 255; the slot goes back). A type that does
    // not match the slot kind is logged ("Invalid Template Npc") and kept. The last argument is not used.
    i32 Create(u32 templateId, u32 level, u32 variant, u32 reserved, u32 uid, u32);
    // Creates and places an actor on a live map: spawn position, group, user id, facing (toward faceTarget, or
    // revive point facePoint of the map's revive table, which wins; a facePoint the table lacks leaves the
    // actor unturned), owner, camp (unary 8), dir, head name (flags bit 1), run-time level; an actor not taken
    // from the reserved stack and asked to revive starts its life (flags bit 0: at once).
    i32 Create(u32 templateId, u32 level, i32 mapIdx, const SLogicVector& pos, u32 reserved, u32 uid, u32 doRevive,
               u32 unused, SNpc* faceTarget, u32 facePoint, u32 userId, SNpc* owner, const char* group, i32 camp,
               i32 flags, i32 dir, i32 runtimeLevel);
    SNpc* CreateMapNpc(u32 mapTemplate, u32 templateId, i32 level, i32 x, i32 y, i32 z, u32 instanceId,
                       SNpc* owner = nullptr, const char* group = "", SNpc* faceTarget = nullptr, u32 facePoint = 0,
                       i32 camp = 0, i32 flags = 0, i32 runtimeLevel = -1);
    SNpc* CreateNpcAtPos(SNpc* ref, u32 templateId, i32 level, i32 x, i32 y, i32 z, i32 = 0, SNpc* owner = nullptr,
                         const char* group = "");
    // At a revive point (1..rows of the map template's revive table); with radius 1 or more the first of ten
    // scatter candidates that stands free, else the point itself.
    SNpc* CreateNpcAtRevivePos(u32 mapTemplate, u32 templateId, i32 level, u32 revivePoint, u32 instanceId,
                               i32 radius = 0, SNpc* owner = nullptr, const char* group = "", SNpc* faceTarget = nullptr,
                               u32 facePoint = 0, i32 camp = 0, i32 flags = 0, i32 runtimeLevel = -1);
    SNpc* CreateNpcInNpcMapUseRevive(SNpc* ref, u32 templateId, i32 level, u32 revivePoint, i32 radius = 0,
                                     SNpc* owner = nullptr, const char* group = "", SNpc* faceTarget = nullptr,
                                     u32 facePoint = 0, i32 camp = 0, i32 flags = 0, i32 runtimeLevel = -1);
    SNpc* CreateNpcAroundNpc(SNpc* center, u32 templateId, i32 level, i32 radius, SNpc* owner = nullptr,
                             const char* group = "", SNpc* faceTarget = nullptr, u32 facePoint = 0, u32 userId = 0);
    // At the best place between start and target (FindBestPlaceToPut); slot index or -1.
    i32 CreateNpcOnGround(u32 templateId, u32 level, i32 mapIdx, const SLogicVector& target, const SLogicVector& start,
                          SNpc* owner, const char* group, i32 dir, i32 flags, i32 runtimeLevel);
    // A leader and up to 64 followers laid out by the rows of spawnGroup in map spawnMap's spawn table (the row
    // whose object id is lordObjId leads) around revive point revivePoint of ref's map; failures are logged.
    void SchedulCreateNpcUseTemplate(SNpc* ref, u32 templateId, i32 level, u32 revivePoint, SNpc* owner,
                                     const char* group, SNpc* faceTarget, u32 facePoint, i32 count, u32 spawnMap,
                                     const char* spawnGroup, u32 lordObjId, i32 scatter, i32 spread, i32 flags,
                                     i32 runtimeLevel);
    // 1 with a placing point for the template in out (starting as to); 0 for an unknown template, a map that is
    // not live or when the place the way from `from` reaches is blocked. A template with special flag bit 1
    // takes `to` as it is; a map without navigation takes it too.
    u32 FindBestPlaceToPut(u32 templateId, i32 mapIdx, const SLogicVector& from, const SLogicVector& to,
                           SLogicVector& out);
    u32 IsNpcManaged(u32) const { return 1; }

    // ---- placing and removal ----
    // Puts a live actor that stands on no map and is not indexed yet on a live map of this world (an avatar
    // with its player) and indexes it; 0 otherwise or when the map refuses.
    u32 Add(i32 npc, i32 mapIndex, const SLogicVector& pos);
    // Takes a live actor off its map and out of the id map (cursors move past it).
    void Remove(i32 npc);
    // Remove, SNpc::Unit and the slot back to the store (avatars to the reserved stack).
    void Destroy(i32 index);

    // ---- lookups ----
    // From the id map; -1 / null for id 0 or an unknown id.
    i32 FindNpcIdxByID(u32 id) const;
    SNpc* FindNpcByID(u32 id) const;
    // First match in ascending id order: same template; same name (exact bytes; null finds nothing); a
    // non-avatar of that spawn id (unary 7).
    SNpc* FindNpcByTemplateID(u32 templateId) const;
    i32 FindNpcIdxByName(const char* name) const;
    SNpc* FindNpcByName(const char* name) const;
    SNpc* FindNpcBySpawnID(i32 spawnId) const;
    u32 GetNpcCount() const { return m_ids.Size(); }
    // Template columns: the name ("" when unknown), the dialogue id (0 when negative or unknown), the revive
    // frames (0 when unknown).
    const char* GetNpcName(u32 templateId) const;
    u32 GetNpcDlgId(u32 templateId) const;
    i32 GetNpcReviveFrame(u32 templateId) const;
    // The template's auto-path position (column 661, else 289: "map,x,y,z"); 0 when neither parses.
    u32 GetNpcAutoPathPos(u32 templateId, SWorldPos& out) const;
    // The first actor of the template opens its dialogue with the player.
    void DialogToNpc(SPlayer* player, u32 templateId);
    // The head name of a guarding pet's owner (string 690 with the role name); nothing without a pet.
    void SetNpcHeadName(SNpc* owner, SNpc* npc);
    // Copies text and its terminating zero to buf, moves buf past it; the bytes copied.
    static u32 FormatStr2Buff(const char* text, char*& buf);
    // Runs "./scripts/npc/preload.lua" (0 when it fails) and the AI script of every AI type in the template
    // table that is not loaded yet (their failures are ignored); 1.
    u32 ReloadScripts();

    // ---- relations (pool slots) ----
    // The PK condition bits of b as seen by a: 1 always, 2 itself, 4 same non-zero team of two avatars, 16 b is
    // a normal NPC; 1 when either slot is not live.
    static u32 GetPKCond(i32 a, i32 b);
    // 1 none, 2 self, 4 friendly, 8 hostile, 16 a dialogue NPC; or the PK relation table's result.
    static u32 GetRelation(i32 a, i32 b);

    // ---- the frame walk ----
    // One 25 ms pass: the walk counter advances and every actor whose id has its parity is ticked
    // (SNpc::TimeTrigger20FPS) and destroyed when it is flagged removed afterwards.
    void FrameWalk();
    // The same walk with another tick (tests, benchmarks); tick may destroy any actor.
    template <class F>
    void WalkFrame(F&& tick);
    u32 GetWalkCounter() const { return m_walkCounter; }
    // The id index (unique id to pool slot), for walks outside the module (benchmarks).
    const SNpcIdIndex& GetIdIndex() const { return m_ids; }

    // ---- saved actors ----
    // Every call goes to the core's own data database with a context [2][op][...]: save [2][0][u32 sequence]
    // (6 bytes), load [2][1][u32 map template][u32 instance] (10), delete [2][2][u32 sequence] (6).
    // Writes a live, not removed actor with a UUID that stands on a map ("SaveNpc"); 0 when nothing was queued
    // (logged when the call was refused).
    u32 SaveNpc(i32 index);
    // Deletes the saved row of an actor that stands on a map ("DeleteNpc"); 0 when nothing was queued.
    u32 DelSavedNpc(i32 index);
    // The level 5 autosave: the save cursor moves one entry and saves that actor when it is savable and
    // needs it (SNpc::Save).
    void AutoSaveNpc();
    // Shut-down: save state 1 and the walk from the start in steps of 32 saves, each step on the answer to the
    // last save of the one before (OnSaved); state 2 once a step reaches the end having saved none, or at once
    // when the cursor stands at the end.
    void SaveAllNpc();
    void StepSaveNpc();
    void OnSaved(IProcResult* result);
    void OnDeled(IProcResult* result);
    // Routes by the context's operation byte; a context under 2 bytes is ignored.
    void ProcessDbRet(IProcResult* result) override;
    // SaveAllNpc and the time noted; ShutdownLoop is 1 once the save state is 2 with no delete pending, or
    // more than 10000 ms after NotifyShutdown.
    void NotifyShutdown() override;
    u32 ShutdownLoop() override;
    // The millisecond clock of the shut-down limit (null: SGetMilliSecondes64); for tests. Any thread, while no
    // world runs.
    static void SetShutdownClock(u64 (*clock)());
    // Asks the data database for the saved actors placed on a map template (second below 0: on any of its
    // instances) for the running map (mapTemplate, instanceId); nothing for an unknown template or one whose
    // instance flag is set.
    void LoadNpcByMap(u32 mapTemplate, i32 second, i32 instanceId);
    // Restores the saved actor of a result row (the 16 columns of "QueryNpcMapRelation") on map mapIdx at pos,
    // or at the row's x, y, z when pos is null. checkSavable refuses a template without npcta_cansave, doRevive
    // starts its life, loadStatus fills its statuses from the row. The actor, or null when the row or its
    // template is missing or the actor cannot be placed (logged).
    SNpc* OnLoadedSingle(IProcResult* result, i32 row, i32 mapIdx, SLogicVector* pos, u32 checkSavable,
                         u32 doRevive, u32 loadStatus);
    // A load answer: every row restored on its map, ministun lines at 100 percent; dropped when the map no
    // longer runs in this world.
    void OnLoaded(IProcResult* result);
    // The map's hooks: a map that opens asks for its saved actors; an actor that entered a map, when
    // savable, gets its placement recorded ("AddNpcMapRelation") and is marked for saving. On the map's runner.
    static void OnMapArrange(u32 mapTemplate, u32 instanceId);
    static void OnEnteredMap(SNpc* npc);
    u32 GetSaveState() const { return m_saveState; }
    u32 GetSaveSeq() const { return m_saveSeq; }
    u32 GetDeleteSeq() const { return m_deleteSeq; }

    // Tells the client of that player that the actor of unique id npcId is gone (leaveMap 1: it left the map);
    // the send result, 0 off a world runner or for an invalid player.
    static u32 SendRemoveNpc(u32 npcId, i32 playerIndex, u32 leaveMap);
    // The actor removal message (0x1F, u32 unique id, u8 flag) into buf (6 bytes); its length.
    static u32 PackRemove(u8* buf, u32 id, i32 flag);
    // The movement commands 3-11 of the sender's avatar; a message whose length is not its command's size
    // is dropped unread.
    void ProcessClientMsg(int playerIndex, const u8* msg, int len) override;

private:
    // Turns a new actor toward its face target or face point.
    void FaceNew(SNpc* npc, SMap* map, SNpc* faceTarget, u32 facePoint) const;

    SNpcIdIndex m_ids;
    u32 m_walkCounter = 0;
    u32 m_saveSeq = 0, m_deleteSeq = 0;
    u32 m_saveState = 0;
    u64 m_shutdownTime = 0;
    // Saves made by the current shut-down step.
    u32 m_stepSaved = 0;
    // Set while a saved actor is created from its row.
    u32 m_restoring = 0;
};

// Formats string resource 690 (the head name of a pet's owner): the role name fills the first %s; any other
// conversion prints nothing; at most size - 1 bytes. Returns out.
char* SFormatHeadName(const char* fmt, const char* roleName, char* out, u32 size);

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SNpcSet* SGetNpcSet();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldNpcWorldModule(u32 slot);

#include "world/npc/npc.h"

template <class F>
void SNpcSet::WalkFrame(F&& tick) {
    u32 parity = ++m_walkCounter & 1;
    u32& walk = m_ids.Cursor(SNpcIdIndex::kWalk);
    walk = m_ids.NextLive(0);
    // The actors are far apart in the pool: each is asked for a few entries ahead.
    constexpr u32 kAhead = 8, kTickAhead = 2;
    while (walk != SNpcIdIndex::kEnd) {
        // The cursor moves on first, so a tick that destroys this actor or the next leaves the walk intact.
        const u32 pos = walk;
        walk = m_ids.NextLive(pos + 1);
        if (pos + kAhead < m_ids.End()) SNpcStore::Prefetch(m_ids.At(pos + kAhead).slot);
        // An actor of this walk's half a little further on gets the lines of its tick too, its head being in.
        if (pos + kTickAhead < m_ids.End() && (m_ids.At(pos + kTickAhead).id & 1) == parity)
            SNpcStore::PrefetchForTick(m_ids.At(pos + kTickAhead).slot);
        const SNpcIdIndex::Entry e = m_ids.At(pos);
        if ((e.id & 1) != parity) continue;
        SNpc* npc = SNpcStore::GetNpc(e.slot);
        if (!npc || npc->GetID() != e.id) {
            // The slot was freed behind the module's back: the entry is stale.
            m_ids.EraseAt(pos);
            continue;
        }
        tick(npc);
        SNpc* after = SNpcStore::GetNpc(e.slot);
        if (after && after->GetID() == e.id && after->IsRemoved()) Destroy(e.slot);
    }
    m_ids.Compact();
}
