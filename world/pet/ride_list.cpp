/*
 * Keeps the owner's rides in a map by store id, with at most one of them, m_active, applied to the
 * avatar and, on top of that, possibly summoned. The two layers are separate: ExcActiveRide moves
 * attributes and ride bag room, while SummonRide lays the status and the run speed and works on
 * m_active. A change of the summoned ride therefore dismisses, swaps and summons again, in that
 * order. Trade offers are held as ids in m_trade, and offering a ride adds one to its trade lock,
 * which keeps it from being made active. ActiveAt ticks the rides, drains the summoned one and
 * dismisses it when its life runs out.
 */
#include "world/pet/ride_list.h"

#include <cstdio>
#include <cstring>

#include "core/center_shrdata.h"
#include "core/server_interface_imp.h"
#include "core/string_res.h"
#include "core/text_filter.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_procedure.h"
#include "platform/time.h"
#include "world/combat/skill.h"
#include "world/combat/skilltemplate.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skilllevel.h"
#include "world/item/item.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/item/item_modules.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/pet/pet_cfgs.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr u32 kRidingSkill = 12;
constexpr i32 kRideBag = SIR_RIDE_BAG;
constexpr int kItemMsgBagSize = 19;
constexpr int kStrDismissed = 2823;
constexpr int kStrNotSummoned = 2824;
constexpr int kStrUseLevel = 2088;
constexpr int kStrTooManyMine = 2848;
constexpr int kStrTooManyTheirs = 2849;
constexpr i32 kPlayerMsgBadName = 35;
constexpr i32 kRideStateEvent = 13;
constexpr u32 kRideStatusCate = 3;
constexpr u32 kVCardRide = 4;
constexpr i32 kRideSkillSwitchSlot = 6666;
constexpr int kStrBookLevel = 2857;  // NPC message 5
constexpr int kStrBookFeed = 2858;   // NPC message 6
constexpr int kStrNoLockItem = 2865; // NPC message 7
constexpr i32 kLogFeed = 216, kLogRevive = 215;
constexpr i32 kRmvBookReason = 23;

// A string row with one integer argument as the owner's system message.
void SendNumberMsg(i32 owner, int row, i32 n) {
    const SStringRes* res = SGetStringRes();
    const char* fmt = res ? res->Id2String(row) : "";
    char text[256];
    // The row serves as a format only when its first % starts "%d" and no other % follows;
    // otherwise it is printed as plain text. With n = 30, "Level %d" gives "Level 30", while a row
    // holding "%s", or "%d" followed by "%%", goes out unchanged. This keeps a table text from
    // reading arguments that were not passed.
    const char* at = std::strchr(fmt, '%');
    if (at && at[1] == 'd' && !std::strchr(at + 2, '%'))
        std::snprintf(text, sizeof text, fmt, n);
    else
        std::snprintf(text, sizeof text, "%s", fmt);
    SWorldSendSysMsg(owner, row, text);
}

}  // namespace

// ---- life cycle and queries ----

void SRideList::Init(i32 owner) {
    m_owner = owner;
    m_active = nullptr;
    m_loaded = m_summonStatus = m_lastDrain = m_summonTime = 0;
    m_appliedBonus = 0;
    m_speedBonus = SCompoundVar();
    m_trade.clear();
    m_tradeCursor = 0;
    m_cursor = m_rides.end();
}

void SRideList::Unit() {
    m_owner = -1;
    for (auto& e : m_rides) Release(e.second);
    m_rides.clear();
    // clear() invalidates iterators to the erased rides, so a walk that was under way must not
    // keep its old position.
    m_cursor = m_rides.end();
    m_trade.clear();
    m_active = nullptr;
    m_summonStatus = m_lastDrain = m_summonTime = 0;
    m_appliedBonus = 0;
}

// Gives a pooled ride back: its own Unit runs first, while the object is still held, then the
// store takes it. The pointer must not be used afterwards.
void SRideList::Release(SRide* ride) {
    if (!ride) return;
    ride->Unit();
    SRideStore::Abandon(ride);
}

SPlayer* SRideList::Owner() const { return SGetPlayerByIndex(m_owner); }

SNpc* SRideList::Avatar() const {
    SPlayer* p = Owner();
    return p ? p->GetNpc() : nullptr;
}

void SRideList::MarkDirty() const {
    if (SPlayer* p = Owner()) p->GetDBMgr().SetDirtyFlag(SPDB_RIDE, 1);
}

SRide* SRideList::FindRideByID(u32 id) const {
    auto it = m_rides.find(id);
    return it == m_rides.end() ? nullptr : it->second;
}

// There is one cursor per list, so a second walk started inside a first one moves the first as
// well. Rmv sets the cursor to the end, which makes a walk in progress stop after a removal.
SRide* SRideList::BeginIterRides() {
    m_cursor = m_rides.begin();
    return IterNextRides();
}

SRide* SRideList::IterNextRides() {
    if (m_cursor == m_rides.end()) return nullptr;
    return (m_cursor++)->second;
}

// A result of 0 also makes IsFull true for an empty list (0 >= 0), so Create is refused without an
// avatar or the riding skill.
i32 SRideList::GetMaxRideCnt() const {
    SNpc* npc = Avatar();
    if (!npc) return 0;
    // The riding skill is any level of skill 12's line; the list holds that line by its first level's id.
    u32 base = kRidingSkill;
    if (const SSkillLvInfoSet* lv = SGetSkillLvInfoSet()) base = lv->GetBaseLvId(kRidingSkill);
    if (!npc->GetSkillList()->FindSkill(base)) return 0;
    SSkill skill;
    skill.Init(base, skill_status_usable);
    return skill.GetLvRideCnt(skill.GetLevel());
}

SItem* SRideList::GetDefaultSkillItem(i32 i) const {
    const SRideCommonCfg* c = SGetRideCommonCfg();
    SItemMgr* items = SGetItemMgr();
    return c && items ? items->GetDescItemByItemIdStr(c->GetDefaultSkillItem(i)) : nullptr;
}

const char* SRideList::GetTmpIcon(i32 templateId) {
    const SRideCfg* c = SGetRideCfg();
    return c ? c->GetText(templateId, ride_icon) : "";
}

// ---- creating and removing ----

SRide* SRideList::CreateOnly(i32 templateId, i32 level, const char* uuid) {
    u32 id = 0;
    SRide* ride = SRideStore::Require(id);
    if (!ride) return nullptr;
    // Init needs the id that Require filled in, so the store object is taken first. When Init
    // refuses, the object goes straight back with Abandon, without the Unit call that Release
    // makes.
    if (!ride->Init(id, templateId, level, m_owner, uuid)) {
        SRideStore::Abandon(ride);
        return nullptr;
    }
    return ride;
}

// The ride is finished before it is added: Gen rolls it, so the status added next gets the rolled
// colour, and the skills are drawn for the owner's profession. Add then syncs the ride to the
// client in its final state. Until Add succeeds the ride belongs to this method, which must
// release it on failure.
u32 SRideList::Create(i32 templateId, i32 level, u32 generate, i32 logReason) {
    if (IsFull()) return 0;
    SRide* ride = CreateOnly(templateId, level);
    if (!ride) return 0;
    if (generate) {
        ride->Gen(0);
        if (SNpc* npc = Avatar()) {
            const i32 gain = SGetPlayerComVar(PCV_PLAYER_COMMON_RIDE_GAIN);
            if (gain > 0)
                npc->GetStatusList()->AddStatus(npc->GetIndex(), static_cast<u32>(gain), 0, 0,
                                                static_cast<u32>(ride->GetColor()), ride->GetID());
        }
    }
    SPlayer* p = Owner();
    if (p && p->IsValid()) ride->RandomSkill(p->GetProf());
    if (!Add(ride)) {
        Release(ride);
        return 0;
    }
    if (ride->CanRecordLog()) SLogicLogHelper::LogPlayerOpRide(m_owner, ride, logReason);
    return 1;
}

// From here on the list owns the ride. The ride limit is not checked here; Create does that
// beforehand.
u32 SRideList::Add(SRide* ride) {
    if (!ride || m_rides.count(ride->GetID())) return 0;
    m_rides[ride->GetID()] = ride;
    ride->SyncAll();
    MarkDirty();
    // The request may be turned down, for instance while the avatar is busy; the ride is still
    // added, and the list then has no active ride.
    if (m_rides.size() == 1) ReqActiveRide(ride->GetID());
    return 1;
}

u32 SRideList::Rmv(u32 id) {
    SRide* ride = FindRideByID(id);
    if (!ride) return 0;
    SPlayer* p = Owner();
    if (ride == m_active) {
        // The bag check comes before any change, so a refusal leaves the ride active, summoned and
        // held just as it was.
        const i32 bag = ride->GetBagExtend();
        if (bag != 0 && (!p || !p->GetItemList().ChkRoomModSize(kRideBag, -bag))) {
            SWorldSendItemMsg(m_owner, kItemMsgBagSize);
            return 0;
        }
        // SummonRide returns at once when m_active is null, so the dismissal has to come before
        // the ride is taken off the avatar.
        SummonRide(0);
        ExcActiveRide(nullptr);
    }
    m_rides.erase(id);
    // The erased entry may be the one the cursor stands on, which would leave it dangling.
    m_cursor = m_rides.end();
    ride->SetBelong(-1);
    const i32 db = p ? p->GetDBIndex() : -1;
    // The ride's score entries are stored under its UUID, so they are removed for each score type
    // while the ride object still exists.
    for (i32 i = 0; i < SRide::kScores; ++i)
        SDBRmvPoint(SRide::GetScoreIdByScoreIdx(i), ride->GetUUID().Text(), nullptr, 0, db);
    if (p) SPlayerClientCall("RideRmv").Val(id).SendTo(p);
    MarkDirty();
    return 1;
}

void SRideList::Destroy(u32 id, i32 logReason) {
    SRide* ride = FindRideByID(id);
    if (!ride || !Rmv(id)) return;
    // Rmv leaves the object alive, and the log reads from it, so the release has to come last.
    if (ride->CanRecordLog()) SLogicLogHelper::LogPlayerOpRide(m_owner, ride, logReason);
    Release(ride);
}

// ---- active ride and summoning ----

void SRideList::ReqActiveRide(u32 id) {
    SRide* ride = FindRideByID(id);
    SNpc* npc = Avatar();
    if (!ride || ride->GetUnaryAttr(ride_unary_tradelock) > 0 || !npc || npc->IsActionBusy()) return;
    // Only the net change of bag room is tested: going from a ride with 10 extra slots to one with
    // 4 asks whether the bag can shrink by 6. Owner() is not null here, since Avatar() got its npc
    // through it.
    const i32 now = ride->GetBagExtend(), old = GetCurBagExtend();
    if (now != old && !Owner()->GetItemList().ChkRoomModSize(kRideBag, now - old)) {
        SWorldSendItemMsg(m_owner, kItemMsgBagSize);
        return;
    }
    if (!m_summonStatus) {
        ExcActiveRide(ride);
        return;
    }
    // The old ride is dismissed while it is still m_active, so that the time statistic is booked
    // on its template and not on the new one.
    SummonRide(0);
    ExcActiveRide(ride);
    SummonRide(1);
}

// Takes the old ride's attributes and bag room off before putting on the new ride's. Passing the
// ride that is already active does nothing, and null leaves the avatar without one. It neither
// checks bag room nor touches the summon state; ReqActiveRide and Rmv see to both beforehand.
void SRideList::ExcActiveRide(SRide* ride) {
    if (ride == m_active) return;
    SPlayer* p = Owner();
    if (m_active) {
        m_active->DeApply();
        const i32 bag = m_active->GetBagExtend();
        if (p && bag != 0) p->GetItemList().ModRoomSize(kRideBag, -bag);
    }
    m_active = ride;
    if (ride) {
        ride->Apply();
        const i32 bag = ride->GetBagExtend();
        if (p && bag != 0) p->GetItemList().ModRoomSize(kRideBag, bag);
    }
    if (p) SPlayerClientCall("RideActive").Val(ride ? ride->GetID() : 0u).SendTo(p);
}

// In a gaming instance the card function alone decides and the map's CanRide is not asked; on
// other maps CanRide decides. SummonRide does not call this itself, so the check is up to its
// caller.
u32 SRideList::CanSummon() const {
    SNpc* npc = Avatar();
    if (!npc || npc->IsResChging()) return 0;
    SMap* map = npc->GetMap();
    if (!map) return 0;
    if (map->IsGamingInstance()) {
        if (!Owner()->GetIBProvider().ChkVCardFunc(kVCardRide)) return 0;
    } else if (!map->CanRide()) {
        return 0;
    }
    return npc->IsActionBusy() ? 0 : 1;
}

void SRideList::SummonRide(u32 flag) {
    SNpc* npc = Avatar();
    if (!npc || !m_active) return;
    // Whatever the flag, an earlier summon is undone first, so summoning twice never stacks the
    // status or the speed. The speed is taken back from the remembered m_appliedBonus, because
    // m_speedBonus or the ride's speed may have changed since.
    if (m_summonStatus) {
        npc->GetStatusList()->RmvStatusByTemplateID(m_summonStatus);
        npc->ModCompoundAttr(SNCA_RUNSPEED, compound_append_idx, -(m_appliedBonus / 100));
        m_summonStatus = 0;
        m_appliedBonus = 0;
    }
    if (!flag) {
        if (SWorldStatisticMgr* st = SGetWorldStatistic())
            st->CommonRideChg(static_cast<u32>(m_active->GetTemplateId()),
                              static_cast<i32>(static_cast<u32>(SUnixTimeStamp()) - m_summonTime));
        return;
    }
    const i32 s = m_active->GetStatusId();
    if (s <= 0) return;
    npc->GetStatusList()->AddStatus(npc->GetIndex(), static_cast<u32>(s));
    // The drain clock restarts with each summon, so the first life loss comes more than a minute
    // later.
    m_lastDrain = SGetMilliSecondes();
    m_summonStatus = static_cast<u32>(s);
    // The sum is formed in 64 bits before it is brought into attribute range. A ride speed of 1500
    // and a bonus of 250 store 1750 and add 1750 / 100 = 17 to the run speed; dismissing subtracts
    // the same 17.
    m_appliedBonus = SSatAttr(static_cast<i64>(m_active->GetCompoundAttr(ride_compound_speed, compound_current_idx)) +
                              m_speedBonus.Get(compound_current_idx));
    m_summonTime = static_cast<u32>(SUnixTimeStamp());
    npc->ModCompoundAttr(SNCA_RUNSPEED, compound_append_idx, m_appliedBonus / 100);
}

void SRideList::OnRideStateChg() {
    SNpc* npc = Avatar();
    if (!npc) return;
    // The event reaches the status list while the summon status is still on the avatar.
    npc->GetStatusList()->OnCommonEvent(kRideStateEvent, 0, 0);
    SummonRide(0);
}

void SRideList::ForceCancelSummon() {
    SNpc* npc = Avatar();
    if (!npc) return;
    // Removing the statuses by category does not reset this list's own record; SummonRide(0)
    // clears it and takes the run speed back.
    npc->GetStatusList()->RmvStatusByCate(kRideStatusCate);
    SummonRide(0);
}

void SRideList::Seet(SNpc* npc) {
    if (!npc) return;
    if (m_active && m_summonStatus) m_active->Seat(npc);
    else SWorldSendSysMsg(m_owner, kStrNotSummoned, nullptr);
}

// Unlike Seet this does not require the ride to be summoned, so a passenger can still get off
// after a dismissal.
void SRideList::UnSeat(SNpc* npc) {
    if (m_active) m_active->UnSeet(npc);
}

void SRideList::ModRideLife(i32 delta) {
    if (m_active) m_active->ModLife(delta);
}

void SRideList::AddCurExp(i64 amount) {
    if (m_active) m_active->AddExp(amount);
}

void SRideList::SetCurColor(i32 colour) {
    // Colours outside 0..5 are dropped without a message.
    if (m_active && colour >= 0 && colour <= 5) m_active->SetUnaryAttr(ride_unary_color, colour);
}

void SRideList::SetCurFeedLv(i32 level) {
    if (m_active) m_active->SetUnaryAttr(ride_unary_feedlv, level);
}

void SRideList::Active() { ActiveAt(SGetMilliSecondes()); }

void SRideList::ReqRenameRide(u32 id, const char* name) {
    SRide* ride = FindRideByID(id);
    if (!ride) return;
    if (!name || !SIsRoleNamePass(name)) {
        if (SPlayer* p = Owner()) SWorldSendPlayerMsg(p->GetID(), kPlayerMsgBadName);
        return;
    }
    ride->Rename(name);
}

void SRideList::ReqFeed(i32) {
    SRide* ride = m_active;
    if (!ride) return;
    u32 figureChanged = 0;
    if (ride->Feed(figureChanged)) SLogicLogHelper::LogPlayerOpRide(m_owner, ride, kLogFeed);
    // The figure status is laid only when summoning, so a new stage shows after a dismissal and a
    // fresh summon. Both need m_active, hence their place before the ride is taken off below.
    if (figureChanged && m_summonStatus) {
        SummonRide(0);
        SummonRide(1);
    }
    // ExcActiveRide ignores the ride that is already active, so the step through null is what
    // makes it apply the ride's attributes anew.
    ExcActiveRide(nullptr);
    ExcActiveRide(ride);
}

void SRideList::ReqRevive(i32, i32 lockColour) {
    SRide* ride = m_active;
    if (!ride) return;
    if (ride->ReGen(lockColour ? 2 : 1)) {
        if (ride->CanRecordLog()) SLogicLogHelper::LogPlayerOpRide(m_owner, ride, kLogRevive);
        // Runs the ride's own tick at once instead of waiting for the next ActiveAt.
        ride->Active();
    }
    MarkDirty();
}

void SRideList::ReqStudySkill(u32 rideId, u32 itemId, u32 keepSkillId, u32 lockItemId) {
    SRide* ride = FindRideByID(rideId);
    SPlayer* p = Owner();
    // A zero in this shared slot switches skill study off altogether.
    if (SGetCenterComShrData(kRideSkillSwitchSlot) == 0 || !ride || !p) return;
    SPlayerItemList& items = p->GetItemList();
    SItem* book = items.SearchID(itemId);
    if (!book || !book->IsRideSkillItem()) return;
    const u32 skillId = static_cast<u32>(book->GetUserDefinedVal());
    // The book's skill as the skill table describes it.
    if (!SSkillAttrQueryer(skillId).IsValid()) return;
    SSkill skill;
    skill.Init(skillId, skill_status_usable);
    // The book's skill carries its demands as user data: value 0 is the least use level, value 1
    // the least feed level. Equality is enough: a demand of 30 passes a ride at 30 and refuses one
    // at 29.
    const i32 needLevel = skill.GetCurUserDataVal(0), needFeed = skill.GetCurUserDataVal(1);
    if (needLevel > ride->GetUseLv()) {
        SendNumberMsg(m_owner, kStrBookLevel, needLevel);
        return;
    }
    if (needFeed > ride->GetFeedLv()) {
        SendNumberMsg(m_owner, kStrBookFeed, needFeed);
        return;
    }
    SItem* lock = nullptr;
    // When the ride does not hold keepSkillId, lockItemId is ignored and no lock item is asked for
    // or spent.
    if (ride->ChkIsSelfSkill(keepSkillId)) {
        lock = items.SearchID(lockItemId);
        if (!lock) {
            SWorldSendSysMsg(m_owner, kStrNoLockItem, nullptr);
            return;
        }
    }
    // Level, feed level and the presence of the lock item are all checked before anything is
    // spent. The skill id was copied out earlier, so the book is not touched after this line.
    if (!items.RemoveCount(itemId, 1, kRmvBookReason)) return;
    if (lock && !items.RemoveCount(lockItemId, 1, kRmvBookReason)) return;
    ride->StudySkill(skillId, keepSkillId);
}

void SRideList::ActiveAt(u32 now) {
    // The unsigned difference stays right when the millisecond clock wraps: a last drain at
    // 4294960000 and now at 60000 give 67296, which drains. Exactly 60000 does not yet. As
    // m_lastDrain is set to now, a late tick drains once and does not catch up on missed minutes.
    const bool drain = m_summonStatus != 0 && now - m_lastDrain > 60000;
    if (drain) m_lastDrain = now;
    // The loop walks m_rides directly, so a ride's Active must not take rides out of this list.
    for (auto& e : m_rides) {
        e.second->Active();
        if (drain && e.second == m_active) m_active->ModLife(-SGetPlayerComVar(PCV_PLAYER_RIDE_DEC_VAL));
    }
    // This also catches life lost by other means, such as ModRideLife. The ride stays active; only
    // the summon ends.
    if (m_summonStatus && m_active && m_active->GetLife() <= 0) {
        SummonRide(0);
        SWorldSendSysMsg(m_owner, kStrDismissed, nullptr);
    }
}

// ---- trade hooks ----

u32 SRideList::AddTradeRide(u32 id, u32& templateId, u32& offered) {
    SPlayer* p = Owner();
    SRide* ride = FindRideByID(id);
    offered = 0;
    if (!p || !p->IsValid() || !ride || !ride->CanBeTrade()) return 0;
    for (u32 t : m_trade)
        if (t == id) {
            offered = 1;
            return 0;
        }
    // Pets count against the same limit of 5: with 3 pets and 2 rides offered, another ride is
    // refused.
    if (p->GetCreatureList().GetTradeCreatureCnt() + GetTradeRideCnt() >= static_cast<i32>(kMaxOffered)) return 0;
    // The lock is a counter, so each increase needs exactly one matching decrease, made by
    // RmvTradeRide or CancelTrade.
    ride->SetUnaryAttr(ride_unary_tradelock, ride->GetUnaryAttr(ride_unary_tradelock) + 1);
    templateId = static_cast<u32>(ride->GetTemplateId());
    m_trade.push_back(id);
    offered = 1;
    return 1;
}

u32 SRideList::RmvTradeRide(u32 id, u32& templateId, u32& offered) {
    offered = 0;
    SRide* ride = FindRideByID(id);
    if (!ride) return 0;
    // The lock is lowered only when the id is found among the offers, so withdrawing a ride that
    // was not offered cannot unbalance the counter.
    for (size_t i = 0; i < m_trade.size(); ++i) {
        if (m_trade[i] != id) continue;
        ride->SetUnaryAttr(ride_unary_tradelock, ride->GetUnaryAttr(ride_unary_tradelock) - 1);
        templateId = static_cast<u32>(ride->GetTemplateId());
        m_trade.erase(m_trade.begin() + static_cast<long>(i));
        return 1;
    }
    return 0;
}

void SRideList::ChgTradeRide(i32 partnerSlot, u32 id, u32 add) {
    u32 tpl = 0, offered = 0;
    const u32 ok = add ? AddTradeRide(id, tpl, offered) : RmvTradeRide(id, tpl, offered);
    // Both clients are told even when the change failed; they then get template 0, with offered
    // giving the actual state.
    if (!ok) tpl = 0;
    if (SPlayer* p = Owner()) SPlayerClientCall("ChgSRide").Val(id).Val(tpl).Val(offered).SendTo(p);
    if (SPlayer* partner = SGetPlayerByIndex(partnerSlot))
        SPlayerClientCall("ChgTRide").Val(id).Val(tpl).Val(offered).SendTo(partner);
}

u32 SRideList::ChkPreTrade(i32 partnerSlot) {
    SPlayer* me = Owner();
    SPlayer* partner = SGetPlayerByIndex(partnerSlot);
    if (!me || !me->IsValid() || !partner || !partner->IsValid()) return 0;
    SRideList& theirs = partner->GetRideList();
    // The walk uses the partner's own trade cursor and so resets any walk running on that list.
    theirs.BeginTradeRideIter();
    while (SRide* r = theirs.NextTradeRideIter()) {
        if (me->GetLevel() < r->GetUseLv()) {
            SWorldSendSysMsg(me->GetIndex(), kStrUseLevel, r->GetName());
            SWorldSendSysMsg(partner->GetIndex(), kStrUseLevel, r->GetName());
            return 0;
        }
    }
    // Rides given away make room for those coming in: 3 held, 2 incoming and 1 outgoing make 4,
    // which passes with a limit of 4 and fails with 3.
    if (GetRideCnt() + theirs.GetTradeRideCnt() - GetTradeRideCnt() > GetMaxRideCnt()) {
        SWorldSendSysMsg(me->GetIndex(), kStrTooManyMine, nullptr);
        SWorldSendSysMsg(partner->GetIndex(), kStrTooManyTheirs, nullptr);
        return 0;
    }
    return 1;
}

// The locks are given back before the ids are cleared, since m_trade is the only record of which
// rides were offered.
void SRideList::CancelTrade() {
    BeginTradeRideIter();
    while (SRide* r = NextTradeRideIter())
        r->SetUnaryAttr(ride_unary_tradelock, r->GetUnaryAttr(ride_unary_tradelock) - 1);
    m_trade.clear();
    m_tradeCursor = 0;
}

SRide* SRideList::NextTradeRideIter() {
    if (m_tradeCursor >= m_trade.size()) return nullptr;
    return FindRideByID(m_trade[m_tradeCursor++]);
}

// ---- view ----

void SRideList::SendRideViewTo(u32 viewerId, u32 rideId) const {
    SPlayer* p = Owner();
    SRide* ride = FindRideByID(rideId);
    if (p && p->IsValid() && ride) ride->SendViewTo(viewerId);
}
