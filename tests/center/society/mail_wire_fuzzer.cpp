// libFuzzer entry over the mail requests of the worlds (family 7) as the center's mail service reads them:
// nothing may read outside the message, whatever its lengths and texts say.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "center/society/center_mailmgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that a read past the end is one past the fuzzer's bytes.
    std::vector<u8> m(data, data + size);
    if (!m.empty()) m[0] = 7;
    static SCenterMailMgr center;
    center.ProcessWorldMsg(1, m.data(), static_cast<int>(m.size()));
    return 0;
}
