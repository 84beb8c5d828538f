// The item list's equipment reclaim (old equipment for experience, at most 40 pieces in all) and treasure
// exploring (premium currency for random prizes in the treasure bag, rare ones announced on every world).
#include <cstdio>
#include <cstring>
#include <map>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"
#include "world/player/playerset.h"
#include "world/task/task_cfgs.h"

namespace {

// Index of the player's task value that counts reclaimed pieces. The count lives in the task data,
// not in this list, so clearing m_reclaimSet does not reset it.
constexpr u32 kReclaimTaskVal = 53;
constexpr i32 kReclaimMinLevel = 15;
constexpr i32 kReclaimLevelWindow = 5;
constexpr u64 kTreasureOpGapMs = 500;
constexpr i32 kItemMsgTooFast = 7;
constexpr i32 kLinkLen = 256;

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

// Null selects the platform's millisecond clock. There is one pointer per process, so a
// replacement applies to the lists of all players.
u64 (*g_treasureClock)() = nullptr;
u64 NowMs() { return g_treasureClock ? g_treasureClock() : SGetMilliSecondes64(); }

// A missing table reads as 0, the value at which GetTreasureLvRange stops and a reclaim proportion
// yields no experience.
i32 Cfg(i32 section, i32 key) {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(section, key) : 0;
}

void RunLog(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

const STreasureAreaCfg* Areas() { return SGetTreasureAreaCfg(); }

// An area outside 0..3 or past the last row reads as 0. For the draw count that makes
// ReqExploreTreasure refuse, since it needs at least 1.
i32 AreaInt(i32 area, i32 col) {
    const STreasureAreaCfg* t = Areas();
    if (!t || area < 0 || area > 3 || area >= t->GetRowNum()) return 0;
    return static_cast<i32>(t->GetInt(area, col));
}

// The chat link of an item as the announcement carries it: its name in brackets, cut to fit its field.
void ItemLink(const SItem& it, char out[kLinkLen]) { std::snprintf(out, kLinkLen, "[%s]", it.GetName()); }

}  // namespace

// ---- reclaim ----

void SPlayerItemList::OnOpenEquipReclaim() {
    m_reclaimSet.clear();
    if (SPlayer* p = PlayerValid() ? SGetPlayerByIndex(m_owner) : nullptr) SPlayerCompCall(*p, "OpRec");
}

// Only collects ids; GainReclaimRwd decides whether a piece may be reclaimed. Insertion order is
// kept, so when the limit cuts a batch short, the pieces added first are tried first.
void SPlayerItemList::AddtoReclaimSet(u32 itemId) {
    for (u32 id : m_reclaimSet)
        if (id == itemId) return;
    m_reclaimSet.push_back(itemId);
}

// Returns 0 when the piece may go, otherwise the first failing test: 1 not in the item box or no
// usable player, 2 player below level 15, 3 not equipment, 4 level requirement outside the window.
// A level 30 player can reclaim requirements 25 to 35.
i32 SPlayerItemList::ChkCanReclaim(u32 itemId) const {
    const auto e = m_index.find(itemId);
    if (e == m_index.end() || e->second.type != pos_room_itembox) return 1;
    const SItem* it = SGetItemByIndex(e->second.index);
    if (!it || !PlayerValid() || !Ops().level) return 1;
    const i32 level = Ops().level(m_owner);
    if (level < kReclaimMinLevel) return 2;
    if (!it->IsValEquip()) return 3;
    // An invalid template counts as requirement 0, which ends in code 4, because a level of at
    // least 15 puts the lower bound at 10 or more.
    const i32 req = it->GetTemplate().IsValid() ? it->GetTemplate().Int(SITC_LVREQ) : 0;
    if (req > level + kReclaimLevelWindow || req < level - kReclaimLevelWindow) return 4;
    return 0;
}

// The colour's proportion is a percentage of the level's weight: 150 with a weight of 2000 gives
// 3000. The six proportions must keep consecutive keys, because the colour is added to the first
// one.
i32 SPlayerItemList::GetReclaimExpPerEquip(i32 colour, i32 level) const {
    if (colour < 0 || colour > 5) return 0;
    const STaskRewardWeightSet* w = SGetTaskRewardWtCfgSet();
    if (!w) return 0;
    const i64 v = static_cast<i64>(Cfg(SICS_COMMON, SICK_RECLAIM_PROPORTION_0 + colour)) *
                  w->GetWeight(level, STRW_VAL_ITEMROLBACK) / 100;
    return static_cast<i32>(v);
}

i32 SPlayerItemList::GetCurEquipReclaimTimes() const {
    SPlayer* p = PlayerValid() ? SGetPlayerByIndex(m_owner) : nullptr;
    return p ? static_cast<i32>(p->GetTask().GetTaskVal(kReclaimTaskVal)) : 0;
}

void SPlayerItemList::GainReclaimRwd() {
    SPlayer* p = PlayerValid() ? SGetPlayerByIndex(m_owner) : nullptr;
    if (!p) return;
    i64 total = 0;
    for (u32 id : m_reclaimSet) {
        // Read again on every pass because each reclaimed piece raises it below. Pieces left over
        // when the limit is met stay with the player.
        if (GetCurEquipReclaimTimes() >= GetReclaimTotalNum()) break;
        const SItem* it = SearchID(id);
        // The ids were stored unchecked and an item may have moved or gone since, so each is
        // tested again here.
        if (!it || ChkCanReclaim(id) != 0) continue;
        // Taken before RemoveCount, after which the item may no longer exist.
        const i32 colour = it->GetColor();
        // Only a piece that was really removed earns experience and uses up one of the allowed
        // times.
        if (!RemoveCount(id, 1, 22, -1)) continue;
        total += GetReclaimExpPerEquip(colour, p->GetLevel());
        p->GetTask().ChgTaskVal(kReclaimTaskVal, GetCurEquipReclaimTimes() + 1);
    }
    const i32 exp = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(total);
    if (exp > 0) p->TaskAddExp(exp, 2202);
    // Sent even for 0, so the client gets an answer when nothing was taken.
    SPlayerCompCall(*p, "RecRes", static_cast<u32>(exp));
}

// ---- treasure exploring ----

void SPlayerItemList::SetTreasureClock(u64 (*clock)()) { g_treasureClock = clock; }

i32 SPlayerItemList::GetTreasureAreaIsSort(i32 area) const { return AreaInt(area, STAC_ISSORT); }
i32 SPlayerItemList::GetTreasureAreaLvLimit(i32 area, i32 k) const {
    return k == 0 || k == 1 ? AreaInt(area, STAC_MINLV + k) : 0;
}
i32 SPlayerItemList::GetTreasureTimesCnt(i32 area, i32 kind) const {
    return kind >= 0 && kind <= 2 ? AreaInt(area, STAC_TYPE_CNT_0 + kind) : 0;
}
i32 SPlayerItemList::GetTreasureCost(i32 area, i32 kind) const {
    return kind >= 0 && kind <= 2 ? AreaInt(area, STAC_TYPE_COST_0 + kind) : 0;
}
const char* SPlayerItemList::GetTreasureAreaNameByIdx(i32 area) const {
    const STreasureAreaCfg* t = Areas();
    if (!t || area < 0 || area > 3 || area >= t->GetRowNum()) return "";
    return t->GetStr(area, STAC_NAME);
}

// Returns the index of the first threshold above the player's level, so the thresholds must rise.
// With 20, 40, 60 a level of 40 gives 2. An unset threshold ends the search with 0, as does a
// level that reaches all ten.
i32 SPlayerItemList::GetTreasureLvRange() const {
    const i32 level = PlayerValid() && Ops().level ? Ops().level(m_owner) : 0;
    for (i32 i = 0; i < 10; ++i) {
        const i32 threshold = Cfg(SICS_TREASURE, 1 + i);
        if (threshold <= 0) return 0;
        if (threshold > level) return i;
    }
    return 0;
}

// Not a pure check: a pass also stamps the time. A refusal leaves the stamp alone, so repeated
// tries do not lengthen the wait: after a pass at 1000, 1400 is refused and 1500 passes. A clock
// that has gone backwards passes too.
u32 SPlayerItemList::ChkTreasureOpTime() {
    const u64 now = NowMs();
    if (m_treasureOpMs != 0 && now >= m_treasureOpMs && now - m_treasureOpMs < kTreasureOpGapMs) {
        SWorldSendItemMsg(m_owner, kItemMsgTooFast);
        return 0;
    }
    m_treasureOpMs = now;
    return 1;
}

// Draws the prizes first and charges afterwards. The drawn prizes and the cost wait in
// m_treasureInfo and m_treasureCost, where OnGainTreasureItems reads them; only area and n travel
// as arguments.
u32 SPlayerItemList::ReqExploreTreasure(i32 area, i32 kind) {
    SPlayer* p = PlayerValid() ? SGetPlayerByIndex(m_owner) : nullptr;
    if (!p || area < 0 || area > 3 || kind < 0 || kind > 2) return 0;
    const i32 n = GetTreasureTimesCnt(area, kind);
    if (n < 1 || n > STreasureCfg::kMaxDraw || n > m_rooms[SIR_TREASURE_BAG].GetFreeSpaceCount()) return 0;
    const i32 cost = GetTreasureCost(area, kind);
    if (p->GetLevel() < GetTreasureAreaLvLimit(area, 0) || cost < 0 || p->GetIB() < cost) return 0;
    // Placed after the plain refusals above, so those do not use up the gap; a refusal further
    // down does.
    if (!ChkTreasureOpTime()) return 0;
    if (SGetCenterComShrData(SCSD_TREASURE_ON) == 0 || p->GetLevel() < Cfg(SICS_TREASURE, 0)) return 0;
    const STreasureCfg* t = SGetTreasureCfg();
    if (!t || t->RandomTreasure(area, p->GetProf(), GetTreasureLvRange(), m_treasureInfo, STreasureCfg::kMaxDraw, n) != n)
        return 0;
    // Each prize must fit before anything is paid: a cell of its own and its template's ownership limit.
    std::map<SItemTemplateId, i32> drawn;
    // Equal prizes are counted together, since each alone could fit a limit that they break as a
    // group: with 2 held and a limit of 3, two more are refused.
    for (i32 i = 0; i < n; ++i) ++drawn[m_treasureInfo[i].tmpl];
    for (const auto& [tmpl, count] : drawn) {
        const SItemTemplate templ = SGetItemTemplate(tmpl);
        if (!templ.IsValid()) return 0;
        const i32 restrict = templ.Int(SITC_RESTRICTCOUNT);
        if (restrict >= 1 && static_cast<i64>(HeldOfTemplate(tmpl)) + count > restrict) return 0;
    }
    // Must be set on both paths, because OnGainTreasureItems works out refunds from it; a stale
    // cost would be refunded after a free draw.
    m_treasureCost = cost;
    if (cost == 0) {
        OnGainTreasureItems(area, n);
        return 1;
    }
    return p->GetIBAgent().ReqGainTreasureOp(cost, area, n);
}

// Kind 1 means the room refused the item, anything else that it could not be created. This only
// logs; the caller counts the loss.
void SPlayerItemList::OnAddTreasureItemFailed(const SItemTemplateId& id, i32 kind) const {
    char line[160];
    std::snprintf(line, sizeof line, "%s%d,%d,%d,%d",
                  kind == 1 ? "TreasureItem AddToRoom Failed:" : "Create TreasureItem Failed, got an invalid Index:",
                  id.genre, id.detailType, id.particular, id.level);
    RunLog(line);
}

void SPlayerItemList::OnGainTreasureItems(int area, int n) {
    // Counts every call, including free draws and calls that return early below.
    ++m_paidOps;
    SPlayer* p = PlayerValid() ? SGetPlayerByIndex(m_owner) : nullptr;
    if (!p) return;
    // Paid for while the feature was on, and it went off before the answer: the premium currency goes back.
    if (SGetCenterComShrData(SCSD_TREASURE_ON) == 0) {
        if (m_treasureCost > 0) p->GetIBAgent().RefundLastPaid(static_cast<u32>(m_treasureCost));
        return;
    }
    // n indexes m_treasureInfo and sizes the link buffer, so it is bounded again here and not
    // taken on trust from the caller.
    if (n < 0) n = 0;
    if (n > STreasureCfg::kMaxDraw) n = STreasureCfg::kMaxDraw;
    const STreasureCfg* table = SGetTreasureCfg();
    const char* areaName = GetTreasureAreaNameByIdx(area);
    // Per call: world cores run draws in parallel.
    char links[STreasureCfg::kMaxDraw][kLinkLen];
    i32 linkCount = 0, lost = 0;
    SPlayerClientCall call("NtyTRwd");
    call.Val(static_cast<i32>(area)).Val(static_cast<i32>(n)).BeginTable();
    i32 number = 0;
    for (i32 i = 0; i < n; ++i) {
        const STreasureInfo& r = m_treasureInfo[i];
        const i32 idx = SItemMgr::CreateItem(r.tmpl, 1, 0);
        SItem* it = SGetItemByIndex(idx);
        if (!it) {
            OnAddTreasureItemFailed(r.tmpl, 0);
            ++lost;
            continue;
        }
        it->RandomGen(0);
        SItemAddFeedback fb;
        if (!AddToRoom(idx, item_gain_type_treasure, SIR_TREASURE_BAG, &fb)) {
            OnAddTreasureItemFailed(r.tmpl, 1);
            // The room did not take the item, so it still belongs to this function; without this
            // its pool block would stay occupied.
            SItemMgr::DestoryItem(idx);
            ++lost;
            continue;
        }
        // From here on the index reported by AddToRoom counts, not idx, so that the binding, link
        // and id are those of the item the room holds.
        SItem* held = SGetItemByIndex(fb.index);
        if (!held) continue;
        const i32 row = table ? table->FindRow(r.id) : -1;
        const i32 announce = row >= 0 ? static_cast<i32>(table->GetInt(row, STC_ANNOUNCEMENT_TYPE)) : 0;
        // The table can only add binding: when its column is 0 the item keeps the state it has.
        if (row >= 0) held->ChgAutoSyncAttr(SISA_BIND, table->GetInt(row, STC_IS_GAIN_BIND) != 0 ? 1 : held->IsBind());
        if (announce != 0 && linkCount < STreasureCfg::kMaxDraw) ItemLink(*held, links[linkCount++]);
        // Any type but 0 puts the link into the center message sent at the end; type 2 also sends
        // two system messages here, one with the plain name and one with the link.
        if (announce == 2) {
            char link[kLinkLen];
            ItemLink(*held, link);
            p->GetChater().SysMsgID(3011, 2000, 0, p->GetName(), areaName, held->GetName(), "", 1, 3, 0, 1);
            p->GetChater().SysMsgID(3014, 2000, 0, p->GetName(), areaName, link, "", 1, 4, 0, 1);
        }
        call.Val(static_cast<u32>(++number)).Val(held->GetID());
    }
    call.EndTable();
    call.SendTo(p);
    if (lost > 0) {
        // Paid for but not given: their share of the cost goes back.
        char line[192];
        // Multiplied before dividing, and rounded down: a cost of 100 with 1 of 3 prizes lost
        // gives 33.
        const i64 share = n > 0 ? static_cast<i64>(m_treasureCost) * lost / n : 0;
        const u32 back = share > 0 ? p->GetIBAgent().RefundLastPaid(static_cast<u32>(share)) : 0;
        std::snprintf(line, sizeof line, "Treasure items lost after payment: player %s (%s), %d of %d, %s %lld",
                      p->GetName(), p->GetUUIDStr(), lost, n, back ? "refunded" : "not refunded",
                      static_cast<long long>(share));
        RunLog(line);
    }
    if (linkCount == 0) return;
    // Header of 22 bytes, then one 256-byte field per link, so two links make 534 bytes.
    // ProcessCenterMsg and ProcessTreasureMsg read the same offsets, so all three must change
    // together.
    const u32 size = 22 + kLinkLen * static_cast<u32>(linkCount);
    u8 msg[22 + kLinkLen * STreasureCfg::kMaxDraw];
    std::memset(msg, 0, size);
    msg[0] = 9;
    msg[1] = 0;
    // The name field is 17 bytes with its terminator, which cuts longer names to 16 bytes.
    std::snprintf(reinterpret_cast<char*>(msg + 2), 17, "%s", p->GetName());
    msg[19] = static_cast<u8>(p->GetProf());
    msg[20] = static_cast<u8>(linkCount);
    msg[21] = static_cast<u8>(area);
    // Copies 255 bytes, so the zero from the memset still ends each field.
    for (i32 k = 0; k < linkCount; ++k) std::memcpy(msg + 22 + kLinkLen * k, links[k], kLinkLen - 1);
    SSendMsgToCenter(msg, static_cast<int>(size));
}
