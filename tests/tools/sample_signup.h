// What the sign-up tests through the server binary read of a sample client: the "Sigup" calls its world sent,
// the player messages it got, and a leave asked again while the world still waits for the center's answer.
#pragma once
#include <chrono>
#include <thread>
#include <vector>

#include "tests/tools/sample_client.h"

namespace orvtest {

// The "Sigup" calls the client got so far, and the values of the last one.
inline u32 Sigups(const SampleClient& c) {
    const auto e = c.View().calls.find("Sigup");
    return e == c.View().calls.end() ? 0u : e->second;
}
inline std::vector<u32> LastSigup(const SampleClient& c) {
    const auto e = c.View().callNums.find("Sigup");
    return e == c.View().callNums.end() ? std::vector<u32>{} : e->second;
}
// The n-th "Sigup" call with those values arrives within 30 s.
inline bool SigupUntil(SampleClient& c, u32 n, const std::vector<u32>& last) {
    return c.Until([&] { return Sigups(c) == n && LastSigup(c) == last; }, 30000);
}
// The player messages (system messages of category 3) the client got: refusals such as "busy", or only those
// of one string row.
inline u32 PlayerMsgs(const SampleClient& c, u32 row = 0) {
    u32 n = 0;
    for (const auto& l : c.View().chats) n += l.kind == 0 && l.category == 3 && (row == 0 || l.stringId == row);
    return n;
}
// Player message 29: the world still waits for the center's answer to the last request.
constexpr u32 kBusyRow = 29;

// The world shows a sign-up at once, before the center's answer; leaving (the client-gate function gate) is
// refused as busy until that answer is in, so a player who left too early asks again, as one would. True when
// the n-th "Sigup" says (0, 0); each refusal counts in *busy.
inline bool QuitSignup(SampleClient& c, const char* gate, u32 n, u32* busy) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        const u32 before = PlayerMsgs(c, kBusyRow);
        c.Send(SBuildScriptCall(gate));
        if (!c.Until([&] { return PlayerMsgs(c, kBusyRow) > before || Sigups(c) == n; }, 30000)) return false;
        if (Sigups(c) == n) return LastSigup(c) == std::vector<u32>{0, 0};
        if (busy) ++*busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace orvtest
