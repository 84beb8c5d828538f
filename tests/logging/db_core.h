// A server core for the logging tests: opens its connections on a database instance and keeps the contexts
// of the results it is handed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/server_core.h"
#include "core/svr_startup_cfg.h"
#include "db/db_datatable.h"
#include "platform/thread.h"
#include "tests/support/center_call_header.h"
#include "tests/support/core_db.h"
#include "tests/support/db_support.h"

namespace logtest {

class DbCore final : public SServerCore {
public:
    explicit DbCore(SRUNNER_CORE_TYPE type = SRCT_WORLD) : SServerCore(type) {}
    void CoreProc(const std::atomic<u32>*) override {}

    // Opens the core's own pair on the instance; 1 on success.
    i32 Open(const orvtest::DbConfig& db) { return orvtest::OpenCoreDb(*this, db); }
    // Collects results of the data connection until `count` have come (at most about `ms` milliseconds).
    void WaitResults(size_t count, u32 ms = 20000) {
        for (u32 i = 0; i < ms && results.size() < count; ++i) {
            ProcessDBResults();
            if (results.size() < count) SThreadSleep(1);
        }
    }

    struct SResult {
        std::string context;
        i32 exeCode;
    };
    std::vector<SResult> results;
    // Messages the core's logger sent toward the center (a world's debug lines).
    std::vector<std::string> toCenter;

protected:
    // The world's way to the center, kept here: the header is the type byte, the name's length and name.
    i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) override {
        return orvtest::PackCenterCallHeader(buf, size, name);
    }
    i32 LogerSendToCenter(const void* msg, u32 len) override {
        toCenter.emplace_back(static_cast<const char*>(msg), len);
        return 1;
    }
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        const u8* p = r->GetParam(n);
        results.push_back({p ? std::string(reinterpret_cast<const char*>(p), n) : std::string(), r->GetExeCode()});
    }
};

}  // namespace logtest
