// The NPC module: the actor store's slots and ids, creation and placing, the frame walk, formations, relation
// rules, and the small shared pieces (threat table, damage wrapper, attack ids, head names).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "npc_fixture.h"
#include "world/map/map_cfgs.h"
#include "world/npc/npc_threat.h"
#include "world/npc/npc_utility.h"

namespace {

using orvtest::NpcRow;

// Map template 1's revive table: point 1 at (2000, 2000, 0), point 2 at (3000, 2000, 0).
constexpr const char* kRevive =
    "revive_id\trevive_pos_info_x\trevive_pos_info_y\trevive_pos_info_z\trevive_pos_info_rol\trevive_pos_info_pitch\t"
    "revive_pos_info_yaw\trevive_name\r\n0\t0\t0\t0\t0\t0\t0\t0\r\n"
    "1\t2000\t2000\t0\t0\t0\t0\tA\r\n2\t3000\t2000\t0\t0\t0\t0\tB\r\n";

// The spawn table's declaration (the columns a formation reads and those before them).
class SpawnCreator : public STabConfigCreator {
public:
    // The fifteen integer columns and the closing text column follow the order of the header that
    // RegExtraCfgs writes, so a column added here needs a cell in that header, its default row and
    // the row lambda too.
    explicit SpawnCreator(const char* path) : STabConfigCreator(path) {
        for (const char* n : {"map_spawn_id", "map_spawn_objtype", "map_spawn_objid", "map_spawn_lv", "map_spawn_x",
                              "map_spawn_y", "map_spawn_z", "map_spawn_dir", "map_spawn_rol", "map_spawn_pitch",
                              "map_spawn_range", "map_spawn_count", "map_spawn_instance_lv_limit",
                              "map_spawn_instance_lv_limit_max", "map_spawn_lvoffset"})
            DecColInt(n);
        DecColStr("map_spawn_name", 64);
    }
    // The nothrow form yields null instead of an exception when memory runs out. The declaration
    // is passed by address and belongs to this creator.
    ILogicCfg* Create() override { return new (std::nothrow) SMapSpawnCfg(GetPath(), &GetDecleration()); }
};

// Runs the module on one real map. The base fixture builds the shared tables, store and map pool;
// this class adds the spawn and revive tables, reserved avatar slots and a set of its own, whose
// actors live in the process-wide store.
class NpcModule : public orvtest::NpcWorld {
protected:
    // 1 a monster, 2 a dialogue NPC, 3 a player avatar, 4 a monster placed exactly (special flag 2).
    std::vector<NpcRow> Templates() const override {
        // Stone's fix text "bad" does not parse, so its path lookup falls back to "3,100,200,0",
        // read as map 3 with y 200.
        return {{{"npcta_name", "Boar"}, {"npcta_type", "1"}, {"npcta_life_0", "1"}, {"npcta_life_1", "1"}},
                {{"npcta_name", "Elder"}, {"npcta_type", "2"}, {"npcta_dlgid", "7"}},
                {{"npcta_name", "Avatar"}, {"npcta_type", "0"}},
                {{"npcta_name", "Stone"}, {"npcta_type", "1"}, {"npcta_special_flag", "2"},
                 {"npcta_npc_autopath", "3,100,200,0"}, {"npcta_npc_autopath_fix", "bad"}}};
    }
    // The base SetUp calls this before it fills in the tables still left and loads them all, so
    // both map tables must be registered here under their exact names.
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        // Formation rows of group "pack": the leader (object 9) at (500, 500), then 70 followers whose x tells
        // their row: row k stands at (500 + 10 (k + 1), 500).
        std::string spawn = "map_spawn_id\tmap_spawn_objtype\tmap_spawn_objid\tmap_spawn_lv\tmap_spawn_x\tmap_spawn_y\t"
                            "map_spawn_z\tmap_spawn_dir\tmap_spawn_rol\tmap_spawn_pitch\tmap_spawn_range\t"
                            "map_spawn_count\tmap_spawn_instance_lv_limit\tmap_spawn_instance_lv_limit_max\t"
                            "map_spawn_lvoffset\tmap_spawn_name\r\n0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n";
        // Each row has level 1, y 500 and a count of 1, with -1 in both instance level limits;
        // only the object, x and group vary.
        auto row = [&](int obj, int x, const char* group) {
            spawn += "0\t0\t" + std::to_string(obj) + "\t1\t" + std::to_string(x) + "\t500\t0\t0\t0\t0\t0\t1\t-1\t-1\t0\t" +
                     group + "\r\n";
        };
        row(9, 500, "pack");
        // Seventy rows go past the 64 a formation uses: k = 63 stands at x 1140, 640 from the
        // leader, and k = 64 at 1150 is the first that must not appear.
        for (int k = 0; k < 70; ++k) row(1, 500 + 10 * (k + 1), "pack");
        row(9, 500, "lone");
        ASSERT_TRUE(orvtest::WriteFile(dir.file("spawn1.txt"), spawn));
        ASSERT_TRUE(orvtest::WriteFile(dir.file("revive1.txt"), kRevive));
        // The manager is handed raw pointers, so the creators are members: they are still alive
        // when the base TearDown unloads and releases it.
        spawnCreator = std::make_unique<SpawnCreator>(dir.file("spawn1.txt").c_str());
        reviveCreator = std::make_unique<SMapReviveCfgCreator>(dir.file("revive1.txt").c_str());
        m->RegCfg("MSpawn_1", spawnCreator.get(), 1);
        m->RegCfg("MReve_1", reviveCreator.get(), 1);
        // The factory is process-wide, so the previous one is kept for TearDown to put back. The
        // new one is in place before the tables load and before MakeMap runs.
        oldFactory = SGetCfgSubMgrFactory();
        SSetCfgSubMgrFactory(SMakeWorldMapCfgSubMgr);
    }
    void SetUp() override {
        // The angle tables come first, since placing an actor with a face target needs them to
        // compute its direction.
        ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1);
        orvtest::NpcWorld::SetUp();
        // Replaces the 64 slots the base has just set up, so it must follow the base SetUp. The
        // frame walk test alone places 200 actors, and the 4 reserved slots serve the avatar test.
        ASSERT_EQ(SNpcStore::InitSlots(512, 4), 1u);
        map = MakeMap(1);
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        // The set goes first because its actors sit in the map pool and the store, which the base
        // TearDown takes down.
        set.Unit();
        orvtest::NpcWorld::TearDown();
        SSetCfgSubMgrFactory(oldFactory);
    }
    // A monster placed on the map through the module.
    i32 Place(u32 tpl, i32 x, i32 y, SNpc* faceTarget = nullptr, u32 facePoint = 0, i32 camp = 0) {
        // Returns the store index, or -1 when the actor cannot be placed, for example off the map.
        // A facePoint of 0 means no revive point, so the actor turns to faceTarget if one is
        // given.
        return set.Create(tpl, 1, map->GetIndex(), SLogicVector(x, y, 0), 0, 0, 1, 0, faceTarget, facePoint, 0, nullptr,
                          "", camp, 0, -1, -1);
    }
    // An empty slot gives null, which the formation test relies on when it scans the whole store.
    SNpc* At(i32 idx) { return SNpcStore::GetNpc(idx); }

    std::unique_ptr<SpawnCreator> spawnCreator;
    std::unique_ptr<SMapReviveCfgCreator> reviveCreator;
    SNpcSet set;
    // Belongs to the map pool, which frees it in the base TearDown.
    SMap* map = nullptr;
    SCfgSubMgrFactory oldFactory = nullptr;
};

TEST_F(NpcModule, UniqueIdsStepBy5001AndNeverHandOutZero) {
    // The expected 4000 needs the id sequence at its start, which this fresh set of slots
    // provides.
    ASSERT_EQ(SNpcStore::InitSlots(8), 1u);
    EXPECT_EQ(SNpcStore::NextUid(), 4000u);
    EXPECT_EQ(SNpcStore::NextUid(), 9001u);
    EXPECT_EQ(SNpcStore::NextUid(), 14002u);
    // Once round the 32-bit range and a little past the wrap.
    u32 prev = 14002, wraps = 0;
    // 900000 steps of 5001 cover 4500900000 ids, a little more than the 4294967296 of the 32-bit
    // range, so exactly one wrap is due. It shows as an id smaller than the one before.
    for (u32 i = 0; i < 900000; ++i) {
        u32 id = SNpcStore::NextUid();
        ASSERT_NE(id, 0u);
        wraps += id < prev;
        prev = id;
    }
    EXPECT_EQ(wraps, 1u);
}

TEST_F(NpcModule, ReservedAvatarsComeFromAndReturnToTheirStack) {
    EXPECT_EQ(SNpcStore::GetReservedCount(), 4);
    u32 uid = 0;
    // This creation draws on the reserve, so the count falls from 4 to 3. The actor is not put on
    // a map.
    i32 a = set.Create(3, 1, static_cast<u32>(-1), 1, 0, 1);
    ASSERT_GE(a, 0);
    EXPECT_EQ(At(a)->GetType(), npc_type_player);
    EXPECT_EQ(SNpcStore::GetReservedCount(), 3);
    // A reserved slot whose template is no avatar becomes one anyway.
    i32 b = set.Create(1, 1, static_cast<u32>(-1), 1, 0, 1);
    ASSERT_GE(b, 0);
    EXPECT_EQ(At(b)->GetType(), npc_type_player);
    set.Destroy(a);
    set.Destroy(b);
    EXPECT_EQ(SNpcStore::GetReservedCount(), 4);
    // Takes the four reserved slots straight from the store. The fifth request fails although
    // ordinary slots are free, so the reserve does not fall back on them.
    for (int i = 0; i < 4; ++i) ASSERT_GE(SNpcStore::Require(1, uid), 0);
    EXPECT_EQ(SNpcStore::Require(1, uid), -1);
}

TEST_F(NpcModule, CreationChecksTemplateAndLevelAndGivesTheSlotBack) {
    const i32 used = g_Npcs.GetUsedCount();
    // Templates run from 1 to 4 here, so 0 and 5 are both outside, and level 256 is one above the
    // highest accepted. The used count afterwards shows that no failed call keeps a slot.
    EXPECT_EQ(set.Create(0, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(set.Create(5, 1, 0, 0, 0, 0), -1);
    EXPECT_EQ(set.Create(1, 256, 0, 0, 0, 0), -1);
    EXPECT_EQ(g_Npcs.GetUsedCount(), used);
    // Level 255 is the upper edge and still passes. The id given, 777, is kept instead of a
    // generated one.
    i32 ok = set.Create(1, 255, 0, 0, 777, 0);
    ASSERT_GE(ok, 0);
    EXPECT_EQ(At(ok)->GetID(), 777u);
    EXPECT_EQ(At(ok)->GetLevel(), 255);
    SNpcStore::Destroy(ok);
    // Id 0 finds nothing, in keeping with NextUid never handing it out.
    EXPECT_EQ(set.FindNpcIdxByID(0), -1);
}

TEST_F(NpcModule, PlacedActorsAreIndexedLookedUpAndRemoved) {
    i32 a = Place(1, 100, 100), b = Place(2, 200, 100);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(set.FindNpcIdxByID(At(a)->GetID()), a);
    EXPECT_EQ(set.FindNpcByTemplateID(2), At(b));
    EXPECT_EQ(set.FindNpcIdxByName("Elder"), b);
    EXPECT_EQ(set.FindNpcIdxByName(nullptr), -1);
    EXPECT_EQ(At(a)->GetSpawnPos(), SLogicVectorBase(100, 100, 0));
    EXPECT_EQ(set.GetNpcDlgId(2), 7u);
    // Template 9 does not exist; the name comes back as an empty text, not null, so it can be
    // printed directly.
    EXPECT_STREQ(set.GetNpcName(9), "");
    // A second placement of a placed actor is refused.
    EXPECT_EQ(set.Add(a, map->GetIndex(), SLogicVector(1, 1, 0)), 0u);
    // A position off the map: the new actor goes back.
    const i32 used = g_Npcs.GetUsedCount();
    // The map is 8192 wide, so x 99999 fails only after the actor was created; the equal used
    // count proves the slot was returned.
    EXPECT_EQ(Place(1, 99999, 100), -1);
    EXPECT_EQ(g_Npcs.GetUsedCount(), used);
    // The id is read before the actor is destroyed, since the slot can no longer be asked for it
    // afterwards.
    const u32 id = At(a)->GetID();
    set.Destroy(a);
    EXPECT_EQ(set.FindNpcIdxByID(id), -1);
    EXPECT_EQ(set.GetNpcCount(), 1u);
    // The auto-path text: column 661 when it parses, else 289.
    SWorldPos pos;
    ASSERT_EQ(set.GetNpcAutoPathPos(4, pos), 1u);
    EXPECT_EQ(pos.mapId, 3u);
    EXPECT_EQ(pos.y, 200);
    // Boar has no path text in either column, so the call reports 0.
    EXPECT_EQ(set.GetNpcAutoPathPos(1, pos), 0u);
}

TEST_F(NpcModule, FacingFollowsTheTargetUnlessAFacePointIsMissing) {
    // The target stands straight along +y from a and c, and along -x from b. Revive point 2 lies
    // along +x from b, so a direction near 0 there shows that the point wins over the target.
    i32 target = Place(1, 1000, 2000);
    // Toward the target (+y: a quarter turn); toward revive point 2 (+x) instead; a missing point: unturned.
    i32 a = Place(1, 1000, 1000, At(target));
    i32 b = Place(1, 2000, 2000, At(target), 2);
    // Point 9 is not in the revive table. The actor does not fall back to the target but keeps
    // direction 0.
    i32 c = Place(1, 1000, 1000, At(target), 9);
    // The angle tables are exact to a step or two.
    auto near = [](u32 dir, u32 want) { return ((dir - want + 4) & 0xFFFF) <= 8; };
    EXPECT_TRUE(near(At(a)->GetDir(), 16384)) << At(a)->GetDir();
    EXPECT_TRUE(near(At(b)->GetDir(), 0)) << At(b)->GetDir();
    EXPECT_EQ(At(c)->GetDir(), 0u);
    i32 d = Place(1, 1000, 1000, nullptr, 0, 3);
    EXPECT_EQ(At(d)->GetUnaryAttr(SNUA_CAMP), 3);
}

TEST_F(NpcModule, EveryActorIsTickedOncePerTwoWalksAndDestroysDuringTheWalkKeepItIntact) {
    std::vector<i32> all;
    for (int i = 0; i < 200; ++i) {
        all.push_back(Place(1, 100 + 30 * i, 4000));
        ASSERT_GE(all.back(), 0);
    }
    // One walk ticks the actors of one id parity only, so two walks are needed for each of them to
    // reach tick 1.
    set.FrameWalk();
    set.FrameWalk();
    for (i32 idx : all) ASSERT_EQ(At(idx)->GetTick(), 1u) << idx;
    // A walk whose tick destroys the next actor in id order, and one flagged removed by its own tick.
    std::vector<u32> ids;
    for (i32 idx : all) ids.push_back(At(idx)->GetID());
    // The walk goes in ascending id order, so the list is sorted to know that odd[1] comes right
    // after odd[0].
    std::sort(ids.begin(), ids.end());
    // The third walk ticks the odd ids.
    std::vector<u32> odd;
    for (u32 id : ids)
        if (id & 1) odd.push_back(id);
    // Generated ids step by 5001, an odd number, so parity alternates and 200 actors split evenly.
    ASSERT_EQ(odd.size(), 100u);
    std::set<u32> ticked;
    const u32 victim = odd[1], selfRemoved = odd[5];
    set.WalkFrame([&](SNpc* n) {
        ticked.insert(n->GetID());
        // Destroys the actor the walk would visit next, while the walk is standing on the one
        // before it. A walk holding on to its next entry would break here.
        if (n->GetID() == odd[0]) set.Destroy(set.FindNpcIdxByID(victim));
        // Only sets a flag: the actor is still ticked and counted, and the walk itself takes it
        // out of the set.
        if (n->GetID() == selfRemoved) n->SetRemoved(1);
    });
    EXPECT_EQ(ticked.count(victim), 0u);
    // 100 odd ids less the victim, which was gone before its turn. Both removals together bring
    // the set from 200 to 198.
    EXPECT_EQ(ticked.size(), 99u);
    EXPECT_EQ(set.FindNpcIdxByID(victim), -1);
    EXPECT_EQ(set.FindNpcIdxByID(selfRemoved), -1);
    EXPECT_EQ(set.GetNpcCount(), 198u);
}

TEST_F(NpcModule, FormationUsesTheFirst64FollowerRowsAroundTheRevivePoint) {
    i32 ref = Place(1, 100, 100);
    // Asks for 100 actors of template 4 at revive point 1, with object 9 of group "pack" as the
    // leader's row. Template 4 is placed exactly, so the positions can be compared without
    // tolerance.
    set.SchedulCreateNpcUseTemplate(At(ref), 4, 1, 1, nullptr, "", nullptr, 0, 100, 1, "pack", 9, 0, 0, 0, -1);
    // The leader at the revive point (2000, 2000), followers at their row's offset from the leader's row.
    std::set<i32> xs;
    u32 made = 0;
    // Scans the store's slots, as the set offers no list here, and leaves out the reference actor,
    // which is on the same map.
    for (i32 i = 0; i < SNpcStore::GetCapacity(); ++i)
        if (SNpc* n = At(i); n && i != ref && n->GetMap() == map) {
            ++made;
            EXPECT_EQ(n->GetY(), 2000);
            xs.insert(n->GetX());
        }
    // One leader and 99 followers. With only 64 follower rows some rows serve twice, so the 100
    // actors stand on 65 different x values.
    EXPECT_EQ(made, 100u);
    EXPECT_TRUE(xs.count(2000));
    EXPECT_TRUE(xs.count(2000 + 640));
    EXPECT_FALSE(xs.count(2000 + 650));
    EXPECT_EQ(xs.size(), 65u);
    // A group with a leader and no followers, and a count of 1 with followers: the leader only or nothing.
    const u32 before = set.GetNpcCount();
    // A leader row without followers creates nothing, not even the leader, although 5 actors were
    // asked for.
    set.SchedulCreateNpcUseTemplate(At(ref), 4, 1, 1, nullptr, "", nullptr, 0, 5, 1, "lone", 9, 0, 0, 0, -1);
    EXPECT_EQ(set.GetNpcCount(), before);
    // A count of 1 is used up by the leader, so the count grows by one.
    set.SchedulCreateNpcUseTemplate(At(ref), 4, 1, 1, nullptr, "", nullptr, 0, 1, 1, "pack", 9, 0, 0, 0, -1);
    EXPECT_EQ(set.GetNpcCount(), before + 1);
    // No leader row, a missing revive point: nothing.
    set.SchedulCreateNpcUseTemplate(At(ref), 4, 1, 1, nullptr, "", nullptr, 0, 5, 1, "pack", 8, 0, 0, 0, -1);
    set.SchedulCreateNpcUseTemplate(At(ref), 4, 1, 7, nullptr, "", nullptr, 0, 5, 1, "pack", 9, 0, 0, 0, -1);
    EXPECT_EQ(set.GetNpcCount(), before + 1);
}

TEST_F(NpcModule, RelationsByCampTypeAndPkRules) {
    i32 a = Place(1, 100, 100, nullptr, 0, 1), b = Place(1, 200, 100, nullptr, 0, 2), c = Place(1, 300, 100, nullptr, 0, 1);
    i32 d = Place(2, 400, 100), e = Place(1, 500, 100), f = Place(1, 600, 100);
    // Results as the cases show them: 8 for hostile, 4 for friendly, 2 for the actor itself, 16
    // for a dialogue NPC and 1 for no valid partner.
    EXPECT_EQ(set.GetRelation(a, b), 8u);
    EXPECT_EQ(set.GetRelation(a, c), 4u);
    EXPECT_EQ(set.GetRelation(a, a), 2u);
    EXPECT_EQ(set.GetRelation(a, d), 16u);
    EXPECT_EQ(set.GetRelation(a, -1), 1u);
    // Camps 0: the rules of a's PK mode. The fixture's mode 5 makes anything hostile (mask 1, match 1, 8),
    // mode 0 friendly.
    At(e)->SetUnaryAttr(SNUA_PKMODE, 5);
    EXPECT_EQ(set.GetRelation(e, f), 8u);
    At(e)->SetUnaryAttr(SNUA_PKMODE, 0);
    EXPECT_EQ(set.GetRelation(e, f), 4u);
    // 17 is 16 + 1 and carries bit 1, which the fixture's rules for modes 0 and 5 mask and match;
    // that is why they apply to this pair. The same actor twice adds 2, giving 19.
    EXPECT_EQ(set.GetPKCond(e, f), 17u);
    EXPECT_EQ(set.GetPKCond(e, e), 19u);
    // Death comes before the PK rules: the pair that was friendly a moment ago now gives 1, the
    // same as a bad index.
    At(f)->SetDead(1);
    EXPECT_EQ(set.GetRelation(e, f), 1u);
}

TEST_F(NpcModule, FindBestPlaceKeepsTheTargetWithoutGeometryAndFailsForUnknownTemplates) {
    SLogicVector out;
    // An unknown template returns 0, yet out still receives the wanted position, so the result and
    // not out tells failure.
    EXPECT_EQ(set.FindBestPlaceToPut(9, map->GetIndex(), SLogicVector(1, 1, 0), SLogicVector(5, 6, 7), out), 0u);
    EXPECT_EQ(out, SLogicVectorBase(5, 6, 7));
    EXPECT_EQ(set.FindBestPlaceToPut(4, map->GetIndex(), SLogicVector(1, 1, 0), SLogicVector(8, 9, 1), out), 1u);
    EXPECT_EQ(out, SLogicVectorBase(8, 9, 1));
    // An existing template with a zero cell and an unknown template both give 0; the value cannot
    // tell them apart.
    EXPECT_EQ(set.GetNpcReviveFrame(1), 0);
    EXPECT_EQ(set.GetNpcReviveFrame(99), 0);
}

TEST_F(NpcModule, ThreatTableContributesDecaysExpiresAndChooses) {
    std::vector<i32> actors;
    // One actor more than the 25 entries the table is set up for, so the last can push it over the
    // limit.
    for (int i = 0; i < 26; ++i) actors.push_back(Place(1, 100 + 10 * i, 300));
    const i32 asker = actors[0];
    SNpcThreat t;
    t.Init(25, 360);
    // Equal threat: the higher id; a negative first contribution holds 0.
    t.Contribute(actors[1], 50);
    t.Contribute(actors[2], 50);
    t.Contribute(actors[3], -10);
    EXPECT_EQ(t.GetNpcThreat(asker, actors[3]), 0);
    const u32 hi = std::max(At(actors[1])->GetID(), At(actors[2])->GetID());
    ASSERT_NE(t.FindThreatestToNpc(asker), nullptr);
    EXPECT_EQ(t.FindThreatestToNpc(asker)->GetID(), hi);
    // Ranks count from 0 and the table holds three entries, so rank 3 is past the end.
    EXPECT_EQ(t.FindThreatNpcRank(asker, 3), nullptr);
    // 50 + 50 + 0: the negative first contribution was stored as 0 and does not lower the total.
    EXPECT_EQ(t.GetThreatTotal(0), 100u);
    // 50 plus the largest i32 would overflow; the entry stops at 2147483647.
    t.Contribute(actors[1], 2147483647);
    EXPECT_EQ(t.GetNpcThreat(asker, actors[1]), 2147483647);
    EXPECT_EQ(t.FindThreatNpcRank(asker, 0), At(actors[1]));
    // Decay 10 on 25: 15, 5, then gone; the 0 entry goes at the first second.
    t.ClearAll();
    t.SetDecay(10);
    t.Contribute(actors[1], 25);
    t.Contribute(actors[2], -5);
    t.TimeTrigger1FPS();
    EXPECT_EQ(t.GetNpcThreat(asker, actors[1]), 15);
    EXPECT_EQ(t.GetCount(), 1u);
    t.TimeTrigger1FPS();
    EXPECT_EQ(t.GetNpcThreat(asker, actors[1]), 5);
    t.TimeTrigger1FPS();
    EXPECT_EQ(t.GetCount(), 0u);
    // 25 old entries stay; a 26th makes the next tick that is no multiple of 3 drop every old one.
    t.Init(25, 360);
    for (int i = 0; i < 25; ++i) t.Contribute(actors[static_cast<size_t>(i)], 1);
    // All 25 entries date from tick 0 and are older than 360 ticks by now, yet they stay because
    // the table is not over its limit.
    for (int i = 0; i < 398; ++i) t.Active();
    EXPECT_EQ(t.GetCount(), 25u);
    t.Contribute(actors[25], 1);
    // Tick 399 is 3 x 133, so the sweep is skipped and all 26 remain. Tick 400 sweeps, and only
    // the entry added at tick 398 is young enough to stay.
    t.Active();
    EXPECT_EQ(t.GetTick(), 399u);
    EXPECT_EQ(t.GetCount(), 26u);
    t.Active();
    EXPECT_EQ(t.GetCount(), 1u);
    // A destroyed actor's entry is dropped by the next choice.
    set.Destroy(actors[25]);
    // The query itself prunes the dead entry, so it has to run before the count is checked.
    EXPECT_EQ(t.FindThreatestToNpc(asker), nullptr);
    EXPECT_EQ(t.GetCount(), 0u);
}

TEST(NpcUtility, DamageWrapperClampsAndAttackIdsMapToActions) {
    SOutputDamageInfo recs[2];
    recs[0].value = 1000;
    recs[1].value = 2000000000;
    // The wrapper works on the caller's records, as the later check of recs[1] shows. The third
    // argument is the hurt value, 10.
    SDamageWrapper w(recs, 2, 10);
    w.ModP(0, -100);
    EXPECT_EQ(w.Get(0), 0);
    w.Set(0, 2000000000);
    // The sum of 4000000000 does not fit an i32 and is held at 2147483647. The ModV and ModAllP
    // checks below meet the same bound.
    EXPECT_EQ(w.Calc(), 2147483647);
    w.ModV(1, 2000000000);
    EXPECT_EQ(recs[1].value, 2147483647);
    w.ModAllP(50);
    EXPECT_EQ(w.Get(0), 2147483647);
    w.Set(0, -7);
    w.Set(1, 3);
    // -7 + 3 = -4: only the i32 range limits the total, and it is not raised to 0.
    EXPECT_EQ(w.Calc(), -4);
    EXPECT_EQ(w.Get(2), 0);
    // A percentage is added to the whole: 10 - 250% of 10 = 10 - 25 = -15.
    w.ModHurtP(-250);
    EXPECT_EQ(w.GetHurt(), -15);
    // The lower bound mirrors the upper one, so taking 10 more away stays at -2147483647 and does
    // not reach the smallest i32.
    w.SetHurt(-2147483647);
    w.ModHurtV(-10);
    EXPECT_EQ(w.GetHurt(), -2147483647);
    EXPECT_EQ(SDamageWrapper(nullptr, 0, 0).Calc(), 0);

    // Prepares the attack id lookup and therefore runs before the first SNpcAttackId2ActId call.
    SNpcAtkToolInit();
    // The cases sit on range edges, since no single offset fits: 0 and 31 add 66, 32 and 41 add
    // 169, 42 adds 181, 52 and 66 add 183. Ids outside 0 to 66 give -1.
    struct {
        i32 id, act;
    } cases[] = {{0, 66}, {31, 97}, {32, 201}, {41, 210}, {42, 223}, {52, 235}, {66, 249}, {67, -1}, {-1, -1}};
    for (const auto& c : cases) EXPECT_EQ(SNpcAttackId2ActId(c.id), c.act) << c.id;
}

TEST(NpcUtility, HeadNameFillsOnlyTheRoleName) {
    char out[32];
    EXPECT_STREQ(SFormatHeadName("%s's pet", "Alice", out, sizeof out), "Alice's pet");
    // Conversions beyond the one argument print nothing; the buffer bounds the text.
    EXPECT_STREQ(SFormatHeadName("%s %d %s %n%%", "Bo", out, sizeof out), "Bo   %");
    // Size 8 leaves room for seven characters and the terminator.
    EXPECT_STREQ(SFormatHeadName("%s", "a-very-long-role-name-beyond-the-buffer", out, 8), "a-very-");
    EXPECT_STREQ(SFormatHeadName(nullptr, "x", out, sizeof out), "");
}

TEST(NpcTablesMore, GravityLifeBlocksAndDropAttrs) {
    SNpcCfgCreator c("unused");
    SNpcCfg* cfg = static_cast<SNpcCfg*>(c.Create());
    // The text is parsed from memory, so the creator's path is never opened.
    ASSERT_EQ(cfg->LoadText("[NpcCommonVar]\r\nnpc_jump_g_lv1_prof0=800\r\nnpc_defg_normal=-400\r\n"
                            "npc_jump_g_lv3_prof4=-1\r\nnpc_z_zpeed_lv_1_prof0=-30\r\n"),
              1u);
    // Loading scales the values down. Gravity also loses its sign and does not drop below 1: 800
    // becomes 2, -400 becomes 1 and -1 becomes 1. The z speed keeps its sign, so -30 gives -1.
    EXPECT_EQ(cfg->Common(4), 2);
    EXPECT_EQ(cfg->Common(SNCK_DEFG_NORMAL), 1);
    EXPECT_EQ(cfg->Common(18), 1);
    EXPECT_EQ(cfg->Common(33), -1);
    cfg->Release();

    std::string text = orvtest::NpcTemplateText(
        {{{"npcta_anger_lmt_4", "10000"}, {"npcta_anger_lmt_5", "1"}, {"npcta_threat_decay_0", "5000"},
          {"npcta_threat_decay_3", "3"}, {"npcta_drop_strategy_0_1_2", "42"}, {"npcta_drop_strategy_3_0_8", "9"}}});
    SNpcTemplateSetCreator tc("unused");
    SNpcTemplateSet* set = static_cast<SNpcTemplateSet*>(tc.Create());
    ASSERT_EQ(set->LoadText(text.c_str()), 1u);
    SNpcTemplateQueryer q(set, 1);
    // With the large third argument the result is held at 2147483647 instead of wrapping.
    EXPECT_EQ(q.GetLifeBlockAttr(SNTC_ANGER_LMT_0, 0, 100000), 2147483647);
    EXPECT_EQ(q.GetLifeBlockAttr(SNTC_ANGER_LMT_0, 0, 100), 10000);
    // Block numbers start at -1: this reads the first threat decay columns, while block 0 above
    // reads from anger column 4. Block 1 has only zero cells.
    EXPECT_EQ(q.GetLifeBlockAttr(SNTC_THREAT_DECAY_0, -1, 100), 1);
    EXPECT_EQ(q.GetLifeBlockAttr(SNTC_ANGER_LMT_0, 1, 100), 0);
    // The first index also starts at -1, one below the number in the column name: -1 reads group 0
    // and 2 reads group 3. Indexes 3 and -2, or a second index of 2, are out of range and give
    // 0xFFFFFFFF.
    EXPECT_EQ(q.GetDropAttr(-1, 1, 2), 42u);
    EXPECT_EQ(q.GetDropAttr(2, 0, 8), 9u);
    EXPECT_EQ(q.GetDropAttr(3, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(q.GetDropAttr(0, 2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(q.GetDropAttr(-2, 0, 0), 0xFFFFFFFFu);
    set->Release();
}

}  // namespace

namespace {

// A run folder with figure tables: figure 1 "knight" (folder with parts), figure 2 "../up" (refused), figure 3
// "ghost" (no part-0 file), figure 4 "crown" (linked from knight's part 6).
class NpcLooks : public ::testing::Test {
protected:
    void SetUp() override {
        // The loaders use paths relative to the working folder, so the test moves into its own
        // folder and keeps the old one for TearDown.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ASSERT_EQ(system("mkdir -p settings/npc/res/knight settings/npc/res/ghost settings/up"), 0);
        // The animation tables let the "sword" cell of knight's body part resolve to a group.
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/npc/res/aniname.txt " ORV_SOURCE_DIR
                         "/sample/settings/npc/res/anigroup.txt settings/npc/res/"),
                  0);
        std::string figures =
            "npc_figure_id\tnpc_figure_res\tnpc_figure_popup_speed_limit\r\n0\t0\t0\r\n"
            "1\tknight\t-1\r\n2\t../up\t45\r\n3\tghost\t0\r\n4\tcrown\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/npcfigures.txt", figures));
        // After the header and the default row, each line names the next part: body is 0, head is
        // 1, p2 to p5 follow and weapon is 6.
        std::string desc = "figure_name\r\n0\r\nbody\r\nhead\r\n";
        for (int p = 2; p < 6; ++p) desc += "p" + std::to_string(p) + "\r\n";
        desc += "weapon\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/figuredesc.txt", desc));
        const char* part = "figure_resname\tfigure_afact\tfigure_desc\r\n0\t0\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/knight/body.txt",
                                       std::string(part) + "plate\tsword\tPlate\r\ncloth\t\tCloth\r\n"));
        // The part's resource name equals the name of figure 4, and that is what links the record
        // to it.
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/knight/weapon.txt", std::string(part) + "crown\t\tCrown\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/up/body.txt", std::string(part) + "x\t\tX\r\n"));
        // Ghost gets a head list but no body file; the missing part 0 must discard the head list
        // as well.
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/ghost/head.txt", std::string(part) + "y\t\tY\r\n"));
        mgr = SCreateLogicCfgMgr();
        ASSERT_EQ(SRegWorldNpcCfg(mgr, "NpcFigure"), 1);
        ASSERT_EQ(SRegWorldNpcCfg(mgr, "Anicfgs"), 1);
        ASSERT_EQ(mgr->LoadAll(), 1u);
        // The resource set takes no manager as an argument, so the test's manager is installed
        // globally once it is loaded.
        saved = g_CfgMgr;
        g_CfgMgr = mgr;
    }
    void TearDown() override {
        // The global goes back first, so it never points at a manager that has been released.
        g_CfgMgr = saved;
        if (mgr) {
            mgr->UnloadAll();
            mgr->Release();
        }
        ASSERT_EQ(chdir(cwd), 0);
    }

    char cwd[4096] = {};
    orvtest::TempDir dir;
    ILogicCfgMgr* mgr = nullptr;
    ILogicCfgMgr* saved = nullptr;
};

TEST_F(NpcLooks, FigureResourcesPerPartAndNamesLeavingTheFolderAreRefused) {
    SNpcResSetCreator creator;
    SNpcResSet* res = static_cast<SNpcResSet*>(creator.Create());
    ASSERT_EQ(res->Reload(nullptr), 1u);
    const SFigureDescSet& desc = res->GetDesc();
    EXPECT_STREQ(desc.GetFigurePartDesc(0), "body");
    EXPECT_STREQ(desc.GetFigurePartDesc(6), "weapon");
    // A part number in range but without a row gives an empty text, while 24 is out of range and
    // gives null, so callers have to handle both.
    EXPECT_STREQ(desc.GetFigurePartDesc(7), "");
    EXPECT_EQ(desc.GetFigurePartDesc(24), nullptr);
    const SFigureResSet& lists = res->GetRes();
    EXPECT_EQ(lists.GetFigureResNum(1, 0), 2u);
    const SFigureResRecord* plate = lists.GetFigureRes(1, 0, 1);
    ASSERT_NE(plate, nullptr);
    EXPECT_STREQ(plate->name, "plate");
    EXPECT_GE(plate->group, 0);
    // Records are numbered from 1: plate is 1 and cloth is 2, so 0 and 3 give null. Cloth names no
    // animation and gets group -1.
    EXPECT_EQ(lists.GetFigureRes(1, 0, 2)->group, -1);
    EXPECT_EQ(lists.GetFigureRes(1, 0, 3), nullptr);
    EXPECT_EQ(lists.GetFigureRes(1, 0, 0), nullptr);
    EXPECT_EQ(lists.GetFigureRes(1, 6, 1)->linkedFigure, 4);
    // "../up" would read outside the resource folder; "ghost" has no part-0 file, so no lists at all.
    EXPECT_EQ(lists.GetFigureResNum(2, 0), 0u);
    EXPECT_EQ(lists.GetFigureResNum(3, 1), 0u);
    EXPECT_EQ(lists.GetFigureResNum(1, 24), 0u);
    res->Release();
    // What counts is ".." as a whole path part, with either slash, or a slash at the start. Dots
    // inside a name, as in "a..b", are allowed.
    for (const char* bad : {"..", "a/../b", "/etc", "\\x", "a\\..\\b"}) EXPECT_EQ(SNpcResNameIsSafe(bad), 0u) << bad;
    for (const char* good : {"knight", "sub/folder", "a..b", ""}) EXPECT_EQ(SNpcResNameIsSafe(good), 1u) << good;
}

TEST_F(NpcLooks, FigureTableDividesPopupSpeedsAndFindsByName) {
    ILogicCfgReader* r = mgr->AquireCfgReader("NpcFigure");
    ASSERT_NE(r, nullptr);
    const auto* figures = dynamic_cast<const SNpcFigureSet*>(r->GetCfg());
    ASSERT_NE(figures, nullptr);
    // A limit of -1 comes through unchanged, while 45 is divided down to 2.
    EXPECT_EQ(SNpcFigureQueryer(figures, 1).Int(SNFC_POPUP_SPEED_LIMIT), -1);
    EXPECT_EQ(SNpcFigureQueryer(figures, 2).Int(SNFC_POPUP_SPEED_LIMIT), 2);
    EXPECT_EQ(figures->GetFigureIDByName("crown"), 4u);
    // A name that is not found gives 0, the id of the default row, and so no usable figure.
    EXPECT_EQ(figures->GetFigureIDByName(""), 0u);
    EXPECT_EQ(figures->GetFigureIDByName("none"), 0u);
    // A hot update keeps the unmarked speeds as they were divided, not divided again.
    SNpcFigureSet next("unused", figures->GetDecleration());
    ASSERT_EQ(next.LoadText(orvtest::ReadFile("settings/npc/npcfigures.txt").c_str(), figures), 1u);
    EXPECT_EQ(SNpcFigureQueryer(&next, 2).Int(SNFC_POPUP_SPEED_LIMIT), 2);
    // Released only now because the update above still read the old figures through this reader.
    r->Release();
}

}  // namespace

namespace {

TEST(NpcTablesMore, SampleDropRowsParseTheirItemTemplates) {
    SNpcDropSetCreator c(ORV_SOURCE_DIR "/sample/settings/npc/npcdrop.txt");
    ASSERT_EQ(c.GetDecleration().cols.size(), 83u);
    // A group spans 16 columns and an item 4, both counted from 0, so this offset reaches the id
    // of item 3 in group 2. The name check catches a column moved or inserted in the declaration.
    EXPECT_EQ(c.GetDecleration().cols[SNDC_GROUP_0 + 16 * 2 + 4 * 3].name, "npc_drop_group_2_item3_id");
    SNpcDropSet* set = static_cast<SNpcDropSet*>(c.Create());
    // Preload comes before Reload, which does the load that is checked.
    set->Preload();
    ASSERT_EQ(set->Reload(nullptr), 1u);
    SNpcDropQueryer q(set, 1);
    ASSERT_TRUE(q.IsValid());
    SItemTemplateId tpl;
    i32 lo = 0, hi = 0;
    ASSERT_EQ(q.GetDropItemAttr(0, tpl, lo, hi), 1u);
    EXPECT_EQ(tpl, (SItemTemplateId{1, 1, 1, 1}));
    EXPECT_EQ(hi, 1);
    // Items without a template report 0, by flat index as well as by group and item.
    EXPECT_EQ(q.GetDropItemAttr(1, tpl, lo, hi), 0u);
    EXPECT_EQ(q.GetDropItemAttr(6, tpl, lo, hi), 0u);
    EXPECT_EQ(q.GetDropItemAttr(2, 3, tpl, lo, hi), 0u);
    EXPECT_FALSE(SNpcDropQueryer(set, 2).IsValid());
    set->Release();
}

}  // namespace
