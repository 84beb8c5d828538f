// What the worn equipment does beyond its own attributes: stored suits, the effects switched each second, the
// equipment score, the weapon look and lights, and the view of the whole equipment shown to another player.
#include <cstring>

#include "core/server_core.h"
#include "core/client_call.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"

namespace {

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

constexpr i32 kMaxSentSuits = 10;
constexpr u32 kSuitMsgSize = 4 * itempart_num;
constexpr u32 kViewMax = 10781;
constexpr u32 kViewHead = 16;
constexpr u64 kScoreWindowMs = 3000;

// ContributeEquipScore compares this clock with the stamp set by OnEquipChanged, where 0 means
// that no change waits.
u64 NowMs() { return static_cast<u64>(SGetTime()); }

i32 LightCfg(i32 key) {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_EQUIPLIGHT, key) : 0;
}
// Keys of the light section: step k of the weapon (0) or the equipment (1).
i32 StepBuff(i32 kind, i32 k) { return LightCfg(kind * 10 + 2 * k); }
// Each step has a status key followed by its threshold key: step 3 of the weapon uses 6 and 7,
// step 3 of the equipment 16 and 17.
i32 StepLevel(i32 kind, i32 k) { return LightCfg(kind * 10 + 2 * k + 1); }
// The two kinds with five steps each fill keys 0 to 19, so the single lights start at 20.
enum : i32 { kArmsStone = 20, kArmsSoul = 21, kEquipStone = 22, kEquipSoul = 23 };

// Copied byte by byte because message offsets such as 1 are not aligned for a u32. The value keeps
// the machine's byte order.
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// The pair of a paired ring, earring, bracelet or pendant part.
i32 PairedPart(i32 part) {
    // The table must stay symmetric, since ChkEquipBelongSuit may start from either part of a
    // pair.
    switch (part) {
    case 6: return 7;
    case 7: return 6;
    case 20: return 26;
    case 26: return 20;
    case 24: return 25;
    case 25: return 24;
    case 29: return 30;
    case 30: return 29;
    default: return -1;
    }
}

// The status is added only when absent, so refreshing the lights repeatedly doesn't add it again.
// A status of 0, as from a missing config, is ignored.
void AddLight(SNpc* a, i32 status) {
    if (a && status > 0 && !a->GetStatusList()->HasStatus(static_cast<u32>(status)))
        a->GetStatusList()->AddStatus(a->GetIndex(), static_cast<u32>(status));
}
void RmvLight(SNpc* a, i32 status) {
    if (a && status > 0 && a->GetStatusList()->HasStatus(static_cast<u32>(status)))
        a->GetStatusList()->RmvStatusByTemplateID(static_cast<u32>(status));
}

u32 HasUsedSlot(const SItem* it) { return it && it->GetSlots().CalcUsdSlotCount() > 0 ? 1 : 0; }
u32 HasArrange(const SItem* it) {
    if (!it) return 0;
    for (i32 i = 0; i < 5; ++i)
        if (it->GetInlayArrangeStatusID(i) > 0) return 1;
    return 0;
}

}  // namespace

// ---- suits ----

void SPlayerItemList::ReqSaveSuit(i32 i) {
    SSuitInfo* s = GetSuit(i);
    if (!s) return;
    // A suit stores pool indexes, not item ids, and the save overwrites every part, including
    // those now empty. An index may later stand for another item, which is why DoSwitchSuit checks
    // it again.
    for (i32 p = 0; p < itempart_num; ++p) s->parts[p] = m_equip[p];
    OnSaveSuitSucess(i);
    SetDirtyFlag();
}

void SPlayerItemList::OnSaveSuitSucess(i32 i) {
    if (!GetSuit(i) || m_owner < 0) return;
    SClientCall("SaveSuitSuc").Val(i).SendToIndex(m_owner);
}

// Parts 20 and 24 get a second pass because their pairs, 26 and 25, come later in the loop. Say
// the suit wants A in 20 and B in 26, but A is worn in 26: the pass for 20 skips A as already
// worn, the pass for 26 swaps B in and A out, and only then can A go to 20.
void SPlayerItemList::ReqSwitchSuit(i32 i) {
    if (!GetSuit(i)) return;
    for (i32 p = 0; p < itempart_num; ++p) DoSwitchSuit(i, p);
    DoSwitchSuit(i, 20);
    DoSwitchSuit(i, 24);
}

void SPlayerItemList::DoSwitchSuit(i32 i, i32 part) {
    const SSuitInfo* s = GetSuit(i);
    if (!s || part < 0 || part >= itempart_num) return;
    SItem* it = SGetItemByIndex(s->parts[part]);
    if (!it) return;
    // The item must be in this list under its own id and at the stored pool index, or the index
    // now belongs to something else. Items in the store room are not fetched.
    auto e = m_index.find(it->GetID());
    if (e == m_index.end() || e->second.index != s->parts[part] || e->second.type == pos_room_store) return;
    // An item worn in any part stays there; taking it would strip the other part.
    if (e->second.type == pos_equip) return;
    SItemPos src;
    src.type = e->second.type, src.x = e->second.x, src.y = e->second.y;
    SItemPos dst;
    dst.type = pos_equip, dst.x = part, dst.y = 0;
    ExchangeItem(src, dst);
}

u32 SPlayerItemList::BuildEquipSuitMsg(u8* out, u32 cap) const {
    const i32 n = GetSuitCnt();
    const u32 len = 5 + kSuitMsgSize * static_cast<u32>(n);
    // Too many suits or too small a buffer yields 0 and no message at all, never a shortened list.
    if (n > kMaxSentSuits || len > cap) return 0;
    out[0] = 'w';
    Put32(out + 1, static_cast<u32>(n));
    u8* p = out + 5;
    for (const SSuitInfo& s : m_suits)
        for (i32 part = 0; part < itempart_num; ++part, p += 4) {
            const SItem* it = SGetItemByIndex(s.parts[part]);
            // Pool indexes mean nothing to the client, so each is turned into an item id, with 0
            // for an empty part.
            Put32(p, it ? it->GetID() : 0);
        }
    return len;
}

void SPlayerItemList::SyncEquipSuit() const {
    if (m_owner < 0) return;
    // Sized for the largest message BuildEquipSuitMsg agrees to build.
    u8 buf[5 + kSuitMsgSize * kMaxSentSuits];
    const u32 n = BuildEquipSuitMsg(buf, sizeof buf);
    if (n) SSendMsgToPlayer(m_owner, buf, static_cast<int>(n), 0);
}

u32 SPlayerItemList::ChkEquipBelongSuit(u32 itemId, i32 i) const {
    const SSuitInfo* s = GetSuit(i);
    const SItem* it = SearchID(itemId);
    if (!s || !it || it->GetGenre() != item_equip) return 0;
    const i32 part = DetailToEquipPart(it->GetDetailType());
    if (part < 0 || part >= itempart_num) return 0;
    const i32 idx = it->GetPoolIndex();
    // The detail type names just one part of a pair, so an item saved in the other one, say 26
    // instead of 20, is found by the pair check below.
    if (s->parts[part] == idx) return 1;
    const i32 pair = PairedPart(part);
    return pair >= 0 && s->parts[pair] == idx ? 1 : 0;
}

u32 SPlayerItemList::ChkIsSuit(u32 itemId) const {
    for (i32 i = 0; i < GetSuitCnt(); ++i)
        if (ChkEquipBelongSuit(itemId, i)) return 1;
    return 0;
}

// Call this while the list still holds the item: once SearchID can't find it, the suits keep its
// index. All suits are searched because several may share an item.
void SPlayerItemList::ChkRemoveBySuit(u32 itemId) {
    const SItem* it = SearchID(itemId);
    if (!it) return;
    for (SSuitInfo& s : m_suits)
        for (i32& p : s.parts)
            if (p == it->GetPoolIndex()) p = -1;
}

// ---- equipment effects ----

void SPlayerItemList::OnEquipChanged() {
    SNpc* avatar = m_owner >= 0 && Ops().avatar ? Ops().avatar(m_owner) : nullptr;
    // Without an avatar both sets are still updated, with -1 as the target.
    const i32 at = avatar ? avatar->GetIndex() : -1;
    m_armorset.Update(at, m_equip);
    m_basicEquip.Update(at, m_equip);
    if (avatar) {
        avatar->GetStatusList()->OnCommonEvent(8, 0, 0);
        m_savedWeaponLook = avatar->GetFigure(2);
    }
    // Starts the score window anew, also when an earlier change has not been reported yet.
    m_equipScoreStamp = NowMs();
}

// Brings each worn item's enabled flag in line with its validity. However many items flip, the
// sets are rebuilt once after the loop, when all flags are final.
void SPlayerItemList::ChkEquips() {
    u32 changed = 0;
    for (i32 p = 0; p < itempart_num; ++p) {
        SItem* it = GetEquipment(p);
        if (!it) continue;
        const u32 valid = it->IsValidEquip();
        if (!it->IsEnabled() && valid) {
            it->Enable(1);
            changed = 1;
        } else if (it->IsEnabled() && !valid) {
            it->Enable(0);
            changed = 1;
        }
    }
    if (changed) OnEquipChanged();
    // Runs even when nothing flipped, because the stamp may come from a change made elsewhere
    // since the last check.
    ContributeEquipScore();
}

i32 SPlayerItemList::CalcTotalEquipVal() const {
    // Added as unsigned so that an overflow wraps instead of being undefined.
    u32 sum = 0;
    for (i32 p = 0; p < itempart_num; ++p)
        if (SItem* it = GetEquipment(p)) sum += static_cast<u32>(it->GetValue());
    return static_cast<i32>(sum);
}

void SPlayerItemList::ContributeEquipScore() {
    // The stamp is cleared after reporting, so each change is reported at most once. With a stamp
    // of 10000, a call at 13000 still reports and one at 13001 does not.
    if (m_equipScoreStamp == 0) return;
    const u64 now = NowMs();
    // A stamp found stale stays until the next change sets it anew.
    if (now < m_equipScoreStamp || now - m_equipScoreStamp > kScoreWindowMs) return;
    if (Ops().equipScore) Ops().equipScore(m_owner, CalcTotalEquipVal());
    m_equipScoreStamp = 0;
}

// First half of a weapon refresh. A usable weapon is switched off and on, and the flag leaves the
// rest to DlyRefreshWeapon; with no enabled weapon, or one without look or status, figure 2 is set
// to 1.
void SPlayerItemList::RrefreshWeapon() {
    SNpc* avatar = m_owner >= 0 && Ops().avatar ? Ops().avatar(m_owner) : nullptr;
    if (!avatar) return;
    SItem* it = GetEquipment(17);
    if (!it || !it->IsEnabled()) {
        avatar->ChgFigure(2, 1);
        return;
    }
    const i32 look = it->GetRes(avatar->GetProf(), static_cast<i32>(avatar->GetSex()));
    // A positive look for this profession and sex is enough, and so is a basic status alone.
    if ((it->GetResType() >= 0 && look > 0) || it->GetBasicStatusID(0) != 0) {
        it->Enable(0);
        it->Enable(1);
        m_weaponRefresh = 1;
    } else {
        avatar->ChgFigure(2, 1);
    }
}

void SPlayerItemList::DlyRefreshWeapon() {
    if (!m_weaponRefresh) return;
    SItem* it = GetEquipment(17);
    if (it && it->GetBasicStatusID(0) != 0) {
        const u32 st = static_cast<u32>(it->GetBasicStatusID(0));
        SNpc* avatar = m_owner >= 0 && Ops().avatar ? Ops().avatar(m_owner) : nullptr;
        // If the set already applied the status, it is removed and added again to take effect
        // anew. Otherwise the sets are updated, which also restarts the score window.
        if (m_basicEquip.IsStatusSetuped(st) && avatar) {
            avatar->GetStatusList()->RmvStatusByTemplateID(st);
            avatar->GetStatusList()->AddStatus(avatar->GetIndex(), st);
        } else {
            OnEquipChanged();
        }
    }
    // Cleared whatever was found, so each RrefreshWeapon leads to one delayed attempt.
    m_weaponRefresh = 0;
}

namespace {

// The step lights: the highest step whose threshold the level reaches; all steps off below step 0.
void StepLight(SNpc* a, i32 kind, i32 level) {
    if (!a) return;
    // The search runs from the top and relies on thresholds that rise with the step: with 5, 10,
    // 15, 20 and 25, level 17 stops at step 2. If the config is missing, every threshold and
    // status is 0, so step 4 is picked and AddLight ignores it.
    if (level >= StepLevel(kind, 0)) {
        for (i32 k = 4; k >= 0; --k)
            if (StepLevel(kind, k) <= level) {
                AddLight(a, StepBuff(kind, k));
                return;
            }
    }
    for (i32 k = 0; k < 5; ++k) RmvLight(a, StepBuff(kind, k));
}

void Toggle(SNpc* a, u32 on, i32 key) {
    if (on)
        AddLight(a, LightCfg(key));
    else
        RmvLight(a, LightCfg(key));
}

}  // namespace

// Declares the avatar pointer and returns from the surrounding method when there is none, so it
// must come first and fits only methods that return void.
#define ORV_LIGHT_AVATAR                                                                           \
    SNpc* a = PlayerValid() && Ops().avatar ? Ops().avatar(m_owner) : nullptr;                     \
    if (!a) return

void SPlayerItemList::RefreshArmsLight() {
    ORV_LIGHT_AVATAR;
    SItem* w = GetEquipment(17);
    if (!w) {
        // Lights are removed directly rather than through StepLight with level 0, because a
        // threshold of 0 would light a missing weapon.
        for (i32 k = 0; k < 5; ++k) RmvLight(a, StepBuff(0, k));
        return;
    }
    StepLight(a, 0, w->GetUpgrade());
}

void SPlayerItemList::RefreshEquipLight() {
    ORV_LIGHT_AVATAR;
    // The level is the sum over parts 18 to 30, without the weapon in 17: thirteen pieces at
    // upgrade 5 make 65.
    i32 sum = 0;
    for (i32 p = 18; p <= 30; ++p)
        if (SItem* it = GetEquipment(p)) sum += it->GetUpgrade();
    StepLight(a, 1, sum);
}

void SPlayerItemList::RefreshArmsStoneLight() {
    ORV_LIGHT_AVATAR;
    Toggle(a, HasUsedSlot(GetEquipment(17)), kArmsStone);
}

void SPlayerItemList::RefreshEquipStoneLight() {
    ORV_LIGHT_AVATAR;
    u32 on = 0;
    // One piece with a used slot is enough to light the whole equipment.
    for (i32 p = 18; p <= 30; ++p) on |= HasUsedSlot(GetEquipment(p));
    Toggle(a, on, kEquipStone);
}

void SPlayerItemList::RefreshArmsSoulLight() {
    ORV_LIGHT_AVATAR;
    Toggle(a, HasArrange(GetEquipment(17)), kArmsSoul);
}

void SPlayerItemList::RefreshEquipSoulLight() {
    ORV_LIGHT_AVATAR;
    u32 on = 0;
    for (i32 p = 18; p <= 30; ++p) on |= HasArrange(GetEquipment(p));
    Toggle(a, on, kEquipSoul);
}

#undef ORV_LIGHT_AVATAR

void SPlayerItemList::RefreshArmsAllLight() { RefreshArmsLight(), RefreshArmsStoneLight(), RefreshArmsSoulLight(); }

void SPlayerItemList::RefreshEquipAllLight() {
    RefreshEquipLight(), RefreshEquipStoneLight(), RefreshEquipSoulLight();
}

void SPlayerItemList::RefreshAllLight() {
    // A switch rather than a table of member pointers: g++ 12 with the bounds sanitizer checked such a table's
    // index a second time from a clobbered register and aborted the server at the first marked light.
    for (i32 f = 0; f < 6; ++f) {
        if (!m_lightDirty[f]) continue;
        // Cleared before the refresh, so a mark set while it runs is kept for a later pass. The
        // flag order must match the cases below: 0 to 2 for the weapon, 3 to 5 for the equipment.
        m_lightDirty[f] = 0;
        switch (f) {
        case 0: RefreshArmsLight(); break;
        case 1: RefreshArmsStoneLight(); break;
        case 2: RefreshArmsSoulLight(); break;
        case 3: RefreshEquipLight(); break;
        case 4: RefreshEquipStoneLight(); break;
        default: RefreshEquipSoulLight(); break;
        }
    }
}

// ---- the equipment view ----

u32 SPlayerItemList::BuildEquipView(u8* out, u32 cap, u32 mask, u8 a, u32 b) const {
    SNpc* avatar = m_owner >= 0 && Ops().avatar ? Ops().avatar(m_owner) : nullptr;
    if (cap > kViewMax) cap = kViewMax;
    // The header must fit, which also keeps the subtraction in room() from wrapping, since at
    // never passes cap.
    if (!avatar || cap < kViewHead) return 0;
    out[0] = 's';
    Put32(out + 1, Ops().playerId ? Ops().playerId(m_owner) : 0);
    out[5] = static_cast<u8>(avatar->GetProf());
    out[6] = static_cast<u8>(avatar->GetSex());
    out[7] = a;
    Put32(out + 8, b);
    // Collects the sections really written. A fixed section that doesn't fit is skipped and a
    // smaller one may still follow, so the reader must go by this value and not by the requested
    // mask.
    u32 have = 0;
    u32 at = kViewHead;
    auto room = [&](u32 n) { return cap - at >= n; };
    if ((mask & 1) && room(59)) {
        // Zeroed first so that the card holds no leftover bytes when the hook is not installed or
        // fills only a part.
        std::memset(out + at, 0, 59);
        if (Ops().viewCard) Ops().viewCard(m_owner, out + at);
        // Bytes 16 and 58 are forced to zero after the hook, which ends any text running up to
        // them.
        out[at + 16] = 0;
        out[at + 58] = 0;
        at += 59, have |= 1;
    }
    if ((mask & 2) && room(28)) {
        // 24 figures of one byte each plus four bytes for the hair make the 28 reserved.
        for (u32 i = 0; i < 24; ++i) out[at + i] = static_cast<u8>(avatar->GetFigure(i));
        Put32(out + at + 24, static_cast<u32>(avatar->GetUnaryAttr(SNUA_HAIR)));
        at += 28, have |= 2;
    }
    if ((mask & 4) && room(44)) {
        const i32 cur = compound_current_idx;
        const i32 v[11] = {avatar->GetCompoundAttr(SNCA_LIFEMAX, cur),
                           avatar->GetCompoundAttr(SNCA_MANAMAX, cur),
                           avatar->GetRangeAttr(0, 0, cur),
                           avatar->GetRangeAttr(0, 1, cur),
                           avatar->GetRangeAttr(1, 0, cur),
                           avatar->GetRangeAttr(1, 1, cur),
                           avatar->GetCompoundAttr(SNCA_WEAPONENERGY_REC, cur),
                           avatar->GetCompoundAttr(SNCA_DEFENSE0, cur),
                           avatar->GetCompoundAttr(SNCA_DEFENSE1, cur),
                           avatar->GetCompoundAttr(SNCA_EXPLODE, cur),
                           avatar->GetCompoundAttr(SNCA_EXPLODE_RES, cur)};
        for (i32 i = 0; i < 11; ++i) Put32(out + at + 4 * i, static_cast<u32>(v[i]));
        at += 44, have |= 4;
    }
    if ((mask & 8) && room(148)) {
        // 25 values take the first 100 bytes and 12 more the next 48, together 148.
        for (u32 i = 0; i < 25; ++i)
            Put32(out + at + 4 * i, static_cast<u32>(avatar->GetCompoundAttr(SNCA_ELEM_BEGIN + i, compound_current_idx)));
        for (u32 i = 0; i < 12; ++i)
            Put32(out + at + 100 + 4 * i,
                  static_cast<u32>(avatar->GetCompoundAttr(SNCA_DEBUFF_BEGIN + i, compound_current_idx)));
        at += 148, have |= 8;
    }
    if ((mask & 32) && room(8)) {
        u32 pet = 0, mount = 0;
        if (Ops().viewPets) Ops().viewPets(m_owner, &pet, &mount);
        Put32(out + at, pet), Put32(out + at + 4, mount);
        at += 8, have |= 32;
    }
    // Written after bit 32 although its bit is lower: the item list has no count or length, so it
    // has to run to the end of the message.
    if ((mask & 16) && cap - at > 4) {
        have |= 16;
        for (i32 p = 0; p < itempart_num; ++p) {
            const SItem* it = GetEquipment(p);
            if (!it) continue;
            // Unlike the fixed sections, an item that doesn't fit cancels the whole view, since
            // the reader could not tell a shortened list from a complete one.
            if (cap - at <= 4) return 0;
            Put32(out + at, static_cast<u32>(p));
            const u32 n = it->GetItemViewData(out + at + 4, cap - at - 4, 31);
            if (n == 0) return 0;
            at += 4 + n;
        }
    }
    // Filled in last because only now is it known which sections went in.
    Put32(out + 12, have);
    return at;
}

void SPlayerItemList::SendEquipViewTo(i32 targetPlayer, u32 mask, u8 a, u32 b) const {
    if (targetPlayer < 0) return;
    // Kept off the stack because of its size, and one per thread so that threads don't overwrite
    // each other's view.
    static thread_local u8 buf[kViewMax];
    const u32 n = BuildEquipView(buf, sizeof buf, mask, a, b);
    if (n) SSendMsgToPlayer(targetPlayer, buf, static_cast<int>(n), 0);
}
