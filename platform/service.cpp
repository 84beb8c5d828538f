#include "platform/service.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Keeps 0, 1 and 2 taken, so that later files and sockets never get those numbers and stray console output
// cannot land in them.
void NullStdio() {
    i32 fd = open("/dev/null", O_RDWR);
    if (fd < 0) return;
    for (i32 std = 0; std <= 2; ++std)
        if (fd != std) dup2(fd, std);
    if (fd > 2) close(fd);
}

}  // namespace

i32 SMakeService(SServiceMain mainFunction, i32 argc, char** argv, u32) {
    if (!mainFunction) return 0;
    if (argc < 2 || !argv || !argv[1] || strncmp(argv[1], "-d", 2) != 0) {
        mainFunction(0);
        return 0;
    }
    fflush(nullptr);  // or the buffered text would be written twice
    pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid > 0) _exit(0);
    for (i32 fd = 0; fd < 20; ++fd) close(fd);
    NullStdio();
    setsid();
    umask(027);
    mainFunction(1);
    return 1;
}

SSigHandler SSetupSigHandler(i32 signal, SSigHandler handler) {
    struct sigaction act, old;
    memset(&act, 0, sizeof(act));
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    if (sigaction(signal, &act, &old) != 0) return nullptr;
    if (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN || old.sa_handler == SIG_ERR) return nullptr;
    return old.sa_handler;
}

SSigHandler SSetupCHILDSignal(SSigHandler handler) {
    return SSetupSigHandler(17, handler);
}

SSigHandler SSetupKILLSignal(SSigHandler handler) {
    return SSetupSigHandler(9, handler);
}

SSigHandler SSetupURGSignal(SSigHandler handler) {
    return SSetupSigHandler(23, handler);
}
