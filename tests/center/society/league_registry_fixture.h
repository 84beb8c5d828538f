// The league registry over a recording data database, with stand-in players in the directory and a recording
// billing link: the fixtures of the registry's and the member requests' tests.
#pragma once
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "center/cplayer_link/social_billing.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/cplayer_society.h"
#include "core/center_shrdata.h"
#include "core/runner_mgr.h"
#include "platform/time.h"
#include "tests/center/society/league_fixture.h"
#include "tests/support/cplayer_fakes.h"
#include "tests/support/recording_proc.h"

namespace lgtest {

class LeagueMgr : public LeagueFixture {
protected:
    void SetUp() override {
        LeagueFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mgr.InitPool(2), 1u);
    }
    void TearDown() override {
        mgr.Unit();
        LeagueFixture::TearDown();
    }
    std::vector<std::string> Calls(const char* name) const { return core.proc.Named(name); }
    // The stored procedures queue on a recording data database.
    orvtest::SRecordingProcCore core;
    SCurRunnerCoreScope scope{&core, 0};
    // A registered record that loads nothing (purpose 5), announced.
    SCLeagueObj* Take(const char* id, const char* name) {
        SCLeagueObj* l = mgr.RequireLeague(SLUUID(id), name, 1, 5, 0, nullptr, 0);
        if (l) mgr.RegisterLeague(SLUUID(id), l);
        return l;
    }
    std::string ByNameCtx(u8 sub, const SCLeagueObj& l) {
        std::string c(14, '\0');
        c[0] = 10;
        c[1] = static_cast<char>(sub);
        for (int i = 0; i < 4; ++i) {
            c[2 + i] = static_cast<char>(l.GetRegIndex() >> (8 * i));
            c[6 + i] = static_cast<char>(l.GetRegGen() >> (8 * i));
        }
        return c;
    }
    SCLeagueMgr mgr;
};

// The billing link's group calls as the league code makes them. A founding is answered at once with answer
// (1 made, 0 refused; -1 later, by the test) unless the request is refused (accept 0).
class RecordingBilling final : public ISocialBilling {
public:
    i32 ReqSocialDestroy(u32 a, u32 b, u32 c, const char* name) override {
        calls.push_back(std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + name);
        return 1;
    }
    i32 ReqSocialCreate(ICPlayer* player, const char* name) override {
        creates.push_back(name ? name : "");
        if (!accept) return 0;
        if (answer >= 0 && player) player->GetSociety()->CreateLeague(groupId, answer == 1 ? 1 : 0);
        return 1;
    }
    i32 ReqSocialExchange(ICPlayer*, u32 a, u32 b, const char* name) override {
        exchanges.push_back(std::to_string(a) + "," + std::to_string(b) + "," + (name ? name : ""));
        return 1;
    }
    i32 ReqSocialExchangeDir(const char* account, u32 a, u32 b, u32 c, const char* name) override {
        exchanges.push_back(std::string(account ? account : "") + ":" + std::to_string(a) + "," + std::to_string(b) +
                            "," + std::to_string(c) + "," + (name ? name : ""));
        return 1;
    }
    std::vector<std::string> calls, creates, exchanges;
    i32 accept = 1, answer = 1;
    u32 groupId = 77;
};

// A "DeleteSociety" answer: return code ret, one row of three numbers, the context the registry sent.
class SDeleteAnswer {
public:
    // A "DeleteDueSociety" answer also names the league: id c3, name c4.
    IProcResult* Result(const std::string& ctx, i32 ret, const char* c0, const char* c1, const char* c2,
                        const char* c3 = nullptr, const char* c4 = nullptr) {
        m_buf.assign(4096, 0);
        m_table.Init(m_buf.data(), static_cast<u32>(m_buf.size()));
        m_table.SetArg(ctx.data(), static_cast<u32>(ctx.size()));
        const u32 cols = c3 ? 5 : 3;
        m_table.SetRowColCount(1, cols);
        const char* cells[5] = {c0, c1, c2, c3, c4 ? c4 : ""};
        for (u32 c = 0; c < cols; ++c) m_table.AppendData(0, c, cells[c], static_cast<u32>(std::strlen(cells[c])));
        m_table.SetRetCode(ret);
        m_table.SetExeCode(0);
        return &m_table;
    }

private:
    std::vector<u8> m_buf;
    SDataTable m_table;
};

// The league war's sign-up window all week; a league must be 100 seconds old to sign up and a member 50 in his
// league to enter its war map.
inline std::string WarSignupAllWeekIni() {
    return "[LeagueWarTime]\r\nsignup_begin_week_time=0\r\nsignup_begin_hour_time=0\r\n"
           "signup_begin_minute_time=0\r\nsignup_end_week_time=6\r\nsignup_end_hour_time=23\r\n"
           "signup_end_minute_time=59\r\nsignup_need_createtime=100\r\ntraptomap_need_jointime=50\r\n";
}

class LeagueRegistry : public LeagueMgr {
protected:
    void SetUp() override {
        LeagueMgr::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mgr.InitPool(4), 1u);
        SCPlayerSociety::Install();
        SSetCPlayerDirectory(&dir);
        SSetSocialBilling(&billing);
        SSetLeagueRegistry(&mgr);
    }
    void TearDown() override {
        SSetLeagueRegistry(nullptr);
        SSetSocialBilling(nullptr);
        SSetCPlayerDirectory(nullptr);
        LeagueMgr::TearDown();
    }
    orvtest::FakePlayer* Fake(u32 id, const char* name) {
        m_fakes.push_back(std::make_unique<orvtest::FakePlayer>(id, name, 1));
        dir.fakes[id] = m_fakes.back().get();
        return m_fakes.back().get();
    }
    // The leagues made and marked due for deletion by one tick; a world holds each, so they stay.
    void MarkForDeletion(std::initializer_list<std::pair<const char*, const char*>> leagues) {
        for (auto [id, name] : leagues) {
            SCLeagueObj* l = Take(id, name);
            l->SetUnaryAttr(league_unary_state, 3);
            l->GetShrData().ChgWorldShrIData(SLWS_REG_WORLDS, 1);
        }
        mgr.TimeTrigger1FPS();
    }
    void BackDateDeleteClock() { mgr.SetDeleteClock(SGetMilliSecondes() - SCLeagueMgr::kDeleteSpacingMs - 1); }

    orvtest::TestDirectory dir;
    RecordingBilling billing;
    std::vector<std::unique_ptr<orvtest::FakePlayer>> m_fakes;
};

// A registry with the league war switched on, its sign-up window open all week and its war rules read.
class LeagueWarRegistry : public LeagueRegistry {
protected:
    std::string LeagueIni() const override {
        return LeagueRegistry::LeagueIni() + WarSignupAllWeekIni() +
               "[LeagueWarRule]\r\nrule0_league0_against=4\r\nrule1_league0_against=4\r\n";
    }
    void SetUp() override {
        LeagueRegistry::SetUp();
        if (HasFatalFailure()) return;
        m_warWas = SGetCenterComShrData(SCSD_LEAGUE_WAR_ON);
        SChgCenterComShrData(SCSD_LEAGUE_WAR_ON, 1);
    }
    void TearDown() override {
        SChgCenterComShrData(SCSD_LEAGUE_WAR_ON, m_warWas);
        LeagueRegistry::TearDown();
    }
    i32 m_warWas = 0;
};

}  // namespace lgtest
