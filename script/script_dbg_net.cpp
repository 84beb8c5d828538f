#include "script/script_dbg_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "script/scriptenv.h"

namespace {

constexpr int kSockBuf = 1048576;

void SetBuffers(int fd) {
    int v = kSockBuf;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &v, sizeof(v));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &v, sizeof(v));
}

u32 MakeAddr(const char* ip, i32 port, sockaddr_in& sa) {
    if (!ip || port < 0 || port > 65535) return 0;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<u16>(port));
    return inet_pton(AF_INET, ip, &sa.sin_addr) == 1 ? 1 : 0;
}

class SScriptDbgNetConnection final : public IScriptDbgNetConnection {
public:
    explicit SScriptDbgNetConnection(int fd) : m_fd(fd) {}
    ~SScriptDbgNetConnection() override {
        if (m_fd >= 0) close(m_fd);
    }

    u32 IsConnecting() override { return m_alive; }

    u32 Send(const void* buffer, i32 length) override {
        if (!buffer || length <= 0 || length > kSDbgMaxPayload) return 0;
        if (!m_alive) return 0;
        u8 head[2] = {static_cast<u8>(length & 0xFF), static_cast<u8>((length >> 8) & 0xFF)};
        iovec iov[2] = {{head, 2}, {const_cast<void*>(buffer), static_cast<size_t>(length)}};
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = 2;
        ssize_t n;
        do {
            n = sendmsg(m_fd, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        if (n == length + 2) return 1;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) Drop("send queue full");
        else Drop(n < 0 ? "send failed" : "send queue full");
        return 0;
    }

    i32 Recv(void* buffer, i32 size) override {
        if (!buffer || size <= 0 || !m_alive) return 0;
        if (m_pending == 0) {
            u8 head[2];
            ssize_t n = PeekOrRead(head, 2, MSG_PEEK);
            if (n < 2) return 0;
            if (PeekOrRead(head, 2, 0) != 2) return 0;
            u32 len = head[0] | (static_cast<u32>(head[1]) << 8);
            if (len & 0x8000u) {
                Drop("frame length with its high bit set");
                return 0;
            }
            if (len == 0) return 0;
            m_pending = static_cast<i32>(len);
        }
        if (m_pending > size) {
            Drop("frame larger than the receive buffer");
            return 0;
        }
        ssize_t n = PeekOrRead(buffer, static_cast<size_t>(m_pending), MSG_PEEK);
        if (n < m_pending) return 0;
        if (PeekOrRead(buffer, static_cast<size_t>(m_pending), 0) != m_pending) return 0;
        i32 len = m_pending;
        m_pending = 0;
        return len;
    }

    void Release() override { delete this; }

    void Drop(const char* why) override {
        if (!m_alive) return;
        m_alive = 0;
        if (why) std::fprintf(stderr, "script debugger: connection closed: %s\n", why);
        shutdown(m_fd, SHUT_RDWR);
    }

private:
    // One non-waiting receive; the peer closing or a hard error marks the connection dead. Returns the bytes
    // seen, or -1 when nothing is there (yet).
    ssize_t PeekOrRead(void* buf, size_t len, int flags) {
        ssize_t n;
        do {
            n = recv(m_fd, buf, len, flags | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            m_alive = 0;
            return -1;
        }
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) m_alive = 0;
            return -1;
        }
        return n;
    }

    int m_fd;
    u32 m_alive = 1;
    i32 m_pending = 0;
};

class SScriptDbgNetServer final : public IScriptDbgNetServer {
public:
    ~SScriptDbgNetServer() override { Close(); }

    u32 Open(const char* ip, i32 port) override {
        if (m_fd >= 0) return 0;
        sockaddr_in sa;
        if (!MakeAddr(ip, port, sa)) return 0;
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        int fl = fcntl(fd, F_GETFL, 0);
        if (fl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) < 0 ||
            bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || listen(fd, 128) != 0) {
            close(fd);
            return 0;
        }
        m_fd = fd;
        return 1;
    }

    void Close() override {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

    IScriptDbgNetConnection* AcceptConnection() override {
        if (m_fd < 0) return nullptr;
        int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return nullptr;
        SetBuffers(fd);
        auto* c = new (std::nothrow) SScriptDbgNetConnection(fd);
        if (!c) close(fd);
        return c;
    }

    i32 GetPort() override {
        if (m_fd < 0) return 0;
        sockaddr_in sa{};
        socklen_t len = sizeof(sa);
        if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
        return ntohs(sa.sin_port);
    }

    void Release() override { delete this; }

private:
    int m_fd = -1;
};

}  // namespace

void InitNetwork() {}

IScriptDbgNetServer* CreateScriptDbgNetServer() {
    InitNetwork();
    return new (std::nothrow) SScriptDbgNetServer;
}

IScriptDbgNetConnection* CreateScriptDbgNetConnection(const char* ip, i32 port) {
    InitNetwork();
    sockaddr_in sa;
    if (!MakeAddr(ip, port, sa)) return nullptr;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    SetBuffers(fd);
    int r;
    do {
        r = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        close(fd);
        return nullptr;
    }
    auto* c = new (std::nothrow) SScriptDbgNetConnection(fd);
    if (!c) close(fd);
    return c;
}

u32 TimeHelper() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<u32>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

SScriptDBGRPCCaller::SScriptDBGRPCCaller(IScriptDbgNetConnection* connection, const char* name)
    : m_conn(connection) {
    size_t n = name ? std::strlen(name) : 0;
    if (n + 2 > static_cast<size_t>(kSDbgRPCMax)) return;
    m_buf[0] = static_cast<char>(SDBG_MSG_RPC);
    if (n) std::memcpy(m_buf + 1, name, n);
    m_buf[n + 1] = '\0';
    m_headLen = static_cast<i32>(n + 2);
    Create(m_buf + m_headLen, kSDbgRPCMax - m_headLen);
}

u32 SScriptDBGRPCCaller::DoCall() {
    if (!m_conn) return 0;
    m_conn->Send(m_buf, m_headLen + GetPackedSize());
    return 1;
}

u32 SScriptDbgDeliverRPC(IScriptEnv* env, const char* gate, void* obj, const char* className, char* payload,
                         i32 length) {
    if (!payload || length < 2) return 0;
    const char* name = payload + 1;
    const void* zero = std::memchr(name, 0, static_cast<size_t>(length - 1));
    if (!zero) return 0;
    if (!env || !gate) return 1;
    i32 nameLen = static_cast<i32>(static_cast<const char*>(zero) - name);
    i32 valuesAt = 1 + nameLen + 1;

    char path[256];
    std::snprintf(path, sizeof(path), "%s:%.*s", gate, nameLen > 255 ? 255 : nameLen, name);
    i32 top = env->GetTopIdx();
    env->PushVal(SSCRIPTOBJARG{obj, className});
    if (!env->SetGlobal(gate)) {
        env->SetTopIdx(top);
        return 1;
    }
    {
        SScriptCallHelper call(env, path, 1);
        if (!call.IsReady()) return 1;
        if (valuesAt < length) {
            SSCRIPTPAKARG pak{payload + valuesAt, length - valuesAt};
            if (!env->PushVal(pak)) return 1;
        }
        call.DoCall();
    }
    env->SetTopIdx(top);
    return 1;
}
