/*
 * Keeps one player's task book: the running notes, the task values, the done counters and the
 * tasks picked per map. A change is made in memory, sent to the client as a small message and, for
 * most kinds, marked dirty for the database. Decisions about accepting, rewarding and abandoning
 * are left to script hooks, and since these can change the book while a method runs, loops work on
 * copied ids or on cursors that EraseNote moves along. Save writes nothing until LoadFromBuff has
 * succeeded. Active walks the notes a few at a time.
 */
#include "world/task/playertask.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/string_res.h"
#include "db/db_datatable.h"
#include "db/db_procedure.h"
#include "logging/logic_loger.h"
#include "core/server_core.h"
#include "logging/logic_procedure.h"
#include "platform/raw_bytes.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "script/bind/bind_runtime.h"
#include "script/scriptenv.h"
#include "core/server_interface_imp.h"
#include "world/item/item.h"
#include "world/map/map.h"
#include "world/map/map_template.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/society/society_modules.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_hook.h"

namespace {

// First byte of the messages built here; the second byte tells their kind.
constexpr u8 kFamily = 0x7D;
// The skill a task with the profession flag lends the avatar, by profession.
constexpr u32 kProfTaskSkill[4] = {776, 779, 778, 777};
// Task message index -> string id.
constexpr u32 kTaskMsgString[5] = {44, 21, 657, 658, 659};
// Task values that LoadFromBuff caps at the current Unix seconds, so that none of them starts out
// as a moment in the future.
constexpr u32 kClockValIds[] = {7, 10, 32, 40, 54};

u32 NowSec() { return static_cast<u32>(SUnixTimeStamp()); }

void WrLe16(u8* p, u16 v) { SPutRaw<u16>(p, v); }
void WrLe32(u8* p, u32 v) { SPutRaw<u32>(p, v); }
u32 RdLe16(const u8* p) { return SGetRaw<u16>(p); }
u32 RdLe32(const u8* p) { return SGetRaw<u32>(p); }

void TaskLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 13, 1);
}

// A note's key and the change marks a step reads lie on different lines of its node.
void PrefetchNote(const STaskNotes::value_type& note) {
    __builtin_prefetch(&note.first);
    __builtin_prefetch(&note.second.anyChanged);
}

// Turns a start time into elapsed seconds: 1000 at time 1090 gives 90, and a start ahead of the
// clock gives 0. Numbers from kTaskTimeNotStarted upwards are marks and not times, so they pass
// unchanged.
u32 PassedTime(u32 cond, u32 now) {
    if (cond >= kTaskTimeNotStarted) return cond;
    return now > cond ? now - cond : 0;
}

const STaskCfgSet* Tasks() { return SGetTaskCfgSet(); }

// Task ids start at 1 and table rows at 0. An id without a row reads as 0, which callers cannot
// tell from a stored 0.
i32 TaskCell(u32 id, i32 col) {
    const STaskCfgSet* t = Tasks();
    if (!t || id < 1 || id > static_cast<u32>(t->GetRowNum())) return 0;
    return t->GetInt(static_cast<i32>(id - 1), col);
}

void Put16(std::vector<u8>& m, u32 v) {
    m.push_back(static_cast<u8>(v));
    m.push_back(static_cast<u8>(v >> 8));
}
void Put32(std::vector<u8>& m, u32 v) {
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<u8>(v >> (8 * i)));
}

}  // namespace

// ---- queryer ----

void SProcTaskQueryer::ChgParam(i32 i, i32 v) {
    if (i < 0 || i >= 5) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    // The change goes through the owner's book instead of straight into m_note, because
    // ChgProcTaskParam also sets the change marks, informs the client and may reward the task.
    p->GetTask().ChgProcTaskParam(GetTaskId(), i, v);
}

void SProcTaskQueryer::ModParam(i32 i, i32 delta) {
    if (i < 0 || i >= 5) return;
    // Added as unsigned because signed overflow is undefined; 0x7FFFFFFF plus 1 wraps to the
    // lowest i32.
    ChgParam(i, static_cast<i32>(static_cast<u32>(m_note->params[i]) + static_cast<u32>(delta)));
}

void SProcTaskQueryer::SetAutoFindInfo(u32 target, i32 param) {
    SPlayerTaskNote& n = *m_note;
    // An unchanged target sends nothing. SaveToBuff does not write these two fields, so after a
    // load they hold their defaults until they are set again.
    if (n.autoFindTarget == target && n.autoFindParam == param) return;
    n.autoFindTarget = target;
    n.autoFindParam = param;
    SPlayerClientCall("TPathChg").Val(GetTaskId()).Val(target).Val(param).SendToIndex(m_owner);
}

void SProcTaskQueryer::SetItemUsable(i32 genre, i32 detail, i32 particular, i32 level, u32 usable) {
    SPlayerTaskNote& n = *m_note;
    const SItemTemplateId key{genre, detail, particular, level};
    auto it = n.itemUsable.find(key);
    // A missing entry differs from a stored 0, so the first report of an item is sent even when it
    // says unusable.
    if (it != n.itemUsable.end() && it->second == usable) return;
    n.itemUsable[key] = usable;
    SPlayerClientCall("ItemCondChg")
        .Val(GetTaskId())
        .Val(genre)
        .Val(detail)
        .Val(particular)
        .Val(level)
        .Val(usable)
        .SendToIndex(m_owner);
}

// ---- life ----

void SPlayerTask::Init(int owner) {
    // Must come before m_owner changes: OwnBox compares the kept box with the current owner, and
    // with a new index the old registry reference would not be released.
    DropOwnerBox();
    m_owner = owner;
    m_dlgTask = m_dlgDialogue = 0;
    m_dlgKey[0] = 0;
    m_limitViewCnt = 0;
    std::memset(m_vals, 0, sizeof m_vals);
    m_clockWritten = 3;
    std::memset(m_tmp, 0, sizeof m_tmp);
    std::memset(m_done, 0, sizeof m_done);
    std::memset(m_randSel, 0, sizeof m_randSel);
    m_loaded = 0;
    m_actCursor = m_notes.end();
    m_timerCursor = m_notes.end();
}

void SPlayerTask::Unit() {
    {
        // The hooks run while the notes and the owner are still in place; m_owner is dropped last,
        // because Owner and DropOwnerBox need it.
        STaskNoteHook unload("UnLoadTask", Owner());
        for (const auto& [id, note] : m_notes) unload.Next().Num(id).Call();
    }
    DropOwnerBox();
    m_picks.clear();
    m_notes.clear();
    m_offered.clear();
    // Clearing the map invalidates iterators to its notes, so both cursors are set anew.
    m_actCursor = m_notes.end();
    m_timerCursor = m_notes.end();
    m_limitViewCnt = 0;
    m_loaded = 0;
    m_owner = -1;
}

SPlayer* SPlayerTask::Owner() const { return m_owner >= 0 ? SGetPlayerByIndex(m_owner) : nullptr; }

u32 SPlayerTask::OwnBox(void* state) const {
    if (!state || state != m_boxState || m_boxRef == LUA_NOREF || m_owner < 0) return 0;
    auto* L = static_cast<lua_State*>(state);
    if (!lua_checkstack(L, 1)) return 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_boxRef);
    // A state made again at the same address holds something else under the number.
    SBindPoolBox box;
    // The reference number alone proves nothing, so the value found under it must be a box for
    // this very pool object and index.
    const u32 own = SBindPoolBoxAt(L, -1, box) && box.obj == SPlayerPoolObject(m_owner) &&
                    box.index == static_cast<u32>(m_owner);
    lua_pop(L, 1);
    return own;
}

i32 SPlayerTask::OwnerBoxRef() {
    IScriptEnv* env = SGetScriptEnv();
    lua_State* L = env ? env->GetState() : nullptr;
    if (!L) return LUA_NOREF;
    const u64 serial = env->GetLoadSerial();
    // The quick path: same state and same load serial mean the reference still holds. A serial of
    // 0 does not qualify and falls through to the full check by content.
    if (serial && serial == m_boxSerial && L == m_boxState && m_boxRef != LUA_NOREF) return m_boxRef;
    // The scripts were loaded again but the box survived, so it is kept and stamped with the new
    // serial.
    if (OwnBox(L)) {
        m_boxSerial = serial;
        return m_boxRef;
    }
    // A reference of another state is not this one's to release.
    if (m_boxState != L) m_boxRef = LUA_NOREF;
    DropOwnerBox();
    SPlayer* p = Owner();
    if (!p || !lua_checkstack(L, 2)) return LUA_NOREF;
    SScriptPushObject(L, p, "SPlayer");
    if (!lua_isuserdata(L, -1)) {
        lua_pop(L, 1);
        return LUA_NOREF;
    }
    // luaL_ref takes the box off the stack, which leaves the stack as it was; the failing branch
    // above has to pop the value itself.
    m_boxRef = luaL_ref(L, LUA_REGISTRYINDEX);
    m_boxState = L;
    m_boxSerial = serial;
    return m_boxRef;
}

void SPlayerTask::DropOwnerBox() {
    if (m_boxRef != LUA_NOREF) {
        IScriptEnv* env = SGetScriptEnv();
        lua_State* L = env ? env->GetState() : nullptr;
        // Released only when the slot is proven to be ours. Otherwise the number may by now belong
        // to another holder, whose reference would be freed.
        if (OwnBox(L)) luaL_unref(L, LUA_REGISTRYINDEX, m_boxRef);
    }
    m_boxRef = LUA_NOREF;
    m_boxState = nullptr;
    m_boxSerial = 0;
}

void SPlayerTask::SetDirtyFlag() {
    if (SPlayer* p = Owner()) p->GetDBMgr().SetDirtyFlag(SPDB_TASK, 1);
}

// ---- messages ----

void SPlayerTask::SendSmall(u8 sub, const u8* body, u32 len) const { SendSmall(sub, body, len, Owner()); }

// The buffer has 32 bytes and two go to the header, so len must not exceed 30; nothing here checks
// it. The longest body built in this class's helpers is 9 bytes.
void SPlayerTask::SendSmall(u8 sub, const u8* body, u32 len, SPlayer* p) const {
    if (!p) return;
    u8 m[32];
    m[0] = kFamily;
    m[1] = sub;
    if (len) std::memcpy(m + 2, body, len);
    p->SendMsgToClient(m, len + 2, 0);
}

// Reads m_vals without a range check, so callers must have checked that id is within 1..kValues.
// The body is a 16-bit id followed by the 32-bit value.
void SPlayerTask::SendValChg(u32 id, SPlayer* p) const {
    u8 b[6];
    WrLe16(b, static_cast<u16>(id));
    WrLe32(b + 2, m_vals[id - 1]);
    SendSmall(13, b, sizeof b, p);
}

void SPlayerTask::SendDoneChg(u32 id) const {
    u8 b[5];
    WrLe32(b, id);
    b[4] = m_done[id - 1];
    SendSmall(11, b, sizeof b);
}

void SPlayerTask::SendNoteParamChg(u32 id, i32 index, i32 value) const {
    u8 b[9];
    WrLe32(b, id);
    b[4] = static_cast<u8>(index);
    WrLe32(b + 5, static_cast<u32>(value));
    SendSmall(8, b, sizeof b);
}

void SPlayerTask::SendNoteDeleted(u32 id, i32 finished) const {
    u8 b[6];
    WrLe32(b, id);
    b[4] = static_cast<u8>(finished);
    // An id outside the counter table reports 0 instead of reading past it. DelProcTask raises the
    // counter before it calls this, so the client gets the new count.
    b[5] = id >= 1 && id <= kTasks ? m_done[id - 1] : 0;
    SendSmall(9, b, sizeof b);
}

void SPlayerTask::SendTaskMsg(i32 index) const {
    if (index < 0 || index >= 5) return;
    SPlayer* p = Owner();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (!p || !chat) return;
    const SStringRes* res = SGetStringRes();
    // The fixed table steps in both when there is no string resource and when the resource answers
    // 0.
    const u32 sid = res ? res->TaskStringID(index) : kTaskMsgString[index];
    chat->SysMsgIdTo(p->GetPoolIndex(), sid ? sid : kTaskMsgString[index], static_cast<u32>(index), 10, 0);
}

void SPlayerTask::SendAllNotes() const {
    SPlayer* p = Owner();
    if (!p) return;
    std::vector<u8> m;
    // Each note takes 44 bytes: the id, five params and five times of 4 bytes each.
    m.reserve(4104 + 44 * m_notes.size());
    m.push_back(kFamily);
    m.push_back(0);
    u32 progress = 0;
    // The progress hook runs only for a player with an avatar; without one the client gets a
    // progress of 0.
    if (p->GetNpc()) {
        STaskHook h("FetchMainProgress");
        WithTaskPlayer(h, p).Call();
        progress = static_cast<u32>(h.Int(0));
    }
    const u32 now = NowSec();
    Put16(m, progress);
    Put32(m, now - GetTaskVal(32));
    m.insert(m.end(), m_done, m_done + kTasks);
    u32 n = 0;
    for (const auto& [id, note] : m_notes) {
        // Notes beyond the limit are left out of the message but stay in the book.
        if (++n > kMaxNotes) break;
        Put32(m, id);
        for (i32 v : note.params) Put32(m, static_cast<u32>(v));
        for (u32 c : note.timeConds) Put32(m, PassedTime(c, now));
    }
    p->SendMsgToClient(m.data(), static_cast<u32>(m.size()), 1);
}

// ---- values ----

void SPlayerTask::ChgTaskVal(u32 id, i32 v) {
    if (id < 1 || id > kValues) return;
    if (m_vals[id - 1] == static_cast<u32>(v)) return;
    ChgTaskValWith(id, v, SSTaskValCfgSet(), Owner());
}

// Takes the descriptor and the player from the caller, so that LoadFromBuff looks them up once for
// the whole block. Without a player the value is still stored, but nothing is sent or marked
// dirty. Without a descriptor each changed value is sent.
void SPlayerTask::ChgTaskValWith(u32 id, i32 v, const STaskVal* desc, SPlayer* p) {
    if (id < 1 || id > kValues) return;
    if (m_vals[id - 1] == static_cast<u32>(v)) return;
    m_vals[id - 1] = static_cast<u32>(v);
    NoteValWritten(id);
    if (!p) return;
    if (!desc || desc->IsSyncable(id)) SendValChg(id, p);
    p->GetDBMgr().SetDirtyFlag(SPDB_TASK, 1);
    if (p->GetMonitorMask() & 8) p->TriggerMonitorDataChg(8);
}

void SPlayerTask::ModTaskVal(u32 id, i32 delta) {
    if (id < 1 || id > kValues) return;
    // Unsigned addition wraps instead of overflowing. Unlike ChgTaskValWith, a delta of 0 still
    // sends the value and marks the book dirty; only the monitor is spared.
    m_vals[id - 1] += static_cast<u32>(delta);
    NoteValWritten(id);
    const STaskVal* desc = SSTaskValCfgSet();
    if (!desc || desc->IsSyncable(id)) SendValChg(id, Owner());
    SetDirtyFlag();
    SPlayer* p = Owner();
    if (delta != 0 && p && (p->GetMonitorMask() & 8)) p->TriggerMonitorDataChg(8);
}

void SPlayerTask::ChgTaskValBit(u32 id, i32 bit, i32 on) {
    if (bit < 0 || bit > 31) return;
    const u32 v = GetTaskVal(id);
    // The shift uses 1u so that bit 31 is valid too. A value of 5 with bit 1 switched on becomes
    // 7, and switching off bit 0 then gives 6.
    ChgTaskVal(id, static_cast<i32>(on ? v | (1u << bit) : v & ~(1u << bit)));
}

// Temporary values are not written by SaveToBuff and not sent from here; a change only informs a
// monitor that watches them.
void SPlayerTask::ChgTmpVal(u32 id, i32 v) {
    if (id < 1 || id > kTmpValues || m_tmp[id - 1] == static_cast<u32>(v)) return;
    m_tmp[id - 1] = static_cast<u32>(v);
    SPlayer* p = Owner();
    if (p && (p->GetMonitorMask() & 4)) p->TriggerMonitorDataChg(4);
}

void SPlayerTask::ModTmpVal(u32 id, i32 delta) {
    if (delta == 0 || id < 1 || id > kTmpValues) return;
    ChgTmpVal(id, static_cast<i32>(m_tmp[id - 1] + static_cast<u32>(delta)));
}

void SPlayerTask::ChgTaskTmpValBit(u32 id, i32 bit, i32 on) {
    if (id < 1 || id > kTmpValues || bit < 0 || bit > 31) return;
    const u32 v = m_tmp[id - 1];
    ChgTmpVal(id, static_cast<i32>(on ? v | (1u << bit) : v & ~(1u << bit)));
}

i32 SPlayerTask::GetValByType(i32 type, u32 id) const {
    switch (type) {
        case 0:
            return GetTmpVal(id);
        case 1:
            return static_cast<i32>(GetTaskVal(id));
        default:
            // Kill and death counts of the instance component are not kept yet; other kinds read 0.
            return 0;
    }
}

void SPlayerTask::ChgValByType(i32 type, u32 id, i32 v) {
    if (type == 0) ChgTmpVal(id, v);
    if (type == 1) ChgTaskVal(id, v);
}

// ---- done counters ----

void SPlayerTask::ChgTaskDoneCnt(u32 id, i32 n) {
    if (id < 1 || id > kTasks) return;
    if (static_cast<i32>(m_done[id - 1]) == n) return;
    // The counter is one byte, so n has to be within 0..255 to be kept as given.
    m_done[id - 1] = static_cast<u8>(n);
    SendDoneChg(id);
}

void SPlayerTask::ChgTaskSeriesDoneCnt(u32 series, i32 n) {
    const STaskCfgSet* t = Tasks();
    const std::vector<u32>* ids = t ? t->GetTaskSeriesIds(series) : nullptr;
    if (!ids) return;
    for (u32 id : *ids) ChgTaskDoneCnt(id, n);
}

void SPlayerTask::ModTaskSeriesDoneCnt(u32 series, i32 delta) {
    const STaskCfgSet* t = Tasks();
    const std::vector<u32>* ids = t ? t->GetTaskSeriesIds(series) : nullptr;
    if (!ids) return;
    for (u32 id : *ids) ModTaskDoneCnt(id, delta);
}

// ---- notes ----

SProcTaskQueryer* SPlayerTask::GetProcTaskQuery(u32 id) {
    // The result points into the note itself and must not be used once that note is erased.
    auto it = m_notes.find(id);
    return it == m_notes.end() ? nullptr : &it->second.query;
}

// A branch task that belongs neither to the schedule nor to a circle. Adding and loading raise
// m_limitViewCnt by this answer and removal lowers it, so the count is right only while the answer
// for a task stays the same.
u32 SPlayerTask::IsViewLimitTask(u32 id) const {
    if (SGetTaskCategory(id) != tt_branch) return 0;
    const STaskCfgSet* t = Tasks();
    if (t && t->GetScheduleVal(id) >= 1) return 0;
    const SCircleTaskCfg* c = SGetCircleTaskCfg();
    if (c && c->TaskId2CircleId(id) != 0) return 0;
    return 1;
}

void SPlayerTask::ResetNote(SPlayerTaskNote& n, u32 id) const {
    n = SPlayerTaskNote();
    // The query holds a pointer to its own note, so it must be bound after the assignment and to
    // the note at its final place in the map.
    n.query = SProcTaskQueryer(&n, id, m_owner);
}

void SPlayerTask::SetCurActivity(u32 id) const {
    SPlayer* p = Owner();
    if (!p) return;
    if (SCWPlayerShrData* s = p->GetShrData()) s->ChgWorldShrIData(SPSW_ACTIVITY, static_cast<i32>(id));
    p->ChgSyncAttr(SPAA_ACTIVITYTASK, static_cast<i32>(id));
}

void SPlayerTask::ProfSkill(u32 id, u32 add) const {
    const STaskCfgSet* t = Tasks();
    if (!t || !t->HaveTaskFlag(id, kTaskFlagProfSkill)) return;
    SPlayer* p = Owner();
    SNpc* npc = p ? p->GetNpc() : nullptr;
    const i32 prof = p ? p->GetProf() : -1;
    // The profession indexes kProfTaskSkill, so a value outside 0..3 must stop here.
    if (!npc || prof < 0 || prof > 3) return;
    if (add)
        npc->GetSkillList()->AddSkill(kProfTaskSkill[prof], 2);
    else
        npc->GetSkillList()->RemoveSkill(kProfTaskSkill[prof]);
}

u32 SPlayerTask::AddProcTask(u32 id) {
    // Checked before the id is looked up, so a full book also refuses a task that it already
    // holds.
    if (m_notes.size() >= kMaxNotes) return 0;
    auto [it, added] = m_notes.try_emplace(id);
    // Adding a task that is already running starts its note afresh. The view count below rises
    // only for a new note, otherwise one task would count twice.
    ResetNote(it->second, id);
    if (added && IsViewLimitTask(id)) ++m_limitViewCnt;
    if (SGetTaskCategory(id) == tt_activity) SetCurActivity(id);
    u8 b[4];
    WrLe32(b, id);
    SendSmall(7, b, sizeof b);
    SetDirtyFlag();
    SPlayer* p = Owner();
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->TaskRcvChg(id, p ? p->GetLevel() : 0);
    ProfSkill(id, 1);
    return 1;
}

void SPlayerTask::ChgProcTaskParam(u32 id, i32 index, i32 value) {
    if (index < 0 || index >= 5) return;
    auto it = m_notes.find(id);
    if (it == m_notes.end()) return;
    // There is no test for an equal value: writing the same number again still marks the param as
    // changed and sends it.
    it->second.params[index] = value;
    it->second.paramChanged[index] = 1;
    it->second.anyChanged = 1;
    SetDirtyFlag();
    SendNoteParamChg(id, index, value);
    const STaskCfgSet* t = Tasks();
    // This has to stay last. The reward hook may end the task and erase the note, after which the
    // iterator would dangle.
    if (t && t->NeedSvrAutoComplete(id) && CanRwd(id)) RwdTask(id, 0);
}

void SPlayerTask::ModTaskSeriesParam(u32 series, i32 index, i32 delta) {
    if (series == 0) return;
    // The ids are collected first because ModParam can reward a task and so remove notes from the
    // map during the walk.
    std::vector<u32> ids;
    for (const auto& [id, note] : m_notes)
        if (TaskCell(id, STCC_GROUP) == static_cast<i32>(series)) ids.push_back(id);
    // Looked up again for each id, since an earlier step may already have removed this note.
    for (u32 id : ids)
        if (SProcTaskQueryer* q = GetProcTaskQuery(id)) q->ModParam(index, delta);
}

void SPlayerTask::EraseNote(STaskNotes::iterator it) {
    // A cursor standing on the note moves on before the erase; otherwise Active would continue
    // from an invalid iterator.
    if (m_actCursor == it) ++m_actCursor;
    if (m_timerCursor == it) ++m_timerCursor;
    m_notes.erase(it);
}

void SPlayerTask::DelProcTask(u32 id, i32 finished) {
    auto it = m_notes.find(id);
    if (it == m_notes.end()) return;
    {
        STaskHook h("CanDel");
        WithTaskPlayer(h, Owner()).Num(id);
        // A hook that cannot run keeps the note.
        if (!h.Call()) return;
    }
    // The hook may have removed the note itself, so the iterator from before the call cannot be
    // trusted.
    it = m_notes.find(id);
    if (it == m_notes.end()) return;
    if (IsViewLimitTask(id) && m_limitViewCnt) --m_limitViewCnt;
    // Stops at 255, because one more would wrap the byte back to 0 and the task would look as if
    // it had not been done.
    if (finished && m_done[id - 1] < 255) ++m_done[id - 1];
    EraseNote(it);
    if (SGetTaskCategory(id) == tt_activity) SetCurActivity(0);
    SendNoteDeleted(id, finished);
    ProfSkill(id, 0);
    SetDirtyFlag();
}

// Empties the book without asking the CanDel hook and without raising done counters. Each round
// starts again at the first note, as the previous one is gone.
void SPlayerTask::Reformat() {
    while (!m_notes.empty()) {
        auto it = m_notes.begin();
        const u32 id = it->first;
        if (IsViewLimitTask(id) && m_limitViewCnt) --m_limitViewCnt;
        EraseNote(it);
        if (SGetTaskCategory(id) == tt_activity) SetCurActivity(0);
        SendNoteDeleted(id, 0);
    }
}

// ---- persistence ----

u32 SPlayerTask::Load(u8* ctx, u32 ctxLen) {
    // A return of 1 means only that the request went out; the data itself is taken in by
    // OnLoadRet.
    SPlayer* p = Owner();
    char key[] = "TaskList";
    return p && SDBGetRoleData(p->GetName(), key, ctx, ctxLen, p->GetDBIndex()) ? 1 : 0;
}

// Writes four sections after the head: values of 6 bytes, done counters of 3, notes of 42 and map
// picks of 8. Zero values and counters are left out. Three values, two counters and one note take
// 18 + 6 + 42 = 66 bytes. A section ends when its next record no longer fits, so the result never
// exceeds kBlockSize.
u32 SPlayerTask::SaveToBuff(u8* buf) const {
    u32 budget = kBlockSize - kHeadSize;
    u8* at = buf + kHeadSize;
    u16 counts[4] = {};
    for (u32 i = 0; i < kValues; ++i) {
        if (!m_vals[i]) continue;
        if (budget < 6) break;
        WrLe16(at, static_cast<u16>(i + 1));
        WrLe32(at + 2, m_vals[i]);
        at += 6;
        budget -= 6;
        ++counts[0];
    }
    for (u32 i = 0; i < kTasks; ++i) {
        // Most counters are zero: step over eight of them at a time.
        if ((i & 7) == 0 && i + 8 <= kTasks && !SGetRaw<u64>(m_done + i)) {
            // The loop's own ++i adds the eighth step, so a zero group at 16 leads on to 24.
            i += 7;
            continue;
        }
        if (!m_done[i]) continue;
        if (budget < 3) break;
        WrLe16(at, static_cast<u16>(i + 1));
        at[2] = m_done[i];
        at += 3;
        budget -= 3;
        ++counts[1];
    }
    for (const auto& [id, note] : m_notes) {
        if (budget < 42) break;
        // Note ids are stored in 16 bits, so an id above 65535 would come back as a different one.
        WrLe16(at, static_cast<u16>(id));
        for (int k = 0; k < 5; ++k) WrLe32(at + 2 + 4 * k, static_cast<u32>(note.params[k]));
        for (int k = 0; k < 5; ++k) WrLe32(at + 22 + 4 * k, note.timeConds[k]);
        at += 42;
        budget -= 42;
        ++counts[2];
    }
    for (const auto& [map, pick] : m_picks) {
        if (budget < 8) break;
        WrLe32(at, map);
        WrLe32(at + 4, pick.taskId);
        at += 8;
        budget -= 8;
        ++counts[3];
    }
    // The head is filled in last, because the counts are known only once the sections are written.
    WrLe16(buf, 2);
    for (int k = 0; k < 4; ++k) WrLe16(buf + 2 + 2 * k, counts[k]);
    return kBlockSize - budget;
}

u32 SPlayerTask::Save(u8* ctx, u32 ctxLen) {
    // Before the load has succeeded the book is empty or partial, and saving it would overwrite
    // the stored one.
    if (!m_loaded) return 0;
    SPlayer* p = Owner();
    if (!p) return 0;
    // One buffer per thread, shared by the players saved on it; its content holds only until the
    // next Save.
    static thread_local u8 buf[kBlockSize];
    const u32 n = SaveToBuff(buf);
    char key[] = "TaskList";
    return SDBSetRoleData(p->GetName(), key, SBinary{buf, n}, ctx, ctxLen, p->GetDBIndex()) ? 1 : 0;
}

u32 SPlayerTask::OnLoadRet(IProcResult* r) {
    if (!r || m_loaded) return 0;
    // A failed query leaves m_loaded at 0, which also keeps Save from writing. A successful query
    // without a row goes on with length 0.
    if (r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    const unsigned char* data = nullptr;
    const u32 len = r->GetRowCount() ? r->GetData(0, 0, data) : 0;
    return LoadFromBuff(data, data ? len : 0);
}

// Length 0 is a valid empty book and ends as loaded, so a role without stored data can be saved
// later. A block shorter than its head is refused. Records already taken in stay in memory when a
// later step gives up.
u32 SPlayerTask::LoadFromBuff(const u8* data, u32 len) {
    if (m_loaded) return 0;
    if (len > 0 && len < kHeadSize) return 0;
    if (len > 0) {
        const u32 now = NowSec();
        SPlayer* owner = Owner();
        const STaskVal* desc = SSTaskValCfgSet();
        auto count = [&](int k) {
            // Counts are read as signed 16-bit numbers, and a negative one counts as 0: 0xFFFF
            // reads as -1 and gives no records.
            const i16 c = static_cast<i16>(RdLe16(data + 2 + 2 * k));
            return c > 0 ? static_cast<u32>(c) : 0u;
        };
        const u8* at = data + kHeadSize;
        const u8* end = data + len;
        u32 cut = 0;
        // Each section stops at its last whole record; a shorter blob than its counts promise is logged.
        auto take = [&](u32 n, u32 size) {
            // The division drops an incomplete last record. With 20 bytes left and 6-byte records
            // there is room for 3, so a promised 5 becomes 3 and cut is set.
            const u32 room = static_cast<u32>(end - at) / size;
            if (n > room) {
                cut = 1;
                n = room;
            }
            return n;
        };
        u32 n = take(count(0), 6);
        for (u32 i = 0; i < n; ++i, at += 6) {
            const u32 id = RdLe16(at);
            u32 v = RdLe32(at + 2);
            if (v > now)
                for (u32 c : kClockValIds)
                    if (id == c) v = now;
            // An id outside the value range is dropped in there. Each value that differs from the
            // current one is also sent on its own if it is syncable.
            ChgTaskValWith(id, static_cast<i32>(v), desc, owner);
        }
        n = take(count(1), 3);
        for (u32 i = 0; i < n; ++i, at += 3) {
            const u32 id = RdLe16(at);
            if (id >= 1 && id <= kTasks) m_done[id - 1] = at[2];
        }
        n = take(count(2), 42);
        u32 dropped = 0;
        STaskNoteHook loadHook("LoadTask", owner);
        for (u32 i = 0; i < n; ++i, at += 42) {
            const u32 id = RdLe16(at);
            // An id already in the book does not make it grow, so it is still read when the limit
            // is reached.
            if (m_notes.size() >= kMaxNotes && !m_notes.count(id)) {
                ++dropped;
                continue;
            }
            // Saved notes come in id order, so the end is the place of each new one.
            const size_t before = m_notes.size();
            auto it = m_notes.try_emplace(m_notes.end(), id);
            const bool added = m_notes.size() != before;
            SPlayerTaskNote& note = it->second;
            // A new note is already blank and needs just its query. A repeated id is wiped first,
            // so the last record for it wins and the view count is not raised again.
            if (added)
                note.query = SProcTaskQueryer(&note, id, m_owner);
            else
                ResetNote(note, id);
            for (int k = 0; k < 5; ++k) note.params[k] = static_cast<i32>(RdLe32(at + 2 + 4 * k));
            for (int k = 0; k < 5; ++k) note.timeConds[k] = RdLe32(at + 22 + 4 * k);
            if (added && IsViewLimitTask(id)) ++m_limitViewCnt;
            STaskHook& h = loadHook.Next();
            h.Num(id).Call();
            u32 has = 0;
            // An answer of 0, or none, gives up the whole load. m_loaded stays 0, so Save does not
            // replace the stored block.
            if (h.Int(0, &has) == 0 || !has) return 0;
        }
        n = take(count(3), 8);
        for (u32 i = 0; i < n; ++i, at += 8) {
            const u32 map = RdLe32(at);
            const u32 task = RdLe32(at + 4);
            // The map's random-map-task rule, column map_random_task_rand_id of its template.
            const SMapTemplateQueryer tpl(map);
            // A pick survives only while its map still has a valid rule. The task's index is not
            // stored; it is worked out again from the current rule.
            const i32 rule = tpl.IsValid() ? tpl.GetInt(SMTC_RANDOM_TASK_RAND_ID) : 0;
            if (rule <= 0) continue;
            SRandTaskTplQueryer q(static_cast<u32>(rule));
            if (!q.IsValid()) continue;
            m_picks[map] = SRandTaskInfo{task, q.GetTaskIdx(task)};
        }
        if (cut) TaskLog("TaskList shorter than its counts, read up to its end");
        if (dropped) {
            char line[96];
            std::snprintf(line, sizeof line, "TaskList holds %u notes past the limit of %u, not loaded", dropped,
                          kMaxNotes);
            TaskLog(line);
        }
    }
    m_loaded = 1;
    SendAllNotes();
    SyncAllRuntimeActivitys();
    return 1;
}

// ---- flow ----

void SPlayerTask::ProcTaskRcv(u32 id, i32 a, i32 b, i32 reason) {
    if (id < 1 || id > kTasks) return;
    STaskHook h("ProReqRcv");
    WithTaskPlayer(h, Owner()).Num(id).Num(a).Num(b).Num(reason).Call();
}

void SPlayerTask::RspRcvTask(u32 id, i32 a, i32 b) { ProcTaskRcv(id, a, b, 0); }

void SPlayerTask::RspRcvTTeam(u32 id, i32 a, i32 b) {
    if (id < 1 || id > kTasks) return;
    if (SPlayer* p = Owner()) p->GetTeam().ReqTaskRcv(id, a, b);
}

void SPlayerTask::RspCancelRcv(u32 id) {
    if (id < 1 || id > kTasks) return;
    STaskHook h("ProReqRjct");
    WithTaskPlayer(h, Owner()).Num(id).Call();
}

void SPlayerTask::RspTaskCanRcv(u32 id) {
    if (id < 1 || id > kTasks) return;
    // The answer is not used; the call is made for what the hook itself does.
    CanRcv(id);
}

u32 SPlayerTask::CanRcv(u32 id) {
    STaskHook h("CanRcv");
    WithTaskPlayer(h, Owner()).Num(id).Call();
    u32 has = 0;
    const i32 v = h.Int(0, &has);
    // A hook that returns nothing counts as yes: only an explicit 0 refuses, and 1 or 7 both
    // allow.
    return !has || v != 0 ? 1 : 0;
}

i32 SPlayerTask::AcptRcvTask(u32 id) {
    STaskHook h("AcptRcv");
    WithTaskPlayer(h, Owner()).Num(id).Call();
    return h.Int(0);
}

u32 SPlayerTask::CanRwd(u32 id) {
    STaskHook h("CanRwd");
    WithTaskPlayer(h, Owner()).Num(id).Call();
    u32 has = 0;
    const i32 v = h.Int(0, &has);
    // Read as in CanRcv, so a task whose hook gives no result may be rewarded.
    return !has || v != 0 ? 1 : 0;
}

u32 SPlayerTask::SvrChkRwd(u32 id) { return CanRwd(id) ? RwdTask(id, 0) : 0; }

u32 SPlayerTask::RwdTask(u32 id, u32 choice) {
    STaskHook h("RwdTask");
    WithTaskPlayer(h, Owner()).Num(id).Num(choice).Call();
    if (h.Int(0) != 0) return 1;
    SendTaskMsg(0);
    return 0;
}

void SPlayerTask::CompleteTask(u32 id) {
    const STaskCfgSet* t = Tasks();
    const i32 sched = t ? t->GetScheduleVal(id) : 0;
    // Positive schedule points add up in task value 25: a task worth 10 takes it from 35 to 45.
    if (sched > 0) ModTaskVal(25, sched);
    // The 1 marks the task as finished, which makes DelProcTask raise the done counter.
    DelProcTask(id, 1);
    SPlayer* p = Owner();
    if (p && TaskCell(id, STCC_ACTIVITYTYPE) == activity_league) p->GetLeague().CompleteLgTask(id);
    SetDirtyFlag();
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->TaskCompChg(id, p ? p->GetLevel() : 0);
}

void SPlayerTask::ReqAbandon(u32 id) {
    if (id < 1 || id > kTasks) return;
    AbandonTask(id);
}

void SPlayerTask::AbandonTask(u32 id) {
    SPlayer* p = Owner();
    STaskHook h("Abandon");
    // Nothing here erases the note; that is left to the hook. The common event and the statistic
    // follow only when it answers with something other than 0.
    WithTaskPlayer(h, p).Num(id).Call();
    if (h.Int(0) == 0) {
        SendTaskMsg(0);
        return;
    }
    if (SNpc* npc = p ? p->GetNpc() : nullptr) npc->GetStatusList()->OnCommonEvent(18, static_cast<i32>(id), 0);
    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->TaskTotalChg(id, 2, 1);
}

void SPlayerTask::ReqShare(u32 id, u32 targetPlayerId) {
    if (id < 1 || id > kTasks) return;
    SPlayer* p = Owner();
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* target = set ? set->FindPlayer(targetPlayerId) : nullptr;
    if (!p || !target) {
        SendTaskMsg(1);
        return;
    }
    // Players of different teams, or without an avatar, are dropped silently, while a missing
    // target or another map gets a message.
    if (!p->GetNpc() || !target->GetNpc() || p->GetTeamId() != target->GetTeamId()) return;
    if (!p->GetMap() || p->GetMap() != target->GetMap()) {
        SendTaskMsg(1);
        return;
    }
    STaskHook h("Share");
    WithTaskPlayer(h, p).Obj(target, "SPlayer").Num(id).Call();
    if (h.Int(0) == 0) SendTaskMsg(0);
}

void SPlayerTask::AskRecvDlg(u32 id, u32 dialogueId, const char* key) {
    SPlayer* p = Owner();
    STaskHook h("GetRcvTxtId");
    WithTaskPlayer(h, p).Num(id).Call();
    const u32 first = static_cast<u32>(h.Int(0));
    const u32 second = static_cast<u32>(h.Int(1));
    SPlayerClientCall("RecvTask").Val(id).Val(first).Val(second).SendTo(p);
    // Remembered so that RspRspTaskRcv can match the client's reply to this task and return to the
    // dialogue after a refusal. A key longer than m_dlgKey is cut.
    m_dlgTask = id;
    m_dlgDialogue = dialogueId;
    std::snprintf(m_dlgKey, sizeof m_dlgKey, "%s", key ? key : "");
}

void SPlayerTask::AskRewordDlg(u32 id, u32 dialogueId, const char* key) {
    SPlayer* p = Owner();
    if (!p || !p->GetSvrUIState().IsCurUI(SPSUI_TASKRWD) || id < 1 || id > kTasks) return;
    SPlayerClientCall("RwdTask").Val(id).SendTo(p);
    m_dlgTask = id;
    m_dlgDialogue = dialogueId;
    std::snprintf(m_dlgKey, sizeof m_dlgKey, "%s", key ? key : "");
}

void SPlayerTask::RspRspTaskRcv(u32 id, i32 accept) {
    SPlayer* p = Owner();
    if (!p) return;
    SWPlayerSvrUIState& ui = p->GetSvrUIState();
    // A reply counts only while the receive window is open and names the task it was opened for; a
    // late or foreign one is dropped.
    if (!ui.IsCurUI(SPSUI_TASKRECV) || id < 1 || id > kTasks || id != m_dlgTask) return;
    if (accept) {
        // Closed before the hook runs, so that a different window opened by the hook stays open.
        ui.Close();
        AcptRcvTask(id);
    } else {
        STaskHook h("RjctRcv");
        WithTaskPlayer(h, p).Num(id).Call();
        const u32 dialogue = m_dlgDialogue;
        // Copied because CloseDlg empties m_dlgKey, and the text must stay intact while the
        // windows change.
        const std::string key = m_dlgKey;
        if (h.Int(0) != 0 && dialogue)
            ui.OpenDialogue(dialogue, key.c_str());
        else
            ui.Close();
    }
    if (ui.IsCurUI(SPSUI_TASKRECV)) ui.Close();
}

void SPlayerTask::RspRword(u32 id, u32 choice) {
    SPlayer* p = Owner();
    if (!p) return;
    SWPlayerSvrUIState& ui = p->GetSvrUIState();
    STaskHook h("GetIsAutoRwd");
    h.Num(id).Call();
    if (h.Int(0) != 0) {
        RwdTask(id, choice);
    } else {
        if (id < 1 || id > kTasks || id != m_dlgTask) return;
        // This choice means the player backed out: the dialogue that led here opens again, or the
        // window closes when there was none.
        if (choice == 0xFFFFFFFFu) {
            const u32 dialogue = m_dlgDialogue;
            const std::string key = m_dlgKey;
            if (dialogue)
                ui.OpenDialogue(dialogue, key.c_str());
            else
                ui.Close();
        } else {
            RwdTask(m_dlgTask, choice);
        }
    }
    if (ui.IsCurUI(SPSUI_TASKRWD)) ui.Close();
}

void SPlayerTask::CloseDlg() {
    // Task 0 matches no valid id, so a reply that arrives after the close fails the check against
    // m_dlgTask.
    m_dlgTask = 0;
    m_dlgDialogue = 0;
    m_dlgKey[0] = 0;
    SendSmall(4, nullptr, 0);
}

u32 SPlayerTask::AddRwdItemChoice(u32 itemId) {
    if (!m_dlgTask) return 0;
    // 0 means offered but not yet matched; MarkCondItem turns it into 1. Offering an item again
    // resets its mark.
    m_offered[itemId] = 0;
    return 1;
}

// Marks offered items until their stacks cover count. With count 5 and matching stacks of 3 and 4,
// the rest goes from 5 to 2 to -2, so both are marked and the result is 1. A count below 1 is met
// without marking anything.
u32 SPlayerTask::MarkCondItem(const char* cond, i32 count) {
    if (count < 1) return 1;
    if (m_offered.empty()) return 0;
    // Fields that the text leaves out stay -1, which matches anything. The first four must be
    // equal, while color and required level are minimums.
    i32 want[6] = {-1, -1, -1, -1, -1, -1};
    std::sscanf(cond ? cond : "", "%d,%d,%d,%d,%d,%d", &want[0], &want[1], &want[2], &want[3], &want[4], &want[5]);
    SPlayer* p = Owner();
    if (!p) return 0;
    SPlayerItemList& list = p->GetItemList();
    for (auto& [itemId, mark] : m_offered) {
        if (count <= 0) break;
        SItem* it = list.SearchID(itemId);
        if (!it || it->GetLockCount() >= 1) continue;
        const i32 have[4] = {it->GetGenre(), it->GetDetailType(), it->GetParticular(), it->GetLevel()};
        u32 match = 1;
        for (int k = 0; k < 4; ++k)
            if (want[k] != -1 && want[k] != have[k]) match = 0;
        if (want[4] != -1 && it->GetColor() < want[4]) match = 0;
        if (want[5] != -1 && it->GetLevelRequirement() < want[5]) match = 0;
        if (!match) continue;
        mark = 1;
        count -= it->GetItemCount();
    }
    return count <= 0 ? 1 : 0;
}

void SPlayerTask::RmvMarkedCondItem() {
    SPlayer* p = Owner();
    if (!p) return;
    SPlayerItemList& list = p->GetItemList();
    for (const auto& [itemId, mark] : m_offered) {
        if (mark != 1) continue;
        SItem* it = list.SearchID(itemId);
        // An item offered earlier may have left the list since, so it is looked up by id and
        // skipped when gone.
        if (!it) continue;
        list.RemoveCount(itemId, it->GetItemCount(), 10, 50);
    }
}

void SPlayerTask::EventToTasks(const char* hook, void* obj, const char* type) const {
    // Works on a copy of the ids, because a hook may add or remove notes, which could break a walk
    // over the map itself.
    std::vector<u32> ids;
    for (const auto& [id, note] : m_notes) ids.push_back(id);
    for (u32 id : ids) {
        STaskHook h(hook);
        WithTaskPlayer(h, Owner()).Num(id).Obj(obj, type).Call();
    }
}

void SPlayerTask::OnPlayerEnter(SMap* map) { EventToTasks("PlayerEnter", map, "SMap"); }
void SPlayerTask::OnPlayerLeave(SMap* map) { EventToTasks("PlayerLeave", map, "SMap"); }
void SPlayerTask::OnPlayerEquip(SItem* item) { EventToTasks("PlayerEquip", item, "SItem"); }
void SPlayerTask::OnPlayerRepaire(SItem* item) { EventToTasks("PlayerRepair", item, "SItem"); }

void SPlayerTask::OnGameInstanceEnd(i32 a, i32 b, i32 c, i32 d) {
    SPlayer* p = Owner();
    SMap* map = p ? p->GetMap() : nullptr;
    if (!map) return;
    // Copied for the same reason as in EventToTasks.
    std::vector<u32> ids;
    for (const auto& [id, note] : m_notes) ids.push_back(id);
    for (u32 id : ids) {
        STaskHook h("OnInsEnd");
        WithTaskPlayer(h, p).Num(id).Obj(map, "SMap").Num(a).Num(b).Num(c).Num(d).Call();
    }
}

void SPlayerTask::Active() {
    // The step visits thousands of books: the note it starts at is asked for while the box is checked.
    if (m_actCursor != m_notes.end()) PrefetchNote(*m_actCursor);
    // The kept box stands for the owner: it was made from the live player and goes with Unit.
    const i32 box = OwnerBoxRef();
    SPlayer* p = nullptr;
    // Without a box the hooks get the live player instead, and without a player there is nothing
    // to do.
    if (box == LUA_NOREF && !(p = Owner())) return;
    if (m_actCursor == m_notes.end()) m_actCursor = m_notes.begin();
    STaskNoteHook chk("ChkItemCond", box, p);
    // At most three notes per call, continuing where the last call stopped. Ten notes take four
    // calls of 3, 3, 3 and 1, and the next call starts again at the first.
    for (int visited = 0; visited < 3 && m_actCursor != m_notes.end(); ++visited) {
        const u32 id = m_actCursor->first;
        SPlayerTaskNote& n = m_actCursor->second;
        // Moved on before any hook runs, so a hook that removes the current note does not harm the
        // walk. From the first hook call on, only the copied id may be used and not n.
        ++m_actCursor;
        if (m_actCursor != m_notes.end() && visited < 2) PrefetchNote(*m_actCursor);
        if (n.anyChanged) {
            i32 count = 0;
            for (int k = 0; k < 5; ++k)
                if (n.paramChanged[k]) ++count;
            // Cleared before the hook is called, so that a param changed by the hook is seen in
            // the next round and not lost.
            std::memset(n.paramChanged, 0, sizeof n.paramChanged);
            n.anyChanged = 0;
            if (count > 0) {
                STaskHook h("OnParamChg");
                (box != LUA_NOREF ? h.Ref(box) : WithTaskPlayer(h, p)).Num(id);
                if (h.Ready()) {
                    lua_State* L = h.L();
                    lua_createtable(L, 0, count);
                    for (i32 k = 0; k < count; ++k) {
                        lua_pushinteger(L, k);
                        lua_pushinteger(L, 1);
                        lua_rawset(L, -3);
                    }
                    h.Call();
                }
            }
        }
        chk.Next().Num(id).Call();
    }
    ChkTimers();
    // Until the load is done the values are still the zeros from Init, and resets must not work on
    // those.
    if (!m_loaded) return;
    ChkResets();
}
