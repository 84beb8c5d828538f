// A new role plays the sample world through the server binary, the way a game client does: it wears its
// starting sword, takes the guide's task through the dialogue, and after a relog finds the sword worn, the task
// under way and itself where it stood.
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

TEST(SamplePlay, ANewRoleWearsItsSwordTakesTheGuidesTaskAndFindsBothAfterARelog) {
    SampleServer s;
    ASSERT_EQ(s.Start("play"), "");
    ServerProcess& server = s.server;
    SampleClient c(s.port);
    const std::string name = "Slayer";
    ASSERT_TRUE(c.Enter("player1", name)) << c.Describe() << server.RunningLog();
    const u32 self = c.Self();
    ASSERT_TRUE(c.Locate());
    // The boars and the guide stand near the entry point.
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Wild Boar", 0, 0) && c.View().Nearest("Elder Aldric", 0, 0); },
                        10000))
        << c.Describe();
    const u32 guide = c.View().Nearest("Elder Aldric", 0, 0);

    // Wearing: the starting sword goes from the bag to its equipment part (part -1: the one its kind names).
    u32 sword = 0;
    for (const auto& i : c.View().items)
        if (i.second.genre == 0 && i.second.posType == 1 && i.second.detail == 16) sword = i.first;
    ASSERT_NE(sword, 0u) << "a new knight carries a sword";
    const SPlayView::Item inBag = c.View().items.at(sword);
    c.Send(SBuildMoveItemRequest(1, static_cast<i16>(inBag.x), inBag.y, 0, -1, 0));
    ASSERT_TRUE(c.Until([&] { return c.View().items.at(sword).posType == 0; }, 10000)) << c.Describe();
    const u16 part = c.View().items.at(sword).x;

    // The guide's dialogue, its fourth option (the road task), the task window's yes; the dialogue opened again
    // then offers the task under way.
    auto dialogue = [&](size_t from) -> std::string {
        const auto& msgs = c.State().messages;
        for (size_t k = msgs.size(); k-- > from;)
            if (msgs[k].bytes.size() > 10 && msgs[k].bytes[0] == 125 && msgs[k].bytes[1] == 3)
                return std::string(msgs[k].bytes.begin() + 10, msgs[k].bytes.end());
        return std::string();
    };
    size_t mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("Any work for me?")), std::string::npos);
    // One connection's calls are handled in order: the answer opens the task window the yes is for.
    c.Send(SBuildScriptCall("DialogAnswer", {"4"}));
    c.Send(SBuildScriptCall("TaskAccept", {1, 1}));
    mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("About the road to Thornvale")), std::string::npos)
        << "the task is under way";

    // The relog: the sword is still worn, the avatar where it stood.
    ASSERT_TRUE(c.Locate());
    const u32 x = c.Actor(self)->x, y = c.Actor(self)->y;
    c.Close();
    ASSERT_TRUE(c.Enter("player1", name)) << c.Describe() << server.RunningLog();
    // Item ids are handed out anew at every load: the sword is known by its template.
    auto worn = [&]() -> const SPlayView::Item* {
        for (const auto& i : c.View().items)
            if (i.second.genre == inBag.genre && i.second.detail == inBag.detail &&
                i.second.particular == inBag.particular && i.second.level == inBag.level)
                return &i.second;
        return nullptr;
    };
    ASSERT_TRUE(c.Until([&] { return worn() != nullptr; }, 10000)) << c.Describe();
    EXPECT_EQ(worn()->posType, 0);
    EXPECT_EQ(worn()->x, part);
    ASSERT_TRUE(c.Locate());
    EXPECT_EQ(c.Actor(c.Self())->x, x);
    EXPECT_EQ(c.Actor(c.Self())->y, y);
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; }, 10000)) << c.Describe();
    mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("About the road to Thornvale")), std::string::npos)
        << "the task came back with the role";
    server.Write("q\n");
    EXPECT_TRUE(server.WaitExit(60000));
}

}  // namespace
}  // namespace orvtest
