/*
 * Fetches the script texts stored for a role and, once the result arrives, runs them one after
 * another in the script environment.
 */
#include "center/society/cplayer_offlinemsg.h"

#include <string>

#include "core/server_core.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "script/scriptenv.h"

i32 SCPlayerOfflineMsg::Load(u8* ctx, u32 len) {
    if (!m_player) return 0;
    return SDBGetGMCmd(m_player->GetRoleName(), ctx, len, m_player->GetAccount().dbIndex);
}

void SCPlayerOfflineMsg::OnLoad(IProcResult* result) {
    if (!result || result->GetRetCode() == 0 || result->GetExeCode() != 0) return;
    IScriptEnv* env = SGetScriptEnv();
    if (!env) return;
    const u32 rows = result->GetRowCount();
    std::string text;
    for (u32 r = 0; r < rows; ++r) {
        const char* cell = nullptr;
        const u32 n = result->GetData(r, 0, cell);
        // The cell comes as pointer and length, so it is copied to give DoString a text ended by a
        // zero.
        text.assign(cell ? cell : "", cell ? n : 0);
        env->DoString(text.c_str());
    }
}
