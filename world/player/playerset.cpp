#include "world/player/playerset.h"

u32 SPlayerSet::Init() { return SPublishScriptGlobal(this, "SPlayerSet", "PlayerSet"); }

SPlayerSet* SGetPlayerSet() {
    SWorldModuleMgr* mgr = SGetWorldModuleMgr();
    return mgr ? dynamic_cast<SPlayerSet*>(mgr->GetModule(SWM_PLAYERSET)) : nullptr;
}
