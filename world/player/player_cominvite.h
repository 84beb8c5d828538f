// The player's pending yes-or-no invitations: a teammate's revive offer (kept by the reviver), a team's
// transfer offer and instance re-create vote (kept by the member himself) and a ride offer (kept by the
// rider). Each record has a process-wide id, is told to the invitee by a client script call, and goes when
// answered, timed out (checked once a second) or withdrawn. A plain member of the player object, used on
// the owning world's runner.
#pragma once
#include <map>

#include "platform/base.h"
#include "records/cplayer_shrdata.h"

enum SPlayerInviteKind : u32 {
    SPIK_REVIVE = 0,
    SPIK_TEAMTRANS = 1,
    SPIK_TEAMRECREATEINST = 2,
    SPIK_RIDE = 3,
};

class SPlayerComInvite {
public:
    struct SPlayerInviteRec {
        u32 kind = 0;
        SWorldPos pos;       // kind 1: the target place
        u32 teamId = 0;      // kind 1: the team the transfer was offered for
        u32 createTime = 0;  // the component clock (ms) at the making
        u32 timeout = 0;     // ms
        u32 invitee = 0;     // the player id that must answer
    };

    // Binds the component to the player of that pool index / releases it, dropping its own records (other
    // players' ids stay unique: the id counter is never reset).
    void Init(int ownerPoolIndex);
    void Unit();

    // The next process-wide invitation id; never 0. Any thread.
    static u32 GenId();

    // Each returns the new record's id, or 0 when refused (conditions below, or no valid owner).
    // Kind 0 for the target of that pool index: ChkReviveInvite must hold.
    u32 AddReviveInvite(i32 target, u32 timeout);
    // Kind 1 on the owner's own component while the owner is in team teamId.
    u32 AddTeamTransInvite(u32 teamId, const SWorldPos& pos, u32 timeout);
    // Kind 2 on the owner's own component.
    u32 AddTeamRecreateInst(u32 timeout);
    // Kind 3 for the target of that pool index: ChkRideInvite must hold.
    u32 AddRideInvite(i32 target, u32 timeout);
    // A ride offer (10000 ms) to the player of that id in this world.
    void ReqRide(u32 playerId);
    // The owner answers invitation inviteId kept by the player of id inviterId (the owner's own id for
    // kinds 1 and 2).
    void ReqRespons(u32 inviterId, u32 inviteId, u32 accept);
    // The answer of the responder (a pool index) to a record of this component: ignored unless the record
    // exists and names him as its invitee; otherwise carried out by kind and erased.
    void OnRespons(i32 responder, u32 inviteId, u32 accept);
    // Withdraws a record; its invitee's client, when he is in this world, gets "RmvInvite"(id).
    void RemoveInvite(u32 inviteId);
    // Removes, in id order, the records older than their time-outs. The 1-per-second tick.
    void OnTime();

    u32 ChkTeamInvite(u32 teamId) const;
    // The target is dead on the owner's map and in the owner's team, both may be revived by a player there,
    // and the owner's item box holds a revive item.
    u32 ChkReviveInvite(i32 target) const;
    // The target is alive on the owner's map with an avatar that is not caught and whose mount figure
    // value is below 2.
    u32 ChkRideInvite(i32 target) const;

    const SPlayerInviteRec* FindInvite(u32 inviteId) const;
    u32 GetInviteCount() const { return static_cast<u32>(m_records.size()); }

private:
    u32 Make(SPlayerInviteRec rec, i32 inviteeIndex);

    std::map<u32, SPlayerInviteRec> m_records;
    i32 m_owner = -1;
};
