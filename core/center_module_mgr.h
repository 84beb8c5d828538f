// The center core's logic modules: the 26 modules in registration order, and the two 256-entry tables that
// route world messages and database results to them by first byte.
//
// As on the worlds, the modules belong to the subsystems above the core; the process installs one factory
// that makes the module of each registration slot (SSetCenterModuleFactory), and a slot left empty gets a
// module that does nothing. Everything runs on the center runner.
#pragma once
#include <memory>

#include "core/logic_module.h"

// The registration slots, in registration order.
enum SCENTER_MODULE : u32 {
    SCM_CROSSSVR = 0,
    SCM_REMOTESIGNUP,
    SCM_LOGIN,
    SCM_UPDATE,
    SCM_SIGNUP,
    SCM_GLOBALTASK,
    SCM_PLAYER,
    SCM_PLAYERTRANSPORT,
    SCM_MAP,
    SCM_CHAT,
    SCM_TEAM,
    SCM_FRIEND,
    SCM_MAIL,
    SCM_AUC,
    SCM_RANKING,
    SCM_ITEM,
    SCM_IBSHOP,
    SCM_LEAGUE,
    SCM_GMCMD,
    SCM_INSTRANKING,
    SCM_CONSTELL,
    SCM_ANSWER,
    SCM_FIGHT,
    SCM_FIRSTGIFT,
    SCM_VERIFY,
    SCM_CRTATY,
    SCM_COUNT
};

// One registration: class name, world-message id, database id (SMODULE_NO_ID for none), script global.
struct SCenterModuleReg {
    const char* name;
    u32 worldMsgId, dbId;
    const char* scriptGlobal;
};
extern const SCenterModuleReg g_CenterModuleRegs[SCM_COUNT];

// Makes the module of one slot; the manager owns it. Null leaves the slot to a module that does nothing.
typedef ICenterLogicModule* (*SCenterModuleFactory)(u32 slot);
// Main thread, before the center core is built.
void SSetCenterModuleFactory(SCenterModuleFactory factory);

// The order in which the modules are made (and, reversed, destroyed); it differs from the registration order.
extern const u32 g_CenterModuleMakeOrder[SCM_COUNT];

class SCenterModuleMgr {
public:
    // Makes every slot's module in g_CenterModuleMakeOrder, then RegAllModules.
    SCenterModuleMgr();
    // Destroys the modules in the reverse of g_CenterModuleMakeOrder.
    ~SCenterModuleMgr();
    SCenterModuleMgr(const SCenterModuleMgr&) = delete;
    SCenterModuleMgr& operator=(const SCenterModuleMgr&) = delete;

    // Appends module to the list; the table entries worldMsgId and dbId (when below 256) refer to it. Null is
    // ignored; the module stays owned by its caller.
    void RegModule(ICenterLogicModule* module, u32 worldMsgId, u32 dbId);
    // The registrations of g_CenterModuleRegs, in slot order, onto cleared tables.
    void RegAllModules();

    // Every module in list order, all of them even after a failure; 1 only when every one returned nonzero.
    u32 Init();
    u32 StartupLoop();
    u32 ShutdownLoop();
    void NotifyShutdown();
    void Unit();
    void OnWorldConnect(u32 worldId);
    void OnWorldDisconnect(u32 worldId);

    // To the module of the first byte; dropped when there is none, msg is null or len below 1.
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len);
    // To the module of the first context byte; dropped for a null result, an empty context or no module.
    void ProcessDbRet(IProcResult* result);

    ICenterLogicModule* GetModule(u32 slot) const { return slot < SCM_COUNT ? m_slots[slot].get() : nullptr; }
    ICenterLogicModule* GetWorldMsgModule(u8 id) const { return m_world[id]; }
    ICenterLogicModule* GetDbModule(u8 id) const { return m_db[id]; }
    u32 GetModuleCount() const { return m_count; }

private:
    std::unique_ptr<ICenterLogicModule> m_slots[SCM_COUNT];
    ICenterLogicModule* m_list[SCM_COUNT * 2] = {};
    u32 m_count = 0;
    ICenterLogicModule* m_world[256] = {};
    ICenterLogicModule* m_db[256] = {};
};
