// The player's VIP functions: the VIP level (kept on the avatar), the score each level needs, the one-time
// VIP gifts (bit i of sync attribute 15, stored on the account too) and the VIP-card privilege bits (sync
// attribute 13). Mostly called from the scripts. A plain member of the player object, used on the owning
// world's runner.
#pragma once
#include "platform/base.h"

struct SItemTemplateId;
class SItem;

// VIP-card privilege bits.
enum SVCardFunc : u32 {
    SVCF_OPENUI = 0x1,
    SVCF_DIRECTRCV = 0x2,
    SVCF_RIDE = 0x4,
    SVCF_TRANS = 0x20,
};

class SPlayerIBProvider {
public:
    // Binds the component to the player of that pool index / releases it.
    void Init(int ownerPoolIndex);
    void Unit();
    void Active() {}

    // The avatar's VIP level; 0 without an avatar.
    i32 GetVipLv() const;
    // vip_score of that level's row; -1 without the row.
    i32 GetVipScoreLine(i32 level) const;
    // Description i (0..7) of that level's row; "" (never null) when empty or missing.
    const char* GetVipGiftDesc(i32 level, i32 i) const;
    // Gift i's item as the item module's description item (overwritten by its next description), or null
    // when the gift's key is empty or not an item template.
    SItem* GetVipGift(i32 i) const;
    // 0 when gift i needs a level below 0 or above the VIP level, else 2 when taken and 1 when it may be.
    i32 GetVipGiftState(i32 i) const;
    // Takes gift i: one item of its template into the bag. The gift's bit is set, and stored on the account,
    // only when the item arrived; a full bag sends item message 2 and changes nothing.
    void ReqVipGift(i32 i);
    // 1 when any bit of mask is among the VIP-card bits.
    u32 ChkVCardFunc(i32 mask) const;
    // Sets (on) or clears the mask's bits; the client is told of a change.
    void EnableVCardFunc(i32 mask, u32 on);
    // With bit 0x1: adds the status of that card's row (vcard_buff_id) when it is not 0.
    void ReqOpenVIPCardUI(i32 card);
    // With bit 0x2, for a task of acceptance kind 3 that the player may receive: opens its acceptance window.
    void ReqDirectRcv(u32 task);
    // Adds n to the player's extra fatigue percentage / the instance agent's experience percentage.
    void ModFatigueP(i32 n);
    void ModInstExpP(i32 n);

private:
    // Gift i's item template and required level from section VipItems of the item configuration; 0 when
    // the key is missing or not a template.
    u32 GetGiftItem(i32 i, SItemTemplateId& out) const;
    i32 GetGiftReqLv(i32 i) const;

    i32 m_owner = -1;
};
