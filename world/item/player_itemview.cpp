// Viewing another player's items and equipment (world/item/player_itemview.h).
#include "world/item/player_itemview.h"

#include <cstring>

#include "world/item/item.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/player/player.h"
#include "world/player/player_parts_clock.h"
#include "world/player/playerset.h"

namespace {

constexpr int kItemMsgTooFast = 7;
// The equipment view is the largest message a player is sent.
constexpr u32 kEquipViewMax = 10781;

// Turns a pool slot into a usable player. The slot is -1 after Unit, so a released component gets
// null here and its request ends without a reply.
SPlayer* Valid(i32 slot) {
    SPlayer* p = slot >= 0 ? SGetPlayerByIndex(slot) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

SPlayer* Local(u32 playerId) {
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(playerId) : nullptr;
}

}  // namespace

void SPlayerItemViewer::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_lastReq = SPlayerPartNow();
}

u32 SPlayerItemViewer::ChkOpTime() {
    const u32 now = SPlayerPartNow();
    // Unsigned subtraction stays right when the clock wraps: a last request at 0xFFFFFF00 and now
    // at 0x800 give 2304 ms, which passes.
    if (now - m_lastReq < kMinIntervalMs) return 0;
    m_lastReq = now;
    return 1;
}

i32 SPlayerItemViewer::PackItemView(const SItem* item, u8* buf, i32 size) {
    // Five bytes go to the tag and the item id, so 6 is the least size that leaves room for view
    // data. With 20 bytes of view data the result is 25.
    if (!item || !buf || size < 6) return 0;
    buf[0] = 'r';
    const u32 id = item->GetID();
    std::memcpy(buf + 1, &id, 4);
    const u32 n = item->GetItemViewData(buf + 5, static_cast<u32>(size - 5), kViewMask);
    return n ? static_cast<i32>(5 + n) : 0;
}

void SPlayerItemViewer::ReqViewItem(u32 targetPlayerId, u32 itemId) {
    SPlayer* me = Valid(m_owner);
    if (!me) return;
    // The wait restarts before the target or item is looked up, so a request that finds nothing
    // also uses up the interval.
    if (!ChkOpTime()) {
        SWorldSendItemMsg(m_owner, kItemMsgTooFast);
        return;
    }
    if (SPlayer* target = Local(targetPlayerId)) {
        u8 msg[kMaxViewMsg];
        const i32 n = PackItemView(target->GetItemList().SearchID(itemId), msg, sizeof msg);
        if (n > 0) SSendMsgToPlayer(m_owner, msg, n, 1);
        return;
    }
    SSendViewReqToCenter("CPlayerMgr:ViewItem", me->GetPlayerId(), targetPlayerId, itemId);
}

void SPlayerItemViewer::ReqViewEquip(u32 targetPlayerId, i32 mask, i32 a, i32 b) {
    SPlayer* me = Valid(m_owner);
    if (!me) return;
    if (SPlayer* target = Local(targetPlayerId)) {
        target->GetItemList().SendEquipViewTo(m_owner, static_cast<u32>(mask), static_cast<u8>(a), static_cast<u32>(b));
        return;
    }
    SSendViewReqToCenter("CPlayerMgr:ViewEquip", me->GetPlayerId(), targetPlayerId, mask, a, b);
}

void SPlayerItemViewer::ReqViewEquipByName(const char* name, i32 mask, i32 a, i32 b) {
    SPlayer* me = Valid(m_owner);
    if (!me || !name) return;
    // The name travels in place of a player id, because it is not resolved on this side.
    SSendViewReqToCenter("CPlayerMgr:ViewEquipName", me->GetPlayerId(), name, mask, a, b);
}

// Here the owner is the one being looked at. The viewer is known only by player id and may be on
// another world, so the answer goes through the player set and not to a pool slot.
void SPlayerItemViewer::OnViewItemReq(u32 viewerId, u32 itemId) {
    SPlayer* me = Valid(m_owner);
    SPlayerSet* set = SGetPlayerSet();
    if (!me || !set) return;
    u8 msg[kMaxViewMsg];
    const i32 n = PackItemView(me->GetItemList().SearchID(itemId), msg, sizeof msg);
    if (n > 0) set->SendPackToPlayer(viewerId, msg, n, 1);
}

void SPlayerItemViewer::OnViewEquipReq(u32 viewerId, i32 mask, i32 a, i32 b) {
    SPlayer* me = Valid(m_owner);
    SPlayerSet* set = SGetPlayerSet();
    if (!me || !set) return;
    // Kept off the stack because of its size, one buffer per thread. The next call on the same
    // thread overwrites it, so the view has to be handed on before returning.
    static thread_local u8 buf[kEquipViewMax];
    const u32 n = me->GetItemList().BuildEquipView(buf, sizeof buf, static_cast<u32>(mask), static_cast<u8>(a),
                                                  static_cast<u32>(b));
    if (n) set->SendPackToPlayer(viewerId, buf, static_cast<int>(n), 0);
}
