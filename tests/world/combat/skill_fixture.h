// Skill tables for tests: the template, level-rate, level, series, profession, enhancement, effect-group and
// status tables written from rows the test gives, registered and bound to the test thread through a world
// configuration list, with an actor pool and the skill store.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../../support/cfg_support.h"
#include "../../support/test_support.h"
#include "core/world_cfg_list.h"
#include "world/combat/combat_stores.h"
#include "world/combat/skill_cfgs.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_store.h"

namespace orvtest {

// One row: column name -> cell; every other declared column is 0 (texts empty), except the levels (1).
using SkillRow = std::map<std::string, std::string>;

// The text of a table over a declaration: every declared column, the rows' cells or the defaults.
inline std::string TabText(const STabConfigDecleration& decl, const std::vector<SkillRow>& rows,
                           const SkillRow& defaults = {}) {
    // Rows and columns are joined into tab-separated text with CRLF line ends. For columns a
    // (number) and b (text) and one row {a: 7}, the result is "a\tb", then "0\t0", then "7\t" with
    // an empty last cell.
    std::string head, marks;
    for (size_t i = 0; i < decl.cols.size(); ++i) {
        head += (i ? "\t" : "") + decl.cols[i].name;
        // This zero row goes in ahead of the test's rows, text columns included, so the first row
        // a test gives has id 1, the second id 2.
        marks += i ? "\t0" : "0";
    }
    std::string text = head + "\r\n" + marks + "\r\n";
    for (const SkillRow& r : rows) {
        // The declaration drives the loop, so cells come out in header order whatever the map's
        // order, and a key in the row that names no declared column is dropped without an error.
        for (size_t i = 0; i < decl.cols.size(); ++i) {
            const std::string& n = decl.cols[i].name;
            auto it = r.find(n);
            auto d = defaults.find(n);
            // The row's own cell wins, even an empty one, then the table's default, then the
            // fallback for the column type.
            std::string v = it != r.end() ? it->second
                            : d != defaults.end() ? d->second
                                                  : (decl.cols[i].type == STAB_COL_STR ? "" : "0");
            text += (i ? "\t" : "") + v;
        }
        text += "\r\n";
    }
    return text;
}

inline std::string SkillTplText(const std::vector<SkillRow>& rows) {
    // These defaults reach only the rows the test gives; the leading zero row keeps level 0.
    return TabText(SSkillTemplateSet::m_Creator.GetDecleration(), rows,
                   {{"skill_attr_lv", "1"}, {"skill_attr_max_lv", "1"}, {"skill_attr_type", "0"}});
}

// A derived fixture changes a table by overriding its row function. SetUp calls these functions,
// not a constructor, so the override is the one that runs.
class SkillWorld : public ::testing::Test {
protected:
    // An empty list still yields a table with the header and the zero row.
    virtual std::vector<SkillRow> Skills() const { return {}; }
    // Rows of "SkillRtCfg": by default 10 levels, every rate 100.
    virtual std::vector<SkillRow> Rates() const {
        // Behind the zero row these ten take ids 1 to 10, so the id equals the level.
        std::vector<SkillRow> r(10);
        for (auto& row : r)
            for (const auto& c : SSkillLvRtCfg::m_Creator.GetDecleration().cols) row[c.name] = "100";
        return r;
    }
    virtual std::vector<SkillRow> Levels() const { return {}; }
    // The one series has id 1 and names skill 1 as its first subskill.
    virtual std::vector<SkillRow> Series() const { return {{{"mainseries_subskill_0", "1"}}}; }
    virtual std::vector<SkillRow> Profs() const { return {}; }
    virtual std::vector<SkillRow> Talents() const { return {}; }
    virtual std::vector<SkillRow> TalentGroups() const { return {}; }
    virtual std::vector<SkillRow> Enhances() const { return {}; }
    virtual std::vector<SkillRow> EffectGroups() const { return {}; }
    // The status table text ("NpcStatus").
    virtual std::string Statuses() const { return "status_persist\tstatus_group\r\n0\t0\r\n"; }

    // The order matters: tables are written, their creators registered, everything loaded, the
    // list initialised and bound, and only then the stores set up. A failed ASSERT leaves only
    // this function, so an override that goes on after calling it should check HasFatalFailure
    // first.
    void SetUp() override {
        // Puts a default set in place, so that operations installed by an earlier test don't carry
        // over.
        SSetNpcPlayerOps(SNpcPlayerOps());
        Write("skilltemplate.txt", SkillTplText(Skills()));
        Write("skllrtcfg.txt", TabText(SSkillLvRtCfg::m_Creator.GetDecleration(), Rates()));
        Write("skilllevel.txt", TabText(SSkillLvInfoSet::m_Creator.GetDecleration(), Levels()));
        Write("mainskill.txt", TabText(SMainSeriesRelationSet::m_Creator.GetDecleration(), Series()));
        Write("profseriesskill.txt", TabText(SProfSkillMainSeriesRelationSet::m_Creator.GetDecleration(), Profs()));
        Write("talent.txt", TabText(STalentCfg::m_Creator.GetDecleration(), Talents()));
        Write("talentgroup.txt", TabText(STalentGroupSet::m_Creator.GetDecleration(), TalentGroups()));
        Write("skillenhance.txt", TabText(SSkillEnhanceSet::m_Creator.GetDecleration(), Enhances()));
        Write("skilleffectgroup.txt", TabText(SSkillEfGrpCfg::m_Creator.GetDecleration(), EffectGroups()));
        Write("status.txt", Statuses());
        Write("npccfg.ini", "[NpcCommonVar]\r\nnpc_relax_interval=10000\r\nnpc_attr_init_lv_append=0\r\n");
        tpl = std::make_unique<SSkillTemplateSetCreator>(dir.file("skilltemplate.txt").c_str());
        rt = std::make_unique<SSkillLvRtCfgCreator>(dir.file("skllrtcfg.txt").c_str());
        lv = std::make_unique<SSkillLvInfoSetCreator>(dir.file("skilllevel.txt").c_str());
        ms = std::make_unique<SMainSeriesRelationSetCreator>(dir.file("mainskill.txt").c_str());
        ps = std::make_unique<SProfMainSeriesRelationSetCreator>(dir.file("profseriesskill.txt").c_str());
        en = std::make_unique<SSkillEnhanceSetCreator>(dir.file("skillenhance.txt").c_str());
        eg = std::make_unique<SSkillEfGrpCfgCreator>(dir.file("skilleffectgroup.txt").c_str());
        st = std::make_unique<SStatusTemplateSetCreator>(dir.file("status.txt").c_str());
        ta = std::make_unique<TalentCfgCreator>(dir.file("talent.txt").c_str());
        tg = std::make_unique<STalentGroupSetCreator>(dir.file("talentgroup.txt").c_str());
        npc = std::make_unique<SNpcCfgCreator>(dir.file("npccfg.ini").c_str());
        mgr = SCreateLogicCfgMgr();
        // The manager gets a plain pointer; the fixture keeps ownership of each creator.
        mgr->RegCfg("SkillTemplate", tpl.get(), 1);
        mgr->RegCfg("SkillRtCfg", rt.get(), 1);
        mgr->RegCfg("SkillLevel", lv.get(), 1);
        mgr->RegCfg("MainSkill", ms.get(), 1);
        mgr->RegCfg("ProfSeriesSkill", ps.get(), 1);
        mgr->RegCfg("SkillEnhance", en.get(), 1);
        mgr->RegCfg("SkillEffectGroup", eg.get(), 1);
        mgr->RegCfg("NpcStatus", st.get(), 1);
        mgr->RegCfg("Talent", ta.get(), 1);
        mgr->RegCfg("TalentGroup", tg.get(), 1);
        mgr->RegCfg("NpcCfg", npc.get(), 1);
        RegListCfgsLeft(mgr);
        // Every registration has to come before this call, since it loads them in one pass.
        ASSERT_EQ(mgr->LoadAll(), 1u);
        list = std::make_unique<SWorldCfgList>();
        ASSERT_EQ(list->Init(mgr), 1u);
        // Bound only after Init succeeded; the binding is a raw pointer, which TearDown clears
        // before the list is destroyed.
        SBindCfgList(list.get());
        ASSERT_EQ(SNpcStore::InitSlots(64), 1u);
        ASSERT_EQ(SSkillStore::Init(), 1u);
        ASSERT_EQ(SStatusStore::Init(), 1u);
    }
    // Undoes SetUp from the top down: actors go while the configuration is still bound, then the
    // binding, the list and last the manager. GoogleTest runs this even after a fatal failure in
    // SetUp.
    void TearDown() override {
        SNpcStore::Unit();
        SBindCfgList(nullptr);
        // The list is null if SetUp stopped at a failed LoadAll.
        if (list) list->Unit();
        list.reset();
        if (mgr) {
            mgr->UnloadAll();
            mgr->Release();
        }
    }

    // The ASSERT returns from this helper alone, so SetUp carries on after a failed write, with
    // the test already marked as failed.
    void Write(const char* name, const std::string& text) { ASSERT_TRUE(WriteFile(dir.file(name), text)); }
    // A live actor of the store; kind 0 with an owner index makes a player's avatar.
    SNpc* Make(u32 kind = 1, i32 owner = -1) { return SNpcStore::GetNpc(SNpcStore::Create(kind, owner)); }

    // Declared first and therefore destroyed last, after the creators built on its files.
    TempDir dir;
    std::unique_ptr<SSkillTemplateSetCreator> tpl;
    std::unique_ptr<SSkillLvRtCfgCreator> rt;
    std::unique_ptr<SSkillLvInfoSetCreator> lv;
    std::unique_ptr<SMainSeriesRelationSetCreator> ms;
    std::unique_ptr<SProfMainSeriesRelationSetCreator> ps;
    std::unique_ptr<SSkillEnhanceSetCreator> en;
    std::unique_ptr<SSkillEfGrpCfgCreator> eg;
    std::unique_ptr<SStatusTemplateSetCreator> st;
    std::unique_ptr<TalentCfgCreator> ta;
    std::unique_ptr<STalentGroupSetCreator> tg;
    std::unique_ptr<SNpcCfgCreator> npc;
    // Ended through Release in TearDown, not by delete, hence no smart pointer.
    ILogicCfgMgr* mgr = nullptr;
    std::unique_ptr<SWorldCfgList> list;
};

}  // namespace orvtest
