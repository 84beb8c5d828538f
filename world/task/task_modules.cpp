#include "world/task/task_modules.h"

#include "core/center_core.h"
#include "core/world_core.h"

#include <new>

namespace {

template <class T>
T* WorldModule(u32 slot) {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

template <class T>
T* CenterModule(u32 slot) {
    SCenterModuleMgr* mgr = SGetCenterModuleMgr();
    return mgr ? dynamic_cast<T*>(mgr->GetModule(slot)) : nullptr;
}

}  // namespace

SWorldGlobalTaskAgentMgr* SGetWorldGlobalTaskMgr() { return WorldModule<SWorldGlobalTaskAgentMgr>(SWM_GLOBALTASKAGENT); }
STaskMgr* SGetTaskMgr() { return WorldModule<STaskMgr>(SWM_TASK); }
SWorldSignupMgr* SGetWorldSignupMgr() { return WorldModule<SWorldSignupMgr>(SWM_SIGNUP); }
SSignupMgr* SGetSignupMgr() { return WorldModule<SSignupMgr>(SWM_SIGNUPMGR); }
SAnswerMgr* SGetAnswerMgr() { return WorldModule<SAnswerMgr>(SWM_ANSWER); }
SFightMgr* SGetFightMgr() { return WorldModule<SFightMgr>(SWM_FIGHT); }
SFirstGiftMgr* SGetFirstGiftMgr() { return WorldModule<SFirstGiftMgr>(SWM_FIRSTGIFT); }
SCenterAnswerMgr* SGetCenterAnswerMgr() { return CenterModule<SCenterAnswerMgr>(SCM_ANSWER); }
SCenterFightMgr* SGetCenterFightMgr() { return CenterModule<SCenterFightMgr>(SCM_FIGHT); }
SCenterFirstGiftMGr* SGetCFirstGiftMgr() { return CenterModule<SCenterFirstGiftMGr>(SCM_FIRSTGIFT); }
SCenterVerifyMgr* SGetCenterVerifyMgr() { return CenterModule<SCenterVerifyMgr>(SCM_VERIFY); }
SCenterCrtAtyMgr* SGetCenterCrtAtyMgr() { return CenterModule<SCenterCrtAtyMgr>(SCM_CRTATY); }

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
