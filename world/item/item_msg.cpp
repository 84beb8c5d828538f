#include "world/item/item_msg.h"

#include <map>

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

void SWorldSendSysMsg(int index, int stringId, const char*) {
    if (index >= 0) t_sys[index] = stringId;
}

int SGetLastSysMsg(int index) {
    auto it = t_sys.find(index);
    return it == t_sys.end() ? -1 : it->second;
}
