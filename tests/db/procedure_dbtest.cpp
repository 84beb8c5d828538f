#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/db/db_test_util.h"

namespace {

using dbtest::Cell;
using dbtest::Context;

class Procedure : public dbtest::DbTest {
protected:
    // The call text of the record under construction (empty when none is).
    static std::string Text(IProcedure* p) {
        u32 n = 0;
        const u8* rec = static_cast<SProcedure*>(p)->PendingRecord(n);
        return rec ? std::string(reinterpret_cast<const char*>(rec) + 264, n - 264) : std::string();
    }
    static std::string Record(IProcedure* p) {
        u32 n = 0;
        const u8* rec = static_cast<SProcedure*>(p)->PendingRecord(n);
        return rec ? std::string(reinterpret_cast<const char*>(rec), n) : std::string();
    }
};

TEST_F(Procedure, CallTextWithoutArguments) {
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    ASSERT_EQ(a->Begin("orvtest_one"), 1);
    ASSERT_EQ(a->End("c1", 2), 1);
    EXPECT_EQ(Text(p), "CALL orvtest_one ();SELECT @result");
    std::string rec = Record(p);
    u32 ctxLen, textLen;
    std::memcpy(&ctxLen, rec.data(), 4);
    std::memcpy(&textLen, rec.data() + 4, 4);
    EXPECT_EQ(ctxLen, 2u);
    EXPECT_EQ(textLen, rec.size() - 264);
    EXPECT_EQ(rec.substr(8, 2), "c1");
    EXPECT_EQ(rec.substr(10, 254), std::string(254, '\0'));

    IProcResult* r = Run(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetExeCode(), 0);
    EXPECT_EQ(r->GetRetCode(), 1);
    EXPECT_EQ(Context(r), "c1");
    int v = 0;
    EXPECT_EQ(r->GetData(0, 0, v), 42);
    // The builder keeps the call: queueing again runs it again.
    r = Run(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetRetCode(), 1);
}

// Every kind of argument: the exact text, and what the server received.
TEST_F(Procedure, EveryArgumentKind) {
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    const char quoted[] = "it's \"q\" \\ x";
    const char blob[] = {'a', '\0', 'b'};
    ASSERT_EQ(a->Begin("orvtest_echo"), 1);
    ASSERT_EQ(a->Push(static_cast<char>(-1)), 1);
    ASSERT_EQ(a->Push(static_cast<unsigned char>(255)), 1);
    ASSERT_EQ(a->Push(static_cast<short>(SHRT_MIN)), 1);
    ASSERT_EQ(a->Push(static_cast<unsigned short>(65535)), 1);
    ASSERT_EQ(a->Push(INT_MIN), 1);
    ASSERT_EQ(a->Push(4294967295u), 1);
    ASSERT_EQ(a->Push(LLONG_MIN), 1);
    ASSERT_EQ(a->Push(ULLONG_MAX), 1);
    ASSERT_EQ(a->Push(SNull{}), 1);
    ASSERT_EQ(a->Push(quoted), 1);
    ASSERT_EQ(a->Push(SBinary{blob, 3}), 1);
    ASSERT_EQ(a->Push(static_cast<const char*>(nullptr)), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    EXPECT_EQ(Text(p),
              "CALL orvtest_echo ('-1','255','-32768','65535','-2147483648','4294967295',"
              "'-9223372036854775808','18446744073709551615',NULL,'it\\'s \\\"q\\\" \\\\ x','a\\0b',NULL)"
              ";SELECT @result");

    IProcResult* r = Run(p);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetExeCode(), 0);
    EXPECT_EQ(r->GetRetCode(), 10);  // non-NULL arguments
    ASSERT_EQ(r->GetRowCount(), 1u);
    ASSERT_EQ(r->GetColCount(), 12u);
    const char* expect[] = {"-1", "255", "-32768", "65535", "-2147483648", "4294967295", "-9223372036854775808",
                            "18446744073709551615", "", quoted, "", ""};
    for (u32 c = 0; c < 12; ++c) {
        if (c == 10) continue;
        EXPECT_EQ(Cell(r, 0, c), expect[c]) << c;
    }
    EXPECT_EQ(Cell(r, 0, 10), std::string(blob, 3));
    unsigned long long big = 0;
    EXPECT_EQ(r->GetData(0, 7, big), ULLONG_MAX);
    unsigned int u = 0;
    EXPECT_EQ(r->GetData(0, 5, u), 4294967295u);
    long long ll = 0;
    EXPECT_EQ(r->GetData(0, 6, ll), LLONG_MIN);
    short s = 0;
    EXPECT_EQ(r->GetData(0, 2, s), SHRT_MIN);
}

// Every byte value survives escaping, in a blob and (without the zero) in a text; an empty blob is ''.
TEST_F(Procedure, EscapingRoundTrips) {
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    std::string text = all.substr(1) + "'; DROP TABLE schema_info; --";
    struct Case {
        const char* what;
        std::string bytes;
        bool asText;
        int retCode;
    } cases[] = {
        {"blob of every byte", all, false, 256},
        {"text of every byte but zero", text, true, static_cast<int>(text.size())},
        {"empty blob", std::string(), false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(a->Begin("orvtest_echo1"), 1);
        if (c.asText) {
            ASSERT_EQ(a->Push(c.bytes.c_str()), 1) << c.what;
        } else {
            ASSERT_EQ(a->Push(SBinary{c.bytes.data(), static_cast<u32>(c.bytes.size())}), 1) << c.what;
        }
        ASSERT_EQ(a->End(c.what, static_cast<u32>(std::strlen(c.what))), 1);
        IProcResult* r = Run(p);
        ASSERT_NE(r, nullptr) << c.what;
        ASSERT_EQ(r->GetExeCode(), 0) << c.what;
        EXPECT_EQ(r->GetRetCode(), c.retCode) << c.what;
        EXPECT_EQ(Cell(r, 0, 0), c.bytes) << c.what;
        EXPECT_EQ(Context(r), c.what);
    }
    // A NULL blob (no bytes) arrives as NULL: LENGTH is NULL, @result -1.
    ASSERT_EQ(a->Begin("orvtest_echo1"), 1);
    ASSERT_EQ(a->Push(SBinary{nullptr, 0}), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    EXPECT_EQ(Text(p), "CALL orvtest_echo1 (NULL);SELECT @result");
    IProcResult* r = Run(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetRetCode(), -1);
    EXPECT_EQ(a->Push(SBinary{nullptr, 4}), 0);  // no bytes but a length: refused
}

TEST_F(Procedure, OnlyPlainNamesAndWholeCallsAreQueued) {
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    // Nothing begun yet.
    EXPECT_EQ(a->Push(1), 0);
    EXPECT_EQ(a->End("x", 1), 0);
    EXPECT_EQ(p->CallProcedure(), 0);
    const std::string bad[] = {"orvtest_one (); DROP TABLE schema_info; CALL orvtest_one", "a b", "x-y",
                               "name`", "", std::string(65, 'a'), "na\xc3\xa9"};
    for (const std::string& name : bad) {
        ASSERT_EQ(a->Begin("orvtest_one"), 1);  // a good call first: a bad Begin must void it
        ASSERT_EQ(a->End(nullptr, 0), 1);
        EXPECT_EQ(a->Begin(name.c_str()), 0) << name;
        EXPECT_EQ(a->Push(1), 0) << name;
        EXPECT_EQ(a->End(nullptr, 0), 0) << name;
        EXPECT_EQ(p->CallProcedure(), 0) << name;
        EXPECT_EQ(Text(p), "") << name;
    }
    EXPECT_EQ(a->Begin(nullptr), 0);
    EXPECT_EQ(p->CallProcedure(), 0);
    EXPECT_EQ(a->Begin(std::string(64, 'a').c_str()), 1);
    // Not ended: not queued, and an ended call takes no more arguments.
    EXPECT_EQ(p->CallProcedure(), 0);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    EXPECT_EQ(a->Push(1), 0);
    u32 calls = 0, delivered = 0, replaced = 0;
    svc.GetStatInfo(calls, delivered, replaced);
    EXPECT_EQ(calls, 10u);  // every CallProcedure counts, queued or not
    EXPECT_EQ(delivered, 0u);
}

// maxPacket 528: 136 bytes of space after the head, 116 after "CALL orvtest_echo1 (".
TEST_F(Procedure, ArgumentsThatDoNotFit) {
    IProcedure* p = Open(528, 20);
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    ASSERT_EQ(a->Begin("orvtest_echo1"), 1);
    std::string before = Record(p);
    // A text needs twice its length plus 2: 58 bytes need 118 > 116, refused with the call unchanged.
    EXPECT_EQ(a->Push(std::string(58, 'x').c_str()), 0);
    EXPECT_EQ(Record(p), before);
    std::string blob(56, '\'');  // every byte doubles: 112 escaped bytes
    EXPECT_EQ(a->Push(SBinary{blob.data(), 56}), 1);
    EXPECT_EQ(a->End("ok", 2), 0);  // the closing text no longer fits: the call is void
    EXPECT_EQ(Text(p), "");
    EXPECT_EQ(p->CallProcedure(), 0);

    // Numbers until one no longer fits: that voids the call, and nothing of it can be queued.
    ASSERT_EQ(a->Begin("orvtest_echo1"), 1);
    u32 pushed = 0;
    while (a->Push(ULLONG_MAX) == 1) {
        ++pushed;
        ASSERT_LT(pushed, 100u);
        u32 n = 0;
        static_cast<SProcedure*>(p)->PendingRecord(n);
        EXPECT_LT(n, 528u - 128u);
    }
    EXPECT_GT(pushed, 0u);
    EXPECT_EQ(Text(p), "");
    EXPECT_EQ(a->Push(SNull{}), 0);
    EXPECT_EQ(a->End(nullptr, 0), 0);
    EXPECT_EQ(p->CallProcedure(), 0);

    // The longest text the rule accepts still runs.
    ASSERT_EQ(a->Begin("orvtest_echo1"), 1);
    ASSERT_EQ(a->Push(std::string(57, 'y').c_str()), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    IProcResult* r = Run(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetExeCode(), 0);
    EXPECT_EQ(r->GetRetCode(), 57);
}

TEST_F(Procedure, RowsColumnsAndReturnCodes) {
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();

    ASSERT_EQ(a->Begin("orvtest_rows"), 1);
    ASSERT_EQ(a->Push(3), 1);
    ASSERT_EQ(a->End("rows", 4), 1);
    IProcResult* r = Run(p);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetExeCode(), 0);
    EXPECT_EQ(r->GetRetCode(), 3);
    ASSERT_EQ(r->GetRowCount(), 3u);
    ASSERT_EQ(r->GetColCount(), 6u);
    for (u32 row = 0; row < 3; ++row) {
        int seq = 0;
        EXPECT_EQ(r->GetData(row, 0, seq), static_cast<int>(row + 1));
        EXPECT_EQ(Cell(r, row, 1), "row" + std::to_string(row + 1));
        for (u32 empty : {2u, 3u}) {  // NULL and '' read alike
            const char* ptr = "x";
            EXPECT_EQ(r->GetData(row, empty, ptr), 0u);
            EXPECT_EQ(ptr, nullptr);
            long long v = 7;
            EXPECT_EQ(r->GetData(row, empty, v), 0);
        }
        unsigned long long big = 0;
        EXPECT_EQ(r->GetData(row, 4, big), ULLONG_MAX);
        int neg = 0;
        EXPECT_EQ(r->GetData(row, 5, neg), -3);
    }

    struct Case {
        const char* name;
        int arg;          // INT_MIN: no argument
        i32 exeCode;
        i32 retCode;
        u32 rows;
    } cases[] = {
        {"orvtest_norows", 5, 0, 5, 0},             // no row set at all
        {"orvtest_nullresult", INT_MIN, 0, 0, 1},   // @result left NULL after it was 5 on this connection
        {"orvtest_fail", INT_MIN, 31001, 0, 0},     // an error raised in the procedure
        {"orvtest_fail_late", INT_MIN, 31002, 0, 0},  // an error after a row set
        {"orvtest_missing", INT_MIN, 1305, 0, 0},   // no such procedure
    };
    for (const Case& c : cases) {
        ASSERT_EQ(a->Begin(c.name), 1);
        if (c.arg != INT_MIN) {
            ASSERT_EQ(a->Push(c.arg), 1);
        }
        std::string ctx = std::string("\x07") + c.name;
        ASSERT_EQ(a->End(ctx.data(), static_cast<u32>(ctx.size())), 1);
        r = Run(p);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->GetExeCode(), c.exeCode) << c.name;
        EXPECT_EQ(r->GetRetCode(), c.retCode) << c.name;
        EXPECT_EQ(r->GetRowCount(), c.rows) << c.name;
        EXPECT_EQ(r->GetColCount(), c.rows) << c.name;
        EXPECT_EQ(Context(r), ctx) << c.name;
    }
    // The connection is still good after the errors.
    ASSERT_EQ(a->Begin("orvtest_one"), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    r = Run(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetExeCode(), 0);
    EXPECT_EQ(r->GetRetCode(), 1);
}

TEST_F(Procedure, ContextOf300BytesIsCutTo256) {
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    std::string ctx;
    for (int i = 0; i < 300; ++i) ctx.push_back(static_cast<char>(i * 7));
    ASSERT_EQ(a->Begin("orvtest_one"), 1);
    ASSERT_EQ(a->End(ctx.data(), 300), 1);
    IProcResult* r = Run(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Context(r), ctx.substr(0, 256));
}

TEST_F(Procedure, HugeResultKeepsItsContext) {
    IProcedure* p = Open(4096, 20);
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    for (int rows : {1000, 100}) {  // entries alone too large; entries fit but the cells overflow
        ASSERT_EQ(a->Begin("orvtest_rows"), 1);
        ASSERT_EQ(a->Push(rows), 1);
        ASSERT_EQ(a->End("huge", 4), 1);
        IProcResult* r = Run(p);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetExeCode(), kDBExeTooLarge) << rows;
        EXPECT_EQ(r->GetRowCount(), 0u);
        EXPECT_EQ(r->GetColCount(), 0u);
        EXPECT_EQ(Context(r), "huge");
    }
    // The connection goes on: the next call is answered normally.
    ASSERT_EQ(a->Begin("orvtest_rows"), 1);
    ASSERT_EQ(a->Push(2), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    IProcResult* r = Run(p);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetExeCode(), 0);
    EXPECT_EQ(r->GetRowCount(), 2u);
}

// Results nobody collects fill the result ring: later ones come back as 668 with their context, and once not
// even that fits they are counted as lost.
TEST_F(Procedure, FullResultRing) {
    const u32 kCalls = 12;
    IProcedure* p = Open(1024, 3);  // rings of 3072 - 1028 = 2044 bytes
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    auto* sp = static_cast<SProcedure*>(p);
    u32 queued = 0;
    for (u32 tries = 0; queued < kCalls && tries < 20000; ++tries) {
        ASSERT_EQ(a->Begin("orvtest_blob"), 1);
        ASSERT_EQ(a->Push(250), 1);
        ASSERT_EQ(a->End(&queued, 4), 1);
        if (p->CallProcedure()) ++queued;
        else SThreadSleep(1);
    }
    ASSERT_EQ(queued, kCalls);
    u32 calls = 0, delivered = 0, replaced = 0, dropped = 0;
    for (u32 waited = 0; waited < 10000; ++waited) {
        calls = delivered = replaced = dropped = 0;
        sp->AddStatInfo(calls, delivered, replaced, dropped);
        if (delivered + replaced + dropped == kCalls) break;
        SThreadSleep(1);
    }
    ASSERT_EQ(delivered + replaced + dropped, kCalls);
    EXPECT_GT(replaced, 0u);
    EXPECT_GT(dropped, 0u);

    u32 got = 0, full = 0, last = 0;
    while (IProcResult* r = p->GetResult()) {
        u32 n = 0;
        const u8* ctx = r->GetParam(n);
        ASSERT_EQ(n, 4u);
        u32 id;
        std::memcpy(&id, ctx, 4);
        if (got) {
            EXPECT_GT(id, last);  // in order
        }
        last = id;
        if (r->GetExeCode() == kDBExeRingFull) {
            ++full;
            EXPECT_EQ(r->GetRowCount(), 0u);
        } else {
            EXPECT_EQ(r->GetExeCode(), 0);
            EXPECT_EQ(full, 0u);  // every full answer comes after the ones that fitted
            EXPECT_EQ(Cell(r, 0, 0), std::string(250, 'x'));
        }
        ++got;
    }
    EXPECT_EQ(got, delivered + replaced);
    EXPECT_EQ(full, replaced);
}

// A blocked worker: the request ring fills and CallProcedure refuses until the worker takes some.
TEST_F(Procedure, FullRequestRingRefusesAndEverythingQueuedIsAnswered) {
    IProcedure* p = Open(1024, 4);
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    ASSERT_EQ(a->Begin("orvtest_sleep"), 1);
    ASSERT_EQ(a->Push(300), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    ASSERT_EQ(p->CallProcedure(), 1);
    u32 queued = 1;
    ASSERT_EQ(a->Begin("orvtest_norows"), 1);
    ASSERT_EQ(a->Push(7), 1);
    ASSERT_EQ(a->End(nullptr, 0), 1);
    while (p->CallProcedure()) {
        ++queued;
        ASSERT_LT(queued, 100u);
    }
    EXPECT_GT(queued, 2u);
    u32 answered = 0;
    while (answered < queued) {
        IProcResult* r = dbtest::WaitResult(p);
        ASSERT_NE(r, nullptr) << answered;
        EXPECT_EQ(r->GetExeCode(), 0);
        EXPECT_EQ(r->GetRetCode(), answered == 0 ? 300 : 7);
        ++answered;
    }
    EXPECT_EQ(p->GetResult(), nullptr);
}

TEST_F(Procedure, ManyCallsAnswerInOrder) {
    IProcedure* p = Open();
    ASSERT_NE(p, nullptr);
    IProcArgs* a = p->GetArgsInterface();
    const int kCalls = 500;
    int sent = 0, received = 0;
    for (u32 rounds = 0; received < kCalls && rounds < 100000; ++rounds) {
        if (sent < kCalls) {
            ASSERT_EQ(a->Begin("orvtest_norows"), 1);
            ASSERT_EQ(a->Push(sent), 1);
            ASSERT_EQ(a->End(&sent, sizeof(sent)), 1);
            if (p->CallProcedure()) ++sent;
        }
        while (IProcResult* r = p->GetResult()) {
            EXPECT_EQ(r->GetRetCode(), received);
            ++received;
        }
        SThreadYield();
    }
    EXPECT_EQ(received, kCalls);
}

}  // namespace
