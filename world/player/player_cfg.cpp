#include "world/player/player_cfg.h"

#include <new>

namespace {

thread_local SPlayerCfgReader* t_reader = nullptr;

}  // namespace

SPlayerCfgCreator SPlayerCfgCreator::m_Creator;

SPlayerCfgCreator::SPlayerCfgCreator() : SIniConfigCreator("./settings/player/playercfg.ini") {
#define PCFG_SECTION(id, text) BeginDecSection(text);
#define PCFG_KEY(id, name, text) DecKeyInt(text);
#define PCFG_END(id) EndDecSection();
#include "world/player/player_cfg_keys.inc"
#undef PCFG_SECTION
#undef PCFG_KEY
#undef PCFG_END
}

ILogicCfg* SPlayerCfgCreator::Create() { return new (std::nothrow) SPlayerCfg(GetPath(), &GetSections()); }

u32 SRegPlayerCfg(ILogicCfgMgr* mgr) { return mgr ? mgr->RegCfg(kPlayerCfgName, &SPlayerCfgCreator::m_Creator, 1) : 0; }

u32 SPlayerCfgReader::Init(ILogicCfgMgr* mgr) {
    Unit();
    if (!mgr) return 0;
    m_reader = mgr->AquireCfgReader(kPlayerCfgName);
    if (!m_reader) return 0;
    t_reader = this;
    return 1;
}

void SPlayerCfgReader::Unit() {
    if (t_reader == this) t_reader = nullptr;
    if (m_reader) m_reader->Release();
    m_reader = nullptr;
}

u32 SPlayerCfgReader::DoUpdate() {
    if (!m_reader || !m_reader->CheckUpdate()) return 0;
    m_reader->DoUpdate();
    return 1;
}

SPlayerCfg* SPlayerCfgReader::GetCfg() const {
    return m_reader ? static_cast<SPlayerCfg*>(m_reader->GetCfg()) : nullptr;
}

SPlayerCfg* SGetPlayerCfg() { return t_reader ? t_reader->GetCfg() : nullptr; }

i32 SGetPlayerComVar(i32 key) {
    SPlayerCfg* cfg = SGetPlayerCfg();
    return cfg ? cfg->Get(SPCS_COMMONVAR, key) : -1;
}
