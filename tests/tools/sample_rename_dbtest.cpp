// A rename through the server binary on the sample run, as players see it: a role with an unread mail holding
// money, an auction payout waiting and money owed to it is renamed at the role list, and a new role takes its
// old name; after a restart the mail, the payout and the owed money are the renamed role's, once, and the new
// role's box is empty.
#include <thread>

#include "tests/tools/sample_client.h"
#include "tests/tools/sample_sql.h"
#include "tools/testclient/login_client.h"
#include "tools/testclient/role_client.h"

namespace orvtest {
namespace {

TEST(SampleRename, MailAPayoutAndOwedMoneyStayWithTheRenamedRoleAcrossARestart) {
    SampleServer s;
    ASSERT_EQ(s.Start("rename",
                      [](const std::string& run) {
                          const std::string gate = run + "/scripts/c2srpc.lua";
                          return WriteFile(gate, ReadFile(gate) +
                                                     "\nfunction C2SGate.TestEarn(player, n) player:GMEarn(n) end\n");
                      }),
              "");
    auto until = [](SampleClient& c, const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) c.Until([] { return false; }, 20);
        return done();
    };
    auto calls = [](SampleClient& c, const std::string& name) {
        const auto e = c.View().calls.find(name);
        return e == c.View().calls.end() ? 0u : e->second;
    };
    // The guide's second option opens the mail box, the one before the last the auction house.
    auto open = [&](SampleClient& c, bool auction) {
        const char* call = auction ? "OpenAuction" : "OpenMail";
        const u32 before = calls(c, call);
        if (!until(c, [&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; })) return false;
        c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
        if (!until(c, [&] { return !c.View().dialogue.empty(); })) return false;
        const std::string options = c.View().dialogue;
        const long n = std::count(options.begin(), options.end(), '|') + 1;
        c.Send(SBuildScriptCall("DialogAnswer", {auction ? std::to_string(n - 1) : std::string("2")}));
        return until(c, [&] { return calls(c, call) > before; });
    };
    auto paced = [](SampleClient& c, const std::vector<u8>& m) {
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        c.Send(m);
    };
    // The box's first page as "sender/title:money" (newest first).
    auto box = [&](SampleClient& c) {
        if (!open(c, false)) return std::string("no mail box");
        const u32 pages = c.View().mailPages;
        paced(c, SBuildMailListRequest(0));
        if (!until(c, [&] { return c.View().mailPages > pages; })) return std::string("no page");
        std::string out;
        for (const auto& m : c.View().mailPage)
            out += (out.empty() ? "" : ",") + m.sender + "/" + m.title + ":" + std::to_string(m.money);
        return out;
    };

    // The role to be renamed exists; another player mails it 50 while it is away.
    {
        SampleClient a(s.port);
        ASSERT_TRUE(a.Enter("renacct", "Renamer")) << a.Describe() << s.server.RunningLog();
        a.Close();
    }
    {
        SampleClient b(s.port);
        ASSERT_TRUE(b.Enter("sendacct", "Sender")) << b.Describe() << s.server.RunningLog();
        b.Send(SBuildScriptCall("TestEarn", {1000}));
        ASSERT_TRUE(until(b, [&] { return b.View().money == 1000; }));
        ASSERT_TRUE(open(b, false)) << b.Describe();
        paced(b, SBuildMailSendRequest("Renamer", "For you", 50, 0, {}, "Spend it well"));
        ASSERT_TRUE(until(b, [&] { return b.View().money < 950; })) << b.View().money;
        ASSERT_TRUE(until(b, [&] {
            return SampleValue(s.db.config, "SELECT COUNT(*) FROM mail WHERE receiver = 'Renamer' AND money = 50") == "1";
        }));
        b.Close();
    }
    // A listing of the role's that Sender bid 60 on runs out within the next seconds, and the store owes the
    // role 77 (as a founding fee given back would be).
    const std::string roleId = SampleValue(s.db.config, "SELECT role_id FROM role WHERE name = 'Renamer'");
    ASSERT_FALSE(roleId.empty());
    ASSERT_TRUE(SampleSql(s.db.config,
                    "INSERT INTO auction_listing (seller, seller_key, item_name, item_key, start_price, buyout, record, "
                    "bid, bidder, bidder_key, created, expires) SELECT name, uuid, 'Blade', 'k', 10, 100, 'rec', 60, "
                    "'Sender', 'sender-key', UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 2 FROM role WHERE name = 'Renamer'"));
    ASSERT_TRUE(SampleSql(s.db.config, "INSERT INTO owed (role_id, kind, amount, reason, created_at) VALUES (" + roleId +
                                     ", 1, 77, 11, UNIX_TIMESTAMP())"));

    // The rename at the role list.
    {
        STestClient client;
        SLoginDriver driver(client);
        u32 conn = 0;
        // The account is busy until its last logout is through (result 5).
        for (int tries = 0; tries < 40; ++tries) {
            conn = client.Count();
            ASSERT_EQ(client.Connect("127.0.0.1", static_cast<u16>(s.port), 1, 5000), 1);
            SLoginSpec spec;
            spec.account = "renacct";
            spec.password = "secret";
            driver.Start(conn, spec);
            driver.RunUntilDone(30000);
            if (driver.State(conn).haveList || driver.State(conn).result != 5) break;
            client.Close(conn);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        ASSERT_TRUE(driver.State(conn).haveList) << driver.State(conn).result;
        const size_t before = driver.State(conn).messages.size();
        driver.SendBody(conn, SBuildRenameRoleRequest("Renamer", "Renamed"));
        bool listed = false;
        for (u32 waited = 0; waited < 20000 && !listed; waited += 20) {
            driver.Poll(20);
            const auto& all = driver.State(conn).messages;
            for (size_t i = before; i < all.size(); ++i)
                if (all[i].kind == SLoginMsg::kRoleList && !all[i].roles.empty() && all[i].roles[0].name == "Renamed")
                    listed = true;
        }
        ASSERT_TRUE(listed) << s.server.RunningLog();
    }
    // A new role of another account takes the old name. The run has no billing service, whose role ids would
    // be its own: the stand-in's id of a name is the one the renamed role still holds, so the role row is made
    // here as billing's creation would make it, with an id of its own.
    ASSERT_TRUE(SampleSql(s.db.config,
                    "INSERT INTO role (role_id, uuid, game_id, account, account_id, name, sex, profession, level, "
                    "map_id, revive_map_id, appearance, figure, created_at, last_ip, life, life_max, mana, mana_max, "
                    "range0_low, range0_high, range1_low, range1_high, defense0, defense0b, defense1, defense1b) "
                    "SELECT role_id + 1, CONCAT(LEFT(uuid, 40), '-new'), game_id, 'newacct', 0, 'Renamer', sex, "
                    "profession, 1, map_id, revive_map_id, appearance, figure, UNIX_TIMESTAMP(), last_ip, 200, 200, "
                    "100, 100, 20, 30, 20, 30, 10, 10, 10, 10 FROM role WHERE name = 'Renamed'"));
    ASSERT_EQ(SampleValue(s.db.config, "SELECT COUNT(*) FROM role WHERE name = 'Renamer' AND account = 'newacct'"), "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    ASSERT_TRUE(s.Stop()) << s.server.Stderr();
    ASSERT_EQ(s.Restart(), "");

    // The new role of the old name has nothing: no mail, no payout.
    {
        SampleClient c(s.port);
        ASSERT_TRUE(c.Enter("newacct", "Renamer")) << c.Describe() << s.server.RunningLog();
        // A search runs the auction's expiry.
        ASSERT_TRUE(open(c, true)) << c.Describe();
        paced(c, SBuildAucSearchRequest(0));
        ASSERT_TRUE(until(c, [&] { return c.View().aucPages >= 1; }));
        EXPECT_EQ(box(c), "");
        c.Close();
    }
    // The renamed role has the mail with its 50, the payout of 60 and, once, the 77 it was owed.
    SampleClient a(s.port);
    ASSERT_TRUE(a.Enter("renacct", "Renamed")) << a.Describe() << s.server.RunningLog();
    a.Send(SBuildScriptCall("TestEarn", {1}));
    ASSERT_TRUE(until(a, [&] { return a.View().money == 78; })) << a.View().money;
    EXPECT_EQ(box(a), "Auction/Auction sold:60,Sender/For you:50");
    EXPECT_EQ(SampleValue(s.db.config, "SELECT COUNT(*) FROM owed WHERE role_id = " + roleId), "0");
    a.Close();
    SampleClient again(s.port);
    ASSERT_TRUE(again.Enter("renacct", "Renamed")) << again.Describe();
    again.Send(SBuildScriptCall("TestEarn", {1}));
    EXPECT_TRUE(until(again, [&] { return again.View().money == 79; })) << again.View().money;
    again.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
