// Saving and loading what the builder makes: the navigation file (".SNav", whole or as a tile-file set of an
// index, a polygon file and one file per cube cell) and the path-table file (".SPath"). The layouts are the
// runtime's, which reads them (nav/navmeshfile.h, nav/navpathtable.h); the operations are members of the
// editor back end (navbuild/naveditor.h) and are implemented in navsample.cpp, beside its tile builds
// (navsampletile.cpp) and its cube grid (navsamplecube.cpp). This header adds the cell codes.
//
// A tile-file set for dir/name.ext: the index at the path itself, the polygon file dir/name/namenavmsh.ext, and
// per cube cell (i, j, k) of a grid with cells of the mesh's tile file size over its map box the file
// dir/name/name<code>.ext, the code being the three numbers as two digits each.
#pragma once
#include <string>

#include "platform/base.h"

// The six-character code of cell (i, j, k); "Error" when a number passes 99.
std::string ECodeTileName(u32 i, u32 j, u32 k);
// Reads a code back; 0 unless it is six digits (the runtime's tile streaming recognises its files with it).
i32 DeCodeTileName(const char* code, u32& i, u32& j, u32& k);
// The id of a cell in the index file: i | j << 10 | k << 20.
inline u32 SNavCellId(u32 i, u32 j, u32 k) { return i | (j << 10) | (k << 20); }
