// A world-less fixture for actors: the NPC template, settings and PK relation tables written from rows the
// test gives, bound to the test thread through a world configuration list, an actor pool and a map pool.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../../support/cfg_support.h"
#include "../../support/motion_support.h"
#include "../../support/test_support.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "world/combat/combat_stores.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/map/zone_store.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"

namespace orvtest {

// One template row: column name -> cell; every other declared column is 0 (texts empty).
using NpcRow = std::map<std::string, std::string>;

// The template table text of these rows, every declared column present.
inline std::string NpcTemplateText(const std::vector<NpcRow>& rows) {
    SNpcTemplateSetCreator decl("unused");
    const auto& cols = decl.GetDecleration().cols;
    std::string head, marks;
    for (size_t i = 0; i < cols.size(); ++i) {
        head += (i ? "\t" : "") + cols[i].name;
        marks += i ? "\t0" : "0";
    }
    std::string text = head + "\r\n" + marks + "\r\n";
    for (const NpcRow& r : rows) {
        for (size_t i = 0; i < cols.size(); ++i) {
            auto it = r.find(cols[i].name);
            std::string v = it != r.end() ? it->second : (cols[i].type == STAB_COL_STR ? "" : "0");
            text += (i ? "\t" : "") + v;
        }
        text += "\r\n";
    }
    return text;
}

class NpcWorld : public ::testing::Test {
protected:
    // The rows the test's template table holds (template id = position + 1).
    virtual std::vector<NpcRow> Templates() const { return {}; }
    virtual std::string Settings() const {
        return "[NpcCommonVar]\r\nnpc_relax_interval=10000\r\nnpc_attr_init_lv_append=0\r\n"
               "npc_runtimel_A=0\r\nnpc_runtimel_B=10\r\nnpc_runtimel_C=100\r\n"
               "npc_runtimemdef_D=0\r\nnpc_runtimemdef_E=0\r\nnpc_runtimemdef_F=150\r\n";
    }
    virtual std::string PkRelations() const {
        return "npcpk_mode\tnpcpk_cond\tnpcpk_match\tnpcpk_result\tnpcpk_switch\r\n0\t0\t0\t0\t0\r\n"
               "0\t1\t1\t4\t2\r\n1\t1\t1\t4\t2\r\n4\t1\t1\t4\t1\r\n5\t1\t1\t8\t1\r\n";
    }

    // Tables of the test's own, registered before the empty rest.
    virtual void RegExtraCfgs(ILogicCfgMgr*) {}

    void SetUp() override {
        // The player layer's operations read tables and players this fixture does not have.
        SSetNpcPlayerOps(SNpcPlayerOps());
        if (const SMapPlayerOps* ops = SGetMapPlayerOps()) savedMapOps = *ops, hadMapOps = true;
        SSetMapPlayerOps(SMapPlayerOps{
            [](SPlayer*) -> SNpc* { return nullptr; }, [](SPlayer*, SMap*) {}, [](SPlayer*, SMap*) {},
            [](SPlayer*) {}, [](SPlayer*) {}, [](SPlayer*, i32, u32) {}, [](SPlayer*, i32, u32) {},
            [](SPlayer*, u32, u32, u32, u32) {}});
        ASSERT_TRUE(WriteFile(dir.file("npctemplate.txt"), NpcTemplateText(Templates())));
        ASSERT_TRUE(WriteFile(dir.file("npccfg.ini"), Settings()));
        ASSERT_TRUE(WriteFile(dir.file("pkrelation.txt"), PkRelations()));
        // Skills 1..4000, so that template skills can be owned.
        std::string skills = "skill_attr_lv\tskill_attr_max_lv\tskill_attr_basictype\tskill_attr_style\t"
                             "skill_attr_cooldown\tskill_attr_target\tskill_attr_damage_type\tskill_attr_hurtpercent\t"
                             "skill_attr_cost_val\tskill_attr_explode_prob\tskill_attr_explode_damage\t"
                             "skill_attr_missle_form\tskill_attr_missle_waittime\tskill_attr_missle_gendata\r\n"
                             "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
        for (int i = 0; i < 4000; ++i) skills += "1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
        ASSERT_TRUE(WriteFile(dir.file("skilltemplate.txt"), skills));
        tpl = std::make_unique<SNpcTemplateSetCreator>(dir.file("npctemplate.txt").c_str());
        cfg = std::make_unique<SNpcCfgCreator>(dir.file("npccfg.ini").c_str());
        pk = std::make_unique<SNpcPKRelationSetCreator>(dir.file("pkrelation.txt").c_str());
        skill = std::make_unique<SSkillTemplateSetCreator>(dir.file("skilltemplate.txt").c_str());
        mgr = SCreateLogicCfgMgr();
        mgr->RegCfg("NpcTemplate", tpl.get(), 1);
        mgr->RegCfg("NpcCfg", cfg.get(), 1);
        mgr->RegCfg("NpcPKRelation", pk.get(), 1);
        mgr->RegCfg("SkillTemplate", skill.get(), 1);
        RegExtraCfgs(mgr);
        RegNoMotionCfg(mgr);
        RegListCfgsLeft(mgr);
        ASSERT_EQ(mgr->LoadAll(), 1u);
        list = std::make_unique<SWorldCfgList>();
        ASSERT_EQ(list->Init(mgr), 1u);
        SBindCfgList(list.get());
        ASSERT_EQ(SNpcStore::InitSlots(64), 1u);
        ASSERT_EQ(SSkillStore::Init(), 1u);
        ASSERT_EQ(SMapPool::InitSlots(4), 1u);
        // The player library installs the map's actor calls at start-up; a test binary may not link it.
        SMapNpcOps npcs;
        npcs.getNpc = SNpcStore::GetNpc;
        npcs.destroyNpc = [](i32 index) {
            if (SNpcSet* set = SGetNpcSet()) set->Destroy(index);
        };
        npcs.transTo = [](SNpc* n, const SLogicVector& pos) { n->TransTo(pos, 0, 1); };
        npcs.barrier = [](SNpc* n, u32 add) { add ? n->AddBarrier() : n->RmvBarrier(); };
        SSetMapNpcOps(npcs);
        SSetUnixTimeStamp(1000000);
    }
    void TearDown() override {
        SMapPool::Unit();
        SNpcStore::Unit();
        SBindCfgList(nullptr);
        if (list) list->Unit();
        list.reset();
        if (mgr) {
            mgr->UnloadAll();
            mgr->Release();
        }
        SSetNpcPlayerOps(SNpcPlayerOps());
        if (hadMapOps) SSetMapPlayerOps(savedMapOps);
    }

    // A live actor of the store (slot and id from the store), loaded from template t at level lv and line.
    SNpc* Make(u32 t, u32 lv, u32 line = static_cast<u32>(-1)) {
        i32 idx = SNpcStore::Create(1, -1);
        SNpc* n = SNpcStore::GetNpc(idx);
        if (!n || !n->LoadFromTemplate(t, lv, line)) return nullptr;
        return n;
    }
    // A running map of the pool, 8192 x 8192.
    SMap* MakeMap(u32 templateId = 1) { return SMapPool::GetMap(SMapPool::CreateMap(templateId, 0, 8192, 8192, 0)); }

    SMapPlayerOps savedMapOps{};
    bool hadMapOps = false;
    TempDir dir;
    std::unique_ptr<SNpcTemplateSetCreator> tpl;
    std::unique_ptr<SNpcCfgCreator> cfg;
    std::unique_ptr<SNpcPKRelationSetCreator> pk;
    std::unique_ptr<SSkillTemplateSetCreator> skill;
    ILogicCfgMgr* mgr = nullptr;
    std::unique_ptr<SWorldCfgList> list;
};

}  // namespace orvtest
