// One live missile: its state (waiting, flying, vanished), its movement per 50 ms tick by move kind, its
// collision search against the actors and missiles of the zones it crosses, what a hit does, its end, and the
// messages that show it to clients. A block of the process-wide pool g_Missles, created and destroyed by one
// core's missile module (world/combat/missleset.h) and touched only on that core's runner. Template columns are
// read from the current table version at every use.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"
#include "platform/logic_shape.h"

class SMap;
class SNpc;
class SSkill;
class SZone;

enum SMissleState : i32 { missle_state_wait = 0, missle_state_fly = 1, missle_state_vanish = 2 };

class SMissle {
public:
    static constexpr i32 kDmgStack = 25;
    static constexpr u32 kMagic = 0x4D49534C;

    // Fresh state of a template under key in a pool slot, then LoadFromTemplate; 0 when the template has no
    // row (the module then drops the missile).
    u32 Init(i32 index, u32 key, u32 templateId);
    u32 LoadFromTemplate();
    // The slot is given back: pool index -1.
    void Unit() { m_index = -1, m_magic = 0; }
    // A constructed, initialised missile (a pool block never used reads as none).
    u32 IsLive() const { return m_magic == kMagic && m_index >= 0; }

    // ---- set by creators right after SMissleSet::Create ----
    // Index and unique id of a live actor, or -1 / 0.
    void SetLauncher(i32 npc);
    void SetTarget(i32 npc);
    void SetDir(const SLogicVector& dir);
    void SetPos(const SLogicVector& pos) { m_pos = pos; }
    void SetSkill(u32 skillId, i32 relationFilter) { m_skillId = skillId, m_filter = relationFilter; }
    void SetSpawnId(i32 id) { m_spawnId = id; }
    // The launch parameter: a skill's missiles take it from the skill row, scene missiles 10.
    void SetLaunchParam(i32 v) { m_launchParam = v; }
    i32 GetLaunchParam() const { return m_launchParam; }
    i32 GetSpawnId() const { return m_spawnId; }
    void SetDmgKeyNumber(i32 n) { m_turnCursor = n; }
    void SetHitDir(i32 dir) { m_hitDir = dir; }
    void SetAttachOffset(i32 x, i32 y, i32 z) { m_attach[0] = x, m_attach[1] = y, m_attach[2] = z; }
    // Adds / sets the move-line rotation, each kept in 0..65536.
    void ModMoveLineRotation(i32 yaw, i32 pitch, i32 roll);
    void SetMoveLineRotation(i32 yaw, i32 pitch, i32 roll);
    // Adds to the start wait (not below 0); DoWait puts the missile in the waiting state.
    void MoveStartWaitTime(i32 delta);
    void DoWait() { m_state = missle_state_wait; }
    void ModiCollide(i32 delta) { m_radius += delta, m_height += delta; }
    void SetCollide(i32 radius, i32 height) { m_radius = radius, m_height = height; }
    void ModiLifeTime(i32 delta) { m_life += delta; }
    void ModiFlyDistLimit(i32 delta) {
        if (m_distLimit >= 0) m_distLimit += delta;
    }
    // Speeds and move-line scales x (speed + delta) / speed of the template; nothing for a template speed of 0.
    void ModiSpeed(i32 delta);
    void ModDmgP(i32 delta) { m_dmgP += delta; }
    void SetSpeedLimitValid(i32 on) { m_speedLimit = on; }
    void ResetMovelineProb(i32 x, i32 y, i32 z, i32 vx, i32 vy, i32 vz, i32 activeKey, i32 frame, i32 speedLimit);

    // ---- used by skills and maps while it lives ----
    // Speeds and scales x percent / 100 (speed limit off), then the motion update to clients.
    void ModiSpeedPSync(i32 percent);
    void ForceTurn(i32 delta);
    // Removal reason 0, then vanishing with the cast-time-1 sub-skills.
    void ForceCollideDead();
    // Removal reason 1 naming the actor id, then vanishing without casting.
    void ForceVanishFollow(u32 npcId);
    // Full state to one player (pool index) or a zone's players (with NeedSync), or around (always);
    // removal (reason 2) to one player, or around (reason 0 when it ended blocked).
    void SyncAll(i32 player);
    void SyncAll(SZone* zone);
    void BroadcastAll();
    void SyncRmv(i32 player);
    void BroadcastRmv();
    void BroadcastBasicProb();
    // Maximum life unlimited, or more than 80 ticks left.
    u32 NeedSync() const;
    // The first attack of a missile launched by a player avatar reports the skill attack once.
    void OnAtking();
    // A hit by another missile's search.
    void DoCollision();

    // ---- driven by the module ----
    void Activate();

    // ---- readers ----
    i32 GetIndex() const { return m_index; }
    u32 GetKey() const { return m_key; }
    u32 GetTemplateId() const { return m_template; }
    u32 GetSkillId() const { return m_skillId; }
    i32 GetState() const { return m_state; }
    u32 IsVanished() const { return m_vanished; }
    const SLogicVector& GetPos() const { return m_pos; }
    const SLogicVector& GetDir() const { return m_dirv; }
    i32 GetHeading() const { return m_heading; }
    i32 GetMapIndex() const { return m_mapIndex; }
    i32 GetZoneIndex() const { return m_zoneIndex; }
    void SetPlace(i32 map, i32 zone) { m_mapIndex = map, m_zoneIndex = zone; }
    i32 GetLauncher() const { return m_launcher; }
    u32 GetLauncherId() const { return m_launcherId; }
    i32 GetTarget() const { return m_target; }
    u32 GetTargetId() const { return m_targetId; }
    i32 GetSpeed() const { return m_speed; }
    i32 GetZSpeed() const { return m_zspeed; }
    i32 GetRadius() const { return m_radius < 1 ? 80 : m_radius; }
    i32 GetStoredRadius() const { return m_radius; }
    i32 GetH() const;
    i32 GetMaxLifeTime() const { return m_life == -1 ? -1 : m_life + m_startWait; }
    i32 GetLife() const { return m_life; }
    i32 GetAge() const { return m_age; }
    i32 GetStartWait() const { return m_startWait; }
    i32 GetHitsLeft() const { return m_hitsLeft; }
    i32 GetDmgP() const { return m_dmgP; }
    i32 GetHitDir() const { return m_hitDir; }
    i32 GetSubSkill() const;
    u32 IsBlocked() const { return m_blocked; }
    i32 GetFlyedDist() const { return m_flown; }
    const SLogicVector& GetCastPos() const { return m_castPos; }
    i32 GetCastDir() const { return m_castDir; }
    const SNavBaseShape& GetShape() const { return m_shape; }
    // The template's move kind, style and a column.
    i32 Col(i32 col) const;
    // Repeat rule: an actor may be hit (column 14 set, kind 0, or not among the last 25 hit).
    u32 CheckCanDamage(i32 npc) const;
    // Whether the collision shape meets the actor's barrier in the map geometry (0 without geometry).
    u32 ShapeMeetsBarrier(SMap* map, SNpc* npc) const;
    void PushNpcInDamageStack(i32 npc);
    void ClearDmgStack();

    // One step of the flight (exposed for tests): 0 nothing, 1 hit, 2 vanish.
    i32 StepFly(i32 step, u32 check, i32 dz);
    // One collision search with a move delta: 2 without a valid map or zone, 1 on a hit, 0 otherwise.
    i32 CheckCollision(const SLogicVector& delta, i32 dz);
    // Horizontal swept-circle test of a move from pos along heading (squared move length l2).
    static u32 ChkInCollisionXY(const SLogicVector& pos, i32 heading, i64 l2, const SLogicVector& point, i64 r2);

private:
    SMap* Map() const;
    SZone* Zone() const;
    SNpc* LiveTarget() const;
    SNpc* LiveLauncher() const;
    u32 IsOverdue() const;
    // A launcher is named and is gone, has no zone, or stands more than one zone away.
    u32 LauncherCheckFails() const;
    void ProcessApobiosis();
    void DoFly();
    void DoVanish(u32 cast);
    void OnWait();
    void OnFly();
    // The delta of one step by move kind.
    void StepDelta(i32 step, i32 dz, SLogicVector& d);
    void OrbitDelta(i32 radius, i32 a, i32 dz, SLogicVector& d);
    void TriggerMoveline(SLogicVector& d);
    i32 CondMoveline(i32 c);
    i32 CondMovelineFrame(i32 i, i32 c, const void* motion);
    // Moves by the delta (kinds 2 and 3 from the launcher); 0 when the move failed.
    u32 CheckBeyondZone(const SLogicVector& delta);
    u32 MoveTo(i32 x, i32 y, i32 z);
    u32 ProcessCollision(const SLogicVector& delta, i32 dz);
    void CollideNpc(SNpc* npc, SSkill* skill, SSkill* sub1, SSkill* sub2, SSkill* passive);
    // Casts the sub-skills whose cast time is `when` (resolved in the missile's owner), at hit (or none).
    void CastSubSkills(i32 when, SNpc* hit);
    void CastSubSkill(SSkill* skill, SNpc* hit);
    void Turn();
    u32 PackAll(u8* buf) const;
    void Send(SZone* zone, const u8* msg, u32 len) const;

    u32 m_magic = 0;
    u32 m_template = 0;
    u32 m_key = 0;
    i32 m_kind = 0;
    SLogicVector m_dirv;
    i32 m_heading = 0;
    u32 m_skillId = 0;
    i32 m_filter = 10;
    i32 m_age = 0;
    i32 m_startWait = 0;
    SLogicVector m_pos{-1, -1, -1};
    SLogicVector m_startPos;
    SLogicVector m_castPos;
    i32 m_castDir = 0;
    i32 m_target = -1;
    u32 m_targetId = 0;
    i32 m_launchParam = 0;
    i32 m_launcher = -1;
    u32 m_launcherId = 0;
    i32 m_state = missle_state_wait;
    u32 m_blocked = 0;
    i32 m_index = -1;
    i32 m_mapIndex = -1;
    i32 m_zoneIndex = -1;
    i32 m_reaim = 0;
    i32 m_orbit = 0;
    i32 m_hitsLeft = 0;
    i32 m_stack[kDmgStack];
    i32 m_stackCursor = 0;
    i32 m_nextCollide = 0;
    u32 m_vanished = 0;
    i32 m_turnCursor = 0;
    i32 m_speed = 0, m_zspeed = 0, m_zacc = 0, m_acc = 0;
    u32 m_collideStop = 0;
    i32 m_radius = 0;
    i32 m_height = 0;
    i32 m_life = -1;
    i32 m_flown = 0;
    i32 m_distLimit = 0;
    i32 m_speedLimit = 1;
    u32 m_distReached = 0;
    u32 m_collideOn = 1;
    i32 m_frame = 0;
    i32 m_scale[3] = {100, 100, 100};
    i32 m_yaw = 0, m_pitch = 0, m_roll = 0;
    i32 m_attach[3] = {};
    i32 m_hitDir = -1;
    i32 m_activeKey = -1;
    i32 m_vel[3] = {};
    SNavBaseShape m_shape;
    u32 m_lastSync = 0;
    i32 m_dmgP = 100;
    i32 m_spawnId = -1;
    u32 m_atkCounted = 0;
};
