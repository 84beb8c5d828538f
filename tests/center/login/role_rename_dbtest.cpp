// RenameRole on the test database: every row kept under a role's name moves with the rename, so a later role
// that takes the old name receives none of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/base.h"
#include "tests/support/db_support.h"
#include "tests/support/sql_call.h"

namespace {

class RoleRename : public ::testing::Test {
protected:
    void SetUp() override {
        const u32 h = static_cast<u32>(
                          std::hash<std::string>()(::testing::UnitTest::GetInstance()->current_test_info()->name())) %
                      100000;
        oldName = "RnO" + std::to_string(h);
        newName = "RnN" + std::to_string(h);
        bidder = "RnB" + std::to_string(h);
        id = 970000000u + h * 3;
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        for (const std::string& n : {oldName, newName, bidder}) {
            ASSERT_TRUE(Exec("DELETE FROM mail WHERE receiver = '" + n + "' OR sender = '" + n + "'"));
            ASSERT_TRUE(Exec("DELETE FROM auction_listing WHERE seller = '" + n + "' OR bidder = '" + n + "'"));
            ASSERT_TRUE(Exec("DELETE FROM auction_require WHERE owner = '" + n + "'"));
            ASSERT_TRUE(Exec("DELETE FROM offline_op WHERE owner = '" + n + "'"));
            ASSERT_TRUE(Exec("DELETE FROM tbowl_count WHERE owner = '" + n + "'"));
            ASSERT_TRUE(Exec("DELETE FROM role_data WHERE name = '" + n + "'"));
            ASSERT_TRUE(Exec("DELETE FROM role WHERE name = '" + n + "'"));
        }
        ASSERT_TRUE(Exec("DELETE FROM role WHERE role_id IN (" + Ids() + ")"));
        ASSERT_TRUE(Exec("INSERT INTO role (role_id, uuid, game_id, account, name, level) VALUES (" + std::to_string(id) +
                         ", 'uuid-" + oldName + "', 0, 'racc', '" + oldName + "', 10), (" + std::to_string(id + 1) +
                         ", 'uuid-" + bidder + "', 0, 'racc', '" + bidder + "', 10)"));
    }
    std::string Ids() const {
        return std::to_string(id) + ", " + std::to_string(id + 1) + ", " + std::to_string(id + 2);
    }
    bool Exec(const std::string& text) { return orvtest::SqlCaller(db).Exec(text); }
    std::string Call(const std::string& text) { return orvtest::SqlCaller(db).Call(text); }
    std::string Value(const std::string& sql) { return orvtest::SqlCaller(db).Value(sql); }
    std::string Rename(const std::string& from, const std::string& to) {
        return Call("CALL RenameRole(" + std::to_string(id) + ", 'uuid-" + oldName + "', '" + from + "', '" + to + "')");
    }

    orvtest::DbConfig db;
    std::string oldName, newName, bidder;
    u32 id = 0;
};

TEST_F(RoleRename, MailAuctionAndOfflineRowsFollowTheRenameAndNotTheOldName) {
    // Unread mail in the box, a mail of its own to the bidder, a listing the bidder won, a require, an
    // offline operation and a treasure bowl count: all under the old name.
    ASSERT_EQ(Call("CALL SendMail('" + bidder + "', '" + oldName + "', 'Unread', 0, 0, 0, 'x\\0', NULL, 7, 0, 30, 500, 0)"),
              "1");
    ASSERT_EQ(Call("CALL SendMail('" + oldName + "', '" + bidder + "', 'Mine', 0, 0, 0, 'x\\0', NULL, 0, 0, 30, 500, 0)"),
              "1");
    ASSERT_TRUE(Exec("INSERT INTO auction_listing (seller, seller_key, item_name, item_key, start_price, buyout, record, "
                     "bid, bidder, bidder_key, created, expires) VALUES ('" + oldName + "', 'uuid-" + oldName +
                     "', 'Blade', 'k', 10, 100, 'rec', 60, '" + bidder + "', 'uuid-" + bidder +
                     "', UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 3600)"));
    ASSERT_TRUE(Exec("INSERT INTO auction_require (owner, owner_key, item_name, genre, detail, particular, tpl_level, "
                     "unit_price, wanted, created, expires) VALUES ('" + oldName + "', 'uuid-" + oldName +
                     "', 'Potion', 1, 1, 0, 0, 5, 4, UNIX_TIMESTAMP(), UNIX_TIMESTAMP() + 3600)"));
    ASSERT_TRUE(Exec("INSERT INTO offline_op (owner, sender, op_type, created_at) VALUES ('" + oldName + "', '" + bidder +
                     "', 3, 0)"));
    ASSERT_TRUE(Exec("INSERT INTO tbowl_count (owner, cnt) VALUES ('" + oldName + "', 2)"));

    ASSERT_EQ(Rename(oldName, newName), "1");
    // A new role takes the old name.
    ASSERT_TRUE(Exec("INSERT INTO role (role_id, uuid, game_id, account, name, level) VALUES (" +
                     std::to_string(id + 2) + ", 'uuid-new-" + oldName + "', 0, 'racc', '" + oldName + "', 1)"));
    // The listing and the require run out now: the payouts go by mail by name.
    ASSERT_TRUE(Exec("UPDATE auction_listing SET expires = UNIX_TIMESTAMP() - 1 WHERE seller_key = 'uuid-" + oldName + "'"));
    ASSERT_TRUE(Exec("UPDATE auction_require SET expires = UNIX_TIMESTAMP() - 1 WHERE owner_key = 'uuid-" + oldName + "'"));
    ASSERT_TRUE(Exec("CALL AuctionExpire()"));

    struct Case {
        const char* what;
        std::string query;
        std::string renamed, old;
    };
    auto count = [&](const std::string& q, const std::string& name) {
        std::string s = q;
        for (size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + name.size()))
            s.replace(at, 1, name);
        return Value(s);
    };
    const Case cases[] = {
        {"unread mail", "SELECT COUNT(*) FROM mail WHERE receiver = '@' AND title = 'Unread' AND money = 7", "1", "0"},
        {"its own mail", "SELECT COUNT(*) FROM mail WHERE sender = '@' AND title = 'Mine'", "1", "0"},
        {"the sale's payout", "SELECT IFNULL(SUM(money), 0) FROM mail WHERE receiver = '@' AND title = 'Auction sold'",
         "60", "0"},
        {"the require's money", "SELECT IFNULL(SUM(money), 0) FROM mail WHERE receiver = '@' AND title = 'Require expired'",
         "20", "0"},
        {"the offline operation", "SELECT COUNT(*) FROM offline_op WHERE owner = '@'", "1", "0"},
        {"the bowl count", "SELECT IFNULL(SUM(cnt), 0) FROM tbowl_count WHERE owner = '@'", "2", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count(c.query, newName), c.renamed) << c.what;
        EXPECT_EQ(count(c.query, oldName), c.old) << c.what;
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM mail WHERE receiver = '" + bidder + "' AND title = 'Auction won'"), "1");
}

TEST_F(RoleRename, ARefusedRenameMovesNothing) {
    ASSERT_EQ(Call("CALL SendMail('" + bidder + "', '" + oldName + "', 'Unread', 0, 0, 0, 'x\\0', NULL, 0, 0, 30, 500, 0)"),
              "1");
    // The new name is taken (by the bidder), or the uuid does not match: nothing moves.
    EXPECT_EQ(Rename(oldName, bidder), "0");
    EXPECT_EQ(Call("CALL RenameRole(" + std::to_string(id) + ", 'uuid-other', '" + oldName + "', '" + newName + "')"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM mail WHERE receiver = '" + oldName + "'"), "1");
    EXPECT_EQ(Value("SELECT name FROM role WHERE role_id = " + std::to_string(id)), oldName);
}

}  // namespace
