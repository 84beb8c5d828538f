#include "platform/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/time.h"
#include "platform/utility.h"

namespace {

constexpr u32 kMaxArgs = 10;
constexpr u32 kRingSize = 4096;
constexpr u32 kMaxPacket = 1024;
// How long the reader and writer block in one wait before they look at the running flag again.
constexpr i32 kPollMs = 10;

void CopyWord(char* out, u32 size, const char* from, size_t n, bool dropQuotes) {
    if (!out || size == 0) return;
    u32 k = 0;
    for (size_t i = 0; i < n && k + 1 < size; ++i) {
        if (dropQuotes && from[i] == '"') continue;
        out[k++] = from[i];
    }
    out[k] = 0;
}

}  // namespace

const char* SParseCommandLine(const char* line, char* firstWord, u32 wordSize) {
    if (!line) return nullptr;
    const char* space = strchr(line, ' ');
    if (!space) {
        CopyWord(firstWord, wordSize, line, strlen(line), false);
        return nullptr;
    }
    if (const char* end = SStrIsInSec(line, space, '"', '"')) {
        CopyWord(firstWord, wordSize, line, static_cast<size_t>(end - line), true);
        if (!*end) return nullptr;
        return *end == ' ' ? end + 1 : end;
    }
    CopyWord(firstWord, wordSize, line, static_cast<size_t>(space - line), false);
    return space + 1;
}

i32 SCatCommandLine(char* buffer, u32 size, const char* const* arguments, u32 count) {
    if (!buffer || !arguments || size == 0) return 0;
    u32 len = 0;
    for (u32 i = 0; i < count; ++i) {
        const char* a = arguments[i];
        if (!a) return 0;
        const bool quote = strchr(a, ' ') != nullptr;
        const size_t n = strlen(a);
        if (len + 1 + n + (quote ? 2 : 0) + 1 > size) return 0;
        buffer[len++] = ' ';
        if (quote) buffer[len++] = '"';
        memcpy(buffer + len, a, n);
        len += static_cast<u32>(n);
        if (quote) buffer[len++] = '"';
    }
    buffer[len] = 0;
    return 1;
}

i32 SProcessCreate(const char* commandLine, i32 outFd, i32 inFd, const i32* closeFds, u32) {
    if (!commandLine) return -1;
    // Everything the child needs is prepared before the fork: after it only async-signal-safe calls are made.
    char words[kMaxArgs][ORV_MAX_PATH];
    char* argv[kMaxArgs + 1];
    u32 argc = 0;
    const char* rest = commandLine;
    while (rest && argc < kMaxArgs) {
        rest = SParseCommandLine(rest, words[argc], ORV_MAX_PATH);
        if (words[argc][0]) {
            argv[argc] = words[argc];
            ++argc;
        }
    }
    if (argc == 0) return -1;
    argv[argc] = nullptr;

    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (closeFds) {
            if (closeFds[0] >= 0) close(closeFds[0]);
            if (closeFds[1] >= 0) close(closeFds[1]);
        }
        if (outFd >= 0) {
            dup2(outFd, 1);
            dup2(outFd, 2);
        }
        if (inFd >= 0) dup2(inFd, 0);
        if (outFd > 2) close(outFd);
        if (inFd > 2 && inFd != outFd) close(inFd);
        execvp(argv[0], argv);
        _exit(127);
    }
    SFileClose(outFd);
    if (inFd != outFd) SFileClose(inFd);
    return pid;
}

i32 SProcessWait(i32 pid, i32& exitCode, u32 timeoutMs) {
    if (pid == -1) return 0;
    i32 status = 0;
    if (timeoutMs == 0xFFFFFFFFu) {
        pid_t r;
        do {
            r = waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r != pid) return 0;
    } else {
        const u32 start = SGetMilliSecondes();
        for (;;) {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            if (r < 0 && errno != EINTR) return 0;
            SThreadYield();
            if (SGetMilliSecondes() - start >= timeoutMs) return 0;
        }
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 1;
}

i32 SProcessKill(i32 pid, i32) {
    if (pid <= 0) return 0;  // 0 and negatives would signal whole process groups
    return kill(pid, SIGKILL) == 0 ? 1 : 0;
}

void SProcessExit(i32 code) {
    exit(code);
}

i32 SProcessGetCurID() {
    return static_cast<i32>(getpid());
}

i32 SProcessGetID(i32 handle) {
    return handle;
}

void SProcessClose(i32) {}

SInteractProcess::~SInteractProcess() {
    Close();
}

i32 SInteractProcess::Create(const char* commandLine, u32 flags) {
    if (m_running.load() || m_pid != -1 || !commandLine) return 0;
    if (!m_out.Init(m_outMem, kRingSize, kMaxPacket) || !m_in.Init(m_inMem, kRingSize, kMaxPacket)) return 0;
    if (!SPipeCreate(m_outPipe)) return 0;
    if (!SPipeCreate(m_inPipe)) {
        SPipeClose(m_outPipe);
        return 0;
    }
    const i32 parentEnds[2] = {m_outPipe.rd, m_inPipe.wr};
    m_pid = SProcessCreate(commandLine, m_outPipe.wr, m_inPipe.rd, parentEnds, flags);
    // The child's ends are closed in this process either way.
    m_outPipe.wr = -1;
    m_inPipe.rd = -1;
    if (m_pid == -1) {
        SPipeClose(m_outPipe);
        SPipeClose(m_inPipe);
        return 0;
    }
    m_running.store(1);
    m_reader.SetTarget(this, &SInteractProcess::ReaderLoop);
    m_writer.SetTarget(this, &SInteractProcess::WriterLoop);
    if (!m_reader.Start(0) || !m_writer.Start(0)) {
        Close();
        return 0;
    }
    return 1;
}

void SInteractProcess::ReaderLoop() {
    while (m_running.load()) {
        u32 room = 0;
        u8* at = m_out.PreFillEmpty(room);
        if (!at) {
            SThreadYield();
            continue;
        }
        pollfd p{m_outPipe.rd, POLLIN, 0};
        i32 r = poll(&p, 1, kPollMs);
        if (r <= 0) continue;
        u32 got = 0;
        if (SPipeRead(m_outPipe, at, room, got)) {
            m_out.EndFillEmpty(got);
        } else {
            // End of file (the child and its own children closed the pipe): idle until Close.
            SThreadSleep(kPollMs);
        }
    }
}

void SInteractProcess::WriterLoop() {
    // A child that has gone makes writes fail with EPIPE instead of ending the whole process.
    sigset_t pipeSig;
    sigemptyset(&pipeSig);
    sigaddset(&pipeSig, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSig, nullptr);
    while (m_running.load()) {
        u32 len = 0;
        u8* data = m_in.PreSuckData(len);
        if (!data) {
            SThreadYield();
            continue;
        }
        pollfd p{m_inPipe.wr, POLLOUT, 0};
        i32 r = poll(&p, 1, kPollMs);
        if (r <= 0) continue;
        u32 put = 0;
        if (SPipeWrite(m_inPipe, data, len, put)) {
            m_in.EndSuckData(put);
        } else if (errno == EPIPE || (p.revents & (POLLERR | POLLHUP))) {
            m_in.EndSuckData(len);  // nobody reads any more; drop it
        }
    }
}

i32 SInteractProcess::WriteSTD(const void* data, u32 length) {
    if (!m_running.load()) return 0;
    return m_in.Send(data, length);
}

const u8* SInteractProcess::ReadSTD(u32& length) {
    u32 want = length == 0 || length > kMaxPacket ? kMaxPacket : length;
    u32 have = m_out.GetDataSize();
    if (have < want) want = have;
    length = 0;
    if (want == 0) return nullptr;
    const u8* p = m_out.Recv(want);
    if (p) length = want;
    return p;
}

i32 SInteractProcess::Wait(i32& exitCode, u32 timeoutMs) {
    if (m_pid == -1) return 0;
    if (!SProcessWait(m_pid, exitCode, timeoutMs)) return 0;
    m_pid = -1;
    return 1;
}

void SInteractProcess::Close() {
    m_running.store(0);
    // The child goes first: a live silent child must not keep the threads in their waits.
    if (m_pid != -1) SProcessKill(m_pid, 0);
    m_reader.Join();
    m_writer.Join();
    SPipeClose(m_outPipe);
    SPipeClose(m_inPipe);
    if (m_pid != -1) {
        i32 code = 0;
        SProcessWait(m_pid, code, 0xFFFFFFFFu);
        m_pid = -1;
    }
    m_out.Clear();
    m_in.Clear();
}

i32 SSysCommand::Execute(const char* command) {
    if (!command) return Create("/bin/sh", 0);
    char line[4096];
    i32 n = snprintf(line, sizeof(line), "/bin/sh -c \"%s\"", command);
    if (n < 0 || n >= static_cast<i32>(sizeof(line))) return 0;
    return Create(line, 0);
}

i32 SSysCommand::WriteLine(const char* text) {
    if (!text) return 0;
    const u32 n = static_cast<u32>(strlen(text));
    if (n > 0 && !WriteSTD(text, n)) return 0;
    return WriteSTD("\n", 1);
}

i32 SSysCommand::ReadLine(char* buffer, u32 size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    SRingBuffer& out = Output();
    u32 pos = 0;
    for (u32 looks = 0; looks < 100;) {
        u32 len = 0;
        const u8* data = out.PreSuckData(len);
        if (!data) {
            ++looks;
            SThreadYield();
            continue;
        }
        if (const void* nl = memchr(data, '\n', len)) {
            const u32 n = static_cast<u32>(static_cast<const u8*>(nl) - data) + 1;
            if (pos + n + 1 > size) break;
            memcpy(buffer + pos, data, n);
            out.EndSuckData(n);
            buffer[pos + n] = 0;
            return 1;
        }
        // A piece without the line's end: keep it only when there is still room after it.
        if (pos + len + 1 >= size) break;
        memcpy(buffer + pos, data, len);
        out.EndSuckData(len);
        pos += len;
    }
    buffer[pos] = 0;
    return 0;
}
