// The fakebilling command line: its refusals of bad input, and a run that a billing link binds to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "center/login/payment_quillmar.h"
#include "platform/sysinfo.h"
#include "tests/center/login/silent_payment.h"
#include "tests/server/server_process.h"
#include "tests/support/test_support.h"

namespace {

using ToolRun = orvtest::CommandRun;

ToolRun RunTool(const std::string& args) { return orvtest::RunCommand(std::string(FAKEBILLING) + " " + args + " 2>&1"); }

// Counts the charges it is told of.
class Silent : public orvtest::SSilentPayment {
public:
    i32 UserChargeNotify(u32, u64, u32, u32, u32, u32, u16, u32) override {
        ++charges;
        return 1;
    }
    i32 GetActivityListResult(u32 id, const char*, int result, _ORV_PaymentActivityItem* items, u32 n) override {
        list = std::to_string(id) + ":" + std::to_string(result);
        for (u32 i = 0; items && i < n; ++i)
            list += " " + std::to_string(items[i].id) + "=" + items[i].name + "x" + std::to_string(items[i].values[0]);
        return 1;
    }
    i32 DrawActivityResult(u32 id, const char*, int result) override {
        draw = std::to_string(id) + ":" + std::to_string(result);
        return 1;
    }
    int charges = 0;
    std::string list, draw;
};

TEST(FakeBillingTool, BadInputIsRefusedWithItsUsage) {
    for (const char* bad : {"", "--port", "--port 0", "--port 70000", "--port 1 --charge 1:2", "--port 1 --answer x:1",
                            "--port 1 --colour red", "--bind-result 1", "--port 1 --gift 1:7-1-0-0",
                            "--port 1 --gift 1:7-1-0-0:0", "--port 1 --gift x:7-1-0-0:5", "--port 1 --draw-result y"}) {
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
    // The tool runs until it is stopped below; its own limit only bounds a test that dies on the way.
    const std::string args = "--port " + std::to_string(port) + " --recharge-port " + std::to_string(chg) +
                             " --gate-id 4 --game-id 2 --charge 1000:77:50 --gift 11:7-1-0-0:50 --gift 12:7-0-0-0:30"
                             " --draw-result -5 --seconds 120";
    ToolRun r;
    std::thread tool([&] { r = RunTool(args); });
    auto since = [start = std::chrono::steady_clock::now()] {
        return std::chrono::steady_clock::now() - start;
    };
    Silent cb;
    IPayment* link = SCreatePayment(0);
    i32 started = 0;
    // A loaded machine can take seconds to start the tool.
    while (started != 1 && since() < std::chrono::seconds(60)) {
        started = link->Start("127.0.0.1", static_cast<u16>(port), "127.0.0.1", static_cast<u16>(chg), "g", "p", 4, 2,
                              &cb, 1);
        if (started != 1) usleep(50000);
    }
    EXPECT_EQ(started, 1);
    while (started == 1 && cb.charges == 0 && since() < std::chrono::seconds(90)) {
        link->Process(100);
        usleep(2000);
    }
    EXPECT_EQ(cb.charges, 1);
    // The activity list holds the gifts given, a draw gets the result given, an online count is printed.
    EXPECT_NE(link->SendOnlineCount(3, 2), 0);
    EXPECT_NE(link->GetActivityList("acc", 1000, 7, 5, 20, 2, 401), 0);
    EXPECT_NE(link->DrawActivity("acc", 1000, 7, 11, "7-1-0-0", 50, 2, 402), 0);
    while (started == 1 && cb.draw.empty() && since() < std::chrono::seconds(90)) {
        link->Process(100);
        usleep(2000);
    }
    EXPECT_EQ(cb.list, "401:1 11=7-1-0-0x50 12=7-0-0-0x30");
    EXPECT_EQ(cb.draw, "402:-5");
    link->Close();
    link->Release();
    // Ends the tool the way an operator does, with Ctrl-C.
    orvtest::RunCommand("pkill -INT -f -- '^" + std::string(FAKEBILLING) + " " + args + "'");
    tool.join();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("payment cmd=10000001 seq=1 len=108"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("recharge cmd=20000001"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("payment cmd=10002003 seq="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" len=40 game=2 online=3\n"), std::string::npos) << r.out;
}

}  // namespace
