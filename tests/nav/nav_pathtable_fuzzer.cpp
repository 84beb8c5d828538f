// libFuzzer entry over the path-table reader.
#include "tests/nav/nav_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    navfuzz::OnePathTable(data, size);
    return 0;
}
