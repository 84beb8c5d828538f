// Mail through the server binary on the sample run, as two players on the sample's two worlds see it: one buys a
// potion at the guide's shop and mails it with money to the other, who lists, opens and takes both, still holds
// them after a relog and finds the mail emptied; a mail sent while its receiver is away is counted at the next
// login and returned to its sender, who hears of it; a system mail a script sends arrives in the box.
#include <thread>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

TEST(SampleMail, MoneyAndAPotionGoToAPlayerOnTheOtherWorldAndAReturnedMailComesBack) {
    SampleServer s;
    ASSERT_EQ(s.Start("mail",
                      [](const std::string& run) {
                          // Without the map's boars (the guide stays); a purse the test can fill and a system
                          // mail a script sends.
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
                                                     "function C2SGate.TestSysMail(player, name)\n"
                                                     "  MailMgr:SysSendMailPlus(name, 'Welcome', 'A gift', 2, 5, 0, 1, 1, 0, 0, 1, 1)\n"
                                                     "end\n");
                      }),
              "");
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
    auto calls = [](SampleClient& c, const std::string& name) {
        const auto e = c.View().calls.find(name);
        return e == c.View().calls.end() ? 0u : e->second;
    };
    // Opens the mail box through the guide's dialogue.
    auto openBox = [&](SampleClient& c) {
        const u32 before = calls(c, "OpenMail");
        if (!until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; })) return false;
        c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
        if (!until([&] { return !c.View().dialogue.empty(); })) return false;
        c.Send(SBuildScriptCall("DialogAnswer", {"2"}));
        return until([&] { return calls(c, "OpenMail") > before; });
    };
    // A request the agent takes only 100 ms after the last.
    auto paced = [&](SampleClient& c, const std::vector<u8>& m) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        c.Send(m);
    };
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

}  // namespace
}  // namespace orvtest
