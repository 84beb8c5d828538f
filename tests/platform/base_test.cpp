#include "platform/base.h"

#include <gtest/gtest.h>

namespace {
struct ICounted : IOrvane {};
int g_destroyed = 0;
struct SCounted : SOrvaneImpl<ICounted> {
    ~SCounted() override { ++g_destroyed; }
};
}  // namespace

TEST(Orvane, ReleaseDestroysAtZero) {
    g_destroyed = 0;
    ICounted* p = new SCounted;
    EXPECT_EQ(p->GetRef(), 1);
    EXPECT_EQ(p->AddRef(), 2);
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(g_destroyed, 1);
}
