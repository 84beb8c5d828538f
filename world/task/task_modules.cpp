#include "world/task/task_modules.h"

#include "core/center_core.h"
#include "core/world_core.h"

#include <new>

SWorldGlobalTaskAgentMgr* SGetWorldGlobalTaskMgr() { return SGetWorldModuleAs<SWorldGlobalTaskAgentMgr>(SWM_GLOBALTASKAGENT); }
STaskMgr* SGetTaskMgr() { return SGetWorldModuleAs<STaskMgr>(SWM_TASK); }
SWorldSignupMgr* SGetWorldSignupMgr() { return SGetWorldModuleAs<SWorldSignupMgr>(SWM_SIGNUP); }
SSignupMgr* SGetSignupMgr() { return SGetWorldModuleAs<SSignupMgr>(SWM_SIGNUPMGR); }
SAnswerMgr* SGetAnswerMgr() { return SGetWorldModuleAs<SAnswerMgr>(SWM_ANSWER); }
SFightMgr* SGetFightMgr() { return SGetWorldModuleAs<SFightMgr>(SWM_FIGHT); }
SFirstGiftMgr* SGetFirstGiftMgr() { return SGetWorldModuleAs<SFirstGiftMgr>(SWM_FIRSTGIFT); }
SCenterAnswerMgr* SGetCenterAnswerMgr() { return SGetCenterModuleAs<SCenterAnswerMgr>(SCM_ANSWER); }
SCenterFightMgr* SGetCenterFightMgr() { return SGetCenterModuleAs<SCenterFightMgr>(SCM_FIGHT); }
SCenterFirstGiftMGr* SGetCFirstGiftMgr() { return SGetCenterModuleAs<SCenterFirstGiftMGr>(SCM_FIRSTGIFT); }
SCenterVerifyMgr* SGetCenterVerifyMgr() { return SGetCenterModuleAs<SCenterVerifyMgr>(SCM_VERIFY); }
SCenterCrtAtyMgr* SGetCenterCrtAtyMgr() { return SGetCenterModuleAs<SCenterCrtAtyMgr>(SCM_CRTATY); }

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

ICenterLogicModule* SMakeWorldTaskCenterModule(u32 slot) {
    switch (slot) {
        case SCM_ANSWER:
            return new (std::nothrow) SCenterAnswerMgr;
        case SCM_FIGHT:
            return new (std::nothrow) SCenterFightMgr;
        case SCM_FIRSTGIFT:
            return new (std::nothrow) SCenterFirstGiftMGr;
        case SCM_VERIFY:
            return new (std::nothrow) SCenterVerifyMgr;
        case SCM_CRTATY:
            return new (std::nothrow) SCenterCrtAtyMgr;
        default:
            return nullptr;
    }
}
