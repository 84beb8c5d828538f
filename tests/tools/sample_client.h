// A game client of the sample run for tests through the server binary (the test client's playing client), and
// the server itself, started on the sample run folder with a private database.
#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "tests/server/server_process.h"
#include "tests/tools/sample_run.h"
#include "tools/testclient/login_client.h"
#include "tools/testclient/play_client.h"
#include "tools/testclient/role_client.h"
#include "tools/testclient/testclient.h"

namespace orvtest {

// The sample run folder, its database and the server on a free port; Ready() once it accepts clients.
struct SampleServer {
    TempDir dir;
    std::string run;
    SampleDb db;
    unsigned port = 0;
    ServerProcess server;
    // When set, gives the start-up file to write in place of the sample's (which it gets, with the database's
    // keys and the port filled in): a cross server's, say.
    std::function<std::string(const std::string&)> startup;

    // Empty when all went well, else what failed. adjust, when given, changes the prepared run folder first.
    // A non-zero worlds replaces the sample's number of world cores. seed, when given, fills the started
    // database before the server starts.
    std::string Start(const std::string& name, const std::function<bool(const std::string&)>& adjust = {},
                      unsigned worlds = 0, const std::function<bool(const DbConfig&)>& seed = {}) {
        run = dir.file(name);
        if (!PrepareSampleRun(run, ORV_BINARY_DIR)) return "preparing the run folder";
        if (adjust && !adjust(run)) return "adjusting the run folder";
        if (!db.Start(run)) return "starting the database";
        if (seed && !seed(db.config)) return "seeding the database";
        port = FreeLoopbackPort();
        const std::string ini = SampleStartupFile(db.config, port, 0, worlds);
        if (!WriteFile(run + "/svrstartup.ini", startup ? startup(ini) : ini)) return "writing the start-up file";
        signal(SIGPIPE, SIG_IGN);
        if (!server.Start(run, {})) return "starting the server";
        if (!server.WaitReady())
            return server.Log() + server.Stderr();
        return std::string();
    }
    // Starts the stopped server again on its run folder and database, on a new port with the sample's
    // start-up file; empty once it is ready, else what failed.
    std::string Restart() {
        port = FreeLoopbackPort();
        if (!WriteFile(run + "/svrstartup.ini", SampleStartupFile(db.config, port, 0, 0))) return "writing the start-up file";
        if (!server.Start(run, {})) return "starting the server";
        if (!server.WaitReady()) return server.Log() + server.Stderr();
        return std::string();
    }
    // Asks the server to quit; true when it exits with status 0.
    bool Stop() {
        server.Write("q\n");
        int status = -1;
        return server.WaitExit(60000, &status) && status == 0;
    }
};

// Map 1 holds players players per channel, so that the next player opens a channel on the cooler, second world.
inline bool SamplePlayersPerChannel(const std::string& run, u32 players) {
    const std::string f = run + "/settings/map/maptemplate.txt";
    std::istringstream in(ReadFile(f));
    std::string out, line;
    std::vector<std::string> head;
    size_t col = std::string::npos;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ls(line);
        for (std::string c; std::getline(ls, c, '\t');) cells.push_back(c);
        if (head.empty()) {
            head = cells;
            for (size_t i = 0; i < head.size(); ++i)
                if (head[i] == "map_ef_playercount") col = i;
        } else if (col != std::string::npos && !cells.empty() && cells[0] == "1" && col < cells.size()) {
            cells[col] = std::to_string(players);
            line.clear();
            for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
        }
        out += line + "\n";
    }
    return col != std::string::npos && WriteFile(f, out);
}
inline bool SampleOnePlayerPerChannel(const std::string& run) { return SamplePlayersPerChannel(run, 1); }

// One client connection with its view of the world, and what the tests read of its messages.
class SampleClient : public SPlayClient {
public:
    explicit SampleClient(unsigned port) : SPlayClient("127.0.0.1", static_cast<u16>(port)) {}

    // Enters with role name (a knight, created when the account has none); false when it does not get in.
    bool Enter(const std::string& account, const std::string& name) {
        SRoleChoice role;
        role.name = name;
        return SPlayClient::Enter(account, "secret", role);
    }

    // Waits for map (its template id) after the maps-th current-map message and, once its burst of messages is
    // over, says it is loaded; false when it does not come in ms.
    bool MapChanged(u32 maps, u32 map, u32 ms) {
        if (!Until([&] { return View().mapsSent > maps && View().mapId == map; }, ms)) return false;
        MapLoaded();
        return true;
    }

    // Every world message of the connection so far, for a failure's report.
    std::string Describe() const {
        std::string s;
        for (const SLoginMsg& m : State().messages) {
            if (m.bytes.empty()) continue;
            char b[48];
            u32 id = 0;
            if (m.bytes.size() >= 5) std::memcpy(&id, &m.bytes[1], 4);
            std::snprintf(b, sizeof b, "%02x/%zu/%u ", m.bytes[0], m.bytes.size(), id);
            s += b;
        }
        return s;
    }

    // The casts (0x32) at this client's avatar seen so far, by caster (0: any caster).
    u32 CastsAtMe(u32 caster) const {
        u32 n = 0;
        for (const SLoginMsg& m : State().messages) {
            u32 id = 0, target = 0;
            if (m.bytes.size() != 28 || m.bytes[0] != 0x32) continue;
            std::memcpy(&id, &m.bytes[1], 4);
            std::memcpy(&target, &m.bytes[10], 4);
            if ((caster == 0 || id == caster) && target == View().selfId) ++n;
        }
        return n;
    }
    // The first actor seen casting at this client's avatar; 0 when none.
    u32 FirstCasterAtMe() const {
        for (const SLoginMsg& m : State().messages) {
            u32 id = 0, target = 0;
            if (m.bytes.size() != 28 || m.bytes[0] != 0x32) continue;
            std::memcpy(&id, &m.bytes[1], 4);
            std::memcpy(&target, &m.bytes[10], 4);
            if (target == View().selfId) return id;
        }
        return 0;
    }
};

// Reads both clients' messages in turns of 20 ms until done holds, for at most 1000 turns each; done's answer.
inline bool UntilBoth(SampleClient& a, SampleClient& b, const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        a.Until([] { return false; }, 20);
        b.Until([] { return false; }, 20);
    }
    return done();
}

}  // namespace orvtest
