// Dynamic collision models from the tool's triangle meshes, their flag painting, and the collision data file
// the runtime loads them from.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "nav/navdcollision.h"
#include "nav/navtilemath.h"
#include "navbuild/naveditor.h"

namespace {

constexpr u32 kMaxName = 255;

// Writes in the machine's own byte order and moves p on; memcpy allows p to be unaligned.
void Put32(u8*& p, u32 v) {
    std::memcpy(p, &v, 4);
    p += 4;
}

// The bricks of the model's grid that triangle t of the mesh meets, as (x, y, z) indices.
template <class F>
void ForTriangleBricks(const SDCollision& m, const i32* v, F&& f) {
    const i64 e = m.brickSize;
    i64 lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const i64 a = std::min({v[k], v[3 + k], v[6 + k]}), b = std::max({v[k], v[3 + k], v[6 + k]});
        // Turns the triangle's extent on this axis into brick indices. With boundMin -1 and brick
        // size 16, coordinate 40 gives 41 / 16 = 2. The clamp keeps the loops inside the grid for
        // triangles that reach beyond it.
        lo[k] = std::clamp<i64>((a - m.boundMin[k]) / e, 0, static_cast<i64>(m.count[k]) - 1);
        hi[k] = std::clamp<i64>((b - m.boundMin[k]) / e, 0, static_cast<i64>(m.count[k]) - 1);
    }
    const float tri[3][3] = {{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])},
                             {static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5])},
                             {static_cast<float>(v[6]), static_cast<float>(v[7]), static_cast<float>(v[8])}};
    const float half[3] = {e * 0.5f, e * 0.5f, e * 0.5f};
    for (i64 x = lo[0]; x <= hi[0]; ++x) {
        for (i64 y = lo[1]; y <= hi[1]; ++y) {
            for (i64 z = lo[2]; z <= hi[2]; ++z) {
                const i64 at[3] = {x, y, z};
                float c[3];
                // The corner is summed in 64-bit integers and the half brick added as a float, so
                // bricks of size 1 keep their true centre, which Centre's integer half would round
                // down.
                for (int k = 0; k < 3; ++k) c[k] = static_cast<float>(m.boundMin[k] + at[k] * e) + e * 0.5f;
                // The index ranges cover the triangle's whole box; this test leaves out the bricks
                // of that box which the triangle itself misses.
                if (STriBoxOverlap(c, half, tri)) f(static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(z));
            }
        }
    }
}

// Centre of brick (x, y, z) in model units.
inline i32 Centre(const SDCollision& m, int k, u32 i) {
    // With boundMin -1 and brick size 16, brick 2 has its centre at -1 + 8 + 32 = 39. The product
    // is taken in 64 bits before narrowing.
    return static_cast<i32>(m.boundMin[k] + m.brickSize / 2 + static_cast<i64>(i) * m.brickSize);
}

}  // namespace

// A name that is too long returns 0 before anything is stored. Otherwise the vertices are
// converted by TansToRealWorl and then to integers, the units the grid is laid out in.
i32 SNavDCollisonMesh::InitData(const std::string& n, const std::vector<float>& v, const std::vector<u32>& vals,
                                u32 f) {
    if (n.size() > kMaxName) return 0;
    name = n;
    verts.assign(v.size(), 0);
    // Floats left over after the last full vertex are not converted; their slots stay 0.
    for (size_t i = 0; i + 3 <= v.size(); i += 3) {
        float build[3];
        TansToRealWorl(build, &v[i]);
        VcopyFtoI(&verts[i], build);
    }
    values = vals;
    // Nine integers make a triangle, so a short value list is padded with 0 to one value per
    // triangle. A longer list is kept as it is.
    if (values.size() < verts.size() / 9) values.resize(verts.size() / 9, 0);
    fill = f;
    return 1;
}

// Lays a brick grid over the mesh and marks bricks either wholesale (fill) or from the triangles
// and then the enclosed space. The model's incoming bounds take part in the minimum and maximum,
// so the grid covers them as well as the vertices.
i32 SNavDCollisonMesh::BuildDCollision(SDCollision* model) const {
    if (!model) return 0;
    SDCollision& m = *model;
    i64 lo[3] = {m.boundMin[0], m.boundMin[1], m.boundMin[2]}, hi[3] = {m.boundMax[0], m.boundMax[1], m.boundMax[2]};
    for (size_t i = 0; i + 3 <= verts.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min<i64>(lo[k], verts[i + k]);
            hi[k] = std::max<i64>(hi[k], verts[i + k]);
        }
    }
    std::memset(m.name, 0, sizeof m.name);
    std::memcpy(m.name, name.data(), std::min<size_t>(name.size(), kMaxName));
    m.shift = shift;
    m.brickSize = 1 << shift;
    const i64 e = m.brickSize;
    u64 bricks = 1;
    for (int k = 0; k < 3; ++k) {
        // The grid starts one unit below the lowest point, and the extra brick in the count keeps
        // the highest point inside. For coordinates 0 to 31 and shift 4: lo is -1, the count is
        // (32 >> 4) + 1 = 3 and boundMax is -1 + 48 - 1 = 46.
        lo[k] -= 1;
        m.count[k] = static_cast<u32>(((hi[k] - lo[k]) >> shift) + 1);
        m.boundMin[k] = static_cast<i32>(lo[k]);
        m.boundMax[k] = static_cast<i32>(lo[k] + m.count[k] * e - 1);
        bricks *= m.count[k];
    }
    // Rounded up to a multiple of 32: a 3 x 3 x 3 grid has 27 bricks and gets 32.
    m.brickCount = static_cast<u32>((bricks + 31) / 32 * 32);
    const u32 nx = m.count[0], ny = m.count[1], nz = m.count[2];

    // A filled model uses the mesh only for its bounds; triangles and their values play no part.
    if (fill) {
        for (u32 x = 0; x < nx; ++x)
            for (u32 y = 0; y < ny; ++y)
                for (u32 z = 0; z < nz; ++z) m.SetFlag(Centre(m, 0, x), Centre(m, 1, y), Centre(m, 2, z), 1, 0, 0);
        m.BuildFastFindData();
        return 1;
    }
    for (size_t t = 0; t * 9 + 9 <= verts.size(); ++t) {
        const u32 value = t < values.size() ? values[t] : 0;
        ForTriangleBricks(m, &verts[t * 9], [&](i32 x, i32 y, i32 z) {
            // Here SetFlag gets brick indices and its last argument is 1; the calls that pass
            // model coordinates from Centre use 0. Keep the two in step. Flag 1 goes in before the
            // triangle's own value.
            m.SetFlag(x, y, z, 1, 0, 1);
            m.SetFlag(x, y, z, value, 0, 1);
        });
    }
    // The closed inside: an empty brick with a brick of value 1 in all six directions becomes solid too.
    auto solid = [&](u32 x, u32 y, u32 z) { return m.GetFlag(Centre(m, 0, x), Centre(m, 1, y), Centre(m, 2, z)) == 1; };
    // Starting at x = 1 loses nothing: a brick at x = 0 has no brick before it, so walled[0] could
    // not become true.
    for (u32 x = 1; x < nx; ++x) {
        for (u32 y = 0; y < ny; ++y) {
            for (u32 z = 0; z < nz; ++z) {
                if (m.GetFlag(Centre(m, 0, x), Centre(m, 1, y), Centre(m, 2, z)) != 0) continue;
                bool walled[6] = {};
                // Each scan stops at the first solid brick on its side. Bricks filled earlier in
                // this pass count as walls too, but that does not widen the result, because each
                // of them had a wall farther along the same line.
                for (u32 i = 0; i < x && !walled[0]; ++i) walled[0] = solid(i, y, z);
                for (u32 i = x + 1; i < nx && !walled[1]; ++i) walled[1] = solid(i, y, z);
                for (u32 i = 0; i < y && !walled[2]; ++i) walled[2] = solid(x, i, z);
                for (u32 i = y + 1; i < ny && !walled[3]; ++i) walled[3] = solid(x, i, z);
                for (u32 i = 0; i < z && !walled[4]; ++i) walled[4] = solid(x, y, i);
                for (u32 i = z + 1; i < nz && !walled[5]; ++i) walled[5] = solid(x, y, i);
                if (std::all_of(walled, walled + 6, [](bool w) { return w; })) {
                    m.SetFlag(Centre(m, 0, x), Centre(m, 1, y), Centre(m, 2, z), 1, 0, 0);
                }
            }
        }
    }
    // Runs after the last flag change, as on the fill path and after painting.
    m.BuildFastFindData();
    return 1;
}

// A mesh that InitData refuses is dropped without a message.
void SNavEditorHelper::AddDCollisonMesh(const std::string& name, const std::vector<float>& verts,
                                        std::vector<u32>& values, u32 fill) {
    SNavDCollisonMesh mesh;
    if (mesh.InitData(name, verts, values, fill)) m_dcolMeshes.push_back(std::move(mesh));
}

// Looks at the added meshes, not at built models, so it answers 1 even before BuildDCollision has
// run.
i32 SNavEditorHelper::HaveDCollision(std::string name) const {
    for (const SNavDCollisonMesh& m : m_dcolMeshes) {
        if (m.name == name) return 1;
    }
    return 0;
}

// One failing mesh does not stop the others, and the result is 1 in either case. A model stays
// this function's to delete until AddDCollision returns 0 or more.
i32 SNavEditorHelper::BuildDCollision() {
    for (const SNavDCollisonMesh& mesh : m_dcolMeshes) {
        SDCollision* model = new (std::nothrow) SDCollision();
        if (!model) continue;
        if (!mesh.BuildDCollision(model) || SNMNavMesh::AddDCollision(model) < 0) delete model;
    }
    return 1;
}

void SNavEditorHelper::ClearDCollision() {
    SNMNavMesh::ClearDCollision();
    m_dcolMeshes.clear();
}

// Paints value onto, or with clear set passes the clear argument for, the bricks of the named
// model whose centres lie within a sphere. A value of 0 or a null centre does nothing.
void SNavEditorHelper::SetDCollisionColor(std::string name, u32 value, const float* centre, float radius, u32 clear) {
    if (value == 0 || !centre) return;
    const double r2 = static_cast<double>(radius) * radius;
    for (u32 i = 0; i < m_dcolMeshes.size(); ++i) {
        SDCollision* m = SNMNavMesh::GetDCollision(i);
        if (!m || name != m->name) continue;
        for (u32 x = 0; x < m->count[0]; ++x) {
            for (u32 y = 0; y < m->count[1]; ++y) {
                for (u32 z = 0; z < m->count[2]; ++z) {
                    const i32 c[3] = {Centre(*m, 0, x), Centre(*m, 1, y), Centre(*m, 2, z)};
                    double d2 = 0;
                    for (int k = 0; k < 3; ++k) d2 += (c[k] - static_cast<double>(centre[k])) * (c[k] - centre[k]);
                    // The comparison is strict: a centre offset by 3, 4, 0 has d2 = 25 and is left
                    // alone at radius 5. A radius of 0 therefore paints nothing.
                    if (r2 > d2) m->SetFlag(c[0], c[1], c[2], value, clear ? 1 : 0, 0);
                }
            }
        }
        m->BuildFastFindData();
    }
}

void SNavEditorHelper::AddDCollisionPair(const std::string& first, const std::string& second) {
    if (first.empty() || second.empty()) return;
    SNMNavMesh::AddDCollisionName(first.c_str(), second.c_str());
}

// Packs the name pairs and models into one block in two passes, first summing sizes and then
// writing. Both passes must agree on every field, or the writes leave the buffer. On success the
// caller receives the new[] array; on failure data is null and size 0. Without any name pair there
// is no output, even when models exist.
i32 SNavEditorHelper::GetDCollisionData(u8*& data, u32& size) {
    data = nullptr;
    size = 0;
    const std::map<std::string, std::string> pairs = SNMNavMesh::GetDCollisionNames();
    if (pairs.empty()) return 0;
    // 16 bytes hold the tag, version, model count and pair count. A pair costs two lengths plus
    // its text, so "ab" with "cde" takes 8 + 2 + 3 = 13.
    u64 bytes = 16;
    for (const auto& [k, v] : pairs) bytes += 8 + k.size() + v.size();
    u32 models = 0;
    for (u32 i = 0; i < SNMNavMesh::GetDCollisionCount(); ++i) {
        if (const SDCollision* m = SNMNavMesh::GetDCollision(i)) {
            bytes += SDCOLLISION_HEADER_SIZE + m->GetBrickDataCount();
            ++models;
        }
    }
    // The size is handed out in 32 bits; summing in 64 makes an oversized total visible here.
    if (bytes > 0xFFFFFFFFu) return 0;
    data = new (std::nothrow) u8[bytes]();
    if (!data) return 0;
    u8* p = data;
    std::memcpy(p, "VAND", 4);
    p += 4;
    Put32(p, SDCOLLISION_FILE_VERSION);
    Put32(p, models);
    Put32(p, static_cast<u32>(pairs.size()));
    for (const auto& [k, v] : pairs) {
        // Names are stored length first and without a terminator.
        Put32(p, static_cast<u32>(k.size()));
        std::memcpy(p, k.data(), k.size());
        p += k.size();
        Put32(p, static_cast<u32>(v.size()));
        std::memcpy(p, v.data(), v.size());
        p += v.size();
    }
    for (u32 i = 0; i < SNMNavMesh::GetDCollisionCount(); ++i) {
        const SDCollision* m = SNMNavMesh::GetDCollision(i);
        if (!m) continue;
        // The header is filled in a local and copied, because the names before it can leave p at
        // an unaligned address.
        SDCollisionHeader h;
        h.dataSize = static_cast<i32>(m->GetBrickDataCount());
        h.brickCount = m->brickCount;
        h.brickSize = static_cast<u32>(m->brickSize);
        h.brickShift = m->shift;
        std::memcpy(h.count, m->count, sizeof h.count);
        h.flagUnion = m->allFlags;
        std::memcpy(h.layerFlags, m->layerFlags, sizeof h.layerFlags);
        h.layerCount = m->layerCount;
        std::memcpy(h.boundMin, m->boundMin, sizeof h.boundMin);
        std::memcpy(h.boundMax, m->boundMax, sizeof h.boundMax);
        std::memcpy(h.name, m->name, sizeof h.name);
        std::memcpy(p, &h, SDCOLLISION_HEADER_SIZE);
        p += SDCOLLISION_HEADER_SIZE;
        // With no brick data the copy is skipped, so m->bits is not touched.
        if (h.dataSize) std::memcpy(p, m->bits, static_cast<size_t>(h.dataSize));
        p += h.dataSize;
    }
    size = static_cast<u32>(bytes);
    return 1;
}
