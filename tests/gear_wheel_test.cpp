// The gear wheel generator, observed through what GL draws: the six groups of
// a wheel in their order with their sizes, the radii and the tooth pitch, the
// normals of the rim strip and the bore wall, the facing of every quad, and
// the GL state the generator leaves behind.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "geometry/gear_wheel.h"
#include "tests/drawn_geometry.h"
#include "tests/gl_support.h"

const double pi = 3.14159265358979323846;

struct WheelCase {
    const char* name;
    float innerRadius, outerRadius, width;
    int teeth;
    float toothDepth;
    int vertices[6];  // vertices sent per group, in group order
};

// The wheels of the gear train that differ in kind: a spoked wheel's rim, a
// pinion with a small hole and a solid pinion.
const WheelCase wheelCases[] = {
    {"32 teeth", 2.5f, 3.0f, 0.3f, 32, 0.3f, {132, 132, 128, 128, 258, 130}},
    {"7 teeth", 0.1f, 0.6f, 0.3f, 7, 0.3f, {32, 32, 28, 28, 58, 30}},
    {"solid, 11 teeth", 0.0f, 0.8f, 0.3f, 11, 0.3f, {48, 48, 44, 44, 90, 46}},
};

// The groups of a wheel in the order they are drawn.
enum Group { unknown, frontRing, backRing, frontTeeth, backTeeth, rim, bore };
const char* const groupNames[] = {"unknown",        "+z face ring",   "-z face ring",
                                  "+z tooth faces", "-z tooth faces", "rim strip",
                                  "bore wall"};
// Quad strips send two vertices per triangle plus two; quads two per triangle.
static bool IsStrip(int group) {
    return group == frontRing || group == backRing || group == rim || group == bore;
}

static float Radius(const DrawnCorner& c) {
    return sqrtf(c.x * c.x + c.y * c.y);
}

// Which group a drawn triangle belongs to, from where its corners lie.
static int Classify(const DrawnTriangle& t, const WheelCase& w) {
    const float frontZ = w.width * 0.5f;
    const float rootRadius = w.outerRadius - w.toothDepth / 2.0f;
    const float eps = 1e-4f;
    int front = 0, back = 0, beyondRoot = 0, belowRoot = 0, onHole = 0;
    for (const DrawnCorner& c : t.corner) {
        front += fabsf(c.z - frontZ) < eps;
        back += fabsf(c.z + frontZ) < eps;
        beyondRoot += Radius(c) > rootRadius + eps;
        belowRoot += Radius(c) < rootRadius - eps;
        onHole += fabsf(Radius(c) - w.innerRadius) < eps;
    }
    if (front == 3)
        return beyondRoot > 0 ? frontTeeth : frontRing;
    if (back == 3)
        return beyondRoot > 0 ? backTeeth : backRing;
    if (front + back == 3 && belowRoot == 0)
        return rim;
    if (front + back == 3 && onHole == 3)
        return bore;
    return unknown;
}

// The drawn triangles split into runs of one group each, in drawing order.
struct GroupRun {
    int group;
    std::vector<DrawnTriangle> triangles;
};
static std::vector<GroupRun> GroupRuns(const std::vector<DrawnTriangle>& triangles,
                                       const WheelCase& w) {
    std::vector<GroupRun> runs;
    for (const DrawnTriangle& t : triangles) {
        const int group = Classify(t, w);
        if (runs.empty() || runs.back().group != group) {
            runs.push_back({group, {}});
        }
        runs.back().triangles.push_back(t);
    }
    return runs;
}

static std::vector<DrawnTriangle> DrawWheel(const WheelCase& w) {
    return CaptureTriangles(
        [&w] { BuildGearWheel(w.innerRadius, w.outerRadius, w.width, w.teeth, w.toothDepth); });
}

// The runs of a wheel, failing the test unless they are the six groups in order.
static std::vector<GroupRun> SixGroups(const WheelCase& w) {
    std::vector<GroupRun> runs = GroupRuns(DrawWheel(w), w);
    EXPECT_EQ(runs.size(), 6u);
    for (size_t i = 0; i < runs.size() && i < 6; ++i) {
        EXPECT_EQ(runs[i].group, static_cast<int>(i) + 1)
            << "run " << i << " is the " << groupNames[runs[i].group];
    }
    if (runs.size() != 6) {
        runs.clear();
    }
    return runs;
}

static bool Near(const DrawnCorner& c, float x, float y, float z, float eps = 2e-5f) {
    return fabsf(c.x - x) < eps && fabsf(c.y - y) < eps && fabsf(c.z - z) < eps;
}

// Whether the two triangles of a quad have a corner at (x, y, z).
static bool QuadHasCorner(const DrawnTriangle& a, const DrawnTriangle& b, float x, float y,
                          float z) {
    for (const DrawnTriangle* t : {&a, &b}) {
        for (const DrawnCorner& c : t->corner) {
            if (Near(c, x, y, z))
                return true;
        }
    }
    return false;
}

// The corners of a quad's two triangles that lie at angle 0 on the root circle.
static std::vector<DrawnCorner> CornersAtAngleZero(const DrawnTriangle& a, const DrawnTriangle& b,
                                                   float rootRadius) {
    std::vector<DrawnCorner> found;
    for (const DrawnTriangle* t : {&a, &b}) {
        for (const DrawnCorner& c : t->corner) {
            if (fabsf(c.x - rootRadius) < 2e-5f && fabsf(c.y) < 2e-5f)
                found.push_back(c);
        }
    }
    return found;
}

TEST(GearWheelTest, DrawsTheSixGroupsInOrderWithTheirVertexCounts) {
    ASSERT_TRUE(OpenGlTestContext());
    for (const WheelCase& w : wheelCases) {
        SCOPED_TRACE(w.name);
        const std::vector<GroupRun> runs = SixGroups(w);
        ASSERT_EQ(runs.size(), 6u);
        int total = 0;
        for (int g = 0; g < 6; ++g) {
            const int triangles = static_cast<int>(runs[g].triangles.size());
            const int vertices = IsStrip(g + 1) ? triangles + 2 : triangles * 2;
            EXPECT_EQ(vertices, w.vertices[g]) << groupNames[g + 1];
            total += vertices;
        }
        EXPECT_EQ(total, 2 * 4 * (w.teeth + 1) + 2 * 4 * w.teeth + 8 * w.teeth + 2 +
                             2 * (2 * w.teeth + 1));
    }
}

TEST(GearWheelTest, EveryQuadFacesTheSideItsNormalPointsTo) {
    ASSERT_TRUE(OpenGlTestContext());
    for (const WheelCase& w : wheelCases) {
        SCOPED_TRACE(w.name);
        const std::vector<DrawnTriangle> triangles = DrawWheel(w);
        ASSERT_FALSE(triangles.empty());
        int degenerate = 0, frontWithArea = 0;
        for (size_t i = 0; i < triangles.size(); ++i) {
            if (!HasArea(triangles[i])) {
                ++degenerate;
                continue;
            }
            const int group = Classify(triangles[i], w);
            frontWithArea += group == frontRing || group == frontTeeth;
            // Facing is a positive cosine. The tip land and the gap are shaded
            // with the tooth's starting radial, up to 45 degrees off their own
            // (the 7-tooth gap); everything else lies within a bore step.
            EXPECT_GT(FacingCosine(triangles[i]), 0.7f)
                << "triangle " << i << " (" << groupNames[group] << ")";
        }
        // Only a solid wheel has triangles without area: its whole bore wall,
        // and half of each face-ring quad, whose two hole corners meet.
        EXPECT_EQ(degenerate, w.innerRadius == 0.0f ? 4 * w.teeth + 2 * (2 * w.teeth + 1) : 0);

        // GL agrees: seen from +z with back faces culled, the +z faces are all
        // kept and the -z faces all dropped.
        const std::vector<DrawnTriangle> kept = CaptureTriangles(
            [&w] { BuildGearWheel(w.innerRadius, w.outerRadius, w.width, w.teeth, w.toothDepth); },
            4.0f, true);
        int front = 0, back = 0;
        for (const DrawnTriangle& t : kept) {
            const int group = Classify(t, w);
            front += group == frontRing || group == frontTeeth;
            back += group == backRing || group == backTeeth;
        }
        EXPECT_EQ(front, frontWithArea);
        EXPECT_EQ(frontWithArea, (w.innerRadius == 0.0f ? 1 : 2) * (2 * w.teeth + 1) + 2 * w.teeth);
        EXPECT_EQ(back, 0);
    }
}

TEST(GearWheelTest, RadiiPitchAndStartOfTheThirtyTwoToothWheel) {
    ASSERT_TRUE(OpenGlTestContext());
    const WheelCase& w = wheelCases[0];
    const std::vector<GroupRun> runs = SixGroups(w);
    ASSERT_EQ(runs.size(), 6u);

    // Root and tip circles from the rim's corners.
    float smallest = 1e9f, largest = 0.0f;
    for (const DrawnTriangle& t : runs[rim - 1].triangles) {
        for (const DrawnCorner& c : t.corner) {
            smallest = std::min(smallest, Radius(c));
            largest = std::max(largest, Radius(c));
        }
    }
    EXPECT_NEAR(smallest, 2.85f, 2e-5f);
    EXPECT_NEAR(largest, 3.15f, 2e-5f);

    // Tooth 0's +z face: root corners at 0 and 3q, tip corners at q and 2q.
    const double q = pi / 64.0;
    const DrawnTriangle& a = runs[frontTeeth - 1].triangles[0];
    const DrawnTriangle& b = runs[frontTeeth - 1].triangles[1];
    EXPECT_TRUE(QuadHasCorner(a, b, 2.85f, 0.0f, 0.15f));
    EXPECT_TRUE(QuadHasCorner(a, b, 3.15f * cos(q), 3.15f * sin(q), 0.15f));
    EXPECT_TRUE(QuadHasCorner(a, b, 3.15f * cos(2 * q), 3.15f * sin(2 * q), 0.15f));
    EXPECT_TRUE(QuadHasCorner(a, b, 2.85f * cos(3 * q), 2.85f * sin(3 * q), 0.15f));

    // The +z face ring starts on the hole's rim at q/2 and on the root circle
    // at angle 0; its last quad lies over its first.
    const std::vector<DrawnTriangle>& ring = runs[frontRing - 1].triangles;
    for (size_t first : {size_t{0}, ring.size() - 2}) {
        SCOPED_TRACE(first == 0 ? "first quad" : "last quad");
        const DrawnTriangle& c = ring[first];
        const DrawnTriangle& d = ring[first + 1];
        EXPECT_TRUE(QuadHasCorner(c, d, 2.5f * cos(q / 2), 2.5f * sin(q / 2), 0.15f));
        EXPECT_TRUE(QuadHasCorner(c, d, 2.85f, 0.0f, 0.15f));
        EXPECT_TRUE(QuadHasCorner(c, d, 2.5f * cos(5 * q / 2), 2.5f * sin(5 * q / 2), 0.15f));
        EXPECT_TRUE(QuadHasCorner(c, d, 2.85f * cos(3 * q), 2.85f * sin(3 * q), 0.15f));
    }
    for (const DrawnTriangle& t : ring) {
        for (const DrawnCorner& c : t.corner) {
            EXPECT_TRUE(c.nx == 0.0f && c.ny == 0.0f && c.nz == 1.0f);
        }
    }
}

TEST(GearWheelTest, RimStripNormals) {
    ASSERT_TRUE(OpenGlTestContext());
    for (const WheelCase& w : wheelCases) {
        SCOPED_TRACE(w.name);
        const std::vector<GroupRun> runs = SixGroups(w);
        ASSERT_EQ(runs.size(), 6u);
        const std::vector<DrawnTriangle>& strip = runs[rim - 1].triangles;
        ASSERT_EQ(strip.size(), 8u * w.teeth);
        const float rootRadius = w.outerRadius - w.toothDepth / 2.0f;
        const float tipRadius = w.outerRadius + w.toothDepth / 2.0f;
        const double q = 2.0 * pi / w.teeth / 4.0;

        // The strip's first pair still carries the -z tooth faces' normal.
        const std::vector<DrawnCorner> start = CornersAtAngleZero(strip[0], strip[1], rootRadius);
        ASSERT_FALSE(start.empty());
        for (const DrawnCorner& c : start) {
            EXPECT_EQ(c.nx, 0.0f);
            EXPECT_EQ(c.ny, 0.0f);
            EXPECT_EQ(c.nz, -1.0f);
        }

        // Per tooth: leading flank, tip land, trailing flank, gap; the normal
        // that shades each is the one its last corner carries.
        for (int tooth = 0; tooth < w.teeth; ++tooth) {
            SCOPED_TRACE(::testing::Message() << "tooth " << tooth);
            const double a = 2.0 * tooth * pi / w.teeth;
            const double leadU = tipRadius * cos(a + q) - rootRadius * cos(a);
            const double leadV = tipRadius * sin(a + q) - rootRadius * sin(a);
            const double leadLength = sqrt(leadU * leadU + leadV * leadV);
            const double trailU = rootRadius * cos(a + 3 * q) - tipRadius * cos(a + 2 * q);
            const double trailV = rootRadius * sin(a + 3 * q) - tipRadius * sin(a + 2 * q);
            const double expected[4][2] = {{leadV / leadLength, -leadU / leadLength},
                                           {cos(a), sin(a)},
                                           {trailV, -trailU},  // the flank's own length
                                           {cos(a), sin(a)}};
            for (int k = 0; k < 4; ++k) {
                for (int half = 0; half < 2; ++half) {
                    const DrawnCorner& shading = strip[8 * tooth + 2 * k + half].corner[2];
                    EXPECT_NEAR(shading.nx, expected[k][0], 2e-6) << "quad " << k;
                    EXPECT_NEAR(shading.ny, expected[k][1], 2e-6) << "quad " << k;
                    EXPECT_EQ(shading.nz, 0.0f) << "quad " << k;
                }
            }
        }

        // The last gap closes at angle 0 exactly, under the last tooth's normal.
        const std::vector<DrawnCorner> end =
            CornersAtAngleZero(strip[strip.size() - 2], strip.back(), rootRadius);
        ASSERT_FALSE(end.empty());
        const double last = 2.0 * (w.teeth - 1) * pi / w.teeth;
        for (const DrawnCorner& c : end) {
            EXPECT_EQ(c.y, 0.0f);
            EXPECT_NEAR(c.x, rootRadius, 1e-6);
            EXPECT_NEAR(c.nx, cos(last), 2e-6);
            EXPECT_NEAR(c.ny, sin(last), 2e-6);
        }
    }
}

TEST(GearWheelTest, BoreWallNormalsPointToTheAxis) {
    ASSERT_TRUE(OpenGlTestContext());
    for (const WheelCase& w : wheelCases) {
        SCOPED_TRACE(w.name);
        const std::vector<GroupRun> runs = SixGroups(w);
        ASSERT_EQ(runs.size(), 6u);
        const std::vector<DrawnTriangle>& wall = runs[bore - 1].triangles;
        ASSERT_EQ(wall.size(), 4u * w.teeth);
        const double q = 2.0 * pi / w.teeth / 4.0;

        // Every corner sits on one of the hole's points, at angle q/2 + k * 2q,
        // with a unit normal towards the axis at that angle.
        std::vector<bool> seen(2 * w.teeth, false);
        for (const DrawnTriangle& t : wall) {
            for (const DrawnCorner& c : t.corner) {
                const double angle = atan2(-c.ny, -c.nx);
                const double steps = (angle - q / 2) / (2 * q);
                const int k = ((static_cast<int>(lround(steps)) % (2 * w.teeth)) + 2 * w.teeth) %
                              (2 * w.teeth);
                EXPECT_NEAR(steps, lround(steps), 1e-4);
                EXPECT_NEAR(sqrt(c.nx * c.nx + c.ny * c.ny), 1.0, 1e-6);
                EXPECT_EQ(c.nz, 0.0f);
                EXPECT_NEAR(c.x, w.innerRadius * cos(angle), 2e-5);
                EXPECT_NEAR(c.y, w.innerRadius * sin(angle), 2e-5);
                seen[k] = true;
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 2 * w.teeth);

        // The first and the last quad both have the pair at angle q/2.
        const float x = static_cast<float>(w.innerRadius * cos(q / 2));
        const float y = static_cast<float>(w.innerRadius * sin(q / 2));
        for (float z : {0.15f, -0.15f}) {
            EXPECT_TRUE(QuadHasCorner(wall[0], wall[1], x, y, z));
            EXPECT_TRUE(QuadHasCorner(wall[wall.size() - 2], wall.back(), x, y, z));
        }
    }
}

TEST(GearWheelTest, SolidPinionReachesTheAxisAndStillSendsItsBoreWall) {
    ASSERT_TRUE(OpenGlTestContext());
    const WheelCase& w = wheelCases[2];
    const std::vector<GroupRun> runs = SixGroups(w);
    ASSERT_EQ(runs.size(), 6u);
    for (int group : {frontRing, backRing}) {
        int onAxis = 0;
        for (const DrawnTriangle& t : runs[group - 1].triangles) {
            for (const DrawnCorner& c : t.corner)
                onAxis += Radius(c) < 1e-6f;
        }
        EXPECT_GT(onAxis, 0) << groupNames[group];
    }
    for (const DrawnTriangle& t : runs[bore - 1].triangles) {
        EXPECT_FALSE(HasArea(t));
        for (const DrawnCorner& c : t.corner)
            EXPECT_LT(Radius(c), 1e-6f);
    }
}

// Pixels of a 256 x 256 picture drawn under an orthographic view of
// -1 .. 1 across, with the depth range nearDepth .. farDepth in front of the
// eye and the modelview matrix made by place. Lit by three white-less lights
// in eye space, red along +z, green along +y and blue along -y, so a pixel's
// colour tells the normal that shaded it.
struct Picture {
    std::vector<unsigned char> rgb;
    int At(int x, int y, int channel) const {
        return rgb[(y * 256 + x) * 3 + channel];
    }
};
template <class Place>
static Picture DrawLit(Place place, double nearDepth, double farDepth) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, nearDepth, farDepth);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat directions[3][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    for (int light = 0; light < 8; ++light)
        glDisable(GL_LIGHT0 + light);
    for (int light = 0; light < 3; ++light) {
        GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        colour[light] = 1.0f;
        glLightfv(GL_LIGHT0 + light, GL_POSITION, directions[light]);
        glLightfv(GL_LIGHT0 + light, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, colour);
        glLightfv(GL_LIGHT0 + light, GL_SPECULAR, black);
        glEnable(GL_LIGHT0 + light);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    place();
    // A wheel with four teeth: wide facets, so shading shows across each.
    BuildGearWheel(1.0f, 2.0f, 0.6f, 4, 0.6f);
    glFinish();
    Picture picture;
    picture.rgb.resize(256 * 256 * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return picture;
}

TEST(GearWheelTest, RimIsFlatShadedAndTheBoreWallSmooth) {
    ASSERT_TRUE(OpenGlTestContext());
    const double q = 90.0 / 4.0;  // the four-tooth wheel's quarter pitch, degrees

    // Tooth 0's tip land, from q to 2q, turned to face the eye: its vertices
    // carry the leading flank's normal and the radial at 0, but all of it
    // shows the radial at 0, which lies 1.5q below the eye's axis.
    const Picture land = DrawLit(
        [q] {
            glRotated(-90, 0, 1, 0);
            glRotated(-1.5 * q, 0, 0, 1);
        },
        -3, 3);
    const double below = 1.5 * q * pi / 180.0;
    const int red = static_cast<int>(lround(255 * cos(below)));
    const int blue = static_cast<int>(lround(255 * sin(below)));
    for (int y = 80; y <= 176; y += 8) {
        for (int x = 96; x <= 160; x += 8) {
            SCOPED_TRACE(::testing::Message() << "land pixel " << x << ", " << y);
            EXPECT_NEAR(land.At(x, y, 0), red, 2);
            EXPECT_EQ(land.At(x, y, 1), 0);
            EXPECT_NEAR(land.At(x, y, 2), blue, 2);
        }
    }

    // The bore wall's first quad, from q/2 to 5q/2, seen from the axis with
    // everything nearer than it clipped away: smooth shading turns its
    // normal from q below the eye's axis at the bottom to q above at the top.
    const Picture wall = DrawLit(
        [q] {
            glRotated(90, 0, 1, 0);
            glRotated(-1.5 * q, 0, 0, 1);
        },
        0.9, 1.05);
    // Gouraud shading: green (normal tilted up) fades and blue (tilted
    // down) grows steadily from the bottom edge to the top edge.
    for (int y = 90; y + 8 <= 166; y += 8) {
        SCOPED_TRACE(::testing::Message() << "wall pixel 128, " << y);
        EXPECT_GE(wall.At(128, y, 1), wall.At(128, y + 8, 1));
        EXPECT_LE(wall.At(128, y, 2), wall.At(128, y + 8, 2));
    }
    EXPECT_GT(wall.At(128, 90, 1) - wall.At(128, 166, 1), 40);
    EXPECT_GT(wall.At(128, 166, 2) - wall.At(128, 90, 2), 40);
}

TEST(GearWheelTest, ChangesOnlyTheShadeModelAndTheNormal) {
    ASSERT_TRUE(OpenGlTestContext());
    for (const WheelCase& w : wheelCases) {
        SCOPED_TRACE(w.name);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1.0f, 2.0f, 3.0f);
        const std::array<float, 16> before = ReadMatrix(GL_MODELVIEW_MATRIX);
        glShadeModel(GL_FLAT);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        BuildGearWheel(w.innerRadius, w.outerRadius, w.width, w.teeth, w.toothDepth);

        GLint shadeModel = 0;
        glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
        EXPECT_EQ(shadeModel, GL_SMOOTH);
        EXPECT_EQ(ReadMatrix(GL_MODELVIEW_MATRIX), before);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 0.25f);
        EXPECT_FLOAT_EQ(colour[1], 0.5f);
        EXPECT_FLOAT_EQ(colour[2], 0.75f);
        // The normal of the bore wall's last pair, at 2 * pi + q/2.
        const double q = 2.0 * pi / w.teeth / 4.0;
        GLfloat normal[3];
        glGetFloatv(GL_CURRENT_NORMAL, normal);
        EXPECT_NEAR(normal[0], -cos(2 * pi + q / 2), 1e-6);
        EXPECT_NEAR(normal[1], -sin(2 * pi + q / 2), 1e-6);
        EXPECT_EQ(normal[2], 0.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        glLoadIdentity();
    }
}
