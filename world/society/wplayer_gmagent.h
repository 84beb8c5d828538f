// The GM question box of one world player: it sends the player's questions to the game masters, fetches his
// questions with their answers, asks at login whether answers wait and rates an answer. The questions live in
// the data database, where outside GM tools write the answers. A plain member of the player object (Init with
// its pool index); it runs on the owning world's runner. The commit cool-down is task value 55 (Unix time).
#pragma once
#include "platform/base.h"

class IProcResult;
class SPlayer;

class SWPlayerGMAgent {
public:
    // Database result id of the GM question box ([6][op][u32 player id]...).
    static constexpr u8 kDbId = 6;
    enum : u8 { kOpCommit = 0, kOpFetch = 1, kOpNewReply = 2, kOpAssess = 3 };
    // Question types 0..3; texts are cut to this many bytes with their NUL.
    static constexpr u32 kTypes = 4, kTextRoom = 1024;
    // Records a fetch sends, and their size in message 133.
    static constexpr u32 kFetchRows = 10, kRecordSize = 529;
    static constexpr u32 kCooldownTaskVal = 55;

    // Stores the index and starts the commit clock now.
    void Init(i32 ownerPoolIndex);
    void Unit() {}
    // The player entered the game: are answers waiting?
    void Online() { HaveNewReply(); }

    void ReqCmtQue(u32 type, const char* text);
    void ReqGetQue(u32 start);
    void ReqAssess(u32 questionId, i32 rating);
    void HaveNewReply();
    // Seconds left of the cool-down (task value 55 - now), at least 0; 0 for an invalid player.
    u32 GetCmtQueCDTime() const;
    // 1, restarting the clock, when more than 2000 ms passed since the last commit; else 0.
    u32 ChkOpTime();
    void ProcessDBRet(IProcResult* result);

    // Builds message 133 from the first count rows (at most 10) of a fetch result; its length.
    static u32 BuildQuestionList(u8* out, u32 start, i32 retCode, IProcResult* result, u32 count);

    // The millisecond clock the agent reads (SGetMilliSecondes unless a test installs another); null restores it.
    typedef u32 (*SMsClockFn)();
    static void SetMsClock(SMsClockFn clock);

private:
    SPlayer* Owner() const;
    void OnCommitted(IProcResult* result);
    void OnFetched(IProcResult* result, const u8* ctx, u32 len);
    void OnNewReply(IProcResult* result);
    void OnAssessed(IProcResult* result, const u8* ctx, u32 len);

    i32 m_owner = -1;
    u32 m_lastCommit = 0;
};
