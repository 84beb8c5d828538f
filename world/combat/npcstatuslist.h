// The statuses carried by one actor (a member of every SNpc): adding with the group, level, replace, share and
// pile rules, event fan-outs that skip the walk when no listed status subscribes, the once-a-second tick that
// frees ended statuses, the short list shown to players and the "StatusList" blob. Used on the runner of the
// owner's world.
#pragma once
#include <vector>

#include "platform/base.h"
#include "platform/time.h"

class SStatus;
class SSkill;
class SPlayer;
class SDamageWrapper;

class SNpcStatusList {
public:
    // The "StatusList" blob: u16 version 1, i32 count, 44-byte records.
    static constexpr i32 kBlobHead = 6;
    static constexpr i32 kBlobRecord = 44;
    static constexpr i32 kSaveBuffer = 10240;

    // Owner, empty counters, last save mark now.
    void Init(i32 ownerIdx) {
        m_owner = ownerIdx;
        for (u32& c : m_counters) c = 0;
        m_lastSave = static_cast<u32>(SGetTime());
    }
    // Returns every status to the store without events or messages.
    void Unit();
    i32 GetOwner() const { return m_owner; }

    // The new status's id, 0 when nothing new was added; out (may be null) gets the added status, the status
    // that took a pile, or null. A refusal changes nothing and sends nothing.
    u32 AddStatus(i32 launcherIdx, u32 templateId, u32 a = 0, u32 b = 0, u32 value0 = 0, u32 value1 = 0,
                  SStatus** out = nullptr, u32 value2 = 0, u32 uvalue0 = 0, i32 persist = -2);

    // Removals (over live statuses).
    void RmvStatusAt(size_t i);
    void RmvStatusByID(u32 id);
    void RmvStatusByTemplateID(u32 templateId);
    void RmvStatusByCate(u32 cate);
    // Only a manual status whose OnReqRmv agrees; 1 when it was removed.
    u32 RmvStatusByClient(u32 id);
    void DirectRmvAll();
    void DecPileByID(u32 id);
    void DecPileByTemplateID(u32 templateId);

    // Queries over live statuses.
    SStatus* FindStatusInstanceByID(u32 id) const;
    SStatus* FindStatusByTpltID(u32 templateId) const;
    u32 IsHaveStatusByTemplateID(u32 templateId) const { return FindStatusByTpltID(templateId) ? 1 : 0; }
    u32 HasStatus(u32 templateId) const { return IsHaveStatusByTemplateID(templateId); }
    u32 IsHaveStatusByGroupID(i32 group) const;
    u32 IsHaveStatusByCate(u32 cate) const;
    i32 GetStatusPileCount(u32 templateId) const;
    u32 FilterStatusByTemplateId(u32 templateId, i32 value) const;
    u32 FilterStatusyByTemplateIDUInt(u32 templateId, u32 u) const;
    // Every listed status, killed ones included until the next tick.
    const std::vector<SStatus*>& GetStatuses() const { return m_statuses; }
    u32 GetSubscribers(u32 bit) const { return bit < 32 ? m_counters[bit] : 0; }

    // Fan-outs.
    u32 OnStatusIn(i32 launcherIdx, u32 templateId);
    u32 OnStatusOut(i32 otherIdx, u32 templateId);
    u32 OnSkillIn(i32 attackerIdx, SSkill* skill);
    u32 OnSkillOut(i32 targetIdx, u32 skillId);
    void OnDotIn(i32 otherIdx, SDamageWrapper& a, SDamageWrapper& b, i32 sourceType, u32 sourceId);
    void OnDotOut(i32 otherIdx, SDamageWrapper& a, SDamageWrapper& b, i32 sourceType, u32 sourceId);
    i32 OnBloodDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId);
    i32 OnManaDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId);
    i32 OnExplodeIn(i32 otherIdx, i32 value);
    i32 OnExplodeOut(i32 otherIdx, i32 value);
    void OnChgMap();
    void OnDeathOut(i32 victimIdx);
    void OnDeathIn(i32 killerIdx);
    void OnJump();
    void OnMoved();
    void OnDodged();
    void OnSkillEnd(u32 skillId, u32 reason);
    void OnSkillCancel(u32 skillId, i32 reason);
    void OnHurtland();
    void OnSkillDmgTrigger(u32 skillId, i32 value);
    void OnSkillDoneTrigger(u32 skillId);
    void OnHurtTrigger(i32 value);
    void OnChgMapDone();
    void OnLvChg();
    void OnFightChged();
    void OnCommonEvent(i32 kind, i32 a, i32 b);
    u32 OnPlayerVisibleIn(SPlayer* player);
    i32 OnCommonFilter(i32 kind, i32 value, u32 extra);

    // The once-a-second tick: frees killed statuses, ticks the others, marks a player's data every 121 s.
    void Active1FPS();
    // Message 'c' of the visible statuses (at most 50) to that player; nothing without an entry.
    void SyncAllMin(i32 playerIdx) const;
    // Marks block 5 of the owning player's data for saving (player avatars only).
    void SetDirtyFlag() const;
    // Writes the blob of the saveable statuses into buf (at least 6 bytes); size in: room, out: length.
    u32 SaveToBuff(u8* buf, i32& size) const;
    // Loads the statuses of a blob; whole records only, never past size. Always 1.
    u32 LoadFromBuff(const u8* buf, i32 size);

private:
    void Count(const SStatus* s, i32 sign);
    void FreeAt(size_t i);

    i32 m_owner = -1;
    std::vector<SStatus*> m_statuses;
    // The event masks of m_statuses, entry by entry: a fan-out touches only the statuses that subscribe.
    std::vector<u32> m_masks;
    u32 m_counters[32] = {};
    // Statuses freed so far: a fan-out that sees it move knows the entries moved under it.
    u32 m_frees = 0;
    u32 m_lastSave = 0;
};

// Marks data block 5 of a player avatar's player for saving; installed by the player subsystem.
using SStatusDirtyFn = void (*)(i32 playerIndex);
void SSetStatusDirtyHook(SStatusDirtyFn fn);
