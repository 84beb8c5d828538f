// A player's "FriendsList" at its fullest (six groups and 255 friends, 20526 bytes): writing it from the list and
// reading it back into a fresh list, each beside a memcpy of 24140 bytes (the blob's limit). Prints the speed of
// ours over the memcpy's (median of rounds, with the spread). Fails unless every read gives all 255 friends and
// a list read back writes the same bytes again, each friend in its group.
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
    // A list read back is the whole list: the same bytes written again, and each friend in its group's members.
    {
        SCPlayerFriends back;
        back.LoadFromBuff(blob.data(), n);
        u32 members = 0;
        for (const auto& [id, g] : back.Groups()) members += g.GetMemberCnt();
        u32 placed = 0;
        for (const auto& [name, fi] : back.Friends()) {
            const SFriendGroup* g = back.FindGroup(fi.group);
            if (!g) continue;
            for (const SFriendName& m : g->Members()) placed += std::strcmp(m.text, name) == 0 ? 1 : 0;
        }
        const u32 again = back.SaveToBuff(copy.data(), kFriendsListMax);
        if (back.Friends().size() != 255 || members != 255 || placed != 255 || again != n ||
            std::memcmp(copy.data(), blob.data(), n) != 0) {
            std::fprintf(stderr, "friends bench: the list read back has %zu friends, %u members, %u in place, %u bytes\n",
                         back.Friends().size(), members, placed, again);
            return 1;
        }
    }
    volatile u32 sink = 0;
    u32 short_reads = 0;
    const auto save = orvbench::Rounds([&] { sink = sink + list.SaveToBuff(blob.data(), kFriendsListMax); }, kReps, kRounds);
    const auto load = orvbench::Rounds(
        [&] {
            SCPlayerFriends back;
            back.LoadFromBuff(blob.data(), n);
            short_reads += back.Friends().size() == 255 ? 0 : 1;
            sink = sink + static_cast<u32>(back.Friends().size());
        },
        kReps, kRounds);
    const auto ceiling = orvbench::Rounds(
        [&] {
            std::memcpy(copy.data(), blob.data(), kFriendsListMax);
            sink = sink + copy[kFriendsListMax - 1];
        },
        kReps * 50, kRounds);
    if (short_reads) {
        std::fprintf(stderr, "friends bench: %u reads gave fewer than 255 friends\n", short_reads);
        return 1;
    }
    using orvbench::Fmt;
    orvbench::PrintRatio("FriendsList write (255 friends)", Fmt("%.0f ns (spread %.0f)", save.median, save.spread),
                         Fmt("memcpy of 24140 bytes %.0f ns", ceiling.median), ceiling.median / save.median, kTarget);
    orvbench::PrintRatio("FriendsList read (255 friends)", Fmt("%.0f ns (spread %.0f)", load.median, load.spread),
                         Fmt("memcpy of 24140 bytes %.0f ns", ceiling.median), ceiling.median / load.median, kTarget);
    return 0;
}
