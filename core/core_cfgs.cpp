#include "core/core_cfgs.h"

#include "core/string_res.h"
#include "core/text_filter.h"
#include "core/tooltxt.h"

namespace {

constexpr const char* kStringRes = "StringRes";
constexpr const char* kScriptRes = "scriptres";
constexpr const char* kTextFilter = "TextFilter";

thread_local SCoreCfgReaders* t_readers = nullptr;

void Drop(ILogicCfgReader*& r) {
    if (r) r->Release();
    r = nullptr;
}

}  // namespace

u32 SRegServerCoreCfgs(ILogicCfgMgr* mgr) {
    if (!mgr) return 0;
    u32 ok = mgr->RegCfg(kStringRes, &SStringRes::m_Creator, 1);
    ok &= mgr->RegCfg(kScriptRes, &SToolTxt::m_Creator, 1);
    ok &= mgr->RegCfg(kTextFilter, &STextFilter::m_Creator, 1);
    return ok;
}

u32 SCoreCfgReaders::Init(ILogicCfgMgr* mgr) {
    Unit();
    if (!mgr) return 0;
    m_stringRes = mgr->AquireCfgReader(kStringRes);
    m_toolTxt = mgr->AquireCfgReader(kScriptRes);
    m_textFilter = mgr->AquireCfgReader(kTextFilter);
    if (m_stringRes && m_toolTxt && m_textFilter) return 1;
    Unit();
    return 0;
}

void SCoreCfgReaders::Unit() {
    Drop(m_stringRes);
    Drop(m_toolTxt);
    Drop(m_textFilter);
}

u32 SCoreCfgReaders::DoUpdate() {
    u32 n = 0;
    for (ILogicCfgReader* r : {m_stringRes, m_toolTxt, m_textFilter}) {
        if (r && r->CheckUpdate()) {
            r->DoUpdate();
            ++n;
        }
    }
    return n;
}

SStringRes* SCoreCfgReaders::GetStringRes() const {
    return m_stringRes ? static_cast<SStringRes*>(m_stringRes->GetCfg()) : nullptr;
}
SToolTxt* SCoreCfgReaders::GetToolTxt() const {
    return m_toolTxt ? static_cast<SToolTxt*>(m_toolTxt->GetCfg()) : nullptr;
}
STextFilter* SCoreCfgReaders::GetTextFilter() const {
    return m_textFilter ? static_cast<STextFilter*>(m_textFilter->GetCfg()) : nullptr;
}

void SBindCoreCfgReaders(SCoreCfgReaders* readers) { t_readers = readers; }
SCoreCfgReaders* SGetCoreCfgReaders() { return t_readers; }

SStringRes* SGetStringRes() { return t_readers ? t_readers->GetStringRes() : nullptr; }
SToolTxt* SGetToolTxt() { return t_readers ? t_readers->GetToolTxt() : nullptr; }
STextFilter* SGetTextFilter() { return t_readers ? t_readers->GetTextFilter() : nullptr; }
