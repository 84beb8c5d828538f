// libFuzzer entry over the wire between the cores. Two shapes of input, by the first byte's low bit:
// - raw: bytes cut into ring writes of fuzzed sizes and taken out again as packets, as a peer's bytes arrive;
// - batched: messages collected in a batch, flushed (compressed when that is shorter), then damaged at fuzzed
//   places, so that the readers see compressed bodies close to real ones.
// Every packet goes to both sides' readers with the LZO compressor. Nothing may read or write outside the ring,
// the packets or the readers' rooms, whatever the lengths and compressed bodies say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "compress/compressor.h"
#include "compress/mlzocompressor.h"
#include "core/c2w_messager.h"
#include "platform/ringbuffer.h"

namespace {

constexpr u32 kMaxPacket = 16384;

struct STouchSink : IC2WMsgSink {
    u64 sum = 0;
    void OnMessage(const u8* msg, u32 len) override {
        if (len) sum += msg[0] + msg[len - 1];
    }
};

ICompressor* Lzo() {
    static ICompressor* lzo = SCreateMiniLzoCompressor();
    return lzo;
}

void ToReaders(const u8* pak, u32 len) {
    static SC2WReader center(9, SC2W_CENTER_UNPACK);
    static SC2WReader world(16, SC2W_WORLD_UNPACK);
    STouchSink sink;
    center.Dispatch(pak, len, Lzo(), sink);
    world.Dispatch(pak, len, Lzo(), sink);
}

// Each step: one byte sets the next write's size (1..256), then that many bytes go in.
void Raw(const u8* data, size_t size) {
    std::vector<u8> mem(3 * kMaxPacket + 4);
    SRingBuffer ring;
    ring.Init(mem.data(), static_cast<u32>(mem.size()), kMaxPacket);
    size_t at = 0;
    while (at < size) {
        u32 n = 1 + data[at++];
        if (n > size - at) n = static_cast<u32>(size - at);
        u32 sent = n ? ring.SendBuffer(data + at, n) : 0;
        at += n;
        u32 len = 0;
        while (u8* pak = ring.RecvPak(len)) ToReaders(pak, len);
        if (ring.IsBroken() || (n && !sent)) break;
    }
}

struct SCapture {
    std::vector<std::vector<u8>> paks;
    static i32 Send(void* ctx, const u8* data, u32 len) {
        static_cast<SCapture*>(ctx)->paks.emplace_back(data, data + len);
        return 1;
    }
};

// Byte 0: how many damage pairs (position in 256ths of the packet, xor mask) close the input; then messages, each one length byte
// (a message of 1..256 bytes, repeated to reach the length when the input runs short) and its bytes.
void Batched(const u8* data, size_t size) {
    if (size < 2) return;
    size_t pairs = data[0] % 8;
    if (size < 1 + 2 * pairs) return;
    const u8* damage = data + size - 2 * pairs;
    size_t end = size - 2 * pairs;
    SMsgBatch batch;
    SCapture cap;
    std::vector<u8> msg;
    for (size_t at = 1; at < end;) {
        u32 n = 1 + data[at++];
        msg.clear();
        for (u32 i = 0; i < n; ++i) msg.push_back(at < end ? data[at + (i % (end - at))] : 0x41);
        at += n < end - at ? n : end - at;
        batch.Cache(msg.data(), n, Lzo(), &SCapture::Send, &cap, 0);
    }
    batch.Flush(Lzo(), &SCapture::Send, &cap, 0);
    for (auto& pak : cap.paks) {
        for (size_t i = 0; i < pairs && !pak.empty(); ++i) pak[damage[2 * i] * pak.size() / 256] ^= damage[2 * i + 1];
        ToReaders(pak.data(), static_cast<u32>(pak.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        Batched(data + 1, size - 1);
    else
        Raw(data + 1, size - 1);
    return 0;
}
