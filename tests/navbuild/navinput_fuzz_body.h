// Fuzz body over the builder's readers of outside bytes: the text mesh, the input-geometry text file and the
// link and volume block. The first byte picks the reader (and, for the block, the file version); whatever was
// read is then indexed, written out and read back, so nothing it holds may point outside its arrays.
#pragma once
#include <cstring>
#include <memory>
#include <string>

#include "navbuild/navchunkytrimesh.h"
#include "navbuild/navinputgeom.h"

namespace navinputfuzz {

inline void IndexAndQuery(const SNBMeshLoaderObj& m) {
    SNBChunkyTriMesh cm;
    if (!SNBCreateChunkyTriMesh(m.m_verts, m.m_tris, m.m_triCount, 4, &cm)) return;
    const float lo[2] = {-1e30f, -1e30f}, hi[2] = {1e30f, 1e30f};
    i32 ids[512];
    SNBGetChunksInRect(&cm, lo, hi, ids, 512);
}

inline void RoundTrip(SInputGeom& g) {
    u8* data = nullptr;
    u32 size = 0;
    if (!g.GetConAndMeshDate(data, size)) return;
    auto back = std::make_unique<SInputGeom>();
    back->LoadConAndMeshDate(data, size, 11);
    delete[] data;
}

inline void One(const u8* bytes, size_t size) {
    if (size < 1 || size > (1u << 20)) return;
    const u8 pick = bytes[0];
    const char* text = reinterpret_cast<const char*>(bytes + 1);
    const u32 n = static_cast<u32>(size - 1);
    if (pick == 0) {
        SNBMeshLoaderObj m;
        m.LoadText(text, n);
        IndexAndQuery(m);
        return;
    }
    auto g = std::make_unique<SInputGeom>();
    if (pick == 1) {
        // An 'f' row would open whatever file it names; the mesh reader has its own pick.
        std::string t(text, n);
        for (char& c : t) {
            if (c == 'f') c = 'g';
        }
        g->LoadText(t.data(), static_cast<u32>(t.size()));
        const float v[9] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
        const u32 idx[3] = {0, 1, 2};
        g->LoadMesh(v, 3, idx, 1);
        g->LoadText(t.data(), static_cast<u32>(t.size()));
    } else {
        g->LoadConAndMeshDate(bytes + 1, n, pick - 2u);
        const float v[9] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
        const u32 idx[3] = {0, 1, 2};
        g->m_mesh->AddVertex(v, 3, idx, 1, 0);
    }
    if (g->m_mesh) {
        const float lo[3] = {-1e6f, -1e6f, -1e6f}, hi[3] = {1e6f, 1e6f, 1e6f};
        g->SetBox(lo, hi);
        g->BuildChunkyTriMesh();
        const float p[3] = {0, 0, 0}, q[3] = {0, 100, 0};
        g->RemoveVolume(p);
        g->RemoveLinkTriangle(p, q);
        g->RemoveLinkTriangle(p);
        g->RemoveFindPathPoint(p);
    }
    RoundTrip(*g);
}

}  // namespace navinputfuzz
