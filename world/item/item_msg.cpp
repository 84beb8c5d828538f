#include "world/item/item_msg.h"

#include <cstring>
#include <map>

#include "core/string_res.h"
#include "core/world_communication.h"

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
    // The chat's system message by id (kind 0), category 5: its string row, no value, 2000 ms, show type 1 and
    // four empty texts.
    if (!SGetValidPlayer(index)) return;
    const SStringRes* res = SGetStringRes();
    const u32 row = res ? res->ItemResStringID(n) : 0;
    const u16 showMs = 2000;
    u8 m[20] = {0x7C, 0, 5, static_cast<u8>(n)};
    std::memcpy(m + 4, &row, 4);
    std::memcpy(m + 12, &showMs, 2);
    m[14] = 1;
    SSendMsgToPlayer(index, m, sizeof m, 0);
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
