/*
 * Runs an actor from reset through template load, ticks and moves to teardown. Init puts it in a
 * blank state and LoadFromTemplate then fills it from its template row, so the order matters.
 * TimeTrigger20FPS is the root of the ticks and calls the two slower ones on a stagger, while the
 * action, skill, status, AI and punisher parts are driven from these ticks. What concerns players
 * goes through a table of hooks, each tested for null before use. Most template getters read the
 * row anew by m_template, so they follow the current template.
 */
#include "world/npc/npc.h"

#include <cstring>

#include "core/server_interface_imp.h"
#include "core/tab_config.h"
#include "core/world_cfg_list.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "platform/time.h"
#include "platform/logic_uuid.h"
#include "platform/uuid.h"
#include "nav/map_geometry.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_flag.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_template_cfg.h"

namespace {

// Hooks into the player side, replaced as a whole by SSetNpcPlayerOps. An entry may be null, and
// callers then fall back to a default.
SNpcPlayerOps g_PlayerOps;

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

// Zeroes dst, then copies at most size - 1 bytes, so the result is terminated and long text is
// cut: a size of 32 keeps 31 bytes. A null src leaves an empty string. size must be at least 1, as
// size - 1 would wrap on 0.
void CopyText(char* dst, u32 size, const char* src) {
    std::memset(dst, 0, size);
    if (src) std::memcpy(dst, src, strnlen(src, size - 1));
}

// The group of template columns a line index picks: -1 (any negative) group 0, lines 0..2 groups 1..3.
u32 GroupOf(u32 line) {
    i32 l = static_cast<i32>(line);
    return l >= 0 && l <= 2 ? static_cast<u32>(l) + 1 : 0;
}

i32 CfgCommon(i32 key) {
    const SNpcCfg* cfg = SGetNpcCfg();
    // Without a loaded config each key reads as 0.
    return cfg ? cfg->Common(key) : 0;
}

}  // namespace

void SSetNpcPlayerOps(const SNpcPlayerOps& ops) { g_PlayerOps = ops; }
const SNpcPlayerOps& SGetNpcPlayerOps() { return g_PlayerOps; }

// ---- lifecycle ----

u32 SNpc::Init(int poolIndex, unsigned uniqueId) {
    m_id = uniqueId;
    m_name[0] = m_appendName[0] = m_describe[0] = m_masterName[0] = 0;
    std::memset(m_valueBuf, 0, sizeof m_valueBuf);
    std::memset(m_unValueBuf, 0, sizeof m_unValueBuf);
    m_index = poolIndex;
    m_removed = 0;
    m_ownerPlayer = -1;
    m_type = npc_type_normal;
    m_tick = m_runBroadcast = m_lastMoveTick = 0;
    m_sex = m_prof = 0;
    m_template = 0;
    m_mapIndex = m_zoneIndex = -1;
    m_barrier = SLogicBarrier();
    m_spawnPos = SLogicVector(-1, -1, -1);
    m_pos = SLogicVector(-1, -1, -1);
    m_dir = m_logicDir = 0;
    m_level = 1;
    m_life = m_mana = 100;
    m_ministun[0] = 100, m_ministun[1] = m_ministun[2] = 0;
    m_weaponEnergy = 0;
    std::memset(m_unary, 0, sizeof m_unary);
    // This value and the next three are not zero, so they must be set after the memset above.
    m_unary[SNUA_TITLECOLOR] = -1;
    m_unary[SNUA_STATEFLAG] = SNSF_INITIAL;
    m_unary[SNUA_ACTSPEED] = 100;
    m_unary[SNUA_SPAWNID] = -1;
    for (SCompoundVar& c : m_compound) c = SCompoundVar();
    for (u32 a : {SNCA_LIFEMAX, SNCA_MANAMAX, SNCA_RUNSPEED, SNCA_WALKSPEED, SNCA_SCALE}) m_compound[a].Set(0, 100);
    m_compound[SNCA_ATTACKSPEED].Set(0, 0);
    for (SRangeVar& r : m_range) r = SRangeVar();
    std::memset(m_figure, 0, sizeof m_figure);
    std::memset(m_titles, 0, sizeof m_titles);
    m_action.Init(poolIndex);
    u32 relax = static_cast<u32>(CfgCommon(SNCK_RELAX_INTERVAL));
    m_action.SetRelaxTime(0, relax);
    m_action.SetRelaxTime(1, relax);
    m_numeric.Init(poolIndex);
    m_skills.Init(poolIndex);
    m_status.Init(poolIndex);
    m_killExp = m_ministunRecStamp = 0;
    m_targetIndex = -1;
    m_binded.clear();
    m_randSalt = uniqueId;
    m_posType = -1;
    m_mapFlag = nullptr;
    m_broadcastRange = 6144;
    m_svrFlags = m_deathMode = m_fightCounter = 0;
    m_visible = 1;
    // -1 means no time limit; TimeTrigger1FPS leaves it alone and counts other values down.
    m_lifeTime = -1;
    m_birth = Now();
    m_dropId = 0;
    m_noCtrl = m_noDamage = m_ministunRecLock = 0;
    m_phyMinistunRec = m_magMinistunRec = 0;
    m_strength = m_strengthRegen = 0;
    m_trapId = m_userId = m_noDmgApply = 0;
    ClearChgFlags();
    m_chgFigureSinceCreation = m_chgAnyTitleEver = 0;
    m_lastDirSync = 0;
    m_spawnGroup.clear();
    m_killer = -1;
    m_ai.Init(poolIndex);
    m_punisher.Init(poolIndex);
    std::memset(m_aiTrigger, 0, sizeof m_aiTrigger);
    std::memset(m_aiTriggerDec, 0, sizeof m_aiTriggerDec);
    m_owner.Clear();
    m_binder.Clear();
    m_skillTarget.Clear();
    m_summonFlags = 0;
    m_creature = -1;
    m_followers.clear();
    m_lastFollowerId = 3000;
    m_forceSave = 0;
    m_lastSave = Now();
    m_moved = 0;
    m_uuid[0] = m_masterUuid[0] = 0;
    m_masterPlayer = -1;
    m_lastRecovery = SGetMilliSecondes();
    m_lineGroup = 0;
    m_function = 0;
    std::memset(m_appearance, 0, sizeof m_appearance);
    m_saveMapId = m_saveInstId = 0;
    SNpcTalk::operator=(SNpcTalk());
    SwitchSyncMode(0);
    return 1;
}

u32 SNpc::Init(int poolIndex, unsigned uniqueId, unsigned templateId, unsigned level, unsigned lineIndex, unsigned,
               unsigned) {
    Init(poolIndex, uniqueId);
    // The result is that of the template load, so on 0 the actor is initialised but has no
    // template data.
    return LoadFromTemplate(templateId, level, lineIndex);
}

u32 SNpc::LoadFromTemplate(unsigned templateId, unsigned level, unsigned lineIndex) {
    SNpcTemplateQueryer t(templateId);
    // Both checks come before the first write, so a refused load leaves the actor as it was.
    if (level > 255 || !t.IsValid()) return 0;
    m_level = level;
    m_template = templateId;
    m_lineGroup = GroupOf(lineIndex);
    CopyText(m_name, sizeof m_name, t.Str(SNTC_NAME));
    m_type = t.Int(SNTC_TYPE);
    m_unary[SNUA_PKMODE] = t.Int(SNTC_PKMODE);
    // A player actor gets the barrier flag whatever its template says.
    if (t.Int(SNTC_BARRIER) != 0 || m_type == npc_type_player) m_unary[SNUA_STATEFLAG] |= SNSF_BARRIER;
    if (static_cast<u32>(t.Int(SNTC_SPECIAL_FLAG)) & (1u << 21)) m_unary[SNUA_STATEFLAG] |= SNSF_UNATTACKABLE;
    m_uuid[0] = m_masterUuid[0] = m_masterName[0] = 0;
    const char* fixed = t.Str(SNTC_SAVE_UUID);
    // A uuid fixed in the template gives the actor the same identity on each load; without one a
    // new uuid is generated.
    if (fixed && *fixed) {
        CopyText(m_uuid, sizeof m_uuid, fixed);
    } else {
        SUUID id;
        SUUID::Generate(id);
        id.ToString(m_uuid, sizeof m_uuid);
    }
    m_dropId = static_cast<u32>(t.Int(SNTC_DROP));
    m_compound[SNCA_RUNSPEED].Set(compound_append_idx, t.Int(SNTC_RUNSPEED));
    m_compound[SNCA_ATTACKSPEED].Set(compound_base_idx, t.Int(SNTC_ATTACKSPEED));
    m_function = t.Int(SNTC_FUNCTION);
    SetDialgTime(static_cast<u32>(t.Int(SNTC_DLGTIME)));
    SetDialogId(static_cast<u32>(t.Int(SNTC_DLGID)));
    if (m_type == npc_type_player) {
        // Player templates count from 1 in pairs, one per sex. Template 5 gives sex 0 and prof 2,
        // template 6 gives sex 1 and prof 2.
        m_sex = (templateId - 1) & 1;
        m_prof = (templateId - 1) >> 1;
        // These are the steps by which ChkDecAITriggerVal lowers the trigger values. Without the
        // hook they are 0 and the values don't decay.
        for (u32 i = 0; i < 6; ++i) m_aiTriggerDec[i] = g_PlayerOps.aiTriggerRec ? g_PlayerOps.aiTriggerRec(i) : 0;
    } else {
        // Level 0 passes the check at the top but gets no level attributes and no skills; the base
        // attributes below load either way.
        if (level != 0) {
            LoadLevelAttr(lineIndex);
            LoadSkillTemplate();
        }
        LoadBaseCompAttr(lineIndex);
        // Life, mana and ministun start at their full current values, so this must come after the
        // attributes are loaded.
        m_life = m_compound[SNCA_LIFEMAX].m[compound_current_idx];
        m_mana = m_compound[SNCA_MANAMAX].m[compound_current_idx];
        for (u32 k = 0; k < 3; ++k) m_ministun[k] = m_compound[SNCA_ATTR8 + k].m[compound_current_idx];
        i32 ai = t.Int(SNTC_AITYPE);
        m_ai.SetAIType(ai < 0 ? 0 : static_cast<u32>(ai));
        m_ai.LoadFromTemplate(templateId, 0, level);
    }
    // The line group picks the column: line index 1 is group 2, so the limit is read two columns
    // after SNTC_STRENGTH_LMT_0. The regeneration column is picked in the same way.
    m_compound[SNCA_STRENGTH].Set(compound_base_idx, t.Int(SNTC_STRENGTH_LMT_0 + static_cast<i32>(m_lineGroup)));
    m_strength = m_compound[SNCA_STRENGTH].m[compound_base_idx];
    m_strengthRegen = t.Int(SNTC_STRENGTH_RECOV_0 + static_cast<i32>(m_lineGroup));
    m_unary[SNUA_RES] = t.Int(SNTC_RES);
    if (m_type == npc_type_player)
        for (u32& f : m_figure) f = 1;
    OnResChged(1, 1);
    return 1;
}

void SNpc::Unit() {
    if (m_creature >= 0) {
        // The index may no longer lead to an actor, so it is looked up before the set is asked to
        // destroy it.
        if (SNpcStore::GetNpc(m_creature))
            if (SNpcSet* set = SGetNpcSet()) set->Destroy(m_creature);
        m_creature = -1;
    }
    DissmissAllFollower();
    // The owner's link is cleared only if it still points here, since the owner may have taken
    // another creature meanwhile. This needs m_index, which is why the indices are reset at the
    // very end.
    if (m_type == npc_type_creature)
        if (SNpc* owner = GetOwner())
            if (owner->m_creature == m_index) owner->m_creature = -1;
    m_skills.Unit();
    m_status.Unit();
    m_numeric.Unit();
    m_action.Unit();
    UnbindMapFlag();
    m_ai.Unit();
    m_punisher.Unit();
    m_id = 0;
    m_index = m_ownerPlayer = m_mapIndex = m_zoneIndex = -1;
}

// ---- ticks ----

void SNpc::TimeTrigger20FPS() {
    // Opens the lookup memo for the length of one tick. It starts empty, so nothing carries over
    // from an earlier tick, and the destructor turns it off however the function is left.
    struct SMemoScope {
        STickMemo& m;
        explicit SMemoScope(STickMemo& memo) : m(memo) {
            m = STickMemo();
            m.on = 1;
        }
        ~SMemoScope() { m.on = 0; }
    } scope(m_tickMemo);
    ++m_tick;
    SyncStrategy();
    m_ai.Active20FPS();
    // Comparing with the actor's id spreads the slower work over the frames. An actor with id 10
    // runs this when m_tick % 6 is 4, and the once-a-second part when m_tick % 20 is 10.
    if (m_tick % 6 == m_id % 6) TimeTrigger3FPS();
    RefreshDir();
    if (m_tick % 20 == m_id % 20) TimeTrigger1FPS();
    // 50 is the length of a tick in milliseconds at 20 ticks a second.
    m_action.Active(50);
    m_skills.Active20();
}

void SNpc::TimeTrigger3FPS() {
    SyncDirStrategy();
    ChkMinistunRecovery();
    if (!m_moved) return;
    if (m_type == npc_type_player) {
        SPlayer* p = GetPlayer();
        // Returns before m_moved is cleared, so the move is still reported on a later run once the
        // player can be found.
        if (!p) return;
        if (g_PlayerOps.onMove) g_PlayerOps.onMove(p);
    }
    m_status.OnMoved();
    m_moved = 0;
}

void SNpc::TimeTrigger1FPS() {
    ChkDecAITriggerVal();
    ChkFightState();
    ChkLifeManaRecovery();
    ChkWeaponEnergyRecovery();
    // Strength regenerates only while bit 2 of the server flags is set. The sum is made in 64
    // bits, so the addition can't overflow before SSatAttr brings it into range.
    if ((m_svrFlags & 2) && m_strengthRegen != 0)
        SetStrength(SSatAttr(static_cast<i64>(m_strength) + m_strengthRegen));
    m_ai.TimeTrigger1FPS();
    m_skills.Active();
    m_status.Active1FPS();
    m_punisher.Active();
    ChkSpecialMinistunRecovery();
    if (m_lifeTime != -1) {
        i32 was = m_lifeTime--;
        // The old value is tested, so a lifetime of 3 ends on the third call. It is set back to -1
        // before the kill so that the countdown doesn't go on.
        if (was == 1) {
            m_lifeTime = -1;
            ForceDead(m_index);
        }
    }
    // With bit 2 of the summon flags set, a creature dies as soon as its owner can't be found.
    // GetOwner also reports none for an owner marked as removed.
    if (m_type == npc_type_creature && (m_summonFlags & 2) && !IsDead() && !GetOwner()) ForceDead(m_index);
    ChkFollowers();
}

void SNpc::ChkDecAITriggerVal() {
    for (u32 i = 0; i < 6; ++i) {
        if (m_aiTrigger[i] <= 0 || m_aiTriggerDec[i] <= 0) continue;
        // Stops at 0 instead of going below: 5 with a step of 3 becomes 2, then 0.
        m_aiTrigger[i] = m_aiTrigger[i] > m_aiTriggerDec[i] ? m_aiTrigger[i] - m_aiTriggerDec[i] : 0;
    }
}

u32 SNpc::IsSvrCtrling() const {
    if (m_type != npc_type_player) return 0;
    SPlayer* p = GetPlayer();
    // A player actor with no player behind it counts as controlled by the server.
    if (!p) return 1;
    return g_PlayerOps.isSvrCtrl && g_PlayerOps.isSvrCtrl(p) ? 1 : 0;
}

u32 SNpc::GetCollideChkFlag() const {
    SMap* map = GetMap();
    // Without a map all check bits are set.
    if (!map) return 0xFFFFFFFFu;
    STickMemo& m = m_tickMemo;
    const u32 tpl = map->GetTemplateID();
    // Bit 2 of has marks this entry and bit 1 the special flags. The map's template id is compared
    // too, so a change to a map of another template within the tick causes a fresh read.
    if (m.on && (m.has & 2) && m.chkMapTpl == tpl) return m.chk;
    const u32 chk = static_cast<u32>(map->GetBarrierChkFlag());
    if (m.on) m.has |= 2, m.chkMapTpl = tpl, m.chk = chk;
    return chk;
}

u32 SNpc::IsInSafeArea() const {
    SMap* map = GetMap();
    // An actor on no map counts as being in a safe area, while IsInActivity answers no in that
    // case.
    if (!map) return 1;
    i32 t = map->GetType();
    return t == 0 || t == 1 || t == 4 || t == 5 ? 1 : 0;
}

u32 SNpc::IsInActivity() const {
    SMap* map = GetMap();
    return map && map->GetType() == 2 ? 1 : 0;
}

// Tries four points at half the range, on -x, +x, -y and +y in that order, and takes the first one
// clear of barriers. A range of 200 probes 100 units away. It returns 0 only when the actor has no
// map.
u32 SNpc::FindAroundBstPlace(i32 range, SLogicVector& out) const {
    SMap* map = GetMap();
    if (!map) return 0;
    i32 h = range / 2;
    const SLogicVector probes[4] = {{m_pos.x - h, m_pos.y, m_pos.z + 512},
                                    {m_pos.x + h, m_pos.y, m_pos.z + 512},
                                    {m_pos.x, m_pos.y - h, m_pos.z + 512},
                                    {m_pos.x, m_pos.y + h, m_pos.z + 512}};
    SMapGeometry* geo = map->GetGeometry();
    if (!geo) {
        // Nothing to test against: the first probe on the actor's own height.
        out = SLogicVector(probes[0].x, probes[0].y, m_pos.z);
        return 1;
    }
    for (const SLogicVector& p : probes) {
        // Starts at the raised probe height and is passed by address, so the check can replace it
        // with the height to stand at.
        i32 height = p.z;
        if (geo->CheckPosBarrier(p, &height, nullptr, 0, nullptr, 3) == 0) {
            out = SLogicVector(p.x, p.y, height);
            return 1;
        }
    }
    out = probes[3];
    return 1;
}

// Call this before the actor's map is switched: the flag and the trap are taken off through
// GetMap, which must still give the map they belong to.
void SNpc::OnChgMap() {
    m_binder.Clear();
    m_action.StopPosRelativeAct(20);
    UnbindMapFlag();
    // No save is made from here once the world prepares to shut down.
    if (!IsWorldShutdownPreparing()) Save();
    if (m_ai.GetType() != 0) m_ai.OnTrans(1);
    m_status.OnChgMap();
    DissmissAllFollower();
    if (m_trapId != 0) {
        if (SMap* map = GetMap()) map->UnDoTrap(m_index, m_trapId);
        // Cleared even without a map, so the old trap id isn't carried over to the next map.
        m_trapId = 0;
    }
}

void SNpc::OnChgMapDone() {
    if (!IsDead()) m_action.StopPosRelativeAct(10);
    m_action.RefreshLandPos();
    m_status.OnChgMapDone();
}

void SNpc::BindMapFlag(u32 image) {
    SMap* map = GetMap();
    if (!map) return;
    // An actor has at most one flag; a second bind changes its image and keeps the flag.
    if (m_mapFlag) {
        m_mapFlag->UpdateImage(image);
        return;
    }
    m_mapFlag = map->CreateFlag();
    // If no flag could be created the pointer stays null, and a later bind tries again.
    if (!m_mapFlag) return;
    m_mapFlag->UpdateImage(image);
    m_mapFlag->UpdatePos(m_pos);
}

void SNpc::UnbindMapFlag() {
    if (!m_mapFlag) return;
    // The flag belongs to the map the actor stands on; a map already gone took its flags with it.
    if (SMap* map = GetMap()) map->DestroyFlag(m_mapFlag);
    m_mapFlag = nullptr;
}

void SNpc::RefreshTrap() {
    if (m_trapId == 0 || !CanTrap()) return;
    if (SMap* map = GetMap()) {
        // Undone first, so that the trap isn't applied on top of itself. m_trapId stays set, as
        // the actor is still in the trap.
        map->UnDoTrap(m_index, m_trapId);
        map->DoTrap(m_index, m_trapId);
    }
}

u32 SNpc::IsSavable() const {
    SNpcTemplateQueryer t(m_template);
    // The uuid is required as well as the template's permission, so an actor whose uuid is empty
    // is not saved.
    return t.IsValid() && t.Int(SNTC_CANSAVE) != 0 && m_uuid[0] != 0 ? 1 : 0;
}

void SNpc::DelSaved() {
    if (!IsSavable()) return;
    if (SNpcSet* set = SGetNpcSet()) set->DelSavedNpc(m_index);
}

// Due when forced, or when more than 300 seconds have passed since the last save: not yet at 300,
// but at 301.
u32 SNpc::IsNeedSave() const { return m_forceSave || Now() - m_lastSave > 300 ? 1 : 0; }

void SNpc::Save() {
    if (!IsSavable()) return;
    if (SNpcSet* set = SGetNpcSet()) set->SaveNpc(m_index);
    m_forceSave = 0;
    m_lastSave = Now();
}

// ---- identity ----

SPlayer* SNpc::GetPlayer() const {
    return m_type == npc_type_player && m_ownerPlayer >= 0 ? static_cast<SPlayer*>(SGetValidPlayer(m_ownerPlayer))
                                                          : nullptr;
}

SNpc* SNpc::GetOwner() const {
    SNpc* o = m_owner.Get();
    // An owner marked as removed counts as none, even though the handle still finds it.
    return o && !o->IsRemoved() ? o : nullptr;
}

SPlayer* SNpc::GetOwnerPlayer() const {
    SNpc* o = GetOwner();
    return o ? o->GetPlayer() : nullptr;
}

// The other two overloads end here. The owner must exist and have the same map index as this
// actor, and on refusal the owner already held stays in place.
u32 SNpc::SetOwner(i32 index) {
    SNpc* owner = SNpcStore::GetNpc(index);
    if (!owner || m_owner.IsValidToNpc(m_index) || owner->GetMapIndex() != m_mapIndex) return 0;
    m_owner.Set(owner);
    return 1;
}

u32 SNpc::SetOwner(const SNpc* owner) { return owner ? SetOwner(owner->GetIndex()) : 0; }

u32 SNpc::SetOwner(SPlayer* player) {
    // With no player or no hook the avatar is null, and the overload for pointers turns that into
    // 0.
    SNpc* avatar = player && g_PlayerOps.avatarOf ? g_PlayerOps.avatarOf(player) : nullptr;
    return SetOwner(avatar);
}

// Finds the player behind an actor: its own for a player actor, the owner's for a creature, and
// none for other types.
SPlayer* SNpc::GetRltPlayer() const {
    if (m_type == npc_type_player) return GetPlayer();
    if (m_type == npc_type_creature) return GetOwnerPlayer();
    return nullptr;
}

u32 SNpc::IsGamerType() const {
    if (m_type == npc_type_player) return 1;
    if (m_type != npc_type_creature) return 0;
    SNpc* o = GetOwner();
    // Looks one step up only, so a creature owned by another creature doesn't count.
    return o && o->m_type == npc_type_player ? 1 : 0;
}

void SNpc::SetName(const char* name) {
    CopyText(m_name, sizeof m_name, name ? name : "");
    // Sends the stored copy, so the announced name is cut to the same length as the one kept here.
    AnnounceName("NC", m_name);
}

void SNpc::SetAppendName(const char* name) {
    CopyText(m_appendName, sizeof m_appendName, name ? name : "");
    AnnounceName("ANC", m_appendName);
}

void SNpc::SetType(SNpcType type) {
    const bool changed = m_type != type;
    m_type = type;
    // The zone is told only of a real change, and after m_type is set so that it finds the new
    // type. The sync below goes out on each call.
    if (changed)
        if (SMap* map = GetMap())
            if (SZone* zone = map->GetZone(m_zoneIndex)) zone->OnNpcRetyped();
    SyncType();
}
void SNpc::SetMasterName(const char* name) { CopyText(m_masterName, sizeof m_masterName, name); }

void SNpc::SetDescribe(const char* text, unsigned len) {
    std::memset(m_describe, 0, sizeof m_describe);
    if (!text) return;
    // Reads no more than len bytes, so text needs no terminator if len is right. The last byte of
    // the buffer stays 0 from the memset.
    size_t n = strnlen(text, len < sizeof m_describe - 1 ? len : sizeof m_describe - 1);
    std::memcpy(m_describe, text, n);
}

void SNpc::SetUUID(const SLUUID& id) { CopyText(m_uuid, sizeof m_uuid, id.Text()); }

i32 SNpc::GetCalcLevel() const { return static_cast<i32>(m_level) + CfgCommon(SNCK_ATTR_INIT_LV_APPEND); }

u32 SNpc::GetBornedTime() const { return Now() - m_birth; }
// Sets the age and doesn't add to it: after a call with 60, GetBornedTime gives 60, whatever it
// gave before.
void SNpc::ExtendBornedTime(u32 seconds) { m_birth = Now() - seconds; }

u32 SNpc::IsMapFresh() const {
    if (m_type != npc_type_player) return 0;
    SPlayer* p = GetPlayer();
    return p && g_PlayerOps.isMapFresh ? g_PlayerOps.isMapFresh(p) : 0;
}

void SNpc::SetLevel(i32 level, u32 announce) {
    // Clamped before the comparison, so 300 becomes 255 and does nothing on an actor already at
    // 255.
    i32 v = level < 1 ? 1 : level > 255 ? 255 : level;
    if (static_cast<u32>(v) == m_level) return;
    bool rose = static_cast<u32>(v) > m_level;
    m_level = static_cast<u32>(v);
    // Only a rise is sent as a level-up, while the status part hears of a drop too.
    if (rose) SyncLevelUp(announce);
    m_status.OnLvChg();
}

// ---- place ----

const SZone* SNpc::GetZone() const {
    SMap* map = GetMap();
    // Looked up by position, where SetType goes by m_zoneIndex.
    return map ? map->GetZone(m_pos.x, m_pos.y) : nullptr;
}

u32 SNpc::GetMapTemplateId() const {
    SMap* map = GetMap();
    return map ? map->GetTemplateID() : 0;
}

u32 SNpc::GetMapRuntimeId() const {
    SMap* map = GetMap();
    return map ? map->GetRuntimeId() : 0;
}

SWorldPos SNpc::GetWorldPos() const {
    SWorldPos p;
    SMap* map = GetMap();
    if (!map) {
        // Without a map the ids are 0 and the coordinates -1.
        p.mapId = 0, p.instanceId = 0, p.x = p.y = p.z = -1;
        return p;
    }
    p.mapId = map->GetTemplateID(), p.instanceId = map->GetInstanceId();
    p.x = m_pos.x, p.y = m_pos.y, p.z = m_pos.z;
    return p;
}

SWorldPos SNpc::GetSaveableWorldPos() const {
    SWorldPos p;
    SMap* map = GetMap();
    // Off the map, the stored map and instance ids stand in, so the position can still be saved.
    p.mapId = map ? map->GetTemplateID() : m_saveMapId;
    p.instanceId = map ? map->GetInstanceId() : m_saveInstId;
    const SLogicVector at = GetSavablePos();
    p.x = at.x, p.y = at.y, p.z = at.z;
    return p;
}

SLogicVector SNpc::GetSavablePos() const {
    // A point with a negative coordinate counts as unset, and the choice then passes on, in the
    // end to m_pos.
    const auto valid = [](const SLogicVector& v) { return v.x >= 0 && v.y >= 0 && v.z >= 0; };
    // A body saved where it floats would come back in the air: the death point, or the last ground stood on.
    if (IsDead() && valid(m_action.GetDeathPos())) return m_action.GetDeathPos();
    if (GetMap() && GetPosType() == 0 && valid(m_action.GetLastLandPos())) return m_action.GetLastLandPos();
    return m_pos;
}

// Moves the actor within its current map. CanAddNpc gives the landing point in at, which may
// differ from pos, and a refused target returns 0 before anything has changed. The last parameter
// is not used.
u32 SNpc::TransTo(const SLogicVector& pos, u32 movie, u32) {
    SMap* map = GetMap();
    SLogicVector at;
    if (!map || !map->IsValidPos(pos) || !map->CanAddNpc(this, pos, at)) return 0;
    // A movie with flag bit 2 isn't played to the actor's own player here, but its id still goes
    // out with the broadcast below.
    if (movie != 0 && !(static_cast<u32>(MovieFlags(movie)) & 0x2)) {
        const SMapPlayerOps* ops = SGetMapPlayerOps();
        if (SPlayer* p = GetPlayer(); p && ops && ops->moviePlay) ops->moviePlay(p, movie);
    }
    // The move comes first because the steps after it, such as the broadcast and the death point,
    // work from the new position.
    MoveTo(at, 1, 0);
    m_action.RequestEnvChk();
    if (m_type == npc_type_player) m_action.StopPosRelativeAct(20);
    BroadcastForcePosChg(movie, 0);
    // A transferred corpse lies where it now is.
    if (IsDead()) m_action.RefreshDeathPos();
    if (m_ai.IsEnabled()) m_ai.OnTrans(0);
    return 1;
}

u32 SNpc::TransToRevPos(u32 point, u32 movie) {
    SMap* map = GetMap();
    SWorldPos at;
    // The revive point is looked up for the current map's template, so this doesn't lead to
    // another map.
    if (!map || !SGetMapRevivePos(map->GetTemplateID(), static_cast<i32>(point), at)) return 0;
    return TransTo(SLogicVector(at.x, at.y, at.z), movie, 0);
}

u32 SNpc::TransToNpc(SNpc* other) { return other ? TransTo(other->GetPos(), 0, 0) : 0; }

u32 SNpc::SwitchPos(SNpc* other) {
    if (!other || other == this || !GetMap() || other->GetMap() != GetMap()) return 0;
    // Both positions are copied before the first transfer, which overwrites m_pos. Both transfers
    // are tried, and the result is 1 only if both succeed.
    const SLogicVector mine = m_pos, theirs = other->GetPos();
    const u32 a = TransTo(theirs, 0, 0);
    const u32 b = other->TransTo(mine, 0, 0);
    return a && b ? 1 : 0;
}

// Places this actor at an offset from the other one, facing the same way. lx and ly are relative
// to the other's facing and are turned into a world offset first.
void SNpc::GuardTrans(SNpc* other, i32 lx, i32 ly, i32, u32 effectBefore, u32 effectAfter) {
    SMap* map = GetMap();
    if (!other || other == this || !map || other->GetMap() != map) return;
    i32 wx = lx, wy = ly;
    g_MathUtility.TransDeltaLocalToWorld(lx, ly, static_cast<i32>(other->GetDir()), wx, wy);
    const SLogicVector from = other->GetPos();
    SLogicVector spot(from.x + wx, from.y + wy, from.z);
    if (SMapGeometry* geo = map->GetGeometry()) {
        // The check writes into a copy, so if it fails spot keeps the plain offset at the other's
        // height.
        SLogicVector ground = spot;
        const u32 player = m_type == npc_type_player ? 1 : 0;
        if (geo->ChkGroundPos(from.x, from.y, from.z, wx, wy, &ground.x, &ground.y, &ground.z, GetBarrier(),
                              GetMoveCollideFilter(), GetCollideChkFlag(), nullptr, nullptr, player, !player))
            spot = ground;
    }
    // Cast before the move, so it belongs to the old place; effectAfter is cast once the transfer
    // has been tried.
    if (effectBefore != 0) CastEF(effectBefore, 0, nullptr);
    Turn(static_cast<i32>(other->GetDir()), 0, 1, 1, 0);
    TransTo(spot, 0, 0);
    if (effectAfter != 0) CastEF(effectAfter, 0, nullptr);
}

i32 SNpc::MovieFlags(u32 movie) {
    const auto* tab = dynamic_cast<const STabConfigHelper*>(SGetCoreCfg(SWCP_Movie, SCFG_NO_POS));
    // Movie ids count from 1 and rows from 0, so movie 1 reads row 0 and an id equal to the row
    // count is still in range.
    if (!tab || movie == 0 || movie > static_cast<u32>(tab->GetRowNum())) return 0;
    const u32 v = tab->GetInt(static_cast<i32>(movie - 1), 6);
    // All bits set stands for no value here. Passed on as it is, it would make each flag test
    // succeed.
    return v == 0xFFFFFFFFu ? 0 : static_cast<i32>(v);
}

SNpc* SNpc::SearchNearestFuncNpc(i32 function, i32 range) const {
    SMap* map = GetMap();
    return map ? map->FindNearestFuncNpc(this, function, range) : nullptr;
}

// ---- template lookups ----

i32 SNpc::TplInt(i32 col, i32 def) const {
    SNpcTemplateQueryer t(m_template);
    // def is used only if the template isn't valid.
    return t.IsValid() ? t.Int(col) : def;
}

i32 SNpc::GetDiaRadius() const { return TplInt(SNTC_RADIUS, 0); }
i32 SNpc::GetDialogActStyle() const { return TplInt(SNTC_DLGSTYLE, 0); }
i32 SNpc::GetDiaId() const { return TplInt(SNTC_DLGID, 0); }
i32 SNpc::GetSpecialFlags() const {
    STickMemo& m = m_tickMemo;
    // The entry is used only while the memo is open and the template is unchanged. Outside a tick
    // the flags are read from the template each time.
    if (m.on && (m.has & 1) && m.specialTpl == m_template) return m.special;
    const i32 f = TplInt(SNTC_SPECIAL_FLAG, 0);
    if (m.on) m.has |= 1, m.specialTpl = m_template, m.special = f;
    return f;
}
// Returns 1 only to the caller that opened the memo; hand that result to CloseTickMemo. A nested
// caller gets 0, so its close does nothing and the outer memo stays open.
u32 SNpc::OpenTickMemo() const {
    if (m_tickMemo.on) return 0;
    m_tickMemo = STickMemo();
    m_tickMemo.on = 1;
    return 1;
}
void SNpc::CloseTickMemo(u32 opened) const {
    if (opened) m_tickMemo.on = 0;
}
i32 SNpc::GetMinistunDmgP() const { return m_type == npc_type_player ? 100 : TplInt(SNTC_MINISTUN_DMG_P, 100); }
i32 SNpc::GetMinistunLRecType() const { return TplInt(SNTC_MINISTUN_REC_TYPE, 1); }
i32 SNpc::GetMinistunLRecParam() const { return TplInt(SNTC_MINISTUN_REC_PARAM, 0); }
i32 SNpc::GetSummonMaxCount() const { return TplInt(SNTC_SUMMON_COUNT, 0); }
i32 SNpc::GetDeathLieFrame() const { return TplInt(SNTC_DEATHLIEFRAME, 0); }
i32 SNpc::GetAIAtkAttr() const { return TplInt(SNTC_AI_ATKATTR, 0); }
// Valid indices are 0 to 39; others give 0 and don't read a neighbouring column.
i32 SNpc::GetAIParam(u32 i) const { return i < 40 ? TplInt(SNTC_AI_PARAM_0 + static_cast<i32>(i), 0) : 0; }
i32 SNpc::GetPassiveSkill() const { return TplInt(SNTC_SKILL_PASSIVE, 0); }
i32 SNpc::GetDeltaAtkPauseTime() const { return TplInt(SNTC_DELTA_HEATED_PAUSE, 0); }
i32 SNpc::GetForceMinistunType() const { return TplInt(SNTC_FORCE_MINISTUN_TYPE, 0); }
i32 SNpc::GetForceMinistunParam() const { return TplInt(SNTC_FORCE_MINISTUN_PARAM, 0); }
i32 SNpc::GetRelaxDiaIntv() const { return TplInt(SNTC_RELAXDLG_TIMEINTV, 0); }
i32 SNpc::GetReviveWaitFrame() const { return TplInt(SNTC_REVIVEFRAME, 0); }
i32 SNpc::GetDeathMovieId() const { return TplInt(SNTC_DEATHMOVIEID, 0); }
i32 SNpc::GetDlgMovieStyle() const { return TplInt(SNTC_DLG_MOVIE_STYLE, 0); }
// A template that isn't valid gives -1 here and in the next getter, which sets it apart from a
// time of 0.
i32 SNpc::GetPhyForceMinistunTime() const { return TplInt(SNTC_PHY_FIX_MINISTUN_TIME, -1); }
i32 SNpc::GetMagForceMinistunTime() const { return TplInt(SNTC_MAG_FIX_MINISTUN_TIME, -1); }

u32 SNpc::IsCate(i32 c) const {
    SNpcTemplateQueryer t(m_template);
    if (!t.IsValid()) return 0;
    // An actor can have up to three categories, and a match in one of them is enough.
    for (i32 k = 0; k < 3; ++k)
        if (t.Int(SNTC_CATE_0 + k) == c) return 1;
    return 0;
}

u32 SNpc::IsHurtState() const {
    i32 p = TplInt(SNTC_HURTSTATE_BLOODPERC, -1);
    // A negative threshold turns the state off. With a threshold of 30, a GetLifeP of 30 counts
    // and 31 doesn't.
    return p >= 0 && p >= GetLifeP() ? 1 : 0;
}

// Compares the live value with the template's, which LoadFromTemplate copied in at the start.
u32 SNpc::IsResChging() const { return m_unary[SNUA_RES] != TplInt(SNTC_RES, 0) ? 1 : 0; }

namespace {

// The spawn table of the actor's live map and the actor's row in it; null without either.
const SMapSpawnCfg* SpawnRow(const SNpc* n, i32& row) {
    SMap* map = n->GetMap();
    row = n->GetUnaryAttr(SNUA_SPAWNID);
    // Rows count from 1, so the -1 that Init stores means the actor has no spawn row. The last
    // row, equal to GetRowNum, is valid.
    if (!map || row < 1) return nullptr;
    const SMapSpawnCfg* cfg = SGetMapSpawnCfg(map->GetTemplateID());
    return cfg && row <= cfg->GetRowNum() ? cfg : nullptr;
}

}  // namespace

i32 SNpc::GetSpawnFlag() const {
    const i32 f = TplInt(SNTC_SPAWN_FLAG, 0);
    // A positive flag in the template wins over the spawn row. A missing row or a negative style
    // gives 0.
    if (f > 0) return f;
    i32 row = 0;
    const SMapSpawnCfg* cfg = SpawnRow(this, row);
    const i32 style = cfg ? cfg->GetIntAttr(row, map_spawn_style) : -1;
    return style >= 0 ? style : 0;
}

const char* SNpc::GetSpawnMovieRoleName() const {
    i32 row = 0;
    const SMapSpawnCfg* cfg = SpawnRow(this, row);
    const char* name = cfg ? cfg->GetStrAttr(row, map_spawn_movierolename) : nullptr;
    // Gives an empty string instead of null, so callers needn't test the result.
    return name ? name : "";
}

i32 SNpc::GetSpawnDir() const {
    i32 row = 0;
    const SMapSpawnCfg* cfg = SpawnRow(this, row);
    return cfg ? cfg->GetIntAttr(row, map_spawn_dir) : 0;
}

u32 SNpc::OriginalNeedHeadInfo() const {
    SNpcTemplateQueryer t(m_template);
    // The figure flag counts only if the template forces its use, and then only its lowest bit is
    // taken.
    return t.IsValid() && t.Int(SNTC_FORCE_USE_FIGUREFLAG) != 0 ? (static_cast<u32>(t.Int(SNTC_FIGURE_FLAG)) & 1) : 0;
}

u32 SNpc::GetSelType() const {
    if (m_type == npc_type_player) return npc_sel_player;
    if (m_type < 0 || m_type > 3) return npc_sel_null;
    u32 f = static_cast<u32>(GetSpecialFlags());
    // The flags are tested before the type, so a dialoger with 0x100 is a lifter. The order also
    // settles combinations: 0x300 gives lifter, not cather.
    if (f & 0x100) return npc_sel_lifter;
    if (f & 0x200) return npc_sel_cather;
    if (f & 0x400) return npc_sel_unlock;
    if (m_type == npc_type_dialoger) return npc_sel_dialoguer;
    if (m_type == npc_type_normal) return npc_sel_monster;
    return npc_sel_null;
}
