// Actors fighting under their AI: a boar with an AI type and five target skills of 300 units, player avatars
// whose messages are captured, a caster figure whose attack lasts 12 frames, a test NpcAi table logging its
// calls ("event type #actor args ...", actors as #<unique id>) and answering what AiRet[event] holds, and an
// AI clock the test moves (each frame of Tick is 50 ms).
#pragma once

#include "ai_log_script.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../combat/damage_fixture.h"
#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "lua.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "tests/world/npc/motion_fixture.h"
#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_utility.h"

namespace orvtest {

inline u32 g_aiNow = 0;
inline u32 AiTestClock() { return g_aiNow; }

class AiFight : public DamageWorld {
protected:
    // Skills 1..5: target skills reaching 300 (attack 66); 6: a position skill; 7: a direction skill.
    std::vector<SkillRow> Skills() const override {
        std::vector<SkillRow> rows(5, Row({}));
        rows.push_back(Row({{"skill_attr_style", "3"}}));
        rows.push_back(Row({{"skill_attr_style", "2"}}));
        return rows;
    }
    // 1 an avatar, 2 a boar with AI type 4 that is hostile to avatars.
    std::vector<NpcRow> Templates() const override {
        return {{{"npcta_name", "Avatar"}, {"npcta_type", "0"}, {"npcta_res", "1"}},
                {{"npcta_name", "Boar"}, {"npcta_type", "1"}, {"npcta_res", "1"}, {"npcta_aitype", "4"},
                 {"npcta_pkmode", "5"}}};
    }
    SkillRow Figure() const override {
        SkillRow f = DamageWorld::Figure();
        f["npc_figure_run_distance"] = "20";
        f["npc_figure_walk_distance"] = "10";
        return f;
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        DamageWorld::RegExtraCfgs(m);
        files.files["./settings/npc/motion/caster.sct"] =
            sctgen::FromText("group normal\npair a66 frames 12 done 9 free 10\ndmg 4 7\n");
        m->RegCfg("MotionCfg", &motions, 1);
    }
    void SetUp() override {
        DamageWorld::SetUp();
        SNpcAtkToolInit();
        CapturePacksAndFindAvatars();
        g_aiNow = 100000;
        SNpcAI::SetClock(AiTestClock);
        env = MakeAiLogEnv(core);
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override {
        core.SetScriptEnv(nullptr);
        SNpcAI::SetClock(nullptr);
        DamageWorld::TearDown();
    }

    static SkillRow Row(std::initializer_list<std::pair<const std::string, std::string>> cells) {
        SkillRow r{{"skill_attr_castacion", "0"},         {"skill_attr_damage_avalable", "1"},
                   {"skill_attr_npcdamage_percent", "100"}, {"skill_attr_target", "30"},
                   {"skill_attr_attack_radius", "300"},   {"skill_attr_cast_radius", "300"},
                   {"skill_attr_damage_val_0", "1"},      {"skill_attr_notify_trigger_flag", "-1"}};
        for (const auto& [k, v] : cells) r[k] = v;
        return r;
    }

    // A boar at (x, y) owning skills 1..7.
    SNpc* Boar(i32 x, i32 y) {
        SNpc* n = Spawn(2, x, y);
        if (!n) return nullptr;
        n->ChgRes(1);
        for (u32 id = 1; id <= 7; ++id) n->GetSkillList()->AddSkill(id, skill_status_usable);
        return n;
    }
    SNpc* Avatar(i32 x, i32 y, i32 player) {
        SNpc* n = Spawn(1, x, y, players[static_cast<size_t>(player)]);
        if (n) n->ChgRes(1);
        return n;
    }
    // count frames of every listed actor, the AI clock 50 ms further each; the follow-attack casts of watch
    // are noted by skill id (several in one step in entry order).
    void Tick(std::initializer_list<SNpc*> actors, int count, SNpc* watch = nullptr) {
        for (int i = 0; i < count; ++i) {
            g_aiNow += 50;
            for (SNpc* n : actors) {
                SNpcAI* ai = n->GetAICtrl();
                i32 used[SNpcAI::kAtkEntries];
                for (i32 e = 0; e < SNpcAI::kAtkEntries; ++e) used[e] = ai->GetAtkEntryField(e, 3);
                n->TimeTrigger20FPS();
                if (n != watch || ai->GetCurAction() != 3) continue;
                for (i32 e = 0; e < SNpcAI::kAtkEntries; ++e)
                    for (i32 k = used[e]; k < ai->GetAtkEntryField(e, 3); ++k)
                        casts.push_back(static_cast<u32>(ai->GetAtkEntryField(e, 0)));
            }
        }
    }
    // The calls logged since the last look, then a fresh log.
    std::vector<std::string> Log() { return TakeLines(env, "AiLog"); }
    // The logged calls of one event.
    std::vector<std::string> Logged(const std::string& event) {
        std::vector<std::string> out;
        for (const std::string& l : Log())
            if (l.rfind(event + " ", 0) == 0) out.push_back(l);
        return out;
    }
    std::string Id(const SNpc* n) const { return "#" + std::to_string(n->GetID()); }
    std::vector<std::vector<u8>> Got(i32 player, u8 id) const {
        std::vector<std::vector<u8>> out;
        for (const SentMsg& m : g_sent)
            if (m.player == players[static_cast<size_t>(player)] && !m.bytes.empty() && m.bytes[0] == id)
                out.push_back(m.bytes);
        return out;
    }

    std::string names = AniNames();
    MotionFiles files;
    SNpcMotionSet::Source src{"npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\tcaster\r\n", names.c_str(),
                              "action_group_name\r\nflag\r\nnormal\r\n", MotionFiles::Read, &files};
    MotionSource motions{&src};
    ScriptOnlyCore core;
    SCurRunnerCoreScope scope{&core, 1};
    IScriptEnv* env = nullptr;
    std::vector<u32> casts;
};

}  // namespace orvtest
