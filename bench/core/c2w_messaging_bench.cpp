// Center-world messaging: messages per second through the batch buffer, the ring between two runners and the
// batch reader, for 32-byte and 2-KiB messages, 1 and 7 worlds, plain batches (no compressor) and compressed
// ones (LZO over compressible messages). Beside each, the ceiling: the same messages sent one ring packet
// each through a raw SRingBuffer and read back. Both run on one thread, sender and reader taking turns as a
// pass of each core would, so the figures compare the work per message rather than thread hand-offs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "compress/compressor.h"
#include "compress/mlzocompressor.h"
#include "core/c2w_messager.h"
#include "platform/ringbuffer.h"

namespace {

constexpr u32 kRingBytes = 16u << 20;
constexpr u32 kMaxPacket = 16384;
constexpr int kPerPass = 128;  // messages queued for each world per pass

struct Ring {
    std::unique_ptr<u8[]> mem{new u8[kRingBytes]};
    SRingBuffer ring;
    Ring() { ring.Init(mem.get(), kRingBytes, kMaxPacket); }
    static i32 Send(void* ctx, const u8* data, u32 len) { return static_cast<Ring*>(ctx)->ring.SendPak(data, len); }
};

struct Counter : IC2WMsgSink {
    u64 count = 0, bytes = 0;
    void OnMessage(const u8* msg, u32 len) override {
        ++count;
        bytes += msg[len - 1];
    }
};

// One message: first byte a module id, then either compressible text or random bytes.
std::vector<u8> Message(u32 len, bool compressible, u32 seed) {
    std::vector<u8> m(len);
    std::mt19937 rnd(seed);
    for (u32 i = 0; i < len; ++i) m[i] = compressible ? static_cast<u8>("player moved to 1024 2048 "[i % 26]) : rnd();
    m[0] = 5;
    return m;
}

// range(0): message bytes, range(1): worlds, range(2): 1 compressed, range(3): 1 toward the center.
void BM_Messaging(benchmark::State& st) {
    const u32 len = static_cast<u32>(st.range(0));
    const int worlds = static_cast<int>(st.range(1));
    const bool compressed = st.range(2) != 0;
    const bool toCenter = st.range(3) != 0;
    ICompressor* lzo = compressed ? SCreateMiniLzoCompressor() : nullptr;
    std::vector<std::unique_ptr<SMsgBatch>> batches;
    std::vector<std::unique_ptr<Ring>> rings;
    for (int w = 0; w < worlds; ++w) {
        batches.emplace_back(new SMsgBatch);
        rings.emplace_back(new Ring);
    }
    SC2WReader reader(toCenter ? 9 : 16, toCenter ? SC2W_CENTER_UNPACK : SC2W_WORLD_UNPACK);
    std::vector<u8> msg = Message(len, compressed, 1);
    Counter sink;
    u64 sent = 0;
    for (auto _ : st) {
        for (int w = 0; w < worlds; ++w) {
            for (int i = 0; i < kPerPass; ++i) {
                msg[1] = static_cast<u8>(i);
                sent += static_cast<u64>(batches[w]->Cache(msg.data(), len, lzo, &Ring::Send, rings[w].get(), 0));
            }
            batches[w]->Flush(lzo, &Ring::Send, rings[w].get(), 0);
        }
        // The reader sweeps the rings one packet each until all are empty.
        for (bool found = true; found;) {
            found = false;
            for (int w = 0; w < worlds; ++w) {
                u32 n = 0;
                if (u8* p = rings[w]->ring.RecvPak(n)) {
                    found = true;
                    reader.Dispatch(p, n, lzo, sink);
                }
            }
        }
    }
    if (sink.count != sent) st.SkipWithError("messages lost");
    benchmark::DoNotOptimize(sink.bytes);
    st.SetItemsProcessed(static_cast<int64_t>(sink.count));
    if (lzo) lzo->Release();
}

// The ceiling: every message its own raw ring packet.
void BM_RawRing(benchmark::State& st) {
    const u32 len = static_cast<u32>(st.range(0));
    const int worlds = static_cast<int>(st.range(1));
    std::vector<std::unique_ptr<Ring>> rings;
    for (int w = 0; w < worlds; ++w) rings.emplace_back(new Ring);
    std::vector<u8> msg = Message(len, false, 1);
    u64 count = 0, sum = 0;
    for (auto _ : st) {
        for (int w = 0; w < worlds; ++w) {
            for (int i = 0; i < kPerPass; ++i) {
                msg[1] = static_cast<u8>(i);
                rings[w]->ring.SendPak(msg.data(), len);
            }
        }
        for (bool found = true; found;) {
            found = false;
            for (int w = 0; w < worlds; ++w) {
                u32 n = 0;
                if (u8* p = rings[w]->ring.RecvPak(n)) {
                    found = true;
                    ++count;
                    sum += p[n - 1];
                }
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(static_cast<int64_t>(count));
}

void Args(benchmark::internal::Benchmark* b) {
    for (int toCenter : {0, 1})
        for (int len : {32, 2048})
            for (int worlds : {1, 7})
                for (int comp : {0, 1}) b->Args({len, worlds, comp, toCenter});
}
BENCHMARK(BM_Messaging)->Apply(Args);
BENCHMARK(BM_RawRing)->ArgsProduct({{32, 2048}, {1, 7}});

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nMessages per second, ours (batch, ring, reader) over the raw ring, one packet per message:\n");
    for (int toCenter : {0, 1})
        for (int len : {32, 2048})
            for (int worlds : {1, 7})
                for (int comp : {0, 1}) {
                    char label[96], ours[96], ceil[64];
                    std::snprintf(label, sizeof label, "%s %4d B, %d world(s), %s", toCenter ? "world->center" : "center->world",
                                  len, worlds, comp ? "compressed" : "plain");
                    std::snprintf(ours, sizeof ours, "BM_Messaging/%d/%d/%d/%d", len, worlds, comp, toCenter);
                    std::snprintf(ceil, sizeof ceil, "BM_RawRing/%d/%d", len, worlds);
                    rep.PrintRateRatio(label, ours, ceil);
                }
    benchmark::Shutdown();
    return 0;
}
