// libFuzzer entry over the tile blob reader.
#include "tests/nav/nav_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    navfuzz::OneTile(data, size);
    return 0;
}
