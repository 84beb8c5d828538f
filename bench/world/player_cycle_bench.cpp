// A world's login-save-logout cycle through the database: waves of 16 players are handed over by the center,
// load their base row and five blocks, enter the game, lose their clients and log out with the final save of
// every block and Offline, until the world lets them go. The ceiling, in the same run on the same private
// instance: the very procedure calls of one such wave (read back from the server's general log) run back to
// back on one client-library connection, as the world's database worker runs them, each answer read whole.
// A plain program on the player tests' world fixture (a real world core, a fake center and fake clients).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/db_replay.h"
#include "tests/world/player/world_fixture.h"

namespace {

using orvbench::Median;

constexpr u32 kWave = 16;
const int kRounds = orvbench::Few(5);

class CycleWorld : public wptest::WorldPlayers {
public:
    explicit CycleWorld(const orvtest::DbConfig& c) : m_cfg(c) {}
    bool TestDb(orvtest::DbConfig& config, std::string*) override {
        config = m_cfg;
        return true;
    }
    void TestBody() override {}
    bool Start() {
        SetUp();
        return !HasFailure();
    }
    void Stop() { TearDown(); }

    std::string Name(u32 i) const { return "cyc" + std::to_string(i); }
    void Roles() {
        for (u32 i = 0; i < kWave; ++i) EnsureRole(Name(i).c_str());
    }

    // One wave: the seconds from the first hand-off to the last player let go; 0 when a step did not finish.
    double Wave(u32 firstId) {
        auto t0 = std::chrono::steady_clock::now();
        for (u32 i = 0; i < kWave; ++i) {
            conns[i].connected = 1;
            Push(firstId + i, Name(i), &conns[i], &shared[i]);
        }
        // In the game: loaded and attached.
        for (int k = 0; k < 20000; ++k) {
            Pass();
            u32 in = 0;
            OnWorld([&] {
                for (u32 i = 0; i < kWave; ++i)
                    if (SPlayer* p = Set().FindPlayer(firstId + i))
                        if (p->GetState() == SPS_INGAME && p->IsAttached()) ++in;
            });
            if (in == kWave) break;
            if (k == 19999) return 0;
        }
        // The clients go away; each player logs out with its final save.
        for (u32 i = 0; i < kWave; ++i) conns[i].connected = 0;
        for (int k = 0;; ++k) {
            OnWorld([&] {
                world->Pass();
                world->GetCommunication().FlushMsgToCenter();
            });
            Drain();
            u32 left = 0;
            OnWorld([&] {
                for (u32 i = 0; i < kWave; ++i)
                    if (Set().FindPlayer(firstId + i)) ++left;
            });
            if (left == 0) break;
            if (k > 60000) return 0;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

private:
    // The center's 141-byte hand-off (the role rows exist already).
    void Push(u32 id, const std::string& name, IConnection* conn, SCWPlayerShrData* sh) {
        std::string m(141, '\0');
        m[0] = 4;
        std::memcpy(&m[2], &id, 4);
        std::snprintf(&m[6], 50, "uuid-%u", id);
        std::memcpy(&m[56], &conn, 8);
        std::memcpy(&m[64], &sh, 8);
        std::strncpy(&m[72], name.c_str(), 16);
        std::strncpy(&m[89], "account", 31);
        i32 pos[3] = {-1, -1, -1};
        std::memcpy(&m[129], pos, 12);
        Runner(1)->PushPack(0, reinterpret_cast<const u8*>(m.data()), 141);
    }

    orvtest::DbConfig m_cfg;
};

}  // namespace

int main() {
    orvtest::PrivateDb db;
    if (!db.Start()) {
        std::fprintf(stderr, "private database did not start\n");
        return 1;
    }
    CycleWorld w(db.config());
    if (!w.Start()) {
        std::fprintf(stderr, "world did not start\n");
        return 1;
    }
    w.Roles();
    u32 nextId = 1000;
    // A first wave creates what a first login stores; the second, logged, is the cycle the ceiling replays.
    if (w.Wave(nextId) <= 0) return 1;
    nextId += kWave;
    MYSQL* admin = orvbench::DbAdmin(db.config());
    const std::string logFile = db.config().socket.substr(0, db.config().socket.rfind('/') + 1) + "cycle_general.log";
    if (!admin || !orvbench::DbLogTo(admin, logFile)) return 1;
    if (w.Wave(nextId) <= 0) return 1;
    nextId += kWave;
    orvbench::DbExec(admin, "SET GLOBAL general_log = 0");
    // The world's calls: every query on the connection that asked for the base rows.
    std::vector<std::string> calls = orvbench::LoggedCalls(logFile, "CALL GetRoleBaseData ");
    mysql_close(admin);
    if (calls.size() < kWave * 20) {
        std::fprintf(stderr, "only %zu calls logged for the wave\n", calls.size());
        return 1;
    }

    MYSQL* raw = orvbench::DbRawClient(db.config());
    if (!raw) return 1;
    std::vector<double> ours, ceiling;
    for (int r = 0; r < kRounds; ++r) {
        double s = w.Wave(nextId);
        nextId += kWave;
        if (s <= 0) return 1;
        ours.push_back(kWave / s);
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& q : calls)
            if (!orvbench::DbExec(raw, q)) {
                std::fprintf(stderr, "replay: %s\n", mysql_error(raw));
                return 1;
            }
        ceiling.push_back(kWave / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    mysql_close(raw);
    w.Stop();
    std::sort(ours.begin(), ours.end());
    std::sort(ceiling.begin(), ceiling.end());
    std::printf("cycle: %zu calls a wave of %u; ours %.1f cycles/s (%.1f..%.1f), raw calls %.1f cycles/s (%.1f..%.1f)\n",
                calls.size(), kWave, Median(ours), ours.front(), ours.back(), Median(ceiling), ceiling.front(),
                ceiling.back());
    orvbench::PrintRatio("player login-save-logout cycle vs its raw procedure calls",
                         orvbench::Fmt("%.1f cycles/s", Median(ours)), orvbench::Fmt("%.1f cycles/s", Median(ceiling)),
                         Median(ours) / Median(ceiling), 0);
    return 0;
}
