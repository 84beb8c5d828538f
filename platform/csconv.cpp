#include "platform/csconv.h"

#include <iconv.h>

namespace {

i32 Convert(const char* source, u32 sourceLength, char* out, u32 outSize, const char* from, const char* to) {
    if (!source || !out || outSize == 0 || !from || !to) return -1;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char* in = const_cast<char*>(source);  // iconv never writes through its input pointer
    size_t inLeft = sourceLength;
    char* dst = out;
    size_t outLeft = outSize - 1;  // room for the terminating zero
    size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // A stateful target may still owe its shift-back sequence.
    if (rc != static_cast<size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &dst, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1) || inLeft != 0) {
        out[0] = 0;
        return -1;
    }
    *dst = 0;
    return static_cast<i32>(dst - out);
}

}  // namespace

i32 SAnsiToUtf8(const char* source, u32 sourceLength, char* out, u32 outSize, const char* fromCode) {
    return Convert(source, sourceLength, out, outSize, fromCode, "utf-8");
}

i32 SUtf8ToAnsi(const char* source, u32 sourceLength, char* out, u32 outSize, const char* toCode) {
    return Convert(source, sourceLength, out, outSize, "utf-8", toCode);
}
