// libFuzzer entry over the collision-model record reader.
#include "tests/nav/navcube_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cubefuzz::DCollisionInput(data, size);
    return 0;
}
