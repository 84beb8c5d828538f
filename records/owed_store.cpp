#include "records/owed_store.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "db/db_datatable.h"
#include "logging/logic_loger.h"
#include "logging/logic_procedure.h"

namespace {

// The money reason a mail send's give-back uses when it goes back as plain money.
constexpr i32 kMailBackReason = 11;

void Line(const char* verb, u32 roleId, const char* name, i32 kind, i32 amount, i32 reason, const char* order,
          u32 dataLen) {
    char line[256];
    std::snprintf(line, sizeof line, "Owed %s: role %u %.16s kind %d amount %d reason %d order %.64s bytes %u", verb,
                  roleId, name ? name : "", kind, amount, reason, order ? order : "", dataLen);
    if (ILogicLoger* l = SGetLoger()) l->SysDbgLog(line, 0, 5);
}

}  // namespace

u32 SStoreOwed(u32 roleId, const char* name, SOwedKind kind, i32 amount, i32 reason, const char* order,
               const u8* data, u32 dataLen, int dbIndex, const u8* ctx, u32 ctxLen) {
    const bool ok = kind >= OWED_MONEY && kind <= OWED_VOUCHER && amount >= 0 && (roleId != 0 || (name && name[0])) &&
                    (dataLen == 0 || data) && (kind != OWED_ITEMS || (dataLen > 0 && dataLen % kOwedRecordSize == 0));
    if (ok && SDBAddOwed(roleId, roleId ? nullptr : name, static_cast<i32>(kind), amount, reason, order ? order : "",
                         SBinary{data, dataLen}, const_cast<u8*>(ctx), ctx ? ctxLen : 0, dbIndex)) {
        Line("stored", roleId, name, kind, amount, reason, order, dataLen);
        return 1;
    }
    Line("NOT stored", roleId, name, kind, amount, reason, order, dataLen);
    return 0;
}

u32 STakeOwed(u32 roleId, const u8* ctx, u32 ctxLen, int dbIndex) {
    return roleId != 0 && SDBTakeOwed(roleId, const_cast<u8*>(ctx), ctxLen, dbIndex) ? 1 : 0;
}

u32 SReadOwedRow(IProcResult* r, u32 row, SOwedRow& out) {
    if (!r || row >= r->GetRowCount() || r->GetColCount() < 6) return 0;
    SOwedRow v;
    r->GetData(row, 0, v.id);
    r->GetData(row, 1, v.kind);
    r->GetData(row, 2, v.amount);
    r->GetData(row, 3, v.reason);
    r->GetData(row, 4, v.order, sizeof v.order);
    v.dataLen = r->GetData(row, 5, v.data);
    if (v.kind < OWED_MONEY || v.kind > OWED_MAILSEND || v.amount < 0) return 0;
    if (v.dataLen % kOwedRecordSize != 0) return 0;
    if (!v.data) v.dataLen = 0;
    out = v;
    return 1;
}

u32 SRestoreOwed(u32 roleId, const SOwedRow& row, int dbIndex) {
    if (row.kind != OWED_MAILSEND)
        return SStoreOwed(roleId, nullptr, static_cast<SOwedKind>(row.kind), row.amount, row.reason,
                          row.order[0] ? row.order : nullptr, row.data, row.dataLen, dbIndex);
    u32 ok = 1;
    if (row.amount > 0) ok &= SStoreOwedMoney(roleId, row.amount, kMailBackReason, dbIndex);
    if (row.dataLen > 0) ok &= SStoreOwedItems(roleId, row.data, row.dataLen / kOwedRecordSize, 35, dbIndex);
    return ok;
}
