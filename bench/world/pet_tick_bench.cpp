// The per-second pet tick of 5000 players (one pet each, nothing pending, not expired), beside a bare loop over
// the same pets that reads what the tick must look at (the expiry and the score clock). Prints the speed of ours
// over the bare loop's (median of rounds, with the spread).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/pet_bench_world.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "platform/time.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/pet/creature.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/pet_cfgs.h"

namespace {

constexpr int kPets = 5000;
const int kRounds = orvbench::Few(9);
const int kReps = orvbench::Few(50, 2);

int Fail(int step) {
    std::fprintf(stderr, "pet tick bench: set-up step %d failed\n", step);
    return 1;
}

}  // namespace

int main() {
    orvtest::TempDir dir;
    std::unique_ptr<SWorldCfgList> cfgs;
    if (const int step = orvbench::SetUpPetBenchWorld(dir, {"creature", "creaturelv", "CreatureCfg"}, false, cfgs)) return Fail(step);
    if (!SCreatureStore::InitSlots(kPets)) return Fail(6);
    SCreatureMgr mgr;
    std::vector<SCreature*> pets;
    for (int i = 0; i < kPets; ++i) {
        SCreature* p = mgr.CreateCreature(1 + i % 2);
        if (!p) return Fail(7);
        pets.push_back(p);
    }
    for (SCreature* p : pets) p->Active();  // the first sends what creation left pending

    const orvbench::STimes ours = orvbench::Rounds([&] {
        for (SCreature* p : pets) p->Active();
    }, kReps, kRounds);
    long long seen = 0;
    const orvbench::STimes bare = orvbench::Rounds([&] {
        const i64 now = SUnixTimeStamp();
        const u32 ms = SGetMilliSecondes();
        for (SCreature* p : pets) {
            const i32 t = p->GetUnaryAttr(creature_unary_overdate);
            seen += (t != 0 && t < now) + static_cast<long long>(ms & 1);
        }
        asm volatile("" ::"r"(seen) : "memory");
    }, kReps, kRounds);

    orvbench::PrintRatio(orvbench::Fmt("Pet tick, %d pets", kPets),
                         orvbench::Fmt("%.2f us (spread %.2f)", ours.median / 1e3, ours.spread / 1e3),
                         orvbench::Fmt("%.2f us bare loop (spread %.2f)", bare.median / 1e3, bare.spread / 1e3),
                         bare.median / ours.median, 1.0 / 3);

    for (SCreature* p : pets) mgr.DestoryCreature(p);
    SCreatureStore::Unit();
    orvbench::TearDownPetBenchWorld(cfgs);
    return 0;
}
