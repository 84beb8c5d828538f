#include "center/login/login_modules.h"

#include "core/center_core.h"

#include <new>


ICenterLogicModule* SMakeCenterLoginCenterModule(u32 slot) {
    switch (slot) {
        case SCM_CROSSSVR:
            return new (std::nothrow) SGCrossSvr;
        case SCM_LOGIN:
            return new (std::nothrow) SCenterLoginMgr;
        case SCM_PLAYER:
            return new (std::nothrow) SCenterPlayerMgr;
        case SCM_PLAYERTRANSPORT:
            return new (std::nothrow) SCenterPlayerTransport;
        default:
            return nullptr;
    }
}
