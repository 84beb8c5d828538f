#include "nav/navmeshfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "nav/navtilemesh.h"
#include "pak/pakfile.h"

namespace {

constexpr u32 kCubeFixed = SNM_CUBE_RECORD_SIZE;
// Tile-file mode sizes its arrays without carrying them, so nothing in the file bounds them: 4M triangles
// (a quarter of what 24-bit references could name) is far beyond any map.
constexpr u64 kTileModeMaxEntries = u64{1} << 22;
// Slot counts a file may ask Init for: far beyond any map (a 64k-unit map has 1024 tiles of 2048), short of
// gigabytes of empty slots from a damaged header.
constexpr i32 kMaxFileTiles = 1 << 16;
constexpr i32 kMaxFileCubes = 1 << 20;

inline u32 Rd16(const u8* p) { return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8); }
inline u32 Rd32(const u8* p) { return Rd16(p) | (Rd16(p + 2) << 16); }

// A file read field by field or out of a staging buffer. A field copies what is left of the file, up to its
// size; past the end it copies nothing and the caller's preset value stays.
class SNavFileIn {
public:
    SNavFileIn() = default;
    SNavFileIn(const SNavFileIn&) = delete;
    SNavFileIn& operator=(const SNavFileIn&) = delete;
    ~SNavFileIn() { Close(); }

    // buffered: the staging-buffer variant, where a given buffer at least as long as the file takes it whole
    // (an empty file or a failed read then fails).
    bool Open(const char* path, u8* buffer, u32 bufferLength, bool buffered) {
        if (!path) return false;
        m_file = SCreatePakfile();
        if (!m_file) return false;
        if (!m_file->Open(path, nullptr, SPAKFILE_OPEN_READ, 0)) return false;
        u32 high = 0;
        const u32 size = m_file->GetFileSize(&high);
        if (size == 0xFFFFFFFF || high != 0) return false;
        m_size = size;
        if (buffered && buffer && bufferLength >= size) {
            if (size == 0) return false;
            u32 done = 0;
            while (done < size) {
                u32 got = 0;
                if (!m_file->ReadFile(buffer + done, size - done, &got) || got == 0) return false;
                done += got;
            }
            Close();
            m_buf = buffer;
        }
        return true;
    }

    u64 Read(void* out, u64 n) {
        const u64 take = n < Left() ? n : Left();
        if (take == 0) return 0;
        if (m_buf) {
            std::memcpy(out, m_buf + m_pos, take);
            m_pos += take;
            return take;
        }
        if (!m_file) return 0;
        // Field by field, through a read-ahead of its own so that small fields do not each cost a system read.
        u64 done = 0;
        u8* dst = static_cast<u8*>(out);
        while (done < take) {
            if (m_aheadPos == m_ahead.size()) {
                const u64 want = std::min<u64>(kAhead, m_size - m_filePos);
                m_ahead.resize(static_cast<size_t>(want));
                u32 got = 0;
                if (want == 0 || !m_file->ReadFile(m_ahead.data(), static_cast<u32>(want), &got) || got == 0) {
                    m_ahead.clear();
                    m_aheadPos = 0;
                    break;
                }
                m_ahead.resize(got);
                m_aheadPos = 0;
                m_filePos += got;
            }
            const u64 n = std::min<u64>(take - done, m_ahead.size() - m_aheadPos);
            std::memcpy(dst + done, m_ahead.data() + m_aheadPos, static_cast<size_t>(n));
            m_aheadPos += static_cast<size_t>(n);
            done += n;
        }
        m_pos += done;
        if (done < take) m_size = m_pos;  // the file gave less than it claimed: nothing more to come
        return done;
    }
    template <class T>
    void Get(T& v) {
        Read(&v, sizeof(T));
    }
    u64 Left() const { return m_size - m_pos; }

    void Close() {
        if (!m_file) return;
        m_file->Close();
        m_file->Release();
        m_file = nullptr;
    }

private:
    static constexpr u64 kAhead = 65536;
    IPakfile* m_file = nullptr;
    const u8* m_buf = nullptr;
    std::vector<u8> m_ahead;
    size_t m_aheadPos = 0;
    u64 m_filePos = 0;
    u64 m_size = 0;
    u64 m_pos = 0;
};

struct SHeader {
    u32 magic = 0;
    i32 version = 0;
    i32 tileCount = 0;
    SNMNavMeshParams params = {};
};

bool ReadHeader(SNavFileIn& in, SHeader& h) {
    u8 raw[SNM_FILE_HEADER_SIZE];
    if (in.Read(raw, sizeof(raw)) != sizeof(raw)) return false;
    std::memcpy(&h.magic, raw, 4);
    std::memcpy(&h.version, raw + 4, 4);
    std::memcpy(&h.tileCount, raw + 8, 4);
    std::memcpy(&h.params, raw + 12, sizeof(h.params));
    return h.magic == SNM_FILE_MAGIC && h.version <= SNM_FILE_VERSION;
}

// count records of at least per bytes each fit in what is left.
bool Fits(const SNavFileIn& in, u64 count, u64 per) { return count * per <= in.Left(); }

// The palette entries every code of the cube names lie below entries, its triangle references below the
// triangle count, and those triangles' vertices below the vertex count. The brick data's own bounds (those
// SNMCheckCubeBrickData checks) are checked in the same pass over the codes.
bool CubeRefsFit(const u8* rec, u32 size, const SNMCubeStore& s) {
    if (size < kCubeFixed) return false;
    const u32 a = Rd16(rec + 6), r = Rd16(rec + 8), layers = Rd16(rec + 10);
    if (size - kCubeFixed < a + r) return false;
    const u8* data = rec + kCubeFixed;
    if (static_cast<u64>(layers) * 3 > a) return false;
    for (u32 l = 0; l < layers; ++l) {
        const u32 off = Rd16(data + layers + 2 * l);
        if (static_cast<u64>(off) + 64 > a) return false;
        const u8* layer = data + off;
        const u32 room = a - off;
        // Most layers hold direct palette numbers only (codes below 192): then the largest is all to check.
        u32 top = 0;
        for (u32 b = 0; b < 64; ++b) top = layer[b] > top ? layer[b] : top;
        if (top < 192) {
            if (top != 0 && top >= s.paletteCount) return false;
            continue;
        }
        for (u32 b = 0; b < 64; ++b) {
            u32 e = layer[b];
            if (e == 0) continue;
            if (e >= 192) {
                const u32 at = 64 + 2 * (e & 63);
                if (at + 2 > room) return false;
                e = Rd16(layer + at);
                if (e > 0xFE7F) {
                    if (static_cast<u64>(e - 0xFE40) + 4 > room) return false;
                    e = Rd32(layer + (e - 0xFE40));
                }
            }
            if (e >= s.paletteCount) return false;
        }
    }
    const u8* refs = data + a;
    for (u32 k = 0; k + 3 <= r; k += 3) {
        const u32 t = (static_cast<u32>(refs[k]) << 16) | refs[k + 1] | (static_cast<u32>(refs[k + 2]) << 8);
        if (t >= s.triCount) return false;
        for (int v = 0; v < 3; ++v) {
            if (s.tris[t * 3 + v] >= s.vertCount) return false;
        }
    }
    return true;
}

// One cube record's bytes as they stand in the file (a record cut short keeps what the file had).
void ReadCubeRecord(SNavFileIn& in, std::vector<u8>& rec) {
    rec.assign(kCubeFixed, 0);
    const u64 got = in.Read(rec.data(), kCubeFixed);
    if (got < kCubeFixed) {
        rec.resize(static_cast<size_t>(got));
        return;
    }
    const u32 blocks = Rd16(rec.data() + 6) + Rd16(rec.data() + 8);
    rec.resize(kCubeFixed + blocks);
    rec.resize(kCubeFixed + static_cast<size_t>(in.Read(rec.data() + kCubeFixed, blocks)));
}

}  // namespace

void SNavMeshParameter::Reset() {
    cellSize = 0.16f;
    cellHeight = 0.16f;
    agentRadius = 0.4f;
    detailSampleMaxError = 1.0f;
    tileSize = 128.0f;
    brickSize = 0.32f;
    cubeBricks = 16.0f;
}

i32 SNavDeCodeTileName(const char* suffix, i32& x, i32& y, i32& z) {
    if (!suffix || std::strlen(suffix) != 6) return 0;
    i32 v[3];
    for (int k = 0; k < 3; ++k) {
        const char a = suffix[2 * k], b = suffix[2 * k + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
        v[k] = (a - '0') * 10 + (b - '0');
    }
    x = v[0];
    y = v[1];
    z = v[2];
    return 1;
}

// The readers of the three file kinds, friends of the mesh.
struct SNMFileLoader {
    SNMNavMesh& m;
    std::vector<u8> rec;
    std::vector<std::vector<u8>> early;  // cube records of version 8 and below, entered once the arrays stand

    u8* FrameAlloc(u64 bytes) {
        SNMCubeStore& s = m.m_cubes;
        if (s.frames.GetUsedMem() == 0) s.frames.Create(SNM_FILE_MAX_TILE);
        // Every piece stays 8-byte aligned, so the tile blobs that follow cube blocks are aligned too.
        const u64 rounded = (bytes + 7) & ~u64{7};
        if (rounded > static_cast<u64>(SNM_FILE_MAX_TILE)) return nullptr;
        return static_cast<u8*>(s.frames.Alloc(static_cast<i32>(rounded)));
    }

    // A checked cube record into the mesh; a bad or refused one is dropped.
    void EnterCube(const std::vector<u8>& r) {
        if (!CubeRefsFit(r.data(), static_cast<u32>(r.size()), m.m_cubes)) return;
        u32 used = 0;
        m.ReadCube(r.data(), static_cast<u32>(r.size()), used, true);  // CubeRefsFit checked the brick data
    }

    void ReadCubes(SNavFileIn& in, u32 count, bool now) {
        for (u32 i = 0; i < count && in.Left() > 0; ++i) {
            ReadCubeRecord(in, rec);
            if (now) EnterCube(rec);
            else early.push_back(rec);
        }
    }
    void EnterEarlyCubes() {
        for (const std::vector<u8>& r : early) EnterCube(r);
        early.clear();
    }

    // Tile records: reference, size, blob. endOnZero: a zero reference or size ends the list with success
    // (tile files); otherwise it fails the load (main files).
    bool ReadTiles(SNavFileIn& in, u64 count, bool endOnZero) {
        for (u64 i = 0; i < count; ++i) {
            u32 ref = 0;
            i32 size = 0;
            in.Get(ref);
            in.Get(size);
            if (ref == 0 || size == 0) return endOnZero;
            if (size < 0 || size > SNM_FILE_MAX_TILE) return false;
            u8* blob = FrameAlloc(static_cast<u64>(size));
            if (!blob) return false;
            // A blob cut short by the file's end keeps zeros in the rest.
            const u64 got = in.Read(blob, static_cast<u64>(size));
            std::memset(blob + got, 0, static_cast<size_t>(static_cast<u64>(size) - got));
            m.m_cubes.frameOwned = 1;
            m.AddTile(blob, size, SNM_TILE_FREE_DATA | SNM_TILE_FRAME_DATA, ref);
        }
        return true;
    }

    // The accurate-triangle arrays and the palette, zero-filled, replacing whatever stood.
    bool AllocArrays(u32 v, u32 t, u32 p) {
        SNMCubeStore& s = m.m_cubes;
        u64* palette = p ? new (std::nothrow) u64[p]() : nullptr;
        float* verts = v ? new (std::nothrow) float[static_cast<size_t>(v) * 3]() : nullptr;
        u32* tris = t ? new (std::nothrow) u32[static_cast<size_t>(t) * 3]() : nullptr;
        u32* flags = t ? new (std::nothrow) u32[t]() : nullptr;
        if ((p && !palette) || (v && !verts) || (t && (!tris || !flags))) {
            delete[] palette;
            delete[] verts;
            delete[] tris;
            delete[] flags;
            return false;
        }
        delete[] s.palette;
        delete[] s.verts;
        delete[] s.tris;
        delete[] s.triFlags;
        s.palette = palette;
        s.paletteCount = p;
        s.verts = verts;
        s.vertCount = s.vertCap = v;
        s.tris = tris;
        s.triFlags = flags;
        s.triCount = s.triCap = t;
        return true;
    }

    i32 Main(SNavFileIn& in, INavMeshFileBuilder* builder) {
        SHeader h;
        if (!ReadHeader(in, h)) return 0;
        u32 mode = 0;
        in.Get(mode);
        if (h.params.maxTiles > kMaxFileTiles || h.params.maxCubes > kMaxFileCubes) return 0;
        if (!m.Init(&h.params)) return 0;
        if (h.tileCount > 0) {
            if (!Fits(in, static_cast<u64>(h.tileCount), 8)) return 0;
            if (!ReadTiles(in, static_cast<u64>(h.tileCount), false)) return 0;
        }
        u32 cubes = 0;
        in.Get(cubes);
        if (!Fits(in, cubes, kCubeFixed)) return 0;
        if (h.version <= 8) ReadCubes(in, cubes, false);

        u32 v = 0, t = 0, p = 0;
        in.Get(v);
        in.Get(t);
        in.Get(p);
        if (mode == 0) {
            if (8 * u64{p} + 12 * u64{v} + 16 * u64{t} > in.Left()) return 0;
        } else if (v > kTileModeMaxEntries * 3 || t > kTileModeMaxEntries || p > kTileModeMaxEntries) {
            return 0;
        }
        if (!AllocArrays(v, t, p)) return 0;
        SNMCubeStore& s = m.m_cubes;
        SNMTileFiles& f = m.m_files;
        if (mode == 0) {
            if (h.version >= 10) in.Get(f.cellSize);
            in.Read(s.palette, 8 * u64{p});
            in.Read(s.verts, 12 * u64{v});
            in.Read(s.tris, 12 * u64{t});
            in.Read(s.triFlags, 4 * u64{t});
        } else {
            in.Get(f.cellSize);
            u32 n = 0;
            in.Get(n);
            if (!Fits(in, n, 4)) return 0;
            f.list.assign(n, STileFileFlag());
            for (u32 i = 0; i < n; ++i) in.Get(f.list[i].code);
        }

        u32 names = 0;
        in.Get(names);
        if (!Fits(in, names, 8)) return 0;
        for (u32 i = 0; i < names; ++i) {
            u32 id = 0, len = 0;
            in.Get(id);
            in.Get(len);
            if (!Fits(in, len, 1)) return 0;
            std::string name(len, '\0');
            if (len) in.Read(name.data(), len);
            m.SetIdName(static_cast<u16>(id & 0xFFFF), name.c_str());
        }

        if (h.version >= 9) ReadCubes(in, cubes, true);
        else EnterEarlyCubes();

        in.Read(&f.buildParams, sizeof(f.buildParams));
        const i32 brick = s.brickSize > 0 ? s.brickSize : 32;
        const double bricks = 100.0 * static_cast<double>(f.buildParams.agentHeight) / brick;
        // A damaged block must not turn into an undefined conversion.
        m.SetColumnLimit(bricks >= 0 && bricks < 65536 ? static_cast<i32>(bricks) : 0);
        if (mode != 0) f.tileFileMode = 1;

        if (builder) {
            SNavMeshParameter& bp = builder->BuildParameter();
            bp = f.buildParams;
            bp.Reset();
            u32 len = 0;
            in.Get(len);
            if (len) {
                if (!Fits(in, len, 1)) return 0;
                u8* block = new (std::nothrow) u8[len];
                if (block) {
                    in.Read(block, len);
                    builder->LoadLinkAndVolumeDate(block, len, static_cast<u32>(h.version));
                    delete[] block;
                }
            }
            if (m.m_maxTiles == 0 && s.maxCubes == 0) m.m_initialised = 0;
        }
        s.frameOwned = 1;
        return 1;
    }

    i32 MeshTiles(SNavFileIn& in) {
        SHeader h;
        if (!ReadHeader(in, h)) return 0;
        u32 count = 0;
        in.Get(count);
        if (!Fits(in, count, 8)) return 0;
        if (!ReadTiles(in, count, true)) return 0;
        m.m_cubes.frameOwned = 1;
        return 1;
    }

    i32 Cubes(SNavFileIn& in) {
        SHeader h;
        if (!ReadHeader(in, h)) return 0;
        SNMCubeStore& s = m.m_cubes;
        u32 cubes = 0;
        in.Get(cubes);
        if (!Fits(in, cubes, kCubeFixed)) return 0;
        if (h.version <= 8) ReadCubes(in, cubes, false);

        u32 tris = 0;
        in.Get(tris);
        if (!Fits(in, tris, 20)) return 0;
        for (u32 i = 0; i < tris; ++i) {
            u32 r[5] = {0, 0, 0, 0, 0};
            in.Read(r, sizeof(r));
            if (r[0] >= s.triCount || r[1] >= s.vertCount || r[2] >= s.vertCount || r[3] >= s.vertCount) continue;
            std::memcpy(s.tris + static_cast<size_t>(r[0]) * 3, r + 1, 12);
            s.triFlags[r[0]] = r[4];
        }
        u32 verts = 0;
        in.Get(verts);
        if (!Fits(in, verts, 16)) return 0;
        for (u32 i = 0; i < verts; ++i) {
            u8 r[16] = {};
            in.Read(r, sizeof(r));
            u32 n;
            std::memcpy(&n, r, 4);
            if (n < s.vertCount) std::memcpy(s.verts + static_cast<size_t>(n) * 3, r + 4, 12);
        }
        u32 p = 0;
        in.Get(p);
        if (!Fits(in, p, 8)) return 0;
        if (p) {
            // The new palette is read whole before it replaces the old one; without memory the old one stays.
            u64* palette = new (std::nothrow) u64[p]();
            if (!palette) return 0;
            in.Read(palette, 8 * u64{p});
            delete[] s.palette;
            s.palette = palette;
            s.paletteCount = p;
        }
        if (h.version >= 9) ReadCubes(in, cubes, true);
        else EnterEarlyCubes();
        s.frameOwned = 1;
        return 1;
    }
};

i32 SNMNavMesh::Load(const char* path, INavMeshFileBuilder* builder) {
    SNavFileIn in;
    if (!in.Open(path, nullptr, 0, false)) return 0;
    SNMFileLoader l{*this, {}, {}};
    return l.Main(in, builder);
}

i32 SNMNavMesh::Load(const char* path, u8* buffer, u32 bufferLength, INavMeshFileBuilder* builder) {
    if (!path) return 0;
    SNavFileIn in;
    if (!in.Open(path, buffer, bufferLength, true)) return 0;
    SNMFileLoader l{*this, {}, {}};
    return l.Main(in, builder);
}

i32 SNMNavMesh::LoadNavMesh(const char* path, u8* buffer, u32 bufferLength) {
    if (!m_initialised || !path) return 0;
    SNavFileIn in;
    if (!in.Open(path, buffer, bufferLength, true)) return 0;
    SNMFileLoader l{*this, {}, {}};
    return l.MeshTiles(in);
}

i32 SNMNavMesh::LoadCube(const char* path, u8* buffer, u32 bufferLength) {
    if (!m_initialised || !path) return 0;
    SNavFileIn in;
    if (!in.Open(path, buffer, bufferLength, true)) return 0;
    SNMFileLoader l{*this, {}, {}};
    return l.Cubes(in);
}
