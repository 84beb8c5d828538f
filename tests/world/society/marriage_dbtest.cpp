// Friends who marry, through the center's friend module and the world's marriage parts: the intimacy of a
// pair's record as the worlds change it, and a couple's path from friends to engaged, married, a divorce
// request and back to friends, as their avatars, their shared marriage state and the stored record show it.
#include <cstring>
#include <string>

#include "core/center_shrdata.h"
#include "logging/logic_procedure.h"
#include "records/cplayer_shrdata.h"
#include "records/owed_store.h"
#include "tests/support/item_support.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/society/friend_worlds.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item.h"
#include "world/item/itemlist.h"
#include "world/map/zone.h"
#include "world/npc/npc.h"
#include "world/npc/npc_ai.h"
#include "world/player/wplayer_ibagent.h"
#include "world/player/wplayer_owed.h"
#include "world/player/wplayer_svruistate.h"
#include "world/society/marriager.h"
#include "world/society/society_cfgs.h"
#include "world/society/wplayer_friendagentmgr.h"
#include "world/statistic/world_statistic.h"

namespace {

using frdtest::FriendWorlds;
using frdtest::g_ms;
using namespace wptest;

const SItemTemplateId kPotion{1, 1, 0, 0}, kPair{1, 2, 0, 0}, kRune{1, 3, 0, 0};

class MarriageWorlds : public FriendWorlds {
protected:
    MarriageWorlds() {
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            if (slot == SWM_STATISTIC) return SMakeWorldStatisticWorldModule(slot);
            return slot == SWM_FRIENDAGENT || slot == SWM_MAILAGENT ? SMakeWorldSocietyWorldModule(slot) : nullptr;
        };
    }
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        FriendWorlds::SetUp();
    }
    void TearDown() override {
        FriendWorlds::TearDown();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    // The center's mail service beside its friend and chat modules, so that the marriage mails are stored.
    IRunnerCore* CenterCore() override {
        IRunnerCore* core = FriendWorlds::CenterCore();
        SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
            if (slot == SCM_MAP) return SMakeCenterMapCenterModule(slot);
            if (slot == SCM_FRIEND || slot == SCM_CHAT || slot == SCM_MAIL || slot == SCM_GMCMD)
                return SMakeCenterSocietyCenterModule(slot);
            return slot == SCM_PLAYER || slot == SCM_PLAYERTRANSPORT ? SMakeCenterLoginCenterModule(slot) : nullptr;
        });
        return core;
    }
    void StartCenter() override {
        FriendWorlds::StartCenter();
        OnCenter([&] {
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_MAIL)->Init());
            ASSERT_TRUE(cc->GetModuleMgr().GetModule(SCM_GMCMD)->Init());
        });
    }
    // The ordinary wedding costs 50 premium currency, the luxury one 300 money and no premium currency.
    virtual std::string WeddingCosts() const {
        return "[Wedding]\r\nwedding_cost_money_0=0\r\nwedding_cost_ib_0=50\r\nwedding_cost_money_1=300\r\n"
               "wedding_cost_ib_1=0\r\n";
    }
    // The title of marriage mails (mail string 20); a subclass makes it one the mail service refuses.
    virtual const char* MailTitle() const { return "Marriage"; }
    std::map<u32, TestStatusRow> StatusRows() const override {
        std::map<u32, TestStatusRow> rows = FriendWorlds::StatusRows();
        for (u32 id : {4304u, 4305u, 4306u, 4307u, 4316u, 4332u}) rows[id] = TestStatusRow{-1, static_cast<i32>(id), 2, 0};
        return rows;
    }
    void BeforeCfgLoad() override {
        FriendWorlds::BeforeCfgLoad();
        if (HasFatalFailure()) return;
        // The close-friend mark at intimacy 100.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_common_friend_base_cnt=50\r\nplayer_friend_invite_expire_time=60\r\n"
                                       "player_frd_appellation_intimiy_minval_2=100\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/player/marriage.ini", WeddingCosts()));
        ASSERT_EQ(SRegWorldSocietyCfg(g_CfgMgr, "MarrageCfg"), 1);
        // Client gates that reach the content-only ways back to friends.
        ASSERT_TRUE(orvtest::WriteFile("scripts/c2srpc.lua",
                                       "C2SGate = {}\n"
                                       "function C2SGate.Part(p) p:GetMarriage():Divorce() end\n"
                                       "function C2SGate.Relay(p)\n"
                                       "  FrdMgr:ChgAppellation(p:GetFriends():GetCoupleName(), p:GetName(), 1)\n"
                                       "end\n"));
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kPotion, 10, "Potion"}, {kPair, 2, "Pair"}, {kRune, 1, "Rune"}}), 1);
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        // Mail string 20 is string id 2985, on line 2987.
        std::string res = orvtest::ReadFile("settings/stringres.txt");
        size_t at = 0;
        for (int line = 1; line < 2987 && at != std::string::npos; ++line) at = res.find('\n', at) + 1;
        ASSERT_NE(at, std::string::npos);
        res.replace(at, res.find('\t', at) - at, MailTitle());
        ASSERT_TRUE(orvtest::WriteFile("settings/stringres.txt", res));
    }
    // Two roles of these professions on world 1 who become friends, the first asking; the second is slot 1.
    void Friends(u32 idA, const char* nameA, i32 profA, u32 idB, const char* nameB, i32 profB) {
        // An earlier run's records of these roles would load at the logins and win over what the test writes.
        const std::string both = std::string("('") + nameA + "', '" + nameB + "')";
        ASSERT_TRUE(Sql("DELETE FROM frd_intimity WHERE name1 IN " + both + " OR name2 IN " + both));
        for (auto [name, prof] : {std::pair{nameA, profA}, std::pair{nameB, profB}}) {
            EnsureRole(name, "acc");
            std::string why;
            ASSERT_TRUE(Sql("UPDATE role SET profession = " + std::to_string(prof) + " WHERE name = '" + name + "'",
                            &why))
                << why;
        }
        a = Login(idA, nameA, 0, 31);
        b = Login(idB, nameB, 1, 31);
        ASSERT_TRUE(a && b);
        pa = OnItsWorld(a);
        pb = OnItsWorld(b);
        ASSERT_TRUE(pa && pb);
        g_ms += 2000;
        const std::string asked = std::string("FOnReqAddFrd('") + nameA + "')";
        OnWorld([&] { pa->GetFriends().ReqAddFrd(nameB, 1, 1); });
        ASSERT_TRUE(Until([&] { return Called(1, asked); }));
        OnWorld([&] { pb->GetFriends().ReplyReqAddFrd(1, nameA, 1, 1); });
        ASSERT_TRUE(Until([&] { return Added(0, nameB, 1, 1); }));
        OnCenter([&] { rec = List(a).FindFriend(nameB)->intimity; });
        ASSERT_NE(rec, nullptr);
        // The new record's save is queued: wait for it, so that later writes and reads of the row follow it.
        ASSERT_TRUE(Until([&] { return Stored("appellation") == "1"; }));
    }
    // A knight and an archer, friends engaged by the center, whose worlds know them as a couple.
    void Engaged(u32 idA, const char* nameA, u32 idB, const char* nameB) {
        Friends(idA, nameA, 1, idB, nameB, 2);
        if (HasFatalFailure()) return;
        u32 engaged = 0;
        OnCenter([&] { engaged = Frd()->ChgAppellation(nameA, nameB, 4); });
        ASSERT_EQ(engaged, 1u);
        ASSERT_TRUE(CoupleKnown(0));
    }
    std::string Stored(const char* column) {
        return SqlValue(std::string("SELECT ") + column + " FROM frd_intimity WHERE id = '" + rec->id.Text() + "'");
    }
    u32 Has(SCPlayer* cp, u32 status) {
        u32 has = 0;
        SPlayer* p = cp == a ? pa : pb;
        OnWorld([&] {
            SNpc* npc = p->GetNpc();
            has = npc && npc->GetStatusList()->IsHaveStatusByTemplateID(status);
        });
        return has;
    }
    i32 State(SCPlayer* cp) {
        i32 v = -1;
        OnCenter([&] { v = cp->GetShrData().GetCenterShrIData(SPSC_APPELLATION); });
        return v;
    }
    // Until both avatars carry the status and the marriage states are these.
    bool Reached(u32 status, i32 stateA, i32 stateB) {
        return Until([&] { return Has(a, status) && Has(b, status) && State(a) == stateA && State(b) == stateB; });
    }
    // The center's lists refresh until the world's friend agents know the couple (married or not).
    bool CoupleKnown(u32 married) {
        return Until([&] {
            OnCenter([&] {
                List(a).Active();
                List(b).Active();
            });
            bool known = false;
            OnWorld([&] {
                SWPlayerFriendAgent& fa = pa->GetFriends();
                SWPlayerFriendAgent& fb = pb->GetFriends();
                known = std::strcmp(fa.GetCoupleName(), b->GetRoleName()) == 0 &&
                        std::strcmp(fb.GetCoupleName(), a->GetRoleName()) == 0 && fa.IsMarried() == married &&
                        fb.IsMarried() == married;
            });
            return known;
        });
    }
    // Switched on, the couple teamed, the first holding 1000 money and 100 premium currency and the second 40
    // units away. World runner.
    void ReadyToWed(u32 team) {
        SChgCenterComShrData(SCSD_NEW_DATA_ON, 1);
        ASSERT_NE(FormTeam(team, {pa, pb}), nullptr);
        pa->GetItemList().SetMoney(1000, 0, 0);
        pa->ChgSyncAttr(SPAA_IB, 100);
        SNpc* na = pa->GetNpc();
        pb->GetNpc()->SetPos(na->GetX() + 40, na->GetY(), na->GetZ());
    }
    // Sets the premium currency the billing finds on the first role's account, whose id it returns: every role
    // of these tests logs in under one account, so what one test leaves there another would spend.
    std::string AccountPremium(u32 units) {
        std::string acc;
        OnWorld([&] { acc = std::to_string(pa->GetAccountId()); });
        EXPECT_TRUE(Sql("INSERT INTO account_ib (account_id, balance) VALUES (" + acc + ", " + std::to_string(units) +
                        ") ON DUPLICATE KEY UPDATE balance = " + std::to_string(units) + ", bind_balance = 0"));
        return acc;
    }
    // The world's money-flow counters 32..35 (money, bound money, third part, premium currency of marriages).
    std::vector<i64> MarriageCounters() {
        std::vector<i64> v;
        OnWorld([&] {
            SWorldStatisticMgr* stat = SGetWorldStatistic();
            ASSERT_NE(stat, nullptr);
            for (u32 c = 32; c <= 35; ++c) v.push_back(stat->GetCounter(c));
        });
        return v;
    }
    static std::vector<i64> Minus(std::vector<i64> after, const std::vector<i64>& before) {
        for (size_t i = 0; i < after.size() && i < before.size(); ++i) after[i] -= before[i];
        return after;
    }
    // The first player talks to the wedding NPC (the second's avatar stands in for it), whose text slots name
    // the couple (the second player first), and lists three exchangeable items, of which two are taken.
    SNpc* GiftSetUp(u32 idA, const char* nameA, u32 idB, const char* nameB, std::vector<u32>& ids) {
        Friends(idA, nameA, 1, idB, nameB, 2);
        if (HasFatalFailure()) return nullptr;
        SPlayer* giver = pa;
        SNpc* npc = nullptr;
        OnWorld([&] { npc = pb->GetNpc(); });
        if (!npc) return nullptr;
        if (!Sql(std::string("DELETE FROM mail WHERE receiver = '") + nameB + "'")) return nullptr;
        OnWorld([&] {
            SChgCenterComShrData(SCSD_NEW_DATA_ON, 1);
            giver->GetItemList().SetMoney(1000, 0, 0);
            for (const SItemTemplateId& it : {kPotion, kPair, kRune}) {
                ASSERT_EQ(giver->GMAddItem(it.genre, it.detailType, 0, 0, 1), 1u);
                ids.push_back(giver->GetItemList().FindInItemBox(it.genre, it.detailType, 0, 0)->GetID());
            }
            giver->GetDialoguer().RegDialogueNpc(npc->GetIndex());
            ASSERT_EQ(giver->GetMarriage().OpenWeddingGiftChoice(), 1u);
            npc->GetAICtrl()->SetAIStrData(0, nameB);
            npc->GetAICtrl()->SetAIStrData(1, "GiftSlotTwo");
            for (u32 id : ids) giver->GetMarriage().PushItem(id);
            EXPECT_EQ(giver->GetMarriage().GetGiftCount(), 2u);
        });
        return HasFatalFailure() ? nullptr : npc;
    }
    SCPlayer* a = nullptr;
    SCPlayer* b = nullptr;
    SPlayer* pa = nullptr;
    SPlayer* pb = nullptr;
    SFrdIntimityInfo* rec = nullptr;
};

// A title above the mail's 30 characters: every marriage mail is refused.
class MarriageMailRefused : public MarriageWorlds {
protected:
    const char* MailTitle() const override { return "A title far longer than any mail title"; }
};

// The ordinary wedding costs 200 money beside its 50 premium currency.
class MarriagePaidWedding : public MarriageWorlds {
protected:
    std::string WeddingCosts() const override {
        return "[Wedding]\r\nwedding_cost_money_0=200\r\nwedding_cost_ib_0=50\r\n";
    }
};

TEST_F(MarriageWorlds, AWorldsIntimacyChangeStaysWithinItsBoundsAndMovesTheCloseFriendMark) {
    Friends(201, "Ina", 1, 202, "Ole", 2);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        u32 intimity, appellation;
        i32 change;
        u32 wantIntimity, wantAppellation;
    };
    const Case cases[] = {
        {990, 2, 20, 1000, 2}, {5, 1, -20, 0, 1}, {80, 1, 20, 100, 2}, {100, 2, -1, 99, 1}, {4, 4, 200, 204, 4},
    };
    for (const Case& c : cases) {
        OnCenter([&] { rec->intimity = c.intimity, rec->appellation = c.appellation; });
        // The change travels as the world's named call "CFrdMgr:AddIntimity".
        OnWorld([&] { SGetWorldFriendAgentMgr()->AddIntimity("Ole", "Ina", c.change); });
        const std::string want = std::to_string(c.wantIntimity) + "," + std::to_string(c.wantAppellation);
        EXPECT_TRUE(Until([&] { return Stored("CONCAT(intimity, ',', appellation)") == want; }))
            << c.intimity << " + " << c.change << " stored " << Stored("CONCAT(intimity, ',', appellation)");
        OnCenter([&] { EXPECT_EQ(rec->intimity, c.wantIntimity); });
    }
    // A change of 0 succeeds and saves nothing: the record's own value never reaches the table.
    u32 ok = 0;
    OnCenter([&] {
        rec->intimity = 500;
        ok = Frd()->AddIntimity("Ina", "Ole", 0);
    });
    EXPECT_EQ(ok, 1u);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(Stored("intimity"), "204");
    // Appended relations: a second star is refused, and so is removing one the pair does not carry.
    OnCenter([&] {
        EXPECT_EQ(Frd()->AddAppendRelation("Ina", "Ole", 1), 1u);
        EXPECT_EQ(Frd()->AddAppendRelation("Ole", "Ina", 1), 0u);
        EXPECT_EQ(Frd()->AddAppendRelation("Ina", "Ole", 2), 0u);
        EXPECT_EQ(Frd()->RmvAppendRelation("Ina", "Ole", 1), 1u);
        EXPECT_EQ(Frd()->RmvAppendRelation("Ina", "Ole", 1), 0u);
        EXPECT_EQ(Frd()->AddIntimity("Ina", "Nobody", 5), 0u);
    });
}

TEST_F(MarriageWorlds, ACoupleIsEngagedMarriedAsksForADivorceAndIsFriendsAgain) {
    SChgCenterComShrData(SCSD_NEW_DATA_ON, 1);
    // The partner's name needs quoting in every script text that carries it.
    Friends(211, "Abe", 1, 212, "a\"b", 2);
    ASSERT_FALSE(HasFatalFailure());
    // In a team of three the engagement is not asked for.
    OnWorld([&] {
        ASSERT_NE(FormTeam(76, {pa, pb}, 0, 3), nullptr);
        pa->GetMarriage().ReqEngage();
        EXPECT_EQ(pa->GetMarriage().GetReqCostMoney(4), 2147483647);
    });
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(State(a), 0);
    EXPECT_FALSE(Has(a, 4332));
    OnWorld([&] {
        EndTeam(76, {pa, pb});
        ASSERT_NE(FormTeam(77, {pa, pb}), nullptr);
    });
    // Engagement: both get status 4306 and marriage state 1, the asker 4332, and each avatar shows the other's
    // name exactly.
    OnWorld([&] { pa->GetMarriage().ReqEngage(); });
    ASSERT_TRUE(Reached(4306, 1, 1));
    EXPECT_TRUE(Has(a, 4332));
    EXPECT_FALSE(Has(b, 4332));
    EXPECT_TRUE(Until([&] { return Called(0, "CC(" + std::to_string(pa->GetNpc()->GetID()) + ",'a\"b')"); }));
    EXPECT_TRUE(Until([&] { return Called(1, "CC(" + std::to_string(pb->GetNpc()->GetID()) + ",'Abe')"); }));
    ASSERT_TRUE(CoupleKnown(0));
    // The wedding choice opens for both, Abe leading.
    OnWorld([&] {
        pa->GetItemList().SetMoney(10000, 0, 0);
        pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
    });
    EXPECT_TRUE(Until([&] { return Called(0, "OpWed(1)") && Called(1, "OpWed(0)"); }));
    // The partner 9 units away is too close: nothing is paid, the choice stays open.
    auto weddingAt = [&](i32 dx) {
        OnWorld([&] {
            SNpc* na = pa->GetNpc();
            pb->GetNpc()->SetPos(na->GetX() + dx, na->GetY(), na->GetZ());
            pa->GetMarriage().ReqStartWedding(1);
        });
    };
    weddingAt(9);
    OnWorld([&] {
        EXPECT_EQ(pa->GetMoneyInBox(), 10000u);
        EXPECT_TRUE(pa->GetSvrUIState().IsCurUI(SPSUI_WEDDINGCHOOSE));
    });
    // At exactly 10 the luxury wedding is paid in money alone (reason 82, counted as money) and marries them
    // at once.
    const std::vector<i64> counted = MarriageCounters();
    const std::string mark = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    weddingAt(10);
    EXPECT_EQ(Minus(MarriageCounters(), counted), (std::vector<i64>{300, 0, 0, 0}));
    const std::string paid = "SELECT GROUP_CONCAT(number) FROM game_log WHERE id > " + mark + " AND event = 82 AND "
                             "first_id = '" + pa->GetUUIDStr() + "'";
    EXPECT_TRUE(Until([&] { return LogValue(paid) == "-300"; })) << LogValue(paid);
    OnWorld([&] {
        EXPECT_EQ(pa->GetMoneyInBox(), 9700u);
        EXPECT_FALSE(pa->GetSvrUIState().IsCurUI(SPSUI_WEDDINGCHOOSE));
        EXPECT_EQ(pa->GetMarriage().ChkIsLuxuryWedding(), 1u);
        EXPECT_EQ(pb->GetMarriage().ChkIsLuxuryWedding(), 1u);
    });
    ASSERT_TRUE(Reached(4307, 4, 4));
    EXPECT_TRUE(Until([&] { return Stored("appellation") == "5"; }));
    // The wedding movie reaches both clients with the luxury type and the two player ids; the wedding NPC (the
    // partner's avatar stands in for it) holds the two avatars in its first slots.
    u32 ids[2] = {};
    OnWorld([&] {
        ids[0] = pa->GetID(), ids[1] = pb->GetID();
        SNpcAI* ai = pb->GetNpc()->GetAICtrl();
        EXPECT_EQ(ai->GetAINpcData(0), pa->GetNpc());
        EXPECT_EQ(ai->GetAINpcData(1), pb->GetNpc());
        // The NPC tells its own AI, event 0 with the wedding type, where the ceremony's script takes over.
        ASSERT_GE(ai->GetEventCount(), 1u);
        const SNpcAIInterEvent* e = ai->GetEvent(ai->GetEventCount() - 1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->senderId, pb->GetNpc()->GetID());
        EXPECT_EQ(std::vector<i32>(e->p, e->p + 5), (std::vector<i32>{0, 1, 0, 0, 0}));
    });
    auto movie = [&](u32 slot) {
        for (const std::string& m : Records(slot, 5)) {
            u32 v[3] = {};
            if (m.size() == 14) std::memcpy(v, m.data() + 2, sizeof v);
            if (v[0] == 1 && v[1] == ids[0] && v[2] == ids[1]) return true;
        }
        return false;
    };
    EXPECT_TRUE(Until([&] { return movie(0) && movie(1); }));
    ASSERT_TRUE(CoupleKnown(1));
    // Abe asks for a divorce: status 4304, states 5 and 6; asking again changes nothing, and the partner who
    // did not ask cannot withdraw it.
    OnWorld([&] { pa->GetMarriage().ReqDivorce(); });
    EXPECT_TRUE(Until([&] { return Has(a, 4304) && State(a) == 5 && State(b) == 6; }));
    u32 asked = 0;
    OnCenter([&] { asked = rec->divorceTime; });
    EXPECT_NE(asked, 0u);
    OnWorld([&] { pb->GetMarriage().ReqCancelDivorce(); });
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(State(a), 5);
    OnCenter([&] {
        EXPECT_EQ(rec->divorceTime, asked);
        EXPECT_STREQ(rec->divorceReq, "Abe");
    });
    // Abe withdraws it; then the divorce itself makes them friends again with status 4305.
    OnWorld([&] { pa->GetMarriage().ReqCancelDivorce(); });
    EXPECT_TRUE(Until([&] { return State(a) == 4 && State(b) == 4; }));
    OnCenter([&] { EXPECT_EQ(rec->divorceTime, 0u); });
    // A client's script call cannot part them; the content's Divorce does.
    for (const char* gate : {"Part", "Relay"}) {
        std::string m(33, '\0');
        std::memcpy(&m[1], gate, std::strlen(gate));
        conns[1].Queue(m);
    }
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(State(a), 4);
    OnCenter([&] { EXPECT_EQ(rec->appellation, 5u); });
    OnWorld([&] { pb->GetMarriage().Divorce(); });
    ASSERT_TRUE(Reached(4305, 0, 0));
    EXPECT_TRUE(Until([&] { return Stored("appellation") == "1"; }));
    OnWorld([&] { EndTeam(77, {pa, pb}); });
}

// The luxury wedding's 300 money is paid before the center marries the pair; a center that refuses (the record
// is no longer an engagement) answers so, and the money comes back once with friend message 20. A marriage the
// center grants keeps it.
TEST_F(MarriageWorlds, AWeddingTheCenterRefusesGivesItsMoneyBack) {
    Engaged(291, "WedKay", 292, "WedLou");
    ASSERT_FALSE(HasFatalFailure());
    OnWorld([&] { ReadyToWed(81); });
    ASSERT_FALSE(HasFatalFailure());
    auto wed = [&] {
        OnWorld([&] {
            pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
            ForgetSysMsgs(pa);
            pa->GetMarriage().ReqStartWedding(1);
            EXPECT_EQ(pa->GetMoneyInBox(), 700u);
        });
    };
    auto money = [&] {
        u32 m = 0;
        OnWorld([&] { m = pa->GetMoneyInBox(); });
        return m;
    };
    OnCenter([&] { rec->appellation = 2; });
    wed();
    EXPECT_TRUE(Until([&] { return money() == 1000u; }));
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(money(), 1000u);
    OnWorld([&] { EXPECT_EQ(LastSysMsgOf(pa, 2, -1, false), 20); });
    OnCenter([&] { EXPECT_EQ(rec->appellation, 2u); });
    EXPECT_FALSE(Has(a, 4307));
    // The same answer again (or from anyone else's call for 5) finds no wedding waiting: nothing more.
    OnWorld([&] { pa->GetMarriage().OnWeddingRet(0); });
    EXPECT_EQ(money(), 1000u);
    OnCenter([&] { rec->appellation = 4; });
    wed();
    EXPECT_TRUE(Reached(4307, 4, 4));
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(money(), 700u);
    // The marriage's answer settled the wedding: a refusal after it finds nothing to give back.
    OnWorld([&] { pa->GetMarriage().OnWeddingRet(0); });
    EXPECT_EQ(money(), 700u);
    // A wedding's refund stored before its answer came (its player left first) reaches a married role as
    // nothing: the marriage took place. Other money owed still comes.
    const std::string rid = SqlValue("SELECT role_id FROM role WHERE name = 'WedKay'");
    ASSERT_TRUE(Sql("DELETE FROM owed WHERE role_id = " + rid));
    // The store keys the rows by the role id the center hands over.
    OnCenter([&] { a->GetShrData().ChgCenterShrIData(SPSC_ROLEID, std::stoi(rid)); });
    ASSERT_TRUE(Until([&] {
        u32 role = 0;
        OnWorld([&] { role = pa->GetAccountWord(); });
        return std::to_string(role) == rid;
    }));
    u32 queued = 0;
    OnWorld([&] {
        const u32 role = pa->GetAccountWord();
        const i32 db = pa->GetDBIndex();
        queued = SStoreOwed(role, pa->GetName(), OWED_MONEY, 300, 82, nullptr, nullptr, 0, db) &&
                 SStoreOwed(role, pa->GetName(), OWED_MONEY, 5, 11, nullptr, nullptr, 0, db);
    });
    ASSERT_EQ(queued, 1u);
    EXPECT_TRUE(Until([&] { return SqlValue("SELECT COUNT(*) FROM owed WHERE role_id = " + rid) == "2"; }));
    OnWorld([&] { SWorldTakeOwed(pa); });
    EXPECT_TRUE(Until([&] { return money() == 705u; })) << money();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(money(), 705u);
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM owed WHERE role_id = " + rid), "0");
    OnWorld([&] { EndTeam(81, {pa, pb}); });
}

// The premium part of a wedding the center refuses goes back from the wedding's own order, beside its money.
TEST_F(MarriagePaidWedding, ARefusedPremiumWeddingGivesItsPremiumBackFromItsOwnOrder) {
    Engaged(293, "WedMia", 294, "WedNed");
    ASSERT_FALSE(HasFatalFailure());
    OnWorld([&] { ReadyToWed(82); });
    ASSERT_FALSE(HasFatalFailure());
    const std::string acc = AccountPremium(100);
    ASSERT_FALSE(HasFailure());
    OnCenter([&] { rec->appellation = 2; });
    std::string order;
    OnWorld([&] {
        pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
        ForgetSysMsgs(pa);
        pa->GetMarriage().ReqStartWedding(0);
        EXPECT_EQ(pa->GetMoneyInBox(), 800u);
        order = pa->GetIBAgent().GetOrder().Text();
    });
    ASSERT_FALSE(order.empty());
    const std::string balance = "SELECT balance FROM account_ib WHERE account_id = " + acc;
    const std::string refunded = "SELECT refunded FROM ib_order WHERE order_id = '" + order + "'";
    EXPECT_TRUE(Until([&] { return SqlValue(refunded) == "50"; })) << SqlValue(refunded);
    EXPECT_TRUE(Until([&] { return SqlValue(balance) == "100"; })) << SqlValue(balance);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(SqlValue(balance), "100");
    OnWorld([&] {
        EXPECT_EQ(pa->GetMoneyInBox(), 1000u);
        EXPECT_EQ(LastSysMsgOf(pa, 2, -1, false), 20);
    });
    OnCenter([&] { EXPECT_EQ(rec->appellation, 2u); });
    OnWorld([&] { EndTeam(82, {pa, pb}); });
}

// A player who leaves before the center answers the wedding's marriage (its last save already queued): the
// money and the premium currency of the wedding's order (not of the premium operation paid after it) are
// stored as owed to the role, once, whether the refusal comes while it is leaving or after it has gone.
TEST_F(MarriagePaidWedding, AWeddingUnansweredWhenItsPlayerLeavesIsStoredAsOwedOnce) {
    Engaged(295, "WedOla", 296, "WedPim");
    ASSERT_FALSE(HasFatalFailure());
    OnWorld([&] { ReadyToWed(83); });
    ASSERT_FALSE(HasFatalFailure());
    const std::string acc = AccountPremium(100);
    ASSERT_FALSE(HasFailure());
    const std::string rid = SqlValue("SELECT role_id FROM role WHERE name = 'WedOla'");
    ASSERT_FALSE(rid.empty());
    ASSERT_TRUE(Sql("DELETE FROM owed WHERE role_id = " + rid));
    OnCenter([&] { rec->appellation = 2; });
    std::string order, later;
    const u32 id = a->GetPlayerId();
    OnWorld([&] {
        pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
        pa->GetMarriage().ReqStartWedding(0);
        order = pa->GetIBAgent().GetOrder().Text();
        // The payment completes: the center is asked; before its answer another premium operation is paid
        // and the player leaves.
        pa->GetIBAgent().ProcessOpResult(0, SLUUID());
        ASSERT_EQ(pa->GetIBAgent().ReqRrefreshOp(5), 1u);
        later = pa->GetIBAgent().GetOrder().Text();
        pa->GetIBAgent().ProcessOpResult(0, SLUUID());
        EndTeam(83, {pa, pb});
        pa->ReqLogout();
        ASSERT_EQ(pa->Offline(), 1u);
    });
    ASSERT_FALSE(order.empty());
    ASSERT_NE(order, later);
    EXPECT_TRUE(Until([&] { return Player(id) == nullptr; }));
    const std::string owed = "SELECT IFNULL(GROUP_CONCAT(CONCAT(kind, ':', amount, ':', reason, ':', order_id) "
                             "ORDER BY kind SEPARATOR ' '), '') FROM owed WHERE role_id = " + rid;
    const std::string want = "1:200:82: 4:50:82:" + order;
    EXPECT_TRUE(Until([&] { return SqlValue(owed) == want; })) << SqlValue(owed);
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(SqlValue(owed), want);
    OnCenter([&] { EXPECT_EQ(rec->appellation, 2u); });
}

TEST_F(MarriageWorlds, AWeddingWithAPremiumCostMarriesOnlyWhenThePaymentCompletes) {
    Engaged(241, "Rio", 242, "Sue");
    ASSERT_FALSE(HasFatalFailure());
    AccountPremium(0);
    OnWorld([&] {
        SChgCenterComShrData(SCSD_NEW_DATA_ON, 1);
        ASSERT_NE(FormTeam(78, {pa, pb}), nullptr);
        pa->ChgSyncAttr(SPAA_IB, 100);
        pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
        SNpc* na = pa->GetNpc();
        pb->GetNpc()->SetPos(na->GetX() + 40, na->GetY(), na->GetZ());
        pa->GetMarriage().ReqStartWedding(0);
        EXPECT_EQ(pa->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_WEDDING));
    });
    // The account holds no premium currency: the payment is refused and nobody marries.
    EXPECT_TRUE(Until([&] {
        u32 pending = 1;
        OnWorld([&] { pending = pa->GetIBAgent().IsPending(); });
        return !pending;
    }));
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(State(a), 1);
    EXPECT_FALSE(Has(a, 4307));
    // A payment that completes marries them.
    OnWorld([&] {
        pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
        pa->GetMarriage().ReqStartWedding(0);
        ASSERT_EQ(pa->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_WEDDING));
        pa->GetIBAgent().ProcessOpResult(0, SLUUID());
    });
    EXPECT_TRUE(Reached(4307, 4, 4));
    OnWorld([&] { EndTeam(78, {pa, pb}); });
}

TEST_F(MarriageWorlds, AWeddingGiftMailsTheListedItemsAndMoneyToTheNextPartner) {
    std::vector<u32> ids;
    SNpc* npc = GiftSetUp(221, "Ivo", 222, "Pia", ids);
    ASSERT_NE(npc, nullptr);
    OnWorld([&] {
        pa->GetMarriage().RspSendGift("With love", 100);
        EXPECT_EQ(pa->GetMoneyInBox(), 900u);
        EXPECT_EQ(pa->GetItemList().SearchID(ids[0]), nullptr);
        EXPECT_EQ(pa->GetItemList().SearchID(ids[1]), nullptr);
        EXPECT_NE(pa->GetItemList().SearchID(ids[2]), nullptr);
        EXPECT_EQ(npc->GetAICtrl()->GetAIIntData(0), 1);
    });
    // A mail of kind 3 carrying both records, the text and the money.
    const std::string mail = "SELECT CONCAT(title, ',', money, ',', mail_class, ',', LENGTH(plus) > 0, ',', body) FROM mail "
                             "WHERE receiver = 'Pia'";
    EXPECT_TRUE(Until([&] { return SqlValue(mail) == std::string("Marriage,100,3,1,With love\0", 27); }))
        << SqlValue(mail);
    // The next gift at that NPC goes to the name of its other slot.
    EnsureRole("GiftSlotTwo", "acc");
    ASSERT_TRUE(Sql("DELETE FROM mail WHERE receiver = 'GiftSlotTwo'"));
    OnWorld([&] {
        pa->GetMarriage().ClearWeddingGift();
        pa->GetMarriage().PushItem(ids[2]);
        pa->GetMarriage().RspSendGift("Again", 0);
        EXPECT_EQ(pa->GetItemList().SearchID(ids[2]), nullptr);
        EXPECT_EQ(npc->GetAICtrl()->GetAIIntData(0), 2);
    });
    EXPECT_TRUE(Until([&] { return SqlValue("SELECT COUNT(*) FROM mail WHERE receiver = 'GiftSlotTwo'") == "1"; }));
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM mail WHERE receiver = 'Pia'"), "1");
}

TEST_F(MarriageMailRefused, AWeddingGiftWhoseMailIsRefusedLeavesTheGiversItemsAndMoney) {
    std::vector<u32> ids;
    SNpc* npc = GiftSetUp(223, "Una", 224, "Vic", ids);
    ASSERT_NE(npc, nullptr);
    OnWorld([&] {
        pa->GetMarriage().RspSendGift("With love", 100);
        EXPECT_EQ(pa->GetMoneyInBox(), 1000u);
        for (u32 id : ids) EXPECT_NE(pa->GetItemList().SearchID(id), nullptr);
        // The counter moved on all the same: the next gift goes to the other slot.
        EXPECT_EQ(npc->GetAICtrl()->GetAIIntData(0), 1);
    });
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(SqlValue("SELECT COUNT(*) FROM mail WHERE receiver = 'Vic'"), "0");
}

TEST_F(MarriageWorlds, AnUnansweredProposalExpiresAndAnAbsentPartnersDivorceWaitsAsItsGMCommand) {
    SChgCenterComShrData(SCSD_NEW_DATA_ON, 1);
    Friends(231, "Kai", 1, 232, "Nia", 2);
    ASSERT_FALSE(HasFatalFailure());
    // A paid proposal asks the other player; unanswered, both are idle again 61 seconds later.
    static u32 now = 1000000;
    SPlayerMarriager::SetClock([] { return now; });
    OnWorld([&] {
        pa->GetMarriage().DoReqMarriage(pb->GetID(), 2);
        EXPECT_EQ(pa->GetMarriage().GetProposalState(), 1u);
        EXPECT_EQ(pb->GetMarriage().GetProposalState(), 2u);
        now += 60;
        pa->GetMarriage().Active();
        pb->GetMarriage().Active();
        EXPECT_EQ(pb->GetMarriage().GetProposalState(), 2u);
        now += 1;
        pa->GetMarriage().Active();
        pb->GetMarriage().Active();
        EXPECT_EQ(pa->GetMarriage().GetProposalState(), 0u);
        EXPECT_EQ(pb->GetMarriage().GetProposalState(), 0u);
    });
    SPlayerMarriager::SetClock(nullptr);
    const std::string call = "OnReqMar(" + std::to_string(pa->GetID()) + "," + std::to_string(pb->GetID()) + ",2)";
    EXPECT_TRUE(Until([&] { return Called(0, call) && Called(1, call); }));
    // Kai is married to a role that is not online: its friend entry and their stored record, loaded by id.
    EnsureRole("l\"m", "acc");
    u32 k = 0;
    OnCenter([&] { k = List(a).AddFriend("l\"m", 1, 0); });
    EXPECT_EQ(k, 12u);
    ASSERT_TRUE(Until([&] {
        bool added = false;
        OnCenter([&] { added = List(a).FindFriend("l\"m") != nullptr; });
        return added;
    }));
    std::string why;
    ASSERT_TRUE(Sql("REPLACE INTO frd_intimity (id, name1, name2, intimity, create_time, appellation) VALUES "
                    "('wed-kai', 'Kai', 'l\"m', 300, 1000, 5)",
                    &why))
        << why;
    OnCenter([&] {
        List(a).LoadIntimity("l\"m", SLUUID("wed-kai"));
        List(a).OnAppellationChg(5, 0, "");
    });
    ASSERT_TRUE(Until([&] {
        bool linked = false;
        OnCenter([&] { linked = List(a).GetAppellation("l\"m") == 5; });
        return linked;
    }));
    ASSERT_EQ(State(a), 4);
    // The absent partner cannot ask for a divorce as player 1, though Kai's list holds the record.
    ASSERT_TRUE(Sql("DELETE FROM role_gm_cmd WHERE role_name = 'l\"m'"));
    u32 refused = 1, back = 0;
    OnCenter([&] {
        refused = Frd()->ChgDivorceTime("l\"m", "Kai", 5);
        // Back to friends: Kai's state is 0 at once, the partner's status waits as its GM command.
        back = Frd()->ChgAppellation("Kai", "l\"m", 1);
    });
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(back, 1u);
    EXPECT_EQ(State(a), 0);
    const std::string want("GM:AddStatusToPlayer(\"l\\\"m\",4305)", 33);
    EXPECT_TRUE(Until([&] {
        return SqlValue("SELECT cmd FROM role_gm_cmd WHERE role_name = 'l\"m'") == want + std::string(1, '\0');
    })) << SqlValue("SELECT cmd FROM role_gm_cmd WHERE role_name = 'l\"m'");
    EXPECT_TRUE(Until([&] { return Has(a, 4305); }));
    EXPECT_TRUE(Until([&] { return SqlValue("SELECT appellation FROM frd_intimity WHERE id = 'wed-kai'") == "1"; }));
}

TEST_F(MarriageWorlds, ARolesRecordsLoadWithTheStoreWinningFutureTimesCutAndAMissingOneUnlinked) {
    Friends(251, "Lea", 1, 252, "Max", 2);
    ASSERT_FALSE(HasFatalFailure());
    // Ned, offline, is Lea's friend too.
    EnsureRole("Ned", "acc");
    OnCenter([&] { List(a).AddFriend("Ned", 1, 0); });
    ASSERT_TRUE(Until([&] {
        bool added = false;
        OnCenter([&] { added = List(a).FindFriend("Ned") != nullptr; });
        return added;
    }));
    // The table: Lea and Max's row differs from their record in the store; Ned and Lea are married, Lea asked
    // for the divorce, and every time of their row lies a day ahead.
    const u32 now = static_cast<u32>(SUnixTimeStamp());
    const std::string later = std::to_string(now + 86400);
    std::string why;
    ASSERT_TRUE(Sql("REPLACE INTO frd_intimity (id, name1, name2, intimity, create_time, appellation, last_act_time, "
                    "relations, divorce_time, divorce_req) VALUES ('" + std::string(rec->id.Text()) +
                        "', 'Lea', 'Max', 999, 1000, 2, 0, 1, 0, ''), ('load-ned', 'Ned', 'Lea', 300, " + later + ", 5, " +
                        later + ", 0, " + later + ", 'Lea')",
                    &why))
        << why;
    // The load of every record of Lea's, as her list asks for it once loaded.
    OnCenter([&] {
        u8 ctx[6] = {3, 5};
        const u32 id = a->GetPlayerId();
        std::memcpy(ctx + 2, &id, 4);
        SDBGetAllFrdIntimity("Lea", ctx, sizeof ctx, -1);
    });
    ASSERT_TRUE(Until([&] {
        bool linked = false;
        OnCenter([&] { linked = List(a).GetAppellation("Ned") == 5; });
        return linked;
    }));
    // Married, and she asked: state 5.
    EXPECT_EQ(State(a), 5);
    OnCenter([&] {
        EXPECT_EQ(rec->intimity, 0u);
        EXPECT_EQ(rec->appellation, 1u);
        EXPECT_EQ(rec->relations, 0u);
        SLUUID key;
        SFrdIntimityInfo* got = nullptr;
        List(a).GetIntimityInfo("Max", key, got);
        EXPECT_EQ(got, rec);
        List(a).GetIntimityInfo("Ned", key, got);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->intimity, 300u);
        EXPECT_STREQ(got->divorceReq, "Lea");
        const u32 after = static_cast<u32>(SUnixTimeStamp());
        for (u32 t : {got->createTime, got->lastActTime, got->divorceTime}) {
            EXPECT_GE(t, now);
            EXPECT_LE(t, after);
        }
    });
    // A single-record load that finds no row drops Lea's link to Max's record.
    OnCenter([&] { List(a).LoadIntimity("Max", SLUUID("no-such-record")); });
    EXPECT_TRUE(Until([&] {
        SLUUID key;
        SFrdIntimityInfo* got = rec;
        OnCenter([&] { List(a).GetIntimityInfo("Max", key, got); });
        return got == nullptr;
    }));
    OnCenter([&] { EXPECT_NE(List(b).FindFriend("Lea")->intimity, nullptr); });
}

TEST_F(MarriageWorlds, TwoOfOneSexCannotBeEngagedAndFriendsCannotMarryWithoutAnEngagement) {
    Friends(261, "Vin", 1, 262, "Wil", 1);
    ASSERT_FALSE(HasFatalFailure());
    OnCenter([&] {
        EXPECT_EQ(Frd()->ChgAppellation("Vin", "Wil", 4), 0u);
        EXPECT_EQ(rec->appellation, 1u);
        rec->appellation = 2;
        EXPECT_EQ(Frd()->ChgAppellation("Wil", "Vin", 5), 0u);
        EXPECT_EQ(rec->appellation, 2u);
    });
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(State(a), 0);
    EXPECT_EQ(State(b), 0);
    EXPECT_FALSE(Has(a, 4306));
    EXPECT_FALSE(Has(b, 4307));
    EXPECT_EQ(Stored("appellation"), "1");
}

TEST_F(MarriagePaidWedding, AWeddingSaysWhenThePartnerIsNotAroundWhenABagIsFullAndWhenThePaymentCannotStart) {
    Engaged(271, "Tam", 272, "Uma");
    ASSERT_FALSE(HasFatalFailure());
    const i32 elsewhere = MakeMap(32);
    ASSERT_GE(elsewhere, 0);
    OnWorld([&] {
        ReadyToWed(79);
        if (HasFatalFailure()) return;
        pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
        ASSERT_TRUE(pa->GetSvrUIState().IsCurUI(SPSUI_WEDDINGCHOOSE));
        ForgetSysMsgs(pa);
        // Uma's bag has one free cell: society message 123, nothing paid, the choice stays open.
        SPlayerItemList& bag = pb->GetItemList();
        const i32 size = bag.GetRoomSize(0, 1);
        ASSERT_EQ(bag.SetRoomSize(0, bag.GetRoomSize(0, 2) + 1), 1u);
        pa->GetMarriage().ReqStartWedding(0);
        EXPECT_EQ(LastSocietyMsg(pa), 123);
        EXPECT_EQ(pa->GetMoneyInBox(), 1000u);
        EXPECT_TRUE(pa->GetSvrUIState().IsCurUI(SPSUI_WEDDINGCHOOSE));
        ASSERT_EQ(bag.SetRoomSize(0, size), 1u);
        // Uma on another map of this world: friend message 20.
        SMap* home = pb->GetMap();
        const SLogicVector at(pb->GetNpc()->GetX(), pb->GetNpc()->GetY(), pb->GetNpc()->GetZ());
        ASSERT_EQ(home->RemovePlayer(pb), 1u);
        ASSERT_EQ(SZoneStore::GetMap(elsewhere)->AddPlayer(pb, SLogicVector(500, 600, 0)), 1u);
        ForgetSysMsgs(pa);
        pa->GetMarriage().ReqStartWedding(0);
        EXPECT_EQ(LastSysMsgOf(pa, 2, -1, false), 20);
        EXPECT_EQ(SysMsgCountOf(pa, 11), 0u);
        EXPECT_EQ(pa->GetMoneyInBox(), 1000u);
        ASSERT_EQ(SZoneStore::GetMap(elsewhere)->RemovePlayer(pb), 1u);
        ASSERT_EQ(home->AddPlayer(pb, at), 1u);
        // Another premium operation is under way: the wedding's money comes back, with item message 7.
        ASSERT_EQ(pa->GetIBAgent().ReqRrefreshOp(5), 1u);
        ForgetSysMsgs(pa);
        pa->GetMarriage().ReqStartWedding(0);
        EXPECT_EQ(LastItemMsg(pa), 7);
        EXPECT_EQ(pa->GetMoneyInBox(), 1000u);
        EXPECT_EQ(pa->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_REFRESHTASK));
    });
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(State(a), 1);
    EXPECT_FALSE(Has(a, 4307));
    OnWorld([&] { EndTeam(79, {pa, pb}); });
}

TEST_F(MarriagePaidWedding, APremiumWeddingTakesItsMoneyFirstGivesItBackWhenRefusedAndCountsBothPartsWhenPaid) {
    Engaged(281, "Ada", 282, "Ben");
    ASSERT_FALSE(HasFatalFailure());
    AccountPremium(0);
    // The billing's own answer comes later; a completion given at once is the one that counts.
    auto start = [&](bool paid) {
        OnWorld([&] {
            pa->GetMarriageCooperate().ReqOpenWeddingChoose(pb->GetNpc());
            pa->GetMarriage().ReqStartWedding(0);
            EXPECT_EQ(pa->GetMoneyInBox(), 800u);
            ASSERT_EQ(pa->GetIBAgent().GetPendingKind(), static_cast<u32>(SIBOP_WEDDING));
            if (paid) pa->GetIBAgent().ProcessOpResult(0, SLUUID());
        });
    };
    OnWorld([&] { ReadyToWed(80); });
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<i64> counted = MarriageCounters();
    // The billing refuses (the account holds no premium currency): the 200 money comes back, nothing counted.
    start(false);
    EXPECT_TRUE(Until([&] {
        u32 pending = 1;
        OnWorld([&] { pending = pa->GetIBAgent().IsPending(); });
        return !pending;
    }));
    OnWorld([&] { EXPECT_EQ(pa->GetMoneyInBox(), 1000u); });
    EXPECT_EQ(Minus(MarriageCounters(), counted), (std::vector<i64>{0, 0, 0, 0}));
    EXPECT_EQ(State(a), 1);
    // Paid: both parts counted, the money stays taken, and the couple is married.
    start(true);
    EXPECT_EQ(Minus(MarriageCounters(), counted), (std::vector<i64>{200, 0, 0, 50}));
    EXPECT_TRUE(Reached(4307, 4, 4));
    OnWorld([&] {
        EXPECT_EQ(pa->GetMoneyInBox(), 800u);
        EXPECT_EQ(pa->GetMarriage().ChkIsLuxuryWedding(), 0u);
        EndTeam(80, {pa, pb});
    });
}

}  // namespace
