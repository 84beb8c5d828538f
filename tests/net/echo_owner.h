// The owner side of an echo service over an IServer: a thread that takes every new connection and sends
// each received packet straight back, in order. Shared by the network tests and benchmarks.
//
// In core mode it loops the way a core does: each pass takes at most one new connection, polls every
// connection it holds, echoes what arrived, and then waits on its wake-up (woken by arrivals, at most 1 ms). Otherwise it takes every
// waiting connection and yields only after a pass without work, which keeps tests quick.
#pragma once
#include "net/net_server.h"
#include "platform/thread.h"
#include "platform/wakeup.h"

#include <pthread.h>

#include <atomic>
#include <thread>
#include <vector>

class SEchoOwner {
public:
    explicit SEchoOwner(IServer* server, bool coreMode = false)
        : m_server(server), m_coreMode(coreMode), m_thread([this] { Run(); }) {}
    ~SEchoOwner() { Stop(); }
    void Stop() {
        m_stop.store(1);
        if (m_thread.joinable()) m_thread.join();
    }
    // Connections this owner has seen close and has shut down.
    u32 Closed() const { return m_closed.load(); }
    u32 Accepted() const { return m_accepted.load(); }

private:
    struct Conn {
        IConnection* c;
        const u8* held;  // a packet the send ring had no room for yet; valid until the next RecvPak
        u32 heldLen;
    };
    void Run() {
        pthread_setname_np(pthread_self(), "echo-owner");
        std::vector<Conn> conns;
        SWakeup* wake = m_coreMode ? SAcquireWakeup() : nullptr;
        SSetThreadWakeup(wake);
        while (!m_stop.load()) {
            u32 mark = wake ? wake->Mark() : 0;
            bool busy = false;
            while (IConnection* c = m_server->GetNewConnection()) {
                conns.push_back({c, nullptr, 0});
                m_accepted.fetch_add(1);
                busy = true;
                if (m_coreMode) break;
            }
            for (size_t i = 0; i < conns.size();) {
                Conn& k = conns[i];
                if (!k.c->IsConnected()) {
                    k.c->Shutdown();
                    m_closed.fetch_add(1);
                    conns[i] = conns.back();
                    conns.pop_back();
                    continue;
                }
                for (int n = 0; n < 64; ++n) {
                    if (!k.held) {
                        u32 len = 0;
                        k.held = k.c->RecvPak(len);
                        k.heldLen = len;
                        if (!k.held) break;
                    }
                    if (!k.c->SendPak(k.held, k.heldLen)) break;
                    k.held = nullptr;
                    busy = true;
                }
                ++i;
            }
            if (wake) wake->Wait(mark, 1000);
            else if (!busy) std::this_thread::yield();
        }
        for (Conn& k : conns) k.c->Shutdown();
        SSetThreadWakeup(nullptr);
        SReleaseWakeup(wake);
    }

    IServer* m_server;
    bool m_coreMode;
    std::atomic<u32> m_stop{0};
    std::atomic<u32> m_closed{0};
    std::atomic<u32> m_accepted{0};
    std::thread m_thread;
};
