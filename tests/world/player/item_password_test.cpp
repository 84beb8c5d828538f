// The item protection password as the role row keeps it: a salted digest that fits its 32-byte column, a
// clear value from before replaced at its first good check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "world/item/itemlist.h"

namespace {

TEST(ItemPassword, DigestFitsTheColumnAndChecksOnlyTheRightText) {
    char a[32], b[32];
    ASSERT_EQ(SItemPasswordMake("1234", a), 1u);
    ASSERT_EQ(SItemPasswordMake("1234", b), 1u);
    EXPECT_EQ(SItemPasswordIsDigest(a), 1u);
    EXPECT_EQ(std::strlen(a), 31u);
    EXPECT_EQ(std::string(a).find("1234"), std::string::npos);
    // Salted: the same password gives two stored forms, both of which check.
    EXPECT_STRNE(a, b);
    struct {
        const char* stored;
        const char* clear;
        u32 ok;
    } cases[] = {{a, "1234", 1}, {b, "1234", 1}, {a, "1235", 0}, {a, "", 0}, {a, "12345", 0},
                 {"legacy", "legacy", 1}, {"legacy", "legac", 0}, {"", "", 1}};
    for (const auto& c : cases) EXPECT_EQ(SItemPasswordCheck(c.stored, c.clear), c.ok) << c.stored << "/" << c.clear;
    ASSERT_EQ(SItemPasswordMake("", a), 1u);
    EXPECT_STREQ(a, "");
}

TEST(ItemPassword, ClearValueIsUpgradedAtTheFirstGoodCheck) {
    SPlayerItemList list;
    list.Init(0);
    EXPECT_EQ(list.CheckPassword("anything"), 1u);
    list.SetPwd("old-clear");
    EXPECT_EQ(list.CheckPassword("wrong"), 0u);
    EXPECT_STREQ(list.GetPassword(), "old-clear");
    EXPECT_EQ(list.CheckPassword("old-clear"), 1u);
    EXPECT_EQ(SItemPasswordIsDigest(list.GetPassword()), 1u);
    EXPECT_EQ(list.CheckPassword("old-clear"), 1u);
    EXPECT_EQ(list.CheckPassword("wrong"), 0u);
    ASSERT_EQ(list.SetNewPassword("next"), 1u);
    EXPECT_EQ(list.IsProtectPwdExist(), 1u);
    EXPECT_EQ(list.CheckPassword("next"), 1u);
    EXPECT_EQ(list.CheckPassword("old-clear"), 0u);
}

}  // namespace
