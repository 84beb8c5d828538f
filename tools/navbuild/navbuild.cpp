// navbuild: a map's navigation files from its input geometry, through the editor interface.
//
//   navbuild [options] GEOMETRY OUTDIR
//
// GEOMETRY is an input-geometry text file: an "f FILE" row naming the text mesh (relative to the geometry
// file's folder; points in editor units), "c" rows of off-mesh connections and "v" rows of convex volumes with
// their point rows (build units). The map's name is GEOMETRY's file name up to its first '.'. Writes
// OUTDIR/<name>.SNav and OUTDIR/<name>.SPath, prints the progress and the build log.
// Options:
//   -set NAME=VALUE   a build parameter (see kParams below; boxMin and boxMax take X,Y,Z)
//   -acc FILE FLAG    every triangle of a text mesh (editor units) as an accurate triangle of FLAG
//   -point X Y Z TYPE a find-path point (editor units) of a path type
//   -tiles PATH       also the tile-file set whose index is PATH (a ".SNav" name inside a folder)
//   -dcol NAME FILE   a dynamic collision model from a text mesh; writes OUTDIR/<name>.dnav
//   -j N              builds N tiles at once (default: the core count); the files are the same for every N
//   -draw             prints the dump of the whole drawing after the build
//   -quiet            no progress lines
// Progress (tiles built of all, then the cube steps, with the time so far) is shown at most once a second, on
// one line rewritten in place on a terminal; a summary line with the tiles per second ends the build.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nav/navtilemath.h"
#include "navbuild/navbuildmeshloaderobj.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/naveditor.h"
#include "navbuild/navfileout.h"

namespace {

const char kUsage[] =
    "usage: navbuild [-set NAME=VALUE]... [-acc FILE FLAG]... [-point X Y Z TYPE]... [-tiles PATH]\n"
    "                [-dcol NAME FILE]... [-j N] [-draw] [-quiet] GEOMETRY OUTDIR\n";

struct SParam {
    const char* name;
    float SNavMeshParameter::*field;
};
const SParam kParams[] = {
    {"cellSize", &SNavMeshParameter::cellSize},
    {"cellHeight", &SNavMeshParameter::cellHeight},
    {"agentHeight", &SNavMeshParameter::agentHeight},
    {"agentRadius", &SNavMeshParameter::agentRadius},
    {"agentMaxClimb", &SNavMeshParameter::agentMaxClimb},
    {"agentMaxSlope", &SNavMeshParameter::agentMaxSlope},
    {"regionMinSize", &SNavMeshParameter::regionMinSize},
    {"regionMergeSize", &SNavMeshParameter::regionMergeSize},
    {"edgeMaxLen", &SNavMeshParameter::edgeMaxLen},
    {"edgeMaxError", &SNavMeshParameter::edgeMaxError},
    {"vertsPerPoly", &SNavMeshParameter::vertsPerPoly},
    {"detailSampleDist", &SNavMeshParameter::detailSampleDist},
    {"detailSampleMaxError", &SNavMeshParameter::detailSampleMaxError},
    {"tileSize", &SNavMeshParameter::tileSize},
    {"brickSize", &SNavMeshParameter::brickSize},
    {"cubeBricks", &SNavMeshParameter::cubeBricks},
};

struct SPoint {
    float p[3];
    unsigned int type;
};

struct SCollision {
    std::string name, file;
};

struct SOptions {
    std::vector<std::string> sets;
    std::vector<std::pair<std::string, unsigned int>> accurate;
    std::vector<SPoint> points;
    std::vector<SCollision> collisions;
    std::string tiles;
    unsigned int threads = 0;  // 0: the core count
    bool draw = false;
    bool quiet = false;
    std::string geometry, outDir;
};

int Fail(const std::string& what) {
    std::fprintf(stderr, "navbuild: %s\n", what.c_str());
    return 1;
}

bool ParseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == 0 && errno == 0;
}

bool ParseUint(const std::string& s, unsigned int& out) {
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(s.c_str(), &end, 0);
    if (s.empty() || s[0] == '-' || !end || *end || errno || v > 0xFFFFFFFFul) return false;
    out = static_cast<unsigned int>(v);
    return true;
}

bool ParseTriple(const std::string& s, float* out) {
    std::istringstream in(s);
    std::string part;
    for (int k = 0; k < 3; ++k) {
        if (!std::getline(in, part, ',') || !ParseFloat(part, out[k])) return false;
    }
    return !std::getline(in, part, ',');
}

// 0 for a good command line, else the exit code (usage printed).
int ParseArgs(int argc, char** argv, SOptions& o) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&](int n) { return i + n < argc; };
        if (a == "-set" && need(1)) {
            o.sets.push_back(argv[++i]);
        } else if (a == "-acc" && need(2)) {
            unsigned int flag = 0;
            if (!ParseUint(argv[i + 2], flag)) return Fail(std::string("-acc wants a flag, not ") + argv[i + 2]);
            o.accurate.push_back({argv[i + 1], flag});
            i += 2;
        } else if (a == "-point" && need(4)) {
            SPoint p{};
            for (int k = 0; k < 3; ++k) {
                if (!ParseFloat(argv[i + 1 + k], p.p[k])) return Fail("-point wants three numbers and a type");
            }
            if (!ParseUint(argv[i + 4], p.type)) return Fail("-point wants three numbers and a type");
            o.points.push_back(p);
            i += 4;
        } else if (a == "-tiles" && need(1)) {
            o.tiles = argv[++i];
        } else if (a == "-dcol" && need(2)) {
            o.collisions.push_back({argv[i + 1], argv[i + 2]});
            i += 2;
        } else if (a == "-j" && need(1)) {
            if (!ParseUint(argv[i + 1], o.threads) || o.threads < 1 || o.threads > 1024)
                return Fail(std::string("-j wants a thread count from 1 to 1024, not ") + argv[i + 1]);
            ++i;
        } else if (a == "-draw") {
            o.draw = true;
        } else if (a == "-quiet") {
            o.quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fputs(kUsage, stderr);
            return Fail("unknown option or missing value: " + a);
        } else {
            rest.push_back(a);
        }
    }
    if (rest.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    o.geometry = rest[0];
    o.outDir = rest[1];
    return 0;
}

int ApplySet(SNavMeshParameter& par, const std::string& set) {
    const size_t eq = set.find('=');
    if (eq == std::string::npos) return Fail("-set wants NAME=VALUE, not " + set);
    const std::string name = set.substr(0, eq), value = set.substr(eq + 1);
    if (name == "boxMin" || name == "boxMax") {
        if (!ParseTriple(value, name == "boxMin" ? par.navBoxMin : par.navBoxMax))
            return Fail(name + " wants X,Y,Z, not " + value);
        return 0;
    }
    for (const SParam& p : kParams) {
        if (name != p.name) continue;
        if (!ParseFloat(value, par.*p.field)) return Fail(name + " wants a number, not " + value);
        return 0;
    }
    return Fail("unknown parameter " + name);
}

struct SMesh {
    std::vector<float> verts;
    std::vector<unsigned int> tris;
};

int ReadMesh(const std::string& path, SMesh& out) {
    SNBMeshLoaderObj m;
    if (!m.Load(path.c_str())) return Fail("cannot read the mesh " + path);
    out.verts.assign(m.m_verts, m.m_verts + m.m_vertCount * 3);
    for (int i = 0; i < m.m_triCount * 3; ++i) out.tris.push_back(static_cast<unsigned int>(m.m_tris[i]));
    if (out.tris.empty()) return Fail("the mesh " + path + " holds no triangles");
    return 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The geometry file's rows, as the input geometry writes them; connections and volumes go in through the
// interface (connection points in editor units).
int ReadGeometry(INavMeshEditor* ed, const std::string& path) {
    std::ifstream in(path);
    if (!in) return Fail("cannot read " + path);
    std::string line;
    int lineNo = 0;
    bool haveMesh = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        const std::string where = path + ":" + std::to_string(lineNo) + ": ";
        const char kind = line[first];
        std::istringstream row(line.substr(first + 1));
        if (kind == 'f') {
            std::string file;
            row >> file;
            if (file.empty()) return Fail(where + "f wants a mesh file");
            if (file[0] != '/') file = FolderOf(path) + file;
            SMesh m;
            if (int rc = ReadMesh(file, m)) return rc;
            if (!ed->AddTriangels(m.tris.data(), static_cast<unsigned>(m.tris.size() / 3), m.verts.data(),
                                  static_cast<unsigned>(m.verts.size() / 3)))
                return Fail(where + "the mesh " + file + " was refused");
            haveMesh = true;
        } else if (kind == 'c') {
            float s[3], e[3], radius;
            int dir, area, flags;
            if (!(row >> s[0] >> s[1] >> s[2] >> e[0] >> e[1] >> e[2] >> radius >> dir >> area >> flags) || area < 0 ||
                area > 255 || flags < 0 || flags > 0xFFFF)
                return Fail(where + "c wants a start, an end, a radius, a direction, an area and flags");
            for (int k = 0; k < 3; ++k) {
                s[k] *= g_fScale;
                e[k] *= g_fScale;
            }
            ed->AddMeshLink(s, e, static_cast<unsigned char>(area), static_cast<unsigned short>(flags), dir ? 0 : 1);
        } else if (kind == 'v') {
            int count, area;
            float bottom, top;
            if (!(row >> count >> area >> bottom >> top) || count < 3 || count > 12 || area < 0)
                return Fail(where + "v wants 3 to 12 points, an area, a bottom and a top");
            std::vector<float> pts;
            for (int i = 0; i < count; ++i) {
                std::string pl;
                float p[3];
                ++lineNo;
                if (!std::getline(in, pl) || !(std::istringstream(pl) >> p[0] >> p[1] >> p[2]))
                    return Fail(path + ":" + std::to_string(lineNo) + ": a volume point wants X Y Z");
                pts.insert(pts.end(), p, p + 3);
            }
            ed->AddConvexVolumes(top, bottom, static_cast<unsigned int>(area), pts);
        } else {
            return Fail(where + "unknown row " + std::string(1, kind));
        }
    }
    if (!haveMesh) return Fail(path + ": no f row names the mesh");
    return 0;
}

// Progress of one build: at most a line a second, rewritten in place on a terminal.
struct SProgress {
    bool quiet = false, terminal = false, open = false;  // open: a terminal line waits for its end
    int tilesPerRow = 0, tiles = 0;
    std::chrono::steady_clock::time_point start, shown;

    double Elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
    void Show(const char* text, unsigned int done, unsigned int total) {
        if (quiet) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - shown < std::chrono::seconds(1)) return;
        shown = now;
        char line[160];
        // Rows come in as rows done of all; the grid turns them into tiles.
        if (std::strcmp(text, "Building") == 0 && tilesPerRow > 0 && total > 1)
            std::snprintf(line, sizeof line, "tiles %u/%d, %.1f s", std::min(done + 1, total) * tilesPerRow, tiles,
                          Elapsed());
        else
            std::snprintf(line, sizeof line, "%s %u/%u, %.1f s", text, done, total, Elapsed());
        if (terminal) {
            std::printf("\r\033[Kprogress: %s", line);
            open = true;
        } else {
            std::printf("progress: %s\n", line);
        }
        std::fflush(stdout);
    }
    void EndLine() {
        if (open) std::printf("\n");
        open = false;
    }
};
SProgress g_progress;

void Progress(const char* text, unsigned int done, unsigned int total) { g_progress.Show(text, done, total); }

int Build(INavMeshEditor* ed, const SOptions& o, const std::string& name) {
    ed->Init();
    SNavMeshParameter& par = *ed->GetPar();
    for (const std::string& s : o.sets) {
        if (int rc = ApplySet(par, s)) return rc;
    }
    if (int rc = ReadGeometry(ed, o.geometry)) return rc;
    for (const auto& [file, flag] : o.accurate) {
        SMesh m;
        if (int rc = ReadMesh(file, m)) return rc;
        for (size_t t = 0; t < m.tris.size(); t += 3)
            ed->AddAccurateTri(&m.verts[m.tris[t] * 3], &m.verts[m.tris[t + 1] * 3], &m.verts[m.tris[t + 2] * 3], flag);
    }
    for (const SPoint& p : o.points) ed->AddFindPathPoint(p.p, p.type);
    ed->SetNotify(Progress);
    ed->ReSetPar();
    const unsigned int threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
    ed->SetBuildThreads(static_cast<int>(threads));
    int tw = 0, th = 0;
    ed->GetTileGrid(tw, th);
    g_progress.quiet = o.quiet;
    g_progress.terminal = isatty(STDOUT_FILENO) == 1;
    g_progress.tilesPerRow = tw;
    g_progress.tiles = tw * th;
    g_progress.start = std::chrono::steady_clock::now();
    g_progress.shown = g_progress.start;
    const int built = ed->BuildNavmesh();
    g_progress.EndLine();
    const double seconds = g_progress.Elapsed();
    std::printf("tiles built: %d in %.2f s (%.1f tiles/s on %u threads)\n", tw * th, seconds,
                seconds > 0 ? tw * th / seconds : 0.0, threads);
    int rc = 0;
    if (!built) rc = Fail("the build failed");
    const std::string base = o.outDir + "/" + name;
    if (!rc && !ed->SaveNavmesh((base + ".SNav").c_str())) rc = Fail("cannot write " + base + ".SNav");
    if (!rc && !o.tiles.empty() && !ed->SaveNavmeshToTileFile(o.tiles.c_str()))
        rc = Fail("cannot write the tile files of " + o.tiles);
    if (!rc && !ed->BuildFindPathTable()) rc = Fail("the path tables failed");
    if (!rc && !ed->SaveNavPathTable((base + ".SPath").c_str())) rc = Fail("cannot write " + base + ".SPath");
    if (!rc && !o.collisions.empty()) {
        for (const SCollision& c : o.collisions) {
            SMesh m;
            if ((rc = ReadMesh(c.file, m))) break;
            std::vector<float> tris;
            for (unsigned int i : m.tris) tris.insert(tris.end(), &m.verts[i * 3], &m.verts[i * 3] + 3);
            ed->LoadDCollisionMesh(c.name, tris, std::vector<unsigned int>(m.tris.size() / 3, 1), 0);
            ed->AddDCollisionPair(c.name, c.name);
        }
        unsigned char* data = nullptr;
        unsigned int size = 0;
        if (!rc && (!ed->BuildDCollison() || !ed->GetDCollisionData(data, size)))
            rc = Fail("the collision models failed");
        if (!rc && !SNavWriteFile((base + ".dnav").c_str(), data, size)) rc = Fail("cannot write " + base + ".dnav");
        delete[] data;
    }
    for (int i = 0; i < ed->GetLogMessageCount(); ++i) std::printf("log: %s\n", ed->GetLogMessage(i));
    if (!rc && o.draw) {
        SDDDebugDraw dd;
        const float centre[3] = {0, 0, 0};
        ed->BeginDraw();
        ed->GetDrawVertex(dd.m_points, dd.m_lines, dd.m_triChunks, 0xFFFFFFFF, 0xFFFFFFFF, centre, 1e9f);
        std::fputs(SDDDumpText(dd).c_str(), stdout);
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    SOptions o;
    if (int rc = ParseArgs(argc, argv, o)) return rc;
    std::string name = o.geometry.substr(o.geometry.find_last_of('/') == std::string::npos
                                             ? 0
                                             : o.geometry.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty()) return Fail("no map name in " + o.geometry);
    INavMeshEditor* ed = SCreatNavMeshEditor();
    if (!ed) return Fail("out of memory");
    const int rc = Build(ed, o, name);
    ed->Release();
    return rc;
}
