// The bytes of a client script call with its values, as every sender of the worlds builds it, for tests that
// compare what a client was sent.
#pragma once
#include <string>

#include "core/client_call.h"

namespace orvtest {

template <class... V>
std::string ClientCallBytes(const char* name, V... vals) {
    SClientCall call(name);
    (call.Val(vals), ...);
    return call.Fits() ? std::string(reinterpret_cast<const char*>(call.Bytes()), call.Size()) : std::string();
}

}  // namespace orvtest
