// One login of a full role: a role of the sample's top level whose every block holds the most the sample lets
// it hold (every cell of the bag, the store and the treasure bag at their start sizes filled with the sample's
// items, pets up to its pet room with every extension, the 90 rides the block holds, a task book with every
// value, a thousand finished tasks and every note) is handed over by the center, loads its base row and blocks
// from the database and enters the game. The ratio: the login's wall time from the hand-off until the player
// is in the game and every database call of the login is answered, against the login's own procedure calls
// (read back from the server's general log) run back to back on one client-library connection to the same
// server, each answer read whole: both send the same calls. Beside it the world core's own processor time per
// login (its thread's CPU clock over those passes) and the logins a second one world core can take at that
// cost; that processor time against the raw calls was the ratio once, but the calls' time is the database's,
// which the world core never spends, so it is printed as the old ceiling. A plain program on the player tests'
// world fixture (a real world core, a fake center and fake clients).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/db_replay.h"
#include "tests/support/item_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/itemlist.h"
#include "world/item/itemmgr.h"
#include "world/pet/creature_list.h"
#include "world/pet/pet_cfgs.h"
#include "world/pet/pet_stores.h"
#include "world/pet/ride_list.h"
#include "world/player/player_cfgs.h"
#include "world/task/playertask.h"

namespace {

using orvbench::Median;

const int kRounds = orvbench::Few(7, 2);
constexpr char kRole[] = "FullRole";
constexpr i32 kItemBlocks = 4096;

double ThreadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// What a loaded role holds; the login is checked against the counts the filled role saved.
struct SHeld {
    i32 items = 0, pets = 0, rides = 0;
    u32 notes = 0, lastValue = 0;
    bool operator==(const SHeld& o) const {
        return items == o.items && pets == o.pets && rides == o.rides && notes == o.notes && lastValue == o.lastValue;
    }
};

class LoginWorld : public wptest::WorldPlayers {
public:
    explicit LoginWorld(const orvtest::DbConfig& c) : m_cfg(c) {}
    bool TestDb(orvtest::DbConfig& config, std::string*) override {
        config = m_cfg;
        return true;
    }
    void TestBody() override {}
    bool Start() {
        if (!g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), kItemBlocks)) return false;
        g_Items.blocks = kItemBlocks;
        if (!SCreatureStore::InitSlots(1024) || !SRideStore::InitSlots(256)) return false;
        SSetCfgSubMgrFactory(orvtest::PlayerAndItemSubMgr);
        SetUp();
        SSetCfgSubMgrFactory(nullptr);
        return !HasFailure();
    }
    void Stop() {
        TearDown();
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        SCreatureStore::Unit();
        SRideStore::Unit();
    }
    // The sample's item, pet, ride and player level tables beside the fixture's own.
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p settings/player && cp -rn " ORV_SOURCE_DIR "/sample/settings/item " ORV_SOURCE_DIR
                         "/sample/settings/npc settings/ && cp -rn " ORV_SOURCE_DIR
                         "/sample/settings/player/playerlv settings/player/"),
                  0);
        // The task book's load hook as the sample's task script has it (every note kept).
        ASSERT_EQ(system("printf 'TaskEnv = {}\\nfunction TaskEnv:LoadTask(p, id) return 1 end\\n"
                         "function TaskEnv:UnLoadTask(p, id) return 1 end\\n' >> scripts/player/preload.lua"),
                  0);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
        ASSERT_EQ(SGlobalReqItemTemplates(g_CfgMgr), 1);
        ASSERT_EQ(SGlobalRegPlayerLvCfg(g_CfgMgr), 1);
        for (const char* name : {"creature", "creaturelv", "CreatureCfg", "ride", "ridefeed", "rideskill",
                                 "rideskillgroup", "ridecfg"})
            ASSERT_EQ(SRegWorldPetCfg(g_CfgMgr, name), 1) << name;
    }

    // The role at the sample's top level (the most pet room), with no saved blocks yet.
    bool MakeRole() {
        EnsureRole(kRole);
        return !HasFailure() && ForgetRoleData(kRole) &&
               Sql(std::string("UPDATE role SET level = 100, map_id = -1 WHERE name = '") + kRole + "'");
    }

    // Hands the role over and passes until it is in the game and every database call is answered and no pass
    // made a new one; the world runner's processor time over those passes (ns), -1 when it did not get there.
    // The wall time from the hand-off to there goes to lastWallNs.
    double lastWallNs = 0;
    double Login(u32 id) {
        const auto start = std::chrono::steady_clock::now();
        Handoff(id, kRole, &conns[0], &shared[0]);
        auto ready = start;
        double cpu = 0;
        u32 settled = ~0u;
        bool in = false;
        u32 calls = 0, delivered = 0;
        for (int k = 0; k < 20000; ++k) {
            OnWorld([&] {
                const double t0 = ThreadCpuNs();
                world->Pass();
                world->GetCommunication().FlushMsgToCenter();
                SPlayer* p = Set().FindPlayer(id);
                in = p && p->GetState() == SPS_INGAME && p->IsAttached();
                cpu += ThreadCpuNs() - t0;
            });
            Drain();
            u32 replaced = 0, dropped = 0;
            calls = delivered = 0;
            SCreateDBService(kOrvDBMySQL)->GetStatInfo(calls, delivered, replaced, &dropped);
            const bool answered = calls == delivered + replaced + dropped;
            if (in && answered && calls == settled) {
                lastWallNs = std::chrono::duration<double, std::nano>(ready - start).count();
                return cpu;
            }
            settled = in && answered ? calls : ~0u;
            ready = std::chrono::steady_clock::now();  // the time it got there, when the next look confirms it
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::fprintf(stderr, "login of %u: in the game %d, %u calls, %u answered\n", id, in ? 1 : 0, calls, delivered);
        return -1;
    }
    // Logs the player out (its final save) and waits until the world let it go and the database is idle.
    bool Logout(u32 id) {
        OnWorld([&] {
            if (SPlayer* p = Set().FindPlayer(id)) p->ReqLogout();
        });
        return PassUntil([&] { return Player(id) == nullptr; }) && PassUntilDbIdle();
    }
    // The length of each saved block of the role, as "key bytes" pairs.
    std::string BlockSizes() {
        std::string out;
        for (const char* key : {"ItemList", "Creature", "Ride", "TaskList"})
            out += std::string(" ") + key + " " +
                   SqlValue(std::string("SELECT LENGTH(data) FROM role_data WHERE name = '") + kRole +
                            "' AND data_key = '" + key + "'");
        return out;
    }
    SHeld Held(u32 id) {
        SHeld h;
        OnWorld([&] {
            SPlayer* p = Set().FindPlayer(id);
            if (!p) return;
            h.items = p->GetItemList().GetTotalCount();
            h.pets = p->GetCreatureList().GetCreatureCnt();
            h.rides = p->GetRideList().GetRideCnt();
            h.notes = p->GetTask().GetNoteCount();
            h.lastValue = p->GetTask().GetTaskVal(SPlayerTask::kValues);
        });
        return h;
    }
    // Fills the logged-in role's blocks as far as the game lets them grow; what it then holds.
    SHeld Fill(u32 id) {
        OnWorld([&] {
            SPlayer* p = Set().FindPlayer(id);
            if (!p) return;
            SPlayerItemList& items = p->GetItemList();
            const SItemTemplateId potion{1, 1, 0, 0}, ore{2, 1, 8, 0}, sword{0, 16, 1, 0}, coat{0, 18, 1, 0};
            const SItemTemplateId kinds[] = {potion, sword, ore, coat};
            for (i32 room : {SIR_ITEMBOX, SIR_STORE, SIR_TREASURE_BAG}) {
                for (u32 k = 0; items.GetRoomSize(room, 3) > 0 && items.GetTotalCount() < kItemListMaxItems; ++k) {
                    const SItemTemplateId& t = kinds[k % 4];
                    const i32 idx = SItemMgr::CreateItem(t, t.genre == 0 ? 1 : 20, 0);
                    if (idx < 0) break;
                    if (!items.AddToRoom(idx, 0, room, nullptr)) {
                        SItemMgr::DestoryItem(idx);
                        break;
                    }
                }
            }
            SCreatureList& pets = p->GetCreatureList();
            pets.ModExtendNum(1000);  // to the most the settings allow
            while (!pets.IsCreatureCntLimit() && pets.Add(1 + pets.GetCreatureCnt() % 2, 0, -1)) {
            }
            SRideList& rides = p->GetRideList();
            // The list's own limit follows the ride skill; the block holds 90, as many as a load takes.
            for (u32 i = rides.GetRideCnt(); i < SRideList::kMaxSaved; ++i) {
                SRide* r = rides.CreateOnly(1, static_cast<i32>(1 + i % 60));
                if (!r) break;
                r->Gen(0);
                const u32 skills[] = {1 + i % 4000, 6, 7};
                r->SetSkills(skills, 3);
                if (!rides.Add(r)) break;
            }
            SPlayerTask& book = p->GetTask();
            for (u32 v = 1; v <= SPlayerTask::kValues; ++v) book.ChgTaskVal(v, static_cast<i32>(v * 7));
            for (u32 t = 1; t <= 1000; ++t) book.ChgTaskDoneCnt(t, 1);
            for (u32 t = 1; t < 100000 && book.CanGainTask(); ++t) book.GainTask(t);
        });
        return Held(id);
    }

private:
    orvtest::DbConfig m_cfg;
};

int Fail(const char* what) {
    std::fprintf(stderr, "role login bench: %s\n", what);
    return 1;
}

// A login that loaded other counts than the filled role saved.
int Differs(const char* what, const SHeld& got, const SHeld& full) {
    std::fprintf(stderr, "role login bench: %s: %d items, %d pets, %d rides, %u notes, last value %u (saved %d, %d, %d, %u, %u)\n",
                 what, got.items, got.pets, got.rides, got.notes, got.lastValue, full.items, full.pets, full.rides,
                 full.notes, full.lastValue);
    return 1;
}

}  // namespace

int main() {
    orvtest::PrivateDb db;
    if (!db.Start()) return Fail("private database did not start");
    LoginWorld w(db.config());
    if (!w.Start()) return Fail("world did not start");
    if (!w.MakeRole()) return Fail("role row not made");
    u32 id = 7000;
    // The first login makes a new role's blocks; filled, they are saved at its logout.
    if (w.Login(id) < 0) return Fail("first login did not finish");
    const SHeld full = w.Fill(id);
    if (!w.Logout(id)) return Fail("first logout did not finish");
    ++id;
    std::printf("full role: %d items, %d pets, %d rides, %u task notes; blocks (bytes):%s\n", full.items, full.pets,
                full.rides, full.notes, w.BlockSizes().c_str());
    if (full.items < 1 || full.pets < 1 || full.rides != static_cast<i32>(SRideList::kMaxSaved) || full.notes < 1)
        return Fail("the role was not filled");

    // A logged login: its calls are the ceiling's.
    MYSQL* admin = orvbench::DbAdmin(db.config());
    const std::string logFile = db.config().socket.substr(0, db.config().socket.rfind('/') + 1) + "login_general.log";
    if (!admin || !orvbench::DbLogTo(admin, logFile)) return 1;
    const bool logged = w.Login(id) >= 0;
    orvbench::DbExec(admin, "SET GLOBAL general_log = 0");
    mysql_close(admin);
    if (!logged) return Fail("the logged login did not finish");
    if (const SHeld got = w.Held(id); !(got == full)) return Differs("the logged login", got, full);
    if (!w.Logout(id)) return Fail("logout did not finish");
    ++id;
    const std::vector<std::string> calls = orvbench::LoggedCalls(logFile, "CALL GetRoleBaseData ");
    std::remove(logFile.c_str());
    if (calls.size() < 3) return Fail("the login's calls were not logged");

    MYSQL* raw = orvbench::DbRawClient(db.config());
    if (!raw) return 1;
    std::vector<double> ours, wall, ceiling;
    for (int r = 0; r < kRounds; ++r) {
        const double cpu = w.Login(id);
        if (cpu < 0) return Fail("a login did not finish");
        wall.push_back(w.lastWallNs);
        if (const SHeld got = w.Held(id); !(got == full)) return Differs("a login", got, full);
        if (!w.Logout(id)) return Fail("a logout did not finish");
        ++id;
        ours.push_back(cpu);
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::string& q : calls)
            if (!orvbench::DbExec(raw, q)) {
                std::fprintf(stderr, "replay: %s\n", mysql_error(raw));
                return 1;
            }
        ceiling.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count());
    }
    mysql_close(raw);
    w.Stop();
    std::sort(ours.begin(), ours.end());
    std::sort(wall.begin(), wall.end());
    std::sort(ceiling.begin(), ceiling.end());
    const double cpu = Median(ours), took = Median(wall), sql = Median(ceiling);
    std::printf("full-role login: %.0f us from hand-off to in the game (%.0f..%.0f), world processor %.0f us per login "
                "(%.0f..%.0f), its %zu procedure calls %.0f us (%.0f..%.0f) raw; one world core takes %.0f such "
                "logins a second\n",
                took / 1e3, wall.front() / 1e3, wall.back() / 1e3, cpu / 1e3, ours.front() / 1e3, ours.back() / 1e3,
                calls.size(), sql / 1e3, ceiling.front() / 1e3, ceiling.back() / 1e3, 1e9 / cpu);
    orvbench::PrintRatio("full-role login through the world vs its raw procedure calls (wall time, the same calls)",
                         orvbench::Fmt("%.0f us", took / 1e3), orvbench::Fmt("%.0f us", sql / 1e3), sql / took, 0);
    orvbench::PrintRatio("full-role login, world processor time vs its raw procedure calls (old ceiling, the database's time)",
                         orvbench::Fmt("%.0f us (%.0f logins/s a world core)", cpu / 1e3, 1e9 / cpu),
                         orvbench::Fmt("%.0f us", sql / 1e3), sql / cpu, 0);
    return 0;
}
