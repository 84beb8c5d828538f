// The login manager's side of a move between servers on a center with two worlds: the answer with a key starts
// the player's move in its world; a refused answer or a request without a link leaves the player where it is.
#include "tests/center/login/center_runners.h"

#include "center/login/center_loginmgr.h"
#include "center/login/cplayer.h"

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

}  // namespace
