// Motion playback of one actor: plays the motion of its current action in 50 ms frames (translation keys or
// control-key physics, loops, the damage keys' pre-hit and hit events, skill done), adds the four environment
// velocities (the actor's own land or sky environment in slot 0, appended pushes in slots 2 and 3) and sends
// every move through the map geometry. A member of the actor's action state machine; the actor is addressed by
// its pool index and everything runs on the runner of its world. An unbound controller (owner -1) does nothing.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"

struct SMotionData;
struct SMotionCtrlKeyFrame;
struct SMotionSkillDmgKeyFrame;
class SNpc;

// One environment velocity: velocity and acceleration in 1/1024 units per frame (and per frame squared),
// flag bit 0 = limited to the remaining distance (whole units).
struct SNpcEnvSlot {
    SLogicVectorBase v;
    SLogicVectorBase a;
    u32 flags = 0;
    i32 dist = 0;
};

constexpr i32 SNPC_ENV_SLOTS = 4;
constexpr i32 SNPC_ENV_SHIFT = 10;
// Message announcing an appended velocity (20 bytes).
constexpr u8 SNPC_MSG_APPEND_ENV = 0x4C;

class SNpcMotionCtrl {
public:
    // ---- lifecycle ----
    // Binds to the actor of pool index owner and resets everything (no action, move type 1, environment on,
    // no-move flag on, speed 1.0, slots zero).
    void Init(i32 owner);
    void Unit() { m_owner = -1; }
    u32 IsBound() const { return m_owner >= 0 ? 1 : 0; }
    // The fields a frame reads first, asked for ahead of the frame walk's visit.
    void PrefetchForTick() const {
        __builtin_prefetch(&m_act);
        __builtin_prefetch(&m_owner);
    }
    // Starts action act at speed factor speed; stops instead when the actor has no motion for it.
    void PlayAct(i32 act, float speed, i32 unused1, i32 unused2, u32 noMove);
    void StopAct();
    // Plays elapsed ms of game time (steps of 50 ms, the rest carried to the next call).
    void Active(u32 elapsed);
    void ChgSpeed(float factor) { m_speed = factor; }
    void ForceMoveType(i32 type) { m_moveType = type; }
    void ForceEnvCtrl(i32 value) { m_envCtrl = value; }
    // Ground moves step towards this point while it is set ((-1, -1, -1) unsets it).
    void ResetBaseMove(const SLogicVector& p) { m_baseMove = p; }
    // Stops the action when the actor's action group changed since PlayAct.
    void ChkActGroupChg();

    // ---- queries on the current motion ----
    i32 GetCurAct() const { return m_act; }
    i32 GetCurFrame() const { return m_frame; }
    i32 GetLeftTime() const { return m_leftover; }
    i32 GetPreTriggerFrame() const { return m_preFrame; }
    i32 GetMoveType() const { return m_moveType; }
    i32 GetEnvCtrl() const { return m_envCtrl; }
    i32 GetActiveCtrlKey() const { return m_ctrlKey; }
    float GetSpeed() const { return m_speed; }
    u32 GetEnvFlags() const { return m_envFlags; }
    u32 IsActDone() const;
    u32 IsActFree() const;
    u32 IsActCanMix(i32 act) const;
    i32 GetCurActTotalFrame() const;
    // Damage key i of the current motion, or null; valid while the motion table version lives.
    const SMotionSkillDmgKeyFrame* GetActHitData(i32 i) const;
    u32 IsDmging() const;
    i32 GetCondFrameByIdx(i32 i) const;
    i32 GetCondFromFrameByIdx(i32 i) const;
    u32 IsCurActLoopMove() const;
    u32 HasSkyCond() const;
    i32 GetBarriableFrame() const;
    void GetCurActSpeed(SLogicVector& out) const;

    // ---- seeking ----
    void ChgFrame(i32 f);
    void SeekToFrame(i32 unused, i32 f);
    void SeekToLoop(u32 flags);
    void BreakCurLoop();
    u32 SeekToEnd(u32 flags, i32 unused, i32 mode);

    // True while playback pauses because the actor jumps.
    u32 EfJump() const;
    // Where the actor will stand after ms of playback; nothing changes.
    void GetHuntingPos(u32 ms, SLogicVector& out) const;
    // x, y scaled by the actor's action speed percent (compound 59) and turned by its facing; z unchanged.
    void LocalToWorld(SLogicVector& v) const;

    // ---- environment velocities (slot 0-3; raw 0: whole units, else 1/1024 units) ----
    void ChgEnv(i32 slot, const SLogicVectorBase& v, const SLogicVectorBase& a, u32 flags, i32 dist, u32 raw);
    void ModEnv(i32 slot, const SLogicVectorBase& v, const SLogicVectorBase& a, u32 raw);
    // Zeros for an unbound controller or a bad slot.
    void GetEnv(i32 slot, SLogicVectorBase& v, SLogicVectorBase& a, u32 raw) const;
    // Slot 0; distance -1 means unlimited.
    void ChgLandEnv(const SLogicVectorBase& v, const SLogicVectorBase& a, i32 dist, u32 raw);
    void ChgSkyEnv(const SLogicVectorBase& v, const SLogicVectorBase& a, u32 raw);
    void ModLandEnv(const SLogicVectorBase& v, const SLogicVectorBase& a, u32 raw) { ModEnv(0, v, a, raw); }
    void GetSkyEnv(SLogicVectorBase& v, SLogicVectorBase& a) const { GetEnv(0, v, a, 0); }
    u32 IsEnvStoped(i32 slot) const;
    // A pushed velocity in slot 2, else 3, announced around (0x4C); nothing when both are busy.
    void Append(const SLogicVectorBase& v, const SLogicVectorBase& a, i32 dist, u32 raw);
    u32 IsNoAppend() const;
    // The environment displacement of ms milliseconds in whole units, with (ActiveEnv) and without changing
    // the slots.
    void ActiveEnv(u32 ms, SLogicVector& out);
    void CalcEnv(u32 ms, SLogicVector& out) const;
    // Moves the actor by a world-axis delta through its map's geometry; the block flags (0 unblocked).
    u32 ApplyMove(const SLogicVector& delta);
    // Adjusts the slots and delta after a block of kind 1 (x), 2 (y), 4 (z) or 7 (ground move).
    void BarrierMove(u32 kind, SLogicVector& delta);
    const SNpcEnvSlot& GetEnvSlot(i32 slot) const { return m_env[slot & 3]; }

private:
    SNpc* Owner() const;
    const SMotionData* Motion() const;
    void PreTriggerAct(i32 frame);
    void TriggerAct(i32 frame, SLogicVector& delta);
    // One frame of motion on the given state (no events).
    void CalcAct(const SMotionData& m, i32 frame, i32 ctrlKey, SLogicVectorBase& vel, i32& transKey,
                 SLogicVector& delta) const;
    i32 CondAct(i32 frame, i32 c);
    i32 CondTrigger(const SMotionData& m, i32 frame, i32 i, i32 c);
    i32 BarrierMode() const;
    // The reached point of a ground (type 1) or space (type 2) move from the actor's position; 1 unblocked.
    u32 GeoMove(const SLogicVector& from, const SLogicVector& delta, i32 type, SLogicVector& reached,
                u32& flags) const;

    i32 m_act = -1;
    float m_speed = 1.0f;
    i32 m_preFrame = 0;
    i32 m_frame = 0;
    i32 m_leftover = 0;
    i32 m_transKey = -1;
    SLogicVectorBase m_vel;
    i32 m_ctrlKey = -1;
    i32 m_moveType = 1;
    i32 m_envCtrl = 1;
    i32 m_group = -1;
    u32 m_envFlags = 0;
    u32 m_noMove = 1;
    u32 m_neverPlayed = 1;
    SLogicVector m_baseMove{-1, -1, -1};
    SNpcEnvSlot m_env[SNPC_ENV_SLOTS];
    SLogicVectorBase m_remain;
    i32 m_owner = -1;
};
