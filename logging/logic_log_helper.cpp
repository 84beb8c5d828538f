#include "logging/logic_log_helper.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "platform/utility.h"
#include "world/item/item.h"
#include "world/pet/creature.h"
#include "world/pet/ride.h"
#include "world/player/player.h"

namespace {

constexpr int kNoEvent = -1;
constexpr int kMoneyWatchAmount = 1000000;
constexpr int kEventTradeMoney = 2;
constexpr int kEventTradeItem = 3;
constexpr int kEventTradeCreature = 199;
constexpr int kEventSaleCreature = 200;
constexpr int kEventTradeRide = 220;

// The players the calls name: present in the pool and in use. A missing one writes no row rather than read
// a free slot.
SPlayer* Player(int index) { return SGetPlayerByIndex(index); }

void Row(int event, const SLUUID* first, const SLUUID* second, const SLUUID* third, long long number, int value,
         const char* text, unsigned int extra, int dbIndex) {
    if (ILogicLoger* loger = SGetLoger())
        loger->CommonLog(event, first, second, third, number, value, text, extra, dbIndex);
}

// One player's row with no item, ride or creature.
void PlayerRow(int player, int event, long long number, int value, const char* text, unsigned int extra) {
    if (event == kNoEvent) return;
    SPlayer* p = Player(player);
    if (!p) return;
    Row(event, &p->GetUUID(), nullptr, nullptr, number, value, text, extra, p->GetDBIndex());
}

struct STmplText {
    char text[64];
    explicit STmplText(int a, int b, int c, int d) {
        std::memset(text, 0, sizeof text);
        std::snprintf(text, sizeof text, "%d,%d,%d,%d", a, b, c, d);
    }
};

STmplText ItemText(const SItem& item) {
    return STmplText(item.GetGenre(), item.GetDetailType(), item.GetParticular(), item.GetLevel());
}

int SkillCount(const SCreature& c) { return static_cast<int>(c.GetSkillCount()) + 1; }

// The template's name as the third column: at most 49 characters, empty when there is none.
SLUUID NameColumn(const char* name) { return SLUUID(name ? name : ""); }

void CreatureHolding(int player, SCreature* creature, int event) {
    if (event == kNoEvent || !creature) return;
    SPlayer* p = Player(player);
    if (!p) return;
    char text[128] = {};
    std::snprintf(text, sizeof text, "TmpId=%d,Fit=%d,Star=%d,SkillCnt=%d", creature->GetTemplateID(),
                  creature->GetUnaryAttr(creature_unary_fit), creature->GetBaseStarP(), SkillCount(*creature));
    SLUUID name = NameColumn(creature->GetTemplateStrVal(1));
    Row(event, &p->GetUUID(), &creature->GetUUID(), &name, 0, 0, text, 0, p->GetDBIndex());
}

void CreatureTrade(int event, int from, int to, SCreature* creature) {
    SPlayer* a = Player(from);
    SPlayer* b = Player(to);
    if (!a || !b || !creature) return;
    const char* name = creature->GetTemplateStrVal(1);
    char text[160] = {};
    std::snprintf(text, sizeof text, "Name=%s,Fit=%d,Star=%d,SkillCnt=%d", name ? name : "",
                  creature->GetUnaryAttr(creature_unary_fit), creature->GetBaseStarP(), SkillCount(*creature));
    Row(event, &a->GetUUID(), &b->GetUUID(), &creature->GetUUID(), 0, 0, text, 0, a->GetDBIndex());
}

}  // namespace

// ---- one player ----

void SLogicLogHelper::LogPlayerExpEvent(int player, int amount, int event, int value) {
    PlayerRow(player, event, amount, value, nullptr, 0);
}

void SLogicLogHelper::LogPlayerReputaion(int player, int amount, int event, unsigned int value) {
    PlayerRow(player, event, amount, static_cast<int>(value), nullptr, 0);
}

void SLogicLogHelper::LogPlayerFatigueEvent(int player, int amount, int event, int value, int extra) {
    PlayerRow(player, event, amount, value, nullptr, static_cast<unsigned int>(extra));
}

void SLogicLogHelper::LogBattleScoreEvent(int player, int extra, int amount, int event, int value) {
    PlayerRow(player, event, amount, value, nullptr, static_cast<unsigned int>(extra));
}

void SLogicLogHelper::LogPlayerMoneyEvent(int player, int amount, int event, unsigned int value, const char* text) {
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
    SPlayer* p = Player(player);
    if (!p) return;
    Row(event, &p->GetUUID(), nullptr, nullptr, static_cast<long long>(p->GetOnlineTime()), static_cast<int>(value),
        nullptr, 0, p->GetDBIndex());
}

void SLogicLogHelper::LogPlayerComEvent(int player, int event, int value, unsigned int extra, long long number,
                                        const char* text) {
    PlayerRow(player, event, number, value, text, extra);
}

// ---- items ----

void SLogicLogHelper::LogPlayerComItemEvent(int player, int item, int event) {
    if (event == kNoEvent) return;
    SItem* it = SGetItemByIndex(item);
    SPlayer* p = it ? Player(player) : nullptr;
    if (!p) return;
    STmplText text = ItemText(*it);
    Row(event, &p->GetUUID(), &it->GetUUID(), nullptr, 0, 0, text.text, 0, p->GetDBIndex());
}

void SLogicLogHelper::LogPlayerRmvItem(int player, int item, int event, int value, const char* reason) {
    if (event == kNoEvent) return;
    SItem* it = SGetItemByIndex(item);
    SPlayer* p = it ? Player(player) : nullptr;
    if (!p) return;
    STmplText text = ItemText(*it);
    SLUUID third(reason ? reason : "");
    Row(event, &p->GetUUID(), &it->GetUUID(), &third, value, it->GetItemCount(), text.text, 0, p->GetDBIndex());
}

void SLogicLogHelper::LogPlayerAddItem(int player, int item, int event, int value, unsigned int extra, int number,
                                       const char* source) {
    if (event == kNoEvent) return;
    SItem* it = SGetItemByIndex(item);
    SPlayer* p = it ? Player(player) : nullptr;
    if (!p) return;
    STmplText text = ItemText(*it);
    char from[SLUUID::kSize] = {};
    if (source) std::snprintf(from, sizeof from, "%d,%s", number, source);
    else std::snprintf(from, sizeof from, "%d", number);
    SLUUID third(from);
    Row(event, &p->GetUUID(), &it->GetUUID(), &third, value, static_cast<int>(extra), text.text, 0,
        p->GetDBIndex());
}

void SLogicLogHelper::LogPlayerIBItemEvent(int player, int a, int b, int c, int d, int value, int number, int event,
                                           const SLUUID& item, const char* text) {
    if (event == kNoEvent) return;
    SPlayer* p = Player(player);
    if (!p) return;
    STmplText tmpl(a, b, c, d);
    SLUUID third(text ? text : "");
    Row(event, &p->GetUUID(), &item, &third, number, value, tmpl.text, 0, p->GetDBIndex());
}

// ---- rides and creatures ----

void SLogicLogHelper::LogPlayerOpRide(int player, SRide* ride, int event) {
    if (event == kNoEvent || !ride) return;
    SPlayer* p = Player(player);
    if (!p) return;
    char text[128] = {};
    std::snprintf(text, sizeof text, "TmpId=%d,Color=%d,Lv=%d,FeedLv=%d", ride->GetTemplateId(),
                  ride->GetColor(), ride->GetLevel(), ride->GetFeedLv());
    SLUUID name = NameColumn(ride->GetTemplateName());
    Row(event, &p->GetUUID(), &ride->GetUUID(), &name, 0, 0, text, 0, p->GetDBIndex());
}

void SLogicLogHelper::LogPlayerAddCreature(int player, SCreature* creature, int event) {
    CreatureHolding(player, creature, event);
}

void SLogicLogHelper::LogPlayerRmvCreature(int player, SCreature* creature, int event) {
    CreatureHolding(player, creature, event);
}

// ---- trades ----

void SLogicLogHelper::LogTradeMoneyEvent(int receiver, int giver, int amount) {
    SPlayer* r = Player(receiver);
    SPlayer* g = Player(giver);
    if (!r || !g) return;
    Row(kEventTradeMoney, &g->GetUUID(), &r->GetUUID(), nullptr, amount, 0, nullptr, 0, r->GetDBIndex());
}

void SLogicLogHelper::LogTradeItemEvent(int giver, int receiver, const SItemTemplateId& tmpl, SLUUID item, int value,
                                        unsigned int extra) {
    SPlayer* g = Player(giver);
    SPlayer* r = Player(receiver);
    if (!g || !r) return;
    STmplText text(tmpl.genre, tmpl.detailType, tmpl.particular, tmpl.level);
    Row(kEventTradeItem, &g->GetUUID(), &r->GetUUID(), &item, value, static_cast<int>(extra), text.text, 0,
        r->GetDBIndex());
}

void SLogicLogHelper::LogTradeCreatureEvent(int giver, int receiver, SCreature* creature) {
    CreatureTrade(kEventTradeCreature, giver, receiver, creature);
}

void SLogicLogHelper::LogSaleCreatureEvent(int seller, int buyer, SCreature* creature) {
    CreatureTrade(kEventSaleCreature, seller, buyer, creature);
}

void SLogicLogHelper::LogTradeRideEvent(int giver, int receiver, SRide* ride) {
    SPlayer* g = Player(giver);
    SPlayer* r = Player(receiver);
    if (!g || !r || !ride) return;
    const char* name = ride->GetTemplateName();
    char text[160] = {};
    std::snprintf(text, sizeof text, "TmpName=%s,Color=%d,Lv=%d,FeedLv=%d", name ? name : "", ride->GetColor(),
                  ride->GetLevel(), ride->GetFeedLv());
    Row(kEventTradeRide, &g->GetUUID(), &r->GetUUID(), &ride->GetUUID(), 0, 0, text, 0, g->GetDBIndex());
}
