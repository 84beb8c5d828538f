// The AI of an actor: its steps, timers, slots, weighted choice, anger decay, revive and the events it raises in
// the script table NpcAi. The test's NpcAi logs every call ("event arg arg ...", actors as #<unique id>) and
// answers what AiRet[event] holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../combat/skill_fixture.h"
#include "ai_log_script.h"
#include "core/runner_mgr.h"
#include "core/world_communication.h"
#include "core/server_core.h"
#include "lua.h"
#include "npc_fixture.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "world/map/map_template.h"
#include "world/combat/skill.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_ai.h"

namespace orvtest {
namespace {

// Drives one actor's AI tick by tick and checks both the state it keeps in C++ and the lines its
// script handlers log. NpcAiTest builds the world and the script environment; a test makes an
// actor with a chosen unique id, sets timers, slots, anger or events on its AI, then calls
// Active20FPS for ticks or TimeTrigger1FPS for anger decay and waiting revives. The id fixes the
// tick of the AI step, so with id 20 a loop of 20 ticks holds one step. Reading the log also
// empties it, so the order of Log() calls decides which events an expectation covers.
struct AiMapTemplates : SMapTemplateSetCreator {
    explicit AiMapTemplates(const std::string& path) { m_path = path; }
};


class NpcAiTest : public NpcWorld {
protected:
    // 1 a monster with AI type 3, 2 a monster without AI, 3 a player avatar, 4 a fast monster with anger.
    std::vector<NpcRow> Templates() const override {
        // The tests lean on these values: type 3 is the first argument of the wolf's logged
        // events, Rock leaves the AI type out and so reads 0, and Bear's parameter 4 is read back
        // as 44 in the slot test.
        return {{{"npcta_name", "Wolf"}, {"npcta_type", "1"}, {"npcta_aitype", "3"}},
                {{"npcta_name", "Rock"}, {"npcta_type", "1"}},
                {{"npcta_name", "Avatar"}, {"npcta_type", "0"}, {"npcta_aitype", "3"}},
                {{"npcta_name", "Bear"}, {"npcta_type", "1"}, {"npcta_aitype", "5"},
                 {"npcta_server_aiflags", "32"}, {"npcta_ai_param_4", "44"}}};
    }
    // Map 1 a game instance, map 2 a field.
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        // Column names come from the loader's own declaration, so the written table keeps matching
        // it if a column is renamed. Row 2 sets nothing but its id, which leaves map 2 without the
        // instance mark that the revive test needs on map 1.
        const auto& decl = SMapTemplateSet::m_Creator.GetDecleration();
        const std::string id = decl.cols[SMTC_ID].name, type = decl.cols[SMTC_TYPE].name,
                          inst = decl.cols[SMTC_ISINSTANCE].name;
        ASSERT_TRUE(WriteFile(dir.file("maptemplate.txt"),
                              TabText(decl, {{{id, "1"}, {type, "1"}, {inst, "1"}}, {{id, "2"}}})));
        maps = std::make_unique<AiMapTemplates>(dir.file("maptemplate.txt"));
        // The manager gets a raw pointer while the fixture's maps member keeps ownership, so the
        // creator has to live as long as the configuration is in use.
        m->RegCfg("MapTemplate", maps.get(), 1);
    }

    void SetUp() override {
        NpcWorld::SetUp();
        // Runs after the base set-up; each test gets a new script environment, so handlers and
        // answers replaced by one test do not reach the next.
        env = MakeAiLogEnv(core);
        ASSERT_NE(env, nullptr);
    }
    void TearDown() override {
        // Detached before the base tear-down, so the world is taken down with no script
        // environment attached to the core.
        core.SetScriptEnv(nullptr);
        NpcWorld::TearDown();
    }

    // The calls logged since the last look, then a fresh log.
    std::vector<std::string> Log() { return TakeLines(env, "AiLog"); }
    // Gives an actor the form the script log writes it in, so expected lines can be put together
    // from it.
    std::string Id(const SNpc* n) const { return "#" + std::to_string(n->GetID()); }

    // An actor of template t whose unique id is uid.
    SNpc* MakeWithId(u32 t, u32 uid) {
        SNpc* n = Make(t, 1);
        if (!n) return nullptr;
        // Init gives the slot its chosen unique id, and the template is loaded again after it so
        // that the actor ends up with both. The id matters because it decides on which ticks the
        // AI steps.
        n->Init(n->GetIndex(), uid);
        return n->LoadFromTemplate(t, 1, static_cast<u32>(-1)) ? n : nullptr;
    }
    // The AI step counts among 1..steps at which a timer of interval 1 fired.
    std::vector<i32> FiringSteps(SNpc* n, i32 steps) {
        // Finds the stepping ticks from outside: a timer due at every AI step logs a line, and the
        // step count is noted whenever the log is not empty. Ticks go on counting between calls on
        // the same actor, so a second call continues from where the first one ended.
        SNpcAI* ai = n->GetAICtrl();
        // The parameter has to be non-zero, since a timer with parameter 0 never fires; 9 itself
        // is not checked.
        ai->SetTimer(0, 1, 9, 0);  // one timer step, whatever the rate
        std::vector<i32> at;
        for (i32 s = 0; s < steps; ++s) {
            ai->Active20FPS();
            // Log() empties the log as it looks, so one firing is counted for one tick only.
            if (!Log().empty()) at.push_back(ai->GetStep());
        }
        return at;
    }

    ScriptOnlyCore core;
    // Declared after core because members are destroyed in reverse order: the scope ends while the
    // core it points to still exists.
    SCurRunnerCoreScope scope{&core, 1};
    IScriptEnv* env = nullptr;
    std::unique_ptr<AiMapTemplates> maps;
};

// An AI step falls on the ticks whose count leaves the same remainder as the unique id, which
// spreads the actors' work over the second. With 20 ticks to a step, id 7 steps at 7, 27 and 47.
TEST_F(NpcAiTest, StepsSpreadByUniqueIdAndOnlyForActorsWithAnAI) {
    SNpc* wolf = MakeWithId(1, 7);
    ASSERT_TRUE(wolf);
    EXPECT_EQ(FiringSteps(wolf, 50), (std::vector<i32>{7, 27, 47}));
    SNpc* rock = MakeWithId(2, 7);
    // An absent AI type reads as 0, and such an actor never reaches its timers even though one was
    // set on it.
    EXPECT_EQ(rock->GetAICtrl()->GetAIType(), 0u);
    EXPECT_TRUE(FiringSteps(rock, 50).empty());
    // An avatar steps only while the server steers it: without a live player, or while its player's
    // server-control flag is set.
    SNpc* avatar = MakeWithId(3, 7);
    avatar->GetAICtrl()->SetAIType(3);
    EXPECT_EQ(FiringSteps(avatar, 50), (std::vector<i32>{7, 27, 47}));
    // Builds just enough of a player for the ownership check: a pool with one allocated object
    // whose leading index and id are filled in by a raw copy. The head struct must therefore match
    // the start of the pool object's layout.
    g_Players.alloc.Create(64, 8);
    const i32 player = g_Players.alloc.AllocIdx();
    g_Players.blocks = player + 1;
    const struct {
        i32 index;
        u32 id;
    } head{player, 1000u};
    std::memcpy(SPlayerPoolObject(player), &head, sizeof head);
    avatar->SetPlayerOwner(0, player);
    // Static so that the lambda can read it without a capture; the test switches the answer
    // between runs by assigning to it.
    static u32 svrCtrl;
    SNpcPlayerOps ops;
    ops.isSvrCtrl = [](SPlayer*) { return svrCtrl; };
    SSetNpcPlayerOps(ops);
    svrCtrl = 0;
    EXPECT_TRUE(FiringSteps(avatar, 50).empty());  // counts 51..100
    svrCtrl = 1;
    // The count ran on through the 50 ticks without steps, so this run covers 101 to 150 and the
    // first match for id 7 is 107. Had the count stood still, the steps would have come at 57, 77
    // and 97.
    EXPECT_EQ(FiringSteps(avatar, 50), (std::vector<i32>{107, 127, 147}));
    // The avatar lets go of its player before the pool is cleared, so it is not left with an index
    // into an empty pool.
    avatar->SetPlayerOwner(0, -1);
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
    // Fast: 20/6 steps a second, at id mod 6.
    SNpc* bear = MakeWithId(4, 7);
    // The rate is a whole number: 20 / 6 gives 3. The ticks follow the divisor 6 instead, and 7
    // mod 6 is 1, hence 1, 7, 13 and 19.
    EXPECT_EQ(bear->GetAICtrl()->GetActFPS(), 3u);
    EXPECT_EQ(FiringSteps(bear, 20), (std::vector<i32>{1, 7, 13, 19}));
    // A dead actor does not step.
    SNpc* dead = MakeWithId(1, 7);
    // Death is set before the first tick, so the timer has no step to fire on although the actor
    // has an AI type.
    dead->SetDead(1);
    EXPECT_TRUE(FiringSteps(dead, 30).empty());
}

// Timers count AI steps or, when fast, every 10th tick. Milliseconds are divided by the length of
// that unit and rounded down, but a positive time gives at least 1.
TEST_F(NpcAiTest, TimersCountInStepsOfTheirRate) {
    SNpc* wolf = MakeWithId(1, 20);  // AI steps at 20, 40, ...; fast timers at every 10th
    SNpcAI* ai = wolf->GetAICtrl();
    struct Case {
        i32 ms, fast;
        u32 interval;
    };
    // Ordinary timers divide by 1000: 2500 gives 2 and 300 is raised to 1. Fast ones divide by
    // 500: 1200 gives 2. Zero and negative times leave the timer unset.
    for (const Case& c : std::vector<Case>{{300, 0, 1}, {2500, 0, 2}, {0, 0, SNpcAI::kUnset}, {-5, 0, SNpcAI::kUnset},
                                           {1200, 1, 2}, {100, 1, 1}}) {
        ai->SetTimer(0, c.ms, 5, c.fast);
        EXPECT_EQ(ai->GetTimerRec(0).interval, c.interval) << c.ms << " " << c.fast;
    }
    ai->ClearAllTimer();
    ai->SetTimer(0, 3000, 5, 0);  // countdown 3
    // Timer 1 is due at every step, so a handler called for parameter 0 would show up in the logs
    // below.
    ai->SetTimer(1, 1000, 0, 0);  // parameter 0: never fires
    ai->SetTimer(7, 1000, 6, 0);  // no such timer
    EXPECT_EQ(ai->GetTimerWaitTime(0), 1000u);
    // Makes the timer due at the next AI step instead of after three. It fires at tick 20, and
    // firing puts the countdown back to 3.
    ai->TriggerTimer(0);
    for (i32 s = 0; s < 20; ++s) ai->Active20FPS();
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnTimeTrigger 3 " + Id(wolf) + " 5"}));
    EXPECT_EQ(ai->GetTimerRec(0).countdown, 3u);
    // Steps at ticks 40 and 60 take the countdown from 3 to 1, one short of firing, so the log has
    // to stay empty.
    for (i32 s = 0; s < 40; ++s) ai->Active20FPS();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ai->GetTimerWaitTime(1), 1000u);
    // A timer that was never set and an index out of range both answer the largest signed 32-bit
    // value, meaning no wait is pending.
    EXPECT_EQ(ai->GetTimerWaitTime(2), 0x7FFFFFFFu);
    EXPECT_EQ(ai->GetTimerWaitTime(9), 0x7FFFFFFFu);
    // Asleep for 1.5 s: two steps skipped; disabled: no wait at all; enabled again: a full countdown.
    ai->SetTimerSleepTime(0, 1500);
    EXPECT_EQ(ai->GetTimerRec(0).sleep, 1u);
    // Sleep is rounded like an interval: 1500 ms becomes 1 and 400 ms is raised to 1.
    ai->SetTimerSleepTime(0, 400);
    EXPECT_EQ(ai->GetTimerRec(0).sleep, 1u);
    ai->SetTimerEnable(0, 0);
    EXPECT_EQ(ai->GetTimerWaitTime(0), 0x7FFFFFFFu);
    ai->SetTimerEnable(0, 1);
    // The countdown had run down to 1, so 3 here shows that enabling starts the wait over instead
    // of resuming it.
    EXPECT_EQ(ai->GetTimerRec(0).countdown, 3u);
    // Changing the interval leaves the parameter alone, so the handler still receives 5.
    ai->SetTimerInterval(0, 5000);
    EXPECT_EQ(ai->GetTimerRec(0).interval, 5u);
    EXPECT_EQ(ai->GetTimerRec(0).param, 5u);
    // A fast timer of 500 ms runs on every 10th tick.
    ai->ClearAllTimer();
    ai->SetTimer(2, 500, 8, 1);
    for (i32 s = 0; s < 20; ++s) ai->Active20FPS();
    // The 20 ticks run from 61 to 80 and hold two multiples of 10, at 70 and 80.
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(NpcAiTest, SlotsKeepTheirRangesAndTheAtomTargets) {
    SNpc* wolf = MakeWithId(1, 20);
    SNpc* other = MakeWithId(2, 21);
    SNpc* buddy = MakeWithId(1, 22);
    SMap* map = MakeMap(2);
    ASSERT_TRUE(map->AddNpc(wolf, SLogicVector(100, 100, 0)));
    ASSERT_TRUE(map->AddNpc(other, SLogicVector(200, 100, 0)));
    SNpcAI* ai = wolf->GetAICtrl();
    // Fills all eight actor slots; the write to index 8 after the loop is out of range and must
    // change nothing.
    for (i32 i = 0; i < 8; ++i) ai->SetAINpcData(i, other);
    ai->SetAINpcData(8, other);
    ai->ClearAllAINpcData();
    // Clearing covers slots 0 to 5 only. Slots 6 and 7 keep their actor and have to be overwritten
    // one by one.
    for (i32 i = 0; i < 8; ++i) EXPECT_EQ(ai->GetAINpcData(i), i >= 6 ? other : nullptr) << i;
    // An actor off this map reads as null.
    ai->SetAINpcData(0, buddy);
    EXPECT_EQ(ai->GetAINpcData(0), nullptr);
    ai->SetAIIntData(15, -2);
    // Integer slots run from 0 to 15; a write to 16 is dropped and a read from it gives 0.
    ai->SetAIIntData(16, 9);
    ai->ModAIIntData(15, 3);
    EXPECT_EQ(ai->GetAIIntData(15), 1);
    EXPECT_EQ(ai->GetAIIntData(16), 0);
    // Signed and unsigned setters share one slot, so 0xFFFFFFFE reads back as -2 through the
    // signed getter.
    ai->SetAIUIntData(1, 0xFFFFFFFEu);
    EXPECT_EQ(ai->GetAIIntData(1), -2);
    ai->SetAIStrData(1, "x");
    EXPECT_STREQ(ai->GetAIStrData(1), "x");
    // A string slot that was never set reads as an empty string, not as null.
    EXPECT_STREQ(ai->GetAIStrData(2), "");
    // Another actor's slots only when it has an AI.
    ai->SetNpcAIIntData(other, 0, 5);
    ai->SetNpcAIIntData(buddy, 0, 5);
    // The write to an actor without an AI is dropped silently, while buddy takes it without
    // standing on a map.
    EXPECT_EQ(other->GetAICtrl()->GetAIIntData(0), 0);
    EXPECT_EQ(buddy->GetAICtrl()->GetAIIntData(0), 5);
    SNpc* bear = Make(4, 1);
    EXPECT_EQ(bear->GetAICtrl()->GetAIParam(4), 44);
    EXPECT_EQ(bear->GetAICtrl()->GetAIParam(40), 0);
}

// A choice list is filled between the Beg and End calls with entries numbered from 1, each with a
// weight and a factor. Picking an entry scales its weight by the factor in percent and shares what
// it lost among the others, so repeated picks become less likely.
TEST_F(NpcAiTest, ActionSelectionCountsEntriesAndRebalancesWeights) {
    SNpcAI* ai = MakeWithId(1, 20)->GetAICtrl();
    ai->BegCrtActSelSys();
    ai->SetActSel(3, 50, 100);
    // The count is the number of entries set, not the highest index. Entry 3 alone gives a count
    // of 1, the total then looks at entry 1 only, and that one is empty, so nothing can be picked.
    // Entries therefore have to be set without gaps.
    EXPECT_EQ(ai->GetActSelCount(), 1);
    EXPECT_EQ(ai->GetActSelProb(3), 50);
    EXPECT_EQ(ai->GetActSelProb(21), 0);
    ai->EndCrtActSelSys();
    EXPECT_EQ(ai->GetActSelTotal(), 0);  // only entry 1 counts
    EXPECT_EQ(ai->DoActSel(), 0);

    struct Case {
        std::vector<std::pair<i32, i32>> sel;  // weight, factor
        u32 draw;
        i32 pick;
        std::vector<i32> after;
    };
    // In the first case draw 10 falls within entry 1's 50; it keeps 50% of that, 25, and the other
    // 25 goes to entry 2. In the third, entry 1 drops to 0 and its 20 is split 30 to 50: entry 2
    // gets 7.5, cut to 37 in all, and entry 3 ends at 63, so the total stays 100. In the last, the
    // other weight is 0, so the picked entry keeps its 100.
    for (const Case& c : std::vector<Case>{
             {{{50, 50}, {50, 50}}, 10, 1, {25, 75}},
             {{{50, 50}, {50, 50}}, 60, 2, {75, 25}},
             {{{20, 0}, {30, 100}, {50, 100}}, 0, 1, {0, 37, 63}},
             {{{100, 50}, {0, 100}}, 5, 1, {100, 0}},  // nothing left to share
         }) {
        ai->BegCrtActSelSys();
        for (size_t i = 0; i < c.sel.size(); ++i) ai->SetActSel(static_cast<i32>(i) + 1, c.sel[i].first, c.sel[i].second);
        ai->EndCrtActSelSys();
        // The draw is passed in to make the pick repeatable; DoActSel takes none.
        EXPECT_EQ(ai->DoActSelDraw(c.draw), c.pick) << c.draw;
        std::vector<i32> after;
        for (size_t i = 0; i < c.sel.size(); ++i) after.push_back(ai->GetActSelProb(static_cast<i32>(i) + 1));
        EXPECT_EQ(after, c.after) << c.draw;
    }
    ai->BegCrtActSelSys();
    ai->SetActSel(1, 10, 50);
    ai->EndCrtActSelSys();
    EXPECT_EQ(ai->DoActSel(), 1);
    // With no other entry to take the lost share, the weight stays at 10 despite its factor of 50.
    EXPECT_EQ(ai->GetActSelProb(1), 10);
}

// Anger raises an event and changes state flag 512 only on reaching the limit or on falling to
// zero, not at the values between.
TEST_F(NpcAiTest, AngerDecaysToZeroUnlessHeld) {
    SNpc* wolf = MakeWithId(1, 20);
    SNpcAI* ai = wolf->GetAICtrl();
    ai->SetAngerUpLimit(0, 100);
    ai->SetAngerDecayVal(30);
    ai->SetAnger(100);
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnAngerFull 3 " + Id(wolf)}));
    EXPECT_NE(wolf->GetStateFlags() & 512u, 0u);
    std::vector<i32> seen;
    for (i32 s = 0; s < 5; ++s) {
        ai->TimeTrigger1FPS();
        seen.push_back(ai->GetAnger());
    }
    // The last partial step stops at 0 instead of going to -20. The fifth call finds anger already
    // at 0, which is why OnAngerEmpty is logged once.
    EXPECT_EQ(seen, (std::vector<i32>{70, 40, 10, 0, 0}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnAngerEmpty 3 " + Id(wolf)}));
    EXPECT_EQ(wolf->GetStateFlags() & 512u, 0u);
    ai->SetAnger(50);
    ai->SetFlag(SNAF_NO_ANGER_DECAY, 1);
    ai->TimeTrigger1FPS();
    EXPECT_EQ(ai->GetAnger(), 50);
}

// A revive on an instance map is put off while a scene movie id is set. Until it completes, the AI
// does not tick and keeps its old data; TimeTrigger1FPS tries again.
TEST_F(NpcAiTest, ReviveWaitsForTheSceneMovie) {
    SMap* instance = MakeMap(1);
    ASSERT_TRUE(instance->IsGamingInstance());
    SNpc* wolf = MakeWithId(1, 20);
    ASSERT_TRUE(instance->AddNpc(wolf, SLogicVector(100, 100, 0)));
    SNpcAI* ai = wolf->GetAICtrl();
    ai->SetAIIntData(0, 4);
    ai->SetTimer(0, 1000, 3, 0);
    instance->SetSceneMovieId(9);
    ai->OnRevive();
    EXPECT_EQ(ai->CanTick(), 0u);
    // Forty ticks would have fired the 1000 ms timer twice, so the empty log shows that ticking is
    // blocked, not merely that nothing was due.
    for (i32 s = 0; s < 40; ++s) ai->Active20FPS();
    ai->TimeTrigger1FPS();
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(ai->GetAIIntData(0), 4);
    instance->SetSceneMovieId(0);
    ai->TimeTrigger1FPS();
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnRevive 3 " + Id(wolf)}));
    EXPECT_EQ(ai->CanTick(), 1u);
    // The integer slots and timers are wiped when the revive completes, not when it is asked for,
    // so values set for the new life have to come after that.
    EXPECT_EQ(ai->GetAIIntData(0), 0);
    EXPECT_EQ(ai->GetTimerRec(0).interval, SNpcAI::kUnset);
    // Without a map the revive waits too.
    SNpc* lost = MakeWithId(1, 21);
    lost->GetAICtrl()->OnRevive();
    EXPECT_EQ(lost->GetAICtrl()->CanTick(), 0u);
}

// Events wait in a queue that is handed over in order at the AI step and then emptied. A null
// sender is refused on arrival.
TEST_F(NpcAiTest, InteractionEventsAreQueuedUntilTheAIStep) {
    SNpc* wolf = MakeWithId(1, 20);
    SNpc* other = MakeWithId(1, 21);
    SMap* map = MakeMap(2);
    ASSERT_TRUE(map->AddNpc(wolf, SLogicVector(100, 100, 0)));
    ASSERT_TRUE(map->AddNpc(other, SLogicVector(200, 100, 0)));
    SNpcAI* ai = wolf->GetAICtrl();
    ai->RecvInterActEvent(other, 1, 2, 3, 4, 5);
    ai->RecvInterActEvent(nullptr, 9, 9, 9, 9, 9);
    ai->RecvInterActEvent(other, 6, 0, 0, 0, 0);
    // An event raised during delivery is dropped with the queue.
    ASSERT_EQ(env->DoString("AiRet.OnRecvInterAct = function(t, npc, from, p1) "
                            "if p1 == 1 then from:SendInterActEvent(npc, 7) end end"),
              1u);
    // With id 20 the step comes on the 20th tick, so 19 ticks must deliver nothing.
    for (i32 s = 0; s < 19; ++s) ai->Active20FPS();
    EXPECT_TRUE(Log().empty());
    ai->Active20FPS();
    const std::string head = "OnRecvInterAct 3 " + Id(wolf) + " " + Id(other);
    EXPECT_EQ(Log(), (std::vector<std::string>{head + " 1 2 3 4 5", head + " 6 0 0 0 0"}));
    EXPECT_EQ(ai->GetEventCount(), 0u);
    // A sender gone by delivery is nil; with flag 0x8 a dead actor takes none.
    ai->RecvInterActEvent(other, 2, 0, 0, 0, 0);
    // The sender is looked up at delivery: it leaves the map after queueing, and the handler still
    // runs, with nil in its place.
    map->RemoveNpc(other);
    for (i32 s = 0; s < 20; ++s) ai->Active20FPS();
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnRecvInterAct 3 " + Id(wolf) + " nil 2 0 0 0 0"}));
    ai->SetFlag(SNAF_DEAD_NO_EVENT, 1);
    wolf->SetDead(1);
    ai->RecvInterActEvent(other, 1, 0, 0, 0, 0);
    // The dead actor refuses the event on arrival, so nothing is left in the queue for a later
    // revive.
    EXPECT_EQ(ai->GetEventCount(), 0u);
}

// Some events are raised even for AI type 0, others are skipped. Of the four sent to the rock,
// only entering a player and entering a trap are logged; death and the map timer are not.
TEST_F(NpcAiTest, EventsCarryTypeAndActorAndSkipTypeZeroWhereTheyShould) {
    SNpc* rock = MakeWithId(2, 30);
    SNpcAI* none = rock->GetAICtrl();
    none->OnPlayerEnter(nullptr);
    none->OnDeath(-1);
    none->OnMapTimerTrig("t");
    none->OnNpcEnterTrap(rock, "gate", 4u);
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnPlayerEnter 0 " + Id(rock) + " nil",
                                               "OnNpcEnterTrap 0 " + Id(rock) + " " + Id(rock) + " gate 4"}));
    // With type 0 the request is allowed without asking the script, as the empty log shows.
    EXPECT_EQ(none->OnPlyReqLv(nullptr), 1u);
    EXPECT_TRUE(Log().empty());

    SNpc* wolf = MakeWithId(1, 31);
    SNpcAI* ai = wolf->GetAICtrl();
    struct Case {
        const char* ret;
        u32 allowed;
    };
    // Only a number counts as an answer. False, the string '0', nil, no return value and an error
    // all fall back to 1, while 0 refuses and 2 is passed through as it is.
    for (const Case& c : std::vector<Case>{{"false", 1}, {"'0'", 1}, {"function() end", 1}, {"nil", 1},
                                           {"0", 0}, {"2", 2}, {"function() error('x') end", 1}}) {
        ASSERT_EQ(env->DoString((std::string("AiRet.OnPlyReqLv = ") + c.ret).c_str()), 1u);
        EXPECT_EQ(ai->OnPlyReqLv(nullptr), c.allowed) << c.ret;
    }
    // Throws away the lines of the requests above, so the next check sees only the events that
    // follow.
    Log();
    // An index that matches no actor reaches the handler as nil; the event is still raised.
    ai->OnDeath(100000);
    ai->OnDeath(wolf->GetIndex());
    // Raises nothing, and neither does the OnBeUsedSkill call with a null skill below: four lines
    // are expected from six calls.
    ai->OnDlgCancel(-1, nullptr);
    ai->OnDlgCancel(3, wolf);
    ai->OnSkillDmgTrig(0xFFFFFFFFu, -1);
    ai->OnBeUsedSkill(wolf, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnDeath 3 " + Id(wolf) + " nil",
                                               "OnDeath 3 " + Id(wolf) + " " + Id(wolf),
                                               "OnDlgCancel 3 " + Id(wolf) + " obj",
                                               "OnSkillDmgTrig 3 " + Id(wolf) + " 4294967295 -1"}));
    ASSERT_EQ(env->DoString("AiRet.ExeDefFunc = function() error('no') end"), 1u);
    // Returns 0 when the handler fails and 1 when it runs, even if it returns nothing.
    EXPECT_EQ(ai->ExeDefFunc(4, "a", nullptr, "c"), 0u);
    ASSERT_EQ(env->DoString("AiRet.ExeDefFunc = nil"), 1u);
    EXPECT_EQ(ai->ExeDefFunc(4, "a", nullptr, "c"), 1u);
    // The null string arrives as an empty one, hence the two spaces. Only the last line is
    // compared because the log was not emptied between the two calls.
    EXPECT_EQ(Log().back(), "ExeDefFunc 3 " + Id(wolf) + " 4 a  c");
    // Without the table the AI carries on.
    ASSERT_EQ(env->DoString("NpcAi = nil"), 1u);
    // A missing table must not stop the caller: events do nothing, ExeDefFunc reports 0 and a
    // request is still allowed with 1.
    ai->OnTimeTrigger(1);
    EXPECT_EQ(ai->ExeDefFunc(1, "", "", ""), 0u);
    EXPECT_EQ(ai->OnPlyReqLv(nullptr), 1u);
}

// The action machine raises its events: a hurt's end (its kind, its vertical speed and the new doing), the
// first ground contact of a knock-away or of a death, and another actor's skill reaching the actor (not its own
// on itself).
TEST_F(NpcAiTest, HurtEndsLandingsAndSkillsUsedOnTheActorReachTheScripts) {
    SMap* map = MakeMap(2);
    ASSERT_NE(map, nullptr);
    SNpc* wolf = MakeWithId(1, 40);
    SNpc* rock = MakeWithId(2, 41);
    ASSERT_TRUE(wolf && rock);
    ASSERT_TRUE(map->AddNpc(wolf, SLogicVector(1000, 1000, 0)));
    ASSERT_TRUE(map->AddNpc(rock, SLogicVector(1100, 1000, 0)));
    SNpcAction* act = wolf->GetAction();
    act->ForceStand();
    // Drops whatever the set-up raised, so that the hurt's end is the only line expected.
    Log();
    ASSERT_EQ(wolf->ForceHurt(0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0), 1);
    // Runs the action in 50 ms steps until the hurt is over; the limit of 10 keeps a hurt that
    // never ends from hanging the test.
    for (int i = 0; i < 10 && wolf->GetDoing() == npcdo_hurt; ++i) act->Active(50);
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnHurtEnd 3 " + Id(wolf) + " 1 0 " + std::to_string(npcdo_stand)}));

    ASSERT_EQ(wolf->ForceHurt(0, 2, 10, 0, 40, 4, 0, 0, 5, 0, 1, 0), 1);
    // The second argument is 1 for a contact with the ground. Both calls report one, but only the
    // first raises OnLanded.
    act->OnActBarrier(0, 1, SLogicVector(10, 0, -40), 0, SLogicVector(0, 0, 1));
    act->OnActBarrier(0, 1, SLogicVector(10, 0, -20), 0, SLogicVector(0, 0, 1));
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnLanded 3 " + Id(wolf) + " 333"})) << "once, at the first contact";

    SSkill skill;
    skill.Init(1, skill_status_usable);
    // The actor is its own source here, and that must raise no event.
    wolf->OnSkillIn(wolf->GetIndex(), &skill);
    EXPECT_TRUE(Log().empty());
    wolf->OnSkillIn(rock->GetIndex(), &skill);
    const std::vector<std::string> used = Log();
    ASSERT_EQ(used.size(), 1u);
    // Only the start of the line is compared, because the text logged after the two actors is not
    // fixed by this test; rfind with position 0 is a starts-with check.
    EXPECT_EQ(used[0].rfind("OnBeUsedSkill 3 " + Id(wolf) + " " + Id(rock), 0), 0u) << used[0];

    // A death falling to the ground lands once as well.
    act->ForceStand();
    wolf->ForceDead(rock->GetIndex());
    ASSERT_EQ(wolf->GetDoing(), static_cast<u32>(npcdo_death));
    // Dying may log lines of its own, so the log is emptied before the landing is looked for.
    Log();
    act->OnActBarrier(0, 0, SLogicVector(0, 0, -10), 0, SLogicVector(0, 0, 1));
    EXPECT_TRUE(Log().empty()) << "no ground yet";
    act->OnActBarrier(0, 1, SLogicVector(0, 0, -40), 0, SLogicVector(0, 0, 1));
    act->OnActBarrier(0, 1, SLogicVector(0, 0, -20), 0, SLogicVector(0, 0, 1));
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnLanded 3 " + Id(wolf) + " 333"}));
}

// Each event looks its handler up by name: one replaced by a running event, not by a loaded file, is the one the
// next event calls.
TEST_F(NpcAiTest, AHandlerReplacedByAnEventAnswersTheNextEvent) {
    // The first handler replaces itself while it is running. If the AI kept a handler it had once
    // looked up, the second call would log 'first 2' instead of 'second 2'.
    SNpcAI* ai = MakeWithId(1, 20)->GetAICtrl();
    ASSERT_EQ(env->DoString("NpcAi.OnTimeTrigger = function(t, npc, p)\n"
                            "  AiLog[#AiLog + 1] = 'first ' .. p\n"
                            "  NpcAi.OnTimeTrigger = function(t, npc, p) AiLog[#AiLog + 1] = 'second ' .. p end\n"
                            "end"),
              1u);
    ai->OnTimeTrigger(1);
    ai->OnTimeTrigger(2);
    ai->OnTimeTrigger(3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"first 1", "second 2", "second 3"}));
}

// The boxes an event and the bindings give for an actor and its AI outlive full collections while the script
// keeps none (a weak table sees them again), and are the ones every other push gives; an actor that takes over
// the slot gets boxes of its own, the former actor's box is released and the new AI box is the new actor's.
TEST_F(NpcAiTest, ActorAndAIBoxesOutliveCollectionsAndSlotReuseGivesNewOnes) {
    SNpc* wolf = MakeWithId(1, 20);
    const i32 slot = wolf->GetIndex();
    // Seen has weak keys, so it does not keep the boxes alive: an entry found after a collection
    // means that something other than the script held the box. Same records that, and whether two
    // GetAICtrl calls give the very same object.
    ASSERT_EQ(env->DoString("Seen = setmetatable({}, {__mode = 'k'}) Same = {}\n"
                            "NpcAi.OnTimeTrigger = function(t, npc, p)\n"
                            "  local ai = npc:GetAICtrl()\n"
                            "  Same[#Same + 1] = tostring(Seen[npc] == true and Seen[ai] == true) .. ' ' ..\n"
                            "    tostring(rawequal(npc:GetAICtrl(), ai))\n"
                            "  Seen[npc] = true Seen[ai] = true\n"
                            "end"),
              1u);
    SNpcAI* ai = wolf->GetAICtrl();
    for (i32 p = 1; p <= 3; ++p) {
        ai->OnTimeTrigger(p);
        // Collects twice because Lua frees a userdata that has a finalizer only in a cycle after
        // the one that finalizes it.
        ASSERT_EQ(env->DoString("collectgarbage('collect') collectgarbage('collect')"), 1u);
    }
    EXPECT_EQ(TakeLines(env, "Same"), (std::vector<std::string>{"false true", "true true", "true true"}));
    // Pushed from C++, the box must be the one the events gave, which the lookup in Seen confirms.
    // The global Old then holds it past the actor's end.
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{wolf, "SNpc"}), 1u);
    ASSERT_EQ(env->SetGlobal("Old"), 1u);
    ASSERT_EQ(env->DoString("assert(Seen[Old])"), 1u);

    SNpcStore::Destroy(slot);
    SNpc* next = MakeWithId(2, 21);
    // The rest means something only if the new actor really takes the freed slot, so the test
    // stops here otherwise.
    ASSERT_EQ(next->GetIndex(), slot);
    // Template 2 has no AI; type 5 also differs from the wolf's 3, so a reading of 5 can come only
    // from the new actor's AI.
    next->GetAICtrl()->SetAIType(5);
    ASSERT_EQ(env->DoString("NpcAi.OnTimeTrigger = function(t, npc, p)\n"
                            "  Same[#Same + 1] = tostring(rawequal(Old, npc)) .. ' ' .. npc:GetAICtrl():GetAIType() .. ' ' ..\n"
                            "    tostring(pcall(Old.GetAICtrl, Old))\n"
                            "end"),
              1u);
    // Old is a different object from the new actor's box, and calling a method on it raises a
    // script error, which pcall turns into false instead of reaching the new actor.
    next->GetAICtrl()->OnTimeTrigger(1);
    EXPECT_EQ(TakeLines(env, "Same"), (std::vector<std::string>{"false 5 false"}));
}

TEST_F(NpcAiTest, AngerFromHitsAndItsEnds) {
    SNpc* wolf = MakeWithId(1, 20);
    SNpc* foe = MakeWithId(1, 21);
    SMap* field = MakeMap(2);
    ASSERT_TRUE(field->AddNpc(wolf, SLogicVector(100, 100, 0)));
    ASSERT_TRUE(field->AddNpc(foe, SLogicVector(200, 100, 0)));
    SNpcAI* ai = wolf->GetAICtrl();
    ai->SetAngerUpLimit(0, 100);
    // Sets 2 anger for each point of life lost and 5 for each hit.
    ai->SetAngeContrParam(2, 5);
    // Mana damage alone still counts as a hit: anger per hit, the event, no threat from life.
    ai->OnReciveDamage(foe->GetIndex(), 10, 0, nullptr);
    EXPECT_EQ(ai->GetAnger(), 5);
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnReciveDamage 3 " + Id(wolf) + " " + Id(foe) + " 10 0"}));
    ai->OnReciveDamage(foe->GetIndex(), 0, 20, nullptr);
    // A hit of 20 life adds 20 * 2 + 5 = 45 to the 5 already there. Threat takes the life damage
    // alone, 20.
    EXPECT_EQ(ai->GetAnger(), 50);
    EXPECT_EQ(ai->GetThreat()->GetNpcThreat(wolf->GetIndex(), foe->GetIndex()), 20);
    // Neither a hit without damage nor one without an attacker logs a line, so the single line
    // counted below belongs to the 20-point hit.
    ai->OnReciveDamage(foe->GetIndex(), 0, 0, nullptr);
    ai->OnReciveDamage(-1, 5, 5, nullptr);
    EXPECT_EQ(Log().size(), 1u);
    ai->SetAnger(3);
    // The flag is set by hand because 3 is far below the limit of 100; dropping to 0 must clear it
    // however it came to be set.
    wolf->SetBroadcastFlag(512, 1);
    Log();
    ai->SetAnger(-5);
    EXPECT_EQ(ai->GetAnger(), 0);
    EXPECT_EQ(wolf->GetStateFlags() & 512u, 0u);
    // Anger is already 0, so setting it again raises no second OnAngerEmpty.
    ai->SetAnger(0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"OnAngerEmpty 3 " + Id(wolf)}));
    // The limit caps; a hit while anger is held back only tells the script.
    ai->ModAngerByP(150);
    EXPECT_EQ(ai->GetAnger(), 100);
    EXPECT_EQ(ai->GetAngerPercent(), 100);
    ai->SetAnger(0);
    ai->SetFlag(SNAF_NO_ANGER_CONTR, 1);
    Log();
    ai->OnReciveDamage(foe->GetIndex(), 0, 20, nullptr);
    EXPECT_EQ(ai->GetAnger(), 0);
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(NpcAiTest, SpawnGroupsHearTheirLeader) {
    SMap* field = MakeMap(2);
    SNpc* lead = MakeWithId(1, 20);
    std::vector<SNpc*> group;
    ASSERT_TRUE(field->AddNpc(lead, SLogicVector(100, 100, 0)));
    for (u32 i = 0; i < 4; ++i) {
        // The last member comes from the template without an AI. Events pass it by, but killing
        // the group has to include it.
        SNpc* m = MakeWithId(i == 3 ? 2 : 1, 21 + i);
        m->SetSpawnGroup("pack");
        ASSERT_TRUE(field->AddNpc(m, SLogicVector(200 + 10 * static_cast<i32>(i), 100, 0)));
        group.push_back(m);
    }
    SNpcAI* ai = lead->GetAICtrl();
    ai->SendEventToSpawnGrp("pack", 1, 2, 3, 4, 5);
    EXPECT_EQ(group[0]->GetAICtrl()->GetEventCount(), 1u);
    EXPECT_EQ(group[3]->GetAICtrl()->GetEventCount(), 0u);  // no AI
    // The leader never joins "pack": it addresses the group by name, becomes its owner, and is
    // therefore left alive when the group is killed.
    ai->SetGrpNpcOwner("pack", lead);
    EXPECT_EQ(group[1]->GetOwner(), lead);
    ai->KillGrpNpc("pack");
    for (SNpc* m : group) EXPECT_TRUE(m->IsDead());
    EXPECT_FALSE(lead->IsDead());
}

TEST_F(NpcAiTest, ScriptsDriveTheAIThroughItsMethods) {
    SNpc* wolf = MakeWithId(1, 20);
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{wolf, "SNpc"}), 1u);
    ASSERT_EQ(env->SetGlobal("npc"), 1u);
    // One chunk runs setters and asserts together, so a failed assert or an unknown method makes
    // DoString return something other than 1. SetTimer is called with three arguments to show that
    // fast may be left out.
    EXPECT_EQ(env->DoString("local ai = npc:GetAICtrl() "
                            "ai:SetAIIntData(2, 40) ai:ModAIIntData(2, 2) ai:SetState(6) ai:SetTimer(1, 2000, 7) "
                            "ai:BegCrtActSelSys() ai:SetActSel(1, 30, 100) ai:SetActSel(2, 70, 100) ai:EndCrtActSelSys() "
                            "ai:SetIsRuntoSpawnPos(0) ai:SetAngerUpLimit(0, 10) ai:SetAnger(4) "
                            "assert(ai:GetAIIntData(2) == 42 and ai:GetState() == 6 and ai:GetAIType() == 3) "
                            "assert(ai:IsEnabled() == 1 and ai:GetTimerWaitTime(1) == 1000 and ai:GetActSelProb(2) == 70) "
                            "assert(ai:GetIsRuntoSpawnPos() == 0 and ai:GetAnger() == 4 and ai:GetAngerUpLimit() == 10) "
                            "assert(ai:IsDoAction(0) == 1 and ai:GetAINpcData(0) == nil)"),
              1u);
    // The omitted argument must have come out as 0, an ordinary timer.
    EXPECT_EQ(wolf->GetAICtrl()->GetTimerRec(1).fast, 0u);
    // Wrong types and missing arguments have to raise a script error instead of being converted.
    for (const char* bad : {"npc:GetAICtrl():SetAIIntData('abc', 1)", "npc:GetAICtrl():SetAIStrData(0, {})",
                            "npc:GetAICtrl():SetAINpcData(0, 5)", "npc:GetAICtrl():GetAIIntData()"})
        EXPECT_EQ(env->DoString(bad), 0u) << bad;
    // Slot 0 is where 'abc' would land if it were turned into the number 0, so this checks that
    // the refused call wrote nothing.
    EXPECT_EQ(wolf->GetAICtrl()->GetAIIntData(0), 0);
}

}  // namespace
}  // namespace orvtest
