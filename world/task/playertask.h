// The task book of one world player: task values and temporaries, done counters, the notes of the running
// tasks, the task dialogs and the items offered in them. Saved as data block 4 "TaskList" and shown to the
// client through message family 0x7D; what a task means is decided by the task scripts (`TaskEnv`), called
// here at fixed points of a task's life. A plain member of the player object, bound with Init(owner pool
// index) and released with Unit(); it runs on the owning world's runner.
#pragma once
#include <map>
#include <string>

#include "platform/base.h"
#include "world/item/itemtemplate.h"

class IProcResult;
class SPlayer;
class SMap;
class SNpc;
class SItem;
class STaskVal;
struct SPlayerTaskNote;

// Item usability is keyed by template, ordered field by field.
struct SItemTemplateLess {
    bool operator()(const SItemTemplateId& a, const SItemTemplateId& b) const {
        if (a.genre != b.genre) return a.genre < b.genre;
        if (a.detailType != b.detailType) return a.detailType < b.detailType;
        if (a.particular != b.particular) return a.particular < b.particular;
        return a.level < b.level;
    }
};

// Time-condition marks; any other value is a start time (Unix seconds).
constexpr u32 kTaskTimeNotStarted = 0xFFFFFFFDu;
constexpr u32 kTaskTimeFinished = 0xFFFFFFFEu;
constexpr u32 kTaskTimeFailed = 0xFFFFFFFFu;

// The scripts' handle of one running task; valid while its note exists.
class SProcTaskQueryer {
public:
    SProcTaskQueryer() = default;
    SProcTaskQueryer(SPlayerTaskNote* note, u32 id, i32 owner) : m_note(note), m_id(id), m_owner(owner) {}

    u32 GetTaskId() const { return m_id; }
    // Parameter i (0..4); 0 for another i.
    i32 GetParam(i32 i) const;
    void ChgParam(i32 i, i32 v);
    void ModParam(i32 i, i32 delta);
    void SetCondFailed(i32 i) { ChgParam(i, -1); }
    // Timed conditions 0..4 (another index changes nothing and reads 0). The four setters tell the client.
    void StartTimer(i32 i);
    void StopTimer(i32 i) { SetTimeCond(i, kTaskTimeNotStarted); }
    void SetTimeCondFinish(i32 i) { SetTimeCond(i, kTaskTimeFinished); }
    void SetTimeCondFailed(i32 i) { SetTimeCond(i, kTaskTimeFailed); }
    // Seconds; 0 for none.
    void SetTimerLimit(i32 i, u32 seconds);
    u32 IsTimerStart(i32 i) const;
    u32 IsTimeCondFinish(i32 i) const;
    // Turns a running condition whose limit has passed into failed first.
    u32 IsTimeCondFailed(i32 i);
    // The circle of this task, its holder's cycle count (0 when the circle or its running holder is missing),
    // and the holder's done counter.
    i32 GetCircles() const;
    i32 GetCirclesDoneCnt() const;
    // Client hints: sent only when they change.
    void SetAutoFindInfo(u32 target, i32 param);
    void SetItemUsable(i32 genre, i32 detail, i32 particular, i32 level, u32 usable);

    const SPlayerTaskNote& Note() const { return *m_note; }

private:
    void SetTimeCond(i32 i, u32 v);

    SPlayerTaskNote* m_note = nullptr;
    u32 m_id = 0;
    i32 m_owner = -1;
};

struct SPlayerTaskNote {
    i32 params[5] = {};
    u32 autoFindTarget = 0;
    i32 autoFindParam = 0;
    u32 timeConds[5] = {kTaskTimeNotStarted, kTaskTimeNotStarted, kTaskTimeNotStarted, kTaskTimeNotStarted,
                        kTaskTimeNotStarted};
    u32 timerLimits[5] = {};
    u8 timerRunning = 0;
    u8 paramChanged[5] = {};
    u8 anyChanged = 0;
    std::map<SItemTemplateId, u32, SItemTemplateLess> itemUsable;
    // The scripts' handle of this note, kept in its node: a note costs one node and one lookup.
    SProcTaskQueryer query;
};

inline i32 SProcTaskQueryer::GetParam(i32 i) const { return i >= 0 && i < 5 ? m_note->params[i] : 0; }
inline u32 SProcTaskQueryer::IsTimerStart(i32 i) const {
    return i >= 0 && i < 5 && m_note->timeConds[i] < kTaskTimeNotStarted;
}
inline u32 SProcTaskQueryer::IsTimeCondFinish(i32 i) const {
    return i >= 0 && i < 5 && m_note->timeConds[i] == kTaskTimeFinished;
}

using STaskNotes = std::map<u32, SPlayerTaskNote>;

struct SRandTaskInfo {
    u32 taskId = 0;
    i32 index = -1;
};

class SPlayerTask {
public:
    static constexpr u32 kMaxNotes = 72;
    static constexpr u32 kValues = 512;
    static constexpr u32 kTmpValues = 256;
    static constexpr u32 kTasks = 4096;
    static constexpr u32 kLimitMax = 36;
    static constexpr u32 kBlockSize = 10240;
    static constexpr u32 kHeadSize = 10;

    void Init(int ownerPoolIndex);
    void Unit();

    // ---- values ----
    u32 GetTaskVal(u32 id) const { return id >= 1 && id <= kValues ? m_vals[id - 1] : 0; }
    u32 GetTaskValBit(u32 id, i32 bit) const {
        return bit >= 0 && bit < 32 ? (GetTaskVal(id) >> bit) & 1u : 0;
    }
    void ChgTaskVal(u32 id, i32 v);
    void ModTaskVal(u32 id, i32 delta);
    void ChgTaskValBit(u32 id, i32 bit, i32 on);
    i32 GetTmpVal(u32 id) const { return id >= 1 && id <= kTmpValues ? static_cast<i32>(m_tmp[id - 1]) : 0; }
    void ChgTmpVal(u32 id, i32 v);
    void ModTmpVal(u32 id, i32 delta);
    u32 GetTaskTmpValBit(u32 id, i32 bit) const { return (static_cast<u32>(GetTmpVal(id)) >> (bit & 31)) & 1u; }
    void ChgTaskTmpValBit(u32 id, i32 bit, i32 on);
    i32 GetValByType(i32 type, u32 id) const;
    void ChgValByType(i32 type, u32 id, i32 v);

    // ---- done counters ----
    i32 GetTaskDoneCnt(u32 id) const { return id >= 1 && id <= kTasks ? m_done[id - 1] : 0; }
    void ChgTaskDoneCnt(u32 id, i32 n);
    void ClearTaskDoneCnt(u32 id) { ChgTaskDoneCnt(id, 0); }
    void ModTaskDoneCnt(u32 id, i32 delta) { ChgTaskDoneCnt(id, GetTaskDoneCnt(id) + delta); }
    void ChgTaskSeriesDoneCnt(u32 series, i32 n);
    void ModTaskSeriesDoneCnt(u32 series, i32 delta);

    // ---- notes ----
    u32 IsTaskProc(u32 id) const { return m_notes.count(id) ? 1 : 0; }
    u32 CanGainTask() const { return m_notes.size() < kMaxNotes ? 1 : 0; }
    SProcTaskQueryer* GetProcTaskQuery(u32 id);
    u32 GetNoteCount() const { return static_cast<u32>(m_notes.size()); }
    u32 GetLimitViewCnt() const { return m_limitViewCnt; }
    // The random-map-task pick kept for a map template (null when none); carried from load to save unchanged.
    const SRandTaskInfo* GetRandTaskPick(u32 mapTemplateId) const {
        auto it = m_picks.find(mapTemplateId);
        return it == m_picks.end() ? nullptr : &it->second;
    }
    u32 GetLimitMaxCnt() const { return kLimitMax; }
    u32 IsViewLimitTask(u32 id) const;
    u32 IsCntAve(u32 id) const { return !IsViewLimitTask(id) || m_limitViewCnt < kLimitMax ? 1 : 0; }

    // ---- persistence (the player's data manager) ----
    u32 Load(u8* ctx, u32 ctxLen);
    u32 OnLoadRet(IProcResult* result);
    u32 Save(u8* ctx, u32 ctxLen);
    u32 IsLoaded() const { return m_loaded; }
    void SetDirtyFlag();
    // The block as saved; its length (at most kBlockSize).
    u32 SaveToBuff(u8* buf) const;
    // Reads a stored block (an empty one is a new role); 1 when loaded.
    u32 LoadFromBuff(const u8* data, u32 len);

    // ---- flow ----
    void RspRcvTask(u32 id, i32 a, i32 b);
    void RspRcvTTeam(u32 id, i32 a, i32 b);
    void ProcTaskRcv(u32 id, i32 a, i32 b, i32 reason);
    void RspCancelRcv(u32 id);
    void RspTaskCanRcv(u32 id);
    u32 CanRcv(u32 id);
    i32 AcptRcvTask(u32 id);
    u32 GainTask(u32 id) { return AddProcTask(id); }
    u32 AddProcTask(u32 id);
    void ChgProcTaskParam(u32 id, i32 index, i32 value);
    void ModTaskSeriesParam(u32 series, i32 index, i32 delta);
    u32 AddRwdItemChoice(u32 itemId);
    void ClearRwdItemChoice() { m_offered.clear(); }
    u32 MarkCondItem(const char* cond, i32 count);
    void RmvMarkedCondItem();
    void RspRword(u32 id, u32 choice);
    u32 RwdTask(u32 id, u32 choice);
    u32 CanRwd(u32 id);
    u32 SvrChkRwd(u32 id);
    void CompleteTask(u32 id);
    void DelProcTask(u32 id, i32 finished);
    void Reformat();
    void ReqAbandon(u32 id);
    void AbandonTask(u32 id);
    void ReqShare(u32 id, u32 targetPlayerId);
    void AskRecvDlg(u32 id, u32 dialogueId, const char* key);
    void AskRewordDlg(u32 id, u32 dialogueId, const char* key);
    void RspRspTaskRcv(u32 id, i32 accept);
    void CloseDlg();
    void OnPlayerEnter(SMap* map);
    void OnPlayerLeave(SMap* map);
    void OnPlayerEquip(SItem* item);
    void OnPlayerRepaire(SItem* item);
    void OnGameInstanceEnd(i32 a, i32 b, i32 c, i32 d);
    void Active();
    // Twin tasks: a failed side fails its own parameter 0, then tells the partner, on this world directly, else
    // through the centre.
    void NotiTwinAbandon(u32 partnerId, u32 id, i32 reason);
    // The partner's failure: parameter 0 of the running task fails, and reasons 0..2 are shown to the player.
    void OnTwinAbandon(u32 partnerId, u32 id, i32 reason);

    // The dialog state.
    u32 GetDlgTaskId() const { return m_dlgTask; }
    u32 GetDlgDialogueId() const { return m_dlgDialogue; }
    const char* GetDlgKey() const { return m_dlgKey; }
    // Offered items: item id -> mark (1 marked for removal).
    const std::map<u32, u32>& GetOfferedItems() const { return m_offered; }

    // ---- random-task boards (a board id is its 1-based row of the board table; others do nothing) ----
    // The board UI opened: a refresh when its interval passed, then the board to the client.
    void SyncRandTask(u32 board);
    // New selection from a random start entry of the player's level group; the refresh time is now in any case.
    void RefreshRandTask(u32 board);
    // "OpenRdTsk" with the selection recomputed from the stored start entry.
    void SendRandSelTask(u32 board);
    // The player's refresh of the open board: free while task value 35 lasts, else paid.
    void RefreshRandTask();
    // The refresh itself (free, or once paid): the open board's, sent again.
    void DoRefreshRandTask();
    // Takes one of the open board's four selected tasks.
    void ReqRcvRandSelTask(u32 id);
    const u32* GetRandSel() const { return m_randSel; }

    // ---- circle tasks (a circle id is its 1-based row of the circle table) ----
    void GainCircle(u32 circle);
    void CompCircle(u32 circle);
    void DropCircle(u32 circle);
    void ForceDropCircles(u32 circle);
    // 1 when the circle's holder runs without a running task of that circle.
    u32 HasInvalidCircle(u32 circle) const;

    // ---- activity rewards: nothing for a task without a row or a player without an avatar ----
    void ActRewardRelyRank(u32 id, i32 rank, u32 t0, u32 t1, u32 t2, u32 t3);
    void ActRewardRelyWin(u32 id, i32 win, u32 t0, u32 t1, u32 t2, u32 t3, i32 percent);
    void ActivityAward(u32 id, i32 exp, i32 bind, i32 money, i32 score, u32 t0, u32 t1, u32 t2, u32 t3);

    // ---- resets, schedule, activities ----
    // Seconds from now to the next daily reset point.
    i32 CalcResiduePerdayTime() const;
    u32 GetCurScheduleVal() const;
    void ModScheduleTaskBase(i32 v);
    u32 IsScheduleRwded(i32 i) const;
    void ReqRwdSchedule(i32 i);
    // Task value 25 := 0; every schedule task is abandoned, its counter cleared and offered again.
    void RefreshSchedule();
    void SyncRuntimeActivity(u32 id, u32 state) const;
    void SyncAllRuntimeActivitys() const;
    void SyncActivity(i32 a, i32 b, i32 c) const;
    void UpdateActivity(i32 a, i32 b) const;
    void SyncActivityEnter(i32 a) const;
    i32 GetExtraPickTaskLimit() const;
    void ModPickTaskLimit(i32 delta);
    // The run-time damage and rank of the player's global boss participant (center slot 4); 0 and -1 for an
    // index outside the list, 0 without a player.
    i32 GetGBossDmg() const;
    i32 GetGBossRank() const;
    u32 IsSeriesAbandAll(u32 series) const;

    // Messages of the family sent to the owner.
    void SendNoteParamChg(u32 id, i32 index, i32 value) const;
    void SendTaskMsg(i32 index) const;
    SPlayer* Owner() const;
    i32 OwnerIndex() const { return m_owner; }

private:
    friend class SProcTaskQueryer;

    // A fresh note for task id, its handle kept at the same place.
    void ResetNote(SPlayerTaskNote& n, u32 id) const;
    void SendAllNotes() const;
    void SendSmall(u8 sub, const u8* body, u32 len) const;
    void SendSmall(u8 sub, const u8* body, u32 len, SPlayer* p) const;
    void SendValChg(u32 id, SPlayer* p) const;
    // ChgTaskVal with the value table and the owner already at hand (a load applies hundreds of values).
    void ChgTaskValWith(u32 id, i32 v, const STaskVal* desc, SPlayer* p);
    void SendDoneChg(u32 id) const;
    void SendNoteDeleted(u32 id, i32 finished) const;
    void EraseNote(STaskNotes::iterator it);
    void SetCurActivity(u32 id) const;
    void ProfSkill(u32 id, u32 add) const;
    void EventToTasks(const char* hook, void* obj, const char* type) const;
    void SendTimeCond(u32 id, i32 index, u32 cond) const;
    void ChkTimers();
    // The daily and weekly resets of a step, with the settings they read taken once.
    void ChkResets();
    void ChkDayReset(u32 now, i32 hour);
    void ChkWeekReset(u32 now, i32 wday, i32 hour);
    u32 NextCircleTask(u32 circle, SProcTaskQueryer* holder);
    // The owner's kept box as a registry reference of the calling core's state, made when missing; LUA_NOREF
    // without an owner or a state.
    i32 OwnerBoxRef();
    // 1 when the kept reference still holds this book's owner's box in state L.
    u32 OwnBox(void* L) const;
    void DropOwnerBox();
    static constexpr u32 kDayValId = 7, kWeekValId = 10;
    void NoteValWritten(u32 id) {
        if (id == kDayValId) m_clockWritten |= 1;
        else if (id == kWeekValId) m_clockWritten |= 2;
    }
    i32 ActReduction(u32 id) const;

    // What every periodic step reads comes first, together: the step visits thousands of books.
    i32 m_owner = -1;
    u32 m_loaded = 0;
    // The reset points of the last task values 7 and 10 checked, and the settings they were taken with: the
    // calendar is converted again only when one of them changes.
    u32 m_dayOf = 0, m_dayPoint = 0, m_weekOf = 0, m_weekPoint = 0;
    i32 m_dayHour = INT32_MIN, m_weekDay = INT32_MIN, m_weekHour = INT32_MIN;
    // Bit 0: value 7 written since the day check took it, bit 1: value 10 since the week check. The values lie
    // far from the head, so a step reads them only after a write.
    u8 m_clockWritten = 3;
    // The owner's script box, kept in the registry of the state it was made in (m_boxState) from the first
    // step until Unit: a step then touches neither the player nor the state's box cache.
    i32 m_boxRef = -2;  // LUA_NOREF
    void* m_boxState = nullptr;
    // The state's load serial when the box was last found in it: serials are never reused, so while it lasts
    // the reference needs no look.
    u64 m_boxSerial = 0;
    STaskNotes::iterator m_actCursor;
    STaskNotes::iterator m_timerCursor;
    STaskNotes m_notes;
    u32 m_dlgTask = 0;
    u32 m_dlgDialogue = 0;
    char m_dlgKey[32] = {};
    u32 m_limitViewCnt = 0;
    u8 m_done[kTasks] = {};
    u32 m_vals[kValues] = {};
    u32 m_randSel[4] = {};
    u32 m_randBoard = 0;
    std::map<u32, u32> m_offered;
    u32 m_tmp[kTmpValues] = {};
    std::map<u32, SRandTaskInfo> m_picks;
};
