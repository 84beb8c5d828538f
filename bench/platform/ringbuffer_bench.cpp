// Ring throughput between a producer and a consumer thread, pinned to two distinct cores, beside two ceilings
// measured in the same run:
//   - the simplest single-producer single-consumer hand-off of the same blocks: fixed slots, one copy in, one
//     atomic index per side that its side stores per block, and a cached view of the other side's index that
//     is re-read only when it shows the slots full or empty (as the ring does), the consumer touching every
//     byte (as the ring's consumer does);
//   - memcpy of the same blocks on one core.
// The hand-off that re-reads the other side's index for every block was the ceiling once: at small blocks it
// pays a cache-line transfer per block that the ring does not, so it is still run and its ratio printed beside.
// Several rounds of each, interleaved so that a noisy moment of the shared machine hits all alike; the
// medians and the spread are printed, then ring / hand-off (target 0.8 at 4 KiB) and ring / memcpy, each the
// median of the rounds' own ratios.
// ORV_BENCH_CPUS="a,b" picks the two cores (default: the first two this process may run on).
#include "platform/ringbuffer.h"

#include "bench/support/bench_line.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using orvbench::Median;

constexpr u32 kRingBytes = 8u << 20;  // also the hand-off's slot area and memcpy's target
constexpr u32 kMaxPacket = 16384;
const int kRounds = orvbench::Few(7);
constexpr double kTarget = 0.8;

using Clock = std::chrono::steady_clock;

bool Pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

void PickCpus(int& a, int& b) {
    a = b = -1;
    if (const char* env = std::getenv("ORV_BENCH_CPUS")) {
        if (std::sscanf(env, "%d,%d", &a, &b) == 2 && a != b) return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof(set), &set);
    for (int i = 0; i < CPU_SETSIZE && b < 0; ++i) {
        if (!CPU_ISSET(i, &set)) continue;
        if (a < 0) a = i;
        else b = i;
    }
}

// What each consumer does with a block: read every byte.
inline u64 Touch(const u8* p, u32 n) {
    u64 sum = 0;
    u32 i = 0;
    for (; i + 8 <= n; i += 8) {
        u64 w;
        std::memcpy(&w, p + i, 8);
        sum += w;
    }
    for (; i < n; ++i) sum += p[i];
    return sum;
}

struct Pair {
    int producerCpu, consumerCpu;
};

// Runs producer on one core and consumer on another; both start together. → seconds from start to the consumer's
// last block.
template <typename Producer, typename Consumer>
double RunPair(const Pair& cpus, Producer produce, Consumer consume) {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::thread p([&] {
        Pin(cpus.producerCpu);
        ready.fetch_add(1);
        while (!go.load(std::memory_order_acquire)) {
        }
        produce();
    });
    Pin(cpus.consumerCpu);
    while (ready.load() < 1) {
    }
    auto t0 = Clock::now();
    go.store(true, std::memory_order_release);
    consume();
    auto t1 = Clock::now();
    p.join();
    return std::chrono::duration<double>(t1 - t0).count();
}

volatile u64 g_sink;

double RingRound(const Pair& cpus, u32 n, u32 count) {
    std::vector<u8> mem(kRingBytes + kMaxPacket + 4);
    SRingBuffer ring;
    ring.Init(mem.data(), static_cast<u32>(mem.size()), kMaxPacket);
    std::vector<u8> body(n, 0x5A);
    u64 sum = 0;
    double s = RunPair(
        cpus,
        [&] {
            for (u32 i = 0; i < count;) {
                if (ring.SendPak(body.data(), n)) ++i;
            }
        },
        [&] {
            for (u32 i = 0; i < count;) {
                u32 len;
                if (u8* p = ring.RecvPak(len)) {
                    sum += Touch(p, len);
                    ++i;
                }
            }
        });
    g_sink = sum;
    return s;
}

// The hand-off: slots of the block size, the producer's count of blocks written and the consumer's of blocks
// read, each an atomic on its own line; each side reads the other's count again only when its last view of it
// shows no room or no block. PerBlock, the old ceiling, re-reads the other side's count for every block.
template <bool PerBlock>
double HandoffRound(const Pair& cpus, u32 n, u32 count) {
    const u32 slots = kRingBytes / n;
    std::vector<u8> area(static_cast<size_t>(slots) * n);
    struct alignas(64) Index {
        std::atomic<u32> v{0};
    };
    Index head, tail;
    std::vector<u8> body(n, 0x5A);
    u64 sum = 0;
    double s = RunPair(
        cpus,
        [&] {
            u32 seenTail = 0;
            for (u32 i = 0; i < count; ++i) {
                if (PerBlock) seenTail = tail.v.load(std::memory_order_acquire);
                while (i - seenTail >= slots) seenTail = tail.v.load(std::memory_order_acquire);
                std::memcpy(&area[static_cast<size_t>(i % slots) * n], body.data(), n);
                head.v.store(i + 1, std::memory_order_release);
            }
        },
        [&] {
            u32 seenHead = 0;
            for (u32 i = 0; i < count; ++i) {
                if (PerBlock) seenHead = head.v.load(std::memory_order_acquire);
                while (seenHead == i) seenHead = head.v.load(std::memory_order_acquire);
                sum += Touch(&area[static_cast<size_t>(i % slots) * n], n);
                tail.v.store(i + 1, std::memory_order_release);
            }
        });
    g_sink = sum;
    return s;
}

double MemcpyRound(const Pair& cpus, u32 n, u32 count) {
    Pin(cpus.producerCpu);
    std::vector<u8> dst(kRingBytes);
    std::vector<u8> src(n, 0x5A);
    u32 at = 0;
    auto t0 = Clock::now();
    for (u32 i = 0; i < count; ++i) {
        if (at + n > kRingBytes) at = 0;
        std::memcpy(dst.data() + at, src.data(), n);
        at += n;
        asm volatile("" : : "r"(dst.data()) : "memory");
    }
    auto t1 = Clock::now();
    g_sink = dst[at - 1];
    return std::chrono::duration<double>(t1 - t0).count();
}

struct Figures {
    double median, low, high;  // MB/s
};

Figures Rates(const std::vector<double>& seconds, u32 n, u32 count) {
    std::vector<double> r;
    for (double s : seconds) r.push_back(static_cast<double>(n) * count / s / 1e6);
    return {Median(r), *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end())};
}

}  // namespace

int main() {
    Pair cpus{};
    PickCpus(cpus.producerCpu, cpus.consumerCpu);
    if (cpus.consumerCpu < 0) {
        std::fprintf(stderr, "ringbuffer_bench: needs two cores to run on\n");
        return 1;
    }
    std::printf("producer on core %d, consumer on core %d, %d rounds, medians with [lowest, highest]\n",
                cpus.producerCpu, cpus.consumerCpu, kRounds);
    for (u32 n : {32u, 4096u}) {
        const u32 count = n == 32 ? 4000000u : 200000u;
        std::vector<double> ring, hand, perBlock, copy;
        for (int r = 0; r < kRounds; ++r) {
            ring.push_back(RingRound(cpus, n, count));
            hand.push_back(HandoffRound<false>(cpus, n, count));
            perBlock.push_back(HandoffRound<true>(cpus, n, count));
            copy.push_back(MemcpyRound(cpus, n, count));
        }
        Figures a = Rates(ring, n, count), b = Rates(hand, n, count), o = Rates(perBlock, n, count),
                c = Rates(copy, n, count);
        std::printf("%5u B blocks: ring %8.0f MB/s [%.0f, %.0f]  hand-off %8.0f MB/s [%.0f, %.0f]  per-block hand-off "
                    "%8.0f MB/s [%.0f, %.0f]  memcpy %8.0f MB/s [%.0f, %.0f]\n",
                    n, a.median, a.low, a.high, b.median, b.low, b.high, o.median, o.low, o.high, c.median, c.low,
                    c.high);
        // Each round's ring run sits next to its hand-off run, so the median of the rounds' ratios shakes off
        // most of what other work on the machine does to both.
        std::vector<double> perRound, perRoundOld, perRoundCopy;
        for (int r = 0; r < kRounds; ++r) {
            perRound.push_back(hand[r] / ring[r]);
            perRoundOld.push_back(perBlock[r] / ring[r]);
            perRoundCopy.push_back(copy[r] / ring[r]);
        }
        const double toHandoff = Median(perRound);
        const double toCopy = Median(perRoundCopy);
        orvbench::PrintRatio(orvbench::Fmt("ring / hand-off at %u B", n), orvbench::Fmt("%.0f MB/s", a.median),
                             orvbench::Fmt("%.0f MB/s hand-off", b.median), toHandoff, n == 4096 ? kTarget : 0);
        orvbench::PrintRatio(orvbench::Fmt("ring / per-block hand-off at %u B (old ceiling, re-reads per block)", n),
                             orvbench::Fmt("%.0f MB/s", a.median), orvbench::Fmt("%.0f MB/s per-block hand-off", o.median),
                             Median(perRoundOld));
        orvbench::PrintRatio(orvbench::Fmt("ring / memcpy at %u B", n), orvbench::Fmt("%.0f MB/s", a.median),
                             orvbench::Fmt("%.0f MB/s memcpy", c.median), toCopy);
    }
    return 0;
}
