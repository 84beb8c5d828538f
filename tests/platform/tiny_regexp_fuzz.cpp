// libFuzzer target over the small regex engine's compiler, matcher and replacement builder.
#include "tests/platform/tiny_regexp_fuzz_one.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    return orvfuzz::TinyRegexpOne(data, size);
}
