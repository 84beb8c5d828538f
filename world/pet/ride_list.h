// A player's rides: creating, adding, removing and destroying them, the active ride applied to the avatar,
// summoning it for speed and its figure status, a passenger seat, the life drain of a summoned ride, the
// trade hooks, the view sent to another player, and the "Ride" data block.
//
// A plain component of the world player, bound with Init(owner pool index) and released with Unit(); used on
// the owner's world runner only. The rides it holds are store objects (world/pet/ride.h) it owns.
#pragma once
#include <map>
#include <vector>

#include "platform/base.h"
#include "world/combat/numeric.h"
#include "world/pet/ride.h"

class IProcResult;
class SNpc;

class SRideList {
public:
    // The "Ride" block: a 7-byte header and records of the version's length.
    static constexpr u16 kBlockVersion = 6;
    static constexpr u32 kHeadLen = 7;
    static constexpr u32 kRecordLen = 181;
    static constexpr u32 kSaveBuffer = 16384;
    static constexpr u32 kMaxSaved = 90;
    static constexpr u32 kMaxOffered = 5;  // pets and rides together in one trade

    // ---- life cycle and queries ----
    void Init(i32 owner);
    // Releases every ride back to the store.
    void Unit();
    SRide* FindRideByID(u32 id) const;
    // Walks the rides in id order; null at the end.
    SRide* BeginIterRides();
    SRide* IterNextRides();
    i32 GetRideCnt() const { return static_cast<i32>(m_rides.size()); }
    // The ride count the owner's riding skill allows; 0 without an avatar or that skill.
    i32 GetMaxRideCnt() const;
    u32 IsFull() const { return GetRideCnt() >= GetMaxRideCnt() ? 1 : 0; }
    u32 CanAdd() const { return IsFull() ? 0 : 1; }
    i32 GetCurBagExtend() const { return m_active ? m_active->GetBagExtend() : 0; }
    u32 CanSeet() const { return m_active && m_active->CanSeet() ? 1 : 0; }
    // The item description of default skill item i of the ride settings, or null.
    class SItem* GetDefaultSkillItem(i32 i) const;
    static const char* GetTmpIcon(i32 templateId);
    SRide* GetCurActivatedRide() const { return m_active; }
    u32 IsHaveActiveRide() const { return m_active ? 1 : 0; }
    i32 GetCurRideFeedLv() const { return m_active ? m_active->GetFeedLv() : 0; }
    i32 GetCurRideColor() const { return m_active ? m_active->GetColor() : 0; }
    const char* GetCurRideName() const { return m_active ? m_active->GetName() : ""; }
    // The status template the summoned ride laid on the avatar; 0 when not summoned.
    u32 GetSummonStatus() const { return m_summonStatus; }
    i32 GetAppliedSpeedBonus() const { return m_appliedBonus; }
    u32 IsLoaded() const { return m_loaded; }
    void OnExpIn(i64) {}

    // ---- creating and removing ----
    // A ride from the store initialised for this owner (with that UUID text, else a new one); null when the
    // pool is full or the template invalid.
    SRide* CreateOnly(i32 templateId, i32 level, const char* uuid = nullptr);
    // Creates, rolls (generate), draws skills and adds a ride; 1 on success. Refused when the list is full.
    u32 Create(i32 templateId, i32 level, u32 generate, i32 logReason);
    // Takes the ride in; the first ride becomes active. 0 for null or an id already held.
    u32 Add(SRide* ride);
    // Takes the ride out (not released); 0 when not held or when the ride bag cannot shrink.
    u32 Rmv(u32 id);
    // Rmv, then logs and releases the ride.
    void Destroy(u32 id, i32 logReason);
    void ReqDropRide(u32 id) { Destroy(id, 214); }

    // ---- active ride and summoning ----
    void ReqActiveRide(u32 id);
    void ExcActiveRide(SRide* ride);
    u32 CanSummon() const;
    // Nonzero: summon the active ride (re-summoned when summoned); 0: dismiss.
    void SummonRide(u32 flag);
    void OnRideStateChg();
    void ForceCancelSummon();
    void Seet(SNpc* npc);
    void UnSeat(SNpc* npc);
    void ModRideLife(i32 delta);
    void ModRideLifeUpLimit(i32 delta) { ModRideLife(delta); }
    void ModRideSpeedApp(i32 delta) { m_speedBonus.Set(compound_append_idx, m_speedBonus.Get(compound_append_idx) + delta); }
    void AddCurExp(i64 amount);
    void SetCurColor(i32 colour);
    void SetCurFeedLv(i32 level);
    // Feeds the active ride (nothing without one), logs a paid feed, re-summons on a new figure stage, and puts
    // the ride on the avatar again whatever happened. The argument is not used.
    void ReqFeed(i32);
    // Revives the active ride (lockColour nonzero keeps its colour); the block is marked dirty either way.
    void ReqRevive(i32, i32 lockColour);
    // Teaches a held ride the skill of a ride skill book of the owner's; keepSkillId, when the ride holds it,
    // is protected at the price of one lockItemId item. Refusals of level and feed level, and a missing lock
    // item, are told to the owner; others are silent. The book is spent whatever the draw gives.
    void ReqStudySkill(u32 rideId, u32 itemId, u32 keepSkillId, u32 lockItemId);
    // A held ride renamed; a name the role-name check refuses gives player message 35 and changes nothing.
    void ReqRenameRide(u32 id, const char* name);
    // The per-second tick; ActiveAt takes the millisecond clock reading (SGetMilliSecondes) it runs at.
    void Active();
    void ActiveAt(u32 now);
    // The clock reading of the last drain (set when summoned).
    u32 GetLastDrainTime() const { return m_lastDrain; }

    // ---- trade hooks ----
    u32 AddTradeRide(u32 id, u32& templateId, u32& offered);
    u32 RmvTradeRide(u32 id, u32& templateId, u32& offered);
    void ChgTradeRide(i32 partnerSlot, u32 id, u32 add);
    // On the receiver's list: whether the partner's offered rides may come; tells both players why not.
    u32 ChkPreTrade(i32 partnerSlot);
    void CancelTrade();
    void BeginTradeRideIter() { m_tradeCursor = 0; }
    SRide* NextTradeRideIter();
    i32 GetTradeRideCnt() const { return static_cast<i32>(m_trade.size()); }

    // ---- view ----
    void SendRideViewTo(u32 viewerId, u32 rideId) const;

    // ---- the "Ride" block ----
    u32 Load(u8* ctx, u32 len);
    u32 OnLoadRet(IProcResult* result);
    u32 LoadFromBuff(const u8* data, u32 len);
    u32 Save(u8* ctx, u32 len);
    // Writes the block into buf (kSaveBuffer bytes); its length, or 0 with more than 90 rides.
    u32 SaveToBuff(u8* buf) const;

private:
    SPlayer* Owner() const;
    SNpc* Avatar() const;
    void MarkDirty() const;
    void Release(SRide* ride);

    SRide* m_active = nullptr;
    std::vector<u32> m_trade;
    u32 m_tradeCursor = 0;
    u32 m_summonStatus = 0;
    i32 m_appliedBonus = 0;
    u32 m_loaded = 0;
    u32 m_lastDrain = 0;
    SCompoundVar m_speedBonus;
    u32 m_summonTime = 0;
    std::map<u32, SRide*> m_rides;
    std::map<u32, SRide*>::iterator m_cursor;
    i32 m_owner = -1;
};

// The size of a block record of a version 1..6; 0 for other versions.
u32 SGetRideDBDataSize(u32 version);
