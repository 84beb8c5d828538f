// The world player transport ("Trans", center message 4): how a player enters this world from the center's
// login hand-off, leaves it for another world, and leaves the server. Everything it exchanges with the
// center's transport, except the hand-off, is a named script call on the object "Trans" that each side
// publishes. One instance per world core; it runs on the world runner only.
#pragma once
#include <map>

#include "core/logic_module.h"
#include "core/world_communication.h"
#include "platform/base.h"

// One pending move of a player to another world.
struct SWPlayerTransOutRoutine {
    u32 playerId = 0;
    i32 poolIndex = -1;
    u32 mapTemplateId = 0;
    u32 mapInstanceId = 0;  // 0: the center chooses
    u32 state = 0;          // 0 asked the center, 1 the center agreed
    u32 askedAt = 0;        // Unix seconds of the request
};

// One player on its way out.
struct SWPlayerLogoutRoutine {
    u32 playerId = 0;
    u32 phase = 0;     // 0 waiting to go offline, 1 offline and waiting until it may be removed, 2 gone and
                       // "Trans:ReqLogout" still to be queued
    u32 deadline = 0;  // Unix seconds; the routine is forced to its end after it
    i32 kind = 0;      // phase 2: the logout kind to report
};

// The hand-off's exact length.
constexpr u32 kLoginTransMsgLen = 141;
// Seconds a logout may take before it is forced, and a request to change worlds may wait for its answer.
constexpr u32 kLogoutSeconds = 240;
constexpr u32 kTransOutAnswerSeconds = 30;

class SWorldPlayerTransport : public IWorldLogicModule {
public:
    // Publishes the module as "Trans" and registers PrcocessTask at the 10 ms level. 0 without a script
    // state; "SWorldPlayerTransport Init failed" (event 1) and 0 when a registration fails.
    u32 Init() override;
    // Logs "SWorldPlayerTransport player trans failed.." (event 4) when routines are left, then drops them.
    void Unit() override;
    u32 ShutdownLoop() override { return 1; }
    // Family 4: sub-id 0 is the login hand-off; other sub-ids are ignored.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // ---- for the player object ----
    // 1 when "Trans:BeginTrans" went out for a valid player with neither routine; a trans-out routine in
    // state 0 is kept. 0 otherwise, and nothing changes.
    u32 ReqTransToMap(int poolIndex, u32 mapTemplateId, u32 mapInstanceId);
    // Drops the player's trans-out routine; starts (or restarts) its logout routine in phase 0 with a
    // deadline of now + 240 s. A routine whose player is gone and whose report to the center is still
    // waiting for room (phase 2) is left as it is.
    void ReqLogout(u32 playerId);
    // 1 with a trans-out routine, else 2 with a logout routine, else 0.
    u32 TransState(u32 playerId) const;
    // Sends "Trans:EndTrans"; logs "Trans failed due to buffover flow!" (event 4) when it cannot.
    void NotiTransDone(u32 playerId);

    // ---- called by the center on "Trans" ----
    // A player delivered to this world by pool index; a non-zero instance becomes its exchange instance.
    void Trans(int poolIndex, u32 mapInstanceId);
    // The center's answer to "Trans:BeginTrans": 0 refuses (the player is kicked), else agrees.
    void BeginRet(u32 playerId, u32 accepted);
    // The login hand-off: exactly 141 bytes, else refused with a log line. Creates the player, gives it its
    // account and entry position and brings it online; a failure destroys it again and answers
    // "Trans:ReqLogout"(id, 0). 1 when the player was created and is online.
    i32 ProcessLoginTrans(const u8* msg, int len);
    void CleanLoad() {
        if (SIsInCenterCall()) m_secondPhase = 0;
    }

    // The periodic work (at most every 30 ms, every call while the world prepares its shut-down): hands over
    // the players the center agreed to move, and leads the logout routines through their phases.
    void PrcocessTask();

    u32 GetTransOutCount() const { return static_cast<u32>(m_transOut.size()); }
    u32 GetLogoutCount() const { return static_cast<u32>(m_logout.size()); }
    i32 GetSecondPhaseCount() const { return m_secondPhase; }
    // The routine of a player, or null.
    const SWPlayerLogoutRoutine* FindLogout(u32 playerId) const;
    const SWPlayerTransOutRoutine* FindTransOut(u32 playerId) const;
    // Replaces the seconds clock the routines are timed by (tests); null restores SUnixTimeStamp.
    void SetClock(u32 (*now)()) { m_clock = now; }

private:
    u32 Now() const;
    // 0 when the call ends here.
    u32 TransOutPass();
    void LogoutPass();
    // 1 when the routine ended.
    u32 StepLogout(SWPlayerLogoutRoutine& r, u32 now);
    // After "Trans:ReqLogout"(id, kind) found no room: the routine waits in phase 2 with a deadline of now +
    // 240 s and the next passes try again, so that the center does not keep the account online for good.
    // Always 0 (the routine goes on).
    u32 EndLogout(SWPlayerLogoutRoutine& r, i32 kind, u32 now);

    std::map<u32, SWPlayerTransOutRoutine> m_transOut;
    std::map<u32, SWPlayerLogoutRoutine> m_logout;
    i32 m_secondPhase = 0;
    u32 m_lastWork = 0;
    u32 (*m_clock)() = nullptr;
};

// The calling world's transport; null off a world runner.
SWorldPlayerTransport* SGetWorldPlayerTransport();

// The named calls toward the center's transport; 1 when queued (a call that does not fit its 10240-byte
// buffer, or that the ring refuses, is 0).
u32 SWTransCallBeginTrans(u32 playerId, u32 mapTemplateId, u32 mapInstanceId);
u32 SWTransCallExcTrans(u32 playerId, i32 poolIndex, u32 mapTemplateId, u32 mapInstanceId);
u32 SWTransCallEndTrans(u32 playerId);
u32 SWTransCallReqLogout(u32 playerId, i32 kind);
