// The billing link against the stand-in service over loopback TCP, on a clock the test steps.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "center/login/payment_quillmar.h"
#include "platform/crc16.h"
#include "platform/sysinfo.h"
#include "tests/server/server_process.h"
#include "tools/fakebilling/fake_billing.h"

namespace {

// Time stands still until a test adds to this, so a 41 s silence costs no waiting. All tests share
// it, which is why SetUp puts it back to its first value.
std::atomic<u32> g_now{1700000000};
u32 TestClock() { return g_now.load(); }

// Both must fit in one byte: the expected bind frame below writes each as a zero-padded big-endian
// number with only its low byte set. The join text spells them out as 77 and 5.
constexpr u32 kGate = 77;
constexpr u32 kGame = 5;

// One recorded callback: what is the short name given to Add, v the numeric arguments widened to
// 64 bits in the order listed there, text the account or joined texts.
struct Call {
    std::string what;
    std::vector<u64> v;
    std::string text;
};

// Turns callbacks into entries of calls, in order of arrival. The reference counting does nothing
// because the fixture owns the recorder as a member, so no Release may destroy it.
class Recorder : public IPaymentCallBack {
public:
    i32 AddRef() override { return 0; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 0; }
    // Overwrites the previous state, so a test sees only the latest notification.
    void EventNotify(_ORV_PaymentInfo& info) override { last = info; }
    i32 UserAuthenticationResult(u32 c, const char* a, int r, u32 id, int x, u32 auth, u32 y, u32 z) override {
        return Add("auth", {c, static_cast<u64>(static_cast<i64>(r)), id, static_cast<u64>(static_cast<i64>(x)), auth,
                            y, z},
                   a);
    }
    i32 JoinUserAuthenticationResult(u32 c, const char* a, int r, u32 id, u32 auth) override {
        return Add("join", {c, static_cast<u64>(static_cast<i64>(r)), id, auth}, a);
    }
    i32 NSRoleCreateResult(u32 c, const char* a, int r, u32 id) override { return Add("create", {c, U(r), id}, a); }
    i32 NSRoleRenameResult(u32 c, const char* a, int r) override { return Add("rename", {c, U(r)}, a); }
    i32 NSRoleDeleteResult(u32 c, const char* a, int r) override { return Add("delete", {c, U(r)}, a); }
    i32 NSGroupCreateResult(u32 c, const char* a, int r, u32 id) override { return Add("gcreate", {c, U(r), id}, a); }
    i32 NSGroupDeleteResult(u32 c, const char* a, int r) override { return Add("gdelete", {c, U(r)}, a); }
    i32 NSGroupTransferResult(u32 c, const char* a, int r) override { return Add("gtransfer", {c, U(r)}, a); }
    i32 RoleEnterGameResult(u32 c, const char* a, int r, u32 x, u32 y) override {
        return Add("enter", {c, U(r), x, y}, a);
    }
    i32 RoleLeaveGameResult(u32 c, const char* a, int r, u32 x, u32 y) override {
        return Add("leave", {c, U(r), x, y}, a);
    }
    // Records the item count and whether a list came at all (1 or 0), not the pointer or the
    // items.
    i32 GetActivityListResult(u32 c, const char* a, int r, _ORV_PaymentActivityItem* items, u32 n) override {
        return Add("activity", {c, U(r), n, items ? 1u : 0u}, a);
    }
    i32 DrawActivityResult(u32 c, const char* a, int r) override { return Add("draw", {c, U(r)}, a); }
    i32 CashExchangeResult(u32 c, const char* a, int r, u64 id, int x) override {
        return Add("cash", {c, U(r), id, U(x)}, a);
    }
    i32 UserIBUseResult(u32 c, const char* a, int r, u64 id) override { return Add("ibuse", {c, U(r), id}, a); }
    i32 UserIBPayResult(u32 c, const char* a, int r, u64 id, u32 x) override {
        return Add("ibpay", {c, U(r), id, x}, a);
    }
    i32 UserChargeNotify(u32 acct, u64 det, u32 am, u32 k3, u32 k4, u32 game, u16 kind, u32 seq) override {
        return Add("charge", {acct, det, am, k3, k4, game, kind, seq}, "");
    }
    i32 UserChargeAuditNotify(u32 a, u32 b, u64 lo, u64 hi, u32 game, u32 seq) override {
        return Add("audit", {a, b, lo, hi, game, seq}, "");
    }
    // Both texts must be non-null, since they are joined into one string: carol and extra become
    // "carol|extra".
    i32 CreateOrUpdateUserNotify(u32 acct, u32 game, const char* account, const char* text, u32 seq) override {
        return Add("account", {acct, game, seq}, std::string(account) + "|" + text);
    }

    // Widens through i64 so the sign survives: -1406 is stored as a huge u64, and casting it back
    // to i64 gives -1406 again.
    static u64 U(int r) { return static_cast<u64>(static_cast<i64>(r)); }
    i32 Add(const char* w, std::vector<u64> v, const std::string& t) {
        calls.push_back(Call{w, std::move(v), t});
        return 1;
    }
    std::vector<Call> calls;
    _ORV_PaymentInfo last{};
};

// The first interface's address as twelve upper-case hex digits; the thirteenth byte of the buffer
// is the terminator. An empty result means no usable card, on which SetUp skips the test. The bind
// test expects the link to send this same address.
std::string MacText() {
    _ORV_NetInfo n{};
    if (!SGetNETInfo(n) || n.count == 0) return "";
    char t[13];
    const u8* h = n.ifs[0].hwAddr;
    std::snprintf(t, sizeof t, "%02X%02X%02X%02X%02X%02X", h[0], h[1], h[2], h[3], h[4], h[5]);
    return t;
}

class PaymentLink : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves link null, and googletest still runs TearDown after a skipped or
        // failed SetUp, hence the null check there.
        if (MacText().empty()) GTEST_SKIP() << "no network card with a hardware address (the link needs one)";
        g_now = 1700000000;
        std::string why;
        ASSERT_TRUE(fake.Start(0, &why)) << why;
        chgPort = orvtest::FreeLoopbackPort();
        link = static_cast<SQuillmarPayment*>(SCreatePayment(0));
        // Set before any Start, so the times the link takes from its clock are comparable with
        // g_now from the first bind on.
        link->SetClock(&TestClock);
    }
    void TearDown() override {
        if (link) {
            // The link goes first, while the service it talks to and the recorder it calls back
            // still exist.
            link->Close();
            link->Release();
        }
        fake.Stop();
    }
    // An empty rechargeHost starts the payment side alone. With firstBind at 1 the flag at byte 96
    // of the first bind is 0; the link sets it to 1 itself when it binds again.
    i32 StartLink(const char* rechargeHost = "127.0.0.1", u32 firstBind = 1) {
        return link->Start("127.0.0.1", fake.Port(), rechargeHost, chgPort, "gateway-acc", "secret-pw", kGate, kGame,
                           &rec, firstBind);
    }
    // Runs Process until pred holds or ms pass (real time).
    template <typename P>
    bool Pump(P pred, u32 ms = 10000) {
        // About ms / 2 rounds of 2 ms, and Process runs before each look at pred. The test clock
        // does not move here, so pumping alone never brings a clock-driven timeout nearer.
        for (u32 i = 0; i < ms / 2; ++i) {
            link->Process(100);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    _ORV_PaymentInfo Info() {
        _ORV_PaymentInfo i{};
        link->GetPaymentInfo(i);
        return i;
    }
    // The service binds its recharge link with gate; the bind reply's result.
    i32 BindRecharge(u32 gate) {
        // Counting the frames before sending makes the search start behind older bind replies, so
        // a second call cannot pick up the answer to the first.
        int from = static_cast<int>(fake.RechargeFrames().size());
        fake.SendBind(gate, 9);
        int at = -1;
        // A wait of 0 makes this a poll: blocking inside the lambda would keep Pump from calling
        // Process.
        Pump([&] { return (at = fake.WaitRechargeFrame(0x20000001u, from, 0)) >= 0; });
        // The result is the first field after the 20-byte header. 0 stands for no reply in time,
        // which differs from both 1 and -1001.
        return at < 0 ? 0 : static_cast<i32>(fake.RechargeFrames()[at].U32(20));
    }

    SFakeBilling fake;
    Recorder rec;
    SQuillmarPayment* link = nullptr;
    unsigned chgPort = 0;
};

TEST(PaymentFrame, CheckSumIsTheComplementedZeroStartCrcOfTheFrameAndAddressesReadInTextOrder) {
    const char* digits = "123456789";
    // 0xDE76 is the complement of 0x2189, the well-known CRC-16/KERMIT check value for these nine
    // digits.
    EXPECT_EQ(SCrc16Compute(digits, 9, 0xFFFF), 0xDE76);
    // Nine data bytes and two for the check sum. The last two are left unset, so equal results
    // show that the frame functions cover only the bytes in front of the check sum.
    u8 f[11];
    std::memcpy(f, digits, 9);
    EXPECT_EQ(PayFrameCrc(f, 11), 0xDE76);
    EXPECT_EQ(SFakeBilling::Crc(f, 11), 0xDE76);
    // The first part of the address is the highest byte: 1 * 16777216 + 2 * 65536 + 3 * 256 + 4 =
    // 16909060. Text that is no address, and null, give all ones.
    EXPECT_EQ(PayAddrNumber("1.2.3.4"), 16909060u);
    EXPECT_EQ(PayAddrNumber("no address"), 0xFFFFFFFFu);
    EXPECT_EQ(PayAddrNumber(nullptr), 0xFFFFFFFFu);
}

TEST_F(PaymentLink, FirstFrameIsTheExactBindAndAStartedLinkRefusesASecondStart) {
    ASSERT_EQ(StartLink(), 1);
    EXPECT_EQ(Info().payBound, 1u);
    std::vector<SFakeFrame> f = fake.Frames();
    ASSERT_GE(f.size(), 1u);
    // Numbers are big-endian. The header takes 20 bytes: length 108, two bytes 0x20 and 0, command
    // 0x10000001, sequence 1, game, gate. Then come the account at 20, the password at 52, the
    // hardware address at 84, the rebind flag at 96, the gate again at 100 and the check sum in
    // the last two bytes. Whatever is not written below must be zero.
    std::vector<u8> want(108, 0);
    const u8 head[] = {0, 108, 0x20, 0, 0x10, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, kGame, 0, 0, 0, kGate};
    std::memcpy(want.data(), head, sizeof head);
    std::memcpy(want.data() + 20, "gateway-acc", 11);
    std::memcpy(want.data() + 52, "secret-pw", 9);
    std::memcpy(want.data() + 84, MacText().data(), 12);
    want[103] = kGate;
    // Computed last, because it covers all the bytes filled in above, and stored high byte first.
    const u16 crc = SFakeBilling::Crc(want.data(), 108);
    want[106] = static_cast<u8>(crc >> 8);
    want[107] = static_cast<u8>(crc);
    EXPECT_EQ(f[0].bytes, want);
    EXPECT_TRUE(f[0].crcOk);

    // The refusal has its own code and leaves the running link bound.
    EXPECT_EQ(StartLink(), -100);
    EXPECT_EQ(Info().payBound, 1u);
}

TEST_F(PaymentLink, RefusedBindFailsTheStartWithTheServicesResult) {
    fake.SetBindResult(-7);
    EXPECT_EQ(StartLink(), -7);
    // A refused start leaves a link that can be started again.
    fake.SetBindResult(1);
    EXPECT_EQ(StartLink(), 1);
}

TEST_F(PaymentLink, HandSetsEveryTenSecondsAndSilenceOf41sReconnectsWithTheRebindFlag) {
    ASSERT_EQ(StartLink(), 1);
    auto count = [&](u32 cmd) {
        u32 n = 0;
        for (const SFakeFrame& f : fake.Frames()) n += f.command() == cmd;
        return n;
    };
    link->Process(100);
    EXPECT_EQ(count(kPayCmdHandSet), 0u);
    // Each step moves the clock 5 + 6 = 11 s: too early for a hand-set after the first part, due
    // after the second.
    for (u32 step = 1; step <= 3; ++step) {
        g_now += 5;
        link->Process(100);
        EXPECT_EQ(count(kPayCmdHandSet), step - 1) << "no hand-set 5 s after the last";
        g_now += 6;
        link->Process(100);
        ASSERT_GE(fake.WaitFrame(kPayCmdHandSet, 0, 5000), 0);
        // From the second step on, WaitFrame is already satisfied by an older hand-set, so the
        // count itself has to be waited for, up to about two seconds.
        for (int i = 0; i < 2000 && count(kPayCmdHandSet) < step; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(count(kPayCmdHandSet), step);
        // The bind reply is the first frame received, so step 1 needs two. The reply must be taken
        // in before the clock moves again, or it would count as a later sign of life.
        ASSERT_TRUE(Pump([&] { return Info().payRecv >= 1 + step; }));
    }
    // Replies keep the link alive: past 40 s of clock since the bind, it is still bound.
    g_now += 8;
    link->Process(100);
    EXPECT_EQ(Info().payBound, 1u);

    // A request in flight, then silence.
    fake.SetSilent(true);
    // Leaves one request waiting for its answer; losing the link must empty the cache of it.
    ASSERT_NE(link->NSRoleDelete("acc", 1, 2, kGame, 3), 0);
    EXPECT_EQ(link->GetCacheSize(), 1u);
    g_now += 41;
    link->Process(100);
    EXPECT_EQ(Info().payBound, 0u);
    EXPECT_EQ(Info().payError, -8001);
    EXPECT_EQ(link->GetCacheSize(), 0u);
    EXPECT_EQ(rec.last.payError, -8001);

    fake.SetSilent(false);
    // Leaves out the frames of the first connection, so the bind found below is the one sent after
    // reconnecting.
    const int from = static_cast<int>(fake.Frames().size());
    ASSERT_TRUE(Pump([&] { return Info().payBound == 1; }, 20000));
    const int bind = fake.WaitFrame(kPayCmdBind, from, 0);
    ASSERT_GE(bind, 0);
    const SFakeFrame rebind = fake.Frames()[bind];
    EXPECT_EQ(rebind.bytes.size(), 108u);
    // This byte is 0 in the first bind, as the exact-frame test shows.
    EXPECT_EQ(rebind.bytes[96], 1);
    EXPECT_EQ(Info().payError, 0);
    EXPECT_EQ(Info().payReconnects, 1u);
    EXPECT_EQ(fake.Accepted(), 2u);
}

TEST_F(PaymentLink, AReconnectWhoseBindReplyNeverComesIsAbandonedAfter20s) {
    ASSERT_EQ(StartLink(), 1);
    fake.SetSilent(true);
    // A connection closed by the service is reported as -8002, unlike -8001 for silence and -8000
    // for a bad length.
    fake.DropPayment();
    ASSERT_TRUE(Pump([&] { return Info().payBound == 0; }));
    EXPECT_EQ(Info().payError, -8002);
    // Frame 0 is the first bind, so the search starts at 1. The second bind must have gone out
    // before the clock steps, or the 20 s would not be running out on a wait for its reply.
    ASSERT_TRUE(Pump([&] { return fake.Accepted() == 2 && fake.WaitFrame(kPayCmdBind, 1, 0) >= 0; }));
    g_now += 21;
    link->Process(100);  // abandons the attempt
    link->Process(100);  // and starts the next
    fake.SetSilent(false);
    ASSERT_TRUE(Pump([&] { return Info().payBound == 1; }, 20000));
    // The first connection, the abandoned one and the one that succeeded; payReconnects counts the
    // last two, so an abandoned attempt counts as well.
    EXPECT_EQ(fake.Accepted(), 3u);
    EXPECT_EQ(Info().payReconnects, 2u);
}

TEST_F(PaymentLink, BadFramesAreDroppedAndALengthOutsideTheFrameDropsTheLink) {
    ASSERT_EQ(StartLink(), 1);
    const u32 before = Info().payRecv;
    // Header only, and a hand-set reply with a wrong check sum: consumed, nothing refreshed.
    std::vector<u8> head = SFakeBilling::Frame(20, kPayCmdHandSetReply, 1, kGame, kGate);
    std::vector<u8> bad = SFakeBilling::Frame(24, kPayCmdHandSetReply, 1, kGame, kGate);
    // Byte 23 is the low half of the check sum in a 24-byte frame, and XOR with a non-zero value
    // always changes it.
    bad[23] ^= 0x5A;
    fake.SendRaw(head);
    fake.SendRaw(bad);
    // payRecv counts frames taken in, even those dropped, so it shows when both have been handled.
    ASSERT_TRUE(Pump([&] { return Info().payRecv == before + 2; }));
    g_now += 41;
    link->Process(100);
    EXPECT_EQ(Info().payError, -8001) << "a bad check sum must not count as a sign of life";

    // 19 is one less than the header alone. For 1501 only 20 bytes are really sent, so the link
    // must judge by the length field and not wait for the rest.
    for (u16 len : {u16{19}, u16{1501}}) {
        // Each pass starts on a link that was just lost, first through silence and then through
        // the bad length, so it has to be bound again first.
        ASSERT_TRUE(Pump([&] { return Info().payBound == 1; }, 20000)) << len;
        std::vector<u8> f = SFakeBilling::Frame(20, kPayCmdHandSetReply, 1, kGame, kGate);
        f[0] = static_cast<u8>(len >> 8);
        f[1] = static_cast<u8>(len);
        fake.SendRaw(f);
        ASSERT_TRUE(Pump([&] { return Info().payBound == 0; })) << len;
        EXPECT_EQ(Info().payError, -8000) << len;
        EXPECT_EQ(rec.last.payError, -8000) << len;
    }
}

TEST_F(PaymentLink, AnswersReachTheirCallerOnceAndDecodeTheirFields) {
    ASSERT_EQ(StartLink(), 1);
    // The three values come back as v[1], v[2] and v[4] of the recorded call; v[0] is the 31
    // passed in with the request.
    fake.SetAnswer(kPayCmdAuth, -1406, 4242, 1);
    ASSERT_NE(link->UserAuthentication("alice", "pw", "10.1.2.3", 4000, "AABBCCDDEEFF", nullptr, kGame, 31, "7",
                                       nullptr, nullptr, nullptr),
              0);
    ASSERT_TRUE(Pump([&] { return !rec.calls.empty(); }));
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].what, "auth");
    EXPECT_EQ(rec.calls[0].text, "alice");
    EXPECT_EQ(rec.calls[0].v[0], 31u);
    EXPECT_EQ(static_cast<i64>(rec.calls[0].v[1]), -1406);
    EXPECT_EQ(rec.calls[0].v[2], 4242u);
    EXPECT_EQ(rec.calls[0].v[4], 1u);
    EXPECT_EQ(link->GetCacheSize(), 0u);

    // The request as sent: mode 1, password, port, address in text order, hardware and referrer.
    const int at = fake.WaitFrame(kPayCmdAuth, 0, 1000);
    ASSERT_GE(at, 0);
    const SFakeFrame f = fake.Frames()[at];
    ASSERT_EQ(f.bytes.size(), 252u);
    EXPECT_TRUE(f.crcOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.bytes.data() + 52)), "pw");
    EXPECT_EQ(f.bytes[84], 1);
    EXPECT_EQ(f.bytes[85], 0);
    EXPECT_EQ(f.U16(86), 4000);
    EXPECT_EQ(f.U32(88), 0x0A010203u);
    // Read with a fixed length because the twelve digits fill the field up to the next one at 152,
    // leaving no room for a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.bytes.data() + 140), 12), "AABBCCDDEEFF");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.bytes.data() + 152)), "7");

    // An answer to a sequence number never sent, and a second answer to one already answered: no callback.
    std::vector<u8> stray = SFakeBilling::Frame(48, PayAnswerOf(kPayCmdAuth), 999, kGame, kGate);
    std::vector<u8> again = SFakeBilling::Frame(48, PayAnswerOf(kPayCmdAuth), f.sequence(), kGame, kGate);
    for (auto* b : {&stray, &again}) {
        // A correct check sum makes sure that only the sequence number can be the reason for
        // dropping these frames.
        const u16 c = SFakeBilling::Crc(b->data(), 48);
        (*b)[46] = static_cast<u8>(c >> 8);
        (*b)[47] = static_cast<u8>(c);
        fake.SendRaw(*b);
    }
    const u32 recv = Info().payRecv;
    // Waiting until both were taken in gives the check below its meaning; before that, no callback
    // could have come anyway.
    ASSERT_TRUE(Pump([&] { return Info().payRecv == recv + 2; }));
    EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(PaymentLink, JoinAuthenticationIsATaggedTextWithoutCheckSum) {
    ASSERT_EQ(StartLink(), 1);
    ASSERT_NE(link->JoinUserAuthentication("bob", "1.2.3.4", 5150, "0A0B0C0D0E0F", kGame, 8), 0);
    const int at = fake.WaitFrame(kPayCmdJoinAuth, 0, 5000);
    ASSERT_GE(at, 0);
    const SFakeFrame f = fake.Frames()[at];
    // The text runs from the end of the header to the end of the frame, with no terminator or
    // check sum behind it. The address appears as the decimal number for 1.2.3.4.
    const std::string text(f.bytes.begin() + 20, f.bytes.end());
    EXPECT_EQ(text, "<GWID>77<GameID>5<UserIP4>16909060<Port>5150<UN>bob<MAC>0A0B0C0D0E0F");
    EXPECT_EQ(f.U16(0), f.bytes.size());
    // Null texts are refused before anything is sent.
    EXPECT_EQ(link->JoinUserAuthentication(nullptr, "1.2.3.4", 1, "x", kGame, 8), 0);
    EXPECT_EQ(link->UserAuthentication("a", "p", nullptr, 1, "x", nullptr, kGame, 1, nullptr, nullptr, nullptr,
                                       nullptr),
              0);
}

TEST_F(PaymentLink, RechargeNoticesNeedABindWithOurGateAndForeignChargesGetMinus100) {
    ASSERT_EQ(StartLink(), 1);
    // Before any bind a notice is refused with -1001 and reaches nobody.
    ASSERT_TRUE(fake.ConnectRecharge("127.0.0.1", static_cast<u16>(chgPort)));
    // After game and gate come the detail number, account, channel, kind, amount and sequence; the
    // charge callback records them in a different order.
    fake.SendCharge(kGame, kGate, 555, 42, 5, 1, 300, 11);
    ASSERT_TRUE(Pump([&] { return fake.WaitRechargeFrame(0x20003401u, 0, 0) >= 0; }));
    EXPECT_EQ(static_cast<i32>(fake.RechargeFrames().back().U32(20)), -1001);
    EXPECT_TRUE(rec.calls.empty());

    // A bind with the wrong gate does not cost the connection: the next line binds over the same
    // one.
    EXPECT_EQ(BindRecharge(kGate + 1), -1001);
    EXPECT_EQ(BindRecharge(kGate), 1);

    // Each case breaks one condition only: channel 4 with our gate, then channel 5 with a foreign
    // gate.
    struct Case {
        u16 channel;
        u32 gate;
    } refused[] = {{4, kGate}, {5, kGate + 1}};
    for (const Case& c : refused) {
        const int from = static_cast<int>(fake.RechargeFrames().size());
        fake.SendCharge(kGame, c.gate, 556, 42, c.channel, 1, 300, 12);
        int at = -1;
        ASSERT_TRUE(Pump([&] { return (at = fake.WaitRechargeFrame(0x20003401u, from, 0)) >= 0; }));
        const SFakeFrame r = fake.RechargeFrames()[at];
        EXPECT_EQ(static_cast<i32>(r.U32(20)), -100);
        // The refusal repeats the notice's detail number, account, amount and sequence.
        EXPECT_EQ(r.U64(24), 556u);
        EXPECT_EQ(r.U32(32), 42u);
        EXPECT_EQ(r.U32(44), 300u);
        EXPECT_EQ(r.sequence(), 12u);
        EXPECT_TRUE(r.crcOk);
    }
    EXPECT_TRUE(rec.calls.empty());

    // Good notices: kind 3 and 4 set one flag each.
    fake.SendCharge(kGame, kGate, 557, 42, 5, 3, 100, 13);
    fake.SendCharge(kGame, kGate, 558, 43, 5, 4, 200, 14);
    fake.SendAudit(kGame, kGate, 42, 9, 10, 20, 15);
    fake.SendAccount(kGame, kGate, 44, "carol", "extra", 16);
    ASSERT_TRUE(Pump([&] { return rec.calls.size() == 4; }));
    EXPECT_EQ(rec.calls[0].what, "charge");
    EXPECT_EQ(rec.calls[0].v, (std::vector<u64>{42, 557, 100, 1, 0, kGame, 3, 13}));
    EXPECT_EQ(rec.calls[1].v, (std::vector<u64>{43, 558, 200, 0, 1, kGame, 4, 14}));
    EXPECT_EQ(rec.calls[2].v, (std::vector<u64>{42, 9, 10, 20, kGame, 15}));
    EXPECT_EQ(rec.calls[3].v, (std::vector<u64>{44, kGame, 16}));
    EXPECT_EQ(rec.calls[3].text, "carol|extra");

    // Answers: the value only for kind 1; the largest audit answer.
    const int from = static_cast<int>(fake.RechargeFrames().size());
    ASSERT_NE(link->UserChargeResult(1, 42, 557, kGame, 100, 1, 13), 0);
    ASSERT_NE(link->UserChargeResult(1, 43, 558, kGame, 200, 4, 14), 0);
    std::vector<_ORV_CHARGE_INFO> pairs(128);
    for (u32 i = 0; i < 128; ++i) pairs[i] = {1000u + i, i * 3};
    ASSERT_NE(link->UserChargeAuditResult(1, 42, kGame, 128, pairs.data(), 15), 0);
    EXPECT_EQ(link->UserChargeAuditResult(1, 42, kGame, 129, pairs.data(), 15), 0);
    int audit = -1;
    // The audit answer is sent last and TCP keeps the order, so once it is here the two charge
    // answers before it are here too.
    ASSERT_TRUE(Pump([&] { return (audit = fake.WaitRechargeFrame(0x20003404u, from, 0)) >= 0; }));
    const std::vector<SFakeFrame> got = fake.RechargeFrames();
    EXPECT_EQ(got[from].U32(44), 100u);
    EXPECT_EQ(got[from + 1].U32(44), 0u);
    const SFakeFrame& a = got[audit];
    // A 36-byte head, 128 pairs of 12 bytes (an 8-byte and a 4-byte number) and 4 bytes at the
    // end: 36 + 1536 + 4 = 1576. The last pair starts at 36 + 12 * 127 and holds 1000 + 127 and
    // 127 * 3.
    EXPECT_EQ(a.bytes.size(), 1576u);
    EXPECT_TRUE(a.crcOk);
    EXPECT_EQ(a.U16(34), 128u);
    EXPECT_EQ(a.U64(36 + 12 * 127), 1127u);
    EXPECT_EQ(a.U32(44 + 12 * 127), 381u);
}

TEST_F(PaymentLink, WithoutRechargeHostNoListenerIsStarted) {
    ASSERT_EQ(StartLink(""), 1);
    EXPECT_FALSE(fake.ConnectRecharge("127.0.0.1", static_cast<u16>(chgPort)));
}

TEST_F(PaymentLink, ARechargeConnectionFromAnotherHostIsClosedUnanswered) {
    ASSERT_EQ(StartLink("127.0.0.2"), 1);
    // Connecting succeeds even so, because the system completes the handshake before the link can
    // look at the peer's address.
    ASSERT_TRUE(fake.ConnectRecharge("127.0.0.1", static_cast<u16>(chgPort)));
    fake.SendBind(kGate, 3);
    // There is no event to wait for when nothing should happen, so this runs a fixed 200 rounds,
    // at least 0.4 s.
    for (int i = 0; i < 200; ++i) {
        link->Process(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Info().rechargeConnected, 0u);
    EXPECT_TRUE(fake.RechargeFrames().empty()) << "a peer that is not the recharge host gets no answer";
}

TEST_F(PaymentLink, ASecondRechargeConnectionIsClosedAndTheFirstStays) {
    ASSERT_EQ(StartLink(), 1);
    ASSERT_TRUE(fake.ConnectRecharge("127.0.0.1", static_cast<u16>(chgPort)));
    ASSERT_EQ(BindRecharge(kGate), 1);
    int extra = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u16>(chgPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(extra, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // With this 2 ms limit recv returns -1 while the connection is open and quiet, and 0 only once
    // the other side has closed it. Without it recv would block and Process would not run.
    timeval tv{0, 2000};
    setsockopt(extra, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char b;
    ASSERT_TRUE(Pump([&] { return recv(extra, &b, 1, 0) == 0; })) << "the second connection stays open";
    close(extra);
    EXPECT_EQ(Info().rechargeConnected, 1u);
    // The first connection must still work, not just be counted; binding it again is accepted.
    EXPECT_EQ(BindRecharge(kGate), 1);
}

TEST_F(PaymentLink, AServiceThatNeverAnswersTheBindFailsTheStartAfter20s) {
    fake.SetSilent(true);
    // Nobody steps the test clock during Start, so the wait for the bind reply ends by real time
    // and is measured with a real clock. The upper bound of 35 s lies below the 40 s that two
    // waits would take.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(StartLink(), -8001);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, std::chrono::seconds(19));
    EXPECT_LT(took, std::chrono::seconds(35)) << "no second wait for an unbind of a link never bound";
}

}  // namespace
