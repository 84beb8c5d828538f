// The mail procedures on the test database: what a box keeps, what it refuses, and that money and attachments
// leave a mail once only.
#include <gtest/gtest.h>
#include <mysql.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base.h"
#include "tests/support/db_support.h"
#include "tests/support/sql_call.h"

namespace {

using Rows = orvtest::SqlRows;

class MailSql : public ::testing::Test {
protected:
    // Each test has roles of its own, so that tests running side by side keep out of each other's boxes; the
    // texts below name them MailA and MailB, and every statement is rewritten to these names.
    std::string Names(std::string sql) const {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"MailA", roleA}, {"MailB", roleB}})
            for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at + to.size()))
                sql.replace(at, from.size(), to);
        return sql;
    }
    void SetUp() override {
        const u32 h = static_cast<u32>(std::hash<std::string>()(
                          ::testing::UnitTest::GetInstance()->current_test_info()->name())) %
                      1000000;
        roleA = "MlA" + std::to_string(h);
        roleB = "MlB" + std::to_string(h);
        idBase = 960000000u + h * 2;
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        for (const char* n : {"MailA", "MailB", "MailC"}) {
            ASSERT_TRUE(Exec("DELETE FROM mail WHERE receiver = '" + std::string(n) + "'"));
            ASSERT_TRUE(Exec("DELETE FROM mail_all_got WHERE receiver = '" + std::string(n) + "'"));
        }
        ASSERT_TRUE(Exec("INSERT INTO role (role_id, uuid, game_id, account, name, level) VALUES (" +
                         std::to_string(idBase) + ", 'uuid-MailA', 0, 'macc', 'MailA', 10), (" +
                         std::to_string(idBase + 1) + ", 'uuid-MailB', 0, 'macc', 'MailB', 3) "
                         "ON DUPLICATE KEY UPDATE deleted = 0"));
    }
    bool Exec(const std::string& text) { return orvtest::SqlCaller(db).Exec(Names(text)); }
    // The first result set of a call (every column as text, NULL as "") and its @result.
    std::string Call(const std::string& text, Rows* rows = nullptr) { return orvtest::SqlCaller(db).Call(Names(text), rows); }
    std::string Value(const std::string& sql) { return orvtest::SqlCaller(db).Value(Names(sql)); }
    // A player's mail from A to `to`; the new id, "" when refused.
    std::string Send(const std::string& to, int money, int cost, const std::string& plus, int limit = 100,
                     int keep = 30) {
        Rows rows;
        const std::string r = Call("CALL SendMail('MailA', '" + to + "', 'Hello', 0, 0, 0, 'text\\0', " + plus + ", " +
                                       std::to_string(money) + ", " + std::to_string(cost) + ", " +
                                       std::to_string(keep) + ", 500, " + std::to_string(limit) + ")",
                                   &rows);
        return r == "1" && !rows.empty() ? rows[0][0] : "";
    }
    static std::string Records(int n) { return n ? "REPEAT('r', " + std::to_string(473 * n) + ")" : "NULL"; }

    orvtest::DbConfig db;
    std::string roleA, roleB;
    u32 idBase = 0;
};

TEST_F(MailSql, SendRefusesUnknownReceiversFullBoxesAndNegativeMoney) {
    EXPECT_EQ(Send("Nobody", 0, 0, "NULL"), "");
    EXPECT_EQ(Send("MailB", -1, 0, "NULL"), "");
    EXPECT_EQ(Send("MailB", 0, -1, "NULL"), "");
    EXPECT_NE(Send("MailB", 0, 0, "NULL", 2), "");
    EXPECT_NE(Send("MailB", 0, 0, "NULL", 2), "");
    EXPECT_EQ(Send("MailB", 0, 0, "NULL", 2), "");
    // A payment mail passes no limit and always arrives.
    EXPECT_NE(Send("MailB", 5, 0, "NULL", 0), "");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM mail WHERE receiver = 'MailB'"), "3");
}

TEST_F(MailSql, AListShowsTheColumnsTheCenterReadsAndCountsUnopenedMails) {
    const std::string first = Send("MailB", 10, 0, Records(1));
    const std::string second = Send("MailB", 0, 7, Records(2), 100, 1);
    ASSERT_NE(first, "");
    ASSERT_NE(second, "");
    EXPECT_EQ(Value("CALL CountNewMail('MailB', 3)"), "2");
    Rows rows;
    EXPECT_EQ(Call("CALL GetMailList('MailB', '', '', -1, 6, 3, 0)", &rows), "2");
    ASSERT_EQ(rows.size(), 2u);
    // Newest first: id, sender, title, opened, sender kind, class, money, cost, attachments, seconds left.
    EXPECT_EQ(rows[0][0], second);
    EXPECT_EQ(rows[0][1], roleA);
    EXPECT_EQ(rows[0][2], "Hello");
    EXPECT_EQ(rows[0][3], "0");
    EXPECT_EQ(rows[0][4], "0");
    EXPECT_EQ(rows[0][6], "0");
    EXPECT_EQ(rows[0][7], "7");
    EXPECT_EQ(rows[0][8], "1");
    EXPECT_LE(std::stol(rows[0][9]), 86400);
    EXPECT_GT(std::stol(rows[1][9]), 29 * 86400);
    EXPECT_EQ(rows[1][6], "10");
    // A page past the end is empty but still tells the total.
    rows.clear();
    EXPECT_EQ(Call("CALL GetMailList('MailB', '', '', -1, 6, 3, 6)", &rows), "2");
    EXPECT_TRUE(rows.empty());
    // Opening marks it read.
    rows.clear();
    EXPECT_EQ(Call("CALL GetMail(" + first + ")", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], std::string("text\0", 5));
    EXPECT_EQ(rows[0][2].size(), 473u);
    EXPECT_EQ(Value("CALL CountNewMail('MailB', 3)"), "1");
    EXPECT_EQ(Call("CALL GetMail(4000000000)"), "0");
}

TEST_F(MailSql, MoneyAndEachAttachmentLeaveAMailOnce) {
    const std::string id = Send("MailB", 10, 4, Records(2));
    ASSERT_NE(id, "");
    EXPECT_EQ(Call("CALL FetchMailMoney(" + id + ")"), "1");
    EXPECT_EQ(Call("CALL FetchMailMoney(" + id + ")"), "0");
    EXPECT_EQ(Value("SELECT CONCAT(money, ',', cost) FROM mail WHERE mail_id = " + id), "0,0");
    // The rest must be exactly one record shorter than what is held.
    EXPECT_EQ(Call("CALL FetchMailPlus(" + id + ", NULL)"), "0");
    EXPECT_EQ(Call("CALL FetchMailPlus(" + id + ", " + Records(1) + ")"), "1");
    EXPECT_EQ(Call("CALL FetchMailPlus(" + id + ", " + Records(1) + ")"), "0");
    EXPECT_EQ(Call("CALL FetchMailPlus(" + id + ", NULL)"), "1");
    EXPECT_EQ(Call("CALL FetchMailPlus(" + id + ", NULL)"), "0");
    EXPECT_EQ(Value("SELECT plus IS NULL FROM mail WHERE mail_id = " + id), "1");
    // A cost alone is taken by the first attachment.
    const std::string cod = Send("MailB", 0, 9, Records(1));
    EXPECT_EQ(Call("CALL FetchMailPlus(" + cod + ", NULL)"), "1");
    EXPECT_EQ(Value("SELECT cost FROM mail WHERE mail_id = " + cod), "0");
    EXPECT_EQ(Call("CALL DeleteMail(" + cod + ")"), "1");
    EXPECT_EQ(Call("CALL DeleteMail(" + cod + ")"), "0");
}

TEST_F(MailSql, AReturnedMailGoesBackOnceWithoutItsCost) {
    const std::string id = Send("MailB", 3, 8, Records(1));
    ASSERT_NE(id, "");
    EXPECT_EQ(Call("CALL ReturnMail(" + id + ", 'Returned', 30)"), "1");
    EXPECT_EQ(Value("SELECT CONCAT(receiver, ',', sender, ',', sender_kind, ',', cost, ',', money) FROM mail "
                    "WHERE mail_id = " + id),
              roleA + "," + roleB + ",2,0,3");
    EXPECT_EQ(Call("CALL ReturnMail(" + id + ", 'Returned', 30)"), "0");
    // System mails do not go back.
    Rows rows;
    ASSERT_EQ(Call("CALL SendMail('System', 'MailB', 'Gift', 0, 2, 1, 'g\\0', NULL, 1, 0, 30, 0, 0)", &rows), "1");
    EXPECT_EQ(Call("CALL ReturnMail(" + rows[0][0] + ", 'Returned', 30)"), "0");
}

TEST_F(MailSql, ExpiredMailsWithGoodsGoBackToPlayersAndTheRestAreDropped) {
    const std::string goods = Send("MailB", 0, 0, Records(1));
    const std::string plain = Send("MailB", 0, 0, "NULL");
    Rows rows;
    ASSERT_EQ(Call("CALL SendMail('System', 'MailB', 'Gift', 0, 2, 1, 'g\\0', NULL, 5, 0, 30, 0, 0)", &rows), "1");
    const std::string sys = rows[0][0];
    ASSERT_TRUE(Exec("UPDATE mail SET expires = UNIX_TIMESTAMP() - 1 WHERE mail_id IN (" + goods + "," + plain + "," +
                     sys + ")"));
    EXPECT_EQ(Value("CALL CountNewMail('MailB', 3)"), "0");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM mail WHERE mail_id IN (" + plain + "," + sys + ")"), "0");
    EXPECT_EQ(Value("SELECT CONCAT(receiver, ',', sender, ',', sender_kind) FROM mail WHERE mail_id = " + goods), roleA + "," + roleB + ",2");
    EXPECT_GT(std::stol(Value("SELECT expires - UNIX_TIMESTAMP() FROM mail WHERE mail_id = " + goods)), 86400);
}

TEST_F(MailSql, AMailToAllReachesEachRoleOfItsLevelOnce) {
    ASSERT_TRUE(Exec("DELETE FROM mail_all WHERE title = 'NewsMailA'"));
    EXPECT_EQ(Call("CALL SendMailToAll('System', 'NewsMailA', 0, 1, 3, 'n\\0', NULL, 2, 0, 30, 0, 0, 90)"), "1");
    EXPECT_EQ(Call("CALL SendMailToAll('System', 'Bad', 0, 1, 3, 'n\\0', NULL, -2, 0, 30, 0, 0, 90)"), "0");
    EXPECT_EQ(Value("CALL CountNewMail('MailA', 95)"), "1");
    EXPECT_EQ(Value("CALL CountNewMail('MailA', 95)"), "1");
    EXPECT_EQ(Value("CALL CountNewMail('MailB', 3)"), "0");
    // Once the role reaches the level, its copy comes.
    Rows rows;
    EXPECT_EQ(Call("CALL GetMailList('MailB', '', '', -1, 6, 90, 0)", &rows), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][2], "News" + roleA);
    EXPECT_EQ(rows[0][4], "1");
    EXPECT_EQ(rows[0][5], "3");
    EXPECT_EQ(rows[0][6], "2");
    // The mail to all is this test's alone (no other test's roles are of its level); it leaves with the test.
    ASSERT_TRUE(Exec("DELETE FROM mail_all WHERE title = 'NewsMailA'"));
}

// The market pays its money out as system mails: a bought gold listing to its buyer, an expired one back to
// its seller; nothing waits in the old store.
TEST_F(MailSql, MarketMoneyArrivesAsMail) {
    ASSERT_TRUE(Exec("DELETE FROM gold_sale WHERE seller = 'MailB'"));
    ASSERT_TRUE(Exec("INSERT INTO account_ib (account_id, balance) VALUES (96001, 500) "
                     "ON DUPLICATE KEY UPDATE balance = 500"));
    ASSERT_TRUE(Exec("INSERT INTO gold_sale (account_id, account_word, seller, bundle, price, fee, expires) VALUES "
                     "(96002, 0, 'MailB', 7000, 20, 1, UNIX_TIMESTAMP() + 600), "
                     "(96002, 0, 'MailB', 7001, 20, 1, UNIX_TIMESTAMP() - 1)"));
    const std::string sale = Value("SELECT sale_id FROM gold_sale WHERE seller = 'MailB' AND bundle = 7000");
    const std::string order = "mailtest-" + sale;
    EXPECT_EQ(Call("CALL WinGoldSale(" + sale + ", 'uuid-MailA', 96001, 0, 'MailA', 10, 1, 0, 8, '', 1, '" + order +
                   "')"),
              "1");
    EXPECT_EQ(Value("SELECT CONCAT(sender_kind, ',', money, ',', cost) FROM mail WHERE receiver = 'MailA'"),
              "2,7000,0");
    Call("CALL CheckGoldSale()");
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(money) FROM mail WHERE receiver = 'MailB'"), "7001");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM market_mail"), "0");
}

}  // namespace
