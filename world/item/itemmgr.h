// The items' chief header: the item module of a world core and the calling core's instance of it.
#pragma once
#include <memory>

#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/logic_math.h"
#include "world/item/item.h"

// The item module of a world core: the item pool's creation and destruction, item ids and the scratch items
// that describe templates to scripts and messages.
class SItemMgr : public IWorldLogicModule {
public:
    static constexpr u32 kItemDataSize = 1048576;

    SItemMgr();
    ~SItemMgr() override;
    // Publishes the module as "ItemMgr", runs the item scripts and clears the item data buffer; 0 without a
    // script state or when a step fails. Its core's runner.
    u32 Init() override;
    // Item-list answers: context [11][sub][u32 player id] to that online player's item list; others dropped.
    void ProcessDbRet(IProcResult* result) override;
    // Client requests 12..15 of the sizes the router checked (13, 11, 15, 5) to the sender's item list.
    void ProcessClientMsg(int player, const u8* msg, int len) override;
    // Family 16: sub 0, the treasure news, to every online player's item list (checked first); others ignored.
    void ProcessCenterMsg(const u8* msg, int len) override;
    // Runs "./scripts/item/preload.lua", then the item templates' script check; 1 when both succeed.
    u32 ReloadScripts();
    // The buffer a player's item data block is built in; one save at a time on this core.
    u8* GetItemDataBuffer() { return m_itemData.get(); }

    // A new item of count pieces in g_Items, with a new item id when itemId is 0: its pool index, or -1 for
    // a count below 1, a full pool or an unknown template (the block is then freed). World runners.
    static i32 CreateItem(const SItemTemplateId& tmpl, i32 count, u32 itemId) {
        return CreateItem(tmpl, count, itemId, nullptr);
    }
    // The same with a given UUID (null: a new one), for loaders that set the item's whole state at once.
    static i32 CreateItem(const SItemTemplateId& tmpl, i32 count, u32 itemId, const SLUUID* uuid);
    // An item made from a stored record (its template, count and UUID the record's, then the whole record
    // set on it): its pool index, or -1 as above.
    static i32 CreateItem(const SItemTransferDataV2& rec);
    // Destroys a live item (its stones first) and frees its block; "Item confused when destroy" when it is
    // still owned or on the ground. Nothing for an index that names no live item. World runners.
    static void DestoryItem(i32 index);
    // A process-wide item id, never 0, unique among live items until the counter wraps; each thread takes
    // them from a run of its own (platform/id_runs.h). Any thread.
    static u32 GenID();
    // The first colour k whose threshold item_attr_random_color_k exceeds a roll of 0..9999; 0 when none
    // or without template. The calling core's generator.
    static i32 RandColor(const SItemTemplateId& id);
    static i32 RandColorFor(const SItemTemplateId& id, u32 r);

    // The module's one description item re-initialised for a template (count 1, fixed generation, unbound);
    // null for an unknown template. Overwritten by the next call. Its core's runner.
    SItem* GetLogicDescItem(i32 genre, i32 detail, i32 particular, i32 level);
    SItem* GetDescItem(i32 genre, i32 detail, i32 particular, i32 level);
    // "%d,%d,%d,%d" (missing parts 0) as a description item; null for a null or empty text.
    SItem* GetDescItemByItemIdStr(const char* text);
    // The description item given display generation; null for an unknown template.
    SItem* GetDisplyItem(i32 genre, i32 detail, i32 particular, i32 level);
    // The member gains item / check item i (0..2) of the item settings; null for another i or no setting.
    SItem* GetMemGainsItem(i32 i);
    SItem* GetMemGainsChkItem(i32 i);
    // The revive item of the player settings (player_death_item_*); null when they name no template.
    SItem* GetReviveDescItem();
    // Cells that count items of the template take ((count + s - 1) / s, s the stack size or 1); 0 for an
    // unknown template.
    static i32 CalcItemSpace(i32 genre, i32 detail, i32 particular, i32 level, i32 count);
    // The template's dialogue id; 0 for an unknown template.
    static i32 GetItemDlgId(i32 genre, i32 detail, i32 particular, i32 level);

    // The next id the counter hands out, on every thread (tests; nothing else taking ids).
    static void SetNextID(u32 id);

private:
    SItem* m_logicDesc = nullptr;
    SItem* m_desc = nullptr;
    std::unique_ptr<u8[]> m_itemData;
};

// The calling world core's item module; null when the core does not carry it.
SItemMgr* SGetItemMgr();
