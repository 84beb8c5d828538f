// The player's instance choice: the choice window and its selection, the entry and completion counters of
// every (instance map, level) with their daily and weekly limits, the entry conditions, the unlock report of
// a completed instance, and the role data blob "InstLimit" the counters persist in. One per world player, a
// plain member of the player object; everything runs on the owning world's runner.
#pragma once
#include <cstring>
#include <map>

#include "platform/base.h"

class IProcResult;

// (map template id, level), ordered by its 8 bytes as stored, byte by byte.
struct SInstanceTemplateKey {
    u32 mapId = 0;
    i32 level = 0;
    bool operator<(const SInstanceTemplateKey& o) const {
        u8 a[8], b[8];
        Bytes(a), o.Bytes(b);
        return std::memcmp(a, b, 8) < 0;
    }
    void Bytes(u8* out) const {
        for (i32 i = 0; i < 4; ++i) out[i] = static_cast<u8>(mapId >> (8 * i));
        const u32 l = static_cast<u32>(level);
        for (i32 i = 0; i < 4; ++i) out[4 + i] = static_cast<u8>(l >> (8 * i));
    }
};

class SPlayerInstanceChoicer {
public:
    struct SInsRec {
        u32 enter = 0;
        u32 cmp = 0;
    };
    using SRecs = std::map<SInstanceTemplateKey, SInsRec>;
    // The length of the largest blob Save writes.
    static constexpr u32 kMaxSaved = 512;
    static constexpr u32 kSaveBuffer = 5 + 7 * kMaxSaved;

    // Binds the player (pool index); no choice, no selection, window closed.
    void Init(i32 ownerPoolIndex);
    // Drops the counters and unbinds.
    void Unit();
    void Active() {}

    // Asks the database for "InstLimit"; 0 when it could not be queued or there is no player.
    u32 Load(u8* ctx, u32 len);
    // A database answer with the blob in row 0, column 0: LoadFromBuff's result; 0 for a failed query.
    u32 OnLoadRet(IProcResult* r);
    // Applies a stored blob. An empty blob loads nothing (1); 1 to 4 bytes fail (0); a blob whose count
    // promises more entries than it holds loads the entries it holds; a version other than 1 or 2 loads
    // nothing (1).
    u32 LoadFromBuff(const u8* data, u32 len);
    // Writes the blob into out (at least kSaveBuffer bytes); its length.
    u32 SaveToBuff(u8* out) const;
    // Stores the blob under "InstLimit"; 0 when it could not be queued.
    u32 Save(u8* ctx, u32 len);

    // Counters (0 when absent), the limit of the template's level (0 without a template) and what is left.
    u32 GetEnterTimes(u32 mapId, i32 level) const;
    u32 GetCmpTimes(u32 mapId, i32 level) const;
    i32 GetEnterTimesLimit(u32 mapId, i32 level) const;
    i32 GetAvalbleTimes(u32 mapId, i32 level) const;
    // Completed at least once; level -1: at any level.
    u32 HasEntered(u32 mapId, i32 level) const;
    i32 GetFailedEnterCondLv(u32 mapId, i32 level) const;
    u32 GetFaildEnterCondMapId(u32 mapId, i32 level) const;
    const SRecs& GetRecords() const { return m_recs; }

    // The selection: the slot's map (0 when the choice, level or mode is not valid), the map entered for it
    // (its trans id of the level when set) and the entry position.
    u32 GetCurSelInstanceMap() const;
    u32 GetCurSelInstanceEnterMap() const;
    u32 GetCurSelInstanceMapEnterPos() const;
    u32 GetCurChoice() const { return m_choice; }
    i32 GetSelSlot() const { return m_slot; }
    i32 GetSelLv() const { return m_level; }
    i32 GetSelMode() const { return m_mode; }
    // 0 closed, 1 opened without the client window, 2 open in the client.
    u32 GetWindowState() const { return m_window; }

    // Set one counter: a changed value is stored (the record made when absent), sent to the client and
    // marks the block dirty.
    void ChgEnterTimes(const SInstanceTemplateKey& key, u32 value);
    void ChgCmpTimes(const SInstanceTemplateKey& key, u32 value);
    void ModEnterTimes(const SInstanceTemplateKey& key, i32 delta);
    void DirChgEnterTimes(u32 mapId, i32 level, u32 value) { ChgEnterTimes({mapId, level}, value); }
    void DirModEnterTimes(u32 mapId, i32 level, i32 delta) { ModEnterTimes({mapId, level}, delta); }
    void DirChgCmpTimes(u32 mapId, i32 level, u32 value) { ChgCmpTimes({mapId, level}, value); }

    // 0 when the player may enter (map 0: the selected slot's map; level -1: the selected level), else the
    // first failing map_enter_cond_ bit.
    u32 ChkEnterCond(u32 mapId, i32 level) const;

    // Client requests: each needs the window the server opened (state 2, server UI of the chooser) and a
    // player who may choose; refused requests change nothing.
    void ReqSelInstance(i32 slot);
    void ReqSelLv(i32 level);
    void ReqSelMode(i32 mode);
    void ReqCanEnter();
    void ReqClose();
    void ReqEnter();
    // Server scripts: opens the choice through the server UI (nothing while the chooser is open); replays the
    // player's current instance.
    void ReqOpen(u32 choice);
    void ReCreateInst();
    // "SelInsRes"(condition, player id).
    void SendFaildCond(u32 cond, u32 playerId);

    // The window, from the server UI: nothing for a choice that does not exist.
    void Open(u32 choice, u32 silent);
    void Close(u32 keepSilent);
    // Selection changes (echoed on a change); 0 for an out-of-range value.
    u32 SelInstance(i32 slot);
    u32 SelLv(i32 level);
    u32 SelMode(i32 mode);

    // An entry asked for a choice map with a limit counts now.
    void OnEnterMap(u32 mapId, i32 level);
    // A completion: the first one also completes the lower offered levels and reports what it unlocked
    // ("InstOpen"); later ones only count.
    void OnGameEnd(u32 mapId, i32 level);
    // Entry counts of day-limited (week-limited) levels return to 0; completions stay.
    void DayClean() { CleanByType(0); }
    void WeekClean() { CleanByType(1); }

private:
    u32 CanChoice() const;
    u32 InChooserUI() const;
    void CleanByType(i32 type);
    void Changed(const SInstanceTemplateKey& key, const SInsRec& rec);

    i32 m_owner = -1;
    u32 m_choice = 0;
    i32 m_slot = -1;
    i32 m_level = 0;
    i32 m_mode = 0;
    SRecs m_recs;
    u32 m_window = 0;
    u32 m_openTime = 0;
};
