// The player's data-block manager: the role's 19 data blocks, loaded when the player comes into a world
// (the base row first, whose ten blob columns feed ten components, then five blocks in parallel), saved when
// dirty at three rates and all of them at logout, and the router of every database result addressed to the
// player. A plain member of the player object, used on the owning world's runner; calls go to the role's own
// database (center slot 9 of the shared block) and come back to the same runner.
#pragma once
#include <vector>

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
    SPDBOP_IBUPDATE = 5,
    SPDBOP_CASHEXCHANGE = 6,
    SPDBOP_IBPAY = 7,
    SPDBOP_IBSHOP = 8,
    SPDBOP_ONLINESTATE = 10,
    SPDBOP_VIPSCORE = 11,
    SPDBOP_OWED = 12,
    SPDBOP_MAILGUARD = 13,
    SPDBOP_MAX = 13,
};

// The reserve list (block 18): 18 bytes.
constexpr u32 kReserveListSize = 18;
// The shortcut bar's stored size (block 12).
constexpr u32 kShortcutSize = 506;

class SWPlayerDBMgr {
public:
    // Binds the manager to the player of that pool index; every mask, count and saved value cleared, the
    // last full save now.
    void Init(int poolIndex);
    void Unit();
    void AttachWorld() {}
    void DettachWorld() {}

    // 1 when the base row was requested: only while nothing is loaded; counts one outstanding load on the
    // player, which falls when every block is present (then the player's OnDBLoadReady runs).
    u32 LoadAll();
    u32 LoadBasic();
    // 1 when every block 1..18 was taken care of (present, or its load queued); stops at the first failure.
    u32 LoadOther();
    u32 LoadSubTask(SPlayerDBMasks block);
    // 1 when the block needs no call or its call was queued (the dirty bit is then cleared); 0 when the call
    // could not be made (the bit stays).
    u32 SaveSubTask(SPlayerDBMasks block);
    // The rate saves: 0 unless fully loaded; the rate's dirty blocks in order, stopping at the first failure
    // (one more failed save, 0).
    u32 SaveHirate();
    u32 SaveNormalrate();
    u32 SaveLowrate();
    // 0 unless fully loaded. Every dirty block (every block when final) in order 0..18. A final save tries
    // every block even past a failure, keeps the failed ones dirty and then returns 0 (one more failed save)
    // without calling Offline, so that a retry covers them; when all were queued it calls Offline last. The
    // periodic save (final 0) stops at the first failure. The last full save becomes now on success.
    u32 SaveAll(u32 final);
    // The Online, Offline and battle-result calls of the role; 1 when queued.
    u32 Online();
    u32 Offline();
    u32 QueryBattle();
    // Unless this is the first login, moves the avatar's life, mana and ministun to the stored values.
    void OnEnterGame();
    // One result addressed to the player. Contexts shorter than 6 bytes, ops above 11 and block numbers above
    // 18 are dropped with one log line.
    void ProcessDBRet(IProcResult* result);

    void SetDirtyFlag(SPlayerDBMasks block, u32 set);
    u32 IsDirty(SPlayerDBMasks block) const;
    u32 GetDirtyMask() const { return m_dirty; }
    u32 GetLoadedMask() const { return m_loaded; }
    u32 IsDataLoadReady() const { return m_loaded == m_DBDoneFlag ? 1 : 0; }
    u32 IsDataLoadReady(SPlayerDBMasks block) const { return block < SPDB_COUNT ? (m_loaded >> block) & 1u : 0; }
    // Forgets the loaded blocks once the final save is queued, so that nothing is written after it.
    void ClearLoaded() { m_loaded = 0; }
    u32 GetFailedSaves() const { return m_failedSaves; }
    u32 GetLastFullSave() const { return m_lastFullSave; }
    void SetLastFullSave(u32 t) { m_lastFullSave = t; }

    // ---- the base row and blocks 16..18 ----
    // Builds the player and its avatar from the base row; 1 when both were built.
    u32 OnLoadBaseDataRet(IProcResult* result);
    u32 LoadBaseData(u8* ctx, u32 len);
    u32 SaveBaseData(u8* ctx, u32 len);
    u32 SaveCommonData(u8* ctx, u32 len);
    u32 SaveBaseAttrData(u8* ctx, u32 len);
    u32 SaveExtraAttrData(u8* ctx, u32 len);
    void PackReserveData(u8* out) const;
    // A reserve list read into the player (shorter lists leave the missing fields 0).
    void UnpackReserveData(const u8* data, u32 len);


private:
    using LoadOp = u32 (SWPlayerDBMgr::*)(u8* ctx, u32 len);
    using SaveOp = u32 (SWPlayerDBMgr::*)(u8* ctx, u32 len);
    using RetOp = u32 (SWPlayerDBMgr::*)(IProcResult* result);
    static const LoadOp s_load[SPDB_COUNT];
    static const SaveOp s_save[SPDB_COUNT];
    static const RetOp s_ret[SPDB_COUNT];

    u32 Call(u8 op);
    void MakeCtx(u8* ctx, u8 op, u8 block) const;
    void OnLoadOnlineStatusRet(IProcResult* result);
    u32 SaveRate(const u8* blocks, u32 count);
    void LogLine(const char* text, int event) const;

    // Blocks loaded by their own calls (3, 4, 11, 13, 15) and their answers.
    // A player part whose list loads itself through the context, and its answer.
    template <auto Part>
    u32 LoadPart(u8* ctx, u32 len);
    template <auto Part>
    u32 PartRet(IProcResult* r);
    u32 OnItemsRet(IProcResult* r);
    u32 OnBaseRet(IProcResult* r) { return OnLoadBaseDataRet(r); }
    // Keeps row 0, column 0 of a blob answer as the block's bytes; 0 for a failed answer.

    // Saves of kept blocks under their keys.
    u32 SaveSkills(u8* ctx, u32 len);
    u32 SaveStatuses(u8* ctx, u32 len);
    // A player part whose list saves itself into the context.
    template <auto Part>
    u32 SavePart(u8* ctx, u32 len);
    u32 SaveShortcut(u8* ctx, u32 len);
    u32 SavePrayData(u8* ctx, u32 len);

    i32 m_owner = -1;
    u32 m_loaded = 0;
    u32 m_failedSaves = 0;
    u32 m_dirty = 0;
    u32 m_lastFullSave = 0;
    u32 m_savedLife = 0;
    u32 m_savedMana = 0;
    u32 m_savedMinistun = 0;
    u32 m_reserveHair = 0;
};
