// libFuzzer entry over the builder's input readers.
#include "tests/navbuild/navinput_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    navinputfuzz::One(data, size);
    return 0;
}
