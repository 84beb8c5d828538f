// The steps every generated SDB<Name> call shares; the calls themselves come from procgen.
#include "core/global_services.h"
#include "core/server_core.h"
#include "logging/logic_procedure.h"

namespace orv_proccall {

IProcArgs* Start(i32 id, int dbIndex, IProcedure*& proc) {
    // Counted first, so that an attempt that finds no database still shows.
    SLogProcedure(id);
    proc = GetProcInterface(dbIndex);
    if (!proc) return nullptr;
    IProcArgs* args = proc->GetArgsInterface();
    if (!args) return nullptr;
    // A refused Begin leaves no call under construction, so the first push or the queueing fails and counts.
    args->Begin(g_ProcType[id]);
    return args;
}

int Failed(i32 id) {
    SLogDBFailed(id);
    return 0;
}

int Finish(i32 id, IProcedure* proc, IProcArgs* args, unsigned char* ctx, unsigned int ctxLen) {
    args->End(ctx, ctxLen);
    if (proc->CallProcedure()) return 1;
    return Failed(id);
}

}  // namespace orv_proccall
