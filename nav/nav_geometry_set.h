// A world's navigation geometry set: the navigation of every map template as one world core sees them, slot i
// for template id i + 1. The process keeps one set per world (world id w at index w - 1).
#pragma once
#include "platform/base.h"

class INavigation;

constexpr u32 SNAV_GEOMETRY_SLOTS = 512;

class SNavGeometrySet {
public:
    SNavGeometrySet() = default;
    ~SNavGeometrySet() { Unit(); }
    SNavGeometrySet(const SNavGeometrySet&) = delete;
    SNavGeometrySet& operator=(const SNavGeometrySet&) = delete;

    // Empties every slot and runs Reload. Main thread, start-up.
    u32 Init();
    // Creates the navigation of every map template row from "./map/<res>.SNav" and "./map/<res>.SPath"
    // through the world hooks (nav/map_geometry.h). A row without a resource name, with a name that would
    // leave ./map/ or not fit the path buffer, or whose navigation fails to load leaves its slot empty and
    // costs a start-up log line. 0 when the template table is missing or a row cannot be read; 1 with nothing
    // loaded while no world hooks are installed. Main thread.
    u32 Reload();
    // Releases every navigation. Main thread, shut-down.
    void Unit();
    // The navigation of a template id, borrowed; null for an id below 1 or above 512 and for an empty slot.
    INavigation* GetGeometry(u32 templateId) const;
    u32 IsInit() const { return m_init; }

private:
    INavigation* m_slots[SNAV_GEOMETRY_SLOTS] = {};
    u32 m_init = 0;
};
