// A player's activity sign-ups: the requests to the center's sign-up service (this server's "CSignupMgr" or
// the cross-server "CCrossSignupMgr"), the current sign-up and its display (the activity's sign-up buff,
// world shared integer 9, synchronised attribute 4 and the client call "Sigup"). The world applies a sign-up
// as soon as its request is queued; the center's answer, through the world module "WSignupMgr", confirms,
// corrects or clears it. While a request waits for its answer the player can neither sign up nor quit.
//
// A plain member of the world player, bound with Init(owner pool index) and released with Unit(); it runs on
// the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayer;

class SWPlayerSignuper {
public:
    // Player messages of the refusals.
    static constexpr i32 kMsgNotAllowed = 27;
    static constexpr i32 kMsgCannotJoin = 28;
    static constexpr i32 kMsgBusy = 29;

    void Init(int ownerPoolIndex);
    void Unit();

    // Signs up with this server's service (remote: the cross-server one); with replace the current sign-up
    // is left first, always at the local service. 1 when the request was queued; 0 with a player message
    // (27, 28 or 29) otherwise.
    i32 ReqSignup(u32 activityId, u32 param0 = 0, u32 param1 = 0, i32 replace = 0);
    i32 ReqRemoteSignup(u32 activityId, u32 param0 = 0, u32 param1 = 0, i32 replace = 0);
    // Leaves the current sign-up; 0 without one (silently) or with message 29 while a request waits.
    i32 ReqQuit();
    i32 ReqRemoteQuit();
    u32 IsSignuping() const { return m_current ? 1 : 0; }
    u32 GetCurSignuping() const { return m_current; }
    void SetJoinActivity(u32 allowed) { m_allowed = allowed; }
    u32 IsPending() const { return m_pending; }

    // Shows another sign-up: the old one's buff goes, the new one's comes, "Sigup"(id, reason) tells the
    // client; nothing for the current id.
    void ChgSignup(u32 id, i32 reason);
    // The center's answers for this player.
    void OnRspSig(u32 activityId);
    void OnRspQuit(u32 ok, i32 reason);

private:
    i32 Signup(const char* call, u32 activityId, u32 param0, u32 param1, i32 replace);
    i32 Quit(const char* call);
    // The current sign-up in the shared integer and the synchronised attribute.
    void Mirror(SPlayer* p, u32 id) const;
    SPlayer* Owner() const;

    u32 m_pending = 0;
    u32 m_current = 0;
    i32 m_owner = -1;
    u32 m_allowed = 1;
};
