// Items over the sample item tables: creation from a template, the transfer record and its versions, the
// view data, durability, the owner messages' bytes, the random item table and the item module's ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "tests/world/item/sample_settings_run.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "core/protocol_size_cs.h"

namespace {

const SItemTemplateId kSword{0, 16, 1, 0};
const SItemTemplateId kCoat{0, 18, 1, 0};
const SItemTemplateId kStone{6, 1, 1, 1};
const SItemTemplateId kPotion{1, 1, 0, 0};
const SItemTemplateId kFreeCap{0, 1, 5, 0};

class Items : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(m_run.Enter());
        ASSERT_NO_FATAL_FAILURE(m_run.OpenCfg());
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "random_item"), 1);
        ASSERT_EQ(SGlobalReqItemTemplates(g_CfgMgr), 1);
        ASSERT_NO_FATAL_FAILURE(m_run.Load());
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 64));
        g_Items.blocks = 64;
        SSetProcessRandSeed(12345);
        m_mgr = std::make_unique<SItemMgr>();
    }
    void TearDown() override {
        for (i32 i : m_made) SItemMgr::DestoryItem(i);
        m_mgr.reset();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        m_run.Close();
    }
    SItem* Make(const SItemTemplateId& id, i32 count = 1) {
        const i32 idx = SItemMgr::CreateItem(id, count, 0);
        if (idx >= 0) m_made.push_back(idx);
        return SGetItemByIndex(idx);
    }
    // A sword with a rolled colour, its batches and three inlaid stones.
    SItem* RichSword() {
        SItem* s = Make(kSword);
        if (!s) return nullptr;
        s->SysRandGen(6);
        EXPECT_EQ(s->GetSlots().GetCount(), 3);
        for (i32 i = 0; i < 3; ++i) {
            SItem* stone = Make(kStone);
            EXPECT_NE(stone, nullptr);
            stone->SetColor(2 + i);
            stone->ChgBaseRandP(70 + i);
            EXPECT_EQ(s->GetSlots().SetInlay(i, stone->GetPoolIndex()), 1u);
        }
        s->SetAttr(SISA_UNBIND_CNT, 2);
        s->SetAttr(SISA_COMPOUND_FLAG, 7);
        s->SetUpgradeLvAttrP(1, 9);
        s->SetUpgradeLvAttrP(2, 4);
        s->SetUpgrade(2);
        return s;
    }

    itemtest::SampleSettingsRun m_run;
    std::unique_ptr<SItemMgr> m_mgr;
    std::vector<i32> m_made;
};

TEST_F(Items, ARecordWithRandomStateAndThreeStonesReadsBackByteIdentical) {
    SItem* s = RichSword();
    ASSERT_NE(s, nullptr);
    EXPECT_GE(s->GetBatchAttrCnt(), 1);  // batch slot 0 is fixed by the template
    SItemTransferDataV2 rec;
    s->GetItemtransfersData(rec);
    EXPECT_EQ(rec.Get<u16>(0), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.bytes + 46)), s->GetUUID().Text());
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(rec.bytes + 46)) < 50, true);
    EXPECT_EQ(rec.Get<u32>(469), 2u);
    EXPECT_EQ(rec.Get<u16>(124), 7u);
    EXPECT_EQ(rec.bytes[136], 3u);
    EXPECT_EQ(rec.Get<u32>(130), static_cast<u32>(s->GetSellPrice()));
    // Entries 0-2 hold the stones, 3-6 are empty.
    for (u32 e = 0; e < 3; ++e) EXPECT_EQ(rec.bytes[137 + 44 * e], 6u) << e;
    for (u32 e = 3; e < 5; ++e) EXPECT_EQ(rec.bytes[137 + 44 * e], 0u) << e;
    for (u32 at = 381; at < 469; ++at) ASSERT_EQ(rec.bytes[at], 0u) << at;

    u8 buf[600];
    ASSERT_EQ(SItemTransHelper::SaveItemTransferData(rec, buf, sizeof buf), 473u);
    EXPECT_EQ(SItemTransHelper::SaveItemTransferData(rec, buf, 472), 0u);
    SItemTransferDataV2 back;
    back.Clear();
    ASSERT_EQ(SItemTransHelper::LoadItemTransferDataV2(buf, 473, back), 473u);

    SItem* copy = Make(kSword, back.Get<u16>(104));
    ASSERT_NE(copy, nullptr);
    copy->SetItemtransfersData(back);
    SItemTransferDataV2 again;
    copy->GetItemtransfersData(again);
    EXPECT_EQ(std::memcmp(again.bytes, rec.bytes, 473), 0);
    // Made straight from the record (no slots rolled for it), the item is the same to the byte.
    const i32 direct = SItemMgr::CreateItem(back);
    ASSERT_GE(direct, 0);
    m_made.push_back(direct);
    SGetItemByIndex(direct)->GetItemtransfersData(again);
    EXPECT_EQ(std::memcmp(again.bytes, rec.bytes, 473), 0);
    EXPECT_EQ(SGetItemByIndex(direct)->GetSlots().GetCount(), 3);
    EXPECT_EQ(copy->GetCompoundFlag(), 7);
    EXPECT_EQ(copy->GetColor(), s->GetColor());
    EXPECT_EQ(copy->GetAttr(SISA_TOTAL_UPGRADE_P), 13);
    for (i32 i = 0; i < 3; ++i) {
        SItem* stone = copy->GetInlayStoneByIdx(i);
        ASSERT_NE(stone, nullptr) << i;
        EXPECT_EQ(stone->IsBind(), 1);
        EXPECT_EQ(stone->GetColor(), 2 + i);
        EXPECT_EQ(stone->GetBaseRandP(), 70 + i);
    }
}

// The inlay text's chances read as "%d|%d|..." would: each sure chance opens a slot up to the sword's limit of
// 3, and the first number or separator that is not there ends the list.
TEST_F(Items, AnInlayTextsChancesOpenSlotsUpToTheFirstBreak) {
    struct Case {
        const char* text;
        u8 slots;
    } cases[] = {{"100|100|100|100", 3}, {"100|0|100", 2}, {"100|x|100", 1}, {" 100| +100", 2},
                 {"100,100", 1},         {"0|0|0", 0},     {"|100|100", 0},  {"100|100|", 2}};
    SItem* s = Make(kSword);
    SItemTransferDataV2 rec;
    for (const Case& c : cases) {
        s->RandomSlot(c.text);
        s->GetItemtransfersData(rec);
        EXPECT_EQ(rec.bytes[SITO_SLOT_COUNT], c.slots) << c.text;
    }
    // An empty text leaves the slots as they were.
    s->RandomSlot("100|100");
    s->RandomSlot("");
    s->GetItemtransfersData(rec);
    EXPECT_EQ(rec.bytes[SITO_SLOT_COUNT], 2);
}

// The slots live in the item: at most six, and a new count starts them all empty.
TEST(ItemSlots, ASetHoldsAtMostSixSlotsAndANewCountEmptiesThem) {
    SItemSlotSet set;
    for (i32 i = 0; i < SITEM_MAX_SLOTS; ++i) EXPECT_EQ(set.CreateSlot(), i);
    EXPECT_EQ(set.CreateSlot(), -1);
    EXPECT_EQ(set.GetCount(), SITEM_MAX_SLOTS);
    set.SetSlotCount(2);
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_TRUE(set.IsEmpty(1));
    EXPECT_TRUE(set.IsEmpty(2));
    EXPECT_EQ(set.GetInlay(5), -1);
    EXPECT_EQ(set.GetIdleSlotIdx(), 0);
}

TEST_F(Items, RecordVersionsAndShortBuffers) {
    SItem* s = RichSword();
    ASSERT_NE(s, nullptr);
    SItemTransferDataV2 rec;
    s->GetItemtransfersData(rec);
    u8 v1[381];
    std::memcpy(v1, rec.bytes, 381);
    v1[0] = 1;
    SItemTransferDataV2 out;
    out.Clear();
    EXPECT_EQ(SItemTransHelper::LoadItemTransferDataV2(v1, 381, out), 381u);
    EXPECT_EQ(std::memcmp(out.bytes + 2, rec.bytes + 2, 379), 0);
    EXPECT_EQ(out.Get<u32>(469), 0u);  // no unbind count in version 1
    EXPECT_EQ(SItemTransHelper::LoadItemTransferDataV2(v1, 380, out), 0u);
    v1[0] = 2;
    EXPECT_EQ(SItemTransHelper::LoadItemTransferDataV2(v1, 381, out), 0u);  // version 2 needs 473
    const u8 v0[2] = {0, 0};
    out.Clear();
    EXPECT_EQ(SItemTransHelper::LoadItemTransferDataV2(v0, 2, out), 2u);
    EXPECT_EQ(out.GetVersion(), 0u);
    EXPECT_EQ(out.bytes[2], 0u);
    EXPECT_EQ(SItemTransHelper::LoadItemTransferDataV2(v0, 1, out), 0u);
    EXPECT_EQ(SItemTransHelper::LoadItemTransferDataV2(nullptr, 473, out), 0u);
}

TEST_F(Items, TheItemBlockHeaderIs22Bytes) {
    SItemDBDataHeaderV0 h;
    h.stoneFeedTime = 1700000000;
    h.upgradeCdStart = 5;
    h.upgradeCdLength = 60;
    h.count = 3;
    u8 buf[22];
    ASSERT_EQ(SItemTransHelper::SaveItemHeader(&h, buf, 22), 22u);
    EXPECT_EQ(SItemTransHelper::SaveItemHeader(&h, buf, 21), 0u);
    const u8 start[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(buf, start, 8), 0);
    EXPECT_EQ(buf[20], 3u);
    SItemDBDataHeaderV0 back;
    EXPECT_EQ(SItemTransHelper::LoadItemHearderV0(buf, 21, &back), 0u);
    ASSERT_EQ(SItemTransHelper::LoadItemHearderV0(buf, 22, &back), 22u);
    EXPECT_EQ(back.stoneFeedTime, 1700000000u);
    EXPECT_EQ(back.upgradeCdLength, 60u);
    EXPECT_EQ(back.count, 3u);
    EXPECT_EQ(SItemTransHelper::LoadItemHearderV0(buf, 22, nullptr), 0u);
}

TEST_F(Items, ViewDataBlocksRoundTripAndASmallBufferSkipsTheTemplate) {
    SItem* s = RichSword();
    ASSERT_NE(s, nullptr);
    s->SetAttr(SISA_COUNT, 1);
    s->SetDurability(55);
    u8 buf[512];
    const u32 n = s->GetItemViewData(buf, sizeof buf, 1 | 2 | 16);
    ASSERT_EQ(buf[0], 1 | 2 | 16);
    EXPECT_EQ(n, 1u + 7 + 27 + 30);
    SItem* v = Make(kSword);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->SetItemViewData(buf, n), n);
    EXPECT_EQ(v->SetItemViewData(buf, n - 1), 0u);
    EXPECT_EQ(v->GetDurability(), 55);
    EXPECT_EQ(v->GetID(), s->GetID());
    EXPECT_EQ(v->GetColor(), s->GetColor());
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) EXPECT_EQ(v->GetBatchRandomResultId(i), s->GetBatchRandomResultId(i));
    u8 again[512];
    EXPECT_EQ(v->GetItemViewData(again, sizeof again, 1 | 2 | 16), n);
    EXPECT_EQ(std::memcmp(buf, again, n), 0);
    // Seven bytes hold no template block even when asked.
    EXPECT_EQ(s->GetItemViewData(buf, 7, 1), 1u);
    EXPECT_EQ(buf[0], 0u);
    EXPECT_EQ(s->GetItemViewData(buf, 0, 1), 0u);
}

// The basic block of a view comes only for an item that differs from its template's plain state, by any one of
// its fields; a fresh item's selected attribute is none (-1) and its colour not yet rolled, which tell already.
TEST_F(Items, ViewBasicBlockComesForAnyOneChangedField) {
    u8 buf[64];
    SItem* fresh = Make(kSword);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetItemViewData(buf, sizeof buf, 2), 1u + 27) << "no selected attribute";
    auto plain = [&] {
        SItem* s = Make(kStone);
        if (s) s->SetAttr(SISA_SELECTED_ATTR, 0), s->SetColor(s->GetTemplate().Int(SITC_COLOR));
        return s;
    };
    SItem* p = plain();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetItemViewData(buf, sizeof buf, 2), 1u) << "a plain stone has nothing to tell";
    const i32 dur = p->GetMaxDurability(), color = p->GetColor();
    const struct {
        const char* what;
        void (*change)(SItem&, i32 dur, i32 color);
    } cases[] = {
        {"count", [](SItem& s, i32, i32) { s.SetAttr(SISA_COUNT, 2); }},
        {"max durability", [](SItem& s, i32 d, i32) { s.SetMaxDurability(d + 1); }},
        {"expiry", [](SItem& s, i32, i32) { s.SetAttr(SISA_EXPIRY, 5); }},
        {"upgrade", [](SItem& s, i32, i32) { s.SetUpgrade(1); }},
        {"compound flag", [](SItem& s, i32, i32) { s.SetAttr(SISA_COMPOUND_FLAG, 1); }},
        {"special flag", [](SItem& s, i32, i32) { s.SetAttr(SISA_SPECIAL_FLAG, 1); }},
        {"selected attribute", [](SItem& s, i32, i32) { s.SetAttr(SISA_SELECTED_ATTR, 2); }},
        {"colour", [](SItem& s, i32, i32 c) { s.SetColor(c == 1 ? 2 : 1); }},
        {"base random share", [](SItem& s, i32, i32) { s.ChgBaseRandP(5); }},
    };
    for (const auto& c : cases) {
        SItem* s = plain();
        ASSERT_NE(s, nullptr);
        c.change(*s, dur, color);
        EXPECT_EQ(s->GetItemViewData(buf, sizeof buf, 2), 1u + 27) << c.what;
        EXPECT_EQ(buf[0], 2) << c.what;
    }
}

// The inlay block of a view: the slot count, then six 44-byte entries in slot order, a stone's where one is
// inlaid and zeros for an empty slot or one past the count, whatever the buffer held before.
TEST_F(Items, ViewInlayBlockHoldsEachSlotsStoneOrZeros) {
    SItem* s = Make(kSword);
    ASSERT_NE(s, nullptr);
    s->SysRandGen(6);
    ASSERT_EQ(s->GetSlots().GetCount(), 3);
    for (i32 slot : {0, 2}) {
        SItem* stone = Make(kStone);
        ASSERT_NE(stone, nullptr);
        stone->SetColor(3 + slot);
        stone->ChgBaseRandP(60 + slot);
        ASSERT_EQ(s->GetSlots().SetInlay(slot, stone->GetPoolIndex()), 1u);
    }
    u8 buf[300];
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(s->GetItemViewData(buf, sizeof buf, 4), 1u + 265);
    EXPECT_EQ(buf[0], 4);
    EXPECT_EQ(buf[1], 3) << "the slot count";
    const u8 stoneHead[7] = {6, 1, 0, 1, 0, 1, 0};
    for (i32 e = 0; e < 6; ++e) {
        const u8* entry = buf + 2 + 44 * e;
        if (e == 0 || e == 2) {
            EXPECT_EQ(std::memcmp(entry, stoneHead, 7), 0) << "entry " << e;
            EXPECT_EQ(entry[7], 3 + e);
            EXPECT_EQ(entry[12], 60 + e);
            EXPECT_EQ(entry[13], 0);
        } else {
            EXPECT_EQ(std::vector<u8>(entry, entry + 44), std::vector<u8>(44, 0)) << "entry " << e;
        }
    }
}

TEST_F(Items, OwnerMessagesHaveTheirSizes) {
    SItem* p = Make(kPotion, 5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetItemCount(), 5);
    u8 msg[512];
    ASSERT_EQ(p->BuildSyncAttrMsg(msg, SISA_COUNT, 4), 10u);
    EXPECT_EQ(msg[0], 'i');
    u32 id, v;
    std::memcpy(&id, msg + 1, 4);
    std::memcpy(&v, msg + 6, 4);
    EXPECT_EQ(id, p->GetID());
    EXPECT_EQ(msg[5], 4u);
    EXPECT_EQ(v, 4u);
    EXPECT_EQ(p->BuildSyncItemMsg(msg, sizeof msg, 1, 3, 0, 2), 131u);
    EXPECT_EQ(msg[0], 'h');
    EXPECT_EQ(msg[130], 0u);
    p->RepackagedItem("0,0,0,0,1|1,1,0,0,3", 0);
    EXPECT_EQ(p->GetPackList().size(), 1u);
    EXPECT_EQ(p->ChkSpecialFlag(SISF_PACKED), 1u);
    EXPECT_EQ(p->BuildSyncItemMsg(msg, sizeof msg, 1, 3, 0, 2), 131u + 19);
    EXPECT_EQ(p->BuildInlayMsg(msg), 294u);
    // A packed item keeps its text through a record.
    SItemTransferDataV2 rec;
    p->GetItemtransfersData(rec);
    EXPECT_EQ(rec.Get<u32>(107) & 8, 8u);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.bytes + 134), "0,0,0,0,1|1,1,0,0,3");
    SItem* q = Make(kPotion, 5);
    ASSERT_NE(q, nullptr);
    q->SetItemtransfersData(rec);
    EXPECT_STREQ(q->GetPackText(), "0,0,0,0,1|1,1,0,0,3");
    EXPECT_EQ(q->GetPackList().size(), 1u);
    const i32 direct = SItemMgr::CreateItem(rec);
    ASSERT_GE(direct, 0);
    m_made.push_back(direct);
    EXPECT_STREQ(SGetItemByIndex(direct)->GetPackText(), "0,0,0,0,1|1,1,0,0,3");
    EXPECT_EQ(SGetItemByIndex(direct)->GetUUID(), p->GetUUID());
}

TEST_F(Items, WearRepairPriceAndStacking) {
    SItem* s = Make(kSword);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetMaxDurability(), 100);
    EXPECT_EQ(s->Abrade(0.2f), 100);
    EXPECT_EQ(s->GetDurability(), 80);
    EXPECT_EQ(s->Abrade(0.001f), 80);
    EXPECT_EQ(s->GetDurability(), 79);
    s->ChgMaxDurability(3);
    EXPECT_EQ(s->GetDurability(), 3);
    s->ChgMaxDurability(-1);
    EXPECT_EQ(s->GetMaxDurability(), 3);
    s->Abrade(0.2f);
    EXPECT_EQ(s->GetDurability(), 2);
    SItem* cap = Make(kFreeCap);
    ASSERT_NE(cap, nullptr);
    cap->ChgDurability(59);
    EXPECT_EQ(cap->GetRepairPrice(), 1);  // a price of 0 is 1
    EXPECT_EQ(s->GetRepairPrice(), 40 - (40 * 2) / 3);
    // Potions stack with each other, swords do not; bags stack to 0 and come one at a time.
    SItem* a = Make(kPotion, 30);
    SItem* b = Make(kPotion, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetItemCount(), 20);
    EXPECT_EQ(a->CanCombine(*b), 1u);
    b->SetAttr(SISA_BIND, 1);
    EXPECT_EQ(a->CanCombine(*b), 0u);
    SItem* bag = Make(SItemTemplateId{3, 2, 0, 1}, 4);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->GetMaxStackCount(), 0);
    EXPECT_EQ(bag->GetItemCount(), 1);
}

// An item's worth counts its append attributes and batch values, its template's value and the worth of the
// statuses it carries (the sample weighs attribute 1 at 100 %; the sword's basic status is 3).
TEST_F(Items, TheValueCountsBatchValuesAndTheStatusesWorth) {
    SItem* bare = Make(kSword);
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->GetBasicStatusID(0), 3);
    const i32 base = bare->RecalcValue();
    SItem* s = RichSword();
    ASSERT_NE(s, nullptr);
    // Its batch results give attribute 1.
    EXPECT_GT(s->GetRandomAttrValByType(1), 0);
    EXPECT_EQ(s->RecalcValue(), base + s->GetAppendAttr(1) + s->GetRandomAttrValByType(1));
    // Status 3 worth 7 (column status_value of the status table).
    SStatusTemplateSetCreator creator;
    std::string table;
    for (i32 c = 0; c < SSC_NUM; ++c) table += std::string(c ? "\t" : "") + creator.GetDecleration().cols[c].name;
    table += "\r\n";
    for (i32 id = 0; id <= 3; ++id) {
        for (i32 c = 0; c < SSC_NUM; ++c)
            table += std::string(c ? "\t" : "") + (c == SSC_ID ? std::to_string(id) : c == SSC_VALUE && id == 3 ? "7" : "0");
        table += "\r\n";
    }
    SStatusTemplateSet set("", &creator.GetDecleration());
    ASSERT_EQ(set.LoadText(table.c_str()), 1u);
    SSetThreadStatusTemplates(&set);
    EXPECT_EQ(bare->RecalcValue(), base + 7);
    SSetThreadStatusTemplates(nullptr);
}

TEST_F(Items, RollsStayInTheirRangesAndAResetReplacesOneBatch) {
    SItem* s = Make(kSword);
    ASSERT_NE(s, nullptr);
    // The sample's default base percentage is 60: every roll lies in 61..100.
    for (i32 k = 0; k < 200; ++k) {
        s->RandomBaseAttr(0, 0);
        ASSERT_GE(s->GetBaseRandP(), 61);
        ASSERT_LE(s->GetBaseRandP(), 100);
    }
    s->RandomBaseAttr(1, 0);
    EXPECT_EQ(s->GetBaseRandP(), 60);
    // Fixed generation fills the template's sure slot with the default percentage and no id.
    s->RandomBatchData(1, 0);
    EXPECT_EQ(s->GetBatchRandomResultId(0), 0u);
    EXPECT_EQ(s->GetBatchRandomResultP(0), 60);
    // Slot 0 is fixed to batch 1 with probability 1000; the settings may fill slot 1 as well.
    s->RandomBatchData(0, 0);
    EXPECT_EQ(s->GetBatchRandomResultId(0), 1u);
    u32 before[SITEM_BATCH_NUM];
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) before[i] = s->GetBatchRandomResultId(i);
    s->ReplaceBatchData();  // nothing pending
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) EXPECT_EQ(s->GetBatchRandomResultId(i), before[i]);
    s->ResetOneBatchData();
    EXPECT_EQ(s->IsResetType(2), 1u);
    s->ReplaceBatchData();
    EXPECT_EQ(s->IsResetType(2), 0u);
    i32 changed = 0;
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        if (before[i] == 0) {
            EXPECT_EQ(s->GetBatchRandomResultId(i), 0u) << i;
        }
        changed += s->GetBatchRandomResultId(i) != before[i] ? 1 : 0;
    }
    EXPECT_LE(changed, 1);
    // A medicine takes no rolls.
    SItem* m = Make(kPotion);
    ASSERT_NE(m, nullptr);
    m->RandomBaseAttr(0, 0);
    EXPECT_EQ(m->GetBaseRandP(), 0);
}

TEST_F(Items, RandomItemGroupsDrawByWeight) {
    SRandomItemCreator c;
    SRandomItemCfg* cfg = static_cast<SRandomItemCfg*>(c.Create());
    ASSERT_EQ(cfg->ReloadFromText("randomitem_id\trandomitem_groupid\trandomitem_groupdesc\trandomitem_itemid\t"
                                  "randomitem_weight\r\n1\t1\t1\t1\t1\r\n1\t4\ta\t1,1,0,0\t1\r\n2\t4\ta\t1,1,0,0\t0\r\n"
                                  "3\t4\ta\t1,1,0,0\t3\r\n4\t0\tb\t1,1,0,0\t5\r\n5\t101\tb\t1,1,0,0\t5\r\n"),
              1u);
    i32 hits[6] = {};
    for (i32 k = 0; k < 10000; ++k) ++hits[cfg->RandomItem(4)];
    EXPECT_EQ(hits[2], 0);
    EXPECT_EQ(hits[0] + hits[4] + hits[5], 0);
    EXPECT_GE(hits[3], 7200);
    EXPECT_LE(hits[3], 7800);
    EXPECT_EQ(cfg->RandomItem(0), 0);
    EXPECT_EQ(cfg->RandomItem(101), 0);
    EXPECT_EQ(cfg->RandomItem(2), 0);
    EXPECT_EQ(cfg->GetGroupWeight(4), 4);
    cfg->Release();
    // The sample table and the item settings' getters.
    ASSERT_NE(SGetRandomItemCfg(), nullptr);
    EXPECT_GE(SGetRandomItemCfg()->RandomItem(1), 1);
    const SItemCfg* ic = SGetItemCfg();
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(ic->GetBuyIBType(6), 0);
    EXPECT_EQ(ic->GetBuyIBType(5), 60);
    EXPECT_EQ(ic->GetBuyMoneyType(0), 100);
    EXPECT_STREQ(ic->GetMemberGainsItem(3), "");
    EXPECT_EQ(ic->Int(SICS_COMMON, SICK_RANDOM_BASE_P_DEF), 60);
}

// Cores create items at once: every UUID and every item id is handed out once.
TEST_F(Items, ItemsMadeOnEightThreadsHaveUniqueUuidsAndIds) {
    constexpr int kThreads = 8, kRounds = 400, kHeld = 6;  // 48 live at most, the pool holds 64
    std::vector<std::vector<std::string>> keys(kThreads);
    std::vector<std::vector<u32>> ids(kThreads);
    std::atomic<int> failed{0};
    SWorldCfgList* list = m_run.Cfgs();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            SBindCfgList(list);
            for (int r = 0; r < kRounds; ++r) {
                i32 held[kHeld];
                for (i32& h : held) {
                    h = SItemMgr::CreateItem(kPotion, 1, 0);
                    SItem* it = SGetItemByIndex(h);
                    if (!it) {
                        ++failed;
                        continue;
                    }
                    keys[t].push_back(it->GetUUID().Text());
                    ids[t].push_back(it->GetID());
                }
                for (i32 h : held) SItemMgr::DestoryItem(h);
            }
            SBindCfgList(nullptr);
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failed.load(), 0);
    std::vector<std::string> allKeys;
    std::vector<u32> allIds;
    for (int t = 0; t < kThreads; ++t) {
        allKeys.insert(allKeys.end(), keys[t].begin(), keys[t].end());
        allIds.insert(allIds.end(), ids[t].begin(), ids[t].end());
    }
    ASSERT_EQ(allKeys.size(), static_cast<size_t>(kThreads * kRounds * kHeld));
    std::sort(allKeys.begin(), allKeys.end());
    EXPECT_EQ(std::adjacent_find(allKeys.begin(), allKeys.end()), allKeys.end());
    std::sort(allIds.begin(), allIds.end());
    EXPECT_EQ(std::adjacent_find(allIds.begin(), allIds.end()), allIds.end());
    EXPECT_EQ(std::count(allIds.begin(), allIds.end(), 0u), 0);
    for (const std::string& k : allKeys) ASSERT_EQ(k.size(), 49u) << k;
}

TEST_F(Items, ModuleIdsColoursTemplatesAndCreation) {
    SItemMgr::SetNextID(static_cast<u32>(-1000));
    EXPECT_EQ(SItemMgr::GenID(), 4294966296u);
    for (i32 k = 1; k < 1000; ++k) ASSERT_NE(SItemMgr::GenID(), 0u);
    EXPECT_EQ(SItemMgr::GenID(), 1u);
    const i32 used = g_Items.alloc.GetUsedCount();
    EXPECT_EQ(SItemMgr::CreateItem(kPotion, 0, 0), -1);
    EXPECT_EQ(SItemMgr::CreateItem(SItemTemplateId{0, 0, 1, 0}, 1, 0), -1);
    EXPECT_EQ(g_Items.alloc.GetUsedCount(), used);
    // The sword's colour thresholds are 5000, 8000, 9500, 9900, 10000, 10000.
    EXPECT_EQ(SItemMgr::RandColorFor(kSword, 4999), 0);
    EXPECT_EQ(SItemMgr::RandColorFor(kSword, 5000), 1);
    EXPECT_EQ(SItemMgr::RandColorFor(kSword, 9950), 4);
    EXPECT_EQ(SItemMgr::RandColorFor(kPotion, 0), 0);
    // Lookups: detail 0 never resolves; other genres go by detail whatever the particular.
    EXPECT_FALSE(SGetItemTemplate(SItemTemplateId{0, 0, 1, 0}).IsValid());
    EXPECT_FALSE(SGetItemTemplate(SItemTemplateId{0, 27, 1, 0}).IsValid());
    EXPECT_FALSE(SGetItemTemplate(SItemTemplateId{7, 1, 0, 0}).IsValid());
    EXPECT_FALSE(SGetItemTemplate(SItemTemplateId{2, 0, 0, 0}).IsValid());
    const SItemTemplate helm = SGetItemTemplate(SItemTemplateId{0, 1, 1, 0});
    ASSERT_TRUE(helm.IsValid());
    EXPECT_EQ(helm.row, 0);
    EXPECT_STREQ(SGetItemTemplate(SItemTemplateId{1, 1, 99, 7}).Str(SITC_NAME), "Red Potion");
    EXPECT_EQ(SGetItemRandomBatch(SItemTemplateId{0, 5, 1, 0}), nullptr);
    EXPECT_NE(SGetItemRandomBatch(kSword), nullptr);
    EXPECT_NE(SGetItemRandomBatch(kStone), nullptr);
    // A new item takes the template's particular and level; a random colour stays 0 until rolled.
    SItem* s = Make(SItemTemplateId{1, 1, 5, 5});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetParticular(), 0);
    EXPECT_EQ(s->GetLevel(), 0);
    SItem* w = Make(kSword);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetColor(), 0);
    // A description item of the module.
    SItem* d = m_mgr->GetLogicDescItem(0, 18, 1, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->GetName(), "Warrior Coat");
    EXPECT_EQ(m_mgr->GetLogicDescItem(0, 0, 1, 0), nullptr);
    (void)kCoat;
}

// Two players' item lists behind the owner operations the player subsystem installs.
SPlayerItemList g_Lists[2];
i32 g_Cursor = 0;
SItemOwnerOps TwoPlayers() {
    SItemOwnerOps ops;
    ops.itemList = [](i32 p) -> SPlayerItemList* { return p >= 0 && p < 2 ? &g_Lists[p] : nullptr; };
    ops.name = [](i32) { return "Tester"; };
    ops.findPlayer = [](u32 id) { return id == 70 ? 0 : id == 71 ? 1 : -1; };
    ops.firstPlayer = [] { return g_Cursor = 0; };
    ops.nextPlayer = [] { return ++g_Cursor < 2 ? g_Cursor : -1; };
    return ops;
}

TEST_F(Items, TheLogListNumbersLoggedRowsAndALinkedItemIsStillDestroyed) {
    ASSERT_EQ(SGlobalBuildLogItem(), 1);
    // Log level minimum 1: the potion (level 0) has none, the sealed letter (level 1) the first index.
    EXPECT_EQ(SGetItemTemplate(kPotion).GetLogItemIdx(), -1);
    EXPECT_EQ(SGetItemTemplate(SItemTemplateId{3, 1, 0, 0}).GetLogItemIdx(), 0);
    EXPECT_EQ(SGetItemTemplate(kSword).GetLogItemIdx(), -1);  // equipment is never listed
    ASSERT_NE(SGetTemplateIdByLogList(0), nullptr);
    EXPECT_EQ(*SGetTemplateIdByLogList(0), (SItemTemplateId{3, 1, 0, 0}));
    EXPECT_EQ(SGetTemplateIdByLogList(4096), nullptr);
    EXPECT_EQ(SGetTemplateIdByLogList(-1), nullptr);
    SGlobalUnitBuildLogItem();
    EXPECT_EQ(SGetItemTemplate(SItemTemplateId{3, 1, 0, 0}).GetLogItemIdx(), -1);
    const i32 used = g_Items.alloc.GetUsedCount();
    SItem* s = RichSword();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_Items.alloc.GetUsedCount(), used + 4);
    s->SetOwner(3);
    const i32 idx = s->GetPoolIndex();
    SItemMgr::DestoryItem(idx);  // logged as confused, destroyed with its stones
    EXPECT_EQ(SGetItemByIndex(idx), nullptr);
    EXPECT_EQ(g_Items.alloc.GetUsedCount(), used);
    m_made.clear();
}

TEST_F(Items, SpaceDialogueIdsAndDescriptionsByText) {
    EXPECT_EQ(SItemMgr::CalcItemSpace(1, 1, 0, 0, 45), 3);   // stack 20
    EXPECT_EQ(SItemMgr::CalcItemSpace(3, 1, 0, 0, 45), 45);  // stack 0
    EXPECT_EQ(SItemMgr::CalcItemSpace(1, 1, 0, 0, 0), 0);
    EXPECT_EQ(SItemMgr::CalcItemSpace(1, 9, 0, 0, 5), 0);
    EXPECT_EQ(SItemMgr::GetItemDlgId(1, 9, 0, 0), 0);
    SItem* d = m_mgr->GetDescItemByItemIdStr("1,1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetTemplateId(), (SItemTemplateId{1, 1, 0, 0}));
    EXPECT_EQ(d->GetItemCount(), 1);
    EXPECT_EQ(m_mgr->GetDescItemByItemIdStr(""), nullptr);
    EXPECT_EQ(m_mgr->GetDescItemByItemIdStr(nullptr), nullptr);
    EXPECT_EQ(m_mgr->GetMemGainsItem(3), nullptr);
    EXPECT_EQ(m_mgr->GetMemGainsItem(0), nullptr);  // the sample gives none
    // The revive item comes from the player settings; settings that name no template give none.
    struct Case {
        i32 genre, detail;
        bool found;
    };
    static i32 s_genre, s_detail;
    for (const Case& c : {Case{1, 1, true}, Case{-1, -1, false}, Case{1, 9, false}}) {
        s_genre = c.genre, s_detail = c.detail;
        SItemOwnerOps ops;
        ops.cfg = [](i32 key) {
            return key == SILC_DEATH_ITEM_0 ? s_genre : key == SILC_DEATH_ITEM_0 + 1 ? s_detail
                                                      : key > SILC_DEATH_ITEM_0 && key <= SILC_DEATH_ITEM_0 + 3 ? 0
                                                                                                             : -1;
        };
        SSetItemOwnerOps(ops);
        SItem* r = m_mgr->GetReviveDescItem();
        EXPECT_EQ(r != nullptr, c.found) << c.genre << "," << c.detail;
        if (r) {
            EXPECT_EQ(r->GetTemplateId(), (SItemTemplateId{1, 1, 0, 0}));
        }
    }
    SSetItemOwnerOps(SItemOwnerOps());
    EXPECT_EQ(m_mgr->GetReviveDescItem(), nullptr);
}

TEST_F(Items, ARandomAddGivesADrawnTemplateToTheTaskAdd) {
    static SItemTemplateId s_got;
    static i32 s_args[5];
    static u32 s_calls;
    SItemOwnerOps ops;
    ops.taskAdd = [](i32, const SItemTemplateId& t, i32 count, i32 sub, u32 mark, u32 notify, i32 seed) -> u32 {
        ++s_calls;
        s_got = t;
        const i32 args[5] = {count, sub, static_cast<i32>(mark), static_cast<i32>(notify), seed};
        std::memcpy(s_args, args, sizeof args);
        return t.genre == 6 ? 0 : 1;
    };
    SSetItemOwnerOps(ops);
    g_Lists[0].Init(0);
    // The sample's group 1: a potion, an ore and a horse; what the task add answers is the result.
    const SItemTemplateId group[] = {{1, 1, 0, 0}, {2, 1, 8, 0}, {6, 1, 1, 1}};
    for (i32 k = 0; k < 20; ++k) {
        const u32 r = g_Lists[0].RandomAdd(1, 2, 7, 0, 1, 5);
        EXPECT_NE(std::find(std::begin(group), std::end(group), s_got), std::end(group));
        EXPECT_EQ(r, s_got.genre == 6 ? 0u : 1u);
        EXPECT_EQ(std::vector<i32>(s_args, s_args + 5), (std::vector<i32>{2, 7, 0, 1, 5}));
    }
    EXPECT_EQ(s_calls, 20u);
    // No group 0 or 101, and group 2 is empty: nothing reaches the task add.
    for (i32 id : {0, 101, 2}) EXPECT_EQ(g_Lists[0].RandomAdd(id, 1, 0, 1, 0, -1), 0u) << id;
    EXPECT_EQ(s_calls, 20u);
    g_Lists[0].Unit();
    SSetItemOwnerOps(SItemOwnerOps());
}

TEST_F(Items, DatabaseAnswersGoToTheListOfThePlayerInTheirContext) {
    for (i32 i = 0; i < 2; ++i) g_Lists[i].Init(i);
    SSetItemOwnerOps(TwoPlayers());
    auto ctx = [](u32 playerId, u32 len) {
        std::string c(len, '\0');
        c[0] = 11;
        if (len >= 6) std::memcpy(&c[2], &playerId, 4);
        return c;
    };
    struct Case {
        u32 playerId, len;
        u32 first, second;
    };
    // Player 71 is list 1, 70 list 0; a player who left or a context too short for the id reaches nobody.
    const Case cases[] = {{71, 6, 0, 1}, {70, 10, 1, 0}, {72, 6, 0, 0}, {70, 5, 0, 0}};
    for (const Case& c : cases) {
        const u32 before[2] = {g_Lists[0].GetDBRetCount(), g_Lists[1].GetDBRetCount()};
        wptest::CtxResult r(1, ctx(c.playerId, c.len));
        m_mgr->ProcessDbRet(&r);
        EXPECT_EQ(g_Lists[0].GetDBRetCount() - before[0], c.first) << c.playerId << " " << c.len;
        EXPECT_EQ(g_Lists[1].GetDBRetCount() - before[1], c.second) << c.playerId << " " << c.len;
    }
    m_mgr->ProcessDbRet(nullptr);
    for (SPlayerItemList& l : g_Lists) l.Unit();
    SSetItemOwnerOps(SItemOwnerOps());
}

TEST_F(Items, ClientRequestsReachTheSendersListAndTreasureNewsIsCheckedFirst) {
    // The router's size table lets through only these lengths (a wrong one kicks the sender).
    SInitC2SProtocolSize();
    EXPECT_EQ(g_C2SProtoSize[12], 13u);
    EXPECT_EQ(g_C2SProtoSize[13], 11u);
    EXPECT_EQ(g_C2SProtoSize[14], 15u);
    EXPECT_EQ(g_C2SProtoSize[15], 5u);
    for (i32 i = 0; i < 2; ++i) g_Lists[i].Init(i), g_Lists[i].SetLoaded(1);
    SItemOwnerOps ops = TwoPlayers();
    // The use request asks for the sender's avatar (there is none, so nothing is drunk).
    static std::vector<i32> asked;
    asked.clear();
    ops.avatar = [](i32 player) -> SNpc* {
        asked.push_back(player);
        return nullptr;
    };
    SSetItemOwnerOps(ops);
    SItem* p = Make(kPotion, 3);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(g_Lists[1].Add(p->GetPoolIndex(), 0, nullptr), 1u);
    m_made.clear();  // the list owns it now
    const u32 id = p->GetID();
    auto where = [&](SItemPos* pos) { return g_Lists[1].GetItemPos(id, pos, nullptr); };
    SItemPos at;
    ASSERT_EQ(where(&at), 1u);
    u8 use[13] = {12};
    std::memcpy(use + 1, &id, 4);
    m_mgr->ProcessClientMsg(1, use, 13);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked, std::vector<i32>(asked.size(), 1));
    EXPECT_EQ(g_Lists[1].CountItemInBox(1, 1, 0, 0), 3);
    // Move and split within the item box; a destination or source of type 9 (the sell box) is dropped.
    auto cell = [](u8* m, i32 offset, const SItemPos& pos) {
        m[offset] = static_cast<u8>(pos.type);
        const i16 x = static_cast<i16>(pos.x), y = static_cast<i16>(pos.y);
        std::memcpy(m + offset + 1, &x, 2), std::memcpy(m + offset + 3, &y, 2);
    };
    SItemPos next = at;
    next.x = at.x + 1;
    u8 move[11] = {13};
    cell(move, 1, at), cell(move, 6, next);
    u8 toSellBox[11], fromSellBox[11];
    std::memcpy(toSellBox, move, 11), std::memcpy(fromSellBox, move, 11);
    toSellBox[6] = 9, fromSellBox[1] = 9;
    m_mgr->ProcessClientMsg(1, toSellBox, 11);
    m_mgr->ProcessClientMsg(1, fromSellBox, 11);
    SItemPos now;
    ASSERT_EQ(where(&now), 1u);
    EXPECT_EQ(now.x, at.x);
    m_mgr->ProcessClientMsg(0, move, 11);  // the other player's list holds nothing there
    ASSERT_EQ(where(&now), 1u);
    EXPECT_EQ(now.x, at.x);
    m_mgr->ProcessClientMsg(1, move, 11);
    ASSERT_EQ(where(&now), 1u);
    EXPECT_EQ(now.type, at.type);
    EXPECT_EQ(now.x, next.x);
    u8 split[15] = {14};
    cell(split, 1, next), cell(split, 6, at);
    const u32 two = 2;
    std::memcpy(split + 11, &two, 4);
    u8 splitToSellBox[15];
    std::memcpy(splitToSellBox, split, 15);
    splitToSellBox[6] = 9;
    m_mgr->ProcessClientMsg(1, splitToSellBox, 15);
    EXPECT_EQ(p->GetItemCount(), 3);
    m_mgr->ProcessClientMsg(1, split, 15);
    EXPECT_EQ(p->GetItemCount(), 1);
    EXPECT_EQ(g_Lists[1].CountItemInBox(1, 1, 0, 0), 3);
    // Throwing destroys the piece the sender names.
    const u8 toss[5] = {15, static_cast<u8>(id), static_cast<u8>(id >> 8), static_cast<u8>(id >> 16),
                        static_cast<u8>(id >> 24)};
    m_mgr->ProcessClientMsg(0, toss, 5);
    EXPECT_EQ(where(&now), 1u);
    m_mgr->ProcessClientMsg(1, toss, 5);
    EXPECT_EQ(where(&now), 0u);
    EXPECT_EQ(g_Lists[1].CountItemInBox(1, 1, 0, 0), 2);
    // Treasure news goes round every online player only when whole: n = 0 in 22 bytes and n = 2 with its two
    // texts do; n = 51, a short body, a short header or another sub do not.
    static u32 rounds;
    rounds = 0;
    ops.firstPlayer = [] {
        ++rounds;
        return g_Cursor = 0;
    };
    SSetItemOwnerOps(ops);
    std::vector<u8> news(22 + 256 * 2, 'a');
    news[0] = 16, news[1] = 0, news[20] = 0;
    m_mgr->ProcessCenterMsg(news.data(), 22);
    EXPECT_EQ(rounds, 1u);
    news[20] = 2;
    m_mgr->ProcessCenterMsg(news.data(), 22 + 256 * 2 - 1);
    news[20] = 51;
    m_mgr->ProcessCenterMsg(news.data(), static_cast<int>(news.size()));
    m_mgr->ProcessCenterMsg(news.data(), 21);
    news[1] = 1, news[20] = 0;
    m_mgr->ProcessCenterMsg(news.data(), 22);
    EXPECT_EQ(rounds, 1u);
    news[1] = 0, news[20] = 2;
    m_mgr->ProcessCenterMsg(news.data(), static_cast<int>(news.size()));
    EXPECT_EQ(rounds, 2u);
    for (SPlayerItemList& l : g_Lists) l.Unit();
    SSetItemOwnerOps(SItemOwnerOps());
}

}  // namespace
