// libFuzzer entry over the line checks, walks and searches reading cube records.
#include "tests/nav/navline_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    linefuzz::LineInput(data, size);
    return 0;
}
