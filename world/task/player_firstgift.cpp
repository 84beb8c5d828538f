/*
 * Hands out server-opening awards and the first-charge gift, and keeps a player's client and buff
 * in step with the running festival. Both gift requests work alike: test the right to collect,
 * parse the goods, count the bag cells, refuse before anything is created if they do not fit, then
 * give the items and record the gift as taken. That record is what stops a second request. The
 * player is looked up from the owner index on entry, and a missing one ends the call.
 */
#include "world/task/player_firstgift.h"

#include <cstdio>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "logging/logic_procedure.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtemplate.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/player_event_rows.h"
#include "world/society/society_msg.h"
#include "world/task/firstgift_cfg.h"
#include "world/task/firstgift_mgr.h"
#include "world/task/task_cfgs.h"

namespace {

constexpr i32 kGainActivity = 15;
constexpr i32 kGainLvGift = 18;
constexpr i32 kReasonSOT = 217;
constexpr i32 kReasonFirstGift = 166;
constexpr u32 kMsgBagNeeds = 157;
// The player string the spy record of an award is written with.
constexpr i32 kSpyAwardString = 55;

// Without the item configuration the threshold is 0.
i32 LogLvMin() {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

void RunLog(const char* text, i32 event) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, event, 1);
}

// The template of a text "%d,%d,%d,%d" (missing parts 0) and its stack size; 0 for an empty text or an
// unknown template.
u32 ParseTemplate(const char* text, SItemTemplateId& id, i32& stack, const char** name) {
    if (!text || !text[0]) return 0;
    id = SItemTemplateId{};
    std::sscanf(text, "%d,%d,%d,%d", &id.genre, &id.detailType, &id.particular, &id.level);
    const SItemTemplate t = SGetItemTemplate(id);
    if (!t.IsValid()) return 0;
    // The stack size is handed on as the table has it and may be below 1, so callers have to raise
    // it before dividing by it.
    stack = t.Int(SITC_STATCK);
    if (name) *name = t.Str(SITC_NAME);
    return 1;
}

// Cells that count pieces take at stack size s (taken as at least 1), at least one.
i32 Cells(i32 count, i32 s) {
    if (s < 1) s = 1;
    // Rounds up: 25 pieces at stack size 10 give (25 + 9) / 10 = 3 cells. A count of 0 still
    // reserves one cell.
    const i32 n = count > 0 ? (count + s - 1) / s : 0;
    return n < 1 ? 1 : n;
}

}  // namespace

// The first failing test decides the code, so an unfinished task outside its award window answers
// 110 and not 109. The group is checked before it is added to a column number.
i32 SPlayerFirstGift::ChkReceiveSOTItem(u32 taskId, i32 group) const {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SSvrOpenTaskQueryer q(taskId);
    if (!p || !q.IsValid() || group < 0 || group >= kSOTGroups) return 1;
    SPlayerTask& task = p->GetTask();
    if (!task.GetTaskValBit(static_cast<u32>(q.GetInt(SSOT_FINISH_VAL + group)), q.GetInt(SSOT_FINISH_BIT + group)))
        return 110;
    if (!SFirstGiftMgr::IsInSOTAwardTime(static_cast<i32>(taskId))) return 109;
    if (task.GetTaskValBit(static_cast<u32>(q.GetInt(SSOT_RECEIVE_VAL + group)), q.GetInt(SSOT_RECEIVE_BIT + group)))
        return 111;
    return 0;
}

i32 SPlayerFirstGift::CanReceiveSOTItem(u32 taskId, i32 group, u32 notify) const {
    const i32 code = ChkReceiveSOTItem(taskId, group);
    if (code == 0) return 1;
    if (notify) SWorldSendSocietyMsg(m_owner, code, 0);
    return 0;
}

void SPlayerFirstGift::ReqReceiveAward(u32 taskId, i32 group) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // The unsigned cast turns a negative group into a huge number, so one comparison covers both
    // ends of the range.
    if (static_cast<u32>(group) > 9 || !p) return;
    if (!CanReceiveSOTItem(taskId, group, 1)) return;
    if (SIsCurSvrDataLimit()) {
        SWorldSendSocietyMsg(m_owner, 124, 0);
        return;
    }
    SSvrOpenTaskQueryer q(taskId);
    struct SCell {
        SItemTemplateId tmpl;
        i32 stack = 0;
        i32 count = 0;
        u32 bind = 0;
        const char* name = "";
    } cells[kSOTGroupItems];
    // Sums the cells over the whole award before any item exists. A cell whose template does not
    // parse keeps count 0, adds nothing here and is passed over by the giving loop.
    i32 need = 0;
    for (i32 i = 0; i < kSOTGroupItems; ++i) {
        const i32 c = kSOTGroupItems * group + i;
        i32 stack = 0;
        if (!ParseTemplate(q.GetStr(SSOT_ITEM + c), cells[i].tmpl, stack, &cells[i].name)) continue;
        // A stack size below 1 counts as 1, so that no piece of the award is lost.
        cells[i].stack = stack > 0 ? stack : 1;
        cells[i].count = q.GetInt(SSOT_ITEM_CNT + c);
        cells[i].bind = q.GetInt(SSOT_ITEM_BIND + c) != 0 ? 1 : 0;
        if (cells[i].count > 0) need += (cells[i].count + cells[i].stack - 1) / cells[i].stack;
    }
    SPlayerItemList& list = p->GetItemList();
    // All or nothing: if the bag lacks the room, the player is told the number of cells needed and
    // the award stays collectable.
    if (list.GetRoomSize(SIR_ITEMBOX, 3) < need) {
        char n[16];
        std::snprintf(n, sizeof n, "%d", need);
        SWorldSendSysMsg(m_owner, kMsgBagNeeds, n);
        return;
    }
    for (const SCell& cell : cells) {
        // Gives the count in stacks: 25 pieces at stack size 10 are created as 10, 10 and 5. The
        // stack size is at least 1 here, so the loop always moves on.
        for (i32 left = cell.count; left >= 1;) {
            const i32 n = left < cell.stack ? left : cell.stack;
            const i32 idx = SItemMgr::CreateItem(cell.tmpl, n, 0);
            SItem* it = SGetItemByIndex(idx);
            if (!it) {
                char line[160];
                std::snprintf(line, sizeof line, "%s SvrOpenTask gains item failed, item name: %s\n", p->GetName(),
                              cell.name);
                RunLog(line, 5);
                // Ends this cell alone; the loop goes on with the next one.
                break;
            }
            if (cell.bind) it->ChgAutoSyncAttr(SISA_BIND, 1);
            // Read before the add, which may stack the item into another and free it.
            const i32 logLevel = it->GetLogLevel();
            if (list.Add(idx, kGainActivity, nullptr)) {
                if (logLevel >= LogLvMin()) SPlayerEventRows::AddItem(m_owner, idx, kReasonSOT, 0, 0, n);
                p->GetSpyer().RecordPlayerActionStr(SPST_AWARD, kSpyAwardString, cell.name);
            } else if (it->GetOwner() == m_owner) {
                RunLog("Rmv item failed when SvrOpenTask gains ", 5);
            } else {
                SItemMgr::DestoryItem(idx);
            }
            left -= n;
        }
    }
    // Sets the bit that ChkReceiveSOTItem reads for code 111, so the group cannot be collected
    // again.
    p->GetTask().ChgTaskValBit(static_cast<u32>(q.GetInt(SSOT_RECEIVE_VAL + group)), q.GetInt(SSOT_RECEIVE_BIT + group),
                               1);
    SPlayerCompCall(*p, "SOTRecSuc", taskId, group);
}

void SPlayerFirstGift::ReqGetGift() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    const SFirstGiftCfg* cfg = SGetFirstGiftCfg();
    // The flag is the entire right to the gift; ReqGetGift clears it at the end.
    if (!p || !cfg || !(p->GetAttr(SPAA_FLAGS) & kFlagFirstGift)) return;
    const i32 prof = p->GetProf();
    SItemTemplateId goods[kFirstGiftGoods];
    // Remembers which goods were parsed and counted, so that the second loop gives exactly those
    // and never reads an unset template.
    u32 has[kFirstGiftGoods] = {};
    i32 need = 0;
    for (i32 d = 0; d < kFirstGiftGoods; ++d) {
        i32 stack = 0;
        if (!ParseTemplate(cfg->GetGoods(prof, d), goods[d], stack, nullptr)) continue;
        has[d] = 1;
        need += Cells(cfg->GetGoodsNum(prof, d), stack);
    }
    // Tested before the first item is given, so a full bag leaves the flag set and the player can
    // ask again.
    if (need > p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3)) {
        SWorldSendItemMsg(m_owner, 2);
        return;
    }
    for (i32 d = 0; d < kFirstGiftGoods; ++d) {
        if (!has[d]) continue;
        const SItemTemplateId& t = goods[d];
        p->SysAddItem(t.genre, t.detailType, t.particular, t.level, cfg->GetGoodsNum(prof, d), kGainLvGift,
                      kReasonFirstGift, 0, 1, 0, 0, -1, -1, -1);
    }
    // The account record is written along with the player flag; the cleared flag makes a repeated
    // request stop at the first test.
    SDBSetAccountFirstCharge(p->GetAccountId(), 0, nullptr, 0, p->GetDBIndex());
    p->ChgFlags(kFlagFirstGift, 0);
}

// The opening time goes out before the festival part, which returns early when no festival runs or
// its row is missing.
void SPlayerFirstGift::Online() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!p) return;
    if (!SIsCurSvrDataLimit()) SPlayerCompCall(*p, "OSTime", SGetCenterComShrData(kSlotOpenTime));
    const u32 festival = SFirstGiftMgr::GetCurFestivalTaskId();
    if (!festival) return;
    const SFestivalTaskCfg* cfg = SGetFestivalTaskCfg();
    if (!cfg || !cfg->HasRow(festival)) return;
    const i32 buff = cfg->GetBuff(festival);
    if (buff > 0) p->AddStatus(static_cast<u32>(buff));
    // State 0 matters here: a nonzero state would take off the buff that was just added.
    NotifyFTChg(festival, 0);
}

void SPlayerFirstGift::NotifyFTChg(u32 festivalId, u32 state) {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    const SFestivalTaskCfg* cfg = SGetFestivalTaskCfg();
    if (!p || !cfg || !cfg->HasRow(festivalId)) return;
    SPlayerCompCall(*p, "FTChg", festivalId, state);
    const i32 buff = cfg->GetBuff(festivalId);
    // The client is told in either case, while the buff is removed for a nonzero state alone.
    // GetBuff answers -1 for a missing row, hence the test for a positive number.
    if (state && buff > 0) p->RmvStatusByTpltId(static_cast<u32>(buff));
}
