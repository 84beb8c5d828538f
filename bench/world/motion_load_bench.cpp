// Loading the motion table: 200 figures whose ".sct" files are the sample's and a generated busy one (many
// keys of every kind), against a raw read of the same bytes into the load buffer; the ratio of the two.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "tools/sctgen/sct_writer.h"
#include "world/npc/npc_motion_cfg.h"

namespace {

constexpr int kFigures = 200;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Holds every motion file in memory by path, so no disk access falls inside the timed passes.
std::map<std::string, std::vector<u8>> g_files;
// The raw read copies each file to the start of this buffer without a length check, so it has to
// be at least as long as the largest one.
std::vector<u8> g_buf(1048576);
volatile u32 g_sink;

// The loader's file callback. The path has to match a key of g_files exactly; an unknown one
// returns false and leaves out untouched.
bool Read(void*, const char* path, std::vector<u8>& out) {
    auto it = g_files.find(path);
    if (it == g_files.end()) return false;
    out.assign(it->second.begin(), it->second.end());
    return true;
}

// Needs at least one round. Five rounds give t[2], the true middle; an even count gives the upper
// of the two middle values.
template <class F>
double MedianNs(F&& pass, int rounds) {
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        auto a = std::chrono::steady_clock::now();
        pass();
        auto b = std::chrono::steady_clock::now();
        t.push_back(std::chrono::duration<double, std::nano>(b - a).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    const std::string top = ORV_SOURCE_DIR "/sample/";
    std::vector<std::vector<u8>> kinds;
    for (const char* n : {"human", "boar", "elder"}) kinds.push_back(sctgen::FromText(Slurp(top + "motionsrc/" + n + ".sctdesc")));
    std::string busy = "version 2\ngroup unarmed\n";
    // 32 pairs, attack_0 to attack_31, each with 30 trans lines, make 960 of those lines in this
    // one file.
    for (int a = 66; a < 98; ++a) {
        busy += "pair attack_" + std::to_string(a - 66) + " frames 30 done 20\n";
        for (int f = 0; f < 30; ++f) busy += "trans " + std::to_string(f) + " 20 0 0\n";
        busy += "ctrl 10 1 1 1 3 0 0 20 0 0 -2\ndmg 4 7\nset 54 i32 2\nset 58 i32 400\ndmg 12 14\n";
    }
    kinds.push_back(sctgen::FromText(busy));
    std::string figs = "npc_figure_id\tnpc_figure_res\r\nd\ts\r\n";
    size_t bytes = 0;
    for (int i = 0; i < kFigures; ++i) {
        const std::string name = "fig" + std::to_string(i);
        figs += std::to_string(i + 1) + "\t" + name + "\r\n";
        // The four kinds take turns, fig0 human, fig1 boar, fig2 elder, fig3 the busy one, so each
        // serves 50 figures.
        g_files["./settings/npc/motion/" + name + ".sct"] = kinds[static_cast<size_t>(i) % kinds.size()];
        bytes += kinds[static_cast<size_t>(i) % kinds.size()].size();
    }
    // The raw read goes over this file too, but the printed byte count covers the figure files
    // alone.
    g_files["./settings/npc/motion/moveline.sct"] = sctgen::FromText(Slurp(top + "motionsrc/moveline.sctdesc"));
    const std::string names = Slurp(top + "settings/npc/res/aniname.txt");
    const std::string groups = Slurp(top + "settings/npc/res/anigroup.txt");

    // A new set is built and released in each pass, so its allocation and release are timed along
    // with the parsing.
    auto ours = [&] {
        SNpcMotionSet* set = new SNpcMotionSet;
        set->LoadFrom(figs.c_str(), names.c_str(), groups.c_str(), Read, nullptr);
        g_sink = static_cast<u32>(set->GetFigureCount());
        set->Release();
    };
    auto ceiling = [&] {
        u32 sum = 0;
        for (const auto& [path, f] : g_files) {
            // A fresh vector per file makes this side pay for the lookup, allocation and copy in
            // Read, as a load through the same callback does.
            std::vector<u8> out;
            Read(nullptr, path.c_str(), out);
            std::copy(out.begin(), out.end(), g_buf.begin());
            sum += g_buf[out.size() / 2];
        }
        g_sink = sum;
    };
    MedianNs(ours, 3);
    MedianNs(ceiling, 3);
    std::vector<double> a, c;
    for (int k = 0; k < orvbench::Few(7); ++k) {
        a.push_back(MedianNs(ours, 5));
        c.push_back(MedianNs(ceiling, 5));
    }
    std::sort(a.begin(), a.end());
    std::sort(c.begin(), c.end());
    const double ns = a[a.size() / 2], rawNs = c[c.size() / 2];
    std::printf("%d figures, %zu bytes: load %.0f ns (spread %.0f..%.0f), raw read %.0f ns (spread %.0f..%.0f)\n", kFigures,
                bytes, ns, a.front(), a.back(), rawNs, c.front(), c.back());
    // The target of 1/3 allows the load three times the raw read's time.
    orvbench::PrintRatio("motion table load, 200 figures, vs a raw read of the same bytes",
                         orvbench::Fmt("%.3f ms", ns / 1e6), orvbench::Fmt("%.3f ms", rawNs / 1e6), rawNs / ns, 1.0 / 3);
    return 0;
}
