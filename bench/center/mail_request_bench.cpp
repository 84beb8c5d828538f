// The center's own work per mail-list request, with a database connection that keeps nothing: the world's
// request checked, its player found, the list call handed to the database layer, then the six-row answer read
// and packed into the page for the player's world. Beside it, the ceiling: the player found in a hash map, the
// same call handed to the same connection and the same six entries packed from the same rows and sent the same
// way (to no world link here: the link's cost is not the mail service's). 1,000 players online; each round
// serves one request of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/bench_ratio.h"
#include "center/society/center_mailmgr.h"
#include "center/society/cplayer_mail.h"
#include "center/society/cplayer_society.h"
#include "core/runner_mgr.h"
#include "core/center_communication.h"
#include "core/server_core.h"
#include "logging/logic_procedure.h"
#include "tests/support/cplayer_fakes.h"

namespace {

constexpr u32 kPlayers = 1000;

// A connection that takes every call and keeps none.
class NullProc final : public IProcedure, public IProcArgs {
public:
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    IProcArgs* GetArgsInterface() override { return this; }
    i32 CallProcedure() override { return ++calls, 1; }
    IProcResult* GetResult() override { return nullptr; }
    i32 Begin(const char*) override { return 1; }
    i32 End(const void*, u32) override { return 1; }
    i32 Push(SNull) override { return 1; }
    i32 Push(SBinary) override { return 1; }
    i32 Push(char) override { return 1; }
    i32 Push(unsigned char) override { return 1; }
    i32 Push(short) override { return 1; }
    i32 Push(unsigned short) override { return 1; }
    i32 Push(int) override { return 1; }
    i32 Push(unsigned int) override { return 1; }
    i32 Push(long long) override { return 1; }
    i32 Push(unsigned long long) override { return 1; }
    i32 Push(const char*) override { return 1; }
    i32 Push(char*) override { return 1; }
    using IProcArgs::Push;
    u64 calls = 0;
};

class NullProcCore final : public SServerCore {
public:
    NullProcCore() : SServerCore(SRCT_WORLD) { SwapDataProcedure(&proc); }
    ~NullProcCore() override { SwapDataProcedure(nullptr); }
    void CoreProc(const std::atomic<u32>*) override {}
    NullProc proc;

protected:
    void ProcessDbRet(IProcResult*) override {}
};

class Directory final : public ICPlayerDirectory {
public:
    ICPlayer* FindCPlayer(u32 id) override {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }
    ICPlayer* FindCPlayerByName(const char*) override { return nullptr; }
    ICPlayer* FindCPlayerByUUID(const SLUUID&) override { return nullptr; }
    void ForEachCPlayer(u32 (*)(ICPlayer*, void*), void*) override {}
    std::unordered_map<u32, orvtest::FakePlayer*> byId;
};

// A six-row list answer whose cells are read as stored, so that the figures are the center's work and not a
// text-to-number conversion: id, sender, title, state, money, attachment, kind, time, returned, days left.
class ListAnswer final : public IProcResult {
public:
    explicit ListAnswer(u32 player) {
        ctx[0] = kMailDbId;
        ctx[1] = SMCK_LIST;
        std::memcpy(ctx + 2, &player, 4);
    }
    i32 AddRef() override { return 1; }
    i32 Release() override { return 0; }
    i32 GetRef() override { return 1; }
    u32 GetRowCount() override { return 6; }
    u32 GetColCount() override { return 10; }
    i32 GetRetCode() override { return 9; }
    i32 GetExeCode() override { return 0; }
    const u8* GetParam(u32& length) override { return length = sizeof ctx, ctx; }
    int GetData(u32 r, u32 c, int& v) override { return v = Num(r, c); }
    unsigned int GetData(u32 r, u32 c, unsigned int& v) override { return v = static_cast<u32>(Num(r, c)); }
    short GetData(u32 r, u32 c, short& v) override { return v = static_cast<short>(Num(r, c)); }
    unsigned short GetData(u32 r, u32 c, unsigned short& v) override { return v = static_cast<u16>(Num(r, c)); }
    long long GetData(u32 r, u32 c, long long& v) override { return v = Num(r, c); }
    unsigned long long GetData(u32 r, u32 c, unsigned long long& v) override { return v = static_cast<u64>(Num(r, c)); }
    u32 GetData(u32, u32 c, char* b, u32 size) override {
        const char* t = c == 1 ? "Sender" : c == 2 ? "A title of some length" : "";
        const u32 n = std::min<u32>(static_cast<u32>(std::strlen(t)), size - 1);
        std::memcpy(b, t, n);
        b[n] = 0;
        return n;
    }
    u32 GetData(u32, u32, const char*& d) override { return d = nullptr, 0; }
    u32 GetData(u32, u32, unsigned char*, u32) override { return 0; }
    u32 GetData(u32, u32, const unsigned char*& d) override { return d = nullptr, 0; }

private:
    static i32 Num(u32 r, u32 c) {
        static constexpr i32 kCols[10] = {0, 0, 0, 1, 1, 0, 2, 1767000000, 0, 29};
        return c == 0 ? static_cast<i32>(1000 + r) : c < 10 ? kCols[c] : 0;
    }
    u8 ctx[11] = {};
};

struct World {
    NullProcCore core;
    SCurRunnerCoreScope scope{&core, 0};
    Directory dir;
    std::vector<std::unique_ptr<orvtest::FakePlayer>> players;
    SCenterMailMgr mgr;
    std::vector<std::string> requests;
    std::vector<std::unique_ptr<ListAnswer>> answers;
    World() {
        SCPlayerSociety::Install();
        SSetCPlayerDirectory(&dir);
        for (u32 i = 1; i <= kPlayers; ++i) {
            players.push_back(std::make_unique<orvtest::FakePlayer>(i, "Mailer" + std::to_string(i), 1));
            // Level 30, served by the center's own database connection.
            players.back()->GetShrData().ChgWorldShrIData(SPSW_LEVEL, 30);
            players.back()->GetShrData().ChgCenterShrIData(SPSC_DB_INDEX, -1);
            dir.byId[i] = players.back().get();
            // Family 7 sub 0: player id, page 0, flags 0, no filter.
            std::string m(42, '\0');
            m[0] = 7;
            std::memcpy(&m[2], &i, 4);
            requests.push_back(m);
            answers.push_back(std::make_unique<ListAnswer>(i));
        }
    }
    ~World() { SSetCPlayerDirectory(nullptr); }
    static World& Get() {
        static World w;
        return w;
    }
};

// What any server must do per request: find the player, hand the same call to the database layer, and pack the
// answer's six entries into the page for the player's world.
void BM_BareLookupAndPacking(benchmark::State& st) {
    World& w = World::Get();
    std::unordered_map<u32, orvtest::FakePlayer*> byId(w.dir.byId.begin(), w.dir.byId.end());
    for (auto _ : st) {
        for (u32 i = 1; i <= kPlayers; ++i) {
            orvtest::FakePlayer* p = byId.find(i)->second;
            u8 ctx[11] = {6, SMCK_LIST};
            std::memcpy(ctx + 2, &i, 4);
            SDBGetMailList(p->GetRoleName(), "", "", -1, 6, p->GetLevel(), 0, ctx, sizeof ctx, -1);
            IProcResult* r = w.answers[i - 1].get();
            u8 msg[11 + kMailEntrySize * kMailPageSize] = {8, 3};
            const u32 n = r->GetRowCount();
            for (u32 k = 0; k < n; ++k) {
                u8* e = msg + 11 + kMailEntrySize * k;
                u32 id = 0;
                r->GetData(k, 0, id);
                std::memcpy(e, &id, 4);
                char text[33] = {};
                r->GetData(k, 1, text, 17);
                std::memcpy(e + 4, text, 17);
                r->GetData(k, 2, text, 32);
                std::memcpy(e + 21, text, 32);
                i32 v[10] = {};
                for (u32 c = 3; c <= 9; ++c) r->GetData(k, c, v[c]);
                std::memcpy(e + 53, &v[6], 8);
                e[61] = static_cast<u8>(v[4] << 4 | v[5]);
                e[62] = static_cast<u8>(v[8] << 4 | v[3]);
                std::memcpy(e + 67, &v[9], 4);
            }
            SSendMsgToWorld(p->GetWorldID(), msg, static_cast<i32>(11 + kMailEntrySize * n));
        }
    }
    st.SetItemsProcessed(st.iterations() * kPlayers);
}

void BM_MailListRequest(benchmark::State& st) {
    World& w = World::Get();
    for (auto _ : st) {
        for (u32 i = 1; i <= kPlayers; ++i) {
            const std::string& m = w.requests[i - 1];
            w.mgr.ProcessWorldMsg(1, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
            w.mgr.ProcessDbRet(w.answers[i - 1].get());
        }
    }
    st.SetItemsProcessed(st.iterations() * kPlayers);
}

BENCHMARK(BM_BareLookupAndPacking)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_MailListRequest)->Repetitions(5)->ReportAggregatesOnly(false);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    orvbench::SRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // One more round by the center's path: every request must have reached the database layer (the pages go
    // to the same absent world link in both loops; the mail tests check their bytes).
    World& w = World::Get();
    const u64 before = w.core.proc.calls;
    for (u32 i = 1; i <= kPlayers; ++i) {
        const std::string& m = w.requests[i - 1];
        w.mgr.ProcessWorldMsg(1, reinterpret_cast<const u8*>(m.data()), static_cast<int>(m.size()));
        w.mgr.ProcessDbRet(w.answers[i - 1].get());
    }
    if (w.core.proc.calls - before != kPlayers) {
        std::printf("mail list request: %llu of %u list calls reached the database layer\n",
                    static_cast<unsigned long long>(w.core.proc.calls - before), kPlayers);
        return 1;
    }
    rep.PrintTimeRatio("mail list request, 1000 players (bare lookup and packing / request)",
                       "BM_MailListRequest/repeats:5_median", "BM_BareLookupAndPacking/repeats:5_median", 0.33);
    benchmark::Shutdown();
    return 0;
}
