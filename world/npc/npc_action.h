// The action state machine of an actor: what it is doing (standing, running, jumping, dodging, flying, turning,
// playing a special animation; skills, hurts, deaths and catches come with their own states), advanced in
// frames of 50 ms, driving the actor's motion control and telling the clients about changes of activity.
// Commands from clients, the AI and scripts act on an actor only through here. One per actor, used on the
// runner of the actor's world.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"
#include "world/npc/npc_motion_ctrl.h"

class SDamageHelper;
class SNpc;
class SSkill;

enum SNpcActionType : u32 {
    npcdo_none = 0,
    npcdo_stand = 1,
    npcdo_run = 2,
    npcdo_skill = 3,
    npcdo_hurt = 4,
    npcdo_death = 5,
    npcdo_revive = 6,
    npcdo_specialaction = 7,
    npcdo_caught = 9,
    npcdo_jump = 11,
    npcdo_standup = 12,
    npcdo_dodge = 13,
    npcdo_fly = 14,
    npcdo_bigturn = 15,
    npcdo_num = 16,
};

enum SNpcActRunType : u32 { npc_run_run = 0, npc_run_walk = 1 };

// Messages of the state changes.
constexpr u8 SNPC_MSG_DODGE = 0x29;
constexpr u8 SNPC_MSG_BIGTURN = 0x2A;
constexpr u8 SNPC_MSG_FLY = 0x3A;
constexpr u8 SNPC_MSG_SPECIAL = 0x3B;
constexpr u8 SNPC_MSG_JUMPDIR = 0x40;
constexpr u8 SNPC_MSG_DEATH = 0x28;
constexpr u8 SNPC_MSG_CATCHED = 0x3C;
constexpr u8 SNPC_MSG_CATCH_RELEASE = 0x3D;
constexpr u8 SNPC_MSG_CATCH_DROP = 0x3E;
constexpr u8 SNPC_MSG_CAST_TARGET = 0x32;
constexpr u8 SNPC_MSG_CAST_DIR = 0x33;
constexpr u8 SNPC_MSG_CAST_SKY = 0x34;
constexpr u8 SNPC_MSG_CAST_TURN = 0x35;
constexpr u8 SNPC_MSG_CAST_TURN_POS = 0x36;
constexpr u8 SNPC_MSG_CAST_ENV = 0x39;

// The hurt kinds of a hurt command and the ministun lines a hurt belongs to.
enum SDamageHurtType : u32 { hurt_type_normal = 1, hurt_type_hurtaway = 2, hurt_type_pushback = 3 };
enum SNpcMinistunType : u32 { npc_ministun_normal = 0, npc_ministun_phy = 1, npc_ministun_mag = 2 };
// How a knock-away direction follows the hit (CalcHurtawayDir).
enum SHurtawayDirPersuit : u32 { hurtaway_dir_free = 0, hurtaway_dir_limited = 1, hurtaway_dir_keep = 2 };

class SNpcAction {
public:
    // What one tick reads of the action and its motion, asked for ahead of the frame walk's visit.
    void PrefetchForTick() const {
        __builtin_prefetch(&m_owner);
        __builtin_prefetch(&m_cur);
        __builtin_prefetch(&m_pause);
        __builtin_prefetch(&m_clock);
        m_motion.PrefetchForTick();
    }
    struct SRecord {
        u32 doing = npcdo_none;
        u32 p[4] = {};
    };

    // Binds to the actor of pool index owner; everything cleared, free, stride 1, state none.
    void Init(int ownerIndex);
    // Unbinds the motion control; afterwards every animation counts as done.
    void Unit();
    // Advances by ms of game time at the actor's action speed (pause frames and the run stride included).
    void Active(u32 ms);

    // ---- commands (each carried out at once; CmdDoAction only stores it for the next frame) ----
    void ForceStand();
    // Ends a run (its own or one merged under a cast or special) where the actor stands; 0 when not running.
    u32 StopRun();
    // 0 when refused.
    u32 ForceRun(i32 x, i32 y, u32 runType, u32 flag);
    void ForceJump(i32 vx, i32 vy, i32 vz, u32 level, u32 startFlag, u32 = 0);
    void ForceDodge(u32 direction, u32 dodgeType);
    void ForceFly(i32 x, i32 y, i32 z, i32 speed);
    void ForceBigTurn(i32 direction, u32 side, u32 speedPercent);
    void ForceSpecial(u32 act, u32 loopMode, u32 broadcast, u32 loops, u32 direction, u32 moveFlags, u32 freeFlag,
                      u32 extra, u32 mergeFlag, u32 includeSelf);
    void CmdDoAction(u32 type, u32 c1, u32 c2, u32 c3, u32 c4);
    // A hurt: c1 = a, c2 = b, c3 = keep | vz << 16, c4 = style | speedByte << 8 | g << 16 | hurtType << 24 |
    // ministunType << 28. x1..x3 travel with a knock-away into its bounces. x2 when it started, else 0.
    i32 ForceHurt(u32 ministunType, u32 hurtType, i32 a, i32 b, i32 vz, i32 g, u32 style, u32 speedByte, i32 keep,
                  u32 x1, i32 x2, u32 x3);
    // The death with the body's velocity, gravity and death kind; the lie frames come from the actor.
    void ForceDead(i32 vx, i32 vy, i32 vz, i32 g, i32 kind);
    void ForceRevive();
    void SetReviveWaitTime(i32 frames) {
        if (m_cur.doing == npcdo_revive) m_data[0] = static_cast<u32>(frames);
    }
    // Carried by the actor of pool index catcher; 1 when the catch started.
    u32 ForceCatched(i32 catcher, u32 p2, u32 p3);
    // Mode 0 drops in place, any other puts the victim before the catcher. Only while carried.
    void CancelCatched(u32 mode);
    void CancelHurtDizz();
    // At the apex of a flight (0: speed back to 1.0).
    void OnActEnvChgDir(u32 changed);
    // Changes the horizontal velocity of a jump in the air (once per jump).
    void ChgJump(i32 vx, i32 vy);
    void Pause(u32 frames) { m_pause = static_cast<i32>(frames); }
    // ---- skill casts (world/npc/npc_action_skill.cpp) ----
    // c2 -1: at the actor of pool index c3 (c4 = direction << 16 | pitch); -2: in direction c3 (c4 = pitch);
    // else at the point (c2, c3, c4). 0 started or silently dropped, 1 refused by the state, else the cast
    // check's failure code. notifySelf: the own client hears the cast message too.
    u32 ForceCastSkill(u32 skill, i32 c2, i32 c3, i32 c4, u32 notifySelf);
    // 0 when a cast of the skill may start now, else the reason (16..20 the act condition, 1).
    u32 ChkCanActSkill(u32 skill) const;
    u32 IsCurSkillCanInsect(u32 skill) const;
    void CancelCurSkill(u32 noSeek);
    u32 CanCancelSkill() const;
    void ChkCancelCurSkill();
    // kind 1 a run, 2 a hurt, 64 a jump, else a mask of the skill's interrupt mode; 1 when cancelled.
    u32 ChkSkillActionInterrupt(u32 kind);
    u32 IsContiCasting() const;
    // Chains into skill with the current cast's aim; 1 when the chained cast started.
    u32 ContiCast(u32 skill);
    u32 GetCurCastingSkill() const;
    u32 GetCurCastingTime() const;
    i32 GetCurSkillTarget() const;
    u32 IsCurSkillDone() const;
    u32 GetCastFlags() const { return m_cur.doing == npcdo_skill ? m_cast.flags : 0; }
    u32 GetCastRepeat() const { return m_cur.doing == npcdo_skill ? m_cast.repeat : 0; }
    i32 GetCastPursuit() const { return m_cur.doing == npcdo_skill ? m_cast.pursuit : -1; }
    // The pitch of the cast's aim (0 when not casting).
    i32 GetSkillActPitch() const;
    i32 GetActMinistunResist() const;
    void OnAtking() {
        if (m_cur.doing == npcdo_skill) m_cast.hitOnce = 1;
    }
    // A catch of the cast succeeded (the victim's pool index) or failed.
    void OnCastCatch(i32 victim, u32 failed);
    // The victim the cast carries, -1 when none (a lost one is forgotten).
    i32 GetCatched() const;
    void ForceThrow(u32 mode);
    // Reason 0 normal, 1 a jump, 2 forced.
    u32 IsActionCanTurn(u32 reason) const;
    void ResetCastPersuitDir(i32 dir);
    // A commanded aim that the turn steps follow (skills with a turn limit).
    void StoreCastDir(i32 dir, i32 pitch, i32 pursuit);
    // The cast's aim follows dir, pitch and pursuit (-1 keeps it); 1 when it changed (a turn message is due).
    u32 UpdateCastDir(i32 dir, i32 pitch, i32 pursuit);
    // 1 while the cast's skill lets its user steer its effect now: its steering switch is on, the animation
    // frame lies within the skill's begin and end times, the changes so far are within its limit and its
    // interval has passed since the last one.
    u32 CanUserChgEnv() const;
    // When allowed, the steering (a velocity, an acceleration and a distance limit) is stored for the next
    // cast frame, which tells the clients around (0x39) and hands it to the motion; 1 when taken.
    u32 ChkChgSkillEnv(const SLogicVector& first, const SLogicVector& second, u32 param);
    // Stands the actor and locks runs for that many frames (a map change, a transfer).
    void StopPosRelativeAct(u32 frames);

    // ---- queries ----
    u32 GetCurDoing() const { return m_cur.doing; }
    u32 GetCurDoing(u32& p1, u32& p2, u32& p3, u32& p4) const;
    const SRecord& GetRecord() const { return m_cur; }
    u32 IsFree() const { return m_free; }
    i32 GetPause() const { return m_pause; }
    u32 GetLeftTime() const { return m_leftover; }
    i32 GetStride() const { return m_stride; }
    u32 GetFrameCount() const { return m_frames; }
    u32 GetStandFrames() const { return m_cur.doing == npcdo_stand ? m_data[0] : 0; }
    // Running, or casting or playing a special with a run merged under it.
    u32 IsRunning() const { return m_cur.doing == npcdo_run || HasMergedRun() ? 1 : 0; }
    // The run kind of the run or merged run, else 2.
    u32 GetRunType() const { return IsRunning() ? RunWords()[0] : 2; }
    u32 GetRunDir() const;
    // The destination of the run or merged run (z 0), else the actor's position.
    SLogicVector GetRunCmdDest() const;
    // The broadcast-pending flag and destination of the run or merged run; 0 and zeros when not running.
    u32 GetRunSyncDlyState(i32& x, i32& y) const;
    // The jump level while jumping or casting merged into a jump, else 0.
    u32 GetCurJumpLv() const {
        return m_cur.doing == npcdo_jump || (m_cur.doing == npcdo_skill && m_cast.merge == 2) ? m_data[0] : 0;
    }
    // 0 none, 1 a run goes on under the cast, 2 the cast is made in the air during a jump.
    u32 GetCastMerge() const { return m_cur.doing == npcdo_skill ? m_cast.merge : 0; }
    u32 IsActJumping() const { return m_cur.doing == npcdo_jump ? 1 : 0; }
    // The direction of the jump's horizontal velocity, else the actor's direction; jumping with that
    // velocity within 800 of dir; a jump direction change would be taken now (airborne, none made yet).
    u32 GetJumpDir() const;
    u32 IsJumpDir(u32 dir) const;
    u32 CanChgJumpDir() const;
    // The chained count of a land dodge, else 0.
    u32 GetDodgeLv() const;
    // A special repeating until another command (loop count 255).
    u32 IsSpecialLooping() const {
        return m_cur.doing == npcdo_specialaction && (m_cur.p[3] & 0xFF) == 255 ? 1 : 0;
    }
    // The actor has the animation and is free to act.
    u32 CanActSpecial(u32 act) const { return m_free && HasAct(act) ? 1 : 0; }
    // A run command would be taken now (no run lock, able to move, and free or in a cast a run may merge into
    // or interrupt, or in a special that merges runs).
    u32 CanActRun() const;
    // Where the actor last stood on ground ({-1, -1, -1} before it ever did).
    const SLogicVector& GetLastLandPos() const { return m_lastLand; }
    u32 CanActFly() const { return m_free; }
    u32 CanActBigTurn() const { return m_free; }
    // A jump would be taken now: the actor has the jump animation and is free, casts a skill a jump may
    // interrupt, or may chain the next jump level.
    u32 CanActJump() const;
    // Whether a dodge of that direction and type would be accepted now.
    u32 CanActDodge(u32 direction, u32 dodgeType) const;
    // The client action of the state (256: none) and the motion's frame (-1 without an animation).
    u32 GetCurCAct() const;
    i32 GetCurCActFrame() const;
    // As GetCurDoing, with the parameters clients are shown.
    u32 GetBroadcastDoing(u32 params[4]) const;
    // Death: waiting for a revive (phase 3), milliseconds since the death (a ghost: its death status's life).
    u32 IsWaitingRevive() const { return m_cur.doing == npcdo_death && (m_cur.p[3] >> 28) == 3 ? 1 : 0; }
    u32 GetDeadTime() const;
    void RefreshDeathPos();
    const SLogicVector& GetDeathPos() const { return m_deathPos; }
    u32 GetDeathPhase() const { return m_cur.doing == npcdo_death ? m_cur.p[3] >> 28 : 0; }
    // The catcher's pool index, -1 when not carried.
    i32 GetCatcher() const;
    u32 IsBeingCatched() const { return GetCatcher() >= 0 ? 1 : 0; }
    u32 IsHurtNormal() const { return m_cur.doing == npcdo_hurt && HurtType() == hurt_type_normal ? 1 : 0; }
    u32 IsCmdHurtaway() const { return m_cur.doing == npcdo_hurt && HurtType() == hurt_type_hurtaway ? 1 : 0; }
    u32 IsHurtawaySkying() const;
    u32 IsMinistunCtrling(u32 type) const { return m_cur.doing == npcdo_hurt && (m_cur.p[3] >> 28) == type ? 1 : 0; }
    u32 GetLandLeftFrame() const;
    u32 GetLandedFrame() const;
    u32 IsLanding() const;
    // The first and second animation of a normal hurt of that ministun kind (256: none).
    void GetHurtNormalAct(u32 ministunType, u32 fight, u32& first, u32& second) const;
    // The direction a hit from one point knocks an actor standing at another.
    static u32 CalcHurtawayDir(u32 current, const SLogicVector& from, const SLogicVector& to, u32& out, i32 x,
                               u32 pursuit, u32 keep);
    // Where the actor will be after frames frames; its direction (of the step, or its own).
    u32 GetHuntingPos(u32 frames, SLogicVector& out) const;
    // A client's reported position while running: pulled onto the line toward it at 3 run distances at most,
    // then a ground step there.
    void ChkClientRunPos(const SLogicVector& pos);

    SNpcMotionCtrl* GetMotionCtrl() { return &m_motion; }
    const SNpcMotionCtrl* GetMotionCtrl() const { return &m_motion; }

    // ---- notifications ----
    // The motion wants a new look at the surroundings (a physics key holds without moving).
    void RequestEnvChk() { m_envChk = 1; }
    // Reads and clears the request.
    u32 ChkEnv() {
        const u32 v = m_envChk;
        m_envChk = 0;
        return v;
    }
    void OnSkillDoneTrigger();
    // Damage key events of the current action (the skill states consume them).
    void OnActHit(i32 key, u32 pre);
    u32 GetHitCount(u32 pre) const { return pre ? m_preHits : m_hits; }
    u32 GetSkillDoneCount() const { return m_skillDone; }
    void OnActBarrier(u32 flags, u32 landed, const SLogicVector& delta, u32 broadcast, const SLogicVector& normal);
    void OnActGroupChged();
    void OnChgRes();
    void RefreshLandPos();
    // The stand-to-relax times, in ticks.
    void SetRelaxTime(u32 which, u32 ticks) { m_relax[which ? 1 : 0] = ticks; }
    u32 GetRelaxTime(u32 which) const { return m_relax[which ? 1 : 0]; }
    // The state's position reaction: onto the ground, or a fall.
    void PosReact();

private:
    SNpc* Owner() const;
    void Frames(u32 ms);
    // The wall clock in ms, read once per Active call.
    u32 Now();
    void ChgDoing(u32 doing, u32 freeFlag, u32 p1, u32 p2, u32 p3, u32 p4);
    void Leave(u32 newDoing);
    void CommandStep();
    void StateStep();
    void EnvCheck();
    // A new doing since the last check: the AI hears that a hurt ended.
    void ChangeCheck();
    void DoStand();
    u32 DoRun();
    void DoJump();
    void DoDodge();
    void DoFly();
    void DoBigTurn();
    void DoSpecialAction(u32 broadcast, u32 includeSelf);
    // Starts a land move in the run words of the state; 0 when the destination is nearer than 4 units.
    // A merged move (under a skill or special) does not announce itself.
    u32 DoLandMove(i32 x, i32 y, i32 speed, u32 mode, u32 runType, u32 flag, u32 merged = 0);
    // The land move's frame; 0 when the run has ended.
    u32 OnLandMove();
    // The run words of the current state: the run's own, or those of a run merged into a special or a skill.
    u32* RunWords() { return m_data + (m_cur.doing == npcdo_specialaction ? 1 : 0); }
    const u32* RunWords() const { return m_data + (m_cur.doing == npcdo_specialaction ? 1 : 0); }
    u32 HasMergedRun() const {
        return (m_cur.doing == npcdo_specialaction && m_data[0]) || (m_cur.doing == npcdo_skill && m_cast.merge == 1)
                   ? 1
                   : 0;
    }
    // Runs on toward (x, y) under the current skill or special; 0 when the point is too near (no merge).
    u32 MergeRun(i32 x, i32 y, u32 runType, u32 flag);
    void EndMergedRun();
    // The merged run becomes the run itself (a skill or special ended under it).
    void ResumeMergedRun();
    // Falls from where the actor is: gravity in the sky environment, the environment moving it.
    void ForceActionFall();
    void OnRunEnd();
    void OnJump();
    void OnDodge();
    void OnFly();
    void OnBigTurn();
    void OnSpecial();
    u32 HurtType() const { return (m_cur.p[3] >> 24) & 0xF; }
    u32 DoHurt(u32 c1, u32 c2, u32 c3, u32 c4, u32 x1, u32 x2, u32 x3);
    void OnHurt();
    void DoStandup();
    void OnStandup();
    void DoDeath(u32 c1, u32 c2, u32 c3, u32 c4);
    void OnDeath();
    void DoRevive();
    void OnRevive();
    void OnCatched();
    void HurtBarrier(u32 landed, const SLogicVector& delta, const SLogicVector& normal);
    void SetLandVelocity(i32 speed, i32 dist, u32 dir);
    u32 HasAct(u32 act) const;
    u32 NextJumpAllowed() const;
    void PlayAct(u32 act, float speed, u32 noMove = 0);

    struct SSkillCast {
        u32 targetId = 0;
        u32 merge = 0;
        float speed = 1.0f;
        u32 flags = 0;
        u32 frames = 0;
        i32 pursuit = -1;
        u32 repeat = 0;
        u32 lastTurnTick = 0;
        u8 turnPending = 0;
        u8 turnCount = 0;
        u8 hitOnce = 0;
        u32 castId = 0;
        i32 victim = -1;
        u32 victimId = 0;
        u32 chain = 0;
        u32 facing = 0;
        i32 cmdDir = -1, cmdPitch = -1, cmdPursuit = -1;
        u8 envPending = 0;
        u32 envCount = 0, envTime = 0, envParam = 0;
        SLogicVector envFirst, envSecond;
    };
    SSkill* CastSkill() const;
    u32 DoSkill(u32 notifySelf);
    u32 SvrDoCombatSkill(SSkill* skill, i32 c2, i32 c3, i32 c4, u32 notifySelf);
    // 0 when the target named by c2 -1 is no valid actor (the state changed without turn or animation).
    u32 DoOrdinSkill(SSkill* skill, i32 c2, i32 c3, i32 c4);
    void SendCastMsg(SSkill* skill, u32 notifySelf);
    void OnSkill();
    u32 ChkSkillEventInterrupt(SSkill* skill);
    void SvrChkConti(SSkill* skill);
    void SvrAutoInsectDetect(SSkill* skill);
    void SkillServeTurn(SSkill* skill);
    void SkillServeEnv();
    // The run or jump going on under the cast.
    void SkillServeMove();
    void EndSkill();
    void OnSkillPreHit(i32 key);
    void OnSkillHit(i32 key);
    void ReleaseCastDamage();

    i32 m_owner = -1;
    mutable SSkillCast m_cast;
    u32 m_hitGroups = 0;
    // The cast's hits computed at their keys' pre-triggers and waiting for their hits (key bits).
    SDamageHelper* m_castDamage = nullptr;
    u32 m_preGroups = 0;
    SRecord m_prev;
    SRecord m_cur;
    SRecord m_cmd;
    u32 m_data[38] = {};
    i32 m_pause = 0;
    i32 m_relLock = 0;
    u32 m_leftover = 0;
    u32 m_free = 1;
    SNpcMotionCtrl m_motion;
    u32 m_lastEnvChk = 0;
    // 0 outside Active, 1 inside and not read yet, 2 read into m_now.
    u32 m_clock = 0;
    u32 m_now = 0;
    u32 m_envChk = 0;
    i32 m_stride = 1;
    u32 m_deathLatch = 0;
    SLogicVector m_lastLand{-1, -1, -1};
    u32 m_relax[2] = {0, 0};
    u32 m_frames = 0;
    u32 m_hits = 0, m_preHits = 0, m_skillDone = 0;
    SLogicVector m_deathPos{-1, -1, -1};
};
