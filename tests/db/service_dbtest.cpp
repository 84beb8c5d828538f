/*
 * Tests the service that hands out procedures, from allocation to shutdown, against a running
 * database. An allocation takes a slot and checks its arguments before it yields a procedure;
 * calls are then built through the argument interface, queued, and answered through results. The
 * tests follow what the service keeps across procedures: the slot count, the last connection error
 * and the call statistics, which Close resets. One test uses a server of its own because it stops
 * and restarts it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/db/db_test_util.h"

namespace {

using dbtest::Allocate;

class Service : public dbtest::DbTest {};

TEST_F(Service, ProcessWideServiceAndCounting) {
    IDBService* a = SCreateDBService(kOrvDBMySQL);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SCreateDBService(kOrvDBMySQL), a);
    EXPECT_EQ(SCreateDBService(1), nullptr);
    // AddRef and Release answer with fixed-looking values, 1 and 0, and do not end the object's
    // life: GetRef still gives 1 and Start still works after the Release.
    EXPECT_EQ(a->AddRef(), 1);
    EXPECT_EQ(a->Release(), 0);
    EXPECT_EQ(a->GetRef(), 1);
    EXPECT_EQ(a->Start(), 1);
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->AddRef(), 1);
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(p->GetArgsInterface()->Release(), 0);
}

TEST_F(Service, ArgumentLimits) {
    // Starts at a nonzero value so that the checks below do not begin from the expected answer.
    u32 err = 99;
    struct Case {
        const char* what;
        u32 maxPacket;
        u32 queueLength;
        bool ok;
    } cases[] = {
        {"maxPacket 527", 527, 20, false},
        {"maxPacket 528", 528, 20, true},
        {"queue length 0", 512000, 0, false},
        {"queue length 2 (rings too small)", 4096, 2, false},
        {"queue length 3", 4096, 3, true},
    };
    for (const Case& c : cases) {
        IProcedure* p = Allocate(svc, cfg, c.maxPacket, c.queueLength);
        EXPECT_EQ(p != nullptr, c.ok) << c.what;
        // A refused argument leaves the error at 0, so a null procedure together with error 0
        // means that no connection failure was recorded.
        EXPECT_EQ(svc.GetCnnError(err), 0u) << c.what;
        if (!p) continue;
        IProcArgs* a = p->GetArgsInterface();
        ASSERT_EQ(a->Begin("orvtest_one"), 1);
        ASSERT_EQ(a->End(nullptr, 0), 1);
        IProcResult* r = Run(p);
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_EQ(r->GetExeCode(), 0) << c.what;
        EXPECT_EQ(r->GetRetCode(), 1) << c.what;
    }
    EXPECT_EQ(svc.AllocateProcedure(nullptr, "u", "p", "d", cfg.port, 512000, 20, 0, nullptr, nullptr, nullptr,
                                    nullptr, nullptr),
              nullptr);
    EXPECT_EQ(svc.AllocateProcedure("127.0.0.1", "u", nullptr, "d", cfg.port, 512000, 20, 0, nullptr, nullptr,
                                    nullptr, nullptr, nullptr),
              nullptr);
    // Five allocations in the table plus the two with a null host or password make 7, although
    // only two of them gave a procedure.
    EXPECT_EQ(svc.GetAllocated(), 7u);  // refused slots stay counted
}

TEST_F(Service, ConnectionFailuresGiveTheErrorNumber) {
    std::string wrong = cfg.password + "x";
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        const char* db;
        u32 error;
    } cases[] = {
        {"bad password", cfg.user.c_str(), wrong.c_str(), cfg.dataDb.c_str(), 1045},
        {"unknown user", "orv_nobody", "x", cfg.dataDb.c_str(), 1045},
        {"unknown database", cfg.user.c_str(), cfg.password.c_str(), "orv_no_such_db", 1044},
    };
    // The capture spans just the allocation and is ended before the first check, so a failure
    // message from the test itself is not swallowed.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        IProcedure* p = svc.AllocateProcedure(cfg.host.c_str(), c.user, c.password, c.db, cfg.port, 512000, 20,
                                              0, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p, nullptr) << c.what;
        u32 err = 0;
        EXPECT_EQ(svc.GetCnnError(err), c.error) << c.what;
        EXPECT_EQ(err, c.error) << c.what;
        // The library's own words stand beside the number; the account never does.
        EXPECT_NE(said.find("error " + std::to_string(c.error) + ": Access denied for user '***'"),
                  std::string::npos)
            << c.what << ": " << said;
        // The unknown user's password is "x", so in that case the captured output may not contain
        // that letter anywhere.
        EXPECT_EQ(said.find(c.password), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(said.find(c.user), std::string::npos) << c.what << ": " << said;
    }
    // A good allocation clears the error.
    ASSERT_NE(Open(), nullptr);
    u32 err = 5;
    EXPECT_EQ(svc.GetCnnError(err), 0u);
}

// 800 slots: refused and failed allocations use theirs up, several threads may allocate at once, and the
// 801st allocation is refused whatever its arguments.
TEST_F(Service, PoolOf800) {
    const u32 kThreads = 8;
    // The division rounds down: 798 / 8 is 99, and 8 * 99 = 792, so the loop after the join adds
    // the last 6.
    const u32 kBadEach = 798 / kThreads;  // 99 each: 792
    std::vector<std::thread> threads;
    for (u32 t = 0; t < kThreads; ++t) {
        // A maxPacket of 527 is below the accepted minimum, so these allocations use up slots
        // without yielding a connection to look after.
        threads.emplace_back([&] {
            for (u32 i = 0; i < kBadEach; ++i) EXPECT_EQ(Allocate(svc, cfg, 527), nullptr);
        });
    }
    // The total is read only after the join, when no thread can still be adding to it.
    for (auto& t : threads) t.join();
    ASSERT_EQ(svc.GetAllocated(), kThreads * kBadEach);
    while (svc.GetAllocated() < 798) EXPECT_EQ(Allocate(svc, cfg, 527), nullptr);

    IProcedure* good = Open(4096, 3);  // slot 799
    ASSERT_NE(good, nullptr);
    std::string wrong = cfg.password + "x";
    EXPECT_EQ(svc.AllocateProcedure(cfg.host.c_str(), cfg.user.c_str(), wrong.c_str(), cfg.dataDb.c_str(),
                                    cfg.port, 4096, 3, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);  // slot 800
    u32 err = 0;
    EXPECT_EQ(svc.GetCnnError(err), 1045u);
    EXPECT_EQ(svc.GetAllocated(), 800u);
    // The arguments are the ones that worked for slot 799, so only the full pool can explain the
    // refusal.
    EXPECT_EQ(Allocate(svc, cfg, 4096, 3), nullptr);  // the 801st
    EXPECT_EQ(svc.GetAllocated(), 800u);
    EXPECT_EQ(svc.GetCnnError(err), 1045u);  // an exhausted pool leaves the last error alone

    IProcArgs* a = good->GetArgsInterface();
    ASSERT_EQ(a->Begin("orvtest_one"), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    ASSERT_NE(Run(good), nullptr);
    u32 calls = 0, delivered = 0, replaced = 0, dropped = 0;
    svc.GetStatInfo(calls, delivered, replaced, &dropped);
    EXPECT_EQ(calls, 1u);
    EXPECT_EQ(delivered, 1u);
    EXPECT_EQ(replaced + dropped, 0u);

    // Close gives every slot back at once.
    svc.Close();
    // From here on the procedure and argument pointers obtained before Close are not used again; a
    // new one is opened instead.
    EXPECT_EQ(svc.GetAllocated(), 0u);
    calls = delivered = 0;
    svc.GetStatInfo(calls, delivered, replaced);
    EXPECT_EQ(calls, 0u);
    ASSERT_NE(Open(), nullptr);
}

// Several connections at once, each with its own worker, answering their own calls only.
TEST_F(Service, ConnectionsInParallel) {
    const int kConns = 8, kCalls = 50;
    // Filled completely before any thread starts, since the threads read it by reference and a
    // growing vector may move its elements.
    std::vector<IProcedure*> procs;
    for (int i = 0; i < kConns; ++i) {
        procs.push_back(Open());
        ASSERT_NE(procs.back(), nullptr);
    }
    std::vector<std::thread> cores;
    for (int i = 0; i < kConns; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        cores.emplace_back([&, i] {
            IProcedure* p = procs[i];
            IProcArgs* a = p->GetArgsInterface();
            for (int n = 0; n < kCalls; ++n) {
                // Unique per call while kCalls stays at or below 1000: connection 3, call 7 sends
                // 3007. The value comes back as the return code, so an answer from another
                // connection would show.
                int code = i * 1000 + n;
                ASSERT_EQ(a->Begin("orvtest_norows"), 1);
                ASSERT_EQ(a->Push(code), 1);
                ASSERT_EQ(a->End(&code, sizeof(code)), 1);
                ASSERT_EQ(p->CallProcedure(), 1);
                // Waiting for each answer before the next call keeps at most one request
                // outstanding per connection, so the queue cannot fill and refuse one.
                IProcResult* r = dbtest::WaitResult(p);
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->GetRetCode(), code);
            }
        });
    }
    for (auto& t : cores) t.join();
    u32 calls = 0, delivered = 0, replaced = 0;
    svc.GetStatInfo(calls, delivered, replaced);
    // 8 connections with 50 calls each must give 400 calls and 400 delivered results, so none was
    // replaced or dropped.
    EXPECT_EQ(calls, static_cast<u32>(kConns * kCalls));
    EXPECT_EQ(delivered, static_cast<u32>(kConns * kCalls));
}

// The server goes away under a running service and comes back on the same port: calls in between fail with
// a client error number, and the connection recovers by itself. A private server, so the shared one keeps
// serving the other tests.
TEST(ServiceReconnect, RecoversAfterTheServerRestarts) {
    // Declared before the service, so it is destroyed after it, even when a failed assertion
    // leaves the test early.
    orvtest::PrivateDb db;
    ASSERT_TRUE(db.Start());
    SMySQLService svc;
    IProcedure* p = Allocate(svc, db.config(), 4096, 8);
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    // Sends one number as both argument and context, and waits for its answer. Null means that the
    // call could not be built or queued, or that no result came in time.
    auto call = [&](int ctx) -> IProcResult* {
        if (a->Begin("orvtest_norows") != 1 || a->Push(ctx) != 1 || a->End(&ctx, sizeof(ctx)) != 1) return nullptr;
        if (!p->CallProcedure()) return nullptr;
        return dbtest::WaitResult(p, 30000);
    };
    IProcResult* r = call(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetExeCode(), 0);

    ASSERT_TRUE(db.Stop());
    // The call is still accepted and answered while the server is down; the failure arrives as the
    // result's error number, not as a missing result.
    r = call(2);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(r->GetExeCode(), 2000);  // a client-side error: gone away, lost, or cannot connect
    EXPECT_LT(r->GetExeCode(), 3000);
    EXPECT_EQ(r->GetRetCode(), 0);

    ASSERT_TRUE(db.Start());
    bool recovered = false;
    // Errors are allowed for up to 50 attempts, with a pause after each, but every attempt must be
    // answered.
    for (int attempt = 0; attempt < 50 && !recovered; ++attempt) {
        // Numbers from 100 up differ from the earlier 1 and 2, so a late answer to an old call
        // cannot count as the recovery.
        r = call(100 + attempt);
        ASSERT_NE(r, nullptr);
        if (r->GetExeCode() == 0) {
            EXPECT_EQ(r->GetRetCode(), 100 + attempt);
            recovered = true;
        } else {
            SThreadSleep(100);
        }
    }
    EXPECT_TRUE(recovered);
    svc.Close();
}

}  // namespace
