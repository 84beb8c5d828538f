// A new role plays the sample world through the server binary, the way a game client does: it wears its
// starting sword, takes the guide's task through the dialogue, and after a relog finds the sword worn, the task
// under way and itself where it stood. A killer's loot is its own for a while; a dead role's requests are
// refused as the dead's are.
#include "platform/time.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

TEST(SamplePlay, ANewRoleWearsItsSwordTakesTheGuidesTaskAndFindsBothAfterARelog) {
    SampleServer s;
    ASSERT_EQ(s.Start("play"), "");
    ServerProcess& server = s.server;
    SampleClient c(s.port);
    const std::string name = "Slayer";
    ASSERT_TRUE(c.Enter("player1", name)) << c.Describe() << server.RunningLog();
    const u32 self = c.Self();
    ASSERT_TRUE(c.Locate());
    // The boars and the guide stand near the entry point.
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Wild Boar", 0, 0) && c.View().Nearest("Elder Aldric", 0, 0); },
                        10000))
        << c.Describe();
    const u32 guide = c.View().Nearest("Elder Aldric", 0, 0);

    // Wearing: the starting sword goes from the bag to its equipment part (part -1: the one its kind names).
    u32 sword = 0;
    for (const auto& i : c.View().items)
        if (i.second.genre == 0 && i.second.posType == 1 && i.second.detail == 16) sword = i.first;
    ASSERT_NE(sword, 0u) << "a new knight carries a sword";
    const SPlayView::Item inBag = c.View().items.at(sword);
    c.Send(SBuildMoveItemRequest(1, static_cast<i16>(inBag.x), inBag.y, 0, -1, 0));
    ASSERT_TRUE(c.Until([&] { return c.View().items.at(sword).posType == 0; }, 10000)) << c.Describe();
    const u16 part = c.View().items.at(sword).x;

    // The guide's dialogue, its fourth option (the road task), the task window's yes; the dialogue opened again
    // then offers the task under way.
    auto dialogue = [&](size_t from) -> std::string {
        const auto& msgs = c.State().messages;
        for (size_t k = msgs.size(); k-- > from;)
            if (msgs[k].bytes.size() > 10 && msgs[k].bytes[0] == 125 && msgs[k].bytes[1] == 3)
                return std::string(msgs[k].bytes.begin() + 10, msgs[k].bytes.end());
        return std::string();
    };
    size_t mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("Any work for me?")), std::string::npos);
    // One connection's calls are handled in order: the answer opens the task window the yes is for.
    c.Send(SBuildScriptCall("DialogAnswer", {"4"}));
    c.Send(SBuildScriptCall("TaskAccept", {1, 1}));
    mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("About the road to Thornvale")), std::string::npos)
        << "the task is under way";

    // The relog: the sword is still worn, the avatar where it stood.
    ASSERT_TRUE(c.Locate());
    const u32 x = c.Actor(self)->x, y = c.Actor(self)->y;
    c.Close();
    ASSERT_TRUE(c.Enter("player1", name)) << c.Describe() << server.RunningLog();
    // Item ids are handed out anew at every load: the sword is known by its template.
    auto worn = [&]() -> const SPlayView::Item* {
        for (const auto& i : c.View().items)
            if (i.second.genre == inBag.genre && i.second.detail == inBag.detail &&
                i.second.particular == inBag.particular && i.second.level == inBag.level)
                return &i.second;
        return nullptr;
    };
    ASSERT_TRUE(c.Until([&] { return worn() != nullptr; }, 10000)) << c.Describe();
    EXPECT_EQ(worn()->posType, 0);
    EXPECT_EQ(worn()->x, part);
    ASSERT_TRUE(c.Locate());
    EXPECT_EQ(c.Actor(c.Self())->x, x);
    EXPECT_EQ(c.Actor(c.Self())->y, y);
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; }, 10000)) << c.Describe();
    mark = c.State().messages.size();
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(c.View().Nearest("Elder Aldric", 0, 0))}));
    ASSERT_TRUE(c.Until([&] { return !dialogue(mark).empty(); }, 10000)) << c.Describe();
    EXPECT_NE(dialogue(mark).find(std::string("About the road to Thornvale")), std::string::npos)
        << "the task came back with the role";
    server.Write("q\n");
    EXPECT_TRUE(server.WaitExit(60000));
}

// A monster's drop belongs to its killer for a while: a second client's pick-up is refused with item message 1
// and leaves the object lying, the killer's takes it.
TEST(SamplePlay, ASecondClientIsRefusedTheFirstKillersLootAndTheKillerTakesIt) {
    SampleServer s;
    ASSERT_EQ(s.Start("loot"), "");
    SampleClient killer(s.port), other(s.port);
    ASSERT_TRUE(killer.Enter("hunter", "Hunter")) << killer.Describe() << s.server.RunningLog();
    ASSERT_TRUE(other.Enter("robber", "Robber")) << other.Describe() << s.server.RunningLog();
    ASSERT_TRUE(killer.RunTo(4300, 2500, 60000)) << killer.Describe();
    ASSERT_TRUE(killer.Until([&] { return killer.View().FirstUsableSkill() != 0; }, 10000));
    const u16 skill = static_cast<u16>(killer.View().FirstUsableSkill());
    ASSERT_TRUE(killer.Locate());
    const u32 boar = killer.View().Nearest("Wild Boar", killer.Actor(killer.Self())->x, killer.Actor(killer.Self())->y);
    ASSERT_NE(boar, 0u) << killer.Describe();
    u64 last = 0;
    ASSERT_TRUE(killer.Until(
        [&] {
            const SPlayView::Actor* a = killer.Actor(boar);
            if (!a || a->lifePct == 0) return true;
            if (SGetMilliSecondes64() - last >= 500) killer.Send(SBuildCastRequest(skill, boar)), last = SGetMilliSecondes64();
            other.Until([] { return false; }, 20);  // the other client keeps reading and stays online
            return false;
        },
        90000))
        << killer.Describe();
    // Drops come a moment after the death.
    u32 obj = 0;
    ASSERT_TRUE(killer.Until(
        [&] {
            for (const auto& [id, g] : killer.View().ground)
                if (g.dropper == boar) obj = id;
            return obj != 0;
        },
        5000))
        << "the boar dropped nothing: " << killer.Describe();
    const SPlayView::Ground g = killer.View().ground.at(obj);
    ASSERT_TRUE(other.RunTo(g.x, g.y, 60000)) << other.Describe();
    ASSERT_TRUE(other.Until([&] { return other.View().ground.count(obj) != 0; }, 5000)) << other.Describe();
    other.Send(SBuildScriptCall("Pickup", {static_cast<i32>(obj)}));
    EXPECT_TRUE(other.Until([&] { return other.View().lastItemMsg == 1; }, 5000)) << other.Describe();
    other.Until([] { return false; }, 500);
    EXPECT_EQ(other.View().ground.count(obj), 1u) << "the object still lies";
    ASSERT_TRUE(killer.RunTo(g.x, g.y, 60000)) << killer.Describe();
    killer.Send(SBuildScriptCall("Pickup", {static_cast<i32>(obj)}));
    EXPECT_TRUE(killer.Until([&] { return killer.View().ground.count(obj) == 0; }, 5000)) << killer.Describe();
    EXPECT_NE(killer.View().lastItemMsg, 1);
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

// What a dead role's requests answer: a cast is refused with cast result 1 (refused by state), while a run, a
// talk, a purchase from the shop its death closed and a sale are dropped without a word; the revive request
// is the one it acts on.
TEST(SamplePlay, ADeadRolesRequestsAreRefusedAsTheDeadAreUntilItRevives) {
    SampleServer s;
    ASSERT_EQ(s.Start("dead"), "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("corpse", "Corpse")) << c.Describe() << s.server.RunningLog();
    const u32 self = c.Self();
    ASSERT_TRUE(c.Until([&] { return c.View().Nearest("Elder Aldric", 0, 0) != 0; }, 10000)) << c.Describe();
    const u32 guide = c.View().Nearest("Elder Aldric", 0, 0);
    u32 sword = 0;
    for (const auto& i : c.View().items)
        if (i.second.genre == 0 && i.second.posType == 1 && i.second.detail == 16) sword = i.first;
    ASSERT_NE(sword, 0u) << "a new knight carries a sword";
    // Alive, with no money, the guide's shop refuses a purchase with item message 8.
    c.Send(SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}));
    ASSERT_TRUE(c.Until([&] { return !c.View().dialogue.empty(); }, 10000)) << c.Describe();
    c.Send(SBuildScriptCall("DialogAnswer", {"1"}));
    c.Send(SBuildScriptCall("ShopBuy", {1, 1}));
    ASSERT_TRUE(c.Until([&] { return c.View().lastItemMsg == 8; }, 10000)) << c.Describe();
    // The boars kill it.
    ASSERT_TRUE(c.RunTo(4500, 2500, 60000)) << c.Describe();
    ASSERT_TRUE(c.Until([&] { return c.View().deaths > 0; }, 300000)) << c.Describe();
    // Its death plays out first.
    c.Until([] { return false; }, 1000);
    ASSERT_TRUE(c.Locate());
    const u32 x = c.Actor(self)->x, y = c.Actor(self)->y;
    const u32 boar = c.View().Nearest("Wild Boar", x, y);
    ASSERT_NE(boar, 0u) << c.Describe();

    // The messages from mark on that are about the avatar or answer the request, as "id/size/code" words.
    auto answers = [&](size_t mark) {
        std::string out;
        const auto& msgs = c.State().messages;
        for (size_t k = mark; k < msgs.size(); ++k) {
            const std::vector<u8>& b = msgs[k].bytes;
            u32 id = 0;
            if (b.size() >= 5) std::memcpy(&id, &b[1], 4);
            const bool own = id == self && (b[0] == 0x2B || b[0] == 0x2C || b[0] == 0x57);
            const bool reply = b[0] == 22 || b[0] == 125 || (b[0] == 0x7C && b.size() >= 4 && b[1] == 0 && b[2] == 5) ||
                               b[0] == 'j' || b[0] == 'p' || b[0] == 'q';
            if (!own && !reply) continue;
            out += (out.empty() ? "" : " ") + std::to_string(b[0]) + "/" + std::to_string(b.size()) + "/" +
                   std::to_string(b.size() >= 7 && b[0] == 0x57 ? b[6] : (b[0] == 0x7C ? b[3] : 0));
        }
        return out;
    };
    const struct {
        const char* what;
        std::vector<u8> request;
        const char* answer;
    } rows[] = {
        {"a cast at a boar", SBuildCastRequest(2, boar), "87/7/1"},
        {"a run", SBuildRunRequest(2300, 2300), ""},
        {"a talk to the guide", SBuildScriptCall("DialogTo", {static_cast<i32>(guide)}), ""},
        {"a purchase from the closed shop", SBuildScriptCall("ShopBuy", {1, 1}), ""},
        {"a sale of the sword", SBuildScriptCall("ShopSell", {static_cast<i32>(sword), 1}), ""},
    };
    for (const auto& r : rows) {
        const size_t mark = c.State().messages.size();
        c.Send(r.request);
        c.Until([] { return false; }, 1500);
        EXPECT_EQ(answers(mark), r.answer) << r.what;
    }
    ASSERT_TRUE(c.Locate());
    EXPECT_EQ(c.Actor(self)->x, x);
    EXPECT_EQ(c.Actor(self)->y, y);
    EXPECT_EQ(c.View().items.count(sword), 1u);
    // The revive is taken.
    c.Send(SBuildScriptCall("Revive", {1}));
    ASSERT_TRUE(c.Until([&] { return c.View().life > 0; }, 10000)) << c.Describe();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
}

}  // namespace
}  // namespace orvtest
