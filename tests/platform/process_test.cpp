#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/pipe.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace {

// Reads a pipe to its end (bounded by the test's time-out).
std::string ReadAll(SPIPEHANDLE& p) {
    std::string all;
    char buf[256];
    u32 got = 0;
    while (SPipeRead(p, buf, sizeof(buf), got)) all.append(buf, got);
    return all;
}

// Retries ReadLine (each call gives up after about 100 looks) for up to 10 s.
std::string ReadLineSoon(SSysCommand& cmd) {
    char line[256];
    for (u32 start = SGetMilliSecondes(); SGetMilliSecondes() - start < 10000;) {
        if (cmd.ReadLine(line, sizeof(line))) return line;
        SThreadSleep(1);
    }
    return "<nothing>";
}

// Sees how much output waits, without taking it.
class ProbedCommand : public SSysCommand {
public:
    u32 Waiting() { return Output().GetDataSize(); }
};

bool Reaped(i32 pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

TEST(CommandLine, Parse) {
    struct Case {
        const char* line;
        const char* word;
        const char* rest;  // null: none
    } cases[] = {
        {"one", "one", nullptr},
        {"prog a b", "prog", "a b"},
        {"\"/opt/my app/run\" -x", "/opt/my app/run", "-x"},
        {"\"my app\"", "my app", nullptr},
        {"run \"a b\" c", "run", "\"a b\" c"},  // a quote after the first space does not group
        {"\"noquote\"end x", "\"noquote\"end", "x"},
        {"a  b", "a", " b"},
        {"trail ", "trail", ""},
    };
    for (const Case& c : cases) {
        char word[ORV_MAX_PATH] = "untouched";
        const char* rest = SParseCommandLine(c.line, word);
        EXPECT_STREQ(word, c.word) << c.line;
        if (c.rest)
            EXPECT_STREQ(rest, c.rest) << c.line;
        else
            EXPECT_EQ(rest, nullptr) << c.line;
    }
    EXPECT_EQ(SParseCommandLine(nullptr, nullptr), nullptr);
    EXPECT_STREQ(SParseCommandLine("x y", nullptr), "y");
    char small[4];
    SParseCommandLine("abcdefgh", small, sizeof(small));
    EXPECT_STREQ(small, "abc");

    char buf[64];
    const char* args[] = {"-c", "echo hi", "x"};
    EXPECT_EQ(SCatCommandLine(buf, sizeof(buf), args, 3), 1);
    EXPECT_STREQ(buf, " -c \"echo hi\" x");
    EXPECT_EQ(SCatCommandLine(buf, 15, args, 3), 0) << "15 characters and the zero need 16";
    EXPECT_EQ(SCatCommandLine(buf, 16, args, 3), 1);
    EXPECT_EQ(SCatCommandLine(nullptr, 16, args, 3), 0);
}

TEST(Process, ChildWithPipedStandardStreams) {
    SPIPEHANDLE out, in;
    ASSERT_EQ(SPipeCreate(out), 1);
    ASSERT_EQ(SPipeCreate(in), 1);
    const i32 parentEnds[2] = {out.rd, in.wr};
    i32 pid = SProcessCreate("/bin/sh -c \"echo out; echo err 1>&2; read x; echo got$x; exit 3\"", out.wr, in.rd,
                             parentEnds, 0);
    ASSERT_GT(pid, 0);
    out.wr = in.rd = -1;  // the child's now
    u32 put = 0;
    EXPECT_EQ(SPipeWrite(in, "abc\n", 4, put), 1);
    EXPECT_EQ(put, 4u);
    SFileClose(in.wr);
    in.wr = -1;
    EXPECT_EQ(ReadAll(out), "out\nerr\ngotabc\n");
    i32 code = 0;
    EXPECT_EQ(SProcessWait(pid, code, 0xFFFFFFFFu), 1);
    EXPECT_EQ(code, 3);
    SPipeClose(out);
    SPipeClose(in);
    EXPECT_EQ(out.rd, -1);
    EXPECT_EQ(out.wr, -1);
}

TEST(Process, WaitKillAndMissingProgram) {
    i32 code = 0;
    i32 pid = SProcessCreate("sleep 30", -1, -1, nullptr, 0);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(SProcessWait(pid, code, 0), 0) << "still running";
    EXPECT_EQ(SProcessKill(pid, 0), 1);
    EXPECT_EQ(SProcessWait(pid, code, 0xFFFFFFFFu), 1);
    EXPECT_EQ(code, -1) << "ended by a signal";

    pid = SProcessCreate("/no/such/program arg", -1, -1, nullptr, 0);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(SProcessWait(pid, code, 10000), 1);
    EXPECT_EQ(code, 127);

    pid = SProcessCreate("true", -1, -1, nullptr, 0);
    ASSERT_GT(pid, 0);
    while (kill(pid, 0) == 0 && SProcessWait(pid, code, 0) == 0) SThreadSleep(1);
    EXPECT_EQ(code, 0);

    EXPECT_EQ(SProcessCreate(nullptr, -1, -1, nullptr, 0), -1);
    EXPECT_EQ(SProcessWait(-1, code, 0), 0);
    EXPECT_EQ(SProcessKill(-1, 0), 0);
    EXPECT_EQ(SProcessGetCurID(), static_cast<i32>(getpid()));
    EXPECT_EQ(SProcessGetID(1234), 1234);
}

TEST(InteractProcess, ShellLinesInAndOut) {
    ProbedCommand sh;
    ASSERT_EQ(sh.Execute(), 1);
    const i32 pid = sh.GetPID();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sh.WriteLine("echo hello"), 1);
    EXPECT_EQ(ReadLineSoon(sh), "hello\n");
    EXPECT_EQ(sh.WriteLine("echo one; echo two"), 1);
    EXPECT_EQ(ReadLineSoon(sh), "one\n");
    EXPECT_EQ(ReadLineSoon(sh), "two\n");
    EXPECT_EQ(sh.WriteLine(std::string(1025, 'x').c_str()), 0) << "more than 1024 bytes never fit";

    char line[8];
    EXPECT_EQ(sh.ReadLine(line, sizeof(line)), 0) << "no output at the moment";
    EXPECT_STREQ(line, "");
    // A line longer than the buffer fails; a whole line that did not fit is still there for a bigger buffer.
    EXPECT_EQ(sh.WriteLine("echo 0123456789abcdef"), 1);
    for (u32 start = SGetMilliSecondes(); sh.Waiting() < 17 && SGetMilliSecondes() - start < 10000;)
        SThreadSleep(1);
    ASSERT_EQ(sh.Waiting(), 17u);
    EXPECT_EQ(sh.ReadLine(line, sizeof(line)), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(ReadLineSoon(sh), "0123456789abcdef\n");
    sh.Close();
    EXPECT_EQ(sh.GetPID(), -1);
    EXPECT_TRUE(Reaped(pid));
}

TEST(InteractProcess, ReadStdAndExitCode) {
    SSysCommand cmd;
    ASSERT_EQ(cmd.Execute("printf abc; exit 4"), 1);
    std::string got;
    for (u32 start = SGetMilliSecondes(); got.size() < 3 && SGetMilliSecondes() - start < 10000;) {
        u32 len = 0;
        const u8* p = cmd.ReadSTD(len);
        if (p) got.append(reinterpret_cast<const char*>(p), len);
        else SThreadSleep(1);
    }
    EXPECT_EQ(got, "abc");
    i32 code = 0;
    EXPECT_EQ(cmd.Wait(code, 10000), 1);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(cmd.GetPID(), -1) << "reaped, so Close will not kill a recycled id";
    u32 len = 0;
    EXPECT_EQ(cmd.ReadSTD(len), nullptr);
    EXPECT_EQ(len, 0u);
    cmd.Close();
}

TEST(InteractProcess, CloseDoesNotHangOnASilentLiveChild) {
    SSysCommand cmd;
    ASSERT_EQ(cmd.Execute("exec sleep 60"), 1);  // exec: the kill reaches sleep, not only its shell
    const i32 pid = cmd.GetPID();
    SThreadSleep(20);
    cmd.Close();
    EXPECT_TRUE(Reaped(pid));
    // The object can run another child afterwards.
    ASSERT_EQ(cmd.Execute("echo again"), 1);
    EXPECT_EQ(ReadLineSoon(cmd), "again\n");
    cmd.Close();

    SInteractProcess none;
    EXPECT_EQ(none.Create(nullptr, 0), 0);
    none.Close();
    EXPECT_EQ(none.WriteSTD("x", 1), 0);
}

TEST(Pipe, ReadWriteAndDescriptorHelpers) {
    SPIPEHANDLE p;
    ASSERT_EQ(SPipeCreate(p), 1);
    u32 n = 0;
    EXPECT_EQ(SPipeWrite(p, "ping", 4, n), 1);
    i32 copy = -1;
    ASSERT_EQ(SDupHandle(p.rd, copy), 1);
    EXPECT_GE(copy, 0);
    char buf[8] = {};
    EXPECT_EQ(SFileRead(copy, buf, sizeof(buf), n), 1);
    EXPECT_EQ(std::string(buf, n), "ping");
    SFileClose(copy);
    i32 onto = dup(p.wr);
    ASSERT_GE(onto, 0);
    EXPECT_EQ(SDupHandle(p.rd, onto), 1);
    SFileClose(onto);
    i32 bad = -1;
    EXPECT_EQ(SDupHandle(-1, bad), 0);
    SPipeClose(p);
    EXPECT_EQ(SPipeRead(p, buf, 1, n), 0);
    EXPECT_EQ(SGetStdHandle(0), 0);
    EXPECT_EQ(SGetStdHandle(2), 2);
    EXPECT_EQ(SGetStdHandle(3), -1);
    SHandleNoInhirt(0);
}
