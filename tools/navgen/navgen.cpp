// navgen: the navigation files of a sample map from a short description.
//
//   navgen DESCRIPTION OUTDIR
//
// writes OUTDIR/<name>.SNav and OUTDIR/<name>.SPath, <name> being the description's file name without its
// extension. The description holds one statement per line ('#' starts a comment):
//   size X Y                     logic size, multiples of 2048 (at most 65536)
//   wall X0 Z0 X1 Z1 BRICKS      a block of bricks on the floor over mesh x X0..X1, z Z0..Z1 (multiples of 32)
//   agent HEIGHT                 agent height in graphic units (2.0: 6 bricks)
// The floor is one brick layer whose top is at logic height 32; polygon cells of 512 cover every cell that
// no wall touches.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/nav/nav_file_writer.h"

namespace {

int Fail(const std::string& what) {
    std::fprintf(stderr, "navgen: %s\n", what.c_str());
    return 1;
}

bool WriteAll(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: navgen DESCRIPTION OUTDIR\n");
        return 2;
    }
    const std::string desc = argv[1], outDir = argv[2];
    std::ifstream in(desc);
    if (!in) return Fail("cannot read " + desc);
    std::string name = desc.substr(desc.find_last_of('/') == std::string::npos ? 0 : desc.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty()) return Fail("no map name in " + desc);

    navfile::SSampleMap map;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        const std::string where = desc + ":" + std::to_string(lineNo) + ": ";
        if (word == "size") {
            if (!(words >> map.sizeX >> map.sizeY) || map.sizeX <= 0 || map.sizeY <= 0 || map.sizeX % 2048 ||
                map.sizeY % 2048 || map.sizeX > 65536 || map.sizeY > 65536)
                return Fail(where + "size wants two multiples of 2048 up to 65536");
        } else if (word == "wall") {
            navfile::SWall w;
            if (!(words >> w.x0 >> w.z0 >> w.x1 >> w.z1 >> w.bricks) || w.x0 < 0 || w.z0 < 0 || w.x1 <= w.x0 ||
                w.z1 <= w.z0 || w.x0 % 32 || w.z0 % 32 || w.x1 % 32 || w.z1 % 32 || w.bricks < 1 || w.bricks > 60)
                return Fail(where + "wall wants X0 Z0 X1 Z1 (multiples of 32, X0 < X1, Z0 < Z1) and 1 to 60 bricks");
            map.walls.push_back(w);
        } else if (word == "agent") {
            if (!(words >> map.agentHeight) || !(map.agentHeight > 0) || map.agentHeight > 100)
                return Fail(where + "agent wants a height above 0 and up to 100");
        } else {
            return Fail(where + "unknown statement " + word);
        }
    }
    for (const navfile::SWall& w : map.walls) {
        if (w.x1 > map.sizeX || w.z1 > map.sizeY) return Fail(desc + ": a wall lies outside the map");
    }
    const navfile::SSampleFiles files = navfile::SampleFiles(map);
    const std::string nav = outDir + "/" + name + ".SNav", path = outDir + "/" + name + ".SPath";
    if (!WriteAll(nav, files.nav)) return Fail("cannot write " + nav);
    if (!WriteAll(path, files.path)) return Fail("cannot write " + path);
    return 0;
}
