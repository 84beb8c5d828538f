// Fixed-size values read from and written into a message's bytes at a given offset, as the wire lays them.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>

namespace orvtest {

template <class T>
T At(const std::string& m, size_t at) {
    T v;
    std::memcpy(&v, m.data() + at, sizeof v);
    return v;
}

template <class T>
void Put(std::string& m, size_t at, T v) {
    std::memcpy(&m[at], &v, sizeof v);
}

}  // namespace orvtest
