// Messages per second through a world player's send path (batched into 8192-byte buffers, flushed once per
// pass, compressed from 128 bytes) against the same batches framed by memcpy and compressed by a direct
// lzo1x_1_compress call, in the same run. Both hand each packet to a sink that copies it, as a send ring does.
#include <lzo/lzo1x.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/sink_conn.h"
#include "compress/mlzocompressor.h"
#include "core/runner_mgr.h"
#include "core/world_core.h"
#include "world/player/wplayer_messager.h"

namespace {

using orvbench::SinkConn;

// A pass's worth of game messages: attribute updates, positions, short texts.
std::vector<std::string> Messages() {
    std::vector<std::string> m;
    // The seed is fixed, so each run builds the same messages. The unsigned product wraps at 32
    // bits, and the kind is taken from the upper half because the low bits of such a generator
    // repeat quickly.
    u32 x = 11;
    for (int i = 0; i < 4096; ++i) {
        x = x * 214013u + 2531011u;
        u32 kind = (x >> 16) % 3;
        if (kind == 0) {
            u8 a[6] = {19, static_cast<u8>((x >> 8) % 19), static_cast<u8>(x >> 20), 0, 0, 0};
            m.emplace_back(reinterpret_cast<char*>(a), 6);
        } else if (kind == 1) {
            u8 p[24] = {3, 1, static_cast<u8>(x >> 12), 0, 0, 0, 7, 0};
            std::memcpy(p + 8, &x, 4);
            m.emplace_back(reinterpret_cast<char*>(p), 24);
        } else {
            char t[48];
            // The longest text is 24 bytes, well inside the buffer, so n is the number of bytes
            // really written; the terminator is not sent.
            int n = std::snprintf(t, sizeof t, "\x11" "role_%04u says hello %u", (x >> 8) % 5000, x % 97);
            m.emplace_back(t, static_cast<size_t>(n));
        }
    }
    return m;
}

// 4096 messages make exactly 64 passes, so no partial batch is left over at the end of a
// repetition.
constexpr u32 kPerPass = 64;

double Ours(const std::vector<std::string>& msgs, SinkConn& conn, u32 reps) {
    SWPlayerMessager m;
    m.Init(-1, &conn, 1);
    auto t0 = std::chrono::steady_clock::now();
    for (u32 r = 0; r < reps; ++r)
        for (size_t i = 0; i < msgs.size(); ++i) {
            m.SendMsg(reinterpret_cast<const u8*>(msgs[i].data()), static_cast<u32>(msgs[i].size()), 0);
            if (i % kPerPass == kPerPass - 1) m.FlushNagleBuff();
        }
    // Flushed inside the timed span, so that no message is counted while still waiting in the
    // buffer.
    m.FlushNagleBuff();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(msgs.size()) * reps / s;
}

double Ceiling(const std::vector<std::string>& msgs, SinkConn& conn, u32 reps) {
    // LZO output can be larger than its input when data doesn't compress, so out has twice the
    // size of a batch.
    std::vector<u8> batch(8192), out(16384), work(LZO1X_1_MEM_COMPRESS);
    auto flush = [&](u32 len) {
        // The two head bytes stay outside the compression: input and output both start at offset
        // 2, and the packet is n + 2 bytes long.
        if (len < 128) {
            conn.SendPak(batch.data(), len);
            return;
        }
        lzo_uint n = 0;
        lzo1x_1_compress(batch.data() + 2, len - 2, out.data() + 2, &n, work.data());
        conn.SendPak(out.data(), static_cast<u32>(n + 2));
    };
    auto t0 = std::chrono::steady_clock::now();
    for (u32 r = 0; r < reps; ++r) {
        // A batch starts behind its two head bytes, and each message adds a 2-byte length: a
        // 6-byte message moves len from 2 to 10. No bound is checked, because 64 messages of at
        // most 24 bytes end at 2 + 64 * 26 = 1666 of 8192. Longer messages or a larger kPerPass
        // must still fit.
        u32 len = 2;
        for (size_t i = 0; i < msgs.size(); ++i) {
            u16 l = static_cast<u16>(msgs[i].size());
            std::memcpy(batch.data() + len, &l, 2);
            std::memcpy(batch.data() + len + 2, msgs[i].data(), l);
            len += 2 + l;
            if (i % kPerPass == kPerPass - 1) {
                flush(len);
                len = 2;
            }
        }
        if (len > 2) flush(len);
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return static_cast<double>(msgs.size()) * reps / s;
}

}  // namespace

int main() {
    if (lzo_init() != LZO_E_OK) return 1;
    IRunnerMgr* runners = SCreateRunnerMgr(2);
    SWorldCore world(1, runners);
    world.SetCompressor(SCreateMiniLzoCompressor());
    // The world gets its compressor and becomes the current core before the first messager is
    // made.
    SCurRunnerCoreScope scope(&world, 1);
    std::vector<std::string> msgs = Messages();
    SinkConn a, b;
    std::vector<double> ours, ceil, ratio;
    for (int round = 0; round < orvbench::Few(7); ++round) {
        ours.push_back(Ours(msgs, a, 200));
        ceil.push_back(Ceiling(msgs, b, 200));
        // The ratio is taken within each round, where both paths ran back to back, so a slow spell
        // of the machine tends to affect both; the median is then taken over these ratios.
        ratio.push_back(ours.back() / ceil.back());
    }
    // Takes its vector by value because it sorts, which leaves the caller's rounds in order.
    auto med = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto spread = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    orvbench::PrintRatio("player send path, messages/s into batched compressed packets",
                         orvbench::Fmt("%.2f M msg/s", med(ours) / 1e6),
                         orvbench::Fmt("%.2f M msg/s (memcpy + lzo1x_1)", med(ceil) / 1e6), med(ratio), 0.8);
    std::printf("ratio spread over 7 rounds: %.2f; bytes out ours %llu, ceiling %llu\n", spread(ratio),
                static_cast<unsigned long long>(a.bytes), static_cast<unsigned long long>(b.bytes));
    world.SetCompressor(nullptr);
    runners->Release();
    return 0;
}
