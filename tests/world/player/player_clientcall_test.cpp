// The one builder of the players' client script calls: what fits goes out as one call, and a call whose header
// or any value does not fit in its buffer is not sent at all.
#include "world/player/player_clientcall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/world/player/world_fixture.h"

namespace {

using wptest::FakeConn;
using wptest::ScriptCalls;

class ClientCall : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(p.Init(7, "caller", -1, SLUUID("uuid-7"), &conn, nullptr), 1u); }
    void TearDown() override { p.Unit(); }
    // What reached the connection once the batch went out.
    std::vector<std::string> Calls() {
        p.GetMessager().FlushNagleBuff();
        return ScriptCalls(conn);
    }
    FakeConn conn;
    std::unique_ptr<SPlayer> owned = std::make_unique<SPlayer>();
    SPlayer& p = *owned;
};

TEST_F(ClientCall, ValuesOfEveryKindGoOutInOrder) {
    EXPECT_EQ(SPlayerClientCall("Mix").Val(-3).Val(4u).Val("txt").Val(static_cast<const char*>(nullptr)).Nil().SendTo(p),
              1u);
    EXPECT_EQ(SPlayerCompCall(p, "Two", 1u, -2), 1u);
    EXPECT_EQ(SPlayerClientCall("Tab").BeginTable().Val(1).Val("a").EndTable().SendTo(&p), 1u);
    EXPECT_EQ(SPlayerClientCall("None").SendTo(nullptr), 0u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Mix(-3,4,'txt','',nil)", "Two(1,-2)", "Tab({1='a'})"}));
}

TEST_F(ClientCall, ACallThatDoesNotFitIsNotSent) {
    // "Big": a 6-byte header, then a text value of 4 bytes besides its own: 4086 bytes of text fill the room.
    const u32 room = SPlayerClientCall::kRoom - 6 - 4;
    {
        SPlayerClientCall fits("Big");
        fits.Val(std::string(room, 'x').c_str());
        EXPECT_EQ(fits.Fits(), 1u);
        EXPECT_EQ(fits.SendTo(p), 1u);
    }
    struct {
        const char* what;
        u32 (*send)(SPlayer& p, u32 room);
    } cases[] = {
        {"a text one byte too long",
         [](SPlayer& p, u32 room) { return SPlayerClientCall("Big").Val(std::string(room + 1, 'x').c_str()).SendTo(p); }},
        {"a value after the room is full",
         [](SPlayer& p, u32 room) { return SPlayerClientCall("Big").Val(std::string(room, 'x').c_str()).Val(1).SendTo(p); }},
        {"a value that fails before one that fits",
         [](SPlayer& p, u32) { return SPlayerClientCall("Big").Val(std::string(70000, 'x').c_str()).Val(1).SendTo(p); }},
        {"a name longer than a header holds",
         [](SPlayer& p, u32) { return SPlayerClientCall(std::string(300, 'n').c_str()).Val(1).SendTo(p); }},
        {"the same through the one-go form",
         [](SPlayer& p, u32 room) { return SPlayerCompCall(p, "Big", std::string(room + 1, 'x').c_str()); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.send(p, room), 0u) << c.what;
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "Big('" + std::string(room, 'x') + "')");
}

}  // namespace
