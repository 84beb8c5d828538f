// The fakebilling command line: its refusals of bad input, and a run that a billing link binds to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "center/login/payment_quillmar.h"
#include "platform/sysinfo.h"
#include "tests/server/server_process.h"

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun RunTool(const std::string& args) {
    ToolRun r;
    const std::string cmd = std::string(FAKEBILLING) + " " + args + " 2>&1";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) r.out += buf;
        const int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

class Silent : public IPaymentCallBack {
public:
    i32 AddRef() override { return 0; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 0; }
    void EventNotify(_ORV_PaymentInfo&) override {}
    i32 UserAuthenticationResult(u32, const char*, int, u32, int, u32, u32, u32) override { return 1; }
    i32 JoinUserAuthenticationResult(u32, const char*, int, u32, u32) override { return 1; }
    i32 NSRoleCreateResult(u32, const char*, int, u32) override { return 1; }
    i32 NSRoleRenameResult(u32, const char*, int) override { return 1; }
    i32 NSRoleDeleteResult(u32, const char*, int) override { return 1; }
    i32 NSGroupCreateResult(u32, const char*, int, u32) override { return 1; }
    i32 NSGroupDeleteResult(u32, const char*, int) override { return 1; }
    i32 NSGroupTransferResult(u32, const char*, int) override { return 1; }
    i32 RoleEnterGameResult(u32, const char*, int, u32, u32) override { return 1; }
    i32 RoleLeaveGameResult(u32, const char*, int, u32, u32) override { return 1; }
    i32 GetActivityListResult(u32, const char*, int, _ORV_PaymentActivityItem*, u32) override { return 1; }
    i32 DrawActivityResult(u32, const char*, int) override { return 1; }
    i32 CashExchangeResult(u32, const char*, int, u64, int) override { return 1; }
    i32 UserIBUseResult(u32, const char*, int, u64) override { return 1; }
    i32 UserIBPayResult(u32, const char*, int, u64, u32) override { return 1; }
    i32 UserChargeNotify(u32, u64, u32, u32, u32, u32, u16, u32) override {
        ++charges;
        return 1;
    }
    i32 UserChargeAuditNotify(u32, u32, u64, u64, u32, u32) override { return 1; }
    i32 CreateOrUpdateUserNotify(u32, u32, const char*, const char*, u32) override { return 1; }
    int charges = 0;
};

TEST(FakeBillingTool, BadInputIsRefusedWithItsUsage) {
    for (const char* bad : {"", "--port", "--port 0", "--port 70000", "--port 1 --charge 1:2", "--port 1 --answer x:1",
                            "--port 1 --colour red", "--bind-result 1"}) {
        SCOPED_TRACE(bad);
        ToolRun r = RunTool(bad);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("usage: fakebilling --port N"), std::string::npos) << r.out;
    }
}

TEST(FakeBillingTool, ALinkBindsToItAndTakesTheChargeItPushes) {
    _ORV_NetInfo n{};
    if (!SGetNETInfo(n) || n.count == 0) GTEST_SKIP() << "no network card with a hardware address";
    const unsigned port = orvtest::FreeLoopbackPort(), chg = orvtest::FreeLoopbackPort();
    ToolRun r;
    std::thread tool([&] {
        r = RunTool("--port " + std::to_string(port) + " --recharge-port " + std::to_string(chg) +
                " --gate-id 4 --game-id 2 --charge 1000:77:50 --seconds 6");
    });
    Silent cb;
    IPayment* link = SCreatePayment(0);
    i32 started = 0;
    for (int i = 0; i < 100 && started != 1; ++i) {
        started = link->Start("127.0.0.1", static_cast<u16>(port), "127.0.0.1", static_cast<u16>(chg), "g", "p", 4, 2,
                              &cb, 1);
        if (started != 1) usleep(50000);
    }
    EXPECT_EQ(started, 1);
    for (int i = 0; i < 2500 && cb.charges == 0; ++i) {
        link->Process(100);
        usleep(2000);
    }
    EXPECT_EQ(cb.charges, 1);
    link->Close();
    link->Release();
    tool.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("payment cmd=10000001 seq=1 len=108"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("recharge cmd=20000001"), std::string::npos) << r.out;
}

}  // namespace
