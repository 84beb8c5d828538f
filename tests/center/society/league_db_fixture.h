// A league fixture whose core of type Core has its database connections open on the shared test instance and
// stands in as the runner's core, so that what the league queues reaches the database's procedures.
#pragma once
#include <memory>
#include <string>

#include "core/runner_mgr.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/core_db.h"
#include "tests/support/db_support.h"

namespace lgtest {

template <class Core>
class LeagueDbFixture : public LeagueFixture {
protected:
    void SetUp() override {
        LeagueFixture::SetUp();
        if (HasFatalFailure()) return;
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(m_db, &why)) << why;
        ASSERT_EQ(orvtest::OpenCoreDb(m_core, m_db), 1);
        m_scope = std::make_unique<SCurRunnerCoreScope>(&m_core, 0);
    }
    void TearDown() override {
        m_scope.reset();
        m_core.UnitDBProcs();
        LeagueFixture::TearDown();
    }

    orvtest::DbConfig m_db;
    Core m_core;
    std::unique_ptr<SCurRunnerCoreScope> m_scope;
};

}  // namespace lgtest
