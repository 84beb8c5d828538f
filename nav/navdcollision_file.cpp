// The collision model file reader and the counted loads of the model registry.
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "nav/navdcollision.h"
#include "nav/navtilemesh.h"
#include "pak/pakfile.h"

namespace {

// A header name holds 256 bytes with its terminator, so no longer text could match one.
constexpr u32 kMaxName = 255;

// Reads forward through a byte range it does not own. Each read checks left first, and a failed
// one moves nothing.
struct SCursor {
    const u8* p;
    u64 left;
    bool U32(u32& v) {
        if (left < 4) return false;
        v = static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
            (static_cast<u32>(p[3]) << 24);
        p += 4;
        left -= 4;
        return true;
    }
    // A string of n bytes; one longer than the names allow is passed over and reads empty.
    bool Text(u32 n, std::string& out) {
        if (n > left) return false;
        // The cursor moves past an overlong string all the same, so the fields behind it are still
        // read from the right place.
        out = n <= kMaxName ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
        p += n;
        left -= n;
        return true;
    }
};

// The whole file, in buffer when it is long enough, else in store.
bool ReadWhole(const char* path, u8* buffer, u32 bufferSize, std::vector<u8>& store, const u8*& data, u64& size) {
    IPakfile* f = SCreatePakfile();
    if (!f) return false;
    bool ok = false;
    if (f->Open(path, nullptr, SPAKFILE_OPEN_READ, 0)) {
        u32 high = 0;
        const u32 n = f->GetFileSize(&high);
        // The size must fit 32 bits, since the read offsets and the buffer length are 32-bit.
        if (n != 0xFFFFFFFF && high == 0) {
            u8* dst = nullptr;
            if (buffer && bufferSize >= n) {
                dst = buffer;
            } else {
                // data then points into store, so the caller has to keep store alive while
                // parsing.
                store.resize(n);
                dst = store.data();
            }
            u32 done = 0;
            ok = true;
            while (done < n) {
                u32 got = 0;
                // A read may return less than asked, hence the loop. A read of no bytes before the
                // end counts as failure, which also keeps the loop from spinning.
                if (!f->ReadFile(dst + done, n - done, &got) || got == 0) {
                    ok = false;
                    break;
                }
                done += got;
            }
            data = dst;
            size = n;
        }
        f->Close();
    }
    f->Release();
    return ok;
}

// The registered model the name map gives for key, with one more reference; -1 for none.
i32 Lookup(const std::string& key) {
    std::string model;
    // The key leads to a model name and that name to an index. Any step that fails gives -1, and
    // the caller then has no reference to give back.
    if (!SNMNavMesh::FindDCollisionName(key.c_str(), model)) return -1;
    const i32 index = SNMNavMesh::FindDCollision(model.c_str());
    if (index < 0 || !SNMNavMesh::AcquireDCollision(static_cast<u32>(index))) return -1;
    return index;
}

// Reads the file: its pairs into the name map, and every model some pair names into the registry.
bool ParseFile(const char* path, const std::string& base, const u8* data, u64 size) {
    SCursor c{data, size};
    u32 magic = 0, version = 0, models = 0, names = 0;
    if (!c.U32(magic) || !c.U32(version) || !c.U32(models) || !c.U32(names)) return false;
    if (magic != SDCOLLISION_FILE_MAGIC || version != SDCOLLISION_FILE_VERSION || names == 0) return false;
    // Each pair needs at least its two 4-byte lengths, so 1000 pairs cannot fit in fewer than 8000
    // bytes. An impossible count is refused before any pair is read.
    if (static_cast<u64>(names) * 8 > c.left) return false;
    std::map<std::string, std::string> pairs;
    for (u32 i = 0; i < names; ++i) {
        u32 n = 0;
        std::string key, value;
        if (!c.U32(n) || !c.Text(n, key) || !c.U32(n) || !c.Text(n, value)) return false;
        // The first value wins when a key comes twice.
        pairs.emplace(key, value);
    }
    const i32 count = static_cast<i32>(models);
    // A file that ends early is not an error: the loop stops and the models read so far stay
    // registered.
    for (i32 i = 0; i < count && c.left >= SDCOLLISION_HEADER_SIZE; ++i) {
        SDCollisionHeader h;
        h.Read(c.p, static_cast<u32>(c.left));
        c.p += SDCOLLISION_HEADER_SIZE;
        c.left -= SDCOLLISION_HEADER_SIZE;
        bool named = false;
        // Several animations may share one model, so all pairs are searched. Matched pairs are
        // removed, so a later record of the same name finds none and is only stepped over.
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (std::strncmp(it->second.c_str(), h.name, sizeof(h.name)) == 0) {
                SNMNavMesh::AddDCollisionName((base + it->first).c_str(), h.name);
                it = pairs.erase(it);
                named = true;
            } else {
                ++it;
            }
        }
        if (h.dataSize < 0) break;  // no length to step over: the rest cannot be found
        const u64 bytes = static_cast<u64>(h.dataSize);
        const u64 take = bytes < c.left ? bytes : c.left;
        // The stated size must cover every layer: 2 layers of 64 bricks need 128 bits, or 16
        // bytes. This tests the header's claim; the data itself may be cut short, as take allows.
        const bool holds = h.layerCount <= 32 && bytes * 8 >= static_cast<u64>(h.layerCount) * h.brickCount;
        if (named && holds) {
            SDCollision* m = new (std::nothrow) SDCollision;
            if (!m) return false;
            if (!m->LoadFrom(h, c.p, static_cast<u32>(take))) {
                delete m;
            } else {
                m->source = path;
                // On a negative result the model still belongs to this function and is deleted
                // here.
                if (SNMNavMesh::AddDCollision(m) < 0) delete m;
            }
        }
        c.p += take;
        c.left -= take;
    }
    return true;
}

}  // namespace

i32 SLoadDCollision(const char* path, const char* animName, u8* buffer, u32 bufferSize) {
    if (!path || !animName) return -1;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // The last dot must lie in the file name, not in a directory: "a.b/fig" is refused.
    if (!dot || (slash && slash > dot)) return -1;
    const char* from = slash ? slash + 1 : path;
    const std::string base(from, static_cast<size_t>(dot - from));
    // For "dir/fig.bin" and "run" the key is "figrun", built the same way as the names ParseFile
    // registers.
    const std::string key = base + animName;
    if (SNMNavMesh::IsLoaded(path)) return Lookup(key);
    std::vector<u8> store;
    const u8* data = nullptr;
    u64 size = 0;
    if (!ReadWhole(path, buffer, bufferSize, store, data, size)) return -1;
    // The models copy their bits, so buffer and store are free for other use after this.
    if (!ParseFile(path, base, data, size)) return -1;
    return Lookup(key);
}

void SUnLoadDCollision(u32 index) { SNMNavMesh::ReleaseDCollision(index); }

u32 GetWeeknessNumber(u32 index) {
    const SDCollision* m = SNMNavMesh::GetDCollision(index);
    if (!m) return 0;
    u32 n = 0;
    // The flag is compared as a number, so any bit from 0x200000 up makes a layer count: 0x200001
    // does, 0x1FFFFF does not.
    for (u32 l = 0; l < m->layerCount && l < 32; ++l) n += m->layerFlags[l] >= 0x200000 ? 1 : 0;
    return n;
}
