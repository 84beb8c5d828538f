// The friend list model's rules and the "FriendsList" blob, without a player or a database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "center/society/cplayer_friends.h"
#include "center/society/player_friends.h"

namespace {

class Model : public SPlayerFriends {
public:
    Model() {
        u32 id = 0;
        CreateGroup("Friends", id, 1);
        CreateGroup("Blocked", id, 2);
        CreateGroup("Recent", id, 3);
    }
    u32 Add(const std::string& name, u32 group) {
        u32 existed = 0;
        return AddFriend(name.c_str(), group, existed, nullptr);
    }
};

TEST(FriendModel, GroupNamesCountsAndIds) {
    Model m;
    u32 id = 0;
    EXPECT_EQ(m.CreateGroup("0123456789", id, 0), 0u);
    EXPECT_EQ(id, 4294966297u);
    EXPECT_EQ(m.CreateGroup("01234567890", id, 0), 2u);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(m.CreateGroup("", id, 0), 2u);
    EXPECT_EQ(m.CreateGroup(nullptr, id, 0), 2u);
    EXPECT_EQ(m.CreateGroup("0123456789", id, 0), 4u);
    EXPECT_EQ(m.CreateGroup("Guild", id, 0), 0u);
    EXPECT_EQ(id, 4294966298u);
    EXPECT_EQ(m.CreateGroup("Six", id, 0), 0u);
    EXPECT_EQ(m.CreateGroup("Seven", id, 0), 5u);
    // Renames: fixed groups, the same name, a missing group; another group may share a name.
    EXPECT_EQ(m.RenameGroup(2, "X"), 1u);
    EXPECT_EQ(m.RenameGroup(4294966298u, "Guild"), 3u);
    EXPECT_EQ(m.RenameGroup(77, "X"), 6u);
    EXPECT_EQ(m.RenameGroup(4294966298u, "Six"), 0u);
    EXPECT_EQ(m.RenameGroup(4294966298u, "01234567890"), 2u);
    // Destroying: a fixed group with members, an empty fixed group, a missing one.
    ASSERT_EQ(m.Add("Bad", 2), 0u);
    EXPECT_EQ(m.DestroyGroup(2), 7u);
    ASSERT_EQ(m.RemoveFriend("Bad"), 0u);
    EXPECT_EQ(m.DestroyGroup(2), 1u);
    EXPECT_EQ(m.DestroyGroup(4294966298u), 0u);
    EXPECT_EQ(m.DestroyGroup(4294966298u), 6u);
}

TEST(FriendModel, GroupCounterSkipsTheFixedIdsOnWrap) {
    Model m;
    for (int i = 0; i < 999; ++i) m.GenGroupID();
    EXPECT_EQ(m.GetGroupCounter(), 4294967295u);
    EXPECT_EQ(m.GenGroupID(), 5u);
    EXPECT_EQ(m.GenGroupID(), 6u);
}

TEST(FriendModel, LimitsMovesAndTheBlockFlag) {
    Model m;
    for (int i = 0; i < 150; ++i) ASSERT_EQ(m.Add("F" + std::to_string(i), 1), 0u) << i;
    EXPECT_EQ(m.Add("F150", 1), 28u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(m.Add("B" + std::to_string(i), 2), 0u) << i;
    EXPECT_EQ(m.Add("B100", 2), 9u);
    EXPECT_EQ(m.Add("B0", 2), 24u);
    EXPECT_EQ(m.Add("", 1), 10u);
    EXPECT_EQ(m.Add("X", 9), 6u);
    EXPECT_EQ(m.GetFriendCnt(), 150u);
    // A friend of group 1 moves into the block list and out again.
    ASSERT_EQ(m.RemoveFriend("B0"), 0u);
    u32 existed = 0;
    EXPECT_EQ(m.AddFriend("F0", 2, existed, nullptr), 0u);
    EXPECT_EQ(existed, 1u);
    EXPECT_EQ(m.FindFriend("F0")->blocked, 1u);
    EXPECT_EQ(m.IsMsgPrevent("F0"), 1u);
    EXPECT_EQ(m.ChgGroup("F0", 3), 0u);
    EXPECT_EQ(m.FindFriend("F0")->blocked, 0u);
    EXPECT_EQ(m.ChgGroup("Nobody", 3), 11u);
    // Refusing strangers: a stranger and a recent contact are refused, a friend of group 1 is not.
    EXPECT_EQ(m.IsMsgPrevent("Stranger"), 0u);
    m.SetRefuseStrangers(1);
    EXPECT_EQ(m.IsMsgPrevent("Stranger"), 1u);
    EXPECT_EQ(m.IsMsgPrevent("F0"), 1u);
    EXPECT_EQ(m.IsMsgPrevent("F1"), 0u);
}

TEST(FriendModel, CircleIterVisitsEachOnceThenNull) {
    Model m;
    SFriendInfo* f = nullptr;
    EXPECT_EQ(m.CircleIter(f), nullptr);
    EXPECT_EQ(m.CircleIter(f), nullptr);
    m.Add("A", 1);
    m.Add("B", 1);
    m.Add("C", 1);
    std::vector<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        const char* n = m.CircleIter(f);
        seen.push_back(n ? n : "-");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "-", "A", "B", "C", "-"}));
    // Removing the friend the cursor stands on moves it on first.
    EXPECT_STREQ(m.CircleIter(f), "A");
    ASSERT_EQ(m.RemoveFriend("A"), 0u);
    EXPECT_STREQ(m.CircleIter(f), "C");
}

TEST(FriendModel, NamesStayInOrderAndEntriesStayPut) {
    Model m;
    u32 id = 0;
    ASSERT_EQ(m.CreateGroup("Many", id, 0), 0u);
    ASSERT_EQ(m.Add("Mid", 1), 0u);
    SFriendInfo* mid = m.FindFriend("Mid");
    // Many more friends, before and after it: its record stays where it is.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(m.Add((i % 2 ? "A" : "Z") + std::to_string(i), id), 0u);
    EXPECT_EQ(m.FindFriend("Mid"), mid);
    std::string last;
    for (const auto& [name, f] : m.Friends()) {
        EXPECT_LT(last, std::string(name));
        last = name;
    }
    // A role name has at most 16 characters.
    EXPECT_EQ(m.Add("Sixteen_chars_16", 1), 0u);
    EXPECT_NE(m.FindFriend("Sixteen_chars_16"), nullptr);
    EXPECT_EQ(m.Add("Seventeen_chars17", 1), 10u);
    EXPECT_EQ(m.FindFriend("Seventeen_chars17"), nullptr);
    EXPECT_EQ(m.FindFriend("Sixteen_chars_16x"), nullptr);
}

TEST(FriendModel, CircleIterKeepsItsPlaceWhenFriendsComeBeforeIt) {
    Model m;
    m.Add("B", 1);
    m.Add("D", 1);
    SFriendInfo* f = nullptr;
    EXPECT_STREQ(m.CircleIter(f), "B");
    m.Add("A", 1);
    EXPECT_STREQ(m.CircleIter(f), "D");
    m.Add("C", 1);
    EXPECT_EQ(m.CircleIter(f), nullptr);
    EXPECT_STREQ(m.CircleIter(f), "A");
    // Removing the last friend while the cursor stands on it moves the cursor to the end: the next round starts.
    EXPECT_STREQ(m.CircleIter(f), "B");
    EXPECT_STREQ(m.CircleIter(f), "C");
    EXPECT_STREQ(m.CircleIter(f), "D");
    ASSERT_EQ(m.RemoveFriend("D"), 0u);
    EXPECT_STREQ(m.CircleIter(f), "A");
    EXPECT_STREQ(m.CircleIter(f), "B");
}

// ---- "FriendsList" ----

std::vector<u8> Blob(u8 version, const char* feel, const std::vector<std::pair<std::string, u32>>& groups,
                     const std::vector<std::pair<std::string, u32>>& friends) {
    const u32 rec = version < 2 ? 75 : 80;
    std::vector<u8> b(36 + 15 * groups.size() + rec * friends.size(), 0);
    b[0] = version;
    std::strncpy(reinterpret_cast<char*>(&b[1]), feel, 32);
    b[34] = static_cast<u8>(groups.size());
    b[35] = static_cast<u8>(friends.size());
    size_t at = 36;
    for (auto& [name, id] : groups) {
        std::strncpy(reinterpret_cast<char*>(&b[at]), name.c_str(), 10);
        std::memcpy(&b[at + 11], &id, 4);
        at += 15;
    }
    for (auto& [name, id] : friends) {
        std::strncpy(reinterpret_cast<char*>(&b[at]), name.c_str(), 16);
        b[at + 18] = 3;
        b[at + 19] = 40;
        std::memcpy(&b[at + 21], &id, 4);
        if (rec == 80) b[at + 75] = 9;
        at += rec;
    }
    return b;
}

TEST(FriendsList, AVersionOneBlobLoadsAndSavesAsVersionTwo) {
    SCPlayerFriends f;
    const auto blob = Blob(1, "hello", {{"Friends", 1}, {"Blocked", 2}, {"Mine", 4294966297u}},
                           {{"Ann", 1}, {"Bob", 4294966297u}});
    f.LoadFromBuff(blob.data(), static_cast<u32>(blob.size()));
    EXPECT_STREQ(f.GetFeel(), "hello");
    ASSERT_NE(f.FindFriend("Ann"), nullptr);
    ASSERT_NE(f.FindFriend("Bob"), nullptr);
    EXPECT_EQ(f.FindFriend("Ann")->tbowl, 0u);
    EXPECT_EQ(f.FindFriend("Ann")->level, 40u);
    EXPECT_EQ(f.FindFriend("Ann")->prof, 3u);
    // The player's own group came back under a fresh id, with its friend; group 3 was added.
    const u32 mine = f.FindFriend("Bob")->group;
    ASSERT_NE(f.FindGroup(mine), nullptr);
    EXPECT_STREQ(f.FindGroup(mine)->GetName(), "Mine");
    EXPECT_NE(f.FindGroup(3u), nullptr);
    // A contact is never saved.
    u32 existed = 0;
    ASSERT_EQ(f.SPlayerFriends::AddFriend("Cat", 3, existed, nullptr), 0u);
    std::vector<u8> out(kFriendsListMax);
    const u32 n = f.SaveToBuff(out.data(), static_cast<u32>(out.size()));
    EXPECT_EQ(out[0], 2u);
    EXPECT_EQ(out[34], 4u);
    EXPECT_EQ(out[35], 2u);
    EXPECT_EQ(n, 36u + 15 * 4 + 80 * 2);
    SCPlayerFriends back;
    back.LoadFromBuff(out.data(), n);
    EXPECT_NE(back.FindFriend("Bob"), nullptr);
    EXPECT_EQ(back.FindFriend("Cat"), nullptr);
    EXPECT_EQ(back.Friends().size(), 2u);
}

TEST(FriendsList, GroupsThatCannotComeBackGiveTheirFriendsToGroupOne) {
    SCPlayerFriends f;
    // Two player groups of one name, and a seventh group.
    const auto blob = Blob(2, "", {{"Friends", 1}, {"Blocked", 2}, {"Recent", 3}, {"A", 10}, {"A", 11}, {"B", 12}, {"C", 13}, {"D", 14}},
                           {{"P10", 10}, {"P11", 11}, {"P12", 12}, {"P13", 13}, {"P14", 14}, {"Lost", 99}});
    f.LoadFromBuff(blob.data(), static_cast<u32>(blob.size()));
    EXPECT_EQ(f.Friends().size(), 6u);
    EXPECT_EQ(f.FindFriend("P11")->group, 1u);
    EXPECT_EQ(f.FindFriend("P14")->group, 1u);
    EXPECT_NE(f.FindFriend("P13")->group, 1u);
    EXPECT_EQ(f.FindFriend("Lost")->group, 1u);
    EXPECT_NE(f.FindFriend("P12")->group, 1u);
    EXPECT_EQ(f.Groups().size(), 6u);
}

TEST(FriendsList, AListOutOfOrderLoadsGroupByGroup) {
    // Friends are taken group record by group record: of two records of one name the one of the earlier
    // group stays; friends that fold into group 1 follow their groups' order; the list saves in name order.
    SCPlayerFriends f;
    const auto blob = Blob(2, "", {{"Friends", 1}, {"Blocked", 2}, {"A", 10}, {"A", 11}},
                           {{"Zed", 11}, {"Dup", 10}, {"Yan", 1}, {"Dup", 1}, {"Eve", 10}, {"Abe", 77}, {"", 1}});
    f.LoadFromBuff(blob.data(), static_cast<u32>(blob.size()));
    EXPECT_EQ(f.Friends().size(), 5u);
    EXPECT_EQ(f.FindFriend("Dup")->group, 1u);
    auto members = [&](u32 group) {
        std::vector<std::string> out;
        for (const SFriendName& n : f.FindGroup(group)->Members()) out.push_back(n.text);
        return out;
    };
    EXPECT_EQ(members(1), (std::vector<std::string>{"Yan", "Dup", "Zed", "Abe"}));
    EXPECT_EQ(members(f.FindFriend("Eve")->group), (std::vector<std::string>{"Eve"}));
    std::vector<u8> out(kFriendsListMax);
    const u32 n = f.SaveToBuff(out.data(), static_cast<u32>(out.size()));
    ASSERT_EQ(n, 36u + 15 * 4 + 80 * 5);
    std::vector<std::string> saved;
    for (u32 i = 0; i < 5; ++i) saved.push_back(reinterpret_cast<const char*>(&out[36 + 15 * 4 + 80 * i]));
    EXPECT_EQ(saved, (std::vector<std::string>{"Abe", "Dup", "Eve", "Yan", "Zed"}));
    // A name field full to its 16 bytes, and one with bytes after its zero, read as the names they hold.
    auto odd = Blob(2, "", {{"Friends", 1}}, {{"Sixteen_chars_16", 1}, {"Kim", 1}});
    odd[36 + 15 + 80 + 5] = 'x';
    SCPlayerFriends g;
    g.LoadFromBuff(odd.data(), static_cast<u32>(odd.size()));
    EXPECT_NE(g.FindFriend("Sixteen_chars_16"), nullptr);
    EXPECT_NE(g.FindFriend("Kim"), nullptr);
    EXPECT_EQ(g.Friends().size(), 2u);
}

TEST(FriendsList, CountsThatPassTheLengthLoadWhatFits) {
    SCPlayerFriends f;
    auto blob = Blob(2, "x", {{"Friends", 1}, {"Blocked", 2}}, {{"A", 1}, {"B", 1}, {"C", 2}});
    blob[35] = 200;            // says 200 friends
    blob.resize(blob.size() - 10);  // and the last record is cut
    f.LoadFromBuff(blob.data(), static_cast<u32>(blob.size()));
    EXPECT_EQ(f.Friends().size(), 2u);
    EXPECT_NE(f.FindFriend("B"), nullptr);
    // A blob shorter than its head gives the default groups only.
    SCPlayerFriends g;
    g.LoadFromBuff(blob.data(), 20);
    EXPECT_TRUE(g.Friends().empty());
    EXPECT_EQ(g.Groups().size(), 3u);
}

TEST(FriendsList, AFullListOf255FriendsSavesAndComesBackWhole) {
    SCPlayerFriends f;
    f.LoadFromBuff(nullptr, 0);
    u32 id = 0;
    ASSERT_EQ(f.SPlayerFriends::CreateGroup("Many", id, 0), 0u);
    u32 existed = 0;
    for (int i = 0; i < 150; ++i) ASSERT_EQ(f.SPlayerFriends::AddFriend(("F" + std::to_string(i)).c_str(), 1, existed, nullptr), 0u);
    for (int i = 0; i < 105; ++i) ASSERT_EQ(f.SPlayerFriends::AddFriend(("M" + std::to_string(i)).c_str(), id, existed, nullptr), 0u);
    ASSERT_EQ(f.KeptFriendCnt(), 255u);
    std::vector<u8> out(kFriendsListMax);
    const u32 n = f.SaveToBuff(out.data(), static_cast<u32>(out.size()));
    EXPECT_EQ(out[35], 255u);
    EXPECT_LE(n, kFriendsListMax);
    SCPlayerFriends back;
    back.LoadFromBuff(out.data(), n);
    EXPECT_EQ(back.KeptFriendCnt(), 255u);
}

}  // namespace
