// The items the system gives and takes: creating items from a template in stacks, putting them into the item
// list, logging them and dropping on the ground what does not fit (gifts and pick-ups), pick-ups of ground
// objects, the level gifts and the overweight status.
#include <cstdio>

#include "core/server_interface_imp.h"
#include "world/combat/combat_modules.h"
#include "world/combat/npcstatus.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_cfgs.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_event_rows.h"
#include "world/player/playerset.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_cfgs.h"

namespace {

// item_log_lv_min of the item configuration: items below it are not logged.
i32 ItemLogLvMin() {
    const SItemCfg* c = SGetItemCfg();
    // Without the configuration the minimum is 0, so items of log level 0 and above are logged.
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}
constexpr i32 kTaskGenre = 3;
constexpr u32 kLvGiftTaskVal = 30;
constexpr i32 kWholeCount = -1;  // 4294967295: every such item
// A squared distance, compared without a root: 512 * 512 is 262144, so an object exactly 512 away
// is out of reach and anything nearer is within it.
constexpr i64 kPickupDist2 = 262143;
constexpr i32 kDropAroundRange = 200;

SItemTemplateId Tmpl(i32 g, i32 d, i32 p, i32 l) {
    SItemTemplateId t;
    t.genre = g, t.detailType = d, t.particular = p, t.level = l;
    return t;
}

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

}  // namespace

// Builds a temporary status to ask its precondition: 1 when it holds or there is none, 0 when it
// fails, -1 when there is no character or no status. The temporary is destroyed before returning
// and never attached, so the test changes nothing for the player's real statuses.
i32 SPlayer::TestStatusPrecond(u32 templateId, u32 a, u32 b) {
    SNpc* avatar = GetNpc();
    SStatus* st = avatar && templateId != 0 ? SStatusMgr::CreateStatus(templateId, 0) : nullptr;
    if (!st) return -1;
    st->SetOwner(avatar->GetIndex());
    const i32 ok = !st->HasPrecond() || st->VarifyPrecond(avatar->GetIndex(), a, b) ? 1 : 0;
    SStatusMgr::DestroyStatus(st);
    return ok;
}

// ---- adding ----

u32 SPlayer::SysAddItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 addType, i32 reason,
                        i32 sub, u32 mark, u32 notify, u32 equip, i32 randSeed, i32 upgrade, i32 lifetime) {
    // Gives count items in stacks: 25 pieces with a stack size of 10 become 10, 10 and 5. A return
    // of 0 can come after some stacks were already added, and those stay with the player.
    const SItemTemplateId tid = Tmpl(genre, detail, particular, level);
    const SItemTemplate t = SGetItemTemplate(tid);
    if (!t.IsValid() || count < 1) return 0;
    // A template without a positive stack size counts as 1 per stack; with 0 the loop would never
    // get smaller.
    const i32 stack = t.Int(SITC_STATCK) > 0 ? t.Int(SITC_STATCK) : 1;
    for (i32 left = count; left > 0;) {
        const i32 n = left < stack ? left : stack;
        i32 idx = SItemMgr::CreateItem(tid, n, 0);
        SItem* it = SGetItemByIndex(idx);
        if (!it) return 0;
        it->SysRandGen(randSeed);
        // Stored as a point in time and not a duration: the current time in seconds plus the
        // lifetime. A lifetime of 0 or less sets no expiry here.
        if (lifetime > 0) it->SetAttr(SISA_EXPIRY, static_cast<i32>(Now() + static_cast<u32>(lifetime)));
        if (mark != 0) it->SetAttr(SISA_COMPOUND_FLAG, static_cast<i32>(mark));
        // Add type 8 is what TaskAddItem passes. The statistics take items strictly above the log
        // minimum and leave out task items, while the event row below also takes items exactly at
        // the minimum.
        if (addType == 8 && it->GetLogLevel() > ItemLogLvMin() && genre != kTaskGenre) {
            if (SWorldStatisticMgr* stat = SGetWorldStatistic()) {
                stat->CommonItemChg(tid, n, 0);
                stat->CommonTaskItemChg(static_cast<u32>(sub), tid, n);
            }
        }
        if (!m_itemList.Add(idx, addType, nullptr)) {
            // The list did not take the item, so it is destroyed here, where its index is still
            // known.
            SItemMgr::DestoryItem(idx);
            if (notify) SendChatSysMsg(77, 2000);
            return 0;
        }
        if (upgrade > 0) it->UpgradeLvAttrP(upgrade);
        // Equips genre 0 only, and only if the list really holds this index after Add.
        if (equip && genre == 0 && m_itemList.IsHolding(idx))
            m_itemList.Equip(idx, m_itemList.DetailToEquipPart(detail));
        if (it->GetLogLevel() >= ItemLogLvMin())
            SPlayerEventRows::AddItem(m_poolIndex, idx, reason, sub, 0, n);
        left -= n;
    }
    return 1;
}

u32 SPlayer::TaskAddItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 sub, u32 mark,
                         u32 notify, i32 randSeed) {
    // In this state the player gets nothing but task items (genre 3), so tasks that hand out their
    // own items can still go on.
    if (m_antienthral.GetState() == SATS_ZERO && genre != kTaskGenre) {
        SendChatSysMsg(2101, 2000);
        return 0;
    }
    // Upgrade and lifetime are passed as -1 because SysAddItem acts only on values above 0; equip
    // is 0, so task items are never put on at once.
    return SysAddItem(genre, detail, particular, level, count, 8, 37, sub, mark, notify, 0, randSeed, -1, -1);
}

u32 SPlayer::TaskAddItemStr(const char* templateText, i32 count, i32 sub, u32 mark, u32 notify) {
    SItemTemplateId t;
    // A null or unreadable template text gives 0 before anything is created.
    if (!templateText || !SItemTemplateStr2Id(templateText, t)) return 0;
    return TaskAddItem(t.genre, t.detailType, t.particular, t.level, count, sub, mark, notify, -1);
}

u32 SPlayer::DoGiftItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 sub, u32 mark, u32 notify,
                        i32 randSeed, i32 addType) {
    // Splits into stacks like SysAddItem, but a stack that does not fit goes on the ground and the
    // loop continues, so a full bag alone does not make the gift fail.
    const SItemTemplateId tid = Tmpl(genre, detail, particular, level);
    const SItemTemplate t = SGetItemTemplate(tid);
    if (!t.IsValid() || count < 1) return 0;
    const i32 stack = t.Int(SITC_STATCK) > 0 ? t.Int(SITC_STATCK) : 1;
    for (i32 left = count; left > 0;) {
        const i32 n = left < stack ? left : stack;
        i32 idx = SItemMgr::CreateItem(tid, n, 0);
        SItem* it = SGetItemByIndex(idx);
        if (!it) return 0;
        it->SysRandGen(randSeed);
        if (mark != 0) it->SetAttr(SISA_COMPOUND_FLAG, static_cast<i32>(mark));
        if (m_itemList.Add(idx, addType, nullptr)) {
            // Only what entered the item list is logged as added; a stack dropped on the ground
            // gets no row here.
            if (it->GetLogLevel() >= ItemLogLvMin())
                SPlayerEventRows::AddItem(m_poolIndex, idx, 37, sub, 0, n);
        } else {
            if (notify) SendChatSysMsg(77, 2000);
            // The dropped stack belongs to this player, with 3600 as its protect time. If no
            // object can be made either, the item has no holder left and is destroyed.
            if (!DropItemAround(idx, 1, 3600)) {
                SItemMgr::DestoryItem(idx);
                return 0;
            }
        }
        left -= n;
    }
    return 1;
}

// ---- removing ----

u32 SPlayer::SysRmvItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 reason, i32 sub) {
    // Adds both boxes up in 64 bits and compares first, so that a shortage is refused before a
    // single item is removed.
    const i64 held = static_cast<i64>(m_itemList.CountItemInBox(genre, detail, particular, level)) +
                     m_itemList.CountItemInTaskBox(genre, detail, particular, level);
    if (held < count) return 0;
    if (count < 1) return 1;
    i32 left = count;
    // Bounded by the items held: each pass removes one whole item or ends.
    while (left > 0) {
        // The task box is emptied before the item box. Each pass searches again, since the item
        // found before has been destroyed.
        SItem* it = m_itemList.FindInTaskBox(genre, detail, particular, level);
        if (!it) it = m_itemList.FindInItemBox(genre, detail, particular, level);
        if (!it) return 0;
        const i32 idx = it->GetPoolIndex();
        // A stack larger than the rest is only reduced, and that ends the job: to remove 12 from
        // stacks of 5 and 10, the 5 goes whole and then 7 are taken from the 10.
        if (it->GetItemCount() > left) return m_itemList.RemoveCount(it->GetID(), left, 0, reason, 0);
        // Read now, because the item no longer exists when left is reduced.
        const i32 pieces = it->GetItemCount();
        if (!m_itemList.Remove(it->GetID(), 6)) return 0;
        // Logged between Remove and DestoryItem, since the row names the item by its pool index
        // and that must still be valid.
        if (it->GetLogLevel() >= ItemLogLvMin()) SPlayerEventRows::RmvItem(m_poolIndex, idx, reason, sub);
        SItemMgr::DestoryItem(idx);
        left -= pieces;
    }
    return 1;
}

u32 SPlayer::TaskRmvItem(i32 genre, i32 detail, i32 particular, i32 level, i32 count, i32 sub) {
    // Must be replaced by a real count here: SysRmvItem would take -1 as nothing to remove and
    // return 1.
    if (count == kWholeCount) count = m_itemList.CountItemInAllBox(genre, detail, particular, level);
    return SysRmvItem(genre, detail, particular, level, count, 50, sub);
}

// ---- the ground ----

u32 SPlayer::DropItemAround(i32 itemIndex, u32 belongToMe, i32 lifetime) {
    SNpc* npc = GetNpc();
    SObjSet* objs = SGetObjSet();
    // On 0 the item still belongs to the caller, who must deal with it: DoGiftItem destroys it and
    // Pickup puts it back into its object.
    if (!npc || !objs) return 0;
    SLogicVector pos;
    if (!npc->FindDropablePos(pos, kDropAroundRange)) return 0;
    i32 slot = objs->CreateItemObj(itemIndex, npc->GetMapIndex(), pos, npc->GetID(), 0, npc->IsDead());
    SObj* o = SGetObjByIndex(slot);
    if (!o) return 0;
    // Makes Pickup skip team sharing for this object, so a dropped item is not shared out again.
    o->SetNoShare(1);
    if (belongToMe) {
        o->SetBelong(m_poolIndex);
        const SNpcCfg* cfg = SGetNpcCfg();
        // A lifetime of -1 takes the configured persist time, or 0 without a configuration; any
        // other value is used as given.
        o->SetProtectTime(lifetime != -1 ? lifetime : cfg ? cfg->Common(SNCK_DROP_PERSIST_TIME) : 0);
    }
    return 1;
}

u32 SPlayer::ChkPickup(u32 objectId, i32& objectIndex) {
    // Stays -1 on every refusal, so the index is usable only together with a result of 1.
    objectIndex = -1;
    SNpc* npc = GetNpc();
    SObjSet* objs = SGetObjSet();
    if (!npc || npc->IsActionBusy() || npc->IsDead() || !objs) return 0;
    const i32 slot = objs->FindByID(objectId);
    SObj* o = SGetObjByIndex(slot);
    if (!o) return 0;
    // An owner of 0 means the object is free for everyone and skips this block. Otherwise a solo
    // player must be the owner, and team members may also take the team's money and statuses.
    if (o->GetOwnerPlayer() != 0) {
        const u32 team = GetTeamId();
        u32 ok = 0;
        if (team == 0) {
            ok = o->GetOwnerPlayer() == m_playerId;
        } else if (o->GetKind() == objtype_money || o->GetKind() == objtype_status) {
            ok = o->GetOwnerPlayer() == m_playerId || o->GetOwnerTeam() == team;
        } else if (o->GetKind() == objtype_item) {
            SItem* it = SGetItemByIndex(o->GetItemSlot());
            if (!it) return 0;
            // In a team the object must belong to that team and the item must be discardable. A
            // task item is further limited to its owner.
            ok = (it->GetGenre() != kTaskGenre || o->GetOwnerPlayer() == m_playerId) && o->GetOwnerTeam() == team &&
                 it->CanDiscard();
        } else {
            return 0;
        }
        if (!ok) {
            SWorldSendItemMsg(m_poolIndex, 1);
            return 0;
        }
    }
    // Positions are comparable only within one map, so this comes before the distance test.
    if (o->GetMapSlot() != npc->GetMapIndex()) return 0;
    SItem* it = o->GetKind() == objtype_item ? SGetItemByIndex(o->GetItemSlot()) : nullptr;
    // DoPickupItem equips such an item at once, so one that cannot be worn is left on the ground.
    if (it && it->IsPickupUse() && it->GetGenre() == 0 && !m_itemList.CanEquip(o->GetItemSlot())) return 0;
    // An object tied to a task can be taken only while the player has that task in progress.
    if (o->GetTaskId() != 0 && !m_task.IsTaskProc(o->GetTaskId())) {
        SWorldSendItemMsg(m_poolIndex, 1);
        return 0;
    }
    if (o->GetKind() == objtype_status && TestStatusPrecond(o->GetStatus(), 0, 0) != 1) return 0;
    const SLogicVector& at = o->GetPos();
    // Widened before subtracting, because the squares of large coordinate differences would
    // overflow 32 bits.
    const i64 dx = static_cast<i64>(npc->GetX()) - at.x, dy = static_cast<i64>(npc->GetY()) - at.y,
              dz = static_cast<i64>(npc->GetZ()) - at.z;
    if (dx * dx + dy * dy + dz * dz > kPickupDist2) return 0;
    objectIndex = slot;
    return 1;
}

void SPlayer::Pickup(u32 objectId) {
    i32 slot = -1;
    if (!ChkPickup(objectId, slot)) return;
    SObjSet* objs = SGetObjSet();
    // Not tested for null, because ChkPickup has just found the object under this slot.
    SObj* o = SGetObjByIndex(slot);
    if (o->GetKind() == objtype_money) {
        const i32 amount = o->GetMoney();
        const bool bound = o->GetMoneyType() == 1;
        // The team is asked first, and the player earns the money alone only if the team did not
        // share it. If neither takes it, the object stays.
        if (!m_team.SharePickupMoney(amount, bound) && !(bound ? DropBindEarn(amount) : DropEarn(amount))) return;
        SPlayerSpyType kind = bound ? SPST_PICKUP_BINDMONEY : SPST_PICKUP_MONEY;
        if (m_spyer.IsNeedRecordAction(kind)) {
            char text[32];
            std::snprintf(text, sizeof text, "%d", amount);
            m_spyer.RecordPlayerAction(kind, text);
        }
    } else if (o->GetKind() == objtype_status) {
        AddStatus(o->GetStatus());
    } else {
        const i32 item = o->GetItemSlot();
        SItem* it = SGetItemByIndex(item);
        if (!it) {
            // The object's item no longer exists, so the empty object is cleared away.
            objs->Destroy(slot);
            return;
        }
        // Item and object point at each other. If the item names another object, or is locked,
        // nothing is moved.
        if (it->GetObjIdx() != slot || it->IsLocked()) return;
        // A team shares what reaches its pick line (every colour without a registry here) unless the object
        // was marked for direct pick-up.
        const SWorldTeamRegestry* reg = m_team.GetRegestry();
        const bool share = GetTeamId() != 0 && !o->IsNoShare() && it->GetColor() >= (reg ? reg->GetPickLine() : 0);
        // The item leaves the object first: a bag that refuses it drops it around the player again.
        o->SetItemSlot(-1);
        // Both directions of the link are cut here and restored together below, otherwise the
        // check above would refuse the next attempt.
        it->SetObjIdx(-1);
        if (!(share ? m_team.ShareItem(item) : DoPickupItem(item))) {
            // Looked up again by slot instead of reusing o, so the link is restored only if the
            // object is still there.
            if (SObj* back = SGetObjByIndex(slot)) {
                back->SetItemSlot(item);
                it->SetObjIdx(slot);
            }
            return;
        }
    }
    // The reason and the player are recorded before Destroy, while the object still exists.
    if (SObj* done = SGetObjByIndex(slot)) done->SetRemoved(SORR_PICKUP, m_playerId);
    objs->Destroy(slot);
}

u32 SPlayer::DoPickupItem(i32 itemIndex) {
    SItem* it = SGetItemByIndex(itemIndex);
    if (!it) return 0;
    // A full bag drops the item as a new object with the configured protect time. If that works
    // the result is 1, so Pickup removes the old object and the item is not on the ground twice.
    if (!m_itemList.Add(itemIndex, 3, nullptr)) return DropItemAround(itemIndex, 1, -1);
    if (it->GetPickupStatus() != 0) AddStatus(it->GetPickupStatus());
    if (it->GetLogLevel() >= ItemLogLvMin())
        SPlayerEventRows::AddItem(m_poolIndex, itemIndex, 33, it->GetItemCount(), 0, it->GetItemCount());
    if (m_spyer.IsNeedRecordAction(SPST_PICKUPITEM)) m_spyer.RecordPlayerAction(SPST_PICKUPITEM, it->GetName());
    // Used on the spot: genre 0 is equipped and genre 1 is consumed on the player's own character.
    // Done last, after the log rows have read the item.
    if (it->IsPickupUse()) {
        if (it->GetGenre() == 0) m_itemList.Equip(itemIndex, m_itemList.DetailToEquipPart(it->GetDetailType()));
        else if (it->GetGenre() == 1) m_itemList.EatMecidine(it->GetID(), GetNpc() ? GetNpc()->GetID() : 0, 0);
    }
    return 1;
}

// ---- level gifts ----

void SPlayer::ReqLvUpGift(i32 level) {
    SLGift* gift = SGetLvGiftCfg();
    // No configuration gives the largest value, which the test for 32 rows below rejects as well.
    const u32 row = gift ? gift->GetLvGifts(level) : 0xFFFFFFFFu;
    // Task value 30 has a bit for each of the first 32 rows only.
    if (row >= 32 || m_task.GetTaskValBit(kLvGiftTaskVal, static_cast<int>(row))) return;
    if (m_antienthral.GetState() == SATS_ZERO) {
        SendChatSysMsg(2102, 2000);
        return;
    }
    SItemTemplateId items[SLGift::kItems];
    i32 counts[SLGift::kItems];
    i32 n = 0;
    for (i32 k = 0; k < SLGift::kItems; ++k) {
        // Gifts lie in pairs of columns: k = 0 uses 1 and 2, k = 1 uses 3 and 4. An unreadable
        // item is skipped and its place in items is used again, so the arrays have no gaps.
        if (!SItemTemplateStr2Id(gift->GetStr(static_cast<i32>(row), 1 + 2 * k), items[n])) continue;
        counts[n++] = static_cast<i32>(gift->GetInt(static_cast<i32>(row), 2 + 2 * k));
    }
    // Checked for all gifts before the first one is created. A refusal leaves the bit clear, so
    // the player can ask again after making room.
    if (m_itemList.GetRoomSize(SIR_ITEMBOX, 3) < n) {
        SWorldSendItemMsg(m_poolIndex, 2);
        return;
    }
    for (i32 i = 0; i < n; ++i)
        SysAddItem(items[i].genre, items[i].detailType, items[i].particular, items[i].level, counts[i], 18, 163, 0, 1,
                   0, 0, -1, -1, -1);
    // The bit closes this row for good: the next request for it returns at the top.
    m_task.ChgTaskValBit(kLvGiftTaskVal, static_cast<int>(row), 1);
}

u32 SPlayer::IsLvUPGiftGained(i32 level) {
    SLGift* gift = SGetLvGiftCfg();
    const u32 row = gift ? gift->GetLvGifts(level) : 0xFFFFFFFFu;
    // A level without a gift row reads as not gained, the same as a row that is still open.
    if (row >= 32) return 0;
    return m_task.GetTaskValBit(kLvGiftTaskVal, static_cast<int>(row));
}

// ---- first-charge gifts and weight ----

void SPlayer::ChkInvalidFirstGift() {
    SPlayerItemList& l = m_itemList;
    // Surplus over one allowed piece. With 3 pieces n is 2, so 2 of each item in the first list
    // go, 10 of each in the second and 20 of the last. With none, n is -1 and nothing is removed.
    const i32 n = l.CountItemInAllBox(1, 456, 0, 0) - 1;
    if (n > 0) {
        for (SItemTemplateId t : {Tmpl(0, 16, 311, 0), Tmpl(0, 16, 312, 0), Tmpl(0, 16, 314, 0), Tmpl(0, 16, 313, 0),
                                  Tmpl(1, 456, 0, 0), Tmpl(0, 18, 173, 0)})
            l.RmvNoIBInAllStorageBox(t, n);
        for (SItemTemplateId t : {Tmpl(1, 550, 0, 0), Tmpl(1, 358, 0, 0), Tmpl(1, 298, 0, 0)})
            l.RmvNoIBInAllStorageBox(t, 5 * n);
        l.RmvNoIBInAllStorageBox(Tmpl(1, 513, 0, 0), 10 * n);
    }
    // The second pass runs even without a surplus and caps four items by VIP level. At level 0 the
    // values of k are 5, 10, 5 and 5; at level 2 they are 6, 18, 13 and 5.
    const i32 v = GetVipLv();
    struct SKeep {
        SItemTemplateId t;
        i32 k;
    } keep[] = {
        {Tmpl(1, 550, 0, 0), v < 1 ? 5 : 6},
        {Tmpl(1, 513, 0, 0), (v < 1 ? 10 : 13) + (v >= 2 ? 5 : 0)},
        {Tmpl(1, 298, 0, 0), (v < 1 ? 5 : 8) + (v >= 2 ? 5 : 0)},
        {Tmpl(1, 358, 0, 0), v < 3 ? 5 : 6},
    };
    for (const SKeep& e : keep) {
        const i32 have = l.CountItemNoIBItemInAllBox(e.t.genre, e.t.detailType, e.t.particular, e.t.level);
        // One piece more than k is tolerated: with k = 5 and 9 held, 9 - 1 - 5 = 3 are removed and
        // 6 remain.
        if (have > 1 + e.k) l.RmvNoIBInAllStorageBox(e.t, have - 1 - e.k);
    }
}

void SPlayer::OnWeightChged() {
    if (!GetNpc()) return;
    const u32 status = static_cast<u32>(SGetPlayerComVar(PCV_PLAYER_OVERWEIGHT_STATUS));
    const bool over = m_itemList.GetWeight() >= 1;
    // Acts only when the state changes, with m_overweight as the memory, so repeated weight
    // changes do not add the status again. The flag is set even when no status is configured.
    if (over && !m_overweight) {
        if (static_cast<i32>(status) > 0) AddStatus(status);
        m_overweight = 1;
    } else if (!over && m_overweight) {
        RmvStatus(status);
        m_overweight = 0;
    }
}
