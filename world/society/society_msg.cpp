/*
 * Turns a society message type into its string row and sends it through the player's chat part, or
 * does nothing without a valid player or string table.
 */
#include "world/society/society_msg.h"

#include "core/string_res.h"
#include "world/player/player.h"

void SWorldSendSocietyMsg(int index, int type, int flag) {
    SPlayer* p = SGetPlayerByIndex(index);
    const SStringRes* res = SGetStringRes();
    if (!p || !p->IsValid() || !res) return;
    p->GetChater().SysMsgID(res->SocietyStringID(type), static_cast<u32>(type), 11, "", "", "", "", 0, 2000, 1,
                            flag);
}
