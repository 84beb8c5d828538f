/*
 * Fills a fixed array with navigations from the map template table and lends them out by template
 * id. The table is reached only through the installed world hooks, so these must be in place
 * before Init; without them Reload reports success and leaves the slots as they are. The set
 * releases a navigation when its slot is reloaded or at Unit, so pointers from GetGeometry must
 * not be used past either.
 */
#include "nav/nav_geometry_set.h"

#include <cstdio>
#include <cstring>

#include "nav/map_geometry.h"
#include "nav/navigation.h"

namespace {

constexpr size_t kPathBuffer = 256;

void StartupLog(const SNavWorldHooks* h, const char* text) {
    if (h && h->startupLog) h->startupLog(text);
}

// A resource name stays inside ./map/: no directory parts, and both paths fit their buffers whole.
bool NameStaysInMapFolder(const char* name) {
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..")) return false;
    // The fixed parts take 12 characters, so names of up to 243 pass; the strict comparison keeps
    // a byte for the terminator.
    return std::strlen(name) + std::strlen("./map/.SPath") < kPathBuffer;
}

}  // namespace

u32 SNavGeometrySet::Init() {
    Unit();
    // Set after Unit, which clears it; it stays 1 even when Reload returns 0.
    m_init = 1;
    return Reload();
}

u32 SNavGeometrySet::Reload() {
    const SNavWorldHooks* h = SGetNavWorldHooks();
    if (!h || !h->templateRows || !h->templateRow) return 1;  // no map subsystem: nothing to load
    i32 rows = 0;
    if (!h->templateRows(rows)) return 0;
    for (i32 i = 0; i < rows && i < static_cast<i32>(SNAV_GEOMETRY_SLOTS); ++i) {
        SNavMapTemplateRow row;
        // Failing here undoes nothing: earlier slots are already reloaded, this one and later ones
        // keep their old navigation.
        if (!h->templateRow(i, row)) return 0;
        if (m_slots[i]) {
            m_slots[i]->Release();
            m_slots[i] = nullptr;
        }
        if (!row.resName || !row.resName[0]) continue;
        if (!NameStaysInMapFolder(row.resName)) {
            char line[kPathBuffer + 64];
            std::snprintf(line, sizeof(line), "Map template %d: resource name refused: %.200s\n", i + 1, row.resName);
            StartupLog(h, line);
            continue;
        }
        char navPath[kPathBuffer], pathTable[kPathBuffer];
        std::snprintf(navPath, sizeof(navPath), "./map/%s.SNav", row.resName);
        std::snprintf(pathTable, sizeof(pathTable), "./map/%s.SPath", row.resName);
        INavigation* nav =
            h->createNavigation ? h->createNavigation(navPath, 1, pathTable) : SCreateNavigation(navPath, 1, pathTable);
        m_slots[i] = nav;
        if (!nav) {
            char line[kPathBuffer + 16];
            std::snprintf(line, sizeof(line), "%s Load failed\n", navPath);
            StartupLog(h, line);
        }
    }
    return 1;
}

void SNavGeometrySet::Unit() {
    for (INavigation*& n : m_slots) {
        if (n) n->Release();
        n = nullptr;
    }
    m_init = 0;
}

INavigation* SNavGeometrySet::GetGeometry(u32 templateId) const {
    if (templateId < 1 || templateId > SNAV_GEOMETRY_SLOTS) return nullptr;
    return m_slots[templateId - 1];
}
