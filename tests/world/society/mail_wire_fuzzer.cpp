// libFuzzer entry over the mail answers of the center (family 8) as a player's mail agent reads its list pages
// and mail contents: nothing may read outside the message, whatever its counts and lengths say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/society/wplayer_mailagent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<u8> m(data + 1, data + size);
    static SWPlayerMailAgent agent;
    if (m.size() < 14) return 0;
    if (data[0] & 1) agent.OnListPage(m.data(), static_cast<u32>(m.size()));
    else agent.OnMailContent(m.data(), static_cast<u32>(m.size()));
    return 0;
}
