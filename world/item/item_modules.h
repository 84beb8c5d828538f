// Items, trade and shops: this subsystem's logic modules, registered in the cores' module managers with their ids
// and script globals. So far each module only publishes itself; its messages, tasks and tables come with the
// subsystem's own work. Each runs on the runner of its core.
#pragma once
#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "world/item/item.h"
#include "platform/logic_math.h"
#include <vector>

class SItemMgr : public IWorldLogicModule {
public:
    // Publishes the module as "ItemMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SItemMgr", "ItemMgr"); }
    // A new item of count pieces in g_Items: its pool index, or -1 for an unknown template, a count below 1 or
    // a full pool. Destroying frees the pool slot. World runners.
    static i32 CreateItem(const SItemTemplateId& tmpl, i32 count, i32 unused);
    static void DestoryItem(i32 index);
};

// One object lying on a map: an item (kind 1), money (2) or a status (3).
struct SGroundObj {
    u32 id = 0;
    u32 kind = 0;
    u32 ownerPlayer = 0;  // 0: anyone's
    u32 team = 0;
    i32 map = 0;
    SLogicVectorBase pos;
    i32 amount = 0;
    u32 bound = 0;
    i32 item = -1;  // the item's pool index while the object holds it
    u32 status = 0;
    u32 task = 0;
    u32 shared = 0;
    u32 dropFlag = 0;
    u32 lifetime = 0;
    u32 picked = 0;
    u32 picker = 0;
    u32 dropperId = 0;
    u32 dropperDead = 0;
};

// The world's ground objects. Stand-in: a plain list of objects that nothing shows to clients yet.
class SObjSet : public IWorldLogicModule {
public:
    // A new item object lying at pos on the map; its index, or -1 for an absent item.
    i32 CreateItemObj(i32 item, i32 map, const SLogicVectorBase& pos, u32 npcId, i32 unused, u32 dead);
    // The object of that id / index, or null.
    SGroundObj* FindByID(u32 id);
    i32 FindIndexByID(u32 id) const;
    SGroundObj* Get(i32 index);
    // Forgets the object (its item is the caller's).
    void Destroy(i32 index);
    // Live objects.
    u32 GetCount() const;

private:
    std::vector<SGroundObj> m_objs;
    u32 m_nextId = 0;
};

class SWorldIBShopMgr : public IWorldLogicModule {
};

class SCenterItemMgr : public ICenterLogicModule {
};

class SCenterIBShop : public ICenterLogicModule {
public:
    // Publishes the module as "CIBMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterIBShop", "CIBMgr"); }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SItemMgr* SGetItemMgr();
SObjSet* SGetObjSet();
SCenterItemMgr* SGetCenterItemMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldItemWorldModule(u32 slot);
ICenterLogicModule* SMakeWorldItemCenterModule(u32 slot);
