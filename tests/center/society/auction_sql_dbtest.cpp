// The auction procedures on the test database: a listing or require moves its goods and money once, locks
// keep buyers apart until they go stale, and what ends or fails comes back as auction mail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/sql_call.h"

namespace {

using orvtest::SqlRows;

class AuctionSql : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        sql = std::make_unique<orvtest::SqlCaller>(db);
        // Each test has roles of its own, so tests running side by side on the shared database stay apart.
        tag = std::to_string(std::hash<std::string>{}(
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) % 1000000);
        ASSERT_TRUE(Exec("DELETE FROM auction_listing WHERE seller = '{A}' OR seller = '{B}'"));
        ASSERT_TRUE(Exec("DELETE FROM auction_require WHERE owner = '{A}' OR owner = '{B}'"));
        ASSERT_TRUE(Exec("DELETE FROM mail WHERE receiver IN ('{A}', '{B}', '{C}')"));
    }
    // The test's own names for the tokens {A} {B} {C} (roles) and {ka} {kb} {kc} (their keys).
    std::string Sub(std::string s) const {
        for (const char* t : {"{A}", "{B}", "{C}", "{ka}", "{kb}", "{kc}"})
            for (size_t at; (at = s.find(t)) != std::string::npos;)
                s.replace(at, std::string(t).size(), (t[1] == 'k' ? "key-" : "Auc") + std::string(1, t[t[1] == 'k' ? 2 : 1]) + tag);
        return s;
    }
    std::string Call(const std::string& q, SqlRows* rows = nullptr) { return sql->Call(Sub(q), rows); }
    bool Exec(const std::string& q) { return sql->Exec(Sub(q)); }
    std::string Value(const std::string& q) { return sql->Value(Sub(q)); }
    // A lists a 473-byte record of `mark` bytes: start, buyout, hours; the new id.
    std::string List(int start, int buyout, int hours = 1, char mark = 'R') {
        return Call("CALL NewAuction('{A}', '{ka}', 'Red Potion', 'item-1', " + std::to_string(hours) + ", " +
                         std::to_string(start) + ", " + std::to_string(buyout) + ", 1, 5, 3, 1, 2, 1, 0, REPEAT('" +
                         mark + "', 473), 1, 0, 2)");
    }
    // Every filter at "any", page 0, seven rows.
    std::string SearchAll(SqlRows* rows) {
        return Call("CALL SearchAuction(NULL, -1, -1, 511, '{A}', NULL, -1, 0, 0, 0, 0, -1, -1, 7, 0, 0, 0)", rows);
    }
    std::string Lock(const std::string& id, int price, int mode, const std::string& key) {
        return Call("CALL LockAuction(" + id + ", " + std::to_string(price) + ", " + std::to_string(mode) + ", '" +
                         key + "')");
    }
    std::string Bid(const std::string& id, const std::string& name, const std::string& key, int price,
                    SqlRows* rows = nullptr) {
        return Call("CALL BidAuction(" + id + ", '" + name + "', '" + key + "', " + std::to_string(price) + ")",
                         rows);
    }
    // A role's auction mails as "title:money:plus length" in order.
    std::string Mails(const std::string& name) {
        SqlRows rows;
        Call("SELECT title, money, LENGTH(IFNULL(plus, '')), mail_type, sender_kind FROM mail WHERE receiver = '" +
                      name + "' ORDER BY mail_id",
                  &rows);
        std::string out;
        for (auto& r : rows) {
            EXPECT_EQ(r[3], "1");
            EXPECT_EQ(r[4], "2");
            out += (out.empty() ? "" : ",") + r[0] + ":" + r[1] + ":" + r[2];
        }
        return out;
    }

    orvtest::DbConfig db;
    std::string tag;
    std::unique_ptr<orvtest::SqlCaller> sql;
};

TEST_F(AuctionSql, ABuyoutHandsTheItemToTheBuyerAndThePriceToTheSellerOnce) {
    const std::string id = List(10, 20);
    ASSERT_NE(id, "0");
    SqlRows rows;
    ASSERT_EQ(SearchAll(&rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], id);
    EXPECT_EQ(rows[0][1], Sub("{A}"));
    EXPECT_EQ(rows[0][2], "10");
    EXPECT_EQ(rows[0][3], "20");
    EXPECT_EQ(rows[0][4], "1");
    EXPECT_EQ(rows[0][5], std::string(473, 'R'));

    EXPECT_EQ(Lock(id, 20, 1, "{ka}"), "0");  // not one's own listing
    EXPECT_EQ(Lock(id, 19, 1, "{kb}"), "0");  // a buy pays the buyout
    EXPECT_EQ(Lock(id, 20, 1, "{kb}"), "1");
    EXPECT_EQ(Lock(id, 20, 1, "{kc}"), "0");  // held by B
    rows.clear();
    EXPECT_EQ(Bid(id, "{B}", "{kb}", 20, &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], Sub("{A}"));
    EXPECT_EQ(rows[0][1], "");
    EXPECT_EQ(Mails("{B}"), "Auction won:0:473");
    EXPECT_EQ(Mails("{A}"), "Auction sold:20:0");
    // A second finishing call finds no listing: the money it carries goes back, nothing moves twice.
    EXPECT_EQ(Bid(id, "{B}", "{kb}", 20), "0");
    EXPECT_EQ(Mails("{B}"), "Auction won:0:473,Auction refunded:20:0");
    EXPECT_EQ(Mails("{A}"), "Auction sold:20:0");
    rows.clear();
    EXPECT_EQ(SearchAll(&rows), "0");
}

TEST_F(AuctionSql, ALockOlderThanAMinuteIsFreeAndItsHolderGetsHisMoneyBack) {
    const std::string id = List(10, 20);
    ASSERT_EQ(Lock(id, 20, 1, "{kb}"), "1");
    ASSERT_TRUE(Exec("UPDATE auction_listing SET locked_at = UNIX_TIMESTAMP() - 59 WHERE listing_id = " + id));
    EXPECT_EQ(Lock(id, 20, 1, "{kc}"), "0");
    ASSERT_TRUE(Exec("UPDATE auction_listing SET locked_at = UNIX_TIMESTAMP() - 61 WHERE listing_id = " + id));
    EXPECT_EQ(Lock(id, 20, 1, "{kc}"), "1");
    EXPECT_EQ(Bid(id, "{B}", "{kb}", 20), "0");
    EXPECT_EQ(Mails("{B}"), "Auction refunded:20:0");
    EXPECT_EQ(Bid(id, "{C}", "{kc}", 20), "1");
    EXPECT_EQ(Mails("{C}"), "Auction won:0:473");
}

TEST_F(AuctionSql, BidsMustBeatTheBestBidAndTheOutbidGetsHisMoneyBack) {
    const std::string id = List(10, 50);
    EXPECT_EQ(Lock(id, 9, 0, "{kb}"), "0");   // below the start price
    EXPECT_EQ(Lock(id, 50, 0, "{kb}"), "0");  // a bid at the buyout is a buy
    ASSERT_EQ(Lock(id, 10, 0, "{kb}"), "1");
    EXPECT_EQ(Bid(id, "{B}", "{kb}", 10), "1");
    EXPECT_EQ(Lock(id, 10, 0, "{kc}"), "0");  // not above the best bid
    ASSERT_EQ(Lock(id, 12, 0, "{kc}"), "1");
    SqlRows rows;
    EXPECT_EQ(Bid(id, "{C}", "{kc}", 12, &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], Sub("{B}"));
    EXPECT_EQ(Mails("{B}"), "Auction outbid:10:0");
    rows.clear();
    ASSERT_EQ(SearchAll(&rows), "1");
    EXPECT_EQ(rows[0][2], "12");
    // The seller cancels: the item back to him, the best bid back to its bidder.
    EXPECT_EQ(Lock(id, 0, 2, "{kc}"), "0");
    ASSERT_EQ(Lock(id, 0, 2, "{ka}"), "1");
    EXPECT_EQ(Call("CALL CancelAuction(" + id + ", '{ka}')"), "1");
    EXPECT_EQ(Call("CALL CancelAuction(" + id + ", '{ka}')"), "0");
    EXPECT_EQ(Mails("{A}"), "Auction cancelled:0:473");
    EXPECT_EQ(Mails("{C}"), "Auction outbid:12:0");
}

TEST_F(AuctionSql, ListingsPastTheirTimeEndAtTheNextCall) {
    const std::string lone = List(10, 20, 1, 'L');
    const std::string bidOn = List(10, 20, 1, 'B');
    ASSERT_EQ(Lock(bidOn, 15, 0, "{kb}"), "1");
    ASSERT_EQ(Bid(bidOn, "{B}", "{kb}", 15), "1");
    ASSERT_TRUE(Exec("UPDATE auction_listing SET expires = UNIX_TIMESTAMP() - 1 WHERE listing_id IN (" + lone + ", " + bidOn +
                     ")"));
    SqlRows rows;
    EXPECT_EQ(SearchAll(&rows), "0");
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM auction_listing WHERE seller = '{A}'"), "0");
    EXPECT_EQ(Mails("{A}"), "Auction expired:0:473,Auction sold:15:0");
    EXPECT_EQ(Value("SELECT plus FROM mail WHERE receiver = '{A}' AND title = 'Auction expired'"),
              std::string(473, 'L'));
    EXPECT_EQ(Mails("{B}"), "Auction won:0:473");
}

TEST_F(AuctionSql, BadSalesAreRefusedAndTheirItemComesBack) {
    EXPECT_EQ(List(10, 9), "0");        // buyout below start
    EXPECT_EQ(List(10, 20, 49), "0");   // beyond the longest duration
    EXPECT_EQ(List(0, 20), "0");
    EXPECT_EQ(Mails("{A}"), "Auction returned:0:473,Auction returned:0:473,Auction returned:0:473");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM auction_listing WHERE seller = '{A}'"), "0");
}

TEST_F(AuctionSql, ARequireFilledByAnotherPaysTheSellerAndGivesTheOwnerTheItems) {
    // B wants 3 of template (3, 1, 2, 1) at unit 10, colour at least 1.
    const std::string id = Call(
        "CALL NewRequire('{B}', '{kb}', 'Red Potion', 24, 10, 1, 3, 1, 0, 0, 0, 0, 3, 1, 2, 1, -1, 5)");
    ASSERT_NE(id, "0");
    SqlRows rows;
    ASSERT_EQ(Call("CALL SearchRequire(NULL, -1, -1, -1, -1, -1, -1, '{kb}', 0, 0, 0, 0, 7, 0, 0, 0)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], id);
    EXPECT_EQ(rows[0][1], Sub("{B}"));
    EXPECT_EQ(rows[0][2], "10");
    EXPECT_EQ(rows[0][3], "3");
    EXPECT_EQ(rows[0][5] + rows[0][6] + rows[0][7] + rows[0][8], "3121");

    auto lock = [&](const std::string& key, int count, int colour, int genre) {
        return Call("CALL LockRequire(" + id + ", " + std::to_string(count) + ", " + std::to_string(colour) +
                         ", 5, 0, " + std::to_string(genre) + ", 1, 2, 1, 0, NULL, '" + key + "')");
    };
    EXPECT_EQ(lock("{kb}", 2, 1, 3), "0");  // the owner himself
    EXPECT_EQ(lock("{ka}", 4, 1, 3), "0");  // more than wanted
    EXPECT_EQ(lock("{ka}", 2, 0, 3), "0");  // colour below the require's
    EXPECT_EQ(lock("{ka}", 2, 1, 4), "0");  // another template
    ASSERT_EQ(lock("{ka}", 2, 1, 3), "1");
    EXPECT_EQ(lock("{kc}", 1, 1, 3), "0");
    rows.clear();
    EXPECT_EQ(Call("CALL FillRequire(" + id + ", '{A}', '{ka}', REPEAT('P', 473), 2)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], Sub("{B}"));
    EXPECT_EQ(Mails("{A}"), "Require sold:20:0");
    EXPECT_EQ(Mails("{B}"), "Require filled:0:473");
    // The lock went with the fill: a repeat returns the item to its seller and pays nothing.
    EXPECT_EQ(Call("CALL FillRequire(" + id + ", '{A}', '{ka}', REPEAT('P', 473), 2)"), "0");
    EXPECT_EQ(Mails("{A}"), "Require sold:20:0,Require returned:0:473");
    EXPECT_EQ(Value("SELECT wanted FROM auction_require WHERE require_id = " + id), "1");
    // Logout frees every lock of the role; the owner's cancel gives back the money still held.
    ASSERT_EQ(lock("{kc}", 1, 1, 3), "1");
    EXPECT_EQ(Call("CALL CancelRequire(" + id + ", '{kb}')"), "0");
    EXPECT_EQ(Call("CALL UnlockRequire(0, '{kc}')"), "1");
    EXPECT_EQ(Call("CALL CancelRequire(" + id + ", '{kb}')"), "1");
    EXPECT_EQ(Mails("{B}"), "Require filled:0:473,Require cancelled:10:0");
}

TEST_F(AuctionSql, ARequirePastItsTimeGivesItsMoneyBack) {
    const std::string id =
        Call("CALL NewRequire('{B}', '{kb}', 'Red Potion', 1, 10, 1, 3, 0, 0, 0, 0, 0, 3, 1, 2, 1, -1, 5)");
    ASSERT_NE(id, "0");
    ASSERT_TRUE(Exec("UPDATE auction_require SET expires = UNIX_TIMESTAMP() - 1 WHERE require_id = " + id));
    EXPECT_EQ(Call("CALL SearchRequire(NULL, -1, -1, -1, -1, -1, -1, '{kb}', 0, 0, 0, 0, 7, 0, 0, 0)"), "0");
    EXPECT_EQ(Mails("{B}"), "Require expired:30:0");
}

TEST_F(AuctionSql, SearchPagesAndFilters) {
    for (int i = 0; i < 9; ++i) ASSERT_NE(List(10 + i, 100), "0");
    SqlRows rows;
    EXPECT_EQ(SearchAll(&rows), "9");
    EXPECT_EQ(rows.size(), 7u);
    rows.clear();
    EXPECT_EQ(Call("CALL SearchAuction(NULL, -1, -1, 511, '{A}', NULL, -1, 0, 0, 0, 0, -1, -1, 7, 1, 0, 0)", &rows),
              "9");
    EXPECT_EQ(rows.size(), 2u);
    struct Case { const char* filters; const char* found; } cases[] = {
        {"'Potion', -1, -1, 511, '{A}', NULL", "9"}, {"'Sword', -1, -1, 511, '{A}', NULL", "0"},
        {"NULL, 2, -1, 511, '{A}', NULL", "0"},      {"NULL, 1, 3, 511, '{A}', NULL", "9"},
        {"NULL, -1, 4, 511, '{A}', NULL", "0"},      {"NULL, -1, -1, 511, '{B}', NULL", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(std::string("CALL SearchAuction(") + c.filters + ", -1, 0, 0, 0, 0, -1, -1, 7, 0, 0, 0)"),
                  c.found)
            << c.filters;
    EXPECT_EQ(Call("CALL SearchAuction(NULL, -1, -1, 511, '{A}', NULL, -1, 0, 0, 0, 0, -1, -1, 7, -1, 0, 0)"), "-1");
}

}  // namespace
