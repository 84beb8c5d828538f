/*
 * Checks the logger against fakes, with no database or network. CommonLog builds a WriteLog row on
 * the procedure the host returns: begin, one push per column, end, then queue. SysDbgLog offers a
 * line to the bridge first; if that refuses, core type 0 writes it to the file opened by Init, and
 * core type 1 packs it into a message for the center. The fakes record what reaches them and have
 * switches to refuse, so each route and each failure can be set up alone.
 */
#include "logging/logic_loger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/db_procedure.h"
#include "tests/support/center_call_header.h"
#include "tests/support/test_support.h"

namespace {

// Records every builder call as a token, so the exact argument list of a call can be compared.
class RecordingProc final : public IProcedure, public IProcArgs {
public:
    // The counts are constants because the tests keep this object on the stack; Release must not
    // delete it.
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    // One object plays both the procedure and its argument builder, so pushes and the final
    // queueing share the same text.
    IProcArgs* GetArgsInterface() override { return this; }
    // The attempt is counted before the refusal, so calls tells a row that was never submitted
    // from one the queue turned down. An accepted row is copied, as the next Begin clears text.
    i32 CallProcedure() override {
        ++calls;
        if (refuseQueue) return 0;
        queued.push_back(text);
        return 1;
    }
    IProcResult* GetResult() override { return nullptr; }

    i32 Begin(const char* name) override { return Add(std::string("CALL ") + name); }
    // Context bytes are written as decimal numbers, each with a semicolon: one zero byte becomes
    // "ctx:0;".
    i32 End(const void* ctx, u32 len) override {
        std::string c;
        for (u32 i = 0; i < len; ++i) c += std::to_string(static_cast<const u8*>(ctx)[i]) + ";";
        return Add("ctx:" + c);
    }
    i32 Push(SNull) override { return Add("NULL"); }
    i32 Push(SBinary) override { return Add("bin"); }
    // The prefix names the overload that was chosen. A column pushed with the wrong width or sign
    // changes the token even where the printed number stays the same.
    i32 Push(char v) override { return Add("c:" + std::to_string(v)); }
    i32 Push(unsigned char v) override { return Add("uc:" + std::to_string(v)); }
    i32 Push(short v) override { return Add("s:" + std::to_string(v)); }
    i32 Push(unsigned short v) override { return Add("us:" + std::to_string(v)); }
    i32 Push(int v) override { return Add("i:" + std::to_string(v)); }
    i32 Push(unsigned int v) override { return Add("u:" + std::to_string(v)); }
    i32 Push(long long v) override { return Add("ll:" + std::to_string(v)); }
    i32 Push(unsigned long long v) override { return Add("ull:" + std::to_string(v)); }
    // A null pointer gets a token of its own, so it can't pass for a column pushed as SNull.
    i32 Push(const char* v) override { return Add(v ? std::string("'") + v + "'" : std::string("null-ptr")); }
    i32 Push(char* v) override { return Push(static_cast<const char*>(v)); }
    using IProcArgs::Push;

    // With failAfter 3 the first three tokens succeed (Begin and two columns) and the fourth
    // returns 0. A negative failAfter never fails, and pushes is then not counted either. A token
    // starting with "CALL " begins a new row.
    i32 Add(const std::string& t) {
        if (failAfter >= 0 && pushes++ >= failAfter) return 0;
        if (t.rfind("CALL ", 0) == 0) text.clear();
        text += (text.empty() ? "" : " ") + t;
        return 1;
    }

    std::string text;
    std::vector<std::string> queued;
    i32 calls = 0;
    i32 refuseQueue = 0;
    i32 failAfter = -1;
    i32 pushes = 0;
};

class FakeHost final : public ILogerHost {
public:
    i32 LogerCurCoreType() override { return coreType; }
    IProcedure* LogerLogProcedure() override { return proc; }
    void LogerCountProc(i32 id) override { counted.push_back(id); }
    // Returning 0 means that the bridge did not take the line, which sends the logger on to its
    // other routes.
    i32 LogerBridgeSend(i32 category, const char* text, i32 level) override {
        if (!bridge) return 0;
        bridgeLines.push_back(std::to_string(category) + "|" + text + "|" + std::to_string(level));
        return 1;
    }
    i32 LogerPackCenterCallHeader(u8* buf, u32 size, const char* name) override {
        return orvtest::PackCenterCallHeader(buf, size, name);
    }
    i32 LogerSendToCenter(const void* msg, u32 len) override {
        // Counted ahead of the nested report and the refusal, so that a second send caused by the
        // report would show up.
        ++sendAttempts;
        if (loger && reportFailure) loger->SysDbgLog("send to center failed", 1, 3);  // the path's own report
        if (refuseSend) return 0;
        sent.emplace_back(static_cast<const char*>(msg), len);
        return 1;
    }

    i32 coreType = 0;
    // Null stands for a core without a log connection.
    IProcedure* proc = nullptr;
    i32 bridge = 0;
    i32 refuseSend = 0;
    i32 reportFailure = 0;
    i32 sendAttempts = 0;
    SLogicRunnerLoger* loger = nullptr;
    std::vector<i32> counted;
    std::vector<std::string> bridgeLines;
    std::vector<std::string> sent;
};

TEST(LogicLoger, CommonLogSendsTheWriteLogRow) {
    RecordingProc proc;
    FakeHost host;
    host.proc = &proc;
    SLogicRunnerLoger loger(&host);
    // 49 characters, which have to arrive in the row uncut.
    SLUUID a("0123456789abcdef0123456789abcdef0123456789abcdef0");
    SLUUID c("third");
    // The numbers need their full column types: -9000000000 does not fit 32 bits and 4000000000
    // does not fit a signed int. The text is passed after them but becomes the fifth column, and
    // the final 3 does not appear in the row.
    EXPECT_NE(loger.CommonLog(7, &a, nullptr, &c, -9000000000LL, -5, "hello", 4000000000u, 3), 0);
    ASSERT_EQ(proc.queued.size(), 1u);
    EXPECT_EQ(proc.queued[0],
              "CALL WriteLog i:7 '0123456789abcdef0123456789abcdef0123456789abcdef0' NULL 'third' 'hello' "
              "ll:-9000000000 i:-5 u:4000000000 ctx:0;");
    // All texts null: NULL in columns 2 to 5, and the row is still queued.
    EXPECT_NE(loger.CommonLog(1, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, -1), 0);
    ASSERT_EQ(proc.queued.size(), 2u);
    EXPECT_EQ(proc.queued[1], "CALL WriteLog i:1 NULL NULL NULL NULL ll:0 i:0 u:0 ctx:0;");
    EXPECT_EQ(host.counted, std::vector<i32>({kProcIdWriteLog, kProcIdWriteLog}));
}

TEST(LogicLoger, CommonLogFailuresAreCountedAsCallsOnly) {
    FakeHost host;
    SLogicRunnerLoger loger(&host);
    // No log connection.
    EXPECT_EQ(loger.CommonLog(1, nullptr, nullptr, nullptr, 0, 0, "x", 0, -1), 0);
    // A push that fails.
    RecordingProc proc;
    proc.failAfter = 3;
    host.proc = &proc;
    EXPECT_EQ(loger.CommonLog(1, nullptr, nullptr, nullptr, 0, 0, "x", 0, -1), 0);
    // A row that failed halfway must not be queued.
    EXPECT_EQ(proc.calls, 0);
    // The request ring full.
    RecordingProc full;
    full.refuseQueue = 1;
    host.proc = &full;
    EXPECT_EQ(loger.CommonLog(1, nullptr, nullptr, nullptr, 0, 0, "x", 0, -1), 0);
    // All three attempts are counted, even the one that found no connection, so the count says how
    // often a row was tried and not how many were written.
    EXPECT_EQ(host.counted, std::vector<i32>({kProcIdWriteLog, kProcIdWriteLog, kProcIdWriteLog}));
    // Without a host nothing is counted or written.
    SLogicRunnerLoger lone(nullptr);
    EXPECT_EQ(lone.CommonLog(1, nullptr, nullptr, nullptr, 0, 0, "x", 0, -1), 0);
}

TEST(LogicLoger, CenterWritesTheRunningLogOnlyWithoutBridge) {
    orvtest::TempDir dir;
    std::string path = dir.path() + "/svrrunnig.log";
    orvtest::WriteFile(path, "old content\n");
    FakeHost host;
    host.coreType = 0;
    {
        // The inner block ends the logger's life before the file is read back.
        SLogicRunnerLoger loger(&host);
        loger.SysDbgLog("before init", 1, 1);  // no file yet: lost
        ASSERT_EQ(loger.Init(path.c_str()), 1);
        EXPECT_TRUE(loger.HasRunningLog());
        EXPECT_EQ(orvtest::ReadFile(path), "");  // an old log is emptied
        loger.SysDbgLog("Center LogDB Init failed 2003\n", 1, 3);
        loger.SysDbgLog(nullptr, 1, 3);
        host.bridge = 1;
        loger.SysDbgLog("to the bridge", 4, 0);
        loger.Unit();
        EXPECT_FALSE(loger.HasRunningLog());
        host.bridge = 0;
        loger.SysDbgLog("after unit", 1, 1);
    }
    std::string text = orvtest::ReadFile(path);
    // "YYYY-MM-DD hh:mm:ss -> text" and LF per line.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    // The message ends in a newline of its own besides the one written after each line, so this
    // one call already gives two entries, the second of them empty.
    ASSERT_GE(lines.size(), 2u);
    ASSERT_GE(lines[0].size(), 23u);
    EXPECT_EQ(lines[0][4], '-');
    EXPECT_EQ(lines[0][10], ' ');
    // The date and time take 19 characters and change from run to run, so the text is compared
    // from there on and the stamp just by two of its separators.
    EXPECT_EQ(lines[0].substr(19), " -> Center LogDB Init failed 2003");
    EXPECT_EQ(text.find("before init"), std::string::npos);
    EXPECT_EQ(text.find("to the bridge"), std::string::npos);
    EXPECT_EQ(text.find("after unit"), std::string::npos);
    EXPECT_EQ(host.bridgeLines, std::vector<std::string>({"4|to the bridge|0"}));
}

TEST(LogicLoger, WorldOpensNoFileAndSendsGmSendLog) {
    orvtest::TempDir dir;
    std::string path = dir.path() + "/svrrunnig.log";
    FakeHost host;
    host.coreType = 1;
    SLogicRunnerLoger loger(&host);
    EXPECT_EQ(loger.Init(path.c_str()), 1);
    EXPECT_FALSE(loger.HasRunningLog());
    loger.SysDbgLog("abc", 3, 1);
    ASSERT_EQ(host.sent.size(), 1u);
    const std::string& m = host.sent[0];
    std::string expect("\x01\x0aGM:SendLog\0", 13);
    // category int 3, string "abc", level int 1 (tag bytes are the packer's)
    ASSERT_EQ(m.size(), 13u + 5 + 7 + 5);
    // The header is 13 bytes: a 1, the name's length 10, ten characters and a NUL. Then come an
    // int (tag and 4 bytes) at 13, the string (tag, 2-byte length, text, NUL) at 18, and the level
    // at 25. The string's length is 3, so it leaves out the NUL.
    EXPECT_EQ(m.substr(0, 13), expect);
    EXPECT_EQ(m.substr(14, 4), std::string("\x03\0\0\0", 4));
    EXPECT_EQ(m.substr(19, 2), std::string("\x03\0", 2));
    EXPECT_EQ(m.substr(21, 4), std::string("abc\0", 4));
    EXPECT_EQ(m.substr(26, 4), std::string("\x01\0\0\0", 4));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(LogicLoger, WorldCutsALongLineToFit) {
    FakeHost host;
    host.coreType = 1;
    SLogicRunnerLoger loger(&host);
    std::string big(20000, 'x');
    // Besides the 13-byte header, 14 bytes are taken by two ints of 5 bytes each and by the
    // string's tag, length and NUL. The rest is room for text: the lead byte sits on its last
    // place and the trail byte just beyond.
    big[kDbgLineMsgSize - 13 - 14 - 1] = static_cast<char>(0xB0);  // a two-byte character across the cut
    big[kDbgLineMsgSize - 13 - 14] = static_cast<char>(0xA1);
    loger.SysDbgLog(big.c_str(), 2, 3);
    ASSERT_EQ(host.sent.size(), 1u);
    const std::string& m = host.sent[0];
    EXPECT_LE(m.size(), kDbgLineMsgSize);
    u16 len = 0;
    // Offset 19 skips the header, the category int and the string's tag.
    std::memcpy(&len, m.data() + 13 + 5 + 1, 2);
    EXPECT_EQ(len, kDbgLineMsgSize - 13 - 14 - 1);  // cut before the split character
    EXPECT_EQ(m.substr(m.size() - 4), std::string("\x03\0\0\0", 4));  // the level still arrives
}

TEST(LogicLoger, AFailedSendIsNotReportedThroughItself) {
    FakeHost host;
    host.coreType = 1;
    SLogicRunnerLoger loger(&host);
    host.loger = &loger;
    host.reportFailure = 1;
    host.refuseSend = 1;
    loger.SysDbgLog("line", 1, 1);
    EXPECT_EQ(host.sendAttempts, 1);  // the report of the failure was dropped, not sent again
    host.refuseSend = 0;
    loger.SysDbgLog("next", 1, 1);
    // The host still reports a failure from inside this send, and the report is dropped again: two
    // attempts in all, not three. That "next" arrives shows that the block on nested lines ends
    // with the call.
    EXPECT_EQ(host.sendAttempts, 2);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_NE(host.sent[0].find("next"), std::string::npos);
}

TEST(LogicLoger, NoHeaderRoomSendsNothing) {
    // A host whose header packer fails with -1. Its send function counts calls, so the test can
    // tell that the logger gave up before sending.
    class NoCenter final : public ILogerHost {
    public:
        i32 LogerCurCoreType() override { return 1; }
        IProcedure* LogerLogProcedure() override { return nullptr; }
        void LogerCountProc(i32) override {}
        i32 LogerBridgeSend(i32, const char*, i32) override { return 0; }
        i32 LogerPackCenterCallHeader(u8*, u32, const char*) override { return -1; }
        i32 LogerSendToCenter(const void*, u32) override { return ++sends; }
        i32 sends = 0;
    } host;
    SLogicRunnerLoger loger(&host);
    loger.SysDbgLog("x", 1, 1);
    EXPECT_EQ(host.sends, 0);
}

}  // namespace
