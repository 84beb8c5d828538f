// The actor's side of dying and coming back: the killer, what runs when the death starts and when it has
// played out, the revive in place, and the drop helpers.
#include "core/server_core.h"
#include "logging/logic_loger.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_template_cfg.h"

namespace {

// An invalid template reads as 0, which the status callers below take as no status.
u32 TplCol(u32 templateId, i32 col) {
    SNpcTemplateQueryer t(templateId);
    return t.IsValid() ? static_cast<u32>(t.Int(col)) : 0;
}

}  // namespace

u32 SNpc::GetTemplateBarrier() const {
    return m_type == npc_type_player || TplInt(SNTC_BARRIER, 0) != 0 ? 1 : 0;
}

void SNpc::OnSkyAtked() {
    if (!IsDead() && (static_cast<u32>(GetSpecialFlags()) & 0x8000)) ForceDead(-1);
}

void SNpc::OnPassiveCollide() {
    if (GetPosType() == 0) OnSkyAtked();
}

// Calls NpcEnv's function fn with this actor as the first argument. With withOther set, a null
// other is still pushed as an empty value, so the script gets the same number of arguments. A
// failed push drops the call.
void SNpc::CallNpcEnv(const char* fn, SNpc* other, u32 withOther) {
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    SScriptCallHelper call(env, SSDataPath("NpcEnv", fn), 0);
    if (!call.IsReady() || !env->PushVal(SSCRIPTOBJARG{this, "SNpc"})) return;
    if (withOther && !(other ? env->PushVal(SSCRIPTOBJARG{other, "SNpc"}) : env->PushVal())) return;
    call.DoCall();
}

// ---- killing ----

void SNpc::ForceDead(i32 killer, i32 vx, i32 vy, i32 vz, i32 gravity, i32 kind) {
    // A death caused inside a death's own hooks stops here.
    if (IsDead() || m_killer != -1) return;
    // The killer holds the kill when nothing else noted one.
    if (SNpcStore::GetNpc(killer)) m_punisher.RefreshBelong(killer);
    // m_killer is set for the span of m_action.ForceDead and doubles as the mark of a death in
    // progress, with -1 for none. OnDeathAction reads it, so clearing it before the hooks have run
    // would lose the killer and lift the guard above.
    m_killer = killer;
    m_action.ForceDead(vx, vy, vz, gravity, kind);
    m_killer = -1;
    SetLife(0);
}

void SNpc::KillSelf(SNpc* killer) {
    SNpc* k = killer ? killer : this;
    m_punisher.RefreshBelong(k->GetIndex());
    ForceDead(k->GetIndex(), 0, 0, 0, 0, 0);
}

// Pays the rewards of a kill without dying. DoPulish asks its owner for the killer index, so
// m_killer is set around the call and then cleared; life and the death state are not touched here.
void SNpc::PretendDead(SNpc* killer) {
    m_killer = killer ? killer->GetIndex() : m_index;
    m_punisher.DoPulish();
    m_killer = -1;
}

void SNpc::ForceImeDead() {
    // A dying actor is still a live slot: clearing corpses relies on this.
    if (m_type == npc_type_player || m_removed) return;
    DelSaved();
    m_removed = 1;
}

// A player gets 1 if bit 8 of m_svrFlags is set, or on a map of type 1 when mapTeamMembers reports
// at least two. A missing hook, map or player gives 0 there.
u32 SNpc::NeedDeathGhost() const {
    if (m_type != npc_type_player) return 0;
    if (m_svrFlags & 8) return 1;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SMap* map = GetMap();
    SPlayer* p = GetPlayer();
    if (!ops.mapTeamMembers || !map || !p || map->GetType() != 1) return 0;
    return ops.mapTeamMembers(p) > 1 ? 1 : 0;
}

void SNpc::TriggerGhost() {
    const i32 id = SGetNpcPlayerOps().ghostStatus ? SGetNpcPlayerOps().ghostStatus() : 0;
    if (id > 0) m_status.AddStatus(m_index, static_cast<u32>(id));
}

u32 SNpc::GetGhostLife() const {
    const i32 id = SGetNpcPlayerOps().ghostStatus ? SGetNpcPlayerOps().ghostStatus() : 0;
    const SStatus* s = id > 0 ? m_status.FindStatusByTpltID(static_cast<u32>(id)) : nullptr;
    return s ? s->GetLife() : 0;
}

void SNpc::AddDeathStatus() {
    const u32 id = TplCol(m_template, SNTC_BUFF_ONDEATH);
    if (id != 0) m_status.AddStatus(m_index, id);
}

void SNpc::AddReviveStatus() {
    const u32 id = TplCol(m_template, SNTC_BUFF_ONREVIVE);
    if (id != 0) m_status.AddStatus(m_index, id);
}

void SNpc::OnDeathAction() {
    SMap* map = GetMap();
    if (!map) return;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    if (m_type == npc_type_player) {
        SPlayer* p = GetPlayer();
        if (p && ops.onDeath) ops.onDeath(p, m_killer);
        // The death hooks may have sent the avatar to another map (a revive point elsewhere).
        if (GetMap() != map) {
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog("OnDeath", 15, 3);
            return;
        }
    }
    // A boss's death reaches its map with the instance games.
    SNpc* killer = SNpcStore::GetNpc(m_killer);
    // A killer on another map gets no kill hooks, but m_killer keeps its index, so OnDeathIn, the
    // script and the AI below still work from it.
    if (killer && killer != this && killer->GetMapIndex() != m_mapIndex) killer = nullptr;
    if (killer) {
        killer->m_status.OnDeathOut(m_index);
        // A creature's kill also runs the hook of its player's avatar, unless the creature is
        // itself that avatar.
        if (killer->m_type == npc_type_creature)
            if (SPlayer* rp = killer->GetRltPlayer())
                if (SNpc* avatar = ops.avatarOf ? ops.avatarOf(rp) : nullptr)
                    if (avatar != killer) avatar->m_status.OnDeathOut(m_index);
        // GetMap is asked again because the hooks just run may have taken this actor off its map.
        if (killer->IsGamerType() && GetMap()) {
            if (SPlayer* rp = killer->GetRltPlayer()) {
                if (ops.onKilling) ops.onKilling(rp, this);
                const i32 buff = ops.killNpcStatus ? ops.killNpcStatus() : 0;
                if (buff > 0 && ops.addStatus) ops.addStatus(rp, static_cast<u32>(buff));
            }
        }
        if (m_type == npc_type_player && GetMap())
            if (SPlayer* p = GetPlayer())
                if (ops.onKilled) ops.onKilled(p, killer);
    }
    AddDeathStatus();
    m_status.OnDeathIn(m_killer);
    // Must run while m_killer still names the killer, since DoPulish places the drops by it.
    m_punisher.DoPulish();
    if (!IsGamerType()) CallNpcEnv("DefDeathFunc", SNpcStore::GetNpc(m_killer), 1);
    if (m_ai.GetType() != 0) m_ai.OnDeath(m_killer);
    if (m_creature >= 0) {
        if (SNpcStore::GetNpc(m_creature))
            if (SNpcSet* set = SGetNpcSet()) set->Destroy(m_creature);
        m_creature = -1;
    }
    DissmissAllFollower();
    if (TplInt(SNTC_BARRIER_AUTOFLAG, 0) & 1) SetCauseBarrier(0);
}

void SNpc::OnDeathComplete() {
    if (m_type == npc_type_player) {
        if (SPlayer* p = GetPlayer())
            if (SGetNpcPlayerOps().onDeathComplete) SGetNpcPlayerOps().onDeathComplete(p);
        return;
    }
    m_status.DirectRmvAll();
    // Only actors with a spawn id have their fight state and bonuses reset, but each non-player
    // that gets here is marked removed.
    if (m_unary[SNUA_SPAWNID] != -1) {
        SetFightState(0, 1);
        // The bonuses of the last life's statuses go with it.
        for (SCompoundVar& c : m_compound) {
            c.Set(compound_append_idx, 0);
            c.Set(compound_percent_idx, 0);
        }
        for (SRangeVar& r : m_range)
            for (SCompoundVar& c : r.v) {
                c.Set(compound_append_idx, 0);
                c.Set(compound_percent_idx, 0);
            }
        SNpcTemplateQueryer t(m_template);
        // The loop above zeroed the run speed bonus too, so the template's value must be put back
        // after it.
        if (t.IsValid()) m_compound[SNCA_RUNSPEED].Set(compound_append_idx, t.Int(SNTC_RUNSPEED));
    }
    DelSaved();
    m_removed = 1;
}

// ---- revive ----

void SNpc::ExcRevive(u32 viaAction) {
    if (m_type == npc_type_player) return;
    m_life = GetLifeUpLimit(compound_current_idx);
    m_mana = GetManaUpLimit(compound_current_idx);
    m_tick = m_lastMoveTick = 0;
    for (u32 k = 0; k < 3; ++k) m_ministun[k] = m_compound[SNCA_ATTR8 + k].m[compound_current_idx];
    SetDead(0);
    // With viaAction 0 the actor stands up at once and the revive hooks run here; otherwise
    // ForceRevive takes over and this method does not call OnReviveAction.
    if (viaAction == 0) {
        m_action.ForceStand();
        OnReviveAction();
        return;
    }
    ForceRevive();
}

void SNpc::OnReviveAction() {
    // The old holder must go, or the next life would begin with a player already entitled to its
    // rewards.
    m_punisher.ClearBelong();
    if (SMap* map = GetMap())
        if (map->IsInstance()) {
            const i32 lv = map->GetInstanceLv();
            // Instance levels 0 to 2 pick one of three adjacent template columns; on other levels
            // m_dropId stays as it was.
            if (lv >= 0 && lv < 3) m_dropId = TplCol(m_template, SNTC_INSTANCE_DROP_0 + lv);
        }
    CallNpcEnv("DefReviveFunc", nullptr, 0);
    if (m_ai.GetType() != 0) m_ai.OnRevive();
    AddReviveStatus();
}

// ---- drops ----

void SNpc::SetDropObjPosRange(i32 flag, i32 degrees, i32 distance) {
    // Angles count 65535 to a full turn and are relative to the actor's facing: a set flag starts
    // from the front, a zero flag from behind. 90 degrees become 16383, and values outside 0 to
    // 360 are clamped.
    const u32 start = flag ? 0 : 32768;
    const u32 width = degrees > 360 ? 65535 : degrees < 0 ? 0 : static_cast<u32>(static_cast<i64>(degrees) * 65535 / 360);
    m_punisher.SetDropObjPosRange(static_cast<i32>(start), static_cast<i32>(width), distance);
}

u32 SNpc::FindDropablePos(SLogicVector& pos, i32 radius) {
    // The search writes pos on success alone, so with a 0 result pos holds the actor's own
    // position.
    pos = m_pos;
    return m_punisher.FindPlaceToPlaceObj(pos, this, radius);
}

SNpc* SNpc::GetCatcher() const { return SNpcStore::GetNpc(m_action.GetCatcher()); }

u32 SNpc::CanbeCatchedBy(const SNpc* other) const {
    return other && other != this && !(static_cast<u32>(GetSpecialFlags()) & 16) && m_action.GetCatcher() < 0 ? 1 : 0;
}
