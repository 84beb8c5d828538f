#include "world/society/society_msg.h"

#include <map>

#include "core/string_res.h"
#include "world/player/player.h"

namespace {

struct SSent {
    int last = -1;
    u32 count = 0;
};

thread_local std::map<int, SSent> t_sent;

}  // namespace

void SWorldSendSocietyMsg(int index, int type, int flag) {
    SPlayer* p = SGetPlayerByIndex(index);
    const SStringRes* res = SGetStringRes();
    if (!p || !p->IsValid()) return;
    SSent& s = t_sent[index];
    s.last = type;
    ++s.count;
    if (res)
        p->GetChater().SysMsgID(res->SocietyStringID(type), static_cast<u32>(type), 11, "", "", "", "", 0, 2000, 1,
                                flag);
}

int SGetLastSocietyMsg(int index) {
    auto it = t_sent.find(index);
    return it == t_sent.end() ? -1 : it->second.last;
}

u32 SGetSocietyMsgCount(int index) {
    auto it = t_sent.find(index);
    return it == t_sent.end() ? 0 : it->second.count;
}

void SClearSocietyMsgs() { t_sent.clear(); }
