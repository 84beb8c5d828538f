// A world's navigation geometry set: the navigation meshes, path tables and collision models of every map
// template as one world core sees them. The process keeps one set per world (world id w at index w - 1).
// The maps' geometry loads with the map subsystem; until then a set holds nothing.
#pragma once
#include "platform/base.h"

class SNavGeometrySet {
public:
    SNavGeometrySet() = default;
    ~SNavGeometrySet() { Unit(); }
    SNavGeometrySet(const SNavGeometrySet&) = delete;
    SNavGeometrySet& operator=(const SNavGeometrySet&) = delete;

    // 1 on success. Main thread, start-up.
    u32 Init();
    // Releases what Init built; nothing when never initialised. Main thread, shut-down.
    void Unit();
    u32 IsInit() const { return m_init; }

private:
    u32 m_init = 0;
};
