/*
 * Decides which player a kill belongs to and pays it out as experience, money and items.
 * RefreshBelong gives the kill to an attacking player's avatar, and Active counts that hold down.
 * At death DoPulish checks the holder, pays experience through ContributeExp, takes the drop rules
 * from the template or from ResetDropHit, and draws for the holder or for each teammate on the
 * map. FindPlaceToPlaceObj finds the spot for each object. Player data comes through the hooks in
 * g_ops, so SSetDeathRewardOps must run first; without a full set no kill is assigned or paid.
 */
#include "world/npc/npc_deathpunisher.h"

#include <cstdio>
#include <string>

#include "core/server_core.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "nav/map_geometry.h"
#include "world/combat/numeric.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfg.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"
#include "world/npc/npc_validater.h"

namespace {

// Drops made while the death is processed (its hooks run before the death state begins) are a dead actor's.
u32 DeadDrop(const SNpc* npc) { return npc->IsDead() || npc->GetKillerIndex() != -1 ? 1 : 0; }

SDeathRewardOps g_ops{};
bool g_hasOps = false;

constexpr u32 kMaxTeam = 32;
constexpr i32 kAngleMod = 65535;
constexpr i32 kMinDropDist = 200;
constexpr i32 kTaskRestrictCol = 39;
constexpr i32 kComInstanceObjLifetime = 53;  // item_cominstance_objlifetime
constexpr u32 kNoRestrict = 0xFFFFFFFFu;
constexpr u32 kOwnerLevelExpFlag = 0x1000;
// Template columns of the drop strategies: variant -1..2, option 0..1, nine attributes each.
constexpr i32 kStrategyBase = 595;

enum SDropAttr : i32 {
    SDA_CHANCE_LOW,
    SDA_CHANCE_HIGH,
    SDA_MONEY_RULE,
    SDA_ITEM_RULE,
    SDA_MONEY_LOW,
    SDA_MONEY_HIGH,
    SDA_ITEM_LOW,
    SDA_ITEM_HIGH,
    SDA_SECOND_MONEY_RULE,
};

i32 DropAttr(const SNpcTemplateQueryer& q, i32 variant, i32 option, i32 attr) {
    if (variant < -1 || variant > 2 || option < 0 || option > 1) return -1;
    // Each variant spans 18 columns, two options of nine. Variant -1, option 0 starts at 595 - 18
    // = 577, and variant 2, option 1, attribute 8 ends at 595 + 36 + 9 + 8 = 648.
    return q.Int(kStrategyBase + 18 * variant + 9 * option + attr);
}

// The kill experience of a template for an actor of that level on a map of that level variant (-1..2).
i32 KillExpAt(u32 templateId, i32 variant, i32 level) {
    SNpcTemplateQueryer q(templateId);
    if (!q.IsValid()) return 0;
    // Four columns per variant, with -1 first: variant 1 starts 4 * 2 = 8 columns after
    // SNTC_KILLEXP_0. Values out of range fall back to the first group.
    const i32 base = SNTC_KILLEXP_0 + 4 * (variant >= 0 && variant <= 2 ? variant + 1 : 0);
    const i32 a = q.Int(base);
    return a > 0 ? SNpcNumeric::LevelComput(level, a, q.Int(base + 1), q.Int(base + 2), q.Int(base + 3)) : 0;
}

// A game-event row of a drop: the dead actor's template id as the text.
void LogDrop(i32 event, const SNpc* npc, long long amount, const char* itemText) {
    ILogicLoger* log = SGetLoger();
    if (!log) return;
    char tpl[16];
    std::snprintf(tpl, sizeof tpl, "%u", npc->GetTemplateId());
    const SLUUID item(itemText);
    log->CommonLog(event, nullptr, nullptr, itemText ? &item : nullptr, amount, 0, tpl, 0, -1);
}

// A template as the drop events write it.
std::string TemplateText(const SItemTemplateId& tpl) {
    // Four ints of up to 11 characters, three commas and the terminator take exactly 48 bytes.
    char text[48];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", tpl.genre, tpl.detailType, tpl.particular, tpl.level);
    return text;
}

SNpc* LiveNpc(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    return n && n->IsValid() ? n : nullptr;
}

i32 PersistTime() {
    const SNpcCfg* cfg = SGetNpcCfg();
    return cfg ? cfg->Common(SNCK_DROP_PERSIST_TIME) : 0;
}

// The player behind an attacking actor: an avatar's own, a pet body's owner.
SPlayer* PlayerBehind(const SNpc* attacker) {
    if (!attacker) return nullptr;
    if (attacker->GetKind() == 0) return attacker->GetPlayer();
    return attacker->GetKind() == 3 ? attacker->GetOwnerPlayer() : nullptr;
}

i32 ItemCfgInt(i32 key) {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg ? cfg->Int(0, key) : 0;
}

}  // namespace

void SSetDeathRewardOps(const SDeathRewardOps& ops) {
    g_ops = ops;
    // One missing hook of this list turns the whole set off, so code that has tested g_hasOps may
    // call these without testing each.
    g_hasOps = ops.poolIndex && ops.avatarOf && ops.antiState && ops.level && ops.teamId && ops.teamMode &&
               ops.teamMembers && ops.addExp && ops.setting && ops.taskAddItem && ops.countItem && ops.abradeEquips;
}

const SDeathRewardOps* SGetDeathRewardOps() { return g_hasOps ? &g_ops : nullptr; }

void SDeathPunisher::Init(int ownerIndex) {
    m_owner = ownerIndex;
    m_belongTime = 0;
    m_belongId = 0, m_belongIndex = -1;
    m_placeMode = 0;
    m_angleOffset = 0;
    m_arc = 21845;
    m_third = 360;
    m_sector = 0;
    m_hit = SDropHit();
}

SNpc* SDeathPunisher::Owner() const { return LiveNpc(m_owner); }

SNpcValidater SDeathPunisher::GetBelong() const { return SNpcValidater(m_belongId, m_belongIndex); }

void SDeathPunisher::ClearBelong() {
    m_belongTime = 0;
    m_belongId = 0, m_belongIndex = -1;
}

// Drops a holder that the validater no longer accepts for this owner. RefreshBelong and DoPulish
// run it before they read the holder.
void SDeathPunisher::ChkBelong() {
    if (!GetBelong().IsValidToNpc(m_owner)) m_belongId = 0, m_belongIndex = -1;
}

SPlayer* SDeathPunisher::BelongPlayer() const {
    SNpc* avatar = GetBelong().Get();
    return avatar && avatar->GetKind() == 0 ? avatar->GetPlayer() : nullptr;
}

// Gives the kill to the player behind the attacker, or renews the hold. The avatar becomes the
// holder even when a pet did the hitting. Owners of kinds other than 1 and 4, or with bit 1 of the
// death mode set, are not assigned.
void SDeathPunisher::RefreshBelong(int attackerIdx) {
    SNpc* owner = Owner();
    SNpc* attacker = LiveNpc(attackerIdx);
    if (!owner || !attacker || !g_hasOps) return;
    if ((owner->GetKind() != 1 && owner->GetKind() != 4) || (owner->GetDeathMode() & 1)) return;
    SPlayer* player = PlayerBehind(attacker);
    SNpc* avatar = player ? g_ops.avatarOf(player) : nullptr;
    if (!avatar || !avatar->IsValid()) return;
    ChkBelong();
    // A different holder keeps the kill unless both players share a team. Team 0 means none, so
    // two players without a team do not match.
    if (SNpc* held = GetBelong().Get(); held && held != avatar) {
        SPlayer* holder = BelongPlayer();
        const u32 team = g_ops.teamId(player);
        if (!holder || team == 0 || g_ops.teamId(holder) != team) return;
    }
    m_belongId = avatar->GetID(), m_belongIndex = avatar->GetIndex();
    const i32 t = PersistTime();
    // At least 1, because Active ignores a time of 0 and the hold would then not run out.
    m_belongTime = t < 1 ? 1 : t;
}

// Takes one off the hold per call and clears the holder on reaching 0. Owners of kind 4 are not
// counted down here.
void SDeathPunisher::Active() {
    SNpc* owner = Owner();
    if (!owner || owner->GetKind() != 1 || (owner->GetDeathMode() & 1) || m_belongTime <= 0) return;
    if (--m_belongTime == 0) m_belongId = 0, m_belongIndex = -1;
}

void SDeathPunisher::SetDropObjPosRange(int angleOffset, int arc, int third) {
    m_placeMode = 1;
    m_angleOffset = angleOffset;
    m_arc = arc;
    m_third = third;
}

// Rules set here replace the template's drop strategy in DoPulish; with all three rule ids 0 the
// template is used again.
void SDeathPunisher::ResetDropHit(u32 itemRule, int itemLow, int itemHigh, u32 moneyRule, u32 secondMoneyRule,
                                  int moneyLow, int moneyHigh, int chanceLow, int chanceHigh) {
    m_hit.itemRule = itemRule, m_hit.itemLow = itemLow, m_hit.itemHigh = itemHigh;
    m_hit.moneyRule = moneyRule, m_hit.secondMoneyRule = secondMoneyRule;
    m_hit.moneyLow = moneyLow, m_hit.moneyHigh = moneyHigh;
    m_hit.chanceLow = chanceLow, m_hit.chanceHigh = chanceHigh;
}

// Each option covers the rolls above low up to and including high. With windows 0-3000 and
// 3000-10000, a roll of 3000 picks option 0, 3001 picks option 1 and 0 picks none. The first match
// wins where windows overlap.
i32 SDeathPunisher::ChooseOption(const i32 low[2], const i32 high[2], u32 r) {
    for (i32 o = 0; o < 2; ++o)
        if (static_cast<i64>(low[o]) < r && static_cast<i64>(r) <= high[o]) return o;
    return -1;
}

// The low end is left out when low is below high: 2 to 5 with a roll of 0 gives 3. Otherwise the
// result is low.
i32 SDeathPunisher::DrawCount(i32 low, i32 high) {
    return low < high ? low + static_cast<i32>(SLogicRand(high - low)) + 1 : low;
}

void SDeathPunisher::DoPulish() {
    SNpc* npc = Owner();
    if (!npc || (npc->GetDeathMode() & 1) || !npc->GetMap() || !g_hasOps) return;
    SMap* map = npc->GetMap();
    if (npc->GetKind() == 0) {
        if (map->IsGamingInstance()) DoPlayerPulish();
        return;
    }
    ChkBelong();
    SPlayer* owner = BelongPlayer();
    SNpc* killer = LiveNpc(npc->GetKillerIndex());
    // With no live killer the owner's avatar stands in, since drops are placed relative to it.
    if (!killer && owner) killer = g_ops.avatarOf(owner);
    // State 3 ends the payout before experience as well as drops; state 2 merely adds a 50 percent
    // test to the draws later.
    if (owner && g_ops.antiState(owner) == 3) return;

    i32 killExp = static_cast<i32>(npc->GetKillExp()), level = npc->GetLevel();
    // Maps of this flag pay the kill as if the actor had the owner's level.
    if (owner && (map->GetFlags() & kOwnerLevelExpFlag)) {
        level = g_ops.level(owner);
        killExp = KillExpAt(npc->GetTemplateId(), map->GetInstanceLv(), level);
    }
    // Experience comes before the drop checks, so a kill whose drop roll fails still pays it.
    ContributeExp(owner, killExp, level);

    SNpcTemplateQueryer q(npc->GetTemplateId());
    if (!q.IsValid()) return;
    i32 moneyDraws = 0, itemDraws = 0, secondDraws = 0;
    u32 moneyRule = 0, itemRule = 0, secondRule = 0;
    if (m_hit.itemRule == 0 && m_hit.moneyRule == 0 && m_hit.secondMoneyRule == 0) {
        const i32 variant = map->GetInstanceLv();
        const i32 low[2] = {DropAttr(q, variant, 0, SDA_CHANCE_LOW), DropAttr(q, variant, 1, SDA_CHANCE_LOW)};
        const i32 high[2] = {DropAttr(q, variant, 0, SDA_CHANCE_HIGH), DropAttr(q, variant, 1, SDA_CHANCE_HIGH)};
        const i32 o = ChooseOption(low, high, SLogicRand(10000));
        if (o < 0) return;
        const auto a = [&](i32 attr) { return DropAttr(q, variant, o, attr); };
        moneyDraws = DrawCount(a(SDA_MONEY_LOW), a(SDA_MONEY_HIGH));
        itemDraws = DrawCount(a(SDA_ITEM_LOW), a(SDA_ITEM_HIGH));
        // The second money rule has no range of its own; it rolls anew between the same money
        // bounds.
        secondDraws = DrawCount(a(SDA_MONEY_LOW), a(SDA_MONEY_HIGH));
        moneyRule = static_cast<u32>(a(SDA_MONEY_RULE));
        itemRule = static_cast<u32>(a(SDA_ITEM_RULE));
        secondRule = static_cast<u32>(a(SDA_SECOND_MONEY_RULE));
    } else {
        moneyDraws = DrawCount(m_hit.moneyLow, m_hit.moneyHigh);
        itemDraws = DrawCount(m_hit.itemLow, m_hit.itemHigh);
        secondDraws = DrawCount(m_hit.moneyLow, m_hit.moneyHigh);
        const i64 r = SLogicRand(10000);
        // Both ends count here, unlike in ChooseOption, so a chance of 0 to 10000 lets a roll of 0
        // through.
        if (r < m_hit.chanceLow || r > m_hit.chanceHigh) return;
        moneyRule = m_hit.moneyRule, itemRule = m_hit.itemRule, secondRule = m_hit.secondMoneyRule;
    }
    // A rule id of -1 (an empty column) counts as none.
    if (moneyRule == kNoRestrict) moneyRule = 0;
    if (itemRule == kNoRestrict) itemRule = 0;
    if (secondRule == kNoRestrict) secondRule = 0;
    if ((moneyRule == 0 && itemRule == 0 && secondRule == 0) || !owner) return;
    if (g_ops.teamId(owner) == 0) {
        DoNpcInstPulishTo(owner, killer, moneyDraws, itemDraws, secondDraws, moneyRule, itemRule, secondRule);
        return;
    }
    SPlayer* members[kMaxTeam];
    // The draw counts are settled once, but each teammate gets them in full; the loot is not
    // split. Three item draws and four members on the map make up to twelve items.
    const u32 n = g_ops.teamMembers(owner, members, kMaxTeam);
    for (u32 i = 0; i < n; ++i) {
        // A member on another map gets nothing; the walk goes on with the rest.
        SNpc* avatar = g_ops.avatarOf(members[i]);
        if (!avatar || avatar->GetMap() != map) continue;
        DoNpcInstPulishTo(members[i], killer, moneyDraws, itemDraws, secondDraws, moneyRule, itemRule, secondRule);
    }
}

void SDeathPunisher::DoPlayerPulish() {
    SNpc* npc = Owner();
    SPlayer* player = npc ? npc->GetPlayer() : nullptr;
    if (!player) return;
    // The setting is in thousandths: 50 gives 0.05. DoPulish has tested g_hasOps before it calls
    // this.
    g_ops.abradeEquips(player, static_cast<float>(g_ops.setting(SDRS_DEATH_ABRADE)) / 1000.f);
}

void SDeathPunisher::DoNpcInstPulishTo(SPlayer* player, SNpc* killer, i32 moneyDraws, i32 itemDraws,
                                       i32 secondDraws, u32 moneyRule, u32 itemRule, u32 secondMoneyRule) {
    if (!player || !g_hasOps) return;
    const u32 half = g_ops.antiState(player) == 2 ? 1 : 0;
    for (i32 i = 0; i < moneyDraws; ++i) DrawMoney(player, killer, moneyRule, 1, half);
    for (i32 i = 0; i < itemDraws; ++i) DrawItem(player, itemRule, half);
    for (i32 i = 0; i < secondDraws; ++i) DrawMoney(player, killer, secondMoneyRule, 2, half);
}

// Makes at most one money object per call. One roll is held against the rows' windows in order,
// and a row that matches but fails a later test passes the turn to the next matching row.
void SDeathPunisher::DrawMoney(SPlayer* player, SNpc* killer, u32 rule, i32 moneyType, u32 halfRoll) {
    SDropRulesMgr* rules = SGetDropRulesMgr();
    const SDropMoneyRule* t = rules && rule != 0 ? rules->GetDropMoneyRule(static_cast<i32>(rule)) : nullptr;
    SNpc* npc = Owner();
    SObjSet* objs = SGetObjSet();
    if (!t || !npc || !objs) return;
    const i64 r = SLogicRand(10000);
    const i64 level = npc->GetCalcLevel();
    for (i32 row = 0; row < t->GetRowNum(); ++row) {
        const i32 low = static_cast<i32>(t->GetInt(row, SDMC_LOW)), high = static_cast<i32>(t->GetInt(row, SDMC_HIGH));
        if (!(low < r && r <= high)) continue;
        if (halfRoll && !SLogicRandPercent(50)) continue;
        // A bound grows with the dead actor's level: level 10, 5 per level, base 20 and 150
        // percent give (10 * 5 + 20) * 150 / 100 = 105.
        const auto bound = [&](i32 first) {
            const i64 pct = static_cast<i32>(t->GetInt(row, first));
            const i64 per = static_cast<i32>(t->GetInt(row, first + 1));
            const i64 base = static_cast<i32>(t->GetInt(row, first + 2));
            return (level * per + base) * pct / 100;
        };
        const i64 a = bound(SDMC_LOW_PARAM_0), b = bound(SDMC_HIGH_PARAM_0);
        const i64 spread = b > a ? b - a : a - b;
        const i64 amount = a + SLogicRand(static_cast<i32>(spread > 0x7FFFFFFF ? 0x7FFFFFFF : spread));
        if (amount <= 0 || amount > 0x7FFFFFFF) continue;
        SLogicVector pos;
        if (!FindPlaceToPlaceObj(pos, killer, 0)) continue;
        const i32 slot = objs->CreateMoneyObj(static_cast<i32>(amount), npc->GetMapIndex(), pos, npc->GetID(),
                                              DeadDrop(npc), moneyType);
        SObj* o = SGetObjByIndex(slot);
        if (!o) continue;
        if (npc->GetMap()->IsGamingInstance()) o->SetLifeTime(ItemCfgInt(kComInstanceObjLifetime));
        const SNpcCfg* cfg = SGetNpcCfg();
        if (cfg && amount >= cfg->Common(SNCK_DROP_MONEY_LOG_AMOUNT)) LogDrop(moneyType == 1 ? 1 : 131, npc, amount, nullptr);
        // A player's own share: nobody else takes it while the protection lasts.
        o->SetBelong(g_ops.poolIndex(player));
        o->SetProtectTime(PersistTime());
        return;
    }
}

// Works like DrawMoney: one roll, rows in order, at most one item. A matching row whose template
// is not valid is passed over and the search goes on.
void SDeathPunisher::DrawItem(SPlayer* player, u32 rule, u32 halfRoll) {
    SDropRulesMgr* rules = SGetDropRulesMgr();
    const SDropItemRule* t = rules && rule != 0 ? rules->GetDropItemRule(static_cast<i32>(rule)) : nullptr;
    if (!t) return;
    const i64 r = SLogicRand(10000);
    for (i32 row = 0; row < t->GetRowNum(); ++row) {
        const i32 low = static_cast<i32>(t->GetInt(row, SDIC_WEIGHT_LOW));
        const i32 high = static_cast<i32>(t->GetInt(row, SDIC_WEIGHT_HIGH));
        if (!(low < r && r <= high)) continue;
        if (halfRoll && !SLogicRandPercent(50)) continue;
        const SItemTemplateId tpl = t->GetTemplate(row);
        if (!SGetItemTemplate(tpl).IsValid()) continue;
        NpcDrop(tpl, 1, player);
        return;
    }
}

void SDeathPunisher::NpcDrop(const SItemTemplateId& tpl, int count, SPlayer* owner) {
    SNpc* npc = Owner();
    SObjSet* objs = SGetObjSet();
    if (!npc || !objs) return;
    SNpc* around = LiveNpc(npc->GetKillerIndex());
    if (!around && owner && g_hasOps) around = g_ops.avatarOf(owner);
    SLogicVector pos;
    // The place is found before the item is made, so a failed search leaves no item behind.
    if (!FindPlaceToPlaceObj(pos, around, 0)) return;
    const i32 item = SItemMgr::CreateItem(tpl, count, 0);
    SItem* it = SGetItemByIndex(item);
    if (!it) return;
    it->DropRandGen();
    if (it->GetLogLevel() >= ItemCfgInt(SICK_LOG_LV_MIN)) LogDrop(0, npc, 0, TemplateText(tpl).c_str());
    const i32 slot = objs->CreateItemObj(item, npc->GetMapIndex(), pos, npc->GetID(), 0, DeadDrop(npc));
    SObj* o = SGetObjByIndex(slot);
    if (!o) {
        // No object took the item, so it must be destroyed here or it would stay allocated with
        // nothing to own it.
        SItemMgr::DestoryItem(item);
        return;
    }
    if (owner && g_hasOps) {
        o->SetBelong(g_ops.poolIndex(owner));
        o->SetProtectTime(PersistTime());
    }
}

void SDeathPunisher::NpcDropStatus(u32 status, u32 value, int, SPlayer* owner, int) {
    SNpc* npc = Owner();
    SObjSet* objs = SGetObjSet();
    if (!npc || !objs) return;
    SNpc* around = LiveNpc(npc->GetKillerIndex());
    if (!around && owner && g_hasOps) around = g_ops.avatarOf(owner);
    SLogicVector pos;
    if (!FindPlaceToPlaceObj(pos, around, 0)) return;
    SObj* o = SGetObjByIndex(
        objs->CreateStatusObj(status, value, npc->GetMapIndex(), pos, npc->GetID(), 0, DeadDrop(npc)));
    if (o && owner && g_hasOps) {
        o->SetBelong(g_ops.poolIndex(owner));
        o->SetProtectTime(PersistTime());
    }
}

// Gives task items, dropped near the body or, with toBag set, handed straight to the player. A
// live killer or the player's avatar is needed even for the bag, and the chance is rolled before
// template and count are looked at.
void SDeathPunisher::TaskPulish(u32 taskValue, int genre, int detail, int particular, int level, int countLow,
                                int countHigh, int percent, SPlayer* player, u32 toBag, u32 bindTask) {
    SNpc* npc = Owner();
    if (!npc || !g_hasOps) return;
    SNpc* around = LiveNpc(npc->GetKillerIndex());
    if (!around && player) around = g_ops.avatarOf(player);
    if (!around || !SLogicRandPercent(percent)) return;
    SItemTemplateId tpl;
    tpl.genre = genre, tpl.detailType = detail, tpl.particular = particular, tpl.level = level;
    const SItemTemplate t = SGetItemTemplate(tpl);
    if (!t.IsValid() || countHigh - countLow < 0) return;
    i32 count = countLow + static_cast<i32>(SLogicRand(countHigh - countLow));
    const u32 restrict = static_cast<u32>(t.Int(kTaskRestrictCol));
    if (player && restrict != kNoRestrict) {
        // The template may limit how many a player holds: a limit of 5 with 3 held leaves room for
        // 2, so a count of 4 becomes 2. With 7 held the room is -2, which counts as 0, and nothing
        // is given.
        const i64 room = static_cast<i64>(restrict) - g_ops.countItem(player, tpl);
        if (count > room) count = static_cast<i32>(room < 0 ? 0 : room);
    }
    if (count <= 0) return;
    if (t.Int(SITC_LOG_LV) >= ItemCfgInt(SICK_LOG_LV_MIN)) LogDrop(0, npc, 0, TemplateText(tpl).c_str());
    if (toBag == 0) {
        SObjSet* objs = SGetObjSet();
        SLogicVector pos;
        if (!objs || !FindPlaceToPlaceObj(pos, around, 0)) return;
        const i32 item = SItemMgr::CreateItem(tpl, count, 0);
        if (!SGetItemByIndex(item)) return;
        // The object carries taskValue only when bindTask is set, else 0; the bag path passes it
        // either way.
        const i32 slot = objs->CreateItemObj(item, npc->GetMapIndex(), pos, npc->GetID(), bindTask ? taskValue : 0,
                                             DeadDrop(npc));
        SObj* o = SGetObjByIndex(slot);
        if (!o) {
            SItemMgr::DestoryItem(item);
            return;
        }
        if (player) {
            o->SetBelong(g_ops.poolIndex(player));
            o->SetProtectTime(PersistTime());
        }
    } else if (player) {
        g_ops.taskAddItem(player, tpl, count, taskValue);
    }
}

// Pays a kill's experience to the player alone, or to the team members in reach when the team mode
// is 0. Each amount is worked out from the member's own level and is not divided by the number who
// share.
void SDeathPunisher::ContributeExp(SPlayer* player, int killExp, int level) {
    SNpc* npc = Owner();
    if (!player || !npc || !g_hasOps) return;
    SNpc* own = g_ops.avatarOf(player);
    SMap* map = npc->GetMap();
    if (!own || !own->GetMap() || !map) return;
    const auto expFor = [&](SPlayer* p) {
        const i64 e = SNpcNumeric::KillExpCalc(level, g_ops.level(p), killExp);
        return static_cast<i32>(e > 0x7FFFFFFF ? 0x7FFFFFFF : e);
    };
    if (g_ops.teamId(player) == 0 || g_ops.teamMode(player) != 0) {
        g_ops.addExp(player, expFor(player), map->GetTemplateID());
        return;
    }
    const i64 range = g_ops.setting(SDRS_TEAM_SHARE_RANGE);
    SPlayer* members[kMaxTeam];
    const u32 n = g_ops.teamMembers(player, members, kMaxTeam);
    for (u32 i = 0; i < n; ++i) {
        SNpc* a = g_ops.avatarOf(members[i]);
        if (!a || !a->IsValid() || a->IsDead() || a->GetMap() != map) continue;
        const i64 dx = static_cast<i64>(a->GetX()) - npc->GetX(), dy = static_cast<i64>(a->GetY()) - npc->GetY(),
                  dz = static_cast<i64>(a->GetZ()) - npc->GetZ();
        // Squares are compared, and the edge counts as inside: with a range of 1500, a member 900
        // and 1200 units off gives 810000 + 1440000 = 2250000, exactly the limit.
        if (dx * dx + dy * dy + dz * dz > range * range) continue;
        const i32 e = expFor(members[i]);
        if (e >= 1) g_ops.addExp(members[i], e, map->GetTemplateID());
    }
}

// Picks a spot for a drop near the dead actor and writes pos on success alone; 0 means no map or a
// refused spot. Where the angle sweeps, calls step through four sectors of the arc, so drops that
// follow each other spread out.
u32 SDeathPunisher::FindPlaceToPlaceObj(SLogicVector& pos, SNpc* around, int spread) {
    SNpc* npc = Owner();
    SMap* map = npc ? npc->GetMap() : nullptr;
    if (!map) return 0;
    SNpcTemplateQueryer q(npc->GetTemplateId());
    const i32 radius = q.IsValid() && q.Int(SNTC_RADIUS) > 0 ? q.Int(SNTC_RADIUS) : 0;
    i32 d = radius + static_cast<i32>(SLogicRand(spread >= 1 ? spread : 360));
    // Radius 50 with a roll of 100 would give 150, so the drop goes to 200 instead.
    if (d < kMinDropDist) d = kMinDropDist;
    const i64 a = m_arc, s = m_sector;
    i64 angle = 0;
    // Each sector is a quarter of the arc, shifted back by an eighth. With the initial arc of
    // 21845, sector 0 starts at -2730 and sector 1 at 5461 - 2730 = 2731, before the random part
    // is added.
    const auto sweep = [&] { return a * s / 4 - a / 8 + SLogicRand(static_cast<i32>(a / 4)); };
    if (m_placeMode == 1) {
        angle = static_cast<i64>(m_angleOffset) + npc->GetDir() + sweep();
    } else if (m_placeMode != 0) {
        angle = 0;
    } else if (around && around != npc) {
        // Directed from around to the dead actor, so the drop lands on the far side of the body.
        const SLogicVectorBase toOwner(npc->GetX() - around->GetX(), npc->GetY() - around->GetY(), 0);
        angle = static_cast<i64>(g_MathUtility.RotByZAxis(toOwner)) + sweep();
    } else {
        angle = static_cast<i64>(npc->GetDir()) + 32768;
    }
    // The added turn lifts small negative angles: -2730 becomes 62805. The sector moves on even if
    // the spot is refused below.
    angle = (angle + kAngleMod) % kAngleMod;
    m_sector = (m_sector + 1) % 4;
    SLogicVector cand = npc->GetPos();
    cand.ExtendByAngle(static_cast<i32>(angle), d);
    if (SMapGeometry* geo = map->GetGeometry()) {
        SLogicVectorBase reached = cand;
        u32 flags = 0;
        if (!geo->FlyTo(npc->GetPos(), cand, 14, &reached, &flags, nullptr, 7, npc->GetCollideChkFlag(), nullptr,
                        nullptr))
            cand = reached;
        // The check starts 100 above the candidate, and the height it hands back becomes the
        // drop's; a nonzero result refuses the spot.
        SLogicVectorBase raised(cand.x, cand.y, cand.z + 100);
        i32 z = cand.z;
        if (geo->CheckPosBarrier(raised, &z, nullptr, 0, nullptr, 3)) return 0;
        cand.z = z;
    }
    pos = cand;
    return 1;
}
