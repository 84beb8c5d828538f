// The team tests' center: the two-world fixture's center core with its team module, stand-in players that
// record what the center sends them (added to the center's directory beside the real ones), and the records
// the center queues for each world.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "center/login/login_calls.h"
#include "center/society/center_teammgr.h"
#include "center/society/cplayer_society.h"
#include "core/center_communication.h"
#include "tests/support/cplayer_fakes.h"
#include "tests/world/player/two_worlds_fixture.h"

namespace teamtest {

using orvtest::CallBytes;
using orvtest::CallName;
using orvtest::FakePlayer;
using orvtest::Get32;
using orvtest::TestDirectory;

// The center modules of the two-world fixture (map, players, transport, teams) and the society modules of the
// slots given, for a fixture's module factory.
inline ICenterLogicModule* SocietyCenterModule(u32 slot, std::initializer_list<u32> society) {
    if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
    if (slot == SCM_TEAM) return SMakeCenterSocietyCenterModule(slot);
    for (u32 s : society)
        if (s == slot) return SMakeCenterSocietyCenterModule(slot);
    return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
}

class TeamCenter : public wptest::TwoWorlds {
protected:
    void SetUp() override {
        wptest::TwoWorlds::SetUp();
        if (HasFatalFailure()) return;
        OnCenter([&] {
            dir.real = SGetCPlayerDirectory();
            SSetCPlayerDirectory(&dir);
        });
    }
    void TearDown() override {
        if (cc) OnCenter([&] {
                // Teams go before the players they point at.
                TeamMgr()->Unit();
                SSetCPlayerDirectory(dir.real);
            });
        SSetTeamClock(nullptr);
        fakes.clear();
        wptest::TwoWorlds::TearDown();
    }
    SCenterTeamMgr* TeamMgr() { return static_cast<SCenterTeamMgr*>(cc->GetModuleMgr().GetModule(SCM_TEAM)); }
    // A stand-in player of that level on that world, known to the center.
    FakePlayer* Fake(u32 id, const char* name, u32 world = 1, i32 level = 10) {
        fakes.push_back(std::make_unique<FakePlayer>(id, name, world));
        FakePlayer* p = fakes.back().get();
        p->GetShrData().ChgWorldShrIData(SPSW_LEVEL, level);
        p->GetShrData().ChgWorldShrIData(SPSW_ALIVE, 1);
        dir.fakes[id] = p;
        return p;
    }
    void Offline(FakePlayer* p) { dir.fakes.erase(p->GetPlayerId()); }
    void Online(FakePlayer* p) { dir.fakes[p->GetPlayerId()] = p; }
    // A team led by the first player, with the others joined in order; every player's record cleared.
    SCTeam* TeamOf(std::initializer_list<FakePlayer*> players) {
        SCTeam* team = nullptr;
        OnCenter([&] {
            auto it = players.begin();
            EXPECT_EQ(TeamMgr()->Create(*it, 0), 0u);
            team = SCTeamOf(*it);
            for (++it; it != players.end(); ++it) EXPECT_EQ(team->Add(*it), 0u);
        });
        for (FakePlayer* p : players) p->Clear();
        return team;
    }
    // Runs fn on the center and returns what it queued for each world (1 and 2), record by record.
    std::map<u32, std::vector<std::string>> ToWorlds(const std::function<void()>& fn) {
        std::map<u32, std::vector<std::string>> out;
        OnCenter([&] {
            u32 before[3] = {};
            SCenterCommunication& comm = cc->GetCommunication();
            for (u32 w = 1; w <= 2; ++w) before[w] = comm.GetMessager(w)->GetBatch().GetUsed();
            fn();
            for (u32 w = 1; w <= 2; ++w) {
                const SMsgBatch& b = comm.GetMessager(w)->GetBatch();
                u32 at = before[w] ? before[w] : 2;
                while (at + 2 <= b.GetUsed()) {
                    u16 n;
                    std::memcpy(&n, b.GetData() + at, 2);
                    out[w].emplace_back(reinterpret_cast<const char*>(b.GetData() + at + 2), n);
                    at += 2u + n;
                }
            }
        });
        return out;
    }

    TestDirectory dir;
    std::vector<std::unique_ptr<FakePlayer>> fakes;
};

}  // namespace teamtest
