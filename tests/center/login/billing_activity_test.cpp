// Activity answers of the billing service reach the player's world: the list as a player message, the draw
// result as a script call.
#include "tests/center/login/center_runners.h"

#include "center/login/center_loginmgr.h"

namespace {

using orvtest::CenterPlayersTest;
using orvtest::WorldMsgs;

class BillingActivity : public CenterPlayersTest {};

TEST_F(BillingActivity, ActivityListReachesThePlayersWorldCappedAt64Items) {
    ASSERT_NE(Add(201, "delta"), nullptr);
    Exchange();
    Center().Run([&] { Trans()->EndTrans(201, 2); });
    WorldMsgs().clear();
    std::vector<_ORV_PaymentActivityItem> items(70);
    for (u32 i = 0; i < 70; ++i) {
        items[i] = {};
        items[i].id = 1000 + i;
        std::snprintf(items[i].name, sizeof items[i].name, "act%u", i);
        items[i].values[2] = i;
    }
    Center().Run([&] {
        SCenterLoginMgr mgr;
        EXPECT_EQ(mgr.GetActivityListResult(201, "acc", 1, items.data(), 70), 1);
        EXPECT_EQ(mgr.GetActivityListResult(999, "acc", 1, items.data(), 70), 1) << "no such player";
        EXPECT_EQ(mgr.GetActivityListResult(201, "acc", -5, nullptr, 0), 1);
        EXPECT_EQ(mgr.DrawActivityResult(999, "acc", 1), 0);
        EXPECT_EQ(mgr.DrawActivityResult(201, "acc", 1), 1);
    });
    Exchange();
    std::vector<std::string> lists;
    for (const auto& m : WorldMsgs())
        if (m.bytes.size() >= 7 && m.bytes[0] == 3 && m.bytes[1] == 1) {
            EXPECT_EQ(m.world, 2u);
            lists.push_back(m.bytes);
        }
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].size(), 3079u);
    EXPECT_EQ(static_cast<u8>(lists[0][6]), 64);
    u32 id = 0, v = 0;
    std::memcpy(&id, lists[0].data() + 7 + 48 * 63, 4);
    std::memcpy(&v, lists[0].data() + 7 + 48 * 63 + 44, 4);
    EXPECT_EQ(id, 1063u);
    EXPECT_EQ(v, 63u);
    EXPECT_STREQ(lists[0].data() + 7 + 48 * 63 + 4, "act63");
    EXPECT_EQ(lists[1].size(), 7u) << "a refused list reaches the world empty";
}

}  // namespace
