// A player's league war requests on the world: the sign-up with league gold, the sign-up and rank pages, the
// war limit and the entry to the war map, checked here and sent to the center's league registry; the league
// activity, the prayer exchange, the prayable skills and the league-war award items.
#include "world/society/playerleague.h"

#include <cstdio>
#include <string>

#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_procedure.h"
#include "records/league_cfgs.h"
#include "records/league_shrdata.h"
#include "records/owed_store.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/item/itemmgr.h"
#include "world/item/itemtemplate.h"
#include "world/item/itemtransfer.h"
#include "world/map/map.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/player_cfgs.h"
#include "world/player/player_clientcall.h"
#include "world/society/leagueobj.h"
#include "world/society/leaguemgr.h"
#include "world/society/society_modules.h"
#include "world/society/world_chatmgr.h"
#include "world/task/task_center_call.h"
#include "world/task/task_cfgs.h"
#include "world/task/taskrwd_cfg.h"

namespace {

// Goes out with the sign-up search as its page length; the class's own kPageSize of 9 is not used
// for it.
constexpr i32 kWarPageSize = 8;
constexpr u32 kWarMap = 324;
constexpr i32 kActivityMapType = 4;
// A bit mask as HavePower takes it, not a power index.
constexpr u32 kPrayablePower = 64;
// kPrayGain goes with a prayer item both into the bag and into the owed store.
constexpr i32 kPrayGain = 10, kAwardGain = 15, kAwardLogReason = 194, kAwardSpyStr = 55;
// Title rows for MailOne, which takes the following row as the body: 2680 is sent with 2681.
// kAwardMailRow is also passed to GlobalMsg for the award announcement.
constexpr u32 kPrayMailRow = 2680, kSettleMailRow = 2860, kAwardMailRow = 2796;

void RunLog(const char* text, i32 event) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, event, 1);
}

// The template of prayer item key slot (0..4); 0 when the key names none.
u32 PrayItem(i32 slot, SItemTemplateId& t) {
    const SLeagueCfg* c = SGetLeagueCfg();
    // The range check comes before the key is formed, so LPRAY_ITEM0 + slot cannot run into a
    // neighbouring key; the empty slot value -1 ends here too.
    const char* text = c && slot >= 0 && slot < LPRAY_COUNT ? c->GetStr(SLCS_PRAY, LPRAY_ITEM0 + slot) : nullptr;
    if (!text || !*text || !SItemTemplateStr2Id(text, t)) return 0;
    // A string that parses is not enough: the template must also exist, since callers create or
    // mail an item from t without checking it again.
    return SGetItemTemplate(t).IsValid() ? 1 : 0;
}

// One unbound item of the template by system mail: title row, body row + 1; 1 when the mail went out.
u32 MailOne(const char* role, u32 titleRow, const SItemTemplateId& t) {
    // The mail is built from the template's four numbers, not from an existing item, so a caller
    // that made an item still owns it and must destroy it.
    SWorldMailAgentMgr* mail = SGetWorldMailAgentMgr();
    return mail && mail->SysSendMailPlus(role, SIdToString(titleRow), SIdToString(titleRow + 1), 0, 0, 0, t.genre,
                                         t.detailType, t.particular, t.level, 1, 0, -1, -1, nullptr, nullptr, -1,
                                         nullptr, -1)
               ? 1
               : 0;
}

// The item of pool index idx stored as owed to the player's role; 1 when queued.
u32 OwedOne(const SPlayer* p, i32 idx) {
    const SItem* it = SGetItemByIndex(idx);
    if (!it) return 0;
    SItemTransferDataV2 rec;
    it->GetItemtransfersData(rec);
    u8 bytes[kOwedRecordSize];
    // The store takes fixed-size records; one that does not fill exactly kOwedRecordSize bytes is
    // not queued, and the caller sees 0.
    if (SItemTransHelper::SaveItemTransferData(rec, bytes, sizeof bytes) != kOwedRecordSize) return 0;
    return SStoreOwedItems(p->GetAccountWord(), bytes, 1, kPrayGain, p->GetDBIndex());
}

// A league setting from the common section, or -1 without the configuration. Callers see that -1
// as a plain number: ChgPryable refuses a negative cost, and in RspToWarMap a count of 0 already
// reaches a cap of -1.
i32 WarCommon(i32 key) {
    const SLeagueCfg* c = SGetLeagueCfg();
    return c ? c->Common(key) : -1;
}

}  // namespace

void SPlayerLeague::RspOpenSignupLgWar() {
    if (SPlayer* p = Player()) SPlayerClientCall("OpenWarSign").SendTo(p);
}

void SPlayerLeague::RspSignupLgWar(i32 money, u32 continued) {
    SPlayer* p = Player();
    SLeagueMgr* mgr = SGetLeagueMgr();
    if (!p || !DataLimit()) return;
    if (!mgr || !mgr->IsSignupWarTime()) return (void)Refuse(104);
    if (!Active()) return;
    // Positions 0 and 1 may sign the league up; the war limit and the league activity are for
    // position 0 alone.
    if (m_position != 0 && m_position != 1) return (void)Refuse(103);
    // A league that continues has its own minimum. An amount below it is dropped without a
    // message, unlike the refusals around it.
    if (money < WarCommon(continued ? LCV_leaguewar_min_continue_signupmoney : LCV_leaguewar_min_signupmoney)) return;
    // Attribute 2 is the league money that ModLgMoney changes. It is only compared here; the
    // amount travels with the call and nothing is deducted in this method.
    if (m_copy->GetUnaryAttr(2) < money) return (void)Refuse(21);
    STaskCallCenter("CLeagueMgr:RspSignWar", p->GetID(), m_copy->GetLeagueName(), money, continued);
}

void SPlayerLeague::RspSrhWarLgSignup(i32 first) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle()) return;
    STaskCallCenter("CLeagueMgr:RspSrhWarSign", p->GetID(), kWarPageSize, first);
}

void SPlayerLeague::RspSrhWarLgRank(i32 level) {
    SPlayer* p = Player();
    if (!p || !SearchThrottle()) return;
    STaskCallCenter("CLeagueMgr:RspSrhWarRank", p->GetID(), level);
}

void SPlayerLeague::RspWarLimit(i32 position, i32 contribution, i32 level) {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    // Values outside these ranges are ignored silently. The three are stored as war limits 0, 1
    // and 2, which RspToWarMap reads back in the same order.
    if (position < 0 || position > 4 || contribution < 0 || level < 1) return;
    if (!Active()) return;
    if (m_position != 0) return (void)Refuse(31);
    // Limits equal to the present ones are answered here and cost no call to the center.
    if (m_copy->GetWarLimit(0) == position && m_copy->GetWarLimit(1) == contribution && m_copy->GetWarLimit(2) == level)
        return (void)Refuse(1);
    STaskCallCenter("CLeagueMgr:RspWarLimit", p->GetID(), position, contribution, level);
}

void SPlayerLeague::RspOpenWarLimit() {
    SPlayer* p = Player();
    if (!p || !Active()) return;
    SPlayerClientCall("OpenWL").Val(m_copy->GetWarLimit(0)).Val(m_copy->GetWarLimit(1)).Val(m_copy->GetWarLimit(2)).SendTo(p);
}

void SPlayerLeague::RspToWarMap() {
    SPlayer* p = Player();
    SLeagueMgr* mgr = SGetLeagueMgr();
    if (!p || !Throttle()) return;
    if (!mgr || !mgr->IsEnterWarMapTime()) return;
    if (!Active()) return;
    // The cap is tested with >=, so the member who would exceed it is turned away: with a cap of
    // 50, a count of 49 passes and 50 does not.
    if (m_copy->GetCurEnterWarMapMemCnt() >= WarCommon(LCV_league_war_max_member)) return (void)Refuse(99);
    // A lower position number ranks higher, so the position limit is an upper bound while level
    // and contribution are lower bounds, all inclusive. With limits 2, 500 and 60, position 2 with
    // 500 contribution at level 60 gets in; position 3, 499 contribution or level 59 gets message
    // 100.
    if (m_position > m_copy->GetWarLimit(0) || p->GetLevel() < m_copy->GetWarLimit(2) ||
        GetCurContribute() < m_copy->GetWarLimit(1))
        return (void)Refuse(100);
    STaskCallCenter("CLeagueMgr:RspToWarMap", p->GetID());
}

void SPlayerLeague::RspStartActive() {
    SPlayer* p = Player();
    if (!p || !Throttle()) return;
    // A wrong position, map or league state ends without a message; only a running activity (116)
    // and a used-up count (117) are told to the player.
    if (!IsActive() || m_position != 0 || !p->GetMap() || p->GetMap()->GetType() != kActivityMapType) return;
    SCWLeagueShrData* shr = m_copy->GetShrData();
    if (!shr) return;
    if (shr->GetWorldShrIData(SLWS_ACTIVE) != 0) return (void)Refuse(116);
    if (shr->GetCWShrIData(SLCW_ACTIVITIES) < 1) return (void)Refuse(117);
    STaskCallCenter("CLeagueMgr:RspLgActive", p->GetID(), m_copy->GetLeagueName());
}

void SPlayerLeague::OnEnterMap(SMap* map) {
    // A league already noted means this player is counted, so a repeated enter event does not
    // raise the count twice.
    if (!map || map->GetTemplateID() != kWarMap || !(m_warMapLeague == SLUUID())) return;
    SCWLeagueShrData* shr = IsActive() ? m_copy->GetShrData() : nullptr;
    if (!shr) return;
    shr->ModWorldShrIData(SLWS_WAR_MEMBERS, 1);
    // Noted only after the count was raised. A player who entered uncounted keeps it empty, and
    // OnLeaveMap then lowers nothing.
    m_warMapLeague = m_copy->GetLeagueUUID();
}

void SPlayerLeague::OnLeaveMap(SMap* map) {
    if (!map || map->GetTemplateID() != kWarMap || m_warMapLeague == SLUUID()) return;
    // A member who left his league, or a league that stopped being formal, while on the map still gives back
    // his place; one who joined while on it took none.
    SLeagueMgr* mgr = SGetLeagueMgr();
    // Looked up by the noted id rather than through m_copy, which may by now be empty or point to
    // another league.
    SLeagueObj* counted = mgr ? mgr->FindLeague(m_warMapLeague) : nullptr;
    if (SCWLeagueShrData* shr = counted ? counted->GetShrData() : nullptr) shr->ModWorldShrIData(SLWS_WAR_MEMBERS, -1);
    // Cleared even when the league is no longer found; otherwise the next entry would be taken for
    // a repeat and not counted.
    m_warMapLeague = SLUUID();
}

void SPlayerLeague::ChgPryable(u32 group, u32 skill, u32 add) {
    SPlayer* p = Player();
    if (!p || !HavePower(kPrayablePower)) return;
    // Only adding a skill needs league money to cover the setting cost; removing one skips the
    // check. The money is compared, not taken, here.
    if (add) {
        const i32 cost = WarCommon(LCV_league_praysettings_cost);
        if (cost < 0 || !m_copy || m_copy->GetUnaryAttr(2) < cost) return;
    }
    if (!IsActive()) return;
    STaskCallCenter(add ? "CLeagueMgr:AddPray" : "CLeagueMgr:RmvPray", p->GetID(), group, skill);
}

void SPlayerLeague::RspExchange() {
    SPlayer* p = Player();
    if (!p || !DataLimit()) return;
    if (!IsActive()) return (void)Refuse(45);
    if (m_sync[0] < 1) return (void)Refuse(66);
    const i32 cost = WarCommon(LCV_league_pray_cost_conb);
    if (GetCurContribute() < cost) return (void)Refuse(46);
    // One drawn item at a time: a second draw would overwrite the slot of an item not yet
    // received.
    if (m_praySlot != -1) return (void)Refuse(68);
    SyncAttr(0, m_sync[0] - 1);
    CostContribute(cost);
    m_praySlot = -1;
    const SLeagueCfg* c = SGetLeagueCfg();
    if (c) {
        // Weighted draw: the first slot whose running sum exceeds r wins. With weights 10, 0 and
        // 30, a draw of 9 gives slot 0 and a draw of 10 gives slot 2. The strict comparison keeps
        // a zero weight from winning, and negative weights count as zero.
        const i64 r = SLogicRand(c->GetPrayTotalWeight());
        i64 sum = 0;
        for (i32 i = 0; i < LPRAY_COUNT; ++i) {
            const i32 w = c->Get(SLCS_PRAY, LPRAY_WEIGHT0 + i);
            sum += w > 0 ? w : 0;
            if (sum > r) {
                m_praySlot = i;
                break;
            }
        }
    }
    // The center gets the new number of draws, not the difference: after a draw from 3 it is told
    // 2.
    STaskCallCenter("CLeagueMgr:ChgSyncAttr", p->GetID(), 0, m_sync[0], 0u);
    SPlayerClientCall("ExchgItemSuc").Val(m_praySlot).Val(m_sync[0]).SendTo(p);
}

void SPlayerLeague::RspReceiveExchgItem() {
    SPlayer* p = Player();
    if (!p || !DataLimit() || !Active()) return;
    if (m_praySlot < 0 || m_praySlot >= LPRAY_COUNT) return (void)Refuse(67);
    const i32 buff = SGetPlayerComVar(PCV_PLAYER_LEAGUE_PRAY_BUFFID);
    if (buff != 0) p->AddStatus(static_cast<u32>(buff));
    SItemTemplateId t;
    if (!PrayItem(m_praySlot, t)) return (void)Refuse(67);
    const i32 idx = SItemMgr::CreateItem(t, 1, 0);
    char line[192];
    std::snprintf(line, sizeof line, "%s league %s exchange item failed gen item\n", m_copy->GetLeagueName(),
                  p->GetName());
    // The prayer is paid: an item neither placed nor mailed keeps its slot for a later receipt.
    u32 delivered = 0;
    // The index is checked through the item lookup, so a failed creation is logged and leaves
    // delivered at 0.
    if (!SGetItemByIndex(idx)) {
        RunLog(line, 21);
    } else if (p->GetItemList().Add(idx, kPrayGain, nullptr)) {
        delivered = 1;
    } else {
        // Mail is only for a full bag. If there was room, Add refused for another reason, which is
        // logged, and the slot is kept.
        if (p->GetItemList().GetRoomSize(SIR_ITEMBOX, 3) > 0) RunLog(line, 21);
        else delivered = MailOne(p->GetName(), kPrayMailRow, t);
        // The bag did not take this item and the mail carries its own from the template, so it is
        // destroyed in both cases.
        SItemMgr::DestoryItem(idx);
    }
    if (!delivered) {
        // The unchanged slot is sent back, so the client still holds it as receivable; after a
        // receipt the same call carries -1.
        SPlayerClientCall("ExchgItemSuc").Val(m_praySlot).Val(m_sync[0]).SendTo(p);
        return;
    }
    m_praySlot = -1;
    SPlayerClientCall("ExchgItemSuc").Val(-1).Val(m_sync[0]).SendTo(p);
}

void SPlayerLeague::Offline() {
    SPlayer* p = Player();
    SItemTemplateId t;
    if (!p || !IsActive() || m_praySlot == -1 || !PrayItem(m_praySlot, t)) return;
    // Made before the mail, so that one the mail cannot carry still waits for the role's next login.
    const i32 idx = SItemMgr::CreateItem(t, 1, 0);
    // Settled once: a second call finds nothing to send.
    if (MailOne(p->GetName(), kSettleMailRow, t) || OwedOne(p, idx)) {
        m_praySlot = -1;
    } else {
        char line[192];
        std::snprintf(line, sizeof line, "%s league %s prayer item %d,%d,%d,%d not settled\n",
                      m_copy ? m_copy->GetLeagueName() : "", p->GetName(), t.genre, t.detailType, t.particular,
                      t.level);
        RunLog(line, 21);
    }
    // Needed on both paths: the mail works from the template and the owed store from a serialized
    // copy, so this item is never handed over itself.
    SItemMgr::DestoryItem(idx);
}

void SPlayerLeague::WarAwardItem(u32 table, u32 won) {
    SPlayer* p = Player();
    if (!p || SIsInClientCall()) return;
    const STaskRwdItemMgr* tables = SGetTaskRwdItemMgr();
    const i32 n = tables ? tables->GetTaskRwdItemNum(table) : 0;
    // n is 0 when the tables are missing, so this test also keeps the null pointer from being
    // used.
    const i64 r = SLogicRand(n > 0 ? (won ? tables->GetWinTotalWeight(table) : tables->GetLoseTotalWeight(table)) : 0);
    std::string text;
    i32 banner = 0;
    i64 sum = 0;
    // Rows count from 1, and an invalid row adds no weight.
    for (i32 row = 1; row <= n; ++row) {
        STabRowQueryer q = tables->GetTaskRwdItemInfo(table, static_cast<u32>(row));
        if (!q.IsValid()) continue;
        sum += static_cast<i32>(q.GetInt(won ? STRI_WIN_ITEMWEIGHT : STRI_LOSE_ITEMWEIGHT));
        // Same rule as the prayer draw. With weights 20, 50 and 30, a draw of 69 stops at row 2,
        // where the sum is 70, and a draw of 70 goes on to row 3.
        if (sum > r) {
            const char* id = q.GetStr(won ? STRI_WIN_ITEMID : STRI_LOSE_ITEMID);
            text = id ? id : "";
            banner = static_cast<i32>(q.GetInt(won ? STRI_WIN_ITEM_ISBANNER : STRI_LOSE_ITEM_ISBANNER));
            break;
        }
    }
    SItemMgr* items = SGetItemMgr();
    SItem* desc = items ? items->GetDescItemByItemIdStr(text.c_str()) : nullptr;
    if (!desc) return;
    const SItemTemplateId t = desc->GetTemplateId();
    // A missing name becomes an empty string, because the log line, the action record and the
    // announcement all use it as text.
    const std::string name = desc->GetName() ? desc->GetName() : "";
    SPlayerItemList& list = p->GetItemList();
    // The bag is checked before an item is made; without room the award goes by mail from the
    // template and no item is created.
    if (list.GetRoomSize(SIR_ITEMBOX, 3) >= 1) {
        const i32 idx = SItemMgr::CreateItem(t, 1, 0);
        SItem* it = SGetItemByIndex(idx);
        if (!it) {
            char line[192];
            std::snprintf(line, sizeof line, "%s member gains activity award item failed, item name: %s\n",
                          p->GetName(), name.c_str());
            RunLog(line, 5);
        } else if (list.Add(idx, kAwardGain, nullptr)) {
            const SItemCfg* ic = SGetItemCfg();
            // Only items at or above the configured log level are logged; without the item
            // configuration the threshold is 0.
            if (it->GetLogLevel() >= (ic ? ic->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0))
                SLogicLogHelper::LogPlayerAddItem(m_owner, idx, kAwardLogReason, 0, 0, 1, nullptr);
            p->GetSpyer().RecordPlayerActionStr(SPST_AWARD, kAwardSpyStr, name.c_str());
        } else if (it->GetOwner() == m_owner) {
            RunLog("Rmv item failed when activity award item ", 5);
        } else {
            SItemMgr::DestoryItem(idx);
        }
    } else {
        MailOne(p->GetName(), kAwardMailRow, t);
    }
    // The flag comes from the drawn row's win or lose column; 0 means no world announcement.
    if (banner == 0) return;
    if (SWorldChatMgr* chat = SGetWorldChatMgr())
        chat->GlobalMsg(kAwardMailRow, 2000, 0, 0, chat->GetPlayerLinkStr(p->GetName()), name.c_str(), "", "", 1, 4, 0, 1);
}
