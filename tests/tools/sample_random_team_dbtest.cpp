// The random instance team through the server binary on the sample run: five players ask one after another
// for the boar cave, and the fifth's request makes one team of five led by the lowest id of the four who waited.
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

constexpr i32 kBoarCave = 2;
constexpr u8 kCaptain = 2;

bool Pump(const std::vector<SampleClient*>& cs, const std::function<bool()>& done, int rounds = 1500) {
    for (int i = 0; i < rounds && !done(); ++i)
        for (SampleClient* c : cs) c->Until([] { return false; }, 20);
    return done();
}
void Pause(const std::vector<SampleClient*>& cs, u32 ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    Pump(cs, [&] { return std::chrono::steady_clock::now() >= end; }, 1 << 30);
}
// The other members a client knows of: those of its joined-team view (0x7E 01) and those added later (0x7E 00).
std::set<u32> Known(SampleClient& c) {
    std::set<u32> ids;
    for (const SPlayView::TeamRec& r : c.View().teamRecs) {
        if (r.sub == 0 && r.len == 28) ids.insert(r.id);
        for (const auto& m : r.members) ids.insert(m.first);
    }
    ids.erase(c.View().playerId);
    return ids;
}
// The last joined-team view (0x7E 01) a client got; null before one.
const SPlayView::TeamRec* Joined(SampleClient& c) {
    const SPlayView::TeamRec* last = nullptr;
    for (const SPlayView::TeamRec& r : c.View().teamRecs)
        if (r.sub == 1) last = &r;
    return last;
}

TEST(SampleRandomTeam, FivePlayersAskingForTheBoarCaveBecomeOneTeamLedByTheLowestIdOfTheFourWhoWaited) {
    SampleServer s;
    ASSERT_EQ(s.Start("randomteam"), "");
    std::vector<std::unique_ptr<SampleClient>> cs;
    std::vector<SampleClient*> all;
    for (int i = 0; i < 5; ++i) {
        cs.push_back(std::make_unique<SampleClient>(s.port));
        all.push_back(cs.back().get());
        const std::string name = "Seeker" + std::to_string(i);
        ASSERT_TRUE(cs.back()->Enter("seek" + std::to_string(i), name)) << cs.back()->Describe() << s.server.RunningLog();
    }
    ASSERT_TRUE(Pump(all, [&] { return std::all_of(all.begin(), all.end(), [](SampleClient* c) { return c->View().playerId != 0; }); }));
    // Team requests are paced a second apart from entering on.
    Pause(all, 1500);
    for (SampleClient* c : all) {
        c->Send(SBuildScriptCall("RTOpen", {}));
        c->Send(SBuildScriptCall("RandomTeam", {kBoarCave, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1}));
        Pause(all, 1200);
    }
    u32 lowest = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) lowest = std::min(lowest, all[i]->View().playerId);
    SampleClient* captain = nullptr;
    for (SampleClient* c : all)
        if (c->View().playerId == lowest) captain = c;
    ASSERT_NE(captain, nullptr);
    // Everyone knows the four others; each who joined sees the lowest waiting id as the captain.
    ASSERT_TRUE(Pump(all, [&] {
        for (SampleClient* c : all)
            if (Known(*c).size() != 4 || (c != captain && !Joined(*c))) return false;
        return true;
    })) << all[4]->Describe() << s.server.RunningLog();
    const u32 team = Joined(*all[4])->id;
    for (SampleClient* c : all) {
        if (c == captain) continue;
        const SPlayView::TeamRec* j = Joined(*c);
        EXPECT_EQ(j->id, team);
        u32 cap = 0;
        for (const auto& m : j->members)
            if (m.second == kCaptain) cap = m.first;
        EXPECT_EQ(cap, lowest) << c->Describe();
        EXPECT_NE(j->ownType, kCaptain);
    }
    for (auto& c : cs) c->Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
