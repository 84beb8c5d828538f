// Hot update: the center module that takes one update request at a time and drives it through the config
// updater (core/cfg_updater.h), and the world module that switches a world's readers when the center tells
// it to. One result line "UpdateResult[<name> State <n> ...]" ends every update that started.
//
// A failed table, a name that is not registered or a thread that ended before loading everything fails the
// whole update: nothing is switched, the previous versions stay current, the result line shows every task's
// state and the next request is accepted.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"

class ILogicCfgUpdater;

enum SCENTER_UPDATE_STATE : u32 {
    SCUS_IDLE = 0,
    SCUS_QUEUED = 1,
    SCUS_LOADING = 2,
    SCUS_WORLDS = 3,
    SCUS_FINISHING = 4,
};

// The center's hot-update module (slot SCM_UPDATE). Center runner.
class SCenterUpdateMgr final : public ICenterLogicModule {
public:
    SCenterUpdateMgr() = default;
    ~SCenterUpdateMgr() override;

    // 0 without a configuration manager or updater; else registers the 1000 ms task and installs itself as
    // SUpdate's queuer.
    u32 Init() override;
    // 1 only when idle; otherwise cancels or finishes the running update a step per call.
    u32 ShutdownLoop() override;
    void Unit() override;

    // 1 when queued; 0 without an updater or while another request is in progress. Null texts are empty.
    u32 QueueUpdateTask(const std::vector<std::string>& names, const char* centerCmd, const char* worldCmd);
    // World worldId has switched; ignored unless that world was told and not yet answered.
    void NotiWorldUpDone(i32 worldId);

    u32 GetState() const { return m_state; }
    void UpdateRoutine();

private:
    void StartUpdate();
    void ReaderUpdate();
    void CenterReaderUpdate();
    u32 CheckWorldUpdate();
    void StopUpdate();
    void CancelUpdate();
    void CheckComplete();
    void ClearUpdateState();

    ILogicCfgUpdater* m_updater = nullptr;
    std::vector<std::string> m_names;
    std::string m_centerCmd;
    std::string m_worldCmd;
    u32 m_state = SCUS_IDLE;
    std::unique_ptr<u32[]> m_worldStates;  // world id i at i - 1: 0 nothing, 1 to tell, 2 told, 3 answered
    i32 m_worldCount = 0;
};

// A world's hot-update module (slot SWM_UPDATE). World runner.
class SWorldUpdateMgr final : public IWorldLogicModule {
public:
    u32 Init() override;
    // Switches the world's readers, runs command (null or empty: none) in the world's script state and
    // answers the center; an answer that cannot be queued is retried every second.
    void DoUpdate(const char* command);
    void UpdateRoutine();
    // 1 when nothing is pending or the answer was queued now.
    u32 CheckSendNotify();

private:
    u32 m_notifyPending = 0;
};

// The modules of the two slots, for the process's module factories; null for any other slot.
ICenterLogicModule* SMakeCoreUpdateCenterModule(u32 slot);
IWorldLogicModule* SMakeCoreUpdateWorldModule(u32 slot);

// Center script function: queues an update of the one table; 0 for a null or empty name or when refused.
u32 SUpdateCfg(const char* name);
// Center script function, reached by a world's script call when it has switched.
void SNotiWorldUpDone(u32 worldId);
// World script function, reached by the center's script call.
void SWorldDoUpdate(const char* command);
