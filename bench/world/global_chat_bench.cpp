// A global chat line from one world through the center to 4 worlds of 500 players each, lines per second:
// world 1 queues the player's room-2 line for the center and flushes; the center's communication reads it, its
// chat module packs the global record and queues it for every world, and flushes; each world's communication
// reads it and its chat module packs the client record and appends it to the send queue of each of its 500
// players. The ceiling, in the same run and on the same threads: the same world line copied into the same ring
// toward the center and read back, the same center record copied into the same 4 rings toward the worlds and read
// back, and the same client record copied into one 8 KiB buffer per player. Every player's queue is checked to
// hold every line of the round. The center's log row of each line goes to the log database, which is not here:
// the figure is the chat road alone. Target: a ratio of 0.3 or more.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "bench/support/bench_line.h"
#include "bench/support/send_batch.h"
#include "bench/support/sink_conn.h"
#include "center/cplayer_link/cplayer_link.h"
#include "center/society/center_chatmgr.h"
#include "compress/mlzocompressor.h"
#include "core/center_communication.h"
#include "core/center_core.h"
#include "core/center_module_mgr.h"
#include "core/runner_mgr.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "core/world_core.h"
#include "core/world_module_mgr.h"
#include "script/scriptenv.h"
#include "tests/support/closure_core.h"
#include "tests/support/cplayer_fakes.h"
#include "tests/support/test_support.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/world_chatmgr.h"

namespace {

constexpr u32 kWorlds = 4, kPerWorld = 500;
constexpr int kLines = 64;  // lines per round; their client records fit one send queue
constexpr u32 kSenderId = 7;
constexpr u32 kBuf = 8192;
const char kText[] = "selling two dragon scales at the west gate, whisper me";

// A bare send queue: the record copied in, wrapping when full.
using SBareQueue = orvbench::SSendBatch<kBuf, u32>;

using BenchCore = orvtest::SClosureCore;

}  // namespace

int main() {
    orvtest::TempDir dir;
    if (chdir(dir.path().c_str()) != 0 || system("mkdir -p scripts") != 0) return 1;
    orvtest::WriteFile("scripts/c2srpc.lua", "C2SGate = {}\n");
    const u32 players = kWorlds * kPerWorld;
    if (!g_Players.alloc.Create(static_cast<i32>(SPlayerPoolBlockSize()), static_cast<i32>(players + 8))) return 1;
    g_Players.blocks = g_Players.alloc.GetPageNum() * g_Players.alloc.GetMaxPageNum();
    SSetCenterModuleFactory([](u32 slot) -> ICenterLogicModule* {
        return slot == SCM_CHAT ? new SCenterChatMgr : nullptr;
    });
    SSetWorldModuleFactory([](u32 slot, u32) -> IWorldLogicModule* {
        if (slot == SWM_CHAT) return new SWorldChatMgr;
        if (slot == SWM_PLAYERSET) return new SPlayerSet;
        return nullptr;
    });

    IRunnerMgr* runners = SCreateRunnerMgr(1 + kWorlds);
    if (!runners) return 1;
    for (u32 w = 1; w <= kWorlds; ++w)
        if (!runners->ConnectRunner(0, w, 1 << 22, 16384, 1 << 22, 16384)) return 1;
    BenchCore threads[1 + kWorlds];
    for (u32 i = 0; i <= kWorlds; ++i)
        if (!runners->GetRunner(i)->SetCore(&threads[i]) || !runners->GetRunner(i)->Startup()) return 1;
    auto cc = std::make_unique<SCenterCore>(kWorlds, runners);
    std::vector<std::unique_ptr<SWorldCore>> wc;
    for (u32 w = 1; w <= kWorlds; ++w) wc.push_back(std::make_unique<SWorldCore>(w, runners));
    auto onCenter = [&](const std::function<void()>& fn) {
        threads[0].Run([&] {
            SCurRunnerCoreScope scope(cc.get(), 0);
            fn();
        });
    };
    auto onWorld = [&](u32 w, const std::function<void()>& fn) {
        threads[w].Run([&] {
            SCurRunnerCoreScope scope(wc[w - 1].get(), w);
            fn();
        });
    };

    // The sender as the center knows it: online on world 1, profession 3.
    std::unique_ptr<orvtest::FakePlayer> sender;
    orvtest::TestDirectory directory;
    SCenterCommunication& center = cc->GetCommunication();
    bool ok = true;
    onCenter([&] {
        sender = std::make_unique<orvtest::FakePlayer>(kSenderId, "Trader", 1);
        sender->GetShrData().ChgWorldShrIData(SPSW_PROF, 3);
        directory.fakes[kSenderId] = sender.get();
        cc->SetScriptEnv(SCreateScriptEnv("Center", 1));
        cc->SetCompressor(SCreateMiniLzoCompressor());
        ok &= center.Init() == 1;
        SSetCPlayerDirectory(&directory);
    });
    std::vector<orvbench::SinkConn> conns(players);
    std::vector<std::vector<SPlayer*>> held(kWorlds);
    for (u32 w = 1; w <= kWorlds; ++w)
        onWorld(w, [&, w] {
            wc[w - 1]->SetScriptEnv(SCreateScriptEnv("World", 1));
            wc[w - 1]->SetCompressor(SCreateMiniLzoCompressor());
            ok &= wc[w - 1]->GetCommunication().Init() == 1;
            SPlayerSet* set = SGetPlayerSet();
            if (!set) {
                ok = false;
                return;
            }
            for (u32 i = 0; i < kPerWorld; ++i) {
                const u32 id = 1000 + (w - 1) * kPerWorld + i;
                char name[16];
                std::snprintf(name, sizeof name, "p%u", id);
                ok &= set->Create(id, name, &conns[(w - 1) * kPerWorld + i], SLUUID("bench"), nullptr) == 1;
                if (SPlayer* p = set->FindPlayer(id)) held[w - 1].push_back(p);
            }
            ok &= set->GetCount() == static_cast<i32>(kPerWorld) && held[w - 1].size() == kPerWorld;
        });
    if (!ok) {
        std::fprintf(stderr, "global_chat_bench: the cores or the players did not start\n");
        return 1;
    }

    // The sender's line as its world sends it to the center: family 4 sub 0, sender, room 2, extra 0, text.
    std::vector<u8> line(14 + sizeof kText);
    line[0] = 4, line[1] = 0;
    std::memcpy(&line[2], &kSenderId, 4);
    const u32 room = SCHAT_ROOM_GLOBAL, extra = 0;
    std::memcpy(&line[6], &room, 4);
    std::memcpy(&line[10], &extra, 4);
    std::memcpy(&line[14], kText, sizeof kText);
    // What the center and the worlds make of it: the center's record (family 5 sub 0, descriptor, name, text)
    // and the client's room record, built here once for the ceiling and the check.
    std::vector<u8> toWorlds(20 + sizeof kText, 0);
    toWorlds[0] = 5, toWorlds[1] = 0, toWorlds[2] = 3 << 4;
    std::strcpy(reinterpret_cast<char*>(&toWorlds[3]), "Trader");
    std::memcpy(&toWorlds[20], kText, sizeof kText);
    SWorldChatMgr packer;
    int clientLen = 0;
    const u8* packed = packer.PackRoomMsg("Trader", 0, 3, kText, SCHAT_ROOM_GLOBAL, clientLen, 0);
    if (!packed || clientLen <= 0) return 1;
    const std::vector<u8> client(packed, packed + clientLen);

    // A round's lines in one send queue: measured on a probe player of world 1 with the record itself.
    u32 expected = 0;
    onWorld(1, [&] {
        SPlayer* probe = held[0][0];
        for (int k = 0; k < kLines; ++k) probe->SendMsgToClient(client.data(), static_cast<u32>(client.size()), 0);
        expected = probe->GetMessager().GetBatchLength();
        probe->GetMessager().FlushNagleBuff();
    });
    if (expected < kLines * client.size()) return 1;

    auto ours = [&] {
        onWorld(1, [&] {
            for (int k = 0; k < kLines; ++k) SSendMsgToCenter(line.data(), static_cast<int>(line.size()));
            wc[0]->GetCommunication().FlushMsgToCenter();
        });
        onCenter([&] { center.ProcessWorldMsg(); });
        for (u32 w = 1; w <= kWorlds; ++w) onWorld(w, [&, w] { wc[w - 1]->GetCommunication().ProcessCenterMsg(); });
    };
    // Untimed: every player holds exactly the round's lines; then their queues go out.
    u64 short_ = 0;
    auto check = [&] {
        for (u32 w = 1; w <= kWorlds; ++w)
            onWorld(w, [&, w] {
                for (SPlayer* p : held[w - 1]) {
                    if (p->GetMessager().GetBatchLength() != expected) ++short_;
                    p->GetMessager().FlushNagleBuff();
                }
            });
    };
    std::vector<SBareQueue> bare(players);
    u64 seen = 0;
    auto ceiling = [&] {
        onWorld(1, [&] {
            for (int k = 0; k < kLines; ++k) runners->SendMsgTo(0, line.data(), static_cast<u32>(line.size()));
        });
        onCenter([&] {
            u32 len = 0;
            while (runners->RecvMsgFrom(1, len)) {
                ++seen;
                for (u32 w = 1; w <= kWorlds; ++w)
                    runners->SendMsgTo(w, toWorlds.data(), static_cast<u32>(toWorlds.size()));
            }
        });
        for (u32 w = 1; w <= kWorlds; ++w)
            onWorld(w, [&, w] {
                u32 len = 0;
                while (runners->RecvMsgFrom(0, len)) {
                    ++seen;
                    for (u32 i = 0; i < kPerWorld; ++i)
                        bare[(w - 1) * kPerWorld + i].Append(client.data(), static_cast<u32>(client.size()));
                }
            });
    };

    std::vector<double> tOurs, tBare;
    const int rounds = orvbench::Few(300, 3);
    for (int r = 0; r < rounds; ++r) {
        double a = orvbench::NowNs();
        ours();
        double b = orvbench::NowNs();
        check();
        double c = orvbench::NowNs();
        ceiling();
        double d = orvbench::NowNs();
        tOurs.push_back((b - a) / kLines);
        tBare.push_back((d - c) / kLines);
    }
    if (seen != static_cast<u64>(rounds) * kLines * (1 + kWorlds)) {
        std::fprintf(stderr, "global_chat_bench: the bare rings carried %llu packets\n",
                     static_cast<unsigned long long>(seen));
        return 1;
    }
    if (short_ != 0) {
        std::fprintf(stderr, "global_chat_bench: %llu player queues missed lines of a round\n",
                     static_cast<unsigned long long>(short_));
        return 1;
    }
    const double o = orvbench::Median(tOurs), c = orvbench::Median(tBare);
    std::printf("%d rounds of %d lines to %u players each: every queue held every line; %.0f lines/s through the "
                "chat road, %.0f lines/s bare\n",
                rounds, kLines, players, 1e9 / o, 1e9 / c);
    orvbench::PrintRatio("global chat line, 1 world through the center to 4 worlds x 500 players, vs bare copies",
                         orvbench::Fmt("%.0f lines/s (%.0f ns, spread %.0f)", 1e9 / o, o, orvbench::Spread(tOurs)),
                         orvbench::Fmt("%.0f lines/s (%.0f ns, spread %.0f)", 1e9 / c, c, orvbench::Spread(tBare)),
                         c / o, 0.3);

    onCenter([&] {
        SSetCPlayerDirectory(nullptr);
        sender.reset();
        center.Unit();
        cc->SetScriptEnv(nullptr);
        cc->SetCompressor(nullptr);
    });
    for (u32 w = 1; w <= kWorlds; ++w)
        onWorld(w, [&, w] {
            for (SPlayer* p : held[w - 1]) SGetPlayerSet()->Destroy(p->GetPoolIndex());
            wc[w - 1]->GetCommunication().Unit();
            wc[w - 1]->SetScriptEnv(nullptr);
            wc[w - 1]->SetCompressor(nullptr);
        });
    cc.reset();
    wc.clear();
    runners->ShutdownAll();
    runners->WaitForAll();
    runners->Release();
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
    SSetCenterModuleFactory(nullptr);
    SSetWorldModuleFactory(nullptr);
    return 0;
}
