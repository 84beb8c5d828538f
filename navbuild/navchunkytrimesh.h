// A spatial index over a mesh's triangles in the x-z plane: a binary tree of boxes stored depth first in one
// array, whose leaves hold runs of at most trisPerChunk triangles, so a query walks it without recursion.
// Builder thread only.
#pragma once
#include "platform/base.h"

struct SNBChunkyTriMeshNode {
    float bmin[2];  // x, z
    float bmax[2];
    i32 i;  // a leaf: first triangle (tris[i * 3]); an inner node: minus the node count of its subtree
    i32 n;  // a leaf's triangle count
};

struct SNBChunkyTriMesh {
    SNBChunkyTriMeshNode* nodes = nullptr;
    i32 nnodes = 0;
    i32* tris = nullptr;  // the input triangles reordered so each leaf's are consecutive
    i32 ntris = 0;
    i32 maxTrisPerChunk = 0;

    SNBChunkyTriMesh() = default;
    ~SNBChunkyTriMesh() {
        delete[] nodes;
        delete[] tris;
    }
    SNBChunkyTriMesh(const SNBChunkyTriMesh&) = delete;
    SNBChunkyTriMesh& operator=(const SNBChunkyTriMesh&) = delete;
};

// Builds the index of ntris triangles (3 vertex indices each into verts, 3 floats per vertex) into an empty cm.
// false when an allocation fails or trisPerChunk is below 1 (what was allocated stays in cm for its owner).
bool SNBCreateChunkyTriMesh(const float* verts, const i32* tris, i32 ntris, i32 trisPerChunk, SNBChunkyTriMesh* cm);

// Writes to ids, in node order, the indices of at most maxIds leaves whose box overlaps the rectangle (x, z),
// borders included; returns how many it wrote.
i32 SNBGetChunksInRect(const SNBChunkyTriMesh* cm, const float bmin[2], const float bmax[2], i32* ids, i32 maxIds);
