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

// The hardware address of the first of eth0..eth3 that has one, else of the first other non-loopback
// interface that has one; a random multicast node id when the machine shows none.
SNodeAddress ProbeNodeAddress() {
    struct SCandidate {
        std::string name;
        SNodeAddress addr;
    };
    std::vector<SCandidate> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK)) continue;
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            if (ll->sll_halen != 6 || IsZero(ll->sll_addr)) continue;
            SCandidate c;
            c.name = i->ifa_name;
            std::memcpy(c.addr.bytes, ll->sll_addr, 6);
            found.push_back(c);
        }
        freeifaddrs(list);
    }
    for (const char* want : {"eth0", "eth1", "eth2", "eth3"})
        for (const auto& c : found)
            if (c.name == want) return c.addr;
    if (!found.empty()) return found.front().addr;

    SNodeAddress a{};
    if (getrandom(a.bytes, sizeof(a.bytes), 0) != static_cast<ssize_t>(sizeof(a.bytes))) {
        std::random_device rd;
        for (auto& b : a.bytes) b = static_cast<u8>(rd());
    }
    a.bytes[0] |= 0x01;  // multicast bit: cannot collide with a real card's address
    return a;
}

const SNodeAddress& NodeAddress() {
    static const SNodeAddress addr = ProbeNodeAddress();
    return addr;
}

std::atomic<i32> g_sequence{0};

}  // namespace

SUUID::SUUID() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

i32 SUUID::Generate(SUUID& out) {
    const SNodeAddress& node = NodeAddress();
    const u32 seq = static_cast<u32>(SAtomExchangeAdd(&g_sequence, 1)) + 1;
    // The real-time clock, not the monotonic one: keys are stored for good and must not repeat after the
    // machine restarts.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const u64 t = static_cast<u64>(ts.tv_sec) * 10000000u + static_cast<u64>(ts.tv_nsec) / 100u;
    out.m_timeLow = static_cast<u32>(t);
    out.m_sequence = seq;
    out.m_timeMid = static_cast<u16>(t >> 32);
    out.m_timeHiVersion = static_cast<u16>((t >> 48) | 0x1000u);
    out.m_thread = static_cast<u32>(SThreadGetCurID()) & 0xFFFFu;
    out.m_process = static_cast<u32>(getpid()) & 0xFFFFu;
    std::memcpy(out.m_node, node.bytes, 6);
    return 1;
}

void SUUID::ToString(char* buffer, u32 size) const {
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, "%8.8x-%4.4x-%4.4x-%8.8x-%2.2x%2.2x%2.2x%2.2x%2.2x%2.2x-%4.4x%4.4x", m_timeLow,
                  unsigned(m_timeMid), unsigned(m_timeHiVersion), m_sequence, m_node[0], m_node[1], m_node[2],
                  m_node[3], m_node[4], m_node[5], m_thread, m_process);
}
