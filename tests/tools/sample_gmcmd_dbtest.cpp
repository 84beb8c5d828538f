// The operator's GM commands through the server binary: the management bridge has the center give a player of
// the sample an item, show a banner, mail him, kick him and freeze his role, while a client-gate function that
// calls the world's "GM" is refused. The worlds run without their GM script.
#include <chrono>
#include <cstdio>
#include <memory>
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

// A login that stops at the role list: the role's markers there, and what selecting it is answered.
struct RoleListLogin {
    STestClient client;
    SLoginDriver driver{client};
    // The markers of role name on the list; -1 when no list comes (the account still busy, say).
    i32 Markers(unsigned port, const std::string& account, const std::string& name) {
        if (client.Connect("127.0.0.1", static_cast<u16>(port), 1, 5000) != 1) return -1;
        SLoginSpec spec;
        spec.account = account;
        spec.password = "secret";
        driver.Start(0, spec);
        driver.RunUntilDone(30000);
        if (!driver.State(0).haveList) return -1;
        for (const SRoleEntry& r : driver.State(0).list.roles)
            if (r.name == name) return r.markers;
        return -1;
    }
    // The login result code the selection of name gets; -1 when none comes in 30 s.
    i32 Select(const std::string& name) {
        driver.MutableState(0).result = -1;
        driver.SendBody(0, SBuildSelectRoleRequest(name));
        for (u32 waited = 0; waited < 30000 && driver.State(0).result < 0 && !driver.State(0).closed; waited += 20)
            driver.Poll(20);
        return driver.State(0).result;
    }
};

// Logs in again and again until the role list shows role name frozen (marker bit 1) or not, as frozen says;
// that login, at its role list, or null when the list does not show it so within 90 s.
std::unique_ptr<RoleListLogin> ListShows(unsigned port, const std::string& account, const std::string& name,
                                         bool frozen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end) {
        auto l = std::make_unique<RoleListLogin>();
        const i32 m = l->Markers(port, account, name);
        if (m >= 0 && ((m & 2) != 0) == frozen) return l;
        l.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return nullptr;
}

TEST(SampleGmCmd, TheBridgeGivesAnItemShowsABannerMailsKicksAndFreezesWhileAClientCannotReachGM) {
    SampleServer s;
    BridgeConsole console;
    RingKeyReservation keys;
    // A client-gate function that the sample never has: a client calling the world's GM object.
    auto adjust = [&](const std::string& run) {
        const std::string gate = run + "/scripts/c2srpc.lua";
        // A world without its GM script still starts, and its "GM" still serves.
        std::remove((run + "/scripts/gmcmd/worldgm.lua").c_str());
        return WriteFile(gate, ReadFile(gate) + "function C2SGate.TryGM(player) player:GMEarn(1) GM:KickPlayer(player) player:GMEarn(2) end\n") &&
               WriteFile(run + "/svrstartup.ini", "") &&
               console.Start(s.dir.path(), {"-i", "-s", run + "/svrstartup.ini"}, run) && console.WaitReady() &&
               (keys.Release(), true);
    };
    ASSERT_EQ(s.Start(keys.Draw("gmcmd"), adjust), "") << console.Err();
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

    // A text that tries to end its literal and kick the player is one password: the item given after it still
    // arrives, and he stays.
    const u32 potions = ItemCount(c, 1, 1);
    ASSERT_TRUE(console.Run("GM:ChgPlayerStorePwd('Gmee', 'x\"); GM:KickPlayer(Me) --')")) << console.Out();
    ASSERT_TRUE(console.Run("GM:AddItemToPlayer('Gmee', 1, 1, 0, 0, 1)")) << console.Out();
    ASSERT_TRUE(c.Until([&] { return ItemCount(c, 1, 1) == potions + 1; }, 30000)) << c.Describe();
    EXPECT_FALSE(c.State().closed);

    ASSERT_TRUE(console.Run("GM:KickPlayer('Gmee')")) << console.Out();
    EXPECT_TRUE(c.Until([&] { return c.State().closed; }, 30000)) << c.Describe();

    // A freeze kicks him too, and then his role may not enter for its seconds: the role list marks it (bit 1)
    // and selecting it is answered 9. A freeze without seconds lets him in again.
    SampleClient back(s.port);
    ASSERT_TRUE(back.Enter("gmee", "Gmee")) << back.Describe();
    ASSERT_TRUE(console.Run("GM:ChgPlayerFreeze('Gmee', 600)")) << console.Out();
    EXPECT_TRUE(back.Until([&] { return back.State().closed; }, 30000)) << back.Describe();
    std::unique_ptr<RoleListLogin> frozen = ListShows(s.port, "gmee", "Gmee", true);
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->Select("Gmee"), 9);
    frozen.reset();
    ASSERT_TRUE(console.Run("GM:ChgPlayerFreeze('Gmee')")) << console.Out();
    ASSERT_NE(ListShows(s.port, "gmee", "Gmee", false), nullptr);
    SampleClient thawed(s.port);
    EXPECT_TRUE(thawed.Enter("gmee", "Gmee")) << thawed.Describe();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
