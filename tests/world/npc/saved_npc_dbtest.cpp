// The saved NPCs on the test database: the procedures give back a save and a placement with every column as
// written and a deletion takes both rows away; the NPC module's saves, deletions, autosave and shut-down steps,
// its load query and the restoring of a result row; an actor gone for good leaves storage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/runner_mgr.h"
#include "core/server_core.h"
#include "core/svr_startup_cfg.h"
#include "core/world_core.h"
#include "db/db_datatable.h"
#include "logging/logic_procedure.h"
#include "platform/thread.h"
#include "tests/support/core_db.h"
#include "tests/support/db_support.h"
#include "tests/world/npc/npc_fixture.h"
#include "core/global_services.h"
#include "platform/logic_uuid.h"
#include "world/map/map_template.h"

namespace {

// One result row. The cells are byte strings with their own length, so binary columns keep their
// embedded zeros.
struct SRow {
    std::vector<std::string> cells;
};

// A runner core that copies each database answer into plain vectors, in order of arrival, so that
// a test can compare them after the result object is gone. With set filled in it also hands the
// module its answers, which lets the module go on with its next step from inside Wait.
class NpcDbCore final : public SServerCore {
public:
    explicit NpcDbCore(SRUNNER_CORE_TYPE type = SRCT_WORLD) : SServerCore(type) {}
    void CoreProc(const std::atomic<u32>*) override {}
    i32 Open(const orvtest::DbConfig& db) { return orvtest::OpenCoreDb(*this, db); }
    // The count is the total since the core was made, not the number of new answers. After 20000
    // rounds of about 1 ms it returns without an error, so callers assert on the number of answers
    // afterwards.
    void Wait(size_t count) {
        for (u32 i = 0; i < 20000 && answers.size() < count; ++i) {
            ProcessDBResults();
            if (answers.size() < count) SThreadSleep(1);
        }
    }
    void ProcessDbRet(IProcResult* r) override {
        u32 n = 0;
        const u8* ctx = r->GetParam(n);
        contexts.emplace_back(ctx ? std::string(reinterpret_cast<const char*>(ctx), n) : std::string());
        // Taken before the module runs, since the module may send its next saves while it handles
        // this very answer.
        savesBefore.push_back(SGetGlobalService()->GetProcCount(kProcSaveNpc));
        // The first context byte routes the answer: 2 belongs to the NPC module. Tests that put 9
        // there get their own answers recorded without the module seeing them.
        if (set && ctx && n >= 1 && ctx[0] == 2) set->ProcessDbRet(r);
        std::vector<SRow> rows;
        for (u32 i = 0; i < r->GetRowCount(); ++i) {
            SRow row;
            for (u32 c = 0; c < r->GetColCount(); ++c) {
                const char* p = nullptr;
                const u32 n = r->GetData(i, c, p);
                // A null cell and an empty one both end up as an empty string here.
                row.cells.emplace_back(p ? std::string(p, n) : std::string());
            }
            rows.push_back(row);
        }
        answers.push_back(rows);
        codes.push_back(r->GetExeCode());
    }
    std::vector<std::vector<SRow>> answers;
    std::vector<i32> codes;
    // Each answer's context and the SaveNpc calls made before the module saw it; the module answers go to.
    std::vector<std::string> contexts;
    std::vector<i32> savesBefore;
    SNpcSet* set = nullptr;
};

// Runs the bare procedures with no NPC module: core.set stays null, so answers are recorded and go
// no further. The scope is declared after the core it points to and is therefore destroyed before
// it.
class SavedNpcDb : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        ASSERT_EQ(core.Open(db), 1);
    }
    void TearDown() override { core.UnitDBProcs(); }
    orvtest::DbConfig db;
    NpcDbCore core;
    SCurRunnerCoreScope scope{&core, 3};
};

TEST_F(SavedNpcDb, SavedRowsComeBackWithTheirPlaceAndGoOnDelete) {
    u8 ctx[2] = {2, 0};
    const char uuid[] = "npc-'quoted'-1";
    // A zero byte, a quote and a backslash inside the data: the length has to be given as 5, and
    // the cell must come back without being cut or changed by quoting.
    const std::string status("\x01\x00'\\\x02", 5);
    u8 user[4] = {1, 0, 7, 0};
    // 34 bytes is the size of a full value record: a 2-byte head and eight 4-byte values.
    u8 value[34] = {1, 0};
    for (int i = 2; i < 34; ++i) value[i] = static_cast<u8>(i);
    const char describe[] = "a tent";
    ASSERT_EQ(SDBAddNpcMapRelation(uuid, 5, 0, 100, 200, 30, ctx, 2, -1), 1);
    ASSERT_EQ(SDBSaveNpc(uuid, "master-1", "Alys", 3, 90, 40, 7, SBinary{status.data(), 5}, SBinary{user, 4},
                         1234567u, "Tent", SBinary{describe, sizeof describe}, SBinary{value, 34}, ctx, 2, -1),
              1);
    // A null UUID asks for the whole map, and -1 also matches the row that was placed under 0. The
    // query is the third call, so its rows are in answers[2].
    ASSERT_EQ(SDBQueryNpcMapRelation(nullptr, 5, -1, ctx, 2, -1), 1);
    core.Wait(3);
    ASSERT_EQ(core.answers.size(), 3u);
    const std::vector<SRow>& rows = core.answers[2];
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<std::string>& c = rows[0].cells;
    // The first 13 columns are those of the save in argument order; the last three are the
    // position from the placement.
    ASSERT_EQ(c.size(), 16u);
    EXPECT_EQ(c[0], uuid);
    EXPECT_EQ(c[1], "master-1");
    EXPECT_EQ(c[2], "Alys");
    EXPECT_EQ(c[3], "3");
    EXPECT_EQ(c[4], "90");
    EXPECT_EQ(c[5], "40");
    EXPECT_EQ(c[6], "7");
    EXPECT_EQ(c[7], status);
    EXPECT_EQ(c[8], std::string(reinterpret_cast<char*>(user), 4));
    EXPECT_EQ(c[9], "1234567");
    EXPECT_EQ(c[10], "Tent");
    // The terminator was saved too, so the cell is 7 bytes long and not 6.
    EXPECT_EQ(c[11], std::string(describe, sizeof describe));
    EXPECT_EQ(c[12], std::string(reinterpret_cast<char*>(value), 34));
    EXPECT_EQ(c[13], "100");
    EXPECT_EQ(c[14], "200");
    EXPECT_EQ(c[15], "30");
    // Another map has none; a second save replaces the row.
    ASSERT_EQ(SDBQueryNpcMapRelation(nullptr, 6, -1, ctx, 2, -1), 1);
    // Life goes from 90 to 10, the level from 7 to 8, and the status is now empty. If the save
    // added a row instead of replacing one, the query below would give two rows.
    ASSERT_EQ(SDBSaveNpc(uuid, "master-1", "Alys", 3, 10, 40, 8, SBinary{nullptr, 0}, SBinary{user, 4}, 1234567u,
                         "Tent", SBinary{describe, sizeof describe}, SBinary{value, 34}, ctx, 2, -1),
              1);
    ASSERT_EQ(SDBQueryNpcMapRelation(uuid, 5, 0, ctx, 2, -1), 1);
    ASSERT_EQ(SDBDeleteNpc(uuid, ctx, 2, -1), 1);
    ASSERT_EQ(SDBQueryNpcMapRelation(nullptr, 5, -1, ctx, 2, -1), 1);
    // Answers 3 to 7 are the query of map 6, the second save, the query by UUID, the delete and
    // the last query of map 5.
    core.Wait(8);
    ASSERT_EQ(core.answers.size(), 8u);
    EXPECT_TRUE(core.answers[3].empty());
    ASSERT_EQ(core.answers[5].size(), 1u);
    EXPECT_EQ(core.answers[5][0].cells[4], "10");
    EXPECT_EQ(core.answers[5][0].cells[6], "8");
    EXPECT_EQ(core.answers[5][0].cells[7], "");
    EXPECT_TRUE(core.answers[7].empty());
    for (i32 code : core.codes) EXPECT_EQ(code, 0);
}

struct MapTemplates : SMapTemplateSetCreator {
    explicit MapTemplates(const std::string& path) { m_path = path; }
};

// The shut-down clock's time in milliseconds. It stands at namespace scope because the lambda that
// reads it captures nothing.
u64 g_ms = 0;

// Template 1 is savable, 2 is not. Map template 1 is a plain map, 2 an instance.
class SavedNpcSet : public orvtest::NpcWorld {
protected:
    std::vector<orvtest::NpcRow> Templates() const override {
        std::vector<orvtest::NpcRow> rows = {{{"npcta_name", "Tent"}, {"npcta_type", "1"}, {"npcta_cansave", "1"}},
                                             {{"npcta_name", "Boar"}, {"npcta_type", "1"}}};
        // Limits above the saved life and mana, which read no higher than their limits.
        for (orvtest::NpcRow& r : rows)
            for (int g = 0; g < 4; ++g)
                for (const char* a : {"npcta_life_", "npcta_mana_"}) {
                    // The columns come in four groups of four; this fills the first and last of
                    // each, so 0, 4, 8 and 12 get 100 and 3, 7, 11 and 15 get 1000.
                    r[a + std::to_string(4 * g)] = "100";
                    r[a + std::to_string(4 * g + 3)] = "1000";
                }
        return rows;
    }
    // The file has to be on disk before the creator that reads it is registered. The manager gets
    // a raw pointer, so the fixture keeps ownership in maps.
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        ASSERT_TRUE(orvtest::WriteFile(dir.file("maptemplate.txt"), "map_id\tmap_isinstance\r\n0\t0\r\n1\t0\r\n2\t1\r\n"));
        maps = std::make_unique<MapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
    }
    void SetUp() override {
        ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1);
        orvtest::NpcWorld::SetUp();
        ASSERT_EQ(SNpcStore::InitSlots(512, 4), 1u);
        map = MakeMap(1);
        ASSERT_NE(map, nullptr);
        std::string why;
        ASSERT_TRUE(orvtest::SharedDb(db, &why)) << why;
        ASSERT_EQ(core.Open(db), 1);
        // Hooked up last, once the actor slots, the map and the connection are ready for whatever
        // the module does with an answer.
        core.set = &set;
    }
    void TearDown() override {
        // Unhooked first, so that no late answer reaches the module while it is being taken down.
        // The module goes before the base world in which its actors stand.
        core.set = nullptr;
        core.UnitDBProcs();
        set.Unit();
        orvtest::NpcWorld::TearDown();
    }
    // An actor of template tpl on the map; a non-empty uuid makes a savable template's actor savable.
    SNpc* Place(u32 tpl, const std::string& uuid) {
        // The index Create returns is turned into a pointer by the store. The result can be null,
        // so callers assert on it before use.
        SNpc* n = SNpcStore::GetNpc(set.Create(tpl, 1, map->GetIndex(), SLogicVector(100, 100, 0), 0, 0, 1, 0, nullptr,
                                               0, 0, nullptr, "", 0, 0, -1, -1));
        // Every actor gets a UUID of its own; an empty one makes it unsavable.
        if (n) n->SetUUID(SLUUID(uuid.c_str()));
        return n;
    }
    // Counts calls at the moment they are made, not when they are answered. The counter belongs to
    // the global service and runs on across tests, so tests compare it with a value taken earlier.
    i32 Saves() const { return SGetGlobalService()->GetProcCount(kProcSaveNpc); }

    orvtest::DbConfig db;
    // Not a world core: nothing here may take it for one.
    NpcDbCore core{SRCT_CENTER};
    SCurRunnerCoreScope scope{&core, 3};
    SNpcSet set;
    SMap* map = nullptr;
    std::unique_ptr<MapTemplates> maps;
};

TEST_F(SavedNpcSet, ShutDownSavesInStepsOf32EachAfterTheAnswerToTheStepsLastSave) {
    for (int i = 0; i < 70; ++i) ASSERT_NE(Place(1, "shut-" + std::to_string(i)), nullptr);
    // Neither an actor of an unsavable template nor one without a UUID is saved.
    ASSERT_NE(Place(2, "shut-boar"), nullptr);
    ASSERT_NE(Place(1, ""), nullptr);
    const i32 before = Saves();
    set.NotifyShutdown();
    // NotifyShutdown sends the first step itself, before any answer has been read. State 1 means
    // saves are still outstanding, and ShutdownLoop returns 0 as long as that is so.
    EXPECT_EQ(Saves() - before, 32);
    EXPECT_EQ(set.GetSaveState(), 1u);
    EXPECT_EQ(set.ShutdownLoop(), 0u);
    // Wait drives the whole shut-down: each answer goes to the module, and the last answer of a
    // step makes it send the next one.
    core.Wait(70);
    ASSERT_EQ(core.contexts.size(), 70u);
    for (u32 k = 0; k < 70; ++k) {
        // Answer k + 1 of the steps 32, 32, 6 came after exactly the saves of its own step.
        EXPECT_EQ(core.savesBefore[k] - before, k < 32 ? 32 : k < 64 ? 64 : 70) << k;
        const u32 seq = k + 1;
        // A save's context is the module byte 2, the kind 0 and a 4-byte sequence number that
        // starts at 1. Comparing it by position also shows that answers come in the order of the
        // saves.
        EXPECT_EQ(core.contexts[k], std::string("\x02\x00", 2) + std::string(reinterpret_cast<const char*>(&seq), 4))
            << k;
    }
    EXPECT_EQ(Saves() - before, 70);
    EXPECT_EQ(set.GetSaveState(), 2u);
    EXPECT_EQ(set.ShutdownLoop(), 1u);
    for (i32 code : core.codes) EXPECT_EQ(code, 0);
}

// Follows one actor through a save and a query to pin the byte layout of its records, then through
// a delete to show how an unanswered delete holds up the shut-down.
TEST_F(SavedNpcSet, RecordsOfASaveComeBackAndDeletesArePendingUntilAnswered) {
    SNpc* n = Place(1, "rec-1");
    ASSERT_NE(n, nullptr);
    n->SetUserId(0x12345);
    for (u32 i = 0; i < 6; ++i) n->SetValueBuffVal(i, static_cast<i32>(10 + i), 0);
    n->SetUnValueBuffVal(0, 0xA0B0C0D0u);
    n->SetUnValueBuffVal(1, 7);
    n->SetDescribe("a tent", 6);
    n->SetMasterName("Alys");
    u8 ctx[2] = {9, 0};
    ASSERT_EQ(SDBAddNpcMapRelation("rec-1", 1, 0, 100, 100, 0, ctx, 2, -1), 1);
    ASSERT_EQ(set.SaveNpc(n->GetIndex()), 1u);
    ASSERT_EQ(SDBQueryNpcMapRelation("rec-1", 1, -1, ctx, 2, -1), 1);
    core.Wait(3);
    ASSERT_EQ(core.answers.size(), 3u);
    ASSERT_EQ(core.answers[2].size(), 1u);
    const std::vector<std::string>& c = core.answers[2][0].cells;
    EXPECT_EQ(c[2], "Alys");
    EXPECT_EQ(c[3], "1");
    // The user record is a 2-byte head of 1 and the low 16 bits of the id, low byte first: 0x12345
    // is cut to 0x2345 and stored as 45 23.
    EXPECT_EQ(c[8], std::string("\x01\x00\x45\x23", 4));
    EXPECT_EQ(c[11], std::string("a tent", 7));
    std::string values("\x01\x00", 2);
    // The six signed values come first and the two unsigned ones after them, behind the 2-byte
    // head: 2 + 8 * 4 = 34 bytes.
    const u32 v[8] = {10, 11, 12, 13, 14, 15, 0xA0B0C0D0u, 7};
    values.append(reinterpret_cast<const char*>(v), sizeof v);
    EXPECT_EQ(c[12], values);
    EXPECT_EQ(core.contexts[1], std::string("\x02\x00\x01\x00\x00\x00", 6));

    // A delete keeps the shut-down waiting for its answer even with nothing left to save.
    ASSERT_EQ(set.DelSavedNpc(n->GetIndex()), 1u);
    EXPECT_EQ(set.GetDeleteSeq(), 1u);
    // With the actor gone there is nothing to save, so the state goes straight to 2. ShutdownLoop
    // still returns 0, which leaves the open delete as the sole thing it waits for.
    set.Destroy(n->GetIndex());
    const i32 before = Saves();
    set.NotifyShutdown();
    EXPECT_EQ(Saves(), before);
    EXPECT_EQ(set.GetSaveState(), 2u);
    EXPECT_EQ(set.ShutdownLoop(), 0u);
    core.Wait(4);
    ASSERT_EQ(core.contexts.size(), 4u);
    // Kind 2 marks a delete. Its sequence number is 1 although save 1 went out earlier, so deletes
    // are numbered apart from saves. Once this answer is handled, GetDeleteSeq falls back to 0.
    EXPECT_EQ(core.contexts[3], std::string("\x02\x02\x01\x00\x00\x00", 6));
    EXPECT_EQ(set.GetDeleteSeq(), 0u);
    EXPECT_EQ(set.ShutdownLoop(), 1u);
}

TEST_F(SavedNpcSet, AutosaveLooksAtOneActorPerPassAndSavesOnlyThoseThatNeedIt) {
    SNpc* a = Place(1, "auto-a");
    SNpc* b = Place(1, "auto-b");
    ASSERT_NE(Place(2, "auto-boar"), nullptr);
    ASSERT_TRUE(a && b);
    // Both were just created: neither is dirty nor 300 s past its last save until marked.
    a->MarkSaved(static_cast<u32>(SUnixTimeStamp()));
    // The save time is set to now, so that the 300 s rule cannot trigger and the force mark below
    // is the one reason to save.
    b->MarkSaved(static_cast<u32>(SUnixTimeStamp()));
    a->SetForceSave(1);
    b->SetForceSave(1);
    const i32 before = Saves();
    std::vector<i32> made;
    for (int pass = 0; pass < 4; ++pass) {
        set.AutoSaveNpc();
        made.push_back(Saves() - before);
    }
    // The first two passes save one marked actor each. The other two add nothing: the boar's
    // template is not savable, and an actor already saved is no longer marked.
    EXPECT_EQ(made, (std::vector<i32>{1, 2, 2, 2}));
    // The mark is cleared when the save is sent: no answer has been read at this point.
    EXPECT_EQ(a->IsNeedSave(), 0u);
    EXPECT_EQ(b->IsNeedSave(), 0u);
    // Takes in the two open answers before the fixture closes the connection.
    core.Wait(2);
}

TEST_F(SavedNpcSet, ShutDownIsDoneAtOnceWithNothingToSaveAndGivesUpOnASilentDatabaseAfter10s) {
    SNpcSet::SetShutdownClock([] { return g_ms; });
    g_ms = 5000;
    ASSERT_NE(Place(2, "silent-boar"), nullptr);
    // The boar cannot be saved, so there is no step to wait for and the state is 2 at once. The
    // same module can be notified again, and the second call below starts over with the tent.
    set.NotifyShutdown();
    EXPECT_EQ(set.GetSaveState(), 2u);
    EXPECT_EQ(set.ShutdownLoop(), 1u);
    // No answer is read from here on.
    ASSERT_NE(Place(1, "silent-tent"), nullptr);
    set.NotifyShutdown();
    EXPECT_EQ(set.GetSaveState(), 1u);
    struct {
        u64 at;
        // The wait starts at 5000 and the limit is passed only after more than 10000 ms: at 15000
        // exactly 10000 have gone by and it still waits, at 15001 it gives up.
        u32 done;
    } cases[] = {{5000, 0}, {15000, 0}, {15001, 1}};
    for (const auto& c : cases) {
        g_ms = c.at;
        EXPECT_EQ(set.ShutdownLoop(), c.done) << c.at;
    }
    // The clock is static and would outlive this test; without the reset, later shut-downs would
    // read g_ms.
    SNpcSet::SetShutdownClock(nullptr);
    core.Wait(1);
}

TEST_F(SavedNpcSet, OnlyMapsThatAreNoInstancesAskForTheirSavedActors) {
    struct {
        u32 mapTemplate;
        size_t queries;
    } cases[] = {{2, 0}, {9, 0}, {1, 1}};
    // Map template 2 is an instance and 9 is not in the table, so neither sends a query. Template
    // 1 sends one.
    for (const auto& c : cases) {
        const i32 before = SGetGlobalService()->GetProcCount(kProcQueryNpcMapRelation);
        set.LoadNpcByMap(c.mapTemplate, -1, 4);
        EXPECT_EQ(static_cast<size_t>(SGetGlobalService()->GetProcCount(kProcQueryNpcMapRelation) - before), c.queries)
            << c.mapTemplate;
    }
    core.Wait(1);
    ASSERT_EQ(core.contexts.size(), 1u);
    const u32 tail[2] = {1, 4};
    // A load's context is the module byte 2, the kind 1, then the map template and the last
    // argument as 4-byte numbers, here 1 and 4: 10 bytes in all. The -1 is not carried along.
    EXPECT_EQ(core.contexts[0], std::string("\x02\x01", 2) + std::string(reinterpret_cast<const char*>(tail), 8));
    EXPECT_EQ(core.codes[0], 0);
}

// A load answer's row built by hand: the 16 columns, each given as bytes.
struct LoadRow {
    std::vector<std::string> cells;
};

// Varies just what the cases need. The rest is fixed: life 55, mana 22, level 4, an empty status,
// creation time 1234 and the position 300, 400, 0.
LoadRow Row(const std::string& uuid, u32 tpl, const std::string& user, const std::string& values) {
    const char describe[] = "a tent";
    return {{uuid, "master-9", "Alys", std::to_string(tpl), "55", "22", "4", "", user, "1234", "Tent of Alys",
             std::string(describe, sizeof describe), values, "300", "400", "0"}};
}

TEST_F(SavedNpcSet, ARowIsRestoredWithItsRecordsCutOrFilledToSize) {
    std::string values("\x01\x00", 2);
    for (u32 v : {10u, 11u, 12u, 13u, 14u, 15u, 0xA0B0C0D0u, 7u}) values.append(reinterpret_cast<const char*>(&v), 4);
    // The 2-byte head, the id 0x3039 with its low byte first, and two surplus bytes that must not
    // find their way into the id.
    const std::string longUser("\x01\x00\x39\x30\xFF\xFF", 6);
    const std::vector<LoadRow> rows = {
        Row("row-full", 1, longUser, values + "extra"),
        Row("row-short", 1, std::string("\x01\x00", 2), values.substr(0, 6)),
        Row("row-unsavable", 2, longUser, values),
        Row("row-unknown", 9, longUser, values),
    };
    // The table works on this buffer, which is declared first and so outlives it.
    std::vector<u8> buf(1 << 16);
    SDataTable t;
    ASSERT_EQ(t.Init(buf.data(), static_cast<u32>(buf.size())), 1);
    ASSERT_EQ(t.SetRowColCount(static_cast<u32>(rows.size()), 16), 1);
    for (u32 r = 0; r < rows.size(); ++r)
        for (u32 c = 0; c < 16; ++c)
            ASSERT_EQ(t.AppendData(r, c, rows[r].cells[c].data(), static_cast<u32>(rows[r].cells[c].size())), 1);
    SLogicVector elsewhere(700, 800, 0);
    struct {
        i32 row;
        SLogicVector* pos;
        u32 checkSavable;
        // Row 2 has an unsavable template: it is refused while checkSavable is 1 and restored when
        // it is 0. Row 3 names an unknown template and fails even unchecked, as do row 4, one past
        // the end, and -1.
        bool restored;
    } cases[] = {{0, nullptr, 1, true}, {1, nullptr, 1, true}, {2, nullptr, 1, false}, {2, &elsewhere, 0, true},
                 {3, nullptr, 0, false}, {4, nullptr, 0, false}, {-1, nullptr, 0, false}};
    for (const auto& c : cases) {
        SNpc* n = set.OnLoadedSingle(&t, c.row, map->GetIndex(), c.pos, c.checkSavable, 1, 1);
        ASSERT_EQ(n != nullptr, c.restored) << c.row;
        if (!n) continue;
        const LoadRow& row = rows[static_cast<size_t>(c.row)];
        EXPECT_EQ(std::string(n->GetUUIDStr()), row.cells[0]);
        EXPECT_EQ(std::string(n->GetMasterUUIDStr()), "master-9");
        EXPECT_EQ(std::string(n->GetMasterName()), "Alys");
        EXPECT_EQ(std::string(n->GetName()), "Tent of Alys");
        EXPECT_EQ(std::string(n->GetDescribe()), "a tent");
        EXPECT_EQ(n->GetLife(), 55);
        EXPECT_EQ(n->GetMana(), 22);
        EXPECT_EQ(n->GetLevel(), 4);
        EXPECT_EQ(n->GetCreateTime(), 1234u);
        EXPECT_FALSE(n->IsDead());
        EXPECT_TRUE(n->GetStatusList()->GetStatuses().empty());
        EXPECT_EQ(n->GetMap(), map);
        // A position given by the caller takes precedence over the saved one, so row 2 appears at
        // 700, 800 and not at 300, 400.
        const SLogicVector at = c.pos ? *c.pos : SLogicVector(300, 400, 0);
        EXPECT_EQ(n->GetX(), at.x);
        EXPECT_EQ(n->GetY(), at.y);
        // Row 1 is the short one. Its user record is a head without an id, so the id reads 0; its
        // value record ends after the first value, so value 0 is still 10 and the rest are filled
        // with 0.
        const bool full = c.row != 1;
        EXPECT_EQ(n->GetUserId(), full ? 0x3039u : 0u) << c.row;
        EXPECT_EQ(n->GetValueBuffVal(0), 10);
        EXPECT_EQ(n->GetValueBuffVal(1), full ? 11 : 0);
        EXPECT_EQ(n->GetValueBuffVal(5), full ? 15 : 0);
        EXPECT_EQ(n->GetUnValueBuffVal(0), full ? 0xA0B0C0D0u : 0u);
        EXPECT_EQ(n->GetUnValueBuffVal(1), full ? 7u : 0u);
        set.Destroy(n->GetIndex());
    }
}

TEST_F(SavedNpcSet, AnActorGoneForGoodLeavesStorageAndIsNotSavedOnItsWayOut) {
    // The actors die on a world whose NPC module deletes what they left in storage.
    SSetWorldModuleFactory([](u32 slot, u32) -> IWorldLogicModule* {
        // The world gets an NPC module and no others.
        return slot == SWM_NPCSET ? new (std::nothrow) SNpcSet : nullptr;
    });
    SWorldCore world(1, nullptr);
    // The factory is needed only while the world is being built; it is global, so it is taken back
    // at once.
    SSetWorldModuleFactory(nullptr);
    ASSERT_EQ(orvtest::OpenCoreDb(world, db), 1);
    const char* ways[] = {"dies", "removed"};
    u8 ctx[2] = {9, 0};
    for (const char* way : ways) {
        const std::string uuid = std::string("gone-") + way;
        SNpc* n = Place(1, uuid);
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(SDBAddNpcMapRelation(uuid.c_str(), 1, 0, 100, 100, 0, ctx, 2, -1), 1);
        ASSERT_EQ(set.SaveNpc(n->GetIndex()), 1u);
        // Stored before it goes: the delete runs on the world's own connection.
        const size_t stored = core.answers.size() + 2;
        core.Wait(stored);
        ASSERT_EQ(core.answers.size(), stored);
        const i32 saves = Saves();
        {
            // Makes the world the current core, so SGetNpcSet gives its module and not the
            // fixture's set. The block's end switches back to the fixture's core for the next
            // round.
            SCurRunnerCoreScope onWorld(&world, 1);
            ASSERT_NE(SGetNpcSet(), nullptr);
            if (std::string(way) == "dies") {
                n->KillSelf(nullptr);
                n->OnDeathComplete();
            } else {
                // This way skips the death steps, yet it must lead to the same result: the actor
                // is marked removed and one delete is pending.
                n->ForceImeDead();
            }
            EXPECT_TRUE(n->IsRemoved()) << way;
            EXPECT_EQ(SGetNpcSet()->GetDeleteSeq(), 1u) << way;
            // The module's destroy takes it off the map, whose leave step saves live actors.
            set.Destroy(n->GetIndex());
            EXPECT_EQ(Saves(), saves) << way;
            // The delete's answer arrives on the world's connection, which core.Wait does not
            // read, so the world is polled here with the same limit of 20000 rounds.
            for (u32 i = 0; i < 20000 && SGetNpcSet()->GetDeleteSeq() != 0; ++i) {
                world.ProcessDBResults();
                SThreadSleep(1);
            }
            EXPECT_EQ(SGetNpcSet()->GetDeleteSeq(), 0u) << way;
        }
    }
    // What a restarted server would read for the map holds neither.
    const size_t before = core.answers.size();
    ASSERT_EQ(SDBQueryNpcMapRelation(nullptr, 1, -1, ctx, 2, -1), 1);
    core.Wait(before + 1);
    ASSERT_EQ(core.answers.size(), before + 1);
    for (const SRow& r : core.answers.back()) {
        ASSERT_FALSE(r.cells.empty());
        // rfind with position 0 returns 0 just when the UUID begins with the prefix. Rows that
        // others left on the map do not matter here.
        EXPECT_NE(r.cells[0].rfind("gone-", 0), 0u) << r.cells[0];
    }
    // The fixture's TearDown closes the connection of core alone, so the world's has to be closed
    // here.
    world.UnitDBProcs();
}

}  // namespace
