// The crystal and case tables: the invariants the reader relies on (over
// every row), the numbering, the bounds, the profiles and runs of the case's
// parts, creases and shared flat rows, the telling rows, where the placement
// transforms put the parts, and that the committed tables are exactly what
// tools/make_meshes writes.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "assets/mesh_tables.h"
#include "tests/own_programs.h"

// A view of one mesh table: it points at the tables declared in assets/mesh_tables.h and owns
// nothing, so copying it into a test parameter leaves the rows in place. The counts bound the
// loops below, so each must belong to the array beside it.
struct Mesh {
    const char* name;
    const MeshVertex* vertices;
    int vertexCount;
    const MeshFace* faces;
    int faceCount;
    const MeshVertex* normals;
    int normalCount;
};

// Names the mesh in test names and messages instead of dumping its bytes.
static void PrintTo(const Mesh& mesh, std::ostream* out) {
    *out << mesh.name;
}

const Mesh crystalMesh = {"crystal",        crystalVertices, crystalVertexCount, crystalFaces,
                          crystalFaceCount, crystalNormals,  crystalNormalCount};
const Mesh caseMesh = {"case",        caseVertices, caseVertexCount, caseFaces,
                       caseFaceCount, caseNormals,  caseNormalCount};

// Double precision copy of a float row, so that cross products and sums add almost no error of
// their own next to the 1e-6 tolerances used below.
struct Vec {
    double x, y, z;
};

static Vec ToVec(const MeshVertex& v) {
    return {v.x, v.y, v.z};
}
static Vec Sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
static Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
static double Length(Vec a) {
    return sqrt(Dot(a, a));
}

// (P1 - P0) x (P2 - P0) of a face.
static Vec Winding(const Mesh& mesh, const MeshFace& face) {
    // The result is not normalised: its direction is the side from which the corners run
    // counterclockwise, and its length is twice the triangle's area. Callers divide by that length
    // when they need a unit normal. The indices are used unchecked, which relies on the range
    // test.
    const Vec p0 = ToVec(mesh.vertices[face.vertexIndex[0]]);
    const Vec p1 = ToVec(mesh.vertices[face.vertexIndex[1]]);
    const Vec p2 = ToVec(mesh.vertices[face.vertexIndex[2]]);
    return Cross(Sub(p1, p0), Sub(p2, p0));
}

// Gives the vertex rows, then the normal rows, so crystal face 0 reads "(0, 1, 2 / 0, 1, 2)" in a
// failure message.
static std::string Describe(const MeshFace& f) {
    std::ostringstream text;
    text << "(" << f.vertexIndex[0] << ", " << f.vertexIndex[1] << ", " << f.vertexIndex[2] << " / "
         << f.normalIndex[0] << ", " << f.normalIndex[1] << ", " << f.normalIndex[2] << ")";
    return text.str();
}

// ---------------------------------------------------------------------------
// Invariants of both meshes, over every row.

class MeshInvariantsTest : public ::testing::TestWithParam<Mesh> {};

// Counts how often each vertex and normal row is used by a face corner, then demands at least one
// use per row, so that the tables carry no dead rows.
TEST_P(MeshInvariantsTest, EveryIndexInRangeAndEveryRowReferenced) {
    const Mesh& mesh = GetParam();
    std::vector<int> vertexUses(mesh.vertexCount, 0), normalUses(mesh.normalCount, 0);
    for (int f = 0; f < mesh.faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            const int v = mesh.faces[f].vertexIndex[k];
            const int n = mesh.faces[f].normalIndex[k];
            // These have to be ASSERTs placed before the increments: a bad index must end the test
            // before it is used to write into the counters.
            ASSERT_TRUE(v >= 0 && v < mesh.vertexCount)
                << "face " << f << " corner " << k << ": vertex " << v;
            ASSERT_TRUE(n >= 0 && n < mesh.normalCount)
                << "face " << f << " corner " << k << ": normal " << n;
            ++vertexUses[v];
            ++normalUses[n];
        }
    }
    for (int v = 0; v < mesh.vertexCount; ++v) {
        EXPECT_GT(vertexUses[v], 0) << "vertex row " << v << " is never referred to";
    }
    for (int n = 0; n < mesh.normalCount; ++n) {
        EXPECT_GT(normalUses[n], 0) << "normal row " << n << " is never referred to";
    }
}

// Walks the corners in face order, keeping the lowest row number not yet met. A corner may reuse
// an earlier row or introduce exactly that next one, but may not skip ahead. Reordering faces
// without renumbering the rows breaks this.
TEST_P(MeshInvariantsTest, RowsNumberedInOrderOfFirstReference) {
    const Mesh& mesh = GetParam();
    int nextVertex = 0, nextNormal = 0;
    for (int f = 0; f < mesh.faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            const int v = mesh.faces[f].vertexIndex[k];
            const int n = mesh.faces[f].normalIndex[k];
            ASSERT_LE(v, nextVertex) << "face " << f << " corner " << k << " jumps ahead";
            ASSERT_LE(n, nextNormal) << "face " << f << " corner " << k << " jumps ahead";
            // The comparison adds 1 when the corner introduces the next row and 0 when it reuses
            // one. For crystal face 0, with vertices 0, 1, 2, the counter goes 0, 1, 2, 3.
            nextVertex += v == nextVertex;
            nextNormal += n == nextNormal;
        }
    }
    // Ending at the full count shows that no rows remain beyond the last one introduced.
    EXPECT_EQ(nextVertex, mesh.vertexCount);
    EXPECT_EQ(nextNormal, mesh.normalCount);
}

TEST_P(MeshInvariantsTest, NormalsAreUnitAndVertexRowsDistinct) {
    const Mesh& mesh = GetParam();
    for (int n = 0; n < mesh.normalCount; ++n) {
        EXPECT_NEAR(Length(ToVec(mesh.normals[n])), 1.0, 1e-6) << "normal row " << n;
    }
    std::set<std::tuple<float, float, float>> seen;
    for (int v = 0; v < mesh.vertexCount; ++v) {
        const MeshVertex& p = mesh.vertices[v];
        // insert reports false when an equal triple is already in the set. The comparison is
        // exact, so two rows that differ in the last bit of a coordinate still count as distinct.
        EXPECT_TRUE(seen.insert({p.x, p.y, p.z}).second) << "vertex row " << v << " repeats a row";
    }
}

TEST_P(MeshInvariantsTest, NoTriangleDegenerateAndEveryOneTurnsTowardItsNormals) {
    const Mesh& mesh = GetParam();
    for (int f = 0; f < mesh.faceCount; ++f) {
        const MeshFace& face = mesh.faces[f];
        const Vec winding = Winding(mesh, face);
        // The length is twice the area. Stopping here on a zero length also protects the division
        // by it in the corner check below.
        ASSERT_GT(Length(winding), 1e-9) << "face " << f << " " << Describe(face) << " has no area";
        for (int k = 0; k < 3; ++k) {
            const Vec n = ToVec(mesh.normals[face.normalIndex[k]]);
            // With a unit normal this quotient is the cosine between the face's own normal and the
            // corner's normal. Requiring more than 0.05 allows a smoothed normal to lean up to
            // about 87 degrees away, but not to point to the back.
            ASSERT_GT(Dot(winding, n) / Length(winding), 0.05)
                << "face " << f << " " << Describe(face) << " turns away from corner " << k
                << "'s normal";
        }
    }
}

// Each normal row used at a vertex is the normalised sum of the unit face
// normals of the faces that use it there: a smoothed normal of its group, or
// the common normal of a flat part.
TEST_P(MeshInvariantsTest, NormalsAreNormalisedSumsOfTheirFacesNormals) {
    const Mesh& mesh = GetParam();
    // The key is the pair, not the vertex alone, because a vertex on a crease has one normal row
    // per smoothing group, and each group's faces must be summed separately.
    std::map<std::pair<int, int>, Vec> sums;  // (vertex, normal row) -> sum
    for (int f = 0; f < mesh.faceCount; ++f) {
        const Vec w = Winding(mesh, mesh.faces[f]);
        const double length = Length(w);
        for (int k = 0; k < 3; ++k) {
            // The first use of a key creates a zero vector, so the sum needs no separate start
            // value. Dividing by the length gives each face the same weight whatever its area;
            // weighting by area would lead to different normals.
            Vec& sum = sums[{mesh.faces[f].vertexIndex[k], mesh.faces[f].normalIndex[k]}];
            sum = {sum.x + w.x / length, sum.y + w.y / length, sum.z + w.z / length};
        }
    }
    int checked = 0;
    for (const auto& [key, sum] : sums) {
        const double length = Length(sum);
        const MeshVertex& n = mesh.normals[key.second];
        const double error =
            Length(Sub({sum.x / length, sum.y / length, sum.z / length}, ToVec(n)));
        // A sum or face of zero length would make the error NaN, and a comparison with NaN is
        // false, so that case fails here too.
        ASSERT_LT(error, 2e-6) << "vertex " << key.first << " normal row " << key.second;
        ++checked;
    }
    // Counts distinct (vertex, normal row) pairs. Each row in use gives at least one pair and a
    // shared flat row gives many, so a total below the row count would mean that some rows went
    // unchecked.
    EXPECT_GE(checked, mesh.normalCount);
}

// The lambda turns the mesh's name into the test name's suffix. GoogleTest wants these suffixes
// unique and made of letters, digits and underscores, which a new mesh's name must respect.
INSTANTIATE_TEST_SUITE_P(BothMeshes, MeshInvariantsTest, ::testing::Values(crystalMesh, caseMesh),
                         [](const ::testing::TestParamInfo<Mesh>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Bounds: each mesh centred on its box, largest half-extent exactly 3.25.

TEST(MeshBoundsTest, ExtremesExactAndCentred) {
    // One mesh axis (0 is x, 1 is y, 2 is z) and the half-extent expected on it.
    struct Case {
        const Mesh* mesh;
        int axis;
        float extreme;
    };
    // The case's y extent comes from two parts: the middle band reaches down to -0.61593 - 2.63407
    // = -3.25, while the crown group makes the top at +3.25. Changing either part alone would put
    // the mesh off centre.
    const Case cases[] = {
        {&crystalMesh, 0, 3.25f}, {&crystalMesh, 1, 3.25f}, {&crystalMesh, 2, 0.153543f},
        {&caseMesh, 0, 2.63407f}, {&caseMesh, 1, 3.25f},    {&caseMesh, 2, 0.472146f},
    };
    for (const Case& c : cases) {
        float low = 1e9f, high = -1e9f;
        for (int v = 0; v < c.mesh->vertexCount; ++v) {
            const float value = (&c.mesh->vertices[v].x)[c.axis];
            low = fminf(low, value);
            high = fmaxf(high, value);
        }
        // Exact float equality is intended: the f literals round to the same floats as the table's
        // values. Matching +extreme and -extreme together is what proves the mesh centred on this
        // axis.
        EXPECT_EQ(high, c.extreme) << c.mesh->name << " axis " << c.axis;
        EXPECT_EQ(low, -c.extreme) << c.mesh->name << " axis " << c.axis;
    }
}

// ---------------------------------------------------------------------------
// The case's parts.

// A part of the case: its face rows and vertex rows.
struct CasePart {
    const char* name;
    // Both ends of the face and vertex runs are inclusive, so loops use <= and a run holds last -
    // first + 1 rows.
    int firstFace, lastFace;
    int firstVertex, lastVertex;
};

// The runs follow one another without gaps, and the tests index this array by position: 0 shell, 1
// front plate, 2 middle band, 3 bezel ring, 4 crown group. Loops that end at caseParts[3]
// therefore cover the whole body and leave out the crown group.
const CasePart caseParts[] = {
    {"shell", 0, 1791, 0, 897},
    {"front plate", 1792, 2303, 898, 1154},
    {"middle band", 2304, 3071, 1155, 1540},
    {"bezel ring", 3072, 3839, 1541, 2052},
    {"crown group", 3840, 6381, 2053, 3341},
};

const int bodyNormalRows = 2691;  // rows 0-2690 serve the body, the rest the crown group

// The y of the case's axis: the shell's back apex lies on it.
static double CaseAxisY() {
    int apex = 0;
    // 897 is the shell's last vertex row as listed in caseParts and has to change along with it.
    // Stopping there keeps other parts out of the search for the lowest z.
    for (int v = 0; v <= 897; ++v) {
        if (caseVertices[v].z < caseVertices[apex].z) {
            apex = v;
        }
    }
    return caseVertices[apex].y;
}

// Distance from the case's axis rather than from the origin, since the crown group pushes the body
// down to about y -0.616 in the centred mesh. Each call searches for the axis again, which is
// affordable at this table size.
static double CaseRadius(int v) {
    return hypot(caseVertices[v].x, caseVertices[v].y - CaseAxisY());
}

// Collects the vertex rows and the normal row range that a part's faces really use, and compares
// them with the run claimed for the part in caseParts.
TEST(CasePartsTest, EachPartHasItsOwnRunsOfRows) {
    const int shellFrontApexRun = 0;  // the front plate's lower disc shares the shell's apex
    for (const CasePart& part : caseParts) {
        std::set<int> vertices;
        // Started at the wrong ends so that the first corner read replaces both.
        int lowNormal = caseNormalCount, highNormal = -1;
        for (int f = part.firstFace; f <= part.lastFace; ++f) {
            for (int k = 0; k < 3; ++k) {
                vertices.insert(caseFaces[f].vertexIndex[k]);
                lowNormal = std::min(lowNormal, caseFaces[f].normalIndex[k]);
                highNormal = std::max(highNormal, caseFaces[f].normalIndex[k]);
            }
        }
        int shared = 0;
        for (int v : vertices) {
            // A row outside the part's own run is accepted for the front plate alone, and there it
            // must be the shell's front apex, recognised by lying in the shell's run with x 0 and
            // the front disc's z.
            if (v < part.firstVertex || v > part.lastVertex) {
                ++shared;
                EXPECT_STREQ(part.name, "front plate") << "vertex " << v;
                EXPECT_LE(v, caseParts[shellFrontApexRun].lastVertex);
                EXPECT_EQ(caseVertices[v].x, 0.0f) << "only the shell's front apex is shared";
                EXPECT_EQ(caseVertices[v].z, 0.372747f);
            }
        }
        // The set holds each row once, so equal counts mean that the part uses its whole run. The
        // front plate must use 1154 - 898 + 1 = 257 rows of its own, not counting the borrowed
        // apex.
        EXPECT_EQ(static_cast<int>(vertices.size()) - shared,
                  part.lastVertex - part.firstVertex + 1)
            << part.name;
        // Faces of the crown group come last and rows are numbered by first reference, so its
        // normals must start exactly at bodyNormalRows. A lower row here would mean that it shares
        // a normal with the body.
        if (std::string(part.name) == "crown group") {
            EXPECT_EQ(lowNormal, bodyNormalRows);
            EXPECT_EQ(highNormal, caseNormalCount - 1);
        } else {
            EXPECT_LT(highNormal, bodyNormalRows) << part.name;
        }
    }
}

// Every ring of the body's parts lies on its profile: 128 vertices at
// radius r about the axis, at angles k * 2.8125 degrees, and height z.
TEST(CasePartsTest, BodyPartsAreTheirProfilesTurned) {
    // A part's outline as (radius, z) points, each to be found as a full ring or as a single apex;
    // part indexes caseParts.
    struct Profile {
        int part;
        std::vector<std::pair<double, double>> points;  // (radius, z); radius 0 an apex
    };
    // The crown group has no entry because it is not turned about this axis. The point counts
    // account for the vertex runs: the shell's seven rings and two apexes make 7 * 128 + 2 = 898
    // rows, the bezel's four rings 512. The front plate lists one apex because its lower disc uses
    // the shell's.
    const Profile profiles[] = {
        {0,
         {{0, -0.472146},
          {2.28617, -0.323047},
          {2.43527, -0.173947},
          {2.53467, -0.124248},
          {2.58437, 0.0248507},
          {2.53467, 0.173949},
          {2.43527, 0.223648},
          {2.28617, 0.372747},
          {0, 0.372747}}},
        {1, {{0, 0.422446}, {2.18677, 0.422446}, {2.23647, 0.372747}}},
        {2,
         {{0, -0.0745482},
          {2.58437, -0.0745482},
          {2.63407, 0.0248507},
          {2.58437, 0.12425},
          {0, 0.12425}}},
        {3, {{2.01283, 0.472146}, {2.03768, 0.422446}, {2.13708, 0.422446}, {2.10395, 0.472146}}},
    };
    const double axisY = CaseAxisY();
    EXPECT_NEAR(axisY, -0.61593, 1e-6);
    for (const Profile& profile : profiles) {
        const CasePart& part = caseParts[profile.part];
        std::map<int, std::set<int>> anglesOnPoint;
        for (int v = part.firstVertex; v <= part.lastVertex; ++v) {
            const double r = CaseRadius(v);
            int point = -1;
            for (size_t i = 0; i < profile.points.size(); ++i) {
                // The radius gets the wider tolerance because it is computed from rounded x and y
                // and the axis, whereas z is compared as stored.
                if (fabs(r - profile.points[i].first) < 2e-6 &&
                    fabs(caseVertices[v].z - profile.points[i].second) < 1e-7) {
                    point = static_cast<int>(i);
                }
            }
            ASSERT_GE(point, 0) << part.name << " vertex " << v << " at radius " << r << ", z "
                                << caseVertices[v].z << " is on no profile point";
            if (profile.points[point].first > 0) {
                const double degrees =
                    atan2(caseVertices[v].y - axisY, caseVertices[v].x) * 180.0 / M_PI;
                // atan2 gives -180 to 180 degrees; adding 360 before fmod brings this into 0 to
                // 360. An angle of -90 becomes 270, which is step 96 of the 128.
                const double step = fmod(degrees + 360.0, 360.0) / 2.8125;
                EXPECT_NEAR(step, round(step), 1e-4) << part.name << " vertex " << v;
                // The modulo folds 128 back to 0: an angle a hair below 0 becomes almost 360 and
                // rounds to step 128, though it is the same place as step 0.
                anglesOnPoint[point].insert(static_cast<int>(round(step)) % 128);
            } else {
                // An apex has no direction, so a fixed 0 stands for its presence and the set ends
                // with size 1.
                anglesOnPoint[point].insert(0);
            }
        }
        for (size_t i = 0; i < profile.points.size(); ++i) {
            // A profile point that no vertex matched has an empty set here and fails, as does a
            // ring with a missing angle.
            const size_t expected = profile.points[i].first > 0 ? 128 : 1;
            EXPECT_EQ(anglesOnPoint[i].size(), expected) << part.name << " profile point " << i;
        }
    }
}

// Checks containment alone; that the top reaches y 3.25 exactly is left to the bounds test. The
// literals are floats so that a vertex lying on a limit compares as equal and passes.
TEST(CasePartsTest, CrownGroupStaysInsideItsBox) {
    const CasePart& crown = caseParts[4];
    for (int v = crown.firstVertex; v <= crown.lastVertex; ++v) {
        const MeshVertex& p = caseVertices[v];
        EXPECT_TRUE(p.x >= -0.742298f && p.x <= 0.748685f) << "vertex " << v << " x " << p.x;
        EXPECT_TRUE(p.y >= 1.8755f && p.y <= 3.25f) << "vertex " << v << " y " << p.y;
        EXPECT_TRUE(p.z >= -0.121248f && p.z <= 0.189374f) << "vertex " << v << " z " << p.z;
    }
}

// How many normal rows the vertices of each ring carry: one per smoothing
// group they belong to, with the shared flat rows counted once.
TEST(CasePartsTest, CreasesAndFlatRows) {
    // The size of each set is the number of different normals at that vertex: 1 where the surface
    // is smooth, 2 where two smoothing groups meet in a crease.
    std::map<int, std::set<int>> rowsOfVertex;
    for (int f = 0; f < caseFaceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            rowsOfVertex[caseFaces[f].vertexIndex[k]].insert(caseFaces[f].normalIndex[k]);
        }
    }
    struct Ring {
        const char* name;
        double radius, z;
        size_t rows;
    };
    // The shell's front apex carries two rows because the shell's front disc faces +z and the
    // front plate's lower disc, which uses the same vertex, faces -z.
    const Ring rings[] = {
        {"shell back apex (smooth fan)", 0, -0.472146, 1},
        {"shell p1", 2.28617, -0.323047, 2},
        {"shell p2 (smooth)", 2.43527, -0.173947, 1},
        {"shell p3", 2.53467, -0.124248, 2},
        {"shell p4", 2.58437, 0.0248507, 2},
        {"shell p5", 2.53467, 0.173949, 2},
        {"shell p6 (smooth)", 2.43527, 0.223648, 1},
        {"shell p7 (front disc edge)", 2.28617, 0.372747, 2},
        {"shell front apex (both flat discs)", 0, 0.372747, 2},
        {"front plate top apex", 0, 0.422446, 1},
        {"front plate top edge", 2.18677, 0.422446, 2},
        {"front plate lower edge", 2.23647, 0.372747, 2},
        {"band widest ring", 2.63407, 0.0248507, 2},
        {"band front edge", 2.58437, 0.12425, 2},
        {"bezel inner lip", 2.01283, 0.472146, 1},
        {"bezel floor inner edge", 2.03768, 0.422446, 2},
        {"bezel floor outer edge", 2.13708, 0.422446, 2},
        {"bezel outer top", 2.10395, 0.472146, 1},
    };
    for (const Ring& ring : rings) {
        int found = 0;
        for (int v = 0; v <= caseParts[3].lastVertex; ++v) {
            // Radius and z are both needed: shell p4 and the band's front edge share the radius
            // 2.58437 and differ only in z.
            if (fabs(CaseRadius(v) - ring.radius) < 2e-6 &&
                fabs(caseVertices[v].z - ring.z) < 1e-7) {
                ++found;
                ASSERT_EQ(rowsOfVertex[v].size(), ring.rows) << ring.name << ", vertex " << v;
            }
        }
        // The exact count keeps a ring from passing merely because no vertex matched it.
        EXPECT_EQ(found, ring.radius > 0 ? 128 : 1) << ring.name;
    }
    // All corners of the body's flat faces (discs and the bezel's floor)
    // share one +z row and one -z row.
    std::set<int> upRows, downRows;
    for (int f = 0; f <= caseParts[3].lastFace; ++f) {
        const Vec w = Winding(caseMesh, caseFaces[f]);
        // This is the cosine between the face's normal and +z. The three corners of a flat face
        // have equal z, which makes the cross product's x and y zero and the cosine 1 or -1;
        // sloping faces fall between the two limits and are skipped.
        const double along = w.z / Length(w);
        for (int k = 0; k < 3; ++k) {
            if (along > 1.0 - 1e-12) {
                upRows.insert(caseFaces[f].normalIndex[k]);
            } else if (along < -1.0 + 1e-12) {
                downRows.insert(caseFaces[f].normalIndex[k]);
            }
        }
    }
    // Besides checking the sharing, these ASSERTs make sure that the sets are not empty before
    // begin() is dereferenced.
    ASSERT_EQ(upRows.size(), 1u);
    ASSERT_EQ(downRows.size(), 1u);
    const MeshVertex& up = caseNormals[*upRows.begin()];
    const MeshVertex& down = caseNormals[*downRows.begin()];
    EXPECT_TRUE(up.x == 0.0f && up.y == 0.0f && up.z == 1.0f);
    EXPECT_TRUE(down.x == 0.0f && down.y == 0.0f && down.z == -1.0f);
}

TEST(CrystalShapeTest, TwoLayersWithCreaseAtTheFirstRing) {
    struct Ring {
        double radius, z;
        size_t rows;
    };
    // The first three entries are the upper layer's apex, first ring and rim, the next three those
    // of the lower layer. The two rows at each first ring are the crease.
    const Ring rings[] = {
        {0, 0.153543, 1},  {3.14763, 0, 2},          {3.25, -0.153543, 1},
        {0, 0.0767715, 1}, {3.07086, -0.0767716, 2}, {3.10925, -0.153543, 1},
    };
    std::map<int, std::set<int>> rowsOfVertex;
    for (int f = 0; f < crystalFaceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            rowsOfVertex[crystalFaces[f].vertexIndex[k]].insert(crystalFaces[f].normalIndex[k]);
        }
    }
    int total = 0;
    for (const Ring& ring : rings) {
        int found = 0;
        for (int v = 0; v < crystalVertexCount; ++v) {
            const MeshVertex& p = crystalVertices[v];
            // The radius is taken from the origin, as the crystal's axis needs no offset, unlike
            // the case's.
            if (fabs(hypot(p.x, p.y) - ring.radius) < 2e-6 && fabs(p.z - ring.z) < 1e-7) {
                ++found;
                EXPECT_EQ(rowsOfVertex[v].size(), ring.rows) << "vertex " << v;
            }
        }
        EXPECT_EQ(found, ring.radius > 0 ? 128 : 1) << "ring at radius " << ring.radius;
        total += found;
    }
    // The rings account for 4 * 128 + 2 = 514 vertices, so an equal total means that no vertex
    // lies off them.
    EXPECT_EQ(total, crystalVertexCount);
}

// ---------------------------------------------------------------------------
// Telling rows.

// The reference values are given to 6 significant digits: positions agree
// to 1e-5, normals to 5e-5.
struct TellingCorner {
    MeshVertex position, normal;
};

static void ExpectCorners(const Mesh& mesh, const MeshFace& face,
                          const TellingCorner (&corners)[3]) {
    // A value such as 3.14384 can be off by 5e-6 from rounding to 6 digits, which the position
    // tolerance of 1e-5 covers.
    for (int k = 0; k < 3; ++k) {
        const MeshVertex& p = mesh.vertices[face.vertexIndex[k]];
        const MeshVertex& n = mesh.normals[face.normalIndex[k]];
        EXPECT_NEAR(p.x, corners[k].position.x, 1e-5) << mesh.name << " corner " << k;
        EXPECT_NEAR(p.y, corners[k].position.y, 1e-5) << mesh.name << " corner " << k;
        EXPECT_NEAR(p.z, corners[k].position.z, 1e-5) << mesh.name << " corner " << k;
        EXPECT_NEAR(n.x, corners[k].normal.x, 5e-5) << mesh.name << " corner " << k;
        EXPECT_NEAR(n.y, corners[k].normal.y, 5e-5) << mesh.name << " corner " << k;
        EXPECT_NEAR(n.z, corners[k].normal.z, 5e-5) << mesh.name << " corner " << k;
    }
}

// The six numbers are three vertex rows followed by three normal rows, in corner order. In {512,
// 513, 5, 769, 768, 13}, corner 0 has vertex 512 with normal 769.
static void ExpectIndices(const MeshFace& face, const int (&indices)[6], const char* what) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(face.vertexIndex[k], indices[k]) << what << " vertex of corner " << k;
        EXPECT_EQ(face.normalIndex[k], indices[3 + k]) << what << " normal of corner " << k;
    }
}

// Checks rows and coordinates for the first face of each mesh, but only rows for the last. Since
// numbering follows first reference, an added or removed vertex row earlier in a table tends to
// show in its last face.
TEST(TellingRowsTest, FirstAndLastFaces) {
    ExpectIndices(crystalFaces[0], {0, 1, 2, 0, 1, 2}, "crystal face 0");
    ExpectCorners(crystalMesh, crystalFaces[0],
                  {{{-3.14384f, -0.154449f, 0.0f}, {-0.830681f, -0.0476139f, 0.554709f}},
                   {{-3.14763f, 0.0f, 0.0f}, {-0.832018f, -0.00680944f, 0.554707f}},
                   {{-3.24608f, -0.159471f, -0.153543f}, {-0.83135f, -0.0340206f, 0.554707f}}});
    ExpectIndices(caseFaces[0], {0, 1, 2, 0, 1, 2}, "case face 0");
    ExpectCorners(caseMesh, caseFaces[0],
                  {{{-2.58437f, -0.61593f, 0.0248507f}, {-0.948655f, 0.0077591f, 0.316219f}},
                   {{-2.58126f, -0.74274f, 0.0248507f}, {-0.947893f, -0.0387916f, 0.316219f}},
                   {{-2.53467f, -0.61593f, 0.173949f}, {-0.948655f, -0.00775787f, 0.316219f}}});
    ExpectIndices(crystalFaces[crystalFaceCount - 1], {512, 513, 5, 769, 768, 13},
                  "crystal last face");
    ExpectIndices(caseFaces[caseFaceCount - 1], {3313, 3341, 3315, 3863, 3864, 3812},
                  "case last face");
}

// ---------------------------------------------------------------------------
// Placement: the case is translated by (0, 2, -1.1) and scaled by 3.3 in the
// dial's frame (dial radius 6.8 at z 0.3); the crystal sits in the case's
// frame translated by (0, -0.6, 0.58) and scaled by 0.65.

static double ToDialZ(double caseZ) {
    // Scale first, then translate: the front plate's top at 0.422446 becomes 1.394 - 1.1 = 0.294.
    return 3.3 * caseZ - 1.1;
}

// The extreme radius (largest or smallest) and z over a run of case rows whose
// z matches `z` (all rows when z is NaN).
static void RunExtent(int first, int last, double z, double* lowRadius, double* highRadius) {
    *lowRadius = 1e9;
    *highRadius = -1e9;
    // If no row matches z, the results stay at 1e9 and -1e9, which no caller here should take for
    // a radius.
    for (int v = first; v <= last; ++v) {
        if (!isnan(z) && fabs(caseVertices[v].z - z) > 1e-7) {
            continue;
        }
        const double r = CaseRadius(v);
        *lowRadius = fmin(*lowRadius, r);
        *highRadius = fmax(*highRadius, r);
    }
}

TEST(PlacementTest, FrontPlateUnderTheDialBezelRoundItsEdgeCrystalOverTheBezel) {
    const double dialRadius = 6.8, dialZ = 0.3;
    // The case's axis lands just off the dial's centre.
    EXPECT_NEAR(2.0 + 3.3 * CaseAxisY(), -0.0326, 1e-4);

    // Front plate: its top is the case's highest flat disc below the dial,
    // and reaches out beyond the dial's edge.
    double plateTop = -1e9;
    for (int v = caseParts[1].firstVertex; v <= caseParts[1].lastVertex; ++v) {
        plateTop = fmax(plateTop, caseVertices[v].z);
    }
    double low, high;
    // Rows at the plate's top are its apex and its top edge, so low is 0 and high is the edge's
    // 2.18677, or 7.216 in the dial's frame.
    RunExtent(caseParts[1].firstVertex, caseParts[1].lastVertex, plateTop, &low, &high);
    EXPECT_LT(ToDialZ(plateTop), dialZ);
    EXPECT_NEAR(ToDialZ(plateTop), 0.294, 1e-3);
    EXPECT_GT(3.3 * high, dialRadius);
    EXPECT_NEAR(3.3 * high, 7.216, 1e-3);

    // Bezel ring round the dial's edge.
    RunExtent(caseParts[3].firstVertex, caseParts[3].lastVertex, NAN, &low, &high);
    // The bezel runs from 2.01283 * 3.3 = 6.642 to 2.13708 * 3.3 = 7.052, so the dial's edge at
    // 6.8 lies beneath it. low and high keep these bezel values for the crystal checks further
    // down; another RunExtent call in between would upset those.
    EXPECT_LT(3.3 * low, dialRadius);
    EXPECT_GT(3.3 * high, dialRadius);
    double bezelTop = -1e9;
    for (int v = caseParts[3].firstVertex; v <= caseParts[3].lastVertex; ++v) {
        bezelTop = fmax(bezelTop, caseVertices[v].z);
    }

    // Crystal rim: over the bezel between its inner lip and outer edge, just
    // above its top; the case spans z -2.658 ... 0.458 in the dial's frame.
    double rimRadius = 0, rimZ = 1e9, apexZ = -1e9;
    for (int v = 0; v < crystalVertexCount; ++v) {
        rimRadius = fmax(rimRadius, hypot(crystalVertices[v].x, crystalVertices[v].y));
        rimZ = fmin(rimZ, crystalVertices[v].z);
        apexZ = fmax(apexZ, crystalVertices[v].z);
    }
    // The rim lands at 0.65 * 3.25 = 2.1125 in case units, between the bezel's 2.01283 and
    // 2.13708.
    const double rimInCase = 0.65 * rimRadius;
    EXPECT_GT(rimInCase, low);
    EXPECT_LT(rimInCase, high);
    // The clearance is small: the rim's lowest point is at 0.58 - 0.0998 = 0.4802 against the
    // bezel's top at 0.472146, so a slight change of scale or offset can make the two meet.
    EXPECT_GT(0.58 + 0.65 * rimZ, bezelTop);
    EXPECT_NEAR(0.58 + 0.65 * rimZ, 0.480, 1e-3);
    EXPECT_NEAR(ToDialZ(0.58 + 0.65 * apexZ), 1.143, 1e-3);
    EXPECT_NEAR(ToDialZ(-0.472146), -2.658, 1e-3);
    EXPECT_NEAR(ToDialZ(bezelTop), 0.458, 1e-3);
    // Its axis lands 0.016 case units from the case's axis.
    EXPECT_NEAR(-0.6 - CaseAxisY(), 0.016, 1e-3);
}

// ---------------------------------------------------------------------------
// One source of truth: the committed tables are what the generator writes.

static std::string ReadFile(const std::string& path) {
    // Binary mode keeps line endings as they are for the byte comparison. A file that cannot be
    // opened gives an empty string rather than an error, so callers have to check for that.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(GeneratedTablesTest, CommittedTablesEqualTheGeneratorsOutput) {
    // Must be a writable array, because mkstemp replaces the X's in place with the name it chose.
    char temporary[] = "/tmp/mesh_tables_XXXXXX";
    const int descriptor = mkstemp(temporary);
    ASSERT_GE(descriptor, 0);
    // Only the unique name is needed; the generator is given the path and writes the file by
    // itself.
    close(descriptor);
    const std::string command =
        OwnProgramCommand(std::string("\"") + BINARY_DIR "/make_meshes\" " + temporary);
    const int status = system(command.c_str());
    // Reading and removing come before the status check because a failed ASSERT leaves the test at
    // once and would leave the temporary file behind.
    const std::string generated = ReadFile(temporary);
    remove(temporary);
    ASSERT_EQ(status, 0) << command << " failed (is the make_meshes target built?)";
    const std::string committed = ReadFile(SOURCE_DIR "/assets/mesh_tables.cpp");
    // Without this, an unreadable committed file and an empty generated one would compare as
    // equal.
    ASSERT_FALSE(committed.empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the text of both tables, as
    // EXPECT_EQ would.
    EXPECT_TRUE(generated == committed)
        << "assets/mesh_tables.cpp differs from what tools/make_meshes writes; run make_meshes";
}
