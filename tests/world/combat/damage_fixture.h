// Actors that hit each other: NPC templates, a map, the skill template and level-rate tables, a fake player
// pool and the messages the hit code sends to players, captured per player index.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "../npc/npc_fixture.h"
#include "core/world_communication.h"
#include "skill_fixture.h"
#include "world/combat/damage_helper.h"
#include "world/combat/skill.h"
#include "world/map/map_template.h"
#include "platform/logic_math.h"
#include "world/npc/npc_cfgs.h"

namespace orvtest {

struct SentMsg {
    i32 player;
    std::vector<u8> bytes;
};

inline std::vector<SentMsg> g_sent;
inline i32 g_hitCount[8];

// The map template table read from a test's own file.
struct MapTemplates : SMapTemplateSetCreator {
    explicit MapTemplates(const std::string& path) { m_path = path; }
};

class DamageWorld : public NpcWorld {
protected:
    // Templates: 1 an avatar figure, 2 a boar, 3 a boar whose hits are not shown in detail.
    std::vector<NpcRow> Templates() const override {
        NpcRow boar{{"npcta_name", "Boar"}, {"npcta_type", "1"}, {"npcta_ministun_dmg_p", "100"}};
        NpcRow hidden = boar;
        hidden["npcta_force_use_figureflag"] = "1";
        hidden["npcta_figure_flag"] = "7";
        return {{{"npcta_name", "Avatar"}, {"npcta_type", "0"}, {"npcta_ministun_dmg_p", "100"}}, boar, hidden};
    }
    std::string Settings() const override {
        return NpcWorld::Settings() +
               "npc_dmgcal_param_min=50\r\nnpc_dmgcal_param_a=0\r\nnpc_dmgcal_param_b=50\r\n"
               "npc_explode_param_a=0\r\nnpc_explode_param_b=0\r\nnpc_explode_param_c=0\r\n"
               "npc_hurtaway_landkeep_frame=450\r\n";
    }
    // The skill rows (skill id = position + 1).
    virtual std::vector<SkillRow> Skills() const { return {}; }
    // The status table text ("NpcStatus"); no statuses by default.
    virtual std::string Statuses() const { return "status_persist\tstatus_group\r\n0\t0\r\n"; }
    // Map template 1's cells; every column 0 by default.
    virtual SkillRow MapRow() const { return {}; }
    // Figure 1: radius 40, height 180, hits shown in detail (flag 15).
    virtual SkillRow Figure() const {
        return {{"npc_figure_id", "1"}, {"npc_figure_flag", "15"}, {"npc_figure_r", "40"}, {"npc_figure_h", "180"}};
    }

    void RegExtraCfgs(ILogicCfgMgr* m) override {
        ASSERT_TRUE(WriteFile(dir.file("skilltemplate.txt"), SkillTplText(Skills())));
        std::vector<SkillRow> rates(10);
        for (auto& row : rates)
            for (const auto& c : SSkillLvRtCfg::m_Creator.GetDecleration().cols) row[c.name] = "100";
        ASSERT_TRUE(WriteFile(dir.file("skllrtcfg.txt"), TabText(SSkillLvRtCfg::m_Creator.GetDecleration(), rates)));
        ASSERT_TRUE(WriteFile(dir.file("status.txt"), Statuses()));
        skills = std::make_unique<SSkillTemplateSetCreator>(dir.file("skilltemplate.txt").c_str());
        rt = std::make_unique<SSkillLvRtCfgCreator>(dir.file("skllrtcfg.txt").c_str());
        st = std::make_unique<SStatusTemplateSetCreator>(dir.file("status.txt").c_str());
        m->RegCfg("SkillTemplate", skills.get(), 1);
        m->RegCfg("SkillRtCfg", rt.get(), 1);
        m->RegCfg("NpcStatus", st.get(), 1);
        ASSERT_TRUE(WriteFile(dir.file("maptemplate.txt"), TabText(SMapTemplateSet::m_Creator.GetDecleration(), {MapRow()})));
        maps = std::make_unique<MapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
        SNpcFigureSetCreator decl("unused");
        ASSERT_TRUE(WriteFile(dir.file("npcfigures.txt"), TabText(decl.GetDecleration(), {Figure()})));
        figures = std::make_unique<SNpcFigureSetCreator>(dir.file("npcfigures.txt").c_str());
        m->RegCfg("NpcFigure", figures.get(), 1);
    }

    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }

    void SetUp() override {
        NpcWorld::SetUp();
        ASSERT_EQ(SStatusStore::Init(), 1u);
        g_Players.alloc.Create(64, 16);
        for (i32 i = 0; i < 4; ++i) {
            const i32 idx = g_Players.alloc.AllocIdx();
            if (idx + 1 > g_Players.blocks) g_Players.blocks = idx + 1;
            const struct {
                i32 index;
                u32 id;
            } head{idx, static_cast<u32>(idx + 1000)};
            std::memcpy(SPlayerPoolObject(idx), &head, sizeof head);
            players.push_back(idx);
        }
        g_sent.clear();
        std::memset(g_hitCount, 0, sizeof g_hitCount);
        SSetSkillSender([](i32 player, const u8* m, u32 len) -> u32 {
            g_sent.push_back({player, std::vector<u8>(m, m + len)});
            return 1;
        });
        SNpcPlayerOps ops;
        ops.sendToClient = [](SPlayer* p, const u8* m, u32 len) {
            g_sent.push_back({SPlayerIndexOf(p), std::vector<u8>(m, m + len)});
        };
        SSetNpcPlayerOps(ops);
        SDamagePlayerOps dops;
        dops.hitCount = [](SPlayer* p) { return g_hitCount[SPlayerIndexOf(p) & 7]; };
        dops.modHitCnt = [](SPlayer* p, i32 d) { g_hitCount[SPlayerIndexOf(p) & 7] += d; };
        SSetDamagePlayerOps(dops);
        map = MakeMap();
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        SSetDamagePlayerOps(SDamagePlayerOps());
        SSetSkillSender(nullptr);
        NpcWorld::TearDown();
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
    }

    // Over the current player operations: actor messages to players are captured like the others, and a pool
    // player's avatar is the player-type actor it owns among the first 64 slots.
    static void CapturePacksAndFindAvatars() {
        SNpcPlayerOps ops = SGetNpcPlayerOps();
        ops.sendNpcPack = [](SPlayer* p, i32, const u8* m, u32 n, u32) -> u32 {
            g_sent.push_back({SPlayerIndexOf(p), std::vector<u8>(m, m + n)});
            return 1;
        };
        ops.avatarOf = [](SPlayer* p) -> SNpc* {
            for (i32 i = 0; i < 64; ++i)
                if (SNpc* n = SNpcStore::GetNpc(i);
                    n && n->GetType() == npc_type_player && n->GetOwnerIndex() == SPlayerIndexOf(p))
                    return n;
            return nullptr;
        };
        SSetNpcPlayerOps(ops);
    }
    // An actor of template t at level lv on the map at (x, y); with player >= 0 it is that player's avatar.
    SNpc* Spawn(u32 t, i32 x, i32 y, i32 player = -1, u32 lv = 10) {
        SNpc* n = SNpcStore::GetNpc(SNpcStore::Create(player >= 0 ? 0 : 1, player));
        if (!n || !n->LoadFromTemplate(t, lv, static_cast<u32>(-1))) return nullptr;
        if (player >= 0) n->SetPlayerOwner(0, player);
        n->SetCompoundAttr(SNCA_LIFEMAX, compound_base_idx, 100000);
        n->SetLife(100000);
        n->SetCompoundAttr(SNCA_MANAMAX, compound_base_idx, 100000);
        n->SetMana(100000);
        map->AddNpc(n, SLogicVector(x, y, 0));
        return n;
    }
    // The messages of sub-type sub sent to player.
    std::vector<std::vector<u8>> Sent(i32 player, u8 sub) const {
        std::vector<std::vector<u8>> out;
        for (const SentMsg& m : g_sent)
            if (m.player == player && m.bytes.size() > 1 && m.bytes[0] == 'H' && m.bytes[1] == sub)
                out.push_back(m.bytes);
        return out;
    }

    std::unique_ptr<SSkillTemplateSetCreator> skills;
    std::unique_ptr<SSkillLvRtCfgCreator> rt;
    std::unique_ptr<SStatusTemplateSetCreator> st;
    std::unique_ptr<MapTemplates> maps;
    std::unique_ptr<SNpcFigureSetCreator> figures;
    std::vector<i32> players;
    SMap* map = nullptr;
};

template <class T>
T Rd(const std::vector<u8>& b, size_t off) {
    T v{};
    if (off + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + off, sizeof(T));
    return v;
}

}  // namespace orvtest
