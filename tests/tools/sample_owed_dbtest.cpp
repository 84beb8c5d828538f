// The owed store through the server binary on the sample run: bound money, an item, vouchers, a premium
// refund of an order and the VIP points of another, stored for a role while the server is down, arrive once at
// the first login after the restart and not again at the next.
#include <algorithm>
#include <thread>

#include "tests/tools/sample_client.h"
#include "tests/tools/sample_sql.h"

namespace orvtest {
namespace {

// A 473-byte item record (version 2) of three Red Potions, as hex.
std::string PotionRecordHex() {
    std::string r(473, '\0');
    r[0] = 2;
    r[2] = 1;  // genre
    r[3] = 1;  // detail
    r[104] = 3;  // count
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : r) hex += std::string{digits[c >> 4], digits[c & 15]};
    return hex;
}

TEST(SampleOwed, EachKindArrivesOnceAtTheFirstLoginAfterARestart) {
    SampleServer s;
    ASSERT_EQ(s.Start("owed"), "");
    auto until = [](SampleClient& c, const std::function<bool()>& done) {
        for (int i = 0; i < 500 && !done(); ++i) c.Until([] { return false; }, 20);
        return done();
    };
    auto potions = [](SampleClient& c) {
        u32 n = 0;
        for (const auto& e : c.View().items)
            if (e.second.genre == 1 && e.second.detail == 1 && e.second.particular == 0 && e.second.level == 0)
                n += e.second.count;
        return n;
    };
    auto vouchers = [](SampleClient& c) {
        const auto e = c.View().attrs.find(11);
        return e == c.View().attrs.end() ? i64{-1} : e->second;
    };
    // What a new role holds of each, before anything is owed to it.
    i64 bound0 = 0, vouchers0 = 0;
    u32 potions0 = 0;
    {
        SampleClient a(s.port);
        ASSERT_TRUE(a.Enter("owedacct", "Debtor")) << a.Describe() << s.server.RunningLog();
        // Vouchers are sent once they are not 0.
        ASSERT_TRUE(until(a, [&] { return a.View().bindMoney >= 0; })) << a.Describe();
        bound0 = a.View().bindMoney, vouchers0 = std::max<i64>(vouchers(a), 0), potions0 = potions(a);
        a.Close();
    }
    const std::string role = SampleValue(s.db.config, "SELECT role_id FROM role WHERE name = 'Debtor'");
    const std::string acc = SampleValue(s.db.config, "SELECT account_id FROM account WHERE account = 'owedacct'");
    ASSERT_FALSE(role.empty());
    ASSERT_FALSE(acc.empty());
    ASSERT_TRUE(s.Stop()) << s.server.Stderr();

    // While the server is down: the orders paid and the rows owed.
    ASSERT_TRUE(SampleSql(s.db.config,
                    "INSERT INTO account_ib (account_id, balance, vip_score) VALUES (" + acc +
                        ", 100, 5) ON DUPLICATE KEY UPDATE balance = 100, vip_score = 5; "
                        "INSERT INTO ib_order (order_id, account_id, kind, cost) VALUES ('owed-ib', " + acc +
                        ", 4, 40); "
                        "INSERT INTO vip_order (order_id, account_id, points, paid_at) VALUES ('owed-vip', " + acc +
                        ", 7, UNIX_TIMESTAMP()); "
                        "INSERT INTO owed (role_id, kind, amount, reason, order_id, data, created_at) VALUES (" +
                        role + ", 2, 40, 11, '', NULL, UNIX_TIMESTAMP()), (" + role + ", 3, 0, 35, '', UNHEX('" +
                        PotionRecordHex() + "'), UNIX_TIMESTAMP()), (" + role +
                        ", 4, 40, 0, 'owed-ib', NULL, UNIX_TIMESTAMP()), (" + role +
                        ", 5, 7, 0, 'owed-vip', NULL, UNIX_TIMESTAMP()), (" + role +
                        ", 6, 9, 226, '', NULL, UNIX_TIMESTAMP())"));
    ASSERT_EQ(s.Restart(), "");

    for (int login = 0; login < 2; ++login) {
        SampleClient c(s.port);
        ASSERT_TRUE(c.Enter("owedacct", "Debtor")) << c.Describe() << s.server.RunningLog();
        EXPECT_TRUE(until(c, [&] {
            return c.View().bindMoney == bound0 + 40 && potions(c) == potions0 + 3 && vouchers(c) == vouchers0 + 9;
        }))
            << login << ": bound " << c.View().bindMoney << ", potions " << potions(c) << ", vouchers "
            << vouchers(c);
        EXPECT_TRUE(until(c, [&] {
            return SampleValue(s.db.config, "SELECT CONCAT(balance, '/', vip_score) FROM account_ib WHERE account_id = " +
                                          acc) == "140/12";
        })) << login;
        EXPECT_EQ(SampleValue(s.db.config, "SELECT COUNT(*) FROM owed WHERE role_id = " + role), "0") << login;
        // A moment for anything delivered twice to show before the logout.
        for (int i = 0; i < 25; ++i) c.Until([] { return false; }, 20);
        EXPECT_EQ(c.View().bindMoney, bound0 + 40) << login;
        EXPECT_EQ(potions(c), potions0 + 3) << login;
        EXPECT_EQ(vouchers(c), vouchers0 + 9) << login;
        c.Close();
    }
    EXPECT_EQ(SampleValue(s.db.config, "SELECT CONCAT(balance, '/', vip_score) FROM account_ib WHERE account_id = " + acc),
              "140/12");
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
    EXPECT_EQ(SampleValue(s.db.config, "SELECT voucher FROM role WHERE role_id = " + role), std::to_string(vouchers0 + 9));
}

}  // namespace
}  // namespace orvtest
