// The death rewards of an actor (SDeathPunisher, one per actor): who owns the kill, the kill experience for the
// owner and the owner's team, and the money, items, statuses and task items thrown on the ground from the
// template's drop strategies, a script's drop override and the drop rule tables. Used on the runner of the
// actor's world.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"
#include "world/item/item.h"

class SNpc;
class SNpcValidater;
class SPlayer;

// What the rewards ask of the players; the player subsystem installs it. Every entry is set.
struct SDeathRewardOps {
    i32 (*poolIndex)(SPlayer* player) = nullptr;
    SNpc* (*avatarOf)(SPlayer* player) = nullptr;
    // The anti-addiction state (3: no gains, 2: half), the level, the team id (0 none) and the team's mode
    // (the low four bits of its mode byte; 0 without a team record).
    u32 (*antiState)(SPlayer* player) = nullptr;
    i32 (*level)(SPlayer* player) = nullptr;
    u32 (*teamId)(SPlayer* player) = nullptr;
    u32 (*teamMode)(SPlayer* player) = nullptr;
    // The members of the player's team registry on this world, in registry order (the player among them); at
    // most max are written; the count.
    u32 (*teamMembers)(SPlayer* player, SPlayer** out, u32 max) = nullptr;
    // SPlayerExp::AddExp(exp, 0, source, 1).
    void (*addExp)(SPlayer* player, i32 exp, u32 source) = nullptr;
    // A player setting (SDeathRewardSetting).
    i32 (*setting)(u32 which) = nullptr;
    // SPlayer::TaskAddItem(template, count, taskValue, 1, 0, -1); 1 when added.
    u32 (*taskAddItem)(SPlayer* player, const SItemTemplateId& tpl, i32 count, u32 taskValue) = nullptr;
    // Pieces of the template in all of the player's rooms.
    i32 (*countItem)(SPlayer* player, const SItemTemplateId& tpl) = nullptr;
    // Wears every equipped item of parts 17..27 by the fraction w.
    void (*abradeEquips)(SPlayer* player, float w) = nullptr;
};
enum SDeathRewardSetting : u32 {
    SDRS_TEAM_SHARE_RANGE,
    SDRS_EXP_GAIN_LO,
    SDRS_EXP_GAIN_HI,
    SDRS_EXP_GAIN_BASE,
    SDRS_DEATH_ABRADE,
};
void SSetDeathRewardOps(const SDeathRewardOps& ops);
// The installed operations, or null before they were installed.
const SDeathRewardOps* SGetDeathRewardOps();

class SDeathPunisher {
public:
    // The drop override: item rule, item counts, money rule, second money rule, money counts, chance window.
    struct SDropHit {
        u32 itemRule = 0;
        i32 itemLow = 0, itemHigh = 0;
        u32 moneyRule = 0, secondMoneyRule = 0;
        i32 moneyLow = 0, moneyHigh = 0;
        i32 chanceLow = 0, chanceHigh = 0;
    };

    // Binds the carrying actor's pool slot; no owner, placement around the killer, arc 21845, no override.
    void Init(int ownerIndex);
    void Unit() { Init(-1); }
    // Ownership goes (the actor revived).
    void ClearBelong();
    // Empties the owner handle when it no longer names a live actor on the carrier's map.
    void ChkBelong();
    // A hit or kill by the actor at attackerIdx: the attacker's player takes the kill when nobody holds it,
    // or when the holder is its teammate; the belong time restarts (npc_drop_persist_time, at least 1).
    void RefreshBelong(int attackerIdx);
    // Once a second: the belong time of a normal actor counts down and the owner goes at 0.
    void Active();
    // Placement by a fixed angle (added to the facing) and arc.
    void SetDropObjPosRange(int angleOffset, int arc, int third);
    void ResetDropHit(u32 itemRule, int itemLow, int itemHigh, u32 moneyRule, u32 secondMoneyRule, int moneyLow,
                      int moneyHigh, int chanceLow, int chanceHigh);
    // The death reward; called when the carrier dies.
    void DoPulish();
    // A ground position near the carrier for a thrown object (around: the reference actor, or null); 1 when
    // one is found.
    u32 FindPlaceToPlaceObj(SLogicVector& pos, SNpc* around, int spread);
    // Throws one stack of the template near the carrier, owned by owner (when given) for the persist time.
    void NpcDrop(const SItemTemplateId& tpl, int count, SPlayer* owner);
    void NpcDropStatus(u32 status, u32 value, int, SPlayer* owner, int);
    // A task item: thrown (task-bound when bindTask) or, with toBag and a player, put in the task room.
    void TaskPulish(u32 taskValue, int genre, int detail, int particular, int level, int countLow, int countHigh,
                    int percent, SPlayer* player, u32 toBag, u32 bindTask);
    // Kill experience of an actor of that level to the player or the members of its team near the carrier.
    void ContributeExp(SPlayer* player, int killExp, int level);
    // One player's drops: money, items and second money, each draw walking its rule's rows.
    void DoNpcInstPulishTo(SPlayer* player, SNpc* killer, i32 moneyDraws, i32 itemDraws, i32 secondDraws,
                           u32 moneyRule, u32 itemRule, u32 secondMoneyRule);

    // The option (0 or 1) whose window low < r <= high holds first, -1 for none.
    static i32 ChooseOption(const i32 low[2], const i32 high[2], u32 r);
    // low + (random(high - low) + 1 when low < high, else 0).
    static i32 DrawCount(i32 low, i32 high);

    i32 GetBelongTime() const { return m_belongTime; }
    // The handle of the owning avatar (world/npc/npc_validater.h).
    SNpcValidater GetBelong() const;
    i32 GetSector() const { return m_sector; }
    const SDropHit& GetDropHit() const { return m_hit; }

private:
    SNpc* Owner() const;
    SPlayer* BelongPlayer() const;
    // One draw of a rule for a player: the first row whose window holds r and that yields a placed object,
    // which belongs to that player for the persist time.
    void DrawMoney(SPlayer* player, SNpc* killer, u32 rule, i32 moneyType, u32 halfRoll);
    void DrawItem(SPlayer* player, u32 rule, u32 halfRoll);
    void DoPlayerPulish();

    i32 m_belongTime = 0;
    // The owning avatar's handle: its unique id and pool index (0, -1 none).
    u32 m_belongId = 0;
    i32 m_belongIndex = -1;
    i32 m_owner = -1;
    u32 m_placeMode = 0;
    i32 m_angleOffset = 0;
    i32 m_arc = 21845;
    i32 m_third = 360;
    i32 m_sector = 0;
    SDropHit m_hit;
};
