// What the two configuration lists of the cores have in common: the name map that hot update walks, the
// sub-managers of table families, fixed reader slots by position, and the binding of a core's list to its
// runner thread through which the typed accessors (SGet...) of every subsystem find the calling core's version.
//
// The typed accessors live with the table classes in their subsystems' folders and read this generic layer
// by position (SGetCoreCfg): one thread-local load, one array lookup and the reader's GetCfg.
#pragma once
#include <typeinfo>
#include <map>
#include <string>

#include "core/logiccfg.h"
#include "platform/base.h"

// Positions in the world list (0..103), named after the tables.
enum SWORLD_CFG_POS : u32 {
#define ORV_WCFG(pos, name) SWCP_##name = pos,
#include "core/world_cfg_names.inc"
#undef ORV_WCFG
    SWCP_COUNT = 104,
};

// Positions in the center list (0..31).
enum SCENTER_CFG_POS : u32 {
#define ORV_CCFG(pos, name) SCCP_##name = pos,
#include "core/center_cfg_names.inc"
#undef ORV_CCFG
    SCCP_COUNT = 32,
};

// A position that a list does not have.
constexpr u32 SCFG_NO_POS = 0xFFFFFFFFu;

// The sub-managers of the world list, in field order; the center list has only SCFGSUB_MAPSPAWN.
enum SCFG_SUBMGR : u32 {
    SCFGSUB_PLAYERLV = 0,
    SCFGSUB_MAPSPAWN,
    SCFGSUB_MAPTRAP,
    SCFGSUB_ITEMTEMPLATE,
    SCFGSUB_BUYSELLSHOP,
    SCFGSUB_MAPREVIVE,
    SCFGSUB_MAPAREA,
    SCFGSUB_COMPOUNDSHOP,
    SCFGSUB_ITEMUPGRADEMAIN,
    SCFGSUB_DROPRULES,
    SCFGSUB_COMPOUNDRANDOM,
    SCFGSUB_INSTRWD,
    SCFGSUB_INLAYEFFECT,
    SCFGSUB_TASKRWDITEM,
    SCFGSUB_COUNT,
};

// A list's name map: table name (byte-wise order) to the list's reader, and the manager readers come from.
// One core's; used on its runner only.
class SCfgNameMap {
public:
    explicit SCfgNameMap(ILogicCfgMgr* mgr = nullptr) : m_mgr(mgr) {}
    void SetMgr(ILogicCfgMgr* mgr) { m_mgr = mgr; }
    ILogicCfgMgr* GetMgr() const { return m_mgr; }

    // Acquires a reader on name and enters it under the name; null (nothing entered) when the table is not
    // registered or there is no manager. A name entered twice keeps its first reader, and the second is
    // released. The map owns the reader; callers may keep the pointer until Clear.
    ILogicCfgReader* Enter(const char* name);
    // The same for a name made by printf from fmt and id.
    ILogicCfgReader* EnterId(const char* fmt, i32 id);
    // Releases every reader and empties the map.
    void Clear();
    // Switches every reader whose table has a newer version, in name order; how many switched.
    u32 UpdateAll();

    u32 GetCount() const { return static_cast<u32>(m_readers.size()); }
    // The reader entered under name, or null.
    ILogicCfgReader* Find(const char* name) const;

private:
    ILogicCfgMgr* m_mgr;
    std::map<std::string, ILogicCfgReader*> m_readers;
};

// A sub-manager: an object of another subsystem that holds the readers of one family of numbered tables.
// Made by the installed factory with its list, destroyed with it; used on the list's runner only.
class ICfgSubMgr {
public:
    virtual ~ICfgSubMgr() = default;
    // Acquires and enters the readers of the family's registered tables; the result is not looked at.
    virtual u32 RegSelf(SCfgNameMap& map) = 0;
};

// Makes the sub-manager of one kind (SCFG_SUBMGR); null for a kind it does not make. Installed once by the
// process (main thread, before any core is built); without one the lists have no sub-managers.
typedef ICfgSubMgr* (*SCfgSubMgrFactory)(u32 kind);
void SSetCfgSubMgrFactory(SCfgSubMgrFactory factory);
SCfgSubMgrFactory SGetCfgSubMgrFactory();

// Reader slots of one family of tables numbered first..first+count-1, named by printf from a format with the
// id. Slots whose table is not registered stay empty. The readers belong to the name map.
template <u32 N>
class SCfgIdFamily {
public:
    // Fills every slot through the map; the number of readers found.
    u32 RegSelf(SCfgNameMap& map, const char* fmt, i32 first) {
        u32 n = 0;
        m_first = first;
        for (u32 i = 0; i < N; ++i) {
            m_slots[i] = map.EnterId(fmt, first + static_cast<i32>(i));
            if (m_slots[i]) ++n;
        }
        return n;
    }
    // The current version of id's table; null outside the family or for an empty slot.
    ILogicCfg* Get(i32 id) const {
        const i64 i = static_cast<i64>(id) - m_first;
        if (i < 0 || i >= static_cast<i64>(N) || !m_slots[i]) return nullptr;
        return m_slots[i]->GetCfg();
    }
    ILogicCfgReader* GetReader(u32 index) const { return index < N ? m_slots[index] : nullptr; }

private:
    i32 m_first = 0;
    ILogicCfgReader* m_slots[N] = {};
};

// The part of a configuration list that does not depend on its kind: count reader slots at fixed positions,
// named by names, the name map and the sub-managers. Built with its core; Init, UpdateAll, Unit and every
// read run on the core's runner.
class SCfgList {
public:
    // 1 for a center list.
    u32 IsCenter() const { return m_center; }

    // Acquires a reader for every position in order and enters it in the map; returns 0 at the first table
    // that is not registered (what was acquired stays until Unit). Then RegSelf on every sub-manager in order.
    // 1 when every position has its reader. mgr null: the process's manager.
    u32 Init(ILogicCfgMgr* mgr = nullptr);
    // Switches every reader of the map whose table has a newer version; how many switched.
    u32 UpdateAll() { return m_map.UpdateAll(); }
    // Releases every reader of the map and empties it; the slots are not cleared (nothing reads them after).
    void Unit() { m_map.Clear(); }

    // The version at pos; null for a position the list does not have or before Init.
    ILogicCfg* GetCfg(u32 pos) const { return pos < m_count && m_slots[pos] ? m_slots[pos]->GetCfg() : nullptr; }
    ILogicCfgReader* GetReader(u32 pos) const { return pos < m_count ? m_slots[pos] : nullptr; }
    // The sub-manager of a kind, or null (not made, or a kind this list does not have).
    ICfgSubMgr* GetSubMgr(u32 kind) const { return kind < SCFGSUB_COUNT ? m_subs[kind] : nullptr; }
    const SCfgNameMap& GetNameMap() const { return m_map; }
    u32 GetSlotCount() const { return m_count; }
    const char* GetSlotName(u32 pos) const { return pos < m_count ? m_names[pos] : nullptr; }

    SCfgList(const SCfgList&) = delete;
    SCfgList& operator=(const SCfgList&) = delete;

protected:
    // slots and names: count entries each, owned by the derived list. center: 1 for the center's kind.
    // Makes the sub-managers of the kinds marked in subKinds (bit per kind) through the installed factory.
    SCfgList(ILogicCfgReader** slots, const char* const* names, u32 count, u32 center, u32 subKinds);
    ~SCfgList();

private:
    ILogicCfgReader** m_slots;
    const char* const* m_names;
    u32 m_count;
    u32 m_center;
    ICfgSubMgr* m_subs[SCFGSUB_COUNT] = {};
    SCfgNameMap m_map;
};

// Binds a core's list to the calling thread (null unbinds). A core binds on its runner after its list's Init
// and unbinds before Unit; tests bind lists of their own.
void SBindCfgList(SCfgList* list);
SCfgList* SGetBoundCfgList();

// The calling core's version at worldPos on a world core's list, at centerPos on the center's; null off a bound
// thread, for SCFG_NO_POS or before the table loaded.
ILogicCfg* SGetCoreCfg(u32 worldPos, u32 centerPos);
// The same typed as the table's class T (the class its creator makes).
template <class T>
T* SGetCoreCfgAs(u32 worldPos, u32 centerPos) {
    return static_cast<T*>(SGetCoreCfg(worldPos, centerPos));
}
// The calling core's table at a position as a T, null when there is none or it is no T. The type check is
// made once per table object and thread (a table's type never changes), not once a read.
template <class T>
T* SGetCoreCfgChecked(u32 worldPos, u32 centerPos) {
    ILogicCfg* cfg = SGetCoreCfg(worldPos, centerPos);
    if (!cfg) return nullptr;
    thread_local const ILogicCfg* last = nullptr;
    thread_local const std::type_info* lastType = nullptr;
    thread_local T* cast = nullptr;
    const std::type_info* type = &typeid(*cfg);
    if (cfg != last || type != lastType) {
        cast = dynamic_cast<T*>(cfg);
        last = cfg;
        lastType = type;
    }
    return cast;
}
// The calling core's sub-manager of a kind; null off a bound thread or where the list has none.
ICfgSubMgr* SGetCoreCfgSubMgr(u32 kind);
