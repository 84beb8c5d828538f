/*
 * Passes global task values through to the process-wide shared slots and applies activity switches
 * on this world. GetTaskEnbaled reads the shared flag, while ChgTaskEnbaled updates m_running and
 * leaves that flag unwritten.
 */
#include "world/task/world_globaltaskagent.h"

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/task/playertask.h"
#include "world/task/task_cfgs.h"
#include "world/task/task_hook.h"

namespace {

constexpr i32 kActivityCategory = 3;

}  // namespace

u32 SWorldGlobalTaskAgentMgr::Init() { return SPublishScriptGlobal(this, "SWorldGlobalTaskAgentMgr", "GTask"); }

i32 SWorldGlobalTaskAgentMgr::GetTaskVal(u32 id) const { return SGetGlobalTaskShrData(id); }
void SWorldGlobalTaskAgentMgr::ChgTaskVal(u32 id, i32 v) { SChgGlobalTaskShrData(id, v); }
i32 SWorldGlobalTaskAgentMgr::GetTmpTaskVal(u32 id) const { return SGetGlobalTmpTaskShrData(id); }
void SWorldGlobalTaskAgentMgr::ChgTmpTaskVal(u32 id, i32 v) { SChgGlobalTmpTaskShrData(id, v); }
u32 SWorldGlobalTaskAgentMgr::GetTaskEnbaled(u32 id) const { return SGetGlobalTaskSwitch(id); }

void SWorldGlobalTaskAgentMgr::ChgTaskEnbaled(u32 id, u32 value) {
    // The range test comes first, so the category is looked up only for ids 1 to 4096.
    if (id < 1 || id > kTasks || SGetTaskCategory(id) != kActivityCategory) return;
    if (value)
        m_running.insert(id);
    else
        m_running.erase(id);
    // Called after m_running changes, so a hook that reads the set sees the new state. The value
    // is passed on as given: 2 counts as running and arrives as 2.
    STaskHook h("SetTaskEnabled");
    h.Num(id).Num(value).Call();
    SPlayerSet* players = SGetPlayerSet();
    if (!players) return;
    for (i32 i = players->BeginInterator(); i >= 0; i = players->NextIterator())
        if (SPlayer* p = SGetPlayerByIndex(i)) p->GetTask().SyncRuntimeActivity(id, value);
}
