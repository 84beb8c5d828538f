// A player's "ItemList" block of 530 items (stacks in the bag and the store, worn items): building it from the
// list and reading it back into a fresh list (items created and placed), each beside a memcpy of the same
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
#include "world/item/itemtransfer.h"

namespace {

constexpr int kRounds = 9;
constexpr int kSaveReps = 50;
constexpr int kLoadReps = 10;

std::unique_ptr<SPlayerItemList> g_Lists[2];

SItemOwnerOps Owners() {
    SItemOwnerOps ops;
    ops.itemList = [](i32 p) -> SPlayerItemList* { return p >= 0 && p < 2 ? g_Lists[p].get() : nullptr; };
    ops.name = [](i32) { return "Bench"; };
    // Both lists start with their bag and store at full size.
    ops.cfg = [](i32 key) { return key == SILC_BOX_INITSIZE ? 120 : key == SILC_STORE_INITSIZE ? 240 : -1; };
    return ops;
}

using orvbench::STimes;

// Rounds of this program's length.
template <class F>
STimes Rounds(F&& f, int reps) {
    return orvbench::Rounds(f, reps, kRounds);
}

int Fail(int step) {
    std::fprintf(stderr, "itemlist bench: set-up step %d failed\n", step);
    return 1;
}

}  // namespace

int main() {
    orvtest::TempDir dir;
    std::unique_ptr<SWorldCfgList> cfgs;
    constexpr i32 kBlocks = 4096;
    if (const int step = orvbench::SetUpItemBenchWorld(dir, cfgs, kBlocks)) return Fail(step);
    SBindCfgList(cfgs.get());
    SSetItemOwnerOps(Owners());
    for (i32 i = 0; i < 2; ++i) {
        g_Lists[i] = std::make_unique<SPlayerItemList>();
        g_Lists[i]->Init(i);
    }
    SPlayerItemList& list = *g_Lists[0];
    const SItemTemplateId potion{1, 1, 0, 0}, ore{2, 1, 8, 0}, sword{0, 16, 1, 0}, coat{0, 18, 1, 0};
    auto add = [&](const SItemTemplateId& t, i32 count, i32 room) {
        const i32 idx = SItemMgr::CreateItem(t, count, 0);
        if (idx < 0 || !list.AddToRoom(idx, 0, room, nullptr)) {
            std::fprintf(stderr, "itemlist bench: an item of %d,%d did not go into room %d\n", t.genre, t.detailType, room);
            std::exit(1);
        }
    };
    list.DoAdd(SItemMgr::CreateItem(sword, 1, 0), pos_equip, 17, 0, 0, nullptr);
    list.DoAdd(SItemMgr::CreateItem(coat, 1, 0), pos_equip, 19, 0, 0, nullptr);
    for (i32 i = 0; i < 118; ++i) add(i % 2 ? potion : sword, i % 2 ? 20 : 1, SIR_ITEMBOX);
    for (i32 i = 0; i < 240; ++i) add(i % 3 ? ore : coat, i % 3 ? 50 : 1, SIR_STORE);
    for (i32 i = 0; i < 170; ++i) add(sword, 1, SIR_TREASURE_BAG);
    if (list.GetTotalCount() != kItemListMaxItems) {
        std::fprintf(stderr, "itemlist bench: %d items held\n", list.GetTotalCount());
        return Fail(7);
    }

    std::vector<u8> buf(SItemMgr::kItemDataSize), copy(SItemMgr::kItemDataSize);
    const u32 n = SItemTransHelper::SaveAllItemData(list, buf.data(), static_cast<u32>(buf.size()));
    if (n != 22u + 478u * kItemListMaxItems) return Fail(8);

    const STimes save = Rounds([&] {
        if (!SItemTransHelper::SaveAllItemData(list, buf.data(), static_cast<u32>(buf.size()))) std::exit(1);
    }, kSaveReps);
    const STimes saveCopy = Rounds([&] {
        std::memcpy(copy.data(), buf.data(), n);
        asm volatile("" ::"r"(copy.data()) : "memory");
    }, kSaveReps * 20);
    SPlayerItemList& into = *g_Lists[1];
    const STimes load = Rounds([&] {
        into.Init(1);
        if (SItemTransHelper::LoadAllItemData(into, buf.data(), n) != n) {
            std::fprintf(stderr, "itemlist bench: the block did not load\n");
            std::exit(1);
        }
        into.Clear();
    }, kLoadReps);
    // The fresh list's set-up and clean-up alone, so the load figure can be read without them.
    const STimes bare = Rounds([&] {
        into.Init(1);
        into.Clear();
    }, kLoadReps);

    const double mb = n / 1e6;
    orvbench::PrintRatio(orvbench::Fmt("ItemList save, %d items (%.2f MB)", kItemListMaxItems, mb),
                         orvbench::Fmt("%.1f us (spread %.1f)", save.median / 1e3, save.spread / 1e3),
                         orvbench::Fmt("%.1f us memcpy (spread %.1f)", saveCopy.median / 1e3, saveCopy.spread / 1e3),
                         saveCopy.median / save.median, 0.1);
    orvbench::PrintRatio(orvbench::Fmt("ItemList load, %d items created and placed", kItemListMaxItems),
                         orvbench::Fmt("%.1f us (spread %.1f; list set-up %.1f)", load.median / 1e3,
                                       load.spread / 1e3, bare.median / 1e3),
                         orvbench::Fmt("%.1f us memcpy (spread %.1f)", saveCopy.median / 1e3, saveCopy.spread / 1e3),
                         saveCopy.median / load.median, 0.1);

    for (auto& l : g_Lists) l.reset();
    orvbench::TearDownItemBenchWorld(cfgs);
    return 0;
}
