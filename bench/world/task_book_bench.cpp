// The task book: a save and a load of a full book (every section used, the load calling its LoadTask hook per
// note) against copying the 10240-byte block twice; and one periodic step of 5000 players' books, each with
// three running tasks and an empty ChkItemCond hook, against a bare loop over the same notes. Beside each, the
// floor its script calls set: the same calls made bare (lua_pcall of the resolved hook with its arguments at
// hand), which no book can undercut while it keeps them. Medians of 7 rounds.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <lua.hpp>

#include "bench/support/bench_line.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "server/server_parts.h"
#include "tests/support/test_support.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_core.h"
#include "platform/logic_uuid.h"
#include "script/bind/bind_runtime.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/task/playertask.h"

namespace {

using orvbench::Median;
using orvbench::Spread;
using orvbench::NowNs;

// Hooks that do almost nothing, so the timings show the cost of reaching them. LoadTask and
// UnLoadTask return 1, which SaveLoad adds up to prove that its bare calls ran; ChkItemCond
// returns nothing, which SBareHooks::Call reads as 0, not as a failure.
const char* kTaskEnv =
    "TaskEnv = {}\n"
    "function TaskEnv:LoadTask(p, id) return 1 end\n"
    "function TaskEnv:UnLoadTask(p, id) return 1 end\n"
    "function TaskEnv:ChkItemCond(p, id) end\n"
    "function TaskEnv:OnParamChg(p, id, t) end\n";

// The hooks' functions and TaskEnv on the stack, with the error function below them, for bare calls.
struct SBareHooks {
    lua_State* L;
    // Absolute stack indices, which stay valid while values are pushed and popped above them. top
    // is the height before the constructor pushed anything.
    int top, err, self;
    explicit SBareHooks(IScriptEnv* env) : L(env->GetState()), top(lua_gettop(L)) {
        env->GetErrFunc();
        err = lua_gettop(L);
        lua_getglobal(L, "TaskEnv");
        self = lua_gettop(L);
    }
    // Cuts the stack back to its height at construction, which also drops the functions Func left
    // there.
    ~SBareHooks() { lua_settop(L, top); }
    // TaskEnv's function name, pushed once; its index.
    int Func(const char* name) {
        // The function stays on the stack, so its index serves later calls and the lookup by name
        // is kept out of the timed loops.
        lua_getfield(L, self, name);
        return lua_gettop(L);
    }
    // One call func(self, arg at argIdx (or nil for 0), id); its first result as an integer.
    i64 Call(int func, int argIdx, u32 id) {
        // lua_pcall removes the function and its arguments, so copies are pushed and the originals
        // stay for the next call.
        lua_pushvalue(L, func);
        lua_pushvalue(L, self);
        if (argIdx)
            lua_pushvalue(L, argIdx);
        else
            lua_pushnil(L);
        lua_pushinteger(L, static_cast<lua_Integer>(id));
        // base is the slot of the function copy, where the first result lands: with 4 values on
        // the stack before the pushes, the top is now 8 and base is 5. A hook that returns nothing
        // leaves the top at 4, below base, and the call gives 0.
        const int base = lua_gettop(L) - 3;
        if (lua_pcall(L, 3, LUA_MULTRET, err) != 0) return -1;
        const i64 r = lua_gettop(L) >= base ? lua_tointeger(L, base) : 0;
        lua_settop(L, base - 1);
        return r;
    }
};

// Times a save and reload, the two block copies and the hook calls alone within the same round, so
// that each ratio compares neighbouring measurements. The hooks must already be defined in env,
// since the bare calls look up TaskEnv there.
void SaveLoad(IScriptEnv* env) {
    static SPlayerTask book, back;
    book.Init(-1);
    book.LoadFromBuff(nullptr, 0);
    for (u32 id = 1; id <= SPlayerTask::kValues; ++id) book.ChgTaskVal(id, static_cast<i32>(id * 7));
    for (u32 id = 1; id <= 1000; ++id) book.ChgTaskDoneCnt(id, 1);
    // The bare loop further down walks this same id range, so the two must change together.
    for (u32 id = 2000; id < 2000 + SPlayerTask::kMaxNotes; ++id) book.GainTask(id);
    static u8 buf[SPlayerTask::kBlockSize], copy[SPlayerTask::kBlockSize], copy2[SPlayerTask::kBlockSize];
    const u32 len = book.SaveToBuff(buf);
    const int kReps = orvbench::Few(200, 2);
    std::vector<double> ours, ceil, ratio, floor;
    for (int r = 0; r < orvbench::Few(7); ++r) {
        double t0 = NowNs();
        for (int k = 0; k < kReps; ++k) {
            book.SaveToBuff(buf);
            // Unit drops the notes loaded by the pass before, so a pass pays for unloading as well
            // as loading them; the floor counts both hooks for that reason.
            back.Unit();
            back.Init(-1);
            if (!back.LoadFromBuff(buf, len)) {
                std::fprintf(stderr, "load failed\n");
                return;
            }
        }
        const double a = (NowNs() - t0) / kReps;
        t0 = NowNs();
        for (int k = 0; k < kReps; ++k) {
            std::memcpy(copy, buf, sizeof buf);
            // The empty asm tells the compiler that the copy is read, so that it cannot drop a
            // memcpy whose result nothing uses.
            asm volatile("" : : "r"(copy) : "memory");
            std::memcpy(copy2, copy, sizeof copy);
            asm volatile("" : : "r"(copy2) : "memory");
        }
        const double b = (NowNs() - t0) / kReps;
        // The floor: a load's LoadTask and an unload's UnLoadTask for every note, made bare.
        i64 got = 0;
        {
            SBareHooks bare(env);
            const int load = bare.Func("LoadTask"), unload = bare.Func("UnLoadTask");
            t0 = NowNs();
            for (int k = 0; k < kReps; ++k)
                for (u32 id = 2000; id < 2000 + SPlayerTask::kMaxNotes; ++id)
                    got += bare.Call(unload, 0, id) + bare.Call(load, 0, id);
        }
        const double c = (NowNs() - t0) / kReps;
        // Both hooks return 1, so each note adds 2 per pass; a failed call adds -1 and the sum
        // falls short.
        if (got != 2 * static_cast<i64>(kReps) * SPlayerTask::kMaxNotes) {
            std::fprintf(stderr, "bare hook calls failed\n");
            return;
        }
        ours.push_back(a);
        ceil.push_back(b);
        // Ceiling over own time, so higher is better: copies of 1 us against a save and load of 10
        // us would give 0.1.
        ratio.push_back(b / a);
        floor.push_back(c);
    }
    std::printf("block of %u bytes, %u notes; ratio spread %.4f\n", len, back.GetNoteCount(), Spread(ratio));
    orvbench::PrintRatio("task book save + load of a full block vs two 10240-byte copies",
                         orvbench::Fmt("%.1f us", Median(ours) / 1e3), orvbench::Fmt("%.2f us", Median(ceil) / 1e3),
                         Median(ratio), 0.1);
    // The least time possible while the hook calls are kept. With copies of 1 us and calls of 9 us
    // the bound would be 10 us and the ratio printed next 0.10, however fast the book's own code
    // became.
    const double bound = Median(ceil) + Median(floor);
    std::printf("floor: its %u script calls made bare take %.1f us; with nothing but them and the copies the ratio "
                "would be %.2f\n",
                2 * SPlayerTask::kMaxNotes, Median(floor) / 1e3, Median(ceil) / bound);
    orvbench::PrintRatio("task book save + load vs its script calls made bare plus the two copies",
                         orvbench::Fmt("%.1f us", Median(ours) / 1e3), orvbench::Fmt("%.1f us", bound / 1e3),
                         bound / Median(ours));
    book.Unit();
    back.Unit();
}

// Builds count players in the pool, times one Active over all their books per round, and takes
// everything down again. The configuration list must be bound before the call, and count must be
// at least 1, as boxes[0] is read.
void Step(IScriptEnv* env, int count) {
    if (!g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), count)) return;
    g_Players.blocks = g_Players.alloc.GetPageNum() * g_Players.alloc.GetMaxPageNum();
    SNpcStore::InitSlots(count + 16);
    std::vector<SPlayer*> players;
    for (int i = 0; i < count; ++i) {
        const i32 idx = g_Players.alloc.AllocIdx();
        // Placement new: the memory belongs to the pool, so the teardown calls the destructor by
        // hand and then frees the index.
        SPlayer* p = new (SPlayerPoolObject(idx)) SPlayer;
        char name[16];
        std::snprintf(name, sizeof name, "t%d", i);
        p->Init(static_cast<u32>(i + 1), name, idx, SLUUID("bench"), nullptr, nullptr);
        p->GetTask().LoadFromBuff(nullptr, 0);
        for (u32 id = 1; id <= 3; ++id) p->GetTask().GainTask(id);
        players.push_back(p);
    }
    // Each player's box made beforehand for the bare calls, as a kept book has it at hand.
    lua_State* L = env->GetState();
    std::vector<int> boxes;
    for (SPlayer* p : players) {
        SScriptPushObject(L, p, "SPlayer");
        // luaL_ref pops the box and holds it in the registry, so it is not collected and the timed
        // loop fetches it by number instead of making it again.
        boxes.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
    }
    std::vector<double> ours, ceil, ratio, floor;
    // Storing the sum in a volatile keeps the compiler from removing the bare loop.
    volatile i64 sink = 0;
    for (int r = 0; r < orvbench::Few(7); ++r) {
        double t0 = NowNs();
        for (SPlayer* p : players) p->GetTask().Active();
        // The time of the whole pass, not divided by the player count, whereas SaveLoad's times
        // are per repetition.
        const double a = NowNs() - t0;
        t0 = NowNs();
        i64 sum = 0;
        for (SPlayer* p : players)
            for (u32 id = 1; id <= 3; ++id)
                if (SProcTaskQueryer* q = p->GetTask().GetProcTaskQuery(id)) sum += q->GetParam(0) + q->Note().anyChanged;
        sink = sink + sum;
        const double b = NowNs() - t0;
        {
            SBareHooks bare(env);
            const int chk = bare.Func("ChkItemCond");
            // Reserves one stack slot for the current player's box. lua_replace pops each next box
            // into it, so the index stays the same for the three calls and the stack does not grow
            // from player to player.
            lua_rawgeti(L, LUA_REGISTRYINDEX, boxes[0]);
            const int box = lua_gettop(L);
            t0 = NowNs();
            i64 failed = 0;
            for (size_t i = 0; i < players.size(); ++i) {
                lua_rawgeti(L, LUA_REGISTRYINDEX, boxes[i]);
                lua_replace(L, box);
                for (u32 id = 1; id <= 3; ++id) failed += bare.Call(chk, box, id) < 0;
            }
            floor.push_back(NowNs() - t0);
            if (failed) {
                std::fprintf(stderr, "bare hook calls failed\n");
                return;
            }
        }
        ours.push_back(a);
        ceil.push_back(b);
        ratio.push_back(b / a);
    }
    std::printf("%d books, ratio spread %.4f\n", count, Spread(ratio));
    orvbench::PrintRatio(orvbench::Fmt("task book step of %d players (3 notes each) vs a bare loop over them", count),
                         orvbench::Fmt("%.2f ms", Median(ours) / 1e6), orvbench::Fmt("%.3f ms", Median(ceil) / 1e6),
                         Median(ratio), 0.33);
    const double bound = Median(ceil) + Median(floor);
    // Three notes a player: 5000 books make 15000 calls.
    std::printf("floor: its %d ChkItemCond calls made bare take %.2f ms; with nothing but them and the bare loop "
                "the ratio would be %.2f\n",
                3 * count, Median(floor) / 1e6, Median(ceil) / bound);
    orvbench::PrintRatio(orvbench::Fmt("task book step of %d players vs its hook calls made bare plus the bare loop",
                                       count),
                         orvbench::Fmt("%.2f ms", Median(ours) / 1e6), orvbench::Fmt("%.2f ms", bound / 1e6),
                         bound / Median(ours));
    for (int ref : boxes) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    for (SPlayer* p : players) {
        // The index is read while the player still exists, because it is needed after the
        // destructor has run.
        const i32 idx = p->GetPoolIndex();
        p->Unit();
        p->~SPlayer();
        g_Players.alloc.FreeIdx(idx);
    }
    SNpcStore::Unit();
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
}

}  // namespace

// Sets up a world with its script state, runs SaveLoad, then loads the sample settings and runs
// Step, which depends on them. A setup step that fails ends the program with 1.
int main() {
    IRunnerMgr* runners = SCreateRunnerMgr(2);
    SWorldCore world(1, runners);
    IScriptEnv* env = SCreateScriptEnv("TaskBench", 1);
    world.SetScriptEnv(env);
    SCurRunnerCoreScope scope(&world, 1);
    if (!tolua_orv_world_all_open(env->GetState()) || !env->DoString(kTaskEnv)) {
        std::fprintf(stderr, "task scripts failed\n");
        return 1;
    }
    SaveLoad(env);
    // The step reads the player settings (the day and week turn-over points; without them every step would
    // take each book through a turn-over), and each player's parts their own tables: all the sample's, as the
    // server loads them.
    orvtest::TempDir dir;
    static const char kPakList[] =
        "[PakDir]\r\n./pak\r\n[PakUpdateNamePerfix]\r\nupdate\r\n[AutoDownload]\r\n\r\n[AutoDownloadDir]\r\n\r\n"
        "[Paks]\r\n\r\n[Local]\r\n0\r\n[OnlyInPak]\r\n\r\n";
    // The conditions run left to right and stop at the first failure. The working directory
    // changes last, so that the relative ./paklist.txt below is found in the temporary directory.
    if (std::system(("cp -r '" ORV_SOURCE_DIR "/sample/settings' '" + dir.path() + "/'").c_str()) != 0 ||
        !orvtest::WriteFile(dir.file("paklist.txt"), kPakList) || chdir(dir.path().c_str()) != 0) {
        std::fprintf(stderr, "settings copy failed\n");
        return 1;
    }
    IPakfileMgr* paks = SCreatePakfileMgr();
    if (paks->Init("./paklist.txt", SPAKFILE_MGR_READ, nullptr) != 1) return 1;
    SSetGlobalPakfileMgr(paks);
    SInstallGameModules();
    g_CfgMgr = SCreateLogicCfgMgr();
    SWorldCfgList cfgs;
    // The tables are registered before LoadAll reads them, and cfgs.Init runs only when both have
    // succeeded.
    if (SGameServerParts().regCfgs() != 1 || g_CfgMgr->LoadAll() != 1 || cfgs.Init() != 1) {
        std::fprintf(stderr, "settings failed to load\n");
        return 1;
    }
    SBindCfgList(&cfgs);
    Step(env, 5000);
    // The binding is cleared before the list is emptied, so that it never points at tables already
    // gone. The list, the configuration manager and the pak manager then go in the reverse order
    // of their making.
    SBindCfgList(nullptr);
    cfgs.Unit();
    g_CfgMgr->UnloadAll();
    g_CfgMgr->Release();
    g_CfgMgr = nullptr;
    SSetGlobalPakfileMgr(nullptr);
    paks->Uninit();
    paks->Release();
    world.SetScriptEnv(nullptr);
    runners->Release();
    return 0;
}
