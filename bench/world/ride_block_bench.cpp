// A player's "Ride" block of 90 rides (the most it holds, 16297 bytes): building it from the list and reading it
// back into a fresh list (rides taken from the store, initialised and added), each beside a memcpy of the same
// bytes. Prints the speed of ours over the memcpy's (median of rounds, with the spread).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/pet_bench_world.h"
#include "core/cfg_list.h"
#include "core/server_interface_imp.h"
#include "core/logiccfg.h"
#include "core/world_cfg_list.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/pet/pet_cfgs.h"
#include "world/pet/ride_list.h"
#include "world/player/player_cfg.h"

namespace {

// Both measures share this number of rounds, while the repeats inside a round are passed in per
// measure.
const int kRounds = orvbench::Few(9);
const int kReps = orvbench::Few(20, 2);
constexpr u32 kRides = SRideList::kMaxSaved;

using orvbench::STimes;

// Rounds of this program's length.
template <class F>
STimes Rounds(F&& f, int reps) {
    return orvbench::Rounds(f, reps, kRounds);
}

// Steps 6 to 9 are main's own: 6 the ride store, 7 taking a ride, 8 adding it, 9 the size of the
// saved block. Any other number comes straight from the world set-up.
int Fail(int step) {
    std::fprintf(stderr, "ride bench: set-up step %d failed\n", step);
    return 1;
}

}  // namespace

int main() {
    orvtest::TempDir dir;
    std::unique_ptr<SWorldCfgList> cfgs;
    if (const int step = orvbench::SetUpPetBenchWorld(dir, {"ride", "ridefeed", "rideskill", "rideskillgroup", "ridecfg"}, true, cfgs)) return Fail(step);
    // The source list keeps its 90 rides for the whole run while each load takes another 90, so
    // 180 are out at once and 360 slots leave room to spare.
    if (!SRideStore::InitSlots(4 * kRides)) return Fail(6);

    SRideList list, into;
    list.Init(-1);
    for (u32 i = 0; i < kRides; ++i) {
        // The second argument runs from 1 to 60 and then repeats: ride 59 gets 60, ride 60 gets 1
        // again and ride 89 gets 30.
        SRide* r = list.CreateOnly(1, static_cast<i32>(1 + i % 60));
        if (!r) return Fail(7);
        r->Gen(0);
        const u32 skills[] = {1 + i % 4000, 6, 7};
        r->SetSkills(skills, 3);
        if (!list.Add(r)) return Fail(8);
    }
    std::vector<u8> buf(SRideList::kSaveBuffer), copy(SRideList::kSaveBuffer);
    const u32 n = list.SaveToBuff(buf.data());
    // Pins the size the results are quoted for. A change to the saved format or to the rides above
    // ends the run here, and the new size must then be entered by hand.
    if (n != 16297u) return Fail(9);

    const STimes save = Rounds([&] {
        if (!list.SaveToBuff(buf.data())) std::exit(1);
        // Tells the compiler that the buffer is read here, so it can't drop the writes of a repeat
        // whose result nobody uses.
        asm volatile("" ::"r"(buf.data()) : "memory");
    }, kReps);
    const STimes copied = Rounds([&] {
        std::memcpy(copy.data(), buf.data(), n);
        asm volatile("" ::"r"(copy.data()) : "memory");
    }, kReps * 20);
    const STimes load = Rounds([&] {
        // Init and Unit stand inside the timed part, so the load figure includes emptying the list
        // again, and every repeat starts from a fresh one.
        into.Init(-1);
        // A load that stopped early would look fast, so the ride count is checked on each repeat
        // as well as the return value.
        if (!into.LoadFromBuff(buf.data(), n) || into.GetRideCnt() != static_cast<i32>(kRides)) {
            std::fprintf(stderr, "ride bench: the block did not load\n");
            std::exit(1);
        }
        into.Unit();
    }, kReps);

    // The copy's time is divided by ours, so higher is better: 0.1 means a save that takes ten
    // times as long as the memcpy.
    orvbench::PrintRatio(orvbench::Fmt("Ride block save, %u rides (%u bytes)", kRides, n),
                         orvbench::Fmt("%.2f us (spread %.2f)", save.median / 1e3, save.spread / 1e3),
                         orvbench::Fmt("%.2f us memcpy (spread %.2f)", copied.median / 1e3, copied.spread / 1e3),
                         copied.median / save.median, 0.1);
    orvbench::PrintRatio(orvbench::Fmt("Ride block load, %u rides made and added", kRides),
                         orvbench::Fmt("%.2f us (spread %.2f)", load.median / 1e3, load.spread / 1e3),
                         orvbench::Fmt("%.2f us memcpy (spread %.2f)", copied.median / 1e3, copied.spread / 1e3),
                         copied.median / load.median, 0.1);

    // Only the source list still holds rides, as each load repeat released its own. Lists go
    // before the store their rides came from, and the tables go last.
    list.Unit();
    SRideStore::Unit();
    orvbench::TearDownPetBenchWorld(cfgs);
    return 0;
}
