/*
 * Manages the skills one actor owns: a map from skill id to a record that SSkillMgr creates and
 * destroys, with the cast checks, cool-downs, level changes, saving and learning that work on it.
 * Adding, removing and relevelling a skill leave marks behind (style counts, a pray flag, dirty
 * effect groups), which Active and ActiveEffectGroup turn into results later. Player data such as
 * money, UI state and role name comes through two tables of callbacks, and each callback is tested
 * for null before it is called. Learning and levelling run in a fixed order: check, take the cost,
 * then change the record. Init must come before other use, and Unit gives the records back.
 */
#include "world/combat/npcskilllist.h"

#include <climits>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/client_call.h"
#include "core/server_core.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "platform/logic_math.h"
#include "core/server_interface_imp.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skill_mgr.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/society/playerleague.h"
#include "world/statistic/world_statistic.h"

namespace {

// One table shared by all skill lists. An unset entry switches its feature off or selects a
// default, so new code has to test an entry before calling it.
SSkillListPlayerOps g_ops;

// UI type in which RemoveSkill requests and level-ups are accepted; IsCurLeagueOp also reads a UI
// parameter under it.
constexpr u32 kUiSkillLearn = 15;

// Copies bytes instead of casting the pointer, because the message and blob fields sit at odd
// offsets such as 1 and 3. Byte order is the machine's own.
template <class T>
void Put(u8* p, T v) {
    std::memcpy(p, &v, sizeof v);
}
// Counterpart of Put: reads a value from an offset that need not be aligned.
template <class T>
T Get(const u8* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

void SSetSkillListPlayerOps(const SSkillListPlayerOps& ops) { g_ops = ops; }

// ---- lifecycle and lookup ----

void SNpcSkillList::Init(i32 owner) {
    // m_skills is not cleared here, so a list that is used again must have gone through Unit
    // first, or the old records pass to the new owner.
    m_owner = owner;
    m_commonCDEnd = 0;
    m_points = 0;
    for (i32& c : m_styleCounts) c = 0;
    m_prayDirty = 0;
    for (Group& g : m_groups) g = Group();
    m_dirtyGroups = 0;
    m_groupCursor = 0;
    m_iterValid = 0;
}

// Bulk teardown: OnRemove is not called, so statuses of passive skills are not detached, the
// counts stay as they were and the client gets no message. Init resets the counts.
void SNpcSkillList::Unit() {
    for (auto& e : m_skills) SSkillMgr::DestorySkill(e.second);
    m_skills.clear();
    m_iterValid = 0;
}

// Exact lookup by map key; an id outside 1 to ORV_SKILL_MAX_ID gives null without a search.
SSkill* SNpcSkillList::FindSkill(u32 id) const {
    if (id < 1 || id > ORV_SKILL_MAX_ID) return nullptr;
    auto it = m_skills.find(id);
    return it != m_skills.end() ? it->second : nullptr;
}

// Lookup through GetBaseLvId, so an id that is not itself a key can still reach its record.
// Without the level table the id is used as it stands; a base id of 0 gives null.
SSkill* SNpcSkillList::FindSameSubSkill(u32 id) const {
    const SSkillLvInfoSet* lv = SGetSkillLvInfoSet();
    const u32 base = lv ? lv->GetBaseLvId(id) : id;
    if (base == 0) return nullptr;
    auto it = m_skills.find(base);
    return it != m_skills.end() ? it->second : nullptr;
}

// The list holds a single iterator, so two walks over the same list at once would disturb each
// other.
SSkill* SNpcSkillList::BeginInterator() {
    m_iter = m_skills.begin();
    m_iterValid = 1;
    return m_iter != m_skills.end() ? m_iter->second : nullptr;
}

// Steps first and then reads, so the first record comes from BeginInterator alone. If RemoveSkill
// took the current record away, the walk ends here with null until it is begun again.
SSkill* SNpcSkillList::NextInterator() {
    if (!m_iterValid || m_iter == m_skills.end()) return nullptr;
    ++m_iter;
    return m_iter != m_skills.end() ? m_iter->second : nullptr;
}

i32 SNpcSkillList::GetSkillMainTriggerType(u32 id) const {
    SSkillAttrQueryer q(id);
    return q.IsValid() ? q.Int(skill_attr_aitrigger_maintype) : 0;
}

// The owner is kept as an index and resolved on each call, so an actor that is gone or invalid
// shows up as null rather than as a stale pointer.
SNpc* SNpcSkillList::Owner() const {
    SNpc* n = SNpcStore::GetNpc(m_owner);
    return n && n->IsValid() ? n : nullptr;
}

// Also guarantees that Player() is not negative, which is why it is tested before a player index
// goes to a callback.
u32 SNpcSkillList::IsAvatar() const {
    SNpc* n = Owner();
    return n && n->GetType() == npc_type_player && n->GetOwnerIndex() >= 0 ? 1 : 0;
}

// Does not look at the actor type; pair it with IsAvatar where a real player is needed.
i32 SNpcSkillList::Player() const {
    SNpc* n = Owner();
    return n ? n->GetOwnerIndex() : -1;
}

void SNpcSkillList::MarkDirty() const {
    if (IsAvatar() && g_ops.markDirty) g_ops.markDirty(Player());
}

void SNpcSkillList::MarkDirtyIfSaved(const SSkill* s) const {
    if (s && s->NeedSave()) MarkDirty();
}

// Message 'Y': skill id at byte 1, op at byte 3, milliseconds at byte 4. Op 0 starts a cool-down
// and sends all 8 bytes; other ops stop after the op, 4 bytes, and ms is not sent.
void SNpcSkillList::SendCD(u32 id, u32 op, u32 ms) const {
    if (!IsAvatar()) return;
    u8 m[8];
    m[0] = 'Y';
    Put<u16>(m + 1, static_cast<u16>(id));
    m[3] = static_cast<u8>(op);
    Put<u32>(m + 4, ms);
    SSkillSendToPlayer(Player(), m, op == 0 ? 8 : 4);
}

// A client script call of n unsigned values.
void SNpcSkillList::SendCall(const char* name, u32 a, u32 b, u32 n) const {
    // A call that does not fit its buffer is dropped without a report, as the function has no
    // result.
    if (!IsAvatar()) return;
    SClientCall call(name);
    call.Val(a);
    if (n > 1) call.Val(b);
    if (call.Fits()) SSkillSendToPlayer(Player(), call.Bytes(), call.Size());
}

// ---- owning ----

u32 SNpcSkillList::IsPassive(const SSkill* s) const { return s && s->GetStyle() == 1 ? 1 : 0; }

// Groups are numbered from 1, the array from 0. A group already dirty is not counted again, so
// m_dirtyGroups equals the number of set flags, which ActiveEffectGroup relies on to leave early.
void SNpcSkillList::MarkGroup(const SSkill* s) {
    const i32 g = s->GetEffectGroup();
    if (g < 1 || g > kEffectGroups || m_groups[g - 1].dirty) return;
    m_groups[g - 1].dirty = 1;
    ++m_dirtyGroups;
}

// The record must already be in m_skills: CanCast finds it by id and would answer 1 for a missing
// one, leaving a passive skill without its status.
void SNpcSkillList::OnAdd(SSkill* s) {
    const i32 style = s->GetActStyle();
    if (style >= 0 && style < 6) ++m_styleCounts[style];
    // 0 from CanCast means allowed. A passive skill whose conditions fail stays in the list
    // without its status until a later refresh.
    if (IsPassive(s) && CanCast(s->GetSkillId(), -1, m_owner, 0, 7, nullptr, nullptr) == 0)
        s->ApplyStatus(SSkillAttrQueryer(s->GetSkillId()), m_owner, m_owner, 3);
    if (style == 5) m_prayDirty = 1;
    MarkGroup(s);
}

// Mirror of OnAdd, run while the record is still alive. The status is detached without asking
// whether it had been applied.
void SNpcSkillList::OnRemove(SSkill* s) {
    const i32 style = s->GetActStyle();
    if (style >= 0 && style < 6) --m_styleCounts[style];
    if (IsPassive(s)) s->DeppendStatus(SSkillAttrQueryer(s->GetSkillId()), m_owner);
    if (style == 5) m_prayDirty = 1;
    MarkGroup(s);
}

// The quiet half of AddSkill, shared with LoadFromBuff: no client message, no dirty mark and no
// check against kMaxSkills. Returns 0 for a skill already owned or a record that could not be
// created.
u32 SNpcSkillList::InnerAdd(u32 id, u32 state) {
    if (FindSkill(id)) return 0;
    SSkill* s = SSkillMgr::CreateSkill(id, static_cast<SSkillStatus>(state));
    if (!s) return 0;
    // Stored before OnAdd, whose cast check looks the skill up in the map.
    m_skills[id] = s;
    OnAdd(s);
    return 1;
}

// The size limit is tested first, so a full list creates no record at all.
u32 SNpcSkillList::AddSkill(u32 id, u32 state) {
    if (m_skills.size() >= kMaxSkills || !InnerAdd(id, state)) return 0;
    SendCall("AddSkill", id, state, 2);
    MarkDirtyIfSaved(FindSkill(id));
    return 1;
}

void SNpcSkillList::RemoveSkill(u32 id) {
    SSkill* s = FindSkill(id);
    if (!s) return;
    // Read now because the record no longer exists when the dirty mark is made.
    const u32 saved = s->NeedSave();
    OnRemove(s);
    // The iteration may stand on the record going away.
    if (m_iterValid && m_iter != m_skills.end() && m_iter->first == id) m_iterValid = 0;
    // Erased before it is destroyed, so the map does not hold a pointer to a dead record.
    m_skills.erase(id);
    SSkillMgr::DestorySkill(s);
    if (saved) MarkDirty();
    SendCall("RmvSkill", id, 0, 1);
}

// A request from the player, ignored unless the learning UI is the current one.
void SNpcSkillList::ReqRmvSkill(u32 id) {
    if (IsAvatar() && g_ops.svrUIType && g_ops.svrUIType(Player()) == kUiSkillLearn) RemoveSkill(id);
}

// ---- points and enhancement ----

u32 SNpcSkillList::ModSkillPoint(i32 d) {
    // A change of 0 succeeds without sending anything.
    if (d == 0) return 1;
    // Added as unsigned so that an extreme sum wraps instead of being a signed overflow, which is
    // undefined.
    m_points = static_cast<i32>(static_cast<u32>(m_points) + static_cast<u32>(d));
    if (!IsAvatar()) return 1;
    // Message 'b' carries the new total, not the change.
    u8 m[5];
    m[0] = 'b';
    Put<i32>(m + 1, m_points);
    return SSkillSendToPlayer(Player(), m, sizeof m);
}

u32 SNpcSkillList::Enhance(u32 id, i32 slot) {
    if (m_points < 1 || !IsAvatar()) return 0;
    SSkill* s = FindSameSubSkill(id);
    if (!s || !s->IsEnanceMainSkill() || !s->Enhance(m_owner, slot, 1)) return 0;
    // Points are taken after the record has accepted the slot, so a refused enhancement costs
    // nothing.
    ModSkillPoint(-s->GetEnhanceCost(slot));
    MarkDirtyIfSaved(s);
    return 1;
}

// Resets the enhancements of the main skills and pays back what their slots cost. With slots 0 and
// 3 enhanced at costs 1 and 2, the skill adds 3 to the refund. The points go out in one message at
// the end, and a refund of 0 sends none.
void SNpcSkillList::DehanceAll() {
    if (!IsAvatar()) return;
    i32 refund = 0;
    for (auto& e : m_skills) {
        SSkill* s = e.second;
        if (!s->IsEnanceMainSkill()) continue;
        // The slot costs must be added up before ChgEnhance sets the state to 0, since IsEnhanced
        // decides which slots count.
        i32 sum = 0;
        for (i32 i = 0; i < 7; ++i)
            if (s->IsEnhanced(i)) sum += s->GetEnhanceCost(i);
        if (sum == 0) continue;
        s->ChgEnhance(m_owner, 0);
        refund += sum;
    }
    ModSkillPoint(refund);
    MarkDirty();
}

void SNpcSkillList::ChgAllEnance(u32 state) {
    for (auto& e : m_skills) e.second->ChgEnhance(m_owner, state);
}

// ---- cool-downs ----

void SNpcSkillList::SetComCoolTime(u32 ms) { m_commonCDEnd = SGetMilliSecondes() + ms; }

// The signed difference keeps working when the millisecond counter wraps: with the end at
// 0x00000010 and now at 0xFFFFFFF0 it is 32, so the cool-down still runs.
u32 SNpcSkillList::IsCommonCD() const { return static_cast<i32>(m_commonCDEnd - SGetMilliSecondes()) > 0 ? 1 : 0; }

// The length comes from the player callback; a value below 1 starts nothing and leaves a running
// common cool-down alone.
void SNpcSkillList::CommonCD() {
    if (!IsAvatar() || !g_ops.commonCDTime) return;
    const i32 t = g_ops.commonCDTime(Player());
    if (t >= 1) SetComCoolTime(static_cast<u32>(t));
}

void SNpcSkillList::CoolDownSkill(SSkill* skill, i32 ms) {
    if (!skill) return;
    // -1 asks for the skill's own cool-down, which the owner's statuses may then alter through
    // filter 2. Another value is used unfiltered.
    if (ms == -1) {
        SNpc* n = Owner();
        ms = skill->GetCoolDown();
        if (n) ms = n->GetStatusList()->OnCommonFilter(2, ms, skill->GetSkillId());
    }
    skill->CoolDown(ms);
    if (skill->IsCommonCDAffect()) CommonCD();
    SendCD(skill->GetSkillId(), 0, static_cast<u32>(ms));
}

// Skills that share a cool-down group cool together, and with ms of -1 each takes its own length.
// Group -1 means no group, so the skill cools alone.
void SNpcSkillList::CoolDown(u32 id, i32 ms) {
    SSkill* s = FindSameSubSkill(id);
    if (!s) return;
    const i32 group = s->GetCDGroup();
    if (group == -1) {
        CoolDownSkill(s, ms);
        return;
    }
    for (auto& e : m_skills)
        if (e.second->GetCDGroup() == group) CoolDownSkill(e.second, ms);
}

// Works on the one skill, not on its cool-down group as CoolDown does, and does nothing if the
// skill is not cooling.
void SNpcSkillList::ClearCoolDown(u32 id) {
    SSkill* s = FindSameSubSkill(id);
    if (!s || !s->IsCooling()) return;
    s->ClearCoolDown();
    if (s->IsCommonCDAffect()) ClearCommmonCD();
    SendCD(id, 1, 0);
}

// A negative category matches all skills. The common cool-down keeps running here, unlike in
// ClearCoolDown.
void SNpcSkillList::ClearCateCoolDown(i32 cate) {
    for (auto& e : m_skills) {
        SSkill* s = e.second;
        if (!s->IsCooling() || (cate >= 0 && !SSkillMgr::IsCate(s->GetSkillId(), cate))) continue;
        s->ClearCoolDown();
        SendCD(s->GetSkillId(), 1, 0);
    }
}

// ---- cast check ----

i32 SNpcSkillList::CanCast(u32 id, i32 a, i32 b, i32 c, u32 flags, SSkillCondFailedInfo* info, SSkill** out) {
    // Both outputs are reset before the first return, so a caller does not read values left from
    // an earlier check.
    if (out) *out = nullptr;
    if (info) *info = SSkillCondFailedInfo();
    SSkill* s = FindSkill(id);
    if (!s) return 1;
    // Bit 0 of flags turns on the shared cool-down tests. Results from this level are 1 for a
    // skill not owned and 2 for a shared cool-down; the rest come from CanCastSkill.
    if (flags & 1) {
        if (s->IsCommonCDAffect() && IsCommonCD()) return 2;
        if (s->IsCreatureCDAffect() && IsAvatar() && g_ops.petCDBusy && g_ops.petCDBusy(Player())) return 2;
    }
    // Filled in before the final check, so a non-null record does not mean that the cast is
    // allowed; the return value decides.
    if (out) *out = s;
    return s->CanCastSkill(m_owner, a, b, c, flags, info);
}

// ---- passive skills, levels and states ----

void SNpcSkillList::RefreshSkillPassive(SSkill* skill) {
    // Detaches first and attaches again if the cast check passes, so a repeated refresh does not
    // apply the status on top of itself, and a passive whose conditions no longer hold ends
    // without it.
    if (!IsPassive(skill)) return;
    SSkillAttrQueryer row(skill->GetSkillId());
    skill->DeppendStatus(row, m_owner);
    if (CanCast(skill->GetSkillId(), -1, m_owner, 0, 7, nullptr, nullptr) == 0)
        skill->ApplyStatus(row, m_owner, m_owner, 3);
}

void SNpcSkillList::OnSkillCondChg() {
    for (auto& e : m_skills) RefreshSkillPassive(e.second);
}

// The status of a passive skill comes off before the level changes and goes on after it, so
// detaching still sees the old level. The group is marked because its effect depends on the
// highest level among its members.
void SNpcSkillList::ChgSkillLv(SSkill* skill, i32 level) {
    if (!skill) return;
    const bool passive = IsPassive(skill) != 0;
    SSkillAttrQueryer row(skill->GetSkillId());
    if (passive) skill->DeppendStatus(row, m_owner);
    skill->SetBaseLevel(level);
    if (passive && CanCast(skill->GetSkillId(), -1, m_owner, 0, 7, nullptr, nullptr) == 0)
        skill->ApplyStatus(row, m_owner, m_owner, 3);
    if (skill->GetActStyle() == 5) m_prayDirty = 1;
    MarkGroup(skill);
}

// Same bracket as ChgSkillLv, but it shifts the level through ModLevel and leaves the base level
// to SetBaseLevel. The id must be the exact key.
void SNpcSkillList::ModSkillLExtraLv(u32 id, i32 d) {
    SSkill* s = FindSkill(id);
    if (!s) return;
    const bool passive = IsPassive(s) != 0;
    SSkillAttrQueryer row(id);
    if (passive) s->DeppendStatus(row, m_owner);
    s->ModLevel(d);
    if (passive && CanCast(id, -1, m_owner, 0, 7, nullptr, nullptr) == 0) s->ApplyStatus(row, m_owner, m_owner, 3);
    if (s->GetActStyle() == 5) m_prayDirty = 1;
    MarkGroup(s);
}

void SNpcSkillList::ActiveSkill(u32 id, u32 usable) {
    SSkill* s = FindSameSubSkill(id);
    if (!s) return;
    // Kept for comparison: a passive skill is checked again only if its status really changed.
    const u32 before = s->GetStatus();
    s->SetStatus(usable ? skill_status_usable : skill_status_active);
    // For actors that are not players the work ends with the status change: no save mark, no sync
    // and no passive refresh.
    if (!IsAvatar()) return;
    MarkDirtyIfSaved(s);
    s->SyncAttr(Player());
    if (before != s->GetStatus()) RefreshSkillPassive(s);
}

i32 SNpcSkillList::GetCostTypeByID(u32 id) const {
    SSkill* s = FindSameSubSkill(id);
    return s ? s->GetCostType() : -1;
}

// A missing skill costs 0, while its cost type above reads -1.
i32 SNpcSkillList::GetCostValByID(u32 id) const {
    SSkill* s = FindSameSubSkill(id);
    return s ? s->GetTotalCostByNpcIdx(m_owner) : 0;
}

// ---- script modifiers ----

#define ORV_SKILL_FWD(Name, Call, ...)              \
    void SNpcSkillList::Name {                      \
        if (SSkill* s = FindSameSubSkill(id)) s->Call; \
    }
// These forwarders accept any id FindSameSubSkill can resolve and ignore one that is not owned.
// None of them marks the role for saving. The three ChgDamage ones take the value before the index
// k, but the record takes k first, so the order is swapped on the way.
ORV_SKILL_FWD(ModTheat(u32 id, i32 d), ModTheat(d))
ORV_SKILL_FWD(ModTheatScale(u32 id, i32 d), ModTheatScale(d))
ORV_SKILL_FWD(ModSkillProf(u32 id, i32 d), ModProfecency(d))
ORV_SKILL_FWD(ModStrengthCost(u32 id, i32 d), ModCostStrength(d))
ORV_SKILL_FWD(ChgStrengthCost(u32 id, i32 v), ChgCostStringth(v))
ORV_SKILL_FWD(ModExtraFlags(u32 id, u32 bits, u32 on), ModEnhanceFlags(bits, on))
ORV_SKILL_FWD(ModTriggerFlag(u32 id, u32 bit, u32 on), EnableTrigger(bit, on))
ORV_SKILL_FWD(ModExtraContiLv(u32 id, i32 d), ModExtraContiLv(d))
ORV_SKILL_FWD(ModExtraContiLimitTime(u32 id, i32 d), ModEnhanceContiLimitTime(d))
ORV_SKILL_FWD(ModExtraCastTimeScale(u32 id, i32 d), ModExtraCastTimeScale(d))
ORV_SKILL_FWD(ModExtraChgEnvV(u32 id, i32 d), ModExtraChgEnvV(d))
ORV_SKILL_FWD(ModExtraAtkRadius(u32 id, i32 d), ModExtraAtkRadius(d))
ORV_SKILL_FWD(ModExtraAtkWidth(u32 id, i32 d), ModExtraAtkWidth(d))
ORV_SKILL_FWD(ModExtraAtkAngle(u32 id, i32 degrees), ModExtraAtkAngle(degrees))
ORV_SKILL_FWD(ModExtraAtkHurtDist(u32 id, i32 d), ModExtraHurtDist(d))
ORV_SKILL_FWD(ModExtraAtkHurtAway(u32 id, i32 a, i32 b, i32 c, i32 d), ModExtraHurtaway(a, b, c, d))
ORV_SKILL_FWD(ModExtraMinistun(u32 id, i32 d), ModExtraMinistun(d))
ORV_SKILL_FWD(ModExtraMinistunRist(u32 id, i32 d), ModExtraMinistunRist(d))
ORV_SKILL_FWD(ModExtraAtkMinistumTime(u32 id, i32 d), ModExtraAtkMinistumTime(d))
ORV_SKILL_FWD(EnhanceSummonSkill(u32 id, u32 bit, u32 on), EnhanceSummonSkill(bit, on))
ORV_SKILL_FWD(ChgSummonID(u32 id, u32 v), ChgSummonId(v))
ORV_SKILL_FWD(ChgDamageValByID(u32 id, i32 d, i32 k), ChgExtraDamageV(k, d))
ORV_SKILL_FWD(ChgDamageValPByID(u32 id, i32 p, i32 k), ChgExtraDamageVP(k, p))
ORV_SKILL_FWD(ChgDamageNpcPByID(u32 id, i32 d, i32 k), ChgExtraDamageP(k, d))
ORV_SKILL_FWD(ChgExplodeProbByID(u32 id, i32 d), ChgExtraExplodeProb(d))
ORV_SKILL_FWD(ChgExplodePByID(u32 id, i32 d), ChgExtraExplodeDamage(d))
ORV_SKILL_FWD(ChgTargetExtraIncosStatus(u32 id, i32 status, i32 d), ChgTargetExtraIncosStatus(status, d))
ORV_SKILL_FWD(ChgSelfExtraIncosStatus(u32 id, i32 status, i32 d), ChgSelfExtraIncosStatus(status, d))
ORV_SKILL_FWD(ChgCostByID(u32 id, i32 d), ChgCostValExtra(d))
ORV_SKILL_FWD(ChgCostPByID(u32 id, i32 d), ChgCostPExtra(d))
ORV_SKILL_FWD(ChgCDByID(u32 id, i32 d), ChgCoolDown(d))
#undef ORV_SKILL_FWD

u32 SNpcSkillList::ModEnhance(u32 id, i32 slot) {
    // Unlike Enhance it takes no points, does not require a main skill and works for actors that
    // are not players.
    SSkill* s = FindSameSubSkill(id);
    if (!s || !s->Enhance(m_owner, slot, 1)) return 0;
    MarkDirtyIfSaved(s);
    return 1;
}

// Gives no points back; 1 means that the skill was found, whatever the slot's state was.
u32 SNpcSkillList::ModDehance(u32 id, i32 slot) {
    SSkill* s = FindSameSubSkill(id);
    if (!s) return 0;
    s->Dehance(m_owner, slot);
    MarkDirtyIfSaved(s);
    return 1;
}

// ---- ticks ----

void SNpcSkillList::Active() {
    if (!IsAvatar()) return;
    for (auto& e : m_skills) e.second->SyncAttr(Player());
    // Several changes between two ticks cost one recalculation, since they merely set the flag.
    if (m_prayDirty) CalcPrayRank();
}

// Sums a value for each skill of act style 5 and raises the sum to the power p / 100. Integer
// division makes the factor grow at odd levels: level 1 gives 207360 * 1 / 43 = 4822, level 2
// gives 207360 * 2 / 43 = 9644, level 3 gives 311040 * 3 / 43 = 21700. With p at 100 the rank is
// the sum itself.
void SNpcSkillList::CalcPrayRank() {
    m_prayDirty = 0;
    i64 sum = 0;
    for (auto& e : m_skills) {
        const SSkill* s = e.second;
        if (s->GetActStyle() != 5) continue;
        const i64 l = static_cast<i64>(s->GetBaseLevel()) + s->GetLearnedLevel();
        sum += ((l + 1) / 2 * 103680 + 103680) * l / 43;
        // Clamped on every step, so the total still fits the cast to int that Pow needs.
        if (sum > INT_MAX) sum = INT_MAX;
    }
    if (sum < 0) sum = 0;
    const i32 p = g_ops.prayLevelP ? g_ops.prayLevelP() : 100;
    const double rank = SLogicMath::Pow(static_cast<int>(sum), p / 100.0);
    // Converting a double beyond the u32 range is undefined, so such a rank is pinned to the
    // largest value first.
    const u32 r = rank >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<u32>(rank);
    if (g_ops.setPrayRank) g_ops.setPrayRank(Player(), r);
}

void SNpcSkillList::ActiveEffectGroup() {
    // Most actors have nothing to refresh: the frame costs one test then.
    if (m_dirtyGroups == 0) return;
    // A call looks at no more than 30 groups and refreshes at most one. The cursor is kept between
    // calls, so a lone dirty group 35 places ahead is passed over now and refreshed by the next
    // call.
    for (i32 n = 0; n < 30; ++n) {
        const i32 i = m_groupCursor;
        m_groupCursor = static_cast<u16>((m_groupCursor + 1) % kEffectGroups);
        if (!m_groups[i].dirty) continue;
        // Flag and counter are settled before the refresh, so a mark set while it runs counts as a
        // new one.
        m_groups[i].dirty = 0;
        --m_dirtyGroups;
        RefreshGrpSkillEffect(i + 1);
        return;
    }
}

// Replaces a group's effect by adding its detach status and then its attach status. If the members
// have levels 3 and 5, the group attaches at 5; once the higher one is removed, it detaches at 5
// and attaches at 3.
void SNpcSkillList::RefreshGrpSkillEffect(i32 g) {
    SNpc* n = Owner();
    const SSkillEfGrpCfg* cfg = SGetSkillEfGrpCfgSet();
    // Group g reads row g - 1, and a group beyond the table's rows is ignored.
    if (!n || g < 1 || g > kEffectGroups || !cfg || g > cfg->GetRowNum()) return;
    SNpcStatusList* list = n->GetStatusList();
    const i32 detach = static_cast<i32>(cfg->GetInt(g - 1, skilleffectgrp_statusdetach));
    // Uses the level stored by the previous refresh, so it has to come before that level is
    // overwritten below.
    if (detach > 0) list->AddStatus(m_owner, static_cast<u32>(detach), m_groups[g - 1].level, 0, 0, 0, nullptr, 0, 0, -2);
    // Stays 0 when no member is left; the attach status, if there is one, is then added at level
    // 0.
    i32 level = 0;
    for (auto& e : m_skills)
        if (e.second->GetEffectGroup() == g && e.second->GetLevel() > level) level = e.second->GetLevel();
    m_groups[g - 1].level = static_cast<u16>(level);
    const i32 attach = static_cast<i32>(cfg->GetInt(g - 1, skilleffectgrp_statusattach));
    if (attach > 0) list->AddStatus(m_owner, static_cast<u32>(attach), static_cast<u32>(level), 0, 0, 0, nullptr, 0, 0, -2);
}

// ---- persistence ----

u32 SNpcSkillList::Load(u8* ctx, u32 ctxLen) {
    // Starts the request only; the stored block is handled in OnLoadRet.
    if (!IsAvatar() || !g_ops.roleName || !g_ops.dbIndex) return 0;
    char key[] = "SkillList";
    return SDBGetRoleData(g_ops.roleName(Player()), key, ctx, ctxLen, g_ops.dbIndex(Player())) ? 1 : 0;
}

u32 SNpcSkillList::OnLoadRet(IProcResult* r) {
    // A usable answer has a non-zero return code and an execution code of 0.
    if (!r || r->GetRetCode() == 0 || r->GetExeCode() != 0) return 0;
    // A role that never stored the block has no row: nothing to load.
    const unsigned char* data = nullptr;
    const u32 n = r->GetRowCount() > 0 ? r->GetData(0, 0, data) : 0;
    return LoadFromBuff(data, data ? n : 0);
}

// Writes the version 2 blob and returns its length. The header holds the version, the count at
// byte 2 and the points at byte 3; a record holds enhance state, id at 1, remaining cool-down at
// 3, base level at 7 and proficiency at 8. The buffer's size is not passed in, so the caller must
// provide room for 255 records.
u32 SNpcSkillList::SaveToBuff(u8* buf) const {
    u32 at = kBlobHead, n = 0;
    for (const auto& e : m_skills) {
        const SSkill* s = e.second;
        if (!s->NeedSave()) continue;
        if (n == 255) {
            // The count is one byte: a 256th saved skill cannot go into the blob.
            char line[96];
            std::snprintf(line, sizeof line, "SkillList save: skill %u left out, 255 saved already\n", s->GetSkillId());
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 0);
            break;
        }
        buf[at] = static_cast<u8>(s->IsEnanceMainSkill() ? s->CalcSavableEnhanceState() : 0);
        Put<i16>(buf + at + 1, static_cast<i16>(s->GetSkillId()));
        Put<u32>(buf + at + 3, s->GetLeftCDTime());
        buf[at + 7] = static_cast<u8>(s->GetBaseLevel());
        Put<u32>(buf + at + 8, static_cast<u32>(s->GetPrficiency()));
        at += kRecordV2;
        ++n;
    }
    // The header is filled last because the count is known only after the loop.
    Put<i16>(buf, 2);
    buf[2] = static_cast<u8>(n);
    Put<i32>(buf + 3, m_points);
    return at;
}

u32 SNpcSkillList::Save(u8* ctx, u32 ctxLen) {
    if (!IsAvatar() || !g_ops.roleName || !g_ops.dbIndex) return 0;
    // One buffer per thread, overwritten by the next Save on the same thread.
    static thread_local u8 buf[kBlobMax];
    SBinary bin{buf, SaveToBuff(buf)};
    return SDBSetRoleData(g_ops.roleName(Player()), "SkillList", bin, ctx, ctxLen, g_ops.dbIndex(Player())) ? 1 : 0;
}

u32 SNpcSkillList::LoadFromBuff(const u8* data, u32 len) {
    // An empty block is a role without stored skills and counts as success; nothing is changed or
    // sent.
    if (len == 0) return 1;
    if (!IsAvatar() || !data || len < kBlobHead) return 0;
    const i16 version = Get<i16>(data);
    if (version != 1 && version != 2) return 0;
    const u32 rs = version == 1 ? kRecordV1 : kRecordV2;
    const u32 count = data[2];
    // The length must match the count exactly. The record reads below do no bounds checks of their
    // own and depend on this test.
    if (len != kBlobHead + count * rs) return 0;
    const u32 off = g_ops.offlineTime ? g_ops.offlineTime(Player()) : 0;
    // Milliseconds since the player went offline, in 64 bits, so that saved cool-downs go on
    // running meanwhile. Without the callback the start is 0 and the span exceeds any saved
    // cool-down.
    const i64 elapsed = (static_cast<i64>(SUnixTimeStamp()) - off) * 1000;
    m_points = Get<i32>(data + 3);
    const u8* rec = data + kBlobHead;
    for (u32 i = 0; i < count; ++i, rec += rs) {
        const u32 id = static_cast<u32>(static_cast<i32>(Get<i16>(rec + 1)));
        // An id without a table row ends the load with 0; skills added before it stay in the list.
        if (!SSkillAttrQueryer(id).IsValid()) {
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog("Skill Data LoadFailed!\n", 0, 0);
            return 0;
        }
        // A repeated id is refused by InnerAdd, so the first record decides its level.
        if (!InnerAdd(id, static_cast<u32>(SSkillMgr::GetSkillInitStatus(id)))) continue;
        SSkill* s = FindSkill(id);
        // Version 1 records hold no proficiency, so it starts at 0.
        s->SetSyncAttr(skill_sync_proficiency, rs == kRecordV2 ? Get<i32>(rec + 8) : 0);
        ChgSkillLv(s, rec[7]);
    }
    // Second pass, run once all skills are in the map at their stored levels; it restores
    // cool-downs and enhancements.
    rec = data + kBlobHead;
    const u32 now = SGetMilliSecondes();
    for (u32 i = 0; i < count; ++i, rec += rs) {
        SSkill* s = FindSkill(static_cast<u32>(static_cast<i32>(Get<i16>(rec + 1))));
        if (!s) continue;
        // With 60000 ms saved and 45 seconds offline, 15000 ms remain; after 60 seconds or more
        // the skill is ready at once.
        const i64 left = static_cast<i64>(Get<u32>(rec + 3)) - elapsed;
        s->SetNextCastTime(left > 0 ? now + static_cast<u32>(left) : 0);
        s->ChgEnhance(m_owner, rec[0]);
    }
    // A linked skill takes the base level of the skill that names it, replacing its own stored
    // level. Up to five links are read, and the first 0 ends them.
    for (auto& e : m_skills) {
        SSkill* s = e.second;
        if (s->GetConnectSkill(0) == 0) continue;
        for (i32 k = 0; k < 5; ++k) {
            const u32 c = s->GetConnectSkill(k);
            if (c == 0) break;
            if (SSkill* t = FindSkill(c)) ChgSkillLv(t, s->GetBaseLevel());
        }
    }
    return SyncAll();
}

// Message 'V': the points at byte 1, then 9 bytes per skill: id, level, status, enhance state and
// remaining cool-down. Two skills make 5 + 18 = 23 bytes. An empty list sends nothing and reports
// success.
u32 SNpcSkillList::SyncAll() {
    if (!IsAvatar() || m_skills.empty()) return 1;
    u8 m[5 + 9 * kMaxSkills];
    m[0] = 'V';
    Put<i32>(m + 1, m_points);
    u32 at = 5, n = 0;
    for (const auto& e : m_skills) {
        // InnerAdd sets no limit, so this stop is what keeps the writes inside m.
        if (n++ == kMaxSkills) break;
        const SSkill* s = e.second;
        Put<u16>(m + at, static_cast<u16>(s->GetSkillId()));
        m[at + 2] = static_cast<u8>(s->GetLevel());
        m[at + 3] = static_cast<u8>(s->GetStatus());
        m[at + 4] = static_cast<u8>(s->GetEnhanceState());
        Put<u32>(m + at + 5, s->GetLeftCDTime());
        at += 9;
    }
    return SSkillSendToPlayer(Player(), m, at);
}

// ---- learning and levelling up ----

namespace {

// Second callback table, used by the learning and levelling code; its entries may be null as well.
SSkillLearnPlayerOps g_learn;
void (*g_comEvent)(i32, i32, i32) = nullptr;

constexpr u32 kUiPraySetting = 25;

// -1 without a table row. NeedLeagueLmt compares against 3, so an unknown skill falls under the
// league limit there.
i32 LearnType(u32 id) {
    SSkillAttrQueryer q(id);
    return q.IsValid() ? q.Int(skill_attr_learntype) : -1;
}

// Act styles 2 and 3 are the ones that can level by proficiency and whose proficiency returns to 0
// on a level-up.
u32 ProficiencySkill(const SSkill* s) { return s && (s->GetActStyle() == 2 || s->GetActStyle() == 3) ? 1 : 0; }

}  // namespace

void SSetSkillLearnPlayerOps(const SSkillLearnPlayerOps& ops) { g_learn = ops; }
void SSetSkillComEventLogger(void (*fn)(i32, i32, i32)) { g_comEvent = fn; }

// Price of the next level, read through the getter passed in: an owned skill at base level 4 is
// asked for level 5, one not owned for level 1. An unknown id gives 0, which looks like a free
// level, so validity has to be tested separately.
i32 SNpcSkillList::Price(u32 id, i32 (SSkill::*get)(i32) const) const {
    if (const SSkill* s = FindSameSubSkill(id)) return (s->*get)(s->GetBaseLevel() + 1);
    if (!SSkillAttrQueryer(id).IsValid()) return 0;
    // A fresh record at level 0, as the skill module's description records are.
    SSkill desc;
    desc.Init(id, skill_status_usable);
    desc.SetBaseLevel(0);
    return (desc.*get)(1);
}

i32 SNpcSkillList::GetLevelUpMoneyCost(u32 id) const { return Price(id, &SSkill::GetLvUpCostMoney); }
i32 SNpcSkillList::GetLevelUpExp(u32 id) const { return Price(id, &SSkill::GetLvUpCostExp); }
i32 SNpcSkillList::GetLevelUpProfeciency(u32 id) const { return Price(id, &SSkill::GetLvUpCostProfeciency); }
i32 SNpcSkillList::GetLevelUpEnergyP(u32 id) const { return Price(id, &SSkill::GetLvUpCostEnergy); }
i32 SNpcSkillList::GetLevelUpContribute(u32 id) const { return Price(id, &SSkill::GetLvUpCostContribute); }
i32 SNpcSkillList::GetLevelUpLeagueRes(u32 id) const { return Price(id, &SSkill::GetLvUpLeagueRes); }

// Tells whether the player is acting for the league. The flag is UI parameter 0 in the pray UI and
// parameter 2 in the learning UI; in another UI the answer is 0.
u32 SNpcSkillList::IsCurLeagueOp() const {
    if (!IsAvatar() || !g_ops.svrUIType || !g_learn.uiParam) return 0;
    const u32 ui = g_ops.svrUIType(Player());
    if (ui == kUiPraySetting) return g_learn.uiParam(Player(), 0) != 0 ? 1 : 0;
    if (ui == kUiSkillLearn) return g_learn.uiParam(Player(), 2) != 0 ? 1 : 0;
    return 0;
}

u32 SNpcSkillList::NeedLeagueLmt(u32 id) const { return LearnType(id) != 3 ? 1 : 0; }
u32 SNpcSkillList::CanComsumeHistroy(u32 id) const { return LearnType(id) == 0 ? 1 : 0; }

// A league argument of -1 takes the side from the open UI, 0 means the player and another value
// the league. Skills whose learn type is not 3 are refused.
u32 SNpcSkillList::CanEnergyLearn(u32 id, i32 league) const {
    if (!IsAvatar() || LearnType(id) != 3) return 0;
    const u32 asLeague = league != -1 ? (league != 0 ? 1 : 0) : IsCurLeagueOp();
    if (asLeague) {
        SPlayerLeague* lg = g_learn.league ? g_learn.league(Player()) : nullptr;
        return lg && lg->CanPray(id) ? 1 : 0;
    }
    return g_learn.canPray && g_learn.canPray(Player(), id) ? 1 : 0;
}

// Tests whether the skill is open to this player at all, leaving character level and price to the
// callers. The skill's main series must be among those listed for the player's profession and
// series.
u32 SNpcSkillList::IsLearnableSkill(u32 id) const {
    if (!IsAvatar() || id < 1 || id > ORV_SKILL_MAX_ID) return 0;
    const SMainSeriesRelationSet* ms = SGetMainSeriesRelationSet();
    const u32 series = ms ? ms->GetMainSeriesOf(id) : 0;
    SSkillAttrQueryer q(id);
    if (series == 0 || !q.IsValid()) return 0;
    const i32 style = q.Int(skill_attr_act_style);
    // One produce and one make skill at a time.
    if ((style == 2 || style == 3) && GetActStyleCount(style) > 0) return 0;
    // Style 5 is decided by the pray permission alone and skips the league limit, talent and
    // series tests below.
    if (style == 5) return CanEnergyLearn(id, -1);
    if (IsCurLeagueOp() && NeedLeagueLmt(id)) {
        SPlayerLeague* lg = g_learn.league ? g_learn.league(Player()) : nullptr;
        if (lg && lg->GetLeagueSkillLvLmt(id) == 0) return 0;
    }
    if (q.Int(skill_attr_talent_req) > 0) return 0;
    const SProfSkillMainSeriesRelationSet* ps = SGetProfSkillMainSeriesRelationSet();
    if (!ps) return 0;
    const i32 prof = g_learn.prof ? g_learn.prof(Player()) : -1;
    const i32 roleSeries = g_learn.series ? g_learn.series(Player()) : 0;
    const i32 count = ps->GetMainSeriesIdNum(prof, roleSeries);
    for (i32 n = 0; n < count; ++n)
        if (ps->GetMainSeriesId(prof, roleSeries, n) == series) return 1;
    return 0;
}

// Adds the character level needed for skill level 1, read from a temporary record that does not
// enter the list.
u32 SNpcSkillList::ChkLearnCond(u32 id) const {
    if (!IsLearnableSkill(id)) return 0;
    SSkill desc;
    desc.Init(id, skill_status_usable);
    desc.SetBaseLevel(0);
    const i32 level = g_learn.level ? g_learn.level(Player()) : 0;
    return desc.GetLvUpReq(1) <= level ? 1 : 0;
}

u32 SNpcSkillList::ChkLevelUpCond(u32 id) const {
    SSkill* s = FindSkill(id);
    if (!s) return ChkLearnCond(id);
    if (!IsAvatar()) return 0;
    i32 max = SSkillAttrQueryer(id).Int(skill_attr_max_lv);
    if (IsCurLeagueOp() && NeedLeagueLmt(id)) {
        SPlayerLeague* lg = g_learn.league ? g_learn.league(Player()) : nullptr;
        // While acting for the league, its limit replaces the table's maximum. Without a league
        // the limit is -1, which refuses every level.
        max = lg ? lg->GetLeagueSkillLvLmt(id) : -1;
    }
    const i32 lv = s->GetBaseLevel();
    // With a maximum of 10, base level 9 may rise and 10 may not. Whatever the maximum, the step
    // from 99 to 100 is the last.
    if (lv > 99 || lv + 1 > max) return 0;
    const i32 level = g_learn.level ? g_learn.level(Player()) : 0;
    if (level < s->GetLvUpReq(lv + 1)) return 0;
    return s->GetStatus() == skill_status_usable ? 1 : 0;
}

// Bound money counts except for learn type 3, matching ConsumeUpdateCost, which takes that type
// through pay and the others through unionPay. The sum is 64-bit, so two large balances do not
// overflow it.
u32 SNpcSkillList::MoneyPayable(u32 id, i32 m) const {
    i64 have = g_learn.money ? g_learn.money(Player()) : 0;
    if (LearnType(id) != 3 && g_learn.bindMoney) have += g_learn.bindMoney(Player());
    return m <= have ? 1 : 0;
}

// Needs both enough contribution and enough of league attribute 12, the same two that
// ConsumeUpdateCost reduces.
u32 SNpcSkillList::LeagueOpPayable(u32 id) const {
    SPlayerLeague* lg = g_learn.league ? g_learn.league(Player()) : nullptr;
    if (!lg || GetLevelUpContribute(id) > lg->GetCurContribute()) return 0;
    i32 res = 0;
    return lg->GetLgUnaryAttr(12, &res) && GetLevelUpLeagueRes(id) <= res ? 1 : 0;
}

// A check without side effects. A skill can be learned by experience or pray energy; the
// proficiency mode ends at 0, as a skill not yet owned has none.
u32 SNpcSkillList::InnerCanLearnSkill(u32 id, i32 mode) const {
    if (!IsAvatar() || !ChkLearnCond(id)) return 0;
    if (!MoneyPayable(id, GetLevelUpMoneyCost(id))) return 0;
    if (IsCurLeagueOp() && !LeagueOpPayable(id)) return 0;
    if (mode == skill_lvup_exp) {
        const i32 e = GetLevelUpExp(id);
        return e <= 0 || (g_learn.exp && g_learn.exp(Player()) >= e) ? 1 : 0;
    }
    if (mode == skill_lvup_pray) {
        const i32 g = GetLevelUpEnergyP(id);
        return g <= 0 || (g_learn.energy && g_learn.energy(Player()) >= g) ? 1 : 0;
    }
    return 0;
}

u32 SNpcSkillList::InnerCanLevelUpSkill(SSkill* s, i32 mode) const {
    if (!s || !IsAvatar() || !ChkLevelUpCond(s->GetSkillId())) return 0;
    const u32 id = s->GetSkillId();
    const i32 n = s->GetBaseLevel() + 1;
    // A league level-up is paid from contribution and league resources, so the player's money is
    // not looked at.
    if (IsCurLeagueOp()) {
        if (!LeagueOpPayable(id)) return 0;
    } else if (!MoneyPayable(id, s->GetLvUpCostMoney(n))) {
        return 0;
    }
    switch (mode) {
        case skill_lvup_exp: return g_learn.exp && g_learn.exp(Player()) >= s->GetLvUpCostExp(n) ? 1 : 0;
        case skill_lvup_profacient:
            return ProficiencySkill(s) && s->GetPrficiency() >= s->GetLvUpCostProfeciency(n) ? 1 : 0;
        case skill_lvup_pray: return g_learn.energy && g_learn.energy(Player()) >= s->GetLvUpCostEnergy(n) ? 1 : 0;
        default: return 0;
    }
}

// For a skill not owned this answers whether it is learnable, without testing price or character
// level, so LearnSkill may still refuse it.
u32 SNpcSkillList::CanLevelUpSkill(u32 id, i32 mode) const {
    SSkill* s = FindSkill(id);
    return s ? InnerCanLevelUpSkill(s, mode) : IsLearnableSkill(id);
}

// Takes the cost of the next level: first money or league resources, then what the mode asks for.
// Callers must pass the matching InnerCan check first, because the first part is already spent
// when the second is tested. It must also run before the level changes, since the prices follow
// the current base level.
u32 SNpcSkillList::ConsumeUpdateCost(u32 id, i32 mode) {
    if (!IsAvatar()) return 0;
    const i32 player = Player();
    const i32 m = GetLevelUpMoneyCost(id);
    const u32 history = CanComsumeHistroy(id);
    SWorldStatisticMgr* stat = SGetWorldStatistic();
    if (IsCurLeagueOp()) {
        SPlayerLeague* lg = g_learn.league ? g_learn.league(player) : nullptr;
        const i32 c = GetLevelUpContribute(id);
        if (!lg || c > lg->GetCurContribute() || !lg->CostContribute(c)) return 0;
        const i32 r = GetLevelUpLeagueRes(id);
        i32 res = 0;
        if (!lg->GetLgUnaryAttr(12, &res) || r > res) return 0;
        lg->ModLgUnaryAttr(12, -r);
    } else if (LearnType(id) == 3) {
        if (!g_learn.pay || !g_learn.pay(player, m, 124, 0)) return 0;
        if (stat) stat->ConcurrencyComChg(16, m);
    } else {
        // unionPay reports how the price was split between the two kinds of money, and each share
        // goes to its own statistic.
        u32 money = 0, bind = 0;
        if (!g_learn.unionPay || !g_learn.unionPay(player, m, 123, 0, 124, 0, &money, &bind)) return 0;
        if (stat) {
            stat->ConcurrencyComChg(16, static_cast<i32>(money));
            stat->ConcurrencyComChg(17, static_cast<i32>(bind));
        }
    }
    // Spending is recorded in the history for learn type 0 only: money in the last argument,
    // experience or proficiency in the middle one.
    if (history && g_learn.history) g_learn.history(player, 0, m);
    if (!SSkillAttrQueryer(id).IsValid()) return 0;
    switch (mode) {
        case skill_lvup_exp: {
            const i32 e = GetLevelUpExp(id);
            if (e > 0) {
                if (!g_learn.costExp || !g_learn.costExp(player, e)) return 0;
                if (history && g_learn.history) g_learn.history(player, e, 0);
            }
            return 1;
        }
        case skill_lvup_profacient: {
            if (!SSkillMgr::IsProficientcyAve(id)) return 0;
            const i32 p = GetLevelUpProfeciency(id);
            if (p > 0) {
                SSkill* s = FindSkill(id);
                if (!s || s->GetPrficiency() < p) return 0;
            }
            ModSkillProf(id, -p);
            if (history && g_learn.history) g_learn.history(player, p, 0);
            return 1;
        }
        case skill_lvup_pray: {
            const i32 g = GetLevelUpEnergyP(id);
            if (g > 0) {
                if (!g_learn.energy || g > g_learn.energy(player)) return 0;
                if (g_learn.modEnergy) g_learn.modEnergy(player, -g);
                if (g_comEvent) g_comEvent(player, 230, g);
            }
            return 1;
        }
        default: return 0;
    }
}

u32 SNpcSkillList::LearnSkill(u32 id, i32 mode) {
    if (!InnerCanLearnSkill(id, mode) || !ConsumeUpdateCost(id, mode)) return 0;
    if (!SSkillAttrQueryer(id).IsValid() || !AddSkill(id, static_cast<u32>(SSkillMgr::GetSkillInitStatus(id)))) return 0;
    SNpc* owner = Owner();
    if (!owner) return 1;
    // Event 11 is raised for every learned skill, and act style 4 raises event 12 as well.
    owner->GetStatusList()->OnCommonEvent(11, static_cast<i32>(id), 0);
    if (SSkillAttrQueryer(id).Int(skill_attr_act_style) == 4)
        owner->GetStatusList()->OnCommonEvent(12, static_cast<i32>(id), 0);
    return 1;
}

u32 SNpcSkillList::LevelUpSkill(u32 id, i32 mode) {
    if (!IsAvatar() || !g_ops.svrUIType || g_ops.svrUIType(Player()) != kUiSkillLearn) return 0;
    SNpc* owner = Owner();
    // IsAvatar has just resolved the owner, so it is not null here.
    if (owner->IsCasting()) {
        SWorldSendSkillMsg(Player(), 1);
        return 0;
    }
    SSkill* s = FindSkill(id);
    if (!s) return LearnSkill(id, mode);
    if (!InnerCanLevelUpSkill(s, mode)) {
        SWorldSendSkillMsg(Player(), 1);
        return 0;
    }
    // Paid before the level rises; afterwards the price functions would answer for the level after
    // it.
    if (!ConsumeUpdateCost(id, mode)) return 0;
    ExcLevelUp(s);
    if (SWorldStatisticMgr* stat = SGetWorldStatistic())
        stat->CommonSkillLvupChg(id, g_learn.level ? g_learn.level(Player()) : 0);
    SClientCall call("SkillLvUp");
    // The level has already risen by now, so this result tells only whether the client message
    // went out.
    if (!call.Val(id).Fits()) return 0;
    return SSkillSendToPlayer(Player(), call.Bytes(), call.Size());
}

// Raises the level with no check and no cost; LevelUpSkill has done both before the call.
void SNpcSkillList::ExcLevelUp(SSkill* s) {
    if (!s) return;
    const i32 level = s->GetBaseLevel() + 1;
    ChgSkillLv(s, level);
    if (ProficiencySkill(s)) s->SetSyncAttr(skill_sync_proficiency, 0);
    SNpc* owner = Owner();
    if (owner) owner->GetStatusList()->OnCommonEvent(9, static_cast<i32>(s->GetSkillId()), 0);
    if (s->GetActStyle() == 5) m_prayDirty = 1;
    MarkDirtyIfSaved(s);
    const i32 event = g_learn.lvUpEvent ? g_learn.lvUpEvent() : 0;
    // An event value of 0 or -1 means that no status is given for a level-up.
    if (owner && IsAvatar() && event != 0 && event != -1) owner->AddStatusTo(owner, static_cast<u32>(event), 0, -2);
    // Linked skills are set to the new level, not raised by one: when this skill goes from 4 to 5,
    // a linked one at 2 becomes 5. Links of the linked skills are not followed.
    for (i32 k = 0; k < 5; ++k) {
        const u32 linked = s->GetConnectSkill(k);
        if (linked == 0) break;
        if (SSkill* c = FindSkill(linked)) ChgSkillLv(c, level);
    }
}

void SNpcSkillList::ReqChgPray(u32 id, u32 on) {
    if (!IsAvatar() || !g_ops.svrUIType || g_ops.svrUIType(Player()) != kUiPraySetting) return;
    // Raised ahead of the league permission test, so the statuses hear of the request even if it
    // is then refused.
    if (SNpc* owner = Owner()) owner->GetStatusList()->OnCommonEvent(17, static_cast<i32>(id), static_cast<i32>(on));
    if (IsCurLeagueOp()) {
        SPlayerLeague* lg = g_learn.league ? g_learn.league(Player()) : nullptr;
        // Changing the league's pray setting takes a league and its power bit 0x40; otherwise the
        // request ends here and does not fall back to the player's own setting.
        if (!lg || !lg->HavePower(0x40)) return;
        const SMainSeriesRelationSet* ms = SGetMainSeriesRelationSet();
        lg->ChgPryable(ms ? ms->GetMainSeriesOf(id) : 0, id, on);
        return;
    }
    if (g_learn.chgPrayable) g_learn.chgPrayable(Player(), id, on);
}
