// The NPC module's saved actors: their rows written and deleted through the data database, the autosave walk
// and the batched save at shut-down.
#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/efstat.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "world/npc/npc.h"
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
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    if (!ctx || n != 6) return 0;
    std::memcpy(&seq, ctx + 2, 4);
    return 1;
}

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 1);
}

// The module's own save of an actor, as SNpc::Save makes it.
void SaveActor(SNpcSet* set, SNpc* n) {
    set->SaveNpc(n->GetIndex());
    n->MarkSaved(static_cast<u32>(SUnixTimeStamp()));
}

void LogNamed(const char* what, const SNpc* n) {
    char line[192];
    std::snprintf(line, sizeof line, "%s%s %s\n", what, n->GetName(), n->GetUUIDStr());
    RunLog(line);
}

}  // namespace

u32 SNpcSet::SaveNpc(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    if (!n || n->IsRemoved() || n->GetUUIDStr()[0] == 0 || !n->GetMap()) return 0;
    // Every world core saves on its own thread.
    thread_local u8 status[kStatusRoom];
    i32 statusLen = static_cast<i32>(kStatusRoom);
    if (!n->GetStatusList()->SaveToBuff(status, statusLen)) return 0;
    u8 user[4];
    u8* p = user;
    Put16(p, 1);
    Put16(p, static_cast<u16>(n->GetUserId() & 0xFFFF));
    u8 values[34];
    p = values;
    Put16(p, 1);
    for (u32 i = 0; i < 6; ++i) Put32(p, static_cast<u32>(n->GetValueBuffVal(i)));
    for (u32 i = 0; i < 2; ++i) Put32(p, n->GetUnValueBuffVal(i));
    const char* describe = n->GetDescribe();
    u8 ctx[6];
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

void SNpcSet::AutoSaveNpc() {
    SEfStatContributer stat(kEfNpcSave);
    if (m_ids.empty()) return;
    if (m_saveCursor == m_ids.end())
        m_saveCursor = m_ids.begin();
    else if (++m_saveCursor == m_ids.end())
        m_saveCursor = m_ids.begin();
    SNpc* n = SNpcStore::GetNpc(m_saveCursor->second);
    if (n && n->IsSavable() && n->IsNeedSave()) SaveActor(this, n);
}

void SNpcSet::SaveAllNpc() {
    m_saveState = 1;
    m_saveCursor = m_ids.begin();
    StepSaveNpc();
}

void SNpcSet::StepSaveNpc() {
    if (m_saveCursor == m_ids.end()) {
        m_saveState = 2;
        return;
    }
    m_stepSaved = 0;
    while (m_saveCursor != m_ids.end()) {
        SNpc* n = SNpcStore::GetNpc((m_saveCursor++)->second);
        if (!n || !n->IsSavable()) continue;
        SaveActor(this, n);
        // The next step starts on the answer to this step's last save.
        if (++m_stepSaved == kStepSaves) return;
    }
    if (m_stepSaved == 0) m_saveState = 2;
}

void SNpcSet::OnSaved(IProcResult* result) {
    u32 seq = 0;
    if (!ContextSeq(result, seq)) return;
    if (m_saveState == 1 && seq == m_saveSeq) StepSaveNpc();
}

void SNpcSet::OnDeled(IProcResult* result) {
    u32 seq = 0;
    if (ContextSeq(result, seq) && seq == m_deleteSeq) m_deleteSeq = 0;
}

void SNpcSet::ProcessDbRet(IProcResult* result) {
    u32 n = 0;
    const u8* ctx = result ? result->GetParam(n) : nullptr;
    if (!ctx || n < 2) return;
    switch (ctx[1]) {
        case kOpSave:
            OnSaved(result);
            break;
        case kOpLoad:
            // The saved actors' load comes with the maps asking for it.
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
    m_shutdownTime = SGetMilliSecondes64();
}

u32 SNpcSet::ShutdownLoop() {
    if (m_saveState == 2 && m_deleteSeq == 0) return 1;
    return SGetMilliSecondes64() - m_shutdownTime > kShutdownLimitMs ? 1 : 0;
}
