/*
 * Turns game events into rows for the calling core's logger. A call first resolves its players and
 * objects into small fact structures through the installed accessor table, and gives up silently
 * if one of them cannot be read. It then formats its texts in local buffers and passes pointers to
 * them through Row, which reaches the logger. Simple player events share PlayerRow, while creature
 * events share CreatureHolding and CreatureTrade. The accessor table must be installed first, and
 * objects must still be readable when their event is logged.
 */
#include "logging/logic_log_helper.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "platform/utility.h"

namespace {

constexpr int kNoEvent = -1;
constexpr int kMoneyWatchAmount = 1000000;
constexpr int kEventTradeMoney = 2;
constexpr int kEventTradeItem = 3;
constexpr int kEventTradeCreature = 199;
constexpr int kEventSaleCreature = 200;
constexpr int kEventTradeRide = 220;

// Loaded with acquire at each lookup, to pair with the release store in SSetLogicLogAccessors: a
// thread that sees the table also sees its filled entries.
std::atomic<const SLogicLogAccessors*> g_access{nullptr};

// The players the calls name: present in the pool and in use. A missing one writes no row rather than read
// a free slot.
struct SPlayerAt : SLogPlayerFacts {
    u32 ok = 0;
    explicit SPlayerAt(int index) {
        const SLogicLogAccessors* a = g_access.load(std::memory_order_acquire);
        // The order matters: the table and its entry are tested before the call, and uuid after
        // it, since the reader fills it through the base part of this object. A reader that
        // returns 1 but leaves uuid null counts as a missing player.
        ok = a && a->player && a->player(index, *this) && uuid ? 1 : 0;
    }
};

struct SItemAt : SLogItemFacts {
    u32 ok = 0;
    explicit SItemAt(int index) {
        const SLogicLogAccessors* a = g_access.load(std::memory_order_acquire);
        ok = a && a->item && a->item(index, *this) && uuid ? 1 : 0;
    }
};

u32 RideFacts(const SRide* ride, SLogRideFacts& out) {
    const SLogicLogAccessors* a = g_access.load(std::memory_order_acquire);
    // The null test comes first, so a reader is not called with a null ride. The facts in out may
    // be used only when this returns 1.
    return ride && a && a->ride && a->ride(ride, out) && out.uuid ? 1 : 0;
}

u32 CreatureFacts(const SCreature* creature, SLogCreatureFacts& out) {
    const SLogicLogAccessors* a = g_access.load(std::memory_order_acquire);
    return creature && a && a->creature && a->creature(creature, out) && out.uuid ? 1 : 0;
}

// number goes to the 64-bit column, value to the 32-bit one and extra to the unsigned one. The
// types convert silently into each other, so a swapped pair still compiles. On a thread without a
// logger the row is dropped.
void Row(int event, const SLUUID* first, const SLUUID* second, const SLUUID* third, long long number, int value,
         const char* text, unsigned int extra, int dbIndex) {
    if (ILogicLoger* loger = SGetLoger())
        loger->CommonLog(event, first, second, third, number, value, text, extra, dbIndex);
}

// One player's row with no item, ride or creature.
void PlayerRow(int player, int event, long long number, int value, const char* text, unsigned int extra) {
    if (event == kNoEvent) return;
    SPlayerAt p(player);
    if (!p.ok) return;
    Row(event, p.uuid, nullptr, nullptr, number, value, text, extra, p.dbIndex);
}

struct STmplText {
    char text[64];
    explicit STmplText(const i32 t[4]) {
        std::memset(text, 0, sizeof text);
        // Four ints of at most 11 characters, three commas and the terminator need 48 bytes, so
        // the text is not cut. Callers keep the object in a named local so that the pointer stays
        // valid through the Row call.
        std::snprintf(text, sizeof text, "%d,%d,%d,%d", t[0], t[1], t[2], t[3]);
    }
};

// The template's name as the third column: at most 49 characters, empty when there is none.
SLUUID NameColumn(const char* name) { return SLUUID(name ? name : ""); }

void CreatureHolding(int player, SCreature* creature, int event) {
    SLogCreatureFacts c;
    // Testing the event first skips the lookups for a disabled event. The facts of the creature
    // are filled by the last test, so nothing may use c above this line.
    if (event == kNoEvent || !CreatureFacts(creature, c)) return;
    SPlayerAt p(player);
    if (!p.ok) return;
    char text[128] = {};
    std::snprintf(text, sizeof text, "TmpId=%d,Fit=%d,Star=%d,SkillCnt=%d", c.templateId, c.fit, c.star,
                  c.skillCount);
    SLUUID name = NameColumn(c.templateName);
    Row(event, p.uuid, c.uuid, &name, 0, 0, text, 0, p.dbIndex);
}

// The two players and the creature fill all three UUID columns, so the template name goes into the
// text here, unlike in CreatureHolding. The row carries the database index of the player passed as
// from.
void CreatureTrade(int event, int from, int to, SCreature* creature) {
    SPlayerAt a(from);
    SPlayerAt b(to);
    SLogCreatureFacts c;
    if (!a.ok || !b.ok || !CreatureFacts(creature, c)) return;
    char text[160] = {};
    // The name comes first and has no length limit of its own; if it is very long, the cut at 159
    // characters takes the figures behind it.
    std::snprintf(text, sizeof text, "Name=%s,Fit=%d,Star=%d,SkillCnt=%d", c.templateName ? c.templateName : "",
                  c.fit, c.star, c.skillCount);
    Row(event, a.uuid, b.uuid, c.uuid, 0, 0, text, 0, a.dbIndex);
}

}  // namespace

void SSetLogicLogAccessors(const SLogicLogAccessors* accessors) {
    g_access.store(accessors, std::memory_order_release);
}

// ---- one player ----

void SLogicLogHelper::LogPlayerExpEvent(int player, int amount, int event, int value) {
    PlayerRow(player, event, amount, value, nullptr, 0);
}

void SLogicLogHelper::LogPlayerReputaion(int player, int amount, int event, unsigned int value) {
    // The unsigned value is stored in a signed column, so 4294967295 is written as -1.
    PlayerRow(player, event, amount, static_cast<int>(value), nullptr, 0);
}

void SLogicLogHelper::LogPlayerFatigueEvent(int player, int amount, int event, int value, int extra) {
    PlayerRow(player, event, amount, value, nullptr, static_cast<unsigned int>(extra));
}

// Here extra is the second parameter, while LogPlayerFatigueEvent takes it last. Both lists are
// plain ints, so the compiler does not notice a mix-up.
void SLogicLogHelper::LogBattleScoreEvent(int player, int extra, int amount, int event, int value) {
    PlayerRow(player, event, amount, value, nullptr, static_cast<unsigned int>(extra));
}

void SLogicLogHelper::LogPlayerMoneyEvent(int player, int amount, int event, unsigned int value, const char* text) {
    // PlayerRow makes the same test, but it is needed here too, or a disabled event with a large
    // amount would still write its call stack.
    if (event == kNoEvent) return;
    // Unusual money changes leave the code path that made them in the debug log.
    if (event == 7 || event == 65 || amount > kMoneyWatchAmount) {
        if (ILogicLoger* loger = SGetLoger()) {
            char rows[SBACKTRACE_ROWS][SBACKTRACE_ROW_SIZE];
            i32 n = SBacktrace(rows);
            for (i32 i = 0; i < n; ++i) loger->SysDbgLog(rows[i], 15, 3);
        }
    }
    PlayerRow(player, event, amount, static_cast<int>(value), text, 0);
}

void SLogicLogHelper::LogPlayerTaskEvent(int player, int event, unsigned int value) {
    if (event == kNoEvent) return;
    // Does its own lookup rather than use PlayerRow, because the online time for the 64-bit column
    // comes from the facts of the player.
    SPlayerAt p(player);
    if (!p.ok) return;
    Row(event, p.uuid, nullptr, nullptr, static_cast<long long>(p.onlineTime), static_cast<int>(value), nullptr, 0,
        p.dbIndex);
}

void SLogicLogHelper::LogPlayerComEvent(int player, int event, int value, unsigned int extra, long long number,
                                        const char* text) {
    PlayerRow(player, event, number, value, text, extra);
}

// ---- items ----

void SLogicLogHelper::LogPlayerComItemEvent(int player, int item, int event) {
    if (event == kNoEvent) return;
    SItemAt it(item);
    if (!it.ok) return;
    SPlayerAt p(player);
    if (!p.ok) return;
    STmplText text(it.tmpl);
    Row(event, p.uuid, it.uuid, nullptr, 0, 0, text.text, 0, p.dbIndex);
}

void SLogicLogHelper::LogPlayerRmvItem(int player, int item, int event, int value, const char* reason) {
    if (event == kNoEvent) return;
    // The item is read from the pool for its template, count and UUID, so a removal must be logged
    // before the entry is freed; afterwards no row is written.
    SItemAt it(item);
    if (!it.ok) return;
    SPlayerAt p(player);
    if (!p.ok) return;
    STmplText text(it.tmpl);
    SLUUID third(reason ? reason : "");
    // value takes the 64-bit column because the 32-bit one holds the count of the item.
    Row(event, p.uuid, it.uuid, &third, value, it.count, text.text, 0, p.dbIndex);
}

void SLogicLogHelper::LogPlayerAddItem(int player, int item, int event, int value, unsigned int extra, int number,
                                       const char* source) {
    if (event == kNoEvent) return;
    SItemAt it(item);
    if (!it.ok) return;
    SPlayerAt p(player);
    if (!p.ok) return;
    STmplText text(it.tmpl);
    char from[SLUUID::kSize] = {};
    // The number stands first so that a long source is cut at its end and the number survives.
    // Number 5 with source "shop" gives "5,shop".
    if (source) std::snprintf(from, sizeof from, "%d,%s", number, source);
    else std::snprintf(from, sizeof from, "%d", number);
    SLUUID third(from);
    // As for a removal, value goes to the 64-bit column; extra goes to the 32-bit one as a signed
    // number, and the unsigned column stays 0.
    Row(event, p.uuid, it.uuid, &third, value, static_cast<int>(extra), text.text, 0, p.dbIndex);
}

// The UUID and the four template numbers come from the caller, so the item need not be in the
// pool. The columns differ from LogPlayerAddItem: number is the 64-bit one here and value the
// 32-bit one.
void SLogicLogHelper::LogPlayerIBItemEvent(int player, int a, int b, int c, int d, int value, int number, int event,
                                           const SLUUID& item, const char* text) {
    if (event == kNoEvent) return;
    SPlayerAt p(player);
    if (!p.ok) return;
    const i32 t[4] = {a, b, c, d};
    STmplText tmpl(t);
    SLUUID third(text ? text : "");
    Row(event, p.uuid, &item, &third, number, value, tmpl.text, 0, p.dbIndex);
}

// ---- rides and creatures ----

void SLogicLogHelper::LogPlayerOpRide(int player, SRide* ride, int event) {
    SLogRideFacts r;
    if (event == kNoEvent || !RideFacts(ride, r)) return;
    SPlayerAt p(player);
    if (!p.ok) return;
    char text[128] = {};
    std::snprintf(text, sizeof text, "TmpId=%d,Color=%d,Lv=%d,FeedLv=%d", r.templateId, r.color, r.level, r.feedLv);
    // The name gets a column of its own, so the text holds just the four figures. It is a local
    // that lives past the Row call.
    SLUUID name = NameColumn(r.templateName);
    Row(event, p.uuid, r.uuid, &name, 0, 0, text, 0, p.dbIndex);
}

void SLogicLogHelper::LogPlayerAddCreature(int player, SCreature* creature, int event) {
    CreatureHolding(player, creature, event);
}

// Writes the same row as LogPlayerAddCreature, so the event code alone tells a gain from a loss.
// The creature must still exist at the call, because its facts are read from it.
void SLogicLogHelper::LogPlayerRmvCreature(int player, SCreature* creature, int event) {
    CreatureHolding(player, creature, event);
}

// ---- trades ----

void SLogicLogHelper::LogTradeMoneyEvent(int receiver, int giver, int amount) {
    SPlayerAt r(receiver);
    SPlayerAt g(giver);
    if (!r.ok || !g.ok) return;
    Row(kEventTradeMoney, g.uuid, r.uuid, nullptr, amount, 0, nullptr, 0, r.dbIndex);
}

void SLogicLogHelper::LogTradeItemEvent(int giver, int receiver, const SItemTemplateId& tmpl, SLUUID item, int value,
                                        unsigned int extra) {
    SPlayerAt g(giver);
    SPlayerAt r(receiver);
    const SLogicLogAccessors* a = g_access.load(std::memory_order_acquire);
    // g.ok is 1 only if a table was installed, which is why a is used without a null test; this
    // relies on the table staying in place while worlds run. The templateId entry is optional and
    // is tested by itself.
    if (!g.ok || !r.ok || !a->templateId) return;
    i32 t[4] = {};
    a->templateId(tmpl, t);
    STmplText text(t);
    // item was passed by value, so its address is that of a local copy, valid until this method
    // returns.
    Row(kEventTradeItem, g.uuid, r.uuid, &item, value, static_cast<int>(extra), text.text, 0, r.dbIndex);
}

void SLogicLogHelper::LogTradeCreatureEvent(int giver, int receiver, SCreature* creature) {
    CreatureTrade(kEventTradeCreature, giver, receiver, creature);
}

void SLogicLogHelper::LogSaleCreatureEvent(int seller, int buyer, SCreature* creature) {
    CreatureTrade(kEventSaleCreature, seller, buyer, creature);
}

void SLogicLogHelper::LogTradeRideEvent(int giver, int receiver, SRide* ride) {
    SPlayerAt g(giver);
    SPlayerAt r(receiver);
    SLogRideFacts d;
    if (!g.ok || !r.ok || !RideFacts(ride, d)) return;
    char text[160] = {};
    // The UUID of the ride takes the third column here, so the template name moves into the text;
    // LogPlayerOpRide has that column free and puts the name there.
    std::snprintf(text, sizeof text, "TmpName=%s,Color=%d,Lv=%d,FeedLv=%d", d.templateName ? d.templateName : "",
                  d.color, d.level, d.feedLv);
    Row(kEventTradeRide, g.uuid, r.uuid, d.uuid, 0, 0, text, 0, g.dbIndex);
}
