// Viewing another player's item, equipment, ride and pet with one center and two worlds: an owner on world 1,
// a viewer beside it and a viewer on world 2, whose requests go through the center and whose answers come
// back through it.
#include <cstring>
#include <string>
#include <vector>

#include "core/world_communication.h"
#include "platform/logic_math.h"
#include "tests/world/item/trade_tables.h"
#include "tests/world/player/two_worlds_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/item/player_itemview.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_transfer.h"
#include "world/pet/player_creatureview.h"
#include "world/pet/player_rideview.h"
#include "world/pet/ride_list.h"
#include "world/player/player_parts_clock.h"

namespace {

using namespace wptest;

// Asks for one owner's item, equipment, ride and pet from a neighbour and from the other world,
// then compares the raw messages each client connection received with bytes packed directly from
// the owner's objects. Join brings the three roles in through the center, OnWorld and OnWorld2 run
// the requests inside a world, and Got or Await read the answers from the connection logs. An
// answer given within one world can be read with Got at once; one that crosses the center needs
// Await, which keeps the exchange running. Both worlds read this one clock, so an advance made in
// either counts for both.
std::atomic<u32> g_Now{100000};
u32 Now() { return g_Now.load(); }

class ViewDb : public TwoWorlds {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    void SetUp() override {
        // The stores open before the worlds start and close only after TwoWorlds::TearDown, so
        // pets held by players do not outlive them.
        crttest::OpenStores(64, 64);
        // Set before anyone joins, because the pacing of item views is counted from the moment of
        // entering.
        g_Now = 100000;
        SSetPlayerPartClock(Now);
        TwoWorlds::SetUp();
        // BeforeCfgLoad installed this factory for the config load; it is dropped once the load is
        // over.
        SSetCfgSubMgrFactory(nullptr);
        OnWorld([&] { SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0); });
        OnWorld2([&] { SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0); });
        // The last argument is an expectation, not a request: the center picks the world and Join
        // checks the choice. Changing the order of the three joins can therefore change who lands
        // where.
        owner = Join(41, "Owner", 0, 1);
        remote = Join(42, "FarViewer", 1, 2);
        local = Join(43, "NearViewer", 2, 1);
    }
    void TearDown() override {
        // Logging out needs running worlds, so it comes before the base teardown. A role whose
        // Join failed is null and is skipped.
        for (auto [id, p, w] : {std::tuple{41u, owner, 1}, {42u, remote, 2}, {43u, local, 1}})
            if (p) Leave(id, p, w);
        TwoWorlds::TearDown();
        SSetPlayerPartClock(nullptr);
        SSetCfgSubMgrFactory(nullptr);
        crttest::CloseStores();
    }
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr, {}, {{7, {SLogicVector(300, 400, 0)}}});
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
        tradetest::RegTables(g_CfgMgr);
    }
    // A role entering through the center, on map 7, in the world the center picks (which must be `world`).
    SPlayer* Join(u32 id, const char* name, int slot, u32 world) {
        EnsureRole(name, "acc");
        std::string why;
        // Saved data from an earlier run is removed, and the role row is then placed on map 7, the
        // map SetUp creates in both worlds.
        EXPECT_TRUE(Sql(std::string("DELETE FROM role_data WHERE name = '") + name + "'", &why)) << why;
        EXPECT_TRUE(Sql(std::string("UPDATE role SET map_id = 7, pos_x = 1000, pos_y = 1000, pos_z = 0, "
                                    "instance_id = 0 WHERE name = '") + name + "'",
                        &why))
            << why;
        SAccountData a;
        std::strncpy(a.account, "acc", sizeof a.account - 1);
        a.dbIndex = -1;
        a.homeSvrId = static_cast<u32>(SGetSvrId());
        SCPlayer* cp = nullptr;
        OnCenter([&] { cp = Mgr()->Add(id, a, &conns[slot], SLUUID(name), name, SWorldPos{}); });
        // gtest's ASSERT macros cannot be used in a function that returns a value, so a failure
        // returns null and the ASSERT_TRUE opening each test stops there.
        EXPECT_NE(cp, nullptr);
        if (!cp) return nullptr;
        // The center must have finished the transfer and the world must hold an attached player;
        // before that the world id and the player pointer are not ready for use. InWorld may still
        // be null, hence the check ahead of IsAttached.
        EXPECT_TRUE(ExchangeUntil([&] { return cp->IsTransing() == 0 && InWorld(id, world) && InWorld(id, world)->IsAttached(); }));
        EXPECT_EQ(cp->GetWorldID(), world);
        SPlayer* p = InWorld(id, world);
        // Skill 12 is the riding skill of the trade tables and allows 4 rides; the ride test
        // relies on it when it creates the owner's ride.
        if (p) OnAt(world, [&] { p->CMapReady(); p->GetNpc()->GetSkillList()->AddSkill(12, 0); });
        return p;
    }
    SPlayer* InWorld(u32 id, u32 world) { return world == 1 ? Player(id) : InWorld2(id); }
    void OnAt(u32 world, std::function<void()> fn) { world == 1 ? OnWorld(fn) : OnWorld2(fn); }
    void Leave(u32 id, SPlayer* p, u32 world) {
        OnAt(world, [&] { p->ReqLogout(); });
        ExchangeUntil([&] { return InWorld(id, world) == nullptr; });
    }
    // The raw messages a slot received since it was last marked that begin with head.
    std::vector<std::string> Got(int slot, const std::string& head) {
        // Messages may still wait in the players' send buffers, so both worlds are flushed before
        // the log is read.
        OnWorld([&] { FlushAll(); });
        OnWorld2([&] { FlushAll(); });
        std::lock_guard<std::mutex> g(conns[slot].mu);
        std::vector<std::string> out;
        // Reading does not move the mark: a second Got returns the same messages again until Mark
        // is called.
        for (size_t i = seen[slot]; i < conns[slot].msgs.size(); ++i)
            if (conns[slot].msgs[i].compare(0, head.size(), head) == 0) out.push_back(conns[slot].msgs[i]);
        return out;
    }
    void Mark(int slot) {
        std::lock_guard<std::mutex> g(conns[slot].mu);
        seen[slot] = conns[slot].msgs.size();
    }
    static void FlushAll() {
        // The player set is that of the world running the call, so this must run inside OnWorld or
        // OnWorld2.
        SPlayerSet& set = *SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET);
        for (i32 idx = set.BeginInterator(); idx >= 0; idx = set.NextIterator())
            if (SPlayer* p = SGetPlayerByIndex(idx)) p->GetMessager().FlushNagleBuff();
    }
    // Exchanges until a slot got a message beginning with head (about 3 s at most); what it got. The slot is
    // marked first, so only what arrives from here counts.
    std::vector<std::string> Await(int slot, const std::string& head) {
        // An answer already logged by now would be missed, so Await suits requests whose answer
        // still needs an exchange. If nothing comes, the result is empty and the caller's size
        // check fails.
        Mark(slot);
        std::vector<std::string> got;
        for (int i = 0; i < 80 && got.empty(); ++i) {
            Exchange();
            got = Got(slot, head);
            if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(35));
        }
        return got;
    }
    static u32 U32At(const std::string& m, size_t at) {
        u32 v = 0;
        // A message too short for the field gives 0 instead of a read past its end; memcpy copes
        // with an unaligned offset.
        if (at + 4 <= m.size()) std::memcpy(&v, m.data() + at, 4);
        return v;
    }

    SPlayer* owner = nullptr;
    SPlayer* remote = nullptr;
    SPlayer* local = nullptr;
    size_t seen[3] = {};
};

TEST_F(ViewDb, ItemViewsArePacedAndReachEitherWorld) {
    ASSERT_TRUE(owner && remote && local);
    u32 itemId = 0;
    std::string view;
    OnWorld([&] {
        SItemAddFeedback fb;
        ASSERT_EQ(owner->GetItemList().Add(1, 1, 0, 0, 4, 1, &fb), 1u);
        SItem* it = SGetItemByIndex(fb.index);
        itemId = it->GetID();
        u8 buf[SPlayerItemViewer::kMaxViewMsg];
        // The expected message is packed from the item itself: 5 bytes of header, the letter and
        // the item id, then the view data.
        const i32 n = SPlayerItemViewer::PackItemView(it, buf, sizeof buf);
        ASSERT_GT(n, 5);
        view.assign(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
        SPlayerItemViewer& v = local->GetItemViewer();
        // Right after entering, and 2000 ms after a view that passed, the view is refused with item string 7.
        g_Now += 2000;
        v.ReqViewItem(owner->GetPlayerId(), itemId);
        EXPECT_EQ(LastItemMsg(local), 7);
        g_Now += 1;
        // Cleared so that the next 7 can only come from a later refusal.
        ForgetSysMsgs(local);
        v.ReqViewItem(owner->GetPlayerId(), itemId);
        g_Now += 2000;
        v.ReqViewItem(owner->GetPlayerId(), itemId);
        EXPECT_EQ(LastItemMsg(local), 7);
        g_Now += 2001;
        ForgetSysMsgs(local);
        v.ReqViewItem(owner->GetPlayerId(), itemId);
        // An item the owner does not hold sends nothing but counts for the pace.
        g_Now += 2001;
        v.ReqViewItem(owner->GetPlayerId(), itemId + 1000);
        g_Now += 2000;
        v.ReqViewItem(owner->GetPlayerId(), itemId);
        EXPECT_EQ(LastItemMsg(local), 7);
    });
    const std::vector<std::string> near = Got(2, "r");
    ASSERT_EQ(near.size(), 2u);
    for (const std::string& m : near) {
        EXPECT_EQ(m, view);
        // The limit is the 5 header bytes plus at most 334 bytes of view data, the size of the
        // buffer used below.
        EXPECT_LE(m.size(), 339u);
        EXPECT_EQ(U32At(m, 1), itemId);
    }
    // The view data reads back into an item of the same template and the same state.
    OnWorld([&] {
        // The copy starts as a single potion while the owner's stack holds 4, so equal bytes after
        // repacking show that the state came from the view data.
        const i32 idx = SItemMgr::CreateItem(tradetest::kPotion, 1, 999999);
        SItem* copy = SGetItemByIndex(idx);
        ASSERT_NE(copy, nullptr);
        const u32 len = static_cast<u32>(view.size() - 5);
        EXPECT_EQ(copy->SetItemViewData(reinterpret_cast<const u8*>(view.data() + 5), len), len);
        u8 again[334];
        const u32 n = copy->GetItemViewData(again, sizeof again, 31);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(again), n), view.substr(5));
        // The copy was never put into a bag, so the test has to destroy it itself.
        SItemMgr::DestoryItem(idx);
    });
    // From the other world: through the center and back.
    OnWorld2([&] {
        g_Now += 5000;
        remote->GetItemViewer().ReqViewItem(owner->GetPlayerId(), itemId);
    });
    const std::vector<std::string> far = Await(1, "r");
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0], view);
}

TEST_F(ViewDb, RideAndPetViewsByIdNameAndUUID) {
    ASSERT_TRUE(owner && remote && local);
    u32 rideId = 0, petId = 0;
    std::string record, uuid;
    OnWorld([&] {
        ASSERT_EQ(owner->GetRideList().Create(1, 1, 1, 213), 1u);
        rideId = owner->GetRideList().BeginIterRides()->GetID();
        SCreature* pet = owner->GetCreatureList().Add(1, 0, -1);
        ASSERT_NE(pet, nullptr);
        petId = pet->GetID();
        uuid = pet->GetUUID().Text();
        SCreatureTransferDataV1 rec;
        pet->GetCreatureTransfersData(rec);
        u8 buf[SCreatureTransferDataV1::kSize];
        SCreatureTransHelper::SaveCreatureTransferData(rec, buf, sizeof buf);
        record.assign(reinterpret_cast<char*>(buf), sizeof buf);
        // Beside the owner: at once.
        local->GetRideViewer().ReqViewRideById(owner->GetPlayerId(), rideId);
        // Ids the owner does not hold get no answer, which is why one message of each kind is
        // expected below.
        local->GetRideViewer().ReqViewRideById(owner->GetPlayerId(), rideId + 77);
        local->GetCreatureViewer().ReqViewCreatureById(owner->GetPlayerId(), petId);
        local->GetCreatureViewer().ReqViewCreatureById(owner->GetPlayerId(), petId + 77);
    });
    const std::vector<std::string> rides = Got(2, "T");
    ASSERT_EQ(rides.size(), 1u);
    // The viewer's id takes the last 4 bytes: 117 + 4 = 121.
    EXPECT_EQ(rides[0].size(), 121u);
    EXPECT_EQ(U32At(rides[0], 1), rideId);
    EXPECT_EQ(U32At(rides[0], 117), local->GetPlayerId());
    const std::vector<std::string> pets = Got(2, "\x86\x05");
    ASSERT_EQ(pets.size(), 1u);
    auto checkPet = [&](const std::string& m) {
        // 2 bytes of head, the owner's id, the pet's id and the record: 2 + 4 + 4 + 175 = 185. A
        // failed ASSERT here leaves only the lambda, not the test.
        ASSERT_EQ(m.size(), 185u);
        EXPECT_EQ(U32At(m, 2), owner->GetPlayerId());
        EXPECT_EQ(U32At(m, 6), petId);
        EXPECT_EQ(m.substr(10), record);
    };
    checkPet(pets[0]);
    // From the other world by name and by UUID; an unknown UUID answers nothing.
    OnWorld2([&] {
        remote->GetCreatureViewer().ReqViewCreatureByUUID("Owner", "no-such-pet");
        remote->GetCreatureViewer().ReqViewCreatureByName("Owner", petId);
    });
    std::vector<std::string> far = Await(1, "\x86\x05");
    ASSERT_EQ(far.size(), 1u);
    checkPet(far[0]);
    OnWorld2([&] { remote->GetCreatureViewer().ReqViewCreatureByUUID("Owner", uuid.c_str()); });
    far = Await(1, "\x86\x05");
    ASSERT_EQ(far.size(), 1u);
    checkPet(far[0]);
    OnWorld2([&] { remote->GetRideViewer().ReqViewRideByName("Owner", rideId); });
    far = Await(1, "T");
    ASSERT_EQ(far.size(), 1u);
    // The answer carries the id of the player who asked, even when the request came through the
    // center.
    EXPECT_EQ(U32At(far[0], 117), remote->GetPlayerId());
    // By name even beside the owner: through the center, answered the same.
    OnWorld([&] { local->GetRideViewer().ReqViewRideByName("Owner", rideId); });
    EXPECT_EQ(Await(2, "T").size(), 1u);
}

TEST_F(ViewDb, EquipmentByNameReachesThePlayerOnTheOtherWorld) {
    ASSERT_TRUE(owner && remote && local);
    std::string expected;
    OnWorld([&] {
        static u8 buf[10781];
        // The arguments 0, 7, 9 must match those of the requests below, or the bytes would not be
        // comparable.
        const u32 n = owner->GetItemList().BuildEquipView(buf, sizeof buf, 0, 7, 9);
        ASSERT_GT(n, 0u);
        expected.assign(reinterpret_cast<char*>(buf), n);
    });
    OnWorld2([&] { remote->GetItemViewer().ReqViewEquipByName("Owner", 0, 7, 9); });
    const std::vector<std::string> far = Await(1, "s");
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0], expected);
    // Beside the owner by id: at once, unpaced.
    OnWorld([&] {
        local->GetItemViewer().ReqViewEquip(owner->GetPlayerId(), 0, 7, 9);
        local->GetItemViewer().ReqViewEquip(owner->GetPlayerId(), 0, 7, 9);
    });
    const std::vector<std::string> near = Got(2, "s");
    ASSERT_EQ(near.size(), 2u);
    EXPECT_EQ(near[0], expected);
}

TEST_F(ViewDb, AViewOfTheLargestSizeReachesTheOtherWorldWhole) {
    ASSERT_TRUE(owner && remote);
    // As large as an equipment view may grow: well past one relay of the old 4096 bytes.
    std::string view(10781, '\0');
    // Await finds the message by this first letter; the remaining bytes are only a pattern.
    view[0] = 's';
    // Each byte follows from its position: 10, 17, 24 and so on, wrapping at 256, so i = 37 gives
    // 262, stored as 6.
    for (size_t i = 1; i < view.size(); ++i) view[i] = static_cast<char>(i * 7 + 3);
    OnWorld([&] {
        // Sent from world 1 to a player on world 2, so the message has to be relayed through the
        // center.
        SGetWorldModuleAs<SPlayerSet>(SWM_PLAYERSET)
            ->SendPackToPlayer(remote->GetPlayerId(), reinterpret_cast<const u8*>(view.data()),
                               static_cast<int>(view.size()), 0);
    });
    const std::vector<std::string> far = Await(1, "s");
    ASSERT_EQ(far.size(), 1u);
    EXPECT_EQ(far[0], view);
}

}  // namespace
