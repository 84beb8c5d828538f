// The management bridge console (tools/bridge) as a child process of a test: script lines written to its
// standard input run in the center's script state of the server started in its run folder afterwards; its
// standard output (notices and replies) and error go to files beside the folder. Every wait is bounded.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/server_process.h"
#include "tests/support/test_support.h"

namespace orvtest {

class BridgeConsole {
public:
    ~BridgeConsole() {
        if (m_in >= 0) close(m_in);
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGTERM);
            if (!WaitExit(5000)) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
            }
        }
    }
    // Starts the console on folder with args before it; its output files go to outDir.
    bool Start(const std::string& outDir, std::vector<std::string> args, const std::string& folder) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        m_out = outDir + "/console.out";
        m_err = outDir + "/console.err";
        std::string bin = std::string(ORV_BINARY_DIR) + "/tools/bridge/bridge";
        args.push_back(folder);
        m_pid = fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            dup2(fds[0], 0);
            int o = open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o >= 0) dup2(o, 1);
            if (e >= 0) dup2(e, 2);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv{bin.data()};
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        close(fds[0]);
        m_in = fds[1];
        return true;
    }
    // true once the console printed its ready line (its rings wait for the server), within ms.
    bool WaitReady(int ms = kReadyLineMs) const {
        return WaitUntil([&] { return Err().find("waiting for the server") != std::string::npos; }, ms);
    }
    void Write(const std::string& s) {
        if (m_in >= 0) (void)!write(m_in, s.data(), s.size());
    }
    // Runs one script line and waits for its reply; true when it came within ms and said RetCode="0".
    bool Run(const std::string& line, int ms = 30000) {
        const size_t before = Replies();
        Write(line + "\n");
        if (!WaitUntil([&] { return Replies() > before; }, ms)) return false;
        const std::string out = Out();
        const size_t at = out.rfind("reply ");
        return at != std::string::npos && out.find("RetCode=\"0\"", at) != std::string::npos;
    }
    // true once the console ended within ms; its exit status (-1 for a signal) in *status.
    bool WaitExit(int ms, int* status = nullptr) {
        for (int i = 0; i <= ms / 10; ++i) {
            int st = 0;
            if (waitpid(m_pid, &st, WNOHANG) == m_pid) {
                if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
                return m_exited = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Out() const { return ReadFile(m_out); }
    std::string Err() const { return ReadFile(m_err); }
    // true once the standard output holds what, within ms.
    bool Saw(const std::string& what, int ms) const {
        return WaitUntil([&] { return Out().find(what) != std::string::npos; }, ms);
    }

private:
    size_t Replies() const {
        const std::string out = Out();
        size_t n = 0;
        for (size_t at = out.find("reply "); at != std::string::npos; at = out.find("reply ", at + 1)) ++n;
        return n;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    bool m_exited = false;
    std::string m_out, m_err;
};

}  // namespace orvtest
