// The world chat module and the player's chat part: system messages to one or every client, chat intervals
// and their errors, typing notices to the center, item messages.
#include <cstring>

#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/map/map.h"
#include "world/society/society_modules.h"
#include "world/society/world_chatmgr.h"

namespace {
using namespace wptest;

// The chat clock in milliseconds. Tests move it by hand, so intervals of seconds pass without
// sleeping.
u64 g_nowMs = 0;
u64 ChatNow() { return g_nowMs; }

// Copies the bytes because a field may lie at an unaligned offset. The caller must make sure that
// at + 4 does not pass the end of the record.
u32 U32At(const std::string& m, size_t at) {
    u32 v = 0;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// This fixture drives the chat module with raw client messages and a clock set by hand. Client
// hands the bytes to the chat manager on the world's runner; the effects are then read from the
// records of each connection (ChatRecs) or from what the center received (center.got). Notices to
// the center are counted after a Pass, and tests call Quiet first so that records from entering
// the game do not count.
class Chat : public WorldPlayers {
protected:
    void SetUp() override {
        // Both the factory and the clock must stand before the base SetUp starts the world.
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_CHAT || slot == SWM_LEAGUE ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        g_nowMs = 1000000;
        SSetChatClock(ChatNow);
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        // The world ends first, while its modules still have the clock and the factory they were
        // started with.
        WorldPlayers::TearDown();
        SSetChatClock(nullptr);
        g_ExtraWorldModule = nullptr;
    }
    void BeforeCfgLoad() override {
        // Only the local room gets an interval, 3 seconds. With the general one at 0, a refusal in
        // these tests can be traced to the local room.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_chat_mininterval=0\r\nplayer_chat_localroom_mininterval=3\r\n"));
    }
    // A role of that level on map 7 beside the others.
    SPlayer* EnterAt(u32 id, const char* name, u32 slot, i32 level) {
        // The level is written to the role's row before Enter, since the player is loaded from
        // there. Slots 0 to 3 stand at x = 1000, 1020, 1040 and 1060, close enough to hear each
        // other's local lines.
        EnsureRole(name);
        EXPECT_TRUE(Sql("UPDATE role SET level = " + std::to_string(level) + " WHERE name = '" + name + "'"));
        return Enter(id, name, slot, 7, 1000 + static_cast<i32>(slot) * 20, 1000);
    }
    void Client(SPlayer* p, const std::string& m) {
        OnWorld([&] {
            SGetWorldChatMgr()->ProcessClientMsg(p->GetPoolIndex(), reinterpret_cast<const u8*>(m.data()),
                                                 static_cast<int>(m.size()));
        });
    }
    static std::string RoomChat(u32 room, const std::string& text) {
        // Byte 0 is the message kind, bytes 2 to 5 the room, and the text follows with its ending
        // zero: RoomChat(3, "hi") is 6 + 2 + 1 = 9 bytes.
        std::string m(6, '\0');
        m[0] = 17;
        std::memcpy(&m[2], &room, 4);
        return m + text + '\0';
    }
};

TEST_F(Chat, ACenterTextToEveryPlayerReachesAllClientsAlsoAfterAFreedSlot) {
    SPlayer* a = Enter(101, "ChatA", 0);
    SPlayer* b = Enter(102, "ChatB", 1);
    SPlayer* c = Enter(103, "ChatC", 2);
    ASSERT_TRUE(a && b && c);
    // B leaves: its slot is free between A and C.
    OnWorld([&] { Set().Destroy(b->GetPoolIndex()); });
    Quiet();
    // The 13 bytes before the text are the center message's header. The client's record has a
    // header of 6 instead, so "abc" with its zero makes 6 + 4 = 10 bytes.
    std::string m(13, '\0');
    m[0] = 5, m[1] = 3, m[10] = 9, m[11] = 0, m[12] = 0;
    m += std::string("abc") + '\0';
    OnWorld([&] { SGetWorldChatMgr()->ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    // Slot 2 is the point of the test: a walk over the players that ended at the first free slot
    // would miss it.
    for (u32 slot : {0u, 2u}) {
        auto recs = ChatRecs(slot);
        ASSERT_EQ(recs.size(), 1u) << slot;
        EXPECT_EQ(recs[0].size(), 10u);
        EXPECT_EQ(recs[0][1], 1);
        EXPECT_EQ(recs[0][3], 4);
        EXPECT_EQ(recs[0][5], 1);
        EXPECT_EQ(recs[0].substr(6), std::string("abc") + '\0');
    }
}

TEST_F(Chat, ASecondLocalLineWithinTheIntervalIsTooFastAndAMapLineThenPasses) {
    SPlayer* a = Enter(111, "ChatA", 0);
    ASSERT_TRUE(a);
    Quiet();
    // This accepted line leaves the sender no record, so each record counted below is an error
    // message.
    Client(a, RoomChat(3, "hi"));
    EXPECT_TRUE(ChatRecs(0).empty());
    // One second is less than the local room's 3, so the next line is refused.
    g_nowMs += 1000;
    Client(a, RoomChat(3, "hi"));
    auto recs = ChatRecs(0);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0][1], 0);
    EXPECT_EQ(U32At(recs[0], 4), 25u);  // chat_toofast
    EXPECT_EQ(static_cast<u8>(recs[0][2]), 1);
    // The map room has no interval of its own, so the count stays at 1.
    Client(a, RoomChat(4, "hi"));
    EXPECT_EQ(ChatRecs(0).size(), 1u);
    // A 1-byte and a 257-byte text are dropped before any check stamps a time.
    g_nowMs += 5000;
    Client(a, RoomChat(3, ""));
    Client(a, RoomChat(3, std::string(256, 'x')));
    EXPECT_EQ(ChatRecs(0).size(), 1u);
    // This line passes and the one a second later is refused, which adds one error and makes 2.
    // Had a dropped text stamped the time, this line would be refused as well and the count would
    // be 3.
    Client(a, RoomChat(3, "ok"));
    g_nowMs += 1000;
    Client(a, RoomChat(3, "ok"));
    EXPECT_EQ(ChatRecs(0).size(), 2u);
}

TEST_F(Chat, TypingNoticesHalfASecondApartReachTheCenterOnce) {
    SPlayer* a = Enter(121, "ChatA", 0);
    ASSERT_TRUE(a);
    // A typing notice has the same first byte as a room line but 2 in byte 1. The name of the
    // other player starts at byte 2 and the message is 20 bytes long.
    std::string m(20, '\0');
    m[0] = 17, m[1] = 2;
    std::memcpy(&m[2], "ChatB", 5);
    m[19] = 1;
    center.got.clear();
    Client(a, m);
    g_nowMs += 300;
    Client(a, m);
    // A Pass has to run before center.got shows what the chat module sent.
    Pass();
    u32 n = 0;
    for (const auto& g : center.got) n += g == "msg 4 3 27";
    EXPECT_EQ(n, 1u);
    // Now 800 ms have gone by since the notice that was sent and 500 ms since the dropped one. The
    // list is not cleared in between, so the second count includes the first notice.
    g_nowMs += 500;
    Client(a, m);
    Pass();
    n = 0;
    for (const auto& g : center.got) n += g == "msg 4 3 27";
    EXPECT_EQ(n, 2u);
}

TEST_F(Chat, ABannedPlayersChatIsDroppedWithoutAMessage) {
    SPlayer* a = Enter(131, "ChatA", 0);
    ASSERT_TRUE(a);
    Quiet();
    // The largest value keeps the ban in force whatever the clock says.
    OnWorld([&] { a->SetChatBanEnd(0xFFFFFFFFu); });
    center.got.clear();
    Client(a, RoomChat(2, "hello"));
    Client(a, RoomChat(8, "hello"));
    Pass();
    // rfind with position 0 tests for a prefix, so a chat line of any length would be caught.
    for (const auto& g : center.got) EXPECT_NE(g.rfind("msg 4 0", 0), 0u) << g;
    EXPECT_TRUE(ChatRecs(0).empty());
    // The ban's end itself is still banned; the second after it is free.
    OnWorld([&] {
        // Ban ends are in seconds and the clock in milliseconds: 1000000 ms is second 1000. An end
        // of 1000 still bans, an end of 999 does not.
        const u32 now = static_cast<u32>(g_nowMs / 1000);
        a->SetChatBanEnd(now);
        EXPECT_EQ(a->GetChater().CanSend(), 0u);
        a->SetChatBanEnd(now - 1);
        EXPECT_EQ(a->GetChater().CanSend(), 1u);
    });
}

TEST_F(Chat, AnItemMessageIsAKindZeroRecordOfTheItemRowInCategoryFive) {
    SPlayer* a = Enter(141, "ChatA", 0);
    ASSERT_TRUE(a);
    Quiet();
    OnWorld([&] { SWorldSendItemMsg(a->GetPoolIndex(), 2); });
    auto recs = ChatRecs(0);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0][1], 0);
    EXPECT_EQ(static_cast<u8>(recs[0][2]), 5);
    EXPECT_EQ(static_cast<u8>(recs[0][3]), 2);
    // The 2 given to the call is an item message number, not a table row; the record carries row
    // 77.
    EXPECT_EQ(U32At(recs[0], 4), 77u);
    EXPECT_EQ(recs[0].size(), 20u);  // header and four empty texts
}

TEST_F(Chat, LocalLinesOfTwoAnd256BytesReachTheNeighboursEndedByZeroAndLevelLinesOnlyTheSameLevel) {
    MakeMap(7);
    SPlayer* a = EnterAt(151, "ChatLa", 0, 5);
    SPlayer* b = EnterAt(152, "ChatLb", 1, 5);
    SPlayer* c = EnterAt(153, "ChatLc", 2, 6);
    ASSERT_TRUE(a && b && c);
    // One more of that level, on another channel of the map.
    SMap* other = SMapPool::GetMap(MakeMap(7, 0, 2));
    SPlayer* d = EnterAt(154, "ChatLd", 3, 5);
    ASSERT_TRUE(other && d);
    OnWorld([&] {
        // Entering may put the fourth player on either channel, so he is moved only when he is not
        // already on the second one.
        if (d->GetMap() != other) {
            EXPECT_EQ(d->GoToMap(7, 1060, 1000, 0, other->GetInstanceId()), 0u);
        }
        EXPECT_EQ(d->GetMap(), other);
        EXPECT_NE(a->GetMap(), other);
    });
    Quiet();
    // A text of 1 byte (its end alone) sends nothing; texts of 2 and 256 bytes with their end do, the second
    // one's last byte sent as 'Q' and forced to 0.
    Client(a, RoomChat(3, ""));
    Client(a, RoomChat(3, "x"));
    // Takes the next local line past the 3 seconds counted from "x".
    g_nowMs += 4000;
    // 255 characters and the ending zero are exactly 256 bytes, the longest text accepted.
    // Overwriting the zero keeps the length and shows that the server ends the text itself.
    std::string last = RoomChat(3, std::string(255, 'y'));
    last.back() = 'Q';
    Client(a, last);
    auto recs = ChatRecs(1);
    ASSERT_EQ(recs.size(), 2u);
    // A record is its text's characters + 29 bytes.
    EXPECT_EQ(recs[0].size(), 1u + 29u);
    // The text starts at byte 28 and its zero is the 29th extra byte: 255 + 29 = 284, with the
    // characters in bytes 28 to 282 and the zero at 283.
    EXPECT_EQ(recs[1].size(), 255u + 29u);
    EXPECT_EQ(recs[1].back(), '\0');
    EXPECT_EQ(recs[1].substr(28, 255), std::string(255, 'y'));
    EXPECT_EQ(U32At(recs[1], 20), 3u);
    EXPECT_EQ(recs[1].substr(2, 6), "ChatLa");
    EXPECT_EQ(ChatRecs(0).size(), 2u) << "the sender hears its own local lines";
    // Level chat: the same map's players of the sender's level, with the map's room number.
    Quiet();
    // Sent without moving the clock, because the local room's interval does not hold for this
    // room. The line goes out as room 6 and arrives as room 4.
    Client(a, RoomChat(6, "same level"));
    recs = ChatRecs(1);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(U32At(recs[0], 20), 4u);
    EXPECT_EQ(recs[0].substr(28), std::string("same level") + '\0');
    // Each silent player fails one condition only: this one shares the map but has level 6, the
    // next has level 5 but stands on the other channel.
    EXPECT_TRUE(ChatRecs(2).empty());
    EXPECT_TRUE(ChatRecs(3).empty()) << "another instance of the map";
}

TEST_F(Chat, TheMapsSystemMessagesReachItsPlayersAsTextAndByRow) {
    MakeMap(7);
    SPlayer* a = EnterAt(161, "ChatMa", 0, 5);
    ASSERT_TRUE(a);
    Quiet();
    OnWorld([&] {
        // Map code reaches the player's chat through this table of functions, so the test calls
        // the table's entries and not the chat manager.
        const SMapPlayerOps* ops = SGetMapPlayerOps();
        ASSERT_TRUE(ops && ops->sysMsg && ops->sysMsgId);
        ops->sysMsg(a, "The instance closes in 5 seconds.");
        ops->sysMsgId(a, 2838);
    });
    auto recs = ChatRecs(0);
    ASSERT_EQ(recs.size(), 2u);
    // A free text is a record of kind 1 with its characters from byte 6; a message by row is of
    // kind 0 with the row number at byte 4.
    EXPECT_EQ(recs[0][1], 1);
    EXPECT_EQ(recs[0].substr(6), std::string("The instance closes in 5 seconds.") + '\0');
    EXPECT_EQ(recs[1][1], 0);
    EXPECT_EQ(static_cast<u8>(recs[1][2]), 3u);
    EXPECT_EQ(U32At(recs[1], 4), 2838u);
}

// Speaker tests need a bag and item templates, so they stand on the item fixture. The chat clock
// is not replaced here, and the tests do not depend on intervals.
class SpeakerChat : public itemtest::ItemPlayers {
protected:
    SpeakerChat() : ItemPlayers(64) {}
    void SetUp() override {
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_CHAT ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        ItemPlayers::SetUp();
    }
    void TearDown() override {
        ItemPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
    }
    void BeforeCfgLoad() override {
        // Medicine rows up to the small speaker's, detail 294.
        std::vector<orvtest::SItemRow> rows;
        // Each template stacks up to 10, so the two speakers a test adds lie in one stack under a
        // single item id.
        for (i32 d = 1; d <= 294; ++d) rows.push_back({SItemTemplateId{1, d, 0, 0}, 10, "Speaker"});
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, rows), 1);
    }
};

TEST_F(SpeakerChat, ALineFromTheBagTakesOneSmallSpeakerAndABannedPlayerSendsNothing) {
    SPlayer* a = Enter(171, "ChatSa", 0);
    ASSERT_TRUE(a);
    OnWorld([&] { ASSERT_EQ(a->GetItemList().Add(1, 294, 0, 0, 2, 1, nullptr), 1u); });
    // Runs a pass before counting, so it is called outside OnWorld, and it counts from the last
    // time center.got was cleared.
    auto spoken = [&] {
        Pass();
        u32 n = 0;
        for (const auto& g : center.got) n += g.rfind("msg 4 0", 0) == 0;
        return n;
    };
    i32 left = 0;
    center.got.clear();
    OnWorld([&] {
        a->GetChater().ReqChatBySpeaker("hear me");
        left = a->GetItemList().CountItemInBox(1, 294, 0, 0);
    });
    EXPECT_EQ(spoken(), 1u);
    EXPECT_EQ(left, 1);
    // Banned: neither the line nor the item goes.
    center.got.clear();
    OnWorld([&] {
        a->SetChatBanEnd(0xFFFFFFFFu);
        a->GetChater().ReqChatBySpeaker("hear me");
        left = a->GetItemList().CountItemInBox(1, 294, 0, 0);
    });
    EXPECT_EQ(spoken(), 0u);
    EXPECT_EQ(left, 1);
}

// The world-to-center batch is full: the line does not go and the speaker stays, from the bag and as the chosen
// speaker of the speaker room alike; with room again the same speaker pays for its line.
TEST_F(SpeakerChat, ASpeakerLineTheCenterCannotGetSpendsNoSpeaker) {
    SPlayer* a = Enter(172, "ChatSb", 0);
    ASSERT_TRUE(a);
    u32 item = 0;
    OnWorld([&] {
        ASSERT_EQ(a->GetItemList().Add(1, 294, 0, 0, 2, 1, nullptr), 1u);
        // UseSpeaker takes the id of an item in the bag, not its template.
        item = a->GetItemList().FindInItemBox(1, 294, 0, 0)->GetID();
    });
    std::string room(6, '\0');
    room[0] = 17;
    // Only the lowest byte of the room is written, which is enough as long as the room number is
    // below 256.
    room[2] = static_cast<char>(SCHAT_ROOM_SPEAKER);
    room += "hear me";
    room += '\0';
    i32 left = 0;
    OnWorld([&] {
        // The queue is filled in the same closure as the attempts below, so no pass can empty it
        // between them.
        ASSERT_GE(wptest::FillCenterQueue(), 0);
        a->GetChater().ReqChatBySpeaker("hear me");
        EXPECT_EQ(a->GetItemList().CountItemInBox(1, 294, 0, 0), 2);
        // Choosing a speaker does not spend it; the item is paid when a line goes out. The count
        // therefore stays 2 after the failed line, and the choice stays in place as well.
        ASSERT_EQ(a->GetChater().UseSpeaker(item, 1), 1u);
        SGetWorldChatMgr()->ProcessClientMsg(a->GetIndex(), reinterpret_cast<const u8*>(room.data()),
                                             static_cast<int>(room.size()));
        EXPECT_EQ(a->GetItemList().CountItemInBox(1, 294, 0, 0), 2);
        EXPECT_EQ(a->GetChater().GetSpeakerKind(), 1u);
    });
    // Makes room in the queue again. Clearing the list afterwards drops the filler messages, so
    // only the retried line is counted.
    Drain();
    center.got.clear();
    OnWorld([&] {
        SGetWorldChatMgr()->ProcessClientMsg(a->GetIndex(), reinterpret_cast<const u8*>(room.data()),
                                             static_cast<int>(room.size()));
        // The retry uses the speaker chosen earlier, with no second UseSpeaker, and takes the
        // stack from 2 to 1.
        left = a->GetItemList().CountItemInBox(1, 294, 0, 0);
    });
    Pass();
    u32 n = 0;
    for (const auto& g : center.got) n += g.rfind("msg 4 0", 0) == 0;
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(left, 1);
}

}  // namespace
