// The player's operation cool-downs. The waiting times themselves are statuses on the avatar (content); this
// component gives them the table "CoolDownCfg", brings the first ten up to date and tells the client at
// login, and lets the player cut one short for premium currency at a price that grows with the cuts made
// (task value 58): ((cuts + 1) x column 4 - column 5) x 10, nothing to pay (and no payment asked) when that is
// not above 0. One paid cut at a time waits for the premium-currency agent.
//
// A plain member of the player object, used on the owning world's runner; it acts only while its pool slot
// holds a live player.
#pragma once
#include "platform/base.h"

class SPlayerCoolDownAgent {
public:
    // Binds the owner, nothing pending. Unit does nothing.
    void Init(int ownerPoolIndex);
    void Unit() {}
    // Entering the game: CalcTotalCDTime.
    void Online() { CalcTotalCDTime(); }
    // Adds the calc status of each of the first ten rows to the avatar and sends "SyncCD"(id, task temp 22).
    void CalcTotalCDTime();
    // The price of the next cut of id; 0 without a live owner or the row.
    u32 GetClearCDCost(unsigned int id) const;
    // The player asks to cut cool-down id. A cut already waiting answers society message 2; a price of 1 up
    // to the premium balance goes to the premium-currency agent (IBPay); another price asks nothing.
    void ReqClearCDTime(unsigned int id);
    // The agent's answer: on success the event-234 row, the clear status, one more cut and "ClearCDSuc"(id).
    void ClearCDCostIBCallback(unsigned int ok, unsigned int id, int amount);
    // "SyncCD"(id, value); 1 when the messager took it.
    u32 SendCoolDownTime(unsigned int id, int value);
    // Task value 58 back to 0.
    void ClearOpCDCnt();
    // Column 1 of the row, "" for a missing row.
    const char* GetCoolDownName(unsigned int id) const;
    u32 IsPending() const { return m_pending; }

private:
    i32 m_owner = -1;
    u32 m_pending = 0;
};
