// A world core's logic modules: the 32 modules in registration order, and the three 256-entry tables that
// route client messages, center messages and database results to them by first byte.
//
// The modules themselves belong to the subsystems above the core; the process installs one factory that
// makes the module of each registration slot (SSetWorldModuleFactory). A slot the factory leaves empty gets a
// module that does nothing, so that every slot and its ids exist. Everything runs on the world's runner.
#pragma once
#include <memory>

#include "core/logic_module.h"

// The registration slots, in registration order.
enum SWORLD_MODULE : u32 {
    SWM_GLOBALTASKAGENT = 0,
    SWM_UPDATE,
    SWM_SKILL,
    SWM_STATUS,
    SWM_DIALOGUE,
    SWM_ITEM,
    SWM_OBJSET,
    SWM_NPCSET,
    SWM_MAPSET,
    SWM_MISSLESET,
    SWM_PLAYERSET,
    SWM_PLAYERTRANSPORT,
    SWM_CHAT,
    SWM_GMCMD,
    SWM_TEAMAGENT,
    SWM_FRIENDAGENT,
    SWM_MAILAGENT,
    SWM_AUCAGENT,
    SWM_STATISTIC,
    SWM_TASK,
    SWM_SIGNUP,
    SWM_RANKING,
    SWM_IBSHOP,
    SWM_LEAGUE,
    SWM_GAMEMASTER,
    SWM_CREATURE,
    SWM_SIGNUPMGR,
    SWM_CONSTELLATION,
    SWM_ANSWER,
    SWM_FIGHT,
    SWM_FIRSTGIFT,
    SWM_VERIFY,
    SWM_COUNT
};

// One registration: the module's class name, its client id range, center id, database id (SMODULE_NO_ID for
// none) and the script global it publishes itself under (null for none).
struct SWorldModuleReg {
    const char* name;
    u32 clientFirst, clientLast, centerId, dbId;
    const char* scriptGlobal;
};
// The registrations of SWORLD_MODULE order.
extern const SWorldModuleReg g_WorldModuleRegs[SWM_COUNT];

// Makes the module of one slot for the world worldId; the manager owns it. Null leaves the slot to a module
// that does nothing.
typedef IWorldLogicModule* (*SWorldModuleFactory)(u32 slot, u32 worldId);
// Main thread, before the world cores are built.
void SSetWorldModuleFactory(SWorldModuleFactory factory);

// The order in which the modules are made (and, reversed, destroyed); it differs from the registration order.
extern const u32 g_WorldModuleMakeOrder[SWM_COUNT];

class SWorldModuleMgr {
public:
    // Makes every slot's module for world worldId in g_WorldModuleMakeOrder, then RegAllModules.
    explicit SWorldModuleMgr(u32 worldId = 0);
    // Destroys the modules in the reverse of g_WorldModuleMakeOrder.
    ~SWorldModuleMgr();
    SWorldModuleMgr(const SWorldModuleMgr&) = delete;
    SWorldModuleMgr& operator=(const SWorldModuleMgr&) = delete;

    // Appends module to the list and points the table entries at it: clientFirst..clientLast when both are
    // below 256 and in order, centerId and dbId when below 256. A later registration of an entry replaces the
    // earlier one. Null is ignored. The module stays owned by its caller.
    void RegModule(IWorldLogicModule* module, u32 clientFirst, u32 clientLast, u32 centerId, u32 dbId);
    // The registrations of g_WorldModuleRegs, in slot order, onto cleared tables.
    void RegAllModules();

    // Every module in list order, all of them even after a failure; 1 only when every one returned nonzero.
    u32 Init();
    u32 StartupLoop();
    u32 ShutdownLoop();
    // Every module in list order.
    void NotifyShutdown();
    void Unit();

    // To the module of the first byte's table entry; dropped when there is none, msg is null or len below 1.
    void ProcessClientMsg(int playerIndex, const u8* msg, int len);
    void ProcessCenterMsg(const u8* msg, int len);
    // To the module of the first byte of the result's context; dropped for a null result, an empty context or
    // no module. The caller releases the result afterwards.
    void ProcessDbRet(IProcResult* result);

    // The module of a slot (null out of range).
    IWorldLogicModule* GetModule(u32 slot) const { return slot < SWM_COUNT ? m_slots[slot].get() : nullptr; }
    IWorldLogicModule* GetClientModule(u8 id) const { return m_client[id]; }
    IWorldLogicModule* GetCenterModule(u8 id) const { return m_center[id]; }
    IWorldLogicModule* GetDbModule(u8 id) const { return m_db[id]; }
    u32 GetModuleCount() const { return m_count; }

private:
    std::unique_ptr<IWorldLogicModule> m_slots[SWM_COUNT];
    IWorldLogicModule* m_list[SWM_COUNT * 2] = {};
    u32 m_count = 0;
    IWorldLogicModule* m_client[256] = {};
    IWorldLogicModule* m_center[256] = {};
    IWorldLogicModule* m_db[256] = {};
};
