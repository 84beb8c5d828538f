// The player's money, energy, vouchers, premium currency and VIP level: the rules every purse change of the
// game goes through (which purse first, the log line, the statistics, the anti-addiction filter, the mirrors
// to the center and the rankings) over the item list's purses.
#include <atomic>
#include <cstdio>

#include "core/server_core.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "world/item/item_msg.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_event_rows.h"
#include "world/player/playerset.h"
#include "world/statistic/world_statistic.h"
#include "world/task/task_cfgs.h"

namespace {

// The task value holding a VIP level a GM set.
constexpr u32 kGmVipTaskVal = 59;
constexpr u32 kEnergyLimitMsg = 45;

// Called after the purse change has gone through, so without a statistics manager only the count
// is lost, not the money.
void Stat(int counter, int delta) {
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(counter, delta);
}

void TaskStat(u32 task, int kind, int delta) {
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->TaskTotalChg(task, kind, delta);
}

// A configured status id, 0 for none (a missing key reads -1).
u32 CfgStatus(i32 key) {
    // The sign is tested before the cast because -1 as a u32 would be 4294967295 and pass for a
    // real status id.
    i32 v = SGetPlayerComVar(key);
    return v > 0 ? static_cast<u32>(v) : 0;
}

// Null means no gate and every change passes. The load is relaxed, so a reader gets a whole
// pointer but no promise about other data written before SetPurseGate.
std::atomic<SPlayer::SPurseGate> g_purseGate{nullptr};

// The delta is signed: Pay asks with a minus, Earn with a plus. BindPay and BindEarn never ask. A
// refusal comes before the item list is touched, so the purse stays as it was.
u32 GateLets(const SPlayer& who, i32 delta) {
    const SPlayer::SPurseGate gate = g_purseGate.load(std::memory_order_relaxed);
    return !gate || gate(who, delta) ? 1 : 0;
}

i32 VipRows() {
    SVIPCfg* cfg = SGetVipCfg();
    return cfg ? cfg->GetRowNum() : 0;
}

}  // namespace

// ---- purses ----

void SPlayer::SetPurseGate(SPurseGate gate) { g_purseGate.store(gate); }

// A negative amount is refused first, since it would reverse the direction of the change. Logging
// and mirroring run only once the item list has accepted the payment.
u32 SPlayer::Pay(i32 amount, i32 reason, u32 sub) {
    if (amount < 0 || !GateLets(*this, -amount) || !m_itemList.Pay(amount)) return 0;
    // The threshold is inclusive: at 100, a payment of 100 is logged as -100 and one of 99 is not.
    // A missing key reads -1, so then every payment is logged.
    if (amount >= SGetPlayerComVar(PCV_PLAYER_MONEY_CHG_LOGLINE))
        SPlayerEventRows::Money(m_poolIndex, -amount, reason, sub);
    MirrorMoney();
    return 1;
}

u32 SPlayer::BindPay(i32 amount, i32 reason, u32 sub) {
    if (amount < 0 || !m_itemList.BindPay(amount)) return 0;
    if (amount >= SGetPlayerComVar(PCV_PLAYER_BIND_MONEY_CHG_LOGLINE))
        SPlayerEventRows::Money(m_poolIndex, -amount, reason, sub);
    MirrorMoney();
    return 1;
}

u32 SPlayer::Earn(i32 amount, i32 reason, u32 sub) {
    if (amount < 0 || !GateLets(*this, amount) || !m_itemList.Earn(amount)) return 0;
    if (amount >= SGetPlayerComVar(PCV_PLAYER_MONEY_CHG_LOGLINE))
        SPlayerEventRows::Money(m_poolIndex, amount, reason, sub);
    MirrorMoney();
    // Runs on every successful Earn, whatever its reason, but not for bound money.
    if (u32 status = CfgStatus(PCV_PLAYER_COMMON_MONEY_EVENT)) AddStatus(status);
    return 1;
}

// Asks no gate and adds no status, so the refunds in UnionPay and UltraPay that come through here
// cannot be turned down by the gate.
u32 SPlayer::BindEarn(i32 amount, i32 reason, u32 sub) {
    if (amount < 0 || !m_itemList.BindEarn(amount)) return 0;
    if (amount >= SGetPlayerComVar(PCV_PLAYER_BIND_MONEY_CHG_LOGLINE))
        SPlayerEventRows::Money(m_poolIndex, amount, reason, sub);
    MirrorMoney();
    return 1;
}

void SPlayer::MirrorMoney() {
    // Both purses of both kinds, so the center and the rankings see every change, payments included.
    u64 money = static_cast<u64>(m_itemList.GetMoney(0)) + m_itemList.GetMoney(1);
    u64 bound = static_cast<u64>(m_itemList.GetBindMoney(0)) + m_itemList.GetBindMoney(1);
    // The sum is made in 64 bits and then capped: two purses of 2,000,000,000 give 4,000,000,000
    // and are mirrored as 2,147,483,647 instead of wrapping to a negative number.
    i32 m = static_cast<i32>(money > 0x7FFFFFFF ? 0x7FFFFFFF : money);
    i32 b = static_cast<i32>(bound > 0x7FFFFFFF ? 0x7FFFFFFF : bound);
    if (m_shared) {
        m_shared->ChgWorldShrIData(SPSW_MONEY, m);
        m_shared->ChgWorldShrIData(SPSW_BIND_MONEY, b);
    }
    m_rankAgent.SetScore(9, m);
    m_rankAgent.SetScore(10, b);
}

// Spends bound money first and ordinary money for the rest. For 100 with 30 bound and 80 ordinary,
// BindPay takes 30 and Pay takes 70, and paidBind and paidMoney report 30 and 70. On failure both
// outputs read 0.
u32 SPlayer::UnionPay(i32 amount, i32 bindReason, u32 bindSub, i32 reason, u32 sub, u32* paidMoney, u32* paidBind) {
    if (paidMoney) *paidMoney = 0;
    if (paidBind) *paidBind = 0;
    if (amount < 0) return 0;
    if (amount == 0) return 1;
    const i64 money = m_itemList.GetItemboxMoney(), bound = m_itemList.GetItemboxBindMoney();
    // Tested before either purse is touched, so a price the two cannot cover together costs
    // nothing. The i64 operands keep the sum from overflowing.
    if (amount > money + bound) return 0;
    i32 rest = amount;
    i32 took = 0;
    if (bound > 0) {
        if (amount < bound) {
            if (!BindPay(amount, bindReason, bindSub)) return 0;
            if (paidBind) *paidBind = static_cast<u32>(amount);
            return 1;
        }
        // Also reached when amount equals bound; the rest is then 0 and the function succeeds
        // below without calling Pay.
        if (!BindPay(static_cast<i32>(bound), bindReason, bindSub)) return 0;
        took = static_cast<i32>(bound);
        if (paidBind) *paidBind = static_cast<u32>(took);
        rest = amount - took;
    }
    if (rest < 1) return 1;
    if (Pay(rest, reason, sub)) {
        if (paidMoney) *paidMoney = static_cast<u32>(rest);
        return 1;
    }
    // Pay can still refuse after the balance check, for instance through the gate. The bound part
    // already taken is given back so that the caller never sees half a payment.
    if (took > 0) {
        BindEarn(took, 65, 0);
        if (paidBind) *paidBind = 0;
    }
    return 0;
}

// Mask bit 2 allows bound money and bit 1 ordinary money, with bound tried first. On success the
// tag is copied to result.premium; no premium currency is charged here. For 100 with mask 3 and 40
// bound, 40 comes from the bound purse and 60 from Pay.
u32 SPlayer::UltraPay(i32 amount, i32 tag, SUltraPayResult& result, i32 payReason, i32 bindPayReason, i32,
                      i32 earnRefundReason, i32 bindEarnRefundReason, i32 mask) {
    result = SUltraPayResult();
    if (amount <= 0) {
        result.premium = static_cast<u32>(tag);
        return 1;
    }
    i32 rest = amount;
    if (mask & 2) {
        const i32 b = m_itemList.GetItemboxBindMoney();
        if (amount < b) {
            if (BindPay(amount, bindPayReason, 0)) {
                result.bindMoney = static_cast<u32>(amount);
                result.premium = static_cast<u32>(tag);
                return 1;
            }
        } else if (BindPay(b, bindPayReason, 0)) {
            result.bindMoney = static_cast<u32>(b);
            rest = amount - b;
            if (rest <= 0) {
                result.premium = static_cast<u32>(tag);
                return 1;
            }
        }
    }
    if ((mask & 1) && Pay(rest, payReason, 0)) {
        result.money = static_cast<u32>(rest);
        result.premium = static_cast<u32>(tag);
        return 1;
    }
    // Reached when the rest could not be paid. With mask 2, a price of 100 and 40 bound, the 40
    // taken above goes back under the caller's refund reason and the call returns 0.
    if (result.bindMoney != 0) {
        BindEarn(static_cast<i32>(result.bindMoney), bindEarnRefundReason, 0);
        result.bindMoney = 0;
    }
    if (result.money != 0) {
        Earn(static_cast<i32>(result.money), earnRefundReason, 0);
        result.money = 0;
    }
    return 0;
}

// Only compares balances and takes nothing. Bits 1 and 2 choose the purses added up for money,
// bits 4 and 8 those for premium: with mask 3, 60 ordinary and 50 bound cover 100. Money is tested
// first, so a player short of both hears only about money.
u32 SPlayer::UltraPayCheck(i32 money, i32 premium, i32 mask, u32 notify) {
    i64 have = 0;
    if (mask & 1) have += m_itemList.GetItemboxMoney();
    if (mask & 2) have += m_itemList.GetItemboxBindMoney();
    if (have < money) {
        if (notify) SWorldSendItemMsg(m_poolIndex, 10);
        return 0;
    }
    i64 ib = 0;
    if (mask & 4) ib += m_attrs[SPAA_IB];
    if (mask & 8) ib += m_attrs[SPAA_BINDIB];
    if (ib >= premium) return 1;
    SWorldSendItemMsg(m_poolIndex, 11);
    return 0;
}

// ---- fixed-reason forms ----

u32 SPlayer::GMEarn(i32 a) {
    // The counter moves only after Earn has accepted the amount, so a refused gain is not counted.
    if (!Earn(a, 9, 0)) return 0;
    Stat(48, a);
    return 1;
}

u32 SPlayer::GMBindEarn(i32 a) {
    if (!BindEarn(a, 66, 0)) return 0;
    Stat(49, a);
    return 1;
}

// The filter runs first and its result is what gets booked: if it keeps 50 of 100, the purse, the
// counter and the task statistic all receive 50.
u32 SPlayer::TaskEarn(i32 a, u32 task) {
    if (a < 0) return 0;
    i32 kept = m_antienthral.FilterMoneyGain(a);
    if (!Earn(kept, 134, task)) return 0;
    Stat(60, kept);
    TaskStat(task, 2, kept);
    return 1;
}

u32 SPlayer::TaskBindEarn(i32 a, u32 task) {
    if (a < 0) return 0;
    i32 kept = m_antienthral.FilterMoneyGain(a);
    if (!BindEarn(kept, 67, task)) return 0;
    Stat(61, kept);
    TaskStat(task, 0, kept);
    return 1;
}

u32 SPlayer::DropEarn(i32 a) {
    // The order of the tests matters: a negative amount is refused before it can reach the filter.
    if (a < 0 || !Earn(m_antienthral.FilterMoneyGain(a), 132, 0)) return 0;
    Stat(56, a);
    return 1;
}

u32 SPlayer::DropBindEarn(i32 a) {
    if (a < 0 || !BindEarn(m_antienthral.FilterMoneyGain(a), 73, 0)) return 0;
    Stat(57, a);
    return 1;
}

// ---- energy and vouchers ----

i32 SPlayer::GetEnergyPLimit() const {
    // Friends count as 0 without shared data. The limit is factor times level times (base plus
    // friends): factor 2, level 10, base 50 and 5 friends give 2 * 10 * 55 = 1100. Starting from
    // an i64 keeps the product from overflowing 32 bits.
    i64 friends = m_shared ? m_shared->GetCenterShrIData(SPSC_FRIEND_NUM) : 0;
    i64 v = static_cast<i64>(SGetPlayerComVar(PCV_PLAYER_PRAY_ENERGY_MAXLIMIT_C)) * GetLevel() *
            (SGetPlayerComVar(PCV_PLAYER_PRAY_ENERGY_MAXLIMIT_BASE) + friends);
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < 0 ? 0 : static_cast<i32>(v);
}

// Gains pass the anti-addiction filter and then the limit; spends skip both.
void SPlayer::ModEnergyPoint(i32 delta) {
    if (delta == 0) return;
    const i64 energy = static_cast<i32>(m_attrs[SPAA_ENERGY]);
    i64 d = delta;
    if (d > 0) {
        d = m_antienthral.FilterMoneyGain(delta);
        const i64 limit = GetEnergyPLimit();
        if (energy + d > limit) {
            d = limit - energy;
            SWorldSendPlayerMsg(m_playerId, static_cast<i32>(kEnergyLimitMsg));
        }
        // With 90 points and a limit of 100, a gain of 30 is cut to 10. With 120 points the cut
        // gives -20, and this return keeps a gain from lowering points already above the limit.
        if (d < 1) return;
    }
    // A spend never leaves the points below 0.
    i64 v = energy + d;
    ChgSyncAttr(SPAA_ENERGY, static_cast<i32>(v < 0 ? 0 : v));
    m_dbMgr.SetDirtyFlag(SPDB_TOPDATA, 1);
}

// Clamps instead of failing: taking 30 from 20 leaves 0 and reports nothing, so a caller that
// needs full payment must check the balance first.
void SPlayer::ModVoucher(i32 delta) {
    i64 v = static_cast<i64>(static_cast<i32>(m_attrs[SPAA_VOUCHER])) + delta;
    ChgSyncAttr(SPAA_VOUCHER, static_cast<i32>(v < 0 ? 0 : v > 0x7FFFFFFF ? 0x7FFFFFFF : v));
    m_dbMgr.SetDirtyFlag(SPDB_TOPDATA, 1);
}

u32 SPlayer::GainVocher(i32 amount, i32 reason, u32 sub) {
    if (amount < 1) return 0;
    // Unlike the money purses there is no threshold, so each gain is logged.
    SPlayerEventRows::Money(m_poolIndex, amount, reason, sub);
    ModVoucher(amount);
    return 1;
}

// ---- premium currency and VIP ----

void SPlayer::SetIBTotal(u32 total) {
    // Stored before the early return, so the total is kept even without an npc. A total of 0
    // leaves the VIP level alone.
    ChgSyncAttr(SPAA_IBTOTAL, static_cast<i32>(total));
    if (total == 0 || !GetNpc()) return;
    const i32 rows = VipRows();
    const i32 gm = static_cast<i32>(m_task.GetTaskVal(kGmVipTaskVal));
    // A GM level within the table overrides the score; one beyond the last row is ignored and the
    // score decides.
    if (gm > 0 && gm <= rows) {
        DoChgVipLv(gm);
        return;
    }
    SVIPCfg* cfg = SGetVipCfg();
    i32 lv = 0;
    // The last row whose score fits wins, so scores must rise from row to row. With 100, 500 and
    // 1000, a total of 600 gives level 2.
    for (i32 i = 0; cfg && i < rows; ++i)
        if (cfg->GetInt(i, SVIPC_SCORE) <= total) lv = i + 1;
    DoChgVipLv(lv);
}

// Level n uses row n - 1, and level 0 has no row. Going from 2 to 3 adds the SVIPC_DEPPEND_BUFF
// status of row 1, sets the level, then adds the SVIPC_APPEND_BUFF status of row 2. An unchanged
// level returns 1 without adding either again.
u32 SPlayer::DoChgVipLv(i32 lv) {
    SNpc* npc = GetNpc();
    SVIPCfg* cfg = SGetVipCfg();
    if (lv < 0 || lv > VipRows() || !npc) return 0;
    const i32 old = npc->GetVip();
    if (old == lv) return 1;
    if (old != 0 && cfg) AddStatus(cfg->GetInt(old - 1, SVIPC_DEPPEND_BUFF));
    npc->SetVip(lv);
    if (lv != 0 && cfg) AddStatus(cfg->GetInt(lv - 1, SVIPC_APPEND_BUFF));
    return 1;
}

void SPlayer::SetUserDefinedVipLv(i32 lv) {
    // Stored only if the level was accepted. Storing 0 lifts the override, and the next SetIBTotal
    // with a nonzero total goes by score again.
    if (DoChgVipLv(lv)) m_task.ChgTaskVal(kGmVipTaskVal, lv);
}

i32 SPlayer::GetVipLv() const {
    SNpc* npc = GetNpc();
    return npc ? npc->GetVip() : 0;
}

void SPlayer::OnIBPay() {
    if (u32 status = CfgStatus(PCV_PLAYER_IBPAY_BUFFID)) AddStatus(status);
}

u32 SPlayer::IBExchange(const char* name, i32 amount) {
    // Refused before anything is queued: nothing to move, or a transfer to oneself.
    if (!name || amount < 1) return 0;
    // The target must be found in the player set. No balance changes here; the result is the
    // agent's answer to the request.
    SPlayerSet* set = SGetPlayerSet();
    SPlayer* target = set ? set->FindPlayerByName(name) : nullptr;
    if (!target || target == this) return 0;
    return m_ibAgent.ReqCashExchange(target, static_cast<u32>(amount));
}

// One database call serves three gains by argument position: this one first, bound currency
// second, VIP score third. UpdIB follows only when the call succeeds.
u32 SPlayer::GMGainIB(i32 v) {
    if (SDBAddAccBalance(GetAccountId(), v, 0, 0, nullptr, 0, GetDBIndex())) UpdIB();
    return 1;
}

u32 SPlayer::GMGainBindIB(i32 v) {
    if (SDBAddAccBalance(GetAccountId(), 0, v, 0, nullptr, 0, GetDBIndex())) UpdIB();
    return 1;
}

u32 SPlayer::GMGainVIPScore(i32 v) {
    if (!SDBAddAccBalance(GetAccountId(), 0, 0, v, nullptr, 0, GetDBIndex())) return 0;
    char line[96];
    // snprintf cuts a long name to fit the 96 bytes, so the log line may lose its end but cannot
    // overrun the buffer.
    std::snprintf(line, sizeof line, "%s Gained VIPScore:%d", m_name, v);
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 1);
    UpdIB();
    return 1;
}

u32 SPlayer::GMGainIBFirstGift() {
    if (SDBSetAccountFirstCharge(GetAccountId(), 1, nullptr, 0, GetDBIndex())) UpdIB();
    return 1;
}

// ---- system messages ----

u32 SPlayer::ShowBanner(u32 stringId, u32 time, u32 value, const char* t1, const char* t2, const char* t3,
                        const char* t4, i32 a, i32 b, i32, u32) {
    return m_chater.ShowBanner(stringId, time, value, t1, t2, t3, t4, static_cast<u32>(a), static_cast<u32>(b));
}

u32 SPlayer::SendChatSysMsg(u32 stringId, u32 showMs) {
    // Only the string id and show time can be chosen, so a message with texts of its own cannot be
    // sent this way.
    return m_chater.SysMsgID(stringId, 0, 0, "", "", "", "", 0, showMs, 1, 0);
}
