// The watch hands: their angles for a local time, and what DrawHands draws
// from one reading of the clock (the time is fixed through the layer's seam).
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "core/shared_state.h"
#include "platform/test_seam.h"
#include "scene/hands.h"
#include "scene/scene.h"
#include "tests/drawn_geometry.h"
#include "tests/gl_support.h"

// Checks the hands in two stages: ComputeHandAngles against worked angles, then the geometry,
// colours and GL state that DrawHands leaves behind. The drawing tests first pass through
// HandsReady, which opens the shared context and creates the quadric once. HandsAt and ColoursAt
// fix the local time, capture one call of DrawHands and clear the fixed time again, so that no
// test inherits another's clock. The expected positions are built from the angles of
// ComputeHandAngles, so the drawing tests lean on the angle tests.
const double pi = 3.14159265358979323846;

static bool HandsReady() {
    // Becomes true only after the context is open and the quadric made, so a failed attempt is not
    // remembered as success and CreateQuadric is called here just once.
    static bool ready = false;
    if (!ready) {
        if (!OpenGlTestContext()) {
            return false;
        }
        CreateQuadric();
        ready = true;
    }
    return true;
}

static SYSTEMTIME LocalTime(int hour, int minute, int second, int milliseconds = 0) {
    SYSTEMTIME time = {};
    // A real calendar day, a Thursday, so that the weekday agrees with the date. The tests vary
    // the time of day and leave this part alone unless the date itself is the subject.
    time.wYear = 2024;
    time.wMonth = 2;
    time.wDay = 29;
    time.wDayOfWeek = 4;
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    time.wMilliseconds = static_cast<WORD>(milliseconds);
    return time;
}

TEST(HandAnglesTest, AnglesForLocalTimes) {
    struct Case {
        int hour, minute, second;
        float hourAngle, minuteAngle, secondAngle;
    };
    // Angles are in degrees, counter-clockwise from three o'clock, so twelve is 90 and time runs
    // downwards without wrapping. The hour hand is at 90 - 30 * hour - minute / 2, the minute hand
    // at 90 - 6 * minute - second / 10, the second hand at 90 - 6 * second. For 12:30:45 that is
    // 90 - 360 - 15 = -285, 90 - 180 - 4.5 = -94.5 and 90 - 270 = -180.
    const Case cases[] = {
        {0, 0, 0, 90.0f, 90.0f, 90.0f},           // all at twelve
        {12, 30, 45, -285.0f, -94.5f, -180.0f},   // half past twelve; seconds at nine
        {15, 45, 30, -382.5f, -183.0f, -90.0f},   // a quarter to four; seconds at six
        {23, 59, 59, -629.5f, -269.9f, -264.0f},  // the largest angles of a day
        {6, 1, 0, -90.5f, 84.0f, 90.0f},          // half a degree a minute
        {6, 0, 1, -90.0f, 89.9f, 84.0f},          // the hour hand ignores seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        const HandAngles angles = ComputeHandAngles(c.hour, c.minute, c.second);
        EXPECT_FLOAT_EQ(angles.hour, c.hourAngle);
        EXPECT_FLOAT_EQ(angles.minute, c.minuteAngle);
        EXPECT_FLOAT_EQ(angles.second, c.secondAngle);
    }
}

TEST(HandAnglesTest, AfternoonHoursAreAFullTurnBehindTheMorning) {
    for (int hour = 0; hour < 12; ++hour) {
        for (int minute : {0, 17, 59}) {
            SCOPED_TRACE(::testing::Message() << hour << ":" << minute);
            const HandAngles morning = ComputeHandAngles(hour, minute, 42);
            const HandAngles afternoon = ComputeHandAngles(hour + 12, minute, 42);
            // Twelve hours at 30 degrees each: 3:17 gives -8.5 and 15:17 gives -368.5. The angle
            // is expected unwrapped, so reducing it to one turn would fail here though the picture
            // stayed the same.
            EXPECT_FLOAT_EQ(afternoon.hour, morning.hour - 360.0f);
            EXPECT_FLOAT_EQ(afternoon.minute, morning.minute);
            EXPECT_FLOAT_EQ(afternoon.second, morning.second);
        }
    }
}

// The drawn triangles of DrawHands at a fixed local time.
static std::vector<DrawnTriangle> HandsAt(const SYSTEMTIME& time) {
    PlatformSetLocalTime(&time);
    std::vector<DrawnTriangle> drawn = CaptureTriangles([] { DrawHands(); }, 8.0f);
    PlatformSetLocalTime(nullptr);
    return drawn;
}

// (x, y) of the hand's own frame turned by angle degrees about z, moved to
// its pivot.
static std::array<float, 3> Placed(const float p[3], double angle, float pivotY) {
    // The turn comes before the shift to the pivot, so the hand spins about its own origin. At 90
    // degrees the second hand's tip (1.6, 0, 0) goes to (0, 1.6) and then, with pivotY -3.94, to
    // (0, -2.34, 0.4). The 0.4 lifts the hands' plane along z.
    const double a = angle * pi / 180.0;
    return {static_cast<float>(p[0] * cos(a) - p[1] * sin(a)),
            static_cast<float>(p[0] * sin(a) + p[1] * cos(a) + pivotY), p[2] + 0.4f};
}

TEST(DrawHandsTest, HandsAsDrawnAtFixedTimes) {
    ASSERT_TRUE(HandsReady());
    // The three hands' quads in their own frames, in drawing order.
    const float quads[5][4][3] = {
        {{-1, 0, 0}, {0, -0.2f, 0}, {4, 0, 0}, {0, 0, 0.1f}},           // hour
        {{-1, 0, 0}, {0, 0, 0.1f}, {4, 0, 0}, {0, 0.2f, 0}},            // hour
        {{-1, 0, 0.1f}, {0, -0.2f, 0.1f}, {6, 0, 0.1f}, {0, 0, 0.2f}},  // minute
        {{-1, 0, 0.1f}, {0, 0, 0.2f}, {6, 0, 0.1f}, {0, 0.2f, 0.1f}},   // minute
        {{-0.1f, 0, 0}, {0, -0.07f, 0}, {1.6f, 0, 0}, {0, 0.07f, 0}},   // second
    };
    struct Case {
        int hour, minute, second;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{12, 30, 45}, Case{15, 45, 30}}) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        const HandAngles angles = ComputeHandAngles(c.hour, c.minute, c.second);
        // One angle for each quad in the table above: two halves each for hour and minute, one
        // piece for the second hand.
        const double angleOf[5] = {angles.hour, angles.hour, angles.minute, angles.minute,
                                   angles.second};
        const std::vector<DrawnTriangle> drawn = HandsAt(LocalTime(c.hour, c.minute, c.second));
        // Five quads of two triangles fill indices 0 to 9, so more than ten also means that the
        // cap has triangles to check.
        ASSERT_GT(drawn.size(), 10u);
        for (int q = 0; q < 5; ++q) {
            SCOPED_TRACE(::testing::Message() << "quad " << q);
            const float pivotY = q == 4 ? -3.94f : 0.0f;
            // Marks which of the quad's four corners have been seen. The two triangles share two
            // corners, and their order is left open, so corners are matched by position instead of
            // by index.
            std::vector<bool> used(4, false);
            for (int half = 0; half < 2; ++half) {
                const DrawnTriangle& t = drawn[2 * q + half];
                // The hour and minute quads rise 0.1 over a half-width of 0.2, so triangles split
                // from side to ridge lean to a cosine of about 0.89. A split along the hand's
                // length would leave one triangle upright, with cosine 0.
                EXPECT_GT(FacingCosine(t), 0.5f) << "seen from +z";
                for (const DrawnCorner& corner : t.corner) {
                    // The normals are expected to be exactly +z even on the sloping halves, so
                    // they are not the geometric normals of those faces.
                    EXPECT_EQ(corner.nx, 0.0f);
                    EXPECT_EQ(corner.ny, 0.0f);
                    EXPECT_EQ(corner.nz, 1.0f);
                    bool known = false;
                    for (int k = 0; k < 4; ++k) {
                        const std::array<float, 3> p = Placed(quads[q][k], angleOf[q], pivotY);
                        if (fabsf(corner.x - p[0]) < 1e-4f && fabsf(corner.y - p[1]) < 1e-4f &&
                            fabsf(corner.z - p[2]) < 1e-4f) {
                            known = used[k] = true;
                        }
                    }
                    EXPECT_TRUE(known)
                        << "(" << corner.x << ", " << corner.y << ", " << corner.z << ")";
                }
            }
            // Matching each corner is not enough: the same triangle drawn twice would pass that
            // check but cover only three corners.
            EXPECT_EQ(std::count(used.begin(), used.end(), true), 4);
        }
        // The cap: a flat disk of radius 0.15 over the second hand's pivot,
        // in its plane, facing +z, drawn last.
        ASSERT_GT(drawn.size(), 10u);
        // The largest distance of a corner from the pivot (0, -3.94) is the cap's radius, whatever
        // number of slices it is built from.
        float reach = 0.0f;
        for (size_t i = 10; i < drawn.size(); ++i) {
            EXPECT_GT(FacingCosine(drawn[i]), 0.99f);
            for (const DrawnCorner& corner : drawn[i].corner) {
                EXPECT_NEAR(corner.z, 0.4f, 1e-5);
                reach = std::max(reach, hypotf(corner.x, corner.y + 3.94f));
            }
        }
        EXPECT_NEAR(reach, 0.15f, 1e-4);
    }
}

// Every corner's colour as GL hands it back with lighting off, per polygon.
static std::vector<std::vector<std::array<float, 3>>> ColoursAt(const SYSTEMTIME& time) {
    PlatformSetLocalTime(&time);
    // The attribute push covers lighting, culling, current colour and matrix mode but not the
    // matrices themselves, which need the two pushes below. Culling is off so that a polygon
    // facing away would still be reported.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Wide enough that nothing is clipped, which could add or drop corners: the minute hand
    // reaches 6 from the centre, and the second hand 3.94 + 1.6 = 5.54 below it.
    glOrtho(-8, 8, -8, 8, -8, 8);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(0.0f, 1.0f, 0.0f);  // not to be seen: every hand has its colour
    const std::vector<FeedbackPrimitive> drawn = CaptureFeedback(DrawHands, GL_3D_COLOR);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    PlatformSetLocalTime(nullptr);

    std::vector<std::vector<std::array<float, 3>>> colours;
    for (const FeedbackPrimitive& primitive : drawn) {
        if (primitive.kind != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "expected only polygons";
            break;
        }
        std::vector<std::array<float, 3>> polygon;
        for (const std::array<float, 4>& colour : primitive.colours) {
            polygon.push_back({colour[0], colour[1], colour[2]});
        }
        colours.push_back(polygon);
    }
    return colours;
}

TEST(DrawHandsTest, TwoShadesOfRed) {
    ASSERT_TRUE(HandsReady());
    const std::vector<std::vector<std::array<float, 3>>> colours = ColoursAt(LocalTime(10, 10, 10));
    ASSERT_GT(colours.size(), 10u);
    for (size_t p = 0; p < colours.size(); ++p) {
        // Hour and minute: a light half then a dark half; the second hand and
        // its cap keep the minute hand's dark red.
        const int quad = static_cast<int>(p / 2);
        // Two polygons make a quad, so p / 2 is the quad's index, and even ones are the light
        // halves. The test p < 8 is needed because the second hand is quad 4, also even: polygon 5
        // is in quad 2 and expects 1.0, while polygon 8 expects 0.8.
        const float red = p < 8 && quad % 2 == 0 ? 1.0f : 0.8f;
        for (const std::array<float, 3>& c : colours[p]) {
            EXPECT_FLOAT_EQ(c[0], red) << "polygon " << p;
            EXPECT_FLOAT_EQ(c[1], 0.2f) << "polygon " << p;
            EXPECT_FLOAT_EQ(c[2], 0.2f) << "polygon " << p;
        }
    }
}

TEST(DrawHandsTest, ReadsTheClockOncePerCallAndRestoresTheMatrix) {
    ASSERT_TRUE(HandsReady());
    const SYSTEMTIME time = LocalTime(8, 20, 40);
    PlatformSetLocalTime(&time);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A matrix other than the identity, so that a DrawHands ending in glLoadIdentity would not
    // pass as having restored it.
    glTranslatef(0.0f, -2.5f, -34.0f);
    glRotatef(-5.0f, 1.0f, 0.0f, 0.0f);
    const std::array<float, 16> before = ReadMatrix(GL_MODELVIEW_MATRIX);
    PlatformResetCallCounts();
    DrawHands();
    // One reading for all hands keeps them consistent; separate readings could fall on either side
    // of a second's change.
    EXPECT_EQ(PlatformCallCount("GetLocalTime"), 1);
    DrawHands();
    EXPECT_EQ(PlatformCallCount("GetLocalTime"), 2);
    // Compared exactly, which suits a pushed and popped matrix; undoing the turns by opposite ones
    // could leave rounding errors.
    EXPECT_EQ(ReadMatrix(GL_MODELVIEW_MATRIX), before);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // Depth 1 is the bare stack, so each push during the two calls had its pop.
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    PlatformSetLocalTime(nullptr);
    glLoadIdentity();
}

TEST(DrawHandsTest, TimesThatLookAlike) {
    ASSERT_TRUE(HandsReady());
    struct Case {
        const char* name;
        SYSTEMTIME a, b;
    };
    // The same time of day as its partner below, with year, month, day and weekday all changed.
    SYSTEMTIME otherDay = LocalTime(9, 5, 7);
    otherDay.wYear = 1999;
    otherDay.wMonth = 12;
    otherDay.wDay = 31;
    otherDay.wDayOfWeek = 5;
    const Case cases[] = {
        {"13:20:10 and 1:20:10", LocalTime(13, 20, 10), LocalTime(1, 20, 10)},
        {"noon and midnight", LocalTime(12, 0, 0), LocalTime(0, 0, 0)},
        {"23:59:59 and 11:59:59", LocalTime(23, 59, 59), LocalTime(11, 59, 59)},
        {"milliseconds are not shown", LocalTime(4, 4, 4, 0), LocalTime(4, 4, 4, 999)},
        {"the date is not shown", LocalTime(9, 5, 7), otherDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<DrawnTriangle> a = HandsAt(c.a);
        const std::vector<DrawnTriangle> b = HandsAt(c.b);
        // Must hold before the loop, which uses a's indices on b. Triangles are compared in
        // drawing order, corner by corner.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                // A tolerance is needed because angles a full turn apart, such as -270 and 90 for
                // noon and midnight, need not round to identical coordinates.
                EXPECT_NEAR(a[i].corner[k].x, b[i].corner[k].x, 1e-4) << "triangle " << i;
                EXPECT_NEAR(a[i].corner[k].y, b[i].corner[k].y, 1e-4) << "triangle " << i;
                EXPECT_NEAR(a[i].corner[k].z, b[i].corner[k].z, 1e-4) << "triangle " << i;
            }
        }
    }
}
