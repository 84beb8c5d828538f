// One item of the world: a stack of one template with its own state (durability, binding, locks, count,
// upgrade, expiry, colour, random and batch attributes, inlay slots, packed contents). Every item lives in the
// process-wide pool g_Items and is used only by the world core that owns it (its owner's or its map's).
#pragma once
#include <vector>

#include "platform/base.h"
#include "platform/logic_uuid.h"
#include "world/item/itemtemplate.h"

class SPlayerItemList;
class SNpc;

// Synchronised attributes (ChgAutoSyncAttr stores, marks the owner's list dirty and sends 'i').
enum SItemSyncAttribute : i32 {
    SISA_MAX_DURABILITY = 0,
    SISA_DURABILITY = 1,
    SISA_BIND = 2,
    SISA_LOCK = 3,
    SISA_COUNT = 4,
    SISA_UPGRADE = 5,
    SISA_PRICE = 6,
    SISA_TIME = 7,
    SISA_COMPOUND_FLAG = 8,
    SISA_SPECIAL_FLAG = 9,
    SISA_EXPIRY = 10,
    SISA_SELECTED_ATTR = 11,
    SISA_UPGRADE_P_1 = 12,  // 12..35: levels 1..24
    SISA_TOTAL_UPGRADE_P = 36,
    SISA_USE_TIMES = 37,
    SISA_BREAKAGE = 38,
    SISA_LVREQ = 39,
    SISA_UNBIND_CNT = 40,
    SISA_NUM = 41,
};

// Bits of attribute 9.
enum SItemSpecialFlag : u32 {
    SISF_IBSHOP = 2,
    SISF_ALWAYS_LOG = 4,
    SISF_PACKED = 8,
};

// Bits of the reset flags.
enum SItemResetFlag : u32 {
    SIRF_BASE = 1,
    SIRF_ALL_BATCH = 2,
    SIRF_ONE_BATCH = 4,
};

// Genres (first part of a template id).
enum SItemGenre : i32 {
    item_equip = 0,
    item_medicine = 1,
    item_materials = 2,
    item_task = 3,
    item_target = 4,
    item_horse = 5,
    item_stone = 6,
};

// Result codes of the equipment operations (the script constants of the same names).
enum SItemOpErrorType : i32 {
    item_op_errortype_noerror = 0,
    item_op_errortype_less_money = 1,
    item_op_errortype_noequip = 2,
    item_op_errortype_noitem = 3,
    item_op_errortype_upgrade_nostone = 4,
    item_op_errortype_upgrade_cannotup = 5,
    item_op_errortype_upgrade_lessstonecnt = 6,
    item_op_errortype_upgrade_lvnoaccord = 7,
    item_op_errortype_upgrade_maxuplv = 8,
    item_op_errortype_unbind_isnotbind = 9,
    item_op_errortype_unbind_nostone = 10,
    item_op_errortype_unbind_lessstonecnt = 11,
    item_op_errortype_resetattr_novaluable = 12,
    item_op_errortype_resetattr_noaccord = 13,
    item_op_errortype_gemcommon_noslot = 14,
    item_op_errortype_crtslot_nochisel = 15,
    item_op_errortype_crtslot_cannotcrt = 16,
    item_op_errortype_crtslot_slotlmt = 17,
    item_op_errortype_crtslot_lesschiselcnt = 18,
    item_op_errortype_inlay_nogemstone = 19,
    item_op_errortype_inlay_cannotinlay = 20,
    item_op_errortype_inlay_havegemstone = 21,
    item_op_errortype_inlay_havesamestone = 22,
    item_op_errortype_inlay_nohaveidleslot = 23,
    item_op_errortype_disinlay_nouninlay = 24,
    item_op_errortype_disinlay_cannotdisinlay = 25,
    item_op_errortype_disinlay_nogemstone = 26,
    item_op_errortype_disinlay_noenough_bagspace = 27,
    item_op_errortype_inherit_nosrcequip = 28,
    item_op_errortype_inherit_nodstequip = 29,
    item_op_errortype_inherit_nosolrune = 30,
    item_op_errortype_inherit_srcequip_lesslv = 31,
    item_op_errortype_inherit_dstequip_cannotinherit = 32,
    item_op_errortype_inherit_dstequip_haveupgrade = 33,
    item_op_errortype_inherit_dstequip_lessupglv = 34,
    item_op_errortype_unbind_unbindcntlmt = 35,
};

constexpr i32 SITEM_BATCH_NUM = 10;
constexpr i32 SITEM_RANDOM_ATTR_NUM = 5;
constexpr i32 SITEM_MAX_SLOTS = 6;

// One inlay slot: the pool index of its stone, -1 when empty.
struct SItemSlot {
    i32 index = -1;
    bool IsEmpty() const { return index == -1; }
    // Stores index when it names a live item (1), else 0.
    u32 Set(i32 stone);
    void Clear() { index = -1; }
};

// The inlay slots of an item; their count never exceeds the item's maximum slot count (at most 6).
class SItemSlotSet {
public:
    u32 Init() { return 1; }
    // Appends one empty slot; its index, -1 when all SITEM_MAX_SLOTS exist.
    i32 CreateSlot();
    // ClearSlots, then n empty slots.
    void SetSlotCount(i32 n);
    // Destroys every live stone held and empties the set.
    void ClearSlots();
    void Unit() { ClearSlots(); }
    // 1 when slot is in range, stone names a live item and the slot holds no live item (then stored).
    u32 SetInlay(i32 slot, i32 stone);
    // The stone index of a slot, -1 outside the set.
    i32 GetInlay(i32 slot) const;
    bool IsEmpty(i32 slot) const;
    i32 GetIdleSlotIdx() const;
    i32 CalcUsdSlotCount() const;
    // Clears a slot without destroying its stone; 1 when in range.
    u32 DistilInlay(i32 slot);
    i32 GetCount() const { return m_count; }

private:
    // In the item itself: every item made or loaded would otherwise allocate for its slots.
    SItemSlot m_slots[SITEM_MAX_SLOTS];
    i32 m_count = 0;
};

// The ways an item reaches its owner and the owner's name, installed by the player subsystem (main thread,
// before the worlds run). Without them an item has no owner to tell.
class IProcResult;
struct SItemOwnerOps {
    SPlayerItemList* (*itemList)(i32 player) = nullptr;
    const char* (*name)(i32 player) = nullptr;
    // The pool index of the online player of that id on the calling world, -1 when none.
    i32 (*findPlayer)(u32 playerId) = nullptr;
    // The world's online players in order: the first / next pool index, -1 at the end.
    i32 (*firstPlayer)() = nullptr;
    i32 (*nextPlayer)() = nullptr;
    // The player's account, role-data database index (-1 its core's own) and player id.
    const char* (*account)(i32 player) = nullptr;
    i32 (*dbIndex)(i32 player) = nullptr;
    u32 (*playerId)(i32 player) = nullptr;
    // The player's team id (0 without a team).
    u32 (*teamId)(i32 player) = nullptr;
    // Marks a player data block dirty (3 the item list, 16 the money).
    void (*setDirty)(i32 player, u32 block) = nullptr;
    // The player's pay with a reason; 1 when paid.
    u32 (*pay)(i32 player, i32 amount, i32 reason) = nullptr;
    // A bit of a player task value: read when set is negative, else written; the bit's value.
    u32 (*taskBit)(i32 player, u32 value, i32 bit, i32 set) = nullptr;
    // The carried weight may have changed.
    void (*weightChanged)(i32 player) = nullptr;
    // The player gains (on 1) or loses (0) an item's keep status.
    void (*keepStatus)(i32 player, u32 status, u32 on) = nullptr;
    // The avatar's 24 figure parts and hair attribute; 0 without an avatar.
    u32 (*figure)(i32 player, u8* parts24, u32* hair) = nullptr;
    // A player setting of the item list (SItemListCfgKey); -1 when not set.
    i32 (*cfg)(i32 key) = nullptr;
    // The removal event row of an item (pool index) with a log code and argument.
    void (*logRmvItem)(i32 player, i32 item, i32 code, i32 arg) = nullptr;
    // The player's avatar (null without one) and the player object handed to item scripts as "SPlayer".
    SNpc* (*avatar)(i32 player) = nullptr;
    void* (*object)(i32 player) = nullptr;
    // The player's level, profession (0..4) and main talent (0 none).
    i32 (*level)(i32 player) = nullptr;
    i32 (*prof)(i32 player) = nullptr;
    i32 (*mainTalent)(i32 player) = nullptr;
    // 1 while the player's store window is open (UI state 2).
    u32 (*storeOpen)(i32 player) = nullptr;
    // Publishes the value of the worn equipment as the player's ranking score.
    void (*equipScore)(i32 player, i32 value) = nullptr;
    // The premium-currency agent is told that the item of that UUID was used up.
    void (*ibUse)(i32 player, const SLUUID& uuid) = nullptr;
    // The player's task component hears that an item was put on.
    void (*equipped)(i32 player, i32 item) = nullptr;
    // The gain event row of an item (pool index) with a log code and count.
    void (*logGainItem)(i32 player, i32 item, i32 code, i32 count) = nullptr;
    // A game event row of the player with its two numbers.
    void (*logEvent)(i32 player, i32 event, i32 value, i64 number) = nullptr;
    // The card of the equipment view (59 bytes, zeroed by the caller) and the guarding pet's and mount's ids.
    void (*viewCard)(i32 player, u8* card) = nullptr;
    void (*viewPets)(i32 player, u32* pet, u32* mount) = nullptr;
    // The player's combined pay (bound money first) with the two reasons; 1 when all was paid, with the parts.
    u32 (*unionPay)(i32 player, i32 amount, i32 bindReason, i32 reason, u32* paidMoney, u32* paidBind) = nullptr;
    // Money (bound: bound money) earned through the player's purse rules, so it is logged as money under
    // reason; filtered passes it through the anti-addiction filter first. 1 when added.
    u32 (*earn)(i32 player, i32 amount, i32 reason, u32 bound, u32 filtered) = nullptr;
    // The avatar repaired an item: the task component hears of it.
    void (*repaired)(i32 player, i32 item) = nullptr;
    // Cancels the player's trade; starts the delayed use of an item (ms, item id, target; 1 when started);
    // records a use for a watched player.
    void (*cancelTrade)(i32 player) = nullptr;
    u32 (*delayUse)(i32 player, i32 ms, u32 itemId, u32 target) = nullptr;
    void (*spyUse)(i32 player, const char* itemName) = nullptr;
    // Records an item action of that spy kind for a watched player: player string stringIdx filled with the name.
    void (*spyItem)(i32 player, i32 kind, i32 stringIdx, const char* itemName) = nullptr;
    // The player's trade: its state (0 none, 1 the offer is open), the partner's pool index while a trade is
    // open (-1 none), and the offer changed (the partner's lock is undone).
    i32 (*tradeState)(i32 player) = nullptr;
    i32 (*tradePartner)(i32 player) = nullptr;
    void (*tradeChanged)(i32 player) = nullptr;
    // The item-trade event row of an item handed from giver to receiver (both pool indexes).
    void (*logTradeItem)(i32 giver, i32 receiver, const SItemTemplateId& id, const SLUUID& uuid, i32 count) = nullptr;
    // Carries out an unlocked feature for the player (bits 1..32 of the lock mask) with its argument.
    void (*lockAction)(i32 player, i32 bit, u32 arg) = nullptr;
    // The player's task add of count items of a template (sub, mark, notify, random seed); 1 when added.
    u32 (*taskAdd)(i32 player, const SItemTemplateId& id, i32 count, i32 sub, u32 mark, u32 notify,
                   i32 randSeed) = nullptr;
    // An item bought in the premium shop has just been added to the player's list.
    void (*ibShopBought)(i32 player, i32 item) = nullptr;
    // An answer of the premium shop's procedures for the online player of that id (dropped when none).
    void (*ibShopDbRet)(u32 playerId, IProcResult* result) = nullptr;
};
// The player settings the item list reads through SItemOwnerOps::cfg.
enum SItemListCfgKey : i32 {
    SILC_BOX_INITSIZE = 0,
    SILC_STORE_INITSIZE = 1,
    SILC_ITEMBANK_ON = 2,
    SILC_COMMON_EQUIP_BUFFID = 3,
    SILC_ELEM_BUFFID_0 = 4,  // 4..8 by element
    SILC_ABRADE_HIT_CNT = 9,
    SILC_GAIN_INLY_EF_BUFFID = 10,
    SILC_ENHANCE_BUFFID = 11,
    SILC_INLY_BUFFID = 12,
    SILC_DEATH_ITEM_0 = 13,  // 13..16: genre, detail, particular and level of the revive item
};
const SItemOwnerOps& SGetItemOwnerOpsInstalled();
void SSetItemOwnerOps(const SItemOwnerOps& ops);

struct SItemTransferDataV2;

class SItem {
public:
    struct SPackItemInfo {
        i32 genre = 0, detail = 0, particular = 0, level = 0, count = 0, extra = 0;
    };
    struct SBatch {
        u32 id = 0;
        i32 p = 0;
    };

    SItem();
    ~SItem();
    SItem(const SItem&) = delete;
    SItem& operator=(const SItem&) = delete;

    // ---- lifecycle (the item module) ----
    // Binds the item to its template and initialises every member; 0 for an unknown template or when no
    // UUID could be generated. World runner.
    u32 Init(i32 poolIndex, u32 itemId, const SItemTemplateId& id, i32 count) {
        return Init(poolIndex, itemId, id, count, nullptr);
    }
    // The same with a given UUID (null: a new one), for loaders that overwrite it at once; rollSlots false
    // leaves the slots empty for a loader that sets them (the roll would be thrown away).
    u32 Init(i32 poolIndex, u32 itemId, const SItemTemplateId& id, i32 count, const SLUUID* uuid,
             bool rollSlots = true);
    u32 LoadFromTemplate(i32 count, bool rollSlots = true);
    // Destroys the stones; pool index -1 and item id 0.
    void Unit();

    // ---- identity ----
    u32 GetID() const { return m_itemId; }
    i32 GetPoolIndex() const { return m_poolIndex; }
    const SLUUID& GetUUID() const { return m_uuid; }
    void SetUUID(const SLUUID& id);
    u32 RegenUUID();
    const SItemTemplateId& GetTemplateId() const { return m_tmplId; }
    // Loaders of an item's form without a template (view data, records) set these directly.
    void SetID(u32 id) { m_itemId = id; }
    void SetPoolIndex(i32 index) { m_poolIndex = index; }
    void SetTemplateId(const SItemTemplateId& id) { m_tmplId = id; }
    const SItemTemplate& GetTemplate() const { return m_tmpl; }
    i32 GetGenre() const { return m_tmplId.genre; }
    i32 GetDetailType() const { return m_tmplId.detailType; }
    i32 GetParticular() const { return m_tmplId.particular; }
    i32 GetLevel() const { return m_tmplId.level; }
    i32 GetOwner() const { return m_owner; }
    void SetOwner(i32 player) { m_owner = player; }
    i32 GetObjIdx() const { return m_objIdx; }
    void SetObjIdx(i32 obj) { m_objIdx = obj; }

    // ---- synchronised attributes ----
    i32 GetAttr(i32 attr) const { return attr >= 0 && attr < SISA_NUM ? m_attrs[attr] : 0; }
    // Stores without message (loaders); attr 0..40.
    void SetAttr(i32 attr, i32 v) {
        if (attr >= 0 && attr < SISA_NUM) m_attrs[attr] = v;
    }
    // No effect when the attribute holds value; else stores it, marks the owner's list dirty and sends 'i'.
    void ChgAutoSyncAttr(i32 attr, i32 value);
    // Sends 'i' to a valid owner for attr below 41; stores nothing.
    void SyncAttribute(i32 attr, i32 value) const;

    i32 GetItemCount() const { return m_attrs[SISA_COUNT]; }
    void ChgItemCount(i32 n) { ChgAutoSyncAttr(SISA_COUNT, n); }
    i32 IsBind() const { return m_attrs[SISA_BIND]; }
    void ChgBind(i32 b) { ChgAutoSyncAttr(SISA_BIND, b); }
    i32 GetLockCount() const { return m_attrs[SISA_LOCK]; }
    u32 IsLocked() const { return m_attrs[SISA_LOCK] >= 1 ? 1 : 0; }
    void Lock() { ChgAutoSyncAttr(SISA_LOCK, m_attrs[SISA_LOCK] + 1); }
    void Unlock() { ChgAutoSyncAttr(SISA_LOCK, m_attrs[SISA_LOCK] - 1); }
    i32 GetUpgrade() const { return m_attrs[SISA_UPGRADE]; }
    void SetUpgrade(i32 lv) { m_attrs[SISA_UPGRADE] = lv; }
    void ChgUpgrade(i32 lv);
    void ModUpgrade(i32 delta) { ChgUpgrade(m_attrs[SISA_UPGRADE] + delta); }
    i32 GetCompoundFlag() const { return m_attrs[SISA_COMPOUND_FLAG]; }
    u32 GetExpiry() const { return static_cast<u32>(m_attrs[SISA_EXPIRY]); }
    i32 GetLevelRequirement() const { return m_attrs[SISA_LVREQ]; }
    i32 GetUnbindCnt() const { return m_attrs[SISA_UNBIND_CNT]; }
    void ChgBreakageCnt(i32 n) { ChgAutoSyncAttr(SISA_BREAKAGE, n); }

    // ---- durability ----
    i32 GetDurability() const { return m_attrs[SISA_DURABILITY]; }
    i32 GetMaxDurability() const { return m_attrs[SISA_MAX_DURABILITY]; }
    u32 IsBroken() const { return m_attrs[SISA_DURABILITY] == 0 ? 1 : 0; }
    void SetDurability(i32 v);
    void SetMaxDurability(i32 v);
    void ChgDurability(i32 v);
    void ChgMaxDurability(i32 v);
    // The durability before the call.
    i32 Abrade(i32 n);
    i32 Abrade(float fraction);
    u32 RepairMaxDurability();
    u32 ReduceMaxDurability();
    u32 CanBeRepaired() const;
    i32 GetRepairPrice() const;

    // ---- flags ----
    void SetSpecialFlag(u32 flag, u32 on);
    void ChgSpecialFlag(u32 flag, u32 on);
    u32 ChkSpecialFlag(u32 flag) const { return (static_cast<u32>(m_attrs[SISA_SPECIAL_FLAG]) & flag) ? 1 : 0; }
    void SetColor(i32 c) {
        if (c < 6) m_color = c;
    }
    i32 GetColor() const { return m_color; }
    void SetResetFlag(u32 flag, u32 on) { m_resetFlags = on ? (m_resetFlags | flag) : (m_resetFlags & ~flag); }
    u32 IsResetType(i32 kind) const;

    // ---- expiry and use times ----
    u32 IsOverdate() const;
    u32 CanbeRenew() const { return m_attrs[SISA_EXPIRY] != 0 ? 1 : 0; }
    void ChkItemOverdataByCfg();
    void ResumeUseTimes();
    void RefreshLevelRequirement();

    // ---- rules ----
    u32 CanExchange() const;
    u32 CurCanExchange() const { return CanExchange() && !IsLocked() && !IsBind() ? 1 : 0; }
    u32 CanBeReq() const { return CurCanExchange() && GetGenre() != item_task ? 1 : 0; }
    u32 CanSell() const { return T(SITC_CANSELL) != 0 ? 1 : 0; }
    u32 CurCanSell() const { return CanSell() && !IsLocked() ? 1 : 0; }
    u32 CanDrop() const { return !IsLocked() && !IsBind() ? 1 : 0; }
    u32 CanDiscard() const;
    u32 CurDiscardable() const { return !IsLocked() && CanDiscard() ? 1 : 0; }
    u32 CanOverdataDiscard() const { return static_cast<u32>(T(SITC_OVERDATA_CANDISCARD)); }
    u32 IsUsedBind() const { return GetGenre() == item_medicine && T(SITC_USEBIND) > 0 ? 1 : 0; }
    u32 IsGainBind() const { return T(SITC_PICKUPBIND) > 0 ? 1 : 0; }
    u32 IsEquipBind() const { return T(SITC_EQUIPBIND) > 0 ? 1 : 0; }
    u32 IsPickupUse() const { return (T(SITC_FLAGS) & 1) ? 1 : 0; }
    u32 NeedTeamShare() const;
    i32 GetLogLevel() const;
    i32 GetMaxStackCount() const;
    i32 GetMaxBuyCont() const;
    u32 IsUnique() const { return T(SITC_RESTRICTCOUNT) == 1 ? 1 : 0; }
    u32 IsCate(i32 c) const;
    u32 IsStatMedicine() const { return IsCate(6) || IsCate(7) ? 1 : 0; }
    u32 IsInstanceLimit() const { return GetGenre() == 0 && GetDetailType() == 0 && GetLevel() == 9 ? 1 : 0; }
    // An instance weapon drops to the ground when its holder leaves the map, and the weapon it replaced is
    // put on again when it comes off.
    u32 NeedChgMapDrop() const { return IsInstanceLimit(); }
    u32 NeedEquipRestore() const { return IsInstanceLimit(); }
    i32 GetArmorsetID() const;
    i32 GetEquipPartType() const;
    i32 GetEquipSubType() const;
    u32 IsValEquip() const { return GetGenre() == 0 && GetEquipSubType() == 1 ? 1 : 0; }
    u32 IsSameParitcularItem(const SItem& o) const { return IsSameParitcularItem(o.GetGenre(), o.GetDetailType(), o.GetParticular()); }
    u32 IsSameParitcularItem(i32 g, i32 d, i32 p) const {
        return GetGenre() == g && GetDetailType() == d && GetParticular() == p ? 1 : 0;
    }
    u32 CanCombine(const SItem& o) const;
    i32 GetUnBindCntLmt() const;
    i32 GetFullProbCostIB() const;
    u32 IsMaterial(i32 particular) const { return GetGenre() == item_materials && GetParticular() == particular ? 1 : 0; }
    u32 IsInheritRund() const { return IsMaterial(3); }
    u32 IsRideSkillItem() const { return IsMaterial(10); }
    u32 IsCrtSkillItem() const { return IsMaterial(6); }
    u32 IsUnbindStone() const { return IsMaterial(9); }
    u32 IsResetValuable() const { return IsMaterial(5); }
    u32 IsCreateSlotChisel() const { return IsMaterial(7); }
    u32 IsUninlayRune() const { return IsMaterial(2); }
    u32 IsGemStone() const { return IsMaterial(1); }
    u32 IsUpgradeStone() const { return IsMaterial(4); }
    i32 GetResetValuableFunc() const { return IsResetValuable() ? GetLevel() : -1; }

    // ---- plain template getters (0 or "" without template) ----
    const char* GetName() const { return m_tmpl.Str(SITC_NAME); }
    const char* GetIntro() const { return m_tmpl.Str(SITC_INTRO); }
    i32 GetObjType() const { return T(SITC_OBJTYPE); }
    i32 GetItemQuality() const { return T(SITC_QUALITY); }
    i32 GetSellPrice() const { return T(SITC_SELLPRICE); }
    i32 GetGroup() const { return T(SITC_GROUP); }
    i32 GetCDTime() const { return T(SITC_CDTIME); }
    i32 GetResType() const { return T(SITC_FIGURE_PART); }
    i32 GetRes(i32 prof, i32 sex) const;
    i32 GetDlgId() const { return T(SITC_DLG_ID); }
    i32 GetRestrictCount() const { return T(SITC_RESTRICTCOUNT); }
    i32 GetDeathDropType() const { return T(SITC_DROPMODE); }
    i32 GetUseAct() const { return T(SITC_USEACTION); }
    i32 GetFatigue() const { return T(SITC_FATIGUE); }
    i32 GetKeepStatus() const { return T(SITC_KEEP_STATUS); }
    i32 GetDurStyle() const { return T(SITC_DURABILITY_DISPLAY_STYLE); }
    u32 GetPickupStatus() const { return static_cast<u32>(T(SITC_DROPPICKSTATUS)); }
    i32 GetGuidShortcut() const { return T(SITC_REQUSPOS); }
    i32 GetUserDefinedVal() const { return T(SITC_USER_DEFINED_VAL); }
    i32 GetBasicStatusID(i32 i) const { return i == 0 ? T(SITC_STATUS_0) : 0; }
    i32 GetUnbrokenStatusID() const { return T(SITC_BS_NOBROKEN_STATUS); }
    i32 GetFlags() const { return T(SITC_FLAGS); }
    i32 GetTalentRequirement() const { return T(SITC_REQTALENT) >= 1 ? T(SITC_REQTALENT) : 0; }
    i32 GetUpgradeMainActiveIdx(i32 i) const { return i >= 0 && i <= 4 ? T(SITC_UPGRADE_MAIN_0 + i) : 0; }
    i32 GetActionTime() const { return m_actionTime; }

    // ---- fixed answers ----
    u32 IsIdentified() const { return 1; }
    u32 IsMatchPropertyRequirement() const { return 1; }
    i32 GetItemWeight() const { return 0; }
    i32 GetModAttr() const { return 0; }
    u32 IsType(i32) const { return 0; }
    i32 GetInlayStatusID() const { return 0; }
    i32 GetMaxInlayArrangeStatusNum() const { return 1; }
    i32 GetSelectableAttrCnt() const { return 3; }

    // ---- script value (index 0 only) ----
    i32 GetScriptIntVal(i32 i) const { return i == 0 ? m_scriptVal : 0; }
    void SetScriptIntVal(i32 i, i32 v) {
        if (i == 0) m_scriptVal = v;
    }
    void ModScriptIntVal(i32 i, i32 d) {
        if (i == 0) m_scriptVal = static_cast<i32>(static_cast<u32>(m_scriptVal) + static_cast<u32>(d));
    }

    // ---- random generation and batches ----
    void ChkCfgColor();
    void ChkCfgPotency();
    void SysRandGen(i32 colour);
    void DropRandGen();
    void RandomGen(u32 fixed);
    void RandomBaseAttr(u32 fixed, u32 notify);
    void ChgBaseRandP(i32 p);
    void RandomBatchData(u32 fixed, u32 notify);
    u32 SelRandomBatchId() const;
    void RefreshBatchAttrs();
    // Re-rolls one non-empty batch result (scripts); 'n' to the owner.
    void RandomOneBatchData();
    // Resets roll pending values the owner sees ("RstBaseAttr", 'm'); replacements make them current
    // ("RplBaseAttr", 'n'). Replacements without a pending reset do nothing.
    void ResetBaseAttr();
    void ReplaceBaseAttr();
    void ResetBatchData();
    void ResetOneBatchData();
    void ReplaceBatchData();
    i32 GetBaseRandP() const { return m_baseRandP; }
    i32 GetPotency() const { return m_potency; }
    i32 GetBatchAttrCnt() const { return m_batchCnt; }
    u32 GetBatchRandomResultId(i32 i) const { return i >= 0 && i < SITEM_BATCH_NUM ? m_batch[i].id : 0; }
    i32 GetBatchRandomResultP(i32 i) const { return i >= 0 && i < SITEM_BATCH_NUM ? m_batch[i].p : 0; }
    void SetBatchRandomResultId(i32 i, u32 id) {
        if (i >= 0 && i < SITEM_BATCH_NUM) m_batch[i].id = id;
    }
    void SetBatchRandomResultP(i32 i, i32 p) {
        if (i >= 0 && i < SITEM_BATCH_NUM) m_batch[i].p = p;
    }
    i32 CalcBatchRandomResultCnt() const;
    i32 GetRandomBatchAttrVal(i32 i, i32 j) const;
    i32 GetRandomAttrVal(i32 j) const { return j >= 0 && j < SITEM_RANDOM_ATTR_NUM ? m_randVal[j] : 0; }
    // The batch row's attribute type j of result i; -1 outside the ranges, for an empty result or without a
    // batch table.
    i32 GetRandomBatchAttrType(i32 i, i32 j) const;
    // The batch row's status of result i; 0 when empty, outside, without a table or for -1.
    i32 GetRandomBatchStatus(i32 i) const;
    // The sum of the batch attribute values whose row type is t.
    i32 GetRandomAttrValByType(i32 t) const;
    // 0 only for a batch the template fixes (an id and a probability of 1000 or more).
    u32 IsRandomBatchAttr(i32 i) const;
    i32 GetActivatedSkillIdx() const { return m_activeSkill; }
    // -1 unless a weapon of detail 16.
    i32 GetActiveElem() const { return GetGenre() == 0 && GetDetailType() == 16 ? m_activeElem : -1; }
    u32 ChkRandomBatchInfoChged() const;
    // Pending results of a reset.
    u32 GetPendingBatchId(i32 i) const { return i >= 0 && i < SITEM_BATCH_NUM ? m_pending[i].id : 0; }
    i32 GetPendingBaseP() const { return m_pendingBaseP; }

    // ---- upgrade percentages ----
    i32 GetUpgradeLvAttrP(i32 lv) const { return lv >= 1 && lv <= 24 ? m_attrs[lv + 11] : 0; }
    void SetUpgradeLvAttrP(i32 lv, i32 p) {
        if (lv >= 1 && lv <= 24) m_attrs[lv + 11] = p;
    }
    void ChgUpgradeLvAttrP(i32 lv, i32 p);
    void RefreshTotalUpgradeAttrP();
    // Stores attribute 36 (off the wearer and back while enabled), without message.
    void SetTotalUpgradeLvAttrP(i32 p);
    void ChgTotalUpgradeLvAttrP(i32 p);
    // Raises the upgrade level to lv when below and rolls level lv's percentage in lo..max of the upgrade
    // rule, lo being the rule's minimum raised by global task value lv + 18 (clamped to 0..max).
    void UpgradeLvAttrP(i32 lv);
    // The sum of the rule maxima of levels 1..upgrade level.
    i32 GetMaxTotalUpgradeLvAttrP() const;
    // The last level of 1..24 reachable in a row: its rule's need level is not -1 and below the item's level
    // requirement.
    i32 GetMaxUpgradeLv() const;
    // The upgrade level is at most 23 and the level requirement reaches the next level's need level.
    u32 ChkUpgradeNeelLv() const;
    i32 GetUpgradeLvNeed() const;
    // The next level's weight x the base cost of (detail, colour); 0 when the next level has no weight.
    i32 GetUpgradeCost() const;
    // What degrading n levels gives back (32-bit products); 0 for n below 1.
    i32 GetDegradeGain(i32 n) const;
    u32 CanbeUpgrade() const { return IsValEquip() && T(SITC_ACTIVE_TYPE) == 2 ? 1 : 0; }
    u32 CanbeFeed() const { return GetGenre() == item_stone && T(SITC_ACTIVE_TYPE) == 1 ? 1 : 0; }
    i32 GetFeedIB(i32) const { return 0; }
    i32 GetFeedMoney(i32) const { return 0; }
    // Moves this equipment's upgrade onto the live item of pool index target: 0, or 1
    // (compound_error_failed) / 16 (compound_error_less_inherit_upgrade) with nothing changed.
    i32 Inherit(i32 target);

    // ---- inlay slots ----
    i32 GetMaxCreateSlot() const;
    // null text: the template's slot chances; an empty text changes nothing, else the slots are made anew.
    void RandomSlot(const char* text);
    // 0 when a slot can be made, else the item operation code.
    i32 ChkCreateSlot() const;
    u32 CanCreateSlot() const { return ChkCreateSlot() == 0 ? 1 : 0; }
    // Appends one empty slot (count >= 1) below the maximum: 0; 0 also for count 0; else
    // compound_error_max_slot_num.
    i32 CreateSlot(i32 count);
    // 0 when a stone may go into slot (-1: the first idle one), else the item operation code.
    i32 ChkInlay(i32 slot) const;
    u32 CanInlay(i32 slot) const { return ChkInlay(slot) == 0 ? 1 : 0; }
    // Sets one unit of the stone (pool index, in the owner's list) into slot (-1: the first idle one): a
    // bound copy goes into the slot and the unit leaves the list. 0, or a compound error with nothing changed.
    i32 Inlay(i32 stone, i32 slot);
    i32 ChkDistilInlay(i32 slot) const;
    u32 CanDistilInlay(i32 slot) const { return ChkDistilInlay(slot) == 0 ? 1 : 0; }
    // Gives the slot's stone back to the owner's list (gain reason 9): 0, or a compound error with nothing
    // changed.
    i32 DistilInlay(i32 slot);
    void UnInlay(i32, i32) {}
    SItemSlotSet& GetSlots() { return m_slots; }
    const SItemSlotSet& GetSlots() const { return m_slots; }
    // The stone in slot i, or null.
    SItem* GetInlayStoneByIdx(i32 i) const;
    void DestorySlot() { m_slots.ClearSlots(); }
    u32 ChkInlayInfoChged() const { return m_slots.GetCount() > 0 ? 1 : 0; }
    void RefreshInlayArrange();
    i32 GetInlayArrangeStatusID(i32 i) const { return i >= 0 && i < 5 ? m_arrange[i] : 0; }

    // ---- packed contents ----
    void RepackagedItem(const char* text, u32 notify);
    const char* GetPackText() const { return m_packText; }
    const std::vector<SPackItemInfo>& GetPackList() const { return m_pack; }
    void BeginPackItemIter() { m_packCursor = 0; }
    // The next content as the module's description item (overwritten by the next call); null at the end.
    SItem* NextPackItemIter();
    u32 ChkCanUnPackItem(u32 notify) const;
    u32 UnpackItem();

    // ---- value ----
    i32 RecalcValue();
    i32 GetValue();

    // ---- use (the owner's world runner) ----
    // Genres 1, 4, 5, and task items of level 0 that are not of use type 2.
    u32 CanBeUse() const;
    u32 IsNormalUseItem() const;
    u32 IsScriptUseItem() const;
    u32 IsNoTarget() const;
    u32 IsNpcTarget() const;
    u32 IsItemTarget() const;
    u32 UseNeedTarget() const;
    // -1 when the player may use the item now, else the item message index that refuses it.
    i32 ChkUse(i32 player, u32 targetId, i32 param) const;
    // -1, or 0 / 2 for a target item this item cannot be used on.
    i32 ChkUseItemTarget(i32 player, const SItem& target) const;
    // The use itself (checks first with ChkUse); 1 when a use was consumed.
    u32 Use(i32 player, u32 targetId, i32 param);
    u32 UseItemTarget(i32 player, SItem& target, i32 param);
    // Consumes one use: 1 when the item may stay used (it is removed by the list once its count is 0).
    u32 DoUse(i32 player);

    // ---- requirements ----
    u32 IsMatchLevelRequirement(i32 player) const;
    // The five profession flags of the requirement text; their sum.
    i32 GetProfessionRequirement(i32 flags[5]) const;
    u32 IsMatchProfessionRequirement(i32 player) const;
    u32 IsMatchProfRequire(i32 prof) const;
    u32 GetProfessionRequirementMask() const;
    u32 HasProfRequire() const { return GetProfessionRequirementMask() != 15 ? 1 : 0; }
    u32 IsPersuiting(i32 player) const { return player >= 0 && IsMatchProfessionRequirement(player); }
    u32 IsMatchTalentRequirement(i32 player) const;
    u32 CanBeSetup(i32 player) const;
    u32 CanBeEquip(i32 player) const;
    u32 IsValidEquip() const;

    // ---- equipment on the wearer ----
    u32 IsEnabled() const { return m_enabled; }
    // Switches what the item gives its owner's avatar on or off (and its look); nothing when already so.
    void Enable(u32 on);
    // Puts the item's attributes, batch statuses, random skill and stones on the actor / takes them off.
    void ApplyAttr(SNpc* actor);
    void DeApplyAttr(SNpc* actor);
    // The random-attribute bonus in percent: colour factor x batch count + total upgrade percentage.
    i32 GetRandomBonus() const;
    i32 GetBaseAppendAttr(i32 type, u32 useMax) const;
    i32 GetAppendAttr(i32 type) const;
    i32 GetBasicAttr(i32 type) const;
    i32 GetRandomAttrVal(i32 i, u32 useMax) const;
    i32 GetRandomAttrType(i32 i) const;
    i32 GetSelectableAttrType(i32 i) const;
    i32 GetSelectableAttrVal(i32 i) const;
    i32 GetActivateSkillID() const;
    i32 GetActiveElemBuffId() const;
    i32 GetActivateAttrType(i32 i) const { return i < 0 || i > 4 ? -1 : T(SITC_ACTIVE_TYPE_0 + i); }
    i32 GetActivateAttrVal(i32 i) const { return i < 0 || i > 4 ? -1 : T(SITC_ACTIVE_VAL_0 + i); }
    i32 GetActivateAttrCnt() const { return T(SITC_ACTIVE_CNT); }
    u32 ChkActiveInfoChged() const { return GetActivateAttrCnt() != 0 ? 1 : 0; }
    i32 GetActivateUseMethod() const { return T(SITC_ACTIVE_TYPE); }

    // ---- records and views ----
    // Writes the item into a record, cleared first.
    void GetItemtransfersData(SItemTransferDataV2& rec) const;
    // Loads a record into an item created from the record's template and count.
    void SetItemtransfersData(const SItemTransferDataV2& rec);
    // 6 x 44 bytes of inlay entries; ids (6) gets the stones' item ids when given.
    void PackInlyData(u8* entries, u32* ids) const;
    // Rebuilds the stones from 7 entries (at most the maximum slot count are read).
    void UnpackInlyData(const u8* entries, const u32* ids);
    // 30-byte batch blocks of the results / pending results.
    void PackRandomData(u8* out) const;
    void UnpackRandomData(const u8* in);
    void PackResetData(u8* out) const;
    void UnpackResetData(const u8* in);
    // The view block set: bytes written / used (0 for size 0 or a short buffer).
    u32 GetItemViewData(u8* buf, u32 size, u32 wanted) const;
    u32 SetItemViewData(const u8* buf, u32 size);
    u32 ChkBasicInfoChged() const;

    // ---- messages to the owner ----
    void SyncItem(i32 player, u8 posKind, u16 x, u8 y, u8 kind) const;
    void SyncItemInlay(i32 player) const;
    void SyncReplaceBatchData(i32 player) const;
    void SyncResetBatchData(i32 player, u32 kind) const;
    // The bytes of those messages (tests and other senders); their length.
    u32 BuildSyncItemMsg(u8* out, u32 cap, u8 posKind, u16 x, u8 y, u8 kind) const;
    u32 BuildSyncAttrMsg(u8* out, i32 attr, i32 value) const;
    u32 BuildInlayMsg(u8* out) const;

private:
    i32 T(i32 col) const { return m_tmpl.Int(col); }
    i32 ValidOwner() const;
    void SendToOwner(const u8* msg, u32 len, u32 flag) const;
    void SendClientCall(const char* name, u32 id, i32 v, const char* text) const;

    i32 m_poolIndex = -1;
    u32 m_itemId = 0;
    SItemTemplateId m_tmplId;
    SItemTemplate m_tmpl;
    i32 m_attrs[SISA_NUM] = {};
    SItemSlotSet m_slots;
    i32 m_arrange[5] = {};
    i32 m_baseRandP = 0;
    i32 m_color = 0;
    i32 m_batchCnt = 0;
    i32 m_potency = 0;
    SBatch m_batch[SITEM_BATCH_NUM];
    i32 m_randVal[SITEM_RANDOM_ATTR_NUM] = {};
    i32 m_randMax[SITEM_RANDOM_ATTR_NUM] = {};
    i32 m_batchVal[SITEM_BATCH_NUM][SITEM_RANDOM_ATTR_NUM] = {};
    i32 m_activeSkill = 0;
    i32 m_activeElem = 0;
    i32 m_value = -1;
    i32 m_pendingBaseP = 0;
    SBatch m_pending[SITEM_BATCH_NUM];
    u32 m_resetFlags = 0;
    std::vector<SPackItemInfo> m_pack;
    size_t m_packCursor = 0;
    char m_packText[256];  // read only up to its terminator: a new item clears its first byte alone
    i32 m_actionTime = 0;
    i32 m_scriptVal = 0;
    SLUUID m_uuid;
    i32 m_objIdx = -1;
    i32 m_owner = -1;
    u32 m_enabled = 0;
    bool m_fresh = true;  // constructed and not initialised yet
};

// The item of pool index index when the index lies in g_Items, its block exists, its id is not 0 and it
// carries that index; else
// null. World runners.
SItem* SGetItemByIndex(i32 index);

// Parses "%d,%d,%d,%d" (genre, detail, particular, level); 0 when not all four numbers were read.
u32 SItemTemplateStr2Id(const char* text, SItemTemplateId& id);
