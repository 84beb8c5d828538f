// A client connection for benchmarks whose send ring is a buffer each packet is copied into, as a real send
// ring copies it; it counts the bytes sent and takes nothing in.
#pragma once
#include <cstring>
#include <vector>

#include "net/net_connection.h"

namespace orvbench {

class SinkConn final : public IConnection {
public:
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    i32 SendPak(const u8* body, u32 length) override {
        std::memcpy(ring.data(), body, length < ring.size() ? length : ring.size());
        bytes += length;
        return 1;
    }
    const u8* RecvPak(u32& length) override { return length = 0, nullptr; }
    i32 Send(const u8*, u32) override { return 0; }
    const u8* Recv(u32) override { return nullptr; }
    i32 Shutdown() override { return 1; }
    i32 IsConnected() override { return 1; }
    u16 GetPeerInfo(const char*& a, u16& p) override { return a = "127.0.0.1", p = 1; }
    u16 GetLocalInfo(const char*& a, u16& p) override { return a = "127.0.0.1", p = 1; }
    std::vector<u8> ring = std::vector<u8>(20000);
    u64 bytes = 0;
};

}  // namespace orvbench
