// A player's item list against the real database and a fake client: the money and removal messages, and the
// "ItemList", "EquipSuit" and "Figure" values written at logout and read back at the next login.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/item_cfgs.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "script/scriptenv.h"
#include "world/npc/npc.h"

namespace {

using namespace wptest;

SItemTemplateId T(i32 g, i32 d, i32 p = 0, i32 l = 0) {
    SItemTemplateId t;
    t.genre = g, t.detailType = d, t.particular = p, t.level = l;
    return t;
}

class ItemListDb : public itemtest::ItemPlayers {
protected:
    ItemListDb() : ItemPlayers(256) {}
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{T(0, 16, 1), 1, "Blade", 40}, {T(1, 1), 20, "Potion"}}), 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_box_initsize=48\r\n"
                                       "player_store_initsize=36\r\n"));
    }
    SPlayer* Enter(u32 id, const char* name, int slot) {
        Handoff(id, name, &conns[slot], &shared[slot]);
        Pass();
        SPlayer* p = Player(id);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // The messages sent on a connection that begin with byte b.
    std::vector<std::string> Msgs(int slot, char b) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[slot].msgs)
            if (!m.empty() && m[0] == b) out.push_back(m);
        return out;
    }
    void Forget(int slot) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        conns[slot].msgs.clear();
    }
    std::string DataLen(const char* name, const char* key) {
        return SqlValue(std::string("SELECT LENGTH(data) FROM role_data WHERE name = '") + name +
                        "' AND data_key = '" + key + "'");
    }
};

TEST_F(ItemListDb, MoneyAndRemovalsSendTheirMessages) {
    const char* name = "ItemMsgRt";
    ASSERT_TRUE(ForgetRoleData(name));
    SPlayer* p = Enter(61, name, 0);
    ASSERT_NE(p, nullptr);
    Forget(0);
    u32 id = 0;
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        ASSERT_EQ(l.IsLoaded(), 1u);
        l.SetMoney(0, 0, 0);
        ASSERT_EQ(l.Earn(500), 1u);
        ASSERT_EQ(l.BindEarn(70), 1u);
        l.SetMoney(2100000000, 0, 0);
        EXPECT_EQ(l.GetMoney(0), 2000000000u);
        EXPECT_EQ(l.Earn(1), 0u);
        ASSERT_EQ(l.Add(1, 1, 0, 0, 5, 1, nullptr), 1u);
        SItem* it = l.FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(it, nullptr);
        id = it->GetID();
        EXPECT_EQ(l.RemoveCount(id, 3), 1u);
    });
    Pass();
    const auto p1 = Msgs(0, 'p'), q1 = Msgs(0, 'q');
    ASSERT_EQ(p1.size(), 1u);
    ASSERT_EQ(p1[0].size(), 13u);
    u32 money;
    std::memcpy(&money, p1[0].data() + 1, 4);
    EXPECT_EQ(money, 500u);
    ASSERT_EQ(q1.size(), 1u);
    EXPECT_EQ(q1[0].size(), 9u);
    // 'i', id, attribute 4 (count), 2; no 'j' while pieces are left.
    std::string count = "i";
    count.append(reinterpret_cast<const char*>(&id), 4);
    count.push_back(4);
    const u32 two = 2;
    count.append(reinterpret_cast<const char*>(&two), 4);
    EXPECT_TRUE(conns[0].Got(count));
    EXPECT_TRUE(Msgs(0, 'j').empty());
    EXPECT_EQ(Msgs(0, 'h').size(), 1u);
    OnWorld([&] { EXPECT_EQ(p->GetItemList().RemoveCount(id, 5, 7), 1u); });
    Pass();
    const auto j = Msgs(0, 'j');
    ASSERT_EQ(j.size(), 1u);
    ASSERT_EQ(j[0].size(), 6u);
    EXPECT_EQ(j[0][5], 7);
    OnWorld([&] { p->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(61) == nullptr; }));
}

TEST_F(ItemListDb, ItemsWornAndStackedComeBackAfterARelog) {
    const char* name = "ItemBlobRt";
    ASSERT_TRUE(ForgetRoleData(name));
    SPlayer* p = Enter(62, name, 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        ASSERT_EQ(l.Add(1, 1, 0, 0, 45, 1, nullptr), 1u);  // stacks of 20, 20 and 5
        const i32 blade = SItemMgr::CreateItem(T(0, 16, 1), 1, 0);
        ASSERT_EQ(l.DoAdd(blade, pos_equip, 17, 0, 1, nullptr), 1u);
        ASSERT_EQ(l.GetTotalCount(), 4);
        p->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(62) == nullptr; }));
    EXPECT_EQ(DataLen(name, "ItemList"), std::to_string(22 + 478 * 4));
    EXPECT_EQ(SqlValue(std::string("SELECT HEX(SUBSTRING(data, 1, 8)) FROM role_data WHERE name = '") + name +
                       "' AND data_key = 'ItemList'"),
              "00000000FFFFFFFF");
    EXPECT_EQ(DataLen(name, "EquipSuit"), "315");  // the sample's two suits
    EXPECT_EQ(SqlValue(std::string("SELECT HEX(SUBSTRING(data, 6, 5)) FROM role_data WHERE name = '") + name +
                       "' AND data_key = 'EquipSuit'"),
              "FFFFFFFFFF");
    EXPECT_EQ(DataLen(name, "Figure"), "30");
    const std::string saved = SqlValue(std::string("SELECT HEX(data) FROM role_data WHERE name = '") + name +
                                       "' AND data_key = 'ItemList'");
    SPlayer* again = Enter(63, name, 1);
    ASSERT_NE(again, nullptr);
    OnWorld([&] {
        SPlayerItemList& l = again->GetItemList();
        EXPECT_EQ(l.IsLoaded(), 1u);
        EXPECT_EQ(l.GetTotalCount(), 4);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 45);
        ASSERT_NE(l.GetEquipment(17), nullptr);
        EXPECT_EQ(l.GetEquipment(17)->GetTemplateId(), T(0, 16, 1));
        again->GetDBMgr().SetDirtyFlag(SPDB_ITEM, 1);
        again->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(63) == nullptr; }));
    // The same records at the same places: the block is saved back byte for byte.
    EXPECT_EQ(SqlValue(std::string("SELECT HEX(data) FROM role_data WHERE name = '") + name +
                       "' AND data_key = 'ItemList'"),
              saved);
}

// The sample's player script and item tables: a new role is given its sword, coat and potions, which are in
// its list again after a relog (and are not given a second time).
class SampleRole : public ItemListDb {
protected:
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("cp -r " ORV_SOURCE_DIR "/sample/settings/item settings/ && cp " ORV_SOURCE_DIR
                         "/sample/scripts/player/preload.lua scripts/player/preload.lua"),
                  0);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
        ASSERT_EQ(SGlobalReqItemTemplates(g_CfgMgr), 1);
    }
};

TEST_F(SampleRole, ANewRoleKeepsItsStartingItemsOverARelog) {
    const char* name = "SampleKit";
    ASSERT_TRUE(ForgetRoleData(name));
    SPlayer* p = Enter(64, name, 0);
    ASSERT_NE(p, nullptr);
    i32 kind = 0;
    OnWorld([&] {
        kind = p->GetProf() % 5 + 1;
        const SPlayerItemList& l = p->GetItemList();
        EXPECT_EQ(l.CountItemInBox(0, 16, kind, 0), 1);
        EXPECT_EQ(l.CountItemInBox(0, 18, kind, 0), 1);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 5);
        p->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(64) == nullptr; }));
    SPlayer* again = Enter(65, name, 1);
    ASSERT_NE(again, nullptr);
    OnWorld([&] {
        const SPlayerItemList& l = again->GetItemList();
        EXPECT_EQ(l.GetTotalCount(), 3);
        EXPECT_EQ(l.CountItemInBox(0, 16, kind, 0), 1);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 5);
        again->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(65) == nullptr; }));
}

}  // namespace

namespace {

// Wearing the sample's starting kit: the avatar's attributes, the moves and views the client is sent, suits,
// and what is worn after a relog.
class SampleWear : public SampleRole {
protected:
    // With the sample's statuses, which the sword's equip status comes from.
    void BeforeCfgLoad() override {
        SampleRole::BeforeCfgLoad();
        ASSERT_EQ(system("mkdir -p settings/skill && cp " ORV_SOURCE_DIR "/sample/settings/skill/status.txt settings/skill/"),
                  0);
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
    }
    // Every compound and range member of the avatar.
    static std::vector<i32> Attrs(SNpc* n) {
        std::vector<i32> v;
        for (u32 a = 0; a < SNCA_COUNT; ++a)
            for (u32 m = 0; m < compound_memnum; ++m) v.push_back(n->GetCompoundAttr(a, m));
        for (u32 r = 0; r < SNRA_COUNT; ++r)
            for (u32 e = 0; e < range_mem_num; ++e)
                for (u32 m = 0; m < compound_memnum; ++m) v.push_back(n->GetRangeAttr(r, e, m));
        return v;
    }
    static SItemPos Place(const SPlayerItemList& l, const SItem* it) {
        SItemPos pos;
        EXPECT_EQ(l.GetItemPos(it->GetID(), &pos, nullptr), 1u);
        return pos;
    }
    // The first empty cell of the item box.
    static SItemPos FreeCell(const SPlayerItemList& l) {
        SItemPos pos;
        pos.type = pos_room_itembox, pos.y = 0;
        for (pos.x = 0; l.GetItemFromPlace(pos); ++pos.x) {
        }
        return pos;
    }
};

TEST_F(SampleWear, TheWeaponsAttributesComeAndGoWithIt) {
    const char* name = "SampleWear";
    ASSERT_TRUE(ForgetRoleData(name));
    SPlayer* p = Enter(66, name, 0);
    ASSERT_NE(p, nullptr);
    Forget(0);
    u32 swordId = 0;
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        SNpc* avatar = p->GetNpc();
        ASSERT_NE(avatar, nullptr);
        const i32 kind = p->GetProf() % 5 + 1;
        SItem* sword = l.FindInItemBox(0, 16, kind, 0);
        ASSERT_NE(sword, nullptr);
        swordId = sword->GetID();
        // Colour 0 and no batches leave the upgrade percentage as the whole bonus: 40 + 40 x 25 / 100.
        sword->SetColor(0);
        for (i32 k = 0; k < SITEM_BATCH_NUM; ++k) sword->SetBatchRandomResultId(k, 0);
        sword->SetTotalUpgradeLvAttrP(25);
        const std::vector<i32> before = Attrs(avatar);
        const i32 life = avatar->GetCompoundAttr(SNCA_LIFEMAX, compound_append_idx);
        const SItemPos from = Place(l, sword);
        ASSERT_EQ(l.Exchange(from.type, from.x, from.y, pos_equip, -1, 0), 1u);
        ASSERT_EQ(l.GetEquipment(17), sword);
        EXPECT_EQ(sword->IsEnabled(), 1u);
        EXPECT_EQ(avatar->GetCompoundAttr(SNCA_LIFEMAX, compound_append_idx), life + 50);
        EXPECT_EQ(avatar->GetFigure(2), 3u);
        // Off again into the cell it came from: every attribute is as before.
        ASSERT_EQ(l.Exchange(pos_equip, 17, 0, from.type, from.x, from.y), 1u);
        EXPECT_EQ(l.GetEquipment(17), nullptr);
        EXPECT_EQ(sword->IsEnabled(), 0u);
        EXPECT_EQ(Attrs(avatar), before);
        // Statuses that ended stay listed until the next tick: only the live ones count.
        auto live = [&] {
            size_t n = 0;
            for (SStatus* st : avatar->GetStatusList()->GetStatuses()) n += st->IsKilled() ? 0 : 1;
            return n;
        };
        const size_t statuses = live();
        ASSERT_EQ(l.Exchange(from.type, from.x, from.y, pos_equip, 17, 0), 1u);
        ASSERT_EQ(l.Exchange(pos_equip, 17, 0, from.type, from.x, from.y), 1u);
        ASSERT_EQ(l.Exchange(from.type, from.x, from.y, pos_equip, 17, 0), 1u);
        EXPECT_EQ(avatar->GetCompoundAttr(SNCA_LIFEMAX, compound_append_idx), life + 50);
        // Worn, taken off and worn again: its equip status (Toughness) is on the wearer once.
        EXPECT_EQ(live(), statuses + 1);
        EXPECT_EQ(avatar->GetStatusList()->GetStatusPileCount(3), 1);
        // A potion cannot be worn; a move onto the same place does nothing.
        SItem* potion = l.FindInItemBox(1, 1, 0, 0);
        ASSERT_NE(potion, nullptr);
        const SItemPos pp = Place(l, potion);
        EXPECT_EQ(l.Exchange(pp.type, pp.x, pp.y, pos_equip, 17, 0), 0u);
        EXPECT_EQ(l.Exchange(pp.type, pp.x, pp.y, pp.type, pp.x, pp.y), 0u);
        // The potion is a script-use item: without its hook it is refused; the hook's answer decides (16 for
        // no); dead it is refused before the hook (its flags lack bit 1), and so is a stranger.
        const i32 self = p->GetIndex();
        IScriptEnv* env = SGetScriptEnv();
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(env->DoString("rawset(_G, 'ItemEnv', {})"), 1u);
        EXPECT_EQ(potion->ChkUse(self, 0, 0), 0);
        ASSERT_EQ(env->DoString("ItemEnv = {PreUseItem = function(self, p, it, t) return it:GetID() == t end}"), 1u);
        EXPECT_EQ(potion->ChkUse(self, 0, 0), 16);
        EXPECT_EQ(potion->ChkUse(self, potion->GetID(), 0), -1);
        ASSERT_EQ(env->DoFile(ORV_SOURCE_DIR "/sample/scripts/item/preload.lua"), 1u);
        EXPECT_EQ(potion->ChkUse(self, 0, 0), -1);
        const i32 left = potion->GetItemCount();
        EXPECT_EQ(potion->Use(self, 0, 0), 1u);
        EXPECT_EQ(potion->GetItemCount(), left - 1);
        avatar->SetDead(1);
        EXPECT_EQ(potion->ChkUse(self, 0, 0), 0);
        avatar->SetDead(0);
        EXPECT_EQ(potion->ChkUse(-1, 0, 0), 0);
        EXPECT_EQ(sword->CanBeUse(), 0u);
        EXPECT_EQ(sword->CanBeEquip(self), 1u);
        // The equipment view: the header alone, then the card and the look.
        l.SendEquipViewTo(self, 0, 7, 99);
        l.SendEquipViewTo(self, 1 | 2, 7, 99);
        l.SendEquipViewTo(self, 63, 7, 99);
    });
    Pass();
    // Five moves, each one 'l' of 9 bytes; the last puts the sword on part 17 (y 0xFF).
    const auto moves = Msgs(0, 'l');
    ASSERT_EQ(moves.size(), 5u);
    for (const auto& m : moves) EXPECT_EQ(m.size(), 9u);
    EXPECT_EQ(static_cast<u8>(moves.back()[5]), 0);
    EXPECT_EQ(static_cast<u8>(moves.back()[6]), 17);
    EXPECT_EQ(static_cast<u8>(moves.back()[8]), 0xFF);
    const auto views = Msgs(0, 's');
    ASSERT_EQ(views.size(), 3u);
    u32 mask = 0;
    EXPECT_EQ(views[0].size(), 16u);
    std::memcpy(&mask, views[0].data() + 12, 4);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(views[1].size(), 16u + 59 + 28);
    std::memcpy(&mask, views[1].data() + 12, 4);
    EXPECT_EQ(mask, 3u);
    EXPECT_EQ(views[0][7], 7);
    // Every section; the worn sword follows its part number.
    std::memcpy(&mask, views[2].data() + 12, 4);
    EXPECT_EQ(mask, 63u);
    u32 part = 0;
    std::memcpy(&part, views[2].data() + 16 + 59 + 28 + 44 + 148 + 8, 4);
    EXPECT_EQ(part, 17u);
    EXPECT_NE(swordId, 0u);
    OnWorld([&] { p->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(66) == nullptr; }));
}

TEST_F(SampleWear, SuitsAndTheKitStayWornOverARelog) {
    const char* name = "SampleSuit";
    ASSERT_TRUE(ForgetRoleData(name));
    SPlayer* p = Enter(67, name, 0);
    ASSERT_NE(p, nullptr);
    Forget(0);
    std::vector<i32> worn;
    i32 kind = 0;
    OnWorld([&] {
        SPlayerItemList& l = p->GetItemList();
        kind = p->GetProf() % 5 + 1;
        SItem* sword = l.FindInItemBox(0, 16, kind, 0);
        SItem* coat = l.FindInItemBox(0, 18, kind, 0);
        ASSERT_TRUE(sword && coat);
        for (SItem* it : {sword, coat}) {
            const SItemPos at = Place(l, it);
            ASSERT_EQ(l.Exchange(at.type, at.x, at.y, pos_equip, -1, 0), 1u);
        }
        ASSERT_EQ(l.GetSuitCnt(), 2);
        l.ReqSaveSuit(1);
        l.ReqSaveSuit(2);  // no such suit
        // Both off, then suit 1 puts them on again.
        const i32 coatPart = SPlayerItemList::DetailToEquipPart(18);
        for (i32 part : {17, coatPart}) {
            const SItemPos cell = FreeCell(l);
            ASSERT_EQ(l.Exchange(pos_equip, part, 0, cell.type, cell.x, cell.y), 1u);
        }
        EXPECT_EQ(l.GetEquipment(17), nullptr);
        l.ReqSwitchSuit(1);
        EXPECT_EQ(l.GetEquipment(17), sword);
        EXPECT_EQ(l.GetEquipment(coatPart), coat);
        EXPECT_EQ(l.ChkIsSuit(sword->GetID()), 1u);
        l.SyncEquipSuit();
        worn = Attrs(p->GetNpc());
    });
    Pass();
    const auto suits = Msgs(0, 'w');
    ASSERT_EQ(suits.size(), 1u);
    EXPECT_EQ(suits[0].size(), 5u + 124 * 2);
    OnWorld([&] { p->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(67) == nullptr; }));
    SPlayer* again = Enter(68, name, 1);
    ASSERT_NE(again, nullptr);
    OnWorld([&] {
        const SPlayerItemList& l = again->GetItemList();
        ASSERT_NE(l.GetEquipment(17), nullptr);
        ASSERT_NE(l.GetEquipment(SPlayerItemList::DetailToEquipPart(18)), nullptr);
        EXPECT_EQ(l.GetEquipment(17)->GetTemplateId(), T(0, 16, kind));
        EXPECT_EQ(l.GetEquipment(17)->IsEnabled(), 1u);
        EXPECT_EQ(l.CountItemInBox(1, 1, 0, 0), 5);
        EXPECT_EQ(l.GetTotalCount(), 3);
        EXPECT_EQ(Attrs(again->GetNpc()), worn);
        again->ReqLogout();
    });
    ASSERT_TRUE(PassUntil([&] { return Player(68) == nullptr; }));
}

}  // namespace
