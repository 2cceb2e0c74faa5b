// Builds the watch's crystal and case meshes from their profiles and writes
// them as the constant tables of assets/mesh_tables.cpp.
//
// Usage: make_meshes <out.cpp>
//
// The crystal and the body of the case are surfaces of revolution about axes
// parallel to z, 128 segments at k * 2.8125 degrees (k = 0 on the +x side,
// growing toward +y). Every surface is described by its rings (a profile
// point with a radius becomes a ring of 128 vertices, a point on the axis an
// apex) and by the triangles of one segment, written as corners (ring, this
// angle or the next); each segment repeats the pattern, segments taken from
// k = 64 (the 9 o'clock side) round to k = 63. The crown group above
// 12 o'clock (bow, knurled crown, stem and pendant) is built by its own
// procedures further down.
//
// Normals: a corner in a smoothing group gets the normalised sum of the unit
// face normals of the group's triangles at that vertex. Flat parts are not
// smoothed: all flat corners of the body facing +z share one row (0, 0, 1),
// all facing -z one row (0, 0, -1); in the crown group, flat faces facing +y
// or -y share one row each, and every planar facet of the knurled crown has
// one row of its own.
//
// Rows are numbered in order of first reference: walking the faces in order,
// corner by corner, each vertex row and each normal row first shows up in
// increasing order. Everything is computed in double precision and rounded
// to float once; the output is the same on every run.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/mesh_tables.h"

struct Vec3 {
    double x, y, z;
};

// One corner of a triangle under construction: a vertex id and a normal slot.
struct Corner {
    int vertex;
    int slot;
};

struct Triangle {
    Corner corner[3];
};

// A normal row under construction: either a fixed direction (flat parts) or
// a sum of unit face normals, normalised at the end.
struct NormalSlot {
    bool fixed;
    Vec3 value;
};

// A mesh under construction. Vertex ids and slot ids are creation order; the
// final row numbers come from first reference.
struct MeshBuild {
    std::vector<Vec3> positions;                     // by vertex id, already rounded to float
    std::vector<NormalSlot> slots;                   // by slot id
    std::vector<Triangle> triangles;                 // in table order
    std::map<std::pair<int, int>, int> smoothSlots;  // (group, vertex or column key) -> slot
    std::map<std::string, int> flatSlots;            // fixed direction name -> slot
    int groupCount;                                  // smoothing groups handed out so far
};

// A numbered mesh, ready to be written.
struct MeshTables {
    std::vector<MeshVertex> vertices;
    std::vector<MeshFace> faces;
    std::vector<MeshVertex> normals;
};

[[noreturn]] static void Fail(const char* what) {
    fprintf(stderr, "make_meshes: %s\n", what);
    exit(1);
}

static Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
static Vec3 Add(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
static Vec3 Scale(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
static double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
static Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
static double Length(Vec3 a) {
    return sqrt(Dot(a, a));
}
static Vec3 Normalise(Vec3 a) {
    return Scale(a, 1.0 / Length(a));
}

// Rounds a computed value to the float that will be stored; values that are
// zero up to the rounding of the trigonometry become exactly zero.
static double ToFloat(double value) {
    if (fabs(value) < 1e-12) {
        return 0.0;
    }
    return static_cast<double>(static_cast<float>(value));
}

// cos and sin of step * 2 pi / steps (steps a multiple of 4), reduced to the
// first quadrant so that the axes come out exact and the rings symmetric.
static void UnitCircle(int step, int steps, double* c, double* s) {
    const int quarter = steps / 4;
    step = ((step % steps) + steps) % steps;
    const int quadrant = step / quarter;
    const double angle = (step % quarter) * 2.0 * M_PI / steps;
    const double c0 = (step % quarter == 0) ? 1.0 : cos(angle);
    const double s0 = (step % quarter == 0) ? 0.0 : sin(angle);
    switch (quadrant) {
        case 0:
            *c = c0;
            *s = s0;
            break;
        case 1:
            *c = -s0;
            *s = c0;
            break;
        case 2:
            *c = -c0;
            *s = -s0;
            break;
        default:
            *c = s0;
            *s = -c0;
            break;
    }
}

// Adds a vertex at p (model units) and returns its id.
static int AddVertex(MeshBuild& build, Vec3 p) {
    build.positions.push_back({ToFloat(p.x), ToFloat(p.y), ToFloat(p.z)});
    return static_cast<int>(build.positions.size()) - 1;
}

static int NewGroup(MeshBuild& build) {
    return build.groupCount++;
}

// The slot of a vertex (or of any key the caller chooses, e.g. a column whose
// two vertices share one normal) within a smoothing group.
static int SmoothSlot(MeshBuild& build, int group, int key) {
    auto found = build.smoothSlots.find({group, key});
    if (found != build.smoothSlots.end()) {
        return found->second;
    }
    build.slots.push_back({false, {0, 0, 0}});
    const int slot = static_cast<int>(build.slots.size()) - 1;
    build.smoothSlots[{group, key}] = slot;
    return slot;
}

// The one slot of the mesh's flat faces facing `direction` (named by `name`).
static int FlatSlot(MeshBuild& build, const char* name, Vec3 direction) {
    auto found = build.flatSlots.find(name);
    if (found != build.flatSlots.end()) {
        return found->second;
    }
    build.slots.push_back({true, direction});
    const int slot = static_cast<int>(build.slots.size()) - 1;
    build.flatSlots[name] = slot;
    return slot;
}

static int FlatUpZ(MeshBuild& build) {
    return FlatSlot(build, "+z", {0, 0, 1});
}
static int FlatDownZ(MeshBuild& build) {
    return FlatSlot(build, "-z", {0, 0, -1});
}
static int FlatUpY(MeshBuild& build) {
    return FlatSlot(build, "+y", {0, 1, 0});
}
static int FlatDownY(MeshBuild& build) {
    return FlatSlot(build, "-y", {0, -1, 0});
}

// A slot of its own for one planar facet: the sum of its triangles' normals.
static int FacetSlot(MeshBuild& build) {
    build.slots.push_back({false, {0, 0, 0}});
    return static_cast<int>(build.slots.size()) - 1;
}

static void AddTriangle(MeshBuild& build, Corner a, Corner b, Corner c) {
    build.triangles.push_back({{a, b, c}});
}

// Adds a triangle whose three corners all use one slot.
static void AddFlatTriangle(MeshBuild& build, int a, int b, int c, int slot) {
    AddTriangle(build, {a, slot}, {b, slot}, {c, slot});
}

// Adds a triangle smoothed within `group`.
static void AddSmoothTriangle(MeshBuild& build, int a, int b, int c, int group) {
    AddTriangle(build, {a, SmoothSlot(build, group, a)}, {b, SmoothSlot(build, group, b)},
                {c, SmoothSlot(build, group, c)});
}

// ---------------------------------------------------------------------------
// Surfaces of revolution about an axis parallel to z (crystal and body).

constexpr int segmentCount = 128;  // segments of every surface about z
constexpr int firstSegment = 64;   // segments are walked from 180 degrees on

// A profile point: radius (0 for an apex) and z, in model units.
struct ProfilePoint {
    double radius, z;
};

// One corner of a segment's pattern: the ring, and 0 for angle k, 1 for k + 1.
struct PatternCorner {
    int ring, step;
};

// Smoothing of a pattern triangle.
enum PatternShading { smoothShading, flatUp, flatDown };

// One triangle of a segment's pattern, smoothed within the surface's group
// `group` (an index into the surface's own groups) or flat.
struct PatternTriangle {
    PatternCorner corner[3];
    PatternShading shading;
    int group;
};

// The vertex ids of one ring (one id for an apex).
typedef std::vector<int> Ring;

// Makes the ring of profile point `point` about the axis (axisX, axisY).
static Ring MakeRing(MeshBuild& build, ProfilePoint point, double axisX, double axisY) {
    Ring ring;
    if (point.radius == 0.0) {
        ring.push_back(AddVertex(build, {axisX, axisY, point.z}));
        return ring;
    }
    for (int k = 0; k < segmentCount; ++k) {
        double c, s;
        UnitCircle(k, segmentCount, &c, &s);
        ring.push_back(
            AddVertex(build, {axisX + point.radius * c, axisY + point.radius * s, point.z}));
    }
    return ring;
}

static int RingVertex(const Ring& ring, int column) {
    if (ring.size() == 1) {
        return ring[0];
    }
    return ring[column % segmentCount];
}

// Emits every segment of a surface: for k = 64, 65, ..., 127, 0, ..., 63 the
// triangles of `pattern` in order. `groups` maps the pattern's group indices
// to the mesh's smoothing groups.
static void EmitSurface(MeshBuild& build, const std::vector<Ring>& rings,
                        const std::vector<PatternTriangle>& pattern,
                        const std::vector<int>& groups) {
    for (int s = 0; s < segmentCount; ++s) {
        const int k = (firstSegment + s) % segmentCount;
        for (const PatternTriangle& triangle : pattern) {
            Corner corners[3];
            for (int c = 0; c < 3; ++c) {
                const PatternCorner& pc = triangle.corner[c];
                const int vertex = RingVertex(rings[pc.ring], k + pc.step);
                int slot;
                if (triangle.shading == flatUp) {
                    slot = FlatUpZ(build);
                } else if (triangle.shading == flatDown) {
                    slot = FlatDownZ(build);
                } else {
                    slot = SmoothSlot(build, groups[triangle.group], vertex);
                }
                corners[c] = {vertex, slot};
            }
            AddTriangle(build, corners[0], corners[1], corners[2]);
        }
    }
}

// Builds the rings of a profile about (axisX, axisY).
static std::vector<Ring> MakeRings(MeshBuild& build, const std::vector<ProfilePoint>& profile,
                                   double axisX, double axisY) {
    std::vector<Ring> rings;
    for (const ProfilePoint& point : profile) {
        rings.push_back(MakeRing(build, point, axisX, axisY));
    }
    return rings;
}

static std::vector<int> NewGroups(MeshBuild& build, int count) {
    std::vector<int> groups;
    for (int i = 0; i < count; ++i) {
        groups.push_back(NewGroup(build));
    }
    return groups;
}

// The crystal: two domed layers over the dial, both facing +z, about the
// z axis. Each is a fan from its apex to its first ring and a strip from the
// first to the second ring, with a crease at the first ring. The inner layer
// is laid out as the mirror image of the outer: its triangles come in the
// reverse order and its quads are split along the other diagonal.
static void BuildCrystal(MeshBuild& build) {
    const std::vector<ProfilePoint> profile = {
        {0.0, 0.153543},        // 0: outer apex
        {3.14763, 0.0},         // 1: outer first ring
        {3.25, -0.153543},      // 2: outer second ring, the rim
        {0.0, 0.0767715},       // 3: inner apex
        {3.07086, -0.0767716},  // 4: inner first ring
        {3.10925, -0.153543},   // 5: inner second ring
    };
    const std::vector<Ring> rings = MakeRings(build, profile, 0.0, 0.0);
    // Groups: 0 outer fan, 1 outer strip, 2 inner fan, 3 inner strip.
    const std::vector<PatternTriangle> pattern = {
        {{{1, 1}, {1, 0}, {2, 1}}, smoothShading, 1}, {{{1, 0}, {2, 0}, {2, 1}}, smoothShading, 1},
        {{{0, 0}, {1, 0}, {1, 1}}, smoothShading, 0}, {{{4, 0}, {4, 1}, {3, 0}}, smoothShading, 2},
        {{{5, 0}, {5, 1}, {4, 1}}, smoothShading, 3}, {{{4, 0}, {5, 0}, {4, 1}}, smoothShading, 3},
    };
    EmitSurface(build, rings, pattern, NewGroups(build, 4));
}

// ---------------------------------------------------------------------------
// The case.

constexpr double caseRadius = 2.63407;           // the middle band's widest ring
constexpr double caseAxisY = caseRadius - 3.25;  // puts the band's bottom at y -3.25
constexpr double crownDepth = 0.034063;          // z of the crown group's centre plane

// A quad of a body strip between ring a and the next ring b of a profile that
// runs from the front round the outside to the back: the triangle on b first.
static void AddBodyQuad(std::vector<PatternTriangle>& pattern, int a, int b, PatternShading shading,
                        int group) {
    pattern.push_back({{{b, 0}, {b, 1}, {a, 0}}, shading, group});
    pattern.push_back({{{a, 1}, {a, 0}, {b, 1}}, shading, group});
}

// A fan from ring a to the apex b that follows it on the profile.
static void AddFanToApex(std::vector<PatternTriangle>& pattern, int a, int b,
                         PatternShading shading, int group) {
    pattern.push_back({{{a, 1}, {a, 0}, {b, 0}}, shading, group});
}

// A fan from the apex a to the ring b that follows it on the profile.
static void AddFanFromApex(std::vector<PatternTriangle>& pattern, int a, int b,
                           PatternShading shading, int group) {
    pattern.push_back({{{b, 0}, {b, 1}, {a, 0}}, shading, group});
}

// The shell: the closed, lens-shaped main body. Its profile runs from the
// front apex round the outside to the back apex; each segment is emitted
// from the widest ring's front strip backwards, then the front. Creases at
// every profile point except p6 (2.43527, 0.223648) and p2 (2.43527,
// -0.173947); the back fan is smooth over its apex, the front disc flat.
// Returns the front apex, which the front plate shares.
static int BuildShell(MeshBuild& build) {
    const std::vector<ProfilePoint> profile = {
        {0.0, 0.372747},       // 0: front apex
        {2.28617, 0.372747},   // 1: p7
        {2.43527, 0.223648},   // 2: p6
        {2.53467, 0.173949},   // 3: p5
        {2.58437, 0.0248507},  // 4: p4, the widest ring
        {2.53467, -0.124248},  // 5: p3
        {2.43527, -0.173947},  // 6: p2
        {2.28617, -0.323047},  // 7: p1
        {0.0, -0.472146},      // 8: back apex
    };
    const std::vector<Ring> rings = MakeRings(build, profile, 0.0, caseAxisY);
    // Groups: 0 front strips (p7-p6-p5), 1 p5-p4, 2 p4-p3, 3 back strips
    // (p3-p2-p1), 4 back fan.
    std::vector<PatternTriangle> pattern;
    AddBodyQuad(pattern, 3, 4, smoothShading, 1);
    AddBodyQuad(pattern, 4, 5, smoothShading, 2);
    AddBodyQuad(pattern, 5, 6, smoothShading, 3);
    AddBodyQuad(pattern, 6, 7, smoothShading, 3);
    AddFanToApex(pattern, 7, 8, smoothShading, 4);
    AddFanFromApex(pattern, 0, 1, flatUp, 0);
    AddBodyQuad(pattern, 1, 2, smoothShading, 0);
    AddBodyQuad(pattern, 2, 3, smoothShading, 0);
    EmitSurface(build, rings, pattern, NewGroups(build, 5));
    return rings[0][0];
}

// The front plate: a thin closed disc on the shell's front disc, its lower
// disc sharing the shell's front apex. Both discs flat, the edge strip its
// own group.
static void BuildFrontPlate(MeshBuild& build, int shellFrontApex) {
    const std::vector<ProfilePoint> profile = {
        {0.0, 0.422446},      // 0: top apex
        {2.18677, 0.422446},  // 1: top edge
        {2.23647, 0.372747},  // 2: lower edge
    };
    std::vector<Ring> rings = MakeRings(build, profile, 0.0, caseAxisY);
    rings.push_back(Ring(1, shellFrontApex));  // 3: the shell's front apex
    std::vector<PatternTriangle> pattern;
    AddFanFromApex(pattern, 0, 1, flatUp, 0);
    AddBodyQuad(pattern, 1, 2, smoothShading, 0);
    AddFanToApex(pattern, 2, 3, flatDown, 0);
    EmitSurface(build, rings, pattern, NewGroups(build, 1));
}

// The middle band: the widest part of the case, a thin closed ring with flat
// discs and two strips of their own.
static void BuildMiddleBand(MeshBuild& build) {
    const std::vector<ProfilePoint> profile = {
        {0.0, 0.12425},           // 0: front apex
        {2.58437, 0.12425},       // 1
        {caseRadius, 0.0248507},  // 2: the widest ring of the case
        {2.58437, -0.0745482},    // 3
        {0.0, -0.0745482},        // 4: back apex
    };
    const std::vector<Ring> rings = MakeRings(build, profile, 0.0, caseAxisY);
    std::vector<PatternTriangle> pattern;
    AddFanFromApex(pattern, 0, 1, flatUp, 0);
    AddBodyQuad(pattern, 1, 2, smoothShading, 0);
    AddBodyQuad(pattern, 2, 3, smoothShading, 1);
    AddFanToApex(pattern, 3, 4, flatDown, 0);
    EmitSurface(build, rings, pattern, NewGroups(build, 2));
}

// The bezel ring round the dial: a ring of trapezoidal cross-section without
// its top face. Its profile runs from the outer top edge down, inward along
// the floor and up the inner wall; each segment is emitted inner wall first,
// then the floor (flat, facing -z), then the outer wall.
static void BuildBezel(MeshBuild& build) {
    const std::vector<ProfilePoint> profile = {
        {2.10395, 0.472146},  // 0: outer top edge
        {2.13708, 0.422446},  // 1: outer bottom edge
        {2.03768, 0.422446},  // 2: inner bottom edge
        {2.01283, 0.472146},  // 3: inner lip
    };
    const std::vector<Ring> rings = MakeRings(build, profile, 0.0, caseAxisY);
    std::vector<PatternTriangle> pattern;
    AddBodyQuad(pattern, 2, 3, smoothShading, 0);
    AddBodyQuad(pattern, 1, 2, flatDown, 0);
    AddBodyQuad(pattern, 0, 1, smoothShading, 1);
    EmitSurface(build, rings, pattern, NewGroups(build, 2));
}

// --- The crown group: bow, knurled crown, stem and pendant above 12 o'clock.
// Its pieces turn about the line x = 0, z = crownDepth, parallel to y: a
// point at radius r, angle phi and height y lies at
// (r sin phi, y, crownDepth + r cos phi), phi = 0 facing the front.

static Vec3 AboutCrownAxis(double radius, int column, int columns, double y) {
    double c, s;
    UnitCircle(column, columns, &c, &s);
    return {radius * s, y, crownDepth + radius * c};
}

constexpr int pendantColumns = 28;     // segments of the stem and the pendant
constexpr int knurlColumns = 32;       // ridge tips and valleys round the crown
constexpr double crownBottomY = 2.42;  // the crown's underside, where the stem ends
constexpr double pivotY = 2.17;        // height of the bow's ends in the pendant

// The bow: a flattened tube bent into a loop round the crown, its two ends
// closed by flat caps inside the pendant. The centre line runs from the left
// end out and up over the top and down to the right end, in the plane
// z = crownDepth; the right half is an ellipse arc from the top down to
// -40 degrees, then a cubic that turns into the pendant horizontally.
constexpr int bowSides = 10;                     // vertices round the tube's cross-section
constexpr int bowHalfStations = 42;              // stations from the top to either end
constexpr double bowHalfWidth = 0.055;           // in the loop's plane
constexpr double bowHalfDepth = 0.045;           // along z
constexpr double bowReach = 0.687;               // the centre line's largest |x|
constexpr double bowCentreY = 2.60;              // centre of the ellipse arc
constexpr double bowTopY = 3.25 - bowHalfWidth;  // the centre line's top
constexpr double bowEndX = 0.06;                 // |x| of the centre line's ends

// A point of the right half of the centre line at parameter u (0 top,
// 1 right end), and its derivative d/du.
static void BowCentre(double u, double* x, double* y, double* dx, double* dy) {
    const double arcShare = 0.8;  // share of u spent on the ellipse arc
    const double endAngle = -40.0 * M_PI / 180.0;
    const double radiusY = bowTopY - bowCentreY;
    if (u <= arcShare) {
        const double t = u / arcShare;
        const double angle = M_PI / 2 + t * (endAngle - M_PI / 2);
        const double dAngle = (endAngle - M_PI / 2) / arcShare;
        *x = bowReach * cos(angle);
        *y = bowCentreY + radiusY * sin(angle);
        *dx = -bowReach * sin(angle) * dAngle;
        *dy = radiusY * cos(angle) * dAngle;
        return;
    }
    const double t = (u - arcShare) / (1.0 - arcShare);
    const double startX = bowReach * cos(endAngle);
    const double startY = bowCentreY + radiusY * sin(endAngle);
    const double tangentX = bowReach * sin(endAngle);  // direction of travel at the arc's end
    const double tangentY = -radiusY * cos(endAngle);
    const double tangentLength = sqrt(tangentX * tangentX + tangentY * tangentY);
    const double p0x = startX, p0y = startY;
    const double p1x = startX + 0.07 * tangentX / tangentLength;
    const double p1y = startY + 0.07 * tangentY / tangentLength;
    const double p2x = bowEndX + 0.22, p2y = pivotY;
    const double p3x = bowEndX, p3y = pivotY;
    const double a = 1 - t;
    *x = a * a * a * p0x + 3 * a * a * t * p1x + 3 * a * t * t * p2x + t * t * t * p3x;
    *y = a * a * a * p0y + 3 * a * a * t * p1y + 3 * a * t * t * p2y + t * t * t * p3y;
    const double scale = 1.0 / (1.0 - arcShare);
    *dx = scale * (3 * a * a * (p1x - p0x) + 6 * a * t * (p2x - p1x) + 3 * t * t * (p3x - p2x));
    *dy = scale * (3 * a * a * (p1y - p0y) + 6 * a * t * (p2y - p1y) + 3 * t * t * (p3y - p2y));
}

// Parameters u of the right half's stations, equally spaced along the curve.
static std::vector<double> BowStationParameters() {
    const int samples = 20000;
    std::vector<double> length(samples + 1, 0.0);
    double px, py, dx, dy;
    BowCentre(0.0, &px, &py, &dx, &dy);
    for (int i = 1; i <= samples; ++i) {
        double x, y;
        BowCentre(static_cast<double>(i) / samples, &x, &y, &dx, &dy);
        length[i] = length[i - 1] + hypot(x - px, y - py);
        px = x;
        py = y;
    }
    std::vector<double> parameters;
    int i = 0;
    for (int station = 0; station <= bowHalfStations; ++station) {
        const double target = length[samples] * station / bowHalfStations;
        while (i < samples && length[i + 1] < target) {
            ++i;
        }
        const double span = length[std::min(i + 1, samples)] - length[i];
        const double f = span > 0 ? (target - length[i]) / span : 0.0;
        parameters.push_back((i + f) / samples);
    }
    parameters.back() = 1.0;
    return parameters;
}

static void BuildBow(MeshBuild& build) {
    const std::vector<double> parameters = BowStationParameters();
    const int stations = 2 * bowHalfStations + 1;
    // Stations run from the left end (0) over the top (bowHalfStations) to the
    // right end; the left half mirrors the right.
    std::vector<std::vector<int>> rings;
    std::vector<Vec3> centres, tangents;
    for (int station = 0; station < stations; ++station) {
        const int half = station - bowHalfStations;
        const double u = parameters[abs(half)];
        double x, y, dx, dy;
        BowCentre(u, &x, &y, &dx, &dy);
        // Direction of travel, left to right.
        Vec3 tangent = Normalise({dx, dy, 0.0});
        if (half < 0) {
            x = -x;
            tangent = {tangent.x, -tangent.y, 0.0};
        }
        if (half == 0) {
            tangent = {1.0, 0.0, 0.0};
        }
        const Vec3 outward = {-tangent.y, tangent.x, 0.0};  // away from the loop's inside
        const Vec3 centre = {x, y, crownDepth};
        std::vector<int> ring;
        for (int side = 0; side < bowSides; ++side) {
            double c, s;
            UnitCircle(2 * side, 2 * bowSides, &c, &s);  // side * 36 degrees from outward
            Vec3 p =
                Add(centre, Add(Scale(outward, bowHalfWidth * c), Vec3{0, 0, bowHalfDepth * s}));
            if (half == 0 && side == 0) {
                p.y = 3.25;  // the top of the case, exactly
            }
            ring.push_back(AddVertex(build, p));
        }
        rings.push_back(ring);
        centres.push_back(centre);
        tangents.push_back(tangent);
    }
    const int tube = NewGroup(build);
    // The left end's cap faces back along the centre line, the right end's
    // forward; each is flat with a row of its own.
    const int startApex = AddVertex(build, centres.front());
    const int startCap = FacetSlot(build);
    for (int side = 0; side < bowSides; ++side) {
        AddFlatTriangle(build, startApex, rings[0][(side + 1) % bowSides], rings[0][side],
                        startCap);
    }
    for (int station = 0; station + 1 < stations; ++station) {
        const std::vector<int>& here = rings[station];
        const std::vector<int>& next = rings[station + 1];
        for (int side = 0; side < bowSides; ++side) {
            const int side1 = (side + 1) % bowSides;
            AddSmoothTriangle(build, here[side], here[side1], next[side1], tube);
            AddSmoothTriangle(build, here[side], next[side1], next[side], tube);
        }
    }
    const int endApex = AddVertex(build, centres.back());
    const int endCap = FacetSlot(build);
    const std::vector<int>& last = rings.back();
    for (int side = 0; side < bowSides; ++side) {
        AddFlatTriangle(build, endApex, last[side], last[(side + 1) % bowSides], endCap);
    }
}

// The knurled crown: a star-shaped prism of knurlColumns planar facets
// (ridge tips at even columns, valleys at odd ones), with a chamfer of planar
// facets at either end, a flat star-shaped top face and a flat underside.
// Every facet has its own normal row; the top face shares the group's +y
// row, the underside its -y row. Returns the centre of the underside, which
// the stem's top disc shares.
static int BuildKnurledCrown(MeshBuild& build) {
    const double tipRadius = 0.15, valleyRadius = 0.128;
    struct CrownRing {
        double scale, y;
    };
    const CrownRing profile[4] = {
        {0.8, 2.78},          // A: top face edge
        {1.0, 2.755},         // B: top of the knurl
        {1.0, 2.445},         // C: bottom of the knurl
        {0.8, crownBottomY},  // D: underside edge
    };
    std::vector<int> rings[4];
    for (int r = 0; r < 4; ++r) {
        for (int j = 0; j < knurlColumns; ++j) {
            const double radius = (j % 2 == 0 ? tipRadius : valleyRadius) * profile[r].scale;
            rings[r].push_back(
                AddVertex(build, AboutCrownAxis(radius, j, knurlColumns, profile[r].y)));
        }
    }
    auto at = [&](int r, int j) {
        return rings[r][((j % knurlColumns) + knurlColumns) % knurlColumns];
    };

    // Top face, without a centre vertex: cut off each ridge tip, then fan
    // over the regular polygon of the valleys.
    const int up = FlatUpY(build);
    for (int j = 0; j < knurlColumns; j += 2) {
        AddFlatTriangle(build, at(0, j - 1), at(0, j), at(0, j + 1), up);
    }
    for (int j = 3; j + 2 < knurlColumns; j += 2) {
        AddFlatTriangle(build, at(0, 1), at(0, j), at(0, j + 2), up);
    }
    // Chamfer, knurl and lower chamfer: one planar facet per column.
    for (int r = 0; r < 3; ++r) {
        for (int j = 0; j < knurlColumns; ++j) {
            const int facet = FacetSlot(build);
            AddFlatTriangle(build, at(r, j + 1), at(r, j), at(r + 1, j + 1), facet);
            AddFlatTriangle(build, at(r, j), at(r + 1, j), at(r + 1, j + 1), facet);
        }
    }
    const int centre = AddVertex(build, {0.0, crownBottomY, crownDepth});
    const int down = FlatDownY(build);
    for (int j = 0; j < knurlColumns; ++j) {
        AddFlatTriangle(build, at(3, j + 1), at(3, j), centre, down);
    }
    return centre;
}

// How a pendant strip is shaded.
enum PendantShading {
    pendantFlat,           // flat, facing +y: the group's +y row
    pendantSharedColumns,  // its own group; quads split along alternating diagonals,
                           // which gives both ends of a column the same normal, so
                           // they share one row
    pendantSmooth,         // its own group, every vertex its own row
};

// The stem and the pendant: one surface of revolution about the crown axis
// with pendantColumns segments, from the stem's top disc (lying on the
// crown's underside and sharing its centre) down a stepped neck to a ring
// inside the case. Strips are emitted top to bottom, each from column 0 on.
static void BuildPendant(MeshBuild& build, int crownCentre) {
    struct PendantPoint {
        double radius, y;
        PendantShading above;  // shading of the strip from the previous point
    };
    const PendantPoint profile[] = {
        {0.05, crownBottomY, pendantFlat},     // stem top (the disc above it is flat)
        {0.05, 2.32, pendantSharedColumns},    // stem
        {0.09, 2.32, pendantFlat},             // shoulder
        {0.105, 2.305, pendantSharedColumns},  // chamfer
        {0.105, 2.26, pendantSharedColumns},   // neck
        {0.125, 2.26, pendantFlat},            // step
        {0.125, 2.085, pendantSharedColumns},  // body, where the bow's ends go in
        {0.15, 2.085, pendantFlat},            // collar top
        {0.15, 2.045, pendantSharedColumns},   // collar
        {0.135, 2.025, pendantSharedColumns},  // collar's lower bevel
        {0.135, 1.8755, pendantSmooth},        // into the case, ending inside it
    };
    const int points = sizeof(profile) / sizeof(profile[0]);
    std::vector<std::vector<int>> rings;
    for (int i = 0; i < points; ++i) {
        std::vector<int> ring;
        for (int k = 0; k < pendantColumns; ++k) {
            ring.push_back(AddVertex(
                build, AboutCrownAxis(profile[i].radius, k, pendantColumns, profile[i].y)));
        }
        rings.push_back(ring);
    }
    const int up = FlatUpY(build);
    for (int k = 0; k < pendantColumns; ++k) {
        AddFlatTriangle(build, crownCentre, rings[0][k], rings[0][(k + 1) % pendantColumns], up);
    }
    for (int i = 1; i < points; ++i) {
        const std::vector<int>& a = rings[i - 1];
        const std::vector<int>& b = rings[i];
        const int group = NewGroup(build);
        for (int k = 0; k < pendantColumns; ++k) {
            const int k1 = (k + 1) % pendantColumns;
            switch (profile[i].above) {
                case pendantFlat:
                    AddFlatTriangle(build, a[k1], a[k], b[k1], up);
                    AddFlatTriangle(build, a[k], b[k], b[k1], up);
                    break;
                case pendantSmooth:
                    AddSmoothTriangle(build, a[k1], a[k], b[k1], group);
                    AddSmoothTriangle(build, a[k], b[k], b[k1], group);
                    break;
                case pendantSharedColumns: {
                    // Columns are keyed by their upper vertex.
                    auto column = [&](int c) { return SmoothSlot(build, group, a[c]); };
                    if (k % 2 == 0) {
                        AddTriangle(build, {a[k1], column(k1)}, {a[k], column(k)},
                                    {b[k1], column(k1)});
                        AddTriangle(build, {a[k], column(k)}, {b[k], column(k)},
                                    {b[k1], column(k1)});
                    } else {
                        AddTriangle(build, {a[k1], column(k1)}, {a[k], column(k)},
                                    {b[k], column(k)});
                        AddTriangle(build, {b[k], column(k)}, {b[k1], column(k1)},
                                    {a[k1], column(k1)});
                    }
                    break;
                }
            }
        }
    }
}

// The whole case: the four surfaces of revolution of the body, then the
// crown group, each in its own run of vertex rows and face rows.
static void BuildCase(MeshBuild& build) {
    const int shellFrontApex = BuildShell(build);
    BuildFrontPlate(build, shellFrontApex);
    BuildMiddleBand(build);
    BuildBezel(build);
    BuildBow(build);
    const int crownCentre = BuildKnurledCrown(build);
    BuildPendant(build, crownCentre);
}

// ---------------------------------------------------------------------------
// Normals, numbering and output.

// Sums the unit face normals into the slots and normalises them.
static void ComputeNormals(MeshBuild& build) {
    for (const Triangle& triangle : build.triangles) {
        const Vec3 p0 = build.positions[triangle.corner[0].vertex];
        const Vec3 p1 = build.positions[triangle.corner[1].vertex];
        const Vec3 p2 = build.positions[triangle.corner[2].vertex];
        const Vec3 cross = Cross(Sub(p1, p0), Sub(p2, p0));
        const double length = Length(cross);
        if (!(length > 1e-12)) {
            Fail("degenerate triangle");
        }
        const Vec3 unit = Scale(cross, 1.0 / length);
        for (const Corner& corner : triangle.corner) {
            NormalSlot& slot = build.slots[corner.slot];
            if (!slot.fixed) {
                slot.value = Add(slot.value, unit);
            }
        }
    }
    for (NormalSlot& slot : build.slots) {
        if (!slot.fixed) {
            const Vec3 n = Normalise(slot.value);
            slot.value = {ToFloat(n.x), ToFloat(n.y), ToFloat(n.z)};
        }
    }
}

// Numbers the rows in order of first reference and fills the tables.
static MeshTables NumberRows(const MeshBuild& build) {
    MeshTables tables;
    std::vector<int> vertexRow(build.positions.size(), -1);
    std::vector<int> normalRow(build.slots.size(), -1);
    for (const Triangle& triangle : build.triangles) {
        MeshFace face;
        for (int c = 0; c < 3; ++c) {
            const Corner& corner = triangle.corner[c];
            if (vertexRow[corner.vertex] < 0) {
                vertexRow[corner.vertex] = static_cast<int>(tables.vertices.size());
                const Vec3& p = build.positions[corner.vertex];
                tables.vertices.push_back(
                    {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
            }
            if (normalRow[corner.slot] < 0) {
                normalRow[corner.slot] = static_cast<int>(tables.normals.size());
                const Vec3& n = build.slots[corner.slot].value;
                tables.normals.push_back(
                    {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
            }
            face.vertexIndex[c] = vertexRow[corner.vertex];
            face.normalIndex[c] = normalRow[corner.slot];
        }
        tables.faces.push_back(face);
    }
    if (tables.vertices.size() != build.positions.size()) {
        Fail("a vertex is not referenced by any face");
    }
    if (tables.normals.size() != build.slots.size()) {
        Fail("a normal row is not referenced by any face");
    }
    return tables;
}

// Checks what the program relies on: every normal is a unit vector, every
// triangle turns counter-clockwise toward its normals, no two vertex rows are
// equal.
static void CheckTables(const MeshTables& tables, const char* name) {
    for (const MeshVertex& n : tables.normals) {
        const double length = sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        if (fabs(length - 1.0) > 1e-6) {
            fprintf(stderr, "%s: ", name);
            Fail("normal is not of unit length");
        }
    }
    for (const MeshFace& face : tables.faces) {
        Vec3 p[3], n[3];
        for (int c = 0; c < 3; ++c) {
            const MeshVertex& v = tables.vertices[face.vertexIndex[c]];
            const MeshVertex& m = tables.normals[face.normalIndex[c]];
            p[c] = {v.x, v.y, v.z};
            n[c] = {m.x, m.y, m.z};
        }
        const Vec3 cross = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        for (int c = 0; c < 3; ++c) {
            if (!(Dot(cross, n[c]) > 0.0)) {
                fprintf(stderr, "%s: ", name);
                Fail("triangle turns away from its normals");
            }
        }
    }
    std::map<std::vector<float>, int> seen;
    for (const MeshVertex& v : tables.vertices) {
        if (!seen.insert({{v.x, v.y, v.z}, 0}).second) {
            fprintf(stderr, "%s: ", name);
            Fail("two vertex rows are equal");
        }
    }
}

// A float literal that reads back as exactly `value`.
static std::string FloatLiteral(float value) {
    if (value == 0.0f) {
        value = 0.0f;  // no negative zero
    }
    char text[40];
    snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    std::string literal = text;
    if (literal.find_first_of(".e") == std::string::npos) {
        literal += ".0";
    }
    return literal + "f";
}

static void WriteVertexTable(FILE* out, const char* name, const char* count,
                             const std::vector<MeshVertex>& rows) {
    fprintf(out, "\nconst MeshVertex %s[%s] = {\n", name, count);
    for (const MeshVertex& v : rows) {
        fprintf(out, "    {%s, %s, %s},\n", FloatLiteral(v.x).c_str(), FloatLiteral(v.y).c_str(),
                FloatLiteral(v.z).c_str());
    }
    fprintf(out, "};\n");
}

static void WriteFaceTable(FILE* out, const char* name, const char* count,
                           const std::vector<MeshFace>& rows) {
    fprintf(out, "\nconst MeshFace %s[%s] = {\n", name, count);
    for (const MeshFace& f : rows) {
        fprintf(out, "    {{%d, %d, %d}, {%d, %d, %d}},\n", f.vertexIndex[0], f.vertexIndex[1],
                f.vertexIndex[2], f.normalIndex[0], f.normalIndex[1], f.normalIndex[2]);
    }
    fprintf(out, "};\n");
}

static void CheckSize(size_t actual, int expected, const char* what) {
    if (actual != static_cast<size_t>(expected)) {
        fprintf(stderr, "make_meshes: %s has %zu rows, the tables declare %d\n", what, actual,
                expected);
        exit(1);
    }
}

static MeshTables FinishMesh(MeshBuild& build, const char* name) {
    ComputeNormals(build);
    MeshTables tables = NumberRows(build);
    CheckTables(tables, name);
    return tables;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_meshes <out.cpp>\n");
        return 2;
    }
    MeshBuild crystal{};
    BuildCrystal(crystal);
    const MeshTables crystalTables = FinishMesh(crystal, "crystal");
    MeshBuild watchCase{};
    BuildCase(watchCase);
    const MeshTables caseTables = FinishMesh(watchCase, "case");

    CheckSize(crystalTables.vertices.size(), crystalVertexCount, "crystalVertices");
    CheckSize(crystalTables.faces.size(), crystalFaceCount, "crystalFaces");
    CheckSize(crystalTables.normals.size(), crystalNormalCount, "crystalNormals");
    CheckSize(caseTables.vertices.size(), caseVertexCount, "caseVertices");
    CheckSize(caseTables.faces.size(), caseFaceCount, "caseFaces");
    CheckSize(caseTables.normals.size(), caseNormalCount, "caseNormals");

    FILE* out = fopen(argv[1], "w");
    if (out == nullptr) {
        perror(argv[1]);
        return 1;
    }
    fprintf(out,
            "// Generated by tools/make_meshes from the profiles of the crystal and the case.\n"
            "// Do not edit: change tools/make_meshes.cpp and run it again.\n"
            "#include \"assets/mesh_tables.h\"\n");
    WriteVertexTable(out, "crystalVertices", "crystalVertexCount", crystalTables.vertices);
    WriteFaceTable(out, "crystalFaces", "crystalFaceCount", crystalTables.faces);
    WriteVertexTable(out, "crystalNormals", "crystalNormalCount", crystalTables.normals);
    WriteVertexTable(out, "caseVertices", "caseVertexCount", caseTables.vertices);
    WriteFaceTable(out, "caseFaces", "caseFaceCount", caseTables.faces);
    WriteVertexTable(out, "caseNormals", "caseNormalCount", caseTables.normals);
    if (fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
