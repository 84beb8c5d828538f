// The sample server started with a management bridge console attached first, for tests through the server
// binary that drive the center's script state from the bridge.
#pragma once
#include "tests/server/ring_names.h"
#include "tests/support/bridge_console.h"
#include "tests/tools/sample_client.h"

namespace orvtest {

// Starts s on a run folder named for prefix with the console attached first; "" when all went well. adjust and
// seed as for SampleServer::Start.
inline std::string StartWithConsole(SampleServer& s, BridgeConsole& console, const std::string& prefix,
                                    const std::function<bool(const std::string&)>& adjust = {},
                                    const std::function<bool(const DbConfig&)>& seed = {}) {
    RingKeyReservation keys;
    return s.Start(
        keys.Draw(prefix),
        [&](const std::string& run) {
            return (!adjust || adjust(run)) && WriteFile(run + "/svrstartup.ini", "") &&
                   console.Start(s.dir.path(), {"-i", "-s", run + "/svrstartup.ini"}, run) && console.WaitReady() &&
                   (keys.Release(), true);
        },
        0, seed);
}

}  // namespace orvtest
