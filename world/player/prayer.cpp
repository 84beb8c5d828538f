/*
 * Turns time spent praying into experience and energy points. A request (ReqSinglePray,
 * ReqTwinPray) leads to a Begin step that locks the avatar, sets the state and starts the clocks;
 * Active then pays the elapsed time through TimeGive, and the End and Cancel methods undo the
 * lock. The state itself is a synchronised player attribute, while the partner and the clocks are
 * members here. Each twin partner runs its own copy of the state and checks the other one in
 * Active. Offline prayer skips the states: Online pays it in one go, also through TimeGive.
 */
#include "world/player/prayer.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "platform/time.h"
#include "world/combat/skill_cfgs.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/skilllevel.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr u32 kPrayMsg = 21;
constexpr u32 kRecordMax = 4096;
constexpr u32 kTwinFlag = 0x1000;
constexpr u32 kTwinStatus = 2414;
// ChkLongPray compares with "not above", so the bonus status is due from 600000 ms, which is ten
// minutes.
constexpr u32 kLongPrayMs = 599999;
constexpr int kStatPray = 16;
constexpr int kReasonSetting = 155;
constexpr int kReasonEnergy = 156;
// This task value and bit hold the offline application: ReqApplyOfflinePray sets the bit, Online
// tests and clears it.
constexpr u32 kOfflineTaskVal = 1;
constexpr int kOfflineBit = 17;
constexpr i32 kOutOfReachMsg = 10;
constexpr u32 kAutoPrayBlockCate = 7;
constexpr i32 kReasonOfflineItem = 192;
constexpr i32 kPrayItems = 3;

u32 NowS() { return static_cast<u32>(SUnixTimeStamp()); }

i32 Var(i32 key) { return SGetPlayerComVar(key); }

// The skill's group: its main series (mainskill.txt row + 1); 0 outside 1..4000 or in no series.
u32 SkillGroup(u32 skill) {
    const SMainSeriesRelationSet* series = SGetMainSeriesRelationSet();
    return series && skill >= 1 && skill <= 4000 ? series->GetMainSeriesOf(skill) : 0u;
}

// Starts the pray action on the avatar unless it plays it already.
void StartPrayAct(SNpc& npc) {
    // A negative setting means no action is configured. An avatar already playing the action is
    // left alone, so the animation does not start over.
    const i32 act = Var(PCV_PLAYER_PRAY_ACT_ID);
    if (act < 0 || static_cast<i32>(npc.GetAction()->GetCurCAct()) == act) return;
    npc.StartSpecial(static_cast<u32>(act), 0, 1, 1, 1, 0, -1, 1, 0, 1);
}

// Experience and energy points per second at 100 percent from the player's level row; 0 without the row.
u32 PrayRates(SPlayer& p, i64& exp, i64& energy) {
    SPlayerLvCfgQueyer row = SGetPlayerLvCfg(p.GetProf(), static_cast<i32>(p.GetAttr(SPAA_SERIES)), p.GetLevel());
    exp = energy = 0;
    if (!row.IsValid()) return 0;
    exp = row.GetPrayExpSpeed();
    energy = row.GetPrayEnergyPSpeed();
    return 1;
}

void StatChg(int id, int amount) {
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(id, amount);
}

}  // namespace

void SPrayer::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_data.Init();
    m_lastGrant = m_prayStart = m_longGiven = 0;
    m_expBonus = m_energyBonus = 0;
    m_partnerIdx = -1;
    m_partnerId = 0;
    // Idle time is counted from here. Left at 0, it would look like decades of standing still and
    // start the automatic prayer at once.
    m_lastMove = NowS();
}

void SPrayer::Unit() {
    m_owner = -1;
    m_data.Unit();
}

void SPrayer::SetDirty() {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetDBMgr().SetDirtyFlag(SPDB_PRAYDATA, 1);
}

// ---- block 14 ----

u32 SPrayer::Save(unsigned char* buf, unsigned int size) const {
    // SaveToBuff takes a signed size, so a larger one is clamped; converted directly it could turn
    // negative.
    return m_data.SaveToBuff(buf, size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(size));
}

u32 SPrayer::Load(const unsigned char* buf, unsigned int len) {
    if (!buf || len == 0) return 1;
    if (len > 0x7FFFFFFFu || !m_data.LoadFromBuff(buf, static_cast<int>(len))) return 0;
    // The client gets its copy as soon as the record is loaded. Whether that message could be sent
    // does not affect the result.
    SendAllPrayData();
    return 1;
}

u32 SPrayer::SendAllPrayData() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return 0;
    // One byte for the message number, then the record at offset 1. A record that does not fit in
    // kRecordMax gives length 0 and nothing is sent.
    u8 msg[1 + kRecordMax];
    msg[0] = kPrayMsg;
    u32 n = m_data.SaveToBuff(msg + 1, kRecordMax);
    return n ? p->SendMsgToClient(msg, 1 + n, 0) : 0;
}

void SPrayer::ChgSkillPrayable(unsigned int skill, unsigned int on) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    // Reduced to 0 or 1 first, because the next check compares it with the current mark to drop
    // requests that change nothing.
    on = on ? 1 : 0;
    if (IsSkillCanPray(skill) == on) return;
    u32 group = SkillGroup(skill);
    if (on) {
        // A group with a marked skill refuses another; the player has to unmark the old one first,
        // which is free.
        if (m_data.GetGroupCnt(group) != 0) return;
        i32 cost = Var(PCV_PLAYER_PRAY_SETTING_CHG_COST);
        if (cost < 0) return;
        // Payment is the last check before the mark is set, so a refused request costs nothing and
        // a failed payment marks nothing.
        if (!p->Pay(cost, kReasonSetting, 0)) return;
        StatChg(kStatPray, cost);
        m_data.AddPrayable(group, skill);
    } else {
        m_data.RmvPrayable(group, skill);
    }
    SetDirty();
    SPlayerCompCall(*p, "OnPrayChg", static_cast<u32>(skill), static_cast<u32>(on));
}

// ---- praying ----

u32 SPrayer::GetPrayState() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p ? p->GetAttr(SPAA_PRAYSTATE) : 0;
}

void SPrayer::SetState(u32 state) {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->ChgSyncAttr(SPAA_PRAYSTATE, static_cast<i32>(state));
}

// The common gate for manual, automatic and script-begun prayer. The avatar is tested first
// because the busy check reads it.
u32 SPrayer::CanPray() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !p->GetNpc()) return 0;
    if (p->GetAttr(SPAA_PRAYSTATE) != 0 || p->GetNpc()->IsActionBusy()) return 0;
    return (p->GetAttr(SPAA_FLAGS) & SPF_CANPRAY) != 0 ? 1 : 0;
}

// Only casts the skill; the state does not change here. BeginSinglePray asks CanPray again, since
// the player's situation may differ by the time the script calls it.
void SPrayer::ReqSinglePray() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !CanPray()) return;
    // The prayer skill's script begins the prayer (BeginSinglePray).
    SNpc* npc = p->GetNpc();
    npc->GetAction()->ForceCastSkill(static_cast<u32>(Var(PCV_PLAYER_PRAY_SIGNLE_SKILL_ID)), -2,
                                     static_cast<i32>(npc->GetDir()), 0, 1);
}

void SPrayer::BeginSinglePray() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !CanPray()) return;
    SNpc* npc = p->GetNpc();
    p->GetRideList().ForceCancelSummon();
    StartPrayAct(*npc);
    // Takes control of the avatar away. Every way out of prayer has to call ForceNoCtrl(0), as
    // EndSinglePray and CancelTwinPray do.
    npc->ForceNoCtrl(1);
    SetState(1);
    p->AddStatus(static_cast<u32>(Var(PCV_PLAYER_COMMON_PRAY_BUFFID)));
    // Both clocks start together: m_lastGrant moves on with each grant, m_prayStart stays put to
    // measure the whole prayer.
    m_lastGrant = m_prayStart = SGetMilliSecondes();
}

void SPrayer::EndSinglePray() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // Acts in state 1 only, so a call during twin prayer or with no prayer running changes
    // nothing.
    if (!p || GetPrayState() != 1) return;
    if (SNpc* npc = p->GetNpc()) npc->ForceNoCtrl(0);
    SetState(0);
}

void SPrayer::CancelSinglePray() { EndSinglePray(); }

// Ends this player's side only. The partner finds out in its own next Active, where this state is
// no longer 2, and goes on praying alone.
void SPrayer::CancelTwinPray() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || GetPrayState() != 2) return;
    if (SNpc* npc = p->GetNpc()) {
        npc->ForceNoCtrl(0);
        npc->SetBroadcastFlag(kTwinFlag, 0);
    }
    SetState(0);
    SWorldSendPlayerMsg(p->GetPlayerId(), 47);
    m_partnerIdx = -1;
    m_partnerId = 0;
}

void SPrayer::OnInterrupt() {
    u32 s = GetPrayState();
    if (s == 1) CancelSinglePray();
    else if (s == 2) CancelTwinPray();
}

// The target has to be in single prayer: one not praying gives message 43, one already in twin
// prayer message 48. The requester himself must not be praying yet, which CanPray checks.
void SPrayer::ReqTwinPray(unsigned int playerId) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !CanPray() || playerId == p->GetPlayerId()) return;
    SNpc* mine = p->GetNpc();
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* target = set ? set->FindPlayer(playerId) : nullptr;
    if (!mine || !target || target->GetMap() != p->GetMap()) return;
    u32 state = target->GetPrayer().GetPrayState();
    if (state == 2) {
        SWorldSendPlayerMsg(p->GetPlayerId(), 48);
        return;
    }
    if (state == 0) {
        SWorldSendPlayerMsg(p->GetPlayerId(), 43);
        return;
    }
    SNpc* theirs = target->GetNpc();
    if (!theirs) return;
    // Squared in 64 bits: a large reach must not wrap into a small one.
    const i64 dist = Var(PCV_PLAYER_TWIN_PRAY_DIST);
    if (mine->DistanceSquareTo(theirs) > dist * dist) {
        SWorldSendSkillMsg(m_owner, kOutOfReachMsg);
        return;
    }
    // The target leaves single prayer before it enters twin prayer. Both sides then begin with the
    // other's avatar index and id, so each can check its partner independently.
    target->GetPrayer().CancelSinglePray();
    target->GetPrayer().BeginTwinPray(mine->GetIndex(), mine->GetID());
    BeginTwinPray(theirs->GetIndex(), theirs->GetID());
}

void SPrayer::BeginTwinPray(i32 partnerNpc, u32 partnerNpcId) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* npc = p ? p->GetNpc() : nullptr;
    SNpc* partner = SNpcStore::GetNpc(partnerNpc);
    // The index alone could name an avatar that has since taken over the pool entry; the unique id
    // must match too.
    if (!npc || partnerNpcId == 0 || !partner || partner->GetID() != partnerNpcId) return;
    p->GetRideList().ForceCancelSummon();
    // A twin status left from an earlier prayer goes first, and a new one is added below.
    p->RmvStatusByTpltId(kTwinStatus);
    StartPrayAct(*npc);
    npc->ForceNoCtrl(1);
    npc->TurnTo(partner->GetPos(), 1, 0);
    SetState(2);
    npc->SetBroadcastFlag(kTwinFlag, 1);
    p->AddStatus(static_cast<u32>(Var(PCV_PLAYER_COMMON_PRAY_BUFFID)));
    m_partnerIdx = partnerNpc;
    m_partnerId = partnerNpcId;
    SWorldSendPlayerMsg(p->GetPlayerId(), 46);
    npc->AddStatusTo(npc, kTwinStatus, 0, 1, -2, 0, 0);
    // Restarts both clocks, so time the target prayed alone does not count towards the long-prayer
    // status.
    m_lastGrant = m_prayStart = SGetMilliSecondes();
}

// Runs only just before a grant, so the status arrives with the first grant after the limit, and
// m_longGiven keeps later grants from adding it again.
void SPrayer::ChkLongPray() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || m_longGiven || SGetMilliSecondes() - m_prayStart <= kLongPrayMs) return;
    p->AddStatus(static_cast<u32>(Var(PCV_PLAYER_COMMON_PRAY_LONGTIME_BUFF_ID)));
    m_longGiven = 1;
}

void SPrayer::Active() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    u32 state = GetPrayState();
    i32 base = Var(PCV_PLAYER_PRAY_BASEINTERVAL);
    // At least two seconds: a setting of 1 or less gives 2000 ms, a setting of 5 gives 5000 ms.
    u32 interval = (base < 2 ? 2u : static_cast<u32>(base)) * 1000u;
    if (state == 2) {
        SNpc* partner = SNpcStore::GetNpc(m_partnerIdx);
        // The stored partner counts only if the entry is valid, has the same id, is alive and is
        // of kind 0; only then is its owner index used as a player's pool index.
        SPlayer* other = partner && partner->IsValid() && partner->GetID() == m_partnerId && !partner->IsDead() &&
                                 partner->GetKind() == 0
                             ? SGetPlayerByIndex(partner->GetOwnerIndex())
                             : nullptr;
        if (other && other->GetMap() == p->GetMap() && other->GetPrayer().GetPrayState() == 2) {
            u32 elapsed = SGetMilliSecondes() - m_lastGrant;
            // The whole elapsed time is paid, not one interval: with 5000 ms set and a pass after
            // 5300 ms, 5300 ms are paid. The unsigned subtraction stays right when the millisecond
            // clock wraps.
            if (elapsed >= interval) {
                ChkLongPray();
                TimeGive(elapsed, 100 + Var(PCV_PLAYER_TWIN_PRAY_P), 0);
                m_lastGrant = SGetMilliSecondes();
            }
            return;
        }
        // Message 50 when the partner player is still found but is on another map or no longer in
        // twin prayer, 49 when the avatar no longer qualifies.
        SWorldSendPlayerMsg(p->GetPlayerId(), other ? 50 : 49);
        // Falls back to single prayer instead of ending it, so the avatar stays locked.
        // m_lastGrant is kept, and the time since then is paid at 100 percent by a later pass.
        SetState(1);
        if (SNpc* npc = p->GetNpc()) npc->SetBroadcastFlag(kTwinFlag, 0);
        m_partnerIdx = -1;
        m_partnerId = 0;
        return;
    }
    if (state == 1) {
        u32 elapsed = SGetMilliSecondes() - m_lastGrant;
        if (elapsed >= interval) {
            ChkLongPray();
            TimeGive(elapsed, 100, 0);
            m_lastGrant = SGetMilliSecondes();
        }
        return;
    }
    i32 idle = Var(PCV_PLAYER_COMMON_CFG_AUTOPRAYTIME);
    // A negative setting turns automatic prayer off.
    if (idle < 0 || NowS() - m_lastMove <= static_cast<u32>(idle) || !CanPray()) return;
    // A status of category 7 holds the idle player back: the idle time starts again.
    if (p->GetNpc()->GetStatusList()->IsHaveStatusByCate(kAutoPrayBlockCate))
        m_lastMove = NowS();
    else
        ReqSinglePray();
}

void SPrayer::OnMove() { m_lastMove = NowS(); }

void SPrayer::TimeGive(u64 ms, int percent, u32 offline, i64* expOut, i64* energyOut) {
    i64 expRate = 0, energyRate = 0;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // Cleared before the early return, so a caller that adds the amounts up gets 0 when nothing is
    // paid.
    if (expOut) *expOut = 0;
    if (energyOut) *energyOut = 0;
    if (!p || !PrayRates(*p, expRate, energyRate)) return;
    // Percent and milliseconds share one divisor, 100 x 1000. At 120 percent, no bonus, 5000 ms
    // and a rate of 3 this is 120 x 5000 x 3 / 100000 = 18. Fractions are dropped: 100 percent for
    // 2500 ms gives 7, not 7.5.
    i64 exp = (static_cast<i64>(percent) + m_expBonus) * static_cast<i64>(ms) * expRate / 100000;
    i64 energy = (static_cast<i64>(percent) + m_energyBonus) * static_cast<i64>(ms) * energyRate / 100000;
    p->GetExpComp().AddExp(static_cast<i32>(exp), static_cast<SPlayerExpAddReason>(offline ? 6 : 5), 0, 1);
    p->ModEnergyPoint(static_cast<i32>(energy));
    if (expOut) *expOut = exp;
    if (energyOut) *energyOut = energy;
}

// ---- offline prayer ----

i32 SPrayer::GetCurSeledPrayItemIdx() const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p ? static_cast<i32>(p->GetAttr(SPAA_OFFLINEPRAYITEM)) : -1;
}

void SPrayer::ResetOfflinePrayItem(int idx) {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->ChgSyncAttr(SPAA_OFFLINEPRAYITEM, idx);
}

void SPrayer::ReqApplyOfflinePray() {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetTask().ChgTaskValBit(kOfflineTaskVal, kOfflineBit, 1);
}

void SPrayer::Online() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p || !p->GetTask().GetTaskValBit(kOfflineTaskVal, kOfflineBit)) return;
    m_lastMove = NowS();
    // The application is used up here, before the item checks, so it is gone even when no valid
    // prayer item is selected.
    p->GetTask().ChgTaskValBit(kOfflineTaskVal, kOfflineBit, 0);
    const i32 idx = GetCurSeledPrayItemIdx();
    const SItemCfg* cfg = SGetItemCfg();
    SItemTemplateId tpl;
    if (idx < 0 || idx >= kPrayItems || !cfg || !SItemTemplateStr2Id(cfg->GetStr(SICS_PRAY, idx), tpl) ||
        !SGetItemTemplate(tpl).IsValid())
        return;
    const u32 offline = p->GetAccOfflineTime();
    const u32 now = NowS();
    // No recorded time, or one not before now, counts as zero seconds; nothing is paid then, but
    // the script call below is still made.
    i64 seconds = offline != 0 && now > offline ? static_cast<i64>(now - offline) : 0;
    i64 exp = 0, energy = 0;
    SPlayerItemList& items = p->GetItemList();
    // The items with the least durability pay first, each at its own rate, until the offline time is paid.
    while (seconds > 0) {
        SItem* it = items.FindLeastDurabilityInItemBox(tpl.genre, tpl.detailType, tpl.particular, tpl.level);
        // Durability is spent as seconds. With 5000 s offline and items of 3000 and 7200, the
        // first pays 3000 s and is removed, the second pays 2000 s and keeps 5200.
        if (!it) break;
        const i32 dur = it->GetDurability();
        if (dur < 1) {
            // A worn-out item is removed without paying. If removal fails the loop must stop, as
            // the same item would be found again without end.
            if (!items.RemoveCount(it->GetID(), 1, kReasonOfflineItem)) break;
            continue;
        }
        i64 e = 0, g = 0;
        // An item that lasts exactly as long as the remaining time takes the other path: it pays
        // in full and is removed.
        if (seconds < dur) {
            it->ChgDurability(dur - static_cast<i32>(seconds));
            TimeGive(static_cast<u64>(seconds) * 1000u, it->GetUserDefinedVal(), 1, &e, &g);
            exp += e, energy += g;
            break;
        }
        TimeGive(static_cast<u64>(dur) * 1000u, it->GetUserDefinedVal(), 1, &e, &g);
        exp += e, energy += g;
        seconds -= dur;
        // Stopping on a failed removal keeps the same item from paying a second time.
        if (!items.RemoveCount(it->GetID(), 1, kReasonOfflineItem)) break;
    }
    char text[96];
    std::snprintf(text, sizeof text, "OnPlayerEvent.OnOfflineGained(%d,%d)", static_cast<i32>(exp),
                  static_cast<i32>(energy));
    SPlayerCompCall(*p, "Do", static_cast<const char*>(text));
}

void SPrayer::ReqBuyEnergyPoint(int n) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // The open window is checked on the server, so a purchase request without it is ignored.
    if (!p || n < 1 || p->GetSvrUIState().GetCurUIType() != SPSUI_PRAYPOINTBUY) return;
    // The price is taken in 64 bits: a 32-bit product would wrap to a near-free purchase.
    i64 cost = static_cast<i64>(Var(PCV_PLAYER_PRAY_ENERGY_PRICE)) * n;
    // A price of 50 and n of 50000000 make 2500000000, which is refused here; the casts to 32 bits
    // below rely on this range.
    if (cost < 1 || cost > 0x7FFFFFFF) return;
    if (static_cast<i64>(static_cast<i32>(p->GetAttr(SPAA_ENERGY))) >= p->GetEnergyPLimit()) return;
    if (cost > p->GetItemList().GetItemboxMoney()) return;
    if (!p->Pay(static_cast<i32>(cost), kReasonEnergy, 0)) return;
    StatChg(kStatPray, static_cast<i32>(cost));
    p->ModEnergyPoint(n);
}
