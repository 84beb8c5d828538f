// Run-folder names for tests that make the bridge's rings. A ring's key is the byte sum of its name, so two
// tests running in parallel can draw different names with one key: both would find it free and the second
// to create its rings would find the first one's segment. A name is drawn and its rings made while holding
// one lock that every such test takes.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <random>
#include <string>

#include "platform/sharememory.h"
#include "platform/time.h"

namespace orvtest {

// Held from drawing a name until its rings exist (or the test no longer needs the name free).
class RingKeyReservation {
public:
    RingKeyReservation() {
        m_fd = open("/tmp/orv_bridge_keys.lock", O_RDWR | O_CREAT, 0666);
        if (m_fd >= 0) (void)flock(m_fd, LOCK_EX);
    }
    ~RingKeyReservation() { Release(); }
    RingKeyReservation(const RingKeyReservation&) = delete;
    RingKeyReservation& operator=(const RingKeyReservation&) = delete;
    void Release() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

inline bool RingKeyTaken(const std::string& name) { return shmget(SShmKey(name.c_str()), 0, 0) >= 0; }

// prefix and 44 lower-case letters whose _RD and _WR keys name no segment. Long names keep the keys far from
// the short folder names that other tests start servers in.
inline std::string FreeRingName(const std::string& prefix) {
    std::mt19937 rng(static_cast<u32>(getpid()) * 2654435761u ^ static_cast<u32>(SGetMicroSecondes()));
    for (;;) {
        std::string name = prefix;
        for (int i = 0; i < 44; ++i) name += static_cast<char>('a' + rng() % 26);
        if (!RingKeyTaken(name + "_RD") && !RingKeyTaken(name + "_WR")) return name;
    }
}

}  // namespace orvtest
