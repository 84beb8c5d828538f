// Viewing one item or the worn equipment of another player, on this world or on another one. A target on this
// world answers at once; otherwise the request goes to the center as a named script call, the center hands it
// to the target's world, and the target's own viewer component answers there. The answer always goes to the
// viewer's client, through the center when the viewer is on another world.
//
// A plain member of the world player, bound with Init(owner pool index) and released with Unit(); it runs on
// the owning world's runner.
#pragma once
#include "core/c2w_messager.h"
#include "core/world_communication.h"
#include "platform/base.h"
#include "script/script_helper.h"

class SItem;

// Queues the world-to-center script call name(vals...), built in a 10240-byte buffer; 0 when it could not be
// built or queued. World runners.
template <class... V>
u32 SSendViewReqToCenter(const char* name, V... vals) {
    u8 buf[10240];
    const i32 head = SW2CRPCPackHeader(name, buf, sizeof buf);
    if (head <= 0) return 0;
    SScriptValPacker packer(buf + head, static_cast<i32>(sizeof buf) - head);
    if (!(packer.PushVal(vals) && ...)) return 0;
    return SSendMsgToCenter(buf, head + packer.GetPackedSize()) ? 1 : 0;
}

class SPlayerItemViewer {
public:
    static constexpr u32 kMinIntervalMs = 2001;
    static constexpr u32 kMaxViewMsg = 339;
    static constexpr u8 kViewMask = 31;

    // Binds the owner; the last request time is now (the player components' clock), so a view right after
    // entering is refused.
    void Init(int ownerPoolIndex);
    void Unit() { m_owner = -1; }

    // False while fewer than 2001 ms passed since the last request that passed; otherwise restarts the wait.
    u32 ChkOpTime();
    // Item string 7 when too fast; otherwise the item's 'r' view, or the request to the center for a target
    // on another world. An unknown item sends nothing.
    void ReqViewItem(u32 targetPlayerId, u32 itemId);
    // Not paced: the target's equipment view ('s'), or the request to the center.
    void ReqViewEquip(u32 targetPlayerId, i32 mask, i32 a, i32 b);
    // Always through the center, also for a player of this world.
    void ReqViewEquipByName(const char* name, i32 mask, i32 a, i32 b);

    // The ends of a relayed request on the target's world, for this component's own player.
    void OnViewItemReq(u32 viewerId, u32 itemId);
    void OnViewEquipReq(u32 viewerId, i32 mask, i32 a, i32 b);

    // 'r', the item id and the item's view data (mask 31, at most size - 5 bytes) into buf; the length, 0
    // when the view data is empty or buf is shorter than 6 bytes.
    static i32 PackItemView(const SItem* item, u8* buf, i32 size);
    u32 GetLastReqTime() const { return m_lastReq; }

private:
    u32 m_lastReq = 0;
    i32 m_owner = -1;
};
