// Game-event rows of the common events of a world: money, experience, fatigue, reputation, tasks, items,
// premium items, rides, creatures, trades between players and battle scores. Each call finds its players in
// g_Players (by pool index), builds the texts of the row and hands one row to the calling core's logger
// (CommonLog: event, three UUID columns, text, 64-bit, 32-bit and unsigned numbers), with the database index
// of one of its players.
//
// An event code of -1 from the caller writes nothing. A call whose player is not in the pool, whose item is
// absent (index out of g_Items, a free entry, id 0), or whose ride or creature is null writes nothing. The
// third UUID column carries short texts too; they are cut to its 49 characters.
//
// Threads: a world core's thread, on players and objects of that world. No call reports failure.
//
// The helpers sit below the world: they read its players, items, rides and creatures through the plain
// accessors that the world installs at start (SSetLogicLogAccessors). Without them no row is written.
#pragma once
#include "platform/base.h"
#include "platform/logic_uuid.h"

struct SItemTemplateId;
class SCreature;
class SRide;

// What a row takes of a player, an item, a ride and a creature. The UUIDs point into the object read and
// live as long as it does.
struct SLogPlayerFacts {
    const SLUUID* uuid = nullptr;
    i32 dbIndex = -1;
    u32 onlineTime = 0;
};
struct SLogItemFacts {
    const SLUUID* uuid = nullptr;
    i32 tmpl[4] = {};  // genre, detail type, particular, level
    i32 count = 0;
};
struct SLogRideFacts {
    const SLUUID* uuid = nullptr;
    i32 templateId = 0, color = 0, level = 0, feedLv = 0;
    const char* templateName = nullptr;
};
struct SLogCreatureFacts {
    const SLUUID* uuid = nullptr;
    i32 templateId = 0, fit = 0, star = 0, skillCount = 0;
    const char* templateName = nullptr;
};

// Each reader fills its facts and returns 1, or returns 0 when there is nothing to read (a player not in the
// pool, an absent item, a null ride or creature).
struct SLogicLogAccessors {
    u32 (*player)(int index, SLogPlayerFacts& out) = nullptr;
    u32 (*item)(int index, SLogItemFacts& out) = nullptr;
    u32 (*ride)(const SRide* ride, SLogRideFacts& out) = nullptr;
    u32 (*creature)(const SCreature* creature, SLogCreatureFacts& out) = nullptr;
    // An item template id's genre, detail type, particular and level.
    void (*templateId)(const SItemTemplateId& id, i32 out[4]) = nullptr;
};
// Installs the world's readers; the table is kept by address and must outlive the process's cores (a static).
// Main thread, before the worlds run; null takes them away.
void SSetLogicLogAccessors(const SLogicLogAccessors* accessors);

class SLogicLogHelper {
public:
    // ---- one player; the player's database index ----
    static void LogPlayerExpEvent(int player, int amount, int event, int value);
    static void LogPlayerReputaion(int player, int amount, int event, unsigned int value);
    static void LogPlayerFatigueEvent(int player, int amount, int event, int value, int extra);
    static void LogBattleScoreEvent(int player, int extra, int amount, int event, int value);
    // Event 7 or 65, or an amount above 1000000, first sends the call stack as debug lines (category 15,
    // level 3), one frame a line.
    static void LogPlayerMoneyEvent(int player, int amount, int event, unsigned int value, const char* text);
    // The 64-bit column is the player's online time in seconds.
    static void LogPlayerTaskEvent(int player, int event, unsigned int value);
    static void LogPlayerComEvent(int player, int event, int value, unsigned int extra, long long number,
                                  const char* text);

    // ---- items of one player (by pool index in g_Items) ----
    static void LogPlayerComItemEvent(int player, int item, int event);
    // The reason goes into the third column (empty when null), the item's current count into the 32-bit one.
    static void LogPlayerRmvItem(int player, int item, int event, int value, const char* reason);
    // The third column is "number,source", or "number" without a source.
    static void LogPlayerAddItem(int player, int item, int event, int value, unsigned int extra, int number,
                                 const char* source);
    static void LogPlayerIBItemEvent(int player, int a, int b, int c, int d, int value, int number, int event,
                                     const SLUUID& item, const char* text);

    // ---- rides and creatures of one player ----
    static void LogPlayerOpRide(int player, SRide* ride, int event);
    static void LogPlayerAddCreature(int player, SCreature* creature, int event);
    static void LogPlayerRmvCreature(int player, SCreature* creature, int event);

    // ---- trades between two players (fixed events); the row names the giver first ----
    static void LogTradeMoneyEvent(int receiver, int giver, int amount);  // 2; the receiver's index
    static void LogTradeItemEvent(int giver, int receiver, const SItemTemplateId& tmpl, SLUUID item, int value,
                                  unsigned int extra);                  // 3; the receiver's index
    static void LogTradeCreatureEvent(int giver, int receiver, SCreature* creature);  // 199; the giver's
    static void LogSaleCreatureEvent(int seller, int buyer, SCreature* creature);     // 200; the seller's
    static void LogTradeRideEvent(int giver, int receiver, SRide* ride);              // 220; the giver's
};
