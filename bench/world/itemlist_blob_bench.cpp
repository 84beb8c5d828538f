// A player's "ItemList" block of 530 items (stacks in the bag and the store, worn items): building it from the
// list and reading it back into a fresh list (items created and placed), each beside a memcpy of the same
// bytes; then the block at the 1 MiB buffer's limit of 2193 entries, written from and read into loose items. Prints the speed of ours over the memcpy's (median of rounds, with the spread).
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

const int kRounds = orvbench::Few(9);
const int kSaveReps = orvbench::Few(50, 2);
const int kLoadReps = orvbench::Few(10, 2);

// The slot number doubles as the owner index: slot 0 holds the list that is saved, slot 1 the list
// that the block is loaded into.
std::unique_ptr<SPlayerItemList> g_Lists[2];

// Stands in for the player lookups that the item code makes through its owner callbacks. An index
// other than 0 or 1 gives a null list, and a config key other than the two box sizes gives -1.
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
    // Fixes the round count so that callers choose just the repetitions within a round.
    return orvbench::Rounds(f, reps, kRounds);
}

// Returns 1 so that main can leave with it directly. The world set-up reports its own step
// numbers; 7, 8 and 9 are main's checks.
int Fail(int step) {
    std::fprintf(stderr, "itemlist bench: set-up step %d failed\n", step);
    return 1;
}

}  // namespace

int main() {
    orvtest::TempDir dir;
    std::unique_ptr<SWorldCfgList> cfgs;
    // Demand peaks at no more than 530 items in each list, 2193 loose ones and 2193 made by a full
    // load: 5446 in all, under 8192.
    constexpr i32 kBlocks = 8192;
    if (const int step = orvbench::SetUpItemBenchWorld(dir, cfgs, kBlocks)) return Fail(step);
    SBindCfgList(cfgs.get());
    SSetItemOwnerOps(Owners());
    for (i32 i = 0; i < 2; ++i) {
        g_Lists[i] = std::make_unique<SPlayerItemList>();
        // The index given to Init must equal the slot, because the itemList callback finds a list
        // by that number.
        g_Lists[i]->Init(i);
    }
    SPlayerItemList& list = *g_Lists[0];
    const SItemTemplateId potion{1, 1, 0, 0}, ore{2, 1, 8, 0}, sword{0, 16, 1, 0}, coat{0, 18, 1, 0};
    // Stops the program on the first item that cannot be made or placed, since a shorter list
    // would change the size of the block being measured. The index is tested first, so a failed
    // create never reaches the list.
    auto add = [&](const SItemTemplateId& t, i32 count, i32 room) {
        const i32 idx = SItemMgr::CreateItem(t, count, 0);
        if (idx < 0 || !list.AddToRoom(idx, 0, room, nullptr)) {
            std::fprintf(stderr, "itemlist bench: an item of %d,%d did not go into room %d\n", t.genre, t.detailType, room);
            std::exit(1);
        }
    };
    // The results of these two placements are not looked at here; the total count check below
    // catches a miss.
    list.DoAdd(SItemMgr::CreateItem(sword, 1, 0), pos_equip, 17, 0, 0, nullptr);
    list.DoAdd(SItemMgr::CreateItem(coat, 1, 0), pos_equip, 19, 0, 0, nullptr);
    // Even steps add a single sword and odd ones a stack of 20 potions, 59 of each, which fits the
    // bag of 120.
    for (i32 i = 0; i < 118; ++i) add(i % 2 ? potion : sword, i % 2 ? 20 : 1, SIR_ITEMBOX);
    // 80 single coats and 160 stacks of 50 ore take exactly the store's 240 places.
    for (i32 i = 0; i < 240; ++i) add(i % 3 ? ore : coat, i % 3 ? 50 : 1, SIR_STORE);
    for (i32 i = 0; i < 170; ++i) add(sword, 1, SIR_TREASURE_BAG);
    // 2 worn + 118 + 240 + 170 = 530, the most one list may hold.
    if (list.GetTotalCount() != kItemListMaxItems) {
        std::fprintf(stderr, "itemlist bench: %d items held\n", list.GetTotalCount());
        return Fail(7);
    }

    std::vector<u8> buf(SItemMgr::kItemDataSize), copy(SItemMgr::kItemDataSize);
    const u32 n = SItemTransHelper::SaveAllItemData(list, buf.data(), static_cast<u32>(buf.size()));
    // A 22-byte header and 478 bytes an item: 22 + 478 * 530 = 253,362 bytes.
    if (n != 22u + 478u * kItemListMaxItems) return Fail(8);

    // Every repetition rewrites the block from the start of buf, so the memcpy and the load below
    // find it there.
    const STimes save = Rounds([&] {
        if (!SItemTransHelper::SaveAllItemData(list, buf.data(), static_cast<u32>(buf.size()))) std::exit(1);
    }, kSaveReps);
    const STimes saveCopy = Rounds([&] {
        std::memcpy(copy.data(), buf.data(), n);
        // The empty asm makes the compiler assume the copied bytes are read, so it cannot drop the
        // memcpy.
        asm volatile("" ::"r"(copy.data()) : "memory");
    }, kSaveReps * 20);
    SPlayerItemList& into = *g_Lists[1];
    into.Init(1);
    const orvbench::SUndoneTimes load = orvbench::RoundsWithUndo(
        [&] {
            // A load counts only if it consumes exactly the n bytes saved.
            if (SItemTransHelper::LoadAllItemData(into, buf.data(), n) != n) {
                std::fprintf(stderr, "itemlist bench: the block did not load\n");
                std::exit(1);
            }
        },
        [&] {
            // The list must be emptied before the next load, as it already holds its limit of 530
            // items.
            into.Clear();
            into.Init(1);
        },
        kLoadReps, kRounds);

    const double mb = n / 1e6;
    // The ratio is memcpy time over our time, so 0.1 allows a save ten times as long as the copy.
    orvbench::PrintRatio(orvbench::Fmt("ItemList save, %d items (%.2f MB)", kItemListMaxItems, mb),
                         orvbench::Fmt("%.1f us (spread %.1f)", save.median / 1e3, save.spread / 1e3),
                         orvbench::Fmt("%.1f us memcpy (spread %.1f)", saveCopy.median / 1e3, saveCopy.spread / 1e3),
                         saveCopy.median / save.median, 0.1);
    // The save's memcpy time serves here too, since the load reads the same n bytes.
    orvbench::PrintRatio(orvbench::Fmt("ItemList load, %d items created and placed", kItemListMaxItems),
                         orvbench::Fmt("%.1f us (spread %.1f; clearing the list %.1f)", load.work.median / 1e3,
                                       load.work.spread / 1e3, load.undo.median / 1e3),
                         orvbench::Fmt("%.1f us memcpy (spread %.1f)", saveCopy.median / 1e3, saveCopy.spread / 1e3),
                         saveCopy.median / load.work.median, 0.1);

    // The block at the buffer's limit: 2193 entries, more than one list may hold (530), so the entries are
    // made from and read into loose pooled items; the load creates each item from its record.
    constexpr u32 kMaxEntries = (SItemMgr::kItemDataSize - SITEM_DB_HEADER_SIZE) / SITEM_DB_ENTRY_SIZE;
    // The entry count is rounded down: (1,048,576 - 22) / 478 gives 2193, with 300 bytes left
    // over.
    std::vector<i32> loose;
    for (u32 i = 0; i < kMaxEntries; ++i) {
        const i32 idx = SItemMgr::CreateItem(i % 2 ? potion : sword, i % 2 ? 20 : 1, 0);
        if (idx < 0) return Fail(9);
        loose.push_back(idx);
    }
    const u32 full = SITEM_DB_HEADER_SIZE + SITEM_DB_ENTRY_SIZE * kMaxEntries;
    auto saveFull = [&] {
        SItemDBDataHeaderV0 head;
        head.count = static_cast<u16>(kMaxEntries);
        u32 at = SItemTransHelper::SaveItemHeader(&head, buf.data(), full);
        // The cursor moves by what each call reports and the room left shrinks with it. Positions
        // run 12 to a row: entry 25 gets 1 and 2.
        for (u32 i = 0; i < kMaxEntries; ++i)
            at += SItemTransHelper::SaveItemEntry(*SGetItemByIndex(loose[i]), SIR_ITEMBOX + 1, static_cast<i32>(i % 12),
                                                  static_cast<i32>(i / 12), buf.data() + at, full - at);
        // Any entry written short or refused leaves the cursor off the expected end.
        if (at != full) std::exit(1);
    };
    saveFull();
    // Holds the indexes of the latest load alone, so those items must be freed before another load
    // overwrites them.
    std::vector<i32> made(kMaxEntries);
    auto loadFull = [&] {
        SItemDBDataHeaderV0 head;
        u32 at = SItemTransHelper::LoadItemHearderV0(buf.data(), full, &head);
        SItemTransferDataV2 rec;
        for (u32 i = 0; i < head.count; ++i) {
            // The record is reused, so it is cleared to keep one entry's fields out of the next.
            rec.Clear();
            // The loader's count leaves out 5 bytes of each entry; adding them moves the cursor
            // the full 478 to the next one.
            at += SItemTransHelper::LoadItemTransferDataV2(buf.data() + at, full - at, rec) + 5;
            made[i] = SItemMgr::CreateItem(rec);
            SItem* it = SGetItemByIndex(made[i]);
            if (!it) std::exit(1);
        }
    };
    const STimes saveMax = Rounds(saveFull, kSaveReps);
    const STimes copyMax = Rounds([&] {
        std::memcpy(copy.data(), buf.data(), full);
        asm volatile("" ::"r"(copy.data()) : "memory");
    }, kSaveReps * 20);
    // Each load is followed by freeing what it made, timed apart.
    const orvbench::SUndoneTimes loadMax = orvbench::RoundsWithUndo(
        loadFull, [&] { for (i32 idx : made) SItemMgr::DestoryItem(idx); }, 1, kRounds);
    orvbench::PrintRatio(orvbench::Fmt("ItemList block save, %u entries (%.2f MB, the buffer's limit)", kMaxEntries,
                                       full / 1e6),
                         orvbench::Fmt("%.1f us (spread %.1f)", saveMax.median / 1e3, saveMax.spread / 1e3),
                         orvbench::Fmt("%.1f us memcpy (spread %.1f)", copyMax.median / 1e3, copyMax.spread / 1e3),
                         copyMax.median / saveMax.median, 0.2);
    orvbench::PrintRatio(orvbench::Fmt("ItemList block load, %u entries, items created from their records",
                                       kMaxEntries),
                         orvbench::Fmt("%.1f us (spread %.1f; freeing %.1f)", loadMax.work.median / 1e3,
                                       loadMax.work.spread / 1e3, loadMax.undo.median / 1e3),
                         orvbench::Fmt("%.1f us memcpy (spread %.1f)", copyMax.median / 1e3, copyMax.spread / 1e3),
                         copyMax.median / loadMax.work.median, 1.0 / 30);
    // No list owns these items, so they are freed by hand while the pool still exists.
    for (i32 idx : loose) SItemMgr::DestoryItem(idx);

    // The lists are globals and would otherwise be destroyed after main, when the item world is
    // already gone.
    for (auto& l : g_Lists) l.reset();
    orvbench::TearDownItemBenchWorld(cfgs);
    return 0;
}
