/*
 * Publishes the module to the scripts, registers its tick and only then sets the default count.
 */
#include "center/task/center_verifymgr.h"

#include "core/server_core.h"
#include "core/time_task.h"

u32 SCenterVerifyMgr::Init() {
    if (!SPublishScriptGlobal(this, "SCenterVerifyMgr", "CVerifyMgr")) return 0;
    if (!SRegTimeTask(STTL_1000MS, [](void*) {}, this)) return 0;
    m_interval = kDefaultInterval;
    return 1;
}
