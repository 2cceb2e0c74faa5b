// The body's display lists: that compiling them changes nothing, the
// matrices, texture binding, colour and switches each leaves behind (read
// back from GL), what each draws (counted and placed through feedback), that
// culling hides the crystal from behind and shows only one side of the dial,
// how the crystal is added onto the picture, and the dial image standing
// upright.
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <vector>

#include "assets/mesh_tables.h"
#include "core/shared_state.h"
#include "geometry/body_lists.h"
#include "scene/scene.h"
#include "tests/drawn_geometry.h"
#include "tests/gl_support.h"

typedef std::array<float, 16> Matrix;

// The matrix that scales by `scale` and then moves the origin to (x, y, z),
// column-major as GL gives it back.
static Matrix Placement(float scale, float x, float y, float z) {
    return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1};
}

// Where the lists put what they draw: the case on its own and called twice
// without a pop in between, the crystal on its own and on top of the case
// (a crystal vertex q lands at (0, 0.02, 0.814) + 2.145 q).
const Matrix casePlacement = Placement(3.3f, 0.0f, 2.0f, -1.1f);
const Matrix caseTwicePlacement = Placement(10.89f, 0.0f, 8.6f, -4.73f);
const Matrix crystalPlacement = Placement(0.65f, 0.0f, -0.6f, 0.58f);
const Matrix crystalOnCasePlacement = Placement(2.145f, 0.0f, 0.02f, 0.814f);

static ::testing::AssertionResult SameMatrix(const Matrix& actual, const Matrix& expected) {
    for (int i = 0; i < 16; ++i) {
        if (fabsf(actual[i] - expected[i]) > 1e-5f) {
            ::testing::AssertionResult failure = ::testing::AssertionFailure();
            failure << "element " << i << " is " << actual[i] << ", expected " << expected[i]
                    << "; actual column-major:";
            for (float value : actual) {
                failure << " " << value;
            }
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

static std::array<float, 3> Apply(const Matrix& m, float x, float y, float z) {
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

static std::array<float, 4> CurrentColour() {
    std::array<float, 4> colour{};
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    return colour;
}

static GLint BoundTexture() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// A texture of width x height RGB texels, nearest filtering, no mipmaps.
static GLuint MakeTexture(int width, int height, const unsigned char* rgb) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

// The dial image of the tests: 2 x 2 texels, first row (the image's bottom)
// red and green, second row (its top) blue and yellow.
const unsigned char dialTexels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};

// What was observed around the one call of BuildBodyLists.
struct BuildObservation {
    Matrix modelviewBefore, modelviewAfter;
    std::array<float, 4> colourBefore, colourAfter;
    bool blendAfter, depthAfter, textureAfter;
    GLint boundAfter;
    GLenum error;
};

static BuildObservation built;

// The context, the two textures, the quadric and the lists, once per test
// process, compiled as the scene does it.
static bool ListsReady() {
    static bool ready = false;
    if (ready) {
        return true;
    }
    if (!OpenGlTestContext()) {
        return false;
    }
    const unsigned char grey[3] = {128, 128, 128};
    dialTexture = MakeTexture(2, 2, dialTexels);
    reflectionTexture = MakeTexture(1, 1, grey);
    CreateQuadric();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    built.modelviewBefore = ReadMatrix(GL_MODELVIEW_MATRIX);
    built.colourBefore = CurrentColour();
    BuildBodyLists();
    built.modelviewAfter = ReadMatrix(GL_MODELVIEW_MATRIX);
    built.colourAfter = CurrentColour();
    built.blendAfter = glIsEnabled(GL_BLEND);
    built.depthAfter = glIsEnabled(GL_DEPTH_TEST);
    built.textureAfter = glIsEnabled(GL_TEXTURE_2D);
    built.boundAfter = BoundTexture();
    built.error = glGetError();
    ready = true;
    return true;
}

// Starts a call of a list from a known state: identity modelview, depth test
// on, blending and texturing off, no texture bound, a colour no list uses.
static void ResetState() {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

static void ExpectColour(const std::array<float, 4>& colour, float r, float g, float b, float a) {
    EXPECT_NEAR(colour[0], r, 1e-6f);
    EXPECT_NEAR(colour[1], g, 1e-6f);
    EXPECT_NEAR(colour[2], b, 1e-6f);
    EXPECT_NEAR(colour[3], a, 1e-6f);
}

TEST(BodyListsTest, ThreeListsInOrderAndCompilingExecutesNothing) {
    ASSERT_TRUE(ListsReady());
    EXPECT_NE(caseList, 0u);
    EXPECT_EQ(crystalList, caseList + 1);
    EXPECT_EQ(dialList, caseList + 2);
    for (GLuint list : {caseList, crystalList, dialList}) {
        EXPECT_TRUE(glIsList(list)) << "list " << list;
    }
    EXPECT_EQ(built.error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(SameMatrix(built.modelviewAfter, built.modelviewBefore));
    EXPECT_EQ(built.colourAfter, built.colourBefore);
    EXPECT_FALSE(built.blendAfter);
    EXPECT_TRUE(built.depthAfter);
    EXPECT_FALSE(built.textureAfter);
    EXPECT_EQ(built.boundAfter, 0);
}

TEST(BodyListsTest, CaseListLeavesItsPlacementTheReflectionAndWhite) {
    ASSERT_TRUE(ListsReady());
    // Without a push and pop in between, two calls compound the placement.
    for (int calls = 1; calls <= 2; ++calls) {
        ResetState();
        for (int i = 0; i < calls; ++i) {
            glCallList(caseList);
        }
        const Matrix& expected = calls == 1 ? casePlacement : caseTwicePlacement;
        EXPECT_TRUE(SameMatrix(ReadMatrix(GL_MODELVIEW_MATRIX), expected)) << calls << " call(s)";
        EXPECT_EQ(BoundTexture(), static_cast<GLint>(reflectionTexture));
        ExpectColour(CurrentColour(), 1, 1, 1, 1);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
}

TEST(BodyListsTest, CrystalListLandsOnTheCaseAndRestoresItsSwitches) {
    ASSERT_TRUE(ListsReady());
    struct Case {
        bool afterCase;
        const Matrix& placement;
    };
    const Case cases[] = {{true, crystalOnCasePlacement}, {false, crystalPlacement}};
    for (const Case& c : cases) {
        ResetState();
        if (c.afterCase) {
            glCallList(caseList);
        }
        glBindTexture(GL_TEXTURE_2D, dialTexture);  // the crystal binds none of its own
        glCallList(crystalList);
        EXPECT_TRUE(SameMatrix(ReadMatrix(GL_MODELVIEW_MATRIX), c.placement))
            << (c.afterCase ? "after the case" : "on its own");
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(BoundTexture(), static_cast<GLint>(dialTexture));
        ExpectColour(CurrentColour(), 0.8f, 0.8f, 0.8f, 0.5f);
    }
}

TEST(BodyListsTest, DialListRestoresTheMatrixAndLeavesTexturingOffAndWhite) {
    ASSERT_TRUE(ListsReady());
    ResetState();
    glTranslatef(1.0f, 2.0f, 3.0f);
    const Matrix before = ReadMatrix(GL_MODELVIEW_MATRIX);
    glEnable(GL_TEXTURE_2D);
    glCallList(dialList);
    EXPECT_TRUE(SameMatrix(ReadMatrix(GL_MODELVIEW_MATRIX), before));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(BoundTexture(), static_cast<GLint>(dialTexture));
    ExpectColour(CurrentColour(), 1, 1, 1, 1);
}

// The case list draws the case table's triangles in table order, each corner
// with its own normal, placed by the case's transform.
TEST(BodyListsTest, CaseListDrawsTheCaseTableInOrder) {
    ASSERT_TRUE(ListsReady());
    ResetState();
    const std::vector<DrawnTriangle> drawn = CaptureTriangles([] { glCallList(caseList); }, 14.0f);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(caseFaceCount));
    const Matrix& place = casePlacement;
    for (int f = 0; f < caseFaceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            const MeshVertex& v = caseVertices[caseFaces[f].vertexIndex[k]];
            const MeshVertex& n = caseNormals[caseFaces[f].normalIndex[k]];
            const std::array<float, 3> p = Apply(place, v.x, v.y, v.z);
            const DrawnCorner& d = drawn[f].corner[k];
            ASSERT_NEAR(d.x, p[0], 2e-3f) << "face " << f << " corner " << k;
            ASSERT_NEAR(d.y, p[1], 2e-3f) << "face " << f << " corner " << k;
            ASSERT_NEAR(d.z, p[2], 2e-3f) << "face " << f << " corner " << k;
            // Under the scale of 3.3 and without renormalising, GL's normal is
            // the table's divided by 3.3 (lit colours are clamped at 0 and 1,
            // which this range stays inside).
            ASSERT_NEAR(d.nx * 3.3f, n.x, 2e-3f) << "face " << f << " corner " << k;
            ASSERT_NEAR(d.ny * 3.3f, n.y, 2e-3f) << "face " << f << " corner " << k;
            ASSERT_NEAR(d.nz * 3.3f, n.z, 2e-3f) << "face " << f << " corner " << k;
        }
    }
}

// Triangle counts with and without culling, seen from the front (looking
// down -z) and from behind.
TEST(BodyListsTest, WhatEachListDrawsFromTheFrontAndFromBehind) {
    ASSERT_TRUE(ListsReady());
    struct Case {
        const char* name;
        GLuint* list;
        bool fromBehind;
        bool cull;
        size_t triangles;
    };
    const Case cases[] = {
        {"case", &caseList, false, false, caseFaceCount},
        {"crystal", &crystalList, false, false, crystalFaceCount},
        {"crystal from the front", &crystalList, false, true, crystalFaceCount},
        {"crystal from behind", &crystalList, true, true, 0},
    };
    for (const Case& c : cases) {
        ResetState();
        static GLuint list;
        static bool behind;
        list = *c.list;
        behind = c.fromBehind;
        const std::vector<DrawnTriangle> drawn = CaptureTriangles(
            [] {
                if (behind) {
                    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
                }
                glCallList(list);
            },
            14.0f, c.cull);
        EXPECT_EQ(drawn.size(), c.triangles) << c.name;
    }
}

// The dial list draws two discs of radius 6.8 on the z axis, 64 slices each:
// the face at z 0.3 facing +z and the back at z 0.4 facing -z; with culling,
// only the face shows from the front and only the back from behind.
TEST(BodyListsTest, DialListDrawsTheFaceAndTheBackDisc) {
    ASSERT_TRUE(ListsReady());
    struct Disc {
        const char* name;
        float z;       // the plane it lies in
        float facing;  // +1: its normal is +z, -1: -z
        size_t triangles;
        float smallestRadius, largestRadius;  // over its corners, as drawn
    };
    Disc discs[] = {
        {"dial face", 0.3f, +1.0f, 0, 1e9f, 0.0f},
        {"back disc", 0.4f, -1.0f, 0, 1e9f, 0.0f},
    };
    ResetState();
    const std::vector<DrawnTriangle> all = CaptureTriangles([] { glCallList(dialList); }, 8.0f);
    for (const DrawnTriangle& t : all) {
        Disc* on = nullptr;
        for (Disc& disc : discs) {
            bool inPlane = t.corner[2].nz * disc.facing > 0.99f;
            for (const DrawnCorner& c : t.corner) {
                inPlane = inPlane && fabsf(c.z - disc.z) < 1e-3f;
            }
            if (inPlane) {
                on = &disc;
            }
        }
        EXPECT_NE(on, nullptr) << "a triangle off both discs, at z " << t.corner[0].z;
        EXPECT_GT(FacingCosine(t), 0.99f) << "a dial triangle turns away from its normal";
        if (on == nullptr) {
            continue;
        }
        ++on->triangles;
        for (const DrawnCorner& c : t.corner) {
            on->smallestRadius = fminf(on->smallestRadius, hypotf(c.x, c.y));
            on->largestRadius = fmaxf(on->largestRadius, hypotf(c.x, c.y));
        }
    }
    for (const Disc& disc : discs) {
        SCOPED_TRACE(disc.name);
        EXPECT_EQ(disc.triangles, 64u) << "one triangle a slice";
        EXPECT_NEAR(disc.smallestRadius, 0.0f, 1e-3f) << "centred on the z axis";
        EXPECT_NEAR(disc.largestRadius, 6.8f, 1e-3f);
    }

    struct Side {
        bool fromBehind;
        size_t faceTriangles, backTriangles;
    };
    const Side sides[] = {{false, 64, 0}, {true, 0, 64}};
    for (const Side& side : sides) {
        ResetState();
        static bool behind;
        behind = side.fromBehind;
        const std::vector<DrawnTriangle> seen = CaptureTriangles(
            [] {
                if (behind) {
                    glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
                }
                glCallList(dialList);
            },
            8.0f, true);
        size_t seenFace = 0, seenBack = 0;
        for (const DrawnTriangle& t : seen) {
            const float z = side.fromBehind ? -t.corner[0].z : t.corner[0].z;
            seenFace += fabsf(z - 0.3f) < 1e-3f;
            seenBack += fabsf(z - 0.4f) < 1e-3f;
        }
        EXPECT_EQ(seenFace, side.faceTriangles)
            << (side.fromBehind ? "from behind" : "from the front");
        EXPECT_EQ(seenBack, side.backTriangles)
            << (side.fromBehind ? "from behind" : "from the front");
    }
}

// In wireframe mode the lists draw outlines: the polygon mode is not part of
// any list.
TEST(BodyListsTest, WireframeModeDrawsOutlines) {
    ASSERT_TRUE(ListsReady());
    for (GLuint list : {caseList, crystalList, dialList}) {
        ResetState();
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        static GLuint called;
        called = list;
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(-14, 14, -14, 14, -14, 14);
        glMatrixMode(GL_MODELVIEW);
        const std::vector<FeedbackPrimitive> drawn = CaptureFeedback([] { glCallList(called); });
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        size_t lines = 0, polygons = 0;
        for (const FeedbackPrimitive& p : drawn) {
            lines += p.kind == GL_LINE_TOKEN || p.kind == GL_LINE_RESET_TOKEN;
            polygons += p.kind == GL_POLYGON_TOKEN;
        }
        EXPECT_EQ(polygons, 0u) << "list " << list;
        EXPECT_GT(lines, 0u) << "list " << list;
    }
}

// ---------------------------------------------------------------------------
// Pictures, in a 256 x 256 orthographic view of x, y in -8 ... 8, unlit.

struct Pixel {
    int r, g, b;
};

static void BeginPicture(bool fromBehind) {
    glViewport(0, 0, 256, 256);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-8, 8, -8, 8, -8, 8);
    glMatrixMode(GL_MODELVIEW);
    ResetState();
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (fromBehind) {
        glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
    }
}

// The pixel at (x, y) of the view (model units, as seen).
static Pixel PixelAt(float x, float y) {
    unsigned char rgb[3] = {0, 0, 0};
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<int>((x + 8) * 16), static_cast<int>((y + 8) * 16), 1, 1, GL_RGB,
                 GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

static void ExpectPixel(Pixel p, int r, int g, int b, const char* where) {
    EXPECT_NEAR(p.r, r, 3) << where;
    EXPECT_NEAR(p.g, g, 3) << where;
    EXPECT_NEAR(p.b, b, 3) << where;
}

// The dial image fills the face's square upright: its top row (the
// texture's second) at +y, 12 o'clock; the back disc is plain (0.6, 0.6, 0.7).
TEST(BodyListsTest, DialImageStandsUprightAndTheBackIsPlain) {
    ASSERT_TRUE(ListsReady());
    BeginPicture(false);
    glCallList(dialList);
    ExpectPixel(PixelAt(-3, 3), 0, 0, 255, "upper left: the image's top left, blue");
    ExpectPixel(PixelAt(3, 3), 255, 255, 0, "upper right: the image's top right, yellow");
    ExpectPixel(PixelAt(-3, -3), 255, 0, 0, "lower left: the image's bottom left, red");
    ExpectPixel(PixelAt(3, -3), 0, 255, 0, "lower right: the image's bottom right, green");
    ExpectPixel(PixelAt(7.5f, 0), 0, 0, 0, "outside the disc");

    BeginPicture(true);
    glCallList(dialList);
    ExpectPixel(PixelAt(2, 2), 153, 153, 179, "back disc seen from behind");
    glEnable(GL_LIGHTING);
}

// With no dial image (texture name 0) the face is a plain white disc.
TEST(BodyListsTest, MissingDialImageGivesAWhiteFace) {
    ASSERT_TRUE(ListsReady());
    const GLuint savedTexture = dialTexture;
    const GLuint lists[3] = {caseList, crystalList, dialList};
    dialTexture = 0;
    BuildBodyLists();
    BeginPicture(false);
    glCallList(dialList);
    ExpectPixel(PixelAt(-3, 3), 255, 255, 255, "dial face without an image");
    glEnable(GL_LIGHTING);
    dialTexture = savedTexture;
    caseList = lists[0];
    crystalList = lists[1];
    dialList = lists[2];
}

// The crystal is added onto what is already there, over a square in front
// of it: with depth testing off nothing hides it, and both layers add
// 0.8 * 0.5 each.
TEST(BodyListsTest, CrystalAddsBothLayersOverWhatIsInFront) {
    ASSERT_TRUE(ListsReady());
    BeginPicture(false);
    glColor3f(0.1f, 0.1f, 0.1f);
    glBegin(GL_QUADS);  // at z 7: in front of the crystal
    glVertex3f(-1, -1, 7);
    glVertex3f(1, -1, 7);
    glVertex3f(1, 1, 7);
    glVertex3f(-1, 1, 7);
    glEnd();
    glCallList(crystalList);
    ExpectPixel(PixelAt(0, 0), 230, 230, 230, "square and both layers");
    ExpectPixel(PixelAt(-1.5f, 0), 204, 204, 204, "both layers alone");
    glEnable(GL_LIGHTING);
}
