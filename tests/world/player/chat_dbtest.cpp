// The world chat module and the player's chat part: system messages to one or every client, chat intervals
// and their errors, typing notices to the center, item messages.
#include <cstring>

#include "tests/world/player/world_fixture.h"
#include "world/item/item_msg.h"
#include "world/society/society_modules.h"
#include "world/society/world_chatmgr.h"

namespace {
using namespace wptest;

u64 g_nowMs = 0;
u64 ChatNow() { return g_nowMs; }

u32 U32At(const std::string& m, size_t at) {
    u32 v = 0;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

class Chat : public WorldPlayers {
protected:
    void SetUp() override {
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_CHAT || slot == SWM_LEAGUE ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
        g_nowMs = 1000000;
        SSetChatClock(ChatNow);
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SSetChatClock(nullptr);
        g_ExtraWorldModule = nullptr;
    }
    void BeforeCfgLoad() override {
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_chat_mininterval=0\r\nplayer_chat_localroom_mininterval=3\r\n"));
    }
    void Client(SPlayer* p, const std::string& m) {
        OnWorld([&] {
            SGetWorldChatMgr()->ProcessClientMsg(p->GetPoolIndex(), reinterpret_cast<const u8*>(m.data()),
                                                 static_cast<int>(m.size()));
        });
    }
    static std::string RoomChat(u32 room, const std::string& text) {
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
    std::string m(13, '\0');
    m[0] = 5, m[1] = 3, m[10] = 9, m[11] = 0, m[12] = 0;
    m += std::string("abc") + '\0';
    OnWorld([&] { SGetWorldChatMgr()->ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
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
    Client(a, RoomChat(3, "hi"));
    EXPECT_TRUE(ChatRecs(0).empty());
    g_nowMs += 1000;
    Client(a, RoomChat(3, "hi"));
    auto recs = ChatRecs(0);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0][1], 0);
    EXPECT_EQ(U32At(recs[0], 4), 25u);  // chat_toofast
    EXPECT_EQ(static_cast<u8>(recs[0][2]), 1);
    Client(a, RoomChat(4, "hi"));
    EXPECT_EQ(ChatRecs(0).size(), 1u);
    // A 1-byte and a 257-byte text are dropped before any check stamps a time.
    g_nowMs += 5000;
    Client(a, RoomChat(3, ""));
    Client(a, RoomChat(3, std::string(256, 'x')));
    EXPECT_EQ(ChatRecs(0).size(), 1u);
    Client(a, RoomChat(3, "ok"));
    g_nowMs += 1000;
    Client(a, RoomChat(3, "ok"));
    EXPECT_EQ(ChatRecs(0).size(), 2u);
}

TEST_F(Chat, TypingNoticesHalfASecondApartReachTheCenterOnce) {
    SPlayer* a = Enter(121, "ChatA", 0);
    ASSERT_TRUE(a);
    std::string m(20, '\0');
    m[0] = 17, m[1] = 2;
    std::memcpy(&m[2], "ChatB", 5);
    m[19] = 1;
    center.got.clear();
    Client(a, m);
    g_nowMs += 300;
    Client(a, m);
    Pass();
    u32 n = 0;
    for (const auto& g : center.got) n += g == "msg 4 3 27";
    EXPECT_EQ(n, 1u);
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
    OnWorld([&] { a->SetChatBanEnd(0xFFFFFFFFu); });
    center.got.clear();
    Client(a, RoomChat(2, "hello"));
    Client(a, RoomChat(8, "hello"));
    Pass();
    for (const auto& g : center.got) EXPECT_NE(g.rfind("msg 4 0", 0), 0u) << g;
    EXPECT_TRUE(ChatRecs(0).empty());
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
    EXPECT_EQ(U32At(recs[0], 4), 77u);
    EXPECT_EQ(recs[0].size(), 20u);  // header and four empty texts
}

}  // namespace
