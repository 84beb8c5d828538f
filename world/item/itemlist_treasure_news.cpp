// The treasure announcement the center relays, shown to one player: the item module hands it to every online
// player's list. Kept apart from treasure exploring, which needs the player's world.
#include <cstring>

#include "core/world_communication.h"
#include "world/item/itemlist.h"

namespace {

constexpr i32 kLinkLen = 256;

}  // namespace

void SPlayerItemList::ProcessTreasureMsg(const u8* msg, i32 len) {
    if (!msg || len < 22) return;
    const i32 k = msg[20];
    if (k > STreasureCfg::kMaxDraw || len < 22 + kLinkLen * k || m_owner < 0) return;
    // Per call: every world core relays the news to its own players at once.
    u8 out[21 + kLinkLen * STreasureCfg::kMaxDraw];
    out[0] = 'x';
    std::memcpy(out + 1, msg + 2, 17);
    out[17] = 0;
    out[18] = msg[19];
    out[19] = static_cast<u8>(k);
    out[20] = msg[21];
    for (i32 i = 0; i < k; ++i) {
        std::memcpy(out + 21 + kLinkLen * i, msg + 22 + kLinkLen * i, kLinkLen);
        out[21 + kLinkLen * i + kLinkLen - 1] = 0;
    }
    SSendMsgToPlayer(m_owner, out, 21 + kLinkLen * k, 0);
}
