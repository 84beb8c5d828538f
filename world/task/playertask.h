// Stand-in for the player's task list of the tasks subsystem: task values kept in memory for the ids below 64.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include "platform/base.h"

// The player's tasks and task values. Until the task list loads and saves them, values of ids 0..63 live here; others read 0.
class SPlayerTask {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }
    u32 GetTaskVal(u32 id) const { return id < 64 ? m_vals[id] : 0; }
    void ChgTaskVal(u32 id, int value) { if (id < 64) m_vals[id] = static_cast<u32>(value); }
    // The bit (0..31) of a task value; 0 for a bit outside.
    u32 GetTaskValBit(u32 id, int bit) const { return bit >= 0 && bit < 32 ? (GetTaskVal(id) >> bit) & 1u : 0; }
    void ChgTaskValBit(u32 id, int bit, int on) {
        if (id >= 64 || bit < 0 || bit >= 32) return;
        m_vals[id] = on ? (m_vals[id] | (1u << bit)) : (m_vals[id] & ~(1u << bit));
    }

    // Temporary values of ids 0..63 (not saved); others read 0.
    i32 GetTmpVal(u32 id) const { return id < 64 ? m_tmp[id] : 0; }
    void ChgTmpVal(u32 id, int value) { if (id < 64) m_tmp[id] = value; }
    // Refreshes the random task choice; no random tasks yet.
    void DoRefreshRandTask() {}
    // The task acceptance and reward dialogues, their close, and the random task window.
    void AskRecvDlg(u32, u32, const char*) {}
    void AskRewordDlg(u32, u32, const char*) {}
    void CloseDlg() {}
    void SyncRandTask(u32) {}

private:
    i32 m_owner = -1;
    u32 m_vals[64] = {};
    i32 m_tmp[64] = {};
};
