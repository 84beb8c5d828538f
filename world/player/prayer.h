// The player's prayer: praying alone (single, attribute 9 = 1) or face to face with another player (twin,
// attribute 9 = 2) pays experience and energy points at the rates of the player's level row; a player who
// stands still long enough starts praying by himself; an offline prayer applied for before logging out is
// paid at the next login from the durability of prayer items. The component also owns the pray data (which
// skill of each skill group energy points may train), saved as data block 14 "PrayData"; changes to it mark
// the block dirty.
//
// A plain member of the player object, used on the owning world's runner; it acts only while its pool slot
// holds a live player.
#pragma once
#include "platform/base.h"
#include "records/praydata.h"

class SPrayer {
public:
    // Binds the owner; last grant, bonuses, long-prayer flag and prayer start 0, no partner, last move now.
    void Init(int ownerPoolIndex);
    void Unit();

    // ---- block 14 ----
    // Writes the pray-data record into buf; its length, 0 when it does not fit.
    u32 Save(unsigned char* buf, unsigned int size) const;
    // No blob or length 0: 1, nothing changes. Else loads the record: 0 when it is malformed (the role's
    // load fails), otherwise sends [21] + record and gives 1.
    u32 Load(const unsigned char* buf, unsigned int len);
    const SPrayData& GetPrayData() const { return m_data; }
    // Sends [21] followed by the record; 1 when the messager took it.
    u32 SendAllPrayData();

    // ---- the prayable skills ----
    u32 IsSkillCanPray(unsigned int skill) const { return m_data.CanPray(skill); }
    // The player marks (on) or unmarks a skill; one skill per group, marking costs
    // player_pray_setting_chg_cost; answers "OnPrayChg"(skill, on).
    void ChgSkillPrayable(unsigned int skill, unsigned int on);

    // ---- praying ----
    // 1 with an avatar, not praying, the avatar not busy and player flag 8 set.
    u32 CanPray() const;
    void ReqSinglePray();
    void BeginSinglePray();
    void EndSinglePray();
    void CancelSinglePray();
    void CancelTwinPray();
    // Asks to join the praying player of that id in twin prayer.
    void ReqTwinPray(unsigned int playerId);
    // The avatar's doing changed or the player left its map: ends the prayer of the current state.
    void OnInterrupt();
    // 0 not praying, 1 single, 2 twin (attribute 9); 0 without a live owner.
    u32 GetPrayState() const;
    void ModDeltaExpP(int d) { m_expBonus = static_cast<i32>(static_cast<u32>(m_expBonus) + static_cast<u32>(d)); }
    void ModDeltaEnergyP(int d) {
        m_energyBonus = static_cast<i32>(static_cast<u32>(m_energyBonus) + static_cast<u32>(d));
    }

    // ---- offline prayer ----
    // The offline prayer item selected (attribute 10); -1 without a live owner.
    i32 GetCurSeledPrayItemIdx() const;
    i32 GetSelPrayItem() const { return GetCurSeledPrayItemIdx(); }
    void ResetOfflinePrayItem(int idx);
    // Applies for offline prayer: paid at the next entry into the game.
    void ReqApplyOfflinePray();

    // Buys n energy points at player_pray_energy_price each, only while the pray-point purchase window
    // (kind 28) is open. Refused for n below 1, a price that is not above 0, a total above 2147483647 or
    // above the bag's money, or energy points at their limit.
    void ReqBuyEnergyPoint(int n);

    // ---- hooks ----
    void Active();
    void OnMove();
    void Online();

    // Pays ms of prayer at percent (plus the bonuses) from the level row: experience (reason 6 offline, else
    // 5) and energy points; both amounts through exp and energy.
    void TimeGive(u64 ms, int percent, u32 offline, i64* exp = nullptr, i64* energy = nullptr);

private:
    void BeginTwinPray(i32 partnerNpc, u32 partnerNpcId);
    void ChkLongPray();
    void SetState(u32 state);
    void SetDirty();

    i32 m_owner = -1;
    SPrayData m_data;
    u32 m_lastGrant = 0;
    i32 m_expBonus = 0;
    i32 m_energyBonus = 0;
    i32 m_partnerIdx = -1;  // the partner's avatar (pool index and unique id)
    u32 m_partnerId = 0;
    u32 m_longGiven = 0;
    u32 m_prayStart = 0;
    u32 m_lastMove = 0;
};
