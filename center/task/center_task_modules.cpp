/*
 * Creates this subsystem's modules by slot id and looks three of them up again through the
 * center's module manager.
 */
#include "center/task/center_task_modules.h"

#include <new>

#include "core/center_core.h"

// The type paired with a slot id in these getters must match the one the switch below creates for
// it.
SCenterFightMgr* SGetCenterFightMgr() { return SGetCenterModuleAs<SCenterFightMgr>(SCM_FIGHT); }
SCenterVerifyMgr* SGetCenterVerifyMgr() { return SGetCenterModuleAs<SCenterVerifyMgr>(SCM_VERIFY); }
SCenterCrtAtyMgr* SGetCenterCrtAtyMgr() { return SGetCenterModuleAs<SCenterCrtAtyMgr>(SCM_CRTATY); }

// Null can also mean that the allocation failed, since new is used in its nothrow form.
ICenterLogicModule* SMakeCenterTaskCenterModule(u32 slot) {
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
