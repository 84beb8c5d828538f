// The NPC module's saved actors: their rows written, read back when their map opens and deleted through the
// data database, the autosave walk and the batched save at shut-down.
#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/efstat.h"
#include "logging/logic_procedure.h"
#include "platform/logic_uuid.h"
#include "platform/time.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"
#include "world/map/map_template.h"
#include "world/npc/npc.h"
#include "world/npc/npc_template_cfg.h"
#include "world/npc/npc_modules.h"

namespace {

constexpr u8 kDbId = 2;
constexpr u8 kOpSave = 0, kOpLoad = 1, kOpDelete = 2;
constexpr u32 kStatusRoom = 8192;
constexpr u32 kStepSaves = 32;
constexpr u64 kShutdownLimitMs = 10000;
constexpr i32 kEfNpcSave = 5;

// Only the world database's own connection is used.
constexpr int kOwnDb = -1;

// Appends at p and moves the caller's pointer on, so calls chain; there is no bounds check, and
// the buffer must be sized for the whole record.
void Put16(u8*& p, u16 v) {
    std::memcpy(p, &v, 2);
    p += 2;
}

void Put32(u8*& p, u32 v) {
    std::memcpy(p, &v, 4);
    p += 4;
}

// [2][op][u32 sequence].
void SeqContext(u8 (&ctx)[6], u8 op, u32 seq) {
    ctx[0] = kDbId;
    ctx[1] = op;
    std::memcpy(ctx + 2, &seq, 4);
}

// The sequence of a 6-byte context; 0 for any other length.
u32 ContextSeq(IProcResult* result, u32& seq) {
    // The length of 6 tells save and delete contexts from the 10-byte load context, whose bytes
    // from offset 2 are a map template and not a sequence.
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    if (!ctx || n != 6) return 0;
    std::memcpy(&seq, ctx + 2, 4);
    return 1;
}

u64 (*g_clock)() = nullptr;
u64 NowMs() { return g_clock ? g_clock() : SGetMilliSecondes64(); }

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 1);
}

// The module's own save of an actor, as SNpc::Save makes it.
void SaveActor(SNpcSet* set, SNpc* n) {
    set->SaveNpc(n->GetIndex());
    n->MarkSaved(static_cast<u32>(SUnixTimeStamp()));
}

u32 Get32(const u8* p) {
    u32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Columns of a load answer row.
enum : u32 {
    // The order is the column order of the answer: OnLoadedSingle reads by these numbers, so an
    // entry moved or inserted here shifts each later read.
    kColUuid, kColMasterUuid, kColMasterName, kColTemplate, kColLife, kColMana, kColLevel, kColStatus, kColUser,
    kColCreated, kColName, kColDescribe, kColValues, kColX, kColY, kColZ
};
constexpr u32 kTextRoom = 256;
// The user record is two u16; the value record is one u16, six i32 and two u32, 2 + 24 + 8 = 34
// bytes. SaveNpc writes these layouts and OnLoadedSingle reads them by offset.
constexpr u32 kUserRecord = 4, kValueRecord = 34;

void LogUuid(const char* what, const char* uuid) {
    char line[kTextRoom + 48];
    std::snprintf(line, sizeof line, "%s%s\n", what, uuid);
    RunLog(line);
}

void LogNamed(const char* what, const SNpc* n) {
    char line[192];
    std::snprintf(line, sizeof line, "%s%s %s\n", what, n->GetName(), n->GetUUIDStr());
    RunLog(line);
}

}  // namespace

// Gathers the actor's state into one row and queues it for the database, returning 1 once it is
// queued, not once it is stored; the outcome arrives later through OnSaved. An actor without a
// UUID or a map is refused.
u32 SNpcSet::SaveNpc(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    if (!n || n->IsRemoved() || n->GetUUIDStr()[0] == 0 || !n->GetMap()) return 0;
    // Every world core saves on its own thread.
    thread_local u8 status[kStatusRoom];
    // Goes in as the room of the buffer and is used afterwards as the length of the data written.
    i32 statusLen = static_cast<i32>(kStatusRoom);
    if (!n->GetStatusList()->SaveToBuff(status, statusLen)) return 0;
    u8 user[4];
    u8* p = user;
    Put16(p, 1);
    Put16(p, static_cast<u16>(n->GetUserId() & 0xFFFF));
    u8 values[kValueRecord];
    p = values;
    Put16(p, 1);
    for (u32 i = 0; i < 6; ++i) Put32(p, static_cast<u32>(n->GetValueBuffVal(i)));
    for (u32 i = 0; i < 2; ++i) Put32(p, n->GetUnValueBuffVal(i));
    const char* describe = n->GetDescribe();
    u8 ctx[6];
    // The context carries the next sequence, but the counter advances only after the queue accepts
    // the save. So m_saveSeq names the last save that will be answered; advancing it on a refused
    // one would leave StepSaveNpc waiting for an answer that never comes.
    SeqContext(ctx, kOpSave, m_saveSeq + 1);
    const int queued = SDBSaveNpc(
        n->GetUUIDStr(), n->GetMasterUUIDStr(), n->GetMasterName(), n->GetTemplateId(), static_cast<u32>(n->GetLife()),
        static_cast<u32>(n->GetMana()), static_cast<u32>(n->GetLevel()), SBinary{status, static_cast<u32>(statusLen)},
        SBinary{user, sizeof user}, n->GetCreateTime(), n->GetName(),
        SBinary{describe, static_cast<u32>(std::strlen(describe) + 1)}, SBinary{values, sizeof values}, ctx, sizeof ctx,
        kOwnDb);
    if (!queued) {
        LogNamed("Npc saved failed Name:", n);
        return 0;
    }
    ++m_saveSeq;
    return 1;
}

// Works like SaveNpc with its own sequence. A nonzero m_deleteSeq means a delete is still
// unanswered, which holds ShutdownLoop back.
u32 SNpcSet::DelSavedNpc(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    if (!n || !n->GetMap()) return 0;
    u8 ctx[6];
    SeqContext(ctx, kOpDelete, m_deleteSeq + 1);
    if (!SDBDeleteNpc(n->GetUUIDStr(), ctx, sizeof ctx, kOwnDb)) {
        LogNamed("Npc deled failed Name:", n);
        return 0;
    }
    ++m_deleteSeq;
    return 1;
}

// Visits one actor per call and saves it if it is due, which spreads the cost over many calls.
// With live entries at 0 and 3, a cursor at 0 moves to 3, then finds the end and wraps to 0.
void SNpcSet::AutoSaveNpc() {
    SEfStatContributer stat(kEfNpcSave);
    if (m_ids.Empty()) return;
    u32& cursor = m_ids.Cursor(SNpcIdIndex::kSave);
    if (cursor != SNpcIdIndex::kEnd) cursor = m_ids.NextLive(cursor + 1);
    // The wrap relies on the Empty test above: with no live entry the cursor would stay kEnd and
    // be handed to At.
    if (cursor == SNpcIdIndex::kEnd) cursor = m_ids.NextLive(0);
    SNpc* n = SNpcStore::GetNpc(m_ids.At(cursor).slot);
    if (n && n->IsSavable() && n->IsNeedSave()) SaveActor(this, n);
}

// Starts the batched save from the first live entry. State 1 means it is running and 2 that it has
// finished; it takes over the cursor that AutoSaveNpc also uses.
void SNpcSet::SaveAllNpc() {
    m_saveState = 1;
    m_ids.Cursor(SNpcIdIndex::kSave) = m_ids.NextLive(0);
    StepSaveNpc();
}

// Saves up to 32 actors and then waits for the database. With 70 savable actors whose saves are
// all queued, the steps save 32, 32 and 6; the answer to the last one calls this again, the cursor
// is at the end and the state becomes 2.
void SNpcSet::StepSaveNpc() {
    u32& cursor = m_ids.Cursor(SNpcIdIndex::kSave);
    if (cursor == SNpcIdIndex::kEnd) {
        m_saveState = 2;
        return;
    }
    m_stepSaved = 0;
    while (cursor != SNpcIdIndex::kEnd) {
        const u32 pos = cursor;
        // Moved on before the save, so that the early return below leaves the cursor on the first
        // entry of the next step.
        cursor = m_ids.NextLive(pos + 1);
        SNpc* n = SNpcStore::GetNpc(m_ids.At(pos).slot);
        if (!n || !n->IsSavable()) continue;
        SaveActor(this, n);
        // The next step starts on the answer to this step's last save.
        if (++m_stepSaved == kStepSaves) return;
    }
    // Nothing was saved in this step, so no answer would come to call it again; the walk has to be
    // ended here.
    if (m_stepSaved == 0) m_saveState = 2;
}

void SNpcSet::OnSaved(IProcResult* result) {
    u32 seq = 0;
    if (!ContextSeq(result, seq)) return;
    // Only the answer to the newest save continues the walk: if a step queued 101 to 132, the
    // answers 101 to 131 are passed over and 132 starts the next step.
    if (m_saveState == 1 && seq == m_saveSeq) StepSaveNpc();
}

void SNpcSet::OnDeled(IProcResult* result) {
    u32 seq = 0;
    // An answer to an older delete leaves the counter alone; the newest one resets it to 0, so
    // nothing is pending and numbering starts again at 1.
    if (ContextSeq(result, seq) && seq == m_deleteSeq) m_deleteSeq = 0;
}

void SNpcSet::ProcessDbRet(IProcResult* result) {
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    // Two bytes are enough to read the operation; each handler checks the full length it needs for
    // itself.
    if (!ctx || n < 2) return;
    switch (ctx[1]) {
        case kOpSave:
            OnSaved(result);
            break;
        case kOpLoad:
            OnLoaded(result);
            break;
        case kOpDelete:
            OnDeled(result);
            break;
        default:
            break;
    }
}

void SNpcSet::NotifyShutdown() {
    SaveAllNpc();
    // Taken after the first batch is queued, so the time spent queuing it does not count against
    // the limit.
    m_shutdownTime = NowMs();
}

void SNpcSet::SetShutdownClock(u64 (*clock)()) { g_clock = clock; }

// Polled until it returns 1: either the saves have finished and no delete is pending, or the limit
// has passed. At exactly 10000 ms it still waits, so a lost answer delays shutdown but cannot
// block it.
u32 SNpcSet::ShutdownLoop() {
    if (m_saveState == 2 && m_deleteSeq == 0) return 1;
    return NowMs() - m_shutdownTime > kShutdownLimitMs ? 1 : 0;
}

void SNpcSet::LoadNpcByMap(u32 mapTemplate, i32 second, i32 instanceId) {
    SMapTemplateQueryer t(mapTemplate);
    // An instance keeps none of its actors.
    if (!t.IsValid() || t.GetInt(SMTC_ISINSTANCE) != 0) return;
    // The answer comes back later, so the context carries the template at offset 2 and the
    // instance at offset 6, from which OnLoaded finds the map again.
    u8 ctx[10] = {kDbId, kOpLoad};
    std::memcpy(ctx + 2, &mapTemplate, 4);
    std::memcpy(ctx + 6, &instanceId, 4);
    if (!SDBQueryNpcMapRelation(nullptr, static_cast<i32>(mapTemplate), second, ctx, sizeof ctx, kOwnDb))
        RunLog("Npc load failed\n");
}

void SNpcSet::OnLoaded(IProcResult* result) {
    if (!result || result->GetExeCode() != 0) return;
    if (result->GetRetCode() == -1) {
        RunLog("Npc load failed\n");
        return;
    }
    u32 n = 0;
    const u8* ctx = result->GetParam(n);
    if (!ctx || n < 10) return;
    SMapSet* maps = SGetMapSet();
    if (!maps) return;
    const u32 mapIdx = maps->FindMapIdx(Get32(ctx + 2), Get32(ctx + 6));
    SMap* map = SMapPool::GetMap(static_cast<i32>(mapIdx));
    // The map closed while the answer was on its way.
    if (!map || !map->IsValid()) return;
    for (u32 row = 0; row < result->GetRowCount(); ++row) {
        SNpc* npc = OnLoadedSingle(result, static_cast<i32>(row), static_cast<i32>(mapIdx), nullptr, 1, 1, 1);
        if (npc) npc->SetMinistunLinePercent(100);
    }
}

// Recreates one actor from an answer row and returns it, or null for a bad row, an unknown
// template, one that may not be saved when checkSavable is set, or a failed Create. A given pos
// replaces the saved position.
SNpc* SNpcSet::OnLoadedSingle(IProcResult* result, i32 row, i32 mapIdx, SLogicVector* pos, u32 checkSavable,
                              u32 doRevive, u32 loadStatus) {
    if (!result || row < 0 || static_cast<u32>(row) >= result->GetRowCount()) return nullptr;
    const u32 r = static_cast<u32>(row);
    char uuid[kTextRoom] = {}, masterUuid[kTextRoom] = {}, masterName[kTextRoom] = {};
    result->GetData(r, kColUuid, uuid, kTextRoom);
    result->GetData(r, kColMasterUuid, masterUuid, kTextRoom);
    result->GetData(r, kColMasterName, masterName, kTextRoom);
    u32 templateId = 0;
    result->GetData(r, kColTemplate, templateId);
    SNpcTemplateQueryer t(templateId);
    if (!t.IsValid() || (checkSavable && t.Int(SNTC_CANSAVE) == 0)) return nullptr;
    u32 life = 0, mana = 0, level = 0, created = 0;
    result->GetData(r, kColLife, life);
    result->GetData(r, kColMana, mana);
    result->GetData(r, kColLevel, level);
    const u8* status = nullptr;
    const u32 statusLen = result->GetData(r, kColStatus, status);
    // Longer records are cut to their own sizes; shorter ones leave the rest 0.
    u8 user[kUserRecord] = {};
    result->GetData(r, kColUser, user, kUserRecord);
    result->GetData(r, kColCreated, created);
    char name[kTextRoom] = {}, describe[kTextRoom] = {};
    result->GetData(r, kColName, name, kTextRoom);
    const u32 describeLen = result->GetData(r, kColDescribe, describe, kTextRoom);
    u8 values[kValueRecord] = {};
    result->GetData(r, kColValues, values, kValueRecord);
    SLogicVector at;
    if (pos) {
        at = *pos;
    } else {
        result->GetData(r, kColX, at.x);
        result->GetData(r, kColY, at.y);
        result->GetData(r, kColZ, at.z);
    }

    // Its placement is on record already; the fresh UUID the actor enters with must not add one.
    m_restoring = 1;
    SNpc* npc = SNpcStore::GetNpc(Create(templateId, level, mapIdx, at, 0, 0, doRevive, 0, nullptr, 0, 0, nullptr, "",
                                         0, 0, -1, -1));
    // Cleared before the null test so that a failed Create resets it too; left set, it would make
    // OnEnteredMap skip every actor entering later.
    m_restoring = 0;
    if (!npc) {
        LogUuid("Npc load errer:", uuid);
        return nullptr;
    }
    npc->SetMasterName(masterName);
    npc->SetName(name);
    // Replaces the UUID given by Create, so later saves and deletes address the saved actor's own
    // row.
    npc->SetUUID(SLUUID(uuid));
    npc->SetMasterUUID(SLUUID(masterUuid));
    npc->SetLife(static_cast<i32>(life));
    npc->SetMana(static_cast<i32>(mana));
    npc->SetCreateTime(created);
    u16 userId;
    std::memcpy(&userId, user + 2, 2);
    npc->SetUserId(userId);
    npc->SetDescribe(describe, describeLen);
    // The offsets step over the leading u16: the signed values start at 2, 6, 10, 14, 18 and 22,
    // the unsigned ones at 26 and 30.
    for (u32 i = 0; i < 6; ++i) npc->SetValueBuffVal(i, static_cast<i32>(Get32(values + 2 + 4 * i)), 0);
    for (u32 i = 0; i < 2; ++i) npc->SetUnValueBuffVal(i, Get32(values + 26 + 4 * i));
    // A length beyond the i32 range is passed as 0 rather than turning negative. A status that
    // fails to load is only logged; the actor stays in the world.
    if (loadStatus &&
        !npc->GetStatusList()->LoadFromBuff(status, static_cast<i32>(statusLen > 0x7FFFFFFFu ? 0 : statusLen)))
        LogUuid("Npc status load errer:", uuid);
    if (doRevive) npc->OnReviveAction();
    npc->ForceSyncAround();
    return npc;
}

void SNpcSet::OnMapArrange(u32 mapTemplate, u32 instanceId) {
    if (SNpcSet* set = SGetNpcSet()) set->LoadNpcByMap(mapTemplate, -1, static_cast<i32>(instanceId));
}

// Records where a savable actor entered a map, which is what a later load of that map queries. The
// record holds only UUID, map and position, so a save of the rest is requested as well.
void SNpcSet::OnEnteredMap(SNpc* npc) {
    SNpcSet* set = SGetNpcSet();
    if (!npc || (set && set->m_restoring) || !npc->IsSavable()) return;
    const SLogicVector& at = npc->GetPos();
    SMap* map = npc->GetMap();
    if (!map) return;
    SDBAddNpcMapRelation(npc->GetUUIDStr(), static_cast<i32>(map->GetTemplateID()),
                         static_cast<i32>(map->GetInstanceId()), at.x, at.y, at.z, nullptr, 0, kOwnDb);
    npc->SetForceSave(1);
}
