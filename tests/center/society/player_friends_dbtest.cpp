// A player's stored private messages through the database's procedures: what a logout leaves undelivered
// waits for the next login.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "center/society/cplayer_friends.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "platform/thread.h"
#include "records/cplayer_shrdata.h"
#include "tests/center/society/league_db_fixture.h"
#include "tests/support/cplayer_fakes.h"
#include "tests/support/db_support.h"
#include "tests/support/rows_result.h"
#include "tests/support/sql_call.h"

namespace {

// Hands the stored-message reads (friend context kind 2) to one friend list. Not a center core type, so that
// the center's module lookups find nothing instead of a core of another kind.
class WhisperDbCore final : public SServerCore {
public:
    WhisperDbCore() : SServerCore(SRCT_WORLD) {}
    void CoreProc(const std::atomic<u32>*) override {}
    // Until the list holds a read batch or found none (about 20 s at most).
    bool WaitRead(SCPlayerFriends& f) {
        m_friends = &f;
        for (u32 i = 0; i < 20000 && f.GetMsgState() == 1; ++i) {
            ProcessDBResults();
            if (f.GetMsgState() == 1) SThreadSleep(1);
        }
        m_friends = nullptr;
        return f.GetMsgState() != 1;
    }

protected:
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        const u8* ctx = r->GetParam(n);
        if (ctx && n >= 2 && ctx[0] == 3 && ctx[1] == 2 && m_friends) m_friends->OnLoadPrivateMsg(r);
    }

private:
    SCPlayerFriends* m_friends = nullptr;
};

class StoredWhispers : public lgtest::LeagueDbFixture<WhisperDbCore> {
protected:
    void SetUp() override {
        LeagueDbFixture::SetUp();
        if (HasFatalFailure()) return;
        m_fake = std::make_unique<orvtest::FakePlayer>(901, "WhisperTo", 1);
        m_fake->GetShrData().ChgCenterShrIData(SPSC_DB_INDEX, -1);
    }
    void TearDown() override {
        m_fake.reset();
        LeagueDbFixture::TearDown();
    }
    // A login: the friend list arrives (empty) and the first batch of stored messages is read.
    void Login(SCPlayerFriends& f) {
        f.Init(m_fake.get());
        orvtest::RowsResult list(1, std::string("\x03\x01", 2));
        ASSERT_EQ(f.OnLoaded(&list), 1);
        ASSERT_TRUE(m_core.WaitRead(f));
    }
    std::string Stored(orvtest::SqlCaller& sql) {
        return sql.Value("SELECT COUNT(*) FROM offline_op WHERE owner = 'WhisperTo' AND op_type = 4");
    }
    // The count of stored messages once the queued deletes ran (about 5 s at most).
    std::string StoredSettled(orvtest::SqlCaller& sql, const std::string& want) {
        std::string n;
        for (int i = 0; i < 500 && (n = Stored(sql)) != want; ++i) SThreadSleep(10);
        return n;
    }

    std::unique_ptr<orvtest::FakePlayer> m_fake;
};

// Twenty stored whispers and a logout one second after the login: the eight delivered leave the store, the
// other twelve wait for the next login, which delivers them and leaves none.
TEST_F(StoredWhispers, ALogoutRightAfterTheLoginLosesNoStoredWhisper) {
    orvtest::SqlCaller sql(m_db);
    sql.Exec("DELETE FROM offline_op WHERE owner = 'WhisperTo'");
    for (int i = 0; i < 20; ++i)
        sql.Exec("INSERT INTO offline_op (owner, sender, op_type, data, created_at) VALUES ('WhisperTo', 'Ann', 4, "
                 "CONCAT(X'01', RPAD('Ann', 34, X'00'), 'line " + std::to_string(i) + "', X'00'), 5)");
    ASSERT_EQ(Stored(sql), "20");

    SCPlayerFriends first;
    Login(first);
    EXPECT_EQ(first.GetMsgState(), 2u);
    first.Active();
    first.Unit();
    EXPECT_EQ(StoredSettled(sql, "12"), "12");
    EXPECT_EQ(sql.Value("SELECT CAST(SUBSTRING(data, 36, 6) AS CHAR) FROM offline_op WHERE owner = 'WhisperTo' "
                        "ORDER BY op_id LIMIT 1"),
              "line 8");

    SCPlayerFriends second;
    Login(second);
    second.Active();
    second.Active();
    // The batch is through: the next read finds nothing more.
    EXPECT_TRUE(m_core.WaitRead(second));
    EXPECT_EQ(second.GetMsgState(), 3u);
    EXPECT_EQ(StoredSettled(sql, "0"), "0");
    second.Unit();
}

}  // namespace
