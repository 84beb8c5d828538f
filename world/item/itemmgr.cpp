/*
 * Creates and destroys items in the shared pool g_Items, hands out their ids, and passes client,
 * database and center messages on to the players' item lists. Both ways of creating an item go
 * through MakeItem, and whoever receives the pool index must see that it ends in DestoryItem. The
 * two description items live outside the pool and are re-initialised by each request, so a
 * returned pointer holds its content only until the next one. Players are reached through the
 * installed owner hooks, and a message is dropped when a needed hook or list is absent. Init has
 * to succeed before the item data buffer can be used.
 */
#include "world/item/itemmgr.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_core.h"
#include "db/db_datatable.h"
#include "platform/id_runs.h"
#include "script/scriptenv.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"

namespace {

// Ids start 1000 below the wrap so the skip of 0 is met early.
SIdRuns g_ItemIds{static_cast<u32>(-1000)};
// Each thread has its own run, so ids taken on different threads do not show the order of
// creation.
thread_local SIdRuns::SRun t_ItemIdRun;

}  // namespace

// A failed allocation leaves a null pointer here, which the description functions answer with
// null.
SItemMgr::SItemMgr() : m_logicDesc(new (std::nothrow) SItem), m_desc(new (std::nothrow) SItem) {}

SItemMgr::~SItemMgr() {
    for (SItem* d : {m_logicDesc, m_desc}) {
        if (!d) continue;
        d->Unit();
        delete d;
    }
}

u32 SItemMgr::GenID() { return g_ItemIds.Take(t_ItemIdRun); }

void SItemMgr::SetNextID(u32 id) { g_ItemIds.Reset(id); }

namespace {

i32 MakeItem(const SItemTemplateId& tmpl, i32 count, u32 itemId, const SLUUID* uuid, bool rollSlots) {
    if (count < 1) return -1;
    // An item is constructed directly in a pool block, so a pool with smaller blocks, or one not
    // set up, must be refused first.
    if (g_Items.alloc.GetBlockSize() < static_cast<i32>(sizeof(SItem))) return -1;
    const i32 idx = g_Items.alloc.AllocIdx();
    if (idx < 0) return -1;
    void* block = g_Items.alloc.GetBlock(idx);
    if (!block) {
        g_Items.alloc.FreeIdx(idx);
        return -1;
    }
    // Built in pool memory, so it must be ended by an explicit destructor call and FreeIdx, never
    // by delete.
    SItem* it = new (block) SItem();
    if (!it->Init(idx, itemId != 0 ? itemId : SItemMgr::GenID(), tmpl, count, uuid, rollSlots)) {
        // The block is freed last, since another thread or call could be given it as soon as it is
        // free.
        it->Unit();
        it->~SItem();
        g_Items.alloc.FreeIdx(idx);
        return -1;
    }
    return idx;
}

}  // namespace

i32 SItemMgr::CreateItem(const SItemTemplateId& tmpl, i32 count, u32 itemId, const SLUUID* uuid) {
    return MakeItem(tmpl, count, itemId, uuid, true);
}

i32 SItemMgr::CreateItem(const SItemTransferDataV2& rec) {
    SItemTemplateId t;
    t.genre = rec.bytes[SITO_GENRE];
    t.detailType = rec.Get<u16>(SITO_DETAIL);
    t.particular = rec.Get<u16>(SITO_PARTICULAR);
    t.level = rec.Get<u16>(SITO_LEVEL);
    static const SLUUID kNone;  // the record brings the UUID
    // A record that is not a packed one sets the slots itself, so none are rolled for it.
    const bool packed = (rec.Get<u32>(SITO_FLAGS) & SISF_PACKED) != 0;
    // Passing 0 gives the item a fresh id. A record with count 0 yields -1, and the lookup below
    // then finds no item to fill.
    const i32 idx = MakeItem(t, rec.Get<u16>(SITO_COUNT), 0, &kNone, packed);
    if (SItem* it = SGetItemByIndex(idx)) it->SetItemtransfersData(rec);
    return idx;
}

void SItemMgr::DestoryItem(i32 index) {
    SItem* it = SGetItemByIndex(index);
    if (!it) return;
    // An item with an owner or ground object is reported but still destroyed, so callers must take
    // it out of its list first.
    if (it->GetOwner() != -1 || it->GetObjIdx() != -1)
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog("Item confused when destroy", 0, 5);
    // The slots go while the item is still intact; Unit then clears it, and its block is released
    // only after the destructor.
    it->DestorySlot();
    it->Unit();
    it->~SItem();
    g_Items.alloc.FreeIdx(index);
}

// The thresholds are cumulative, not single chances: with 5000, 8000, 9500 a roll of 7999 gives
// colour 1 and 8000 gives colour 2.
i32 SItemMgr::RandColorFor(const SItemTemplateId& id, u32 r) {
    const SItemTemplate t = SGetItemTemplate(id);
    if (!t.IsValid()) return 0;
    for (i32 k = 0; k < 6; ++k)
        if (static_cast<i64>(r) < t.Int(SITC_RANDOM_COLOR_0 + k)) return k;
    return 0;
}

i32 SItemMgr::RandColor(const SItemTemplateId& id) { return RandColorFor(id, SLogicRand(10000)); }

// Differs from GetDescItem in using an item of its own and in running RandomGen(1), so the two
// results can be held side by side.
SItem* SItemMgr::GetLogicDescItem(i32 genre, i32 detail, i32 particular, i32 level) {
    if (!m_logicDesc) return nullptr;
    // Clears what the previous template left behind before Init fills the same object again.
    m_logicDesc->Unit();
    if (!m_logicDesc->Init(-1, 0, SItemTemplateId{genre, detail, particular, level}, 1)) return nullptr;
    m_logicDesc->RandomGen(1);
    m_logicDesc->SetAttr(SISA_BIND, 0);
    return m_logicDesc;
}

u32 SItemMgr::Init() {
    if (!SGetScriptEnv()) return 0;
    // Published before the scripts run, so that they can already find ItemMgr.
    if (!SPublishScriptGlobal(this, "SItemMgr", "ItemMgr")) return 0;
    if (!ReloadScripts()) return 0;
    // Allocated once and kept; a repeated Init only clears it, so pointers to the buffer stay
    // valid.
    if (!m_itemData) m_itemData.reset(new (std::nothrow) u8[kItemDataSize]);
    if (!m_itemData) return 0;
    std::memset(m_itemData.get(), 0, kItemDataSize);
    return 1;
}

u32 SItemMgr::ReloadScripts() {
    IScriptEnv* env = SGetScriptEnv();
    if (!env || !env->DoFile("./scripts/item/preload.lua")) return 0;
    return SReloadWorldItemScripts();
}

void SItemMgr::ProcessClientMsg(int player, const u8* msg, int len) {
    const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
    SPlayerItemList* list = ops.itemList ? ops.itemList(player) : nullptr;
    if (!list || !msg || len < 1) return;
    // Does no length check itself, so each use must first make sure that at + 4 bytes are there,
    // as case 15 does with 5.
    auto u32At = [&](int at) {
        u32 v;
        std::memcpy(&v, msg + at, 4);
        return v;
    };
    switch (msg[0]) {
    case 12:
        list->ProcessUseItem(msg, static_cast<u32>(len));
        break;
    case 13:
        list->ProcessMoveItem(msg, static_cast<u32>(len));
        break;
    case 14:
        list->ProcessSplitItem(msg, static_cast<u32>(len));
        break;
    case 15:
        if (len >= 5) list->ProcessThrowItem(u32At(1));
        break;
    default:
        break;
    }
}

void SItemMgr::ProcessDbRet(IProcResult* result) {
    if (!result) return;
    u32 n = 0;
    const u8* ctx = result->GetParam(n);
    // The player id occupies bytes 2 to 5, so a shorter context cannot be read.
    if (!ctx || n < 6) return;
    u32 playerId;
    std::memcpy(&playerId, ctx + 2, 4);
    const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
    // The answer may arrive after the player has left; the lookup by id then finds no slot and the
    // result is dropped.
    const i32 slot = ops.findPlayer ? ops.findPlayer(playerId) : -1;
    SPlayerItemList* list = slot >= 0 && ops.itemList ? ops.itemList(slot) : nullptr;
    if (list) list->ProcessDBRet(result);
}

void SItemMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] != 0) return;
    // The treasure news: a name of 17 bytes, profession, n, area, then n texts of 256 bytes.
    if (len < 22 || msg[20] > 50 || len < 22 + 256 * msg[20]) {
        char line[96];
        // The count sits at byte 20 and exists only from a length of 21; shorter messages log -1.
        std::snprintf(line, sizeof line, "Treasure message dropped: length %d, %d items", len, len >= 21 ? msg[20] : -1);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 5);
        return;
    }
    // Only the announced part goes on, with every text ended inside its field.
    const u32 used = 22 + 256u * msg[20];
    // A copy is needed because msg is const and the terminators have to be written into it.
    std::unique_ptr<u8[]> copy(new (std::nothrow) u8[used]);
    if (!copy) return;
    std::memcpy(copy.get(), msg, used);
    // Last byte of the name field, which spans bytes 2 to 18.
    copy[18] = 0;
    for (u32 k = 0; k < msg[20]; ++k) copy[22 + 256 * k + 255] = 0;
    const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
    if (!ops.firstPlayer || !ops.nextPlayer || !ops.itemList) return;
    for (i32 p = ops.firstPlayer(); p >= 0; p = ops.nextPlayer())
        if (SPlayerItemList* list = ops.itemList(p)) list->ProcessTreasureMsg(copy.get(), static_cast<i32>(used));
}

SItem* SItemMgr::GetDescItemByItemIdStr(const char* text) {
    if (!text || !text[0]) return nullptr;
    int g = 0, d = 0, p = 0, l = 0;
    // Numbers that cannot be read keep their 0, so a text without any asks for template 0,0,0,0.
    std::sscanf(text, "%d,%d,%d,%d", &g, &d, &p, &l);
    return GetDescItem(g, d, p, l);
}

// Works on the same object as GetDescItem, so it overwrites that function's last result.
SItem* SItemMgr::GetDisplyItem(i32 genre, i32 detail, i32 particular, i32 level) {
    SItem* d = GetDescItem(genre, detail, particular, level);
    if (d) d->RandomGen(1);
    return d;
}

SItem* SItemMgr::GetMemGainsItem(i32 i) {
    const SItemCfg* cfg = SGetItemCfg();
    // A null setting needs no check here, because GetDescItemByItemIdStr accepts null.
    return cfg && i >= 0 && i <= 2 ? GetDescItemByItemIdStr(cfg->GetMemberGainsItem(i)) : nullptr;
}

SItem* SItemMgr::GetMemGainsChkItem(i32 i) {
    const SItemCfg* cfg = SGetItemCfg();
    return cfg && i >= 0 && i <= 2 ? GetDescItemByItemIdStr(cfg->GetMemberChkItem(i)) : nullptr;
}

SItem* SItemMgr::GetReviveDescItem() {
    const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
    if (!ops.cfg) return nullptr;
    // The four parts of the template id must stay in consecutive settings.
    return GetDescItem(ops.cfg(SILC_DEATH_ITEM_0), ops.cfg(SILC_DEATH_ITEM_0 + 1), ops.cfg(SILC_DEATH_ITEM_0 + 2),
                       ops.cfg(SILC_DEATH_ITEM_0 + 3));
}

i32 SItemMgr::CalcItemSpace(i32 genre, i32 detail, i32 particular, i32 level, i32 count) {
    const SItemTemplate t = SGetItemTemplate(SItemTemplateId{genre, detail, particular, level});
    if (!t.IsValid() || count <= 0) return 0;
    // A stack size below 1 counts as 1. The sum below rounds up: 25 items in stacks of 10 need (25
    // + 9) / 10 = 3 cells, and 64 bits keep it from overflowing.
    const i64 s = t.Int(SITC_STATCK) < 1 ? 1 : t.Int(SITC_STATCK);
    return static_cast<i32>((static_cast<i64>(count) + s - 1) / s);
}

i32 SItemMgr::GetItemDlgId(i32 genre, i32 detail, i32 particular, i32 level) {
    const SItemTemplate t = SGetItemTemplate(SItemTemplateId{genre, detail, particular, level});
    return t.IsValid() ? t.Int(SITC_DLG_ID) : 0;
}

SItem* SItemMgr::GetDescItem(i32 genre, i32 detail, i32 particular, i32 level) {
    if (!m_desc) return nullptr;
    m_desc->Unit();
    // Index -1 and id 0 keep this object apart from pool items; it must never be passed to code
    // that expects a pool index.
    if (!m_desc->Init(-1, 0, SItemTemplateId{genre, detail, particular, level}, 1)) return nullptr;
    m_desc->SetAttr(SISA_BIND, 0);
    return m_desc;
}

SItemMgr* SGetItemMgr() { return SGetWorldModuleAs<SItemMgr>(SWM_ITEM); }
