// Frames per second that the billing link takes in through Process(100) over loopback TCP, each frame read
// whole and its CRC-16 checked, against the ceiling: a bare reader on a plain socket that splits the same
// stream into frames and checks each CRC-16.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/support/bench_line.h"
#include "center/login/payment_quillmar.h"
#include "tests/center/login/silent_payment.h"
#include "platform/crc16.h"

namespace {

using orvbench::Median;

// One stream is 400,000 × 24 = 9,600,000 bytes, and both sides are fed the same bytes, so their
// rates differ only by the work of the reader.
constexpr u32 kFrames = 400000;
constexpr u32 kFrameSize = 24;
const int kRounds = orvbench::Few(5);

using NoCallBack = orvtest::SSilentPayment;

// Wraps the core number to the machine: with two cores, 1 stays 1 and 2 becomes 0, while with one
// core both threads share core 0. The max guards the modulo, since hardware_concurrency may return
// 0. The result is ignored, so where pinning is refused the thread simply runs unpinned.
void Pin(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core % static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Binding with port 0 lets the kernel pick a free port, which getsockname then reads back for the
// caller to connect to. Returns -1 if bind or listen fails.
int Listen(u16& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) return -1;
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    port = ntohs(a.sin_port);
    return fd;
}

// send may take only part of the buffer, so this loops until all n bytes are handed over.
// MSG_NOSIGNAL turns a closed peer into a false return instead of a SIGPIPE that would end the
// process.
bool SendAll(int fd, const u8* p, size_t n) {
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// kFrames hand-set replies, built once.
std::vector<u8> Stream() {
    std::vector<u8> s(static_cast<size_t>(kFrames) * kFrameSize);
    // Sequence numbers run from 1 to kFrames. Bytes that the frame helpers leave unwritten stay
    // zero from the vector's initialisation.
    for (u32 i = 0; i < kFrames; ++i) {
        u8* f = s.data() + static_cast<size_t>(i) * kFrameSize;
        PayFrameHead(f, kFrameSize, kPayCmdHandSetReply, i + 1, 1, 1);
        PayFrameSeal(f, kFrameSize);
    }
    return s;
}

// Our side: the link binds to this service, which then sends the whole stream; the frames taken per second.
double OursOnce(const std::vector<u8>& stream) {
    u16 port = 0;
    int lfd = Listen(port);
    if (lfd < 0) return 0;
    std::thread service([&] {
        Pin(1);
        int c = accept(lfd, nullptr, nullptr);
        u8 bind[108];
        size_t got = 0;
        // TCP may deliver the 108-byte bind request in pieces, so it is gathered whole before its
        // sequence number at offset 8 is echoed in the reply.
        while (got < sizeof bind) {
            ssize_t k = recv(c, bind + got, sizeof bind - got, 0);
            if (k <= 0) return;
            got += static_cast<size_t>(k);
        }
        u8 r[32] = {};
        PayFrameHead(r, 32, kPayCmdBindReply, PayGet32(bind + 8), 1, 1);
        PayPut32(r + 20, 1);
        // Sealing comes last, after the word at offset 20 is set, because the checksum must match
        // the finished frame.
        PayFrameSeal(r, 32);
        SendAll(c, r, sizeof r);
        SendAll(c, stream.data(), stream.size());
        // The unbind is answered at once; the socket stays open until the link closes it.
        std::vector<u8> in;
        u8 buf[512];
        for (bool done = false; !done;) {
            ssize_t k = recv(c, buf, sizeof buf, 0);
            if (k <= 0) break;
            in.insert(in.end(), buf, buf + k);
            // Parsing waits for the 20-byte head and then for the full length it states; a partial
            // frame stays in the buffer for the next recv.
            while (in.size() >= 20 && in.size() >= PayGet16(in.data())) {
                const u32 len = PayGet16(in.data());
                // A length shorter than the head ends the loop; a length of 0 would otherwise
                // erase nothing and spin here forever.
                if (len < 20) {
                    done = true;
                    break;
                }
                if (PayGet32(in.data() + 4) == kPayCmdUnbind) {
                    u8 u[28] = {};
                    PayFrameHead(u, 28, kPayCmdUnbindReply, PayGet32(in.data() + 8), 1, 1);
                    PayPut32(u + 20, 1);
                    PayFrameSeal(u, 28);
                    SendAll(c, u, sizeof u);
                    in.clear();
                    break;
                }
                in.erase(in.begin(), in.begin() + len);
            }
        }
        close(c);
    });
    Pin(2);
    NoCallBack cb;
    IPayment* link = SCreatePayment(0);
    double rate = 0;
    if (link->Start("127.0.0.1", port, "", 0, "bench", "bench", 1, 1, &cb, 1) == 1) {
        _ORV_PaymentInfo info{};
        const double t0 = Seconds();
        do {
            // The target is kFrames + 1 because the bind reply is counted as well as the stream.
            // After 60 seconds the loop gives up and the rate stays 0, which marks the round as
            // unfinished.
            link->Process(100);
            link->GetPaymentInfo(info);
        } while (info.payRecv < kFrames + 1 && Seconds() - t0 < 60);
        const double t = Seconds() - t0;
        if (info.payRecv >= kFrames + 1) rate = kFrames / t;
    }
    // Close must come before the join: the service thread keeps reading until the link's socket
    // closes.
    link->Close();
    link->Release();
    service.join();
    close(lfd);
    return rate;
}

// The ceiling: a plain socket read into a buffer, split by the length field, each frame's CRC-16 checked.
double CeilingOnce(const std::vector<u8>& stream) {
    u16 port = 0;
    int lfd = Listen(port);
    if (lfd < 0) return 0;
    std::thread service([&] {
        Pin(1);
        int c = accept(lfd, nullptr, nullptr);
        SendAll(c, stream.data(), stream.size());
        u8 drain[16];
        // Holds the connection open after the last byte until the reader shuts its end down.
        while (recv(c, drain, sizeof drain, 0) > 0) {
        }
        close(c);
    });
    Pin(2);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    double rate = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        // Each recv asks for up to 32768 bytes behind whatever is left over, so the extra
        // kPayMaxFrame leaves room for an unfinished frame.
        std::vector<u8> buf(32768 + kPayMaxFrame);
        size_t have = 0;
        u32 frames = 0, good = 0;
        const double t0 = Seconds();
        while (frames < kFrames) {
            ssize_t k = recv(fd, buf.data() + have, 32768, 0);
            if (k <= 0) break;
            have += static_cast<size_t>(k);
            size_t at = 0;
            while (have - at >= 2) {
                const u32 len = PayGet16(buf.data() + at);
                if (have - at < len) break;
                good += PayFrameCrcOk(buf.data() + at, len);
                ++frames;
                at += len;
            }
            // Moves the unfinished tail to the front. For example, a first read of 32768 bytes
            // holds 1365 frames (32760 bytes), so 8 bytes move down and the next recv writes at
            // offset 8.
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
        }
        const double t = Seconds() - t0;
        // A short stream or a single bad CRC leaves the rate at 0.
        if (frames == kFrames && good == kFrames) rate = kFrames / t;
    }
    // Ends the service thread's drain loop, without which the join below would wait forever.
    shutdown(fd, SHUT_RDWR);
    close(fd);
    service.join();
    close(lfd);
    return rate;
}

}  // namespace

int main() {
    const std::vector<u8> stream = Stream();
    std::vector<double> ours, ceiling;
    // The two sides alternate, so a slow drift of the machine falls on both.
    for (int r = 0; r < kRounds; ++r) {
        ours.push_back(OursOnce(stream));
        ceiling.push_back(CeilingOnce(stream));
    }
    const double o = Median(ours), c = Median(ceiling);
    auto spread = [](const std::vector<double>& v) {
        auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return orvbench::Fmt("%.0f..%.0f", *lo, *hi);
    };
    std::printf("billing link frames/s per round: ours %s, ceiling %s\n", spread(ours).c_str(), spread(ceiling).c_str());
    if (o <= 0 || c <= 0) {
        std::printf("billing link bench: a round did not finish (ours %.0f, ceiling %.0f)\n", o, c);
        return 1;
    }
    // The ratio is ours over the ceiling: 2 million against 4 million frames/s would give 0.5.
    orvbench::PrintRatio("billing frames in through Process(100)", orvbench::Fmt("%.0f frames/s", o),
                         orvbench::Fmt("%.0f frames/s", c), o / c);
    return 0;
}
