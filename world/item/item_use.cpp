// What an item does for its owner: the use checks and the use itself, the wearing requirements, and the
// attributes a worn item puts on its wearer's avatar.
#include <lua.hpp>

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/world_communication.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/combat/combat_modules.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/numeric.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_compound_rule.h"
#include "world/item/item_msg.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

// Null unless the player has both an item list and an avatar. Callers that get an avatar back can
// therefore call Ops().itemList without testing the hook again.
SNpc* AvatarOf(i32 player) {
    const SItemOwnerOps& o = Ops();
    if (player < 0 || !o.itemList || !o.itemList(player) || !o.avatar) return nullptr;
    return o.avatar(player);
}

// A missing hook or a negative player reads as 0, so the requirement checks then judge a level,
// profession or talent of 0.
i32 OwnerInt(i32 (*get)(i32), i32 player) { return get && player >= 0 ? get(player) : 0; }

// Compared as whole text, so a target text that differs from this by even one space counts as an
// item target.
const char kNpcTarget[] = "-2|-2|-2|-2|-2|-2|-2|-2";
const char kAnyTalent[] = "1,1,1,1,1,1,1,1";

// A call of an "ItemEnv" hook with (self, player, item, target); its first result as a truth value.
u32 CallItemHook(const char* hook, i32 player, SItem* item, u32 targetId, u32* truth) {
    *truth = 0;
    IScriptEnv* env = SGetScriptEnv();
    void* obj = Ops().object && player >= 0 ? Ops().object(player) : nullptr;
    // The return value says whether the hook ran to its end; its verdict is in truth, which stays
    // 0 on a failure and when the hook returns nothing. Callers have to look at both.
    if (!env || !obj) return 0;
    SScriptCallHelper call(env, SSDataPath("ItemEnv", hook), 1);
    if (!call.IsReady()) return 0;
    // The push order is the order in which the hook receives its arguments after self.
    if (!env->PushVal(SSCRIPTOBJARG{obj, "SPlayer"}) || !env->PushVal(SSCRIPTOBJARG{item, "SItem"}) ||
        !env->PushVal(targetId))
        return 0;
    if (!call.DoCall()) return 0;
    if (call.GetResultNum() >= 1) *truth = lua_toboolean(env->GetState(), call.ResultIdx2StackIdx(0)) ? 1 : 0;
    return 1;
}

i32 ItemCfgInt(i32 section, i32 key) {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(section, key) : 0;
}

// v + trunc(bonus x v / 100) in 32-bit arithmetic.
i32 Scaled(i32 v, i32 bonus) {
    // Multiplied as unsigned because signed overflow would be undefined. The division truncates
    // towards zero: v 50 with bonus 15 adds 750 / 100 = 7 and gives 57, and v -50 gives -57.
    const i32 add = static_cast<i32>(static_cast<u32>(bonus) * static_cast<u32>(v)) / 100;
    return static_cast<i32>(static_cast<u32>(v) + static_cast<u32>(add));
}

}  // namespace

// ---- use ----

u32 SItem::CanBeUse() const {
    switch (GetGenre()) {
    case item_medicine:
    case item_target:
    case item_horse:
        return 1;
    case item_task:
        // A task item qualifies only at level 0, and use type 2 rules it out. For the other genres
        // ChkUse turns type 2 away itself.
        return GetLevel() == 0 && (!m_tmpl.IsValid() || T(SITC_USETYPE) != 2) ? 1 : 0;
    default:
        return 0;
    }
}

u32 SItem::IsNormalUseItem() const {
    // An item without a valid template counts as a normal one.
    if (!m_tmpl.IsValid()) return 1;
    const i32 u = T(SITC_USETYPE);
    return u == -1 || u == 0 ? 1 : 0;
}

u32 SItem::IsScriptUseItem() const { return T(SITC_USETYPE) == 1 ? 1 : 0; }

u32 SItem::IsNoTarget() const { return m_tmpl.Str(SITC_TARGET)[0] == 0 ? 1 : 0; }

u32 SItem::IsNpcTarget() const { return std::strcmp(m_tmpl.Str(SITC_TARGET), kNpcTarget) == 0 ? 1 : 0; }

// Whatever target text is neither empty nor the NPC pattern is taken as an item description, which
// ChkUseItemTarget parses.
u32 SItem::IsItemTarget() const { return !IsNoTarget() && !IsNpcTarget() ? 1 : 0; }

// Only task and target items ask for a target. A medicine with a target text still goes down the
// untargeted path in Use.
u32 SItem::UseNeedTarget() const {
    return (GetGenre() == item_task || GetGenre() == item_target) && !IsNoTarget() ? 1 : 0;
}

// Gives -1 when the item may be used, otherwise the reason of the first check that fails: 24
// expired, 17 category barred by the map, 2 too little room, 16 refused by the script, 18 status
// precondition not met, and 0 for the rest. The order of the checks decides which reason is
// reported. Nothing is consumed here.
i32 SItem::ChkUse(i32 player, u32 targetId, i32 param) const {
    SNpc* avatar = AvatarOf(player);
    if (!avatar) return 0;
    // Bit 2 of the template flags lets a dead avatar use the item.
    if (avatar->IsDead() && (T(SITC_FLAGS) & 2) == 0) return 0;
    if (IsOverdate()) return 24;
    if (!CanBeUse() || !IsMatchLevelRequirement(player)) return 0;
    if (!IsMatchProfessionRequirement(player) || !IsMatchPropertyRequirement()) return 0;
    if (!IsMatchTalentRequirement(player)) return 0;
    if (SMap* map = avatar->GetMap())
        for (i32 i = 0; i < 5; ++i) {
            // Entries of 0 or less bar nothing. An avatar without a map skips this check
            // altogether.
            const i32 c = map->GetItemLimitCate(i);
            if (c > 0 && IsCate(c)) return 17;
        }
    SPlayerItemList* list = Ops().itemList(player);
    if (UseNeedTarget()) {
        if (IsNpcTarget()) {
            SNpc* npc = SNpcStore::FindById(targetId);
            if (!npc || npc->GetMap() != avatar->GetMap()) return 0;
        } else {
            SItem* target = list->SearchID(targetId);
            SItemPos pos;
            // The target has to be in the user's own list, and either worn or in the item box;
            // other places are refused.
            if (!target || !list->GetItemPos(targetId, &pos, nullptr) ||
                (pos.type != pos_equip && pos.type != pos_room_itembox))
                return 0;
            // Here -1 means the target fits, so the remaining checks still run; other values are
            // handed to the caller as they are.
            const i32 r = ChkUseItemTarget(player, *target);
            if (r != -1) return r;
        }
    }
    // The cooldown counts only when the template gives both a time and a group of 0 or more.
    if (T(SITC_CDTIME) >= 0 && T(SITC_GROUP) >= 0 && list && list->IsGroupCoolDown(T(SITC_GROUP))) return 0;
    const i32 useType = T(SITC_USETYPE);
    if (useType == 2) return 0;
    // For script items the hook has the last word, so the status precondition below is not looked
    // at.
    if (useType != -1 && useType != 0) {
        u32 truth = 0;
        if (!CallItemHook("PreUseItem", player, const_cast<SItem*>(this), targetId, &truth)) return 0;
        return truth ? -1 : 16;
    }
    const i32 s = GetBasicStatusID(0);
    // Without a basic status there is nothing left to judge, and the item may be used.
    if (s < 1) return -1;
    // This status exists only to have its precondition evaluated and is not added to a status
    // list. Once it is created, all paths lead to DestroyStatus below; a return in between would
    // leak it.
    SStatus* st = SStatusMgr::CreateStatus(static_cast<u32>(s), 0);
    if (!st) return 0;
    i32 r = -1;
    if (st->HasPrecond()) {
        // The status is judged on whom it would land: the avatar itself, or the target NPC.
        SNpc* on = avatar;
        // The NPC can be null here: an item that has the NPC target text but is not of a targeting
        // genre skipped the lookup above. That case ends as 18.
        if (!IsNoTarget() && !IsItemTarget()) on = SNpcStore::FindById(targetId);
        if (on) st->SetOwner(on->GetIndex());
        st->SetIntVal(0, param);
        if (!on || !st->VarifyPrecond(avatar->GetIndex(), m_itemId, targetId)) r = 18;
    }
    SStatusMgr::DestroyStatus(st);
    return r;
}

// Tells whether this item fits the target: -1 if so, 2 if the item box lacks room, 0 otherwise.
// The description has to match first; after that the particular number picks the extra conditions,
// and numbers without a case have none.
i32 SItem::ChkUseItemTarget(i32 player, const SItem& target) const {
    SCompoundItemDesc desc;
    if (!SItemCompoundRuleHelper::ParseTargetItemDesc(m_tmpl.Str(SITC_TARGET), desc) ||
        !SItemCompoundRuleHelper::MatchDesc(target.GetPoolIndex(), desc, 1))
        return 0;
    const SPlayerItemList* list = Ops().itemList ? Ops().itemList(player) : nullptr;
    const SItemSlotSet& slots = target.GetSlots();
    switch (GetParticular()) {
    case 2:
        if (target.GetGenre() != item_equip) return 0;
        break;
    case 3: {
        const i32 used = slots.CalcUsdSlotCount();
        if (target.GetGenre() != item_equip || used < 1 || used > slots.GetCount()) return 0;
        // The item box needs room for as many items as the target has filled slots: with 3 filled
        // and a room size of 1 the answer is 2.
        if (!list || list->GetRoomSize(SIR_ITEMBOX, 3) < used) return 2;
        break;
    }
    case 1:
        // At least one slot has to be idle: 1 of 2 used passes, 2 of 2 is refused. UseItemTarget
        // later fills the idle slot.
        if (target.GetGenre() != item_equip || slots.GetCount() < 1 || slots.CalcUsdSlotCount() >= slots.GetCount())
            return 0;
        break;
    default:
        break;
    }
    return -1;
}

// Carries out the use and then lets DoUse pay for it. Expiry, requirements and cooldown are not
// tested here, so a caller has to get -1 from ChkUse for the same arguments first.
u32 SItem::Use(i32 player, u32 targetId, i32 param) {
    SNpc* avatar = AvatarOf(player);
    if (!avatar || GetItemCount() < 1) return 0;
    SPlayerItemList* list = Ops().itemList(player);
    if (IsScriptUseItem()) {
        u32 truth = 0;
        // A hook that fails or answers false ends the use before DoUse, so nothing is consumed.
        if (!CallItemHook("UseItem", player, this, targetId, &truth) || !truth) return 0;
        return DoUse(player);
    }
    if (!m_pack.empty()) {
        // Tested before unpacking, so a refusal leaves the pack unopened and uncharged. After
        // unpacking, control goes on to the basic status and DoUse at the end, whereas the two
        // target branches return on their own.
        if (!ChkCanUnPackItem(1)) return 0;
        UnpackItem();
    } else if (UseNeedTarget() && IsItemTarget()) {
        SItem* target = list->SearchID(targetId);
        if (!target) return 0;
        UseItemTarget(player, *target, param);
        return DoUse(player);
    } else if (UseNeedTarget()) {
        SNpc* npc = SNpcStore::FindById(targetId);
        if (!npc) return 0;
        const i32 s = GetBasicStatusID(0);
        // An item without a status does nothing to the NPC but is still charged by DoUse.
        if (s >= 1)
            npc->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(s), m_itemId, targetId,
                                            static_cast<u32>(param));
        return DoUse(player);
    }
    const i32 s = GetBasicStatusID(0);
    if (s > 0) avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(s), m_itemId, 0, static_cast<u32>(param));
    return DoUse(player);
}

// Applies the effect chosen by the particular number, the same number ChkUseItemTarget switches
// on, so a new kind of item needs a case in both. Consuming the item is left to Use.
u32 SItem::UseItemTarget(i32 player, SItem& target, i32 param) {
    SNpc* avatar = AvatarOf(player);
    if (!avatar) return 0;
    (void)param;
    switch (GetParticular()) {
    case 0: {
        const i32 s = GetBasicStatusID(0);
        if (s >= 1) avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(s), m_itemId, target.GetID());
        return 1;
    }
    case 1: {
        const i32 slot = target.GetSlots().GetIdleSlotIdx();
        // The slot refers to the stone by its pool index, not by its item id. With no idle slot
        // the target keeps its inlays and is only synchronised.
        if (slot >= 0) target.GetSlots().SetInlay(slot, m_poolIndex);
        target.SyncItemInlay(player);
        return 1;
    }
    case 2: {
        const char* desc = m_tmpl.Str(SITC_INLAY_DESC);
        // A template without an inlay description passes null rather than an empty text.
        target.RandomSlot(desc[0] ? desc : nullptr);
        target.SyncItemInlay(player);
        return 1;
    }
    case 3:
        target.SyncItemInlay(player);
        return 1;
    default:
        return 0;
    }
}

// Charges one use. Remaining use times go first, then one unit of the stack, and with the last
// unit the count drops to 0. With 3 use times left, the item keeps its count and goes to 2. The
// result is 1 when the charge counts as a successful use.
u32 SItem::DoUse(i32 player) {
    if (player < 0 || !Ops().itemList || !Ops().itemList(player)) return 0;
    u32 r = 0;
    if (m_attrs[SISA_USE_TIMES] >= 2) {
        // Only from 2 upwards: the last use time is not counted down here but costs a unit below.
        ChgAutoSyncAttr(SISA_USE_TIMES, m_attrs[SISA_USE_TIMES] - 1);
        r = 1;
    } else if (GetMaxStackCount() != -1) {
        const i32 count = m_attrs[SISA_COUNT];
        if (T(SITC_STATCK) >= 1 && count >= 2) {
            ChgItemCount(count - 1);
            // The next unit of the stack starts with its use times renewed.
            ResumeUseTimes();
            r = 1;
        } else {
            // The template, the flags and m_uuid are still read after this, so setting the count
            // to 0 must leave this object alive until DoUse returns.
            ChgItemCount(0);
            ChgAutoSyncAttr(SISA_USE_TIMES, 0);
            if (T(SITC_USE_TIMES) > 1) SWorldSendItemMsg(player, 23);
            if (ChkSpecialFlag(SISF_IBSHOP) && Ops().ibUse) Ops().ibUse(player, m_uuid);
            r = count == 1 ? 1 : 0;
        }
    } else {
        // A maximum stack of -1 marks an item that a use does not reduce.
        r = 1;
    }
    // Binding comes last and only after a successful charge, so a failed use does not bind the
    // item.
    if (r && IsUsedBind()) ChgAutoSyncAttr(SISA_BIND, 1);
    return r;
}

// ---- requirements ----

u32 SItem::IsMatchLevelRequirement(i32 player) const {
    return OwnerInt(Ops().level, player) >= m_attrs[SISA_LVREQ] ? 1 : 0;
}

i32 SItem::GetProfessionRequirement(i32 flags[5]) const {
    for (i32 i = 0; i < 5; ++i) flags[i] = 0;
    std::sscanf(m_tmpl.Str(SITC_REQPRO), "%d.%d.%d.%d", &flags[0], &flags[1], &flags[2], &flags[3]);
    return flags[0] + flags[1] + flags[2] + flags[3] + flags[4];
}

u32 SItem::IsMatchProfRequire(i32 prof) const {
    i32 f[5];
    if (GetProfessionRequirement(f) == 5) return 1;
    return prof >= 0 && prof < 5 && f[prof] > 0 ? 1 : 0;
}

u32 SItem::IsMatchProfessionRequirement(i32 player) const { return IsMatchProfRequire(OwnerInt(Ops().prof, player)); }

u32 SItem::GetProfessionRequirementMask() const {
    if (!m_tmpl.IsValid()) return 0;
    i32 f[5];
    GetProfessionRequirement(f);
    u32 mask = 0;
    for (i32 i = 0; i < 5; ++i)
        if (f[i] != 0) mask |= 1u << i;
    return mask;
}

u32 SItem::IsMatchTalentRequirement(i32 player) const {
    const char* text = m_tmpl.Str(SITC_REQTALENT_SERIES);
    if (!m_tmpl.IsValid() || text[0] == 0 || std::strcmp(text, kAnyTalent) == 0) return 1;
    // Talents count from 1 and the flags from 0. A talent of 0, which is also what a missing hook
    // gives, becomes -1 and is refused.
    const i32 t = OwnerInt(Ops().mainTalent, player) - 1;
    if (t < 0 || t > 9) return 0;
    // Eight flags are read but t can reach 9, so the array has ten zeroed entries; for t of 8 or 9
    // a zero is found and the item is refused. With "1,0,1,0,0,0,0,0", talent 3 finds flag 2 set
    // and passes.
    i32 f[10] = {};
    std::sscanf(text, "%d,%d,%d,%d,%d,%d,%d,%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
    return f[t] != 0 ? 1 : 0;
}

u32 SItem::CanBeSetup(i32 player) const {
    return player >= 0 && SGetValidPlayer(player) && IsMatchProfessionRequirement(player) &&
                   IsMatchPropertyRequirement() && IsMatchLevelRequirement(player)
               ? 1
               : 0;
}

// Adds the expiry and talent tests to CanBeSetup, which leaves both out.
u32 SItem::CanBeEquip(i32 player) const {
    return !IsOverdate() && CanBeSetup(player) && IsMatchTalentRequirement(player) ? 1 : 0;
}

// Level and profession are not tested here. An item without a valid owner skips the talent test,
// and zero durability counts only when the item has a maximum above 0.
u32 SItem::IsValidEquip() const {
    const i32 owner = ValidOwner();
    if (owner >= 0 && !IsMatchTalentRequirement(owner)) return 0;
    if (m_attrs[SISA_MAX_DURABILITY] > 0 && m_attrs[SISA_DURABILITY] == 0) return 0;
    return IsOverdate() ? 0 : 1;
}

// ---- on the wearer ----

void SItem::Enable(u32 on) {
    on = on ? 1 : 0;
    // Repeated calls must stop here: a second ApplyAttr would add the attributes twice, and one
    // DeApplyAttr could not undo that.
    if (m_enabled == on) return;
    m_enabled = on;
    const i32 owner = ValidOwner();
    SNpc* avatar = AvatarOf(owner);
    if (!avatar) return;
    const i32 part = T(SITC_FIGURE_PART);
    if (on) {
        ApplyAttr(avatar);
        i32 look = part;
        // Figure parts 10 and 11 share one kind of item, so the place where it is worn picks the
        // look: position type 6 gives 10, others 11.
        if (part == 10 || part == 11) {
            SItemPos pos;
            SPlayerItemList* list = Ops().itemList(owner);
            if (list && list->GetItemPos(m_itemId, &pos, nullptr)) look = pos.type == 6 ? 10 : 11;
        }
        avatar->ChgFigure(static_cast<u32>(look),
                          static_cast<u32>(GetRes(avatar->GetProf(), static_cast<i32>(avatar->GetSex()))));
    } else {
        DeApplyAttr(avatar);
        avatar->ChgFigure(static_cast<u32>(part), 1);
    }
}

// The percentage that Scaled adds: the factor for the colour times the batch count, plus the total
// upgrade. Factor 2, 3 batches and an upgrade of 10 give 16. A colour outside 0..5 uses the factor
// of colour 0.
i32 SItem::GetRandomBonus() const {
    const i32 c = m_color >= 0 && m_color <= 5 ? m_color : 0;
    const i32 f = ItemCfgInt(SICS_AFFECTRANDOM, c);
    return static_cast<i32>(static_cast<u32>(f) * static_cast<u32>(m_batchCnt) +
                            static_cast<u32>(m_attrs[SISA_TOTAL_UPGRADE_P]));
}

namespace {

// Applies (sign 1) or removes (sign -1) one appended attribute.
void Mod(SNpc* actor, i32 type, i32 v, i32 sign) {
    // Type -1 marks an unused attribute, and types above 117 are not passed on to the numeric
    // code.
    if (type == -1 || v == 0 || type > 117) return;
    // Negated as unsigned, since negating the smallest i32 as signed would overflow.
    SNpcNumeric::Modify(actor, type, sign > 0 ? v : static_cast<i32>(0u - static_cast<u32>(v)));
}

}  // namespace

// DeApplyAttr keeps no record of what was added but computes the amounts anew. Selected attribute,
// colour, upgrade, batches, stones and active skill therefore have to be the same at both calls;
// to change one on a worn item, take the attributes off first and put them back afterwards.
void SItem::ApplyAttr(SNpc* actor) {
    if (!actor) return;
    const i32 sel = m_attrs[SISA_SELECTED_ATTR];
    if (sel >= 0 && sel <= 2) Mod(actor, GetSelectableAttrType(sel), GetSelectableAttrVal(sel), 1);
    const i32 bonus = GetRandomBonus();
    for (i32 i = 0; i < SITEM_RANDOM_ATTR_NUM; ++i) {
        const i32 t = GetRandomAttrType(i), v = GetRandomAttrVal(i, 0);
        if (t != -1 && v != 0) Mod(actor, t, Scaled(v, bonus), 1);
    }
    if (const SItemRandomBatchSet* batch = SGetItemRandomBatch(m_tmplId)) {
        for (i32 k = 0; k < SITEM_BATCH_NUM; ++k) {
            const u32 id = m_batch[k].id;
            if (id == 0) continue;
            // Batch ids count from 1 and rows from 0, which leaves id 0 free to mean an empty
            // batch.
            const i32 row = static_cast<i32>(id) - 1;
            for (i32 j = 0; j < SITEM_RANDOM_ATTR_NUM; ++j)
                Mod(actor, static_cast<i32>(batch->GetInt(row, SIRB_ATTR_TYPE_0 + 2 * j)), GetRandomBatchAttrVal(k, j), 1);
            const u32 st = batch->GetInt(row, SIRB_STATUS_0);
            if (st != 0) actor->GetStatusList()->AddStatus(actor->GetIndex(), st);
        }
    }
    if (const i32 skill = GetActivateSkillID()) actor->GetSkillList()->AddSkill(static_cast<u32>(skill), 0);
    // Stones are items themselves, so the call recurses and each stone's attributes are scaled by
    // its own bonus, not by that of the item holding it.
    for (i32 i = 0; i < m_slots.GetCount(); ++i)
        if (SItem* stone = GetInlayStoneByIdx(i)) stone->ApplyAttr(actor);
    m_value = -1;
    if (GetGenre() == item_equip && GetDetailType() == 16)
        if (const i32 st = GetActiveElemBuffId()) actor->GetStatusList()->AddStatus(actor->GetIndex(), static_cast<u32>(st));
}

// Has to mirror ApplyAttr part by part; whatever is added there needs its counterpart here, or it
// stays on the wearer after the item comes off.
void SItem::DeApplyAttr(SNpc* actor) {
    if (!actor) return;
    const i32 sel = m_attrs[SISA_SELECTED_ATTR];
    if (sel >= 0 && sel <= 2) Mod(actor, GetSelectableAttrType(sel), GetSelectableAttrVal(sel), -1);
    const i32 bonus = GetRandomBonus();
    for (i32 i = 0; i < SITEM_RANDOM_ATTR_NUM; ++i) {
        const i32 t = GetRandomAttrType(i), v = GetRandomAttrVal(i, 0);
        if (t != -1 && v != 0) Mod(actor, t, Scaled(v, bonus), -1);
    }
    if (const SItemRandomBatchSet* batch = SGetItemRandomBatch(m_tmplId)) {
        for (i32 k = 0; k < SITEM_BATCH_NUM; ++k) {
            const u32 id = m_batch[k].id;
            if (id == 0) continue;
            const i32 row = static_cast<i32>(id) - 1;
            for (i32 j = 0; j < SITEM_RANDOM_ATTR_NUM; ++j)
                Mod(actor, static_cast<i32>(batch->GetInt(row, SIRB_ATTR_TYPE_0 + 2 * j)), GetRandomBatchAttrVal(k, j), -1);
            // Taken off the wearer's own list, the mirror of how ApplyAttr put it on.
            const u32 st = batch->GetInt(row, SIRB_STATUS_0);
            if (st != 0) actor->GetStatusList()->RmvStatusByTemplateID(st);
        }
    }
    if (const i32 skill = GetActivateSkillID()) actor->GetSkillList()->RemoveSkill(static_cast<u32>(skill));
    for (i32 i = 0; i < m_slots.GetCount(); ++i)
        if (SItem* stone = GetInlayStoneByIdx(i)) stone->DeApplyAttr(actor);
    // The buff is looked up again from the active element, so that element must not change between
    // putting on and taking off.
    if (GetGenre() == item_equip && GetDetailType() == 16)
        if (const i32 st = GetActiveElemBuffId()) actor->GetStatusList()->RmvStatusByTemplateID(static_cast<u32>(st));
}

// ---- queries ----

i32 SItem::GetRandomAttrVal(i32 i, u32 useMax) const {
    // An index above 4 gives -1 while a negative one gives 0, so 0 does not tell a bad index from
    // an attribute without a value.
    if (i > 4) return -1;
    if (i < 0 || !m_tmpl.IsValid()) return 0;
    switch (T(SITC_RANDOM_ATTR_TYPE_METHORD)) {
    // Template columns come in pairs of type and value: attribute 2 has its type at offset 4 and
    // its value at offset 5. Method 0 takes that fixed value; method 1 takes the one kept on the
    // item, or its maximum.
    case 0: return T(SITC_RANDOM_ATTR_TYPE_0 + 2 * i + 1);
    case 1: return useMax ? m_randMax[i] : m_randVal[i];
    default: return 0;
    }
}

i32 SItem::GetRandomAttrType(i32 i) const {
    if (i > 4 || i < 0) return -1;
    return T(SITC_RANDOM_ATTR_TYPE_0 + 2 * i);
}

i32 SItem::GetSelectableAttrType(i32 i) const { return i > 2 || i < 0 ? -1 : T(SITC_SELECT_TYPE_0 + 2 * i); }

i32 SItem::GetSelectableAttrVal(i32 i) const { return i > 2 || i < 0 ? -1 : T(SITC_SELECT_TYPE_0 + 2 * i + 1); }

i32 SItem::GetActivateSkillID() const {
    // Only 0..2 name a skill column; other values mean no active skill and give 0, which callers
    // test for.
    if (m_activeSkill < 0 || m_activeSkill > 2) return 0;
    return T(SITC_RANDOM_SKILL_ID_0 + 2 * m_activeSkill);
}

i32 SItem::GetActiveElemBuffId() const {
    const i32 e = GetActiveElem();
    if (e < 0 || e > 4 || !Ops().cfg) return 0;
    const i32 v = Ops().cfg(SILC_ELEM_BUFFID_0 + e);
    // A negative setting is turned into 0, so callers need only test for nonzero.
    return v < 0 ? 0 : v;
}

i32 SItem::GetBaseAppendAttr(i32 type, u32 useMax) const {
    if (type > 117) return 0;
    i32 v = 0;
    const i32 sel = m_attrs[SISA_SELECTED_ATTR];
    if (sel >= 0 && sel <= 2 && GetSelectableAttrType(sel) == type) v = GetSelectableAttrVal(sel);
    for (i32 i = 0; i < SITEM_RANDOM_ATTR_NUM; ++i)
        if (GetRandomAttrType(i) == type)
            v = static_cast<i32>(static_cast<u32>(v) + static_cast<u32>(GetRandomAttrVal(i, useMax)));
    // The bonus is applied once to the sum, so rounding differs from ApplyAttr, which scales
    // random attributes one by one: two values of 15 at 10 percent give 33 here but 16 + 16 = 32
    // there.
    return Scaled(v, GetRandomBonus());
}

// Each inlaid stone adds its own total, already scaled by its own bonus; the bonus of this item
// does not touch it.
i32 SItem::GetAppendAttr(i32 type) const {
    if (type > 117) return 0;
    i32 v = GetBaseAppendAttr(type, 0);
    for (i32 i = 0; i < m_slots.GetCount(); ++i)
        if (SItem* stone = GetInlayStoneByIdx(i))
            v = static_cast<i32>(static_cast<u32>(v) + static_cast<u32>(stone->GetAppendAttr(type)));
    return v;
}

// The plain sum of matching random attributes, without bonus, selected attribute or stones.
// Methods other than 0 and 1 contribute nothing.
i32 SItem::GetBasicAttr(i32 type) const {
    if (type > 117) return 0;
    i32 v = 0;
    const i32 method = T(SITC_RANDOM_ATTR_TYPE_METHORD);
    for (i32 i = 0; i < SITEM_RANDOM_ATTR_NUM; ++i)
        if (GetRandomAttrType(i) == type)
            v += method == 0 ? T(SITC_RANDOM_ATTR_TYPE_0 + 2 * i + 1) : method == 1 ? m_randVal[i] : 0;
    return v;
}
