// What the fuzz replay tests share: the inputs kept in a folder under tests/nav/, and feeding each of them whole
// to one fuzz body.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base.h"
#include "tests/support/test_support.h"

namespace navreplay {

// A folder that is not there gives no inputs.
inline std::vector<std::string> Inputs(const char* sub) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::string(ORV_SOURCE_DIR) + "/tests/nav/" + sub, ec)) {
        if (e.is_regular_file()) out.push_back(e.path().string());
    }
    return out;
}

template <class F>
void ReplayAll(const char* sub, F&& one) {
    for (const std::string& p : Inputs(sub)) {
        SCOPED_TRACE(p);
        const std::string bytes = orvtest::ReadFile(p);
        one(reinterpret_cast<const u8*>(bytes.data()), bytes.size());
    }
}

}  // namespace navreplay
