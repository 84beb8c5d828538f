/*
 * Puts liblzo2's LZO1X-1 behind ICompressor, with a factory that sets the library up once and
 * gives each object its own work memory.
 */
#include "compress/mlzocompressor.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace {

class SMLZOCompressor final : public SOrvaneImpl<ICompressor> {
public:
    // Takes ownership of work, which must come from malloc since the destructor frees it.
    explicit SMLZOCompressor(void* work) : m_work(work) {}
    ~SMLZOCompressor() override { std::free(m_work); }

    i32 Compress(u8* dst, u32& dstLen, const u8* src, u32 srcLen, int) override {
        lzo_uint out = 0;
        int r = lzo1x_1_compress(src, srcLen, dst, &out, m_work);
        dstLen = static_cast<u32>(out);
        return r == LZO_E_OK ? 1 : 0;
    }

    i32 DeCompress(u8* dst, u32& dstLen, const u8* src, u32 srcLen) override {
        // Goes in as the room, which the safe decoder checks, and comes out as the bytes produced.
        lzo_uint out = dstLen;
        int r = lzo1x_decompress_safe(src, srcLen, dst, &out, nullptr);
        dstLen = static_cast<u32>(out);
        return r == LZO_E_OK ? 1 : 0;
    }

private:
    void* m_work;
};

}  // namespace

ICompressor* SCreateMiniLzoCompressor() {
    static std::once_flag once;
    static bool ready = false;
    // A failed lzo_init is remembered: every later call then returns null.
    std::call_once(once, [] { ready = lzo_init() == LZO_E_OK; });
    if (!ready) return nullptr;
    static_assert(LZO1X_1_MEM_COMPRESS <= 131072);
    void* work = std::malloc(131072);
    if (!work) return nullptr;
    ICompressor* c = new (std::nothrow) SMLZOCompressor(work);
    // No object took the block over, so it is released here.
    if (!c) std::free(work);
    return c;
}
