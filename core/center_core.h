// The center core: the client gate, the login sessions, the registry of online players and the social
// services, on runner 0. It starts the world runners, waits until every world has reported itself started,
// opens the gate and runs its passes; on a stop it closes the gate, has the worlds log their players out,
// stops the worlds and shuts its own modules down.
#pragma once
#include "core/center_communication.h"
#include "core/center_module_mgr.h"
#include "core/center_cfg_list.h"
#include "core/server_core.h"

// What the center core needs of its login module (slot SCM_LOGIN): the client gate and its sessions.
class ICenterGate {
public:
    // Opens the gate on Port of section Net; 1 when open.
    virtual i32 OpenGate() = 0;
    // No new client is admitted afterwards.
    virtual void CloseGate() = 0;
    // The login sessions still held.
    virtual u32 GetSessionCount() = 0;

protected:
    ~ICenterGate() = default;
};

// The cross-server link's step of each center pass (slot SCM_CROSSSVR), and its senders.
class ICrossSvrLink {
public:
    virtual void Breathe() = 0;
    // One message to the child server of link index child / to the parent server; 1 when sent.
    virtual i32 SendMsgToChildSvr(i32 child, u8* msg, i32 len) = 0;
    virtual i32 SendMsgToParentSvr(u8* msg, i32 len) = 0;
    // The child link index that serves server svrId; -1 when none.
    virtual i32 FindValidChildSvr(u32 svrId) const = 0;

protected:
    ~ICrossSvrLink() = default;
};

class SCenterCore final : public SServerCore {
public:
    // Builds the modules through the installed factory. runners: the manager whose runners 1..worldCount
    // carry the worlds (not owned). Main thread, before runner 0 starts.
    SCenterCore(u32 worldCount, IRunnerMgr* runners);
    ~SCenterCore() override;

    // The run: Init, StartupLoop, passes until the stop flag or the quit flag, ShutdownLoop, Unit. Runner 0.
    void CoreProc(const std::atomic<u32>* stop) override;

    // The initialisation steps; each failure is logged ("Center ...") and gives 0.
    i32 Init();
    // Own modules' start-up, the world runners, the wait for every world's state 1, the gate, the ready line.
    // The wait also ends, and the quit flag is raised, when a world runner ended without reporting itself
    // started (logged "World%d ended before it started") or when stop is set; the gate then stays shut and
    // no ready line is printed.
    void StartupLoop(const std::atomic<u32>* stop);
    // The main loop: while stop and the quit flag are 0, one pass and a wait for work (a poke, the next timed
    // task, the next second of the clock, at most 100 ms; 1 ms with a bridge or a cross-server link, which
    // poke nothing); a seen stop raises the quit flag.
    void Breathe(const std::atomic<u32>* stop);
    // One center pass.
    void Routine();
    // The ordered shut-down, from "Server shutdowning ..." to the own modules' shut-down loop.
    void ShutdownLoop();
    void Unit();

    // No new client is admitted.
    void CloseGate();

    u32 GetWorldCount() const { return m_worldCount; }
    SCenterModuleMgr& GetModuleMgr() { return m_modules; }
    SCenterCommunication& GetCommunication() { return m_comm; }
    SCenterCfgList& GetCfgList() { return m_cfgList; }
    // The module of slot SCM_CROSSSVR when it is a link, else null.
    ICrossSvrLink* GetCrossLink() const { return m_cross; }

protected:
    void ProcessDbRet(IProcResult* result) override;

private:
    // 1 when every world reported state want, or its runner had ended before the last drain of the rings.
    i32 WorldsSettled(u32 want, const u8* goneBeforeDrain) const;
    void SnapshotGone(u8* gone) const;
    // How long an idle main-loop pass may sleep, in microseconds.
    u32 IdleUs();

    u32 m_worldCount;
    IRunnerMgr* m_runners;
    SCenterModuleMgr m_modules;
    SCenterCommunication m_comm;
    SCenterCfgList m_cfgList;
    ICenterGate* m_gate = nullptr;
    ICrossSvrLink* m_cross = nullptr;
    u32 m_inited = 0;
};

// The center core of the process (SGetCenterCore), or the calling thread's when it carries the center;
// null otherwise. Its module manager, reached the same way. Center runner.
SCenterCore* SGetCenterCoreOfCall();
SCenterModuleMgr* SGetCenterModuleMgr();
// Forward to the center's cross-server link (SendMsgToChildSvr / SendMsgToParentSvr); 0 without a center or a
// link. Center runner.
i32 SSendMsgToChildSvr(int child, u8* msg, int len);
i32 SSendMsgToParentSvr(u8* msg, int len);
// The child link that serves server svrId (the link's FindValidChildSvr); -1 without a center, a link or a child.
i32 SCrossFindChildSvr(u32 svrId);
// The child link whose named call the calling thread runs now; -1 outside such a call. The cross-server link
// holds an SCrossCallChildScope while it runs a child's call, so that a service answers the link the call came
// on whatever the call's values claim.
i32 SGetCrossCallChild();
// The link value the cross-server link holds while it runs a call from the parent server.
constexpr i32 kCrossCallParent = -2;
inline i32 SIsCrossCallFromParent() { return SGetCrossCallChild() == kCrossCallParent ? 1 : 0; }
class SCrossCallChildScope {
public:
    explicit SCrossCallChildScope(i32 child);
    ~SCrossCallChildScope();
    SCrossCallChildScope(const SCrossCallChildScope&) = delete;
    SCrossCallChildScope& operator=(const SCrossCallChildScope&) = delete;

private:
    i32 m_saved;
};
// The center's module in a slot as its own type, through the process's center core; null without a center, for an
// empty slot or another type. Center runner: the module belongs to it.
template <class T>
T* SGetCenterModuleAs(u32 slot) {
    SCenterModuleMgr* mgr = SGetCenterModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}
