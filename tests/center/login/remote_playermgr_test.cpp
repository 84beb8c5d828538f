// The registry of remote sign-up players: records keyed by name, a bounded pool and a walk that survives
// removals.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "center/login/remote_playermgr.h"

namespace {

TEST(RemotePlayerMgr, RecordLayout) {
    EXPECT_EQ(offsetof(SRemotePlayerData, svrId), 20u);
    EXPECT_EQ(offsetof(SRemotePlayerData, childIndex), 32u);
    EXPECT_EQ(offsetof(SRemotePlayerData, regStamp), 48u);
    EXPECT_EQ(offsetof(SRemotePlayerData, teamUuid), 52u);
}

TEST(RemotePlayerMgr, AddFindAndLimits) {
    SRemotePlayerMgr mgr;
    ASSERT_EQ(mgr.Init(3), 1);
    SRemotePlayerData* a = mgr.Add("Alba", 7, 40, 1200, "team-uuid");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->svrId, 7u);
    EXPECT_EQ(a->level, 40);
    EXPECT_EQ(a->battleScore, 1200);
    EXPECT_EQ(a->childIndex, -1);  // no configured child has server id 7 here
    EXPECT_STREQ(a->teamUuid, "team-uuid");
    EXPECT_EQ(a->GetSignupParam(0), 0);

    // A second add of the name leaves the first record as it was.
    EXPECT_EQ(mgr.Add("Alba", 8, 1, 1, ""), nullptr);
    EXPECT_EQ(mgr.Find("Alba"), a);
    EXPECT_EQ(a->svrId, 7u);
    EXPECT_EQ(mgr.Add("", 8, 1, 1, ""), nullptr);
    EXPECT_EQ(mgr.Add(nullptr, 8, 1, 1, ""), nullptr);
    EXPECT_EQ(mgr.Find(""), nullptr);

    // Long names are cut to 16 characters, and the cut name is the key.
    SRemotePlayerData* b = mgr.Add("ABCDEFGHIJKLMNOPQRST", 8, 1, 1, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(mgr.Find("ABCDEFGHIJKLMNOP"), b);
    EXPECT_EQ(mgr.Add("ABCDEFGHIJKLMNOPXYZ", 8, 1, 1, nullptr), nullptr);

    ASSERT_NE(mgr.Add("Cyr", 9, 1, 1, ""), nullptr);
    EXPECT_EQ(mgr.Add("Dara", 9, 1, 1, ""), nullptr);  // full
    mgr.Rmv("Cyr");
    EXPECT_NE(mgr.Add("Dara", 9, 1, 1, ""), nullptr);  // room again

    a->SetSignupParam(1, 5);
    a->SetSignupParam(-1, 9);
    a->SetSignupParam(2, 9);
    EXPECT_EQ(a->GetSignupParam(1), 5);
    EXPECT_EQ(a->GetSignupParam(0), 0);
    EXPECT_EQ(a->GetSignupParam(2), 0);
    EXPECT_EQ(a->GetSignupParam(-1), 0);
    EXPECT_LT(a->GetWaitTime(), 60000u);
    a->GameSvrExcScript("x = 1");  // no link: nothing is sent, nothing breaks

    mgr.Unit();
    EXPECT_EQ(mgr.GetCount(), 0u);
    EXPECT_EQ(mgr.Find("Alba"), nullptr);
    EXPECT_NE(mgr.Add("Alba", 7, 1, 1, ""), nullptr);
}

TEST(RemotePlayerMgr, WalkInNameOrderWhileRemoving) {
    SRemotePlayerMgr mgr;
    ASSERT_EQ(mgr.Init(10), 1);
    for (const char* n : {"d", "b", "a", "e", "c"}) ASSERT_NE(mgr.Add(n, 1, 1, 1, ""), nullptr);
    std::vector<std::string> seen;
    mgr.RestartIter();
    while (SRemotePlayerData* d = mgr.NextIter()) {
        seen.emplace_back(d->name);
        // Removing the current record, and the one the walk stands on next.
        if (seen.back() == "b") {
            mgr.Rmv("b");
            mgr.Rmv("c");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(mgr.GetCount(), 3u);
    mgr.RestartIter();
    EXPECT_STREQ(mgr.NextIter()->name, "a");
}

}  // namespace
