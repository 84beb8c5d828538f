// The GM question box of the sample through the server binary, as a player meets it: a question sent from
// the client, the cool-down, the answer a GM tool writes and the rating of it after a relog.
#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/gm_answer.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// The society system messages (chat kind 0, category 11) a client got, by string id.
u32 SocietyMsgs(const SampleClient& c, u32 stringId) {
    u32 n = 0;
    for (const auto& l : c.View().chats) n += l.kind == 0 && l.category == 11 && l.stringId == stringId;
    return n;
}

u32 Calls(const SampleClient& c, const std::string& name) {
    const auto e = c.View().calls.find(name);
    return e == c.View().calls.end() ? 0u : e->second;
}

TEST(SampleGm, AQuestionIsSentCooledAnsweredAnnouncedAtTheNextLoginAndRated) {
    SampleServer s;
    ASSERT_EQ(s.Start("gm"), "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("asker", "Asker")) << c.Describe() << s.server.RunningLog();
    const auto entered = std::chrono::steady_clock::now();
    auto wait = [&](SampleClient& k, const std::function<bool()>& done) { return k.Until(done, 10000); };
    // The commit clock starts when the player is made: the first question goes more than 2 s later.
    std::this_thread::sleep_until(entered + std::chrono::milliseconds(2300));
    c.Send(SBuildScriptCall("GMAsk", {1, "help"}));
    ASSERT_TRUE(wait(c, [&] { return Calls(c, "CmtQueSuc") == 1 && c.View().gmLists >= 1; })) << c.Describe();
    EXPECT_EQ(SocietyMsgs(c, 2864), 1u);
    ASSERT_EQ(c.View().gmQuestions.size(), 1u);
    EXPECT_EQ(c.View().gmQuestions[0].question, "help");
    EXPECT_EQ(c.View().gmQuestions[0].type, 1u);
    const u32 id = c.View().gmQuestions[0].id;
    // At once: too fast; 3 s later: still in the sample's 300 s cool-down.
    const auto asked = std::chrono::steady_clock::now();
    c.Send(SBuildScriptCall("GMAsk", {1, "again"}));
    ASSERT_TRUE(wait(c, [&] { return SocietyMsgs(c, 1183) == 1; })) << c.Describe();
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(3000));
    c.Send(SBuildScriptCall("GMAsk", {1, "again"}));
    ASSERT_TRUE(wait(c, [&] { return SocietyMsgs(c, 2916) == 1; })) << c.Describe();
    c.Close();
    // A GM answers; at the next login the player hears that an answer waits and rates it.
    std::string why;
    ASSERT_TRUE(GmAnswer(s.db.config, "Asker", "Ask the guide by the well.", &why)) << why;
    SampleClient again(s.port);
    ASSERT_TRUE(again.Enter("asker", "Asker")) << again.Describe() << s.server.RunningLog();
    ASSERT_TRUE(wait(again, [&] { return Calls(again, "NewReply") == 1; })) << again.Describe();
    EXPECT_EQ(again.View().callNums.at("NewReply"), (std::vector<u32>{2, 1}));
    again.Send(SBuildScriptCall("GMQuestions", {0}));
    ASSERT_TRUE(wait(again, [&] { return again.View().gmLists >= 1; })) << again.Describe();
    ASSERT_EQ(again.View().gmQuestions.size(), 1u);
    EXPECT_EQ(again.View().gmQuestions[0].answer, "Ask the guide by the well.");
    again.Send(SBuildScriptCall("GMRate", {static_cast<i32>(id), 5}));
    ASSERT_TRUE(wait(again, [&] { return Calls(again, "AssessSuc") == 1; })) << again.Describe();
    EXPECT_EQ(again.View().callNums.at("AssessSuc"), (std::vector<u32>{id, 5, 5}));
    again.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
