// The "(attributes)" file: CRC-32, time, MD5 and extended-version arrays indexed by block entry.
#include <cstdlib>
#include <cstring>
#include <new>

#include "pak/pak_archive.h"
#include "pak/pak_operations.h"

namespace {

struct ArrayDesc {
    u32 flag;
    u32 elemSize;
};
constexpr ArrayDesc kArrays[] = {{SPAK_ATTR_CRC32, 4}, {SPAK_ATTR_FILETIME, 8}, {SPAK_ATTR_MD5, 16}, {SPAK_ATTR_EXTVERSION, 20}};

void*& ArrayOf(SPAKAttr* a, u32 flag) {
    switch (flag) {
    case SPAK_ATTR_CRC32: return reinterpret_cast<void*&>(a->crc32);
    case SPAK_ATTR_FILETIME: return reinterpret_cast<void*&>(a->fileTime);
    case SPAK_ATTR_MD5: return reinterpret_cast<void*&>(a->md5);
    default: return reinterpret_cast<void*&>(a->extVersion);
    }
}

void FreeAttr(SPAKAttr* a) {
    if (!a) return;
    std::free(a->crc32);
    std::free(a->fileTime);
    std::free(a->md5);
    std::free(a->extVersion);
    delete a;
}

}  // namespace

void PakFreeAttributes(SPAKArchive* ar) {
    FreeAttr(ar->attr);
    ar->attr = nullptr;
}

bool PakCreateAttributes(SPAKArchive* ar) {
    SPAKAttr* a = new (std::nothrow) SPAKAttr{};
    if (!a) return false;
    a->version = SPAK_ATTRIBUTES_VERSION;
    a->flags = SPAK_ATTR_ALL;
    for (const ArrayDesc& d : kArrays) {
        void*& arr = ArrayOf(a, d.flag);
        arr = std::calloc(ar->HashSize(), d.elemSize);
        if (!arr) {
            FreeAttr(a);
            return false;
        }
    }
    PakFreeAttributes(ar);
    ar->attr = a;
    return true;
}

u32 SPakInnerSAttrFileLoad(SPAKArchive* ar) {
    PakFreeAttributes(ar);
    SPAKFileHandle* f = nullptr;
    if (!SPakOpenFileEx(ar, SPAK_ATTRIBUTES_NAME, SPAK_OPEN_BY_NAME, &f, 0)) return 0;
    SPAKAttr* a = new (std::nothrow) SPAKAttr{};
    u32 head[2];
    u32 got = 0;
    u32 result = 1;
    if (!a) {
        result = PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
    } else if (!SPakReadFile(f, head, sizeof(head), &got)) {
        result = PakFail(SPAK_ERROR_FILE_CORRUPT);
    } else if (head[0] > SPAK_ATTRIBUTES_VERSION) {
        result = PakFail(SPAK_ERROR_BAD_FORMAT);
    } else {
        a->version = head[0];
        a->flags = head[1] & SPAK_ATTR_ALL;
        const u32 count = ar->BlockCount();
        // Size every present array against the file before allocating any of them.
        u64 need = sizeof(head);
        for (const ArrayDesc& d : kArrays) {
            if (a->flags & d.flag) need += static_cast<u64>(count) * d.elemSize;
        }
        if (need > SPakGetFileSize(f, nullptr)) result = PakFail(SPAK_ERROR_FILE_CORRUPT);
        for (const ArrayDesc& d : kArrays) {
            if (!result || !(a->flags & d.flag)) continue;
            void*& arr = ArrayOf(a, d.flag);
            arr = std::calloc(ar->HashSize(), d.elemSize);
            if (!arr) {
                result = PakFail(SPAK_ERROR_NOT_ENOUGH_MEMORY);
            } else if (count && !SPakReadFile(f, arr, count * d.elemSize, &got)) {
                result = PakFail(SPAK_ERROR_FILE_CORRUPT);
            }
        }
    }
    SPakCloseFile(f);
    if (!result) {
        FreeAttr(a);
        return 0;
    }
    ar->attr = a;
    return 1;
}
