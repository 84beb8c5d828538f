/*
 * Wraps the LZMA SDK's one-call encoder and decoder behind ICompressor. Compress puts the property
 * bytes at the front of dst and the stream behind them, and DeCompress reads the same layout. The
 * object has no fields of its own; each call gets its working memory through the malloc callbacks.
 */
#include "compress/lzmacompressor.h"

#include <cstdlib>
#include <new>

#include "lzma/LzmaDec.h"
#include "lzma/LzmaEnc.h"

const SLzmaCompressionLevel g_LzmaCompressionTable[10] = {
    {16384, 32},    {65536, 32},    {262144, 32},   {1048576, 32},  {4194304, 32},
    {16777216, 32}, {33554432, 32}, {67108864, 64}, {67108864, 64}, {67108864, 64},
};

namespace {

constexpr u32 kPropsSize = LZMA_PROPS_SIZE;
constexpr int kLevel = 5;

void* SdkAlloc(void*, size_t size) { return size ? std::malloc(size) : nullptr; }
void SdkFree(void*, void* p) { std::free(p); }
ISzAlloc g_sdkAlloc = {SdkAlloc, SdkFree};

class SLzmaCompressor final : public SOrvaneImpl<ICompressor> {
public:
    i32 Compress(u8* dst, u32& dstLen, const u8* src, u32 srcLen, int) override {
        if (!dst || dstLen < kPropsSize || (!src && srcLen)) return 0;
        CLzmaEncProps props;
        LzmaEncProps_Init(&props);
        props.level = kLevel;
        props.dictSize = g_LzmaCompressionTable[kLevel].dictSize;
        props.fb = static_cast<int>(g_LzmaCompressionTable[kLevel].fastBytes);
        // -1 leaves these three for the SDK to fill with its defaults.
        props.lc = props.lp = props.pb = -1;
        props.numThreads = 1;
        // The properties take the first 5 bytes, so a dst of 105 bytes leaves 100 for the stream.
        SizeT outLen = dstLen - kPropsSize;
        SizeT propsLen = kPropsSize;
        // Gives the encoder a valid address for a null source, which the check above admits only
        // with srcLen 0.
        static const Byte empty = 0;
        SRes r = LzmaEncode(dst + kPropsSize, &outLen, src ? src : &empty, srcLen, &props, dst, &propsLen, 0, nullptr,
                            &g_sdkAlloc, &g_sdkAlloc);
        dstLen = static_cast<u32>(outLen + kPropsSize);
        return r == SZ_OK && propsLen == kPropsSize ? 1 : 0;
    }

    i32 DeCompress(u8* dst, u32& dstLen, const u8* src, u32 srcLen) override {
        if (!src || srcLen < kPropsSize || (!dst && dstLen)) return 0;
        SizeT outLen = dstLen;
        SizeT inLen = srcLen - kPropsSize;
        ELzmaStatus status;
        // Stands in for a null dst, which is accepted only with zero room, so nothing is written
        // to it.
        static Byte spare;
        SRes r = LzmaDecode(dst ? dst : &spare, &outLen, src + kPropsSize, &inLen, src, kPropsSize, LZMA_FINISH_ANY,
                            &status, &g_sdkAlloc);
        dstLen = static_cast<u32>(outLen);
        // Compress writes no end mark, so exact room ends with
        // LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK, which passes both tests.
        if (r != SZ_OK || status == LZMA_STATUS_NEEDS_MORE_INPUT) return 0;
        // The room ran out before the stream did: the content would be cut short.
        if (status == LZMA_STATUS_NOT_FINISHED) return 0;
        return 1;
    }
};

}  // namespace

ICompressor* SCreateLzmaCompressor() { return new (std::nothrow) SLzmaCompressor; }
