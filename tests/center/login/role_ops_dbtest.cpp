// Role operations end to end: the test client against the server on a real database, with the call texts
// the database received and the hand-offs the worlds received.
#include <arpa/inet.h>

#include <cstring>
#include <random>

#include "platform/crc32.h"
#include "tests/center/login/role_server.h"
#include "tests/support/general_log_db.h"

namespace {

using orvtest::RoleClient;
using orvtest::RoleServer;
using orvtest::TheWorlds;

// A seeded role's further values; a NULL figure when none is given.
struct Extra {
    int cls = 0, map = 0, hold = 0;
    std::string figureHex;
};

// A private instance whose general log keeps every query text.
class RoleOps : public orvtest::GeneralLogDb {
protected:
    static MYSQL* Admin() { return GeneralLogDb::Admin("binary"); }
    // Query texts that start with prefix, in log order (waits up to 10 s for at least one).
    static std::vector<std::string> Logged(const std::string& prefix) {
        std::vector<std::string> texts;
        for (int i = 0; i < 100 && texts.empty(); ++i) {
            texts = LoggedNow(prefix);
            if (texts.empty()) SThreadSleep(100);
        }
        return texts;
    }
    static std::string Scalar(const std::string& query) {
        std::string v;
        MYSQL* m = Admin();
        if (!m) return v;
        std::string q = "USE `" + db_->config().dataDb + "`";
        if (mysql_query(m, q.c_str()) == 0 && mysql_query(m, query.c_str()) == 0) {
            if (MYSQL_RES* res = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(res)) v = row[0] ? row[0] : "NULL";
                mysql_free_result(res);
            }
        }
        mysql_close(m);
        return v;
    }
    // Role rows through the test procedure, on a connection of the test's own (the process's database service
    // belongs to the server under test).
    static bool Seed(const std::string& account, const std::string& name, unsigned id, int level, int created,
                     const Extra& x = Extra()) {
        MYSQL* m = Admin();
        if (!m) return false;
        std::string q = "USE `" + db_->config().dataDb + "`";
        bool ok = mysql_query(m, q.c_str()) == 0;
        q = "CALL orvtest_add_role('" + account + "',3," + std::to_string(id) + ",'" + name + "'," +
            std::to_string(x.cls) + "," + std::to_string(level) + "," + std::to_string(x.map) + ",0,0," +
            std::to_string(x.hold) + ",0," + (x.figureHex.empty() ? "NULL" : "UNHEX('" + x.figureHex + "')") + "," +
            std::to_string(created) + ")";
        ok = ok && mysql_query(m, q.c_str()) == 0;
        mysql_close(m);
        return ok;
    }
};

u32 RoleIdOf(const std::string& name) { return SToCrc32(name.c_str(), static_cast<i32>(name.size() + 1)); }

TEST_F(RoleOps, CreateEnterLogoutToTheListDeleteAndRename) {
    RoleServer server;
    std::string why;
    ASSERT_TRUE(server.Start(db_->config(), orvtest::RoleServerSettings(), &why)) << why;

    // A new account has an empty page; creating a role issues the call text and enters the game with it.
    RoleClient a;
    ASSERT_TRUE(a.Login(server.port, "roleacc"));
    EXPECT_EQ(a.driver.State(0).list.count, 0u);
    auto got = a.Send(SBuildCreateRoleRequest(1, 1, 3, 5, 7, "Hero"), [](const auto& m) {
        return TheWorlds().Hands().size() >= 1 && RoleClient::HasResult(m);
    });
    ASSERT_TRUE(RoleClient::HasResult(got));
    EXPECT_EQ(got[0].code, 1);
    auto calls = Logged("CALL CreateRole (");
    ASSERT_EQ(calls.size(), 1u);
    std::string accId = Scalar("SELECT account_id FROM role WHERE name = 'Hero'");
    std::string uuid = Scalar("SELECT uuid FROM role WHERE name = 'Hero'");
    ASSERT_EQ(uuid.size(), 49u);
    std::string figure(30, '\0');
    for (int i = 0; i < 24; ++i) figure[i + 1] = static_cast<char>(10 + i);
    figure[20] = 3;
    figure[21] = 5;
    figure[22] = 7;
    figure[29] = static_cast<char>(0xFF);
    const u32 peer = inet_addr("127.0.0.1");
    std::string want = "CALL CreateRole ('roleacc','" + accId + "','3','" + std::to_string(RoleIdOf("Hero")) +
                       "','Hero','1','1','1','0','0','0','0','12','13',NULL,NULL,'" + uuid + "','" +
                       std::to_string((3 << 12) | (5 << 8) | (7 << 4) | 1) + "','" + std::to_string(peer) + "','";
    const std::string tail = "','0');SELECT @result";
    ASSERT_GT(calls[0].size(), want.size() + tail.size());
    EXPECT_EQ(calls[0].substr(0, want.size()), want);
    EXPECT_EQ(calls[0].substr(calls[0].size() - tail.size()), tail);
    // The figure between them, as the database stored it.
    EXPECT_EQ(Scalar("SELECT HEX(figure) FROM role WHERE name = 'Hero'"),
              "000A0B0C0D0E0F101112131415161718191A1B1C030507202100000000FF");
    EXPECT_EQ(Scalar("SELECT role_id FROM role WHERE name = 'Hero'"), std::to_string(RoleIdOf("Hero")));

    // The hand-off: 141 bytes to world 1, the lowest of two empty worlds.
    auto hands = TheWorlds().Hands();
    ASSERT_EQ(hands.size(), 1u);
    EXPECT_EQ(hands[0].first, 1u);
    const std::string& h = hands[0].second;
    ASSERT_EQ(h.size(), 141u);
    EXPECT_STREQ(h.data() + 72, "Hero");
    EXPECT_STREQ(h.data() + 89, "roleacc");
    EXPECT_EQ(std::string(h.data() + 6), uuid);
    u32 playerA;
    std::memcpy(&playerA, h.data() + 2, 4);

    // A second player goes to world 2, which has fewer players now that world 1 confirmed the first.
    ASSERT_TRUE(Seed("roleacc2", "Sidekick", 777001, 20, 1));
    RoleClient b;
    ASSERT_TRUE(b.Login(server.port, "roleacc2"));
    b.Send(SBuildSelectRoleRequest("Sidekick"), [](const auto&) { return TheWorlds().Hands().size() >= 2; });
    hands = TheWorlds().Hands();
    ASSERT_EQ(hands.size(), 2u);
    EXPECT_EQ(hands[1].first, 2u);

    // Logout kind 1 brings the first client back to its role list, which now lists the new role.
    {
        std::lock_guard<std::mutex> l(TheWorlds().mu);
        TheWorlds().logouts.push_back({playerA, 1});
    }
    got = a.Send({}, RoleClient::HasList);
    const SLoginMsg* list = RoleClient::List(got);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(RoleClient::Names(list), std::vector<std::string>{"Hero"});
    EXPECT_EQ(list->roles[0].cls, 1);
    EXPECT_EQ(list->roles[0].map, 12);
    EXPECT_EQ(list->roles[0].figure[19], 3);  // figure byte 20 of the role
    EXPECT_EQ(list->roles[0].figureFlag, 0xFF);
    // The center loaded its block of the new role when the world had the player, and saved it on the way
    // out: version 2, the save time, no team.
    EXPECT_EQ(Logged("CALL GetRoleData ('Hero',"),
              std::vector<std::string>{"CALL GetRoleData ('Hero','InstanceList');SELECT @result"});
    EXPECT_EQ(Logged("CALL SetRoleData ('Hero','InstanceList',").size(), 1u);
    std::string block = Scalar("SELECT HEX(data) FROM role_data WHERE name = 'Hero' AND data_key = 'InstanceList'");
    ASSERT_EQ(block.size(), 110u);
    EXPECT_EQ(block.substr(0, 2), "02");
    EXPECT_EQ(block.substr(10), std::string(100, '0'));

    // Deleting: level 9 is quick, level 10 is not; the page comes again after each.
    ASSERT_TRUE(Seed("roleacc3", "Nine", 777009, 9, 1));
    ASSERT_TRUE(Seed("roleacc3", "Ten", 777010, 10, 2));
    RoleClient c;
    ASSERT_TRUE(c.Login(server.port, "roleacc3"));
    EXPECT_EQ(RoleClient::Names(&c.driver.State(0).list), (std::vector<std::string>{"Nine", "Ten"}));
    got = c.Send(SBuildDeleteRoleRequest("Nine"), RoleClient::HasList);
    ASSERT_TRUE(RoleClient::HasResult(got));
    EXPECT_EQ(got[0].code, 1);
    EXPECT_EQ(RoleClient::Names(RoleClient::List(got)), std::vector<std::string>{"Ten"});
    got = c.Send(SBuildDeleteRoleRequest("Ten"), RoleClient::HasList);
    ASSERT_TRUE(RoleClient::List(got));
    EXPECT_EQ(RoleClient::List(got)->roles.at(0).deleteMark == 0xFFFFFFFFu, false);  // marked, not gone
    EXPECT_EQ(Logged("CALL DeleteRole ("),
              (std::vector<std::string>{"CALL DeleteRole ('Nine','1');SELECT @result",
                                        "CALL DeleteRole ('Ten','0');SELECT @result"}));
    // A role marked for deletion may not be deleted again: result 9, and the session ends.
    got = c.Send(SBuildDeleteRoleRequest("Ten"), RoleClient::HasResult);
    ASSERT_TRUE(RoleClient::HasResult(got));
    EXPECT_EQ(got[0].code, 9);

    // Renaming lists the role under its new name; a refused new name gets 8.
    got = a.Send(SBuildRenameRoleRequest("Hero", "Heroine"), RoleClient::HasList);
    EXPECT_EQ(RoleClient::Names(RoleClient::List(got)), std::vector<std::string>{"Heroine"});
    std::string uuidNow = Scalar("SELECT uuid FROM role WHERE name = 'Heroine'");
    EXPECT_EQ(uuidNow, uuid);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM role_data WHERE name = 'Heroine'"), "1");
    EXPECT_EQ(Logged("CALL RenameRole ("),
              std::vector<std::string>{"CALL RenameRole ('" + std::to_string(RoleIdOf("Hero")) + "','" + uuid +
                                       "','Hero','Heroine');SELECT @result"});
    got = a.Send(SBuildRenameRoleRequest("Heroine", "bad name!"), RoleClient::HasResult);
    ASSERT_TRUE(RoleClient::HasResult(got));
    EXPECT_EQ(got[0].code, 8);
    server.Stop();
}

// A page of five roles goes out compressed when that is smaller; roles whose names and figures do not
// compress come plain, the whole 335 bytes.
TEST_F(RoleOps, AFullPageGoesOutCompressedOnlyWhenThatIsSmaller) {
    RoleServer server;
    std::string why;
    ASSERT_TRUE(server.Start(db_->config(), orvtest::RoleServerSettings(), &why)) << why;
    std::mt19937 rnd(7);
    auto noise = [&](size_t n, const char* alphabet) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += alphabet[rnd() % std::strlen(alphabet)];
        return s;
    };
    struct Case {
        const char* account;
        bool noisy;
    } cases[] = {{"pageplain", true}, {"pagepacked", false}};
    unsigned id = 778000;
    for (const Case& c : cases) {
        for (int k = 0; k < 5; ++k, ++id) {
            const std::string name = c.noisy ? noise(16, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                             : "Same" + std::to_string(k);
            Extra x;
            if (c.noisy) {
                x.cls = static_cast<int>(rnd() % 256);
                x.map = static_cast<int>(rnd() % 30000);
                x.hold = static_cast<int>(1 + rnd() % 255);
                x.figureHex = noise(60, "0123456789ABCDEF");
            }
            ASSERT_TRUE(Seed(c.account, name, id, c.noisy ? static_cast<int>(1 + rnd() % 255) : 10, 1, x));
        }
        RoleClient client;
        ASSERT_TRUE(client.Login(server.port, c.account));
        const SLoginMsg& list = client.driver.State(0).list;
        EXPECT_EQ(list.roles.size(), 5u) << c.account;
        EXPECT_EQ(list.bytes.size(), 335u) << c.account;
        if (c.noisy) {
            EXPECT_EQ(list.batch, 0) << "a page that does not compress goes out plain";
            EXPECT_EQ(list.packetBytes, 335u);
        } else {
            EXPECT_EQ(list.batch, 2);
            EXPECT_LT(list.packetBytes, 335u);
        }
    }
    server.Stop();
}

}  // namespace
