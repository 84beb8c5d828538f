// Fuzz body over the navigation file readers: the first byte picks the reader (main file, polygon-tile file
// or cube-tile file into a mesh loaded from a tile-file-mode main file) and whether a staging buffer is used;
// the rest is the file. Whatever was taken in is then queried. Nothing may read or write outside what the
// file gave or the mesh allocated.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nav/navigation.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_file_writer.h"

namespace navfilefuzz {

inline const std::string& ScratchPath() {
    static const std::string path = [] {
        char name[] = "/tmp/navfile_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        static std::string keep;
        keep = name;
        std::atexit([] { unlink(keep.c_str()); });
        return std::string(name);
    }();
    return path;
}

inline bool Put(const std::string& path, const u8* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return ok;
}

// A small main file in tile-file mode for the tile-file readers to add to.
inline const std::vector<u8>& TileModeMain() {
    static const std::vector<u8> bytes = [] {
        navfile::SSampleMap s;
        s.sizeX = 2048;
        s.sizeY = 2048;
        const navfix::SGridBuilder g(navfile::SampleGrid(s));
        navfile::SMainFile m;
        m.params = navfile::SampleParams(s, g);
        m.mode = 1;
        m.vertCount = 8;
        m.triCount = 4;
        m.paletteCount = 4;
        m.tileCodes = {0};
        return m.Bytes();
    }();
    return bytes;
}

// A whole sample map with a wall: the seed of the main-file reader.
inline std::vector<u8> SeedMain() {
    navfile::SSampleMap s;
    s.sizeX = 2048;
    s.sizeY = 2048;
    s.walls.push_back({512, 512, 1024, 1024, 3});
    std::vector<u8> out = {0};
    const std::vector<u8> nav = navfile::SampleFiles(s).nav;
    out.insert(out.end(), nav.begin(), nav.end());
    return out;
}

inline void Query(SNMNavMesh* m) {
    i32 x = 0, y = 0;
    m->CheckNavMeshDate(x, y);
    u32 sum = 0;
    for (i32 px = -64; px < 2200; px += 96)
        for (i32 pz = -64; pz < 2200; pz += 96)
            for (i32 py = -32; py < 200; py += 32) sum += m->GetCollionFlag(px, py, pz);
    const i32 c[3] = {700, 32, 700}, e[3] = {600, 100, 600};
    i32 near[3];
    m->FindNearestPoly(c, e, 0xFFFF, near);
    for (u32 t = 0; t < m->GetAccurateTriCount() && t < 64; ++t) {
        const float *a, *b, *d;
        if (m->GetAccurateTri(t, a, b, d)) sum += static_cast<u32>(a[0] == b[0]);
    }
    (void)sum;
}

inline void OneFile(const u8* data, size_t size) {
    static const bool started = SNavInit(0) == 1;
    (void)started;
    if (size < 1 || size > (1u << 21)) return;
    const u8 mode = data[0];
    const std::string& path = ScratchPath();
    std::vector<u8> buffer(size + 16);
    const bool buffered = mode & 4;
    SNMNavMesh* m = new SNMNavMesh;
    switch (mode & 3) {
        case 0:
        case 3:
            if (Put(path, data + 1, size - 1)) {
                if (buffered) m->Load(path.c_str(), buffer.data(), static_cast<u32>(buffer.size()), nullptr);
                else m->Load(path.c_str(), nullptr);
            }
            break;
        default: {
            const std::vector<u8>& main = TileModeMain();
            if (!Put(path, main.data(), main.size()) || !m->Load(path.c_str(), nullptr)) break;
            if (!Put(path, data + 1, size - 1)) break;
            u8* b = buffered ? buffer.data() : nullptr;
            const u32 len = buffered ? static_cast<u32>(buffer.size()) : 0;
            if ((mode & 3) == 1) m->LoadNavMesh(path.c_str(), b, len);
            else m->LoadCube(path.c_str(), b, len);
        }
    }
    Query(m);
    m->Release();
}

}  // namespace navfilefuzz
