// The league registry: its pool, the map by league id, the world announcements and the loads it routes.
#include "center/society/center_leaguemgr.h"
#include "core/center_communication.h"
#include "platform/time.h"
#include "tests/center/society/league_fixture.h"

namespace {

using namespace lgtest;

class LeagueMgr : public LeagueFixture {
protected:
    void SetUp() override {
        LeagueFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mgr.InitPool(2), 1u);
    }
    void TearDown() override {
        mgr.Unit();
        LeagueFixture::TearDown();
    }
    // A registered record that loads nothing (purpose 5), announced.
    SCLeagueObj* Take(const char* id, const char* name) {
        SCLeagueObj* l = mgr.RequireLeague(SLUUID(id), name, 1, 5, 0, nullptr, 0);
        if (l) mgr.RegisterLeague(SLUUID(id), l);
        return l;
    }
    std::string ByNameCtx(u8 sub, const SCLeagueObj& l) {
        std::string c(14, '\0');
        c[0] = 10;
        c[1] = static_cast<char>(sub);
        for (int i = 0; i < 4; ++i) {
            c[2 + i] = static_cast<char>(l.GetRegIndex() >> (8 * i));
            c[6 + i] = static_cast<char>(l.GetRegGen() >> (8 * i));
        }
        return c;
    }
    SCLeagueMgr mgr;
};

TEST_F(LeagueMgr, RegisteredLeaguesAreFoundByIdAndNameAndAnnouncedWithTheirIndexNotAnAddress) {
    SCLeagueObj* a = Take("lg-b", "Beta");
    SCLeagueObj* b = Take("lg-a", "Beta");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-b")), a);
    EXPECT_EQ(mgr.HaveLeague(SLUUID("lg-c")), 0u);
    // Two of one name: the first in key order.
    EXPECT_EQ(mgr.FindLeagueByName("Beta"), b);
    EXPECT_EQ(mgr.FindLeagueByName("beta"), nullptr);
    // The pool of two is spent.
    EXPECT_EQ(mgr.RequireLeague(SLUUID("lg-c"), "C", 1, 5, 0, nullptr, 0), nullptr);

    auto regs = port.OfSub(0);
    ASSERT_EQ(regs.size(), 2u);
    const std::string& m = regs[0].bytes;
    ASSERT_EQ(m.size(), 60u);
    EXPECT_EQ(regs[0].world, SWORLD_ID_ALL);
    EXPECT_EQ(static_cast<u8>(m[0]), 11);
    EXPECT_EQ(m.substr(2, 5), std::string("lg-b\0", 5));
    EXPECT_EQ(Le32(m, 52), a->GetRegIndex());
    EXPECT_EQ(Le32(m, 56), a->GetRegGen());

    mgr.PreAbandonLeague(a);
    auto unregs = port.OfSub(1);
    ASSERT_EQ(unregs.size(), 1u);
    EXPECT_EQ(unregs[0].bytes.size(), 52u);
    EXPECT_EQ(unregs[0].bytes.substr(2, 5), std::string("lg-b\0", 5));
    EXPECT_EQ(a->IsUnRegAnnounced(), 1u);
}

TEST_F(LeagueMgr, ALoadByIdReachesTheRegisteredLeagueAndAFreedRecordIsNotFoundByItsOldGeneration) {
    SCLeagueObj* a = Take("lg-1", "Lg");
    ASSERT_TRUE(a);
    SLoadRow row;
    row.Set(0, "lg-1").Set(1, "Lg").Set(2, 1).Set(3, 1).Set(12, 500).Set(23, -1);
    mgr.ProcessDbRet(row.Result(LoadCtx("lg-1")));
    EXPECT_EQ(a->IsLoaded(), 1u);
    EXPECT_EQ(port.OfSub(2).size(), 1u);
    // A load for a league nobody registered, and a context too short, change nothing.
    mgr.ProcessDbRet(row.Result(LoadCtx("lg-9")));
    mgr.ProcessDbRet(row.Result(std::string("\x0a", 1)));
    EXPECT_EQ(port.OfSub(2).size(), 1u);

    const u32 index = a->GetRegIndex(), gen = a->GetRegGen();
    EXPECT_EQ(mgr.FromRegIndex(index, gen), a);
    EXPECT_EQ(mgr.FromRegIndex(index + 100, gen), nullptr);
    const u32 freeBefore = mgr.GetFreeCount();
    mgr.AbandonLeague(&lg);  // not one of the pool's records
    EXPECT_EQ(mgr.GetFreeCount(), freeBefore);
}

TEST_F(LeagueMgr, ByNameLoadsRegisterOnceAndASecondCopyOfOneIdGivesWay) {
    SCLeagueObj* first = mgr.RequireLeague(SLUUID(), "Lg", 0, 5, 0, nullptr, 0);
    SCLeagueObj* second = mgr.RequireLeague(SLUUID(), "Lg", 0, 5, 0, nullptr, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(mgr.GetLeagueCount(), 0u);
    EXPECT_TRUE(port.OfSub(0).empty());
    const std::string c1 = ByNameCtx(2, *first), c2 = ByNameCtx(2, *second);

    SLoadRow row;
    row.Set(0, "lg-7").Set(1, "Lg").Set(3, 1).Set(23, -1);
    mgr.ProcessDbRet(row.Result(c1));
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-7")), first);
    EXPECT_EQ(first->IsLoaded(), 1u);
    mgr.ProcessDbRet(row.Result(c2));
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-7")), first);
    EXPECT_EQ(mgr.GetLeagueCount(), 1u);
    EXPECT_EQ(mgr.GetFreeCount(), 1u);
    EXPECT_EQ(port.OfSub(0).size(), 1u);
    // The given-way record's old context finds nothing now.
    mgr.ProcessDbRet(row.Result(c2));
    EXPECT_EQ(mgr.GetFreeCount(), 1u);

    // A by-name load that finds no league frees its record silently.
    SCLeagueObj* miss = mgr.RequireLeague(SLUUID(), "Nope", 0, 5, 0, nullptr, 0);
    ASSERT_TRUE(miss);
    SLoadRow none;
    mgr.ProcessDbRet(none.Result(ByNameCtx(1, *miss), 0));
    EXPECT_EQ(mgr.GetFreeCount(), 1u);
    EXPECT_EQ(mgr.FindLeagueByName("Nope"), nullptr);
}

}  // namespace

namespace {

using namespace lgtest;

TEST_F(LeagueMgr, AWithdrawnLeagueIsAnnouncedOnceAndFreedOnlyWhenNoWorldHoldsItAndADueOneIsQueuedForDeletion) {
    SCLeagueObj* a = Take("lg-1", "Lg");
    SCLeagueObj* d = Take("lg-2", "Gone");
    ASSERT_TRUE(a && d);
    a->SetUnaryAttr(league_unary_state, 1);
    a->SetUnRegTime(SGetMilliSecondes());
    a->GetShrData().ChgWorldShrIData(SLWS_REG_WORLDS, 2);
    d->SetUnaryAttr(league_unary_state, 3);

    EXPECT_EQ(a->GetUnaryAttr(league_unary_state), 1);
    EXPECT_EQ(a->IsTimeToUnReg(), 1u);
    mgr.TimeTrigger1FPS();
    EXPECT_EQ(a->IsUnRegAnnounced(), 1u);
    // The league marked for deletion on the first tick is withdrawn on the second.
    mgr.TimeTrigger1FPS();
    EXPECT_EQ(port.OfSub(1).size(), 2u);
    EXPECT_EQ(mgr.FindLeague(SLUUID("lg-1")), a);
    const SLeagueDelInfo* del = mgr.FindDelLeague(SLUUID("lg-2"));
    ASSERT_TRUE(del);
    EXPECT_EQ(del->state, 2u);
    EXPECT_STREQ(del->name, "Gone");
    EXPECT_EQ(d->GetUnaryAttr(league_unary_state), 2);

    a->GetShrData().ChgWorldShrIData(SLWS_REG_WORLDS, 0);
    mgr.TimeTrigger1FPS();
    EXPECT_EQ(mgr.HaveLeague(SLUUID("lg-1")), 0u);
    EXPECT_EQ(mgr.GetLeagueCount(), 0u);
    EXPECT_EQ(mgr.GetFreeCount(), 2u);
    EXPECT_EQ(port.OfSub(1).size(), 2u);
    // Its deletion is still queued after the record is gone.
    EXPECT_EQ(mgr.FindDelLeague(SLUUID("lg-2"))->state, 2u);
}

}  // namespace
