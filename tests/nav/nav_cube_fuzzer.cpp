// libFuzzer entry over the cube record reader.
#include "tests/nav/navcube_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cubefuzz::CubeInput(data, size);
    return 0;
}
