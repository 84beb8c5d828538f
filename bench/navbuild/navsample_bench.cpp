// Saving and loading a built map: the whole ".SNav" file (SaveAll, then SNMNavMesh::Load) and the tile-file
// set (SaveToTileFile, then the index, the polygon file and every cell file through Load, LoadNavMesh and
// LoadCube), in MB/s, against a sequential write and read of the same bytes, file by file, in the same folder.
// Rounds alternate ours and the ceiling; prints the median of the rounds and the spread, and the ratios.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support/bench_line.h"
#include "nav/navigation.h"
#include "navbuild/naveditor.h"
#include "navbuild/navsample.h"
#include "tests/nav/nav_cube_fixture.h"
#include "tests/nav/nav_fixture.h"

namespace fs = std::filesystem;

namespace {

const int kRounds = orvbench::Few(7);
const int kRepeats = orvbench::Few(3, 2);  // runs per timed round, so that one slow run on a busy machine weighs less
constexpr i32 kTiles = 16, kCellsPerTile = 8, kCell = 128;  // 16 x 16 tiles of 1024 units
constexpr i32 kCubesPerAxis = 24;                             // 24 x 2 x 24 cubes of 512 units

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

u32 g_seed = 99;
u32 Rand() {
    g_seed = g_seed * 214013 + 2531011;
    return (g_seed >> 16) & 0x7FFF;
}

volatile u64 g_keep = 0;

bool Fill(SNavEditorHelper& h) {
    navfix::SGrid g;
    g.cell = kCell;
    g.cellsPerTile = kCellsPerTile;
    g.bvShift = 6;
    const i32 n = kTiles * kCellsPerTile;
    for (i32 z = 0; z < n; ++z) {
        std::string row(n, '.');
        for (i32 x = 0; x < n; ++x) {
            if (Rand() % 100 < 8) row[x] = '#';
        }
        g.rows.push_back(row);
    }
    navfix::SGridBuilder b(g);
    SNMNavMeshParams p = b.Params();
    p.maxCubes = 4096;
    p.cubeEdge = 512;
    p.brickSize = 32;
    p.cubeShift = 4;
    p.brickShift = 5;
    SNMNavMesh& m = *h.GetNavMesh();
    if (!m.Init(&p)) return false;
    for (i32 ty = 0; ty < b.TilesY(); ++ty) {
        for (i32 tx = 0; tx < b.TilesX(); ++tx) {
            const std::vector<u8> blob = b.Blob(tx, ty);
            u8* data = new u8[blob.size()];
            std::memcpy(data, blob.data(), blob.size());
            if (!m.AddTile(data, static_cast<i32>(blob.size()), SNM_TILE_FREE_DATA, 0)) return false;
        }
    }
    const u32 tris = 20000;
    for (u32 t = 0; t < tris; ++t) {
        float v[3][3];
        for (auto& pt : v) {
            pt[0] = static_cast<float>(Rand() % 12000);
            pt[1] = static_cast<float>(Rand() % 900);
            pt[2] = static_cast<float>(Rand() % 12000);
        }
        u32 a = 0xFFFFFFFF, bb = 0xFFFFFFFF, c = 0xFFFFFFFF;
        m.AddTriangles(v[0], v[1], v[2], 0x100000, a, bb, c);
    }
    std::vector<u64> palette;
    for (i32 cx = 0; cx < kCubesPerAxis; ++cx) {
        for (i32 cy = 0; cy < 2; ++cy) {
            for (i32 cz = 0; cz < kCubesPerAxis; ++cz) {
                std::map<u32, u32> bricks;
                for (int k = 0; k < 200; ++k) bricks[Rand() % 4096] = 1u << (Rand() % 3);
                const std::vector<navcube::SLayer> layers = navcube::LayersOf(bricks, palette, navcube::DIRECT);
                std::vector<u32> list;
                for (int k = 0; k < 30; ++k) list.push_back(Rand() % tris);
                const std::vector<u8> rec =
                    navcube::CubeRecord(static_cast<u16>(cx), static_cast<u16>(cy), static_cast<u16>(cz),
                                        navcube::EncodeBrickData(layers), static_cast<u16>(layers.size()), list);
                u32 used = 0;
                if (m.ReadCube(rec.data(), static_cast<u32>(rec.size()), used) != 1) return false;
            }
        }
    }
    m.SetPalette(palette.data(), static_cast<u32>(palette.size()));
    m.TileFiles().cellSize = 4096;
    return true;
}

std::vector<u8> ReadAll(const std::string& path) {
    std::vector<u8> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    out.resize(static_cast<size_t>(fs::file_size(path)));
    g_keep = g_keep + std::fread(out.data(), 1, out.size(), f);
    std::fclose(f);
    return out;
}

void WriteAll(const std::string& path, const std::vector<u8>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    g_keep = g_keep + std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct SStats {
    double median, lo, hi;
};
SStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void Report(const char* what, double mb, std::vector<double> ours, std::vector<double> raw) {
    std::vector<double> ratio;
    for (size_t i = 0; i < ours.size(); ++i) ratio.push_back(raw[i] / ours[i]);
    for (double& t : ours) t = mb / t;
    for (double& t : raw) t = mb / t;
    const SStats a = Stats(ours), c = Stats(raw), r = Stats(ratio);
    std::printf("%s: %.1f MB; ours %.0f MB/s (%.0f-%.0f), sequential %.0f MB/s (%.0f-%.0f), ratio spread %.2f-%.2f\n",
                what, mb, a.median, a.lo, a.hi, c.median, c.lo, c.hi, r.lo, r.hi);
    orvbench::PrintRatio(what, orvbench::Fmt("%.0f MB/s", a.median), orvbench::Fmt("%.0f MB/s", c.median), r.median,
                         0.5);
}

}  // namespace

int main() {
    if (!SNavInit(0)) return 1;
    char tmpl[] = "/tmp/navsample_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    SNavEditorHelper h;
    h.Init();
    if (!Fill(h)) return 1;

    const std::string whole = dir + "/whole.SNav", set = dir + "/set/map.SNav";
    std::vector<u32> ids;
    if (!h.SaveAll(whole.c_str(), ids, 0) || !h.SaveToTileFile(set.c_str())) return 1;
    std::string setPath = set;
    std::vector<std::string> setFiles;
    h.GetTilePathes(setPath, setFiles);
    const std::vector<u8> wholeBytes = ReadAll(whole);
    std::vector<std::vector<u8>> setBytes;
    double setMb = 0;
    for (const std::string& f : setFiles) {
        setBytes.push_back(ReadAll(f));
        setMb += setBytes.back().size() / 1e6;
    }
    const double wholeMb = wholeBytes.size() / 1e6;
    std::printf("whole file %.1f MB, tile-file set of %zu files %.1f MB\n", wholeMb, setFiles.size(), setMb);

    std::vector<double> saveOurs, saveRaw, loadOurs, loadRaw, setSaveOurs, setSaveRaw, setLoadOurs, setLoadRaw;
    auto timed = [](auto&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRepeats; ++i) {
            if (!f()) return -1.0;
        }
        return Seconds(t0) / kRepeats;
    };
    for (int r = 0; r < kRounds; ++r) {
        saveOurs.push_back(timed([&] {
            ids.clear();
            return h.SaveAll(whole.c_str(), ids, 0) == 1;
        }));
        saveRaw.push_back(timed([&] {
            WriteAll(dir + "/raw.SNav", wholeBytes);
            return true;
        }));
        loadOurs.push_back(timed([&] {
            SNMNavMesh* m = new SNMNavMesh;
            const bool ok = m->Load(whole.c_str(), nullptr) == 1;
            m->Release();
            return ok;
        }));
        loadRaw.push_back(timed([&] {
            g_keep = g_keep + ReadAll(dir + "/raw.SNav").size();
            return true;
        }));
        setSaveOurs.push_back(timed([&] { return h.SaveToTileFile(set.c_str()) == 1; }));
        setSaveRaw.push_back(timed([&] {
            for (size_t i = 0; i < setFiles.size(); ++i) WriteAll(dir + "/raw" + std::to_string(i), setBytes[i]);
            return true;
        }));
        setLoadOurs.push_back(timed([&] {
            SNMNavMesh* m = new SNMNavMesh;
            bool ok = m->Load(setFiles[0].c_str(), nullptr) && m->LoadNavMesh(setFiles[1].c_str(), nullptr, 0);
            for (size_t i = 2; ok && i < setFiles.size(); ++i) ok = m->LoadCube(setFiles[i].c_str(), nullptr, 0);
            m->Release();
            return ok;
        }));
        setLoadRaw.push_back(timed([&] {
            for (size_t i = 0; i < setFiles.size(); ++i) g_keep = g_keep + ReadAll(dir + "/raw" + std::to_string(i)).size();
            return true;
        }));
        for (double t : {saveOurs.back(), loadOurs.back(), setSaveOurs.back(), setLoadOurs.back()}) {
            if (t < 0) return 1;
        }
    }
    Report(".SNav save vs sequential write", wholeMb, saveOurs, saveRaw);
    Report(".SNav load vs sequential read", wholeMb, loadOurs, loadRaw);
    Report("tile-file set save vs sequential write", setMb, setSaveOurs, setSaveRaw);
    Report("tile-file set load vs sequential read", setMb, setLoadOurs, setLoadRaw);
    fs::remove_all(dir);
    SNavUnInit();
    return 0;
}
