#include "script/script_dbg_svr.h"

#include <new>

u32 SScriptRemoteDbgSvr::Start(const char*, u16) { return 0; }

u32 SScriptRemoteDbgSvr::RegisterDbgable(IScriptEnv* env) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    u32 id = m_nextId++;
    if (id == 0xFFFFFFFFu) id = m_nextId++;
    m_dbgables[id] = env;
    return id;
}

void SScriptRemoteDbgSvr::UnRegisterDbgable(u32 id) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_dbgables.erase(id);
}

u32 SScriptRemoteDbgSvr::GetDbgableCount() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return static_cast<u32>(m_dbgables.size());
}

IScriptRemoteDbgSvr* SCreateScriptRemoteDbgSvr(int) { return new (std::nothrow) SScriptRemoteDbgSvr; }
