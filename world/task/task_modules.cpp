#include "world/task/task_modules.h"

#include "core/world_core.h"

#include <new>

#include "core/server_core.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"

SWorldGlobalTaskAgentMgr* SGetWorldGlobalTaskMgr() { return SGetWorldModuleAs<SWorldGlobalTaskAgentMgr>(SWM_GLOBALTASKAGENT); }
STaskMgr* SGetTaskMgr() { return SGetWorldModuleAs<STaskMgr>(SWM_TASK); }
SWorldSignupMgr* SGetWorldSignupMgr() { return SGetWorldModuleAs<SWorldSignupMgr>(SWM_SIGNUP); }
SSignupMgr* SGetSignupMgr() { return SGetWorldModuleAs<SSignupMgr>(SWM_SIGNUPMGR); }
SFightMgr* SGetFightMgr() { return SGetWorldModuleAs<SFightMgr>(SWM_FIGHT); }

IWorldLogicModule* SMakeWorldTaskWorldModule(u32 slot) {
    switch (slot) {
        case SWM_GLOBALTASKAGENT:
            return new (std::nothrow) SWorldGlobalTaskAgentMgr;
        case SWM_TASK:
            return new (std::nothrow) STaskMgr;
        case SWM_SIGNUP:
            return new (std::nothrow) SWorldSignupMgr;
        case SWM_SIGNUPMGR:
            return new (std::nothrow) SSignupMgr;
        case SWM_ANSWER:
            return new (std::nothrow) SAnswerMgr;
        case SWM_FIGHT:
            return new (std::nothrow) SFightMgr;
        case SWM_FIRSTGIFT:
            return new (std::nothrow) SFirstGiftMgr;
        default:
            return nullptr;
    }
}
