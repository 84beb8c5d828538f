// A runner core that runs the closures it is handed one at a time on its runner's thread, each call waiting
// for its closure; the core's script state and compressor are released when the runner stops. Tests and
// benchmarks drive cores with it instead of the real passes.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/server_core.h"

namespace orvtest {

class SClosureCore : public SServerCore {
public:
    explicit SClosureCore(SRUNNER_CORE_TYPE type = SRCT_WORLD) : SServerCore(type) {}
    void CoreProc(const std::atomic<u32>* stop) override {
        std::unique_lock<std::mutex> lock(m_mu);
        while (!stop->load()) {
            if (!m_cv.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_task != nullptr; })) continue;
            std::function<void()> task = std::move(m_task);
            m_task = nullptr;
            lock.unlock();
            task();
            lock.lock();
            m_done = true;
            m_cv.notify_all();
        }
        SetScriptEnv(nullptr);
        SetCompressor(nullptr);
    }
    void Run(std::function<void()> task) {
        std::unique_lock<std::mutex> lock(m_mu);
        m_task = std::move(task);
        m_done = false;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_done; });
    }

protected:
    void ProcessDbRet(IProcResult*) override {}

private:
    std::mutex m_mu;
    std::condition_variable m_cv;
    std::function<void()> m_task;
    bool m_done = true;
};

}  // namespace orvtest
