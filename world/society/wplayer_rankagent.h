// A world player's rank agent: its 47 ranking scores with their extended scores, saved to the point tables
// one per minute (the rest at logout) and sent to the client as they change; the player's rank-list requests
// served from the world's rank cache or through the center's instance rankings; the own rank; rank gifts; and
// every ranking message the client gets (family 0x82). A plain member of the player, world runner only.
#pragma once
#include <map>

#include "platform/base.h"

class IProcResult;
class SPlayer;

class SWPlayerRankAgent {
public:
    static constexpr u32 kScoreKinds = 47;
    typedef u32 (*SMsClockFn)();
    // The milliseconds the clocks read (tests); null restores the system's.
    static void SetMsClock(SMsClockFn clock);

    void Init(int ownerPoolIndex);
    void Unit() { m_ownRank.clear(); m_owner = -1; }
    // Login: the first-place announcement, then the six point loads.
    void Online();
    // Logout: every flagged score is saved.
    void Offline() { SaveScore(1); }
    // Once a second: one flagged score a minute, and the changed scores to the client.
    void Active();

    // The score of type 1..47, else 0.
    i32 GetScore(u32 type) const { return Valid(type) ? m_scores[type] : 0; }
    i32 GetExtScore(u32 type) const { return Valid(type) ? m_ext[type] : 0; }
    // A changed value of type 1..47 is stored, the hook runs, and the score is marked to save and to sync.
    void SetScore(u32 type, int value, int reason = -1, int extra = 0);
    // Reason 2 logs a reputation change; then SetScore(type, score + delta), wrapping in 32 bits.
    void ModScore(u32 type, int delta, int reason = -1, int extra = 0);
    // A changed extended score is stored and marked to save only.
    void SetExtScore(u32 type, int value);
    // Saves flagged scores from the cursor: the first one only, or all of them when final.
    void SaveScore(u32 final);

    // ---- requests (scripts) ----
    void RspReqRkLs(u32 rankListId, u32 scoreType, u16 version, u32 useVersion, i32 label);
    void ReqFirstKill(u32 mapTemplateId, i32 choice);
    void ReqInstTime(u32 mapTemplateId, i32 choice);
    // A rank gift from the instance reward table of a score row: bound money, experience and an item of one
    // row drawn by weight over 12 places. Content only: refused while a client call runs.
    void DoRkGift(i32 scoreRow, i32 ignored, u32 reason = 0);
    // The row DoRkGift draws from a table of rows rows with these weights (column 6) for a draw r below
    // the total of the 12 places; the total for r itself.
    static i32 GiftRowOf(const i32* weights, i32 rows, u32 r);
    static u32 GiftTotalOf(const i32* weights, i32 rows);

    // ---- the ranking module's answers (lengths checked there) ----
    void ProcessResult(const u8* msg, u32 len);
    void ProcessInstTime(const u8* msg, u32 len) { RelayInstList(msg, len, 1); }
    void ProcessFirstKill(const u8* msg, u32 len) { RelayInstList(msg, len, 3); }
    void ProcessSelfResult(const u8* msg, u32 len);
    // "NyRankEnab": the client's copy is current.
    void ResRkLs(u32 scoreType, i32 label);
    void OnDBReqSelfRkLs(IProcResult* result);
    void OnDBLoadPoint(IProcResult* result);

    // For tests: the flags and the cursor.
    u32 IsSaveFlagged(u32 type) const { return Valid(type) ? m_save[type] : 0; }
    u32 IsSyncFlagged(u32 type) const { return Valid(type) ? m_sync[type] : 0; }
    i32 GetSaveCursor() const { return m_cursor; }
    u32 HasOwnRank(u32 scoreType) const { return m_ownRank.count(scoreType) ? 1 : 0; }

private:
    static bool Valid(u32 type) { return type >= 1 && type <= kScoreKinds; }
    SPlayer* Owner() const;
    void OnScoreChg(u32 type);
    void SaveOne(SPlayer& p, u32 type);
    void SyncScores();
    void RelayInstList(const u8* msg, u32 len, u8 sub);
    void SendOwnRankReq(SPlayer& p, u32 rankListId, u32 scoreType);

    i32 m_owner = -1;
    u32 m_lastReq = 0;
    u32 m_lastSave = 0;
    u32 m_lastSync = 0;
    i32 m_scores[kScoreKinds + 1] = {};
    i32 m_ext[kScoreKinds + 1] = {};
    u8 m_save[kScoreKinds + 1] = {};
    u8 m_sync[kScoreKinds + 1] = {};
    i32 m_cursor = 0;
    std::map<u32, u8> m_ownRank;
};
