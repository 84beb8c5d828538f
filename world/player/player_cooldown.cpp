/*
 * Brings the cool-down times up to date for the client and runs the paid cut of one of them.
 * ReqClearCDTime tests and prices the cut, marks it as pending and hands it to the
 * premium-currency agent. The answer comes back through ClearCDCostIBCallback, which lifts the
 * mark and, on success, applies the clear status and counts the cut. That count is the task value
 * GetClearCDCost reads, so each paid cut changes the next price.
 */
#include "world/player/player_cooldown.h"

#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "logging/logic_loger.h"
#include "world/npc/npc.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_cfgs.h"
#include "world/society/society_msg.h"

namespace {

constexpr u32 kCutsTaskVal = 58;
constexpr u32 kCalcTmpVal = 22;
constexpr u32 kCalcRows = 10;
constexpr int kCutEvent = 234;

// Society message 2: a cut is already waiting for its payment.
constexpr int kCutPendingMsg = 2;

}  // namespace

void SPlayerCoolDownAgent::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_pending = 0;
}

void SPlayerCoolDownAgent::CalcTotalCDTime() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCoolDownCfg* cfg = SGetCoolDownCfg();
    if (!p || !p->GetNpc() || !cfg) return;
    u32 rows = static_cast<u32>(cfg->GetRowNum());
    for (u32 r = 0; r < rows && r < kCalcRows; ++r) {
        SCoolDownCfgQueryer row(r + 1);
        // The status goes on before the temp value is read for the same row. All rows share the
        // one slot, so each value must be sent before the next row's status is added.
        p->AddStatus(static_cast<u32>(row.GetInt(SCDC_CALC_BUFF)));
        SendCoolDownTime(static_cast<u32>(row.GetInt(SCDC_ID)), p->GetTask().GetTmpVal(kCalcTmpVal));
    }
}

u32 SPlayerCoolDownAgent::GetClearCDCost(unsigned int id) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCoolDownCfgQueryer row(id);
    if (!p || !row.IsValid()) return 0;
    u32 cuts = p->GetTask().GetTaskVal(kCutsTaskVal);
    // With 2 cuts made and costs 5 and 3 the price is (3 x 5 - 3) x 10 = 120. The sum is done
    // unsigned so that it wraps without undefined behaviour, and the cast back to signed shows a
    // negative price: no cuts with costs 5 and 8 give -30, returned as 0.
    i32 cost = static_cast<i32>(
        ((cuts + 1u) * static_cast<u32>(row.GetInt(SCDC_COST0)) - static_cast<u32>(row.GetInt(SCDC_COST1))) * 10u);
    return cost > 0 ? static_cast<u32>(cost) : 0;
}

void SPlayerCoolDownAgent::ReqClearCDTime(unsigned int id) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCoolDownCfgQueryer row(id);
    if (!p || !p->GetNpc() || !row.IsValid()) return;
    // A failed payment gets no answer here: once the agent has nothing of ours pending, neither have we.
    if (m_pending && p->GetIBAgent().GetPendingKind() != SIBOP_CLEARCD) m_pending = 0;
    if (m_pending) {
        SWorldSendSocietyMsg(m_owner, kCutPendingMsg, 0);
        return;
    }
    u32 cuts = p->GetTask().GetTaskVal(kCutsTaskVal);
    // The precondition is tested with the current cut count before any payment is asked, and only
    // an answer of exactly 1 goes on.
    if (p->TestStatusPrecond(static_cast<u32>(row.GetInt(SCDC_CLEAR_BUFF)), cuts, 0) != 1) return;
    // Set before the agent is asked: should the answer arrive during that call, setting it
    // afterwards would leave a finished cut marked as waiting.
    m_pending = 1;
    u32 cost = GetClearCDCost(id);
    if (cost >= 1 && cost <= p->GetAttr(SPAA_IB) && p->GetIBAgent().ReqClearCDTime(p, cost, id)) return;
    // Not asked, or the agent refused it: no answer will come.
    m_pending = 0;
}

void SPlayerCoolDownAgent::ClearCDCostIBCallback(unsigned int ok, unsigned int id, int amount) {
    // Cleared before any check, so a failed payment or a missing row also lets the player ask
    // again.
    m_pending = 0;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SCoolDownCfgQueryer row(id);
    if (!p || !ok || !row.IsValid()) return;
    if (ILogicLoger* log = SGetLoger()) {
        char name[50] = {};
        // Copies at most 49 characters; the zero-filled array supplies the end of the string.
        std::strncpy(name, row.GetStr(SCDC_NAME), sizeof name - 1);
        SLUUID key(name);
        log->CommonLog(kCutEvent, &p->GetUUID(), &key, nullptr, amount, 0, nullptr, 0, p->GetDBIndex());
    }
    if (!p->GetNpc()) return;
    p->AddStatus(static_cast<u32>(row.GetInt(SCDC_CLEAR_BUFF)));
    // One more cut makes the next price higher by ten times the row's first cost.
    p->GetTask().ChgTaskVal(kCutsTaskVal, static_cast<int>(p->GetTask().GetTaskVal(kCutsTaskVal) + 1));
    SPlayerCompCall(*p, "ClearCDSuc", static_cast<u32>(id));
}

u32 SPlayerCoolDownAgent::SendCoolDownTime(unsigned int id, int value) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    return p ? SPlayerCompCall(*p, "SyncCD", static_cast<u32>(id), static_cast<i32>(value)) : 0;
}

// Puts the price back to that of a first cut; a payment already pending is not touched.
void SPlayerCoolDownAgent::ClearOpCDCnt() {
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->GetTask().ChgTaskVal(kCutsTaskVal, 0);
}

const char* SPlayerCoolDownAgent::GetCoolDownName(unsigned int id) const {
    SCoolDownCfgQueryer row(id);
    return row.GetStr(SCDC_NAME);
}
