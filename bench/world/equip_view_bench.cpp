// The equipment view 's' of a player wearing an item in each of its 31 parts, every section asked for: the
// message built from the list and the avatar beside a memcpy of the same bytes. Prints the speed of ours over
// the memcpy's (median of rounds, with the spread).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/item_bench_world.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"

namespace {

const int kRounds = orvbench::Few(9);
const int kReps = orvbench::Few(200, 2);
constexpr u32 kViewMax = 10781;

std::unique_ptr<SPlayerItemList> g_List;
std::unique_ptr<SNpc> g_Avatar;

SItemOwnerOps Owners() {
    SItemOwnerOps ops;
    ops.itemList = [](i32 p) -> SPlayerItemList* { return p == 0 ? g_List.get() : nullptr; };
    ops.name = [](i32) { return "Bench"; };
    ops.avatar = [](i32 p) -> SNpc* { return p == 0 ? g_Avatar.get() : nullptr; };
    ops.playerId = [](i32) { return 7u; };
    ops.viewCard = [](i32, u8* card) { std::memcpy(card, "Bench", 5); };
    return ops;
}

using orvbench::STimes;

// Rounds of this program's length.
template <class F>
STimes Rounds(F&& f, int reps) {
    return orvbench::Rounds(f, reps, kRounds);
}

int Fail(int step) {
    std::fprintf(stderr, "equip view bench: set-up step %d failed\n", step);
    return 1;
}

}  // namespace

int main() {
    orvtest::TempDir dir;
    std::unique_ptr<SWorldCfgList> cfgs;
    constexpr i32 kBlocks = 256;
    if (const int step = orvbench::SetUpItemBenchWorld(dir, cfgs, kBlocks)) return Fail(step);
    SBindCfgList(cfgs.get());
    g_Avatar = std::make_unique<SNpc>();
    g_List = std::make_unique<SPlayerItemList>();
    SSetItemOwnerOps(Owners());
    g_List->Init(0);
    // The loader's add puts any equipment into any part: one sword (with its inlay slots) in each.
    const SItemTemplateId sword{0, 16, 1, 0};
    for (i32 part = 0; part < itempart_num; ++part) {
        const i32 idx = SItemMgr::CreateItem(sword, 1, 0);
        if (SItem* it = SGetItemByIndex(idx)) it->RandomSlot(nullptr);
        if (!g_List->DoAdd(idx, pos_equip, part, 0, 0, nullptr)) return Fail(7);
    }

    std::vector<u8> buf(kViewMax), copy(kViewMax);
    const u32 n = g_List->BuildEquipView(buf.data(), kViewMax, 63, 1, 2);
    u32 mask = 0;
    std::memcpy(&mask, buf.data() + 12, 4);
    if (n <= 16 + 59 + 28 + 44 + 148 + 8 + 31 * 4 || mask != 63) return Fail(8);

    const STimes ours = Rounds([&] {
        if (!g_List->BuildEquipView(buf.data(), kViewMax, 63, 1, 2)) std::exit(1);
        asm volatile("" ::"r"(buf.data()) : "memory");
    }, kReps);
    const STimes ceiling = Rounds([&] {
        std::memcpy(copy.data(), buf.data(), n);
        asm volatile("" ::"r"(copy.data()) : "memory");
    }, kReps * 20);
    // Speed form of "8 times memcpy's time or less".
    orvbench::PrintRatio(orvbench::Fmt("Equipment view 's', 31 worn items, every section (%u bytes)", n),
                         orvbench::Fmt("%.0f ns (spread %.0f)", ours.median, ours.spread),
                         orvbench::Fmt("%.0f ns memcpy (spread %.0f)", ceiling.median, ceiling.spread),
                         ceiling.median / ours.median, 0.125);

    g_List.reset();
    g_Avatar.reset();
    orvbench::TearDownItemBenchWorld(cfgs);
    return 0;
}
