// The gear lists and the gear train: the order the lists are made in, what
// each draws (its wheel, spokes and hub) and the transform it leaves behind;
// the wheel angles of the clock; and where DrawMechanism places, turns and
// pins each of the eight wheels.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "app/frame_loop.h"
#include "core/shared_state.h"
#include "geometry/gear_wheel.h"
#include "geometry/mechanism_lists.h"
#include "scene/mechanism.h"
#include "scene/scene.h"
#include "tests/drawn_geometry.h"
#include "tests/gl_support.h"

const double pi = 3.14159265358979323846;

// The context, the scene's quadric (as the scene makes it) and the four lists,
// once per test process.
static bool ListsReady() {
    static bool ready = false;
    if (!ready) {
        if (!OpenGlTestContext()) {
            return false;
        }
        CreateQuadric();
        BuildMechanismLists();
        ready = true;
    }
    return true;
}

static float Radius(const DrawnCorner& c) {
    return sqrtf(c.x * c.x + c.y * c.y);
}

static bool SameCorner(const DrawnCorner& a, const DrawnCorner& b, float eps = 2e-6f) {
    return fabsf(a.x - b.x) < eps && fabsf(a.y - b.y) < eps && fabsf(a.z - b.z) < eps &&
           fabsf(a.nx - b.nx) < eps && fabsf(a.ny - b.ny) < eps && fabsf(a.nz - b.nz) < eps;
}

// Whether a and b, from index offset on, hold the same triangles as expected.
static ::testing::AssertionResult SameTriangles(const std::vector<DrawnTriangle>& drawn,
                                                size_t offset,
                                                const std::vector<DrawnTriangle>& expected) {
    if (drawn.size() < offset + expected.size()) {
        return ::testing::AssertionFailure()
               << "only " << drawn.size() << " triangles, expected at least "
               << offset + expected.size();
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            if (!SameCorner(drawn[offset + i].corner[k], expected[i].corner[k])) {
                const DrawnCorner& d = drawn[offset + i].corner[k];
                const DrawnCorner& e = expected[i].corner[k];
                return ::testing::AssertionFailure()
                       << "triangle " << offset + i << " corner " << k << ": (" << d.x << ", "
                       << d.y << ", " << d.z << ") n (" << d.nx << ", " << d.ny << ", " << d.nz
                       << "), expected (" << e.x << ", " << e.y << ", " << e.z << ") n (" << e.nx
                       << ", " << e.ny << ", " << e.nz << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(MechanismListsTest, FourListsMadeInOrderOneNameEach) {
    ASSERT_TRUE(ListsReady());
    EXPECT_NE(gear32List, 0u);
    EXPECT_EQ(gear11List, gear32List + 1);
    EXPECT_EQ(gear24List, gear32List + 2);
    EXPECT_EQ(gear7List, gear32List + 3);
    for (GLuint list : {gear32List, gear11List, gear24List, gear7List}) {
        EXPECT_TRUE(glIsList(list)) << "list " << list;
    }
    // Nothing is drawn while recording, so the recording leaves no trace in
    // GL's current state: the shade model the lists change is still smooth.
    GLint shadeModel = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shadeModel);
    EXPECT_EQ(shadeModel, GL_SMOOTH);
}

// A starting matrix and what each list is to leave on top of it, both made
// with GL's own matrix operations.
static std::array<float, 16> StartMatrix() {
    glLoadIdentity();
    glTranslatef(1.0f, -2.0f, -30.0f);
    glRotatef(33.0f, 1.0f, 2.0f, 0.5f);
    return ReadMatrix(GL_MODELVIEW_MATRIX);
}

TEST(MechanismListsTest, TransformEachListLeavesBehind) {
    ASSERT_TRUE(ListsReady());
    struct Case {
        const char* name;
        GLuint* list;
        void (*expected)();  // the transform the list leaves, as GL calls
    };
    const Case cases[] = {
        {"gear32List", &gear32List,
         [] {
             glTranslatef(0.0f, 0.0f, -0.15f);
             glRotatef(105.0f, 0.0f, 0.0f, 1.0f);
             glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
         }},
        {"gear11List", &gear11List, [] {}},
        {"gear24List", &gear24List, [] { glRotatef(90.0f, 0.0f, 0.0f, 1.0f); }},
        {"gear7List", &gear7List, [] {}},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartMatrix();
        c.expected();
        const std::array<float, 16> expected = ReadMatrix(GL_MODELVIEW_MATRIX);
        const std::array<float, 16> start = StartMatrix();
        glCallList(*c.list);
        const std::array<float, 16> left = ReadMatrix(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(left[i], expected[i], 2e-5f) << "element " << i;
        }
        // A list that leaves a transform really leaves it (not a no-op check).
        if (c.list == &gear32List || c.list == &gear24List) {
            EXPECT_NE(left, start);
        }
    }
    glLoadIdentity();
}

TEST(MechanismListsTest, EachListStartsWithItsWheel) {
    ASSERT_TRUE(ListsReady());
    struct Case {
        const char* name;
        GLuint* list;
        float innerRadius, outerRadius, width;
        int teeth;
        float toothDepth;
        bool more;  // spokes (and a hub) follow the wheel
    };
    const Case cases[] = {
        {"gear32List", &gear32List, 2.5f, 3.0f, 0.3f, 32, 0.3f, true},
        {"gear11List", &gear11List, 0.0f, 0.8f, 0.3f, 11, 0.3f, false},
        {"gear24List", &gear24List, 1.5f, 2.0f, 0.3f, 24, 0.3f, true},
        {"gear7List", &gear7List, 0.1f, 0.6f, 0.3f, 7, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint list = *c.list;
        const std::vector<DrawnTriangle> drawn = CaptureTriangles([list] { glCallList(list); });
        const std::vector<DrawnTriangle> wheel = CaptureTriangles(
            [&c] { BuildGearWheel(c.innerRadius, c.outerRadius, c.width, c.teeth, c.toothDepth); });
        EXPECT_TRUE(SameTriangles(drawn, 0, wheel));
        if (c.more) {
            EXPECT_GT(drawn.size(), wheel.size());
        } else {
            EXPECT_EQ(drawn.size(), wheel.size()) << "a pinion is its wheel alone";
        }
    }
}

// A 256 x 256 picture of draw seen from +z under an orthographic view of
// -3.3 .. 3.3, lit from the front, pixels within 0.45 of the centre (the hub)
// blacked out.
static std::vector<unsigned char> FrontPicture(void (*draw)()) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-3.3, 3.3, -3.3, 3.3, -3.3, 3.3);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const GLfloat front[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, front);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    glFinish();
    std::vector<unsigned char> rgb(256 * 256 * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 256, 256, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const double u = (x + 0.5) / 128.0 * 3.3 - 3.3, v = (y + 0.5) / 128.0 * 3.3 - 3.3;
            if (u * u + v * v < 0.45 * 0.45) {
                rgb[(y * 256 + x) * 3] = rgb[(y * 256 + x) * 3 + 1] = rgb[(y * 256 + x) * 3 + 2] =
                    0;
            }
        }
    }
    return rgb;
}

static int DifferentPixels(const std::vector<unsigned char>& a,
                           const std::vector<unsigned char>& b) {
    int different = 0;
    for (size_t i = 0; i < a.size(); i += 3) {
        different +=
            abs(a[i] - b[i]) > 2 || abs(a[i + 1] - b[i + 1]) > 2 || abs(a[i + 2] - b[i + 2]) > 2;
    }
    return different;
}

// The spokes as the picture shows them. (Mesa's feedback drops a list's quads
// that follow a quad strip with nothing between them, as the spokes follow
// the bore wall, so here the lists are looked at, not fed back.)
TEST(MechanismListsTest, SpokesOfTheSpokedWheels) {
    ASSERT_TRUE(ListsReady());
    struct Case {
        const char* name;
        void (*list)();
        void (*parts)();  // the wheel and spokes drawn directly
        void (*wheel)();  // the wheel alone
    };
    const Case cases[] = {
        {"gear32List", [] { glCallList(gear32List); },
         [] {
             BuildGearWheel(2.5f, 3.0f, 0.3f, 32, 0.3f);
             DrawSpokeBar(0.3f, 2.51f);
             glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
             DrawSpokeBar(0.3f, 2.51f);
         },
         [] { BuildGearWheel(2.5f, 3.0f, 0.3f, 32, 0.3f); }},
        {"gear24List", [] { glCallList(gear24List); },
         [] {
             BuildGearWheel(1.5f, 2.0f, 0.3f, 24, 0.3f);
             DrawSpokeBar(0.0f, 1.51f);
             glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
             DrawSpokeBar(0.0f, 1.51f);
         },
         [] { BuildGearWheel(1.5f, 2.0f, 0.3f, 24, 0.3f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> list = FrontPicture(c.list);
        EXPECT_EQ(DifferentPixels(list, FrontPicture(c.parts)), 0);
        // Four spokes of 0.3 by about 2 units: some 1500 pixels in all.
        EXPECT_GT(DifferentPixels(list, FrontPicture(c.wheel)), 1000) << "the spokes show";
    }
}

TEST(MechanismListsTest, SpokeBarSides) {
    ASSERT_TRUE(ListsReady());
    const float h = 0.15f;
    for (float a : {0.0f, 0.3f}) {
        const float b = a == 0.0f ? 1.51f : 2.51f;
        SCOPED_TRACE(::testing::Message() << "bars from " << a << " to " << b);
        // Each side: its normal and its corners; the bar on -x follows each side
        // of the bar on +x.
        struct Side {
            float normal[3];
            float corners[4][3];
        };
        const Side sides[8] = {
            {{0, 1, 0}, {{a, h, -h}, {a, h, h}, {b, h, h}, {b, h, -h}}},
            {{0, 1, 0}, {{-b, h, -h}, {-b, h, h}, {-a, h, h}, {-a, h, -h}}},
            {{0, -1, 0}, {{a, -h, -h}, {b, -h, -h}, {b, -h, h}, {a, -h, h}}},
            {{0, -1, 0}, {{-b, -h, -h}, {-a, -h, -h}, {-a, -h, h}, {-b, -h, h}}},
            {{0, 0, 1}, {{a, -h, h}, {b, -h, h}, {b, h, h}, {a, h, h}}},
            {{0, 0, 1}, {{-b, -h, h}, {-a, -h, h}, {-a, h, h}, {-b, h, h}}},
            {{0, 0, -1}, {{a, -h, -h}, {a, h, -h}, {b, h, -h}, {b, -h, -h}}},
            {{0, 0, -1}, {{-b, -h, -h}, {-b, h, -h}, {-a, h, -h}, {-a, -h, -h}}},
        };
        const std::vector<DrawnTriangle> drawn = CaptureTriangles([a, b] { DrawSpokeBar(a, b); });
        ASSERT_EQ(drawn.size(), 16u);
        for (int s = 0; s < 8; ++s) {
            SCOPED_TRACE(::testing::Message() << "side " << s);
            for (int half = 0; half < 2; ++half) {
                const DrawnTriangle& t = drawn[2 * s + half];
                EXPECT_GT(FacingCosine(t), 0.999f);
                for (const DrawnCorner& c : t.corner) {
                    EXPECT_EQ(c.nx, sides[s].normal[0]);
                    EXPECT_EQ(c.ny, sides[s].normal[1]);
                    EXPECT_EQ(c.nz, sides[s].normal[2]);
                    bool known = false;
                    for (const auto& p : sides[s].corners) {
                        known = known || (fabsf(c.x - p[0]) < 2e-6f && fabsf(c.y - p[1]) < 2e-6f &&
                                          fabsf(c.z - p[2]) < 2e-6f);
                    }
                    EXPECT_TRUE(known) << "(" << c.x << ", " << c.y << ", " << c.z << ")";
                }
            }
        }
    }
}

TEST(MechanismListsTest, HubOfTheThirtyTwoToothWheel) {
    ASSERT_TRUE(ListsReady());
    const GLuint list = gear32List;
    const std::vector<DrawnTriangle> drawn = CaptureTriangles([list] { glCallList(list); });
    const size_t wheel =
        CaptureTriangles([] { BuildGearWheel(2.5f, 3.0f, 0.3f, 32, 0.3f); }).size();
    ASSERT_GT(drawn.size(), wheel);

    // The hub's surfaces in drawing order: outer wall, bore, +z ring, -z ring.
    enum HubSurface { other, wall, bore, frontRing, backRing };
    const char* const names[] = {"other", "outer wall", "bore", "+z ring", "-z ring"};
    std::vector<int> order;
    std::vector<int> counts(5, 0);
    std::vector<bool> boreAngles(16, false);
    for (size_t i = wheel; i < drawn.size(); ++i) {
        const DrawnTriangle& t = drawn[i];
        // Every side of a spoke reaches out to 2.51; the hub stays within 0.4.
        bool spoke = false;
        for (const DrawnCorner& c : t.corner)
            spoke = spoke || Radius(c) > 0.41f;
        if (spoke)
            continue;
        int front = 0, back = 0, onWall = 0, onBore = 0, inRing = 0;
        for (const DrawnCorner& c : t.corner) {
            front += fabsf(c.z - 0.15f) < 1e-5f;
            back += fabsf(c.z + 0.15f) < 1e-5f;
            onWall += fabsf(Radius(c) - 0.4f) < 1e-5f;
            onBore += fabsf(Radius(c) - 0.2f) < 1e-5f;
            inRing += Radius(c) > 0.2f - 1e-5f && Radius(c) < 0.4f + 1e-5f;
        }
        int surface = other;
        if (onWall == 3 && front + back == 3)
            surface = wall;
        if (onBore == 3 && front + back == 3)
            surface = bore;
        if (front == 3 && inRing == 3)
            surface = frontRing;
        if (back == 3 && inRing == 3)
            surface = backRing;
        ++counts[surface];
        if (order.empty() || order.back() != surface)
            order.push_back(surface);
        SCOPED_TRACE(::testing::Message() << "triangle " << i << ", " << names[surface]);
        EXPECT_GT(FacingCosine(t), 0.9f);
        const DrawnCorner& shading = t.corner[2];
        switch (surface) {
            case wall:  // outwards
                EXPECT_NEAR(shading.nx, shading.x / 0.4f, 1e-3);
                EXPECT_NEAR(shading.ny, shading.y / 0.4f, 1e-3);
                break;
            case bore:  // towards the axis
                for (const DrawnCorner& c : t.corner) {
                    EXPECT_NEAR(c.nx, -c.x / 0.2f, 1e-4);
                    EXPECT_NEAR(c.ny, -c.y / 0.2f, 1e-4);
                    EXPECT_EQ(c.nz, 0.0f);
                    // Built turned 105 degrees: its corners lie at 105 + j * 22.5.
                    const double steps = (atan2(c.y, c.x) * 180.0 / pi - 105.0) / 22.5;
                    EXPECT_NEAR(steps, lround(steps), 1e-3);
                    boreAngles[((lround(steps) % 16) + 16) % 16] = true;
                }
                break;
            case frontRing:
                EXPECT_NEAR(shading.nz, 1.0f, 1e-5);
                break;
            case backRing:
                EXPECT_NEAR(shading.nz, -1.0f, 1e-5);
                break;
        }
    }
    EXPECT_EQ(order, (std::vector<int>{wall, bore, frontRing, backRing}));
    EXPECT_EQ(counts[bore], 32) << "16 quads";
    EXPECT_EQ(std::count(boreAngles.begin(), boreAngles.end(), true), 16);
}

// The wheel angles of the clock, in degrees, unreduced.
TEST(WheelAngleTest, AnglesAtGivenClockValues) {
    struct Case {
        int64_t clockMs;
        double angles[8];  // wheels 1 to 8
        double tolerance;
    };
    const Case cases[] = {
        {0, {-40, 0, -3, 5, 0, -35, 4, 8}, 0.0},
        {1000, {-15, 200, -94.66, -244.38, 114.29, 79.29, -68.73, 122.29}, 0.005},
        // An hour: nothing is reduced modulo 360.
        {3600000,
         {89960, 720000, -329975.5023, -897750.6110, 411428.5714, 411393.5714, -261814.1818,
          411436.5714},
         1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "clock " << c.clockMs << " ms");
        for (int wheel = 1; wheel <= 8; ++wheel) {
            EXPECT_NEAR(WheelAngle(wheel, c.clockMs), c.angles[wheel - 1], c.tolerance)
                << "wheel " << wheel;
        }
    }
    EXPECT_EQ(WheelAngle(2, 3600000), 720000.0);
    // Past the reach of a 32-bit millisecond count (49.7 days): no wrap.
    EXPECT_NEAR(WheelAngle(1, int64_t{1} << 32), 107374142.4, 1e-6);
    EXPECT_NEAR(WheelAngle(3, int64_t{1} << 32), -393672532.4225, 1e-4);
}

TEST(WheelAngleTest, WheelsFiveAndSixTurnAsOnePiece) {
    for (int64_t clockMs : {int64_t{0}, int64_t{1}, int64_t{999}, int64_t{1000}, int64_t{123457},
                            int64_t{3600000}, int64_t{2147483647}, int64_t{-5000}}) {
        SCOPED_TRACE(::testing::Message() << "clock " << clockMs << " ms");
        EXPECT_NEAR(WheelAngle(5, clockMs) - WheelAngle(6, clockMs), 35.0, 1e-6);
    }
}

// What DrawMechanism sends: for every wheel the tag of the list it called, the
// origin and x axis of the frame it called it in, and the arbor's polygons.
struct Placement {
    int tag;                                                  // teeth of the wheel's list
    std::array<float, 3> origin, axisX;                       // model coordinates
    std::vector<std::vector<std::array<float, 3>>> polygons;  // the arbor, if any
};

// Stand-ins for the gear lists: each marks itself with its tooth count, sends
// its frame's origin and a point on its x axis, and leaves behind the same
// transform the real list does.
static GLuint MarkerList(int teeth) {
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glPassThrough(static_cast<GLfloat>(teeth));
    glBegin(GL_POINTS);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f);
    glEnd();
    if (teeth == 32) {
        glTranslatef(0.0f, 0.0f, -0.15f);
        glRotatef(105.0f, 0.0f, 0.0f, 1.0f);
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
    } else if (teeth == 24) {
        glRotatef(90.0f, 0.0f, 0.0f, 1.0f);
    }
    glEndList();
    return list;
}

// Runs DrawMechanism at a clock value in GL_3D feedback under an
// orthographic box of -8 .. 8, with the real lists swapped for markers.
static std::vector<Placement> CapturePlacements(int64_t clockMs) {
    static GLuint markers[4] = {0, 0, 0, 0};
    if (markers[0] == 0) {
        markers[0] = MarkerList(32);
        markers[1] = MarkerList(11);
        markers[2] = MarkerList(24);
        markers[3] = MarkerList(7);
    }
    const GLuint real[4] = {gear32List, gear11List, gear24List, gear7List};
    gear32List = markers[0];
    gear11List = markers[1];
    gear24List = markers[2];
    gear7List = markers[3];
    elapsedMs = clockMs;

    const float extent = 8.0f;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_CULL_FACE);
    glViewport(0, 0, 2048, 2048);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-extent, extent, -extent, extent, -extent, extent);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const std::vector<FeedbackPrimitive> drawn = CaptureFeedback(DrawMechanism);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();

    gear32List = real[0];
    gear11List = real[1];
    gear24List = real[2];
    gear7List = real[3];
    elapsedMs = 0;

    // Window coordinates back to the model's, from the box and the viewport.
    auto model = [extent](const std::array<float, 3>& p) {
        return std::array<float, 3>{(p[0] / 1024.0f - 1.0f) * extent,
                                    (p[1] / 1024.0f - 1.0f) * extent,
                                    (1.0f - 2.0f * p[2]) * extent};
    };
    std::vector<Placement> placements;
    int pointsSeen = 0;
    for (const FeedbackPrimitive& primitive : drawn) {
        if (primitive.kind == GL_PASS_THROUGH_TOKEN) {
            placements.push_back({static_cast<int>(primitive.passThrough), {}, {}, {}});
            pointsSeen = 0;
        } else if (primitive.kind == GL_POINT_TOKEN && !placements.empty() && pointsSeen < 2) {
            (pointsSeen++ == 0 ? placements.back().origin : placements.back().axisX) =
                model(primitive.points[0]);
        } else if (primitive.kind == GL_POLYGON_TOKEN && !placements.empty()) {
            std::vector<std::array<float, 3>> corners;
            for (const std::array<float, 3>& point : primitive.points) {
                corners.push_back(model(point));
            }
            placements.back().polygons.push_back(corners);
        } else {
            ADD_FAILURE() << "unexpected feedback token 0x" << std::hex << primitive.kind;
            return placements;
        }
    }
    return placements;
}

TEST(DrawMechanismTest, PlacesTurnsAndPinsEachWheel) {
    ASSERT_TRUE(ListsReady());
    struct Wheel {
        int tag;                        // the list it draws
        float x, y, z;                  // where its list's origin lands
        float arborDepth, arborHeight;  // 0: no arbor
    };
    const Wheel wheels[8] = {
        {32, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},   {11, 0.0f, 0.0f, 0.4f, 0.6f, 0.8f},
        {24, 2.9f, 0.0f, 0.4f, 0.0f, 0.0f},   {11, 2.9f, 0.0f, 0.8f, 0.6f, 0.8f},
        {24, 3.0f, -2.9f, 0.8f, 1.0f, 1.2f},  {7, 3.0f, -2.9f, 0.0f, 0.0f, 0.0f},
        {11, 1.68f, -3.5f, 0.0f, 0.0f, 0.0f}, {7, 0.3f, -4.0f, 0.0f, 0.0f, 0.0f},
    };
    for (int64_t clockMs : {int64_t{0}, int64_t{1000}, int64_t{3600000}}) {
        SCOPED_TRACE(::testing::Message() << "clock " << clockMs << " ms");
        const std::vector<Placement> placements = CapturePlacements(clockMs);
        ASSERT_EQ(placements.size(), 8u);
        for (int n = 0; n < 8; ++n) {
            SCOPED_TRACE(::testing::Message() << "wheel " << n + 1);
            const Wheel& w = wheels[n];
            const Placement& p = placements[n];
            EXPECT_EQ(p.tag, w.tag);
            EXPECT_NEAR(p.origin[0], w.x, 1e-5);
            EXPECT_NEAR(p.origin[1], w.y, 1e-5);
            EXPECT_NEAR(p.origin[2], w.z, 1e-5);
            // The frame is turned about z by the wheel's angle.
            const double angle = WheelAngle(n + 1, clockMs) * pi / 180.0;
            EXPECT_NEAR(p.axisX[0] - p.origin[0], cos(angle), 1e-5);
            EXPECT_NEAR(p.axisX[1] - p.origin[1], sin(angle), 1e-5);
            EXPECT_NEAR(p.axisX[2] - p.origin[2], 0.0, 1e-5);

            if (w.arborHeight == 0.0f) {
                EXPECT_TRUE(p.polygons.empty());
                continue;
            }
            // The arbor: a pin of radius 0.15 on the wheel's axis from
            // arborDepth below its plane up arborHeight, its lower end closed
            // by a disk facing -z, drawn last.
            ASSERT_FALSE(p.polygons.empty());
            float low = 1e9f, high = -1e9f;
            for (const auto& polygon : p.polygons) {
                for (const auto& c : polygon) {
                    EXPECT_LT(hypotf(c[0] - w.x, c[1] - w.y), 0.15f + 1e-4f);
                    low = std::min(low, c[2]);
                    high = std::max(high, c[2]);
                }
            }
            EXPECT_NEAR(low, w.z - w.arborDepth, 1e-5);
            EXPECT_NEAR(high, w.z - w.arborDepth + w.arborHeight, 1e-5);
            const auto& last = p.polygons.back();
            ASSERT_GE(last.size(), 3u);
            const float turn = (last[1][0] - last[0][0]) * (last[2][1] - last[0][1]) -
                               (last[1][1] - last[0][1]) * (last[2][0] - last[0][0]);
            EXPECT_LT(turn, 0.0f) << "the end disk is wound to face -z";
            for (const auto& c : last)
                EXPECT_NEAR(c[2], w.z - w.arborDepth, 1e-5);
        }
    }
}

// The direction, in degrees, GL turned a wheel's frame to, from the origin
// and x axis its list was called with.
double PlacedAngle(const Placement& p) {
    return atan2(p.axisX[1] - p.origin[1], p.axisX[0] - p.origin[0]) * 180.0 / pi;
}

// However long the program has run, every wheel advances by its own rate at
// every frame: the angle GL applies from one frame to the next (5 ms apart)
// is the wheel's step, with no frozen frames and no jumps.
TEST(DrawMechanismTest, WheelsTurnSmoothlyAfterLongRuns) {
    ASSERT_TRUE(ListsReady());
    const int64_t hour = 3600000;
    const int64_t day = 24 * hour;
    struct Run {
        const char* length;
        int64_t clockMs;
    };
    const Run runs[] = {
        {"1 hour", hour},
        {"1 day", day},
        {"12.4 days", day * 124 / 10},
        {"24.8 days", day * 248 / 10},
        {"49.7 days", day * 497 / 10},
    };
    const int frames = 20;
    const int64_t frameMs = 5;
    for (const Run& run : runs) {
        SCOPED_TRACE(run.length);
        std::vector<Placement> previous = CapturePlacements(run.clockMs);
        ASSERT_EQ(previous.size(), 8u);
        for (int frame = 1; frame <= frames; ++frame) {
            const int64_t clockMs = run.clockMs + frame * frameMs;
            const std::vector<Placement> placements = CapturePlacements(clockMs);
            ASSERT_EQ(placements.size(), 8u);
            for (int n = 0; n < 8; ++n) {
                const double expected =
                    WheelAngle(n + 1, clockMs) - WheelAngle(n + 1, clockMs - frameMs);
                double step = PlacedAngle(placements[n]) - PlacedAngle(previous[n]);
                step -= 360.0 * floor((step + 180.0) / 360.0);  // into -180 .. 180
                ASSERT_NEAR(step, expected, 1e-3)
                    << "wheel " << n + 1 << ", frame " << frame << " at " << clockMs << " ms";
            }
            previous = placements;
        }
    }
}

// The rotation applied is the wheel's angle, reduced modulo 360 in double.
TEST(WheelAngleTest, TurnIsTheAngleReducedModulo360) {
    const int64_t day = 86400000;
    for (int64_t clockMs : {int64_t{0}, int64_t{1000}, int64_t{3600000}, day * 497 / 10,
                            int64_t{1} << 40, int64_t{-5000}}) {
        for (int wheel = 1; wheel <= 8; ++wheel) {
            const double turn = WheelTurn(wheel, clockMs);
            SCOPED_TRACE(::testing::Message()
                         << "wheel " << wheel << ", clock " << clockMs << " ms");
            EXPECT_LT(fabs(turn), 360.0);
            const double whole = (WheelAngle(wheel, clockMs) - turn) / 360.0;
            EXPECT_NEAR(whole, nearbyint(whole), 1e-6);
        }
    }
    EXPECT_EQ(WheelTurn(2, 3600000), 0.0);
    EXPECT_EQ(WheelTurn(1, 0), -40.0);
}

TEST(DrawMechanismTest, RestoresTheMatrixAndLeavesTheWheelsColour) {
    ASSERT_TRUE(ListsReady());
    for (int64_t clockMs : {int64_t{0}, int64_t{1234}, int64_t{3600000}}) {
        SCOPED_TRACE(::testing::Message() << "clock " << clockMs << " ms");
        elapsedMs = clockMs;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, -2.5f, -34.0f);
        glRotatef(180.0f, 1.0f, 0.0f, 0.0f);
        glRotatef(176.0f, 0.0f, 0.0f, 1.0f);
        const std::array<float, 16> before = ReadMatrix(GL_MODELVIEW_MATRIX);
        glColor3f(1.0f, 0.0f, 0.0f);
        DrawMechanism();
        EXPECT_EQ(ReadMatrix(GL_MODELVIEW_MATRIX), before);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 0.7f);
        EXPECT_FLOAT_EQ(colour[1], 0.7f);
        EXPECT_FLOAT_EQ(colour[2], 0.7f);
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    elapsedMs = 0;
    glLoadIdentity();
}
