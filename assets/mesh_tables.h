// The case and crystal meshes, held as constant tables (written by
// tools/make_meshes; do not edit the tables by hand).
#ifndef WATCH_ASSETS_MESH_TABLES_H
#define WATCH_ASSETS_MESH_TABLES_H

#include <stdint.h>

// A position or a normal.
struct MeshVertex {
    float x, y, z;
};

// One triangle: the vertex rows and the normal rows of its corners 0, 1, 2.
struct MeshFace {
    int32_t vertexIndex[3];
    int32_t normalIndex[3];
};

constexpr int crystalVertexCount = 514;
constexpr int crystalFaceCount = 768;
constexpr int crystalNormalCount = 770;
constexpr int caseVertexCount = 3342;
constexpr int caseFaceCount = 6382;
constexpr int caseNormalCount = 3865;

extern const MeshVertex crystalVertices[crystalVertexCount];
extern const MeshFace crystalFaces[crystalFaceCount];
extern const MeshVertex crystalNormals[crystalNormalCount];
extern const MeshVertex caseVertices[caseVertexCount];
extern const MeshFace caseFaces[caseFaceCount];
extern const MeshVertex caseNormals[caseNormalCount];

#endif
