// libFuzzer entry over the navigation file readers.
#include "tests/nav/navfile_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    navfilefuzz::OneFile(data, size);
    return 0;
}
