// What clients receive about actors: the throttled broadcast, the full picture, the staggered pushes, the
// exact layouts; and the animation name and group tables.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/world_communication.h"
#include "npc_fixture.h"
#include "world/map/zone.h"
#include "world/npc/npc_anicfg.h"
#include "world/society/society_modules.h"

namespace {

using orvtest::NpcRow;

struct Sent {
    i32 player;
    std::string bytes;
};
std::vector<Sent>* g_sent;
std::set<i32>* g_movie;

// Player pool slots 0.. named live players; each gets an avatar actor the test places.
class Players {
public:
    explicit Players(int n) {
        g_Players.alloc.Create(64, n + 8);
        for (int i = 0; i < n; ++i) {
            i32 idx = g_Players.alloc.AllocIdx();
            index.push_back(idx);
            if (idx + 1 > g_Players.blocks) g_Players.blocks = idx + 1;
        }
        for (i32 idx : index) {
            struct {
                i32 index;
                u32 id;
            } head{idx, static_cast<u32>(idx + 1000)};
            std::memcpy(SPlayerPoolObject(idx), &head, sizeof head);
        }
    }
    ~Players() {
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
    }
    static i32 IndexOf(SPlayer* p) {
        i32 idx;
        std::memcpy(&idx, p, 4);
        return idx;
    }
    std::vector<i32> index;
};

std::vector<NpcRow> Rows() {
    NpcRow boar{{"npcta_name", "Wild Boar"}, {"npcta_type", "1"}, {"npcta_pkmode", "5"}, {"npcta_res", "2"},
                {"npcta_hurtstate_bloodperc", "-1"}};
    for (int g = 0; g < 4; ++g) {
        boar["npcta_life_" + std::to_string(4 * g)] = "100";
        boar["npcta_life_" + std::to_string(4 * g + 3)] = "1000";
    }
    return {{{"npcta_name", "Avatar"}, {"npcta_type", "0"}}, boar};
}

class Sync : public orvtest::NpcWorld {
protected:
    std::vector<NpcRow> Templates() const override { return Rows(); }
    void SetUp() override {
        NpcWorld::SetUp();
        g_sent = &sent;
        g_movie = &movie;
        SNpcPlayerOps ops;
        ops.sendToClient = [](SPlayer* p, const u8* m, u32 n) {
            g_sent->push_back({Players::IndexOf(p), std::string(reinterpret_cast<const char*>(m), n)});
        };
        ops.sendNpcPack = [](SPlayer* p, i32, const u8* m, u32 n, u32) -> u32 {
            g_sent->push_back({Players::IndexOf(p), std::string(reinterpret_cast<const char*>(m), n)});
            return 1;
        };
        ops.avatarOf = [](SPlayer* p) -> SNpc* {
            i32 idx = Players::IndexOf(p);
            for (i32 i = 0; i < g_NpcSlotCount; ++i) {
                SNpc* n = SNpcStore::GetNpc(i);
                if (n && n->GetKind() == 0 && n->GetOwnerIndex() == idx) return n;
            }
            return nullptr;
        };
        ops.isWatchingMovie = [](SPlayer* p) -> u32 { return g_movie->count(Players::IndexOf(p)) ? 1 : 0; };
        SSetNpcPlayerOps(ops);
        ASSERT_EQ(SNpcStore::InitSlots(256), 1u);
        map = MakeMap();
        ASSERT_TRUE(map);
    }
    // An avatar of that player at pos on the map.
    SNpc* Avatar(i32 player, const SLogicVector& pos) {
        SNpc* a = Make(1, 1);
        a->SetPlayerOwner(0, player);
        EXPECT_TRUE(map->AddNpc(a, pos));
        return a;
    }
    std::vector<Sent> Of(u8 id) const {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (!s.bytes.empty() && static_cast<u8>(s.bytes[0]) == id) out.push_back(s);
        return out;
    }
    std::vector<Sent> sent;
    std::set<i32> movie;
    SMap* map = nullptr;
};

u32 U32(const std::string& s, size_t at) {
    u32 v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

TEST_F(Sync, ThrottledBroadcastReachesSixtyTheFirstNineteenUnconditionally) {
    Players players(101);
    SNpc* boar = Make(2, 1);
    const SLogicVector at(4096 + 500, 4096 + 500, 0);
    ASSERT_TRUE(map->AddNpc(boar, at));
    SZone* zone = map->GetZone(boar->GetZoneIndex());
    ASSERT_TRUE(zone);
    // Player 100 heads the zone's list without an avatar: even among the first nineteen it is skipped.
    ASSERT_EQ(zone->AddPlayer(players.index[100]), 1u);
    std::vector<SNpc*> avatars;
    for (int i = 0; i < 100; ++i) {
        // Player 21 stands 6145 units above; every other one near.
        SLogicVector pos = at;
        if (i == 21 || i == 7) pos.z = 6145;
        avatars.push_back(Avatar(players.index[i], pos));
    }
    movie = {players.index[5], players.index[19]};
    // Players 6 and 20 have not moved for 20 s.
    for (int t = 0; t < 20 * 20; ++t) {
        avatars[6]->TimeTrigger20FPS();
        avatars[20]->TimeTrigger20FPS();
    }
    ASSERT_EQ(avatars[20]->GetNoneMoveTime(), 20u);
    sent.clear();
    const u8 msg[5] = {0x31, 1, 2, 3, 4};
    boar->Broadcast(msg, sizeof msg, 0, 0, 1, -1);
    std::set<i32> got;
    for (const Sent& s : sent) got.insert(s.player);
    EXPECT_EQ(sent.size(), 60u);
    std::set<i32> want;
    for (int i = 0; i < 19; ++i) want.insert(players.index[i]);  // the movie, idle and far ones among them too
    for (int i = 22; i < 63; ++i) want.insert(players.index[i]);
    EXPECT_EQ(got, want);

    // Mode 0 reaches everyone; an invalid slot in the zone's list is dropped from it and the rest still get it.
    ASSERT_EQ(zone->GetPlayers().size(), 101u);
    // Player 3's slot is let go of while it stays in the list.
    std::memset(SPlayerPoolObject(players.index[3]), 0, 8);
    sent.clear();
    boar->Broadcast(msg, sizeof msg, 0, 0, 0, -1);
    EXPECT_EQ(sent.size(), 100u);
    EXPECT_EQ(zone->GetPlayers().size(), 100u);
}

TEST_F(Sync, FullPictureAndExactLayouts) {
    Players players(1);
    const i32 viewer = players.index[0];
    SNpc* boar = Make(2, 7);
    ASSERT_TRUE(map->AddNpc(boar, SLogicVector(300, 400, 5)));
    sent.clear();
    ASSERT_EQ(boar->SyncTotal(viewer), 1u);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(static_cast<u8>(sent[0].bytes[0]), 0x1A);
    EXPECT_EQ(sent[0].bytes.size(), 36u);
    EXPECT_EQ(U32(sent[0].bytes, 1), boar->GetID());
    EXPECT_EQ(static_cast<u8>(sent[0].bytes[14]), 7);
    // x 300 and y 400 in the packed coordinates.
    const u8* c = reinterpret_cast<const u8*>(sent[0].bytes.data()) + 5;
    EXPECT_EQ(c[0] | (c[1] << 8) | ((c[2] & 1) << 16), 300);
    EXPECT_EQ((c[2] >> 1) | (c[3] << 7) | ((c[4] & 3) << 15), 400);
    EXPECT_EQ(static_cast<u8>(sent[1].bytes[0]), 0x1C);
    EXPECT_EQ(sent[1].bytes.substr(11), std::string("Wild Boar\0\0", 11));
    EXPECT_EQ(static_cast<u8>(sent[2].bytes[0]), 0x1D);

    sent.clear();
    boar->SyncPosTo(viewer);
    ASSERT_EQ(Of(0x45).size(), 1u);
    EXPECT_EQ(Of(0x45)[0].bytes.size(), 17u);
    EXPECT_EQ(U32(Of(0x45)[0].bytes, 5), 300u);
    EXPECT_EQ(U32(Of(0x45)[0].bytes, 13), 5u);
}

const SLeagueObj* g_league;
i32 g_position;
u32 g_flagged;

TEST_F(Sync, AnAvatarsDetailDescribesItsLeaguePositionWhenTheLeagueShowsIt) {
    Players players(2);
    SNpc* avatar = Avatar(players.index[0], SLogicVector(300, 400, 0));
    SNpcPlayerOps ops = SGetNpcPlayerOps();
    ops.league = [](SPlayer*, i32* position, u32* flagged) {
        *position = g_position, *flagged = g_flagged;
        return g_league;
    };
    SSetNpcPlayerOps(ops);
    // The copy as the center makes it: registered (sub 0), then a full sync naming position 3.
    SLeagueMgr leagues;
    leagues.Init();
    std::string reg(60, '\0'), all(257, '\0');
    reg[0] = all[0] = 11, reg[1] = 0, all[1] = 2;
    std::memcpy(&reg[2], "lg-1", 4);
    std::memcpy(&all[2], "lg-1", 4);
    std::memcpy(&all[187 + 13 * 3], "Steward", 7);
    auto center = [&](const std::string& m) {
        leagues.ProcessCenterMsg(reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
    };
    center(reg);
    SLeagueObj* league = leagues.FindLeague("lg-1");
    ASSERT_NE(league, nullptr);
    EXPECT_EQ(leagues.FindLeague(""), nullptr);
    // The describe ends the detail, before the empty couple name.
    auto detail = [&] {
        sent.clear();
        avatar->SyncDetail(players.index[1]);
        const auto d = Of(0x1D);
        return d.size() == 1 ? d[0].bytes : std::string();
    };
    struct Case {
        const SLeagueObj* league;
        i32 shows, position;
        u32 flagged;
        std::string text;  // as the sample's string rows 2845 and 2846 make it
    };
    for (const Case& c : std::vector<Case>{{nullptr, 1, 3, 0, ""},
                                           {league, 0, 3, 0, ""},
                                           {league, 1, 3, 0, "League position 103: Steward"},
                                           {league, 1, 3, 1, "League position 103"},
                                           {league, 1, 4, 0, "League position 104: "}}) {
        g_league = c.league, g_position = c.position, g_flagged = c.flagged;
        all[138] = static_cast<char>(c.shows);
        center(all);
        ASSERT_EQ(league->GetUnaryAttr(8), c.shows);
        const std::string d = detail();
        SCOPED_TRACE(std::to_string(c.position) + " " + std::to_string(c.flagged) + " " + std::to_string(c.shows));
        ASSERT_FALSE(d.empty());
        if (c.text.empty()) {
            EXPECT_EQ(d.find("League"), std::string::npos);
        } else {
            const std::string tail = c.text + std::string(2, '\0');
            ASSERT_GE(d.size(), tail.size());
            EXPECT_EQ(d.substr(d.size() - tail.size()), tail);
        }
    }
}

TEST_F(Sync, ChangesGoOutOnTheirStaggeredTick) {
    Players players(1);
    SNpc* boar = Make(2, 1);
    ASSERT_TRUE(map->AddNpc(boar, SLogicVector(300, 400, 0)));
    Avatar(players.index[0], SLogicVector(310, 400, 0));
    // Let the creation's own changes go out first.
    for (int t = 0; t < 10; ++t) boar->TimeTrigger20FPS();
    sent.clear();
    boar->ModCompoundAttr(SNCA_RUNSPEED, compound_append_idx, 30);
    std::vector<u32> ticks;
    for (int t = 0; t < 12; ++t) {
        size_t before = Of(0x23).size();
        boar->TimeTrigger20FPS();
        if (Of(0x23).size() != before) ticks.push_back(boar->GetTick());
    }
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0] % 5, boar->GetID() % 5);
    // Run speed is sent by its current value alone: index, mask 8, the value.
    const std::string m = Of(0x23)[0].bytes;
    ASSERT_EQ(m.size(), 5u + 2 + 4);
    EXPECT_EQ(static_cast<u8>(m[5]), SNCA_RUNSPEED);
    EXPECT_EQ(static_cast<u8>(m[6]), 8);
    EXPECT_EQ(U32(m, 7), 130u);

    // Only a range attribute's current value: nothing. Life 1 of 1000: percent 1.
    sent.clear();
    boar->SetRangeAttr(0, range_low_idx, compound_current_idx, 77);
    boar->SetLife(1);
    for (int t = 0; t < 10; ++t) boar->TimeTrigger20FPS();
    EXPECT_TRUE(Of(0x24).empty());
    ASSERT_EQ(Of(0x21).size(), 1u);
    EXPECT_EQ(Of(0x21)[0].bytes.size(), 8u);
    EXPECT_EQ(static_cast<u8>(Of(0x21)[0].bytes[5]), 1);
    // The exact message goes around for an actor with a user id: 21 bytes.
    sent.clear();
    boar->SetUserId(5);
    boar->SetLife(900);
    for (int t = 0; t < 10; ++t) boar->TimeTrigger20FPS();
    ASSERT_EQ(Of(0x20).size(), 1u);
    EXPECT_EQ(Of(0x20)[0].bytes.size(), 21u);
    EXPECT_EQ(U32(Of(0x20)[0].bytes, 5), 900u);
}

u32 g_svrCtrl = 0;

TEST_F(Sync, AnAvatarHearsItsOwnTurnsOnlyWhileTheServerSteersIt) {
    Players players(2);
    SNpc* a = Avatar(players.index[0], SLogicVector(300, 400, 0));
    Avatar(players.index[1], SLogicVector(310, 400, 0));
    SNpcPlayerOps ops = SGetNpcPlayerOps();
    ops.isSvrCtrl = [](SPlayer*) { return g_svrCtrl; };
    SSetNpcPlayerOps(ops);
    auto turnTo = [&](u32 dir) {
        sent.clear();
        a->SetDir(dir);
        a->SyncDir(0, 1);
        std::set<i32> who;
        for (const Sent& m : Of(0x4A)) who.insert(m.player);
        return who;
    };
    g_svrCtrl = 0;
    EXPECT_EQ(turnTo(1000), std::set<i32>{players.index[1]});
    g_svrCtrl = 1;
    EXPECT_EQ(turnTo(2000), (std::set<i32>{players.index[0], players.index[1]}));
}

TEST(AnimationTables, NamesAndGroups) {
    std::string names = "ani_name\r\n0\r\n";
    const char* rows[10] = {"stand", "stand_fight", "twice", "run", "x", "y", "twice", "", "z", "w"};
    for (const char* r : rows) names += std::string(r) + "\r\n";
    std::string groups = "action_group_name\r\n0\r\nP\r\nQ\r\nP\r\nR\r\n";
    SNpcAniCfgSet set;
    ASSERT_EQ(set.LoadTexts(names.c_str(), groups.c_str()), 1u);
    SNpcClientAction code = 0;
    EXPECT_EQ(set.GetNames().AniName2CDoing("", code), 1u);
    EXPECT_EQ(code, 255u);
    EXPECT_EQ(set.GetNames().AniName2CDoing("twice", code), 1u);
    EXPECT_EQ(code, 6u);
    EXPECT_EQ(set.GetNames().AniName2CDoing("run", code), 1u);
    EXPECT_EQ(code, 3u);
    EXPECT_EQ(set.GetNames().AniName2CDoing("nope", code), 0u);
    EXPECT_EQ(set.GetNames().AniName2CDoing(nullptr, code), 0u);
    EXPECT_STREQ(set.GetNames().GetComAniName(0), "stand");
    EXPECT_STREQ(set.GetNames().GetComAniName(200), "");
    EXPECT_STREQ(set.GetNames().GetComAniName(256), "");
    EXPECT_EQ(set.GetGroups().AniGroup2Id("P"), 0);
    EXPECT_EQ(set.GetGroups().AniGroup2Id("Q"), 1);
    EXPECT_EQ(set.GetGroups().AniGroup2Id("R"), 2);
    EXPECT_EQ(set.GetGroups().AniGroup2Id(""), -1);
    EXPECT_EQ(set.GetGroups().AniGroup2Id(nullptr), -1);
    SNpcAniCfgSet headingsOnly;
    ASSERT_EQ(headingsOnly.LoadTexts(names.c_str(), "action_group_name\r\n0\r\n"), 1u);
    EXPECT_EQ(headingsOnly.GetGroups().AniGroup2Id("P"), -1);
    SNpcAniCfgSet none;
    EXPECT_EQ(none.LoadTexts(nullptr, groups.c_str()), 0u);
}

TEST_F(Sync, RunsGoOutInFullEveryThirdTimeOutOfFightAndAlwaysInFight) {
    Players players(2);
    SNpc* runner = Avatar(players.index[0], SLogicVector(1000, 1000, 0));
    Avatar(players.index[1], SLogicVector(1200, 1000, 0));
    auto kinds = [&](int runs) {
        sent.clear();
        std::string seen;
        for (int i = 0; i < runs; ++i) runner->BroadcastRun(SLogicVector(3000, 1000, 0), 0, 0);
        for (const Sent& m : sent) {
            EXPECT_EQ(m.player, players.index[1]) << "the runner's own client is left out";
            seen += m.bytes[0] == 0x2C && m.bytes.size() == 13 ? "F" : m.bytes[0] == 0x2B && m.bytes.size() == 12 ? "s" : "?";
        }
        return seen;
    };
    EXPECT_EQ(kinds(6), "ssFssF");
    runner->SetFightState(1, 0);
    EXPECT_EQ(kinds(3), "FFF");
}

TEST(NpcSpeech, TheChatModulePacksSpeechByIdAndByText) {
    SWorldChatMgr chat;
    int len = -1;
    const u8* m = chat.PackNpcTalkMsgID(0x01020304, 77, len);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m), static_cast<size_t>(len)),
              std::string("\x7C\x02\x04\x03\x02\x01\x4D\0\0\0", 10));
    m = chat.PackNpcTalkMsg(5, "Grr", len);
    ASSERT_TRUE(m);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m), static_cast<size_t>(len)),
              std::string("\x7C\x03\x05\0\0\0Grr\0", 10));
    const std::string longest(255, 'a');
    EXPECT_TRUE(chat.PackNpcTalkMsg(5, longest.c_str(), len));
    EXPECT_EQ(len, 262);
    EXPECT_EQ(chat.PackNpcTalkMsg(5, (longest + "a").c_str(), len), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(chat.PackNpcTalkMsg(5, nullptr, len), nullptr);
}

}  // namespace
