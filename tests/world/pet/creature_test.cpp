// The pet tables and settings, the pet store's ids, the pet module's creation and queries, and a pet without
// an owner: its rolls at their thresholds, its attribute formulas, up-mix degrades, skill study and messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "tests/world/pet/creature_fixture.h"
#include "world/pet/creature.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilltemplate.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/creature_transfer.h"

namespace {

using crttest::Row;

// The process seed whose next SLogicRand(n) is r.
u32 SeedFor(i32 n, u32 r) {
    for (u32 seed = 1;; ++seed) {
        SSetProcessRandSeed(seed);
        if (SLogicRand(n) == r) {
            SSetProcessRandSeed(seed);
            return seed;
        }
    }
}

class CreatureCfgs : public ::testing::Test {
protected:
    virtual std::vector<Row> Templates() const {
        Row rolls = crttest::CreatureRow("Rolls");
        // Candidate 0 at threshold 500, candidate 1 sure.
        rolls["creature_attr_hold_0"] = "11", rolls["creature_attr_hold_0_range"] = "500";
        rolls["creature_attr_hold_1"] = "22";
        rolls["creature_attr_base_fitp_0"] = "33", rolls["creature_attr_base_fitp_0_range"] = "500";
        rolls["creature_attr_base_fitp_1"] = "44";
        rolls["creature_attr_base_randp_0"] = "55", rolls["creature_attr_base_randp_0_range"] = "500";
        rolls["creature_attr_base_randp_1"] = "66";
        rolls["creature_attr_npc_template_id0"] = "77", rolls["creature_attr_npc_template_id0_range"] = "500";
        rolls["creature_attr_npc_template_id1"] = "88", rolls["creature_attr_npc_template_id1_range"] = "1000";
        rolls["creature_attr_manual_skill_2"] = "9";  // the only manual skill sits in slot 2
        Row flat = crttest::CreatureRow("Flat");
        flat["creature_attr_base_randp_4"] = "100";
        return {crttest::CreatureRow("Wolf"), rolls, flat};
    }
    virtual std::string Cfg() const {
        std::string t = crttest::CreatureCfgText("extract_skill_itemid=2,6,1,0\r\n");
        t += "[CreatureFitLv]\r\nfitupdate5=-1\r\n[CreatureOpenGrid]\r\nskill_cnt_1=1000\r\nskill_cnt_8=1000\r\n"
             "[CreatureUpFit]\r\nfit_useitem_lv_range0=4\r\nfit_useitem_id2=2,6,3,0\r\n";
        return t;
    }
    void SetUp() override {
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        crttest::WriteCreatureTables(Templates(), {100, 200, 300}, Cfg());
        // Skills 1..8 are of the low pet grade (16), 9 of the high one (17).
        std::vector<Row> skills(9, Row{{"skill_attr_category_0", "16"}, {"skill_attr_lv", "1"}, {"skill_attr_max_lv", "1"}});
        skills[8]["skill_attr_category_0"] = "17";
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/skilltemplate.txt",
                                       tasktest::TabText(SSkillTemplateSet::m_Creator, skills)));
        mgr = SCreateLogicCfgMgr();
        crttest::RegCreatureTables(mgr);
        ASSERT_EQ(SRegWorldCombatCfg(mgr, "SkillTemplate"), 1);
        orvtest::RegListCfgsLeft(mgr);
        ASSERT_EQ(mgr->LoadAll(), 1u);
        list = std::make_unique<SWorldCfgList>();
        ASSERT_EQ(list->Init(mgr), 1u);
        SBindCfgList(list.get());
        ASSERT_EQ(SCreatureStore::InitSlots(8), 1u);
        seed = SGetProcessRandSeed();
    }
    void TearDown() override {
        SSetProcessRandSeed(seed);
        SBindCfgList(nullptr);
        list->Unit();
        list.reset();
        mgr->UnloadAll();
        mgr->Release();
        SCreatureStore::Unit();
        ASSERT_EQ(chdir("/"), 0);
    }

    orvtest::TempDir dir;
    ILogicCfgMgr* mgr = nullptr;
    std::unique_ptr<SWorldCfgList> list;
    SCreatureMgr creatures;
    u32 seed = 0;
};

// The copies a new pet reads instead of the cells and keys stay what those read, and a new text replaces them.
TEST_F(CreatureCfgs, TheTemplateAndSettingsCopiesReadAsTheirCellsAndKeys) {
    const SCreatureTemplateSet* set = SGetCreatureTemplateSet();
    ASSERT_NE(set, nullptr);
    ASSERT_GT(set->GetRowNum(), 0);
    for (i32 r = 0; r < set->GetRowNum(); ++r) {
        const i32* row = set->IntRow(r);
        ASSERT_NE(row, nullptr);
        for (i32 c = 0; c < SCREATURE_TEMPLATE_COLS; ++c) EXPECT_EQ(row[c], static_cast<i32>(set->GetInt(r, c))) << r << "," << c;
        EXPECT_EQ(row[creature_attr_name], -1);
    }
    EXPECT_EQ(set->IntRow(set->GetRowNum()), nullptr);
    EXPECT_EQ(set->IntRow(-1), nullptr);

    const SCreatureCfg* cfg = SGetCreatureCfg();
    ASSERT_NE(cfg, nullptr);
    const SCreatureFormulaCfg& f = cfg->Formula();
    EXPECT_EQ(f.fitparam, cfg->Common(fitparam));
    EXPECT_EQ(f.maxGenius, cfg->Common(max_genius));
    EXPECT_EQ(f.maxLoyal, cfg->Common(max_loyal));
    for (i32 i = 0; i < 6; ++i) {
        EXPECT_EQ(f.fitConst[i], cfg->Int(SCCS_FITCONST, i));
        EXPECT_EQ(f.fitProb[i], cfg->Int(SCCS_FITPROB, i));
        EXPECT_EQ(f.grew[i], cfg->Int(SCCS_GREW, i));
    }

    SCreatureCfg other("", &SCreatureCfg::m_Creator.GetSections());
    ASSERT_EQ(other.LoadText("[CreatureCommonVar]\r\nfitparam=7\r\nmax_loyal=90\r\n[Creaturegrew]\r\nattr5=33\r\n"), 1u);
    EXPECT_EQ(other.Formula().fitparam, 7);
    EXPECT_EQ(other.Formula().maxLoyal, 90);
    EXPECT_EQ(other.Formula().maxGenius, -1);  // a key the text lacks
    EXPECT_EQ(other.Formula().grew[5], 33);
    ASSERT_EQ(other.LoadText("[CreatureCommonVar]\r\nfitparam=8\r\n"), 1u);
    EXPECT_EQ(other.Formula().fitparam, 8);
    EXPECT_EQ(other.Formula().grew[5], -1);

    SCreatureTemplateSet rows("", &SCreatureTemplateSet::m_Creator.GetDecleration());
    ASSERT_EQ(rows.LoadText("creature_attr_id\tcreature_attr_uselv\r\n0\t0\r\n5\t12\r\n6\t13\r\n"), 1u);
    ASSERT_EQ(rows.GetRowNum(), 2);
    EXPECT_EQ(rows.IntRow(1)[creature_attr_uselv], 13);
    ASSERT_EQ(rows.LoadText("creature_attr_id\tcreature_attr_uselv\r\n0\t0\r\n5\t21\r\n"), 1u);
    EXPECT_EQ(rows.IntRow(0)[creature_attr_uselv], 21);
    EXPECT_EQ(rows.IntRow(1), nullptr);
}

TEST_F(CreatureCfgs, TablesQueryersAndSettings) {
    EXPECT_EQ(SCreatureTemplateSet::m_Creator.GetDecleration().cols.size(), 87u);
    SCreatureTemplateQueryer wolf(1), none(0), past(4);
    ASSERT_TRUE(wolf.IsValid());
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(past.IsValid());
    EXPECT_STREQ(wolf.GetStr(creature_attr_name), "Wolf");
    EXPECT_EQ(wolf.GetRandBaseVal(0), 80);
    EXPECT_EQ(wolf.GetBaseAttrVal(5), 100);
    EXPECT_EQ(wolf.GetBaseAttrVal(6), 0);  // past its group
    EXPECT_EQ(none.GetFitAttrVal(0), 0);
    EXPECT_EQ(SCreatureLvUpQueryer(2).GetExpLow(), 200);
    EXPECT_EQ(SCreatureLvUpQueryer(4).GetExpLow(), 0);

    const SCreatureCfg* cfg = SGetCreatureCfg();
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->Common(fitparam), 2);
    EXPECT_STREQ(cfg->GetStr(SCCS_COMMON, extract_skill_itemid), "2,6,1,0");
    EXPECT_EQ(cfg->Common(mix_cost), -1);                       // a key the file lacks
    EXPECT_EQ(cfg->Int(SCCS_FIGHT, enablechallenge_cnt), -1);  // a section the file lacks
    EXPECT_EQ(cfg->Int(SCCS_OPENGRID, 7), 1000);                // skill_cnt_8
    EXPECT_EQ(cfg->GetUpFitUseItemRange(0), 4);
    EXPECT_EQ(cfg->GetUpFitUseItemRange(3), 0);
    EXPECT_STREQ(cfg->GetUpFitUseItem(2), "2,6,3,0");
    EXPECT_STREQ(cfg->GetUpFitUseItem(3), "");
    EXPECT_EQ(cfg->GetUpmixFaildLvRange(1), 6);
    EXPECT_EQ(cfg->GetUpmixFaildDegrade(1), 2);
    EXPECT_EQ(cfg->GetUpmixFaildDegrade(4), 0);

    EXPECT_EQ(creatures.GetUseLv(1), 3);
    EXPECT_EQ(creatures.GetUseLv(0), 0);
    EXPECT_EQ(creatures.GetOptionGrow(2, 1), 22);
    EXPECT_EQ(creatures.GetCFNormalNpcTmpId(9), -1);
    EXPECT_STREQ(creatures.GetCreatureName(2), "Rolls");
    EXPECT_STREQ(creatures.GetCreatureName(4), "");
    const struct {
        u32 r;
        i32 idx;
    } ranges[] = {{100, 0}, {101, 1}, {300, 2}, {350, 3}, {400, 3}, {401, 4}};
    for (const auto& c : ranges) {
        SeedFor(1000, c.r);
        EXPECT_EQ(creatures.GetRandomRangeIdx(100, 200, 300, 400), c.idx) << c.r;
    }
}

TEST_F(CreatureCfgs, StoreIdsAndCreation) {
    SCreatureStore::ResetIdGen();
    // Template 0 and one past the rows leave the pool and the ids alone.
    EXPECT_EQ(creatures.CreateCreature(0), nullptr);
    EXPECT_EQ(creatures.CreateCreature(4), nullptr);
    EXPECT_EQ(SCreatureStore::GetUsedCount(), 0);
    SCreature* first = creatures.CreateCreature(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetID(), 4294966296u);
    EXPECT_EQ(SCreatureStore::GetUsedCount(), 1);
    u32 id = 0;
    for (int k = 2; k <= 1000; ++k) SCreatureStore::Abandon(SCreatureStore::Require(id));
    EXPECT_EQ(id, 4294967295u);
    SCreature* next = creatures.CreateCreatureByMix(2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetID(), 1u);  // 0 is skipped
    EXPECT_NE(first->GetUUID().Text(), std::string(next->GetUUID().Text()));
    creatures.DestoryCreature(first);
    creatures.DestoryCreature(next);
    creatures.DestoryCreature(nullptr);
    EXPECT_EQ(SCreatureStore::GetUsedCount(), 0);

    // A full pool spends the id all the same.
    std::vector<SCreature*> all;
    while (SCreature* p = creatures.CreateCreature(1)) all.push_back(p);
    EXPECT_GE(all.size(), 8u);
    const u32 before = all.back()->GetID();
    EXPECT_EQ(SCreatureStore::Require(id), nullptr);
    EXPECT_EQ(id, before + 2);
    for (SCreature* p : all) creatures.DestoryCreature(p);
}

TEST_F(CreatureCfgs, RollsAtTheirThresholds) {
    SCreature pet;
    ASSERT_EQ(pet.Init(5, 2), 1u);
    // r equal to a threshold: growth and body rolls fail (strictly below), fit and base rolls pass.
    const struct {
        u32 r;
        i32 grow, fit, base;
        u32 npc;
    } cases[] = {{499, 11, 33, 55, 77}, {500, 22, 33, 55, 88}, {501, 22, 44, 66, 88}};
    for (const auto& c : cases) {
        SeedFor(1000, c.r);
        EXPECT_EQ(pet.GetRandGrowVal(), c.grow) << c.r;
        SeedFor(1000, c.r);
        EXPECT_EQ(pet.GetRandFitpP(), c.fit) << c.r;
        SeedFor(1000, c.r);
        EXPECT_EQ(pet.GetRandBaseP(), c.base) << c.r;
        SeedFor(1000, c.r);
        pet.RandomNpcTemplateId();
        EXPECT_EQ(pet.GetNpcTemplateId(), c.npc) << c.r;
    }
    // One manual skill in slot 2: the index is drawn among the first one slot, an empty one.
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(pet.Init(5, 2), 1u);
        EXPECT_EQ(pet.GetMaunualSkillCfgIdx(), 0);
        EXPECT_EQ(pet.GetMaunualSkill(), nullptr);
    }
    // A fresh pet: level 1, full loyalty, the template's guard type, body and life time.
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_lv), 1);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_loyal), 100);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_guardtype), 1);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_lifetime), 100);
    EXPECT_EQ(pet.GetUnaryAttr(13), 0);
    EXPECT_STREQ(pet.GetName(), "Rolls");
    EXPECT_LE(pet.GetGenius(), 5);
    EXPECT_EQ(pet.Init(5, 0), 0u);
}

TEST_F(CreatureCfgs, ChecksWithoutAnOwner) {
    SCreature pet;
    ASSERT_EQ(pet.Init(5, 1), 1u);
    // Without an owner the level limit is 0: level 1 is above it.
    EXPECT_EQ(pet.ChkCanBeActive(), 4);
    EXPECT_EQ(pet.ChkInvalid(), creature_invalid_lesslv);
    pet.Lock();
    EXPECT_EQ(pet.ChkCanBeActive(), 6);
    EXPECT_EQ(pet.CanBeTrade(), 0u);
    pet.Unlock();
    EXPECT_EQ(pet.CanBeTrade(), 1u);
    pet.LoadUnaryAttr(creature_unary_overdate, static_cast<i32>(SUnixTimeStamp()));
    EXPECT_EQ(pet.IsOverdate(), 0u);  // expiry equal to now
    EXPECT_EQ(pet.CanBeTrade(), 0u);  // time-limited
    pet.LoadUnaryAttr(creature_unary_overdate, static_cast<i32>(SUnixTimeStamp() - 5));
    EXPECT_EQ(pet.IsOverdate(), 1u);
    EXPECT_EQ(pet.ChkCanBeActive(), 3);
    EXPECT_EQ(pet.ChkInvalid(), creature_invalid_overtime);
    // The state change is refused with the check's code; the value and its flag stay.
    pet.SetUnaryAttr(creature_unary_state, creature_state_guard);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_state), 0);
    EXPECT_EQ(pet.IsUnaryChged(creature_unary_state), 0u);
    // Experience is refused while the pet is in the list.
    pet.ModUnaryAttr(creature_unary_exp, 50);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_exp), 0);
    // Clamps of fit and loyalty; mix times stop at 2.
    pet.SetUnaryAttr(creature_unary_fit, 50);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_fit), 10);
    pet.ModUnaryAttr(creature_unary_loyal, -500);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_loyal), 0);
    EXPECT_EQ(pet.AddMixTimes(2), 1u);
    EXPECT_EQ(pet.ChkEnableMix(), 0u);
    EXPECT_EQ(pet.AddMixTimes(1), 0u);
    EXPECT_EQ(pet.AddMixTimes(-3), 0u);  // as unsigned far above 2
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_mixtimes), 2);
    EXPECT_EQ(pet.GetScoreIdByScoreIdx(5), 49);
    EXPECT_EQ(pet.GetScoreIdByScoreIdx(6), -1);
}

TEST_F(CreatureCfgs, StarPercentageAndUpmixDegrade) {
    SCreature pet;
    ASSERT_EQ(pet.Init(5, 1), 1u);
    // Own percentages 80 of 100: (480 - 300) x 100 / (600 - 300).
    EXPECT_EQ(pet.CalcBaseStarP(), 60);
    EXPECT_EQ(pet.GetBaseAttrVal(0, 0), 80);
    pet.SetBaseExtra(7);
    EXPECT_EQ(pet.GetBaseAttrVal(0, 1), 87);  // the largest candidate (80) and the extra
    SCreature flat;
    ASSERT_EQ(flat.Init(6, 3), 1u);
    EXPECT_EQ(flat.CalcBaseStarP(), 0);  // divisor 0

    // Fit 5 fails at fitupdate5 = -1: it falls to degrade_lv1 (5 <= level_range1 = 6); at fit 0 it stays 0.
    const struct {
        i32 fit, after;
    } cases[] = {{5, 2}, {0, 0}, {3, 0}, {7, 5}, {12, 8}};
    for (const auto& c : cases) {
        pet.LoadUnaryAttr(creature_unary_fit, c.fit);
        EXPECT_EQ(pet.GetUpMixDegrade(), c.after) << c.fit;
    }
    pet.LoadUnaryAttr(creature_unary_fit, 5);
    EXPECT_EQ(pet.DoUpmix(), 0u);
    EXPECT_EQ(pet.GetUnaryAttr(creature_unary_fit), 2);
}

TEST_F(CreatureCfgs, StudyAlwaysReplacesAtNineSkills) {
    SCreature pet;
    ASSERT_EQ(pet.Init(5, 1), 1u);
    pet.SetSkills(nullptr, 0);
    pet.StudyDescSkill(4001);  // not a skill id
    EXPECT_EQ(pet.GetSkillCount(), 0u);
    pet.StudyDescSkill(30);  // no skill yet: always a new slot
    pet.StudyDescSkill(30);  // skill_cnt_1 = 1000: a new slot, even for a skill it has
    EXPECT_EQ(pet.GetSkillCount(), 2u);
    // Nine skills: always a replacement, of the grade study_high_skill_pro (missing: -1) never picks.
    const u32 nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int round = 0; round < 30; ++round) {
        pet.SetSkills(nine, 9);
        pet.StudyDescSkill(100);
        ASSERT_EQ(pet.GetSkillCount(), 9u);
        EXPECT_EQ(pet.ChkIsGraspSkill(100), 1u);
        EXPECT_EQ(pet.ChkIsGraspSkill(9), 1u);
    }
    EXPECT_EQ(pet.IsExtractSkill(17), 1u);
    EXPECT_EQ(pet.IsExtractSkill(12), 0u);
    EXPECT_EQ(pet.DoExtractSkill(12), 0u);
    // Skills past 9 or outside 1..4000 do not enter the list.
    const u32 many[] = {0, 4001, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    pet.SetSkills(many, 12);
    EXPECT_EQ(pet.GetSkillCount(), 9u);
    EXPECT_EQ(pet.GetDescSkillIdByIdx(0), 1u);
    EXPECT_EQ(pet.RmvSkill(1), 1u);
    EXPECT_EQ(pet.RmvSkill(1), 0u);
}

TEST_F(CreatureCfgs, MessageLayouts) {
    SCreature pet;
    ASSERT_EQ(pet.Init(0x01020304, 1), 1u);
    pet.LoadUnaryAttr(creature_unary_overdate, 0x0A0B0C0D);
    pet.SetBaseRandomP(5, 77);
    u8 rec[SCreature::kRecordMsgLen + 17];
    ASSERT_EQ(pet.PackRecord(rec, 4), 72u + 4 + 1);
    EXPECT_EQ(rec[0], 134);
    EXPECT_EQ(rec[1], 4);
    u32 v;
    std::memcpy(&v, rec + 2, 4);
    EXPECT_EQ(v, 0x01020304u);
    std::memcpy(&v, rec + 53, 4);
    EXPECT_EQ(v, 0x0A0B0C0Du);
    EXPECT_EQ(rec[71], 77);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec + 72), "Wolf");
    u8 skills[SCreature::kSkillMsgLen];
    const u32 ids[] = {5, 6};
    pet.SetSkills(ids, 2);
    ASSERT_EQ(pet.PackSkills(skills), 42u);
    EXPECT_EQ(skills[1], 3);
    std::memcpy(&v, skills + 10, 4);
    EXPECT_EQ(v, 6u);
    std::memcpy(&v, skills + 14, 4);
    EXPECT_EQ(v, 0u);

    // Pending changes: two unary attributes in index order, then nothing.
    u8 buf[6 + 6 * 13];
    pet.PackUnary(buf);
    pet.PackCompound(buf);
    pet.SetUnaryAttr(creature_unary_loyal, 40);
    pet.SetUnaryAttr(creature_unary_fit, 3);
    ASSERT_EQ(pet.PackUnary(buf), 6u + 5 * 2);
    EXPECT_EQ(buf[1], 1);
    EXPECT_EQ(buf[6], creature_unary_fit);
    EXPECT_EQ(buf[11], creature_unary_loyal);
    EXPECT_EQ(pet.PackUnary(buf), 0u);
    // Only derived attributes whose result changed are sent; a percent of 0 on 0 changes nothing.
    const i32 before = pet.GetCompoundAttr(creature_compound_explode, compound_current_idx);
    pet.ModCompoundAttr(creature_compound_phyatk, compound_append_idx, 5);
    pet.ModCompoundAttr(creature_compound_explode, compound_append_idx, 7);
    pet.SetCompoundAttr(creature_compound_magdef, compound_percent_idx, 0);
    ASSERT_EQ(pet.PackCompound(buf), 6u + 6 * 2);
    EXPECT_EQ(buf[1], 2);
    EXPECT_EQ(buf[6], creature_compound_phyatk);
    EXPECT_EQ(buf[7], 8);
    EXPECT_EQ(buf[12], creature_compound_explode);
    std::memcpy(&v, buf + 14, 4);
    EXPECT_EQ(static_cast<i32>(v), before + 7);
    EXPECT_EQ(pet.PackCompound(buf), 0u);
}

TEST_F(CreatureCfgs, TransferRecordsAndHeaders) {
    SCreature pet;
    ASSERT_EQ(pet.Init(5, 1), 1u);
    pet.SetUUID(SLUUID("pet-uuid-1"));
    pet.LoadUnaryAttr(creature_unary_exp, -5);
    pet.LoadUnaryAttr(creature_unary_overdate, 0x01020304);
    pet.LoadUnaryAttr(creature_unary_specialflag, creature_special_log | creature_special_fightrefresh);
    pet.SetNpcTemplateId(0x0A0B0C0D);
    const u32 ids[] = {11, 22};
    pet.SetSkills(ids, 2);
    SCreatureTransferDataV1 rec;
    pet.GetCreatureTransfersData(rec);
    u8 b[SCreatureTransferDataV1::kSize + 1];
    EXPECT_EQ(SCreatureTransHelper::SaveCreatureTransferData(rec, b, 174), 0u);
    ASSERT_EQ(SCreatureTransHelper::SaveCreatureTransferData(rec, b, sizeof b), 175u);
    u32 v;
    i64 e;
    u16 w;
    std::memcpy(&w, b, 2);
    EXPECT_EQ(w, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 2), "pet-uuid-1");
    std::memcpy(&w, b + 52, 2);
    EXPECT_EQ(w, 1);
    std::memcpy(&e, b + 77, 8);
    EXPECT_EQ(e, -5);  // sign-extended
    std::memcpy(&v, b + 99, 4);
    EXPECT_EQ(v, 22u);
    std::memcpy(&v, b + 131, 4);
    EXPECT_EQ(v, 0x0A0B0C0Du);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 141), "Wolf");
    std::memcpy(&v, b + 158, 4);
    EXPECT_EQ(v, 0x01020304u);
    std::memcpy(&v, b + 167, 4);
    EXPECT_EQ(v, 1u);  // only the stored flag

    // A 64-bit experience past 32 bits is read back as its low 32 bits; a record without a body template
    // keeps the template row's.
    const i64 big = 0x100000007LL;
    std::memcpy(b + 77, &big, 8);
    std::memset(b + 131, 0, 4);
    SCreatureTransferDataV1 back;
    EXPECT_EQ(SCreatureTransHelper::LoadCreatureTransferDataV1(b, 174, back), 0u);
    ASSERT_EQ(SCreatureTransHelper::LoadCreatureTransferDataV1(b, 175, back), 175u);
    SCreature other;
    ASSERT_EQ(other.Init(6, 2), 1u);
    other.SetCreatureTransfersData(back);
    EXPECT_EQ(other.GetUnaryAttr(creature_unary_exp), 7);
    EXPECT_EQ(other.GetNpcTemplateId(), 500u);  // the template row's body
    EXPECT_STREQ(other.GetUUID().Text(), "pet-uuid-1");
    EXPECT_EQ(other.GetSkillCount(), 2u);
    // Version 0: 158 bytes, the tail reads 0.
    b[0] = b[1] = 0;
    ASSERT_EQ(SCreatureTransHelper::LoadCreatureTransferDataV1(b, 158, back), 158u);
    EXPECT_EQ(back.overdate, 0u);
    EXPECT_EQ(SCreatureTransHelper::LoadCreatureTransferDataV1(b, 157, back), 0u);

    // Headers: version 0 needs 9 bytes, 1 needs 10, 2 and above 26.
    SCreatureDBDataHeaderV2 h;
    h.count = 3, h.curIdx = -1, h.curState = 2, h.extendNum = 1, h.spiritStatus = 9, h.coolDownEnd = 77;
    u8 hb[26];
    EXPECT_EQ(SCreatureTransHelper::SaveCreatureHeader(h, hb, 25), 0u);
    ASSERT_EQ(SCreatureTransHelper::SaveCreatureHeader(h, hb, 26), 26u);
    SCreatureDBDataHeaderV2 r;
    EXPECT_EQ(SCreatureTransHelper::LoadCreatureHeaderV2(hb, 25, r), 0u);
    ASSERT_EQ(SCreatureTransHelper::LoadCreatureHeaderV2(hb, 26, r), 26u);
    EXPECT_EQ(r.curIdx, -1);
    EXPECT_EQ(r.spiritStatus, 9u);
    EXPECT_EQ(r.coolDownEnd, 77u);
    hb[0] = 1;
    ASSERT_EQ(SCreatureTransHelper::LoadCreatureHeaderV2(hb, 10, r), 10u);
    EXPECT_EQ(r.extendNum, 1);
    EXPECT_EQ(r.coolDownEnd, 0u);
    EXPECT_EQ(SCreatureTransHelper::LoadCreatureHeaderV2(hb, 9, r), 0u);
    hb[0] = 0;
    ASSERT_EQ(SCreatureTransHelper::LoadCreatureHeaderV2(hb, 9, r), 9u);
    EXPECT_EQ(r.extendNum, 0);
    EXPECT_EQ(r.curState, 2);
}

// A world core with its own generator, current for its life, beside a template whose every roll has several
// candidates, two manual skills and nine description skills at even chance.
class CreatureDraws : public CreatureCfgs {
protected:
    class OwnCore : public SServerCore {
    public:
        OwnCore() : SServerCore(SRCT_WORLD), m_scope(this, 1) {}
        void CoreProc(const std::atomic<u32>*) override {}
        void ProcessDbRet(IProcResult*) override {}

    private:
        SCurRunnerCoreScope m_scope;
    };
    std::vector<Row> Templates() const override {
        Row r = crttest::CreatureRow("Mixed");
        r["creature_attr_passive_skill_p"] = "50";
        for (int i = 0; i < 9; ++i) r["creature_attr_passive_skill_" + std::to_string(i)] = std::to_string(i + 1);
        r["creature_attr_manual_skill_1"] = "3", r["creature_attr_manual_skill_3"] = "4";
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i), at = std::to_string(200 * (i + 1) - 1);
            r["creature_attr_lifetime_" + n] = std::to_string(10 + i);
            for (const char* g : {"creature_attr_base_randp_", "creature_attr_hold_", "creature_attr_base_fitp_"}) {
                r[g + n] = std::to_string(20 + 7 * i);
                r[g + n + "_range"] = at;
            }
        }
        return {r};
    }
    // The pet's record bytes without its UUID, and its six scores.
    static std::vector<u8> Rolled(const SCreature& pet) {
        SCreatureTransferDataV1 rec;
        pet.GetCreatureTransfersData(rec);
        std::vector<u8> b(SCreatureTransferDataV1::kSize);
        EXPECT_EQ(SCreatureTransHelper::SaveCreatureTransferData(rec, b.data(), static_cast<u32>(b.size())), b.size());
        std::memset(b.data() + 2, 0, 50);
        for (i32 i = 0; i < 6; ++i) b.push_back(static_cast<u8>(pet.GetScore(i)));
        return b;
    }
};

// A pet made on a world core draws what SLogicRand draws there, in the same order and number: from one seed it
// is the pet the process generator makes, and both generators end on the same state.
TEST_F(CreatureDraws, ACoreRollsThePetTheProcessGeneratorRollsFromOneSeed) {
    u32 skills = 0;
    for (const u32 seed : {1u, 77u, 123456789u, 0xFFFFFFFFu, 2024u, 31337u}) {
        SCreature offCore, onCore;
        SSetProcessRandSeed(seed);
        ASSERT_EQ(offCore.Init(5, 1), 1u);
        {
            OwnCore core;
            core.SetRandSeed(seed);
            ASSERT_EQ(onCore.Init(5, 1), 1u);
            EXPECT_EQ(core.GetRandSeed(), SGetProcessRandSeed()) << seed;
        }
        EXPECT_EQ(Rolled(onCore), Rolled(offCore)) << seed;
        skills += offCore.GetSkillCount();
    }
    // The rolls did vary: some skills were drawn, not all of them every time.
    EXPECT_GT(skills, 0u);
    EXPECT_LT(skills, 6u * 9u);
}

// Attribute formula rows: factors and constants per attribute index.
class CreatureFormula : public CreatureCfgs {
protected:
    std::string Cfg() const override {
        return "[CreatureCommonVar]\r\nfitparam=2\r\nmax_fit=10\r\n"
               "[CreatureFitProb]\r\nattr0=100\r\nattr1=100\r\nattr2=600000\r\n"
               "[Creaturegrew]\r\nattr0=100\r\nattr1=1\r\nattr2=1\r\n"
               "[CreatureFitConst]\r\nfit_const0=0\r\nfit_const1=100\r\nfit_const2=0\r\n";
    }
};

TEST_F(CreatureFormula, ResultValuesByHand) {
    SCreature pet;
    ASSERT_EQ(pet.Init(5, 1), 1u);
    pet.LoadUnaryAttr(creature_unary_lv, 50);
    // b = 80, growth 30, fit multiplier 10 (coefficient 10 -> + 1), fit 0.
    // 0: A = 80 x 100 x 100, B = 30 x 100 x 100: 50 x 100 x 1100000 / 1e8 = 55, + 1.
    EXPECT_EQ(pet.GetResultAttrVal(0), 56);
    // 1: A = (80 - 100) x 100 x 100 = -200000, B = 3000: -9 + 1 is floored at 0.
    EXPECT_EQ(pet.GetResultAttrVal(1), 0);
    // 2: A = 80 x 100 x 600000 wraps to 505032704: 50 x 100 x 505035704 / 1e8 = 25251, + 1.
    EXPECT_EQ(pet.GetResultAttrVal(2), 25252);
    EXPECT_EQ(pet.GetResultAttrVal(6), 0);
    EXPECT_EQ(pet.GetFitDelta(0, 3), 2 * 3 * 80 / 100);
    EXPECT_EQ(pet.GetFitDelta(0, 11), 0);
}

}  // namespace
