// Stand-in for the player's data-block manager: the 19 block numbers and the manager's operations with their
// real names. Until the blocks themselves are loaded and saved, loading counts every block as present at
// once and a save writes no block; the final save is real: SaveAll(1) queues the procedure "Offline" with the
// context [1][3][player id], and its result (whatever it says) makes the player removable. A plain member of
// the player object, used on the owning world's runner.
#pragma once
#include <cstddef>

#include "platform/base.h"

class IProcResult;

enum SPlayerDBMasks : u32 {
    SPDB_BASE = 0,
    SPDB_SKILL = 1,
    SPDB_RIDE = 2,
    SPDB_ITEM = 3,
    SPDB_TASK = 4,
    SPDB_STATUS = 5,
    SPDB_ACHIEVEMENT = 6,
    SPDB_TITLE = 7,
    SPDB_CREATURE = 8,
    SPDB_TALENT = 9,
    SPDB_INSTLIMIT = 10,
    SPDB_CONSTELLATION = 11,
    SPDB_SHORTCUT = 12,
    SPDB_HOUSE = 13,
    SPDB_PRAYDATA = 14,
    SPDB_TREASUREBOWL = 15,
    SPDB_TOPDATA = 16,
    SPDB_ATTRDATA = 17,
    SPDB_RESERVE = 18,
    SPDB_COUNT = 19,
};

// Every block present.
constexpr u32 m_DBDoneFlag = 0x7FFFF;

// The operation byte (context byte 1) of the player's database calls.
enum SPlayerDBOp : u8 {
    SPDBOP_ONLINE = 0,
    SPDBOP_LOAD = 1,
    SPDBOP_SAVE = 2,
    SPDBOP_FINAL = 3,
    SPDBOP_BATTLE = 4,
    SPDBOP_ONLINESTATE = 10,
    SPDBOP_MAX = 11,
};

class SWPlayerDBMgr {
public:
    // Binds the manager to the player of that pool index; every mask and count cleared.
    void Init(int poolIndex);
    void Unit();
    void AttachWorld() {}
    void DettachWorld() {}

    // 1 when the loading started: only while nothing is loaded. Counts one outstanding load on the player
    // while it runs; here every block is taken as present at once and the player's OnDBLoadReady follows.
    u32 LoadAll();
    // The rate saves: 0 unless fully loaded; otherwise the rate's dirty blocks are handed over (no block is
    // written yet) and their dirty bits cleared; 1.
    u32 SaveHirate();
    u32 SaveNormalrate();
    u32 SaveLowrate();
    // 0 unless fully loaded. With final: the player's statistics, then the "Offline" call; 0 (one more
    // failed save) when it cannot be queued. The last full save becomes now; 1.
    u32 SaveAll(u32 final);
    // The "Online" and "Offline" calls of the role on its database; 1 when queued.
    u32 Online();
    u32 Offline();
    void OnEnterGame() {}
    // One result addressed to the player: context of 6 bytes or more, op up to 11. The "Offline" answer
    // makes the player removable; the others are taken in by the blocks' own work.
    void ProcessDBRet(IProcResult* result);

    void SetDirtyFlag(SPlayerDBMasks block, u32 set);
    u32 IsDirty(SPlayerDBMasks block) const;
    u32 IsDataLoadReady() const { return m_loaded == m_DBDoneFlag ? 1 : 0; }
    u32 IsDataLoadReady(SPlayerDBMasks block) const { return block < SPDB_COUNT ? (m_loaded >> block) & 1u : 0; }
    // Forgets the loaded blocks once the final save is queued, so that nothing is written after it.
    void ClearLoaded() { m_loaded = 0; }
    u32 GetFailedSaves() const { return m_failedSaves; }

private:
    u32 Call(u8 op);
    template <size_t N>
    u32 SaveRate(const SPlayerDBMasks (&blocks)[N]);

    i32 m_owner = -1;
    u32 m_loaded = 0;
    u32 m_failedSaves = 0;
    u32 m_dirty = 0;
    u32 m_lastFullSave = 0;
};
