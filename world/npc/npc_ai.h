// The server-side brain of one actor: timers, data slots, threat and anger, a weighted choice of behaviours and a
// queue of interaction events, stepped once a second (20/6 a second when fast), with every decision of
// consequence handed to the script table NpcAi. Embedded in its SNpc and bound to it by pool index; used only
// on the world runner of its actor. Included through world/npc/npc.h.
#pragma once
#include <string>
#include <vector>

#include "nav/path_finder.h"
#include "platform/base.h"
#include "world/combat/numeric.h"
#include "world/npc/npc_threat.h"
#include "world/npc/npc_validater.h"

class SNpc;
class SPlayer;
class SSkill;

// Run-time and template bits of the AI's flag word.
enum : u32 {
    SNAF_TELEPORT = 0x2,
    SNAF_DEAD_NO_EVENT = 0x8,
    SNAF_FAST = 0x20,
    SNAF_WALK_NEAR = 0x100000,
    SNAF_FOCUS_TARGET = 0x200000,
    SNAF_NO_RUNTO_SPAWN = 0x400000,
    SNAF_NO_ANGER_CONTR = 0x800000,
    SNAF_NO_ANGER_DECAY = 0x1000000,
    SNAF_KEEP_RUN_ATOM = 0x2000000,
    SNAF_KEEP_RUN_ACTION = 0x4000000,
};

// The statistics of the AI.
enum SAIStscType : i32 { ai_stsc_threat = 0, ai_stsc_anger = 1, ai_stsc_num = 2 };

// One queued interaction event: its sender's handle and five numbers.
struct SNpcAIInterEvent {
    u32 senderId;
    i32 senderIndex;
    i32 p[5];
};

class SNpcAI {
public:
    static constexpr i32 kIntSlots = 16;
    static constexpr i32 kNpcSlots = 8;
    static constexpr i32 kStrSlots = 2;
    static constexpr i32 kTimers = 5;
    static constexpr i32 kActSel = 20;
    static constexpr u32 kUnset = 0xFFFFFFFFu;
    static constexpr i32 kAtkEntries = 5;
    static constexpr i32 kMaxActs = 12;

    // The AI's millisecond clock: SGetMilliSecondes unless a test installed its own (null restores it). The
    // clock is process-wide; set it before the world runners start.
    static u32 Now();
    static void SetClock(u32 (*clock)());

    // ---- life cycle (called by the owning actor) ----
    void Init(int ownerIndex);
    // Releases the threat table and empties the event queue.
    void Unit();
    // Values of 65535 and above are ignored.
    void SetAIType(u32 type);
    // Kept for the actor's older callers.
    void SetType(u32 type) { SetAIType(type); }
    u32 GetType() const { return m_type; }
    u32 GetAIType() const { return m_type; }
    u32 IsEnabled() const { return m_type != 0 ? 1 : 0; }
    // The flag word, anger limit and decay and the threat decay from the template row at the actor's level;
    // 0 when the row does not exist.
    u32 LoadFromTemplate(u32 templateId, u32 unused, u32 level);
    // The 20-FPS and 1-FPS steps of the actor's tick.
    void Active20FPS();
    void TimeTrigger1FPS();
    // Restores the AI and tells the script, or pauses until the actor's map lets the revive run.
    void OnRevive();
    void ResetAIType(u32 type) {
        SetAIType(type);
        OnRevive();
    }
    u32 CanExcRevive() const;
    // Back to a fresh AI, without the side effects of stopping the current action.
    void Restore();
    u32 CanTick() const { return m_tickPaused ? 0 : 1; }
    // What a tick reads first, asked for ahead of the frame walk's visit.
    void PrefetchForTick() const {
        __builtin_prefetch(&m_owner);
        __builtin_prefetch(&m_tickPaused);
    }
    // The owner is taken off its map (on 1).
    void OnTrans(u32) {}

    // ---- state ----
    u32 GetFlags() const { return m_flags; }
    void SetFlags(u32 flags) { m_flags = flags; }
    void SetFlag(u32 bit, u32 on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    i32 GetStep() const { return m_step; }
    i32 GetState() const { return m_state; }
    void SetState(i32 s) { m_state = s; }
    // Template column npcta_ai_param_<i> for i 0..39; 0 otherwise.
    i32 GetAIParam(i32 i) const;
    u32 GetActFPS() const { return (m_flags & SNAF_FAST) ? 3 : 1; }
    u32 GetTimerFPS(u32 fast) const { return fast == 0 ? GetActFPS() : ((m_flags & SNAF_FAST) ? 10 : 2); }
    u32 GetCurAction() const { return static_cast<u32>(m_curAction); }
    u32 IsDoAction(i32 id) const { return id >= 0 && id <= 9 && id == m_curAction ? 1 : 0; }
    u32 GetIsRuntoSpawnPos() const { return (m_flags & SNAF_NO_RUNTO_SPAWN) ? 0 : 1; }
    void SetIsRuntoSpawnPos(i32 on) { SetFlag(SNAF_NO_RUNTO_SPAWN, on == 0); }
    void SetJudgeStuckTime(i32 ms) { m_stuckTime = ms; }
    i32 GetJudgeStuckTime() const { return m_stuckTime; }
    u32 IsLastAtkHitTgt() const { return m_lastAtkSkill != 0 ? 1 : 0; }
    // 0..n-1 salted by the actor (0 for n = 0); true for p = 100, else a draw below p.
    u32 Rand(i32 n) const;
    u32 RandPercent(i32 p) const;

    // ---- data slots (out-of-range indexes are ignored) ----
    i32 GetAIIntData(i32 i) const { return i >= 0 && i < kIntSlots ? m_int[i] : 0; }
    void SetAIIntData(i32 i, i32 v) {
        if (i >= 0 && i < kIntSlots) m_int[i] = v;
    }
    void ModAIIntData(i32 i, i32 d) {
        if (i >= 0 && i < kIntSlots) m_int[i] = static_cast<i32>(static_cast<u32>(m_int[i]) + static_cast<u32>(d));
    }
    u32 GetAIUIntData(i32 i) const { return static_cast<u32>(GetAIIntData(i)); }
    void SetAIUIntData(i32 i, u32 v) { SetAIIntData(i, static_cast<i32>(v)); }
    void ClearAllAINumData();
    // Another actor's slots, when that actor has an AI type.
    void SetNpcAIIntData(SNpc* npc, i32 i, i32 v);
    void ModNpcAIIntData(SNpc* npc, i32 i, i32 d);
    // Null clears the slot. The getter hands out the actor only while it lives on this actor's map.
    void SetAINpcData(i32 i, SNpc* npc);
    SNpc* GetAINpcData(i32 i) const;
    // Slots 0..5; 6 and 7 (the atom targets) keep their handles.
    void ClearAllAINpcData();
    const char* GetAIStrData(i32 i) const { return i >= 0 && i < kStrSlots ? m_str[i].c_str() : ""; }
    void SetAIStrData(i32 i, const char* text) {
        if (i >= 0 && i < kStrSlots) m_str[i] = text ? text : "";
    }

    // ---- timers 0..4 (other indexes are ignored) ----
    void SetTimer(i32 i, i32 ms, i32 param, i32 fast);
    void SetTimerInterval(i32 i, i32 ms);
    void SetTimerSleepTime(i32 i, i32 ms);
    void SetTimerEnable(i32 i, i32 on);
    void TriggerTimer(i32 i);
    void ClearTimer(i32 i);
    void ClearAllTimer();
    // Milliseconds until the timer fires; 0x7FFFFFFF for a bad index or an unset or disabled timer.
    u32 GetTimerWaitTime(i32 i) const;
    struct STimer {
        u32 interval, countdown, param, enabled, sleep, fast;
    };
    const STimer& GetTimerRec(i32 i) const { return m_timers[i]; }

    // ---- statistics ----
    void SetStscInfo(i32 type, i32 intervalMs, i32 threshold);
    void SetStscSwitch(i32 type, i32 on);
    i32 GetStscIncVal(i32 type) const;
    u32 JudgeStscType(i32 a, i32 b) const { return a == b ? 1 : 0; }
    void SetThreatStscSwitch(i32 on, i32 intervalMs);
    i32 GetThreatInc() const { return static_cast<i32>(m_threatSampler[2]); }

    // ---- action selection ----
    void BegCrtActSelSys();
    void SetActSel(i32 entry, i32 weight, i32 factor);
    void EndCrtActSelSys();
    // The chosen entry 1..20 (0 for an empty table), its weight scaled and the others rebalanced.
    i32 DoActSel();
    // The same with the draw given (0..total-1).
    i32 DoActSelDraw(u32 draw);
    i32 GetActSelProb(i32 entry) const { return entry >= 1 && entry <= kActSel ? m_actSel[entry - 1].weight : 0; }
    i32 GetActSelCount() const { return m_actSelCount; }
    i32 GetActSelTotal() const { return m_actSelTotal; }

    // ---- interaction events ----
    // Queued for the next AI step; dropped for a null sender and, with flag 0x8, while this actor is dead.
    void RecvInterActEvent(SNpc* sender, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5);
    u32 GetEventCount() const { return static_cast<u32>(m_events.size()); }
    // The queued event i (0 first); null outside the queue.
    const SNpcAIInterEvent* GetEvent(u32 i) const { return i < m_events.size() ? &m_events[i] : nullptr; }

    // ---- threat and anger ----
    SNpcThreat* GetThreat() { return &m_threat; }
    void EnableAutoThreat(i32 on) { m_autoThreat = on ? 1 : 0; }
    u32 IsAutoThreat() const { return m_autoThreat; }
    i32 GetAnger() const { return m_anger; }
    i32 GetAngerDecay() const { return m_angerDecay; }
    void SetAngerDecayVal(i32 v) { m_angerDecay = v; }
    i32 GetAngerUpLimit(u32 idx) const { return m_angerLimit.Get(idx); }
    void SetAngerUpLimit(u32 idx, i32 v) { m_angerLimit.Set(idx, v); }
    // Anger kept in 0..limit; bit 512 of the actor's broadcast flags follows it being above 0; OnAngerFull and
    // OnAngerEmpty on reaching either end.
    void SetAnger(i32 v);
    void ModAnger(i32 d) { SetAnger(static_cast<i32>(static_cast<u32>(m_anger) + static_cast<u32>(d))); }
    void ModAngerByP(i32 p);
    // Anger x 100 / limit in 0..100; 0 for a limit below 1.
    i32 GetAngerPercent() const;
    void SetAngeContrParam(i32 perDamage, i32 perHit) { m_angerPerDamage = perDamage, m_angerPerHit = perHit; }
    // Samples the threat sampler and steps the threat table (each AI step).
    void ProcessThreat();
    // Adds threat for the attacker through both sides' status filters; nothing for null, 0, itself or no AI.
    void ContriThreat(SNpc* attacker, i32 value);
    void ClearNpcThreat(SNpc* npc);
    void ClearAllThreat();
    // A summoned creature with summon flag 0x1 asks its owner's AI first (owner chains stop after 8 links or
    // at an AI met before); its own table is the fallback. Null for none.
    SNpc* GetMostThreat();
    SNpc* GetThreatNpcRank(i32 rank);
    SNpc* GetThreatNpcRand();
    // The threat held against npc by the last AI of the owner chain (no fallback); -1 for null or none.
    i32 GetNpcThreat(SNpc* npc);
    void SetThreatDecayVal(i32 v) { m_threat.SetDecay(v); }
    // Another actor passes threat about the target: taken with auto threat, and told to the script.
    void OnRecvThreat(SNpc* sender, SNpc* target, i32 threat);
    // Threat -1: the value this actor holds against the target. The target must have an AI for a broadcast.
    void BrdNpcThreat(SNpc* receiver, SNpc* target, i32 threat);
    void BrdcstNpcThreat(SNpc* target, i32 threat, i32 range);
    // An attackable actor within range (player avatars only for a monster on a map that limits the search),
    // the first met or the nearest; null for none.
    SNpc* FindAtkable(i32 range, u32 excludeScene, u32 nearest);
    // A friendly AI actor out of fight within range whose own most-threat is below threat (-1: ours).
    SNpc* FindHelper(i32 range, i32 threat);
    // The actor gives the status to every player avatar of its map (within range, 3-D; -1 for all), with
    // values p2, p3, p5 and the template's own persistence.
    void AddStatusToMapPlayers(u32 statusTemplate, i32 p2, i32 p3, i32 range, i32 p5);
    // Damage taken by this actor / by the owner of this creature: threat (for damage without a skill; a skill
    // hit brings its threat itself), anger and the script event.
    void OnReciveDamage(i32 attackerIndex, i32 mana, i32 life, SSkill* skill);
    void OnOwnerRecvDamage(i32 attackerIndex, i32 mana, i32 life, SSkill* skill);

    // ---- spawn groups of this actor's map ----
    void KillGrpNpc(const char* group);
    void SetGrpNpcOwner(const char* group, SNpc* owner);
    void SendEventToSpawnGrp(const char* group, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5);
    // One interaction event per member with its place in rows of perRow; 1 when issued.
    u32 FormationGrp(const char* group, i32 event, i32 perRow, i32 baseDistance, i32 lateral, i32 rowSpacing);
    // The direction (degrees) and distance of the counter-th place of a formation.
    static void FormationSlot(i32 counter, i32 perRow, i32 baseDistance, i32 lateral, i32 rowSpacing, i32& dir,
                              i32& dist);

    // ---- movement ----
    // |ax - bx| < r and |ay - by| < r; r = -1 means 32.
    static u32 IsPointClosed(const SLogicVectorBase& a, const SLogicVectorBase& b, i32 r);
    // type 1 straight run, 2 path, 3 jump, 4 teleport (with flag 0x2 only), 5 fly; a destination near the
    // current one keeps the current move. Run at once.
    void MoveTo(const SLogicVector& dest, i32 flags, i32 type, i32 runType, i32 flySpeed, u32 keepTrying);
    void ActiveMove();
    void StopCurMove();
    i32 GetMoveMode() const { return m_move.mode; }
    const SLogicVector& GetMoveDest() const { return m_move.dest; }
    i32 GetDetourAngle() const { return m_move.detour; }
    // The actor's run is blocked: a path is tried, or a path run turns a further twelfth of a turn.
    void OnRunBarried();
    void NpcRunTo(const SLogicVectorBase& dest, i32 runType, u32 turn);
    void NpcFlyTo(const SLogicVectorBase& dest, i32 speed, u32 turn);
    u32 NpcJumpTo(const SLogicVectorBase& dest);
    i32 GetRunDist() const;
    void RunToDest(const SLogicVector& dest, i32 walkMode, u32 setSkip, u32 keepTrying, i32 keepDistance);
    void RunFace(SNpc* target, i32 range, u32 keepTrying);
    // 1 when a run away from the target (within range) was issued.
    u32 RunAway(SNpc* target, i32 range);
    // The heading RunBehind takes: a quarter turn off the line to the target when within minDistance, none
    // from min(maxDistance, 900) on, in between by the distance (modulo 65535).
    i32 RunBehindHeading(SNpc* target, u32 side, i32 minDistance, i32 maxDistance) const;
    void RunBehind(SNpc* target, u32 side, i32 minDistance, i32 maxDistance);
    // Circles the target in direction 0 toward, 1 away, 2 and 3 behind on either side, 4 not yet chosen.
    void RunAround(SNpc* target, i32& direction, u32 fixed, i32 minDistance, i32 maxDistance, i32 skip);
    // 1 when an idle flourish (special action 105 or 106) started.
    u32 DoFightFunny(i32 minDistance, i32 maxDistance, SNpc* target);
    void RandRun(i32 range);
    void RunAroundSpawn(i32 range);
    void SetDistToWalk(i32 d) { m_walkDist = d; }
    void ForceChgRunType(i32 type, u32 resetOnAtomStop, u32 resetOnActionStop);

    // ---- actions (each first stops the current one) ----
    // Stops the current action: its data zeroed, limits unset, no target, focus on, the forced run type back
    // to 2 unless kept.
    void StopCurAction();
    u32 ActionRunTo(i32 x, i32 y, i32 z, i32 runType);
    u32 ActionRuntoSpawnPos();
    void ActionFollow(SNpc* target);
    void ActionKeepawayFrom(SNpc* target, i32 distance);
    void ActionFocusTarget(SNpc* target, i32 radius, i32 waitMs, u32 idleFlourish, i32 keepExtra);
    // 1 when started.
    u32 ActionRunForHelp(SNpc* threatTarget, SNpc* ally, i32 threat);
    void ActionPatrol(u32 pathId, u32 fromNearest, i32 startIndex, i32 speedMode, i32 speed);
    void PatrolStop();
    void PatrolResume();
    void ActionRandRunAroundSpawn(i32 range);
    void ActionStand();
    // Action 7: casts the skill at the target once; posFlag aims precisely, param is the ring percent.
    void ActionCastSkill(SNpc* target, u32 skill, u32 posFlag, i32 param);
    // Whether the actor owns a skill of the same sub-skill (ids 1..4000).
    u32 IsNpcHaveSkill(u32 skill) const;
    void SetCurActionTarget(SNpc* t);
    SNpc* GetCurActionTarget() const;
    void SetActionLmtTime(i32 ms) { m_actTimeLimit = ms < 0 ? kUnset : static_cast<u32>(ms); }
    void SetActionReachDistLmt(i32 d) { m_actReachLimit = d < 0 ? -1 : d; }
    u32 IsCurActionTimeOut() const;
    u32 IsActionReachPoint(const SLogicVectorBase& pos) const;
    // The next patrol point: mode 0 loops, 1 goes back and forth, others stay.
    static i32 NextPatrolIndex(i32 mode, i32 count, i32 index, i32& backward);
    i32 GetPatrolNext() const { return m_patrol.next; }
    void ForceStand();
    void NpcTurnAngle(i32 degrees);
    void ForceDodge(i32 degrees, i32 a, i32 b);
    // Horizontal distance (0 for null or itself); degrees -180..180 from the actor's direction; the target's
    // offset along and across the actor's direction (0x7FFFFFFF for null).
    i32 GetDistToNpc(SNpc* npc) const;
    i32 GetRelAngleTo(const SLogicVectorBase& pos) const;
    i32 GetAngleToNpc(SNpc* npc) const;
    // Row id of the revive table of the actor's map template; (-1, -1, -1) when there is none.
    SLogicVector GetLocalRevivePos(u32 id) const;
    i32 GetDistToRevPos(u32 id) const;
    i32 GetAngleToRevPos(u32 id) const;
    i32 GetRelDxToNpc(SNpc* npc) const { return RelD(npc, 0); }
    i32 GetRelDyToNpc(SNpc* npc) const { return RelD(npc, 1); }

    // ---- follow-attack (action 3) ----
    // Chases the target and casts the owned ones of the five skills by the selection mode (1 cycle, 2 chance,
    // 3 weighted; others none); lifeN is each skill's highest own life percent. Without an owned skill the
    // current action is stopped and nothing starts.
    void ActionFollowAtk(SNpc* target, i32 selectChance, u32 mode, u32 intervalMs, u32 skill1, i32 life1, u32 skill2,
                         i32 life2, u32 skill3, i32 life3, u32 skill4, i32 life4, u32 skill5, i32 life5,
                         i32 lostTargetMs, u32 attackLimitMs);
    // The tuning below does nothing unless follow-attack runs; a skill names its first entry.
    void SetAtkTimeInt(u32 ms);
    // Sets (1), clears (0) or keeps (-1) attack flags 0x4, 0x8, 0x10, 0x20 and 0x40.
    void SetFollowAtkAttr(i32 around, i32 behind, i32 reposition, i32 chaseAir, i32 stored);
    void SetSklSelProb(u32 skill, i32 value);
    void SetSklSelSelfLifeP(u32 skill, i32 threshold, i32 step, i32 useLimit);
    void SetSklStatusFilter(u32 skill, i32 blockingStatus, i32 appliedStatus, i32 parameter);
    void SetAtkSkillTrig(u32 skill, i32 interval, i32 chance, u32 nextSkill, i32 immediate);
    // Chains the listed skills, each the immediate follow-up of the one before, up to the first 0 or unknown.
    void SetAtkSkillTrigSet(u32 s1, u32 s2, u32 s3, u32 s4, u32 s5);
    // Casts the entry's skill as the next attack, at once when the actor can, without range checks.
    void AtkImmCastSkill(u32 skill, u32 preciseAim);
    // -1 unless follow-attack runs and an entry has that skill id (1..4000).
    i32 GetAtkSkillIdxByID(u32 skill) const;
    // The attack state of follow-attack, for scripts and tests: sub-state, current entry, attack flags, cast
    // count, lost-target steps left; an entry's field 0..14 (0 out of range).
    i32 GetAtkSubState() const { return m_act.atk.sub; }
    i32 GetAtkCurEntry() const { return m_act.atk.cur; }
    u32 GetAtkFlags() const { return m_act.atk.flags; }
    i32 GetAtkCastCount() const { return m_act.atk.casts; }
    i32 GetAtkLostSteps() const { return m_act.atk.lost; }
    i32 GetAtkEntryCount() const { return m_act.atk.count; }
    i32 GetAtkEntryField(i32 entry, i32 field) const {
        return entry >= 0 && entry < kAtkEntries && field >= 0 && field < 15 ? m_act.atk.e[entry][field] : 0;
    }
    // The entry chosen by own life (threshold lowered past the current life), -1 for none.
    i32 GetAtkSkillBySelfState();
    // The entry chosen by the action's selection mode, -1 for none.
    i32 GetAtkSkillByTime();
    u32 CanUseSkillByIdx(i32 i) const;
    u32 CanUseSkillRealtime(i32 i) const;
    // Flag 0x1 precise aim, 0x2 aim the direction at the target. 1 when a cast was started.
    u32 CastSkillTo(u32 skill, SNpc* target, i32 flags, i32 angleOffset, i32 ringPercent);
    // The skill's hit reached a target / the actor begins or ends a skill.
    void OnSkillAttack(SNpc* target, SSkill* skill);
    void OnUseSkill(u32) { m_lastAtkSkill = 0; }

    // ---- atom operations ----
    // Skip steps: while above 0 an AI step only counts them down.
    void SetActionSkip(i32 n) { m_actSkip = n; }
    i32 GetActionSkip() const { return m_actSkip; }
    // Every start takes the script's id first; a start that fails or finds its goal met ends with 0 or 1 on
    // the next AI step (OnAtomOpEnd). An id of 0 never ends by itself.
    void AtomTurnToNpc(u32 id, SNpc* target, i32 mode, i32 toleranceDeg);
    void AtomTurnToRevPos(u32 id, u32 reviveId, i32 mode, i32 toleranceDeg);
    void AtomTurnByAngle(u32 id, i32 degrees);
    void AtomRunDist(u32 id, i32 degrees, i32 distance);
    void AtomRunToRevPos(u32 id, u32 reviveId);
    void AtomRandRun(u32 id, i32 range);
    void AtomRunToNpcFace(u32 id, SNpc* target, i32 distance, u32 face);
    void AtomRunToBack(u32 id, SNpc* target, i32 degrees);
    void AtomRunFollowNpc(u32 id, SNpc* target, i32 distance);
    void AtomDoSkill(u32 id, u32 skill, SNpc* target, u32 precise, i32 casts, u32 atOnce, i32 angleDeg,
                     u32 aimAtTarget, u32 turnWhileCasting, i32 waitMode);
    void AtomFormationFollow(u32 id, SNpc* leader, i32 angleDeg, i32 distance, u32 matchSpeed);
    void AtomDoSpecial(u32 id, u32 action, i32 a3, i32 a4, i32 a5, u32 a6, u32 a7);
    void AtomDoDodge(u32 id, i32 degrees, i32 a, i32 type);
    void AtomDoJump(u32 id, i32 a, i32 b);
    // ms below 0 unsets the limit; the flags: the time-out counts as success, only the time-out ends it.
    void SetAtomOpLmtTime(i32 ms, u32 successOnTimeout, u32 onlyByTimeout);
    // Stops the running operation without an event.
    void StopCurAtomOp();
    SNpc* GetCurAtomTarget() const { return GetAINpcData(6); }
    void SetCurAtomTarget(SNpc* npc) { SetAINpcData(6, npc); }
    u32 GetAtomOpLmtTime() const { return m_atom.limit; }
    // The actor's current skill is done / the operation ended: routed into a waiting act chain.
    void OnSkillDone(u32 skill);
    void OnAtomOpEnd(u32 id, i32 result);

    // ---- act chains ----
    void BegCrtActChain(i32 id, u32 force, u32 replaceable);
    // Ignored while a chain runs, past 12 acts, for function 0 and for a wait other than 0 or 1.
    void PushOneAct(i32 function, i32 wait, i32 check, const char* s1, const char* s2, const char* s3);
    void CreateActChain(i32 id, u32 force, u32 replaceable, i32 fn1, i32 wait1, i32 check1, i32 fn2, i32 wait2,
                        i32 check2, i32 fn3, i32 wait3, i32 check3, i32 fn4, i32 wait4, i32 check4);
    void EndCrtActChain() {}
    void StartActChain();
    void StopActChain();
    i32 GetCurActChainId() const { return m_chainRunning ? m_chainId : 0; }
    u32 GetActChainFlags() const { return m_chainFlags; }
    i32 GetActCount() const { return static_cast<i32>(m_acts.size()); }
    void SetActChainFlag(u32 reportAtomEnds, u32 bit1, u32 replaceable);
    i32 GetCurAtomOp() const { return m_atomOp; }
    u32 IsAtomOpRunning() const { return m_atomOp != 0 ? 1 : 0; }
    u32 IsActChainRunning() const { return m_chainRunning; }
    i32 GetForcedRunType() const { return m_forcedRunType; }
    void SetLastAtkSkill(u32 id) { m_lastAtkSkill = id; }

    // ---- events of the script table NpcAi (the AI type and this actor come first) ----
    u32 ExeDefFunc(i32 fn, const char* a, const char* b, const char* c);
    void OnRecvInterAct(SNpc* sender, i32 p1, i32 p2, i32 p3, i32 p4, i32 p5);
    void OnTimeTrigger(i32 param);
    void OnStscNoti(i32 type, i32 inc);
    void OnReviveEvent();
    // Stops the current action after the script heard of it.
    void OnDeath(i32 killerIndex);
    void RaiseReciveDamage(SNpc* attacker, i32 mana, i32 life);
    void RaiseOwnerRecvDamage(SNpc* attacker, i32 mana, i32 life);
    void RaiseRecvThreat(SNpc* sender, SNpc* target, i32 threat);
    void OnAngerFull();
    void OnAngerEmpty();
    void OnMinistunHurt(SNpc* attacker, i32 kind);
    void OnBeUsedSkill(SNpc* caster, SSkill* skill);
    void OnSkillDmgTrig(u32 skillId, i32 group);
    void OnHurtEnd(i32 kind, i32 param, i32 state);
    void OnLanded(i32 value);
    void OnStrengthFull();
    void OnStrengthEmpty();
    void OnReachPathPt(u32 pathId, u32 value, i32 index);
    void RaiseAtomOpEnd(i32 op, u32 success, i32 result);
    void OnActChainEnd(i32 chain, i32 result);
    void OnDialgued(SPlayer* player);
    // Not raised for player index -1.
    void OnDlgCancel(i32 playerIndex, void* player);
    void OnPlayerEnter(SPlayer* player);
    void OnPlayerLeave(SPlayer* player);
    // 1 lets the player leave, 0 refuses.
    u32 OnPlyReqLv(SPlayer* player);
    void OnPlyMonDataChg(SPlayer* player, i32 mask);
    void OnPlayerEnterTrap(SPlayer* player, const char* trap, u32 param);
    void OnPlayerLeaveTrap(SPlayer* player, const char* trap, u32 param);
    void OnNpcEnterTrap(SNpc* other, const char* trap, u32 param);
    void OnNpcLeaveTrap(SNpc* other, const char* trap, u32 param);
    void OnMapOpen();
    void OnSpawnComplete();
    void OnMapClose();
    void OnMapTimerTrig(const char* name);
    void OnMapMovieStoped();

private:
    struct SActSel {
        i32 weight, factor;
    };
    struct SMove {
        i32 mode = 0;
        SLogicVector dest{-1, -1, -1};
        u32 flags = 0;
        i32 flySpeed = 0;
        u32 keepTrying = 0;
        i32 runType = 0;
        i32 detour = 0;
    };
    struct SPatrol {
        i32 pathId, next, backward, moveType, speed;
    };
    // Follow-attack: its state and five skill entries of fifteen fields.
    struct SFollowAtk {
        i32 sub = 0;
        i32 chance = 0;
        u32 interval = 0;
        i32 mode = 0;
        i32 e[kAtkEntries][15] = {};
        i32 count = 0;
        i32 lost = 0;
        i32 cur = -1;
        u32 lastSkill = 0;
        u32 selTime = 0;
        u32 lastEnd = 0;
        u32 limit = 0;
        u32 start = 0;
        i32 casts = 0;
        u32 flags = 0;
        u32 precise = 0;
        i32 circle = 4;
        i32 side = 0;
    };
    // The parameters of the current action, zeroed at every stop.
    struct SActData {
        i32 keepDist = 0;
        i32 radius = 0;
        i32 flourish = 0;
        i32 circleDir = 4;
        i32 wait = 0;
        u32 helpId = 0;
        i32 helpIdx = -1;
        i32 threat = 0;
        i32 range = 0;
        u32 skill = 0;
        u32 posFlag = 0;
        i32 param = 0;
        u32 started = 0;
        SFollowAtk atk;
    };
    // The running atom operation.
    struct SAtomOp {
        u32 id = 0;
        u32 doneId = 0;
        i32 doneResult = 0;
        u32 hasDone = 0;
        u32 start = 0;
        u32 limit = kUnset;
        u32 limitFlags = 0;
        i32 p[6] = {};
    };
    struct SNpcAIAction {
        i32 function;
        std::string s[3];
        i32 wait;
        i32 check;
    };
    struct SStsc {
        i32 on, interval, last, lastVal, inc, threshold;
    };
    typedef void (SNpcAI::*SProcess)();

    SNpc* Owner() const;
    SNpcAI* ThreatOwner() const;
    i32 ThreatChain(SNpcAI** chain);
    SNpc* ThreatQuery(i32 kind, i32 rank);
    u32 TakeDamageThreat(i32 attackerIndex, i32 mana, i32 life, SSkill* skill, SNpc*& attacker);
    u32 StepLen(u32 fast) const { return 1000 / GetTimerFPS(fast); }
    void ProcessTimers(u32 fast);
    void ProcessAIEvent();
    void ActiveStsc();
    void ProcessAtomOp();
    void ActiveActChain();
    void ExeNextAct();
    void ProcActChainResult(i32 result);
    // Follow-attack.
    void ProcessActionFollowAtk();
    void ActiveFollowAtkEvent(SNpc* t);
    void ActiveAtkstateProc(i32 state, SNpc* t);
    void ProcAtkstateNormal(SNpc* t);
    u32 ProcAtkstateAttack(SNpc* t);
    void EndAttack();
    u32 TrigNextAtkSkill(i32 entry);
    void AtkImmCastSkllByIdx(i32 entry, u32 preciseAim);
    i32 AtkEntryOf(u32 skill) const;
    void ProcessActionCastSkill();
    // Atom operations.
    void AtomFail(u32 id, i32 result);
    void OnAtomSetupSuc(SNpc* target, i32 distance);
    u32 AtomTimedOut();
    void ProcCurAtomopResult(i32 result);
    void ImpAtomTurn(const SLogicVectorBase& pos, i32 mode, i32 tolerance, u32 id);
    void ImpAtomRun(const SLogicVector& pos, u32 id);
    void AtomApproach(SNpc* t, i32 d, i32 x);
    void AtomCast(SNpc* t, u32 skill);
    void ProcessAtomOpTurn();
    void ProcessAtomOpRun();
    void ProcessAtomOpDoSkill();
    void ProcessAtomOpFollowNpc();
    void ProcessAtomOpFormFollow();
    void ProcessAtomDoSpecial();
    void ProcessAtomDoDodge();
    void ProcessAtomJump();
    void ProcessNormalNpcAct();
    u32 FaceToTargetNpc();
    void TurnTo(const SLogicVectorBase& dest);
    void PathStep();
    void RandRunAround(const SLogicVector& centre, i32 range);
    void StartAction(i32 id);
    void SetActTarget(SNpc* t);
    u32 LiveOwner(u32 needMap) const;
    i32 HeadingBy(i32 degrees) const;
    i32 RelD(SNpc* npc, u32 sine) const;
    void ProcessActionRun();
    void ProcessActionFollow();
    void ProcessActionKeepAway();
    void ProcessActionFocusTarget();
    void ProcessActionRunForHelp();
    void ProcessActionPatrol();
    void ProcessActionRunAroundSpawn();
    void ProcessAction();
    void ClearActSel();

    static const SProcess m_ActionProcess[10];
    static const SProcess m_AtomOpProcess[9];

    u32 m_type = 0;
    i32 m_owner = -1;
    i32 m_step = 0;
    u32 m_flags = 0;
    i32 m_curAction = 0;
    SActData m_act;
    SNpcValidater m_actTarget;
    i32 m_actSkip = 0;
    u32 m_actStart = 0;
    u32 m_actTimeLimit = kUnset;
    i32 m_actReachLimit = -1;
    u32 m_tickPaused = 0;
    i32 m_int[kIntSlots] = {};
    SNpcValidater m_npc[kNpcSlots];
    std::string m_str[kStrSlots];
    STimer m_timers[kTimers] = {};
    i32 m_state = 0;
    u32 m_lastAtkSkill = 0;
    SNpcThreat m_threat;
    u32 m_autoThreat = 1;
    u32 m_threatSampler[4] = {};  // interval ms, last sample time, increment, last total
    SPathFinder m_path;
    SPatrol m_patrol = {};
    i32 m_anger = 0;
    SCompoundVar m_angerLimit;
    i32 m_angerPerDamage = 1;
    i32 m_angerPerHit = 0;
    i32 m_angerDecay = 0;
    i32 m_stuckTime = 5000;
    i32 m_forcedRunType = 2;
    i32 m_atomOp = 0;
    SAtomOp m_atom;
    i32 m_atkDepth = 0;
    SMove m_move;
    i32 m_walkDist = 300;
    u32 m_lastJump = 0;
    i32 m_chainId = 0;
    std::vector<SNpcAIAction> m_acts;
    u32 m_chainFlags = 0;
    u32 m_chainRunning = 0;
    i32 m_cursor = -1;
    SStsc m_stsc[ai_stsc_num] = {};
    SActSel m_actSel[kActSel] = {};
    i32 m_actSelCount = 0;
    i32 m_actSelTotal = 0;
    std::vector<SNpcAIInterEvent> m_events;
};
