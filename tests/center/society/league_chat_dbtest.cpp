// League chat on the center: a member's league room line goes to every world with the league's id, and league
// messages reach the worlds only for a formal league, from the center's code and from scripts alike.
#include <cstring>

#include "center/society/center_chatmgr.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_leagueobj.h"
#include "script/scriptenv.h"
#include "tests/center/society/society_center_fixture.h"

namespace {

using teamtest::CallBytes;
using teamtest::FakePlayer;

class LeagueChat : public sctest::SocietyCenter {
protected:
    LeagueChat() : SocietyCenter({SCM_LEAGUE}) {}
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p scripts/status && cp " ORV_SOURCE_DIR
                         "/sample/scripts/status/preload_center.lua scripts/status/"),
                  0);
    }
    void SetUp() override {
        sctest::SocietyCenter::SetUp();
        if (HasFatalFailure()) return;
        OnCenter([&] {
            SCLeagueMgr* mgr = Leagues();
            ASSERT_EQ(mgr->InitPool(2), 1u);
            // Purpose 5 loads nothing: the league is the test's.
            league = mgr->RequireLeague(SLUUID("lg-chat"), "Lg", 1, 5, 0, nullptr, 0);
            ASSERT_NE(league, nullptr);
            mgr->RegisterLeague(SLUUID("lg-chat"), league);
            league->SetUnaryAttr(league_unary_state, 1);
        });
    }
    SCLeagueMgr* Leagues() { return Module<SCLeagueMgr>(SCM_LEAGUE); }
    SCenterChatMgr* Chat() { return Module<SCenterChatMgr>(SCM_CHAT); }
    FakePlayer* Member(u32 id, const char* name, u32 world) {
        FakePlayer* p = Fake(id, name, world);
        OnCenter([&] { SCPlayerSociety::Of(p)->GetLeague().SetLeague(league, SCPlayerLeague::kMember); });
        return p;
    }
    // A world's room line of that sender into the center's chat module; what each world was sent.
    std::map<u32, std::vector<std::string>> Say(u32 sender, u32 room, const std::string& text) {
        std::string m(14, '\0');
        m[0] = 4;
        std::memcpy(&m[2], &sender, 4);
        std::memcpy(&m[6], &room, 4);
        m += text + '\0';
        return ToWorlds([&] { Chat()->ProcessWorldMsg(1, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size())); });
    }

    SCLeagueObj* league = nullptr;
};

TEST_F(LeagueChat, AMembersLeagueLineGoesToEveryWorldWithTheLeaguesIdAndOthersLinesGoNowhere) {
    Member(1, "Ann", 1);
    Fake(2, "Bob", 2);  // in no league
    auto got = Say(1, 7, "to arms");
    for (u32 w : {1u, 2u}) {
        ASSERT_EQ(got[w].size(), 1u) << "world " << w;
        const std::string& r = got[w][0];
        ASSERT_EQ(r.size(), 71u + 7u);
        EXPECT_EQ(r.substr(0, 2), std::string("\x05\x05", 2));
        EXPECT_EQ(r.substr(2, 50), std::string("lg-chat") + std::string(43, '\0'));
        EXPECT_EQ(r.substr(53, 17), std::string("Ann") + std::string(14, '\0'));
        EXPECT_EQ(std::string(r.c_str() + 70), "to arms");
    }

    // The text with its end must have 2..256 bytes; a sender without a league sends nothing.
    struct {
        u32 sender;
        size_t chars;
        size_t records;
    } cases[] = {{1, 0, 0}, {1, 255, 1}, {1, 256, 0}, {2, 5, 0}, {99, 5, 0}};
    for (const auto& c : cases) {
        got = Say(c.sender, 7, std::string(c.chars, 'x'));
        for (u32 w : {1u, 2u})
            EXPECT_EQ(got[w].size(), c.records) << "sender " << c.sender << ", " << c.chars << " characters";
    }
}

TEST_F(LeagueChat, LeagueMessagesReachEveryWorldOnlyForAFormalLeague) {
    const std::string want =
        CallBytes("ChatMgr:LgMsg", "lg-chat", 74u, 2000u, 4, "Ann", "", "", "", "", "", "");
    struct {
        i32 state;
        const char* id;
        size_t calls;
    } cases[] = {{1, "lg-chat", 1}, {0, "lg-chat", 0}, {2, "lg-chat", 0}, {1, "lg-none", 0}, {1, "", 0}};
    for (const auto& c : cases) {
        OnCenter([&] { league->SetUnaryAttr(league_unary_state, c.state); });
        auto got = ToWorlds([&] { Chat()->LeagueMsg(c.id, 74, 2000, 4, "Ann", "", "", "", "", "", ""); });
        for (u32 w : {1u, 2u}) {
            ASSERT_EQ(got[w].size(), c.calls) << "state " << c.state << ", league '" << c.id << "'";
            if (c.calls) {
                EXPECT_EQ(got[w][0], want);
            }
        }
    }

    // The worlds' "CChatMgr:LeagueMsg" runs the same operation with the script's defaults.
    OnCenter([&] { league->SetUnaryAttr(league_unary_state, 1); });
    auto got = ToWorlds([&] { ASSERT_TRUE(cc->GetScriptEnv()->DoString("CChatMgr:LeagueMsg('lg-chat', 74, 2000, 4, 'Ann')")); });
    for (u32 w : {1u, 2u}) EXPECT_EQ(got[w], std::vector<std::string>{want}) << "world " << w;

    // A league system message: one record with string id 0 to every world.
    got = ToWorlds([&] {
        EXPECT_EQ(Chat()->SysMsgToLeague("lg-chat", "hold", 3, 2), 1u);
        EXPECT_EQ(Chat()->SysMsgToLeague("", "hold", 3, 2), 0u);
        EXPECT_EQ(Chat()->SysMsgToLeague("lg-chat", "", 3, 2), 0u);
    });
    std::string sys = std::string("\x05\x06lg-chat", 9) + std::string(43, '\0') + std::string(4, '\0') + "\x03\x02hold";
    sys += '\0';
    for (u32 w : {1u, 2u}) EXPECT_EQ(got[w], std::vector<std::string>{sys}) << "world " << w;
}

}  // namespace
