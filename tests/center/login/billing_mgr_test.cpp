// The login manager's billing logout cache, with a link that refuses some logouts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include "center/login/center_loginmgr.h"
#include "core/server_interface_imp.h"

namespace {

// Queues 60 billing logouts in a login manager and drains them with ShutdownLoop, which returns 1
// only once none is waiting. The stub link refuses a listed account once, then accepts it, and
// counts every call.
class StubLink : public SQuillmarPayment {
public:
    i32 LeaveGame(const char* account, u32 accountId, u32, u32, u32, u32, u32, u64, u32, u32 cacheId) override {
        ++calls;
        EXPECT_EQ(cacheId, accountId);
        if (refuse.count(account)) {
            refuse.erase(account);
            return 0;
        }
        sent.insert(account);
        return 1;
    }
    u32 calls = 0;
    std::set<std::string> refuse;
    std::set<std::string> sent;
};

TEST(BillingLogout, AtMost51PerPassAndARefusedLogoutIsKeptAndTriedAgainLater) {
    SRefreshUnixTimeStamp();
    SCenterLoginMgr mgr;
    StubLink link;
    mgr.SetPayment(&link);
    SRoleInfo role{};
    for (u32 i = 0; i < 60; ++i) mgr.PayLogout(("acc" + std::to_string(i)).c_str(), 3, 100 + i, role);
    link.refuse.insert("acc0");
    mgr.NotifyShutdown();

    EXPECT_EQ(mgr.ShutdownLoop(), 0u);
    EXPECT_EQ(link.calls, 51u);
    EXPECT_EQ(mgr.ShutdownLoop(), 0u) << "the refused logout is still waiting";
    // The first pass made 51 calls, acc0's refusal among them; this one sends the remaining 9.
    EXPECT_EQ(link.calls, 60u) << "the refused one is not tried again within the same second";
    EXPECT_EQ(link.sent.size(), 59u);

    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // Sleeping is not enough: the retry goes by the stored time stamp, which must be refreshed.
    SRefreshUnixTimeStamp();
    EXPECT_EQ(mgr.ShutdownLoop(), 1u);
    EXPECT_EQ(link.calls, 61u);
    EXPECT_EQ(link.sent.count("acc0"), 1u);
    // Locals are destroyed in reverse order, so link goes before mgr and must be detached first.
    mgr.SetPayment(nullptr);
}

}  // namespace
