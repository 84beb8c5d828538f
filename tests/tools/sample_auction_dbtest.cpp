// The auction house through the server binary on the sample run, as two players on the sample's two worlds see
// it: one lists a potion bought at the guide's shop, the other finds it with every filter at "any" and buys it
// out, paying the buyout and finding the potion in an auction mail while the seller finds the price; then the
// buyer posts a paid request for two potions, which the seller finds and fills, each side paid by mail.
#include <thread>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// The auction's system messages are category 8; success is string id 27.
constexpr u32 kAucCategory = 8, kAucSuccess = 27;

TEST(SampleAuction, ABuyoutAndAFilledRequestMoveGoodsAndMoneyOnceBetweenTheWorlds) {
    SampleServer s;
    ASSERT_EQ(s.Start("auction",
                      [](const std::string& run) {
                          const std::string gate = run + "/scripts/c2srpc.lua";
                          return WriteFile(gate, ReadFile(gate) +
                                                     "\nfunction C2SGate.TestEarn(player, n) player:GMEarn(n) end\n");
                      }),
              "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("auctseller", "Seller")) << a.Describe() << s.server.RunningLog();
    // The center puts the second player on the world with fewer players: the other one.
    ASSERT_TRUE(b.Enter("auctbuyer", "Buyer")) << b.Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done, int rounds = 500) {
        for (int i = 0; i < rounds && !done(); ++i) {
            a.Until([] { return false; }, 20);
            b.Until([] { return false; }, 20);
        }
        return done();
    };
    auto calls = [](SampleClient& c, const std::string& name) {
        const auto e = c.View().calls.find(name);
        return e == c.View().calls.end() ? 0u : e->second;
    };
    auto successes = [](SampleClient& c) {
        u32 n = 0;
        for (const auto& line : c.View().chats) n += line.kind == 0 && line.category == kAucCategory && line.stringId == kAucSuccess;
        return n;
    };
    // The guide's option before the last opens the auction house; the mail box is the second.
    auto openWindow = [&](SampleClient& c, bool auction) {
        const char* call = auction ? "OpenAuction" : "OpenMail";
        const u32 before = calls(c, call);
        if (!until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; })) return false;
        c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
        if (!until([&] { return !c.View().dialogue.empty(); })) return false;
        const std::string options = c.View().dialogue;
        const long n = std::count(options.begin(), options.end(), '|') + 1;
        c.Send(SBuildScriptCall("DialogAnswer", {auction ? std::to_string(n - 1) : std::string("2")}));
        return until([&] { return calls(c, call) > before; });
    };
    // The agent takes a request only 200 ms after the last, and 400 ms after a success.
    auto paced = [&](SampleClient& c, const std::vector<u8>& m) {
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        c.Send(m);
    };
    // A player's mails as "title:money:attachment bit" in the box's order (newest first).
    auto mails = [&](SampleClient& c, size_t count) {
        std::string out;
        if (!openWindow(c, false)) return std::string("no mail box");
        paced(c, SBuildMailListRequest(0));
        if (!until([&] { return c.View().mailPage.size() >= count; })) return std::string("no page");
        for (const auto& m : c.View().mailPage)
            out += (out.empty() ? "" : ",") + m.title + ":" + std::to_string(m.money) + ":" +
                   std::to_string(m.plusByte >> 4);
        return out;
    };

    // A buys a red potion at the guide's shop and lists it: start 10, buyout 20, one hour.
    a.Send(SBuildScriptCall("TestEarn", {1000}));
    b.Send(SBuildScriptCall("TestEarn", {1000}));
    ASSERT_TRUE(until([&] { return a.View().money == 1000 && b.View().money == 1000; }));
    ASSERT_TRUE(until([&] { return a.View().Nearest("Elder Aldric", 0, 0) != 0; }));
    a.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(a.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(until([&] { return !a.View().dialogue.empty(); }));
    a.Send(SBuildScriptCall("DialogAnswer", {"1"}));
    a.Send(SBuildScriptCall("ShopBuy", {1, 1}));
    ASSERT_TRUE(until([&] { return a.View().FindItem(1, 1) != 0 && a.View().money == 980; })) << a.View().money;
    const u32 potion = a.View().FindItem(1, 1);
    ASSERT_TRUE(openWindow(a, true)) << a.Describe();
    paced(a, SBuildAucSellRequest(potion, 10, 20, 1));
    ASSERT_TRUE(until([&] { return a.View().items.count(potion) == 0 && a.View().money < 980; })) << a.Describe();
    const i64 fee = 980 - a.View().money;
    EXPECT_GE(fee, 1);
    ASSERT_TRUE(until([&] { return successes(a) == 1; })) << a.Describe();

    // B, on the other world, finds it with every filter at "any".
    ASSERT_TRUE(openWindow(b, true)) << b.Describe();
    SPlayView::AucEntry found;
    for (int tries = 0; tries < 5 && !found.id; ++tries) {
        paced(b, SBuildAucSearchRequest(0));
        until([&] { return b.View().aucPages > static_cast<u32>(tries); });
        for (const auto& e : b.View().aucPage)
            if (e.name == "Seller") found = e;
    }
    ASSERT_NE(found.id, 0u) << b.Describe();
    EXPECT_EQ(found.genre, 1);
    EXPECT_EQ(found.detail, 1);
    EXPECT_EQ(found.bid, 10);
    EXPECT_EQ(found.buyout, 20);
    EXPECT_EQ(found.hours, 1);
    // B buys it out: 20 leave B's purse, B hears of the auction mail and finds the potion in it; A the price.
    const u32 bNotices = b.View().mailNotices;
    paced(b, SBuildAucBuyRequest(found.id, 20));
    ASSERT_TRUE(until([&] { return b.View().money == 980 && successes(b) == 1; })) << b.View().money << b.Describe();
    ASSERT_TRUE(until([&] { return b.View().mailNotices > bNotices; })) << b.Describe();
    EXPECT_EQ(b.View().lastNoticeKind, 0x10);
    EXPECT_EQ(mails(b, 1), "Auction won:0:1");
    EXPECT_EQ(mails(a, 1), "Auction sold:20:0");
    // Nothing was paid twice.
    EXPECT_EQ(b.View().money, 980);
    EXPECT_EQ(a.View().money, 980 - fee);

    // B asks for 2 red potions at 10 each for an hour: the price, the short rate and the tax per potion are paid.
    ASSERT_TRUE(openWindow(b, true)) << b.Describe();
    paced(b, SBuildAucNewReqRequest(1, 1, 0, 0, 10, 2, 1));
    ASSERT_TRUE(until([&] { return successes(b) == 2; })) << b.Describe();
    const i64 paid = 980 - b.View().money;
    EXPECT_GE(paid, 2 * 10 + 5 + 2);
    // A buys 2 potions, finds the request (0x81 sub 1) and sells both into it.
    a.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(a.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(until([&] { return !a.View().dialogue.empty(); }));
    a.Send(SBuildScriptCall("DialogAnswer", {"1"}));
    a.Send(SBuildScriptCall("ShopBuy", {1, 2}));
    ASSERT_TRUE(until([&] { return a.View().FindItem(1, 1) != 0 && a.View().money == 940 - fee; })) << a.View().money;
    const u32 pair = a.View().FindItem(1, 1);
    const u32 held = a.View().items.at(pair).count;
    ASSERT_GE(held, 2u);
    ASSERT_TRUE(openWindow(a, true)) << a.Describe();
    SPlayView::AucEntry wanted;
    for (int tries = 0; tries < 5 && !wanted.id; ++tries) {
        paced(a, SBuildAucReqSearchRequest(0, ""));
        until([&] { return a.View().aucReqPages > static_cast<u32>(tries); });
        for (const auto& e : a.View().aucReqPage)
            if (e.name == "Buyer") wanted = e;
    }
    ASSERT_NE(wanted.id, 0u) << a.Describe();
    EXPECT_EQ(wanted.tmpl, "1,1,0,0");
    EXPECT_EQ(wanted.bid, 10);
    EXPECT_EQ(wanted.count, 2);
    const u32 aNotices = a.View().mailNotices, bBefore = b.View().mailNotices;
    paced(a, SBuildAucReqSellRequest(pair, wanted.id, 2));
    // Two potions leave the stack (the whole of it when it held two).
    ASSERT_TRUE(until([&] {
        const auto it = a.View().items.find(pair);
        return (held == 2 ? it == a.View().items.end() : it != a.View().items.end() && it->second.count == held - 2) &&
               successes(a) == 2;
    })) << a.Describe();
    ASSERT_TRUE(until([&] { return a.View().mailNotices > aNotices && b.View().mailNotices > bBefore; }));
    EXPECT_EQ(mails(a, 2), "Require sold:20:0,Auction sold:20:0");
    EXPECT_EQ(mails(b, 2), "Require filled:0:1,Auction won:0:1");
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
