/*
 * Implements the name map that owns a list's readers, and the list that fills its fixed positions
 * and sub-managers from that map. Init enters every position first and then lets the sub-managers
 * add theirs, so UpdateAll and Unit reach them all through the one map. Generic reads start from
 * the list bound to the calling thread.
 */
#include "core/cfg_list.h"

#include <cstdio>

namespace {

SCfgSubMgrFactory g_factory = nullptr;
thread_local SCfgList* t_list = nullptr;

}  // namespace

// ---- name map ----

ILogicCfgReader* SCfgNameMap::Enter(const char* name) {
    if (!m_mgr || !name || !*name) return nullptr;
    ILogicCfgReader* r = m_mgr->AquireCfgReader(name);
    if (!r) return nullptr;
    auto ins = m_readers.emplace(name, r);
    // The name is already there, so the reader just acquired is given back and the caller shares
    // the first one.
    if (!ins.second) {
        r->Release();
        return ins.first->second;
    }
    return r;
}

ILogicCfgReader* SCfgNameMap::EnterId(const char* fmt, i32 id) {
    // Names are cut at 95 characters, so longer ones that differ only past that point would share
    // one entry.
    char name[96];
    std::snprintf(name, sizeof name, fmt, id);
    return Enter(name);
}

void SCfgNameMap::Clear() {
    for (auto& e : m_readers) {
        if (e.second) e.second->Release();
    }
    m_readers.clear();
}

u32 SCfgNameMap::UpdateAll() {
    u32 n = 0;
    for (auto& e : m_readers) {
        ILogicCfgReader* r = e.second;
        if (r && r->CheckUpdate()) {
            r->DoUpdate();
            ++n;
        }
    }
    return n;
}

ILogicCfgReader* SCfgNameMap::Find(const char* name) const {
    if (!name) return nullptr;
    auto it = m_readers.find(name);
    return it == m_readers.end() ? nullptr : it->second;
}

// ---- factory ----

void SSetCfgSubMgrFactory(SCfgSubMgrFactory factory) { g_factory = factory; }
SCfgSubMgrFactory SGetCfgSubMgrFactory() { return g_factory; }

// ---- list ----

SCfgList::SCfgList(ILogicCfgReader** slots, const char* const* names, u32 count, u32 center, u32 subKinds)
    : m_slots(slots), m_names(names), m_count(count), m_center(center) {
    if (!g_factory) return;
    for (u32 k = 0; k < SCFGSUB_COUNT; ++k) {
        // Bit k selects kind k: subKinds 2 makes only SCFGSUB_MAPSPAWN.
        if (subKinds & (1u << k)) m_subs[k] = g_factory(k);
    }
}

SCfgList::~SCfgList() {
    // Clears the binding of the destroying thread only, as t_list is per thread; another thread
    // must unbind for itself.
    if (t_list == this) t_list = nullptr;
    // The map has no destructor that releases its readers, so they would leak without this call.
    Unit();
    for (ICfgSubMgr*& s : m_subs) {
        delete s;
        s = nullptr;
    }
}

u32 SCfgList::Init(ILogicCfgMgr* mgr) {
    m_map.SetMgr(mgr ? mgr : g_CfgMgr);
    if (!m_map.GetMgr()) return 0;
    for (u32 pos = 0; pos < m_count; ++pos) {
        m_slots[pos] = m_map.Enter(m_names[pos]);
        if (!m_slots[pos]) return 0;
    }
    for (ICfgSubMgr* s : m_subs) {
        if (s) s->RegSelf(m_map);
    }
    return 1;
}

// ---- binding and the generic accessors ----

void SBindCfgList(SCfgList* list) { t_list = list; }
SCfgList* SGetBoundCfgList() { return t_list; }

ILogicCfg* SGetCoreCfg(u32 worldPos, u32 centerPos) {
    const SCfgList* l = t_list;
    if (!l) return nullptr;
    return l->GetCfg(l->IsCenter() ? centerPos : worldPos);
}

ICfgSubMgr* SGetCoreCfgSubMgr(u32 kind) {
    const SCfgList* l = t_list;
    return l ? l->GetSubMgr(kind) : nullptr;
}
