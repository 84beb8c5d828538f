/*
 * Carries an item from its template to its random values, its saved record and its client
 * messages. Init binds the item to a template row and LoadFromTemplate fills the attribute array;
 * the random functions then roll percentages and batch ids, from which the attribute values are
 * derived and can be derived again after loading. Changes made through ChgAutoSyncAttr also mark
 * the owner's list dirty and tell the client. Inlaid stones are pool items themselves, held by
 * index and destroyed with their slots. The packing functions use fixed byte offsets, so each
 * writer and its reader must change together.
 */
#include "world/item/item.h"

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/c2w_messager.h"
#include "core/center_shrdata.h"
#include "core/client_call.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "platform/raw_bytes.h"
#include "platform/utility.h"
#include "platform/uuid.h"
#include "script/script_helper.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/item_msg.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"

namespace {

// The hooks to the player side, null until SSetItemOwnerOps installs them, so a hook is tested
// before it is called.
SItemOwnerOps g_OwnerOps;

const SItemCfg* Cfg() { return SGetItemCfg(); }
// Without a loaded configuration each key reads 0, so callers must give 0 a harmless meaning, as
// RandomBaseAttr does by giving up on a base percentage below 1.
i32 CfgInt(i32 section, i32 key) {
    const SItemCfg* c = Cfg();
    return c ? c->Int(section, key) : 0;
}

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

void RunLog(const char* text, i32 level) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, level);
}


// The six chances of an inlay text "a|b|c|d|e|f" as sscanf with "%d|%d|%d|%d|%d|%d" reads them (a missing
// number or separator ends the list, the rest stay 0), without sscanf's cost: every created item reads them.
void ReadSlotChances(const char* text, i32 ch[6]) {
    const char* at = text;
    for (int k = 0; k < 6; ++k) {
        char* end = nullptr;
        const long v = std::strtol(at, &end, 10);
        // No digits were read, so this and the later chances keep the caller's zeros: "50||20"
        // gives 50 and then only zeros. The array must therefore be zeroed before the call.
        if (end == at) return;
        ch[k] = static_cast<i32>(v);
        if (*end != '|') return;
        at = end + 1;
    }
}

// A roll of 0..n-1 on the calling core (0 for n below 1).
u32 Roll(i32 n) { return n > 0 ? SLogicRand(n) : 0; }

// d + roll(100 - d) + 1 capped at 100 (d itself when it is 100).
i32 RollPercent(i32 d) {
    i32 p = d;
    // For d = 60, Roll(40) gives 0..39, so the result is 61..100. A d above 100 rolls 0 and is cut
    // to 100 below.
    if (d != 100) p = d + static_cast<i32>(Roll(100 - d)) + 1;
    return p > 100 ? 100 : p;
}

}  // namespace

void SSetItemOwnerOps(const SItemOwnerOps& ops) { g_OwnerOps = ops; }
const SItemOwnerOps& SGetItemOwnerOpsInstalled() { return g_OwnerOps; }

// ---- slots ----

u32 SItemSlot::Set(i32 stone) {
    if (!SGetItemByIndex(stone)) return 0;
    index = stone;
    return 1;
}

// Returns the new slot's position, or -1 when the set is full. The entry is reset first, because
// ClearSlots only lowers the count and leaves old indexes behind.
i32 SItemSlotSet::CreateSlot() {
    if (m_count >= SITEM_MAX_SLOTS) return -1;
    m_slots[m_count] = SItemSlot{};
    return m_count++;
}

// Destroys the stones now inlaid before making empty slots. A count above SITEM_MAX_SLOTS ends at
// that limit, since CreateSlot refuses the rest; a count below 1 leaves no slots.
void SItemSlotSet::SetSlotCount(i32 n) {
    ClearSlots();
    for (i32 i = 0; i < n; ++i) CreateSlot();
}

// The set owns its stones, so clearing destroys them. The pool is asked first, as a stored index
// may no longer name a live item.
void SItemSlotSet::ClearSlots() {
    for (i32 i = 0; i < m_count; ++i)
        if (!m_slots[i].IsEmpty() && SGetItemByIndex(m_slots[i].index)) SItemMgr::DestoryItem(m_slots[i].index);
    m_count = 0;
}

u32 SItemSlotSet::SetInlay(i32 slot, i32 stone) {
    if (slot < 0 || slot >= GetCount() || !SGetItemByIndex(stone)) return 0;
    // A slot with a live stone is refused, since overwriting its index would leave that stone in
    // the pool with no slot naming it.
    if (SGetItemByIndex(m_slots[slot].index)) return 0;
    return m_slots[slot].Set(stone);
}

// The -1 for a slot outside the range can go straight into SGetItemByIndex, which answers null for
// it.
i32 SItemSlotSet::GetInlay(i32 slot) const { return slot >= 0 && slot < GetCount() ? m_slots[slot].index : -1; }

// A slot outside the range also counts as empty, so this does not serve as a range check.
bool SItemSlotSet::IsEmpty(i32 slot) const { return slot < 0 || slot >= GetCount() || m_slots[slot].IsEmpty(); }

i32 SItemSlotSet::GetIdleSlotIdx() const {
    for (i32 i = 0; i < GetCount(); ++i)
        if (m_slots[i].IsEmpty()) return i;
    return -1;
}

i32 SItemSlotSet::CalcUsdSlotCount() const {
    i32 n = 0;
    for (i32 i = 0; i < m_count; ++i) n += m_slots[i].IsEmpty() ? 0 : 1;
    return n;
}

// Only forgets the index; the stone lives on. A caller that wants it gone must destroy it first,
// as UnpackInlyData does.
u32 SItemSlotSet::DistilInlay(i32 slot) {
    if (slot < 0 || slot >= GetCount()) return 0;
    m_slots[slot].Clear();
    return 1;
}

// ---- lifecycle ----

SItem::SItem() { m_packText[0] = 0; }
SItem::~SItem() = default;

// Binds the item to its template and gives it its identity. 0 means an unknown template or that no
// unique id could be generated; the item must not be used then.
u32 SItem::Init(i32 poolIndex, u32 itemId, const SItemTemplateId& id, i32 count, const SLUUID* uuid, bool rollSlots) {
    m_tmpl = SGetItemTemplate(id);
    if (!m_tmpl.IsValid()) return 0;
    m_poolIndex = poolIndex;
    m_itemId = itemId;
    m_tmplId = id;
    // A just-constructed item is already clear; only a reused one (the description items) is cleared again.
    if (!m_fresh) {
        m_color = m_baseRandP = m_pendingBaseP = m_activeSkill = m_activeElem = m_batchCnt = m_potency = 0;
        m_resetFlags = 0;
        std::memset(m_attrs, 0, sizeof m_attrs);
        std::memset(m_arrange, 0, sizeof m_arrange);
        std::memset(m_randVal, 0, sizeof m_randVal);
        std::memset(m_randMax, 0, sizeof m_randMax);
        std::memset(m_batchVal, 0, sizeof m_batchVal);
        for (SBatch& b : m_batch) b = SBatch{};
        for (SBatch& b : m_pending) b = SBatch{};
        std::memset(m_packText, 0, sizeof m_packText);
        m_pack.clear();
        m_packCursor = 0;
        m_scriptVal = 0;
        m_actionTime = 0;
        // -1 marks the value as not yet computed; GetValue works it out on first use.
        m_value = -1;
        m_objIdx = -1;
        m_owner = -1;
        // Stones left from the former use are destroyed here, before the slots serve the new item.
        m_slots.ClearSlots();
    }
    m_fresh = false;
    m_slots.Init();
    // An item that already has an identity brings its unique id along; otherwise a new one is
    // made.
    if (uuid) {
        m_uuid = *uuid;
    } else {
        SUUID u;
        if (!SUUID::Generate(u)) return 0;
        m_uuid.Set(u);
    }
    m_enabled = 0;
    return LoadFromTemplate(count, rollSlots);
}

// Fills the attributes that come from the template row. The rolled values are left to the random
// functions, apart from the slots when rollSlots is set.
u32 SItem::LoadFromTemplate(i32 count, bool rollSlots) {
    // The row is tested once, not at every column: without a template every column reads 0 and "" as T does.
    // Every column is read before the item is written, so the table's fields are not read again after each
    // store.
    const bool valid = m_tmpl.IsValid();
    const SItemTemplateCfg* const table = m_tmpl.table;
    const i32 row = m_tmpl.row;
    auto col = [valid, table, row](i32 c) { return valid ? static_cast<i32>(table->GetInt(row, c)) : 0; };
    const i32 particular = col(SITC_PARTICUALR), level = col(SITC_LEVEL), durability = col(SITC_DURABILITY),
              lvReq = col(SITC_LVREQ), colour = col(SITC_COLOR), uses = col(SITC_USE_TIMES),
              lifetime = col(SITC_OVERDATE_TIME), actionTime = col(SITC_ACTIONTIME);
    const char* const pack = valid ? table->GetStr(row, SITC_USER_DEFINED_PACK_ITEM) : "";
    const char* const slots = valid ? table->GetStr(row, SITC_INLAY_DESC) : "";
    if (valid) {
        // The id takes the row's own particular and level, so the item carries the numbers of the
        // row it was bound to.
        m_tmplId.particular = particular;
        m_tmplId.level = level;
    }
    m_attrs[SISA_DURABILITY] = m_attrs[SISA_MAX_DURABILITY] = durability;
    m_attrs[SISA_SELECTED_ATTR] = -1;
    const i32 stack = GetMaxStackCount();
    // With a limit of 20, a count of 50 becomes 20. An item that does not stack, with a limit of 0
    // or -1, gets 1 whatever was asked.
    m_attrs[SISA_COUNT] = stack <= 0 ? 1 : (count < stack ? count : stack);
    m_attrs[SISA_LVREQ] = lvReq;
    // Colour 6 stands for a colour still to be rolled, which ChkCfgColor does; until then the item
    // has colour 0.
    m_color = colour == 6 ? 0 : colour;
    SetColor(m_color);
    m_attrs[SISA_USE_TIMES] = uses < 1 ? 1 : uses;
    // The lifetime is in seconds from now. Below 1 the expiry stays 0, which IsOverdate reads as
    // never expiring.
    if (lifetime >= 1) m_attrs[SISA_EXPIRY] = static_cast<i32>(Now() + static_cast<u32>(lifetime));
    RepackagedItem(pack, 0);
    m_actionTime = actionTime;
    if (rollSlots) RandomSlot(slots);
    return 1;
}

void SItem::Unit() {
    m_slots.Unit();
    m_pack.clear();
    // Either of these two values is enough for SGetItemByIndex to stop returning this block.
    m_poolIndex = -1;
    m_itemId = 0;
}

void SItem::SetUUID(const SLUUID& id) {
    if (&id != &m_uuid) m_uuid = id;
}

u32 SItem::RegenUUID() {
    SUUID u;
    // On failure the item keeps its old unique id.
    if (!SUUID::Generate(u)) return 0;
    m_uuid = SLUUID(u);
    return 1;
}

// ---- owner and messages ----

i32 SItem::ValidOwner() const { return m_owner >= 0 && SGetValidPlayer(m_owner) ? m_owner : -1; }

// Without a valid owner the message is dropped silently, so callers need no test of their own.
void SItem::SendToOwner(const u8* msg, u32 len, u32 flag) const {
    const i32 owner = ValidOwner();
    if (owner >= 0) SSendMsgToPlayer(owner, msg, static_cast<int>(len), flag);
}

void SItem::SendClientCall(const char* name, u32 id, i32 v, const char* text) const {
    const i32 owner = ValidOwner();
    if (owner < 0) return;
    SClientCall call(name);
    call.Val(id);
    // One value follows the item id: the text when there is one, otherwise the number.
    if (text) call.Val(text);
    else call.Val(v);
    call.SendToIndex(owner);
}

// The common path for a change the player must see: store, mark the owner's list dirty, then send.
// An unchanged value does none of it, so repeated calls cost no messages. attr must be a valid
// index, since the array is read before SyncAttribute tests the range.
void SItem::ChgAutoSyncAttr(i32 attr, i32 value) {
    if (m_attrs[attr] == value) return;
    m_attrs[attr] = value;
    const i32 owner = ValidOwner();
    if (owner >= 0 && g_OwnerOps.itemList)
        if (SPlayerItemList* list = g_OwnerOps.itemList(owner)) list->SetDirtyFlag(3);
    SyncAttribute(attr, value);
}

// Ten bytes: the message letter, the item id at 1, the attribute number at 5 and the value at 6.
// out must have room for all of them.
u32 SItem::BuildSyncAttrMsg(u8* out, i32 attr, i32 value) const {
    out[0] = 'i';
    SPutRaw<u32>(out + 1, m_itemId);
    out[5] = static_cast<u8>(attr);
    SPutRaw<u32>(out + 6, static_cast<u32>(value));
    return 10;
}

void SItem::SyncAttribute(i32 attr, i32 value) const {
    if (attr < 0 || attr >= SISA_NUM || ValidOwner() < 0) return;
    u8 msg[10];
    SendToOwner(msg, BuildSyncAttrMsg(msg, attr, value), 0);
}

void SItem::ChgUpgrade(i32 lv) {
    if (m_attrs[SISA_UPGRADE] == lv) return;
    m_attrs[SISA_UPGRADE] = lv;
    SyncAttribute(SISA_UPGRADE, lv);
}

// ---- durability ----

void SItem::SetDurability(i32 v) {
    // A value outside 0..maximum is ignored, not clamped.
    if (v >= 0 && v <= m_attrs[SISA_MAX_DURABILITY]) m_attrs[SISA_DURABILITY] = v;
}
void SItem::SetMaxDurability(i32 v) {
    if (v >= 0) m_attrs[SISA_MAX_DURABILITY] = v;
}
void SItem::ChgDurability(i32 v) {
    if (v >= 0 && v <= m_attrs[SISA_MAX_DURABILITY]) ChgAutoSyncAttr(SISA_DURABILITY, v);
}
void SItem::ChgMaxDurability(i32 v) {
    if (v < 0) return;
    // The maximum changes first and then pulls the durability down with it: 80 of 100 with v = 60
    // ends as 60 of 60, in two messages. Raising the maximum leaves the durability alone.
    ChgAutoSyncAttr(SISA_MAX_DURABILITY, v);
    if (m_attrs[SISA_DURABILITY] > v) ChgAutoSyncAttr(SISA_DURABILITY, v);
}

// Returns the durability from before the wear, not the new one: 5 worn by 8 returns 5 and leaves
// 0. Items with a maximum below 1 do not wear.
i32 SItem::Abrade(i32 n) {
    const i32 before = m_attrs[SISA_DURABILITY];
    if (m_attrs[SISA_MAX_DURABILITY] >= 1 && before >= 1 && n >= 1) ChgDurability(before - n > 0 ? before - n : 0);
    return before;
}

i32 SItem::Abrade(float fraction) {
    // Written as a negated comparison so that a NaN fraction is refused as well.
    if (m_attrs[SISA_MAX_DURABILITY] < 1 || m_attrs[SISA_DURABILITY] < 1 || !(fraction > 0.0f))
        return m_attrs[SISA_DURABILITY];
    const float f = static_cast<float>(m_attrs[SISA_MAX_DURABILITY]) * fraction;
    // Converting a float beyond the i32 range is undefined, hence the cap. A positive fraction
    // wears at least 1: a maximum of 50 at 0.01 gives 0.5, cut to 0 and raised to 1.
    i32 n = f >= 2147483647.0f ? 2147483647 : static_cast<i32>(f);
    return Abrade(n < 1 ? 1 : n);
}

// Tries to restore the template's maximum. 0 covers three cases: nothing to restore, the breakage
// limit reached, or a failed roll, and only the failed roll raises the breakage count.
u32 SItem::RepairMaxDurability() {
    if (m_attrs[SISA_MAX_DURABILITY] == T(SITC_DURABILITY)) return 0;
    if (CfgInt(SICS_DURABILITY, SIDK_MAX_BREAK_CNT) <= m_attrs[SISA_BREAKAGE]) return 0;
    const i32 r = static_cast<i32>(Roll(100));
    // r is 0..99 and must be above the configured number: with 30, the rolls 31..99 restore the
    // maximum and 0..30 add a breakage.
    if (CfgInt(SICS_DURABILITY, SIDK_REPAIR_MAX_DUR_PRO) < r) {
        ChgMaxDurability(T(SITC_DURABILITY));
        return 1;
    }
    ChgBreakageCnt(m_attrs[SISA_BREAKAGE] + 1);
    return 0;
}

u32 SItem::ReduceMaxDurability() {
    if (IsBind()) return 0;
    const i32 lo = CfgInt(SICS_DURABILITY, SIDK_REDUCE_MIN_PRO);
    const i32 hi = CfgInt(SICS_DURABILITY, SIDK_REDUCE_MAX_PRO);
    // The percentage is lo..hi - 1, or lo itself when hi is not above it.
    const i32 p = lo + static_cast<i32>(Roll(hi - lo));
    // The cut is a share of the template's durability and not of the present maximum: 10 percent
    // of 200 takes 20 each time, however low the maximum already is.
    const i64 cut = static_cast<i64>(p) * T(SITC_DURABILITY) / 100;
    ChgMaxDurability(static_cast<i32>(m_attrs[SISA_MAX_DURABILITY] - cut));
    return 1;
}

u32 SItem::CanBeRepaired() const {
    return GetGenre() == 0 && m_attrs[SISA_DURABILITY] >= 0 &&
                   m_attrs[SISA_DURABILITY] != m_attrs[SISA_MAX_DURABILITY]
               ? 1
               : 0;
}

i32 SItem::GetRepairPrice() const {
    const i32 dur = m_attrs[SISA_DURABILITY], max = m_attrs[SISA_MAX_DURABILITY];
    if (GetGenre() != 0 || max < 1 || dur < 0 || dur >= max) return 0;
    const i64 base = T(SITC_REPAIRPRICE);
    // The price falls with the durability left: base 100 at 20 of 50 gives 100 - 2000 / 50 = 60.
    // The product is taken in 64 bits.
    const i64 price = base - (base * dur) / max;
    if (price > 2147483647) return 2147483647;
    // A template price of 0 still costs 1, so a result of 0 means that there is nothing to repair.
    return price == 0 ? 1 : static_cast<i32>(price);
}

// ---- flags and rules ----

void SItem::SetSpecialFlag(u32 flag, u32 on) {
    u32 v = static_cast<u32>(m_attrs[SISA_SPECIAL_FLAG]);
    m_attrs[SISA_SPECIAL_FLAG] = static_cast<i32>(on ? v | flag : v & ~flag);
}

void SItem::ChgSpecialFlag(u32 flag, u32 on) {
    const u32 v = static_cast<u32>(m_attrs[SISA_SPECIAL_FLAG]);
    const u32 nv = on ? v | flag : v & ~flag;
    // Bits that already stand as asked cause no message.
    if (nv != v) ChgAutoSyncAttr(SISA_SPECIAL_FLAG, static_cast<i32>(nv));
}

// The kinds are 0 for the base percentage, 1 for all batch entries and 2 for a single one; other
// numbers answer 0.
u32 SItem::IsResetType(i32 kind) const {
    static const u32 bits[3] = {SIRF_BASE, SIRF_ALL_BATCH, SIRF_ONE_BATCH};
    return kind >= 0 && kind < 3 && (m_resetFlags & bits[kind]) ? 1 : 0;
}

// Expiry 0 means no limit. An item is still good during the very second of its expiry.
u32 SItem::IsOverdate() const { return m_attrs[SISA_EXPIRY] != 0 && Now() > GetExpiry() ? 1 : 0; }

// Starts the lifetime of an item that has none yet although its template gives one. An expiry
// already set is never extended here.
void SItem::ChkItemOverdataByCfg() {
    if (m_attrs[SISA_EXPIRY] == 0 && T(SITC_OVERDATE_TIME) >= 1)
        ChgAutoSyncAttr(SISA_EXPIRY, static_cast<i32>(Now() + static_cast<u32>(T(SITC_OVERDATE_TIME))));
}

void SItem::ResumeUseTimes() {
    const i32 u = T(SITC_USE_TIMES);
    ChgAutoSyncAttr(SISA_USE_TIMES, u < 1 ? 1 : u);
}

// Each inlaid stone lowers the template's requirement by its quality: 60 with stones of quality 3
// and 4 gives 53, and the result never falls below 1. Must run again whenever the stones change.
void SItem::RefreshLevelRequirement() {
    i32 lv = T(SITC_LVREQ);
    for (i32 i = 0; i < m_slots.GetCount(); ++i)
        if (const SItem* s = GetInlayStoneByIdx(i)) lv -= s->GetItemQuality();
    ChgAutoSyncAttr(SISA_LVREQ, lv < 1 ? 1 : lv);
}

u32 SItem::CanExchange() const {
    return m_tmpl.IsValid() && T(SITC_CANEXCHANGE) != 0 && GetItemCount() >= 1 ? 1 : 0;
}

// Besides answering, this may send the owner a message saying why not: 22 for an item without
// expiry, 21 for one that can be discarded only once it has expired.
u32 SItem::CanDiscard() const {
    const i32 flag = T(SITC_CANDISCARD);
    const u32 expired = IsOverdate();
    const i32 late = T(SITC_OVERDATA_CANDISCARD);
    // The template's flag is passed on as it stands, so callers should test for non-zero and not
    // for 1.
    if (flag != 0) return expired && late ? 1 : static_cast<u32>(flag);
    if (m_attrs[SISA_EXPIRY] == 0) {
        SWorldSendItemMsg(m_owner, 22);
        return 0;
    }
    if (expired) return late ? 1 : 0;
    if (late) SWorldSendItemMsg(m_owner, 21);
    return 0;
}

u32 SItem::NeedTeamShare() const { return T(SITC_COLOR) >= CfgInt(SICS_COMMON, SICK_TEAM_SHARE_COLOR) ? 1 : 0; }

i32 SItem::GetLogLevel() const {
    // One above the configured minimum.
    if (ChkSpecialFlag(SISF_ALWAYS_LOG)) return CfgInt(SICS_COMMON, SICK_LOG_LV_MIN) + 1;
    return T(SITC_LOG_LV);
}

// 0 and -1 both occur as limits of items that do not stack, so callers must handle values below 1.
// Task items of level 1 give 0 whatever the template says.
i32 SItem::GetMaxStackCount() const {
    if (!m_tmpl.IsValid() || (GetGenre() == item_task && GetLevel() == 1)) return 0;
    return T(SITC_STATCK);
}

i32 SItem::GetMaxBuyCont() const {
    const i32 n = GetMaxStackCount();
    // At least 20 may be bought at once, even of items that do not stack.
    return n < 20 ? 20 : n;
}

u32 SItem::IsCate(i32 c) const {
    for (i32 k = 0; k < 3; ++k)
        if (T(SITC_CATE_0 + k) == c) return 1;
    return 0;
}

i32 SItem::GetArmorsetID() const {
    const i32 v = T(SITC_ARMORSET_ID);
    return v < 0 ? 0 : v;
}

i32 SItem::GetEquipPartType() const {
    return GetGenre() == 0 ? SPlayerItemList::DetailToEquipPart(GetDetailType()) : -1;
}

// 0 means no equipment. Details 16..24 give 1, 25 and 26 give 3, and the remaining ones 2.
i32 SItem::GetEquipSubType() const {
    if (GetGenre() != 0) return 0;
    const i32 d = GetDetailType();
    if (d >= 16 && d <= 24) return 1;
    if (d >= 25 && d <= 26) return 3;
    return 2;
}

// Two items combine only when what this compares is equal, because a merged stack keeps just one
// set of attributes. The counts are not compared: whether the sum fits is for the caller to test.
u32 SItem::CanCombine(const SItem& o) const {
    if (GetMaxStackCount() < 2 || o.GetMaxStackCount() < 2) return 0;
    if (T(SITC_ACTIVE_TYPE) != 0 || o.T(SITC_ACTIVE_TYPE) != 0) return 0;
    if (!(m_tmplId == o.m_tmplId)) return 0;
    for (i32 a : {SISA_DURABILITY, SISA_MAX_DURABILITY, SISA_BIND, SISA_LOCK})
        if (m_attrs[a] != o.m_attrs[a]) return 0;
    // Items with slots never combine, even when all the slots are empty, as a stack could not say
    // which of its items holds a stone.
    if (m_slots.GetCount() > 0 || o.m_slots.GetCount() > 0) return 0;
    if (GetSellPrice() != o.GetSellPrice()) return 0;
    for (i32 a : {SISA_UPGRADE, SISA_COMPOUND_FLAG, SISA_EXPIRY})
        if (m_attrs[a] != o.m_attrs[a]) return 0;
    if (std::strcmp(m_packText, o.m_packText) != 0) return 0;
    return m_actionTime == o.m_actionTime ? 1 : 0;
}

i32 SItem::GetUnBindCntLmt() const { return CfgInt(SICS_COMMON, SICK_UNBIND_CNT_LMT); }
i32 SItem::GetFullProbCostIB() const { return CfgInt(SICS_COMMON, SICK_UPGRADE_FULLIB_COST); }

i32 SItem::GetRes(i32 prof, i32 sex) const {
    if (prof < 0 || prof > 4 || sex < 0 || sex > 1) return 0;
    // Two columns for each profession, man first: prof 2 with sex 1 reads the column 5 after the
    // first.
    return T(SITC_RES_PROF0_MAN + prof * 2 + sex);
}

// ---- random generation ----

void SItem::ChkCfgColor() {
    if (!m_tmpl.IsValid()) {
        m_color = 0;
        return;
    }
    const i32 c = T(SITC_COLOR);
    // 6 asks for a rolled colour; other values are used as they are.
    if (c == 6)
        SetColor(SItemMgr::RandColor(m_tmplId));
    else
        SetColor(c);
}

void SItem::ChkCfgPotency() {
    if (!m_tmpl.IsValid()) {
        m_potency = 0;
        return;
    }
    const i32 max = T(SITC_RANDOM_POTENCY_MAX), min = T(SITC_RANDOM_POTENCY_MIN);
    // The range is min..max - 1: 10 and 20 give 10..19. Equal bounds give that value, and bounds
    // in the wrong order give 0.
    m_potency = min <= max ? min + static_cast<i32>(Roll(max - min)) : 0;
}

// A colour below 6 is taken as given; 6 or more leaves the choice to the template. The colour must
// be settled before RandomGen, which picks the quality factor and the batch chances by it.
void SItem::SysRandGen(i32 colour) {
    if (colour < 6)
        SetColor(colour);
    else
        ChkCfgColor();
    ChkCfgPotency();
    RandomGen(0);
}

void SItem::DropRandGen() {
    ChkCfgColor();
    ChkCfgPotency();
    RandomGen(0);
}

void SItem::RandomGen(u32 fixed) {
    if (GetGenre() != item_equip && GetGenre() != item_stone) return;
    RandomBaseAttr(fixed, 0);
    RandomBatchData(fixed, 0);
    // One roll serves all three skills, and the loop does not stop at a hit, so the last skill
    // whose chance exceeds the roll wins: chances 1000, 300 and 50 with r = 200 choose skill 1.
    const i32 r = static_cast<i32>(Roll(1000));
    for (i32 k = 0; k < 3; ++k)
        if (T(SITC_RANDOM_SKILL_ID_0 + 2 * k + 1) > r) m_activeSkill = k;
    if (!fixed) {
        if (!m_tmpl.IsValid()) {
            m_activeElem = 0;
        } else {
            const i32 e = T(SITC_ACTIVE_ELEM);
            // -1 in the template means one of the elements 0..4 at random.
            m_activeElem = e == -1 ? static_cast<i32>(Roll(5)) : e;
        }
    }
}

void SItem::RandomBaseAttr(u32 fixed, u32 notify) {
    if (GetGenre() != item_equip && GetGenre() != item_stone) return;
    const i32 d = CfgInt(SICS_COMMON, SICK_RANDOM_BASE_P_DEF);
    // A base percentage outside 1..100, such as the 0 of a missing configuration, leaves the item
    // as it is.
    if (d < 1 || d > 100) return;
    const i32 p = fixed ? d : RollPercent(d);
    const u32 was = m_enabled;
    // An active item is switched off before its values change and on again afterwards, so
    // Enable(0) still sees the old values and Enable(1) the new ones. Other functions that change
    // rolled values keep the same order.
    if (was) Enable(0);
    ChgBaseRandP(p);
    if (was) Enable(1);
    if (notify) SendClientCall("RplBaseAttr", m_itemId, p, nullptr);
}

void SItem::ChgBaseRandP(i32 p) {
    m_baseRandP = p;
    // Colours outside 0..5 use the factor of colour 0, which keeps the configuration key in range.
    const i32 c = m_color >= 0 && m_color <= 5 ? m_color : 0;
    const i32 f = CfgInt(SICS_COMMON, SICK_RANDOM_QUALITY_GEN_PARAM_0 + c);
    for (i32 i = 0; i < SITEM_RANDOM_ATTR_NUM; ++i) {
        // Factor 120 and template value 50 give v = 6000; at p = 80 the attribute is 6000 * 80 /
        // 10000 = 48, and its best possible value is 6000 / 100 = 60. The products are taken
        // unsigned because signed overflow is undefined.
        const i32 v = static_cast<i32>(static_cast<u32>(f) * static_cast<u32>(T(SITC_RANDOM_ATTR_TYPE_0 + 2 * i + 1)));
        m_randVal[i] = static_cast<i32>(static_cast<u32>(v) * static_cast<u32>(p)) / 10000;
        m_randMax[i] = v / 100;
    }
}

// Rolls each batch entry on its own: first whether it appears, then its id, then its percentage.
// With fixed set nothing is rolled, and only the entries with chance 1000 get a percentage, the
// configured base.
void SItem::RandomBatchData(u32 fixed, u32 notify) {
    if (GetGenre() != item_equip && GetGenre() != item_stone) return;
    const i32 d = CfgInt(SICS_COMMON, SICK_RANDOM_BASE_P_DEF);
    const i32 c = m_color >= 0 && m_color <= 5 ? m_color : 0;
    const u32 was = m_enabled;
    if (was) Enable(0);
    for (SBatch& b : m_batch) b = SBatch{};
    i32 q = d;
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        i32 prob = m_tmpl.IsValid() ? T(SITC_BATCH_RAND_ID_0 + 2 * i + 1) : 0;
        // A template without a chance of its own falls back on the table for its colour, ten keys
        // a colour: colour 3 and entry 2 read key 32. If that is 0 too, the entry stays empty.
        if (prob == 0) prob = CfgInt(SICS_RANDBATCH, c * 10 + i);
        if (prob == 0) continue;
        const i32 id = T(SITC_BATCH_RAND_ID_0 + 2 * i);
        if (fixed) {
            if (prob == 1000) m_batch[i].p = q;
            continue;
        }
        // The roll is 0..999, so a chance of 1000 always passes.
        if (static_cast<i32>(Roll(1000)) > prob) continue;
        // A template may name the batch id itself; 0 there means a draw from the random table.
        const u32 bid = id != 0 ? static_cast<u32>(id) : SelRandomBatchId();
        if (bid == 0) continue;
        m_batch[i].id = bid;
        m_batch[i].p = RollPercent(d);
        q = m_batch[i].p;
    }
    // The attribute values derive from the ids and percentages, so they must be worked out again
    // before the item is enabled.
    RefreshBatchAttrs();
    if (was) Enable(1);
    if (notify) SyncReplaceBatchData(m_owner);
}

// Draws a row by its share of 0..9999 and returns the row number plus 1, which leaves 0 free to
// mean none.
u32 SItem::SelRandomBatchId() const {
    const SItemRandomBatchSet* t = SGetItemRandomBatch(m_tmplId);
    if (!t) return 0;
    const i32 r = static_cast<i32>(Roll(10000));
    const i32 lv = T(SITC_LVREQ);
    for (i32 row = 0; row < t->GetRowNum(); ++row) {
        const i32 lo = static_cast<i32>(t->GetInt(row, SIRB_PROB_MIN));
        const i32 hi = static_cast<i32>(t->GetInt(row, SIRB_PROB_MAX));
        const i32 need = static_cast<i32>(t->GetInt(row, SIRB_ITEMLVREQ));
        // The upper bound is exclusive, so ranges 0..500 and 500..800 do not overlap at 500. A row
        // asking for a higher level than the item's requirement is passed over, and the draw may
        // then end with 0.
        if (lo <= r && r < hi && (need == -1 || need <= lv)) return static_cast<u32>(row + 1);
    }
    return 0;
}

// Rebuilds the batch attribute values and the number of filled entries from the ids and
// percentages. Call it after every change to m_batch.
void SItem::RefreshBatchAttrs() {
    std::memset(m_batchVal, 0, sizeof m_batchVal);
    const SItemRandomBatchSet* t = SGetItemRandomBatch(m_tmplId);
    if (!t) return;
    i32 n = 0;
    for (i32 k = 0; k < SITEM_BATCH_NUM; ++k) {
        if (m_batch[k].id == 0) continue;
        ++n;
        // Undoes the plus 1 of SelRandomBatchId.
        const i32 row = static_cast<i32>(m_batch[k].id) - 1;
        const i32 p = m_batch[k].p;
        const bool byLevel = static_cast<i32>(t->GetInt(row, SIRB_VACHOICE_TYPE)) == 1;
        for (i32 j = 0; j < SITEM_RANDOM_ATTR_NUM; ++j) {
            i32 v = static_cast<i32>(t->GetInt(row, SIRB_ATTR_TYPE_0 + 2 * j + 1));
            // Rows of this type scale with the item's level requirement and not with the listed
            // value: level 60 and parameter 150 give 90, which at p = 80 becomes 72.
            if (byLevel)
                v = static_cast<i32>(static_cast<i64>(T(SITC_LVREQ)) * static_cast<i32>(t->GetInt(row, SIRB_VACHOICE_PARAM)) /
                                     100);
            m_batchVal[k][j] = static_cast<i32>(static_cast<i64>(v) * p / 100);
        }
    }
    m_batchCnt = n;
    const i32 c = m_color >= 0 && m_color <= 5 ? m_color : 0;
    const i32 lim = CfgInt(SICS_LOGLEVEL, c);
    // Enough filled entries for the colour mark the item for logging; a limit below 1 turns this
    // off. The mark is only ever set here, not taken away.
    if (lim >= 1 && lim <= n) ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
}

void SItem::RandomOneBatchData() {
    const i32 d = CfgInt(SICS_COMMON, SICK_RANDOM_BASE_P_DEF);
    const i32 k = static_cast<i32>(Roll(m_batchCnt));
    const u32 was = m_enabled;
    if (was) Enable(0);
    for (i32 i = 0, seen = 0; i < SITEM_BATCH_NUM; ++i) {
        if (m_batch[i].id == 0) continue;
        // k counts filled entries only: with entries 0, 3 and 5 filled, k = 1 selects entry 3.
        if (seen++ != k) continue;
        // The draw may give 0, which empties the entry; RefreshBatchAttrs then counts one fewer.
        m_batch[i].id = SelRandomBatchId();
        if (m_batch[i].id != 0) m_batch[i].p = d == 100 ? 100 : RollPercent(d);
        break;
    }
    RefreshBatchAttrs();
    if (was) Enable(1);
    SyncReplaceBatchData(m_owner);
}

void SItem::ResetBaseAttr() {
    if (GetGenre() != item_equip && GetGenre() != item_stone) return;
    const i32 d = CfgInt(SICS_COMMON, SICK_RANDOM_BASE_P_DEF);
    if (d < 1 || d > 100) return;
    // Only a proposal: the roll is kept aside and shown to the client, and the item does not
    // change until ReplaceBaseAttr accepts it.
    m_pendingBaseP = RollPercent(d);
    SetResetFlag(SIRF_BASE, 1);
    SendClientCall("RstBaseAttr", m_itemId, m_pendingBaseP, nullptr);
}

void SItem::ReplaceBaseAttr() {
    // The flag says that a proposal is waiting. Without this test a stray call would set the base
    // percentage to the cleared 0.
    if (!(m_resetFlags & SIRF_BASE)) return;
    const u32 was = m_enabled;
    if (was) Enable(0);
    ChgBaseRandP(m_pendingBaseP);
    if (was) Enable(1);
    SendClientCall("RplBaseAttr", m_itemId, m_pendingBaseP, nullptr);
    // Cleared last, because the message above still carries the value. Dropping the flag makes a
    // second call do nothing.
    m_pendingBaseP = 0;
    SetResetFlag(SIRF_BASE, 0);
}

// Rolls a complete new set of batch entries as a proposal in m_pending; the present ones stay in
// force until ReplaceBatchData. An earlier proposal is discarded.
void SItem::ResetBatchData() {
    if (GetGenre() != item_equip && GetGenre() != item_stone) return;
    // A server-wide shared value is added to the configured base. A sum above 100 is harmless,
    // since RollPercent caps its result.
    const i32 b = CfgInt(SICS_COMMON, SICK_RANDOM_BASE_P_DEF) + SGetGlobalTaskShrData(49);
    const i32 c = m_color >= 0 && m_color <= 5 ? m_color : 0;
    for (SBatch& p : m_pending) p = SBatch{};
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        const i32 prob = CfgInt(SICS_RESETRANDBATCH, c * 10 + i);
        if (prob == 0 || static_cast<i32>(Roll(1000)) > prob) continue;
        const i32 id = T(SITC_BATCH_RAND_ID_0 + 2 * i);
        m_pending[i].id = id != 0 ? static_cast<u32>(id) : SelRandomBatchId();
        if (m_pending[i].id == 0) continue;
        m_pending[i].p = b == 100 ? 100 : RollPercent(b);
    }
    SetResetFlag(SIRF_ALL_BATCH, 1);
    // Both kinds of reset share m_pending, so the newer one takes over and only its flag stays
    // set.
    SetResetFlag(SIRF_ONE_BATCH, 0);
    SyncResetBatchData(m_owner, 0);
}

void SItem::ResetOneBatchData() {
    const i32 b = CfgInt(SICS_COMMON, SICK_RANDOM_BASE_P_DEF) + SGetGlobalTaskShrData(49);
    const i32 k = static_cast<i32>(Roll(m_batchCnt));
    // Starts from a copy of the present entries, so that ReplaceBatchData can take over the whole
    // array although just one entry was rolled anew.
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) m_pending[i] = m_batch[i];
    for (i32 i = 0, seen = 0; i < SITEM_BATCH_NUM; ++i) {
        if (m_pending[i].id == 0) continue;
        if (seen++ != k) continue;
        m_pending[i].id = SelRandomBatchId();
        if (m_pending[i].id != 0) {
            // For b = 60 the result is 61..100; a base of 100 or more ends as 100.
            i32 p = 100 - b > 0 ? b + static_cast<i32>(Roll(100 - b)) + 1 : b;
            m_pending[i].p = p > 100 ? 100 : p;
        }
        break;
    }
    SetResetFlag(SIRF_ONE_BATCH, 1);
    SetResetFlag(SIRF_ALL_BATCH, 0);
    SyncResetBatchData(m_owner, 1);
}

void SItem::ReplaceBatchData() {
    if (!(m_resetFlags & (SIRF_ALL_BATCH | SIRF_ONE_BATCH))) return;
    const u32 was = m_enabled;
    if (was) Enable(0);
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) m_batch[i] = m_pending[i];
    RefreshBatchAttrs();
    if (was) Enable(1);
    SyncReplaceBatchData(m_owner);
    // The message above packs m_batch, so the proposal can go once it has been copied. Clearing
    // the flags keeps a repeated call from copying these empty entries over the item.
    for (SBatch& p : m_pending) p = SBatch{};
    SetResetFlag(SIRF_ALL_BATCH | SIRF_ONE_BATCH, 0);
}

i32 SItem::CalcBatchRandomResultCnt() const {
    i32 n = 0;
    for (const SBatch& b : m_batch) n += b.id != 0 ? 1 : 0;
    return n;
}

i32 SItem::GetRandomBatchAttrVal(i32 i, i32 j) const {
    return i >= 0 && i < SITEM_BATCH_NUM && j >= 0 && j < SITEM_RANDOM_ATTR_NUM ? m_batchVal[i][j] : 0;
}

u32 SItem::ChkRandomBatchInfoChged() const {
    if (GetGenre() != item_equip && GetGenre() != item_stone) return 0;
    for (const SBatch& b : m_batch)
        if (b.id != 0) return 1;
    return 0;
}

// ---- upgrade percentages ----

void SItem::ChgUpgradeLvAttrP(i32 lv, i32 p) {
    if (lv < 1 || lv > 24) return;
    // The percentages of levels 1..24 lie in attributes 12..35, hence the offset of 11, which the
    // packing functions use too.
    ChgAutoSyncAttr(lv + 11, p);
    RefreshTotalUpgradeAttrP();
}

// The total is a stored sum of the 24 level percentages, so it has to be refreshed after any of
// them changes. An unchanged sum sends nothing.
void SItem::RefreshTotalUpgradeAttrP() {
    i32 s = 0;
    for (i32 lv = 1; lv <= 24; ++lv) s += m_attrs[lv + 11];
    if (s == m_attrs[SISA_TOTAL_UPGRADE_P]) return;
    SetTotalUpgradeLvAttrP(s);
    SyncAttribute(SISA_TOTAL_UPGRADE_P, s);
}

void SItem::ChgTotalUpgradeLvAttrP(i32 p) {
    if (p == m_attrs[SISA_TOTAL_UPGRADE_P]) return;
    // Sets the total without touching the level percentages, so the next RefreshTotalUpgradeAttrP
    // puts their sum back.
    SetTotalUpgradeLvAttrP(p);
    SyncAttribute(SISA_TOTAL_UPGRADE_P, p);
}

// ---- slots ----

i32 SItem::GetMaxCreateSlot() const {
    if (GetGenre() != item_equip) return 0;
    // The position in this list is the configuration key: detail 21 reads key 2. Reordering the
    // list would give the types each other's limits.
    static const i32 kDetails[5] = {16, 18, 21, 20, 24};
    for (i32 k = 0; k < 5; ++k)
        if (GetDetailType() == kDetails[k]) {
            const i32 n = CfgInt(SICS_CREATESLOT, k);
            return n < 0 ? 0 : (n > SITEM_MAX_SLOTS ? SITEM_MAX_SLOTS : n);
        }
    return 0;
}

// A null text means the template's own. An empty one returns before anything is cleared, so the
// present slots stay.
void SItem::RandomSlot(const char* text) {
    if (!text) text = m_tmpl.Str(SITC_INLAY_DESC);
    if (!text || !text[0]) return;
    m_slots.ClearSlots();
    i32 ch[6] = {};
    ReadSlotChances(text, ch);
    const i32 max = GetMaxCreateSlot();
    // Each possible slot has its own draw: with a maximum of 2, chances "100|50" give one slot or
    // two. Positions past the sixth have chance 0.
    for (i32 i = 0; i < max; ++i)
        if (SLogicRandPercent(i < 6 ? ch[i] : 0)) m_slots.CreateSlot();
}

SItem* SItem::GetInlayStoneByIdx(i32 i) const { return SGetItemByIndex(m_slots.GetInlay(i)); }

// ---- packed contents ----

void SItem::RepackagedItem(const char* text, u32 notify) {
    // Null changes nothing.
    if (!text) return;
    // Most templates pack nothing; an empty text is not copied.
    if (!text[0]) {
        m_packText[0] = 0;
        return;
    }
    // Only the text is copied: every reader stops at its terminator.
    const size_t len = strnlen(text, sizeof m_packText - 1);
    std::memcpy(m_packText, text, len);
    m_packText[len] = 0;
    if (!m_packText[0]) return;
    m_pack.clear();
    const char* at = m_packText;
    while (at) {
        SPackItemInfo p;
        // p is new in each round, so numbers missing from a short entry keep their defaults. An
        // entry whose first four numbers are all 0 is dropped below.
        std::sscanf(at, "%d,%d,%d,%d,%d,%d", &p.genre, &p.detail, &p.particular, &p.level, &p.count, &p.extra);
        if (p.genre || p.detail || p.particular || p.level) m_pack.push_back(p);
        // Entries are separated by a bar: "0,1,2,3,5,0|1,2,3,4,1,0" gives two. The walk ends when
        // no further bar is found.
        at = std::strchr(at, '|');
        if (at) ++at;
    }
    if (!m_pack.empty()) ChgSpecialFlag(SISF_PACKED, 1);
    if (notify) {
        const i32 owner = ValidOwner();
        if (owner >= 0) SendClientCall("SyncPItem", m_itemId, 0, m_packText);
    }
}

SItem* SItem::NextPackItemIter() {
    if (m_packCursor >= m_pack.size()) return nullptr;
    // The cursor moves on even when the entry has no description item, so null can mean such an
    // entry as well as the end of the list.
    const SPackItemInfo& p = m_pack[m_packCursor++];
    SItem* d = SGetItemMgr() ? SGetItemMgr()->GetLogicDescItem(p.genre, p.detail, p.particular, p.level) : nullptr;
    if (!d) return nullptr;
    const i32 stack = d->GetMaxStackCount();
    i32 n = p.count;
    // The count shown is one for a limit of -1, otherwise at most a full stack.
    if (stack == -1) n = 1;
    else if (n > stack) n = stack;
    d->SetAttr(SISA_COUNT, n);
    return d;
}

u32 SItem::ChkCanUnPackItem(u32 notify) const {
    const i32 owner = ValidOwner();
    if (owner < 0 || m_pack.empty() || !g_OwnerOps.itemList) return 0;
    SPlayerItemList* list = g_OwnerOps.itemList(owner);
    if (!list) return 0;
    const i32 n = static_cast<i32>(m_pack.size());
    // One free place is asked for each packed entry, whatever its count.
    if (list->GetRoomSize(0, 3) >= n) return 1;
    if (notify) {
        char num[16];
        std::snprintf(num, sizeof num, "%d", n);
        SWorldSendSysMsg(owner, 157, num);
    }
    return 0;
}

// Creates the packed items one by one and gives them to the owner. Each entry stands alone: a
// failure is logged or cleaned up and the rest go on, so 1 does not mean that every item arrived.
// The package item itself is left as it is.
u32 SItem::UnpackItem() {
    const i32 owner = ValidOwner();
    // The check also proves that the item list hook and the list exist, which the next line relies
    // on.
    if (owner < 0 || !ChkCanUnPackItem(0)) return 0;
    SPlayerItemList* list = g_OwnerOps.itemList(owner);
    const char* who = g_OwnerOps.name ? g_OwnerOps.name(owner) : "";
    char line[256];
    for (const SPackItemInfo& p : m_pack) {
        SItemTemplateId id{p.genre, p.detail, p.particular, p.level};
        const i32 idx = SItemMgr::CreateItem(id, p.count, 0);
        if (idx < 0) {
            const SItemTemplate t = SGetItemTemplate(id);
            std::snprintf(line, sizeof line, "%s Unpack gains item failed, item name: %s\n", who, t.Str(SITC_NAME));
            RunLog(line, 5);
            continue;
        }
        if (!list->Add(idx, 20, nullptr)) {
            // Add failed, but the list may still hold the index; destroying the item then would
            // leave the list naming a dead one. Only an item the list does not hold is destroyed.
            if (list->IsHolding(idx))
                RunLog("Rmv item failed when Unpack gains ", 5);
            else
                SItemMgr::DestoryItem(idx);
            continue;
        }
    }
    return 1;
}

// ---- value ----

i32 SItem::RecalcValue() {
    i64 value = 0;
    for (i32 k = 0; k < 118; ++k) {
        // Each rule is a triple of attribute type, mode and weight. An attribute sum of 40 with
        // weight 250 gives x = 10000: mode 0 adds 100, and mode 1 at level requirement 60 adds
        // 6000. Type -1 marks an unused triple.
        const i32 t = CfgInt(SICS_VALUE, 3 * k), m = CfgInt(SICS_VALUE, 3 * k + 1), w = CfgInt(SICS_VALUE, 3 * k + 2);
        if (t == -1) continue;
        const i64 s = static_cast<i64>(GetAppendAttr(t)) + GetRandomAttrValByType(t);
        const i64 x = s * w;
        if (m == 0) value += x / 100;
        else if (m == 1) value += static_cast<i64>(T(SITC_LVREQ)) * x / 100;
    }
    value += T(SITC_VALUE);
    // The worth the basic status and the batch results' statuses carry.
    auto statusWorth = [&](i32 id) {
        const SStatusAttrQueryer q(static_cast<u32>(id));
        if (id > 0 && q.IsValid()) value += q.Int(SSC_VALUE);
    };
    statusWorth(GetBasicStatusID(0));
    for (i32 b = 0; b < SITEM_BATCH_NUM; ++b) statusWorth(GetRandomBatchStatus(b));
    const i32 param = CfgInt(SICS_COMMON, SICK_VALUE_PARAM);
    i32 v = static_cast<i32>(value);
    // A parameter below 1 leaves the value undivided, which also avoids dividing by 0.
    if (param >= 1) v = static_cast<i32>(static_cast<u32>(v) / static_cast<u32>(param));
    m_value = v;
    return v;
}

// Returns the stored value as long as there is one; attribute changes show only after RecalcValue
// runs again.
i32 SItem::GetValue() { return m_value == -1 ? RecalcValue() : m_value; }

// ---- records ----

void SItem::GetItemtransfersData(SItemTransferDataV2& rec) const {
    rec.Clear();
    rec.Put<u16>(SITO_VERSION, 2);
    std::memcpy(rec.bytes + SITO_UUID, m_uuid.m_text, SLUUID::kSize);
    rec.Put<u8>(SITO_GENRE, static_cast<u8>(m_tmplId.genre));
    rec.Put<u16>(SITO_DETAIL, static_cast<u16>(m_tmplId.detailType));
    rec.Put<u16>(SITO_PARTICULAR, static_cast<u16>(m_tmplId.particular));
    rec.Put<u16>(SITO_LEVEL, static_cast<u16>(m_tmplId.level));
    rec.Put<u32>(SITO_DURABILITY, static_cast<u32>(m_attrs[SISA_DURABILITY]));
    rec.Put<u32>(SITO_MAX_DURABILITY, static_cast<u32>(m_attrs[SISA_MAX_DURABILITY]));
    rec.Put<u16>(SITO_COUNT, static_cast<u16>(m_attrs[SISA_COUNT]));
    rec.Put<u8>(SITO_BIND, static_cast<u8>(m_attrs[SISA_BIND]));
    rec.Put<u8>(SITO_COLOR, static_cast<u8>(m_color));
    rec.Put<u32>(SITO_EXPIRY, static_cast<u32>(m_attrs[SISA_EXPIRY]));
    rec.Put<u8>(SITO_BASE_P, static_cast<u8>(m_baseRandP));
    rec.Put<u32>(SITO_UNBIND_CNT, static_cast<u32>(m_attrs[SISA_UNBIND_CNT]));
    // Of the special flags only these two are saved as they are; the packed flag is added below,
    // on its own path.
    u32 flags = static_cast<u32>(m_attrs[SISA_SPECIAL_FLAG]) & (SISF_IBSHOP | SISF_ALWAYS_LOG);
    rec.Put<u32>(SITO_BREAKAGE, static_cast<u32>(m_attrs[SISA_BREAKAGE]));
    rec.Put<u32>(SITO_USE_TIMES, static_cast<u32>(m_attrs[SISA_USE_TIMES]));
    rec.Put<u32>(SITO_POTENCY, static_cast<u32>(m_potency));
    rec.Put<u8>(SITO_UPGRADE, static_cast<u8>(m_attrs[SISA_UPGRADE]));
    rec.Put<u16>(SITO_COMPOUND_FLAG, static_cast<u16>(m_attrs[SISA_COMPOUND_FLAG]));
    rec.Put<u32>(SITO_TIME, static_cast<u32>(m_attrs[SISA_TIME]));
    rec.Put<u32>(SITO_PRICE, static_cast<u32>(GetSellPrice()));
    if (ChkSpecialFlag(SISF_PACKED)) {
        flags |= SISF_PACKED;
        rec.Put<u32>(SITO_FLAGS, flags);
        SStrPadCopy(reinterpret_cast<char*>(rec.bytes + SITO_PACK_TEXT), m_packText, 247);
        rec.bytes[380] = 0;
        // A packed item stores its content text in place of skills, slots, batches and stones. The
        // reader takes the same branch by the packed flag.
        return;
    }
    rec.Put<u32>(SITO_FLAGS, flags);
    rec.Put<u8>(SITO_ACTIVE_SKILL, static_cast<u8>(m_activeSkill));
    rec.Put<u8>(SITO_ACTIVE_ELEM, static_cast<u8>(m_activeElem));
    rec.Put<u8>(SITO_SLOT_COUNT, static_cast<u8>(m_slots.GetCount()));
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        rec.Put<u8>(SITO_BATCH_P + static_cast<u32>(i), static_cast<u8>(m_batch[i].p));
        rec.Put<u16>(SITO_BATCH_ID + 2 * static_cast<u32>(i), static_cast<u16>(m_batch[i].id));
    }
    for (i32 lv = 1; lv <= 24; ++lv)
        rec.Put<u8>(SITO_UPGRADE_P + static_cast<u32>(lv - 1), static_cast<u8>(m_attrs[lv + 11]));
    u8 entries[6 * SITEM_INLAY_ENTRY_SIZE];
    PackInlyData(entries, nullptr);
    // The record keeps the sixth stone apart from the first five, so the block is copied in two
    // pieces.
    std::memcpy(rec.bytes + SITO_INLAY_0, entries, 5 * SITEM_INLAY_ENTRY_SIZE);
    std::memcpy(rec.bytes + SITO_INLAY_5, entries + 5 * SITEM_INLAY_ENTRY_SIZE, SITEM_INLAY_ENTRY_SIZE);
}

// Restores a saved item. Only the id numbers are rewritten and the template binding stays, so the
// item must already have been initialised from the same template.
void SItem::SetItemtransfersData(const SItemTransferDataV2& rec) {
    std::memcpy(m_uuid.m_text, rec.bytes + SITO_UUID, SLUUID::kSize);
    // The terminator is set by force, because the record's bytes may lack one.
    m_uuid.m_text[SLUUID::kSize - 1] = 0;
    m_tmplId.genre = rec.Get<u8>(SITO_GENRE);
    m_tmplId.detailType = rec.Get<u16>(SITO_DETAIL);
    m_tmplId.particular = rec.Get<u16>(SITO_PARTICULAR);
    m_tmplId.level = rec.Get<u16>(SITO_LEVEL);
    SetDurability(static_cast<i32>(rec.Get<u32>(SITO_DURABILITY)));
    SetMaxDurability(static_cast<i32>(rec.Get<u32>(SITO_MAX_DURABILITY)));
    m_attrs[SISA_COUNT] = rec.Get<u16>(SITO_COUNT);
    m_attrs[SISA_BIND] = rec.Get<u8>(SITO_BIND);
    SetColor(rec.Get<u8>(SITO_COLOR));
    m_attrs[SISA_EXPIRY] = static_cast<i32>(rec.Get<u32>(SITO_EXPIRY));
    m_attrs[SISA_SPECIAL_FLAG] = static_cast<i32>(rec.Get<u32>(SITO_FLAGS));
    m_attrs[SISA_UNBIND_CNT] = static_cast<i32>(rec.Get<u32>(SITO_UNBIND_CNT));
    m_attrs[SISA_USE_TIMES] = static_cast<i32>(rec.Get<u32>(SITO_USE_TIMES));
    m_potency = static_cast<i32>(rec.Get<u32>(SITO_POTENCY));
    m_attrs[SISA_PRICE] = static_cast<i32>(rec.Get<u32>(SITO_PRICE));
    // The compound flag is kept so that crafted flags survive save, mail and trade.
    m_attrs[SISA_COMPOUND_FLAG] = rec.Get<u16>(SITO_COMPOUND_FLAG);
    if (rec.Get<u32>(SITO_FLAGS) & SISF_PACKED) {
        char text[248];
        std::memcpy(text, rec.bytes + SITO_PACK_TEXT, 247);
        text[247] = 0;
        RepackagedItem(text, 0);
    } else {
        m_attrs[SISA_BREAKAGE] = static_cast<i32>(rec.Get<u32>(SITO_BREAKAGE));
        SetUpgrade(rec.Get<u8>(SITO_UPGRADE));
        m_activeSkill = rec.Get<u8>(SITO_ACTIVE_SKILL);
        m_activeElem = rec.Get<u8>(SITO_ACTIVE_ELEM);
        const i32 max = GetMaxCreateSlot();
        const i32 want = rec.Get<u8>(SITO_SLOT_COUNT);
        // The slots must exist before UnpackInlyData, which can only fill them. The saved number
        // is limited to what the item's type may have now.
        m_slots.SetSlotCount(want < max ? want : max);
        for (i32 lv = 1; lv <= 24; ++lv) SetUpgradeLvAttrP(lv, rec.Get<u8>(SITO_UPGRADE_P + static_cast<u32>(lv - 1)));
        RefreshTotalUpgradeAttrP();
        for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
            m_batch[i].p = rec.Get<u8>(SITO_BATCH_P + static_cast<u32>(i));
            m_batch[i].id = rec.Get<u16>(SITO_BATCH_ID + 2 * static_cast<u32>(i));
        }
        // Needs the colour restored above, because the quality factor depends on it. The attribute
        // values are not in the record and are derived here.
        ChgBaseRandP(rec.Get<u8>(SITO_BASE_P));
        u8 entries[7 * SITEM_INLAY_ENTRY_SIZE];
        std::memcpy(entries, rec.bytes + SITO_INLAY_0, 5 * SITEM_INLAY_ENTRY_SIZE);
        std::memcpy(entries + 5 * SITEM_INLAY_ENTRY_SIZE, rec.bytes + SITO_INLAY_5, 2 * SITEM_INLAY_ENTRY_SIZE);
        UnpackInlyData(entries, nullptr);
        RefreshBatchAttrs();
    }
    m_attrs[SISA_TIME] = static_cast<i32>(rec.Get<u32>(SITO_TIME));
    // Runs last, since the requirement depends on the stones restored above.
    RefreshLevelRequirement();
}

namespace {

void PackEntry(u8* e, const SItem& s) {
    e[0] = static_cast<u8>(s.GetGenre());
    SPutRaw<u16>(e + 1, static_cast<u16>(s.GetDetailType()));
    SPutRaw<u16>(e + 3, static_cast<u16>(s.GetParticular()));
    SPutRaw<u16>(e + 5, static_cast<u16>(s.GetLevel()));
    e[7] = static_cast<u8>(s.GetColor());
    SPutRaw<u32>(e + 8, s.GetExpiry());
    e[12] = static_cast<u8>(s.GetBaseRandP());
    // Written although it carries nothing, because PackInlyData does not clear an entry that it
    // fills.
    e[13] = 0;
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        // The percentages start at byte 14 and the ids at 24, so there is room for ten batch
        // entries and no more.
        e[14 + i] = static_cast<u8>(s.GetBatchRandomResultP(i));
        SPutRaw<u16>(e + 24 + 2 * i, static_cast<u16>(s.GetBatchRandomResultId(i)));
    }
}

// An entry with all four template numbers 0 means no stone, so a template numbered 0,0,0,0 cannot
// be stored as one.
bool EntryEmpty(const u8* e) { return e[0] == 0 && SGetRaw<u16>(e + 1) == 0 && SGetRaw<u16>(e + 3) == 0 && SGetRaw<u16>(e + 5) == 0; }

}  // namespace

void SItem::PackInlyData(u8* entries, u32* ids) const {
    // Entry by entry: a stone's entry writes every byte, so only the others are cleared (a small clear each,
    // rather than one of the whole block, which costs more than packing it).
    const i32 n = m_slots.GetCount() < SITEM_MAX_SLOTS ? m_slots.GetCount() : SITEM_MAX_SLOTS;
    for (i32 i = 0; i < SITEM_MAX_SLOTS; ++i) {
        u8* e = entries + i * SITEM_INLAY_ENTRY_SIZE;
        const i32 stone = i < n ? m_slots.GetInlay(i) : -1;
        const SItem* s = stone >= 0 ? SGetItemByIndex(stone) : nullptr;
        if (!s) {
            std::memset(e, 0, SITEM_INLAY_ENTRY_SIZE);
            continue;
        }
        PackEntry(e, *s);
        // Ids are written for live stones only, so the caller must zero the array beforehand.
        if (ids) ids[i] = s->GetID();
    }
}

// Replaces the inlaid stones with new items built from the packed entries. The slots must already
// exist: a stone for a slot beyond the present count is refused by SetInlay and destroyed again.
void SItem::UnpackInlyData(const u8* entries, const u32* ids) {
    i32 max = GetMaxCreateSlot();
    if (max > SITEM_MAX_SLOTS) max = SITEM_MAX_SLOTS;
    char line[160];
    for (i32 i = 0; i < max; ++i) {
        if (SGetItemByIndex(m_slots.GetInlay(i))) {
            SItemMgr::DestoryItem(m_slots.GetInlay(i));
            // The slot is emptied as well, so that an entry without a stone leaves no old index
            // behind.
            m_slots.DistilInlay(i);
        }
        const u8* e = entries + i * SITEM_INLAY_ENTRY_SIZE;
        if (EntryEmpty(e)) continue;
        const SItemTemplateId id{e[0], SGetRaw<u16>(e + 1), SGetRaw<u16>(e + 3), SGetRaw<u16>(e + 5)};
        const i32 idx = SItemMgr::CreateItem(id, 1, 0);
        if (idx < 0) {
            const i32 owner = ValidOwner();
            if (owner >= 0 && g_OwnerOps.name)
                std::snprintf(line, sizeof line, "%s unpack inly data failed create item(%d)\n", g_OwnerOps.name(owner), i);
            else
                std::snprintf(line, sizeof line, "unpack inly data failed create item(%d)\n", i);
            RunLog(line, 13);
            return;
        }
        SItem* stone = SGetItemByIndex(idx);
        // The saved expiry must be in place before IsOverdate reads it, as creation may have set a
        // new one. A stone that expired meanwhile is dropped.
        stone->m_attrs[SISA_EXPIRY] = static_cast<i32>(SGetRaw<u32>(e + 8));
        if (stone->IsOverdate() || !m_slots.SetInlay(i, idx)) {
            SItemMgr::DestoryItem(idx);
            continue;
        }
        // An inlaid stone is always bound.
        stone->m_attrs[SISA_BIND] = 1;
        // The colour comes before the percentage, which picks its quality factor by colour.
        stone->SetColor(e[7]);
        stone->ChgBaseRandP(e[12]);
        for (i32 b = 0; b < SITEM_BATCH_NUM; ++b) {
            stone->m_batch[b].p = e[14 + b];
            stone->m_batch[b].id = SGetRaw<u16>(e + 24 + 2 * b);
        }
        // When ids are given, the stone takes over the given item id in place of the one it was
        // created with.
        if (ids) stone->m_itemId = ids[i];
    }
    RefreshInlayArrange();
}

// Three bytes an entry, the percentage and then the 16-bit id, so ten entries fill the 30 bytes
// that the messages and the view data reserve.
void SItem::PackRandomData(u8* out) const {
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        out[3 * i] = static_cast<u8>(m_batch[i].p);
        SPutRaw<u16>(out + 3 * i + 1, static_cast<u16>(m_batch[i].id));
    }
}

void SItem::UnpackRandomData(const u8* in) {
    const u32 was = m_enabled;
    if (was) Enable(0);
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        m_batch[i].p = in[3 * i];
        m_batch[i].id = SGetRaw<u16>(in + 3 * i + 1);
    }
    RefreshBatchAttrs();
    if (was) Enable(1);
}

void SItem::PackResetData(u8* out) const {
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        out[3 * i] = static_cast<u8>(m_pending[i].p);
        SPutRaw<u16>(out + 3 * i + 1, static_cast<u16>(m_pending[i].id));
    }
}

// No Enable pair is needed here, because pending entries have no effect until ReplaceBatchData.
void SItem::UnpackResetData(const u8* in) {
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        m_pending[i].p = in[3 * i];
        m_pending[i].id = SGetRaw<u16>(in + 3 * i + 1);
    }
}

// ---- view data ----

u32 SItem::ChkBasicInfoChged() const {
    // The item's own fields first: the template's are looked up only when none of them tells.
    if (GetItemCount() > 1 || m_attrs[SISA_EXPIRY] != 0 || GetUpgrade() != 0 || GetCompoundFlag() != 0 ||
        m_attrs[SISA_SPECIAL_FLAG] != 0 || m_attrs[SISA_SELECTED_ATTR] != 0 || m_baseRandP != 0 || m_activeSkill != 0)
        return 1;
    const i32 dur = T(SITC_DURABILITY);
    return GetDurability() != dur || GetMaxDurability() != dur || m_color != T(SITC_COLOR) ? 1 : 0;
}

// Writes a mask byte and then the wanted blocks, and returns the bytes used. A block that does not
// fit or has nothing to tell is left out and its bit stays 0, so the reader must go by the mask
// and not by what it asked for.
u32 SItem::GetItemViewData(u8* buf, u32 size, u32 wanted) const {
    if (size == 0) return 0;
    buf[0] = 0;
    u32 at = 1;
    // at never passes size, because each block is written only after this test, so the unsigned
    // difference cannot wrap.
    auto room = [&](u32 n) { return size - at >= n; };
    if ((wanted & 1) && size >= 8 && room(7)) {
        buf[at] = static_cast<u8>(GetGenre());
        SPutRaw<u16>(buf + at + 1, static_cast<u16>(GetDetailType()));
        SPutRaw<u16>(buf + at + 3, static_cast<u16>(GetParticular()));
        SPutRaw<u16>(buf + at + 5, static_cast<u16>(GetLevel()));
        at += 7;
        buf[0] |= 1;
    }
    if ((wanted & 2) && room(27) && ChkBasicInfoChged()) {
        u8* b = buf + at;
        SPutRaw<u32>(b, static_cast<u32>(GetDurability()));
        SPutRaw<u32>(b + 4, static_cast<u32>(GetMaxDurability()));
        b[8] = static_cast<u8>(GetItemCount());
        b[9] = static_cast<u8>(GetUpgrade());
        SPutRaw<u16>(b + 10, static_cast<u16>(GetCompoundFlag()));
        SPutRaw<u32>(b + 12, GetExpiry());
        b[16] = static_cast<u8>(m_attrs[SISA_SPECIAL_FLAG]);
        b[17] = static_cast<u8>(m_attrs[SISA_SELECTED_ATTR]);
        b[18] = static_cast<u8>(m_color);
        b[19] = static_cast<u8>(m_baseRandP);
        b[20] = static_cast<u8>(m_activeSkill);
        b[21] = static_cast<u8>(m_activeElem);
        SPutRaw<u32>(b + 22, m_itemId);
        b[26] = static_cast<u8>(IsBind());
        at += 27;
        buf[0] |= 2;
    }
    // Block 8 comes before block 4, so the order in the buffer is 1, 2, 8, 4, 16; SetItemViewData
    // reads in the same order.
    if ((wanted & 8) && room(4)) {
        SPutRaw<u32>(buf + at, static_cast<u32>(m_attrs[SISA_TOTAL_UPGRADE_P]));
        at += 4;
        buf[0] |= 8;
    }
    if ((wanted & 4) && room(265) && ChkInlayInfoChged()) {
        // 265 bytes are one for the slot count and six entries of 44.
        buf[at] = static_cast<u8>(m_slots.GetCount());
        PackInlyData(buf + at + 1, nullptr);
        at += 265;
        buf[0] |= 4;
    }
    if ((wanted & 16) && room(30) && ChkRandomBatchInfoChged()) {
        PackRandomData(buf + at);
        at += 30;
        buf[0] |= 16;
    }
    return at;
}

// Returns the bytes read, or 0 when the buffer ends before a block that the mask announces. Blocks
// read before that point have already been applied.
u32 SItem::SetItemViewData(const u8* buf, u32 size) {
    if (size == 0) return 0;
    const u8 present = buf[0];
    u32 at = 1;
    auto have = [&](u32 n) { return size - at >= n; };
    if (present & 1) {
        if (!have(7)) return 0;
        // The template block is only stepped over: the caller must have created the item from that
        // template already.
        at += 7;
    }
    if (present & 2) {
        if (!have(27)) return 0;
        const u8* b = buf + at;
        SetMaxDurability(static_cast<i32>(SGetRaw<u32>(b + 4)));
        m_attrs[SISA_DURABILITY] = static_cast<i32>(SGetRaw<u32>(b));
        m_attrs[SISA_COUNT] = b[8];
        m_attrs[SISA_UPGRADE] = b[9];
        m_attrs[SISA_COMPOUND_FLAG] = SGetRaw<u16>(b + 10);
        m_attrs[SISA_EXPIRY] = static_cast<i32>(SGetRaw<u32>(b + 12));
        m_attrs[SISA_SPECIAL_FLAG] = b[16];
        // The byte 255 is how -1 was packed.
        m_attrs[SISA_SELECTED_ATTR] = b[17] == 255 ? -1 : b[17];
        SetColor(b[18]);
        ChgBaseRandP(b[19]);
        m_activeSkill = b[20];
        m_activeElem = b[21];
        m_itemId = SGetRaw<u32>(b + 22);
        m_attrs[SISA_BIND] = b[26];
        at += 27;
    }
    if (present & 8) {
        if (!have(4)) return 0;
        SetTotalUpgradeLvAttrP(static_cast<i32>(SGetRaw<u32>(buf + at)));
        at += 4;
    }
    if (present & 4) {
        if (!have(265)) return 0;
        i32 n = buf[at];
        const i32 max = SITEM_MAX_SLOTS;
        // Creates the slots that UnpackInlyData fills next.
        m_slots.SetSlotCount(n < max ? n : max);
        u8 entries[7 * SITEM_INLAY_ENTRY_SIZE] = {};
        std::memcpy(entries, buf + at + 1, 6 * SITEM_INLAY_ENTRY_SIZE);
        UnpackInlyData(entries, nullptr);
        at += 265;
    }
    if (present & 16) {
        if (!have(30)) return 0;
        UnpackRandomData(buf + at);
        at += 30;
    }
    return at;
}

// ---- messages ----

u32 SItem::BuildSyncItemMsg(u8* out, u32 cap, u8 posKind, u16 x, u8 y, u8 kind) const {
    const u32 textLen = static_cast<u32>(std::strlen(m_packText));
    // 130 fixed bytes, the text and its terminator. A buffer that is too small gets nothing and
    // the result is 0.
    const u32 len = 131 + textLen;
    if (cap < len) return 0;
    std::memset(out, 0, len);
    out[0] = 'h';
    out[1] = kind;
    SPutRaw<u32>(out + 2, m_itemId);
    out[6] = static_cast<u8>(GetGenre());
    SPutRaw<u16>(out + 7, static_cast<u16>(GetDetailType()));
    SPutRaw<u16>(out + 9, static_cast<u16>(GetParticular()));
    SPutRaw<u16>(out + 11, static_cast<u16>(GetLevel()));
    out[13] = posKind;
    SPutRaw<u16>(out + 14, x);
    out[16] = y;
    SPutRaw<u32>(out + 17, static_cast<u32>(GetMaxDurability()));
    SPutRaw<u32>(out + 21, static_cast<u32>(GetDurability()));
    out[25] = static_cast<u8>(IsBind());
    SPutRaw<u16>(out + 26, static_cast<u16>(GetItemCount()));
    SPutRaw<u32>(out + 28, static_cast<u32>(GetLockCount()));
    out[32] = static_cast<u8>(GetUpgrade());
    SPutRaw<u16>(out + 33, static_cast<u16>(GetCompoundFlag()));
    SPutRaw<u32>(out + 35, static_cast<u32>(m_attrs[SISA_PRICE]));
    SPutRaw<u32>(out + 39, static_cast<u32>(m_attrs[SISA_TIME]));
    out[43] = static_cast<u8>(m_attrs[SISA_SELECTED_ATTR]);
    out[44] = static_cast<u8>(m_attrs[SISA_SPECIAL_FLAG]);
    SPutRaw<u32>(out + 45, GetExpiry());
    out[49] = static_cast<u8>(m_color);
    out[50] = static_cast<u8>(m_baseRandP);
    PackRandomData(out + 51);
    // The 24 level percentages take bytes 81..104, right after the 30 bytes of batch data from 51.
    for (i32 lv = 1; lv <= 24; ++lv) out[81 + lv - 1] = static_cast<u8>(m_attrs[lv + 11]);
    SPutRaw<u32>(out + 105, static_cast<u32>(m_potency));
    SPutRaw<u32>(out + 109, static_cast<u32>(m_attrs[SISA_USE_TIMES]));
    SPutRaw<u32>(out + 113, static_cast<u32>(GetActiveElem()));
    out[117] = static_cast<u8>(m_attrs[SISA_BREAKAGE]);
    SPutRaw<u32>(out + 118, static_cast<u32>(m_attrs[SISA_TOTAL_UPGRADE_P]));
    SPutRaw<u32>(out + 122, static_cast<u32>(m_attrs[SISA_LVREQ]));
    SPutRaw<u32>(out + 126, static_cast<u32>(m_attrs[SISA_UNBIND_CNT]));
    std::memcpy(out + 130, m_packText, textLen + 1);
    return len;
}

void SItem::SyncItem(i32 player, u8 posKind, u16 x, u8 y, u8 kind) const {
    if (player < 0 || !SGetValidPlayer(player)) return;
    u8 msg[131 + 256];
    const u32 len = BuildSyncItemMsg(msg, sizeof msg, posKind, x, y, kind);
    if (len) SSendMsgToPlayer(player, msg, static_cast<int>(len), 0);
    // The stones travel in a message of their own, which follows the item so that the client
    // already knows the item id it refers to.
    SyncItemInlay(player);
}

u32 SItem::BuildInlayMsg(u8* out) const {
    out[0] = 't';
    SPutRaw<u32>(out + 1, m_itemId);
    out[5] = static_cast<u8>(m_slots.GetCount());
    // Zeroed because PackInlyData leaves the ids of empty slots untouched.
    u32 ids[6] = {};
    PackInlyData(out + 6, ids);
    for (i32 i = 0; i < 6; ++i) SPutRaw<u32>(out + 270 + 4 * i, ids[i]);
    // 6 bytes of header, 264 for six entries of 44 and 24 for six ids.
    return 294;
}

void SItem::SyncItemInlay(i32 player) const {
    if (player < 0 || !SGetValidPlayer(player)) return;
    u8 msg[294];
    SSendMsgToPlayer(player, msg, static_cast<int>(BuildInlayMsg(msg)), 1);
}

void SItem::SyncReplaceBatchData(i32 player) const {
    if (player < 0 || !SGetValidPlayer(player)) return;
    u8 msg[35];
    msg[0] = 'n';
    SPutRaw<u32>(msg + 1, m_itemId);
    PackRandomData(msg + 5);
    SSendMsgToPlayer(player, msg, 35, 0);
}

void SItem::SyncResetBatchData(i32 player, u32 kind) const {
    if (player < 0 || !SGetValidPlayer(player)) return;
    u8 msg[39];
    msg[0] = 'm';
    SPutRaw<u32>(msg + 1, m_itemId);
    PackResetData(msg + 5);
    // The kind tells the two proposals apart: 0 after ResetBatchData, 1 after ResetOneBatchData.
    SPutRaw<u32>(msg + 35, kind);
    SSendMsgToPlayer(player, msg, 39, 0);
}

// ---- pool ----

SItem* SGetItemByIndex(i32 index) {
    if (index < 0 || index >= g_Items.blocks) return nullptr;
    // Blocks smaller than an item cannot hold one, so nothing is read from them.
    if (g_Items.alloc.GetBlockSize() < static_cast<i32>(sizeof(SItem))) return nullptr;
    SItem* item = static_cast<SItem*>(g_Items.alloc.GetBlock(index));
    // Pool pages are not cleared when carved: a block names a live item only when it also carries its own
    // index, which Init writes and Unit takes away.
    return item && item->GetID() != 0 && item->GetPoolIndex() == index ? item : nullptr;
}

u32 SItemTemplateStr2Id(const char* text, SItemTemplateId& id) {
    if (!text) return 0;
    // Read into locals first, so that id stays unchanged when fewer than four numbers are found:
    // "1,2,3" returns 0.
    int g, d, p, l;
    if (std::sscanf(text, "%d,%d,%d,%d", &g, &d, &p, &l) != 4) return 0;
    id.genre = g, id.detailType = d, id.particular = p, id.level = l;
    return 1;
}
