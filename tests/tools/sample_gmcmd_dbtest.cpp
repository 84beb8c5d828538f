// The operator's GM commands through the server binary: the management bridge has the center give a player of
// the sample an item, show a banner, mail him and kick him, while a client-gate function that calls the world's
// "GM" is refused.
#include <chrono>
#include <thread>

#include "tests/server/ring_names.h"
#include "tests/support/bridge_console.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

u32 ItemCount(const SampleClient& c, u8 genre, u16 detail) {
    u32 n = 0;
    for (const auto& [id, it] : c.View().items) n += it.genre == genre && it.detail == detail ? it.count : 0;
    return n;
}

TEST(SampleGmCmd, TheBridgeGivesAnItemShowsABannerMailsAndKicksWhileAClientCannotReachGM) {
    SampleServer s;
    BridgeConsole console;
    RingKeyReservation keys;
    // A client-gate function that the sample never has: a client calling the world's GM object.
    auto adjust = [&](const std::string& run) {
        const std::string gate = run + "/scripts/c2srpc.lua";
        return WriteFile(gate, ReadFile(gate) + "function C2SGate.TryGM(player) player:GMEarn(1) GM:KickPlayer(player) player:GMEarn(2) end\n") &&
               WriteFile(run + "/svrstartup.ini", "") &&
               console.Start(s.dir.path(), {"-i", "-s", run + "/svrstartup.ini"}, run) && console.WaitReady() &&
               (keys.Release(), true);
    };
    ASSERT_EQ(s.Start(FreeRingName("gmcmd"), adjust), "") << console.Err();
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("gmee", "Gmee")) << c.Describe() << s.server.RunningLog();

    // The gate function runs on past the refused command: the money before and after it arrives, and the
    // player stays.
    c.Send(SBuildScriptCall("TryGM"));
    ASSERT_TRUE(c.Until([&] { return c.View().money == 3; }, 30000)) << c.View().money << c.Describe();
    EXPECT_FALSE(c.State().closed);
    // Red potions (1, 1, 0, 0) for a name not online go nowhere; for the player they arrive.
    const u32 before = ItemCount(c, 1, 1);
    ASSERT_TRUE(console.Run("GM:AddItemToPlayer('Nobody', 1, 1, 0, 0, 2)")) << console.Out();
    ASSERT_TRUE(console.Run("GM:AddItemToPlayer('Gmee', 1, 1, 0, 0, 3)")) << console.Out();
    ASSERT_TRUE(c.Until([&] { return ItemCount(c, 1, 1) == before + 3; }, 30000)) << c.Describe();
    EXPECT_FALSE(c.State().closed);

    // A banner to everyone: a chat record of kind 7 with the string id and its first text.
    ASSERT_TRUE(console.Run("GM:ShowBannerToAll(5, 3000, 0, 'Hello all')")) << console.Out();
    ASSERT_TRUE(c.Until(
        [&] {
            for (const auto& l : c.View().chats)
                if (l.kind == 7 && l.stringId == 5 && l.text == "Hello all") return true;
            return false;
        },
        30000))
        << c.Describe();

    // A system mail with money and two red potions arrives in his box, which he opens at the guide.
    const u32 notices = c.View().mailNotices;
    ASSERT_TRUE(console.Run("GM:SendMailToPlayer('Gmee', 'From the GM', 'For you', 0, 5, 0, 1, 1, 0, 0, 2)"))
        << console.Out();
    ASSERT_TRUE(c.Until([&] { return c.View().mailNotices > notices; }, 30000)) << c.Describe();
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; }, 30000));
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(c.Until([&] { return !c.View().dialogue.empty(); }, 30000));
    c.Send(SBuildScriptCall("DialogAnswer", {"2"}));
    ASSERT_TRUE(c.Until([&] { return c.View().calls.count("OpenMail") != 0; }, 30000)) << c.Describe();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the mail agent takes one request a 100 ms
    c.Send(SBuildMailListRequest(0));
    ASSERT_TRUE(c.Until([&] { return !c.View().mailPage.empty(); }, 30000)) << c.Describe();
    EXPECT_EQ(c.View().mailPage[0].title, "From the GM");
    EXPECT_EQ(c.View().mailPage[0].money, 5);
    EXPECT_EQ(c.View().mailPage[0].plusByte >> 4, 1);

    ASSERT_TRUE(console.Run("GM:KickPlayer('Gmee')")) << console.Out();
    EXPECT_TRUE(c.Until([&] { return c.State().closed; }, 30000)) << c.Describe();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
