// Duels: one player invites another of the same world and map template, by id or by role name; the invited
// player accepts or refuses within 60 seconds; on acceptance the center opens a duel map and moves both in.
// Each side remembers its partner, so that a reply or a clear request acts only on the pair that the
// invitation made. Answers are fight messages (system messages of the fight string table).
//
// A plain member of the world player, bound with Init(owner pool index) and released with Unit(); it runs on
// the owning world's runner.
#pragma once
#include "platform/base.h"

class SPlayer;

// Shows fight message index (0..10) with arg to the player of a pool index; nothing for an invalid one.
void SWorldSendFightMsg(i32 playerSlot, i32 index, i32 arg);

class SPlayerFight {
public:
    enum State : u32 { None = 0, Inviting = 1, Invited = 2 };
    static constexpr u32 kPaceMs = 200;
    static constexpr u32 kExpirySeconds = 60;

    void Init(int ownerPoolIndex);
    void Unit() {}

    // Invites a player of this world; every refusal is a fight message to the inviter.
    void ReqFight(u32 targetPlayerId);
    void ReqFightByName(const char* name);
    // Answers the invitation of the named player; a name whose player did not invite this one is refused with
    // fight message 1 and changes nothing.
    void ReplyInvite(const char* inviterName, u32 accept);
    void ClearInviteState();
    // The once-a-second tick: an invitation older than 60 seconds lapses.
    void Active();
    // The center's clear request: only when the requester is this player's partner.
    void ClearBy(u32 requesterId);

    // The first failing fight message index of an invitation or an acceptance; 0 when it may go ahead.
    u32 ChkCanInvite(SPlayer* target);
    u32 ChkCanFight(SPlayer* inviter);
    // 1 when the request comes more than 200 ms after the last accepted one (which it then becomes).
    u32 ChkOpTime();

    u32 GetState() const { return m_state; }
    u32 GetInviteTime() const { return m_time; }
    u32 GetPartner() const { return m_partner; }

    // The Unix-seconds and millisecond clocks; null restores the process clocks. Tests only.
    typedef u32 (*SClockFn)();
    static void SetClocks(SClockFn seconds, SClockFn millis);

private:
    void Invite(SPlayer* target);
    void Set(u32 state, u32 partner);
    SPlayer* Owner() const;

    i32 m_owner = -1;
    u32 m_state = None;
    u32 m_time = 0;
    u32 m_lastReq = 0;
    u32 m_partner = 0;  // the player id of the other side, 0 none
};
