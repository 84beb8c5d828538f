// orv_testclient: opens many loopback connections to a server and runs an echo load over them.
#include "tools/testclient/testclient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: orv_testclient --port N [--host 127.0.0.1] [--conns 1] [--packets 100] [--size 64]\n"
                 "                      [--window 4] [--duration ms] [--warmup ms] [--timeout ms]\n"
                 "Runs an echo load (u32 little-endian length, then the body) and checks every echo.\n"
                 "Exit status 0 when every packet came back intact and in order.\n");
}

bool ParseU32(const char* text, u32& out) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 10);
    if (!text[0] || *end || v > 0xffffffffUL) return false;
    out = static_cast<u32>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* host = "127.0.0.1";
    u32 port = 0, conns = 1;
    SEchoLoadSpec spec;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (ok && !std::strcmp(a, "--host")) host = v;
        else if (ok && !std::strcmp(a, "--port")) ok = ParseU32(v, port) && port > 0 && port < 65536;
        else if (ok && !std::strcmp(a, "--conns")) ok = ParseU32(v, conns);
        else if (ok && !std::strcmp(a, "--packets")) ok = ParseU32(v, spec.packetsPerConn);
        else if (ok && !std::strcmp(a, "--size")) ok = ParseU32(v, spec.size);
        else if (ok && !std::strcmp(a, "--window")) ok = ParseU32(v, spec.window);
        else if (ok && !std::strcmp(a, "--duration")) ok = ParseU32(v, spec.durationMs);
        else if (ok && !std::strcmp(a, "--warmup")) ok = ParseU32(v, spec.warmupMs);
        else if (ok && !std::strcmp(a, "--timeout")) ok = ParseU32(v, spec.timeoutMs);
        else ok = false;
        if (!ok) {
            Usage();
            return 2;
        }
        ++i;
    }
    if (port == 0) {
        Usage();
        return 2;
    }
    STestClient client;
    u32 made = client.Connect(host, static_cast<u16>(port), conns, spec.timeoutMs);
    std::printf("connected %u of %u to %s:%u\n", made, conns, host, port);
    SEchoLoadResult r = SRunEchoLoad(client, spec);
    std::printf("%s\n", r.Describe().c_str());
    bool good = made == conns && r.mismatches == 0 && r.lostConns == 0 && (spec.packetsPerConn == 0 || r.complete);
    return good ? 0 : 1;
}
