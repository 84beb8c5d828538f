// A member's way into his league's instance on the center: the map manager makes the league's instance and the
// league keeps its ticket, and the member's look-up of the map, the step that a transfer, a login and a world's
// instance request all take, finds that instance before his own ticket while the league is formal.
#include <memory>

#include "center/map/center_map_modules.h"
#include "center/society/center_leaguemgr.h"
#include "center/society/center_leagueobj.h"
#include "tests/center/society/society_center_fixture.h"

namespace {

using teamtest::FakePlayer;

constexpr u32 kLeagueMap = SCLeagueObj::kLeagueMap;

class LeagueInstance : public sctest::SocietyCenter {
protected:
    LeagueInstance() : SocietyCenter({SCM_LEAGUE}) {}
    void BeforeCfgLoad() override {
        // The league registry starts only with its scripts.
        ASSERT_EQ(system("mkdir -p scripts/status && cp " ORV_SOURCE_DIR
                         "/sample/scripts/status/preload_center.lua scripts/status/"),
                  0);
        wptest::RegTestMapTables(g_CfgMgr,
                                 {{kLeagueMap, {{"map_width", 8192},
                                                {"map_hight", 8192},
                                                {"map_isinstance", 1},
                                                {"map_type", 4},
                                                {"map_ef_playercount", 100},
                                                {"map_spawn_ef", 20},
                                                {"map_ef_recycletime", -1},
                                                {"map_instance_lifetime", -1}}}},
                                 {});
    }
    void SetUp() override {
        sctest::SocietyCenter::SetUp();
        if (HasFatalFailure()) return;
        OnCenter([&] {
            SCLeagueMgr* mgr = Module<SCLeagueMgr>(SCM_LEAGUE);
            ASSERT_EQ(mgr->InitPool(2), 1u);
            // Purpose 5 loads nothing: the leagues are the test's.
            for (const SLUUID& id : {ours, theirs}) {
                SCLeagueObj* l = mgr->RequireLeague(id, id.Text(), 1, 5, 0, nullptr, 0);
                ASSERT_NE(l, nullptr);
                mgr->RegisterLeague(id, l);
                l->SetUnaryAttr(league_unary_state, 1);
            }
            league = mgr->FindLeague(ours);
        });
    }
    void TearDown() override {
        sctest::SocietyCenter::TearDown();
        wptest::EndTestMapTables();
    }

    const SLUUID ours{"lg-ours"}, theirs{"lg-theirs"};
    SCLeagueObj* league = nullptr;
};

TEST_F(LeagueInstance, AMemberFindsHisFormalLeaguesInstanceBeforeHisOwnTicket) {
    FakePlayer* ann = Fake(1, "Ann", 1);
    // Ann's center player, whose instance part looks maps up; the league hook reaches her league by her id.
    std::unique_ptr<SCPlayer> me;
    u32 inst = 0, other = 0;
    OnCenter([&] {
        me = std::make_unique<SCPlayer>();
        ASSERT_EQ(me->Init(1, nullptr, SAccountData{}, SLUUID("role-ann"), "Ann"), 1);
        me->SetWorldID(1);
        SCPlayerSociety::Of(ann)->GetLeague().SetLeague(league, SCPlayerLeague::kMember);
        EXPECT_EQ(me->GetInstance().FindEnterableInstance(kLeagueMap), 0u);
        other = CMaps()->CreateInstance(kLeagueMap, 0, 0, nullptr, 0, &theirs, nullptr, 0);
        inst = CMaps()->CreateInstance(kLeagueMap, 0, 0, nullptr, 0, &ours, nullptr, 0);
        ASSERT_NE(other, 0u);
        ASSERT_NE(inst, 0u);
        ASSERT_NE(inst, other);
        EXPECT_EQ(league->GetTickets().GetInstanceID(kLeagueMap), inst);
        // Her own ticket names the other league's instance: her league's comes first.
        me->GetInstance().SetInstanceID(kLeagueMap, other);
        EXPECT_EQ(me->GetInstance().FindEnterableInstance(kLeagueMap), inst);
    });
    // A world's instance request is answered with it (family 2 sub 4: player id, map, instance).
    auto got = ToWorlds([&] { me->GetInstance().ReqInstanceId(kLeagueMap, 0, 0, 0, nullptr, 0); });
    ASSERT_EQ(got[1].size(), 1u);
    std::string want("\x02\x04\x01\x00\x00\x00", 6);
    want += static_cast<char>(kLeagueMap & 0xFF);
    want += static_cast<char>(kLeagueMap >> 8);
    for (int i = 0; i < 4; ++i) want += static_cast<char>(inst >> (8 * i));
    EXPECT_EQ(got[1][0], want);
    OnCenter([&] {
        // A league that is not formal lends nothing: her own ticket holds again.
        league->SetUnaryAttr(league_unary_state, 0);
        EXPECT_EQ(me->GetInstance().FindEnterableInstance(kLeagueMap), other);
        league->SetUnaryAttr(league_unary_state, 1);
        SCPlayerSociety::Of(ann)->GetLeague().SetLeague(nullptr, SCPlayerLeague::kNoPosition);
        EXPECT_EQ(me->GetInstance().FindEnterableInstance(kLeagueMap), other);
        me->Unit();
        me.reset();
    });
}

}  // namespace
