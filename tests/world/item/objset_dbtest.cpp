// Ground objects on a running map: what the players around are shown, ageing and protection, and who may pick
// an object up.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/support/item_support.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill_cfgs.h"
#include "core/string_res.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtransfer.h"
#include "world/item/objset.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/society/wplayer_teamagent.h"
#include "world/society/world_chatmgr.h"
#include "world/statistic/world_statistic.h"

namespace {

using namespace wptest;

constexpr u32 kMap = 65541;

class GroundObjs : public WorldPlayers {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    void SetUp() override {
        // The world's statistics count what players gain.
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_STATISTIC ? SMakeWorldStatisticWorldModule(slot) : nullptr;
        };
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 256));
        g_Items.blocks = 256;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        WorldPlayers::SetUp();
        // Accounts outside the anti-addiction rules keep what they pick up.
        for (auto& sh : shared) sh.ChgCenterShrIData(SPSC_AUTH, 1);
        OnWorld([&] { map = SGetMapSet()->CreateMap(kMap, 0, 40000, 40000, 0); });
        ASSERT_GE(map, 0);
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    // Object templates 1..5 live 0, 5000, 20, 100 and -3 seconds; 79 is ordinary money.
    void BeforeCfgLoad() override {
        SItemTemplateId potion;
        potion.genre = 1, potion.detailType = 1;
        SItemTemplateId letter;
        letter.genre = 3, letter.detailType = 1;
        SItemTemplateId helm;
        helm.genre = 0, helm.detailType = 1, helm.particular = 1;
        ASSERT_EQ(orvtest::RegItemTemplates(
                      g_CfgMgr, {{potion, 10, "Potion"}, {letter, 1, "Letter"}, {helm, 1, "Helm", 10, 3}}),
                  1);
        std::string obj = "obj_attr_id\tobj_attr_name\tobj_attr_lifetime\r\n1\t1\t1\r\n";
        const i32 lives[] = {0, 5000, 20, 100, -3};
        for (i32 id = 1; id <= 79; ++id)
            obj += std::to_string(id) + "\tobj\t" + std::to_string(id <= 5 ? lives[id - 1] : 100) + "\r\n";
        ASSERT_EQ(system("mkdir -p settings/item"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/item/obj.txt", obj));
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "obj"), 1);
        // Status templates 1 and 2 for status tokens.
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                       "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\r\n"
                                       "0\t0\t0\t0\t0\r\n10000\t1\t0\t0\t1\r\n10000\t2\t0\t0\t1\r\n"));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
    }
    // A role whose saved place is (x, y) on the test map, online.
    SPlayer* EnterAt(u32 id, const char* name, u32 slot, i32 x, i32 y) {
        SPlayer* p = Enter(id, name, slot, kMap, x, y);
        EXPECT_NE(p, nullptr);
        if (p) OnWorld([&] { EXPECT_NE(p->GetMap(), nullptr); });
        return p;
    }
    // The messages of that first byte a client got so far (taken out of its list).
    std::vector<std::string> Take(u32 slot, u8 first) {
        FlushClients();
        std::vector<std::string> out, rest;
        for (const auto& s : conns[slot].msgs)
            (!s.empty() && static_cast<u8>(s[0]) == first ? out : rest).push_back(s);
        conns[slot].msgs = rest;
        return out;
    }
    static u32 U32(const std::string& s, size_t at) {
        u32 v = 0;
        std::memcpy(&v, s.data() + at, 4);
        return v;
    }
    SObjSet& Objs() { return *SGetObjSet(); }
    // The team records (0x7E) of that sub-type a client got so far (taken out of its list with the others).
    std::vector<std::string> TeamRecs(u32 slot, u8 sub) {
        std::vector<std::string> out;
        for (const std::string& m : Take(slot, 0x7E))
            if (m.size() >= 2 && static_cast<u8>(m[1]) == sub) out.push_back(m);
        return out;
    }
    // No table gives an instance weapon (genre 0, detail 0, level 9): a potion in the player's bag is
    // rewritten into one. Its id, 0 when that failed. On the world runner.
    static u32 InstanceWeapon(SPlayer* p) {
        if (!p->GMAddItem(1, 1, 0, 0, 2)) return 0;
        SItem* held = p->GetItemList().FindInItemBox(1, 1, 0, 0);
        if (!held) return 0;
        SItemTransferDataV2 rec;
        held->GetItemtransfersData(rec);
        rec.bytes[SITO_GENRE] = 0;
        rec.Put<u16>(SITO_DETAIL, 0);
        rec.Put<u16>(SITO_LEVEL, 9);
        held->SetItemtransfersData(rec);
        return held->NeedChgMapDrop() && held->NeedEquipRestore() ? held->GetID() : 0;
    }
    void Ticks(i32 n) {
        OnWorld([&] {
            for (i32 i = 0; i < n; ++i) Objs().TimeTrigger1FPS();
        });
    }
    // A potion stack of n pieces lying at (x, y, z); the object's id.
    u32 DropPotion(i32 x, i32 y, i32 z, u32 task = 0) {
        u32 id = 0;
        OnWorld([&] {
            SItemTemplateId t;
            t.genre = 1, t.detailType = 1;
            const i32 item = SItemMgr::CreateItem(t, 3, 0);
            const i32 slot = Objs().CreateItemObj(item, map, SLogicVector(x, y, z), 77, task, 0);
            ASSERT_GE(slot, 0);
            id = SGetObjByIndex(slot)->GetID();
        });
        return id;
    }
    i32 map = -1;
};

TEST_F(GroundObjs, LifetimesComeFromTheTemplateAndExpiredObjectsAreAnnounced) {
    SPlayer* p = EnterAt(901, "ObjAger", 0, 5000, 5000);
    ASSERT_NE(p, nullptr);
    struct Case {
        u32 tpl;
        i32 life;
    };
    // 0 and below live 60 s, more than an hour is cut to one, a missing row lives 60 s.
    const Case cases[] = {{1, 60}, {2, 3600}, {3, 20}, {4, 100}, {5, 60}, {500, 60}, {0, 60}};
    OnWorld([&] {
        for (const Case& c : cases) {
            const i32 slot = Objs().GenObj(c.tpl);
            ASSERT_GE(slot, 0);
            EXPECT_EQ(SGetObjByIndex(slot)->GetLifeTime(), c.life) << c.tpl;
            Objs().Destroy(slot);
        }
        EXPECT_EQ(Objs().GetCount(), 0u);
    });
    Take(0, '{');
    // Ids count up from -1000 and never hand out 0.
    OnWorld([&] {
        SObjSet::SetNextID(0xFFFFFFFFu);
        const i32 a = Objs().GenObj(1), b = Objs().GenObj(1);
        EXPECT_EQ(SGetObjByIndex(a)->GetID(), 0xFFFFFFFFu);
        EXPECT_EQ(SGetObjByIndex(b)->GetID(), 1u);
        Objs().Destroy(a);
        Objs().Destroy(b);
    });
    // Lifetime 0 lasts 60 ticks, 5000 lasts 3600; the end goes out as reason 5 with no remover.
    u32 shortId = 0, longId = 0;
    OnWorld([&] {
        const i32 s = Objs().CreateStatusObj(9, 1, map, SLogicVector(5100, 5000, 0), 0, 0, 0);
        const i32 l = Objs().CreateStatusObj(9, 2, map, SLogicVector(5100, 5000, 0), 0, 0, 0);
        ASSERT_GE(s, 0);
        ASSERT_GE(l, 0);
        shortId = SGetObjByIndex(s)->GetID(), longId = SGetObjByIndex(l)->GetID();
    });
    Ticks(59);
    EXPECT_TRUE(Take(0, '{').empty());
    Ticks(1);
    auto gone = Take(0, '{');
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_EQ(gone[0].size(), 10u);
    EXPECT_EQ(U32(gone[0], 1), shortId);
    EXPECT_EQ(static_cast<u8>(gone[0][5]), 5);
    EXPECT_EQ(U32(gone[0], 6), 0u);
    Ticks(3600 - 61);
    OnWorld([&] { EXPECT_GE(Objs().FindByID(longId), 0); });
    Ticks(1);
    OnWorld([&] {
        EXPECT_EQ(Objs().FindByID(longId), -1);
        EXPECT_EQ(g_Objs.alloc.GetUsedCount(), 0);
    });
}

TEST_F(GroundObjs, MoneyHeapsAreShownAroundAndToPlayersWhoComeNear) {
    SPlayer* a = EnterAt(902, "ObjSeer", 0, 5000, 5000);
    ASSERT_NE(a, nullptr);
    Take(0, 'z');
    u32 bound = 0;
    OnWorld([&] {
        const i32 b = Objs().CreateMoneyObj(25, map, SLogicVector(5200, 5100, 7), 1234, 1, 1);
        const i32 m = Objs().CreateMoneyObj(40, map, SLogicVector(5300, 5100, 0), 1234, 0, 2);
        ASSERT_GE(b, 0);
        ASSERT_GE(m, 0);
        bound = SGetObjByIndex(b)->GetID();
        // Off the map nothing is made and nothing is left behind.
        EXPECT_EQ(Objs().CreateMoneyObj(5, map, SLogicVector(50000, 10, 0), 0, 0, 1), -1);
        EXPECT_EQ(Objs().GetCount(), 2u);
    });
    // A drop: kind 2 in the high nibble, 3 for a dead dropper and 2 otherwise; an empty name is one zero.
    auto shown = Take(0, 'z');
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& s : shown) ASSERT_EQ(s.size(), 26u);
    u16 tpl = 0;
    std::memcpy(&tpl, shown[0].data() + 5, 2);
    EXPECT_EQ(tpl, 1u);
    EXPECT_EQ(U32(shown[0], 1), bound);
    EXPECT_EQ(U32(shown[0], 7), 1234u);
    EXPECT_EQ(U32(shown[0], 11), 5200u);
    EXPECT_EQ(U32(shown[0], 19), 7u);
    EXPECT_EQ(static_cast<u8>(shown[0][24]), 0x23);
    std::memcpy(&tpl, shown[1].data() + 5, 2);
    EXPECT_EQ(tpl, 79u);
    EXPECT_EQ(static_cast<u8>(shown[1][24]), 0x22);
    // A player entering nearby is shown both, one by one; one far away sees nothing.
    SPlayer* b = EnterAt(903, "ObjComer", 1, 6000, 6000);
    SPlayer* c = EnterAt(904, "ObjFar", 2, 30000, 30000);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    auto synced = Take(1, 'z');
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_EQ(static_cast<u8>(synced[0][24]), 0x21);
    EXPECT_TRUE(Take(2, 'z').empty());
    // Closing the map takes the objects with it.
    OnWorld([&] {
        SGetMap(map)->Destroy();
        EXPECT_EQ(Objs().GetCount(), 0u);
        EXPECT_EQ(g_Objs.alloc.GetUsedCount(), 0);
    });
}

TEST_F(GroundObjs, ProtectionKeepsStrangersOffUntilItRunsOut) {
    SPlayer* owner = EnterAt(905, "ObjOwner", 0, 5000, 5000);
    SPlayer* other = EnterAt(906, "ObjOther", 1, 5000, 5000);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(other, nullptr);
    u32 heap = 0, late = 0;
    OnWorld([&] {
        const i32 h = Objs().CreateMoneyObj(30, map, SLogicVector(5000, 5000, 0), 0, 0, 1);
        const i32 l = Objs().CreateStatusObj(9, 3, map, SLogicVector(5000, 5000, 0), 0, 0, 0);
        for (i32 s : {h, l}) {
            SGetObjByIndex(s)->SetBelong(owner->GetPoolIndex());
            SGetObjByIndex(s)->SetProtectTime(30);
        }
        heap = SGetObjByIndex(h)->GetID(), late = SGetObjByIndex(l)->GetID();
        EXPECT_EQ(SGetObjByIndex(h)->GetOwnerPlayer(), 905u);
        other->Pickup(heap);
        EXPECT_EQ(LastItemMsg(other), 1);
        EXPECT_GE(Objs().FindByID(heap), 0);
    });
    Ticks(29);
    OnWorld([&] {
        other->Pickup(heap);
        EXPECT_GE(Objs().FindByID(heap), 0);
    });
    // Lifetime 20 of template 3 ends before the protection: the stranger never gets that one.
    OnWorld([&] { EXPECT_EQ(Objs().FindByID(late), -1); });
    Ticks(1);
    Take(0, '{');
    const u32 before = other->GetItemList().GetItemboxBindMoney();
    OnWorld([&] {
        EXPECT_EQ(SGetObjByIndex(Objs().FindByID(heap))->GetOwnerPlayer(), 0u);
        other->Pickup(heap);
        EXPECT_EQ(Objs().FindByID(heap), -1);
    });
    EXPECT_EQ(static_cast<u32>(other->GetItemList().GetItemboxBindMoney()), before + 30);
    // Everyone around learns who took it.
    auto gone = Take(0, '{');
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(static_cast<u8>(gone[0][5]), 4);
    EXPECT_EQ(U32(gone[0], 6), 906u);
}

TEST_F(GroundObjs, CoinsPickedUpInATeamAreSplitByTheWholeTeamAmongTheMembersOnTheMap) {
    SPlayer* picker = EnterAt(921, "ObjSharer", 0, 5000, 5000);
    SPlayer* mate = EnterAt(922, "ObjSharee", 1, 5100, 5000);
    SPlayer* away = Enter(923, "ObjAway", 2, 5, 1000, 1000);
    ASSERT_TRUE(picker && mate && away);
    // amount / 3 to each of the two on the map; the absent member's share and the remainder are not paid.
    // Without a registry here the picker keeps the coins.
    struct {
        i32 amount, type;
        bool registry;
        i32 picker, mate;
    } cases[] = {{10, 2, true, 3, 3}, {25, 1, true, 8, 8}, {2, 1, true, 0, 0}, {9, 1, false, 9, 0}};
    for (const auto& c : cases) {
        i32 before[3][2] = {};
        OnWorld([&] {
            SPlayer* all[] = {picker, mate, away};
            if (c.registry) {
                ASSERT_NE(FormTeam(77, {picker, mate, away}), nullptr);
            } else {
                for (SPlayer* p : all) p->SetTeamId(78);
            }
            for (i32 i = 0; i < 3; ++i) {
                before[i][0] = all[i]->GetItemList().GetItemboxMoney();
                before[i][1] = all[i]->GetItemList().GetItemboxBindMoney();
            }
            const i32 h = Objs().CreateMoneyObj(c.amount, map, SLogicVector(5000, 5000, 0), 0, 0, c.type);
            const u32 id = SGetObjByIndex(h)->GetID();
            picker->Pickup(id);
            EXPECT_EQ(Objs().FindByID(id), -1);
            const i32 k = c.type == 1 ? 1 : 0;
            const auto got = [&](SPlayer* p, i32 i) {
                return (k ? p->GetItemList().GetItemboxBindMoney() : p->GetItemList().GetItemboxMoney()) -
                       before[i][k];
            };
            EXPECT_EQ(got(picker, 0), c.picker) << c.amount << " registry " << c.registry;
            EXPECT_EQ(got(mate, 1), c.mate) << c.amount << " registry " << c.registry;
            EXPECT_EQ(got(away, 2), 0) << c.amount;
            if (c.registry) EndTeam(77, {picker, mate, away});
            else for (SPlayer* p : all) p->SetTeamId(0);
        });
    }
}

TEST_F(GroundObjs, ItemsFromThePickLineAreSharedByPickModeUnlessTheDropMayNotBeShared) {
    SPlayer* picker = EnterAt(924, "ObjOfferer", 0, 5000, 5000);
    ASSERT_NE(picker, nullptr);
    // Pick mode 1 puts a shared item up for a roll (the registry holds it, the picker's client gets the
    // offer); without a registry a team member's pick-up of a shared colour fails and the drop stays.
    struct {
        SItemTemplateId tpl;
        u32 noShare;
        bool registry;
        bool rolled, inBag, onGround;
    } cases[] = {{{0, 1, 1, 0}, 0, true, true, false, false},   // the colour-3 helm reaches pick line 2
                 {{1, 1, 0, 0}, 0, true, false, true, false},   // a colour-0 potion does not
                 {{0, 1, 1, 0}, 1, true, false, true, false},   // a drop that may not be shared
                 {{0, 1, 1, 0}, 0, false, false, false, true}};  // a team without registry here
    for (const auto& c : cases) {
        OnWorld([&] {
            SWorldTeamRegestry* team = nullptr;
            if (c.registry) {
                team = FormTeam(79, {picker}, 1);
                ASSERT_NE(team, nullptr);
            } else {
                picker->SetTeamId(80);
            }
            {
                std::lock_guard<std::mutex> g(conns[0].mu);
                conns[0].msgs.clear();
            }
            const i32 item = SItemMgr::CreateItem(c.tpl, 1, 0);
            const i32 o = Objs().CreateItemObj(item, map, SLogicVector(5000, 5000, 0), 0, 0, 0);
            ASSERT_GE(o, 0);
            SGetObjByIndex(o)->SetNoShare(c.noShare);
            const u32 itemId = SGetItemByIndex(item)->GetID();
            const u32 objId = SGetObjByIndex(o)->GetID();
            picker->Pickup(objId);
            picker->GetMessager().FlushNagleBuff();
            const std::string offer = std::string("\x7E\x03", 2) + std::string(reinterpret_cast<const char*>(&itemId), 4);
            EXPECT_EQ(team && team->FindGamble(itemId) != nullptr, c.rolled) << c.tpl.genre << " " << c.noShare;
            EXPECT_EQ(conns[0].Got(offer), c.rolled);
            EXPECT_EQ(picker->GetItemList().SearchID(itemId) != nullptr, c.inBag) << c.tpl.genre << " " << c.noShare;
            EXPECT_EQ(Objs().FindByID(objId) >= 0, c.onGround);
            if (c.registry) {
                // Ending the team settles the roll: the one member here rolls and takes the item.
                EndTeam(79, {picker});
                EXPECT_NE(picker->GetItemList().SearchID(itemId), nullptr);
            } else {
                picker->SetTeamId(0);
                Objs().Destroy(Objs().FindByID(objId));
            }
        });
    }
}

u32 g_teamMs = 100000;
u32 TeamMs() { return g_teamMs; }

// A helm (colour 3, over the pick line) lying at the player's feet: its item id, its object's id and the
// item's pool index.
struct Helm {
    u32 item, obj;
    i32 index;
};
Helm DropHelm(i32 map, SPlayer* at) {
    const i32 item = SItemMgr::CreateItem({0, 1, 1, 0}, 1, 0);
    const SNpc* n = at->GetNpc();
    const i32 o = SGetObjSet()->CreateItemObj(item, map, SLogicVector(n->GetX(), n->GetY(), 0), 0, 0, 0);
    return {SGetItemByIndex(item)->GetID(), SGetObjByIndex(o)->GetID(), item};
}
// The item lies on the ground.
bool Lying(i32 index, u32 itemId) {
    SItem* it = SGetItemByIndex(index);
    return it && it->GetID() == itemId && SGetObjByIndex(it->GetObjIdx()) != nullptr;
}

// Who holds the item of that id among the players: the index, -1 for none.
i32 Holder(std::initializer_list<SPlayer*> ps, u32 itemId) {
    i32 i = 0;
    for (SPlayer* p : ps) {
        if (p->GetItemList().SearchID(itemId)) return i;
        ++i;
    }
    return -1;
}

TEST_F(GroundObjs, ARollIsJudgedWhenTheMembersHereAnsweredAndEverybodyRefusingLeavesItOnTheGround) {
    SPlayer* a = EnterAt(931, "RollA", 0, 5000, 5000);
    SPlayer* b = EnterAt(932, "RollB", 1, 5050, 5000);
    SPlayer* c = EnterAt(933, "RollC", 2, 5100, 5000);
    SPlayer* away = Enter(934, "RollAway", 3, 5, 1000, 1000);
    ASSERT_TRUE(a && b && c && away);
    OnWorld([&] {
        SWorldTeamRegestry* team = FormTeam(81, {a, b, c, away}, 1);
        ASSERT_NE(team, nullptr);
        const auto [item, obj, index] = DropHelm(map, a);
        a->Pickup(obj);
        // The member elsewhere has his 0 at once; the three here got the offer.
        const SWTeamGambleData* g = team->FindGamble(item);
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->recs.size(), 1u);
        EXPECT_EQ(g->recs[0].playerId, 934u);
        EXPECT_EQ(g->recs[0].roll, 0);
        a->GetTeam().ReqGamble(item, 0);
        b->GetTeam().ReqGamble(item, 1);
        b->GetTeam().ReqGamble(item, 1);  // a second answer counts nothing
        EXPECT_NE(team->FindGamble(item), nullptr);
        c->GetTeam().ReqGamble(item, 2);
        EXPECT_EQ(team->FindGamble(item), nullptr);
        const i32 winner = Holder({a, b, c, away}, item);
        EXPECT_TRUE(winner == 0 || winner == 1) << winner;
        // Everybody here refuses: the item lies around the picker.
        const auto [second, obj2, index2] = DropHelm(map, b);
        b->Pickup(obj2);
        for (SPlayer* p : {a, b, c}) p->GetTeam().ReqGamble(second, 2);
        EXPECT_EQ(team->FindGamble(second), nullptr);
        EXPECT_EQ(Holder({a, b, c, away}, second), -1);
        ASSERT_TRUE(Lying(index2, second));
        SObj* o = SGetObjByIndex(SGetItemByIndex(index2)->GetObjIdx());
        ASSERT_NE(o, nullptr);
        const i64 dx = static_cast<i64>(o->GetPos().x) - b->GetNpc()->GetX();
        EXPECT_LE(dx * dx, 1000 * 1000);
        EndTeam(81, {a, b, c, away});
    });
    const auto offers = TeamRecs(2, 0x03);
    EXPECT_EQ(offers.size(), 2u);
    for (const auto& m : offers) EXPECT_EQ(m.size(), 479u);
    EXPECT_TRUE(TeamRecs(3, 0x03).empty());
}

// The only member who rolled wins with a full bag: the item lies around him rather than being lost.
TEST_F(GroundObjs, ARollsWinnerWithAFullBagFindsTheItemAtHisFeet) {
    SPlayer* a = EnterAt(936, "FullA", 0, 5000, 5000);
    SPlayer* b = EnterAt(937, "FullB", 1, 5050, 5000);
    SPlayer* c = EnterAt(938, "FullC", 2, 5100, 5000);
    ASSERT_TRUE(a && b && c);
    OnWorld([&] {
        SWorldTeamRegestry* team = FormTeam(82, {a, b, c}, 1);
        ASSERT_NE(team, nullptr);
        for (int i = 0; i < 300; ++i) {
            const i32 filler = SItemMgr::CreateItem({0, 1, 1, 0}, 1, 0);
            if (a->GetItemList().Add(filler, 1, nullptr)) continue;
            SItemMgr::DestoryItem(filler);
            break;
        }
        const auto [item, obj, index] = DropHelm(map, b);
        b->Pickup(obj);
        ASSERT_NE(team->FindGamble(item), nullptr);
        a->GetTeam().ReqGamble(item, 0);
        b->GetTeam().ReqGamble(item, 2);
        c->GetTeam().ReqGamble(item, 2);
        EXPECT_EQ(team->FindGamble(item), nullptr);
        EXPECT_EQ(Holder({a, b, c}, item), -1);
        ASSERT_TRUE(Lying(index, item));
        SObj* o = SGetObjByIndex(SGetItemByIndex(index)->GetObjIdx());
        ASSERT_NE(o, nullptr);
        const i64 dx = static_cast<i64>(o->GetPos().x) - a->GetNpc()->GetX();
        EXPECT_LE(dx * dx, 1000 * 1000);
        EndTeam(82, {a, b, c});
    });
}

TEST_F(GroundObjs, TwoHundredsWinAboutHalfOfTheTiesEach) {
    SPlayer* a = EnterAt(935, "TieA", 0, 5000, 5000);
    SPlayer* b = EnterAt(936, "TieB", 1, 5050, 5000);
    ASSERT_TRUE(a && b);
    OnWorld([&] {
        SWorldTeamRegestry* team = FormTeam(82, {a, b}, 1);
        ASSERT_NE(team, nullptr);
        SWTeamGambleData g;
        g.recs = {{935, 100}, {936, 100}, {937, 64}};
        i32 wins = 0;
        for (i32 i = 0; i < 10000; ++i) {
            SPlayer* w = team->FindRollMaxMemb(g);
            ASSERT_TRUE(w == a || w == b);
            wins += w == a ? 1 : 0;
        }
        EXPECT_NEAR(wins, 5000, 300);
        // Nobody wins an all-zero roll, nor when the drawn record's player is no member here.
        g.recs = {{935, 0}, {936, 0}};
        EXPECT_EQ(team->FindRollMaxMemb(g), nullptr);
        g.recs = {{999, 7}, {935, 3}};
        EXPECT_EQ(team->FindRollMaxMemb(g), nullptr);
        EndTeam(82, {a, b});
    });
}

// Two items timing out in the same tick: the second roll's texts name the members as the first's do.
TEST_F(GroundObjs, EveryMemberHearsEachRollOfATimedOutRollInMemberOrderAndThenTheGain) {
    SPlayer* a = EnterAt(951, "HearA", 0, 5000, 5000);
    SPlayer* b = EnterAt(952, "HearB", 1, 5050, 5000);
    SPlayer* c = EnterAt(953, "HearC", 2, 5100, 5000);
    SPlayer* away = Enter(954, "HearAway", 3, 5, 1000, 1000);
    ASSERT_TRUE(a && b && c && away);
    SSetWorldTeamClock(TeamMs);
    // The texts the clients must see, formatted here by the C library from the string rows.
    std::string rows[3];
    auto text = [&](u32 row, const std::string& who, const std::string& item, i32 roll) {
        char out[512];
        std::snprintf(out, sizeof out, rows[row - 37].c_str(), who.c_str(), item.c_str(), roll);
        return std::string(out, std::min<size_t>(std::strlen(out), 255));
    };
    std::string link[4], itemBy[2][4];
    i32 winner[2] = {-1, -1};
    OnWorld([&] {
        for (int r = 0; r < 3; ++r) rows[r] = SGetStringRes()->TeamResString(37 + r);
        SWorldTeamRegestry* team = FormTeam(86, {a, b, c, away}, 1);
        ASSERT_NE(team, nullptr);
        const Helm h[2] = {DropHelm(map, a), DropHelm(map, a)};
        SWorldChatMgr* chat = SGetWorldChatMgr();
        ASSERT_NE(chat, nullptr);
        SPlayer* all[] = {a, b, c, away};
        for (int i = 0; i < 4; ++i) {
            link[i] = chat->GetPlayerLinkStr(all[i]->GetName());
            for (int k = 0; k < 2; ++k) itemBy[k][i] = chat->GetItemLinkStr(all[i], SGetItemByIndex(h[k].index));
        }
        for (const Helm& x : h) {
            a->Pickup(x.obj);
            ASSERT_NE(team->FindGamble(x.item), nullptr);
            b->GetTeam().ReqGamble(x.item, 2);
        }
        g_teamMs += static_cast<u32>(SGetItemCfg()->Int(SICS_COMMON, SICK_TEAM_GAMBLE_INTERVAL)) + 1;
        SGetWorldTeamAgentMgr()->Active();
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(team->FindGamble(h[k].item), nullptr);
            winner[k] = Holder({a, b, c, away}, h[k].item);
        }
        EndTeam(86, {a, b, c, away});
    });
    SSetWorldTeamClock(nullptr);
    for (i32 w : winner) ASSERT_TRUE(w == 0 || w == 2) << w;
    // Team texts (0x7C 1, category 9) in the order each client got them: B's refusals, then for each item in
    // turn the automatic rolls of the silent members here by player id (each naming its roller in the item's
    // link too, as an answer does) and the gain.
    std::vector<std::string> heard[4];
    for (u32 slot = 0; slot < 4; ++slot)
        for (const std::string& m : Take(slot, 0x7C))
            if (m.size() > 6 && m[1] == 1 && m[2] == 9) heard[slot].push_back(m);
    for (u32 slot = 1; slot < 4; ++slot) EXPECT_EQ(heard[slot], heard[0]) << slot;
    ASSERT_EQ(heard[0].size(), 8u);
    auto body = [](const std::string& m) { return m.substr(6, m.size() - 7); };
    for (const std::string& m : heard[0]) {
        EXPECT_EQ(m[4], 0);  // flag
        EXPECT_EQ(m[5], 4);  // show type
        EXPECT_EQ(m.back(), 0);
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(static_cast<u8>(heard[0][static_cast<size_t>(k)][3]), 38);
        EXPECT_EQ(body(heard[0][static_cast<size_t>(k)]), text(38, link[1], itemBy[k][1], 0));
        const size_t at = 2 + 3 * static_cast<size_t>(k);
        i32 rolls[2] = {0, 0};
        for (int j = 0; j < 2; ++j) {
            const std::string& m = heard[0][at + static_cast<size_t>(j)];
            EXPECT_EQ(static_cast<u8>(m[3]), 37);
            const int who = j == 0 ? 0 : 2;
            for (i32 r = 1; r <= 100 && !rolls[j]; ++r)
                if (body(m) == text(37, link[who], itemBy[k][who], r)) rolls[j] = r;
            EXPECT_NE(rolls[j], 0) << body(m);
        }
        EXPECT_GE(rolls[winner[k] == 0 ? 0 : 1], rolls[winner[k] == 0 ? 1 : 0]);
        EXPECT_EQ(static_cast<u8>(heard[0][at + 2][3]), 39);
        EXPECT_EQ(body(heard[0][at + 2]), text(39, link[winner[k]], itemBy[k][winner[k]], 0));
    }
}

// The winner's bag stacks the item onto a potion it holds, which ends the item: the gain still names it by its
// link, made before the pick-up.
TEST_F(GroundObjs, AWinnerWhoseStackTakesTheItemHearsItNamedByItsLink) {
    SPlayer* a = EnterAt(955, "StackA", 0, 5000, 5000);
    SPlayer* away = Enter(956, "StackAway", 1, 5, 1000, 1000);
    ASSERT_TRUE(a && away);
    std::string gain, expected;
    OnWorld([&] {
        SWorldTeamRegestry* team = FormTeam(87, {a, away}, 1);
        ASSERT_NE(team, nullptr);
        const i32 held = SItemMgr::CreateItem({1, 1, 0, 0}, 1, 0);
        ASSERT_TRUE(a->GetItemList().Add(held, 1, nullptr));
        const u32 heldId = SGetItemByIndex(held)->GetID();
        const i32 item = SItemMgr::CreateItem({1, 1, 0, 0}, 1, 0);
        const u32 itemId = SGetItemByIndex(item)->GetID();
        ASSERT_EQ(team->GambleItem(a, item), 1u);
        SWorldChatMgr* chat = SGetWorldChatMgr();
        const std::string itemLink = chat->GetItemLinkStr(a, SGetItemByIndex(item));
        char out[512];
        std::snprintf(out, sizeof out, SGetStringRes()->TeamResString(39), chat->GetPlayerLinkStr("StackA"),
                      itemLink.c_str());
        expected = out;
        a->GetTeam().ReqGamble(itemId, 0);
        EXPECT_EQ(team->FindGamble(itemId), nullptr);
        EXPECT_EQ(SGetItemByIndex(item), nullptr);  // stacked away
        ASSERT_NE(a->GetItemList().SearchID(heldId), nullptr);
        EXPECT_EQ(a->GetItemList().SearchID(heldId)->GetItemCount(), 2);
        EndTeam(87, {a, away});
    });
    for (const std::string& m : Take(0, 0x7C))
        if (m.size() > 6 && m[1] == 1 && m[2] == 9 && static_cast<u8>(m[3]) == 39) gain = m.substr(6, m.size() - 7);
    EXPECT_NE(expected.find("[item"), std::string::npos) << expected;
    EXPECT_EQ(gain, expected);
}

// A player's link is kept for its pool slot: the next player in the same slot, of another name, is named by
// his own link, as the look-up by name names him.
TEST_F(GroundObjs, APlayersLinkFollowsWhoStandsInItsSlot) {
    SPlayer* first = EnterAt(961, "LinkFirst", 0, 5000, 5000);
    ASSERT_NE(first, nullptr);
    std::string before, byName;
    i32 slot = -1;
    OnWorld([&] {
        slot = first->GetPoolIndex();
        before = SGetWorldChatMgr()->GetPlayerLinkStrOf(first);
        byName = SGetWorldChatMgr()->GetPlayerLinkStr("LinkFirst");
    });
    EXPECT_EQ(before, byName);
    EXPECT_NE(before.find("LinkFirst"), std::string::npos);
    Leave(first, 961);
    SPlayer* second = EnterAt(962, "LinkSecond", 1, 5000, 5000);
    ASSERT_NE(second, nullptr);
    std::string after;
    OnWorld([&] {
        EXPECT_EQ(second->GetPoolIndex(), slot);  // the freed slot is taken again
        after = SGetWorldChatMgr()->GetPlayerLinkStrOf(second);
        byName = SGetWorldChatMgr()->GetPlayerLinkStr("LinkSecond");
    });
    EXPECT_EQ(after, byName);
    EXPECT_NE(after.find("LinkSecond"), std::string::npos);
}

TEST_F(GroundObjs, TurnsGoByPlayerIdAndTheCaptainAssignsOrTheTimeOutGivesItToThePicker) {
    SPlayer* a = EnterAt(941, "TurnA", 0, 5000, 5000);
    SPlayer* b = EnterAt(942, "TurnB", 1, 5050, 5000);
    SPlayer* c = EnterAt(943, "TurnC", 2, 5100, 5000);
    SPlayer* away = Enter(944, "TurnAway", 3, 5, 1000, 1000);
    ASSERT_TRUE(a && b && c && away);
    SSetWorldTeamClock(TeamMs);
    OnWorld([&] {
        // Pick mode 2: whoever picks, the items go round in player-id order.
        ASSERT_NE(FormTeam(83, {c, a, b}, 2), nullptr);
        std::vector<i32> got;
        for (SPlayer* picker : {c, c, a, b}) {
            const Helm h = DropHelm(map, picker);
            picker->Pickup(h.obj);
            got.push_back(Holder({a, b, c}, h.item));
        }
        EXPECT_EQ(got, std::vector<i32>({0, 1, 2, 0}));
        EndTeam(83, {c, a, b});
        // Pick mode 3 with the captain on another map: the picker takes the item.
        ASSERT_NE(FormTeam(84, {away, a}, 3), nullptr);
        const Helm direct = DropHelm(map, a);
        a->Pickup(direct.obj);
        EXPECT_EQ(Holder({a}, direct.item), 0);
        EndTeam(84, {away, a});
        // The captain here: he assigns to a member on another map, which fails with team string 4 and
        // keeps the assignment; its time-out gives the item to the picker, who still stands on its map.
        SWorldTeamRegestry* team = FormTeam(85, {a, b, away}, 3);
        ASSERT_NE(team, nullptr);
        const Helm h2 = DropHelm(map, b);
        const u32 held = h2.item;
        b->Pickup(h2.obj);
        EXPECT_EQ(team->GetAssignCnt(), 1u);
        a->GetTeam().ReqAssign(held, 944);
        EXPECT_EQ(LastSysMsgRow(a), SGetStringRes()->TeamResStringID(4));
        EXPECT_EQ(team->GetAssignCnt(), 1u);
        g_teamMs += static_cast<u32>(SGetItemCfg()->Int(SICS_COMMON, SICK_TEAM_ASSIGN_INTERVAL));
        SGetWorldTeamAgentMgr()->Active();
        EXPECT_EQ(team->GetAssignCnt(), 1u);  // not beyond the interval yet
        g_teamMs += 1;
        SGetWorldTeamAgentMgr()->Active();
        EXPECT_EQ(team->GetAssignCnt(), 0u);
        EXPECT_EQ(Holder({a, b, away}, held), 1);
        // Assigned to a member here: it is his.
        const Helm third = DropHelm(map, b);
        b->Pickup(third.obj);
        a->GetTeam().ReqAssign(third.item, 941);
        EXPECT_EQ(Holder({a, b, away}, third.item), 0);
        EndTeam(85, {a, b, away});
    });
    SSetWorldTeamClock(nullptr);
    const auto offers = TeamRecs(0, 0x04);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].size(), 479u);
    // The captain's client hears of each settled assignment.
    FlushClients();
    std::vector<std::string> events;
    for (const std::string& s : ScriptCalls(conns[0]))
        if (s.rfind("TeamEvent", 0) == 0) events.push_back(s);
    EXPECT_EQ(events.size(), 2u);
}

// An assignment whose holder's bag is full, given by the captain or by the time-out to its picker: the item
// lies at the holder's feet rather than being lost, and the assignment is over.
TEST_F(GroundObjs, AnAssignedItemForAFullBagLiesAtItsHoldersFeet) {
    SPlayer* a = EnterAt(961, "AsgCaptain", 0, 5000, 5000);
    SPlayer* b = EnterAt(962, "AsgPicker", 1, 5050, 5000);
    SPlayer* c = EnterAt(963, "AsgTaker", 2, 9000, 5000);
    ASSERT_TRUE(a && b && c);
    SSetWorldTeamClock(TeamMs);
    OnWorld([&] {
        SWorldTeamRegestry* team = FormTeam(87, {a, b, c}, 3);
        ASSERT_NE(team, nullptr);
        const Helm given = DropHelm(map, b);
        b->Pickup(given.obj);
        const Helm kept = DropHelm(map, b);
        b->Pickup(kept.obj);
        ASSERT_EQ(team->GetAssignCnt(), 2u);
        for (SPlayer* full : {b, c})
            for (int i = 0; i < 300; ++i) {
                const i32 filler = SItemMgr::CreateItem({0, 1, 1, 0}, 1, 0);
                if (full->GetItemList().Add(filler, 1, nullptr)) continue;
                SItemMgr::DestoryItem(filler);
                break;
            }
        auto atFeet = [&](const Helm& h, SPlayer* p) {
            if (Holder({a, b, c}, h.item) != -1 || !Lying(h.index, h.item)) return false;
            SObj* o = SGetObjByIndex(SGetItemByIndex(h.index)->GetObjIdx());
            const i64 dx = static_cast<i64>(o->GetPos().x) - p->GetNpc()->GetX();
            const i64 dy = static_cast<i64>(o->GetPos().y) - p->GetNpc()->GetY();
            return dx * dx + dy * dy <= 1000 * 1000;
        };
        a->GetTeam().ReqAssign(given.item, 963);
        EXPECT_EQ(team->GetAssignCnt(), 1u);
        EXPECT_TRUE(atFeet(given, c));
        g_teamMs += static_cast<u32>(SGetItemCfg()->Int(SICS_COMMON, SICK_TEAM_ASSIGN_INTERVAL)) + 1;
        SGetWorldTeamAgentMgr()->Active();
        EXPECT_EQ(team->GetAssignCnt(), 0u);
        EXPECT_TRUE(atFeet(kept, b));
        EndTeam(87, {a, b, c});
    });
    SSetWorldTeamClock(nullptr);
}

TEST_F(GroundObjs, AnEndingTeamSettlesItsOpenRollAndAssignmentWithoutLosingTheItems) {
    SPlayer* a = EnterAt(945, "EndA", 0, 5000, 5000);
    SPlayer* b = EnterAt(946, "EndB", 1, 5050, 5000);
    ASSERT_TRUE(a && b);
    OnWorld([&] {
        ASSERT_NE(FormTeam(86, {a, b}, 1), nullptr);
        const Helm rolled = DropHelm(map, a);
        a->Pickup(rolled.obj);
        CenterMsg(AttrMsg(86, 2, 3, 0, 2, 2));
        const Helm assigned = DropHelm(map, b);
        b->Pickup(assigned.obj);
        SWorldTeamRegestry* team = SGetWorldTeamAgentMgr()->FindTeamRegistry(86);
        ASSERT_EQ(team->GetGambleCnt(), 1u);
        ASSERT_EQ(team->GetAssignCnt(), 1u);
        // As the center ends a team: the members are told first, then the registry goes.
        EndTeam(86, {a, b});
        for (const Helm& h : {rolled, assigned})
            EXPECT_TRUE(Holder({a, b}, h.item) >= 0 || Lying(h.index, h.item)) << h.item;
        // The assignment goes back to its picker.
        EXPECT_EQ(Holder({a, b}, assigned.item), 1);
    });
}

TEST_F(GroundObjs, OwnersTeamsTasksAndDistanceDecideWhoPicks) {
    SPlayer* owner = EnterAt(907, "ObjLead", 0, 5000, 5000);
    SPlayer* mate = EnterAt(908, "ObjMate", 1, 5000, 5000);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(mate, nullptr);
    // Who may take an owned object: the owner without a team; in a team, money by owner or team, items only by
    // the owner's team.
    struct Case {
        u32 kind;
        u32 ownerTeam, pickerTeam;
        bool byOwner, ok;
    };
    const Case cases[] = {
        {objtype_money, 0, 0, true, true},   {objtype_money, 0, 0, false, false},
        {objtype_money, 5, 5, false, true},  {objtype_money, 5, 6, false, false},
        {objtype_money, 5, 6, true, true},   {objtype_item, 5, 5, false, true},
        {objtype_item, 5, 6, true, false},   {objtype_item, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        OnWorld([&] {
            SPlayer* picker = c.byOwner ? owner : mate;
            owner->SetTeamId(c.ownerTeam);
            i32 slot = -1;
            if (c.kind == objtype_money) {
                slot = Objs().CreateMoneyObj(3, map, SLogicVector(5000, 5000, 0), 0, 0, 2);
            } else {
                SItemTemplateId t;
                t.genre = 1, t.detailType = 1;
                slot = Objs().CreateItemObj(SItemMgr::CreateItem(t, 1, 0), map, SLogicVector(5000, 5000, 0), 0, 0, 0);
            }
            ASSERT_GE(slot, 0);
            SGetObjByIndex(slot)->SetBelong(owner->GetPoolIndex());
            SGetObjByIndex(slot)->SetProtectTime(30);
            picker->SetTeamId(c.pickerTeam);
            i32 found = -1;
            EXPECT_EQ(picker->ChkPickup(SGetObjByIndex(slot)->GetID(), found), c.ok ? 1u : 0u)
                << c.kind << " " << c.ownerTeam << " " << c.pickerTeam << " " << c.byOwner;
            Objs().Destroy(slot);
            owner->SetTeamId(0);
            mate->SetTeamId(0);
        });
    }
    // A task object is neither shown to nor taken by a player without the task.
    Take(1, 'z');
    const u32 taskObj = DropPotion(5000, 5000, 0, 1001);
    EXPECT_TRUE(Take(1, 'z').empty());
    OnWorld([&] {
        mate->Pickup(taskObj);
        EXPECT_GE(Objs().FindByID(taskObj), 0);
        EXPECT_EQ(LastItemMsg(mate), 1);
    });
    // Reach: a squared distance of 262142 (30, 11, 511) picks, 262144 (512, 0, 0) does not.
    const u32 farObj = DropPotion(5512, 5000, 0);
    const u32 nearObj = DropPotion(5030, 5011, 511);
    OnWorld([&] {
        i32 slot = -1;
        EXPECT_EQ(mate->ChkPickup(farObj, slot), 0u);
        EXPECT_EQ(slot, -1);
        const i32 held = mate->GetItemList().CountItemInBox(1, 1, 0, 0);
        const i32 item = SGetObjByIndex(Objs().FindByID(nearObj))->GetItemSlot();
        mate->Pickup(nearObj);
        EXPECT_EQ(Objs().FindByID(nearObj), -1);
        // The taken item outlives its object.
        EXPECT_NE(SGetItemByIndex(item), nullptr);
        EXPECT_EQ(mate->GetItemList().CountItemInBox(1, 1, 0, 0), held + 3);
    });
}

TEST_F(GroundObjs, ABusyAvatarAndAnUnknownStatusPickNothing) {
    SPlayer* p = EnterAt(910, "ObjBusy", 0, 5000, 5000);
    ASSERT_NE(p, nullptr);
    const u32 potion = DropPotion(5000, 5000, 0);
    OnWorld([&] {
        i32 slot = -1;
        // A flight keeps the avatar busy until it stands.
        p->GetNpc()->FlyToWithSpeed(SLogicVector(5000, 6000, 0), 10);
        ASSERT_EQ(p->GetNpc()->IsActionBusy(), 1u);
        EXPECT_EQ(p->ChkPickup(potion, slot), 0u);
        p->GetNpc()->ForceStand();
        EXPECT_EQ(p->ChkPickup(potion, slot), 1u);
        // A token of status 0 or of a status the table lacks stays; one of a known status is taken and given.
        struct Case {
            u32 status;
            u32 ok;
        };
        for (const Case& c : {Case{0, 0}, Case{99, 0}, Case{2, 1}}) {
            const i32 o = Objs().CreateStatusObj(c.status, 4, map, SLogicVector(5000, 5000, 0), 0, 0, 0);
            ASSERT_GE(o, 0);
            const u32 id = SGetObjByIndex(o)->GetID();
            EXPECT_EQ(p->ChkPickup(id, slot), c.ok) << c.status;
            p->Pickup(id);
            EXPECT_EQ(Objs().FindByID(id) == -1, c.ok == 1) << c.status;
            if (Objs().FindByID(id) != -1) Objs().Destroy(o);
        }
        EXPECT_EQ(p->GetNpc()->GetStatusList()->HasStatus(2), 1u);
    });
}

TEST_F(GroundObjs, AnItemDroppedAroundAPlayerLiesOffItsFeetAndStaysItsOwn) {
    SPlayer* p = EnterAt(911, "ObjDropper", 0, 5000, 5000);
    SPlayer* other = EnterAt(912, "ObjPasser", 1, 5000, 5000);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(other, nullptr);
    OnWorld([&] {
        SItemTemplateId t;
        t.genre = 1, t.detailType = 1;
        const i32 item = SItemMgr::CreateItem(t, 2, 0);
        ASSERT_EQ(p->DropItemAround(item, 1, 30), 1u);
        SItem* it = SGetItemByIndex(item);
        ASSERT_NE(it, nullptr);
        SObj* o = SGetObjByIndex(it->GetObjIdx());
        ASSERT_NE(o, nullptr);
        const i64 dx = o->GetPos().x - 5000, dy = o->GetPos().y - 5000;
        EXPECT_GE(dx * dx + dy * dy, 200 * 200 - 2) << o->GetPos().x << "," << o->GetPos().y;
        EXPECT_EQ(o->GetOwnerPlayer(), 911u);
        EXPECT_EQ(o->IsNoShare(), 1u);
        EXPECT_EQ(o->GetProtectTime(), 30);
        i32 slot = -1;
        EXPECT_EQ(other->ChkPickup(o->GetID(), slot), 0u);
        const u32 id = o->GetID();
        p->Pickup(id);
        EXPECT_EQ(Objs().FindByID(id), -1);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 2);
    });
}

TEST_F(GroundObjs, AnInstanceWeaponDropsWhenItsHolderLeavesTheMap) {
    SPlayer* p = EnterAt(913, "ObjLeaver", 0, 5000, 5000);
    ASSERT_NE(p, nullptr);
    u32 weaponId = 0;
    OnWorld([&] {
        weaponId = InstanceWeapon(p);
        ASSERT_EQ(p->GMAddItem(1, 1, 0, 0, 3), 1u);
    });
    Take(0, 'j');
    ASSERT_TRUE(Sql(std::string("DELETE FROM spy_action WHERE role_uuid = '") + p->GetUUIDStr() + "'"));
    OnWorld([&] {
        p->SetSpyLv(1);  // watched: the drop is recorded
        p->GetItemList().ChkMapDrop();
        p->SetSpyLv(0);
        EXPECT_EQ(p->GetItemList().SearchID(weaponId), nullptr);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 3);
        ASSERT_EQ(Objs().GetCount(), 1u);
    });
    auto gone = Take(0, 'j');
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(U32(gone[0], 1), weaponId);
    EXPECT_EQ(static_cast<u8>(gone[0][5]), 4);
    OnWorld([&] {
        // It lies where the avatar stood, dropped by the avatar, and anybody may take it.
        const SObj* o = nullptr;
        for (i32 i = 0; i < g_Objs.blocks && !o; ++i) o = SGetObjByIndex(i);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetPos().x, 5000);
        EXPECT_EQ(o->GetPos().y, 5000);
        EXPECT_EQ(o->GetDropper(), p->GetNpc()->GetID());
        EXPECT_EQ(o->GetOwnerPlayer(), 0u);
        SItem* it = SGetItemByIndex(o->GetItemSlot());
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->GetID(), weaponId);
        // Nothing else goes the next time.
        p->GetItemList().ChkMapDrop();
        EXPECT_EQ(Objs().GetCount(), 1u);
    });
    const std::string kinds = std::string("SELECT GROUP_CONCAT(kind) FROM spy_action WHERE role_uuid = '") +
                              p->GetUUIDStr() + "'";
    EXPECT_TRUE(PassUntil([&] { return SqlValue(kinds) == "19"; })) << SqlValue(kinds);
}

TEST_F(GroundObjs, AWornInstanceWeaponGivesItsPartBackToWhatItReplaced) {
    SPlayer* p = EnterAt(915, "ObjRestorer", 0, 5000, 5000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerItemList& list = p->GetItemList();
        SItemTemplateId t;
        t.genre = 0, t.detailType = 1, t.particular = 1;
        const i32 helm = SItemMgr::CreateItem(t, 1, 0);
        ASSERT_EQ(list.DoAdd(helm, pos_equip, 1, 0, 0, nullptr), 1u);
        const u32 weaponId = InstanceWeapon(p);
        ASSERT_NE(weaponId, 0u);
        SItemPos at;
        ASSERT_EQ(list.GetItemPos(weaponId, &at, nullptr), 1u);
        ASSERT_EQ(list.Equip(at, 1), 1u);
        ASSERT_NE(list.GetEquipment(1), nullptr);
        EXPECT_EQ(list.GetEquipment(1)->GetID(), weaponId);
        EXPECT_EQ(list.GetItemFromPlace(at), SGetItemByIndex(helm));
        // Leaving the map drops the worn weapon, and the helm goes back on.
        list.ChkMapDrop();
        EXPECT_EQ(list.SearchID(weaponId), nullptr);
        EXPECT_EQ(list.GetEquipment(1), SGetItemByIndex(helm));
        EXPECT_EQ(list.GetItemFromPlace(at), nullptr);
        EXPECT_EQ(Objs().GetCount(), 1u);
    });
}

TEST_F(GroundObjs, GainedEquipmentIsCountedByColourAndHowItCame) {
    SPlayer* p = EnterAt(914, "ObjCounter", 0, 5000, 5000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SWorldStatisticMgr* stats = SGetWorldStatistic();
        ASSERT_NE(stats, nullptr);
        // Colour 3 counts under kind 0 (every gain) and kind 2 (reason 8 also); reasons 0 and 4 count nothing.
        const u32 kind0 = 86161 + 3, kind2 = 86161 + 8 + 3;
        SItemTemplateId t;
        t.genre = 0, t.detailType = 1, t.particular = 1;
        struct Case {
            i32 reason;
            i64 k0, k2;
        };
        for (const Case& c : {Case{3, 1, 0}, Case{8, 1, 1}, Case{0, 0, 0}, Case{4, 0, 0}}) {
            const i64 before0 = stats->GetCounter(kind0), before2 = stats->GetCounter(kind2);
            const i32 item = SItemMgr::CreateItem(t, 1, 0);
            ASSERT_EQ(SGetItemByIndex(item)->GetColor(), 3);
            ASSERT_EQ(p->GetItemList().Add(item, c.reason, nullptr), 1u) << c.reason;
            EXPECT_EQ(stats->GetCounter(kind0) - before0, c.k0) << c.reason;
            EXPECT_EQ(stats->GetCounter(kind2) - before2, c.k2) << c.reason;
        }
    });
}

TEST_F(GroundObjs, AnItemStillInABagIsNotThrownAndAFailedPlacementLeavesTheItem) {
    SPlayer* p = EnterAt(909, "ObjKeeper", 0, 5000, 5000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_EQ(p->GMAddItem(1, 1, 0, 0, 2), 1u);
        SItem* held = p->GetItemList().FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(Objs().CreateItemObj(held->GetPoolIndex(), map, SLogicVector(5000, 5000, 0), 0, 0, 0), -1);
        SItemTemplateId t;
        t.genre = 1, t.detailType = 1;
        const i32 loose = SItemMgr::CreateItem(t, 1, 0);
        EXPECT_EQ(Objs().CreateItemObj(loose, map, SLogicVector(-1, 5000, 0), 0, 0, 0), -1);
        ASSERT_NE(SGetItemByIndex(loose), nullptr);
        EXPECT_EQ(SGetItemByIndex(loose)->GetObjIdx(), -1);
        EXPECT_EQ(g_Objs.alloc.GetUsedCount(), 0);
        // An object that still holds its item destroys it with itself.
        const i32 slot = Objs().CreateItemObj(loose, map, SLogicVector(5000, 5000, 0), 0, 0, 0);
        ASSERT_GE(slot, 0);
        EXPECT_EQ(SGetItemByIndex(loose)->GetObjIdx(), slot);
        Objs().Destroy(slot);
        EXPECT_EQ(SGetItemByIndex(loose), nullptr);
    });
}

}  // namespace
