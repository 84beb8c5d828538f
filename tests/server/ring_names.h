// Run-folder names for tests that make the bridge's rings. A ring's key is the byte sum of its name, so two
// tests running in parallel can draw different names with one key: both would find it free and the second
// to create its rings would find the first one's segment. Each key drawn is locked (a lock file per key) by
// the drawing test's reservation until its rings exist, so tests wait on each other only for a shared key.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/sharememory.h"
#include "platform/time.h"

namespace orvtest {

inline bool RingKeyTaken(const std::string& name) { return shmget(SShmKey(name.c_str()), 0, 0) >= 0; }

// The keys of the names drawn through it, held from drawing until its rings exist (or the test no longer
// needs the name free).
class RingKeyReservation {
public:
    RingKeyReservation() = default;
    ~RingKeyReservation() { Release(); }
    RingKeyReservation(const RingKeyReservation&) = delete;
    RingKeyReservation& operator=(const RingKeyReservation&) = delete;
    void Release() {
        for (int fd : m_fds) close(fd);
        m_fds.clear();
    }

    // prefix and 44 lower-case letters whose _RD and _WR keys name no segment and no other test's draw. Long
    // names keep the keys far from the short folder names that other tests start servers in.
    std::string Draw(const std::string& prefix) {
        std::mt19937 rng(static_cast<u32>(getpid()) * 2654435761u ^ static_cast<u32>(SGetMicroSecondes()));
        for (;;) {
            std::string name = prefix;
            for (int i = 0; i < 44; ++i) name += static_cast<char>('a' + rng() % 26);
            const size_t held = m_fds.size();
            if (Lock(name + "_RD") && Lock(name + "_WR") && !RingKeyTaken(name + "_RD") && !RingKeyTaken(name + "_WR"))
                return name;
            while (m_fds.size() > held) {
                close(m_fds.back());
                m_fds.pop_back();
            }
        }
    }

private:
    // Takes the key's lock without waiting; a key this reservation holds already is refused as well.
    bool Lock(const std::string& ring) {
        const std::string path = "/tmp/orv_ring_key_" + std::to_string(SShmKey(ring.c_str())) + ".lock";
        int fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0) return false;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        m_fds.push_back(fd);
        return true;
    }
    std::vector<int> m_fds;
};

}  // namespace orvtest
