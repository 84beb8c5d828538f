// A player's places in the world: entering its saved map and the client's loading handshake, changing map
// inside the world, moves inside a map across zones, and the transfer schedule with its fallbacks.
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/map/map_flag.h"
#include "world/npc/npc.h"
#include "world/society/wplayer_teamagent.h"
#include "world/statistic/world_statistic.h"

namespace {

using namespace wptest;

class Maps : public WorldPlayers {
protected:
    // Map 42: type 0, default revive point 1, minimum level 1; map 43: minimum level 50; map 62: default revive
    // point 2; map 51: channels of 100 players. The revive points of maps 21, 41, 42 and 62.
    void BeforeCfgLoad() override {
        RegTestMapTables(g_CfgMgr,
                         {{41, {{"map_type", 0}}},
                          {42, {{"map_def_enterpos", 1}, {"map_rec_lvmin", 1}}},
                          {43, {{"map_rec_lvmin", 50}}},
                          {51, {{"map_ef_playercount", 100}}},
                          {62, {{"map_def_enterpos", 2}}}},
                         {{21, {SLogicVector(300, 300, 0), SLogicVector(300, 400, 0), SLogicVector(5000, 400, 0)}},
                          {41, {SLogicVector(9000, 100, 0)}},
                          {42, {SLogicVector(700, 800, 0)}},
                          {62, {SLogicVector(1, 1, 0), SLogicVector(111, 222, 3)}}});
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        EndTestMapTables();
    }
    // The client messages of that first byte (and NPC-module kind, for byte 4) the player got so far.
    std::vector<std::string> Msgs(u32 slot, u8 first, int kind = -1) {
        FlushClients();
        std::vector<std::string> out;
        for (const auto& s : conns[slot].msgs)
            if (!s.empty() && static_cast<u8>(s[0]) == first && (kind < 0 || (s.size() > 1 && static_cast<u8>(s[1]) == kind)))
                out.push_back(s);
        return out;
    }
    // NPC ids whose full state went to the client (its position message, 0x1A).
    std::vector<u32> Shown(u32 slot) {
        std::vector<u32> ids;
        for (const auto& s : Msgs(slot, 0x1A)) {
            u32 id;
            std::memcpy(&id, s.data() + 1, 4);
            ids.push_back(id);
        }
        return ids;
    }
    void Tick(SPlayer* p) {
        OnWorld([&] { p->GetSyncMgr().Active(); });
    }
};

bool Has(const std::vector<u32>& v, u32 x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST_F(Maps, PlayerEntersItsSavedMapSeesWhatStandsNearAndMovesOnceTheClientLoadedIt) {
    // Template 65539: the client's message carries its low 16 bits.
    i32 m = MakeMap(65539);
    i32 near = PlaceNpc(m, 6000, 5500);
    i32 far = PlaceNpc(m, 30000, 30000);
    SPlayer* p = Enter(61, "Kim", 0, 65539, 5000, 5000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        EXPECT_EQ(p->GetState(), SPS_INGAME);
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 65539u);
        EXPECT_EQ(p->GetNpc()->GetX(), 5000);
        EXPECT_EQ(p->IsLeavingWorld(), 0u);
        // The saved position is consumed; the avatar's place is what a save keeps.
        EXPECT_EQ(p->GetSavedPos().mapId, 0u);
        EXPECT_EQ(p->GetNpc()->GetSaveableWorldPos().mapId, 65539u);
        EXPECT_EQ(p->GetCounter(SPC_MAPLOADING), 1u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 0u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_SHOW), 0u);
    });
    auto eleven = Msgs(0, 11);
    ASSERT_EQ(eleven.size(), 1u);
    u16 tpl;
    i32 x;
    std::memcpy(&tpl, eleven[0].data() + 1, 2);
    std::memcpy(&x, eleven[0].data() + 8, 4);
    EXPECT_EQ(tpl, 3u);
    EXPECT_EQ(x, 5000);

    // The NPC in the zone next door is shown on the next tick; the one far away is not.
    Tick(p);
    auto shown = Shown(0);
    EXPECT_TRUE(Has(shown, IdOf(near)));
    EXPECT_FALSE(Has(shown, IdOf(far)));

    // The client's script call that the map is loaded gives the moves back.
    OnWorld([&] { EXPECT_EQ(p->ExcScript("Me:CMapReady()"), 1u); });
    OnWorld([&] {
        EXPECT_EQ(p->GetCounter(SPC_MAPLOADING), 0u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 1u);
        EXPECT_EQ(p->IsActionEnabled(SPAT_SHOW), 1u);
        // A second confirmation changes nothing.
        p->CMapReady();
        EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 1u);
    });
}

TEST_F(Maps, SavedMapThisWorldDoesNotRunSendsThePlayerToTheTransport) {
    MakeMap(11);
    SPlayer* p = Enter(62, "Lou", 0, 99, 100, 100);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        EXPECT_EQ(p->GetMap(), nullptr);
        EXPECT_EQ(p->IsAttached(), 0u);
        EXPECT_EQ(p->IsLeavingWorld(), 1u);
        EXPECT_EQ(p->GetSavedPos().mapId, 99u);
    });
    Pass();
    EXPECT_TRUE(Sent("Trans:BeginTrans(62,1,99,0)"));
}

// A world that runs no map yet (the center creates channels on demand, and after a restart none runs) still
// hands a player whose map it knows to the transport; only a map it has no template of enters him mapless.
TEST_F(Maps, AWorldRunningNoMapHandsAPlayerOnAKnownMapToTheTransport) {
    SPlayer* p = Enter(63, "Lin", 0, 41, 100, 100);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        EXPECT_EQ(p->GetMap(), nullptr);
        EXPECT_EQ(p->IsAttached(), 0u);
        EXPECT_EQ(p->IsLeavingWorld(), 1u);
        EXPECT_NE(p->GetState(), SPS_INGAME);
    });
    Pass();
    EXPECT_TRUE(Sent("Trans:BeginTrans(63,1,41,0)"));
    EXPECT_FALSE(SentPrefix("Trans:EndTrans(63,"));
    SPlayer* q = Enter(64, "Lex", 1, 99, 100, 100);
    ASSERT_NE(q, nullptr);
    OnWorld([&] {
        EXPECT_EQ(q->GetState(), SPS_INGAME);
        EXPECT_EQ(q->IsAttached(), 1u);
    });
    EXPECT_FALSE(SentPrefix("Trans:BeginTrans(64,"));
}

TEST_F(Maps, ChangeWithinTheWorldLeavesOneMapForTheOtherAndMovesInsideAMapAcrossZones) {
    i32 a = MakeMap(11);
    i32 b = MakeMap(12);
    i32 onA = PlaceNpc(a, 1000, 1000);
    i32 onB = PlaceNpc(b, 20000, 20000);
    SPlayer* p = Enter(63, "Max", 0, 11, 1200, 1200);
    SPlayer* q = Enter(64, "Ned", 1, 12, 20500, 20500);
    ASSERT_TRUE(p && q);
    Tick(p);
    Tick(q);
    EXPECT_TRUE(Has(Shown(0), IdOf(onA)));
    u32 pAvatar = 0;
    OnWorld([&] {
        pAvatar = p->GetNpc()->GetID();
        p->CMapReady();
        p->ChangeMap(12, 20000, 20100, 0, 0, 0);
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 12u);
        EXPECT_EQ(p->GetNpc()->GetY(), 20100);
        EXPECT_EQ(p->IsLeavingWorld(), 0u);
        EXPECT_EQ(p->GetTransTries(), 0u);
        EXPECT_EQ(p->GetReturnPos().mapId, 0u);
        EXPECT_EQ(SMapPool::GetMap(a)->GetPlayerCount(), 0u);
        EXPECT_EQ(SMapPool::GetMap(b)->GetPlayerCount(), 2u);
        // Loading the new map holds the moves again.
        EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 0u);
    });
    // The client dropped the old map ([13]) and was told to load the new one.
    EXPECT_EQ(Msgs(0, 13).size(), 1u);
    auto eleven = Msgs(0, 11);
    ASSERT_EQ(eleven.size(), 2u);
    EXPECT_EQ(static_cast<u8>(eleven[1][1]), 12u);
    Tick(p);
    Tick(q);
    EXPECT_TRUE(Has(Shown(0), IdOf(onB)));
    // The player already there sees the newcomer.
    EXPECT_TRUE(Has(Shown(1), pAvatar));

    // Inside the same map: no schedule, no status; crossing far away takes what was near out of sight.
    OnWorld([&] {
        p->ChangeMap(12, 36000, 36000, 0, 0, 0);
        EXPECT_EQ(p->IsLeavingWorld(), 0u);
        EXPECT_EQ(p->GetNpc()->GetX(), 36000);
    });
    std::vector<u32> gone;
    for (const auto& r : Msgs(0, 31)) {
        u32 id;
        std::memcpy(&id, r.data() + 1, 4);
        gone.push_back(id);
    }
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_TRUE(Has(gone, IdOf(onB)));
    EXPECT_EQ(Msgs(1, 31).size(), 1u);
    // A point off the map is refused in place.
    OnWorld([&] {
        p->ChangeMap(12, 50000, 100, 0, 0, 0);
        EXPECT_EQ(p->GetNpc()->GetX(), 36000);
    });
}

TEST_F(Maps, AnActorsMapFlagFollowsItAndGoesWhenItLeavesTheMap) {
    const i32 a = MakeMap(11);
    MakeMap(12);
    const i32 guard = PlaceNpc(a, 2000, 2000);
    SPlayer* p = Enter(63, "FlagBearer", 0, 11, 1200, 1200);
    SPlayer* q = Enter(64, "FlagWatcher", 1, 11, 1300, 1300);
    ASSERT_TRUE(p && q);
    u32 avatarFlag = 0, guardFlag = 0;
    OnWorld([&] {
        SMap* map = SMapPool::GetMap(a);
        SNpc* n = p->GetNpc();
        n->BindMapFlag(42);
        const SMapFlagTracker* f = n->GetMapFlag();
        ASSERT_NE(f, nullptr);
        avatarFlag = f->GetId();
        EXPECT_EQ(f->GetImage(), 42u);
        EXPECT_EQ(f->GetX(), 1200);
        // Binding again changes only the image; the flag goes along with every move.
        n->BindMapFlag(43);
        EXPECT_EQ(n->GetMapFlag(), f);
        EXPECT_EQ(f->GetImage(), 43u);
        ASSERT_EQ(n->MoveTo(SLogicVector(1500, 1250, 0), 0, 0), 1u);
        EXPECT_EQ(f->GetX(), 1500);
        EXPECT_EQ(f->GetY(), 1250);
        SNpc* g = SNpcStore::GetNpc(guard);
        g->BindMapFlag(7);
        ASSERT_NE(g->GetMapFlag(), nullptr);
        guardFlag = g->GetMapFlag()->GetId();
        EXPECT_EQ(map->GetFlagCount(), 2u);
        // An actor taken off the map and an avatar changing map take their flags with them.
        SGetNpcSet()->Destroy(guard);
        EXPECT_EQ(map->GetFlagCount(), 1u);
        p->CMapReady();
        p->ChangeMap(12, 20000, 20100, 0, 0, 0);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), 12u);
        EXPECT_EQ(map->GetFlagCount(), 0u);
        EXPECT_EQ(n->GetMapFlag(), nullptr);
        EXPECT_EQ(p->GetMap()->GetFlagCount(), 0u);
    });
    // The watcher saw both flags go.
    std::vector<u32> removed;
    for (const auto& m : Msgs(1, 137))
        if (m.size() == SMapFlagTracker::kRemoveSize && m[1] == 0) {
            u32 id;
            std::memcpy(&id, m.data() + 2, 4);
            removed.push_back(id);
        }
    EXPECT_EQ(removed, (std::vector<u32>{guardFlag, avatarFlag}));
}

TEST_F(Maps, AnActorChecksItStandsNearARevivePointOfItsMap) {
    const i32 m = MakeMap(42);
    const i32 n = PlaceNpc(m, 700, 900);
    OnWorld([&] {
        const SNpc* a = SNpcStore::GetNpc(n);
        ASSERT_NE(a, nullptr);
        // Revive point 1 of map 42 lies at (700, 800, 0): 100 away.
        EXPECT_EQ(a->ChkPos(42, 1, 100), 1u);
        EXPECT_EQ(a->ChkPos(42, 1, 99), 0u);
        EXPECT_EQ(a->ChkPos(41, 1, 100), 0u);
        EXPECT_EQ(a->ChkPos(42, 2, 1000), 0u);
    });
}

// Ids of the 0x1A (shown) or 0x1F (removed) messages a client got from message number `from` on.
std::vector<u32> Ids(const std::vector<std::string>& msgs, size_t from) {
    std::vector<u32> ids;
    for (size_t i = from; i < msgs.size(); ++i) {
        u32 id;
        std::memcpy(&id, msgs[i].data() + 1, 4);
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(Maps, CrossingAZoneColumnShowsExactlyTheColumnAheadAndHidesTheOneBehind) {
    // 6 x 2 zones, as the sample's first map; one actor in each of the columns 0-3 of row 0.
    i32 m = -1;
    OnWorld([&] { m = SGetMapSet()->CreateMap(11, 0, 6 * 4096, 2 * 4096, 0); });
    ASSERT_GE(m, 0);
    u32 col[4];
    for (int c = 0; c < 4; ++c) col[c] = IdOf(PlaceNpc(m, c * 4096 + 2000, 2000));
    SPlayer* p = Enter(63, "Max", 0, 11, 6000, 2000);   // column 1
    SPlayer* q = Enter(64, "Ned", 1, 11, 14500, 2500);  // column 3
    ASSERT_TRUE(p && q);
    Tick(p), Tick(p), Tick(q), Tick(q);
    u32 pId = 0, qId = 0;
    OnWorld([&] { pId = p->GetNpc()->GetID(), qId = q->GetNpc()->GetID(); });
    std::vector<u32> want = {col[0], col[1], col[2]};
    EXPECT_EQ(Ids(Msgs(0, 0x1A), 0), want);
    want = {col[2], col[3]};
    EXPECT_EQ(Ids(Msgs(1, 0x1A), 0), want);

    struct Seen {
        size_t shown[2], gone[2];
    };
    auto mark = [&] { return Seen{{Msgs(0, 0x1A).size(), Msgs(1, 0x1A).size()}, {Msgs(0, 0x1F).size(), Msgs(1, 0x1F).size()}}; };
    auto step = [&](i32 x) {
        OnWorld([&] { EXPECT_EQ(p->GetNpc()->MoveTo(SLogicVector(x, 2000, 0), 0, 0), 1u); });
        Tick(p), Tick(p), Tick(q), Tick(q);
    };
    // Column 1 to 2: the player is shown column 3's actor and the other player, and loses column 0; the
    // other player, three columns away before, now sees it come.
    Seen s = mark();
    step(9000);
    want = {col[3], qId};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Ids(Msgs(0, 0x1A), s.shown[0]), want);
    EXPECT_EQ(Ids(Msgs(0, 0x1F), s.gone[0]), std::vector<u32>{col[0]});
    EXPECT_EQ(Ids(Msgs(1, 0x1A), s.shown[1]), std::vector<u32>{pId});
    EXPECT_TRUE(Ids(Msgs(1, 0x1F), s.gone[1]).empty());
    // Within column 2 nothing changes; back to column 1 undoes the crossing, on both clients.
    s = mark();
    step(10000);
    EXPECT_EQ(Msgs(0, 0x1A).size() + Msgs(0, 0x1F).size() + Msgs(1, 0x1A).size() + Msgs(1, 0x1F).size(),
              s.shown[0] + s.gone[0] + s.shown[1] + s.gone[1]);
    step(6000);
    EXPECT_EQ(Ids(Msgs(0, 0x1A), s.shown[0]), std::vector<u32>{col[0]});
    EXPECT_EQ(Ids(Msgs(0, 0x1F), s.gone[0]), want);
    EXPECT_EQ(Ids(Msgs(1, 0x1F), s.gone[1]), std::vector<u32>{pId});
    EXPECT_TRUE(Ids(Msgs(1, 0x1A), s.shown[1]).empty());
}

TEST_F(Maps, EmptyOutMapScheduleEndsTheChangeAndTheEleventhTryKicks) {
    i32 m = MakeMap(21);
    (void)m;
    SPlayer* p = Enter(65, "Olu", 0, 21, 2000, 2000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        // The revive point lies on the map the player is on: nothing to move to.
        p->SetLocalRevivePos(1);
        for (u32 i = 1; i <= 10; ++i) {
            p->ChangeOutMap();
            EXPECT_EQ(p->GetScheduleType(), 0u) << i;
            EXPECT_EQ(p->GetTransTries(), i);
            EXPECT_EQ(p->GetState(), SPS_INGAME);
        }
        p->ChangeOutMap();
        EXPECT_EQ(p->GetState(), SPS_LEAVING);
    });
    EXPECT_TRUE(conns[0].Got(std::string("\x09\x06", 2)));
}

TEST_F(Maps, OutOfAnInstanceWithoutExitGoesToTheRevivePointOnAnotherMap) {
    MakeMap(21);
    MakeMap(22, 1);
    SPlayer* p = Enter(66, "Pia", 0, 22, 2000, 2000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->IsInstance(), 1u);
        p->SetRevivePredefPos(21, 2);
        p->ChangeOutMap();
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 21u);
        EXPECT_EQ(p->GetNpc()->GetY(), 400);
        EXPECT_EQ(p->GetScheduleType(), 0u);
        EXPECT_EQ(p->GetState(), SPS_INGAME);
        // A revive point of the current map moves inside it.
        p->TransTo(3, 0);
        EXPECT_EQ(p->GetNpc()->GetX(), 5000);
    });
}

TEST_F(Maps, TrapsAndTransferNpcsMoveToRevivePoints) {
    i32 a = MakeMap(41);
    MakeMap(42);
    SPlayer* p = Enter(67, "Ray", 0, 41, 2000, 2000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        // Unknown template: nothing.
        EXPECT_EQ(p->TrapTo(99, 1, 0, 0, 0), 0u);
        // The map the player stands on: to its revive point, in place (here as a script asks it).
        EXPECT_EQ(p->ExcScript("assert(Me:GetMap():GetTemplateID() == 41) assert(Me:TrapTo(41, 1) == 1)"), 1u);
        // The map's script data and template queries.
        EXPECT_EQ(p->ExcScript("local m = Me:GetMap() m:SetData(1, 5) m:ModData(1, 2) m:SetUData(9, 1)"
                               " assert(m:GetData(1) == 7 and m:GetUData(1) == 7 and m:GetData(9) == 0)"
                               " assert(m:GetName() == '' and m:IsSameDescent(41) == 1 and m:GetInstanceMode() == 0)"),
                  1u);
        // The activity value a script stores is its second argument.
        SCenterInstanceShrData shr;
        p->GetMap()->SetShrData(&shr);
        EXPECT_EQ(p->ExcScript("Me:GetMap():ChgActivityData(7, 42)"), 1u);
        EXPECT_EQ(shr.GetComData(SISS_ACTIVITY), 42);
        p->GetMap()->SetShrData(nullptr);
        // Scripts find revive rows by name (these rows have none).
        EXPECT_EQ(p->ExcScript("assert(SGetMapReviveCfg(99) == nil) assert(SGetMapReviveCfg(41):FindRevivePos('') == 1)"
                               " assert(SGetMapReviveCfg(41):FindRevivePos('x') == 0)"),
                  1u);
        EXPECT_EQ(p->GetNpc()->GetX(), 9000);
        // No transfer NPC near: the request does nothing.
        p->ReqTrans(42);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 41u);
    });
    i32 keeper = PlaceNpc(a, 9100, 300);
    OnWorld([&] {
        SNpcStore::GetNpc(keeper)->SetFunction(8);
        // Too low a level for map 43 keeps the player here.
        p->ReqTrans(43);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 41u);
        // Within 400 units of a transfer NPC: to map 42's default revive point.
        p->ReqTrans(42);
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 42u);
        EXPECT_EQ(p->GetNpc()->GetX(), 700);
        EXPECT_EQ(p->GetNpc()->GetY(), 800);
        // A trap to another map asks the center, through the instance agent, which channel to enter.
        EXPECT_EQ(p->TrapTo(41, 1, 0, 0, 0), 1u);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 42u);
        SGetMapSet()->ApplyRegInstance(41, 5, nullptr);
    });
    Pass();
    EXPECT_TRUE(Sent("msg 2 3 31"));
    // The center's answer names channel 5 of map 41, which this world runs: the player goes to its revive point.
    const i32 five = MakeMap(41, 0, 5);
    u8 answer[12] = {2, 4};
    const u32 id = 67, map = 41, channel = 5;
    std::memcpy(answer + 2, &id, 4);
    std::memcpy(answer + 6, &map, 2);
    std::memcpy(answer + 8, &channel, 4);
    ASSERT_TRUE(Runner(1)->PushPack(0, answer, sizeof answer));
    Pass();
    OnWorld([&] {
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap(), SGetMap(five));
        EXPECT_EQ(p->GetNpc()->GetX(), 9000);
    });
    // Free transfers refuse what they cannot pay: nothing moves.
    OnWorld([&] {
        p->ReqFreeTrans(2, 42, 1);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 41u);
        p->ReqFreeTrans(7, 42, 1);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 41u);
    });
}

TEST_F(Maps, ConsecutiveLoginDaysGoOnOnlyFromAnOfflineOfAboutADay) {
    struct {
        u32 offlineAgo;
        bool goesOn;
    } cases[] = {{86400, true}, {49 * 3600, false}, {3 * 86400, false}};
    u32 id = 68;
    for (const auto& c : cases) {
        std::string name = "Sal" + std::to_string(id);
        EnsureRole(name.c_str());
        ASSERT_TRUE(Sql("UPDATE role SET last_logout = UNIX_TIMESTAMP() - " + std::to_string(c.offlineAgo) +
                        " WHERE name = '" + name + "'"));
        u32 slot = id - 68;
        Handoff(id, name.c_str(), &conns[slot], &shared[slot]);
        Pass();
        SPlayer* p = Player(id);
        ASSERT_NE(p, nullptr);
        OnWorld([&] {
            // Entering the game started a run (the role had none).
            u32 now = static_cast<u32>(SUnixTimeStamp());
            EXPECT_GE(p->GetTask().GetTaskVal(51) + 5, now);
            u32 firstDay = now - 5 * 86400;
            p->GetTask().ChgTaskVal(51, static_cast<int>(firstDay));
            p->ChkContiOnlineTime();
            if (c.goesOn) {
                // The run goes on and the day's bonus is granted at once.
                EXPECT_EQ(p->GetTask().GetTaskVal(51), firstDay) << c.offlineAgo;
                EXPECT_NE(p->GetOnlineBonusDay(), 0u);
                EXPECT_GE(p->GetContiOnlineDays(), 4u);
                EXPECT_LE(p->GetContiOnlineDays(), 5u);
            } else {
                EXPECT_GE(p->GetTask().GetTaskVal(51) + 5, now) << c.offlineAgo;
                EXPECT_EQ(p->GetContiOnlineDays(), 0u);
            }
            // A second grant the same day does nothing.
            p->RefOnlineTime();
            u32 day = p->GetOnlineBonusDay();
            EXPECT_NE(day, 0u);
            p->RefOnlineTime();
            EXPECT_EQ(p->GetOnlineBonusDay(), day);
        });
        ++id;
    }
}

TEST_F(Maps, ChannelChangeGoesThroughTheTransportOnlyToAChannelThatRuns) {
    MakeMap(51, 0, 0);
    MakeMap(51, 0, 2);
    // Channel 2 as the center registered it; channel 3 is registered nowhere.
    SCenterInstanceShrData shr;
    OnWorld([&] { SGetMapSet()->ApplyRegInstance(51, 2, &shr); });
    EnsureRole("Tom");
    ASSERT_TRUE(Sql("UPDATE role SET map_id = 51, pos_x = 800, pos_y = 900, pos_z = 0, instance_id = 0 "
                    "WHERE name = 'Tom'"));
    Handoff(75, "Tom", &conns[0], &shared[0]);
    Pass();
    SPlayer* p = Player(75);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_NE(p->GetMap(), nullptr);
        ASSERT_EQ(p->GetMap()->GetInstanceId(), 0u);
        // The channel it is on, and one that is not registered: nothing.
        p->ChgMapChnl(0);
        p->ChgMapChnl(3);
        EXPECT_EQ(Trans().FindTransOut(75), nullptr);
        p->ChgMapChnl(2);
        EXPECT_NE(Trans().FindTransOut(75), nullptr);
        EXPECT_EQ(p->GetSavedPos().instanceId, 2u);
        EXPECT_EQ(p->GetSavedPos().x, 800);
    });
    Pass();
    EXPECT_TRUE(Sent("Trans:BeginTrans(75,1,51,2)"));
    EXPECT_FALSE(SentPrefix("Trans:BeginTrans(75,1,51,3"));
}

TEST_F(Maps, ServerChangeAsksTheCenterWithTheRevivePoint) {
    MakeMap(61);
    SPlayer* p = Enter(76, "Uma", 0, 61, 100, 100);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        p->ChangeSvrToMapPos(62, 0, 9, 0);
        // Unknown template or point: nothing.
        p->ChangeSvrToMapPos(63, 0, 9, 0);
        p->ChangeSvrToMapPos(62, 5, 9, 0);
    });
    Pass();
    EXPECT_TRUE(Sent("CPlayerMgr:ReqExchgSvr(76,62,111,222,3,9)"));
    int n = 0;
    for (const auto& g : center.got) n += g.compare(0, 22, "CPlayerMgr:ReqExchgSvr") == 0;
    EXPECT_EQ(n, 1);
}

TEST_F(WorldPlayers, ScheduleSkipsUnsetPointsHandsDistantMapsToTheTransportAndKicksLast) {
    Handoff(51, "Hal", &conns[0], &shared[0]);
    Handoff(52, "Ida", &conns[1], &shared[1]);
    Pass();
    OnWorld([&] {
        SPlayer* a = Set().FindPlayer(51);
        SPlayer* b = Set().FindPlayer(52);
        // Unset target (map 0): skipped; then the kick point.
        b->BeginScheduleTrans(1);
        b->AddScheduleTrans(0);
        b->AddScheduleTrans(4);
        b->ExcScheduleTrans();
        EXPECT_EQ(b->GetState(), SPS_LEAVING);

        SWorldPos to;
        to.mapId = 5;
        to.instanceId = 9;
        to.x = 10;
        to.y = 20;
        to.z = 30;
        a->SetTransTarget(to);
        a->BeginScheduleTrans(1);
        for (u32 pt : {0u, 1u, 3u, 4u}) a->AddScheduleTrans(pt);
        a->ExcScheduleTrans();
        // Handed over: the schedule stays open and the player keeps playing until the center answers.
        EXPECT_EQ(a->IsLeavingWorld(), 1u);
        EXPECT_EQ(a->GetState(), SPS_INGAME);
        EXPECT_EQ(a->GetSavedPos().mapId, 5u);
        EXPECT_EQ(a->GetSavedPos().z, 30);
        EXPECT_NE(Trans().FindTransOut(51), nullptr);
        // The same request again is already made.
        EXPECT_EQ(a->ToExchangeWorld(to), 1u);
        // A negative coordinate is no destination.
        to.x = -1;
        EXPECT_EQ(a->ToExchangeWorld(to), 0u);
        EXPECT_EQ(a->GoToMap(5, -1, 0, 0, 0), 1u);
    });
    Pass();
    EXPECT_TRUE(Sent("Trans:BeginTrans(51,1,5,9)"));
    EXPECT_TRUE(conns[1].Got(std::string("\x09\x06", 2)));
    EXPECT_FALSE(conns[0].Got(std::string("\x09", 1)));
}

}  // namespace

namespace {

// A world whose arrangement lists a channel map and an instance map.
class ArrangedMaps : public wptest::WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        wptest::RegTestMapTables(g_CfgMgr,
                                 {{1, {{"map_width", 8192}, {"map_hight", 8192}, {"map_ef_recycletime", -1}}},
                                  {2, {{"map_width", 8192}, {"map_hight", 8192}, {"map_isinstance", 1}}}},
                                 {{1, {SLogicVector(2048, 2048, 0)}}});
        std::string cols, row;
        for (int i = 1; i <= 128; ++i) {
            cols += (i > 1 ? "\t" : "") + std::string("ID") + std::to_string(i);
            row += i == 1 ? "1" : i == 2 ? "\t2" : "\t0";
        }
        std::string zeros = row;
        for (char& c : zeros)
            if (c != '\t') c = '0';
        ASSERT_TRUE(orvtest::WriteFile("settings/map/maparrange.txt", cols + "\r\n" + zeros + "\r\n" + row + "\r\n"));
        ASSERT_EQ(g_CfgMgr->RegCfg("MapArrange", &SMapArrange::m_Creator, 1), 1u);
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        wptest::EndTestMapTables();
    }
    // The center's shared block of the channel, which the map writes until the world closes it.
    SCenterInstanceShrData shr;
};

TEST_F(ArrangedMaps, TheCentersOrderOpensAChannelAndAPlayerEntersIt) {
    // The world opens no map of its own: the arranged channel waits for the center's order.
    u32 channel = 0, instance = 0;
    OnWorld([&] {
        ASSERT_EQ(SGetMapSet()->StartupLoop(), 1u);
        EXPECT_EQ(SGetMapSet()->GetMapCount(), 0u);
        u8 order[93] = {2, 0, 1, 0, 0, 0, 1, 0, 0xFF};  // channel 1 of map 1, level -1
        const i32 block = g_Maps.alloc.AllocIdx();
        ASSERT_GE(block, 0);
        std::memcpy(order + 11, &block, 4);
        const u64 addr = reinterpret_cast<u64>(&shr);
        std::memcpy(order + 69, &addr, 8);
        SGetMapSet()->ProcessCenterMsg(order, sizeof order);
        channel = SGetMapSet()->FindMapIdx(1, 1);
        instance = SGetMapSet()->FindMapIdx(2, 0);
        EXPECT_EQ(SGetMapSet()->GetMapCount(), 1u);
        ASSERT_NE(SGetMapSet()->FindGlobalInstanceReg(1, 1), nullptr);
        EXPECT_EQ(SGetMapSet()->FindGlobalInstanceReg(1, 1)->shr, &shr);
    });
    ASSERT_NE(channel, 4294967295u);
    EXPECT_EQ(instance, 4294967295u);  // instances wait for the center's order
    OnWorld([&] {
        SMap* m = SMapPool::GetMap(static_cast<i32>(channel));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetZoneCount(), 4);
        EXPECT_EQ(m->GetShrData(), &shr);
        // The tick keeps an empty channel whose recycle time is -1.
        for (int i = 0; i < 130; ++i) SGetMapSet()->TimeTrigger1FPS();
        EXPECT_EQ(SMapPool::GetMap(static_cast<i32>(channel)), m);
    });
    EnsureRole("Ada");
    std::string why;
    ASSERT_TRUE(Sql("UPDATE role SET map_id = 1, pos_x = 2048, pos_y = 2048, pos_z = 0, instance_id = 0 WHERE name = 'Ada'",
                    &why))
        << why;
    Handoff(90, "Ada", &conns[0], &shared[0]);
    Pass();
    OnWorld([&] {
        SPlayer* p = Set().FindPlayer(90);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 1u);
        EXPECT_EQ(p->GetMap()->GetZone(2048, 2048)->GetPlayers().size(), 1u);
    });
}

}  // namespace

namespace {

// Map 44: an instance map of 2 x 2 zones opened from its row; map 45: channels of at most 3 players; map 46:
// a channel map with revive row 2 as its revive point and activity 7; maps 47 and 48: instances, 47 left for
// revive row 1 of map 46; map 49: an instance of 2 x 2 zones with the cave director (actor template 16); map
// 50 gives statuses 1 on entering and 2 on leaving; map 60 fixes its players' life and mana limits at 1000 and 600.
class MapRules : public wptest::WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        wptest::RegTestMapTables(g_CfgMgr,
                                 {{44, {{"map_width", 8192}, {"map_hight", 8192}, {"map_type", 1}, {"map_isinstance", 1}}},
                                  {45, {{"map_ef_playercount", 3}, {"map_ef_recycletime", -1}}},
                                  {46, {{"map_instance_revivepos_id", 2}, {"map_activity_autochg_id", 7}}},
                                  {47, {{"map_isinstance", 1}, {"map_instance_rempos_map_id", 46}, {"map_instance_rempos_rev_id", 1}}},
                                  {48, {{"map_isinstance", 1}}},
                                  {49, {{"map_width", 8192}, {"map_hight", 8192}, {"map_type", 3}, {"map_isinstance", 1},
                                        {"map_instance_director_npc_id", 16}, {"map_flags", 0}}},
                                  {50, {{"map_enter_status", 1}, {"map_leave_status", 2}}},
                                  {60, {{"map_width", 8192}, {"map_hight", 8192}, {"map_lvbalance_methord", 2}, {"map_lvbalance_param6", 1000},
                                        {"map_lvbalance_param7", 600}}}},
                                 {{46, {SLogicVector(100, 100, 0), SLogicVector(3000, 3100, 0)}}});
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        wptest::EndTestMapTables();
    }
    u32 PlayersOn(i32 map) {
        u32 n = 0;
        OnWorld([&] { n = SMapPool::GetMap(map)->GetPlayerCount(); });
        return n;
    }
};

TEST_F(MapRules, TheEnvironmentScriptRefusesEntryAndALeaveHookMayMoveThePlayerAway) {
    i32 cave = -1;
    OnWorld([&] { cave = SMapPool::OpenMap(44, 0, 0); });
    ASSERT_GE(cave, 0);
    i32 a = MakeMap(11);
    i32 b = MakeMap(12);
    SPlayer* p = Enter(71, "Pia", 0, 11, 1000, 1000);
    SPlayer* q = Enter(72, "Quo", 1, 11, 1200, 1000);
    ASSERT_TRUE(p && q);
    OnWorld([&] {
        SMap* m = SMapPool::GetMap(cave);
        // No environment script: nothing refuses.
        EXPECT_EQ(m->ChkEnterCondition(p, kPlayerEnterMask), 0u);
        ASSERT_EQ(SGetScriptEnv()->DoString("rawset(_G, 'MapEnv', {ChkEnterCond = function(tpl, map, p) "
                                            "if p:GetName() == 'Pia' then return 0 end return 1 end})"),
                  1u);
        EXPECT_EQ(m->ChkEnterCondition(p, kPlayerEnterMask), 512u);
        EXPECT_EQ(m->ChkEnterCondition(q, kPlayerEnterMask), 0u);
        // Without the script bit in the mask the script is not asked.
        EXPECT_EQ(m->ChkEnterCondition(p, kPlayerEnterMask & ~512u), 0u);
        SLogicVector at;
        EXPECT_EQ(m->CanAddPlayerP(p, SLogicVector(100, 100, 0), at), 0u);
        // A hook that moves the player to map 12 while it leaves map 11.
        ASSERT_EQ(SGetScriptEnv()->DoString("rawset(_G, 'MapEvent', {OnPlayerLeave = function(tpl, map, p) "
                                            "if tpl == 11 and p:GetName() == 'Pia' then p:ChangeMap(12, 500, 500) end end})"),
                  1u);
        EXPECT_EQ(SMapPool::GetMap(a)->GetPlayerCount(), 2u);
        SMapPool::GetMap(a)->RemovePlayer(p);
        ASSERT_NE(p->GetMap(), nullptr);
        EXPECT_EQ(p->GetMap()->GetTemplateID(), 12u);
    });
    // Map 11 counted the player out once, in the move; map 12 has it.
    EXPECT_EQ(PlayersOn(a), 1u);
    EXPECT_EQ(PlayersOn(b), 1u);
    Pass();
    bool refused = false;
    for (const auto& g : center.got) refused |= g.find(" ChgMap failed! To:44Result:512,1)") != std::string::npos;
    EXPECT_TRUE(refused);
    EXPECT_TRUE(Sent("GM:SendLog(4,11 Map RmvTrans CurMap:12\n,1)"));
    // The map set does not run the instance opened here.
    OnWorld([&] { SMapPool::DestroyMap(cave); });
}

TEST_F(MapRules, ARecycledChannelSendsItsPlayersToTheChannelsWithMostRoomUntilNoneHasAny) {
    // The players stand on the map of instance 0; channel 1 holds one player already, channel 2 none: room 2
    // and 3 of 3.
    i32 ch[3];
    for (u32 c = 0; c < 3; ++c) ch[c] = MakeMap(45, 0, c);
    SCenterInstanceShrData shr[3];
    for (auto& s : shr) s.Init();
    shr[1].ChgComData(SISS_PLAYERS, 1);
    const char* names[] = {"Ria", "Sol", "Tam", "Uli", "Val", "Wes"};
    for (u32 i = 0; i < 6; ++i) ASSERT_NE(Enter(81 + i, names[i], i, 45, 1000 + 100 * static_cast<i32>(i), 1000), nullptr);
    OnWorld([&] {
        for (u32 c = 0; c < 3; ++c) SMapPool::GetMap(ch[c])->SetShrData(&shr[c]);
        for (u32 c = 1; c < 3; ++c) SGetMapSet()->ApplyRegInstance(45, c, &shr[c]);
        SMap* m = SMapPool::GetMap(ch[0]);
        EXPECT_EQ(m->GetPlayerCount(), 6u);
        // Without the recycling flag nothing moves.
        m->TimeTrigger1FPS();
        // The center's choice: recycle it.
        shr[0].ChgComData(SISS_RECYCLING, 1);
        m->TimeTrigger1FPS();
        // The sixth player finds no room: the recycling ends.
        EXPECT_EQ(shr[0].GetComData(SISS_RECYCLING), 0);
        // A channel that is recycled or full is busy.
        EXPECT_EQ(SGetMapSet()->FindGlobalInstanceReg(45, 1)->IsBusy(2), 1u);
        EXPECT_EQ(SGetMapSet()->FindGlobalInstanceReg(45, 2)->IsBusy(2), 0u);
        shr[2].ChgComData(SISS_RECYCLING, 1);
        EXPECT_EQ(SGetMapSet()->FindGlobalInstanceReg(45, 2)->IsBusy(0), 1u);
    });
    Pass();
    // Most room first, the lower id on a tie.
    const u32 to[] = {2, 1, 2, 1, 2};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_TRUE(Sent("Trans:BeginTrans(" + std::to_string(81 + i) + ",1,45," + std::to_string(to[i]) + ")")) << i;
    EXPECT_FALSE(SentPrefix("Trans:BeginTrans(86,"));
}

std::string PosText(const SWorldPos& p) {
    return std::to_string(p.mapId) + ":" + std::to_string(p.instanceId) + ":" + std::to_string(p.x) + "," +
           std::to_string(p.y) + "," + std::to_string(p.z);
}

TEST_F(MapRules, EnteringSetsTheRevivePointTheActivityAndWhereAnInstanceIsLeftFor) {
    MakeMap(46);
    MakeMap(47, 1, 5);
    MakeMap(48, 1, 6);
    SPlayer* p = Enter(91, "Xan", 0, 46, 5000, 5000);
    ASSERT_NE(p, nullptr);
    auto activity = [&] { return shared[0].GetWorldShrIData(SPSW_ACTIVITY); };
    OnWorld([&] {
        SWorldPos rev;
        p->GetRevivePos(rev);
        EXPECT_EQ(PosText(rev), "46:0:3000,3100,0");
        EXPECT_EQ(activity(), 7);
    });
    // Each move, and where the instance exit is afterwards: an instance without its own exit keeps the place
    // the player came from, one with an exit row takes that row, and a channel map forgets it.
    const struct {
        u32 map, instance;
        const char* exit;
        i32 activity;
    } moves[] = {{48, 6, "46:0:5000,5000,0", 0}, {47, 5, "46:0:100,100,0", 0}, {46, 0, "0:0:-1,-1,-1", 7}};
    for (const auto& m : moves) {
        OnWorld([&] {
            p->CMapReady();
            p->ChangeMap(m.map, 2000, 2000, 0, m.instance, 0);
            ASSERT_NE(p->GetMap(), nullptr);
            EXPECT_EQ(p->GetMap()->GetTemplateID(), m.map);
            EXPECT_EQ(PosText(p->GetInstanceRemPos()), m.exit) << m.map;
            EXPECT_EQ(activity(), m.activity) << m.map;
        });
    }
    // The client saw its activity attribute go 7, 0 and back to 7.
    std::vector<i32> seen;
    FlushClients();
    for (const auto& s : conns[0].msgs)
        if (s.size() >= 6 && static_cast<u8>(s[0]) == 19 && static_cast<u8>(s[1]) == SPAA_ACTIVITYTASK) {
            i32 v;
            std::memcpy(&v, s.data() + 2, 4);
            seen.push_back(v);
        }
    EXPECT_EQ(seen, (std::vector<i32>{7, 0, 7}));
}

TEST_F(MapRules, AnOwnedInstanceChecksItsOwnerAndItsDirectorSaysWhoEntersAndWhoMayLeave) {
    i32 a = MakeMap(11);
    // The quit rows of a run before this one in the same database are not counted.
    ASSERT_TRUE(Sql("DELETE FROM battle_quit WHERE role_uuid IN ('uuid-93', 'uuid-94')"));
    SPlayer* p = Enter(93, "Yra", 0, 11, 1000, 1000);
    SPlayer* q = Enter(94, "Zed", 1, 11, 1200, 1000);
    ASSERT_TRUE(p && q);
    i32 cave = -1;
    OnWorld([&] {
        cave = SMapPool::OpenMap(49, 0, 0);
        ASSERT_GE(cave, 0);
        SMap* m = SMapPool::GetMap(cave);
        m->InitDirector();
        ASSERT_NE(m->GetDirector(), nullptr);
        m->ChgDirectorAI(5);
        ASSERT_EQ(SGetScriptEnv()->DoString("rawset(_G, 'entered', '') rawset(_G, 'NpcAi', {"
                                            "OnPlayerEnter = function(t, n, p) entered = entered .. p:GetName() .. ' ' end, "
                                            "OnPlyReqLv = function(t, n, p) if p:GetName() == 'Yra' then return 0 end "
                                            "return 1 end})"),
                  1u);
        m->SetOwner(1, 0, p->GetUUIDStr());
        // Only the owner's own entry check asks for the owner; the player's entry does not.
        EXPECT_EQ(m->ChkEnterCondition(p, map_enter_cond_owner), 0u);
        EXPECT_EQ(m->ChkEnterCondition(q, map_enter_cond_owner), 256u);
        EXPECT_EQ(m->ChkEnterCondition(q, kPlayerEnterMask), 0u);
        EXPECT_EQ(m->InstanceOwnerChk(), 0u);
        for (SPlayer* who : {p, q}) {
            SMapPool::GetMap(a)->RemovePlayer(who);
            ASSERT_EQ(m->AddPlayer(who, SLogicVector(1000, 1000, 0)), 1u);
        }
        EXPECT_EQ(SGetScriptEnv()->DoString("assert(entered == 'Yra Zed ')"), 1u);
        EXPECT_EQ(m->GetOwnerPresent(), p->GetPoolIndex());
        EXPECT_EQ(m->InstanceOwnerChk(), 1u);

        // A running battle charges a leaver its camp's stake, also when the director keeps it on the map.
        m->FormatForBattle(0, 0);
        m->SetGameState(1);
        EXPECT_EQ(m->OnPlayerReqLeave(p), 0u);
        EXPECT_EQ(m->OnPlayerReqLeave(q), 1u);
        m->SetGameState(2);
        EXPECT_EQ(m->OnPlayerReqLeave(q), 1u);
        EXPECT_EQ(m->GetProcessCount(6), 2);

        // The owner gone, the instance closes at its next look at the owner.
        m->RemovePlayer(p);
        EXPECT_EQ(m->GetOwnerPresent(), -1);
        EXPECT_EQ(m->InstanceOwnerChk(), 0u);
        for (int s = 0; s < 10 && !m->IsClosing(); ++s) m->TimeTrigger1FPS();
        EXPECT_EQ(m->IsClosing(), 1u);
        EXPECT_GE(m->GetSecondsAlive(), 10u);
    });
    // One quit row each for the two requests of the running battle; none after it ended.
    std::string quits;
    const std::string query = std::string("SELECT GROUP_CONCAT(quits ORDER BY quits) FROM battle_quit WHERE role_uuid IN ('") +
                              p->GetUUIDStr() + "', '" + q->GetUUIDStr() + "')";
    for (int i = 0; i < 200 && quits != "1,1"; ++i) {
        quits = SqlValue(query);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(quits, "1,1");
    OnWorld([&] { SMapPool::DestroyMap(cave); });
}

TEST_F(MapRules, AMapsFlagsStartEndOrKeepTheFightOfAnAvatarThatEnters) {
    // Flags that start the fight (0x40), end it (0x80), and keep it (0x20 beside 0x40).
    const u32 flags[] = {0x40, 0x80, 0x60};
    for (u32 i = 0; i < 3; ++i) {
        const i32 m = MakeMap(50 + i);
        OnWorld([&] { SMapPool::GetMap(m)->SetFlags(flags[i]); });
    }
    SPlayer* p = Enter(95, "Aby", 0, 51, 1000, 1000);
    ASSERT_NE(p, nullptr);
    const struct {
        u32 map, before, after;
    } moves[] = {{50, 0, 1}, {51, 1, 0}, {52, 0, 0}, {50, 0, 1}, {52, 1, 1}};
    for (const auto& m : moves)
        OnWorld([&] {
            EXPECT_EQ(p->GetNpc()->IsFightState(), m.before) << m.map;
            p->CMapReady();
            p->ChangeMap(m.map, 2000, 2000, 0, 0, 0);
            ASSERT_EQ(p->GetMap()->GetTemplateID(), m.map);
            EXPECT_EQ(p->GetNpc()->IsFightState(), m.after) << m.map;
        });
}

TEST_F(MapRules, ATeamOnARecycledChannelMovesTogetherAndEndsThatSecondsPass) {
    // Channel 1 has room for 3, channel 2 for 1; Bo and Cy are one team, Al walks first and alone.
    i32 ch[3];
    for (u32 c = 0; c < 3; ++c) ch[c] = MakeMap(45, 0, c);
    SCenterInstanceShrData shr[3];
    for (auto& s : shr) s.Init();
    shr[2].ChgComData(SISS_PLAYERS, 2);
    const char* names[] = {"Al", "Bo", "Cy", "Di"};
    SPlayer* ps[4];
    for (u32 i = 0; i < 4; ++i) ASSERT_NE(ps[i] = Enter(101 + i, names[i], i, 45, 1000 + 100 * static_cast<i32>(i), 1000), nullptr);
    OnWorld([&] {
        ASSERT_NE(FormTeam(7, {ps[1], ps[2]}), nullptr);
        for (u32 c = 0; c < 3; ++c) SMapPool::GetMap(ch[c])->SetShrData(&shr[c]);
        for (u32 c = 1; c < 3; ++c) SGetMapSet()->ApplyRegInstance(45, c, &shr[c]);
        shr[0].ChgComData(SISS_RECYCLING, 1);
        SMapPool::GetMap(ch[0])->TimeTrigger1FPS();
    });
    Pass();
    // Al alone to the most room, then the team together, and the pass stops before Di.
    for (u32 id : {101u, 102u, 103u}) EXPECT_TRUE(Sent("Trans:BeginTrans(" + std::to_string(id) + ",1,45,1)")) << id;
    EXPECT_FALSE(SentPrefix("Trans:BeginTrans(104,"));
    // Once the transport took the three away, the next second sends Di.
    OnWorld([&] {
        for (u32 i = 0; i < 3; ++i) SMapPool::GetMap(ch[0])->RemovePlayer(ps[i]);
        SMapPool::GetMap(ch[0])->TimeTrigger1FPS();
    });
    Pass();
    EXPECT_TRUE(SentPrefix("Trans:BeginTrans(104,1,45,"));
    OnWorld([&] {
        EndTeam(7, {ps[1], ps[2]});
    });
}

// The same maps, with the world's statistics running.
class MapStats : public MapRules {
protected:
    void BeforeCfgLoad() override {
        MapRules::BeforeCfgLoad();
        g_ExtraWorldModule = [](u32 slot) { return SMakeWorldStatisticWorldModule(slot); };
        // Statuses 1 and 2, which map 50 gives on entering and on leaving; 3 hears its owner's map changes.
        RegTestStatusTable(g_CfgMgr, {{1, {-1, 1}}, {2, {-1, 2}}, {3, {-1, 3, 1, 1u << SSE_CHGMAPDONE}}});
    }
    void TearDown() override {
        MapRules::TearDown();
        g_ExtraWorldModule = nullptr;
    }
};

TEST_F(MapStats, AReleasedMapWritesItsProcessCountersUnderItsTemplateAndLevel) {
    OnWorld([&] {
        SWorldStatisticMgr* st = SGetWorldStatistic();
        ASSERT_NE(st, nullptr);
        // Map 44 at level 0: its ten counters start at 8227 + 40 x 44 + 10 x (0 + 1).
        const u32 base = 8227 + 40 * 44 + 10;
        i64 before[10];
        for (u32 k = 0; k < 10; ++k) before[k] = st->GetCounter(base + k);
        const i32 cave = SMapPool::OpenMap(44, 0, 0);
        ASSERT_GE(cave, 0);
        SMap* m = SMapPool::GetMap(cave);
        m->AddProcessCount(1, 500);
        m->AddProcessCount(5, 7);
        m->AddProcessCount(4, 9);  // the map's own slot: not the services'
        m->OnPlayerUseMedicine(nullptr, 6);
        m->OnPlayerUseMedicine(nullptr, 2);
        m->OnPlayerUseMedicine(nullptr, 3);
        m->OnPlayerDeath(nullptr);
        SMapPool::DestroyMap(cave);
        const i64 delta[10] = {0, 500, 0, 0, 1, 7, 0, 1, 1, 2};
        for (u32 k = 0; k < 10; ++k) EXPECT_EQ(st->GetCounter(base + k) - before[k], delta[k]) << k;
    });
}

TEST_F(MapStats, EnteringAndLeavingGiveTheMapsStatusesAndTheEntryIsCounted) {
    MakeMap(46);
    MakeMap(50);
    SPlayer* p = Enter(97, "Zeb", 0, 46, 5000, 5000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SWorldStatisticMgr* st = SGetWorldStatistic();
        ASSERT_NE(st, nullptr);
        // Entries of map 50, a channel (level -1): the sum of the avatars' levels at 59 + 16 x 50 + 2, the count
        // after it.
        const u32 sum = 59 + 16 * 50 + 2;
        const i64 levels = st->GetCounter(sum), count = st->GetCounter(sum + 1);
        SNpcStatusList* statuses = p->GetNpc()->GetStatusList();
        p->CMapReady();
        p->ChangeMap(50, 2000, 2000, 0, 0, 0);
        ASSERT_NE(p->GetMap(), nullptr);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), 50u);
        // The entry status stays (it keeps its template's persistence); the leave status is not there yet.
        EXPECT_EQ(statuses->HasStatus(1), 1u);
        EXPECT_EQ(statuses->HasStatus(2), 0u);
        EXPECT_EQ(st->GetCounter(sum + 1) - count, 1);
        EXPECT_EQ(st->GetCounter(sum) - levels, p->GetNpc()->GetLevel());
        p->CMapReady();
        p->ChangeMap(46, 2000, 2000, 0, 0, 0);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), 46u);
        EXPECT_EQ(statuses->HasStatus(2), 1u);
        EXPECT_EQ(st->GetCounter(sum + 1) - count, 1);
    });
}

// Entering a level-fixed map: once the avatar's map change is done (its statuses and talents hear of it), its
// life and mana are scaled to the map's limits; leaving scales them back, keeping what changed on the map.
TEST_F(MapStats, ALevelFixedMapScalesLifeAndManaOnceTheMapChangeIsDoneAndLeavingScalesThemBack) {
    MakeMap(46);
    SPlayer* p = Enter(96, "Lev", 0, 46, 5000, 5000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        // Map 60 opened from its row, as the center's order opens a channel.
        const i32 block = g_Maps.alloc.AllocIdx();
        ASSERT_GE(block, 0);
        ASSERT_EQ(SGetMapSet()->ApplyCreateInstance(60, -1, 0, block, 0, 0, "", 0, nullptr, nullptr, 0), 1u);
        SNpc* a = p->GetNpc();
        ASSERT_EQ(SGetScriptEnv()->DoString("rawset(_G, 'done', 0) rawset(_G, 'StatusEnv', {OnChgMapDone = "
                                            "function(env, tid) if tid == 3 then done = done + 1 end end})"),
                  1u);
        SDropStatusEventFns(SGetScriptEnv()->GetState());
        ASSERT_NE(a->AddStatusTo(a, 3, 0, -2), 0u);
        a->SetLifeUpLimit(compound_base_idx, 400);
        a->SetManaUpLimit(compound_base_idx, 200);
        ASSERT_EQ(a->GetLifeUpLimit(compound_current_idx), 400);
        ASSERT_EQ(a->GetManaUpLimit(compound_current_idx), 200);
        a->SetLife(300);
        a->SetMana(100);
        // A running style-switch cool-down, which a map outside the fight categories clears.
        p->GetTask().ChgTaskVal(STalentList::kCDTaskVal, static_cast<i32>(SUnixTimeStamp() + 600));
        ASSERT_GT(p->GetTalent().GetSwitchCDTime(), 0);

        p->CMapReady();
        p->ChangeMap(60, 2000, 2000, 0, 0, 0);
        ASSERT_NE(p->GetMap(), nullptr);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), 60u);
        EXPECT_EQ(a->GetLifeUpLimit(compound_current_idx), 1000);
        EXPECT_EQ(a->GetManaUpLimit(compound_current_idx), 600);
        EXPECT_EQ(a->GetLife(), 750);
        EXPECT_EQ(a->GetMana(), 300);
        EXPECT_EQ(SGetScriptEnv()->DoString("assert(done == 1, done)"), 1u);
        EXPECT_EQ(p->GetTalent().GetSwitchCDTime(), 0);

        a->SetLife(500);
        p->CMapReady();
        p->ChangeMap(46, 2000, 2000, 0, 0, 0);
        ASSERT_EQ(p->GetMap()->GetTemplateID(), 46u);
        EXPECT_EQ(a->GetLife(), 200);
        EXPECT_EQ(a->GetMana(), 100);
        EXPECT_EQ(SGetScriptEnv()->DoString("assert(done == 2, done)"), 1u);
    });
}

// A scene movie plays for whoever enters while it runs and ends once every player staying on the map asked to
// stop it; a leaver's movie stops and its request goes with it.
TEST_F(MapRules, ASceneMoviePlaysForWhoeverEntersAndEndsOnceEveryoneStayingAskedToStop) {
    const i32 hall = MakeMap(46);
    MakeMap(45);
    SPlayer* p = Enter(111, "Mov", 0, 46, 1000, 1000);
    SPlayer* q = Enter(112, "Vie", 1, 45, 1000, 1000);
    SPlayer* r = Enter(113, "Wat", 2, 45, 1200, 1000);
    ASSERT_TRUE(p && q && r);
    auto move = [](SPlayer* who, u32 map) {
        who->CMapReady();
        who->ChangeMap(map, 2000, 2000, 0, 0, 0);
        ASSERT_NE(who->GetMap(), nullptr);
        EXPECT_EQ(who->GetMap()->GetTemplateID(), map);
    };
    OnWorld([&] {
        SMap* m = SGetMap(hall);
        m->PlaySceneMovie(5);
        EXPECT_EQ(p->GetMovie().IsPlaying(), 1u);
        for (SPlayer* who : {q, r}) {
            move(who, 46);
            EXPECT_EQ(who->GetMovie().IsPlaying(), 1u) << who->GetName();
        }
        // Two of three asked: the movie goes on for everyone.
        p->GetMovie().ReqStopMovie();
        q->GetMovie().ReqStopMovie();
        EXPECT_EQ(m->GetMovieStoppers(), 2);
        EXPECT_EQ(p->GetMovie().IsPlaying(), 1u);
        EXPECT_EQ(q->GetMovie().IsPlaying(), 1u);
        // One who asked leaves: its movie stops, its request no longer counts.
        move(q, 45);
        EXPECT_EQ(q->GetMovie().IsPlaying(), 0u);
        EXPECT_EQ(m->GetMovieStoppers(), 1);
        EXPECT_EQ(m->IsPlayingMovie(), 1u);
        // The one who never asked leaves: the only player staying asked, so the movie ends.
        move(r, 45);
        EXPECT_EQ(m->IsPlayingMovie(), 0u);
        EXPECT_EQ(p->GetMovie().IsPlaying(), 0u);
    });
    FlushClients();
    for (u32 slot : {0u, 1u, 2u}) {
        std::vector<std::string> movie;
        for (const std::string& c : ScriptCalls(conns[slot]))
            if (c.find("Movie(") != std::string::npos) movie.push_back(c);
        EXPECT_EQ(movie, (std::vector<std::string>{"PlayMovie(5)", "StopMovie()"})) << slot;
    }
}

}  // namespace
