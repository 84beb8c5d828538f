#include "tools/fakebilling/fake_billing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// The service's frames stay within 1500 bytes: 30 gifts of 48 bytes after the 28-byte head and the seal.
constexpr size_t kMaxGifts = 30;
constexpr u32 kMaxIn = 2048;  // the largest frame taken; the server's audit answer reaches 1576
constexpr u32 kBind = 0x10000001u, kUnbind = 0x10000002u, kHandSet = 0x10001001u;
constexpr u32 kJoinAuth = 0x10003801u, kOnlineCount = 0x10002003u, kActivityList = 0x10003509u;

void Put16(u8* p, u16 v) {
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
}
void Put32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<u8>(v >> (24 - 8 * i));
}
void Put64(u8* p, u64 v) {
    Put32(p, static_cast<u32>(v >> 32));
    Put32(p + 4, static_cast<u32>(v));
}
u32 Get32(const u8* p) {
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}

void Seal(std::vector<u8>& f) {
    const u32 n = static_cast<u32>(f.size());
    f[n - 4] = f[n - 3] = 0;
    Put16(f.data() + n - 2, SFakeBilling::Crc(f.data(), n));
}

u64 NowMs() {
    return static_cast<u64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

}  // namespace

u32 SFakeFrame::command() const { return U32(4); }
u32 SFakeFrame::sequence() const { return U32(8); }
u32 SFakeFrame::U32(u32 at) const { return at + 4 <= bytes.size() ? Get32(bytes.data() + at) : 0; }
u64 SFakeFrame::U64(u32 at) const { return static_cast<u64>(U32(at)) << 32 | U32(at + 4); }
u16 SFakeFrame::U16(u32 at) const {
    return at + 2 <= bytes.size() ? static_cast<u16>(bytes[at] << 8 | bytes[at + 1]) : 0;
}

u16 SFakeBilling::Crc(const u8* data, u32 len) {
    // Bit by bit: reflected 0x1021, register 0, result complemented.
    u16 r = 0;
    for (u32 i = 0; i + 2 < len; ++i) {
        r ^= data[i];
        for (int b = 0; b < 8; ++b) r = (r & 1) ? static_cast<u16>((r >> 1) ^ 0x8408) : static_cast<u16>(r >> 1);
    }
    return static_cast<u16>(~r);
}

std::vector<u8> SFakeBilling::Frame(u32 len, u32 command, u32 sequence, u32 gameId, u32 gateId) {
    std::vector<u8> f(len, 0);
    Put16(f.data(), static_cast<u16>(len));
    f[2] = 0x20;
    Put32(f.data() + 4, command);
    Put32(f.data() + 8, sequence);
    Put32(f.data() + 12, gameId);
    Put32(f.data() + 16, gateId);
    return f;
}

SFakeBilling::SFakeBilling() = default;
SFakeBilling::~SFakeBilling() { Stop(); }

bool SFakeBilling::Start(u16 port, std::string* why) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 8) != 0) {
        if (why) *why = std::string("cannot listen: ") + strerror(errno);
        if (m_listen >= 0) close(m_listen);
        m_listen = -1;
        return false;
    }
    socklen_t l = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &l);
    m_port = ntohs(a.sin_port);
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void SFakeBilling::Stop() {
    if (!m_thread.joinable()) return;
    m_stop = true;
    m_thread.join();
    for (std::atomic<int>* fd : {&m_payFd, &m_chgFd}) {
        int f = fd->exchange(-1);
        if (f >= 0) close(f);
    }
    close(m_listen);
    m_listen = -1;
}

void SFakeBilling::SetAnswer(u32 command, i32 result, u32 accountId, u8 authByte) {
    std::lock_guard<std::mutex> g(m_lock);
    m_answers[command] = Answer{result, accountId, authByte};
}

void SFakeBilling::DropPayment() {
    int f = m_payFd.exchange(-1);
    if (f >= 0) {
        shutdown(f, SHUT_RDWR);
        close(f);
    }
}

void SFakeBilling::SendOn(int fd, const std::vector<u8>& bytes) {
    if (fd < 0) return;
    std::lock_guard<std::mutex> g(m_sendLock);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void SFakeBilling::SendRaw(const std::vector<u8>& bytes) { SendOn(m_payFd, bytes); }

std::vector<SFakeFrame> SFakeBilling::Frames() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_frames;
}
std::vector<SFakeFrame> SFakeBilling::RechargeFrames() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_chgFrames;
}

int SFakeBilling::WaitFrame(u32 command, int from, u32 ms) const {
    const u64 end = NowMs() + ms;
    do {
        {
            std::lock_guard<std::mutex> g(m_lock);
            for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < m_frames.size(); ++i)
                if (m_frames[i].command() == command) return static_cast<int>(i);
        }
        usleep(2000);
    } while (NowMs() < end);
    return -1;
}

int SFakeBilling::WaitRechargeFrame(u32 command, int from, u32 ms) const {
    const u64 end = NowMs() + ms;
    do {
        {
            std::lock_guard<std::mutex> g(m_lock);
            for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < m_chgFrames.size(); ++i)
                if (m_chgFrames[i].command() == command) return static_cast<int>(i);
        }
        usleep(2000);
    } while (NowMs() < end);
    return -1;
}

bool SFakeBilling::ConnectRecharge(const char* host, u16 port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (fd < 0 || inet_pton(AF_INET, host, &a.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    int old = m_chgFd.exchange(fd);
    if (old >= 0) close(old);
    return true;
}

void SFakeBilling::CloseRecharge() {
    int f = m_chgFd.exchange(-1);
    if (f >= 0) {
        shutdown(f, SHUT_RDWR);
        close(f);
    }
}

void SFakeBilling::SendBind(u32 gateId, u32 sequence) {
    std::vector<u8> f = Frame(40, kBind, sequence, 0, gateId);
    Seal(f);
    SendOn(m_chgFd, f);
}

void SFakeBilling::SendHandSet(u32 gateId, u32 sequence) {
    std::vector<u8> f = Frame(24, kHandSet, sequence, 0, gateId);
    Seal(f);
    SendOn(m_chgFd, f);
}

void SFakeBilling::SendCharge(u32 gameId, u32 gateId, u64 detailId, u32 accountId, u16 channel, u16 kind,
                              u32 amount, u32 sequence) {
    std::vector<u8> f = Frame(48, 0x10003401u, sequence, gameId, gateId);
    Put64(f.data() + 20, detailId);
    Put32(f.data() + 28, accountId);
    Put16(f.data() + 36, channel);
    Put16(f.data() + 38, kind);
    Put32(f.data() + 40, amount);
    Seal(f);
    SendOn(m_chgFd, f);
}

void SFakeBilling::SendAudit(u32 gameId, u32 gateId, u32 a, u16 b, u64 lower, u64 upper, u32 sequence) {
    std::vector<u8> f = Frame(52, 0x10003404u, sequence, gameId, gateId);
    Put32(f.data() + 20, a);
    Put16(f.data() + 30, b);
    Put64(f.data() + 32, lower);
    Put64(f.data() + 40, upper);
    Seal(f);
    SendOn(m_chgFd, f);
}

void SFakeBilling::SendAccount(u32 gameId, u32 gateId, u32 accountId, const char* account, const char* text,
                               u32 sequence) {
    const u32 tl = static_cast<u32>(strnlen(text, 256));
    std::vector<u8> f = Frame(56 + tl + 4, 0x10003001u, sequence, gameId, gateId);
    Put32(f.data() + 20, accountId);
    std::memcpy(f.data() + 24, account, strnlen(account, 32));
    std::memcpy(f.data() + 56, text, tl);
    Seal(f);
    SendOn(m_chgFd, f);
}

void SFakeBilling::SetActivityList(const std::vector<SFakeGift>& gifts) {
    std::lock_guard<std::mutex> g(m_lock);
    m_gifts.assign(gifts.begin(), gifts.size() > kMaxGifts ? gifts.begin() + kMaxGifts : gifts.end());
}

void SFakeBilling::Run() {
    std::vector<u8> payIn, chgIn;
    while (!m_stop) {
        pollfd p[3] = {{m_listen, POLLIN, 0}, {m_payFd, POLLIN, 0}, {m_chgFd, POLLIN, 0}};
        if (poll(p, 3, 20) <= 0) continue;
        if (p[0].revents & POLLIN) {
            int c = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                int one = 1;
                setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                int old = m_payFd.exchange(c);
                if (old >= 0) close(old);
                payIn.clear();
                ++m_accepted;
            }
        }
        if (p[1].fd >= 0 && p[1].fd == m_payFd && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadFrames(p[1].fd, payIn, true);
        if (p[2].fd >= 0 && p[2].fd == m_chgFd && (p[2].revents & (POLLIN | POLLHUP | POLLERR)))
            ReadFrames(p[2].fd, chgIn, false);
    }
}

void SFakeBilling::ReadFrames(int fd, std::vector<u8>& pending, bool payment) {
    u8 buf[8192];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            std::atomic<int>& slot = payment ? m_payFd : m_chgFd;
            int expected = fd;
            if (slot.compare_exchange_strong(expected, -1)) close(fd);
            pending.clear();
        }
        return;
    }
    pending.insert(pending.end(), buf, buf + n);
    while (pending.size() >= 2) {
        const u32 len = static_cast<u32>(pending[0] << 8 | pending[1]);
        if (len < 20 || len > kMaxIn) {
            pending.clear();  // not a frame of this protocol: give up on the stream
            return;
        }
        if (pending.size() < len) return;
        SFakeFrame f;
        f.bytes.assign(pending.begin(), pending.begin() + len);
        pending.erase(pending.begin(), pending.begin() + len);
        const u32 cmd = f.command();
        f.crcOk = cmd == kJoinAuth ? true : len >= 4 && f.U16(len - 2) == Crc(f.bytes.data(), len);
        {
            std::lock_guard<std::mutex> g(m_lock);
            (payment ? m_frames : m_chgFrames).push_back(f);
        }
        if (payment) OnPayment(f);
    }
}

void SFakeBilling::OnPayment(const SFakeFrame& in) {
    if (m_silent || !in.crcOk) return;
    const u32 cmd = in.command();
    const u32 seq = in.sequence();
    const u32 game = in.U32(12), gate = in.U32(16);
    if (cmd == kOnlineCount || (cmd >> 16) != 0x1000) return;
    std::vector<u8> r;
    if (cmd == kBind) {
        r = Frame(32, 0x20000001u, seq, game, gate);
        Put32(r.data() + 20, static_cast<u32>(m_bindResult.load()));
        Put32(r.data() + 24, gate);
    } else if (cmd == kHandSet) {
        r = Frame(24, 0x20001001u, seq, game, gate);
    } else if (cmd == kUnbind) {
        r = Frame(28, 0x20000002u, seq, game, gate);
        Put32(r.data() + 20, 1);
    } else if (cmd == kActivityList) {
        std::vector<SFakeGift> gifts;
        i32 result = 1;
        {
            std::lock_guard<std::mutex> g(m_lock);
            gifts = m_gifts;
            auto it = m_answers.find(cmd);
            if (it != m_answers.end()) result = it->second.result;
        }
        // [20] result, [24] count, then 48 bytes a gift: id, text (32), count, begin, end.
        r = Frame(static_cast<u32>(28 + 48 * gifts.size() + 4), (cmd & 0xFFFFu) | 0x20000000u, seq, game, gate);
        Put32(r.data() + 20, static_cast<u32>(result));
        Put32(r.data() + 24, static_cast<u32>(gifts.size()));
        for (size_t i = 0; i < gifts.size(); ++i) {
            u8* e = r.data() + 28 + 48 * i;
            Put32(e, gifts[i].id);
            std::memcpy(e + 4, gifts[i].text.data(), gifts[i].text.size() < 31 ? gifts[i].text.size() : 31);
            Put32(e + 36, gifts[i].count);
            Put32(e + 40, gifts[i].begin);
            Put32(e + 44, gifts[i].end);
        }
    } else {
        Answer a{1, 1000, 1};
        {
            std::lock_guard<std::mutex> g(m_lock);
            auto it = m_answers.find(cmd);
            if (it != m_answers.end()) a = it->second;
        }
        r = Frame(48, (cmd & 0xFFFFu) | 0x20000000u, seq, game, gate);
        Put32(r.data() + 20, static_cast<u32>(a.result));
        Put32(r.data() + 24, a.accountId);
        r[29] = a.authByte;
        // Purchase, item-use and exchange answers name the record they take.
        if (cmd == 0x10003701u || cmd == 0x10003709u) Put64(r.data() + 24, in.U64(20));
        if (cmd == 0x10003703u) Put64(r.data() + 24, in.U64(28));
    }
    Seal(r);
    SendOn(m_payFd, r);
}
