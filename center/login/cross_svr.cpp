#include "center/login/cross_svr.h"

SGCrossSvr* SGetCrossSvr() {
    SCenterModuleMgr* mgr = SGetCenterModuleMgr();
    return mgr ? dynamic_cast<SGCrossSvr*>(mgr->GetModule(SCM_CROSSSVR)) : nullptr;
}
