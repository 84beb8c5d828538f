/*
 * Carries out operator commands and reports them on standard output. Updates and player counts go
 * through two installed function pointers; until these are set, an update reports failure and the
 * count prints as 0. World status is also sent to the center as a packed "print" call.
 */
#include "core/operator_cmds.h"

#include <cstdio>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/center_core.h"
#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "script/script_helper.h"

namespace {

SUpdateQueuer g_UpdateQueuer = nullptr;
i32 (*g_WorldPlayerCounter)() = nullptr;

constexpr i32 kDbgTestProc = 1;

void Console(const char* text) {
    std::printf("%s\n", text);
    // Flushed so that the line shows at once even when output is buffered to a pipe or file.
    std::fflush(stdout);
}

}  // namespace

void SSetUpdateQueuer(SUpdateQueuer queuer) { g_UpdateQueuer = queuer; }

void SSetWorldPlayerCounter(i32 (*counter)()) { g_WorldPlayerCounter = counter; }

void SRemoteStopServer() {
    Console("Remote Stop Cmd Begin");
    // Off a center core nothing is stopped, though both lines still print.
    if (SCenterCore* center = SGetCenterCoreOfCall()) center->SetQuit(1);
    Console("Remote Stop Cmd End");
}

void SUpdate(const char* name1, const char* name2, const char* name3, const char* centerCmd, const char* worldCmd) {
    Console("Update Cmd Begin");
    const char* names[3] = {name1 ? name1 : "", name2 ? name2 : "", name3 ? name3 : ""};
    i32 queued = g_UpdateQueuer ? g_UpdateQueuer(names, centerCmd ? centerCmd : "", worldCmd ? worldCmd : "") : 0;
    // "Processing" means only that the queuer accepted the request, not that the update succeeded.
    Console(queued ? "Update Processing" : "Update Failed");
}

void SPrintWorldStatus() {
    Console("Print World Status Begin");
    char text[1024];
    std::snprintf(text, sizeof text, "WorldID:%u\nPlayerNum:%d\nStringRes:\n", SGetCurWorldId(),
                  g_WorldPlayerCounter ? g_WorldPlayerCounter() : 0);
    if (const SStringRes* res = SGetStringRes()) {
        // Row ids run from 1 to the row count inclusive; these rows go to the console only, so the
        // center's text ends at "StringRes:".
        for (i32 id = 1; id <= res->GetRowNum(); ++id) Console(res->Id2String(id));
    }
    u8 msg[1400];
    i32 head = SW2CRPCPackHeader("print", msg, sizeof msg);
    if (head > 0) {
        // The value is packed right behind the call header, in what remains of the 1400 bytes.
        SScriptValPacker packer(msg + head, static_cast<i32>(sizeof msg) - head);
        if (packer.PushVal(text)) SSendMsgToCenter(msg, head + packer.GetPackedSize());
    }
    Console("Print World Status End");
}

void SCommonWorldTestProc() {
    IScriptEnv* env = SGetScriptEnv();
    // An empty script stack passes silently; a leftover value is reported.
    if (!env || env->GetTopIdx() == 0) return;
    for (const char* line : {"SGetScriptEnv( )->GetTopIdx( ) == 0", "Failed"}) {
        if (ILogicLoger* loger = SGetLoger()) loger->SysDbgLog(line, kDbgTestProc, 3);
        Console(line);
    }
}

void SItemAdd() {}
