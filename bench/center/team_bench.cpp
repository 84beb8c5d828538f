// The center's team tick: one second of 2,000 full teams (levels summed, pending offers checked, one member's
// state built and handed to each other world holding a member), and the member-state pass alone for 2,000 teams
// of five spread over 8 worlds. Beside each, the ceiling: a bare loop over the same member entries reading
// what the tick reads of each (its level, world and position) and writing the state record of one member
// per team. The teams' messages go to no center communication here, so the figures are the team's own work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "center/society/cplayer_society.h"
#include "center/society/cteam.h"

namespace {

constexpr u32 kTeams = 2000, kMembers = 5, kWorlds = 8;

class BenchPlayer final : public ICPlayer {
public:
    BenchPlayer(u32 id, u32 world) : m_id(id), m_world(world) {
        m_shr.Init();
        m_shr.ChgWorldShrIData(SPSW_LEVEL, static_cast<i32>(10 + id % 50));
        m_shr.ChgWorldShrIData(SPSW_ALIVE, 1);
        m_pos.mapId = 1 + id % 7;
        m_pos.x = static_cast<i32>(id);
        m_society.reset(SMakeCPlayerSociety());
        m_society->Init(this);
    }
    u32 GetPlayerId() const override { return m_id; }
    const char* GetRoleName() const override { return "Bench"; }
    const SLUUID& GetUUID() const override { return m_uuid; }
    const SAccountData& GetAccount() const override { return m_account; }
    u32 GetWorldID() const override { return m_world; }
    const SWorldPos& GetWorldPos() const override { return m_pos; }
    u32 GetOfflineTime() const override { return 0; }
    i32 GetLevel() const override { return m_shr.GetWorldShrIData(SPSW_LEVEL); }
    u32 IsWorldDataReady() const override { return 1; }
    u32 IsBusy() const override { return 0; }
    void ModDataReady(u32) override {}
    SCWPlayerShrData& GetShrData() override { return m_shr; }
    i32 SendMsgToPlayerWorld(const void*, u32) override { return 1; }
    void WorldExcScript(const char*) override {}
    void SetDBDirtyFlag(u32, i32) override {}
    ICPlayerSociety* GetSociety() override { return m_society.get(); }

private:
    u32 m_id, m_world;
    SLUUID m_uuid;
    SAccountData m_account;
    SWorldPos m_pos;
    SCWPlayerShrData m_shr;
    std::unique_ptr<ICPlayerSociety> m_society;
};

struct Teams {
    std::vector<std::unique_ptr<BenchPlayer>> players;
    std::vector<std::unique_ptr<SCTeam>> teams;
    Teams() {
        SCPlayerSociety::Install();
        for (u32 t = 0; t < kTeams; ++t) {
            auto team = std::make_unique<SCTeam>();
            team->Init(t + 1);
            for (u32 m = 0; m < kMembers; ++m) {
                const u32 id = t * kMembers + m + 1;
                players.push_back(std::make_unique<BenchPlayer>(id, 1 + (id * 3) % kWorlds));
                team->SetAddMember(players.back().get(), m ? TEAM_MEM_NORMAL : TEAM_MEM_CAPTAIN);
            }
            teams.push_back(std::move(team));
        }
    }
    static Teams& Get() {
        static Teams t;
        return t;
    }
};

// What any tick must do per member: read its level, world and position; per team write one state record.
void Bare(benchmark::State& st) {
    Teams& all = Teams::Get();
    u8 rec[41] = {};
    u32 sum = 0;
    for (auto _ : st) {
        for (auto& team : all.teams) {
            for (const auto& [id, m] : team->GetMembers()) {
                sum += static_cast<u32>(m.player->GetLevel()) + m.player->GetWorldID();
                const SWorldPos& p = m.player->GetWorldPos();
                std::memcpy(rec + 15, &p.x, 12);
            }
            std::memcpy(rec + 6, &sum, 4);
            benchmark::DoNotOptimize(rec);
        }
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(st.iterations() * kTeams);
}

void BM_BareMemberLoop(benchmark::State& st) { Bare(st); }

void BM_TeamTick(benchmark::State& st) {
    Teams& all = Teams::Get();
    for (auto _ : st)
        for (auto& team : all.teams) team->Active();
    st.SetItemsProcessed(st.iterations() * kTeams);
}

void BM_MemberStatePass(benchmark::State& st) {
    Teams& all = Teams::Get();
    for (auto _ : st)
        for (auto& team : all.teams) team->SyncMember(team->GetMembers().begin()->second);
    st.SetItemsProcessed(st.iterations() * kTeams);
}

BENCHMARK(BM_BareMemberLoop)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_TeamTick)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_MemberStatePass)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Our time at most 3 times the ceiling's: a ratio (ceiling / ours) of 1/3 or more.
    rep.PrintTimeRatio("team tick, 2000 full teams (bare loop / tick)", "BM_TeamTick/repeats:5_median", "BM_BareMemberLoop/repeats:5_median",
                       1.0 / 3);
    rep.PrintTimeRatio("member state, 2000 teams over 8 worlds (bare loop / pass)", "BM_MemberStatePass/repeats:5_median",
                       "BM_BareMemberLoop/repeats:5_median", 1.0 / 3);
    auto tick = rep.runs.find("BM_TeamTick/repeats:5_median");
    if (tick != rep.runs.end()) orvbench::PrintFigure("team tick share of its 1 s period", tick->second.nsPerIter / 1e7, "%", 100);
    benchmark::Shutdown();
    return 0;
}
