// Console or daemon start, and the signal-handler installers.
#pragma once
#include "platform/base.h"

// The server's main function; isDaemon is 1 when it runs as a daemon (the main thread then waits for the
// runners instead of reading the console). The result is not used.
typedef i32 (*SServiceMain)(i32 isDaemon);

// Runs mainFunction as a daemon when argv[1] begins with "-d": forks, the parent exits at once with status 0,
// the child closes descriptors 0 to 19, opens /dev/null on 0, 1 and 2, starts a new session, sets the
// file-creation mask to 027, calls mainFunction(1) and returns 1 (0 when the fork failed). Otherwise calls
// mainFunction(0) and returns 0. → 0 for a null mainFunction. flags is not used. Main thread, before any other
// thread exists (only the calling thread survives a fork).
i32 SMakeService(SServiceMain mainFunction, i32 argc, char** argv, u32 flags);

typedef void (*SSigHandler)(i32 signal);
// Installs handler for signal. → the previous handler, or null when installing failed (or there was none).
SSigHandler SSetupSigHandler(i32 signal, SSigHandler handler);
// Signal 17: a child ended.
SSigHandler SSetupCHILDSignal(SSigHandler handler);
// Signal 9, which no process may catch: always null.
SSigHandler SSetupKILLSignal(SSigHandler handler);
// Signal 23: urgent socket data.
SSigHandler SSetupURGSignal(SSigHandler handler);
