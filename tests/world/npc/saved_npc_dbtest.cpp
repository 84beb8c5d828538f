// The saved NPCs' procedures on the test database: a save and a placement come back from the map's query
// with every column as written; a deletion takes both rows away.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/svr_startup_cfg.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/thread.h"
#include "tests/support/db_support.h"

namespace {

struct SRow {
    std::vector<std::string> cells;
};

class NpcDbCore final : public SServerCore {
public:
    NpcDbCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}
    i32 Open(const orvtest::DbConfig& db) {
        std::string port = std::to_string(db.port);
        auto section = [&](const char* name, const std::string& dbName) {
            return std::string("[") + name + "]\r\nHostName=" + db.host + "\r\nUser=" + db.user +
                   "\r\nPwd=" + db.password + "\r\nDBName=" + dbName + "\r\nPort=" + port + "\r\n";
        };
        std::string text = section("Db", db.dataDb) + section("LogDb", db.logDb);
        SIniConfigHelper* cfg = static_cast<SIniConfigHelper*>(SServerStartupCfgCreator::Instance().Create());
        i32 ok = cfg->ReloadMem(text.c_str(), nullptr) == 1 ? InitDBProcs(cfg, 0) : 0;
        cfg->Release();
        return ok;
    }
    void Wait(size_t count) {
        for (u32 i = 0; i < 20000 && answers.size() < count; ++i) {
            ProcessDBResults();
            if (answers.size() < count) SThreadSleep(1);
        }
    }
    void ProcessDbRet(IProcResult* r) override {
        std::vector<SRow> rows;
        for (u32 i = 0; i < r->GetRowCount(); ++i) {
            SRow row;
            for (u32 c = 0; c < r->GetColCount(); ++c) {
                const char* p = nullptr;
                const u32 n = r->GetData(i, c, p);
                row.cells.emplace_back(p ? std::string(p, n) : std::string());
            }
            rows.push_back(row);
        }
        answers.push_back(rows);
        codes.push_back(r->GetExeCode());
    }
    std::vector<std::vector<SRow>> answers;
    std::vector<i32> codes;
};

class SavedNpcDb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        ASSERT_EQ(core.Open(db), 1);
    }
    void TearDown() override { core.UnitDBProcs(); }
    orvtest::DbConfig db;
    NpcDbCore core;
    SCurRunnerCoreScope scope{&core, 3};
};

TEST_F(SavedNpcDb, SavedRowsComeBackWithTheirPlaceAndGoOnDelete) {
    u8 ctx[2] = {2, 0};
    const char uuid[] = "npc-'quoted'-1";
    const std::string status("\x01\x00'\\\x02", 5);
    u8 user[4] = {1, 0, 7, 0};
    u8 value[34] = {1, 0};
    for (int i = 2; i < 34; ++i) value[i] = static_cast<u8>(i);
    const char describe[] = "a tent";
    ASSERT_EQ(SDBAddNpcMapRelation(uuid, 5, 0, 100, 200, 30, ctx, 2, -1), 1);
    ASSERT_EQ(SDBSaveNpc(uuid, "master-1", "Alys", 3, 90, 40, 7, SBinary{status.data(), 5}, SBinary{user, 4},
                         1234567u, "Tent", SBinary{describe, sizeof describe}, SBinary{value, 34}, ctx, 2, -1),
              1);
    ASSERT_EQ(SDBQueryNpcMapRelation(nullptr, 5, -1, ctx, 2, -1), 1);
    core.Wait(3);
    ASSERT_EQ(core.answers.size(), 3u);
    const std::vector<SRow>& rows = core.answers[2];
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string>& c = rows[0].cells;
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(c[0], uuid);
    EXPECT_EQ(c[1], "master-1");
    EXPECT_EQ(c[2], "Alys");
    EXPECT_EQ(c[3], "3");
    EXPECT_EQ(c[4], "90");
    EXPECT_EQ(c[5], "40");
    EXPECT_EQ(c[6], "7");
    EXPECT_EQ(c[7], status);
    EXPECT_EQ(c[8], std::string(reinterpret_cast<char*>(user), 4));
    EXPECT_EQ(c[9], "1234567");
    EXPECT_EQ(c[10], "Tent");
    EXPECT_EQ(c[11], std::string(describe, sizeof describe));
    EXPECT_EQ(c[12], std::string(reinterpret_cast<char*>(value), 34));
    EXPECT_EQ(c[13], "100");
    EXPECT_EQ(c[14], "200");
    EXPECT_EQ(c[15], "30");
    // Another map has none; a second save replaces the row.
    ASSERT_EQ(SDBQueryNpcMapRelation(nullptr, 6, -1, ctx, 2, -1), 1);
    ASSERT_EQ(SDBSaveNpc(uuid, "master-1", "Alys", 3, 10, 40, 8, SBinary{nullptr, 0}, SBinary{user, 4}, 1234567u,
                         "Tent", SBinary{describe, sizeof describe}, SBinary{value, 34}, ctx, 2, -1),
              1);
    ASSERT_EQ(SDBQueryNpcMapRelation(uuid, 5, 0, ctx, 2, -1), 1);
    ASSERT_EQ(SDBDeleteNpc(uuid, ctx, 2, -1), 1);
    ASSERT_EQ(SDBQueryNpcMapRelation(nullptr, 5, -1, ctx, 2, -1), 1);
    core.Wait(8);
    ASSERT_EQ(core.answers.size(), 8u);
    EXPECT_TRUE(core.answers[3].empty());
    ASSERT_EQ(core.answers[5].size(), 1u);
    EXPECT_EQ(core.answers[5][0].cells[4], "10");
    EXPECT_EQ(core.answers[5][0].cells[6], "8");
    EXPECT_EQ(core.answers[5][0].cells[7], "");
    EXPECT_TRUE(core.answers[7].empty());
    for (i32 code : core.codes) EXPECT_EQ(code, 0);
}

}  // namespace
