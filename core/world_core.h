// The world core: one world's game on its runner (runner w for world id w). It owns the world's logic
// modules, its communication with the center and its table readers; its run is: initialise, wait for the
// modules to start, report "SNotiWorldState" 1 to the center, pass until the stop flag, shut the modules
// down, report "SNotiWorldState" 2.
#pragma once
#include "core/server_core.h"
#include "core/world_cfg_list.h"
#include "core/world_communication.h"
#include "core/world_module_mgr.h"

// The player set's per-pass reading of every player's client packets; the module of slot SWM_PLAYERSET
// implements it when it reads any.
class IWorldMsgRoutine {
public:
    virtual void MsgRoutine() = 0;

protected:
    ~IWorldMsgRoutine() = default;
};

class SWorldCore final : public SServerCore {
public:
    // Builds the modules of world worldId (1..N) through the installed factory. runners: the manager whose
    // runner 0 is the center (not owned). Main thread, before the runner starts.
    SWorldCore(u32 worldId, IRunnerMgr* runners);
    ~SWorldCore() override;

    // The run (Init, start-up loop, passes, shut-down, Unit). The world's runner.
    void CoreProc(const std::atomic<u32>* stop) override;

    // The initialisation steps; each failure is logged "World%d ..." and gives 0. The world's runner.
    i32 Init();
    // One world pass: center messages, database results, the players' client packets, timed tasks.
    void Pass();
    // The end of the run: the modules' Unit, the configuration list, the logger, the connections, "SNotiWorldState" 2
    // and a final flush toward the center; the script state and compressor are released.
    void Unit();

    void PrepareShutdown() { m_preparing = 1; }
    u32 IsShutdownPreparing() const { return m_preparing; }
    u32 GetWorldId() const { return m_worldId; }
    SWorldModuleMgr& GetModuleMgr() { return m_modules; }
    SWorldCommunication& GetCommunication() { return m_comm; }
    SWorldCfgList& GetCfgList() { return m_cfgList; }

protected:
    void ProcessDbRet(IProcResult* result) override;
    i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) override;
    i32 LogerSendToCenter(const void* msg, u32 len) override;

private:
    // Unit's steps; report 0 leaves out the final state message, for a world whose start failed.
    void UnitParts(i32 report);
    void NotifyState(i32 state);

    u32 m_worldId;
    u32 m_preparing = 0;
    SWorldModuleMgr m_modules;
    SWorldCommunication m_comm;
    SWorldCfgList m_cfgList;
    IWorldMsgRoutine* m_msgRoutine = nullptr;
    u32 m_inited = 0;
};

// ---- The calling world (world runners only; null / 0 elsewhere) ----
SWorldCore* SGetWorldCore();
u32 SGetCurWorldId();
u32 IsWorldShutdownPreparing();
// Sets the calling world's preparing flag; the center calls it by name as a script function.
void SWorldPrepareShutdown();
SWorldModuleMgr* SGetWorldModuleMgr();
// The calling world's module in a slot as its own type; null off a world runner, for an empty slot or
// another type. Subsystems build their SGet... accessors on it.
template <class T>
T* SGetWorldModuleAs(u32 slot) {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}
