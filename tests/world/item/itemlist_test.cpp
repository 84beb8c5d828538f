// Inventory rooms and a player's item list over the sample item tables: sizes, money, stacking, room finding,
// searches, the add and remove cores, equipment parts, the sell box and the "ItemList" / "EquipSuit" blobs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "tests/world/item/sample_settings_run.h"
#include "world/item/inventory.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"

namespace {

const SItemTemplateId kSword{0, 16, 1, 0};
const SItemTemplateId kCoat{0, 18, 1, 0};
const SItemTemplateId kPotion{1, 1, 0, 0};   // stacks 20
const SItemTemplateId kLetter{3, 1, 0, 0};   // a task item
const SItemTemplateId kPouch{3, 2, 0, 1};    // a six-cell bag
const SItemTemplateId kOre{2, 1, 8, 0};      // stacks 50

// The owner of the lists: pool indexes 0 and 1 name them; dirty blocks and log rows are recorded.
std::unique_ptr<SPlayerItemList> g_List[2];
std::vector<u32> g_Dirty;
std::vector<i32> g_RmvLogs;
// The profession and main talent the owners' ops report.
i32 g_Prof = 0;
i32 g_Talent = 0;

SItemOwnerOps Owners() {
    SItemOwnerOps ops;
    ops.itemList = [](i32 p) -> SPlayerItemList* { return p >= 0 && p < 2 ? g_List[p].get() : nullptr; };
    ops.name = [](i32) { return "Tester"; };
    ops.account = [](i32) { return "acc1"; };
    ops.setDirty = [](i32, u32 block) { g_Dirty.push_back(block); };
    ops.logRmvItem = [](i32, i32, i32 code, i32) { g_RmvLogs.push_back(code); };
    ops.cfg = [](i32 key) { return key == SILC_BOX_INITSIZE ? 48 : key == SILC_STORE_INITSIZE ? 36 : -1; };
    ops.prof = [](i32) { return g_Prof; };
    ops.mainTalent = [](i32) { return g_Talent; };
    ops.level = [](i32) { return 1; };
    ops.figure = [](i32, u8* parts, u32* hair) {
        for (u32 i = 0; i < 24; ++i) parts[i] = static_cast<u8>(i + 1);
        *hair = 0x01020304;
        return 1u;
    };
    return ops;
}

class ItemList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_run.Enter());
        BeforeLoad();
        ASSERT_NO_FATAL_FAILURE(m_run.OpenCfg());
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
        ASSERT_EQ(SGlobalReqItemTemplates(g_CfgMgr), 1);
        ASSERT_NO_FATAL_FAILURE(m_run.Load());
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 700));
        g_Items.blocks = 700;
        SSetItemOwnerOps(Owners());
        for (i32 i = 0; i < 2; ++i) {
            g_List[i] = std::make_unique<SPlayerItemList>();
            g_List[i]->Init(i);
        }
        g_Dirty.clear();
        g_RmvLogs.clear();
    }
    void TearDown() override {
        for (auto& l : g_List) l.reset();
        for (i32 i : m_made) SItemMgr::DestoryItem(i);
        SSetItemOwnerOps(SItemOwnerOps());
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        m_run.Close();
    }
    // Runs in the run folder before the tables load.
    virtual void BeforeLoad() {}
    // A free item (the test destroys it unless a list takes it: call Taken).
    i32 Make(const SItemTemplateId& id, i32 count = 1) {
        const i32 idx = SItemMgr::CreateItem(id, count, 0);
        if (idx >= 0) m_made.push_back(idx);
        return idx;
    }
    void Taken(i32 idx) { m_made.erase(std::remove(m_made.begin(), m_made.end(), idx), m_made.end()); }
    SPlayerItemList& L() { return *g_List[0]; }
    // Adds a new item at an exact place with the loader's reason; its pool index or -1.
    i32 Put(const SItemTemplateId& id, i32 count, i32 type, i32 x, i32 reason = 0) {
        const i32 idx = Make(id, count);
        if (idx < 0 || !L().DoAdd(idx, type, x, 0, reason, nullptr)) return -1;
        Taken(idx);
        return idx;
    }

    itemtest::SampleSettingsRun m_run;
    std::vector<i32> m_made;
};

TEST(Inventory, SizesAndMoneyKeepTheirBounds) {
    SInventory r;
    ASSERT_EQ(r.Create(5, 2), 1u);
    r.Init(-1);
    EXPECT_EQ(r.GetValidSize(), 10);
    EXPECT_EQ(r.AddSize(-1), 0u);  // below the base size
    EXPECT_EQ(r.AddSize(1), 0u);   // beyond the capacity
    EXPECT_EQ(r.SetMoney(2100000000), 1u);
    EXPECT_EQ(r.GetMoney(), 2000000000);
    EXPECT_EQ(r.AddMoney(1), 0u);
    EXPECT_EQ(r.SetMoney(-1), 0u);
    EXPECT_EQ(r.AddMoney(-2000000000), 1u);
    EXPECT_EQ(r.AddMoney(-1), 0u);
    EXPECT_EQ(r.SetBindMoney(2000000001), 1u);
    EXPECT_EQ(r.GetBindMoney(), 2000000000);
    // Positions: x within the width and the cell within the valid size.
    EXPECT_EQ(r.CheckPosValid(4, 1), 1u);
    EXPECT_EQ(r.CheckPosValid(5, 0), 0u);
    EXPECT_EQ(r.CheckPosValid(0, 2), 0u);
    SInventory none;
    EXPECT_EQ(none.GetFreeSpaceCount(), 0);
    EXPECT_EQ(none.FindItem(0, 0), -1);
    EXPECT_EQ(none.IsPosEmpty(0, 0), 0u);
}

TEST_F(ItemList, PlacingStacksOnlyWhatFitsAndFindsRoomForMany) {
    SInventory* box = L().GetRoom(SIR_ITEMBOX);
    ASSERT_NE(box, nullptr);
    const i32 a = Put(kPotion, 18, pos_room_itembox, 0);
    ASSERT_GE(a, 0);
    const i32 three = Make(kPotion, 3);
    EXPECT_EQ(box->PlaceItem(0, 0, three, 0), 0u);  // 21 > 20
    EXPECT_EQ(SGetItemByIndex(a)->GetItemCount(), 18);
    SGetItemByIndex(a)->SetAttr(SISA_COUNT, 17);
    EXPECT_EQ(box->PlaceItem(0, 0, three, 0), 1u);
    Taken(three);
    EXPECT_EQ(SGetItemByIndex(a)->GetItemCount(), 20);
    EXPECT_EQ(SGetItemByIndex(three), nullptr);  // merged and destroyed
    EXPECT_EQ(box->GetUsedSpaceCount(), 1);
    // 45 units of a 20-stack without an open stack need three cells: the third empty one in order.
    SItemExtraInfo ex;
    ex.id = kPotion, ex.maxStack = 20, ex.count = 45;
    SInventoryPos pos;
    ASSERT_EQ(box->FindRoom(&pos, &ex), 1u);
    EXPECT_EQ(pos.x, 3);
    // The next placement: the first open stack before the first empty cell, else a whole stack.
    ASSERT_GE(Put(kOre, 43, pos_room_itembox, 1), 0);
    EXPECT_EQ(box->GetNextFreeCnt(kOre), 7);
    EXPECT_EQ(box->GetNextFreeCnt(kPotion), 20);  // cell 0 is full, cell 1 ore, cell 2 empty
    SGetItemByIndex(a)->SetAttr(SISA_COUNT, 13);
    EXPECT_EQ(box->GetNextFreeCnt(kPotion), 7);
    EXPECT_EQ(box->ChkEnoughFreeCnt(kPotion, 7 + 20 * 46), 1u);
    EXPECT_EQ(box->ChkEnoughFreeCnt(kPotion, 7 + 20 * 46 + 1), 0u);
}

TEST_F(ItemList, SearchesOverAllCellsSeeItemsBeyondTheValidSize) {
    ASSERT_GE(Put(kPotion, 4, pos_room_itembox, 40), 0);
    ASSERT_GE(Put(kPotion, 5, pos_room_itembox, 2), 0);
    SInventory* box = L().GetRoom(SIR_ITEMBOX);
    ASSERT_EQ(L().SetRoomSize(SIR_ITEMBOX, 10), 1u);
    EXPECT_EQ(box->HaveNormalItem(1, 1, 0, 7), 9);  // the level is not compared
    SInventoryPos pos;
    EXPECT_GE(box->FindNormalItem(1, 1, 0, -1, &pos), 0);
    EXPECT_EQ(pos.x, 2);
    EXPECT_EQ(box->CalcSameParticularType(1, 1, 0), 5);  // valid cells only
    EXPECT_EQ(L().CountItemInBox(1, 1, 0, 0), 9);
}

TEST_F(ItemList, TheOtherSearchesFilterLocksDurabilityStackRoomAndUsableCells) {
    const i32 far = Put(kPotion, 4, pos_room_itembox, 40);
    const i32 locked = Put(kPotion, 5, pos_room_itembox, 2);
    const i32 ore = Put(kOre, 43, pos_room_itembox, 1);
    const i32 worn = Put(kSword, 1, pos_room_itembox, 3), fresh = Put(kSword, 1, pos_room_itembox, 5);
    for (i32 idx : {far, locked, ore, worn, fresh}) ASSERT_GE(idx, 0);
    SGetItemByIndex(locked)->SetAttr(SISA_LOCK, 1);
    SGetItemByIndex(worn)->SetAttr(SISA_DURABILITY, 30);
    SGetItemByIndex(fresh)->SetAttr(SISA_DURABILITY, 50);
    SInventory* box = L().GetRoom(SIR_ITEMBOX);
    ASSERT_EQ(L().SetRoomSize(SIR_ITEMBOX, 10), 1u);
    SInventoryPos pos;
    // Sums over every cell: unlocked pieces, durabilities, the room left in open stacks.
    EXPECT_EQ(box->HaveNormalUnlockedItem(1, 1, -1, -1, -1), 4);
    EXPECT_EQ(box->CalcTotalNoOverdateDurability(0, 16, -1, -1), 80);
    EXPECT_EQ(box->HaveNormalFreeItem(2, 1, 8, 0), 7);
    EXPECT_EQ(box->HaveNormalFreeItem(9, 9, 9, 9), 0);
    // First matches: locks keep items out, the least durable sword wins until it is locked.
    EXPECT_EQ(box->FindNoIBNormalItem(1, 1, -1, -1, &pos), far);
    EXPECT_EQ(box->FindNormalUnlockedItem(-1, -1, -1, -1, -1, &pos), ore);
    EXPECT_EQ(box->FindLeastDurabilityItem(0, 16, 1, 0, &pos), worn);
    EXPECT_EQ(pos.x, 3);
    SGetItemByIndex(worn)->SetAttr(SISA_LOCK, 1);
    EXPECT_EQ(box->FindLeastDurabilityItem(0, 16, 1, 0, &pos), fresh);
    // The usable cells only: the far potion is not seen.
    EXPECT_EQ(box->FindLockedParticularItem(1, 1, 0, &pos), locked);
    EXPECT_EQ(pos.x, 2);
    SGetItemByIndex(locked)->SetAttr(SISA_LOCK, 0);
    EXPECT_EQ(box->FindLockedParticularItem(1, 1, 0, &pos), -1);
    EXPECT_EQ(pos.x, -1);
    EXPECT_EQ(pos.y, -1);
    EXPECT_EQ(box->FindSameParticularType(1, 1, 0, &pos), locked);
    ASSERT_EQ(L().Remove(SGetItemByIndex(locked)->GetID(), 0), 1u);
    m_made.push_back(locked);  // the test owns it again
    EXPECT_EQ(box->FindSameParticularType(1, 1, 0, &pos), -1);
    EXPECT_EQ(box->FindNoIBNormalItem(1, 1, -1, -1, nullptr), -1);
}

TEST_F(ItemList, TakingAnOfferedItemAwayCancelsTheOpenTrade) {
    static i32 s_state, s_cancels;
    SItemOwnerOps ops = Owners();
    ops.tradeState = [](i32) { return s_state; };
    ops.cancelTrade = [](i32) { ++s_cancels; };
    SSetItemOwnerOps(ops);
    s_cancels = 0;
    struct Case {
        i32 type, state, count;
        i32 cancels;
    };
    // Only a whole item leaving the trade room of an open trade cancels it.
    const Case cases[] = {{pos_room_trade, 1, 5, 1}, {pos_room_trade, 1, 2, 0}, {pos_room_trade, 0, 5, 0},
                          {pos_room_itembox, 1, 5, 0}};
    for (const Case& c : cases) {
        const i32 idx = Put(kPotion, 5, c.type, 0);
        ASSERT_GE(idx, 0) << c.type;
        const u32 id = SGetItemByIndex(idx)->GetID();
        s_state = c.state;
        const i32 before = s_cancels;
        EXPECT_EQ(L().RemoveCount(id, c.count), 1u);
        EXPECT_EQ(s_cancels - before, c.cancels) << c.type << " " << c.state << " " << c.count;
        if (SGetItemByIndex(idx)) {
            EXPECT_EQ(L().RemoveCount(id, 3), 1u);
        }
    }
    // Taking it out whole (the caller keeps it) cancels as well.
    const i32 idx = Put(kPotion, 5, pos_room_trade, 0);
    ASSERT_GE(idx, 0);
    s_state = 1;
    const i32 before = s_cancels;
    ASSERT_EQ(L().Remove(SGetItemByIndex(idx)->GetID(), 0), 1u);
    m_made.push_back(idx);
    EXPECT_EQ(s_cancels - before, 1);
    SSetItemOwnerOps(Owners());
}

TEST_F(ItemList, AThrowTakesFromTheBagsOrTheOpenStoreAndIsRecorded) {
    static u32 s_open;
    static std::vector<std::string> s_spy;
    SItemOwnerOps ops = Owners();
    ops.storeOpen = [](i32) { return s_open; };
    ops.spyItem = [](i32, i32 kind, i32 str, const char* name) {
        s_spy.push_back(std::to_string(kind) + " " + std::to_string(str) + " " + name);
    };
    SSetItemOwnerOps(ops);
    s_spy.clear();
    const SItem* potion = SGetItemByIndex(Put(kPotion, 5, pos_room_itembox, 0));
    const SItem* ore = SGetItemByIndex(Put(kOre, 30, pos_room_store, 0));
    const u32 bag = potion->GetID(), stored = ore->GetID();
    const std::vector<std::string> spied = {std::string("7 13 ") + ore->GetName(),
                                            std::string("7 13 ") + potion->GetName()};
    const u32 sold = SGetItemByIndex(Put(kSword, 1, pos_room_sellbox, 0))->GetID();
    s_open = 0;
    EXPECT_EQ(L().Throw(stored), 0u);  // the store window is closed
    EXPECT_EQ(L().Throw(sold), 0u);
    EXPECT_EQ(L().Throw(12345), 0u);
    s_open = 1;
    EXPECT_EQ(L().Throw(stored), 1u);
    EXPECT_EQ(L().Throw(bag), 1u);
    EXPECT_EQ(L().SearchID(stored), nullptr);
    EXPECT_EQ(L().SearchID(bag), nullptr);
    EXPECT_NE(L().SearchID(sold), nullptr);
    EXPECT_EQ(s_spy, spied);
    SSetItemOwnerOps(Owners());
}

TEST_F(ItemList, RoomsPartsAndPlacesMapAsTheTablesSay) {
    EXPECT_EQ(L().GetRoomSize(SIR_RIDE_BAG, 1), 0);
    EXPECT_EQ(L().GetRoomSize(SIR_TRADE_OPSITE, 0), 0);
    EXPECT_EQ(L().GetRoomSize(SIR_ITEMBOX, 0), 120);
    EXPECT_EQ(L().GetRoomSize(SIR_ITEMBOX, 1), 48);
    EXPECT_EQ(L().GetRoomSize(SIR_STORE, 1), 36);
    EXPECT_EQ(L().GetRoomSize(SIR_TREASURE_BAG, 3), 280);
    EXPECT_EQ(L().GetRoomSize(13, 0), 0);
    EXPECT_EQ(SPlayerItemList::CorePos2coreRoom(0), 13);
    EXPECT_EQ(SPlayerItemList::CoreRoom2corePos(0), 1);
    EXPECT_EQ(SPlayerItemList::CoreRoom2corePos(12), 13);
    EXPECT_EQ(SPlayerItemList::DetailToEquipPart(6), 7);
    EXPECT_EQ(SPlayerItemList::DetailToEquipPart(19), 20);
    EXPECT_EQ(SPlayerItemList::DetailToEquipPart(23), 24);
    EXPECT_EQ(SPlayerItemList::DetailToEquipPart(26), 29);
    EXPECT_EQ(SPlayerItemList::DetailToEquipPart(27), -1);
    const i32 sword = Make(kSword);
    for (i32 part = -1; part <= 31; ++part)
        EXPECT_EQ(SPlayerItemList::EquipPosCheck(SGetItemByIndex(sword), part), part == 17 ? 1u : 0u) << part;
    EXPECT_EQ(SPlayerItemList::EquipPosCheck(SGetItemByIndex(Make(kPotion)), 0), 0u);
    // A worn item and a room item are found at their places (not at pool slot 0).
    ASSERT_EQ(L().DoAdd(sword, pos_equip, 17, 0, 0, nullptr), 1u);
    Taken(sword);
    const i32 coat = Put(kCoat, 1, pos_room_store, 5);
    ASSERT_GE(coat, 0);
    SItemPos at;
    at.type = pos_equip, at.x = 17, at.y = 0;
    EXPECT_EQ(L().GetItemFromPlace(at), SGetItemByIndex(sword));
    at.x = 18;
    EXPECT_EQ(L().GetItemFromPlace(at), nullptr);
    at.type = pos_room_store, at.x = 5;
    EXPECT_EQ(L().GetItemFromPlace(at), SGetItemByIndex(coat));
    at.type = pos_room_trade_opsite, at.x = 0;
    EXPECT_EQ(L().GetItemFromPlace(at), nullptr);
    EXPECT_EQ(L().GetCurActiveStone(), SGetItemByIndex(sword));
    // Iteration by mask: 4 the item box, 6 worn and item box.
    ASSERT_GE(Put(kPotion, 2, pos_room_itembox, 0), 0);
    auto walk = [&](i32 mask) {
        i32 n = 0;
        L().BeginIter();
        while (L().NextIter(mask)) ++n;
        return n;
    };
    EXPECT_EQ(walk(4), 1);
    EXPECT_EQ(walk(6), 2);
    EXPECT_EQ(walk(-1), 3);
}

TEST_F(ItemList, MoneyMovesOnlyBetweenBoxAndStore) {
    L().SetMoney(100, 0, 0);
    EXPECT_EQ(L().ExchangeMoney(0, 2, 10), 0u);
    EXPECT_EQ(L().ExchangeMoney(0, 0, 10), 0u);
    EXPECT_EQ(L().ExchangeMoney(0, 1, 101), 0u);
    EXPECT_EQ(L().StoreMoney(1, 0), 0u);
    EXPECT_EQ(L().StoreMoney(1, 40), 1u);
    EXPECT_EQ(L().GetMoney(0), 60u);
    EXPECT_EQ(L().GetMoney(1), 40u);
    EXPECT_EQ(L().StoreMoney(0, 41), 0u);
    EXPECT_EQ(L().Pay(-1), 0u);
    EXPECT_EQ(L().Pay(61), 0u);
    EXPECT_EQ(L().Pay(60), 1u);
    EXPECT_EQ(L().BindEarn(2000000000), 1u);
    EXPECT_EQ(L().BindEarn(1), 0u);
    L().SetBindMoney(2100000000, 5);
    EXPECT_EQ(L().GetBindMoney(0), 2000000000u);
    EXPECT_EQ(L().GetBindMoney(1), 5u);
    EXPECT_EQ(L().GetMoney(13), 0u);
    // Money changes mark block 16, not the item block.
    EXPECT_NE(std::find(g_Dirty.begin(), g_Dirty.end(), 16u), g_Dirty.end());
    EXPECT_EQ(std::find(g_Dirty.begin(), g_Dirty.end(), 3u), g_Dirty.end());
}

TEST_F(ItemList, AddsMergeStacksAndStopAtTheLimits) {
    // A gain before the saved items are read is refused; the loader's own reason 0 is not.
    const i32 p = Make(kPotion, 5);
    EXPECT_EQ(L().Add(p, 1, nullptr), 0u);
    L().SetLoaded(1);
    SItemAddFeedback fb;
    ASSERT_EQ(L().Add(p, 1, &fb), 1u);
    Taken(p);
    EXPECT_EQ(fb.index, p);
    EXPECT_EQ(fb.stacked, 0);
    const i32 q = Make(kPotion, 4);
    ASSERT_EQ(L().Add(q, 1, &fb), 1u);
    Taken(q);
    EXPECT_EQ(fb.index, p);
    EXPECT_EQ(fb.stacked, 1);
    EXPECT_EQ(SGetItemByIndex(q), nullptr);
    EXPECT_EQ(SGetItemByIndex(p)->GetItemCount(), 9);
    EXPECT_EQ(L().GetTotalCount(), 1);
    EXPECT_EQ(g_Dirty.back(), 3u);
    // Task items go to the task box; a placed add needs its own room's empty cell.
    const i32 letter = Make(kLetter);
    EXPECT_EQ(L().AddToPlace(letter, pos_room_itembox, 3, 0, 1, nullptr), 0u);
    EXPECT_EQ(L().AddToRoom(letter, 1, SIR_ITEMBOX, nullptr), 0u);
    ASSERT_EQ(L().Add(letter, 1, nullptr), 1u);
    Taken(letter);
    EXPECT_EQ(L().GetItemPlaceByID(SGetItemByIndex(letter)->GetID()), pos_room_taskbox);
    EXPECT_EQ(L().AddToPlace(Make(kOre), pos_room_itembox, 0, 0, 1, nullptr), 0u);  // taken
    // The stone room is never an add target, and a worn add needs the right part.
    EXPECT_EQ(L().DoAdd(Make(kOre), pos_room_stone, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(L().DoAdd(Make(kSword), pos_equip, 0, 0, 1, nullptr), 0u);
    // At most 530 items: fill to 530 across the rooms, then every add is refused.
    ASSERT_EQ(L().SetRoomSize(SIR_STORE, 240), 1u);
    ASSERT_EQ(L().SetRoomSize(SIR_ITEMBOX, 120), 1u);
    i32 n = L().GetTotalCount();
    for (i32 room : {SIR_ITEMBOX, SIR_STORE, SIR_TREASURE_BAG})
        while (n < kItemListMaxItems && L().GetRoomSize(room, 3) > 0) {
            const i32 s = Make(kSword);
            ASSERT_EQ(L().AddToRoom(s, 0, room, nullptr), 1u);
            Taken(s);
            ++n;
        }
    ASSERT_EQ(L().GetTotalCount(), 530);
    ASSERT_GT(L().GetRoomSize(SIR_TREASURE_BAG, 3), 0);
    EXPECT_EQ(L().AddToRoom(Make(kSword), 0, SIR_TREASURE_BAG, nullptr), 0u);
    EXPECT_EQ(L().Add(Make(kPotion), 1, nullptr), 0u);  // even a merge into the open stack
}

TEST_F(ItemList, RemovesTakeCountsOrWholeItemsAndKeepBagsInPlace) {
    const i32 p = Put(kPotion, 5, pos_room_itembox, 0);
    ASSERT_GE(p, 0);
    const u32 id = SGetItemByIndex(p)->GetID();
    EXPECT_EQ(L().RemoveCount(id, 0), 0u);
    EXPECT_EQ(L().RemoveCount(id, 3, 1, 43, 0), 1u);
    EXPECT_EQ(SGetItemByIndex(p)->GetItemCount(), 2);
    EXPECT_TRUE(g_RmvLogs.empty());
    EXPECT_EQ(L().RemoveCount(id, 5, 1, 43, 0), 1u);
    EXPECT_EQ(SGetItemByIndex(p), nullptr);
    EXPECT_EQ(L().GetTotalCount(), 0);
    EXPECT_EQ(L().GetRoom(SIR_ITEMBOX)->GetUsedSpaceCount(), 0);
    // A bag in its extension cell grows the item box and cannot be taken out of there.
    const i32 bag = Put(kPouch, 1, pos_room_itembox_extend, 0);
    ASSERT_GE(bag, 0);
    EXPECT_EQ(L().GetRoomSize(SIR_ITEMBOX, 1), 54);
    EXPECT_EQ(L().Remove(SGetItemByIndex(bag)->GetID(), 0), 0u);
    EXPECT_NE(L().SearchID(SGetItemByIndex(bag)->GetID()), nullptr);
    // Removal by template across rooms, stack by stack.
    ASSERT_GE(Put(kOre, 30, pos_room_itembox, 0), 0);
    ASSERT_GE(Put(kOre, 30, pos_room_store, 0), 0);
    L().RmvInAllStorageBox(2, 1, 8, 0, 45);
    EXPECT_EQ(L().CountItemInAllBox(2, 1, 8, 0), 15);
    EXPECT_EQ(L().RmvInItemBox(2, 1, 8, 0, 1, 0), 0u);  // the box holds none now
}

// A removal by template from the item box either takes all it asks for or nothing: the stack being used is
// neither counted nor reached after the stacks before it were taken.
TEST_F(ItemList, ARemovalFromTheItemBoxSkipsTheStackInUseAndTakesAllOrNothing) {
    struct Case {
        i32 n;
        u32 done;
        i32 left;  // ore left in the box, the 2 in use included
    };
    for (const Case& c : {Case{5, 1, 2}, Case{6, 0, 7}}) {
        SCOPED_TRACE(c.n);
        const i32 first = Put(kOre, 3, pos_room_itembox, 0);
        const i32 used = Put(kOre, 2, pos_room_itembox, 1);
        ASSERT_GE(first, 0);
        ASSERT_GE(used, 0);
        ASSERT_GE(Put(kOre, 2, pos_room_itembox, 2), 0);
        ASSERT_EQ(L().BeginUseItem(used), 1u);
        EXPECT_EQ(L().RmvInItemBox(2, 1, 8, 0, c.n, 0), c.done);
        EXPECT_EQ(L().CountItemInBox(2, 1, 8, 0), c.left);
        ASSERT_NE(SGetItemByIndex(used), nullptr);
        EXPECT_EQ(SGetItemByIndex(used)->GetItemCount(), 2);
        L().EndUseItem(used);
        EXPECT_EQ(L().RmvInItemBox(2, 1, 8, 0, c.left, 0), 1u);
    }
}

TEST_F(ItemList, TheSellBoxExpiresAndDropsInEveryCell) {
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    SInventory* sell = L().GetRoom(SIR_SELLBOX);
    for (i32 c = 0; c < 10; ++c) {
        const i32 s = Put(kSword, 1, pos_room_sellbox, c);
        ASSERT_GE(s, 0);
        SGetItemByIndex(s)->SetAttr(SISA_TIME, static_cast<i32>(now - 10 + c));
    }
    // The oldest sale is cell 0 except that cell 7's was older still.
    SGetItemByIndex(sell->CellAt(7))->SetAttr(SISA_TIME, static_cast<i32>(now - 100));
    ASSERT_EQ(sell->GetFreeSpaceCount(), 0);
    EXPECT_EQ(L().ChkSellSpace(), 1u);
    EXPECT_EQ(SGetItemByIndex(sell->CellAt(7)), nullptr);
    EXPECT_NE(SGetItemByIndex(sell->CellAt(0)), nullptr);
    EXPECT_EQ(L().ChkSellSpace(), 1u);  // a free cell: nothing dropped
    EXPECT_EQ(sell->GetUsedSpaceCount(), 9);
    // Past the buy-back time (3600 s in the sample): cell 9 expires although it is beyond cell 4.
    SGetItemByIndex(sell->CellAt(9))->SetAttr(SISA_TIME, static_cast<i32>(now - 3601));
    L().ChkSellOvertime();
    EXPECT_EQ(SGetItemByIndex(sell->CellAt(9)), nullptr);
    EXPECT_EQ(sell->GetUsedSpaceCount(), 8);
}

TEST_F(ItemList, TheBlobSavesBagsStacksAndWornItemsAndLoadsThemBackByteForByte) {
    L().SetStoneFeedTime(1000);
    L().SetUpgradeCD(900, 60);
    const i32 bag = Make(kPouch);
    std::vector<u8> empty(1 << 20);
    const u32 head = SItemTransHelper::SaveAllItemData(L(), empty.data(), static_cast<u32>(empty.size()));
    ASSERT_EQ(head, 22u);
    EXPECT_EQ(std::memcmp(empty.data(), "\0\0\0\0\xFF\xFF\xFF\xFF", 8), 0);
    const i32 sword = Make(kSword);
    ASSERT_EQ(L().DoAdd(sword, pos_equip, 17, 0, 0, nullptr), 1u);
    Taken(sword);
    EXPECT_EQ(Put(kPotion, 13, pos_room_itembox, 50), -1);  // beyond the 48 cells of the box without the bag
    ASSERT_EQ(L().DoAdd(bag, pos_room_itembox_extend, 0, 0, 0, nullptr), 1u);
    Taken(bag);
    ASSERT_GE(Put(kPotion, 13, pos_room_itembox, 50), 0);
    ASSERT_GE(Put(kCoat, 1, pos_room_store, 3), 0);
    ASSERT_GE(Put(kLetter, 1, pos_room_taskbox, 2), 0);
    std::vector<u8> a(1 << 20);
    const u32 n = SItemTransHelper::SaveAllItemData(L(), a.data(), static_cast<u32>(a.size()));
    ASSERT_EQ(n, 22u + 478u * 5);
    u16 count;
    std::memcpy(&count, a.data() + 20, 2);
    EXPECT_EQ(count, 5);
    u32 t[3];
    std::memcpy(t, a.data() + 8, 12);
    EXPECT_EQ(t[0], 1000u);
    EXPECT_EQ(t[1], 900u);
    EXPECT_EQ(t[2], 60u);
    // The bag's entry moved to the end of the block still goes first, so the potion finds its cell 50.
    std::vector<u8> moved(a.begin(), a.begin() + 22);
    std::vector<u8> bagEntry;
    for (u32 at = 22; at < n; at += 478) {
        const bool isBag = a[at + 2] == 3 && a[at + 7] == 1;
        (isBag ? bagEntry : moved).insert((isBag ? bagEntry : moved).end(), a.begin() + at, a.begin() + at + 478);
    }
    ASSERT_EQ(bagEntry.size(), 478u);
    moved.insert(moved.end(), bagEntry.begin(), bagEntry.end());
    SPlayerItemList& r = *g_List[1];
    ASSERT_EQ(SItemTransHelper::LoadAllItemData(r, moved.data(), static_cast<u32>(moved.size())), moved.size());
    EXPECT_EQ(r.GetTotalCount(), 5);
    EXPECT_EQ(r.GetRoomSize(SIR_ITEMBOX, 1), 54);
    EXPECT_EQ(r.CountItemInBox(1, 1, 0, 0), 13);
    EXPECT_NE(r.GetEquipment(17), nullptr);
    EXPECT_EQ(r.GetStoneFeedTime(), 1000u);
    EXPECT_EQ(r.GetUpgradeCDLength(), 60u);
    // Saved back: the same header and the same entries (in the new ids' order).
    std::vector<u8> b(1 << 20);
    const u32 m = SItemTransHelper::SaveAllItemData(r, b.data(), static_cast<u32>(b.size()));
    ASSERT_EQ(m, n);
    auto entries = [](const std::vector<u8>& v, u32 len) {
        std::vector<std::string> out;
        for (u32 at = 22; at < len; at += 478) out.emplace_back(reinterpret_cast<const char*>(v.data() + at), 478);
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(entries(a, n), entries(b, m));
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 22), 0);
}

// A changed weapon or armour marks its look lights for the next second's refresh, which runs and clears every
// mark (the server crashed here at the first marked light).
TEST_F(ItemList, TheSecondsRefreshRunsEveryMarkedLightAndClearsIt) {
    const i32 sword = Make(kSword);
    ASSERT_EQ(L().DoAdd(sword, pos_equip, 17, 0, 0, nullptr), 1u);
    Taken(sword);
    for (i32 f = 0; f < 6; ++f) L().MakeLightDirtyFlag(f);
    for (i32 f = 0; f < 6; ++f) EXPECT_EQ(L().GetLightDirtyFlag(f), 1) << f;
    L().Active();
    for (i32 f = 0; f < 6; ++f) EXPECT_EQ(L().GetLightDirtyFlag(f), 0) << f;
}

TEST_F(ItemList, ABadBlobFailsAndACollisionIsPlacedElsewhere) {
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    ASSERT_GE(Put(kSword, 1, pos_room_itembox, 4), 0);
    ASSERT_GE(Put(kCoat, 1, pos_room_itembox, 5), 0);
    L().SetStoneFeedTime(now + 1000);
    std::vector<u8> a(1 << 20);
    const u32 n = SItemTransHelper::SaveAllItemData(L(), a.data(), static_cast<u32>(a.size()));
    ASSERT_EQ(n, 22u + 2 * 478);
    // Both on cell 4: both kept, the second moved to the first free cell.
    std::vector<u8> clash(a.begin(), a.begin() + n);
    clash[22 + 478 + 474] = 4;
    SPlayerItemList& r = *g_List[1];
    ASSERT_EQ(SItemTransHelper::LoadAllItemData(r, clash.data(), n), n);
    EXPECT_EQ(r.GetTotalCount(), 2);
    EXPECT_NE(r.GetRoom(SIR_ITEMBOX)->FindItem(0, 0), -1);
    EXPECT_LE(r.GetStoneFeedTime(), static_cast<u32>(SUnixTimeStamp()));
    EXPECT_GE(r.GetStoneFeedTime(), now);
    // Four stray bytes after the last record, a cut place and a cut record fail.
    for (u32 len : {n + 4, n - 1, n - 478 + 100}) {
        std::vector<u8> bad(a.begin(), a.begin() + n);
        bad.resize(len, 0);
        if (len > n) bad[n] = 2;  // reads as a version-2 record that does not fit
        SPlayerItemList fresh;
        EXPECT_EQ(SItemTransHelper::LoadAllItemData(fresh, bad.data(), len), 0u) << len;
    }
    EXPECT_EQ(SItemTransHelper::LoadAllItemData(r, a.data(), 21), 0u);
    // An item waiting for a new place goes back to the pool when a later entry fails the load: a third
    // entry of no known template, which fails only when its item is made.
    std::vector<u8> clashThenCut(clash.begin(), clash.end());
    clashThenCut.insert(clashThenCut.end(), a.begin() + 22, a.begin() + 22 + 478);
    const u16 unknown = 999;
    std::memcpy(&clashThenCut[22 + 2 * 478 + 3], &unknown, 2);
    clashThenCut[22 + 2 * 478 + 474] = 9;
    // Loaded into a fresh list of owner 1 (the old one and its items go first).
    g_List[1] = std::make_unique<SPlayerItemList>();
    g_List[1]->Init(1);
    const i32 used = g_Items.alloc.GetUsedCount();
    EXPECT_EQ(SItemTransHelper::LoadAllItemData(*g_List[1], clashThenCut.data(), static_cast<u32>(clashThenCut.size())),
              0u);
    EXPECT_EQ(g_List[1]->GetTotalCount(), 1);
    EXPECT_EQ(g_Items.alloc.GetUsedCount(), used + 1) << "only the item the list holds";
    // A buffer too small or a stale entry builds nothing.
    EXPECT_EQ(SItemTransHelper::SaveAllItemData(L(), a.data(), 22 + 478 + 4), 0u);
}

// A version-1 record and one dated ahead of now load beside each other; the block itself stays as it was.
TEST_F(ItemList, AnOlderRecordAndAFutureOneLoadAndTheBlockStaysUntouched) {
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    ASSERT_GE(Put(kSword, 1, pos_room_itembox, 4), 0);
    ASSERT_GE(Put(kCoat, 1, pos_room_itembox, 5), 0);
    std::vector<u8> a(1 << 20);
    ASSERT_EQ(SItemTransHelper::SaveAllItemData(L(), a.data(), static_cast<u32>(a.size())), 22u + 2 * 478);
    std::vector<u8> block(a.begin(), a.begin() + 22);
    block.insert(block.end(), a.begin() + 22, a.begin() + 22 + 381);
    block[22] = 1, block[23] = 0;
    block.insert(block.end(), a.begin() + 22 + 473, a.begin() + 22 + 478);
    const u32 second = static_cast<u32>(block.size());
    block.insert(block.end(), a.begin() + 22 + 478, a.begin() + 22 + 956);
    const u32 ahead = now + 86400;
    std::memcpy(&block[second + SITO_TIME], &ahead, 4);
    u16 firstDetail, secondDetail;
    std::memcpy(&firstDetail, &block[22 + SITO_DETAIL], 2);
    std::memcpy(&secondDetail, &block[second + SITO_DETAIL], 2);
    ASSERT_NE(firstDetail, secondDetail);
    u32 firstTime;
    std::memcpy(&firstTime, &block[22 + SITO_TIME], 4);
    const std::vector<u8> stored = block;
    SPlayerItemList& r = *g_List[1];
    ASSERT_EQ(SItemTransHelper::LoadAllItemData(r, block.data(), static_cast<u32>(block.size())), block.size());
    EXPECT_EQ(block, stored);
    ASSERT_EQ(r.GetTotalCount(), 2);
    for (const auto& e : r.GetIndex()) {
        const SItem* it = SGetItemByIndex(e.second.index);
        ASSERT_NE(it, nullptr);
        const u32 t = static_cast<u32>(it->GetAttr(SISA_TIME));
        if (it->GetDetailType() == secondDetail) {
            EXPECT_GE(t, now);
            EXPECT_LE(t, static_cast<u32>(SUnixTimeStamp()));
        } else {
            EXPECT_EQ(it->GetDetailType(), firstDetail);
            EXPECT_EQ(t, firstTime);
        }
    }
}

TEST_F(ItemList, SuitsAndTheFigureHaveTheirFixedSizes) {
    ASSERT_EQ(L().GetSuitCnt(), 2);  // item_shortcut_dressup of the sample
    const i32 sword = Make(kSword);
    ASSERT_EQ(L().DoAdd(sword, pos_equip, 17, 0, 0, nullptr), 1u);
    Taken(sword);
    const i32 coat = Put(kCoat, 1, pos_room_itembox, 7);
    L().GetSuit(0)->parts[17] = sword;
    L().GetSuit(1)->parts[19] = coat;
    u8 buf[2048];
    const u32 n = L().BuildEquipSuit(buf, sizeof buf);
    ASSERT_EQ(n, 5u + 155u * 2);
    EXPECT_EQ(buf[0], 0);
    const u8 empty[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(buf + 5, empty, 5), 0);
    EXPECT_EQ(buf[5 + 17 * 5], pos_equip);
    EXPECT_EQ(buf[5 + 17 * 5 + 1], 17);
    EXPECT_EQ(buf[5 + 155 + 19 * 5], pos_room_itembox);
    EXPECT_EQ(buf[5 + 155 + 19 * 5 + 1], 7);
    // Read back into cleared suits; 159 bytes are ignored; a worn place of part 31 stays empty.
    L().GetSuit(0)->parts[17] = -1;
    L().GetSuit(1)->parts[19] = -1;
    L().LoadEquipSuit(buf, 159);
    EXPECT_EQ(L().GetSuit(0)->parts[17], -1);
    buf[5 + 3 * 5] = 0, buf[5 + 3 * 5 + 1] = 31, buf[5 + 3 * 5 + 2] = 0;
    L().LoadEquipSuit(buf, n);
    EXPECT_EQ(L().GetSuit(0)->parts[17], sword);
    EXPECT_EQ(L().GetSuit(1)->parts[19], coat);
    EXPECT_EQ(L().GetSuit(0)->parts[3], -1);
    u8 fig[kEquipFigureSize];
    ASSERT_EQ(L().BuildEquipFigure(fig), 30u);
    EXPECT_EQ(fig[0], 0);
    EXPECT_EQ(fig[1], 1);
    EXPECT_EQ(fig[24], 24);
    u32 hair;
    std::memcpy(&hair, fig + 25, 4);
    EXPECT_EQ(hair, 0x01020304u);
    EXPECT_EQ(fig[29], 0);  // the active element of the weapon worn in part 17
    ASSERT_EQ(g_List[1]->BuildEquipFigure(fig), 30u);
    EXPECT_EQ(fig[29], 0xFF);  // nothing worn there
}

}  // namespace

namespace {

// Moves inside the item box between stacks of ore (a stack holds 50): a merge that fits leaves one stack, one
// that does not fills the target, and a full target swaps.
TEST_F(ItemList, MovesMergeFillOrSwapStacks) {
    struct Case {
        i32 src, dst;              // counts at cells 0 and 1
        i32 srcAfter, dstAfter;    // counts after the move (0: the source stack is gone)
    } const cases[] = {
        {30, 20, 0, 50},  // fits: one stack of 50
        {30, 40, 20, 50}, // the target fills up, the rest stays
        {30, 50, 50, 30}, // a full target: the counts change places
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src * 100 + c.dst);
        L().Clear();
        const i32 a = Put(kOre, c.src, pos_room_itembox, 0);
        const i32 b = Put(kOre, c.dst, pos_room_itembox, 1);
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        ASSERT_EQ(L().Exchange(pos_room_itembox, 0, 0, pos_room_itembox, 1, 0), 1u);
        SItemPos cell0{pos_room_itembox, 0, 0}, cell1{pos_room_itembox, 1, 0};
        SItem* at0 = L().GetItemFromPlace(cell0);
        SItem* at1 = L().GetItemFromPlace(cell1);
        ASSERT_NE(at1, nullptr);
        EXPECT_EQ(at1->GetItemCount(), c.dstAfter);
        EXPECT_EQ(at0 ? at0->GetItemCount() : 0, c.srcAfter);
        EXPECT_EQ(L().GetTotalCount(), c.srcAfter ? 2 : 1);
    }
    // A different item swaps places, index entries included; a move onto itself does nothing.
    L().Clear();
    const i32 ore = Put(kOre, 5, pos_room_itembox, 0);
    const i32 potion = Put(kPotion, 3, pos_room_itembox, 1);
    ASSERT_EQ(L().Exchange(pos_room_itembox, 0, 0, pos_room_itembox, 1, 0), 1u);
    SItemPos where;
    ASSERT_EQ(L().GetItemPos(SGetItemByIndex(ore)->GetID(), &where, nullptr), 1u);
    EXPECT_EQ(where.x, 1);
    ASSERT_EQ(L().GetItemPos(SGetItemByIndex(potion)->GetID(), &where, nullptr), 1u);
    EXPECT_EQ(where.x, 0);
    EXPECT_EQ(L().Exchange(pos_room_itembox, 0, 0, pos_room_itembox, 0, 0), 0u);
    // The store is closed and the trade is not open: both refuse.
    EXPECT_EQ(L().Exchange(pos_room_itembox, 0, 0, pos_room_store, 0, 0), 0u);
    EXPECT_EQ(L().Exchange(pos_room_itembox, 0, 0, pos_room_trade, 0, 0), 0u);
    // 'l' carries both places in 9 bytes.
    u8 msg[9];
    ASSERT_EQ(SPlayerItemList::BuildMoveItemMsg(msg, SItemPos{1, 300, 2}, SItemPos{0, 17, 0xFF}), 9u);
    const u8 want[9] = {'l', 1, 0x2C, 0x01, 2, 0, 17, 0, 0xFF};
    EXPECT_EQ(std::memcmp(msg, want, 9), 0);
}

TEST_F(ItemList, SplitsMakeANewItemAndRefuseWholeStacks) {
    const i32 a = Put(kPotion, 12, pos_room_itembox, 0);
    ASSERT_GE(a, 0);
    L().SetLoaded(1);
    SItem* src = SGetItemByIndex(a);
    const SLUUID uuid = src->GetUUID();
    // Counts below 1 and not below the stack are refused, also through the client message.
    for (i32 n : {0, -3, 12, 13}) EXPECT_EQ(L().Split(pos_room_itembox, 0, 0, pos_room_itembox, 1, 0, n), 0u) << n;
    u8 split[16] = {14, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 4, 0, 0, 0, 0};
    L().ProcessSplitItem(split, 16);  // one byte too many
    EXPECT_EQ(src->GetItemCount(), 12);
    L().ProcessSplitItem(split, 15);
    EXPECT_EQ(src->GetItemCount(), 8);
    SItem* copy = L().GetItemFromPlace(SItemPos{pos_room_itembox, 1, 0});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetItemCount(), 4);
    EXPECT_NE(copy->GetID(), src->GetID());
    EXPECT_NE(std::memcmp(copy->GetUUID().m_text, uuid.m_text, SLUUID::kSize), 0);
    EXPECT_EQ(std::memcmp(src->GetUUID().m_text, uuid.m_text, SLUUID::kSize), 0);
    // Onto a stack of the same item: moved up to the stack's maximum.
    SItem* big = SGetItemByIndex(Put(kPotion, 18, pos_room_itembox, 2));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(L().Split(pos_room_itembox, 0, 0, pos_room_itembox, 2, 0, 5), 1u);
    EXPECT_EQ(big->GetItemCount(), 20);
    EXPECT_EQ(src->GetItemCount(), 6);
    // A list already holding its 530 items refuses the copy, and the source keeps every piece.
    ASSERT_EQ(L().SetRoomSize(SIR_ITEMBOX, 120), 1u);
    ASSERT_EQ(L().SetRoomSize(SIR_STORE, 240), 1u);
    ASSERT_EQ(L().SetRoomSize(SIR_TREASURE_BAG, 280), 1u);
    for (i32 x = 3; x < 118; ++x) ASSERT_GE(Put(kOre, 1, pos_room_itembox, x), 0);
    for (i32 x = 0; L().GetTotalCount() < kItemListMaxItems; ++x)
        ASSERT_GE(Put(kOre, 1, x < 240 ? pos_room_store : pos_room_treasure_bag, x < 240 ? x : x - 240), 0);
    EXPECT_EQ(L().Split(pos_room_itembox, 0, 0, pos_room_itembox, 119, 0, 2), 0u);
    EXPECT_EQ(src->GetItemCount(), 6);
    EXPECT_EQ(L().GetTotalCount(), kItemListMaxItems);
    L().Clear();
    src = SGetItemByIndex(Put(kPotion, 12, pos_room_itembox, 0));
    ASSERT_NE(src, nullptr);
    // A move message of another length is dropped before any field is read.
    const u8 move[12] = {13, 1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0};
    L().ProcessMoveItem(move, 12);
    EXPECT_EQ(L().GetItemFromPlace(SItemPos{pos_room_itembox, 3, 0}), nullptr);
    L().ProcessMoveItem(move, 11);
    EXPECT_NE(L().GetItemFromPlace(SItemPos{pos_room_itembox, 3, 0}), nullptr);
}

}  // namespace

namespace {

// Sets column col of data row row (1-based, after the header and the type line) of a tab table.
void SetCell(const std::string& path, const std::string& col, int row, const std::string& value) {
    const std::string text = orvtest::ReadFile(path);
    ASSERT_FALSE(text.empty()) << path;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    auto split = [](const std::string& l) {
        std::vector<std::string> f;
        size_t at = 0;
        for (size_t t; (t = l.find('\t', at)) != std::string::npos; at = t + 1) f.push_back(l.substr(at, t - at));
        f.push_back(l.substr(at));
        return f;
    };
    const auto head = split(lines[0]);
    const size_t c = static_cast<size_t>(std::find(head.begin(), head.end(), col) - head.begin());
    ASSERT_LT(c, head.size()) << col;
    ASSERT_LT(static_cast<size_t>(row + 1), lines.size());
    auto f = split(lines[static_cast<size_t>(row + 1)]);
    f[c] = value;
    std::string joined;
    for (size_t i = 0; i < f.size(); ++i) joined += (i ? "\t" : "") + f[i];
    lines[static_cast<size_t>(row + 1)] = joined;
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    ASSERT_TRUE(orvtest::WriteFile(path, out));
}

// The sample's five swords with requirement texts of their own.
class ItemRequirements : public ItemList {
protected:
    void BeforeLoad() override {
        const std::string f = "settings/item/val_atker.txt";
        SetCell(f, "item_attr_reqpro", 1, "1.1.1.1");
        SetCell(f, "item_attr_reqpro", 2, "0.1.0.0");
        SetCell(f, "item_attr_reqpro", 3, "");
        SetCell(f, "item_attr_reqtalent_series", 4, "0,0,1,0,0,0,0,0");
        SetCell(f, "item_attr_reqtalent_series", 5, "1,1,1,1,1,1,1,1");
    }
    void TearDown() override {
        g_Prof = g_Talent = 0;
        ItemList::TearDown();
    }
};

TEST_F(ItemRequirements, ProfessionAndTalentTextsDecide) {
    SItem* sword[6] = {};
    for (i32 k = 1; k <= 5; ++k) {
        sword[k] = SGetItemByIndex(Put({0, 16, k, 0}, 1, pos_room_itembox, k));
        ASSERT_NE(sword[k], nullptr);
    }
    // Professions 0..4 against the profession texts; the mask and whether the item requires a profession.
    struct Prof {
        i32 k;
        const char* admits;  // one character per profession 0..4
        u32 mask, has;
    } const profs[] = {{1, "11110", 15, 0}, {2, "01000", 2, 1}, {3, "00000", 0, 1}, {4, "11111", 15, 0}};
    for (const Prof& c : profs)
        for (i32 prof = 0; prof < 5; ++prof) {
            SCOPED_TRACE(c.k * 10 + prof);
            g_Prof = prof;
            EXPECT_EQ(sword[c.k]->IsMatchProfessionRequirement(0), c.admits[prof] == '1' ? 1u : 0u);
            EXPECT_EQ(sword[c.k]->GetProfessionRequirementMask(), c.mask);
            EXPECT_EQ(sword[c.k]->HasProfRequire(), c.has);
        }
    // Main talents: flag t - 1 decides; 9 and 10 only pass the empty text and the all-ones text.
    struct Talent {
        i32 k, talent;
        u32 match;
    } const talents[] = {{4, 3, 1}, {4, 2, 0}, {4, 9, 0}, {4, 10, 0}, {4, 0, 0}, {5, 10, 1}, {5, 0, 1}, {1, 10, 1}};
    for (const Talent& c : talents) {
        g_Talent = c.talent;
        EXPECT_EQ(sword[c.k]->IsMatchTalentRequirement(0), c.match) << c.k << " " << c.talent;
    }
}

// One use of a potion stack, of the last potion, and of an item with use times left.
TEST_F(ItemList, DoUseTakesOneUse) {
    struct Case {
        i32 count, useTimes;
        u32 result;
        i32 countAfter, useTimesAfter;
    } const cases[] = {{5, 1, 1, 4, 1}, {1, 1, 1, 0, 0}, {2, 3, 1, 2, 2}};
    for (const Case& c : cases) {
        SItem* it = SGetItemByIndex(Put(kPotion, c.count, pos_room_itembox, 0));
        ASSERT_NE(it, nullptr);
        it->SetAttr(SISA_USE_TIMES, c.useTimes);
        EXPECT_EQ(it->DoUse(0), c.result);
        EXPECT_EQ(it->GetItemCount(), c.countAfter);
        EXPECT_EQ(it->GetAttr(SISA_USE_TIMES), c.useTimesAfter);
        L().Clear();
    }
    // No valid player: nothing is used.
    SItem* it = SGetItemByIndex(Put(kPotion, 3, pos_room_itembox, 0));
    EXPECT_EQ(it->DoUse(5), 0u);
    EXPECT_EQ(it->GetItemCount(), 3);
}

}  // namespace

namespace {

// A six-cell pouch moved into an item-box bag cell enlarges the item box, and out again shrinks it, unless
// the cells it gave still hold items or the target cell would fall outside the smaller box.
TEST_F(ItemList, BagsMovedInAndOutResizeTheItemBox) {
    const i32 base = L().GetRoomSize(SIR_ITEMBOX, 1);
    const i32 pouch = Put(kPouch, 1, pos_room_itembox, 0);
    ASSERT_GE(pouch, 0);
    ASSERT_EQ(L().Exchange(pos_room_itembox, 0, 0, pos_room_itembox_extend, 0, 0), 1u);
    EXPECT_EQ(L().GetRoomSize(SIR_ITEMBOX, 1), base + 6);
    // A cell the pouch gave holds an item: taking the pouch out is refused.
    const i32 ore = Put(kOre, 1, pos_room_itembox, base + 2);
    ASSERT_GE(ore, 0);
    EXPECT_EQ(L().Exchange(pos_room_itembox_extend, 0, 0, pos_room_itembox, 1, 0), 0u);
    ASSERT_EQ(L().Exchange(pos_room_itembox, base + 2, 0, pos_room_itembox, 2, 0), 1u);
    // Into the last cell of the big box: that cell would not exist after the shrink.
    EXPECT_EQ(L().Exchange(pos_room_itembox_extend, 0, 0, pos_room_itembox, base + 5, 0), 0u);
    ASSERT_EQ(L().Exchange(pos_room_itembox_extend, 0, 0, pos_room_itembox, 1, 0), 1u);
    EXPECT_EQ(L().GetRoomSize(SIR_ITEMBOX, 1), base);
    // Only bags go into a bag cell.
    EXPECT_EQ(L().Exchange(pos_room_itembox, 2, 0, pos_room_itembox_extend, 0, 0), 0u);
}

// The sample's colour lock made an inheritance rune (material particular 3), and the owners' weight hook
// recorded.
std::vector<i32> g_WeightChecks;
class ItemQueries : public ItemList {
protected:
    void BeforeLoad() override { SetCell("settings/item/material.txt", "item_attr_particualr", 5, "3"); }
    void SetUp() override {
        ItemList::SetUp();
        SItemOwnerOps ops = Owners();
        ops.weightChanged = [](i32 p) { g_WeightChecks.push_back(p); };
        SSetItemOwnerOps(ops);
        g_WeightChecks.clear();
        SSetUnixTimeStamp(1767000000);
    }
    void TearDown() override {
        SSetUnixTimeStamp(0);
        ItemList::TearDown();
    }
    SItem* At(const SItemTemplateId& id, i32 count, i32 type, i32 x) {
        return SGetItemByIndex(Put(id, count, type, x));
    }
};

TEST_F(ItemQueries, TheRoomFindsSearchTheirRoomsInTheirOrderAndSkipPremiumAndLockedItems) {
    ASSERT_EQ(L().SetRoomSize(SIR_RIDE_BAG, 10), 1u);
    SItem* potion = At(kPotion, 3, pos_room_itembox, 0);
    SItem* shopOre = At(kOre, 5, pos_room_itembox, 1);
    SItem* letter = At(kLetter, 1, pos_room_taskbox, 0);
    SItem* storeOre = At(kOre, 7, pos_room_store, 0);
    SItem* lockedOre = At(kOre, 2, pos_room_store, 1);
    SItem* rideOre = At(kOre, 9, pos_room_ride_bag, 0);
    SItem* treasurePotion = At(kPotion, 4, pos_room_treasure_bag, 0);
    SItem* sword = At(kSword, 1, pos_room_treasure_bag, 1);
    for (SItem* it : {potion, shopOre, letter, storeOre, lockedOre, rideOre, treasurePotion, sword})
        ASSERT_NE(it, nullptr);
    shopOre->SetSpecialFlag(SISF_IBSHOP, 1);
    lockedOre->SetAttr(SISA_LOCK, 1);
    const SPlayerItemList& l = L();
    const struct {
        const char* name;
        std::function<SItem*()> find;
        SItem* found;
    } cases[] = {
        {"ride", [&] { return l.FindInRide(2, 1, 8, 0); }, rideOre},
        {"ride, no potion", [&] { return l.FindInRide(1, 1, 0, 0); }, nullptr},
        {"treasure", [&] { return l.FindInTreasureStore(1, 1, 0, 0); }, treasurePotion},
        {"box, premium ore", [&] { return l.FindNoIBInItemBox(2, 1, 8, 0); }, nullptr},
        {"box, any", [&] { return l.FindNoIBInItemBox(-1, -1, -1, -1); }, potion},
        {"task box", [&] { return l.FindNoIBInTaskBox(3, 1, 0, 0); }, letter},
        {"store", [&] { return l.FindNoIBInStore(2, 1, 8, -1); }, storeOre},
        {"ride, any", [&] { return l.FindNoIBInRide(-1, -1, -1, -1); }, rideOre},
        {"treasure, sword", [&] { return l.FindNoIBInTreasureStore(0, 16, 1, 0); }, sword},
        {"all, letter", [&] { return l.FindInAllStorage(3, 1, 0, 0); }, letter},
        {"all, ore", [&] { return l.FindInAllStorage(2, 1, 8, 0); }, shopOre},
        {"all, sword", [&] { return l.FindInAllStorage(0, 16, 1, 0); }, sword},
        {"all not premium, ore", [&] { return l.FindNoIBInAllStorage(2, 1, 8, 0); }, storeOre},
        {"all not premium, potion", [&] { return l.FindNoIBInAllStorage(1, 1, 0, 0); }, potion},
        {"all not premium, no treasure bag", [&] { return l.FindNoIBInAllStorage(0, 16, 1, 0); }, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.find(), c.found) << c.name;
    // The store's plain ore locked too: the premium search finds the ride bag's.
    storeOre->SetAttr(SISA_LOCK, 1);
    EXPECT_EQ(l.FindNoIBInAllStorage(2, 1, 8, 0), rideOre);
}

TEST_F(ItemQueries, SumsCountUnexpiredItemsDurabilityAndStackRoom) {
    SItem* fresh = At(kPotion, 3, pos_room_itembox, 0);
    SItem* stale = At(kPotion, 5, pos_room_itembox, 1);
    SItem* stored = At(kPotion, 2, pos_room_store, 0);
    SItem* keen = At(kSword, 1, pos_room_itembox, 2);
    SItem* rusty = At(kSword, 1, pos_room_itembox, 3);
    SItem* ore = At(kOre, 43, pos_room_itembox, 4);
    for (SItem* it : {fresh, stale, stored, keen, rusty, ore}) ASSERT_NE(it, nullptr);
    stale->SetAttr(SISA_EXPIRY, 100);
    rusty->SetAttr(SISA_EXPIRY, 100);
    keen->SetAttr(SISA_DURABILITY, 30);
    rusty->SetAttr(SISA_DURABILITY, 50);
    EXPECT_EQ(L().CountNoOverdateItemInBox(1, 1, 0, 0), 3 + 2);
    EXPECT_EQ(L().CountNoOverdateItemInBox(-1, -1, -1, -1), 3 + 2 + 1 + 43);
    EXPECT_EQ(L().CalcTotalNoOverdateDurabilityInBox(0, 16, -1, -1), 30);
    EXPECT_EQ(L().CountFreeStackItemInBox(2, 1, 8, 0), 50 - 43);
    EXPECT_EQ(L().CountFreeStackItemInBox(9, 9, 9, 9), 0);
    // The stone room and the whole box count nothing.
    EXPECT_EQ(L().CountAllFreeItemInBox(1, 1, 0, 0), 0);
}

TEST_F(ItemQueries, UnlockedParticularColourAndRuneFindsTakeTheFirstOrLowestThatQualifies) {
    SItem* locked = At(kPotion, 3, pos_room_itembox, 0);
    SItem* open = At(kPotion, 4, pos_room_itembox, 1);
    SItem* blue = At({0, 16, 1, 0}, 1, pos_room_itembox, 5);
    SItem* green = At({0, 16, 2, 0}, 1, pos_room_itembox, 6);
    SItem* gold = At({0, 16, 3, 0}, 1, pos_room_itembox, 7);
    for (SItem* it : {locked, open, blue, green, gold}) ASSERT_NE(it, nullptr);
    locked->SetAttr(SISA_LOCK, 1);
    blue->SetColor(3), green->SetColor(1), gold->SetColor(4);
    green->SetAttr(SISA_LOCK, 1);
    EXPECT_EQ(L().FindUnlockedInItemBox(1, 1, 0, 0), open);
    EXPECT_EQ(L().FindUnlockedInItemBox(1, 1, 0, 0, 5), nullptr);  // no potion of colour 5
    EXPECT_EQ(L().FindUnlockedInItemBoxByDescItem(locked), open);
    EXPECT_EQ(L().FindUnlockedInItemBoxByDescItem(nullptr), nullptr);
    u32 id = 99;
    SInventoryPos pos;
    EXPECT_EQ(L().FindPtcItemInBox(1, 1, 0, pos, id), locked);
    EXPECT_EQ(id, locked->GetID());
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(L().FindPtcItemInBox(9, 9, 9, pos, id), nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(pos.x, -1);
    id = 99;
    EXPECT_EQ(L().FindPtcItemInBox(1, 1, 0, id), locked);
    EXPECT_EQ(id, locked->GetID());
    const struct {
        i32 colour;
        u32 skipLocked, atLeast;
        SItem* found;
    } colours[] = {{-1, 0, 0, green}, {-1, 1, 0, blue}, {4, 0, 1, gold}, {2, 1, 0, nullptr}, {-1, 0, 1, green},
                   {3, 1, 0, blue},   {3, 0, 1, blue}};
    for (const auto& c : colours)
        EXPECT_EQ(L().FindColorInItemBox(0, 16, -1, -1, c.colour, c.skipLocked, c.atLeast), c.found)
            << c.colour << " " << c.skipLocked << " " << c.atLeast;
    EXPECT_EQ(L().FindColorInItemBox(1, -1, -1, -1, -1, 1, 0), open);
    EXPECT_EQ(L().FindRundInItemBox(), nullptr);
    SItem* rune = At({2, 5, 3, 0}, 1, pos_room_itembox, 9);
    ASSERT_NE(rune, nullptr);
    EXPECT_EQ(L().FindRundInItemBox(), rune);
}

TEST_F(ItemQueries, PlaceChecksAndSearchesAnswerForTheirRoomAndPositionType) {
    ASSERT_NE(At(kPotion, 18, pos_room_itembox, 0), nullptr);
    ASSERT_NE(At(kLetter, 1, pos_room_taskbox, 0), nullptr);
    EXPECT_EQ(L().CheckCanPlaceInItembox(0, 0), 0u);
    EXPECT_EQ(L().CheckCanPlaceInItembox(1, 0), 1u);
    EXPECT_EQ(L().CheckCanPlaceInItembox(500, 0), 0u);
    SItemExtraInfo two;
    two.id = kPotion, two.maxStack = 20, two.count = 2;
    SItemExtraInfo three = two;
    three.count = 3;
    EXPECT_EQ(L().IsItemCanPlace(SIR_ITEMBOX, two), 1u);
    EXPECT_EQ(L().IsItemCanPlace(SIR_TRADE_OPSITE, two), 0u);  // no cells
    EXPECT_EQ(L().IsItemCanPlace(13, two), 0u);
    SItemPos pos;
    ASSERT_EQ(L().SearchInbox(&pos, &two), 1u);  // onto the open stack
    EXPECT_EQ(std::vector<i32>({pos.type, pos.x, pos.y}), std::vector<i32>({pos_room_itembox, 0, 0}));
    ASSERT_EQ(L().SearchInbox(&pos, &three), 1u);  // a stack too full: the first empty cell
    EXPECT_EQ(std::vector<i32>({pos.type, pos.x, pos.y}), std::vector<i32>({pos_room_itembox, 1, 0}));
    ASSERT_EQ(L().SearchInTaskbox(&pos, nullptr), 1u);
    EXPECT_EQ(std::vector<i32>({pos.type, pos.x, pos.y}), std::vector<i32>({pos_room_taskbox, 1, 0}));
    EXPECT_EQ(L().SearchInbox(nullptr, &two), 0u);
    pos = SItemPos();
    EXPECT_EQ(L().SearchInStoneBox(&pos, &two), 0u);
    EXPECT_EQ(pos.type, -1);
}

TEST_F(ItemQueries, ARoomHasSpaceForATemplateInAnEmptyCellOrAnOpenStackOfItsOwn) {
    SInventory* box = L().GetRoom(SIR_ITEMBOX);
    ASSERT_EQ(L().SetRoomSize(SIR_ITEMBOX, 2), 1u);
    EXPECT_EQ(box->FindSpaceFor(kSword), 1u);
    ASSERT_NE(At(kPotion, 20, pos_room_itembox, 0), nullptr);
    SItem* ore = At(kOre, 43, pos_room_itembox, 1);
    ASSERT_NE(ore, nullptr);
    EXPECT_EQ(box->FindSpaceFor(kOre), 1u);
    EXPECT_EQ(box->FindSpaceFor(kPotion), 0u);  // its stack is full
    EXPECT_EQ(box->FindSpaceFor(kSword), 0u);
    EXPECT_EQ(box->FindSpaceFor({2, 1, 8, 1}), 0u);  // another level of the ore
    ore->SetAttr(SISA_COUNT, 50);
    EXPECT_EQ(box->FindSpaceFor(kOre), 0u);
    // A room without usable cells.
    EXPECT_EQ(L().GetRoom(SIR_RIDE_BAG)->FindSpaceFor(kOre), 0u);
}

TEST_F(ItemQueries, ABagChangeReachesTheOwnerAndARemovedItemIsReportedByName) {
    ASSERT_NE(At(kPotion, 1, pos_room_itembox, 0), nullptr);
    EXPECT_EQ(g_WeightChecks, std::vector<i32>({0}));
    L().OnBagChanged();
    EXPECT_EQ(g_WeightChecks, std::vector<i32>({0, 0}));
    SPlayerItemList loose;
    loose.Init(-1);
    loose.OnBagChanged();
    EXPECT_EQ(g_WeightChecks.size(), 2u);
    // No player object stands behind the test's lists.
    EXPECT_EQ(L().GetBelongPlayer(), nullptr);

    const i32 ore = Put(kOre, 2, pos_room_itembox, 1);
    ASSERT_GE(ore, 0);
    // A core whose debug lines go to the management bridge: the line is the name and the template.
    struct SLineCore final : public SServerCore {
        SLineCore() : SServerCore(SRCT_CENTER) {}
        void CoreProc(const std::atomic<u32>*) override {}
        std::vector<std::string> lines;

    protected:
        void ProcessDbRet(IProcResult*) override {}
        i32 LogerBridgeSend(i32, const char* text, i32) override {
            lines.emplace_back(text);
            return 1;
        }
    } core;
    SCurRunnerCoreScope scope{&core, 0};
    SPlayerItemList::RecRecusiveRmv(ore);
    SPlayerItemList::RecRecusiveRmv(-1);
    EXPECT_EQ(core.lines, std::vector<std::string>({"Iron Ore RecursiveDel,ID:(2180)"}));
}

}  // namespace
