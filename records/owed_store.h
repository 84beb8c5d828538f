// What is owed to a role that was not there to take it (it left before an answer, or it was never online),
// kept in the data database (table owed, sql/data/098_owed.sql) by role id, so a rename moves nothing and a
// later role of the old name gets nothing. Each row is delivered once: the role's world takes all of its rows
// in one transaction when the role enters the game and hands each to the player (money to the purse, items
// to the bag and what does not fit by system mail, premium currency and VIP points back through the account
// by their order); a row the world cannot hand out goes back into the store for the next login.
//
// How to use it, from the center or a world: when money, items or an order's refund cannot reach a player
// because it left, call SStoreOwed (or one of its short forms) with the role id, on the core's own thread,
// with the database index the role's data lives in (-1 this server's). There is no answer to wait for: the
// call writes a running-log line either way, and a row stored is delivered at the role's next login.
// A row whose call cannot be queued now (the queue is full, the connection closed) is kept on the core's thread
// and queued again at the start of each of its passes until the database takes it.
#pragma once
#include "platform/base.h"

class IProcResult;

// The kinds of row; the numbers are stored.
enum SOwedKind : i32 {
    OWED_MONEY = 1,      // amount to the purse (Earn with reason)
    OWED_BINDMONEY = 2,  // amount of bound money (BindEarn with reason)
    OWED_ITEMS = 3,      // data: item transfer records of kOwedRecordSize bytes; reason the item log event
    OWED_IBREFUND = 4,   // amount of premium currency back from order (IBRefund)
    OWED_VIPSCORE = 5,   // the VIP points of order back (VIPPointRefund)
    OWED_VOUCHER = 6,    // amount of vouchers
    OWED_MAILSEND = 7,   // a mail send's money (amount) and attachments (data); stored by the mail part only
};

constexpr u32 kOwedRecordSize = 473;
constexpr u32 kOwedOrderSize = 65;

// One row of a TakeOwed result; data points into the result and lives as long as it.
struct SOwedRow {
    u32 id = 0;
    i32 kind = 0;
    i32 amount = 0;
    i32 reason = 0;
    char order[kOwedOrderSize] = {};
    const u8* data = nullptr;
    u32 dataLen = 0;
};

// Stores amount of kind (OWED_MONEY..OWED_VOUCHER) for role roleId, or for roleId 0 for the live role named
// name. order names the paid order of kinds 4 and 5 (null: none); data/dataLen the records of kind 3. ctx
// null: no answer comes back; else the answer (@result 1, row: the new id) goes to the module of ctx[0].
// Returns 1 when queued or kept to be queued again; 0 for a bad kind, a negative amount or no role.
// Center or world core thread.
u32 SStoreOwed(u32 roleId, const char* name, SOwedKind kind, i32 amount, i32 reason, const char* order,
               const u8* data, u32 dataLen, int dbIndex, const u8* ctx = nullptr, u32 ctxLen = 0);
inline u32 SStoreOwedMoney(u32 roleId, i32 amount, i32 reason, int dbIndex) {
    return SStoreOwed(roleId, nullptr, OWED_MONEY, amount, reason, nullptr, nullptr, 0, dbIndex);
}
inline u32 SStoreOwedBindMoney(u32 roleId, i32 amount, i32 reason, int dbIndex) {
    return SStoreOwed(roleId, nullptr, OWED_BINDMONEY, amount, reason, nullptr, nullptr, 0, dbIndex);
}
// records: count records of kOwedRecordSize bytes each.
inline u32 SStoreOwedItems(u32 roleId, const u8* records, u32 count, i32 logEvent, int dbIndex) {
    return SStoreOwed(roleId, nullptr, OWED_ITEMS, 0, logEvent, nullptr, records, count * kOwedRecordSize, dbIndex);
}
inline u32 SStoreOwedIBRefund(u32 roleId, const char* order, i32 amount, int dbIndex) {
    return SStoreOwed(roleId, nullptr, OWED_IBREFUND, amount, 0, order, nullptr, 0, dbIndex);
}
inline u32 SStoreOwedVIPScore(u32 roleId, const char* order, i32 points, int dbIndex) {
    return SStoreOwed(roleId, nullptr, OWED_VIPSCORE, points, 0, order, nullptr, 0, dbIndex);
}
inline u32 SStoreOwedVoucher(u32 roleId, i32 amount, int dbIndex) {
    return SStoreOwed(roleId, nullptr, OWED_VOUCHER, amount, 0, nullptr, nullptr, 0, dbIndex);
}

// Queues TakeOwed for the role with the caller's context; 1 when queued.
u32 STakeOwed(u32 roleId, const u8* ctx, u32 ctxLen, int dbIndex);
// Reads row `row` of a TakeOwed result; 0 (out untouched) when the row is missing or malformed (an unknown
// kind, a negative amount, item data not made of whole records).
u32 SReadOwedRow(IProcResult* r, u32 row, SOwedRow& out);
// Puts a taken row back (the player left before it could be handed out, or it could not be placed); 1 when
// queued. A mail send's row goes back as money and items, so it no longer waits for its mail.
u32 SRestoreOwed(u32 roleId, const SOwedRow& row, int dbIndex);
