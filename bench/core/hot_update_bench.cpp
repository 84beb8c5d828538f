// Hot update: a reload of a large tab table through the config updater (the whole round: the thread loads and
// publishes, one reader switches, the old version is freed), beside the ceiling of the tab parser alone
// loading the same file and beside the same reload through a bare writer on the calling thread; and the
// per-pass cost of a core's switch check over many readers with nothing to update, as a plain loop and as a
// world list's UpdateAll. Medians of 7 rounds.
//
// The heap's thresholds are fixed first: by default glibc raises its mmap threshold as large blocks are
// freed, so whether the parser's 20 MiB text and 37 MiB cell array come from warm heap pages or from fresh
// mappings (a fault per page) depends on what ran before, and the ceiling swung between 15 and 60 ms.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "core/cfg_list.h"
#include "core/cfg_updater.h"
#include "core/tab_config.h"
#include "core/world_cfg_list.h"
#include "pak/pakfile_mgr.h"
#include "platform/file.h"
#include "platform/tab.h"
#include "platform/thread.h"

namespace {

using orvbench::Median;
using orvbench::NowNs;

std::string MakeTable() {
    std::string dir = std::string(ORV_BINARY_DIR) + "/bench_tmp";
    SDirCreate(dir.c_str(), 0);
    std::string p = dir + "/hotupdate20m.txt";
    std::string text = "Id\tName\tLevel\tCount\tPrice\tRate\tIcon\tDesc\r\n0\t0\t1\t1\t1\t0\t0\t0\r\n";
    char row[256];
    for (u32 i = 0; text.size() < (20u << 20); ++i) {
        int n = std::snprintf(row, sizeof row, "%u\titem_name_%u\t%u\t%u\t%u\t%u.%02u\ticons/item_%u.png\tA plain item %u\r\n",
                              100000 + i, i, i % 100, i % 999, i * 7 % 100000, i % 10, i % 100, i, i);
        text.append(row, static_cast<size_t>(n));
    }
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
}

class SBigCreator : public STabConfigCreator {
public:
    explicit SBigCreator(const char* path) : STabConfigCreator(path) {
        DecColInt("Id");
        DecColStr("Name", 32);
        DecColInt("Level");
        DecColInt("Count");
        DecColInt("Price");
        DecColFloat("Rate");
        DecColStr("Icon", 64);
        DecColStr("Desc", 64);
    }
};

class SSmallCfg : public SOrvaneImpl<ILogicCfg> {
public:
    u32 Reload(const ILogicCfg*) override { return 1; }
    u32 GetMemUsed() const override { return 0; }
};
class SSmallCreator : public ILogicCfgCreator {
public:
    ILogicCfg* Create() override { return new SSmallCfg; }
};

// The four per-map families of a world list, every id registered: 2048 readers besides the 104 positions.
constexpr u32 kMapFamilies[] = {SCFGSUB_MAPSPAWN, SCFGSUB_MAPTRAP, SCFGSUB_MAPREVIVE, SCFGSUB_MAPAREA};
const char* const kMapFormats[] = {"MSpawn_%d", "MTrap_%d", "MReve_%d", "MArea_%d"};

class SMapFamily : public ICfgSubMgr {
public:
    explicit SMapFamily(const char* fmt) : m_fmt(fmt) {}
    u32 RegSelf(SCfgNameMap& map) override { return m_ids.RegSelf(map, m_fmt, 1); }

private:
    const char* m_fmt;
    SCfgIdFamily<512> m_ids;
};

ICfgSubMgr* MakeMapFamily(u32 kind) {
    for (u32 i = 0; i < 4; ++i) {
        if (kMapFamilies[i] == kind) return new SMapFamily(kMapFormats[i]);
    }
    return nullptr;
}

}  // namespace

int main() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    SSetGlobalPakfileMgr(nullptr);
    const std::string path = MakeTable();
    SBigCreator big(path.c_str());
    SSmallCreator small;
    ILogicCfgMgr* mgr = SCreateLogicCfgMgr();
    mgr->RegCfg("Big", &big, 1);
    // A world list's worth of tables and family members.
    const int kReaders = 2000;
    for (int i = 0; i < kReaders; ++i) mgr->RegCfg(orvbench::Fmt("T%d", i).c_str(), &small, 1);
    for (const char* name : SWorldCfgList::m_Names) mgr->RegCfg(name, &small, 1);
    for (const char* fmt : kMapFormats) {
        for (int id = 1; id <= 512; ++id) mgr->RegCfg(orvbench::Fmt(fmt, id).c_str(), &small, 1);
    }
    if (!mgr->LoadAll()) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    ILogicCfgReader* reader = mgr->AquireCfgReader("Big");
    ILogicCfgUpdater* up = mgr->AquireCfgUpdater(0);

    const int kRounds = orvbench::Few(7);
    std::vector<double> ours, ceiling, direct;
    for (int r = 0; r < kRounds; ++r) {
        // The same reload through a bare writer on this thread: what the table build costs without the updater.
        double tw = NowNs();
        ILogicCfgWriter* w = mgr->AquireCfgWriter("Big");
        w->PreUpdate();
        if (!w->BeginUpdate()) return 1;
        reader->DoUpdate();
        w->EndUpdate();
        w->Release();
        direct.push_back(NowNs() - tw);

        double t0 = NowNs();
        STabFile tab;
        if (!tab.Load(path.c_str())) return 1;
        ceiling.push_back(NowNs() - t0);

        t0 = NowNs();
        if (!up->BeginUpdate({"Big"})) return 1;
        while (!up->IsReaderCanUpdate()) {
            if (!up->IsUpdating()) return 1;
            SThreadYield();
        }
        reader->DoUpdate();
        up->NotifyReaderUpdateDone();
        while (up->IsUpdating()) SThreadYield();
        ours.push_back(NowNs() - t0);
        if (up->GetTaskStatus("Big") != SCUTS_DONE) return 1;
        up->EndUpdate();
    }
    const double o = Median(ours), c = Median(ceiling);
    orvbench::PrintRatio("hot update reload of a 20 MiB tab table vs STabFile::Load",
                         orvbench::Fmt("%.1f ms", o / 1e6), orvbench::Fmt("%.1f ms", c / 1e6), c / o, 0.8);

    const double d = Median(direct);
    orvbench::PrintRatio("hot update round vs the same reload through a bare writer",
                         orvbench::Fmt("%.1f ms", o / 1e6), orvbench::Fmt("%.1f ms", d / 1e6), d / o);

    // A core's switch pass with nothing published: one comparison per reader.
    std::vector<ILogicCfgReader*> readers;
    for (int i = 0; i < kReaders; ++i) readers.push_back(mgr->AquireCfgReader(orvbench::Fmt("T%d", i).c_str()));
    std::vector<double> pass;
    u32 switched = 0;
    for (int r = 0; r < kRounds; ++r) {
        const int kPasses = orvbench::Few(2000, 2);
        double t0 = NowNs();
        for (int p = 0; p < kPasses; ++p) {
            for (ILogicCfgReader* x : readers) {
                if (x->CheckUpdate()) {
                    x->DoUpdate();
                    ++switched;
                }
            }
        }
        pass.push_back((NowNs() - t0) / kPasses);
    }
    if (switched) return 1;
    orvbench::PrintFigure(orvbench::Fmt("switch pass over %d readers, nothing to update", kReaders).c_str(),
                          Median(pass) / 1000.0, "us", 100.0);

    // A world list's UpdateAll with nothing published: the name map's walk over 104 tables and 2048 family
    // members, beside the plain loop over the same number of readers above.
    SSetCfgSubMgrFactory(MakeMapFamily);
    double listPass = 0;
    u32 listReaders = 0;
    {
        SWorldCfgList list;
        if (!list.Init(mgr)) {
            std::fprintf(stderr, "list init failed\n");
            return 1;
        }
        listReaders = list.GetNameMap().GetCount();
        std::vector<double> lp;
        for (int r = 0; r < kRounds; ++r) {
            const int kPasses = orvbench::Few(2000, 2);
            double t0 = NowNs();
            for (int p = 0; p < kPasses; ++p) switched += list.UpdateAll();
            lp.push_back((NowNs() - t0) / kPasses);
        }
        listPass = Median(lp);
        list.Unit();
    }
    SSetCfgSubMgrFactory(nullptr);
    if (switched) return 1;
    orvbench::PrintFigure(orvbench::Fmt("world list UpdateAll over %u readers, nothing to update", listReaders).c_str(),
                          listPass / 1000.0, "us", 100.0);
    for (ILogicCfgReader* x : readers) x->Release();
    reader->Release();
    up->Release();
    mgr->UnloadAll();
    mgr->Release();
    return 0;
}
