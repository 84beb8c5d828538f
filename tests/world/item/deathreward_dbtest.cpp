// Kill rewards: the drop rule tables, who owns a kill, the drops and experience of a killed monster, and the
// way from the kill to the killer's bag.
#include <unistd.h>

#include "pak/pakfile_mgr.h"
#include <lua.hpp>

#include "script/scriptenv.h"
#include "tests/support/item_support.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/numeric.h"
#include "world/item/item.h"
#include "world/item/objset.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_deathpunisher.h"
#include "world/npc/npc_modules.h"

namespace {

using namespace wptest;

constexpr u32 kMap = 65543;
constexpr u32 kOtherMap = 65544;
constexpr u32 kBoar = 11;  // the sample's boar

ICfgSubMgr* SubMgrs(u32 kind) {
    if (ICfgSubMgr* m = SMakeWorldPlayerCfgSubMgr(kind)) return m;
    return kind == SCFGSUB_ITEMTEMPLATE || kind == SCFGSUB_DROPRULES ? SMakeWorldItemCfgSubMgr(kind) : nullptr;
}

TEST(DropRules, ItemRowsParseTheirTemplatesAndABadOneFailsTheLoad) {
    SDropItemRuleCreator c("unused.txt");
    const std::string head = "map_drop_itemid\tmap_drop_item_weight_low\tmap_drop_item_weight_high\r\n1\t1\t1\r\n";
    SDropItemRule* good = static_cast<SDropItemRule*>(c.Create());
    ASSERT_EQ(good->LoadText((head + "1,2,3,4\t0\t10\r\n\t10\t20\r\n").c_str()), 1u);
    EXPECT_EQ(good->GetTemplate(0).genre, 1);
    EXPECT_EQ(good->GetTemplate(0).level, 4);
    EXPECT_EQ(good->GetTemplate(1).genre, 0);
    EXPECT_EQ(good->GetTemplate(1).detailType, 0);
    EXPECT_EQ(good->GetTemplate(7).genre, 0);
    EXPECT_EQ(good->GetInt(1, SDIC_WEIGHT_HIGH), 20u);
    good->Release();
    SDropItemRule* bad = static_cast<SDropItemRule*>(c.Create());
    EXPECT_EQ(bad->LoadText((head + "1,2,3,4\t0\t10\r\npotion\t10\t20\r\n").c_str()), 0u);
    bad->Release();
}

TEST(DropRules, StrategyOptionsAndDrawCounts) {
    // Option windows (0, 5000] and (5000, 10000]: the roll picks the first window that holds it.
    const i32 low[2] = {0, 5000}, high[2] = {5000, 10000};
    const struct {
        u32 r;
        i32 option;
    } cases[] = {{5000, 0}, {1, 0}, {5001, 1}, {10000, 1}, {0, -1}};
    for (const auto& c : cases) EXPECT_EQ(SDeathPunisher::ChooseOption(low, high, c.r), c.option) << c.r;
    EXPECT_EQ(SDeathPunisher::DrawCount(2, 2), 2);
    EXPECT_EQ(SDeathPunisher::DrawCount(3, 1), 3);
    for (int i = 0; i < 50; ++i) {
        const i32 n = SDeathPunisher::DrawCount(1, 3);
        EXPECT_GE(n, 2);
        EXPECT_LE(n, 4);
    }
}

class KillRewards : public WorldPlayers {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    void SetUp() override {
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        SSetCfgSubMgrFactory(SubMgrs);
        WorldPlayers::SetUp();
        for (auto& sh : shared) sh.ChgCenterShrIData(SPSC_AUTH, 1);
        OnWorld([&] {
            map = SGetMapSet()->CreateMap(kMap, 0, 40000, 40000, 0);
            other = SGetMapSet()->CreateMap(kOtherMap, 0, 40000, 40000, 0);
        });
        ASSERT_GE(map, 0);
        ASSERT_GE(other, 0);
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    // Drop tables 1..3 and 5 of items (4 missing), money table 1; a potion always and 25 bound money always;
    // drops belong to the killer for 0 seconds (so for the first tick), team share range 3000.
    void BeforeCfgLoad() override {
        SItemTemplateId potion;
        potion.genre = 1, potion.detailType = 1;
        // Logged drops: a tonic only task drops give (a player holds three at most) and a salve only item
        // rule 2 gives, so that each test finds its own game events among those of the tests beside it.
        SItemTemplateId tonic = potion, salve = potion;
        tonic.detailType = 2, salve.detailType = 3;
        orvtest::SItemRow rows[] = {{potion, 10, "Potion"}, {tonic, 10, "Tonic"}, {salve, 10, "Salve"}};
        rows[1].logLevel = rows[2].logLevel = 5;
        rows[1].restrictCount = 3;
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {rows[0], rows[1], rows[2]}), 1);
        ASSERT_EQ(system("mkdir -p settings/item/drop"), 0);
        const std::string items = "map_drop_itemid\tmap_drop_item_weight_low\tmap_drop_item_weight_high\r\n1\t1\t1\r\n"
                                  "1,1,0,0\t-1\t10000\r\n";
        for (int n : {1, 2, 3, 5}) {
            const std::string text = n == 2 ? "map_drop_itemid\tmap_drop_item_weight_low\tmap_drop_item_weight_high\r\n"
                                              "1\t1\t1\r\n1,3,0,0\t-1\t10000\r\n"
                                            : items;
            ASSERT_TRUE(orvtest::WriteFile("settings/item/drop/dropitem" + std::to_string(n) + ".txt", text));
        }
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/item/drop/dropmoney1.txt",
            "map_drop_money_low\tmap_drop_money_high\tmap_drop_money_weight_low_param_0\t"
            "map_drop_money_weight_low_param_1\tmap_drop_money_weight_low_param_2\tmap_drop_money_weight_high_param_0\t"
            "map_drop_money_weight_high_param_1\tmap_drop_money_weight_high_param_2\r\n1\t1\t1\t1\t1\t1\t1\t1\r\n"
            "-1\t10000\t100\t0\t25\t100\t0\t25\r\n"));
        // The families register the files the package layer finds.
        ASSERT_TRUE(orvtest::WriteFile("paklist.txt", "[PakDir]\r\n./pak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n"
                                                      "[AutoDownload]\r\n\r\n[AutoDownloadDir]\r\n\r\n[Paks]\r\n\r\n"
                                                      "[Local]\r\n0\r\n[OnlyInPak]\r\n\r\n"));
        IPakfileMgr* paks = SCreatePakfileMgr();
        ASSERT_EQ(paks->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr), 1u);
        SSetGlobalPakfileMgr(paks);
        const i32 reg = SGlobalRegDropRuleCfg(g_CfgMgr);
        SSetGlobalPakfileMgr(nullptr);
        paks->Uninit();
        paks->Release();
        ASSERT_EQ(reg, 1);
        ASSERT_EQ(system("sed -i 's/^npc_drop_persist_time=.*/npc_drop_persist_time=0\r/; "
                         "s/^npc_drop_money_log_amount=.*/npc_drop_money_log_amount=25\r/' settings/npc/npccfg.ini"),
                  0);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_team_share_range=3000\r\n"
                                       "player_exp_gain_param1=-10\r\nplayer_exp_gain_param2=10\r\n"
                                       "player_exp_gain_param3=20\r\n"));
    }
    SPlayer* EnterAt(u32 id, const char* name, u32 slot, u32 tpl, i32 x, i32 y) {
        SPlayer* p = Enter(id, name, slot, tpl, x, y);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // A boar standing on the test map; its pool index.
    i32 Boar(i32 x, i32 y, u32 level = 1) {
        i32 n = -1;
        OnWorld([&] {
            n = SGetNpcSet()->Create(kBoar, level, static_cast<u32>(-1), 0, 0, 0);
            ASSERT_GE(n, 0);
            ASSERT_EQ(SGetNpcSet()->Add(n, map, SLogicVector(x, y, 0)), 1u);
        });
        return n;
    }
    // The objects lying on the test map: money heaps and item objects.
    void Lying(i32& money, i32& items) {
        money = items = 0;
        SMap* m = SGetMap(map);
        for (i32 z = 0; z < m->GetZoneCount(); ++z)
            for (i32 o : m->GetZone(z)->GetObjs()) {
                const SObj* obj = SGetObjByIndex(o);
                if (!obj) continue;
                money += obj->GetKind() == objtype_money;
                items += obj->GetKind() == objtype_item;
            }
    }
    i64 KillExp(SNpc* boar, SPlayer* p) {
        return SNpcNumeric::KillExpCalc(boar->GetLevel(), p->GetLevel(), boar->GetKillExp(), -10, 10, 20);
    }
    i32 map = -1, other = -1;
};

TEST_F(KillRewards, DropTablesRegisterUpToTheFirstMissingFile) {
    OnWorld([&] {
        SDropRulesMgr* rules = SGetDropRulesMgr();
        ASSERT_NE(rules, nullptr);
        for (i32 n : {1, 2, 3}) EXPECT_NE(rules->GetDropItemRule(n), nullptr) << n;
        for (i32 n : {0, 4, 5, 501}) EXPECT_EQ(rules->GetDropItemRule(n), nullptr) << n;
        EXPECT_NE(rules->GetDropMoneyRule(1), nullptr);
        EXPECT_EQ(rules->GetDropMoneyRule(2), nullptr);
    });
}

TEST_F(KillRewards, AKilledBoarPaysItsKillerWhoAloneMayPickTheDropsAtFirst) {
    SPlayer* killer = EnterAt(951, "BoarHunter", 0, kMap, 5000, 5000);
    SPlayer* stranger = EnterAt(952, "BoarPasser", 1, kMap, 5000, 5000);
    ASSERT_NE(killer, nullptr);
    ASSERT_NE(stranger, nullptr);
    const i32 b = Boar(5300, 5000);
    const std::string after = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    i64 expected = 0;
    u64 before = 0;
    OnWorld([&] {
        SNpc* boar = SNpcStore::GetNpc(b);
        ASSERT_GT(boar->GetKillExp(), 0u);
        expected = KillExp(boar, killer);
        before = killer->GetExp();
        // A hit takes the kill; the belong time is at least 1 when the setting says 0.
        boar->GetDeathPunisher()->RefreshBelong(killer->GetNpc()->GetIndex());
        EXPECT_EQ(boar->GetDeathPunisher()->GetBelongTime(), 1);
        EXPECT_EQ(boar->GetDeathPunisher()->GetBelong().Get(), killer->GetNpc());
        // One draw each of money rule 1 and item rule 2 (the salve), always.
        boar->GetDeathPunisher()->ResetDropHit(2, 1, 1, 1, 0, 1, 1, 0, 10000);
        boar->ForceDead(killer->GetNpc()->GetIndex());
    });
    ASSERT_GT(expected, 0);
    OnWorld([&] { EXPECT_EQ(killer->GetExp() - before, static_cast<u64>(expected)); });
    i32 money = 0, items = 0;
    std::vector<u32> ids;
    OnWorld([&] {
        Lying(money, items);
        SMap* m = SGetMap(map);
        for (i32 z = 0; z < m->GetZoneCount(); ++z)
            for (i32 o : m->GetZone(z)->GetObjs()) {
                const SObj* obj = SGetObjByIndex(o);
                ids.push_back(obj->GetID());
                // Near the boar, at least 200 away from its centre, dropped by it as it died.
                const i64 dx = obj->GetPos().x - 5300, dy = obj->GetPos().y - 5000;
                EXPECT_GE(dx * dx + dy * dy, 199 * 199);
                EXPECT_LE(dx * dx + dy * dy, 421 * 421);
                EXPECT_EQ(obj->GetDropper(), SNpcStore::GetNpc(b)->GetID());
                EXPECT_EQ(obj->IsDeadDrop(), 1u);
            }
    });
    EXPECT_EQ(money, 1);
    EXPECT_EQ(items, 1);
    ASSERT_EQ(ids.size(), 2u);

    // Both belong to the killer: the stranger is refused.
    OnWorld([&] {
        for (u32 id : ids) {
            i32 slot = -1;
            EXPECT_EQ(stranger->ChkPickup(id, slot), 0u);
        }
        EXPECT_EQ(LastItemMsg(stranger), 1);
    });
    // The killer takes them: the potion into the bag ('h'), the coins into the purse ('q').
    conns[0].msgs.clear();
    OnWorld([&] {
        const i32 bound = killer->GetItemList().GetItemboxBindMoney();
        for (u32 id : ids) {
            // The drops lie beyond the boar: the killer walks to each.
            SGetMap(map)->MoveNpc(killer->GetNpc(), SGetObjByIndex(SGetObjSet()->FindByID(id))->GetPos());
            killer->Pickup(id);
        }
        EXPECT_EQ(killer->GetItemList().GetItemboxBindMoney(), bound + 25);
        EXPECT_EQ(killer->GetItemList().CountItemInBox(1, 3, 0, 0), 1);
        EXPECT_EQ(SGetObjSet()->GetCount(), 0u);
    });
    FlushClients();
    EXPECT_TRUE(conns[0].Got("h"));
    EXPECT_TRUE(conns[0].Got("q"));
    // The drops' game events name the boar's template: the salve (event 0, its template as the third id) and
    // the 25 bound coins at the log amount (event 1; the tests beside this one drop such coins too).
    const std::string salve = "SELECT GROUP_CONCAT(CONCAT(event, ':', text, ':', number)) FROM game_log WHERE id > " +
                              after + " AND third_id = '1,3,0,0'";
    EXPECT_TRUE(PassUntil([&] { return LogValue(salve) == "0:11:0"; })) << LogValue(salve);
    const std::string coins = "SELECT COUNT(*) > 0 FROM game_log WHERE id > " + after +
                              " AND event = 1 AND text = '11' AND number = 25";
    EXPECT_EQ(LogValue(coins), "1");
}

// The second money rule drops ordinary money, logged as event 131 at the log amount.
TEST_F(KillRewards, TheSecondMoneyRuleDropsOrdinaryCoinsLoggedAsEvent131) {
    SPlayer* killer = EnterAt(953, "CoinHunter", 0, kMap, 5000, 5000);
    ASSERT_NE(killer, nullptr);
    const i32 b = Boar(5300, 5000);
    const std::string after = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    u32 id = 0;
    OnWorld([&] {
        SNpc* boar = SNpcStore::GetNpc(b);
        boar->GetDeathPunisher()->RefreshBelong(killer->GetNpc()->GetIndex());
        // No item rule and no first money rule: one draw of money rule 1 as the second rule.
        boar->GetDeathPunisher()->ResetDropHit(0, 0, 0, 0, 1, 1, 1, 0, 10000);
        boar->ForceDead(killer->GetNpc()->GetIndex());
        SMap* m = SGetMap(map);
        i32 heaps = 0;
        for (i32 z = 0; z < m->GetZoneCount(); ++z)
            for (i32 o : m->GetZone(z)->GetObjs()) {
                const SObj* obj = SGetObjByIndex(o);
                ASSERT_EQ(obj->GetKind(), objtype_money);
                EXPECT_EQ(obj->GetMoney(), 25);
                EXPECT_EQ(obj->GetMoneyType(), 2);
                id = obj->GetID();
                ++heaps;
            }
        EXPECT_EQ(heaps, 1);
    });
    ASSERT_NE(id, 0u);
    OnWorld([&] {
        const i32 money = killer->GetItemList().GetItemboxMoney(), bound = killer->GetItemList().GetItemboxBindMoney();
        SGetMap(map)->MoveNpc(killer->GetNpc(), SGetObjByIndex(SGetObjSet()->FindByID(id))->GetPos());
        killer->Pickup(id);
        EXPECT_EQ(killer->GetItemList().GetItemboxMoney(), money + 25);
        EXPECT_EQ(killer->GetItemList().GetItemboxBindMoney(), bound);
    });
    const std::string coins = "SELECT GROUP_CONCAT(CONCAT(event, ':', text, ':', number)) FROM game_log WHERE id > " +
                              after + " AND event = 131";
    EXPECT_TRUE(PassUntil([&] { return LogValue(coins) == "131:11:25"; })) << LogValue(coins);
}

TEST_F(KillRewards, ScriptsThrowItemsAndOverrideTheDropsOfAnActor) {
    SPlayer* p = EnterAt(961, "BoarScripter", 0, kMap, 5000, 5000);
    ASSERT_NE(p, nullptr);
    const i32 b = Boar(5300, 5000);
    OnWorld([&] {
        SNpc* boar = SNpcStore::GetNpc(b);
        IScriptEnv* env = SGetScriptEnv();
        ASSERT_NE(env, nullptr);
        // Two thrown potion stacks owned by the player, one token of status 3, then the drop override that
        // the death uses: one draw of item rule 1 and none of money. The world's globals are locked, so the
        // actor and the player come in as the chunk's arguments.
        lua_State* L = env->GetState();
        const int top = lua_gettop(L);
        ASSERT_EQ(luaL_loadstring(L, "local boar, who = ... "
                                     "boar:ThrowItem(1, 1, 0, 0, 3, who) boar:ThrowItem(1, 1, 0, 0, 2, who) "
                                     "boar:ThrowStatus(3, 0, 1, who) boar:ResetDropHit(1, 1, 1, 0, 0, 0, 0, 0, 10000)"),
                  0);
        ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{boar, "SNpc"}), 1u);
        ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{p, "SPlayer"}), 1u);
        EXPECT_EQ(lua_pcall(L, 2, 0, 0), 0) << lua_tostring(L, -1);
        lua_settop(L, top);
        i32 money = 0, items = 0;
        Lying(money, items);
        EXPECT_EQ(items, 2);
        EXPECT_EQ(money, 0);
        EXPECT_EQ(SGetObjSet()->GetCount(), 3u);
        SMap* m = SGetMap(map);
        for (i32 z = 0; z < m->GetZoneCount(); ++z)
            for (i32 o : m->GetZone(z)->GetObjs()) EXPECT_EQ(SGetObjByIndex(o)->GetOwnerPlayer(), 961u);
        boar->GetDeathPunisher()->RefreshBelong(p->GetNpc()->GetIndex());
        boar->ForceDead(p->GetNpc()->GetIndex());
        Lying(money, items);
        EXPECT_EQ(items, 3);
        EXPECT_EQ(money, 0);
    });
}

TEST_F(KillRewards, ATaskDropLiesBoundToItsTaskOrGoesToTheTaskRoomAndIsLogged) {
    SPlayer* p = EnterAt(962, "BoarTasker", 0, kMap, 5000, 5000);
    ASSERT_NE(p, nullptr);
    const i32 b = Boar(5300, 5000);
    const std::string after = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    OnWorld([&] {
        SNpc* boar = SNpcStore::GetNpc(b);
        lua_State* L = SGetScriptEnv()->GetState();
        const int top = lua_gettop(L);
        // One potion into the task room; then five asked on the ground bound to task value 77, cut to the two
        // left under the limit of three; a 0 % chance drops nothing.
        ASSERT_EQ(luaL_loadstring(L, "local boar, who = ... "
                                     "boar:TaskDropItem(77, 1, 2, 0, 0, 1, 1, 100, who, 1, 1) "
                                     "boar:TaskDropItem(77, 1, 2, 0, 0, 5, 5, 100, who, 0, 1) "
                                     "boar:TaskDropItem(77, 1, 2, 0, 0, 1, 1, 0, who, 0, 1)"),
                  0);
        ASSERT_EQ(SGetScriptEnv()->PushVal(SSCRIPTOBJARG{boar, "SNpc"}), 1u);
        ASSERT_EQ(SGetScriptEnv()->PushVal(SSCRIPTOBJARG{p, "SPlayer"}), 1u);
        EXPECT_EQ(lua_pcall(L, 2, 0, 0), 0) << lua_tostring(L, -1);
        lua_settop(L, top);
        ASSERT_EQ(SGetObjSet()->GetCount(), 1u);
        const SObj* o = nullptr;
        for (i32 i = 0; i < g_Objs.blocks && !o; ++i) o = SGetObjByIndex(i);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetTaskId(), 77u);
        EXPECT_EQ(o->GetOwnerPlayer(), 962u);
        EXPECT_EQ(SGetItemByIndex(o->GetItemSlot())->GetItemCount(), 2);
        EXPECT_EQ(p->GetItemList().CountItem(SItemTemplateId{1, 2, 0, 0}), 1);
    });
    const std::string events = "SELECT GROUP_CONCAT(CONCAT(event, ':', text) ORDER BY id) FROM game_log WHERE id > " +
                               after + " AND third_id = '1,2,0,0'";
    EXPECT_TRUE(PassUntil([&] { return LogValue(events) == "0:11,0:11"; })) << LogValue(events);
}

TEST_F(KillRewards, OnAnOwnerLevelMapAKillPaysAsIfTheActorHadTheOwnersLevel) {
    SPlayer* p = EnterAt(962, "LevelHunter", 0, kMap, 5000, 5000);
    ASSERT_NE(p, nullptr);
    const i32 b = Boar(5300, 5000, 7);
    OnWorld([&] {
        SNpc* boar = SNpcStore::GetNpc(b);
        SMap* m = SGetMap(map);
        // A boar of the player's level on this map's level variant carries the kill experience to expect.
        const i32 lv = p->GetLevel();
        const i32 ref = SGetNpcSet()->Create(kBoar, static_cast<u32>(lv), static_cast<u32>(m->GetInstanceLv()), 0, 0, 0);
        ASSERT_GE(ref, 0);
        SNpc* same = SNpcStore::GetNpc(ref);
        const i64 atOwner = SNpcNumeric::KillExpCalc(lv, lv, same->GetKillExp(), -10, 10, 20);
        ASSERT_NE(atOwner, KillExp(boar, p));
        ASSERT_GT(atOwner, 0);
        SNpcStore::Destroy(ref);
        m->SetFlags(m->GetFlags() | 0x1000);
        const u64 before = p->GetExp();
        boar->GetDeathPunisher()->RefreshBelong(p->GetNpc()->GetIndex());
        boar->ForceDead(p->GetNpc()->GetIndex());
        EXPECT_EQ(p->GetExp() - before, static_cast<u64>(atOwner));
    });
}

TEST_F(KillRewards, TeamSharesSkipMembersElsewhereAndFarAway) {
    SPlayer* a = EnterAt(953, "TeamFirst", 0, kMap, 5000, 5000);
    SPlayer* b = EnterAt(954, "TeamSecond", 1, kOtherMap, 5000, 5000);
    // Exactly at the share range from the boar.
    SPlayer* c = EnterAt(955, "TeamThird", 2, kMap, 2300, 5000);
    SPlayer* d = EnterAt(956, "TeamFar", 3, kMap, 9000, 5000);
    for (SPlayer* p : {a, b, c, d}) ASSERT_NE(p, nullptr);
    const i32 boar = Boar(5300, 5000);
    u64 exp[4] = {};
    i64 share = 0;
    OnWorld([&] {
        SPlayer* all[] = {a, b, c, d};
        ASSERT_NE(FormTeam(77, {a, b, c, d}), nullptr);
        for (i32 i = 0; i < 4; ++i) exp[i] = all[i]->GetExp();
        SNpc* n = SNpcStore::GetNpc(boar);
        share = KillExp(n, a);
        n->GetDeathPunisher()->ResetDropHit(1, 1, 1, 1, 0, 1, 1, 0, 10000);
        n->ForceDead(a->GetNpc()->GetIndex());
        // Every member on the boar's map gets the same draws: three money heaps, three potions.
        i32 money = 0, items = 0;
        Lying(money, items);
        EXPECT_EQ(money, 3);
        EXPECT_EQ(items, 3);
        // Experience only within 3000 of the boar (3000 itself included): the far member and the one elsewhere
        // get none.
        EXPECT_EQ(a->GetExp() - exp[0], static_cast<u64>(share));
        EXPECT_EQ(b->GetExp(), exp[1]);
        EXPECT_EQ(c->GetExp() - exp[2], static_cast<u64>(share));
        EXPECT_EQ(d->GetExp(), exp[3]);
    });
    // A team of another mode shares no experience: the killer alone gets it.
    const i32 second = Boar(5300, 5000);
    OnWorld([&] {
        SDeathRewardOps ops = *SGetDeathRewardOps();
        const SDeathRewardOps saved = ops;
        ops.teamMode = [](SPlayer*) -> u32 { return 1; };
        SSetDeathRewardOps(ops);
        SPlayer* all[] = {a, b, c, d};
        for (i32 i = 0; i < 4; ++i) exp[i] = all[i]->GetExp();
        SNpc* n = SNpcStore::GetNpc(second);
        n->GetDeathPunisher()->RefreshBelong(c->GetNpc()->GetIndex());
        n->ForceDead(c->GetNpc()->GetIndex());
        SSetDeathRewardOps(saved);
        EXPECT_EQ(a->GetExp(), exp[0]);
        EXPECT_EQ(c->GetExp() - exp[2], static_cast<u64>(KillExp(n, c)));
    });
    // A team without a registry on this world: the killer still gets his own experience, nobody else.
    const i32 third = Boar(5300, 5000);
    OnWorld([&] {
        SGetWorldTeamAgentMgr()->DtyReg(77);
        ASSERT_EQ(c->GetTeamId(), 77u);
        SPlayer* all[] = {a, b, c, d};
        for (i32 i = 0; i < 4; ++i) exp[i] = all[i]->GetExp();
        SNpc* n = SNpcStore::GetNpc(third);
        n->GetDeathPunisher()->RefreshBelong(c->GetNpc()->GetIndex());
        n->ForceDead(c->GetNpc()->GetIndex());
        EXPECT_EQ(a->GetExp(), exp[0]);
        EXPECT_EQ(c->GetExp() - exp[2], static_cast<u64>(KillExp(n, c)));
        EndTeam(77, {a, b, c, d});
    });
}

TEST_F(KillRewards, AnOwnerOutOfGainsGetsNothingAndPlacementsCycleTheSectors) {
    SPlayer* p = EnterAt(957, "TiredHunter", 0, kMap, 5000, 5000);
    ASSERT_NE(p, nullptr);
    const i32 b = Boar(5300, 5000);
    OnWorld([&] {
        const u64 before = p->GetExp();
        p->GetAntienthral().ChgState(SATS_ZERO);
        SNpc* boar = SNpcStore::GetNpc(b);
        boar->GetDeathPunisher()->ResetDropHit(1, 1, 1, 1, 0, 1, 1, 0, 10000);
        boar->ForceDead(p->GetNpc()->GetIndex());
        EXPECT_EQ(p->GetExp(), before);
        EXPECT_EQ(SGetObjSet()->GetCount(), 0u);
        // Four placements turn the sector counter once round: the fifth uses sector 0 again.
        SDeathPunisher* dp = boar->GetDeathPunisher();
        SLogicVector pos;
        for (i32 i = 0; i < 4; ++i) ASSERT_EQ(dp->FindPlaceToPlaceObj(pos, p->GetNpc(), 0), 1u);
        EXPECT_EQ(dp->GetSector(), 0);
        // An override that always drops: two item draws of rule 1.
        p->GetAntienthral().ChgState(SATS_NORMAL);
        dp->RefreshBelong(p->GetNpc()->GetIndex());
        dp->ResetDropHit(1, 2, 2, 0, 0, 0, 0, 0, 10000);
        dp->DoPulish();
        EXPECT_EQ(SGetObjSet()->GetCount(), 2u);
    });
}

}  // namespace
