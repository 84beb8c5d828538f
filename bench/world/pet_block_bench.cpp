// The records of a full "Creature" block, 374 pets (65476 bytes with the header): written from the pets and
// read back into fresh pets (taken from the store and made from their records as the loader does), each beside
// a memcpy of the same bytes. Prints the speed of ours over the memcpy's (median of rounds, with the spread).
// The list's own adding (two client messages per pet to the owner) is not part of it: the block runs here
// without a player, on a world core as at a login.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/create_scaling.h"
#include "bench/support/pet_bench_world.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/world_cfg_list.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/pet/creature.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/creature_transfer.h"
#include "world/pet/pet_cfgs.h"

namespace {

const int kRounds = orvbench::Few(9);
const int kReps = orvbench::Few(10, 2);
constexpr u32 kPets = 374;

int Fail(int step) {
    std::fprintf(stderr, "pet block bench: set-up step %d failed\n", step);
    return 1;
}

}  // namespace

int main() {
    orvtest::TempDir dir;
    std::unique_ptr<SWorldCfgList> cfgs;
    if (const int step = orvbench::SetUpPetBenchWorld(dir, {"creature", "creaturelv", "CreatureCfg"}, false, cfgs)) return Fail(step);
    if (!SCreatureStore::InitSlots(4 * kPets)) return Fail(6);
    orvbench::SBenchWorldCore core(1);  // pets roll on their core's generator
    SCreatureMgr mgr;
    std::vector<SCreature*> pets;
    for (u32 i = 0; i < kPets; ++i) {
        SCreature* p = mgr.CreateCreature(1 + i % 2);
        if (!p) return Fail(7);
        const u32 skills[] = {1 + i % 4000, 6, 7};
        p->SetSkills(skills, 3);
        pets.push_back(p);
    }
    std::vector<u8> buf(SCreatureList::kSaveBuffer), copy(SCreatureList::kSaveBuffer);
    u32 n = 0;
    auto save = [&] {
        SCreatureDBDataHeaderV2 h;
        h.count = static_cast<u16>(kPets);
        n = SCreatureTransHelper::SaveCreatureHeader(h, buf.data(), static_cast<u32>(buf.size()));
        for (SCreature* p : pets) {
            SCreatureTransferDataV1 rec;
            p->GetCreatureTransfersData(rec);
            const u32 k = SCreatureTransHelper::SaveCreatureTransferData(rec, buf.data() + n,
                                                                         static_cast<u32>(buf.size()) - n);
            if (!k) std::exit(Fail(8));
            n += k;
        }
        asm volatile("" ::"r"(buf.data()) : "memory");
    };
    save();
    if (n != 26 + 175 * kPets) return Fail(9);
    std::vector<SCreature*> loaded;
    loaded.reserve(kPets);
    auto load = [&] {
        SCreatureDBDataHeaderV2 h;
        u32 at = SCreatureTransHelper::LoadCreatureHeaderV2(buf.data(), n, h);
        while (at < n) {
            SCreatureTransferDataV1 rec;
            const u32 k = SCreatureTransHelper::LoadCreatureTransferDataV1(buf.data() + at, n - at, rec);
            SCreature* p = k ? mgr.CreateCreatureFromRecord(rec) : nullptr;
            if (!p) std::exit(Fail(10));
            loaded.push_back(p);
            at += k;
        }
        if (loaded.size() != kPets) std::exit(Fail(11));
    };

    const orvbench::STimes saved = orvbench::Rounds(save, kReps, kRounds);
    const orvbench::STimes copied = orvbench::Rounds([&] {
        std::memcpy(copy.data(), buf.data(), n);
        asm volatile("" ::"r"(copy.data()) : "memory");
    }, kReps * 20, kRounds);
    // Each load is followed by destroying what it made, timed apart so the load figure stands without it.
    const orvbench::SUndoneTimes read = orvbench::RoundsWithUndo(
        load,
        [&] {
            for (SCreature* p : loaded) mgr.DestoryCreature(p);
            loaded.clear();
        },
        kReps, kRounds);

    orvbench::PrintRatio(orvbench::Fmt("Creature block save, %u pets (%u bytes)", kPets, n),
                         orvbench::Fmt("%.2f us (spread %.2f)", saved.median / 1e3, saved.spread / 1e3),
                         orvbench::Fmt("%.2f us memcpy (spread %.2f)", copied.median / 1e3, copied.spread / 1e3),
                         copied.median / saved.median, 0.1);
    orvbench::PrintRatio(orvbench::Fmt("Creature block load, %u pets made from their records", kPets),
                         orvbench::Fmt("%.2f us (spread %.2f; destroying them %.2f)", read.work.median / 1e3,
                                       read.work.spread / 1e3, read.undo.median / 1e3),
                         orvbench::Fmt("%.2f us memcpy (spread %.2f)", copied.median / 1e3, copied.spread / 1e3),
                         copied.median / read.work.median, 0.1);

    for (SCreature* p : pets) mgr.DestoryCreature(p);
    SCreatureStore::Unit();
    orvbench::TearDownPetBenchWorld(cfgs);
    return 0;
}
