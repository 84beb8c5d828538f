// The skill module of a world core ("SkillMgr"): the players' skill requests (client message 16), the skill
// scripts, creating and destroying skill records from the process-wide store, a ring of scratch records for
// descriptions and prices, the de-duplicated list of actors attacked by the hit being applied, and questions
// about skill templates. One per world core; used on its runner only.
#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/base.h"
#include "world/combat/skill.h"

class SNpc;
class SSkillMgr;

// What the skill module asks of a player (subsystem 7 installs it); an entry left null does nothing.
struct SSkillPlayerOps {
    // The player's flag word (bit 0 set: the server holds the player's actions).
    u32 (*flags)(i32 player) = nullptr;
    // The player's avatar, or null.
    SNpc* (*avatar)(i32 player) = nullptr;
    // SPlayer::ForceCast(skill, p1, p2, p3, position, follow-up flag, pursuit direction).
    void (*forceCast)(i32 player, u32 skill, i32 p1, i32 p2, i32 p3, const i32 pos[3], u32 followUp, i32 dir) = nullptr;
    // SPlayer::ChkUpdateEnv(x, y): the player's moving cast point.
    void (*updateEnv)(i32 player, i32 x, i32 y) = nullptr;
    // What the avatar does with sub-types 2 to 4 (the cast direction, cancelling, re-aiming at a point); the
    // point of sub-type 4 is the message's position.
    void (*updateCastDir)(SNpc* avatar, i32 a, i32 b, i32 c) = nullptr;
    void (*cancelCurSkill)(SNpc* avatar) = nullptr;
    void (*updatePosCastDir)(SNpc* avatar, const SLogicVector& pos, i32 a, i32 b, i32 c) = nullptr;
};
// Copied; main thread before the world runners start (tests: on their own thread).
void SSetSkillPlayerOps(const SSkillPlayerOps& ops);
// The installed set; any thread once the runners run.
const SSkillPlayerOps& SGetSkillPlayerOps();

class SSkillMgr : public IWorldLogicModule {
public:
    static constexpr i32 kScratch = 32;
    static constexpr u32 kMsgLen = 33;

    SSkillMgr() = default;
    ~SSkillMgr() override = default;

    // Publishes the module as "SkillMgr", runs the preload script, reserves the attacked list and makes the
    // attacked flags (one byte per actor slot). 0 without a script state or when a step fails.
    u32 Init() override;
    // Frees the attacked flags.
    void Unit() override;
    // Client message 16; messages of other ids or shorter than 33 bytes are dropped.
    void ProcessClientMsg(int player, const u8* msg, int len) override;
    // Runs "./scripts/skill/preload.lua"; 1 when it loaded.
    u32 ReloadScripts();

    // ---- skill records ----
    // A record from the store initialised for id in state; null for a state above 2, id 0, an id beyond
    // the template rows or an empty store. The caller owns it until DestorySkill.
    static SSkill* CreateSkill(u32 id, SSkillStatus state);
    // Gives a record back to the store; nothing for null.
    static void DestorySkill(SSkill* skill);
    // The next scratch record of the ring, initialised for id as usable; null without a template row. Valid
    // until 32 further calls.
    SSkill* GetDescSkill(u32 id);
    // A new skill's learning prices (its level-1 requirement and costs); 0 without a template row.
    i32 GetSkillLearnLv(u32 id);
    i32 GetSkillLearnExp(u32 id);
    i32 GetSkillLearnMoney(u32 id);
    i32 GetSkillLearnProfeciency(u32 id);
    i32 GetLearnEnergy(u32 id);
    i32 GetLearnContribute(u32 id);
    i32 GetLearnLeagueRes(u32 id);

    // ---- template questions (0 without a row unless said) ----
    // 2 when the template starts usable, else 1 (also without a row).
    static i32 GetSkillInitStatus(u32 id);
    static u32 IsCate(u32 id, i32 cate);
    static u32 IsProduceSkill(u32 id);
    static u32 IsLifeSkill(u32 id);
    static u32 IsProficientcyAve(u32 id);
    static u32 IsLifeSkillGroup(u32 group) { return group == 13 ? 1 : 0; }
    static u32 LearnCostOnlyUnbind(u32 id);
    static i32 GetLearnOriginalMax(u32 id);
    // The talent group's name text; "" without the row.
    static const char* GetTalentGroupName(u32 group);
    static u32 IsSameSubSkill(u32 a, u32 b);
    // Whether `to` may follow `from`; *raised (may be null) is set to 1 when `to` raises the continuous level.
    static u32 IsSkillCanInsect(SSkill* from, SSkill* to, i32 param, u32* raised);

    // ---- motion damage keys, for every actor of the figure on every core ----
    // Damage key `key` of the figure's action: its pause (ms), first time (2b/3 + 0.5) and second (2a/3 + 0.5).
    static void ModifySkillDmgParam(const char* figure, const char* action, i32 key, i32 pause, float a, float b);
    // The knock-away of such a key whose hurt mode is 2: distance / 20, height / 20, gravity / 400, air rate.
    static void ModifyActHurtawayParam(const char* figure, const char* action, i32 key, i32 dist, i32 height,
                                       i32 gravity, i32 air);

    // ---- the actors hit by the application step being run ----
    // Init's last step: empties and reserves the list and makes zeroed flags for that many actor slots; 0
    // when they cannot be allocated.
    u32 InitAttacked(i32 slots);
    void BeginCalcAttacked() {}
    // Appends (npc, record) unless the actor is listed already; an index outside the actor slots is ignored.
    void AddAttacked(i32 npc, i32 record);
    void EndCalcAttacked();
    const std::vector<std::pair<i32, i32>>& GetAttacked() const { return m_attacked; }

private:
    // Sub-types 1-5 of message 16.
    void ProcessAutoCast(i32 player, const u8* msg, i32 len);
    SSkill* NextScratch(u32 id, i32 baseLevel);
    // What learning level 1 of skill id asks, by a scratch skill at base level 0; 0 for an unknown id.
    i32 FirstLevelCost(u32 id, i32 (SSkill::*cost)(i32) const);

    using Handler = void (SSkillMgr::*)(i32, const u8*, i32);
    static const Handler m_ProtocolProcess[1];

    SSkill m_scratch[kScratch];
    i32 m_cursor = 0;
    std::unique_ptr<u8[]> m_attackedFlags;
    i32 m_flagCount = 0;
    std::vector<std::pair<i32, i32>> m_attacked;
};

// Tells a player a skill result: the skill text of code as a system message.
void SWorldSendSkillMsg(i32 player, i32 code);
