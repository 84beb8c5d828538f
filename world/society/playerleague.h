// Stand-in for the player's league component of the world-side society agents: the league the player belongs
// to (none until one is joined), its position there and the position flag.
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include <cstdio>

#include "platform/base.h"

// League membership.
class SPlayerLeague {
public:
    void Init(int ownerPoolIndex) {
        m_owner = ownerPoolIndex;
        Join("", 0, 0);
    }
    void Unit() { m_owner = -1; }
    // The UUID of the player's league ("" for none), its position there and whether the position's flag is set.
    const char* GetLeagueUUIDStr() const { return m_league; }
    i32 GetPosition() const { return m_position; }
    u32 GetPositionFlag() const { return m_positionFlag; }
    // The membership as the league reports it; "" leaves the league.
    void Join(const char* uuid, i32 position, u32 flag) {
        std::snprintf(m_league, sizeof m_league, "%s", uuid ? uuid : "");
        m_position = position;
        m_positionFlag = flag ? 1 : 0;
    }
    void Online() {}
    void Offline() {}
    void AttachWolrd() {}
    // Answers the land application and war information windows.
    void RspOpenApplyLand(u32) {}
    void RspOpenWarLimit() {}
    void DettachWolrd() {}
    // The end of a paid league-store operation; no store yet.
    void StoreIBCallback(unsigned int, int) {}
    // A finished league task, reported while the player's league takes reports; no league yet.
    void CompleteLgTask(u32) {}
    // The league shop's slots and the member's contribution; without a league there is neither.
    u32 ChkSaleItemCnt(i32, i32) const { return 0; }
    void CostSaleItemCnt(i32, i32) {}
    i32 GetCurContribute() const { return 0; }
    u32 CostContribute(i32) { return 0; }
    // League skills and prayer: the level of a league skill (-1 without an active league), the prayer
    // setting, the position's powers, and the league's unary attributes (0 without an active league).
    i32 GetLeagueSkillLvLmt(u32) const { return -1; }
    u32 CanPray(u32) const { return 0; }
    void ChgPryable(u32, u32, u32) {}
    u32 HavePower(u32) const { return 0; }
    u32 GetLgUnaryAttr(i32, i32*) const { return 0; }
    // The player's league values 0 and 1 (1: the land it holds); 0 without a league.
    i32 GetSyncAttr(u32) const { return 0; }
    void ModLgUnaryAttr(i32, i32) {}

private:
    i32 m_owner = -1;
    char m_league[50] = {};
    i32 m_position = 0;
    u32 m_positionFlag = 0;
};
