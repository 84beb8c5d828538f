#include "platform/uuid.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace {

struct SNodeAddress {
    u8 bytes[6];
};

bool IsZero(const u8* a) {
    for (int i = 0; i < 6; ++i)
        if (a[i]) return false;
    return true;
}

// The machine's interfaces as the lines SUUIDPickNode reads.
std::string InterfaceLines() {
    std::string text;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return text;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        if (ll->sll_halen != 6) continue;
        char line[128];
        const u8* a = ll->sll_addr;
        std::snprintf(line, sizeof(line), "%s %02x:%02x:%02x:%02x:%02x:%02x%s\n", i->ifa_name, a[0], a[1], a[2], a[3],
                      a[4], a[5], (i->ifa_flags & IFF_LOOPBACK) ? " loopback" : "");
        text += line;
    }
    freeifaddrs(list);
    return text;
}

SNodeAddress ProbeNodeAddress() {
    SNodeAddress a{};
    if (!SUUIDPickNode(InterfaceLines().c_str(), a.bytes)) SUUIDRandomNode(a.bytes);
    return a;
}

// What every identifier of the process carries: read by every core, written once.
struct SFixedParts {
    SNodeAddress node;
    u32 process;
};

const SFixedParts& FixedParts() {
    static const SFixedParts parts{ProbeNodeAddress(), static_cast<u32>(getpid()) & 0xFFFFu};
    return parts;
}

// Every core writes the counter once an identifier: it has its cache line to itself, so the fixed parts
// the cores read do not travel with it.
struct alignas(64) SSequence {
    std::atomic<i32> value{0};
};
SSequence g_sequence;

}  // namespace

i32 SUUIDPickNode(const char* interfaces, u8 node[6]) {
    if (!interfaces || !node) return 0;
    struct SCandidate {
        std::string name;
        SNodeAddress addr;
    };
    std::vector<SCandidate> found;
    for (const char* line = interfaces; *line;) {
        const char* end = std::strchr(line, '\n');
        std::string text(line, end ? static_cast<size_t>(end - line) : std::strlen(line));
        line = end ? end + 1 : line + text.size();
        char name[64], flag[16] = "";
        unsigned b[6];
        if (std::sscanf(text.c_str(), "%63s %2x:%2x:%2x:%2x:%2x:%2x %15s", name, &b[0], &b[1], &b[2], &b[3], &b[4],
                        &b[5], flag) < 7) {
            continue;
        }
        if (std::strcmp(flag, "loopback") == 0) continue;
        SCandidate c;
        c.name = name;
        for (int i = 0; i < 6; ++i) c.addr.bytes[i] = static_cast<u8>(b[i]);
        if (!IsZero(c.addr.bytes)) found.push_back(c);
    }
    const SNodeAddress* pick = nullptr;
    for (const char* want : {"eth0", "eth1", "eth2", "eth3"}) {
        for (const auto& c : found) {
            if (!pick && c.name == want) pick = &c.addr;
        }
    }
    if (!pick && !found.empty()) pick = &found.front().addr;
    if (!pick) return 0;
    std::memcpy(node, pick->bytes, 6);
    return 1;
}

void SUUIDRandomNode(u8 node[6]) {
    if (getrandom(node, 6, 0) != 6) {
        std::random_device rd;
        for (int i = 0; i < 6; ++i) node[i] = static_cast<u8>(rd());
    }
    node[0] |= 0x01;  // multicast bit: cannot collide with a real card's address
}

SUUID::SUUID() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

i32 SUUID::Generate(SUUID& out) {
    const SFixedParts& fixed = FixedParts();
    const u32 seq = static_cast<u32>(SAtomExchangeAdd(&g_sequence.value, 1)) + 1;
    // The real-time clock, not the monotonic one: keys are stored for good and must not repeat after the
    // machine restarts. Its coarse reading (the kernel's last tick) is enough: the sequence keeps keys of one
    // tick apart, and the exact reading was a tenth of an item's creation.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    const u64 t = static_cast<u64>(ts.tv_sec) * 10000000u + static_cast<u64>(ts.tv_nsec) / 100u;
    out.m_timeLow = static_cast<u32>(t);
    out.m_sequence = seq;
    out.m_timeMid = static_cast<u16>(t >> 32);
    out.m_timeHiVersion = static_cast<u16>((t >> 48) | 0x1000u);
    // Both ids are fixed for the thread and the process; asking the kernel for them is most of the cost.
    thread_local const u32 thread = static_cast<u32>(SThreadGetCurID()) & 0xFFFFu;
    out.m_thread = thread;
    out.m_process = fixed.process;
    std::memcpy(out.m_node, fixed.node.bytes, 6);
    return 1;
}

namespace {

// Two lower-case hexadecimal digits for each byte value.
struct SHexPairs {
    char text[512];
    constexpr SHexPairs() : text() {
        const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 256; ++i) {
            text[2 * i] = digits[i >> 4];
            text[2 * i + 1] = digits[i & 15];
        }
    }
};
constexpr SHexPairs kHexPairs;

char* HexByte(char* at, u32 v) {
    std::memcpy(at, kHexPairs.text + 2 * (v & 0xFFu), 2);
    return at + 2;
}
char* Hex4(char* at, u32 v) { return HexByte(HexByte(at, v >> 8), v); }
char* Hex8(char* at, u32 v) { return Hex4(Hex4(at, v >> 16), v); }
// At least 4 digits, more when the value needs them (as %4.4x does).
char* HexAtLeast4(char* at, u32 v) {
    if (v <= 0xFFFFu) return Hex4(at, v);
    int digits = 5;
    while (digits < 8 && (v >> (4 * digits)) != 0) ++digits;
    for (int i = digits - 1; i >= 0; --i) *at++ = "0123456789abcdef"[(v >> (4 * i)) & 0xF];
    return at;
}

}  // namespace

u32 SUUID::ToString(char* buffer, u32 size) const {
    if (!buffer || size == 0) return 0;
    // "%8.8x-%4.4x-%4.4x-%8.8x-%2.2x x6-%4.4x%4.4x" written by hand: keys are made for every item and pet.
    // A generated id (16-bit thread and process) is 49 characters and is written straight into a buffer of
    // 50; longer texts go through a scratch buffer and are cut to size.
    char text[64];
    const bool direct = size >= 50 && m_thread <= 0xFFFFu && m_process <= 0xFFFFu;
    char* const start = direct ? buffer : text;
    char* at = Hex8(start, m_timeLow);
    *at++ = '-';
    at = Hex4(at, m_timeMid);
    *at++ = '-';
    at = Hex4(at, m_timeHiVersion);
    *at++ = '-';
    at = Hex8(at, m_sequence);
    *at++ = '-';
    for (int i = 0; i < 6; ++i) at = HexByte(at, m_node[i]);
    *at++ = '-';
    at = HexAtLeast4(at, m_thread);
    at = HexAtLeast4(at, m_process);
    if (direct) {
        *at = 0;
        return static_cast<u32>(at - buffer);
    }
    const u32 n = static_cast<u32>(at - text) < size - 1 ? static_cast<u32>(at - text) : size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return n;
}
