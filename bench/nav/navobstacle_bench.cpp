// Moving obstacle shapes: Add, Update (moved) and Remove per second on every core at once, each core on its
// own table as world cores are, against one core alone. The node-block allocator is the only piece the cores
// share. Prints the median of several rounds of the scaling (all-core rate over the single-core rate) and its
// spread, against the target of 0.8 x cores.
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navobstacle.h"

namespace {

constexpr i32 kShapes = 64;

void Pin(u32 core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

// Operations done in the given time by one core.
u64 Work(u32 core, double seconds) {
    Pin(core);
    SDObstacleTable table(SLogicVectorBase(32768, 32768, 8192), nullptr);
    std::vector<SNavCollisionShape> shapes(kShapes);
    for (i32 i = 0; i < kShapes; ++i) {
        SNavCollisionShape& s = shapes[static_cast<size_t>(i)];
        s.type = SSHAPE_SPHERE;
        s.a = 40 + (i % 5) * 20;
        s.pos = SLogicVectorBase(1000 + (i % 8) * 3000, 1000 + (i / 8) * 3000, 0);
        s.category = 1u << (i % 4);
    }
    u64 ops = 0;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    u32 tick = 0;
    while (std::chrono::steady_clock::now() < stop) {
        for (SNavCollisionShape& s : shapes) table.AddShape(&s);
        for (SNavCollisionShape& s : shapes) {
            s.pos.x += (tick & 1) ? 37 : -37;
            table.Update(&s);
        }
        for (SNavCollisionShape& s : shapes) {
            table.RemoveShape(&s);
            SDObstacleTable::FreeNodeBlocks(&s);
        }
        ops += 3 * kShapes;
        ++tick;
    }
    return ops;
}

double Rate(u32 threads, double seconds) {
    std::vector<std::thread> ts;
    std::vector<u64> ops(threads, 0);
    const auto t0 = std::chrono::steady_clock::now();
    for (u32 i = 0; i < threads; ++i) ts.emplace_back([&, i] { ops[i] = Work(i, seconds); });
    for (auto& t : ts) t.join();
    const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    u64 total = 0;
    for (u64 o : ops) total += o;
    return static_cast<double>(total) / dt;
}

}  // namespace

int main() {
    const u32 cores = std::max(1u, std::thread::hardware_concurrency());
    if (!SNavInit(cores * 512 + 320000)) return 1;
    Rate(1, 0.1);
    std::vector<double> scale, one, all;
    for (int round = 0; round < orvbench::Few(5); ++round) {
        one.push_back(Rate(1, 0.3));
        all.push_back(Rate(cores, 0.3));
        scale.push_back(all.back() / one.back());
    }
    std::sort(scale.begin(), scale.end());
    std::sort(one.begin(), one.end());
    std::sort(all.begin(), all.end());
    const double med = scale[scale.size() / 2];
    orvbench::PrintRatio(orvbench::Fmt("moving shapes, %u cores over one, per core (spread %.2f-%.2f)", cores,
                                       scale.front() / cores, scale.back() / cores),
                         orvbench::Fmt("%.0f ops/s on %u cores", all[all.size() / 2], cores),
                         orvbench::Fmt("%.0f ops/s on one", one[one.size() / 2]), med / cores, 0.8);
    SNavUnInit();
    return 0;
}
