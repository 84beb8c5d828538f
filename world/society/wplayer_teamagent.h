// Stand-in for the player's team agent of the world-side society agents and the team registry it points to:
// no team is formed yet, so an agent has a registry only when one is bound to it.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include <vector>

#include "platform/base.h"

// A member of a team's registry on this world.
class SWorldTeamMember {
public:
    explicit SWorldTeamMember(u32 playerId) : m_playerId(playerId) {}
    u32 GetPlayerId() const { return m_playerId; }

private:
    u32 m_playerId;
};

// A team's registry on this world: its members in joining order.
class SWorldTeamRegestry {
public:
    void AddMember(u32 playerId) { m_members.emplace_back(playerId); }
    i32 GetMemberCnt() const { return static_cast<i32>(m_members.size()); }
    // The first member, then the next; null at the end.
    const SWorldTeamMember* BeginIter() const {
        m_iter = 0;
        return NextIter();
    }
    const SWorldTeamMember* NextIter() const { return m_iter < m_members.size() ? &m_members[m_iter++] : nullptr; }
    // The captain's player id: until teams run, the first member to join; 0 for an empty registry.
    u32 FindCaptain() const { return m_members.empty() ? 0 : m_members.front().GetPlayerId(); }
    // Asks every member into an instance of that map template; until teams run, the request is only kept (the
    // map template and the extra argument, the tower layer of a tower raid) for the world's own checks.
    void DoEnterInstance(u32 mapTemplateId, i32, i32, i32, i32, i32 extra, i32, i32, i32, u32) const {
        m_lastEnter[0] = mapTemplateId;
        m_lastEnter[1] = static_cast<u32>(extra);
    }
    u32 GetLastEnterMap() const { return m_lastEnter[0]; }
    u32 GetLastEnterExtra() const { return m_lastEnter[1]; }
    // The lowest item colour the team offers to all its members when one picks it up; -1: none is offered.
    i32 GetShareColor() const { return m_shareColor; }
    void SetShareColor(i32 color) { m_shareColor = color; }
    // Items offered so far; until teams run their loot rules, an offered item stays with its picker.
    u32 GetOfferedCnt() const { return m_offered; }
    void NoteOffered() const { ++m_offered; }

private:
    std::vector<SWorldTeamMember> m_members;
    mutable size_t m_iter = 0;
    i32 m_shareColor = -1;
    mutable u32 m_offered = 0;
    mutable u32 m_lastEnter[2] = {};
};

// The player's team.
class SWPlayerTeamAgent {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() {
        m_owner = -1;
        SetRegestry(nullptr, 0);
    }
    void RegInWorld() {}
    void UnRegInWorld() {}
    // Asks to leave the team.
    void ReqLeave() {}
    // A team request to receive a task, passed on to the members once teams run; nothing yet.
    void ReqTaskRcv(u32, i32, i32) {}
    // The team's member count; 0 without a team record.
    i32 GetMemberCnt() const { return 0; }
    // 1 when the player leads its team.
    u32 IsLeader() const { return 0; }
    // Asks the centre to reset the team's instance of that map; until teams run, only the map is kept.
    void ReqRstInst(u32 mapTemplateId) { m_resetMap = mapTemplateId; }
    u32 GetResetMap() const { return m_resetMap; }
    // Shares coins the player picked up (bound coins when bound is set) among the members of its joined team
    // standing on its map: an equal part each, the rest to the picker. 0 when the player is in no joined team
    // (nothing is paid then); 1 when paid.
    u32 SharePickupMoney(i32 amount, u32 bound);
    // Offers an item (pool index) the player picked up to its joined team when the item's colour reaches the
    // team's sharing colour; 1 when offered. The offer itself is the team's: until its loot rules run, the
    // registry counts the offer and the item stays with the picker.
    u32 ShareItem(i32, i32 color) const {
        if (!m_reg || m_state != 2 || m_reg->GetShareColor() < 0 || color < m_reg->GetShareColor()) return 0;
        m_reg->NoteOffered();
        return 1;
    }

    // The agent's state (2 in a joined team) and its team's registry on this world (null without a team).
    u32 GetState() const { return m_state; }
    const SWorldTeamRegestry* GetRegestry() const { return m_reg; }
    // Binds the agent to its team's registry in that state; null for no team. The registry outlives the binding.
    void SetRegestry(const SWorldTeamRegestry* reg, u32 state) {
        m_reg = reg;
        m_state = reg ? state : 0;
    }

private:
    i32 m_owner = -1;
    const SWorldTeamRegestry* m_reg = nullptr;
    u32 m_state = 0;
    u32 m_resetMap = 0;
};
