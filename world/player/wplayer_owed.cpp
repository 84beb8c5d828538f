#include "world/player/wplayer_owed.h"

#include <cstdio>
#include <cstring>

#include "db/db_datatable.h"
#include "logging/logic_log_helper.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"
#include "records/owed_store.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "world/player/player.h"
#include "world/player/wplayer_dbman.h"
#include "world/society/society_modules.h"
#include "world/society/world_mailagent_mgr.h"

namespace {

constexpr u32 kCtxLen = 10;
// The money reason of what a mail send gives back (as a refused send does).
constexpr i32 kMailBackReason = 11;
constexpr i32 kMailBackItemEvent = 35;
constexpr const char* kMailTitle = "Owed to you";
// The money reason of a wedding, which its stored refunds carry.
constexpr i32 kWeddingReason = 82;

void RunLog(const char* text) {
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(text, 0, 5);
}

void RowLine(const SPlayer* p, const SOwedRow& row, const char* what) {
    char line[256];
    std::snprintf(line, sizeof line, "Owed row %u of role %u %.16s: kind %d amount %d reason %d order %.64s bytes %u %s",
                  row.id, p->GetAccountWord(), p->GetName(), row.kind, row.amount, row.reason, row.order, row.dataLen,
                  what);
    RunLog(line);
}

i32 ItemLogLvMin() {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

// Money the purse refuses comes by system mail; 1 when it went one way or the other.
u32 MoneyIn(SPlayer* p, i32 amount, i32 reason) {
    if (amount <= 0 || p->Earn(amount, reason, 0)) return 1;
    SWorldMailAgentMgr* mgr = SGetWorldMailAgentMgr();
    return mgr && mgr->SysSendMail(p->GetName(), kMailTitle, kMailTitle, mail_sender_sys, amount, 0, 0, nullptr,
                                   nullptr, 0, nullptr, p->GetDBIndex())
               ? 1
               : 0;
}

// Places the records in the bag; what it refuses comes by system mail, two records a mail; what no mail takes
// is stored again. 1 when nothing had to be stored again or the store took it.
u32 ItemsIn(SPlayer* p, const SOwedRow& row, i32 logEvent) {
    const u32 n = row.dataLen / kOwedRecordSize;
    SItemTransferDataV2 left[2];
    u32 k = 0;
    u32 ok = 1;
    SWorldMailAgentMgr* mgr = SGetWorldMailAgentMgr();
    auto flush = [&]() {
        if (k == 0) return;
        if (!mgr || !mgr->SysSendMailTransPlus(p->GetName(), kMailTitle, kMailTitle, mail_sender_sys, 0, 0,
                                               static_cast<i32>(k), left, nullptr)) {
            u8 bytes[2 * kOwedRecordSize] = {};
            for (u32 i = 0; i < k; ++i)
                SItemTransHelper::SaveItemTransferData(left[i], bytes + i * kOwedRecordSize, kOwedRecordSize);
            ok &= SStoreOwedItems(p->GetAccountWord(), bytes, k, logEvent, p->GetDBIndex());
        }
        k = 0;
    };
    for (u32 i = 0; i < n; ++i) {
        SItemTransferDataV2 rec;
        rec.Clear();
        if (!SItemTransHelper::LoadItemTransferDataV2(row.data + i * kOwedRecordSize, kOwedRecordSize, rec)) {
            RowLine(p, row, "holds a record that does not load; it is dropped");
            continue;
        }
        SItemAddFeedback fb;
        if (p->GetItemList().Add(rec, item_gain_type_mail, &fb)) {
            if (SItem* got = SGetItemByIndex(fb.index))
                if (got->GetLogLevel() >= ItemLogLvMin())
                    SLogicLogHelper::LogPlayerAddItem(p->GetPoolIndex(), got->GetPoolIndex(), logEvent, 0, 0, 1,
                                                      nullptr);
            continue;
        }
        left[k++] = rec;
        if (k == 2) flush();
    }
    flush();
    return ok;
}

// Hands one row to the player; 0 when it has to go back into the store whole.
u32 DeliverRow(SPlayer* p, const SOwedRow& row, u32& balanceChanged) {
    // A wedding stored as refused before its answer came: a married role shows the marriage took place, so
    // its payment stands.
    if ((row.kind == OWED_MONEY || row.kind == OWED_IBREFUND) && row.reason == kWeddingReason &&
        (p->GetFriends().IsMarried() || p->GetMarriage().GetMarriageState() >= 4)) {
        RowLine(p, row, "is a wedding's refund to a married role; the marriage took place, so it is dropped");
        return 1;
    }
    switch (row.kind) {
        case OWED_MONEY:
            return MoneyIn(p, row.amount, row.reason);
        case OWED_BINDMONEY:
            return row.amount <= 0 || p->BindEarn(row.amount, row.reason, 0) ? 1 : 0;
        case OWED_ITEMS:
            ItemsIn(p, row, row.reason);
            return 1;
        case OWED_IBREFUND:
            if (row.amount <= 0 || !row.order[0]) return 1;
            if (!SDBIBRefund(p->GetAccountId(), row.order, static_cast<u32>(row.amount), nullptr, 0, p->GetDBIndex()))
                return 0;
            balanceChanged = 1;
            return 1;
        case OWED_VIPSCORE:
            if (!row.order[0]) return 1;
            if (!SDBVIPPointRefund(p->GetAccountId(), row.order, nullptr, 0, p->GetDBIndex())) return 0;
            balanceChanged = 1;
            return 1;
        case OWED_VOUCHER:
            if (row.amount > 0) p->GainVocher(row.amount, row.reason, 0);
            return 1;
        case OWED_MAILSEND: {
            // Taken by the store, so the mail it waited for is refused should it still arrive.
            if (!MoneyIn(p, row.amount, kMailBackReason)) {
                SOwedRow money = row;
                money.dataLen = 0;
                SRestoreOwed(p->GetAccountWord(), money, p->GetDBIndex());
            }
            if (row.dataLen) ItemsIn(p, row, kMailBackItemEvent);
            return 1;
        }
        default:
            return 1;
    }
}

}  // namespace

u32 SWorldTakeOwed(SPlayer* p) {
    if (!p) return 0;
    // The player id routes the answer; the role id (which the database keys the rows by) comes back with it
    // for rows that must be stored again.
    u8 ctx[kCtxLen + 4] = {1, SPDBOP_OWED};
    const u32 id = p->GetPlayerId(), role = p->GetAccountWord();
    const i32 db = p->GetDBIndex();
    std::memcpy(ctx + 2, &id, 4);
    std::memcpy(ctx + 6, &db, 4);
    std::memcpy(ctx + 10, &role, 4);
    return STakeOwed(role, ctx, sizeof ctx, db);
}

void SWorldDeliverOwed(SPlayer* p, IProcResult* r) {
    if (!p || !r) return;
    // The rows are the role's that asked; a player that took over its id since gets none of them.
    u32 len = 0;
    const u8* ctx = r->GetParam(len);
    u32 role = 0;
    if (ctx && len >= kCtxLen + 4) std::memcpy(&role, ctx + 10, 4);
    if (role != p->GetAccountWord()) return SWorldRestoreOwed(r);
    if (r->GetExeCode() != 0) {
        RunLog("Owed take failed at the database; the rows stay for the next login");
        return;
    }
    u32 balanceChanged = 0;
    for (u32 i = 0; i < r->GetRowCount(); ++i) {
        SOwedRow row;
        if (!SReadOwedRow(r, i, row)) {
            RunLog("Owed row dropped: malformed");
            continue;
        }
        if (DeliverRow(p, row, balanceChanged)) {
            RowLine(p, row, "delivered");
        } else {
            RowLine(p, row, "could not be delivered; stored again");
            SRestoreOwed(p->GetAccountWord(), row, p->GetDBIndex());
        }
    }
    if (balanceChanged) p->GetIBAgent().UpdateIB();
}

void SWorldRestoreOwed(IProcResult* r) {
    u32 len = 0;
    const u8* ctx = r ? r->GetParam(len) : nullptr;
    if (!ctx || len < kCtxLen + 4 || r->GetExeCode() != 0) return;
    u32 id;
    i32 db;
    std::memcpy(&db, ctx + 6, 4);
    std::memcpy(&id, ctx + 10, 4);
    for (u32 i = 0; i < r->GetRowCount(); ++i) {
        SOwedRow row;
        if (!SReadOwedRow(r, i, row)) continue;
        char line[160];
        std::snprintf(line, sizeof line, "Owed row %u of role %u taken after its player left; stored again", row.id, id);
        RunLog(line);
        SRestoreOwed(id, row, db);
    }
}
