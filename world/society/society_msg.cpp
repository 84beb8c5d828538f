#include "world/society/society_msg.h"

#include <map>

namespace {

struct SSent {
    int last = -1;
    u32 count = 0;
};

thread_local std::map<int, SSent> t_sent;

}  // namespace

void SWorldSendSocietyMsg(int index, int type, int) {
    if (index < 0) return;
    SSent& s = t_sent[index];
    s.last = type;
    ++s.count;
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
