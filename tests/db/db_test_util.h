// Helpers of the DB tests: a procedure on an instance, and bounded waits for its answers.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "db/db_service.h"
#include "platform/thread.h"
#include "tests/support/db_support.h"

namespace dbtest {

inline IProcedure* Allocate(IDBService& svc, const orvtest::DbConfig& c, u32 maxPacket = 512000,
                            u32 queueLength = 20) {
    return svc.AllocateProcedure(c.host.c_str(), c.user.c_str(), c.password.c_str(), c.dataDb.c_str(), c.port,
                                 maxPacket, queueLength, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The next answer, waiting at most `ms` milliseconds; null on time-out.
inline IProcResult* WaitResult(IProcedure* p, u32 ms = 10000) {
    for (u32 waited = 0; waited < ms; ++waited) {
        if (IProcResult* r = p->GetResult()) return r;
        SThreadSleep(1);
    }
    return nullptr;
}

inline std::string Context(IProcResult* r) {
    u32 n = 0;
    const u8* p = r->GetParam(n);
    return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}

inline std::string Cell(IProcResult* r, u32 row, u32 col) {
    const char* p = nullptr;
    u32 n = r->GetData(row, col, p);
    return p ? std::string(p, n) : std::string();
}

// Test fixture: a service of its own and one procedure on the shared instance.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(cfg, &why)) << why;
    }
    IProcedure* Open(u32 maxPacket = 512000, u32 queueLength = 20) {
        IProcedure* p = Allocate(svc, cfg, maxPacket, queueLength);
        u32 err = 0;
        EXPECT_NE(p, nullptr) << "connect error " << svc.GetCnnError(err);
        return p;
    }
    // Queues the built call and waits for its answer.
    IProcResult* Run(IProcedure* p) {
        if (!p->CallProcedure()) return nullptr;
        return WaitResult(p);
    }

    orvtest::DbConfig cfg;
    SMySQLService svc;
};

}  // namespace dbtest
