// The friend part of a world player: checks the player's friend requests and sends them to the center's
// friend service ("CFrdMgr:..."), turns the center's friend-list messages (family 7) into the client's 0x7F
// records and its friend calls into client script calls, keeps the couple partner's name, publishes the
// friend limit and gives or removes the summon statuses. A plain member of the player, bound with
// Init(pool index) and released with Unit(); the owning world's runner only.
#pragma once
#include "platform/base.h"

class SPlayer;

class SWPlayerFriendAgent {
public:
    // Stamps the rate check, clears the couple and publishes the friend limit (PlayerCfg key 247).
    void Init(int ownerPoolIndex);
    void Unit() { m_owner = -1; }

    // ---- Requests (script-callable; a refusal is reported as a friend message) ----
    void ReqAddFrd(const char* name, u32 group, u32 notify = 1);
    void ReplyReqAddFrd(u32 accept, const char* name, u32 group, u32 notify = 1);
    void ReqRmvFrd(const char* name);
    void ReqCrtGrp(const char* name);
    void ReqRenGrp(u32 group, const char* name);
    void ReqDelGrp(u32 group);
    void ReqSetFeel(const char* text);
    // A recent contact met in a team or a trade; silent.
    void ReqAddContacter(const char* name);
    void RspSetPreventUnFam(u32 flag);
    void ReqImtAction(const char* name, u32 notify = 1);
    void ReplyReqImtAction(u32 accept, const char* name, u32 requesterId, u32 notify = 1);
    void ReqSummon(const char* name, u32 notify = 1);
    void ReplyReqSummon(u32 accept, const char* name, u32 summonerId, u32 notify = 1);
    // Content-only: intimacy and appended relations of the player and another role.
    void AddIntimity(const char* name, i32 change);
    void ReqAddAppendRelation(const char* name, u32 relation);
    void ReqRmvAppendRelation(const char* name, u32 relation);
    void ModFriendsLimit(i32 change);

    // ---- Queries ----
    // Center int 5; 0 for an invalid player.
    i32 GetFriendCnt() const;
    const char* GetCoupleName() const { return m_couple; }
    u32 IsMarried() const { return m_married; }
    u32 HasUnmarriagedCouple() const { return m_couple[0] && !m_married ? 1 : 0; }
    // "CC" with the name to everyone around the avatar when broadcast, else to the own client.
    void OnChgNpcCoupleName(const char* name, u32 broadcast = 0);

    // ---- From the world friend module ----
    void CenterDataReady();
    // Family 7 kinds 0, 1, 2; the caller has checked the length (SFriendMsgLenOk).
    void ProcessSyncAll(const u8* msg, u32 len);
    void ProcessAddFriend(const u8* msg, u32 len);
    void ProcessUpdateFriend(const u8* msg, u32 len);
    void OnReqAddFrd(const char* name);
    void OnReqImtAction(const char* name, u32 requesterId);
    void CrtGrp(u32 group, const char* name);
    void RenGrp(u32 group, const char* name);
    void DelGrp(u32 group);
    void RmvFrd(const char* name);
    void ChgGrp(const char* name, u32 group);
    void SetPreventSuc(u32 flag);
    void OnReqSummon(const char* name, u32 summonerId);
    // Side 1 the summoning status (key 87), 0 the being-summoned one (key 88); on adds, off removes.
    void ChgSumSta(u32 side, u32 on);
    u32 CanSummon();
    u32 CanTrans();
    void SendCancelSummon(u32 summonerId, u32 targetId, u32 reason);

    // The millisecond clock of the rate check (SGetMilliSecondes unless a test installs one; null restores).
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);

private:
    SPlayer* Owner() const;
    u32 ChkOpTime();
    void Msg(u32 kind) const;
    // The friend service is on, the name is given and is not the player's own (a refusal is said, the own
    // name only with notify); 1 when all pass.
    u32 PassesNameChk(SPlayer* p, const char* name, u32 notify) const;
    void SetCouple(const char* name, u32 married);

    i32 m_owner = -1;
    u32 m_lastReq = 0;
    u32 m_married = 0;
    char m_couple[17] = {};
};

// 1 when a family 7 message is long enough for its kind (kind 0 by its group and friend counts).
u32 SFriendMsgLenOk(const u8* msg, u32 len);
