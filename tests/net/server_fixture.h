// A started server for the network tests, closed and released when its pointer goes.
#pragma once
#include "net/net_server.h"
#include "tests/net/net_test_util.h"

#include <gtest/gtest.h>

#include <memory>

namespace nettest {

constexpr u32 kMax = 1024;

struct ServerDeleter {
    void operator()(IServer* s) const {
        s->Close();
        s->Release();
    }
};
using ServerPtr = std::unique_ptr<IServer, ServerDeleter>;

// A started server on a free loopback port; retried a few times in case another test took the port.
inline ServerPtr StartServer(u16& port, u32 conns = 16, u32 threads = 2, u32 ring = 16384,
                             const char* bind = "127.0.0.1") {
    ServerPtr s(SCreateServer());
    for (int attempt = 0; attempt < 20; ++attempt) {
        port = FreePort();
        if (s->Start(port, conns, ring, ring, kMax, threads, bind)) return s;
    }
    ADD_FAILURE() << "no free port";
    return s;
}

inline IConnection* WaitConnection(IServer* s, u32 timeoutMs = 5000) {
    IConnection* c = nullptr;
    WaitFor([&] { return (c = s->GetNewConnection()) != nullptr; }, timeoutMs);
    return c;
}

}  // namespace nettest
