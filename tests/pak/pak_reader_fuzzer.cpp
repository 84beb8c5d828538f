// libFuzzer entry over the archive reader.
#include "tests/pak/pak_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pakfuzz::OneInput(data, size);
    return 0;
}
