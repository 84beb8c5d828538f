#include "world/item/item_msg.h"

#include <cstring>
#include <map>

#include "core/string_res.h"
#include "world/player/player.h"
#include "world/society/world_chatmgr.h"

namespace {

struct SSent {
    int last = -2;
    u32 count = 0;
};

thread_local std::map<int, SSent> t_sent;
thread_local std::map<int, int> t_sys;

}  // namespace

void SWorldSendItemMsg(int index, int n) {
    if (n < -1 || n > 28 || index < 0) return;
    SSent& s = t_sent[index];
    s.last = n;
    ++s.count;
    const SStringRes* res = SGetStringRes();
    SWorldChatMgr* chat = SGetWorldChatMgr();
    if (res && chat) chat->SysMsgIdTo(index, res->ItemResStringID(n), static_cast<u32>(n), 5, 0);
}

int SGetLastItemMsg(int index) {
    auto it = t_sent.find(index);
    return it == t_sent.end() ? -2 : it->second.last;
}

u32 SGetItemMsgCount(int index) {
    auto it = t_sent.find(index);
    return it == t_sent.end() ? 0 : it->second.count;
}

void SClearItemMsgs() { t_sent.clear(); }

void SWorldSendSysMsg(int index, int stringId, const char* arg) {
    if (index < 0) return;
    t_sys[index] = stringId;
    SPlayer* p = SGetPlayerByIndex(index);
    if (p && p->IsValid())
        p->GetChater().SysMsgID(static_cast<u32>(stringId), 0, 3, arg ? arg : "", "", "", "", 0, 2000, 1, 0);
}

int SGetLastSysMsg(int index) {
    auto it = t_sys.find(index);
    return it == t_sys.end() ? -1 : it->second;
}
