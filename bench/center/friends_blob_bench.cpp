// A player's "FriendsList" at its fullest (six groups and 255 friends, 20526 bytes): writing it from the list and
// reading it back into a fresh list, each beside a memcpy of 24140 bytes (the blob's limit). Prints the speed of
// ours over the memcpy's (median of rounds, with the spread).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "center/society/cplayer_friends.h"

namespace {

const int kRounds = orvbench::Few(9);
const int kReps = orvbench::Few(200, 2);
// The speed targets of both ways.
constexpr double kTarget = 0.05;

}  // namespace

int main() {
    SCPlayerFriends list;
    list.LoadFromBuff(nullptr, 0);
    u32 ids[3] = {};
    for (u32& id : ids) list.SPlayerFriends::CreateGroup(("Group" + std::to_string(&id - ids)).c_str(), id, 0);
    u32 existed = 0;
    for (int i = 0; i < 255; ++i) {
        const u32 group = i < 150 ? 1u : ids[i % 3];
        if (list.SPlayerFriends::AddFriend(("Friend" + std::to_string(i)).c_str(), group, existed, nullptr)) {
            std::fprintf(stderr, "friends bench: friend %d refused\n", i);
            return 1;
        }
    }
    std::vector<u8> blob(kFriendsListMax), copy(kFriendsListMax);
    const u32 n = list.SaveToBuff(blob.data(), kFriendsListMax);
    if (n != 36 + 15 * 6 + 80 * 255) {
        std::fprintf(stderr, "friends bench: the blob has %u bytes\n", n);
        return 1;
    }
    volatile u32 sink = 0;
    const auto save = orvbench::Rounds([&] { sink = sink + list.SaveToBuff(blob.data(), kFriendsListMax); }, kReps, kRounds);
    const auto load = orvbench::Rounds(
        [&] {
            SCPlayerFriends back;
            back.LoadFromBuff(blob.data(), n);
            sink = sink + static_cast<u32>(back.Friends().size());
        },
        kReps, kRounds);
    const auto ceiling = orvbench::Rounds(
        [&] {
            std::memcpy(copy.data(), blob.data(), kFriendsListMax);
            sink = sink + copy[kFriendsListMax - 1];
        },
        kReps * 50, kRounds);
    using orvbench::Fmt;
    orvbench::PrintRatio("FriendsList write (255 friends)", Fmt("%.0f ns (spread %.0f)", save.median, save.spread),
                         Fmt("memcpy of 24140 bytes %.0f ns", ceiling.median), ceiling.median / save.median, kTarget);
    orvbench::PrintRatio("FriendsList read (255 friends)", Fmt("%.0f ns (spread %.0f)", load.median, load.spread),
                         Fmt("memcpy of 24140 bytes %.0f ns", ceiling.median), ceiling.median / load.median, kTarget);
    return 0;
}
