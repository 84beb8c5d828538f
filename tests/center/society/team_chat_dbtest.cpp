// Team chat and a team's system messages through the center's chat module: a member's line goes once to each
// world that holds a member, a system message once to each member, and the map manager's notices to a team
// take the same road.
#include "center/map/center_map_modules.h"
#include "center/society/center_chatmgr.h"
#include "tests/center/society/team_fixture.h"

namespace {

using namespace teamtest;

class TeamChat : public TeamCenter {
protected:
    IRunnerCore* CenterCore() override {
        IRunnerCore* core = TeamCenter::CenterCore();
        SSetCenterModuleFactory([](u32 slot) { return SocietyCenterModule(slot, {SCM_CHAT}); });
        return core;
    }
    void SetUp() override {
        TeamCenter::SetUp();
        if (HasFatalFailure()) return;
        OnCenter([&] {
            ASSERT_TRUE(Chat()->Init());
            Chat()->ChgSpyLv(0);  // no chat log: these players have no rows
        });
    }
    SCenterChatMgr* Chat() { return static_cast<SCenterChatMgr*>(cc->GetModuleMgr().GetModule(SCM_CHAT)); }
    // A room line of that player as its world hands it to the center.
    void Line(u32 id, u32 room, const std::string& text) {
        std::string m(14, '\0');
        m[0] = 4;
        std::memcpy(&m[2], &id, 4), std::memcpy(&m[6], &room, 4);
        m += text + '\0';
        Chat()->ProcessWorldMsg(1, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
    }
    // A team of ids id (world 1), id + 1 and id + 2 (world 2), and a player outside it, id + 3 on world 1.
    struct SThree {
        FakePlayer* a;
        SCTeam* team;
    };
    SThree ThreeOnTwoWorlds(u32 id, const char* a, const char* b, const char* c, const char* outsider) {
        FakePlayer* first = Fake(id, a, 1);
        SCTeam* team = TeamOf({first, Fake(id + 1, b, 2), Fake(id + 2, c, 2)});
        Fake(id + 3, outsider, 1);
        EXPECT_NE(team, nullptr);
        return {first, team};
    }
    // The player ids the family 5 sub 3 records of one world are addressed to.
    static std::vector<u32> Addressed(const std::vector<std::string>& recs) {
        std::vector<u32> ids;
        for (const std::string& r : recs) {
            EXPECT_EQ(r.substr(0, 2), std::string("\x05\x03", 2));
            ids.push_back(Get32(r, 2));
        }
        return ids;
    }
};

TEST_F(TeamChat, AMembersLineGoesOnceToEachWorldHoldingAMemberAndOthersLinesGoNowhere) {
    const SThree three = ThreeOnTwoWorlds(1, "Ann", "Bob", "Cid", "Loner");
    FakePlayer* a = three.a;
    SCTeam* team = three.team;
    ASSERT_NE(team, nullptr);
    struct Case {
        u32 sender;
        std::string text;
        u32 each;  // records each world gets
    } cases[] = {{1, "team up", 1}, {1, std::string(255, 'y'), 1}, {1, std::string(256, 'z'), 0},
                 {1, "", 0},        {4, "not a member", 0},        {99, "unknown", 0}};
    for (const Case& k : cases) {
        auto sent = ToWorlds([&] { Line(k.sender, 5, k.text); });
        ASSERT_EQ(sent[1].size(), k.each) << k.text.size();
        ASSERT_EQ(sent[2].size(), k.each) << k.text.size();
        for (u32 w = 1; w <= 2 && k.each; ++w) {
            const std::string& r = sent[w][0];
            EXPECT_EQ(r.size(), 24 + k.text.size() + 1);
            EXPECT_EQ(r.substr(0, 2), std::string("\x05\x02", 2));
            EXPECT_EQ(Get32(r, 2), team->GetId());
            EXPECT_STREQ(r.c_str() + 7, "Ann");
            EXPECT_EQ(std::string(r.c_str() + 24), k.text);
        }
    }
    // With its only member there between worlds, world 1 gets nothing.
    a->SetWorld(0);
    auto sent = ToWorlds([&] { Line(2, 5, "where is Ann"); });
    EXPECT_TRUE(sent[1].empty());
    EXPECT_EQ(sent[2].size(), 1u);
}

TEST_F(TeamChat, ATeamsSystemMessagesReachEachMemberOnItsWorldAlsoFromTheMapManager) {
    SCTeam* team = ThreeOnTwoWorlds(11, "Ada", "Ben", "Cal", "Dan").team;
    ASSERT_NE(team, nullptr);
    u32 results[5] = {};
    auto sent = ToWorlds([&] {
        results[0] = Chat()->SysMsgToTeam(team, "gather", 5, 9);
        results[1] = Chat()->SysMsgIDToTeam(team, 77, 1, 9);
        results[2] = Chat()->SysMsgToTeam(nullptr, "gather", 5, 9);
        results[3] = Chat()->SysMsgToTeam(team, "", 5, 9);
        results[4] = Chat()->SysMsgIDToTeam(team, 0, 1, 9);
    });
    EXPECT_EQ(std::vector<u32>(results, results + 5), (std::vector<u32>{1, 1, 0, 0, 0}));
    EXPECT_EQ(Addressed(sent[1]), (std::vector<u32>{11, 11}));
    EXPECT_EQ(Addressed(sent[2]), (std::vector<u32>{12, 13, 12, 13}));
    const std::string& text = sent[2][0];
    EXPECT_EQ(text.size(), 13u + 7u);
    EXPECT_EQ(Get32(text, 6), 0u);
    EXPECT_EQ(static_cast<u8>(text[10]), 5u);
    EXPECT_EQ(static_cast<u8>(text[11]), 9u);
    EXPECT_STREQ(text.c_str() + 13, "gather");
    const std::string& byId = sent[2][2];
    EXPECT_EQ(byId.size(), 13u);
    EXPECT_EQ(Get32(byId, 6), 77u);

    // The map manager tells a team through the hook the chat module installed; an unknown team hears nothing.
    u32 told[2] = {};
    sent = ToWorlds([&] {
        const SCenterMapPlayerHooks hooks = SGetCenterMapPlayerHooks();
        ASSERT_NE(hooks.teamSysMsg, nullptr);
        told[0] = hooks.teamSysMsg(team->GetId(), "the cave closes");
        told[1] = hooks.teamSysMsg(team->GetId() + 1, "the cave closes");
    });
    EXPECT_EQ(told[0] + told[1] * 2, 1u);
    EXPECT_EQ(Addressed(sent[1]), std::vector<u32>{11});
    EXPECT_EQ(Addressed(sent[2]), (std::vector<u32>{12, 13}));
    EXPECT_STREQ(sent[2][1].c_str() + 13, "the cave closes");
}

}  // namespace
