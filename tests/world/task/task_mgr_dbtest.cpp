// The task module in a running world: which task state an NPC shows to the player asking.
#include <algorithm>
#include <cstring>

#include "script/scriptenv.h"
#include "tests/world/player/world_fixture.h"
#include "world/npc/npc.h"
#include "world/player/player_clientcall.h"
#include "world/task/task_mgr.h"

namespace {

// Sample templates: 12 the guide (a dialoger with a dialogue), 11 a monster.
constexpr u32 kGuide = 12;
constexpr u32 kMonster = 11;

// Fixture with maps 5 and 6 registered before the configuration loads. It owns its own STaskMgr
// and hands it requests directly, always inside OnWorld, so the answers come back through client
// 0's connection.
class TaskNpcState : public wptest::WorldPlayers {
protected:
    void BeforeCfgLoad() override { wptest::RegTestMapTables(g_CfgMgr, {{5, {}}, {6, {}}}, {}); }
    void TearDown() override {
        // The world goes down first, while the map tables registered in BeforeCfgLoad are still
        // there; only then are the tables ended.
        WorldPlayers::TearDown();
        wptest::EndTestMapTables();
    }
    // What the player's client got of the task family's sub 2 after asking about npcId with a request of len
    // bytes.
    std::vector<std::string> Ask(SPlayer* p, u32 npcId, int len = 6) {
        // Bytes 0 and 1 are the fixed head and the NPC id fills bytes 2 to 5, so a whole request
        // is 6 bytes. The buffer holds 8, so a test can pass len 7 and still stay inside it.
        OnWorld([&] {
            p->GetSyncMgr().Active();
            u8 m[8] = {18, 0};
            std::memcpy(m + 2, &npcId, 4);
            mgr.ProcessClientMsg(p->GetIndex(), m, len);
        });
        // The messages must have reached the connection before they are read; the lock then guards
        // the list while it is filtered and emptied.
        FlushClients();
        std::vector<std::string> out;
        std::lock_guard<std::mutex> g(conns[0].mu);
        for (const std::string& s : conns[0].msgs)
            if (s.size() > 1 && static_cast<u8>(s[0]) == 0x7D && s[1] == 2) out.push_back(s);
        // Emptied so that the next Ask returns its own answers only; the tests compare whole
        // vectors, and a leftover would fail them.
        conns[0].msgs.clear();
        return out;
    }
    // Replaces the hook with one that returns the given Lua list, so the text sets both the values
    // and their number: "1, 0, 7" is three results, "1, 1" is two. An existing TaskEnv table is
    // kept and only this function changes.
    void Answers(const char* values) {
        OnWorld([&] {
            IScriptEnv* env = SGetScriptEnv();
            // The chunk assigns the global TaskEnv, so changes to global data are switched on
            // before it runs.
            ASSERT_TRUE(env->EnableGlobalDataModify(1));
            const std::string text = std::string("TaskEnv = TaskEnv or {}\nfunction TaskEnv:QueryNpcDlgState(p, n) "
                                                 "return ") + values + " end";
            ASSERT_TRUE(env->DoString(text.c_str()));
        });
    }
    STaskMgr mgr;
};

// The whole expected answer, 7 bytes: the two head bytes Ask filters on, the NPC id in native byte
// order, then the state bits.
std::string State(u32 id, u8 bits) {
    std::string s = {static_cast<char>(0x7D), 2};
    s.append(reinterpret_cast<const char*>(&id), 4);
    s.push_back(static_cast<char>(bits));
    return s;
}

TEST_F(TaskNpcState, ADialogerOnThePlayersMapAnswersWithTheHooksThreeFlags) {
    const i32 here = MakeMap(5);
    const i32 there = MakeMap(6);
    const u32 guide = IdOf(PlaceNpc(here, 1100, 1000, kGuide));
    const u32 monster = IdOf(PlaceNpc(here, 1200, 1000, kMonster));
    // Same template and same coordinates as the near guide, so the map is the one thing that can
    // make its answer differ.
    const u32 farGuide = IdOf(PlaceNpc(there, 1100, 1000, kGuide));
    SPlayer* p = Enter(601, "TaskNpc", 0, 5, 1000, 1000);
    ASSERT_NE(p, nullptr);
    Answers("1, 0, 7");
    // Result k sets bit k when it is not zero: 1 gives 1, 0 gives nothing, and 7 counts as set and
    // gives 4, together 5.
    EXPECT_EQ(Ask(p, guide), std::vector<std::string>{State(guide, 5)});
    EXPECT_TRUE(Ask(p, guide, 7).empty());  // a request of another size
    EXPECT_TRUE(Ask(p, monster).empty());   // not a dialoger
    EXPECT_TRUE(Ask(p, farGuide).empty());  // another map
    EXPECT_TRUE(Ask(p, 0xFFFFFF).empty());  // nobody
    Answers("1, 1");
    // Two results instead of three still bring an answer, but with no bits set; the refusals above
    // send nothing at all.
    EXPECT_EQ(Ask(p, guide), std::vector<std::string>{State(guide, 0)});
}

TEST_F(TaskNpcState, TheSampleGuideShowsTheRoadTaskOfferedUnderWayAndReady) {
    const i32 here = MakeMap(5);
    const u32 guide = IdOf(PlaceNpc(here, 1100, 1000, kGuide));
    SPlayer* p = Enter(602, "TaskGuide", 0, 5, 1000, 1000);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        IScriptEnv* env = SGetScriptEnv();
        ASSERT_TRUE(env->EnableGlobalDataModify(1));
        // The sample's own script now supplies the hook, so the bits follow the player's real task
        // data instead of fixed values.
        ASSERT_TRUE(env->DoFile(ORV_SOURCE_DIR "/sample/scripts/task/preload_s.lua"));
    });
    EXPECT_EQ(Ask(p, guide), std::vector<std::string>{State(guide, 1)});
    OnWorld([&] { p->GetTask().GainTask(1); });
    EXPECT_EQ(Ask(p, guide), std::vector<std::string>{State(guide, 2)});
    // The task remains taken; changing its parameter 0 to 1 is enough to move the guide from bit 1
    // (value 2) to bit 2 (value 4).
    OnWorld([&] { p->GetTask().GetProcTaskQuery(1)->ChgParam(0, 1); });
    EXPECT_EQ(Ask(p, guide), std::vector<std::string>{State(guide, 4)});
}

TEST_F(TaskNpcState, ARefreshReachesThePlayersAroundTheTemplatesNpcOnly) {
    const i32 here = MakeMap(5);
    MakeMap(6);
    const u32 guide = IdOf(PlaceNpc(here, 1100, 1000, kGuide));
    SPlayer* near = Enter(603, "TaskRefNear", 0, 5, 1000, 1000);
    // Slot 1 is this player's connection. The coordinates equal the near player's, so only the map
    // keeps the refresh away.
    SPlayer* far = Enter(604, "TaskRefFar", 1, 6, 1000, 1000);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    SPlayerClientCall want("RefNpcTS");
    want.Val(guide);
    const std::string bytes(reinterpret_cast<const char*>(want.Bytes()), want.Size());
    // Gives how many messages name the call and whether one equals the expected bytes, then
    // empties the slot. Both are needed: the flag alone would hide a duplicate, the count alone a
    // wrong NPC id.
    auto got = [&](u32 slot) {
        FlushClients();
        std::lock_guard<std::mutex> g(conns[slot].mu);
        u32 n = 0;
        for (const std::string& s : conns[slot].msgs) n += s.find("RefNpcTS") != std::string::npos;
        const bool exact = std::find(conns[slot].msgs.begin(), conns[slot].msgs.end(), bytes) != conns[slot].msgs.end();
        conns[slot].msgs.clear();
        return std::make_pair(n, exact);
    };
    OnWorld([&] {
        near->GetSyncMgr().Active();
        far->GetSyncMgr().Active();
    });
    // Throws away what entering the world sent, so the counts below cover the two refresh requests
    // only.
    got(0), got(1);
    OnWorld([&] {
        mgr.ReqRefNpcTS(kMonster);  // no NPC of that template
        mgr.ReqRefNpcTS(kGuide);
    });
    // One message for both requests: the monster template has no NPC here and adds nothing.
    EXPECT_EQ(got(0), std::make_pair(1u, true));
    EXPECT_EQ(got(1).first, 0u);
}

}  // namespace
