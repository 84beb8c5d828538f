// Runs the built server binary in a run folder: its standard input is a pipe the test writes, its standard
// output and standard error files in the folder. Every wait is bounded.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace orvtest {

inline std::string ServerBinary() { return std::string(ORV_BINARY_DIR) + "/server/gamesvr"; }

// Ini lines end in CR LF.
inline std::string CrLf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A start-up file with the given database port and limits.
inline std::string StartupIni(unsigned dbPort, const std::string& user, const std::string& pwd,
                              const std::string& dataDb, int maxCon = 16, int maxQueue = 8, int worldNum = 1,
                              int gatePort = 0) {
    std::ostringstream s;
    s << "[Basesetting]\nSvrType=0\nSvrId=1\nWorldNum=" << worldNum << "\n"
      << "[Net]\nMaxCon=" << maxCon << "\nPort=" << gatePort << "\nThreadNum=1\nSendBuff=65536\nRecvBuff=65536\n"
      << "MaxQueue=" << maxQueue << "\n"
      << "[Db]\nHostName=127.0.0.1\nUser=" << user << "\nPwd=" << pwd << "\nDBName=" << dataDb
      << "\nPort=" << dbPort << "\n"
      << "[LogDb]\nHostName=127.0.0.1\nUser=" << user << "\nPwd=" << pwd << "\nDBName=" << dataDb
      << "\nPort=" << dbPort << "\n"
      << "[Payment]\nOn=0\n[Cross]\nWarSvrId=0\n";
    return CrLf(s.str());
}

inline std::string PakList() {
    return "[PakDir]\n./pak\n[PakUpdateNamePerfix]\nupdate\n[AutoDownload]\n\n[AutoDownloadDir]\n\n[Paks]\n\n"
           "[Local]\n0\n[OnlyInPak]\n\n";
}

// The sample settings with the smallest string table, filter, player and login-scene tables over them.
inline bool WriteSettings(const TempDir& dir) {
    return system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + dir.path() + "/'").c_str()) == 0 &&
           system(("mkdir -p '" + dir.file("settings/chat") + "' '" + dir.file("settings/player") + "'").c_str()) == 0 &&
           WriteFile(dir.file("settings/player/playercfg.ini"), "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n") &&
           WriteFile(dir.file("settings/stringres.txt"), "STRING\tAudioId\r\n0\t0\r\nServer\t0\r\n") &&
           WriteFile(dir.file("settings/chat/textfilter.txt"), "Mode\tText\tCategory\r\n0\t0\t0\r\n") &&
           system(("mkdir -p '" + dir.file("settings/map") + "'").c_str()) == 0 &&
           WriteFile(dir.file("settings/map/loginscence.ini"), "[login_scence_map]\r\n");
}

// The bootstrap scripts of both cores and the client-gate script. centerExtra is appended to the center's.
inline bool WriteScripts(const TempDir& dir, const std::string& centerExtra = "") {
    return system(("mkdir -p '" + dir.file("scripts/utility") + "' '" + dir.file("scripts/player") + "' '" +
                   dir.file("scripts/dialogue") + "' '" + dir.file("scripts/item") + "' '" + dir.file("scripts/status") +
                   "' '" + dir.file("scripts/skill") + "' '" + dir.file("scripts/task") + "' '" + dir.file("scripts/npc") +
                   "' '" + dir.file("scripts/map") + "'")
                      .c_str()) == 0 &&
           WriteFile(dir.file("scripts/dialogue/preload_s.lua"), "DiagEnv = DiagEnv or {}\n") &&
           WriteFile(dir.file("scripts/item/preload.lua"), "ItemEnv = ItemEnv or {}\n") &&
           WriteFile(dir.file("scripts/status/preload.lua"), "StatusEnv = StatusEnv or {}\n") &&
           WriteFile(dir.file("scripts/status/preload_center.lua"), "-- center league scripts\n") &&
           WriteFile(dir.file("scripts/skill/preload.lua"), "SkillEnv = SkillEnv or {}\n") &&
           WriteFile(dir.file("scripts/task/preload_s.lua"), "TaskEnv = TaskEnv or {}\n") &&
           WriteFile(dir.file("scripts/task/preload_center.lua"), "TaskEnv = TaskEnv or {}\n") &&
           WriteFile(dir.file("scripts/npc/preload.lua"), "NpcEnv = NpcEnv or {}\n") &&
           WriteFile(dir.file("scripts/map/preload.lua"), "MapEvent = MapEvent or {}\n") &&
           WriteFile(dir.file("scripts/c2srpc.lua"), "C2SGate = C2SGate or {}\nfunction C2SGate.Nop(player) end\n") &&
           WriteFile(dir.file("scripts/player/preload.lua"), "PlayerEvent = PlayerEvent or {}\n") &&
           WriteFile(dir.file("scripts/utility/world.lua"), "-- world bootstrap\n") &&
           WriteFile(dir.file("scripts/utility/center.lua"), "function SWCallBack(w, a, b) end\n" + centerExtra);
}

// A center bootstrap that writes every world-state notice into the running log before handling it.
inline std::string LogWorldStates() {
    return "local noti = SNotiWorldState\n"
           "SNotiWorldState = function(w, s) print(string.format('World %d state %d', w, s)); noti(w, s) end\n";
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Every line of the start-up log has the stamped form.
inline bool AllStamped(const std::string& log, std::string* bad) {
    static const std::regex stamped(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} -> .*$)");
    for (const auto& l : Lines(log)) {
        if (!std::regex_match(l, stamped)) {
            if (bad) *bad = l;
            return false;
        }
    }
    return true;
}

// How long a test waits for a process it started to print its ready line: generous, since the tests run on
// loaded machines, and the wait ends as soon as the line is there.
constexpr int kReadyLineMs = 120000;

inline bool WaitUntil(const std::function<bool()>& cond, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() {
        if (m_in >= 0) close(m_in);
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts the binary in folder with the arguments; the file-creation mask of the child is mask.
    bool Start(const std::string& folder, const std::vector<std::string>& args, mode_t mask = 022) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        std::string out = folder + "/stdout.txt";
        std::string err = folder + "/stderr.txt";
        m_folder = folder;
        // Emptied before the child runs, so that a wait on the output never reads a run before this one.
        for (const std::string& f : {out, err})
            if (int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); fd >= 0) close(fd);
        m_exited = false;
        m_pid = fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            umask(mask);
            if (chdir(folder.c_str()) != 0) _exit(127);
            dup2(fds[0], 0);
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o >= 0) dup2(o, 1);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (e >= 0) dup2(e, 2);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            std::string bin = ServerBinary();
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        close(fds[0]);
        m_in = fds[1];
        return true;
    }
    void Write(const std::string& s) {
        if (m_in >= 0) (void)!write(m_in, s.data(), s.size());
    }
    void CloseInput() {
        if (m_in >= 0) close(m_in);
        m_in = -1;
    }
    void Signal(int sig) {
        if (m_pid > 0 && !m_exited) kill(m_pid, sig);
    }
    // true with the exit status (128 + the signal's number when a signal ended it) once the process ended
    // within ms.
    bool WaitExit(int ms, int* status = nullptr) {
        for (int i = 0; i <= ms / 10; ++i) {
            int st = 0;
            pid_t r = waitpid(m_pid, &st, WNOHANG);
            if (r == m_pid) {
                m_exited = true;
                if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // true once the server printed its ready line, within ms.
    bool WaitReady(int ms = kReadyLineMs) const {
        return WaitUntil([&] { return Stdout().find("Server Start ready ...") != std::string::npos; }, ms);
    }
    pid_t Pid() const { return m_pid; }
    std::string Stdout() const { return ReadFile(m_folder + "/stdout.txt"); }
    std::string Stderr() const { return ReadFile(m_folder + "/stderr.txt"); }
    std::string Log() const { return ReadFile(m_folder + "/svrstartup.log"); }
    std::string RunningLog() const { return ReadFile(m_folder + "/svrrunnig.log"); }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    bool m_exited = false;
    std::string m_folder;
};

}  // namespace orvtest
