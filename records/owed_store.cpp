#include "records/owed_store.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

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

u32 QueueRow(u32 roleId, const char* name, SOwedKind kind, i32 amount, i32 reason, const char* order,
              const u8* data, u32 dataLen, const u8* ctx, u32 ctxLen, int dbIndex) {
    return SDBAddOwed(roleId, roleId ? nullptr : name, static_cast<i32>(kind), amount, reason, order ? order : "",
                      SBinary{data, dataLen}, const_cast<u8*>(ctx), ctx ? ctxLen : 0, dbIndex);
}

// A row whose call found its queue full (or the core's connection not open), kept on the core's thread and
// queued again at the start of each of its passes, oldest first.
struct SHeldOwed {
    u32 roleId;
    std::string name;
    SOwedKind kind;
    i32 amount, reason;
    std::string order;
    std::vector<u8> data, ctx;
    int dbIndex;

    u32 Queue() {
        return QueueRow(roleId, name.c_str(), kind, amount, reason, order.c_str(), data.data(),
                        static_cast<u32>(data.size()), ctx.empty() ? nullptr : ctx.data(),
                        static_cast<u32>(ctx.size()), dbIndex);
    }
    void Log(const char* verb) const {
        Line(verb, roleId, name.c_str(), kind, amount, reason, order.c_str(), static_cast<u32>(data.size()));
    }
};

struct SHeldRows {
    std::deque<SHeldOwed> rows;
    // Rows still held when the core's thread ends (the database never took a call again) are lost with it:
    // each is written out whole, so an operator can pay it by hand.
    ~SHeldRows() {
        for (const SHeldOwed& h : rows)
            std::fprintf(stderr,
                         "Owed NOT stored at exit: role %u %.16s kind %d amount %d reason %d order %.64s bytes %zu\n",
                         h.roleId, h.name.c_str(), h.kind, h.amount, h.reason, h.order.c_str(), h.data.size());
    }
};

thread_local SHeldRows t_held;

void RequeueHeld() {
    std::deque<SHeldOwed>& rows = t_held.rows;
    while (!rows.empty() && rows.front().Queue()) {
        rows.front().Log("stored");
        rows.pop_front();
    }
}

}  // namespace

u32 SStoreOwed(u32 roleId, const char* name, SOwedKind kind, i32 amount, i32 reason, const char* order,
               const u8* data, u32 dataLen, int dbIndex, const u8* ctx, u32 ctxLen) {
    const bool ok = kind >= OWED_MONEY && kind <= OWED_VOUCHER && amount >= 0 && (roleId != 0 || (name && name[0])) &&
                    (dataLen == 0 || data) && (kind != OWED_ITEMS || (dataLen > 0 && dataLen % kOwedRecordSize == 0));
    if (!ok) {
        Line("NOT stored", roleId, name, kind, amount, reason, order, dataLen);
        return 0;
    }
    // Rows held before go first, so that a full queue keeps their order.
    if (t_held.rows.empty() &&
        QueueRow(roleId, name, kind, amount, reason, order, data, dataLen, ctx, ctxLen, dbIndex)) {
        Line("stored", roleId, name, kind, amount, reason, order, dataLen);
        return 1;
    }
    SHeldOwed h{roleId, name ? name : "", kind, amount, reason, order ? order : "",
                std::vector<u8>(data, data + dataLen), std::vector<u8>(), dbIndex};
    if (ctx && ctxLen) h.ctx.assign(ctx, ctx + ctxLen);
    h.Log("held until the database takes it");
    t_held.rows.push_back(std::move(h));
    SSetDBRequeue(&RequeueHeld);
    return 1;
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
