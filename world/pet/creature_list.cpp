/*
 * Keeps one player's pets: owns the pet objects, tracks which one is current and in what state,
 * and serves requests, trades, database draws and saving. The owner is looked up anew through
 * GetBelongPlayer, and methods that need a player stop quietly without one. Add and DoRemove
 * change the membership and keep logs and the save flag in step. SwitchGuardState and
 * SetCurCrtNotGuardState drive the shared m_curId, m_curState and m_restoreState. Item requests
 * check first, then consume, then put a status on the owner's avatar. Init has to run before use,
 * and a block that fails to load stops later saves.
 */
#include "world/pet/creature_list.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "db/db_datatable.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_cfg.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/creature_template_cfg.h"
#include "world/pet/creature_transfer.h"
#include "world/pet/pet_cfgs.h"
#include "world/pet/ride_list.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/player/wplayer_svruistate.h"
#include "world/society/society_modules.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr i32 kNoPetsMapFlag = 0x400;
constexpr i32 kMoneyReason = 18;
constexpr i32 kLogDismiss = 197;
constexpr i32 kLogUpmix = 198;
constexpr i32 kLogDraw = 196;
constexpr u32 kStatusUpfit = 2673;
// Second byte of the database request context; ProcessDbRet branches on the same values, so both
// ends must change together.
constexpr u8 kSubAddMix = 0, kSubMixCount = 1, kSubGetMix = 2;

i32 Common(i32 key) { return SCreatureCfgInt(SCCS_COMMON, key); }

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

SCreatureMgr* Mgr() { return SGetCreatureMgr(); }

// Pets leave play through the module when one runs, else straight back to the store.
void Destroy(SCreature* pet) {
    if (!pet) return;
    if (SCreatureMgr* m = Mgr()) {
        m->DestoryCreature(pet);
        return;
    }
    pet->Unit();
    SCreatureStore::Abandon(pet);
}

SCreature* Create(u32 templateId) {
    if (SCreatureMgr* m = Mgr()) return m->CreateCreature(templateId);
    // With no module running, a temporary one does the creation; the pet outlives it and belongs
    // to the caller.
    SCreatureMgr local;
    return local.CreateCreature(templateId);
}

void SysDbg(const char* line) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 5);
}

void PlayerStrMsg(SPlayer* p, i32 idx) {
    const SStringRes* res = SGetStringRes();
    if (p && res) SWorldSendSysMsg(p->GetIndex(), static_cast<int>(res->PlayerResStringID(idx)), nullptr);
}

void SocietyMsg(SPlayer* p, i32 idx, u32) {
    const SStringRes* res = SGetStringRes();
    if (!p || !res) return;
    SWorldSendSysMsg(p->GetIndex(), static_cast<int>(res->SocietyStringID(idx)), nullptr);
}

}  // namespace

// ---- life cycle and player hooks ----

u32 SCreatureList::Init(i32 owner) {
    // Empties the list for the player in slot owner and clears m_loadFailed, so that Save works
    // again. The spirit status starts from the settings; a missing key reads -1 and leaves it 0,
    // which adds no status. Returns 1 only when both the mix and the activity part start.
    m_owner = owner;
    m_pets.clear();
    m_curId = m_curState = m_restoreState = m_selected = m_extend = m_cdEnd = m_extraExpP = m_lastReq = 0;
    std::memset(m_feed, 0, sizeof m_feed);
    std::memset(m_added, 0, sizeof m_added);
    m_trade.clear();
    m_tradeCursor = 0;
    m_loadFailed = 0;
    const i32 spirit = Common(creature_attr_spirit_status);
    m_spirit = spirit > 0 ? static_cast<u32>(spirit) : 0;
    return m_mix.Init(owner) && m_activity.Init(owner) ? 1 : 0;
}

// The list owns its pets, so each is destroyed before the vector is cleared. m_loadFailed stays as
// it is until the next Init.
void SCreatureList::Unit() {
    for (SCreature* p : m_pets) Destroy(p);
    m_pets.clear();
    m_trade.clear();
    m_owner = -1;
    m_selected = 0;
    m_curId = m_curState = m_restoreState = 0;
    std::memset(m_feed, 0, sizeof m_feed);
    m_mix.Unit();
    m_activity.Unit();
}

void SCreatureList::Online() { m_activity.Load(); }

SPlayer* SCreatureList::GetBelongPlayer() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p && p->IsValid() ? p : nullptr;
}

SNpc* SCreatureList::Avatar() const {
    SPlayer* p = GetBelongPlayer();
    return p ? p->GetNpc() : nullptr;
}

// Brings the current pet into the new map. Where pets are forbidden it is put to rest and its
// state kept in m_restoreState, so a guarding pet guards again on the next map that allows it.
// SwitchGuardState returns early when the state is unchanged, which is why a missing body is
// created here separately.
void SCreatureList::EnterMap() {
    SCreature* pet = GetCurCreature();
    if (!pet) return;
    if (!CanActive()) {
        SetCurCrtNotGuardState();
        return;
    }
    SwitchGuardState(m_curId, m_restoreState);
    if (m_curState == creature_state_view && !pet->GetSelfNpc()) pet->CreateSelfNpc();
}

// Only the body goes; m_curState stays, so EnterMap can make a new body for a pet in the view
// state.
void SCreatureList::LeaveMap() {
    if (SCreature* pet = GetCurGuardCreture()) pet->KillSelfNpc();
}

void SCreatureList::RevivalGuardCreature() {
    SCreature* pet = GetCurGuardCreture();
    if (!pet || m_curState != creature_state_view) return;
    pet->KillSelfNpc();
    pet->CreateSelfNpc();
}

void SCreatureList::Active1FPS() {
    // A pet's tick may send the current pet back and choose another; walk a copy.
    const std::vector<SCreature*> pets = m_pets;
    for (SCreature* p : pets)
        if (FindSame(p->GetID()) >= 0) p->Active();
    if (SNpc* body = GetCurGuardCrtNpc())
        if (SNpc* a = Avatar()) body->ChgVisible(a->IsVisibleTo(nullptr));
    m_activity.Active();
}

void SCreatureList::ModGuardCreatureExp(i32 exp) {
    SCreature* pet = GetCurGuardCreture();
    if (!pet) return;
    // The share is a percentage: with expparam 20, m_extraExpP 10 and exp 500 the pet gets 30 *
    // 500 / 100 = 150. The unsigned product makes an overflow wrap instead of being undefined.
    const u32 p = static_cast<u32>(Common(expparam)) + m_extraExpP;
    const i32 share = static_cast<i32>(static_cast<u32>(p) * static_cast<u32>(exp)) / 100;
    pet->ModUnaryAttr(creature_unary_exp, share);
}

// ---- membership ----

u32 SCreatureList::Add(SCreature* pet, u32 countStatistics, i32 logReason) {
    // Takes ownership only when it returns 1; on 0 the caller still holds the pet and must destroy
    // it, as the two overloads below do. A full list also tells the client through CrtMax.
    SPlayer* p = GetBelongPlayer();
    if (!p || !pet) return 0;
    if (GetCreatureCnt() >= GetCreatureMaxCnt()) {
        NotifyMaximum();
        return 0;
    }
    m_pets.push_back(pet);
    pet->SyncCreature(m_owner);
    if (SNpc* a = Avatar()) {
        const i32 buff = SGetPlayerComVar(PCV_PLAYER_COMMON_GAINCREATURE_BUFFID);
        if (buff > 0)
            a->GetStatusList()->AddStatus(a->GetIndex(), static_cast<u32>(buff), 0, 0,
                                          pet->GetTemplateIntVal(creature_attr_uselv), 0, nullptr, 0, 0, -2);
    }
    if (countStatistics)
        if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->CommonCreatureOut(pet->GetTemplateID(), 2);
    if (pet->CanRecordLog()) SLogicLogHelper::LogPlayerAddCreature(m_owner, pet, logReason);
    SetDirtyFlag();
    // The first pet, or one that joins while the current pet rests, is set to guard at once.
    if (!GetCurCreature() || m_curState == creature_state_none) SwitchGuardState(pet->GetID(), creature_state_guard);
    return 1;
}

SCreature* SCreatureList::Add(i32 templateId, i32, i32 logReason) {
    if (templateId < 1) return nullptr;
    SCreature* pet = Create(static_cast<u32>(templateId));
    if (!pet) return nullptr;
    if (!Add(pet, 0, logReason)) {
        Destroy(pet);
        return nullptr;
    }
    return pet;
}

// The pet is fully set up before Add, because Add syncs and logs it as it then stands. lifeSeconds
// becomes an absolute end time, and 0 or less sets none; a level of 1 or less leaves the created
// level alone. Null means nothing was kept, so the caller has nothing to free.
SCreature* SCreatureList::Add(i32 templateId, i32 type, i32 fitAdd, i32 baseExtra, i32 randomNpc, i32 lifeSeconds,
                              i32 level, i32 logReason) {
    if (templateId < 1) return nullptr;
    SCreature* pet = Create(static_cast<u32>(templateId));
    if (!pet) return nullptr;
    pet->SetFitMul(static_cast<i32>(static_cast<u32>(pet->GetFitMul()) + static_cast<u32>(fitAdd)));
    pet->SetType(type);
    pet->SetBaseExtra(baseExtra);
    if (type == creature_variation)
        if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->CommonCreatureOut(pet->GetTemplateID(), 1);
    if (randomNpc) pet->RandomNpcTemplateId();
    if (lifeSeconds > 0) pet->LoadUnaryAttr(creature_unary_overdate, static_cast<i32>(SUnixTimeStamp() + lifeSeconds));
    if (level > 1) pet->LoadUnaryAttr(creature_unary_lv, level);
    pet->RefreshCompoundAttr();
    if (!Add(pet, 1, logReason)) {
        Destroy(pet);
        return nullptr;
    }
    m_activity.MarkRefDirtyFlag(1, 0);
    pet->OnlySetSpecialFlag(creature_special_fightrefresh, 1);
    return pet;
}

// Removes and destroys a pet. A current pet is first put to rest, so that its skills and statuses
// leave the owner while the object still exists, and the client is told there is no current pet. A
// twin mix is cancelled even when petId turns out to be unknown. At the end AutoActiveCreature
// looks for a successor.
u32 SCreatureList::Remove(u32 petId, i32 logReason) {
    if (petId != 0 && petId == m_curId) {
        SetCurCrtNotGuardState();
        SendCurGuardCreature(0, 0);
    }
    m_mix.CancelTwinMix();
    SCreature* pet = DoRemove(petId, logReason);
    if (!pet) return 0;
    Destroy(pet);
    AutoActiveCreature();
    return 1;
}

u32 SCreatureList::RemoveByIdx(i32 index, i32 logReason) {
    SCreature* pet = GetCreatureByIdx(index);
    return pet ? Remove(pet->GetID(), logReason) : 0;
}

// Takes the pet out of the vector, the current and selected ids and the trade offer, and returns
// it undestroyed: the caller must destroy it or hand it on. Skills and statuses are not taken back
// here; Remove does that beforehand.
SCreature* SCreatureList::DoRemove(u32 petId, i32 logReason) {
    const i32 at = FindSame(petId);
    if (at < 0) return nullptr;
    SCreature* pet = m_pets[static_cast<size_t>(at)];
    m_pets.erase(m_pets.begin() + at);
    if (m_curId == petId) m_curId = m_curState = 0;
    if (m_selected == petId) m_selected = 0;
    m_trade.erase(petId);
    SPlayer* p = GetBelongPlayer();
    // Score points are stored per attribute under the pet's UUID and have to go with it.
    for (i32 i = 0; i < SCreature::kAttrs; ++i)
        SDBRmvPoint(SCreature::GetScoreIdByScoreIdx(i), pet->GetUUID().Text(), nullptr, 0, p ? p->GetDBIndex() : -1);
    SendRemoveCreature(petId);
    SetDirtyFlag();
    if (pet->CanRecordLog()) SLogicLogHelper::LogPlayerRmvCreature(m_owner, pet, logReason);
    return pet;
}

void SCreatureList::SendRemoveCreature(u32 petId) {
    if (SPlayer* p = GetBelongPlayer()) SPlayerClientCall("RmvCreature").Val(petId).SendTo(p);
}

SCreature* SCreatureList::SearchID(u32 petId) const {
    // Id 0 stands for no pet, so it is refused before the search.
    if (petId == 0) return nullptr;
    for (SCreature* p : m_pets)
        if (p->GetID() == petId) return p;
    return nullptr;
}

i32 SCreatureList::FindSame(u32 petId) const {
    for (size_t i = 0; i < m_pets.size(); ++i)
        if (m_pets[i]->GetID() == petId) return static_cast<i32>(i);
    return -1;
}

SCreature* SCreatureList::FindCrtByUUID(const char* uuid) const {
    if (!uuid) return nullptr;
    for (SCreature* p : m_pets)
        if (std::strncmp(p->GetUUID().Text(), uuid, 50) == 0) return p;
    return nullptr;
}

SCreature* SCreatureList::GetCreatureByIdx(i32 index) const {
    return index >= 0 && index < GetCreatureCnt() ? m_pets[static_cast<size_t>(index)] : nullptr;
}

i32 SCreatureList::GetCurGuardCretureIdx() const { return m_curId ? FindSame(m_curId) : -1; }

// Adds m_extend to the limit of the level settings: 5 with 2 extra places gives 7. The level is
// capped at the top one for the profession and series before the lookup; if no row is found, only
// the extra places count. Without a player the result is 0, so nothing can be added.
i32 SCreatureList::GetCreatureMaxCnt() const {
    SPlayer* p = GetBelongPlayer();
    if (!p) return 0;
    const i32 series = static_cast<i32>(p->GetAttr(SPAA_SERIES));
    i32 level = p->GetLevel();
    const i32 top = static_cast<i32>(SGetPlayerMaxLv(p->GetProf(), series));
    if (level > top) level = top;
    SPlayerLvCfgQueyer q = SGetPlayerLvCfg(p->GetProf(), series, level);
    const i32 base = q.IsValid() ? q.GetCreatureLimit() : 0;
    return base + static_cast<i32>(m_extend);
}

u32 SCreatureList::IsExtend() const { return static_cast<i32>(m_extend) < Common(max_extend_num) ? 1 : 0; }

void SCreatureList::ModExtendNum(i32 delta) {
    if (delta == 0) return;
    // Worked in 64 bits so the sum cannot overflow. The upper limit is applied first and zero
    // last, so a missing max_extend_num, read as -1, ends at 0; 3 places with delta -5 also give
    // 0.
    i64 n = static_cast<i64>(m_extend) + delta;
    const i32 top = Common(max_extend_num);
    if (n > top) n = top;
    if (n < 0) n = 0;
    SetExtendNum(static_cast<u32>(n));
}

void SCreatureList::SetExtendNum(u32 n) {
    m_extend = n;
    if (SPlayer* p = GetBelongPlayer()) SPlayerClientCall("ExtChg").Val(static_cast<i32>(n)).SendTo(p);
    SetDirtyFlag();
}

u32 SCreatureList::CanAddCreature(const SCreature* pet) const {
    SPlayer* p = GetBelongPlayer();
    if (!p || !pet || GetCreatureCnt() >= GetCreatureMaxCnt()) return 0;
    // The owner's GetHistroy must reach ten times the pet's use level: use level 6 asks for 60.
    // ChkPreTrade applies the same rule.
    return static_cast<i64>(p->GetHistroy()) >= 10LL * pet->GetTemplateIntVal(creature_attr_uselv) ? 1 : 0;
}

void SCreatureList::NotifyMaximum() {
    if (SPlayer* p = GetBelongPlayer()) SPlayerClientCall("CrtMax").SendTo(p);
}

void SCreatureList::ChoiceCreature(u32 petId) {
    if (petId == 0) m_selected = 0;
    else if (SearchID(petId)) m_selected = petId;
}

u32 SCreatureList::CanActive() const {
    SPlayer* p = GetBelongPlayer();
    SMap* map = p ? p->GetMap() : nullptr;
    return map && !(map->GetFlags() & kNoPetsMapFlag) ? 1 : 0;
}

i32 SCreatureList::ChkInvalidCreature(u32 petId) const {
    SCreature* pet = SearchID(petId);
    return pet ? pet->ChkInvalid() : -1;
}

// ---- the current pet ----

void SCreatureList::SwitchGuardState(u32 petId, u32 state) {
    // Makes petId the current pet in the given state. Another current pet is put to rest first,
    // which takes its skills and statuses off the owner before the new ones go on. Asking for the
    // state already held returns at once, so nothing is added twice.
    SCreature* pet = SearchID(petId);
    if (!pet) return;
    const u32 wasCurrent = petId == m_curId;
    if (!wasCurrent) SetCurCrtNotGuardState();
    else if (state == m_curState) return;
    const u32 before = wasCurrent ? m_curState : 0;
    pet->SetUnaryAttr(creature_unary_state, static_cast<i32>(state));
    // Read back from the pet, so the list and the client carry the state it really took.
    const u32 now = static_cast<u32>(pet->GetUnaryAttr(creature_unary_state));
    m_curId = petId;
    m_curState = now;
    if (now == creature_state_guard || now == creature_state_view) {
        // Skills and the guard status are given only when the pet comes in fresh or out of rest;
        // moving between guard and view keeps those it has. The spirit status goes with guard
        // alone.
        if (!wasCurrent || before == creature_state_none) {
            pet->AddMaunualSkillToPlayer();
            pet->AddDescSkillToPlayer();
            AddGuardStatus();
        }
        if (now == creature_state_guard) AddSpiritEffectStatus();
        else RmvSpiritEffectStatus();
    }
    SendCurGuardCreature(petId, now);
    SetDirtyFlag();
}

// Puts the current pet to rest but keeps m_curId, so ActiveSelCreature or EnterMap can wake it
// with m_restoreState. The early return matters: a second call, for example on two forbidding maps
// in a row, would otherwise store the resting state as the one to restore. The client is not told
// here.
void SCreatureList::SetCurCrtNotGuardState() {
    SCreature* pet = GetCurCreature();
    if (!pet || m_curState == creature_state_none) return;
    RmvGuardStatus();
    RmvSpiritEffectStatus();
    pet->SetUnaryAttr(creature_unary_state, creature_state_none);
    TakeBackSkills(pet);
    m_restoreState = m_curState;
    m_curState = creature_state_none;
    SetDirtyFlag();
}

void SCreatureList::TakeBackSkills(SCreature* pet) {
    pet->RmvMaunualSkillToPlayer();
    pet->RmvDescSkillToPlayer();
}

// Records the change and tells the client. m_restoreState takes the value m_curState holds on
// entry; SwitchGuardState has already stored the new state by then, so both end up equal.
void SCreatureList::SendCurGuardCreature(u32 petId, u32 state) {
    m_restoreState = m_curState;
    m_curId = petId;
    m_curState = state;
    if (SPlayer* p = GetBelongPlayer())
        SPlayerClientCall("ChgSelCrt").Val(petId).Val(static_cast<i32>(state)).SendTo(p);
}

u32 SCreatureList::AutoActiveCreature() {
    if (GetCurGuardCreture()) return 1;
    if (m_pets.empty()) return 0;
    SCreature* pick = m_pets.front();
    // Starting at 0 with a strict comparison, the highest level wins and the earlier pet wins a
    // tie. Among a blocked level 10, a 7 and a 9, the 9 is chosen. If no pet passes the check, the
    // first one is taken.
    i32 best = 0;
    for (SCreature* p : m_pets) {
        const i32 lv = p->GetUnaryAttr(creature_unary_lv);
        if (p->ChkCanBeActive() == -1 && lv > best) {
            pick = p;
            best = lv;
        }
    }
    SwitchGuardState(pick->GetID(), creature_state_guard);
    return 1;
}

// Like AutoDeactiveSelCreature, acts only when the selected pet is also the current one.
void SCreatureList::AutoActiveSelCreature() {
    if (GetBelongPlayer() && m_curId && m_curId == m_selected) SwitchGuardState(m_curId, creature_state_guard);
}

void SCreatureList::AutoDeactiveSelCreature() {
    if (GetBelongPlayer() && m_curId && m_curId == m_selected) SetCurCrtNotGuardState();
}

// Works on the current pet, not on m_selected.
void SCreatureList::ActiveSelCreature() {
    if (m_curId) SwitchGuardState(m_curId, m_restoreState);
}

void SCreatureList::DeactiveSelCreature() { SetCurCrtNotGuardState(); }

void SCreatureList::ReqSwitchGuardState(u32 petId, u32 state) {
    SPlayer* p = GetBelongPlayer();
    if (!p) return;
    const u32 now = SGetMilliSecondes();
    // 0 in m_lastReq means no request yet, hence a clock reading of 0 is stored as 1. The unsigned
    // difference stays right when the clock wraps. A request that comes too soon gets the
    // unchanged state sent back, so the client's display can agree with the server again.
    if (m_lastReq != 0 && now - m_lastReq <= kReqIntervalMs) {
        SocietyMsg(p, 2, 0);
        SPlayerClientCall("ChgSelCrt").Val(m_curId).Val(static_cast<i32>(m_curState)).SendTo(p);
        return;
    }
    m_lastReq = now ? now : 1;
    if (state != creature_state_none && !CanActive()) return;
    // Choosing another pet keeps the present state: with pet 7 in view, asking for pet 9 to guard
    // puts 9 in view. The requested state counts only for the current pet or while the current one
    // rests.
    const u32 applied = petId == m_curId ? state : (m_curState == creature_state_none ? state : m_curState);
    SwitchGuardState(petId, applied);
}

// Returns the current pet in any state but rest, view included, not just a guarding one.
SCreature* SCreatureList::GetCurGuardCreture() const {
    return m_curState != creature_state_none ? SearchID(m_curId) : nullptr;
}

SNpc* SCreatureList::GetCurGuardCrtNpc() const {
    SCreature* pet = GetCurGuardCreture();
    return pet ? pet->GetSelfNpc() : nullptr;
}

void SCreatureList::SwitchToGuard(SCreature* pet) {
    if (pet) SwitchGuardState(pet->GetID(), creature_state_guard);
}

void SCreatureList::RenewGuardStatus() {
    if (!GetCurGuardCreture()) return;
    RmvGuardStatus();
    AddGuardStatus();
}

// ---- statuses and attributes on the owner ----

void SCreatureList::AddPetStatus(i32 statusId) const {
    // Ids of 0 or less are skipped, so a missing setting, read as -1, adds nothing.
    SNpc* a = Avatar();
    if (a && statusId > 0) a->GetStatusList()->AddStatus(a->GetIndex(), static_cast<u32>(statusId));
}

void SCreatureList::RmvPetStatus(i32 statusId) const {
    SNpc* a = Avatar();
    if (a && statusId > 0) a->GetStatusList()->RmvStatusByTemplateID(static_cast<u32>(statusId));
}

void SCreatureList::AddGuardStatus() { AddPetStatus(Common(creature_attr_status)); }
void SCreatureList::RmvGuardStatus() { RmvPetStatus(Common(creature_attr_status)); }
void SCreatureList::AddSpiritEffectStatus() { AddPetStatus(static_cast<i32>(m_spirit)); }
void SCreatureList::RmvSpiritEffectStatus() { RmvPetStatus(static_cast<i32>(m_spirit)); }

void SCreatureList::ChgSpiritEffectStatus(u32 statusId) {
    if (statusId == 0 || statusId == m_spirit) return;
    const u32 guarding = GetCurGuardCreture() && m_curState == creature_state_guard;
    // The old status must go before m_spirit changes, since the removal looks it up there.
    if (guarding) RmvSpiritEffectStatus();
    m_spirit = statusId;
    if (guarding) AddSpiritEffectStatus();
    SetDirtyFlag();
}

void SCreatureList::ReqAddLoyal() { AddPetStatus(Common(add_loyal_status_id)); }

void SCreatureList::ApplyAttrs(i32 sign, const i32* v) const {
    SNpc* a = Avatar();
    if (!a) return;
    // v holds physical attack and defence, magic attack and defence, explode and its resistance.
    // Attack values move the low and the high end of the range alike. sign is 1 or -1, multiplied
    // as unsigned to avoid undefined overflow.
    auto s = [sign](i32 x) { return static_cast<i32>(static_cast<u32>(x) * static_cast<u32>(sign)); };
    a->ModRangeAttr(damage_dot_physics, range_low_idx, compound_append_idx, s(v[0]));
    a->ModRangeAttr(damage_dot_physics, range_high_idx, compound_append_idx, s(v[0]));
    a->ModRangeAttr(damage_dot_magic, range_low_idx, compound_append_idx, s(v[2]));
    a->ModRangeAttr(damage_dot_magic, range_high_idx, compound_append_idx, s(v[2]));
    a->ModCompoundAttr(SNCA_DEFENSE0, compound_append_idx, s(v[1]));
    a->ModCompoundAttr(SNCA_DEFENSE1, compound_append_idx, s(v[3]));
    a->ModCompoundAttr(SNCA_EXPLODE, compound_append_idx, s(v[4]));
    a->ModCompoundAttr(SNCA_EXPLODE_RES, compound_append_idx, s(v[5]));
}

void SCreatureList::AddAttrToPlayer(i32 phyAtk, i32 phyDef, i32 magAtk, i32 magDef, i32 explode, i32 explodeDef) {
    if (!Avatar()) return;
    const i32 v[6] = {phyAtk, phyDef, magAtk, magDef, explode, explodeDef};
    // Running totals of what was applied: after 100 and then 50 physical attack, m_added[0] is 150
    // and RmvAttrToPlayer takes off 150 at once. Without an avatar both methods leave the totals
    // alone, so these stay in step with the applied values.
    for (i32 i = 0; i < 6; ++i) m_added[i] = static_cast<i32>(static_cast<u32>(m_added[i]) + static_cast<u32>(v[i]));
    ApplyAttrs(1, v);
}

void SCreatureList::RmvAttrToPlayer() {
    if (!Avatar()) return;
    ApplyAttrs(-1, m_added);
    std::memset(m_added, 0, sizeof m_added);
}

void SCreatureList::EnableAutoFeedParam(i32 slot, u32 param, u32 state) {
    if (slot < 0 || slot > 1) return;
    m_feed[slot][0] = param;
    m_feed[slot][1] = state;
}

u32 SCreatureList::UsedAutoFeedItem(i32 genre, i32 detail, i32 particular, i32 level) {
    SPlayer* p = GetBelongPlayer();
    if (!p) return 0;
    SPlayerItemList& items = p->GetItemList();
    const SItem* it = items.FindInItemBox(genre, detail, particular, level);
    return it && items.EatMecidine(it->GetID(), 0, -1) ? 1 : 0;
}

// ---- pet-skill cool-down ----

u32 SCreatureList::CanBeCoolDownSkill() const { return SUnixTimeStamp() >= static_cast<i64>(m_cdEnd) ? 1 : 0; }

void SCreatureList::BeginCoolDownSkill(i32 seconds) {
    // A running cool-down is neither restarted nor lengthened. Begun at second 1000 for 30 seconds
    // it ends at 1030: CanBeCoolDownSkill gives 0 at 1029 and 1 at 1030.
    if (!CanBeCoolDownSkill() || seconds < 1) return;
    m_cdEnd = static_cast<u32>(SUnixTimeStamp() + seconds);
    NotifyCoolDownSkill(seconds);
}

void SCreatureList::CleanSkillCD() {
    m_cdEnd = static_cast<u32>(SUnixTimeStamp());
    NotifyCoolDownSkill(0);
}

void SCreatureList::NotifyCoolDownSkill(i32 seconds) {
    SPlayer* p = GetBelongPlayer();
    if (p && seconds >= 0) SPlayerClientCall("SSkillCD").Val(seconds).SendTo(p);
}

void SCreatureList::SetDirtyFlag() const {
    if (SPlayer* p = GetBelongPlayer()) p->GetDBMgr().SetDirtyFlag(SPDB_CREATURE, 1);
}

void SCreatureList::CostMoney(i32 amount) {
    if (SPlayer* p = GetBelongPlayer()) p->Pay(amount, kMoneyReason, 0);
}

u32 SCreatureList::ChkMoney(i32 amount) const {
    SPlayer* p = GetBelongPlayer();
    return p && static_cast<i64>(p->GetMoneyInBox()) >= amount ? 1 : 0;
}

// ---- requests ----

namespace {

constexpr u32 kStatusResetStone = 2671, kStatusResetPearl = 2672, kStatusExtract = 2674, kStatusStudy = 2675;
constexpr i32 kItemLogCode = 191;

// The template key of an item text ("g,d,p,l"); 0 for an empty or malformed one. A key without a template
// matches no item in a box, so the request stops there as it would without an item definition.
u32 KeyOf(const char* text, i32* key) {
    // key is filled only on success; callers must not read it after a 0.
    SItemTemplateId id{};
    if (!text || !text[0] || !SItemTemplateStr2Id(text, id)) return 0;
    key[0] = id.genre, key[1] = id.detailType, key[2] = id.particular, key[3] = id.level;
    return 1;
}

const char* ResetText(i32 key) { return SGetCreatureCfg() ? SGetCreatureCfg()->GetStr(SCCS_RESET, key) : ""; }

}  // namespace

// Finds the first unlocked item whose genre, detail type, particular and level all equal key.
// Locked items are passed over, so a request cannot spend them.
SItem* SCreatureList::BoxItem(const i32* key) const {
    SPlayer* p = GetBelongPlayer();
    if (!p) return nullptr;
    const SInventory* box = p->GetItemList().GetRoom(SIR_ITEMBOX);
    for (i32 c = 0; box && c < box->GetCapacity(); ++c) {
        SItem* it = SGetItemByIndex(box->CellAt(c));
        if (it && !it->IsLocked() && it->GetGenre() == key[0] && it->GetDetailType() == key[1] &&
            it->GetParticular() == key[2] && it->GetLevel() == key[3])
            return it;
    }
    return nullptr;
}

u32 SCreatureList::RmvBoxItem(const i32* key, i32 reason) const {
    SPlayer* p = GetBelongPlayer();
    SItem* it = BoxItem(key);
    return p && it && p->GetItemList().RemoveCount(it->GetID(), 1, reason, kItemLogCode, 0) ? 1 : 0;
}

void SCreatureList::AddOwnerBuff(i32 playerCfgKey) const {
    const i32 buff = SGetPlayerComVar(playerCfgKey);
    if (SNpc* a = Avatar(); a && buff > 0) a->GetStatusList()->AddStatus(a->GetIndex(), static_cast<u32>(buff));
}

u32 SCreatureList::GetResetItem(u32 petId, i32* key) const {
    SCreature* pet = SearchID(petId);
    if (!pet) return 0;
    // A use level equal to the limit still takes the base stone: with resetstone_def_val 65, level
    // 65 needs the base one and 66 the high one.
    const i32 high = pet->GetTemplateIntVal(creature_attr_uselv) > SCreatureCfgInt(SCCS_RESET, resetstone_def_val);
    return KeyOf(ResetText(high ? high_reset_stone_id : base_reset_stone_id), key);
}

u32 SCreatureList::GetResetItemByIB(u32 petId, i32* key) const {
    SCreature* pet = SearchID(petId);
    if (!pet) return 0;
    const i32 high = pet->GetTemplateIntVal(creature_attr_uselv) > SCreatureCfgInt(SCCS_RESET, resetpearl_def_val);
    return KeyOf(ResetText(high ? high_reset_pearl_id : base_reset_pearl_id), key);
}

u32 SCreatureList::GetUpFitItem(u32 petId, i32* key) const {
    SCreature* pet = SearchID(petId);
    const SCreatureCfg* cfg = SGetCreatureCfg();
    if (!pet || !cfg) return 0;
    // Picks the first range whose bound lies above the pet's fit, so the bounds must rise. With
    // 30, 60 and 90, fit 30 uses the second item and fit 90 none, which stops the request.
    for (i32 k = 0; k <= 2; ++k)
        if (pet->GetUnaryAttr(creature_unary_fit) < cfg->GetUpFitUseItemRange(k)) return KeyOf(cfg->GetUpFitUseItem(k), key);
    return 0;
}

void SCreatureList::ReqReset(u32 petId, u32 lockSkills) {
    i32 stone[4], lock[4];
    if (!GetBelongPlayer() || !GetResetItem(petId, stone) || !BoxItem(stone)) return;
    SCreature* pet = SearchID(petId);
    if (!pet) return;
    // The stone and, with lockSkills, the lock item must both be in the box before either is
    // consumed.
    if (lockSkills && (!KeyOf(ResetText(lock_skill_item_id), lock) || !BoxItem(lock))) return;
    AddOwnerBuff(PCV_PLAYER_COMMON_CREATUREREVIVE_BUFF);
    // A pet with an end time is turned away with message 9, a type other than original with
    // message 8, both before any item is taken.
    if (pet->GetUnaryAttr(creature_unary_overdate) != 0) return SWorldSendCreatureMsg(m_owner, 9);
    if (pet->GetType() != creature_original) return SWorldSendCreatureMsg(m_owner, 8);
    if (!RmvBoxItem(stone, 16)) return;
    if (lockSkills && !RmvBoxItem(lock, 16)) return;
    // No attribute is reset in this method: it passes lockSkills to the status as its argument.
    AddStatusAroundSel(static_cast<i32>(kStatusResetStone), static_cast<i32>(lockSkills));
    m_activity.MarkRefDirtyFlag(1, 0);
    pet->OnlySetSpecialFlag(creature_special_fightrefresh, 1);
}

void SCreatureList::ReqResetByIB(u32 petId, u32 lockSkills) {
    SCreature* pet = SearchID(petId);
    i32 pearl[4], lock[4];
    if (!pet || !GetResetItemByIB(petId, pearl) || !BoxItem(pearl)) return;
    if (lockSkills && (!KeyOf(ResetText(lock_skill_item_id), lock) || !BoxItem(lock))) return;
    AddOwnerBuff(PCV_PLAYER_COMMON_CREATUREREVIVE_BUFF);
    if (pet->GetUnaryAttr(creature_unary_overdate) != 0) return SWorldSendCreatureMsg(m_owner, 9);
    if (pet->GetType() != creature_original) return SWorldSendCreatureMsg(m_owner, 8);
    pet->ChgSpecialFlag(creature_special_log, 1);
    if (!RmvBoxItem(pearl, 16)) return;
    if (lockSkills && !RmvBoxItem(lock, 16)) return;
    AddStatusAroundSel(static_cast<i32>(kStatusResetPearl), static_cast<i32>(lockSkills));
    m_activity.MarkRefDirtyFlag(1, 0);
    pet->OnlySetSpecialFlag(creature_special_fightrefresh, 1);
}

void SCreatureList::ReqUpFitByItem(u32 petId) {
    SCreature* pet = SearchID(petId);
    i32 key[4];
    if (!pet || !GetUpFitItem(petId, key) || !BoxItem(key)) return;
    AddOwnerBuff(PCV_PLAYER_COMMON_CREATUREUPDATE_BUFF);
    if (pet->GetUnaryAttr(creature_unary_overdate) != 0) return SWorldSendCreatureMsg(m_owner, 9);
    pet->ChgSpecialFlag(creature_special_log, 1);
    if (!RmvBoxItem(key, 17)) return;
    AddStatusAroundSel(static_cast<i32>(kStatusUpfit), 0);
}

void SCreatureList::ReqExtractSkill(u32 petId) {
    SCreature* pet = SearchID(petId);
    SPlayer* p = GetBelongPlayer();
    i32 key[4];
    if (!pet || !p) return;
    if (pet->GetUnaryAttr(creature_unary_overdate) != 0) return SWorldSendCreatureMsg(m_owner, 9);
    if (!KeyOf(SGetCreatureCfg() ? SGetCreatureCfg()->GetStr(SCCS_COMMON, extract_skill_itemid) : "", key) ||
        !BoxItem(key))
        return;
    // Room in the item box is required before the extracting item is spent.
    if (p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3) < 1) return SWorldSendCreatureMsg(m_owner, 10);
    if (!RmvBoxItem(key, 18)) return;
    AddStatusAroundSel(static_cast<i32>(kStatusExtract), 0);
    m_activity.MarkRefDirtyFlag(1, 0);
    pet->OnlySetSpecialFlag(creature_special_fightrefresh, 1);
}

void SCreatureList::ReqStudySkill(u32 petId, u32 itemId) {
    SCreature* pet = SearchID(petId);
    SPlayer* p = GetBelongPlayer();
    if (!pet || !p) return;
    if (pet->GetUnaryAttr(creature_unary_overdate) != 0) return SWorldSendCreatureMsg(m_owner, 9);
    SItem* book = p->GetItemList().SearchID(itemId);
    if (!book || book->GetGenre() != 2 || book->GetParticular() != 6) return;
    // Read before the removal, because the book may be gone afterwards.
    const i32 level = book->GetLevel();
    pet->ChgSpecialFlag(creature_special_log, 1);
    if (!p->GetItemList().RemoveCount(itemId, 1, 19, kItemLogCode, 0)) return;
    AddStatusAroundSel(static_cast<i32>(kStatusStudy), level);
    m_activity.MarkRefDirtyFlag(1, 0);
    pet->OnlySetSpecialFlag(creature_special_fightrefresh, 1);
}

void SCreatureList::ReqDismiss(u32 petId) {
    SCreature* pet = SearchID(petId);
    // Another pet must remain that has no end time and is not locked. With one permanent and one
    // timed pet, both unlocked, the timed one can go but the permanent one cannot.
    u32 ok = GetCreatureCnt() >= 2 && pet && !pet->IsLocked();
    if (ok) {
        ok = 0;
        for (SCreature* other : m_pets)
            if (other != pet && other->GetUnaryAttr(creature_unary_overdate) == 0 && !other->IsLocked()) ok = 1;
    }
    if (!ok) {
        if (m_owner >= 0) SWorldSendCreatureMsg(m_owner, 5);
        return;
    }
    Remove(petId, kLogDismiss);
    m_activity.MarkRefDirtyFlag(1, 1);
}

// index1 is the pet that is kept and sets the cost, index2 the one consumed. The kept pet's use
// level may not exceed the other's, and its fit must be below the other's genius: fit 40 against
// genius 40 is refused, against 41 accepted.
i32 SCreatureList::ChkUpMix(i32 index1, i32 index2) const {
    SPlayer* p = GetBelongPlayer();
    if (!p || index1 == index2) return creature_upmix_error_faild;
    SCreature* a = GetCreatureByIdx(index1);
    SCreature* b = GetCreatureByIdx(index2);
    if (!a || !b) return creature_upmix_error_less_creature;
    if (a->GetUnaryAttr(creature_unary_overdate) != 0 || b->GetUnaryAttr(creature_unary_overdate) != 0)
        return creature_upmix_error_presettimer;
    if (!ChkMoney(a->GetTemplateIntVal(creature_attr_upmix_cost))) return creature_upmix_error_less_money;
    if (a->GetTemplateIntVal(creature_attr_uselv) > b->GetTemplateIntVal(creature_attr_uselv))
        return creature_upmix_error_more_uselv;
    if (a->GetUnaryAttr(creature_unary_fit) >= b->GetGenius()) return creature_upmix_error_less_genius;
    return creature_upmix_error_no;
}

i32 SCreatureList::CalcUpmixCost(i32 index) const {
    SCreature* pet = GetCreatureByIdx(index);
    return pet ? pet->GetTemplateIntVal(creature_attr_upmix_cost) : 0;
}

i32 SCreatureList::DoUpmix(i32 index1, i32 index2) {
    SPlayer* p = GetBelongPlayer();
    if (!Avatar()) return creature_upmix_error_faild;
    const i32 code = ChkUpMix(index1, index2);
    if (code != creature_upmix_error_no) return code;
    // Both pointers are taken before Remove, since removing b shifts the indexes behind it.
    SCreature* a = GetCreatureByIdx(index1);
    SCreature* b = GetCreatureByIdx(index2);
    const i32 cost = a->GetTemplateIntVal(creature_attr_upmix_cost);
    if (!p->Pay(cost, kMoneyReason, 0)) return creature_upmix_error_faild;
    if (!Remove(b->GetID(), kLogUpmix)) {
        // The consumed pet could not be taken: what was paid goes back.
        p->Earn(cost, kMoneyReason, 0);
        return creature_upmix_error_faild;
    }
    // Read after the removal, which clears m_selected if the consumed pet was selected. The kept
    // pet is selected only while the status is added, because AddStatusAroundSel works around the
    // selected pet; afterwards the earlier choice returns.
    const u32 sel = m_selected;
    m_selected = a->GetID();
    AddStatusAroundSel(static_cast<i32>(kStatusUpfit), 0);
    m_selected = sel;
    return creature_upmix_error_no;
}

// Rests the selected pet if it is the current one, adds the status, then asks for guard, even if
// the pet was in view before.
void SCreatureList::AddStatusAroundSel(i32 statusId, i32 arg) {
    AutoDeactiveSelCreature();
    if (SNpc* a = Avatar())
        a->GetStatusList()->AddStatus(a->GetIndex(), static_cast<u32>(statusId), 0, 0, arg, 0, nullptr, 0, 0, -2);
    AutoActiveSelCreature();
}

void SCreatureList::ReqUpmix(i32 index1, i32 index2) {
    SPlayer* p = GetBelongPlayer();
    if (!p || !p->GetSvrUIState().IsCurUI(SPSUI_CREATUREUPMIX)) return;
    SPlayerClientCall("UpmixResult").Val(DoUpmix(index1, index2)).SendTo(p);
}

void SCreatureList::SwitchGuardType(u32 petId, i32 type) {
    if (SCreature* pet = SearchID(petId)) pet->SwitchGuardType(type);
}

void SCreatureList::ResetName(u32 petId, const char* name) {
    if (SCreature* pet = SearchID(petId)) pet->SetName(name);
}

void SCreatureList::ReqDrawCreature() {
    SPlayer* p = GetBelongPlayer();
    if (!p) return;
    // Context layout: module id, sub code, then four bytes of player id, 6 bytes in all, the
    // length ProcessDbGetMix checks for. The number of free places goes along with the query.
    u8 ctx[6] = {SCreatureMgr::kDbId, kSubGetMix};
    const u32 id = p->GetID();
    std::memcpy(ctx + 2, &id, 4);
    SDBGetMixTimeup(p->GetUUIDStr(), GetCreatureMaxCnt() - GetCreatureCnt(), ctx, sizeof ctx, p->GetDBIndex());
}

void SCreatureList::OpenChgGuardType() {
    if (SPlayer* p = GetBelongPlayer()) SPlayerClientCall("OpenChgType").SendTo(p);
}

void SCreatureList::OpenUpMix() {
    if (SPlayer* p = GetBelongPlayer()) SPlayerClientCall("OpenUpMix").SendTo(p);
}

// ---- trade hooks ----

u32 SCreatureList::AddTradeCreature(u32 petId, u32& templateId, u32& inOffer) {
    inOffer = 0;
    SPlayer* p = GetBelongPlayer();
    SCreature* pet = SearchID(petId);
    if (!p || !pet) return 0;
    // A pet already on offer returns 0 with inOffer 1, which tells it apart from a refusal, where
    // inOffer stays 0.
    if (m_trade.count(petId)) {
        inOffer = 1;
        return 0;
    }
    if (!pet->CanBeTrade()) return 0;
    // Rides and pets share one limit of kMaxOffered.
    if (p->GetRideList().GetTradeRideCnt() + GetTradeCreatureCnt() >= kMaxOffered) return 0;
    // The lock is released by RmvTradeCreature or CancelTrade and keeps the pet from being
    // dismissed meanwhile.
    pet->Lock();
    m_trade[petId] = pet->GetTemplateID();
    templateId = pet->GetTemplateID();
    inOffer = 1;
    return 1;
}

u32 SCreatureList::RmvTradeCreature(u32 petId, u32& templateId, u32& inOffer) {
    inOffer = 0;
    auto it = m_trade.find(petId);
    SCreature* pet = SearchID(petId);
    if (it == m_trade.end() || !pet) return 0;
    pet->Unlock();
    templateId = it->second;
    m_trade.erase(it);
    return 1;
}

void SCreatureList::ChgSelfTradeCrt(i32 otherSlot, u32 petId, u32 add) {
    // Both sides get the outcome even when nothing changed; a refused pet goes out with template 0
    // and inOffer 0.
    u32 tpl = 0, inOffer = 0;
    if (add) AddTradeCreature(petId, tpl, inOffer);
    else RmvTradeCreature(petId, tpl, inOffer);
    if (SPlayer* p = GetBelongPlayer())
        SPlayerClientCall("ChgSCrt").Val(petId).Val(static_cast<i32>(tpl)).Val(inOffer).SendTo(p);
    SPlayer* other = SGetPlayerByIndex(otherSlot);
    if (other && other->IsValid())
        SPlayerClientCall("ChgTCrt").Val(petId).Val(static_cast<i32>(tpl)).Val(inOffer).SendTo(other);
}

void SCreatureList::CancelTrade() {
    for (const auto& e : m_trade)
        if (SCreature* pet = SearchID(e.first)) pet->Unlock();
    m_trade.clear();
    m_tradeCursor = 0;
}

// Hands out the offered pets one per call. With 7, 9 and 12 in that order and the cursor at 1, it
// skips 7, returns 9 and moves to 2. The offer must not change between calls, or the count no
// longer matches the entries. Null marks the end, but also an offered pet that is no longer in the
// list.
SCreature* SCreatureList::NexttradeCrtIter() {
    u32 k = 0;
    for (const auto& e : m_trade) {
        if (k++ < m_tradeCursor) continue;
        ++m_tradeCursor;
        return SearchID(e.first);
    }
    return nullptr;
}

u32 SCreatureList::ChkPreTrade(i32 otherSlot) {
    // Judges only what this player would receive, so the other direction needs a call on the other
    // list.
    SPlayer* me = GetBelongPlayer();
    SPlayer* giver = SGetPlayerByIndex(otherSlot);
    if (!me || !giver || !giver->IsValid()) return 0;
    SCreatureList& theirs = giver->GetCreatureList();
    for (const auto& e : theirs.m_trade) {
        SCreature* pet = theirs.SearchID(e.first);
        if (!pet) continue;
        if (static_cast<i64>(me->GetHistroy()) < 10LL * pet->GetTemplateIntVal(creature_attr_uselv)) {
            PlayerStrMsg(me, 36);
            PlayerStrMsg(giver, 36);
            return 0;
        }
    }
    // Own pets on offer make room for the incoming ones: 5 owned, 1 given and 2 received make 6,
    // which passes at a limit of 6 and fails at 5.
    if (GetCreatureCnt() - GetTradeCreatureCnt() + theirs.GetTradeCreatureCnt() > GetCreatureMaxCnt()) {
        PlayerStrMsg(me, 37);
        PlayerStrMsg(giver, 38);
        return 0;
    }
    return 1;
}

// ---- view ----

u32 SCreatureList::PackCreatureView(u32 petId, u8* buf) const {
    // buf must hold kViewMsgLen bytes: two fixed bytes, the owner's id at 2, the pet's id at 6 and
    // its record from 10. When 0 is returned nothing has been written.
    SPlayer* p = GetBelongPlayer();
    SCreature* pet = SearchID(petId);
    if (!p || !pet) return 0;
    buf[0] = 134;
    buf[1] = 5;
    Put32(buf + 2, p->GetID());
    Put32(buf + 6, petId);
    SCreatureTransferDataV1 rec;
    pet->GetCreatureTransfersData(rec);
    SCreatureTransHelper::SaveCreatureTransferData(rec, buf + 10, SCreatureTransferDataV1::kSize);
    return kViewMsgLen;
}

void SCreatureList::SendCreatureViewTo(u32 viewerId, u32 petId) const {
    u8 buf[kViewMsgLen];
    if (!PackCreatureView(petId, buf)) return;
    if (SPlayerSet* set = SGetPlayerSet()) set->SendPackToPlayer(viewerId, buf, kViewMsgLen, 0);
}

void SCreatureList::SendCreatureViewTo(u32 viewerId, const char* uuid) const {
    if (SCreature* pet = FindCrtByUUID(uuid)) SendCreatureViewTo(viewerId, pet->GetID());
}

// ---- database replies ----

void SCreatureList::ProcessDbRet(u8 sub, IProcResult* result) {
    switch (sub) {
        case kSubAddMix:
            ProcessDbAddMix(result);
            break;
        case kSubMixCount:
            m_mix.ProcessDbGetCrtNum(result);
            break;
        case kSubGetMix:
            ProcessDbGetMix(result);
            break;
        default:
            m_activity.ProcDBRet(result);
            break;
    }
}

void SCreatureList::ProcessDbAddMix(IProcResult* result) {
    u32 n = 0;
    // 14 is the length of the context that ProcessDbGetMix sends with this sub code; a reply with
    // another length is dropped.
    if (!result || !result->GetParam(n) || n != 14) return;
    SPlayer* p = GetBelongPlayer();
    if (result->GetExeCode() == 0 && result->GetRetCode() != -1) SocietyMsg(p, 0, 1);
    else SocietyMsg(p, 1, 0);
}

// Carries the success code too, so the same client call reports a completed draw.
void SCreatureList::SendGetMixError(i32 code) {
    if (SPlayer* p = GetBelongPlayer()) SPlayerClientCall("DrawMixFsh").Val(code).SendTo(p);
}

void SCreatureList::ProcessDbGetMix(IProcResult* result) {
    u32 n = 0;
    SPlayer* p = GetBelongPlayer();
    if (!result || !result->GetParam(n) || n != 6 || !p) return;
    if (result->GetExeCode() != 0 || result->GetRetCode() == -1) {
        SendGetMixError(creature_mixing_error_draw_falid);
        return;
    }
    switch (result->GetRetCode()) {
        case 1:
            break;
        case 2:
            SendGetMixError(creature_mixing_error_less_crtlist);
            return;
        case 3:
            SendGetMixError(creature_mixing_error_less_time);
            return;
        case 4:
            SendGetMixError(creature_mixing_error_nomix);
            return;
        default:
            return;
    }
    char line[200];
    for (u32 row = 0; row < result->GetRowCount(); ++row) {
        // Columns 1 and 2 may each hold one pet record; an empty one is skipped and an unreadable
        // one logged, without stopping the rest.
        for (u32 col = 1; col <= 2; ++col) {
            const unsigned char* data = nullptr;
            const u32 len = result->GetData(row, col, data);
            if (!data || len == 0) continue;
            SCreatureTransferDataV1 rec;
            SCreature* pet = nullptr;
            if (SCreatureTransHelper::LoadCreatureTransferDataV1(data, len, rec) == 0 ||
                !(pet = Create(rec.templateId))) {
                std::snprintf(line, sizeof line, "Creature mix record unreadable, PlyUUID =%s Row=%u Col=%u",
                              p->GetUUIDStr(), row, col);
                SysDbg(line);
                continue;
            }
            pet->SetCreatureTransfersData(rec);
            if (Add(pet, 1, kLogDraw)) {
                if (col == 2 && pet->GetType() == creature_variation)
                    if (SWorldStatisticMgr* st = SGetWorldStatistic()) st->CommonCreatureOut(pet->GetTemplateID(), 1);
                continue;
            }
            // The list is full: the offspring goes back to the pending mixes rather than being lost.
            std::snprintf(line, sizeof line, "Creature lost when get mix, PlyUUID =%s TmpId=%u Lv=%d Type=%d",
                          p->GetUUIDStr(), pet->GetTemplateID(), pet->GetUnaryAttr(creature_unary_lv), pet->GetType());
            SysDbg(line);
            // The bytes go back just as they were read, not repacked from the pet. Add refused the
            // pet, so it is still owned here and destroyed once the record is sent.
            u8 ctx[14] = {SCreatureMgr::kDbId, kSubAddMix};
            const u32 id = p->GetID();
            std::memcpy(ctx + 2, &id, 4);
            SBinary none{nullptr, 0}, record{data, len};
            SDBAddCreatureMix(p->GetUUIDStr(), none, record, ctx, sizeof ctx, p->GetDBIndex());
            Destroy(pet);
        }
    }
    SendGetMixError(creature_mixing_error_draw_sucess);
}

// ---- the "Creature" block ----

void SCreatureList::LoadHeader(u32 extend, u32 spirit, u32 cdEnd) {
    // Goes through SetExtendNum, so loading also notifies the client and marks the list dirty. The
    // stored spirit status replaces the default from Init. What is left of a cool-down is sent on:
    // an end of 1030 loaded at 1010 reports 20 seconds, a past one nothing.
    SetExtendNum(extend);
    m_spirit = spirit;
    m_cdEnd = cdEnd;
    const i64 left = static_cast<i64>(cdEnd) - SUnixTimeStamp();
    if (left >= 0) NotifyCoolDownSkill(static_cast<i32>(left));
}

u32 SCreatureList::Save(u8* ctx, u32 len) {
    SPlayer* p = GetBelongPlayer();
    if (!p || m_loadFailed) return 0;
    // One buffer per thread, reused by every list saved on it, so its content holds only until the
    // next Save there.
    static thread_local u8 buf[kSaveBuffer];
    const u32 n = SCreatureTransHelper::SaveAllCreatureData(*this, buf, sizeof buf);
    // 0 bytes means packing failed; returning here leaves the stored block as it was.
    if (n == 0) {
        char line[96];
        std::snprintf(line, sizeof line, "%s Creature save failed", p->GetName());
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 5);
        return 0;
    }
    SBinary bin{buf, n};
    return SDBSetRoleData(p->GetName(), "Creature", bin, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SCreatureList::Load(u8* ctx, u32 len) {
    SPlayer* p = GetBelongPlayer();
    char key[] = "Creature";
    return p && SDBGetRoleData(p->GetName(), key, ctx, len, p->GetDBIndex()) ? 1 : 0;
}

u32 SCreatureList::OnLoadRet(IProcResult* result) {
    if (!result || result->GetRetCode() == 0 || result->GetExeCode() != 0) return 0;
    const unsigned char* data = nullptr;
    // A result without rows gives length 0, which LoadFromBuff accepts as an empty list.
    const u32 len = result->GetRowCount() ? result->GetData(0, 0, data) : 0;
    return LoadFromBuff(data, len);
}

u32 SCreatureList::LoadFromBuff(const u8* data, u32 length) {
    if (!data || length == 0) return 1;
    // Success means the whole block was consumed: 480 of 500 bytes read counts as a failure.
    const u32 ok = SCreatureTransHelper::LoadAllCreatureData(*this, data, length) == length ? 1 : 0;
    // A half-read list must never overwrite the stored pets.
    if (!ok) m_loadFailed = 1;
    return ok;
}
