// Mail through the server binary on the sample run, as two players on the sample's two worlds see it: one buys a
// potion at the guide's shop and mails it with money to the other, who lists, opens and takes both, still holds
// them after a relog and finds the mail emptied; a mail sent while its receiver is away is counted at the next
// login and returned to its sender, who hears of it; a system mail a script sends arrives in the box; a gift
// one buys for the other at the premium shop is paid in premium currency and arrives as a mail, and a system
// mail whose title is too long is refused with its log line.
#include <thread>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

using Until = std::function<bool(const std::function<bool()>&)>;

// The sample run without the map's boars (the guide stays), with gates that fill the purse and the premium
// balance and send a system mail from a script.
bool PrepareMailRun(const std::string& run) {
    const std::string f = run + "/settings/map/spawn/1.txt";
    const std::string t = ReadFile(f);
    std::string kept;
    for (size_t at = 0; at < t.size();) {
        const size_t end = t.find('\n', at);
        const std::string row = t.substr(at, end == std::string::npos ? end : end + 1 - at);
        if (row.find("boar") == std::string::npos) kept += row;
        at = end == std::string::npos ? t.size() : end + 1;
    }
    const std::string gate = run + "/scripts/c2srpc.lua";
    return WriteFile(f, kept) &&
           WriteFile(gate, ReadFile(gate) +
                               "\nfunction C2SGate.TestEarn(player, n) player:GMEarn(n) end\n"
                               "function C2SGate.TestGainIB(player, n) player:GMGainIB(n) end\n"
                               "function C2SGate.TestSysMailTitled(player, name, title)\n"
                               "  MailMgr:SysSendMailPlus(name, title, 'x')\n"
                               "end\n"
                               "function C2SGate.TestSysMail(player, name)\n"
                               "  MailMgr:SysSendMailPlus(name, 'Welcome', 'A gift', 2, 5, 0, 1, 1, 0, 0, 1, 1)\n"
                               "end\n");
}

u32 Calls(SampleClient& c, const std::string& name) {
    const auto e = c.View().calls.find(name);
    return e == c.View().calls.end() ? 0u : e->second;
}

// Opens the mail box through the guide's dialogue.
bool OpenBox(SampleClient& c, const Until& until) {
    const u32 before = Calls(c, "OpenMail");
    if (!until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; })) return false;
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
    if (!until([&] { return !c.View().dialogue.empty(); })) return false;
    c.Send(SBuildScriptCall("DialogAnswer", {"2"}));
    return until([&] { return Calls(c, "OpenMail") > before; });
}

// A request the agent takes only 100 ms after the last.
void Paced(SampleClient& c, const std::vector<u8>& m) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    c.Send(m);
}

TEST(SampleMail, MoneyAndAPotionGoToAPlayerOnTheOtherWorldAndAReturnedMailComesBack) {
    SampleServer s;
    ASSERT_EQ(s.Start("mail", PrepareMailRun), "");
    SampleClient a(s.port);
    auto b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(a.Enter("mailer", "Mailer")) << a.Describe() << s.server.RunningLog();
    // The center puts the second player on the world with fewer players: the other one.
    ASSERT_TRUE(b->Enter("mailee", "Mailee")) << b->Describe() << s.server.RunningLog();
    auto until = [&](const std::function<bool()>& done, int rounds = 500) {
        for (int i = 0; i < rounds && !done(); ++i) {
            a.Until([] { return false; }, 20);
            if (b) b->Until([] { return false; }, 20);
        }
        return done();
    };
    auto openBox = [&](SampleClient& c) { return OpenBox(c, [&](const std::function<bool()>& d) { return until(d); }); };
    auto paced = Paced;
    // A buys a red potion at the guide's shop with money it was given.
    a.Send(SBuildScriptCall("TestEarn", {1000}));
    ASSERT_TRUE(until([&] { return a.View().money == 1000; })) << a.View().money;
    ASSERT_TRUE(until([&] { return a.View().Nearest("Elder Aldric", 0, 0) != 0; }));
    a.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(a.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(until([&] { return !a.View().dialogue.empty(); }));
    a.Send(SBuildScriptCall("DialogAnswer", {"1"}));
    a.Send(SBuildScriptCall("ShopBuy", {1, 1}));
    ASSERT_TRUE(until([&] { return a.View().FindItem(1, 1) != 0 && a.View().money == 980; })) << a.View().money;
    const u32 potion = a.View().FindItem(1, 1);
    // A mails B 10 money and the potion: the sample sets no trade tax, so A pays the 10 and the postage of the
    // text and one attachment (10 + 100).
    ASSERT_TRUE(openBox(a)) << a.Describe();
    a.Send(SBuildMailSendRequest("Mailee", "A gift", 10, 0, {potion}, "For the road"));
    ASSERT_TRUE(until([&] { return a.View().money == 860 && a.View().items.count(potion) == 0; }))
        << a.View().money << " " << a.View().items.size() << " " << a.View().FindItem(1, 1) << "/" << potion << " "
        << a.Describe();
    // B hears of it, lists it, opens it and takes the money and the potion.
    ASSERT_TRUE(until([&] { return b->View().mailNotices >= 1; })) << b->Describe();
    ASSERT_TRUE(openBox(*b)) << b->Describe();
    paced(*b, SBuildMailListRequest(0));
    ASSERT_TRUE(until([&] { return b->View().mailPages >= 1 && !b->View().mailPage.empty(); })) << b->Describe();
    const SPlayView::MailHead mail = b->View().mailPage[0];
    EXPECT_EQ(mail.sender, "Mailer");
    EXPECT_EQ(mail.title, "A gift");
    EXPECT_EQ(mail.money, 10);
    EXPECT_EQ(mail.plusByte >> 4, 1);
    paced(*b, SBuildMailOpenRequest(mail.id));
    ASSERT_TRUE(until([&] { return b->View().openedMail == mail.id && b->View().openedPlus == 1; })) << b->Describe();
    EXPECT_EQ(b->View().openedText, "For the road");
    // A new role's purse may not have been sent yet.
    const i64 bMoney = b->View().money < 0 ? 0 : b->View().money;
    paced(*b, SBuildMailTakeMoneyRequest());
    ASSERT_TRUE(until([&] { return b->View().mailMoneyTaken == 1 && b->View().money == bMoney + 10; }))
        << b->View().money << " " << b->View().mailMoneyTaken << " " << b->Describe();
    paced(*b, SBuildMailTakePlusRequest(0));
    ASSERT_TRUE(until([&] { return b->View().mailPlusTaken == 1 && b->View().FindItem(1, 1) != 0; }));
    // B leaves; A mails it again meanwhile.
    b->Close();
    b.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    paced(a, SBuildMailSendRequest("Mailee", "Later", 0, 0, {}, "While you were away"));
    ASSERT_TRUE(until([&] { return a.View().money == 840; })) << a.View().money;
    // Back in: the money and the potion are B's, the unread count is the one new mail, and the first mail is
    // still listed, emptied.
    b = std::make_unique<SampleClient>(s.port);
    ASSERT_TRUE(b->Enter("mailee", "Mailee")) << b->Describe() << s.server.RunningLog();
    ASSERT_TRUE(until([&] { return b->View().mailUnread >= 0; })) << b->Describe();
    EXPECT_EQ(b->View().mailUnread, 1);
    EXPECT_NE(b->View().FindItem(1, 1), 0u);
    // The purse is shown once it changes: one more coin shows what it held.
    b->Send(SBuildScriptCall("TestEarn", {1}));
    EXPECT_TRUE(until([&] { return b->View().money == bMoney + 11; })) << b->View().money;
    ASSERT_TRUE(openBox(*b)) << b->Describe();
    paced(*b, SBuildMailListRequest(0));
    ASSERT_TRUE(until([&] { return b->View().mailPage.size() == 2; })) << b->Describe();
    const SPlayView::MailHead later = b->View().mailPage[0], first = b->View().mailPage[1];
    EXPECT_EQ(later.title, "Later");
    EXPECT_EQ(first.id, mail.id);
    EXPECT_EQ(first.money, 0);
    EXPECT_EQ(first.plusByte >> 4, 0);
    // B returns the later mail: A hears of it as a returned mail and finds it in its own box.
    const u32 aNotices = a.View().mailNotices;
    paced(*b, SBuildMailReturnRequest(later.id));
    ASSERT_TRUE(until([&] { return b->View().mailReturned == 1 && a.View().mailNotices > aNotices; })) << b->Describe();
    EXPECT_EQ(a.View().lastNoticeKind & 1, 1);
    paced(a, SBuildMailListRequest(0));
    ASSERT_TRUE(until([&] { return !a.View().mailPage.empty(); })) << a.Describe();
    EXPECT_EQ(a.View().mailPage[0].title, "Later");
    EXPECT_EQ(a.View().mailPage[0].sender, "Mailee");
    // A script's system mail with money and a potion reaches B's box.
    const u32 bNotices = b->View().mailNotices;
    a.Send(SBuildScriptCall("TestSysMail", {"Mailee"}));
    ASSERT_TRUE(until([&] { return b->View().mailNotices > bNotices; })) << b->Describe();
    paced(*b, SBuildMailListRequest(0));
    ASSERT_TRUE(until([&] { return !b->View().mailPage.empty() && b->View().mailPage[0].title == "Welcome"; }))
        << b->Describe();
    EXPECT_EQ(b->View().mailPage[0].money, 5);
    EXPECT_EQ(b->View().mailPage[0].plusByte >> 4, 1);
    a.Close();
    b->Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

TEST(SampleMail, APremiumGiftOnePlayerBuysForAnotherOnTheOtherWorldIsPaidAndShowsInItsBox) {
    SampleServer s;
    ASSERT_EQ(s.Start("gift", PrepareMailRun), "");
    SampleClient a(s.port), b(s.port);
    ASSERT_TRUE(a.Enter("giver", "Giver")) << a.Describe() << s.server.RunningLog();
    ASSERT_TRUE(b.Enter("gifted", "Gifted")) << b.Describe() << s.server.RunningLog();
    const Until until = [&](const std::function<bool()>& done) { return UntilBoth(a, b, done); };
    auto premium = [](SampleClient& c) {
        const auto e = c.View().attrs.find(5);
        return e == c.View().attrs.end() ? i64{-1} : e->second;
    };
    auto answered = [&](u32 n, u32 code) {
        return until([&] {
            const auto e = a.View().callNums.find("IBRes");
            return Calls(a, "IBRes") == n && e != a.View().callNums.end() && e->second.size() == 1 &&
                   e->second[0] == code;
        });
    };
    // Red potions held, in all stacks (a new role starts with some).
    auto potions = [](SampleClient& c) {
        u32 n = 0;
        for (const auto& [id, it] : c.View().items)
            if (it.genre == 1 && it.detail == 1) n += it.count;
        return n;
    };
    auto said = [&] {
        const auto e = a.View().callVals.find("IBRes");
        return e == a.View().callVals.end() ? std::string("no IBRes") : "IBRes" + e->second;
    };
    const u32 aPotions = potions(a), bPotions = potions(b);
    a.Send(SBuildScriptCall("TestGainIB", {100}));
    ASSERT_TRUE(until([&] { return premium(a) == 100; })) << premium(a);
    // A gift to a role that does not exist is refused and costs nothing.
    a.Send(SBuildIBShopBuyRequest(1, "Nobody", 0, 1));
    ASSERT_TRUE(answered(1, 4)) << said();
    // Three units of shop row 1 (ten red potions for 20) for B: A pays 60 and B's box gets one mail with the
    // thirty potions in two attachments, stacks of 20 and 10.
    a.Send(SBuildIBShopBuyRequest(1, "Gifted", 0, 3));
    ASSERT_TRUE(answered(2, 0)) << said() << s.server.RunningLog();
    ASSERT_TRUE(until([&] { return premium(a) == 40; })) << premium(a);
    EXPECT_EQ(potions(a), aPotions);
    ASSERT_TRUE(until([&] { return b.View().mailNotices >= 1; })) << b.Describe();
    ASSERT_TRUE(OpenBox(b, until)) << b.Describe();
    Paced(b, SBuildMailListRequest(0));
    ASSERT_TRUE(until([&] { return b.View().mailPages >= 1 && !b.View().mailPage.empty(); })) << b.Describe();
    ASSERT_EQ(b.View().mailPage.size(), 1u);
    const SPlayView::MailHead gift = b.View().mailPage[0];
    EXPECT_EQ(gift.title, "A gift from the premium shop");
    EXPECT_EQ(gift.money, 0);
    EXPECT_EQ(gift.price, 0);
    EXPECT_EQ(gift.plusByte >> 4, 1);
    Paced(b, SBuildMailOpenRequest(gift.id));
    ASSERT_TRUE(until([&] { return b.View().openedMail == gift.id; })) << b.Describe();
    EXPECT_EQ(b.View().openedText, "Giver bought you this gift at the premium shop.");
    EXPECT_EQ(b.View().openedPlus, 2u);
    Paced(b, SBuildMailTakePlusRequest(0));
    ASSERT_TRUE(until([&] { return b.View().mailPlusTaken == 1 && potions(b) == bPotions + 20; }))
        << potions(b) << " " << b.Describe();
    // A system mail's title of 31 characters (32 bytes) is refused with its running-log line; 30 arrive.
    const u32 notices = b.View().mailNotices;
    a.Send(SBuildScriptCall("TestSysMailTitled", {"Gifted", std::string(31, 't')}));
    a.Send(SBuildScriptCall("TestSysMailTitled", {"Gifted", std::string(30, 't')}));
    EXPECT_TRUE(until([&] {
        const std::string log = s.server.RunningLog();
        return log.find("Sysmail:szReciever Gifted Plus:") != std::string::npos &&
               log.find("nTitileSize") != std::string::npos;
    })) << s.server.RunningLog();
    ASSERT_TRUE(until([&] { return b.View().mailNotices > notices; })) << b.Describe();
    a.Until([] { return false; }, 500);
    b.Until([] { return false; }, 500);
    EXPECT_EQ(b.View().mailNotices, notices + 1);
    a.Close();
    b.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
