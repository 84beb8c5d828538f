// The sample run folder as tools/run prepares it for `make run`: the sample without its sources, its paks,
// the maps' navigation files and the figures' motion files, beside a start-up file for a private database
// instance and a client port of the test's choosing.
#pragma once
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/db_support.h"
#include "tests/support/test_support.h"

namespace orvtest {

// Fills run (a new folder) from sample/ with the programs of the build tree bin; false when a step fails.
inline bool PrepareSampleRun(const std::string& run, const std::string& bin) {
    auto sh = [](const std::string& c) { return std::system(c.c_str()) == 0; };
    return sh("mkdir -p '" + run + "' && cp -r '" ORV_SOURCE_DIR "/sample/.' '" + run + "/' && rm -rf '" + run +
              "/paksrc' '" + run + "/mapsrc' '" + run + "/motionsrc' '" + run + "/make-paks' '" + run + "/make-maps' '" +
              run + "/svrstartup.ini'") &&
           sh("'" ORV_SOURCE_DIR "/sample/make-paks' '" + bin + "/tools/paktool/paktool' '" + run + "' >/dev/null") &&
           sh("'" ORV_SOURCE_DIR "/sample/make-maps' '" + bin + "/tools/navbuild/navbuild' '" + run + "' >/dev/null") &&
           sh("mkdir -p '" + run + "/settings/npc/motion' && for d in '" ORV_SOURCE_DIR "'/sample/motionsrc/*.sctdesc; do '" +
              bin + "/tools/sctgen/sctgen' \"$d\" '" + run +
              "/settings/npc/motion/'\"$(basename \"$d\" .sctdesc)\".sct || exit 1; done");
}

// The sample's start-up file with the instance's database keys and the given client port, as tools/run
// writes it (CR LF lines kept); a non-zero maxCon replaces the connection and queue limits (maxQueue the queue's
// apart unless it is kQueueAsMaxCon, 0 for none), a non-zero worlds the number of world cores.
constexpr unsigned kQueueAsMaxCon = ~0u;
inline std::string SampleStartupFile(const DbConfig& db, unsigned port, unsigned maxCon = 0, unsigned worlds = 0,
                                     unsigned maxQueue = kQueueAsMaxCon) {
    std::istringstream in(ReadFile(ORV_SOURCE_DIR "/sample/svrstartup.ini"));
    std::string line, section, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') section = line;
        const std::string key = line.substr(0, line.find('='));
        if (section == "[Db]" || section == "[LogDb]") {
            const bool data = section == "[Db]";
            if (key == "HostName") line = "HostName=127.0.0.1";
            if (key == "User") line = "User=" + db.user;
            if (key == "Pwd") line = "Pwd=" + db.password;
            if (key == "DBName") line = "DBName=" + (data ? db.dataDb : db.logDb);
            if (key == "Port") line = "Port=" + std::to_string(db.port);
        }
        if (section == "[Net]" && key == "Port") line = "Port=" + std::to_string(port);
        if (worlds && key == "WorldNum") line = "WorldNum=" + std::to_string(worlds);
        if (section == "[Net]" && maxCon && (key == "MaxCon" || key == "MaxQueue"))
            line = key + "=" + std::to_string(key == "MaxQueue" && maxQueue != kQueueAsMaxCon ? maxQueue : maxCon);
        out += line + "\r\n";
    }
    return out;
}

// The play rounds' own arrangement of the sample's first map, where new roles enter: the sample's six boars
// would be one for every sixteen bots of a line (the map opens a further line whenever one holds its 100
// players, each line with the whole spawn table), so one more boar stands on each point of a grid over the
// map's western half, the sample's rows kept: 123 boars to a line of 100. The hunting ground bots search is
// that grid.
constexpr int kHuntX0 = 1200, kHuntX1 = 11200, kHuntY0 = 1000, kHuntY1 = 7400, kHuntStep = 800;

inline bool WriteHuntingGround(const std::string& run) {
    const std::string file = run + "/settings/map/spawn/1.txt";
    std::string text = ReadFile(file);
    // The sample's rows (CR LF lines), then ours numbered on from its last.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t last = text.rfind('\n');
    int id = last == std::string::npos ? 0 : std::atoi(text.c_str() + last + 1);
    if (id <= 0) return false;
    for (int y = kHuntY0; y <= kHuntY1; y += kHuntStep)
        for (int x = kHuntX0; x <= kHuntX1; x += kHuntStep)
            text += "\r\n" + std::to_string(++id) + "\t0\t11\t3\t" + std::to_string(x) + "\t" + std::to_string(y) +
                    "\t1\t0\t0\t0\t200\t1\t-1\t-1\t0\tboar_grid\t0\t1\t0\t0\t\t0\t0\t0\t0\t0\t0\t0\t0";
    return WriteFile(file, text + "\r\n");
}

// A database instance of the run folder's own (tools/dbctl), stopped when this goes.
struct SampleDb {
    std::string folder;
    DbConfig config;
    bool Start(const std::string& runFolder) {
        folder = runFolder + "/db";
        return std::system(("'" ORV_SOURCE_DIR "/tools/dbctl' start '" + folder + "' --port " +
                            std::to_string(FreeLoopbackPort()) + " >/dev/null")
                               .c_str()) == 0 &&
               ReadDbConfig(folder, config);
    }
    ~SampleDb() {
        if (!folder.empty()) std::system(("'" ORV_SOURCE_DIR "/tools/dbctl' stop '" + folder + "' >/dev/null 2>&1").c_str());
    }
};

}  // namespace orvtest
