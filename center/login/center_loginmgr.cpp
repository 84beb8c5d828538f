#include "center/login/center_loginmgr.h"

i32 SCenterLoginMgr::OpenGate() {
    m_gateOpen = 1;
    return 1;
}

SCenterLoginMgr* SGetCenterLoginMgr() {
    SCenterModuleMgr* mgr = SGetCenterModuleMgr();
    return mgr ? dynamic_cast<SCenterLoginMgr*>(mgr->GetModule(SCM_LOGIN)) : nullptr;
}
