// Votes between players of one world, kept in memory while the voter is online: the votee list of kind 0,
// bounded by g_PlayerVoteCntMax, and the votes received. World runner of the player.
#pragma once
#include <vector>

#include "platform/base.h"

extern i32 g_PlayerVoteCntMax;

class SPlayerVote {
public:
    SPlayerVote() = default;
    ~SPlayerVote() { m_votees.clear(); }
    void Init(int ownerPoolIndex);
    void Unit() {}

    // Content script calls; refusals answer society message 1.
    void RspVote(i32 kind, u32 votee);
    void RspCancelVote(i32 kind, u32 votee);
    i32 GetVotedCnt(i32 kind) const { return kind == 0 ? m_received : 0; }
    u32 CanVote(i32 kind) const { return kind == 0 ? 1 : 0; }
    // 0 may vote, 1 may not, 2 may withdraw.
    u32 GetVoteState(i32 kind, u32 votee) const;
    void AddVotee(i32 kind, u32 votee);
    void DelVotee(i32 kind, u32 votee);
    void RecvVote(i32 kind, u32 voter);
    void RecvCancelVote(i32 kind, u32 voter);

private:
    void Received(i32 delta);

    i32 m_owner = -1;
    std::vector<u32> m_votees;
    i32 m_received = 0;
};
