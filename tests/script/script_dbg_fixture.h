// A script state on a core thread of its own, registered with a debug server, for the debugger's tests.
#pragma once
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "script/script_dbg_svr.h"
#include "script/scriptenv.h"

namespace orvtest {

// Line numbers matter: the tests set breakpoints on them and read them back from the stack text.
const char kAi[] =
    "-- AI of the test monsters\n"       // 1
    "local calls = 0\n"                  // 2
    "function Helper(x)\n"               // 3
    "  local y = x + 1\n"                // 4
    "  return y\n"                       // 5
    "end\n"                              // 6
    "\n"                                 // 7
    "\n"                                 // 8
    "function Tick(n)\n"                 // 9
    "  calls = calls + 1\n"              // 10
    "  local hp, name = n * 2, 'wolf'\n"  // 11
    "  hp = Helper(hp)\n"                // 12
    "  Result = hp\n"                    // 13
    "  return hp\n"                      // 14
    "end\n";                             // 15
const char kBoot[] =
    "local round = 1\n"   // 1
    "Rounds = (Rounds or 0) + 1\n"  // 2
    "Tick(round)\n"       // 3
    "Done = Rounds\n";    // 4

struct SFiles : IScriptLoader {
    u32 ReadScript(const char* file, const char*& buffer, u32& length) override {
        std::string f = file;
        if (f == "scripts/ai.lua") buffer = kAi;
        else if (f == "scripts/boot.lua") buffer = kBoot;
        else return 0;
        length = static_cast<u32>(std::strlen(buffer));
        return 1;
    }
};

struct SSinkPrinter : IScriptPrinter {
    void Print(const char*) override {}
};

// A world core's stand-in: owns the script state on its own thread, runs the boot script round after round
// and keeps each round's Result.
class SCore {
public:
    explicit SCore(SScriptRemoteDbgSvr* svr) : m_svr(svr) {
        m_thread = std::thread([this] { Run(); });
        while (!m_ready.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SCore() {
        m_stop = 1;
        m_thread.join();
    }
    u32 Id() const { return m_id; }
    i32 Rounds() const { return m_rounds.load(); }
    std::vector<i32> Results() {
        std::lock_guard<std::mutex> g(m_mu);
        return m_results;
    }

private:
    void Run() {
        IScriptEnv* env = SCreateScriptEnv("World1", 1);
        env->ResetLoader(&m_files);
        env->ResetCurPrinter(&m_sink);
        env->DoFile("scripts/ai.lua");
        env->EnableDebug(m_svr);
        m_id = m_svr->GetDbgableCount() ? FindId() : 0;
        m_ready = 1;
        while (!m_stop.load()) {
            env->DoFile("scripts/boot.lua");
            i32 top = env->GetTopIdx();
            i32 r = -1;
            env->GetGlobal("Result", 0, nullptr);
            env->ToVal(-1, r);
            env->SetTopIdx(top);
            {
                std::lock_guard<std::mutex> g(m_mu);
                m_results.push_back(r);
            }
            ++m_rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        env->EnableDebug(nullptr);
        env->Release();
    }
    // The ids start at 0 and this is the server's first state in every test.
    u32 FindId() { return 0; }

    SScriptRemoteDbgSvr* m_svr;
    SFiles m_files;
    SSinkPrinter m_sink;
    std::thread m_thread;
    std::atomic<u32> m_ready{0}, m_stop{0};
    std::atomic<i32> m_rounds{0};
    u32 m_id = 0;
    std::mutex m_mu;
    std::vector<i32> m_results;
};

struct SValidator : IScriptRemoteDbgAccountValidator {
    u32 IsAccountValid(const char* account, const char* password) override {
        return std::strcmp(account, "dev") == 0 && std::strcmp(password, "s3cret") == 0;
    }
};

}  // namespace orvtest
