// The player's instance agent on a world core: it asks the center for the instance to enter and moves the
// player there when the answer comes, tells the center which channel the player is on, keeps the score,
// rank and combat counters of a scored game, pays the end of a game and runs the gift stages in which the
// player draws from the map's reward table. A plain member of the player object; everything runs on the
// owning world's runner.
#pragma once
#include <vector>

#include "platform/base.h"
#include "world/item/itemtemplate.h"

class SPlayerClientCall;

class SNpc;
class SMap;

class SWPlayerInstance {
public:
    // The gift on the table.
    struct SGiftStateParam {
        SItemTemplateId item;
        i32 bind = 0;
        i32 color = 0;
        i32 exp = 0;
        i32 bindMoney = 0;
        i32 bindIB = 0;
        i32 state = 0;  // 0 none, 1 drawn, 2 taken or declined
    };
    // Gift states.
    static constexpr u32 kGiftNone = 0, kGiftWon = 1, kGiftFirst = 3, kGiftExtra = 5;
    static constexpr i32 kMaxTotalScore = 2400, kMaxSlotScore = 1200;
    // A request the center did not answer stops blocking new ones after this long.
    static constexpr u32 kPendingMs = 30000;
    static constexpr u32 kExtraStageMs = 7000;

    // Binds the player (pool index) and clears everything.
    void Init(i32 ownerPoolIndex);
    void Unit() { m_owner = -1; }
    // The extra experience percentage the player's VIP functions grant on instances (0 after Init).
    void ModExpPercent(i32 n) { m_expPercent = static_cast<i32>(static_cast<u32>(m_expPercent) + static_cast<u32>(n)); }
    i32 GetExpPercent() const { return m_expPercent; }

    // ---- entering ----
    // Asks the center for an instance of the entry map of (map, level) and remembers the entry; 0 while a
    // request is pending or when the basic entry checks fail. Without parameters the current map's four
    // script integers go along.
    u32 EnterInstance(u32 mapId, i32 level, i32 mode, i32 create, u32 enterPos, u32 extra = 0, i32 hasParams = 0,
                      i32 p0 = 0, i32 p1 = 0, i32 p2 = 0, i32 p3 = 0);
    // ReqInstanceID to the center; 1 when queued.
    u32 ReqInstanceId(u32 mapId, i32 level, i32 mode, u32 create, i32 curMapIdx, i32 hasParams, i32 p0, i32 p1,
                      i32 p2, i32 p3);
    // The center's answer: used only while pending; the pending entry ends whatever happens.
    void ProcessCenterInstanceID(u32 mapId, u32 instanceId);
    // Moves the player into the registered instance (the mode is the mask of the entry checks made again); 0
    // (logged for the entry checks) when it cannot.
    u32 DoEnterIntanceByID(u32 mapId, u32 instanceId, i32 level, i32 mode, u32 enterPos, u32 extra);
    u32 IsPending() const { return m_pending; }
    // The player's map changed: a pending entry is given up.
    void OnChgMap() { m_pending = 0; }
    // The center's ticket follows the player's channel / is dropped for the map.
    void ReqRecordInstance(u32 mapId, u32 instanceId);
    void ReqResetInstance(u32 mapId);
    // League, team or level changed: on an instance whose team or basic conditions no longer hold the player
    // is sent to his revive position 30 s later.
    void NotifyInstanceCondChged();

    // ---- scores and counters ----
    i32 GetKillCount() const { return m_kills; }
    i32 GetKillPlayerCount() const { return m_pkKills; }
    i32 GetDeadCount() const { return m_deaths; }
    i32 GetHighedHitCount() const { return m_highestHit; }
    i32 GetHurtedCount() const { return m_hurts; }
    i32 GetScore(i32 slot) const { return slot >= 0 && slot < 4 ? m_score[slot] : 0; }
    i32 GetScoreRank() const { return m_rank; }
    i32 GetScorePercent() const { return m_percent; }
    u32 GetGameStartTime() const { return m_gameStart; }
    const std::vector<u32>& GetSpecialKills() const { return m_special; }
    // Slots 0 + 1 + 2 - 3, within 0..2400.
    i32 CalcTotalScore() const;
    void SetScore(i32 slot, i32 value);
    void ModScore(i32 slot, i32 delta) { SetScore(slot, GetScore(slot) + delta); }
    // The avatar stands on a scored game whose game has not ended.
    u32 NeedScoreChk() const;
    void SyncScoreRank();
    void SyncScorePercent();
    // Ten times a second: a changed percent is sent; an extra gift stage left open for 7 s is declined.
    void TimeTrigger10FPS();

    void OnAttackedTarget(i32 damage);
    void OnSpecialNpcKilling(SNpc* npc);
    void OnHurtAtk();
    void OnHel(i32 amount);
    void OnProtKeep();
    void OnRolback();
    void OnClearHit(i32 hits);
    void OnFinalKill();
    void OnBreak();
    void OnBreaked();
    void OnMultiKill(i32 n);
    void OnImeKill();
    void OnExplode();
    void OnDamaged();
    // The player killed an actor / was killed.
    void OnKilling(SNpc* victim);
    void OnKilled(SNpc* killer);

    // ---- game life ----
    void OnGameStart();
    void OnGameEnd(u32 won = 0);
    // "InstResult" to this player (a teammate's result comes through the team).
    void SendGameResult(u32 playerId, u32 exp, i32 rank, i32 total);

    // ---- gifts ----
    u32 GetGiftState() const { return m_giftState; }
    const SGiftStateParam& GetGift() const { return m_gift; }
    u32 GetGiftDrawn(u32 side) const { return side < 2 ? m_drawn[side] : 0; }
    void BeginGiftRound();
    void ReqGenGift();
    void DoGenGift();
    void ReqAcptGift(i32 accept);
    void EndGift();
    void ClearGift() { m_gift = SGiftStateParam(); }

private:
    // A gift call to every member of the player's team here, or to the player alone.
    void SendToTeamOrSelf(SPlayerClientCall& call);
    void RecalcRank(bool sendNow);
    // The map the avatar stands on, or null.
    SMap* CurMap() const;

    i32 m_kills = 0, m_pkKills = 0, m_deaths = 0;
    u32 m_gameStart = 0;
    i32 m_score[4] = {};
    i32 m_highestHit = 0, m_hurts = 0;
    i32 m_percent = 0;
    u8 m_percentChanged = 0;
    i32 m_rank = 0;
    std::vector<u32> m_special;
    u32 m_giftState = 0;
    SGiftStateParam m_gift;
    u32 m_extraTimer = 0;
    u32 m_drawn[2] = {};
    u32 m_pending = 0, m_enterPos = 0;
    i32 m_enterLv = 0, m_enterMode = 0;
    u32 m_enterExtra = 0;
    u32 m_pendingSince = 0;
    i32 m_owner = -1;
    i32 m_expPercent = 0;
};
