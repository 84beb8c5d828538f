// A player's stall: the player's own stall (selling) or the player's view of another's (viewing), with its
// goods and pets on sale, name, introduction, viewers and message history. A plain member of the player
// object, bound with Init(owner pool index) and released with Unit(); it runs on the owning world's runner.
// A stall can be seen only by players on the owner's world (the owner is found by player id).
#pragma once
#include <map>
#include <set>
#include <vector>

#include "platform/base.h"

class SPlayer;

class SPlayerSale {
public:
    struct SChatMsg {
        char sender[17];
        char text[256];
    };
    struct SSaleItem {
        i32 price = 0;
    };
    enum : i32 { kIdle = 0, kSelling = 1, kViewing = 2 };
    static constexpr i32 kRing = 64;
    // Sizes of the 'o' messages to viewers.
    static constexpr u32 kGoodsAddedSize = 483, kPetAddedSize = 185, kRemovedSize = 6;

    SPlayerSale();
    // State idle, bound to the owner, everything empty and the enabled switch clear.
    void Init(int ownerPoolIndex);
    // Closes the stall or view and unbinds.
    void Unit();
    // Once a second: a stall whose paid time ran out closes.
    void Active();

    // ---- script functions ----
    // A message in the own stall when selling, else in the viewed one (when its owner is online).
    void Chat(const char* text);
    // Closes what was open, then opens the own stall for the duration rounded up to whole units and charges
    // the fee; refused (closed) when the switch is clear, CanSale fails, the duration or fee does not fit 31
    // bits, or the money does not cover the fee.
    void OpenSale(i32 duration);
    // Closes what was open, then views the stall of that player id.
    void OpenView(u32 ownerId);
    // Unlocks what is on sale, closes every viewer's view, empties the stall; the avatar's steps only with one.
    void CloseSale();
    // Selling only; texts pass the text filter. 1 when changed.
    u32 Rename(const char* name);
    u32 EditIntro(const char* text);
    // 1 when the held, exchangeable, unlocked item (or tradable, unlocked pet) is put on sale and locked.
    u32 AddGoods(u32 itemId, i32 price);
    u32 RmvGoods(u32 itemId);
    u32 AddCreature(u32 petId, i32 price);
    u32 RmvCreature(u32 petId);
    // The buyer's end: count of the viewed stall's item. Item message 2 when the bag has no room; nothing is
    // paid unless the item reached the buyer.
    void ReqBuyItem(u32 itemId, i32 count);
    void ReqBuyCreature(u32 petId);
    // Selling only: buys more time at the same fee per unit.
    void ExtendTime(i32 seconds);

    // ---- the rest ----
    u32 CanSale() const;
    // The duration bought for t seconds (whole units, at least one; 0 when the unit is below 1) and its fee.
    static i64 FixTime(i64 t);
    static i64 GetTotalCost(i64 t);
    static i32 GetSaleMinTime();
    static i32 GetSaleTimeCost();
    // On the owner's object: a viewer (player id) joins and receives the name, introduction, goods, pets and
    // message history; leaves.
    void AttachViewer(u32 viewerId);
    void DettachViewer(u32 viewerId);
    // A message into the system ring (sender = string 101) or the talk ring, sent to every viewer.
    void AddChatMsg(const char* sender, const char* text);
    // Sends to every viewer still online.
    void BroadcastPack(const u8* msg, u32 len) const;
    void NotifyViewerAdd(u32 itemId, i32 price) const;
    void NotifyViewerRmv(u32 itemId) const;
    void NotifyViewerAddCreature(u32 petId, i32 price) const;
    void NotifyViewerRmvCreature(u32 petId) const;
    void NotifyItemCountChg(u32 itemId, i32 count) const;
    void NotifyViewerNameChg() const;
    void NotifyViewerIntroChg() const;

    // Stalls, views and goods need the switch; Init clears it and scripts set it (the sample's player
    // script sets it when a player enters the game).
    void SetEnabled(i32 on) { m_enabled = on; }
    i32 IsEnabled() const { return m_enabled; }
    i32 GetState() const { return m_state; }
    const char* GetName() const { return m_name; }
    const char* GetIntro() const { return m_intro; }
    u32 GetDuration() const { return m_duration; }
    u32 GetViewedOwner() const { return m_viewed; }
    const std::map<u32, SSaleItem>& GetGoods() const { return m_goods; }
    const std::map<u32, SSaleItem>& GetPets() const { return m_pets; }
    const std::set<u32>& GetViewers() const { return m_viewers; }
    // The seconds clock (null: Unix seconds); tests pass their own.
    static void SetClock(u32 (*clock)());

private:
    SPlayer* Owner() const;
    // The own goods-added / pet-added message; 0 when the item or pet is no longer held.
    u32 BuildGoodsAdded(u32 itemId, i32 price, u8* out) const;
    u32 BuildPetAdded(u32 petId, i32 price, u8* out) const;
    void SendHistory(SPlayer& viewer, const std::vector<SChatMsg>& ring, i32 pos) const;
    void ClearRings();

    i32 m_state = kIdle;
    i32 m_owner = -1;
    i32 m_sysPos = 0;
    i32 m_talkPos = 0;
    std::vector<SChatMsg> m_sys;
    std::vector<SChatMsg> m_talk;
    std::map<u32, SSaleItem> m_goods;
    std::map<u32, SSaleItem> m_pets;
    char m_name[16] = {};
    char m_intro[256] = {};
    u32 m_start = 0;
    u32 m_duration = 0;
    std::set<u32> m_viewers;
    i32 m_enabled = 0;
    u32 m_viewed = 0;
};
