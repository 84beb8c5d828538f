/*
 * Sends system messages to one player, either through the world chat manager or through the
 * player's own chat object.
 */
#include "world/item/item_msg.h"

#include "core/string_res.h"
#include "world/player/player.h"
#include "world/society/world_chatmgr.h"

void SWorldSendItemMsg(int index, int n) {
    if (n < -1 || n > 28 || index < 0) return;
    const SStringRes* res = SGetStringRes();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (res && chat) chat->SysMsgIdTo(index, res->ItemResStringID(n), static_cast<u32>(n), 5, 0);
}

void SWorldSendSysMsg(int index, int stringId, const char* arg) {
    if (index < 0) return;
    SPlayer* p = SGetPlayerByIndex(index);
    // A null argument becomes an empty string, and an invalid player gets nothing.
    if (p && p->IsValid())
        p->GetChater().SysMsgID(static_cast<u32>(stringId), 0, 3, arg ? arg : "", "", "", "", 0, 2000, 1, 0);
}
