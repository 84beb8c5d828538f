// The login manager's side of a move between servers on a center with two worlds: the answer with a key starts
// the player's move in its world; a refused answer or a request without a link leaves the player where it is.
#include "tests/center/login/center_runners.h"

#include "center/login/center_loginmgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_msg.h"
#include "tools/testclient/login_client.h"

namespace {

using orvtest::CenterPlayersTest;

TEST_F(CenterPlayersTest, ExchangeAnswerStartsTheMoveOnlyWithAKey) {
    SCPlayer* a = Add(7, "seven");
    ASSERT_NE(a, nullptr);
    Center().Run([&] { Trans()->EndTrans(7, 1); });
    Exchange();
    SCenterLoginMgr lm;
    Center().Run([&] {
        lm.OnExchgRsp(100, "acc", 3, "");            // refused: no key
        lm.OnExchgRsp(100, "acc", 4, "k-other-game");  // no such player
        EXPECT_STREQ(a->GetExchgKey(), "");
        EXPECT_EQ(a->GetExchgTarget(), 0u);
        lm.OnExchgRsp(100, "acc", 3, "1b4e28ba-2fa1-4d2b-883f-0016d3cca427");
        EXPECT_STREQ(a->GetExchgKey(), "1b4e28ba-2fa1-4d2b-883f-0016d3cca427");
        EXPECT_EQ(a->GetExchgTarget(), 100u);
    });
    Exchange();
    const std::string calls = World(1).Str("calls");
    EXPECT_NE(calls.find("PlayerExc,7,Me:CmdExchgeSvr();"), std::string::npos) << calls;

    // Without a link the request goes nowhere and says so.
    Center().Run([&] {
        SWorldPos to;
        to.mapId = 12;
        EXPECT_EQ(lm.ReqExchgSvr(a, to, 0), 0);
        EXPECT_EQ(lm.ReqExchgSvr(nullptr, to, 0), 0);
    });
}

// The gate message the session builds is the one the test client reads.
TEST(ExchangeGate, TestClientReadsWhatTheSessionSends) {
    u8 gate[kExchgeGateSize];
    SBuildExchgeGate(gate, "127.0.0.1", 6100, "1b4e28ba-2fa1-4d2b-883f-0016d3cca427", 7, 1);
    std::vector<SLoginMsg> out;
    ASSERT_EQ(SDecodeCenterPacket(gate, sizeof gate, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, SLoginMsg::kExchangeGate);
    EXPECT_EQ(out[0].exchgHost, "127.0.0.1");
    EXPECT_EQ(out[0].exchgPort, 6100);
    EXPECT_EQ(out[0].exchgKey, "1b4e28ba-2fa1-4d2b-883f-0016d3cca427");
    EXPECT_EQ(out[0].exchgFromSvr, 7u);
    EXPECT_EQ(out[0].exchgBack, 1);
    out.clear();
    EXPECT_EQ(SDecodeCenterPacket(gate, sizeof gate - 1, out), 0);
}

}  // namespace
