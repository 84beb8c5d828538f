// Command lines, child processes and the interactive child process with its shell wrapper.
//
// Command lines handed to SProcessCreate, SInteractProcess::Create and SSysCommand::Execute are fixed texts of
// our own; no outside input may reach them (it would choose what runs). Nothing here logs.
#pragma once
#include <atomic>

#include "platform/base.h"
#include "platform/file.h"
#include "platform/pipe.h"
#include "platform/ringbuffer.h"
#include "platform/thread.h"

// Splits off the first word of line into firstWord (when not null; cut to wordSize - 1 characters).
// → the rest of the line after the one separating space, or null when the first word ends the line (or line is
// null). The first word may hold spaces when the line's first space lies between its first and second double
// quote: it then runs to just after the second quote, and its double quotes are removed.
const char* SParseCommandLine(const char* line, char* firstWord, u32 wordSize = ORV_MAX_PATH);
// Writes the arguments into buffer, each after one space and in double quotes when it holds a space.
// → 1; 0 for null arguments or when the text and its zero would not fit in size bytes.
i32 SCatCommandLine(char* buffer, u32 size, const char* const* arguments, u32 count);

// Starts commandLine (split into at most 10 arguments of at most 255 characters; the first is looked up in the
// search path) with standard output and error on outFd and standard input on inFd. The child first closes the
// two descriptors of closeFds when given (the parent's ends of its pipes). outFd and inFd belong to the child:
// the parent's copies are closed. A program that cannot be started makes the child exit with 127.
// → the child's process id (reap it with SProcessWait), or -1 for a null command line or a failed fork.
i32 SProcessCreate(const char* commandLine, i32 outFd, i32 inFd, const i32* closeFds, u32 flags);
// Waits for the child to end, at most timeoutMs (0xFFFFFFFF: without limit; 0: just asks). → 1 when it ended
// (it is reaped), with exitCode its exit status (0-255), or -1 when a signal ended it; 0 for pid -1, on
// time-out or when the wait fails.
i32 SProcessWait(i32 pid, i32& exitCode, u32 timeoutMs);
// Sends the kill signal. → 1 when sent; 0 for pid -1 or on failure. exitCode is not used. Never kill a pid
// already reaped: the number may belong to another process by then.
i32 SProcessKill(i32 pid, i32 exitCode);
// Ends the process with code.
[[noreturn]] void SProcessExit(i32 code);
// → the current process id.
i32 SProcessGetCurID();
// → handle itself: a process handle is its id.
i32 SProcessGetID(i32 handle);
// Nothing to release on this platform.
void SProcessClose(i32 handle);

// A child process whose standard output (and error) and input pass through two rings, filled and drained by a
// reader and a writer thread. Owner-thread operations: Create, WriteSTD, ReadSTD or ReadLine (one or the other
// for one process), Wait, Close.
class SInteractProcess {
public:
    SInteractProcess() = default;
    // Close.
    ~SInteractProcess();
    SInteractProcess(const SInteractProcess&) = delete;
    SInteractProcess& operator=(const SInteractProcess&) = delete;

    // Sets up the rings and pipes, starts the child and the two threads. → 1; 0 when already running, or when
    // a pipe, the child or a thread failed (what was made is undone).
    i32 Create(const char* commandLine, u32 flags);
    // Queues length bytes (at most 1024 at a time) for the child's input. → 1 when all went in, else 0.
    i32 WriteSTD(const void* data, u32 length);
    // → up to length bytes of the child's output (all there is up to 1024 when length is 0), with length set to
    // the count; null when there is none. The bytes stay valid until the next read.
    const u8* ReadSTD(u32& length);
    // Waits for the child to end like SProcessWait; once it has ended it is reaped and never killed.
    i32 Wait(i32& exitCode, u32 timeoutMs);
    // Stops the threads, kills the child when it is still ours, joins the threads, closes the pipes and reaps
    // the child. Returns within a few tens of milliseconds even when the child is alive and silent.
    void Close();
    // → the child's id, -1 when none (or after Wait reaped it).
    i32 GetPID() const { return m_pid; }

protected:
    // Line operations of SSysCommand read the output ring in place.
    SRingBuffer& Output() { return m_out; }

private:
    void ReaderLoop();
    void WriterLoop();

    i32 m_pid = -1;
    SThreadHelper<SInteractProcess> m_reader;
    SThreadHelper<SInteractProcess> m_writer;
    std::atomic<u32> m_running{0};
    SRingBuffer m_out;  // child's standard output and error
    SRingBuffer m_in;   // bytes for the child's standard input
    u8 m_outMem[4096];
    u8 m_inMem[4096];
    SPIPEHANDLE m_inPipe;   // to the child's standard input
    SPIPEHANDLE m_outPipe;  // from the child's standard output
};

// An interactive process that runs /bin/sh, with line operations.
class SSysCommand : public SInteractProcess {
public:
    // Without command (null) starts /bin/sh reading commands from WriteLine; with one runs
    // /bin/sh -c "command" (the shell gets the command with its double quotes removed). → Create's result.
    i32 Execute(const char* command = nullptr);
    // Queues text and "\n". → 1; 0 when they did not fit (text longer than 1024 bytes never does).
    i32 WriteLine(const char* text);
    // → 1 with one line of output, "\n" included, in buffer; 0 with an empty string (at the point reached) when
    // no output comes within about 100 looks, or the line does not fit with its zero. Bytes taken before a
    // failure are gone.
    i32 ReadLine(char* buffer, u32 size);
};
