// The fixed GL state that the scene sets once and the view transform that
// each frame places, read back from GL; the crystal in the frame's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame_loop.h"
#include "core/shared_state.h"
#include "platform/test_seam.h"
#include "scene/frame_rate.h"
#include "scene/scene.h"
#include "tests/gl_support.h"

static int IgnoreBox(HWND, const char* text, const char* caption, UINT) {
    ADD_FAILURE() << "unexpected box " << caption << ": " << text;
    return IDOK;
}

// One scene per test process, made as the program makes it.
static bool SceneReady() {
    static bool ready = false;
    if (!ready) {
        if (!OpenGlTestContext(400, 300)) {
            return false;
        }
        PlatformSetMessageBoxHook(IgnoreBox);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 400.0 / 300.0, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        InitScene();
        ready = true;
    }
    return true;
}

TEST(InitSceneTest, SetsTheFixedState) {
    ASSERT_TRUE(SceneReady());
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.2f);
    EXPECT_FLOAT_EQ(clear[1], 0.2f);
    EXPECT_FLOAT_EQ(clear[2], 0.4f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    const GLenum enabled[] = {GL_DEPTH_TEST, GL_COLOR_MATERIAL, GL_LIGHTING,  GL_CULL_FACE,
                              GL_LIGHT0,     GL_NORMALIZE,      GL_TEXTURE_2D};
    for (GLenum capability : enabled) {
        EXPECT_TRUE(glIsEnabled(capability)) << "capability 0x" << std::hex << capability;
    }
    const GLenum disabled[] = {GL_BLEND, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_FOG};
    for (GLenum capability : disabled) {
        EXPECT_FALSE(glIsEnabled(capability)) << "capability 0x" << std::hex << capability;
    }
    GLfloat light[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, light);  // stored in eye space: set under the identity
    EXPECT_FLOAT_EQ(light[0], -18.0f);
    EXPECT_FLOAT_EQ(light[1], 15.0f);
    EXPECT_FLOAT_EQ(light[2], 3.0f);
    EXPECT_FLOAT_EQ(light[3], 0.0f);
    GLfloat shininess[2];
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess[0]);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess[1]);
    EXPECT_FLOAT_EQ(shininess[0], 50.0f);
    EXPECT_FLOAT_EQ(shininess[1], 50.0f);
    GLint genMode[2];
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &genMode[0]);
    glGetTexGeniv(GL_T, GL_TEXTURE_GEN_MODE, &genMode[1]);
    EXPECT_EQ(genMode[0], GL_SPHERE_MAP);
    EXPECT_EQ(genMode[1], GL_SPHERE_MAP);
    EXPECT_NE(dialTexture, 0u);
    EXPECT_NE(reflectionTexture, 0u);
    EXPECT_NE(dialTexture, reflectionTexture);
    EXPECT_NE(quadric, nullptr);
    EXPECT_EQ(dragMode, -1);
    EXPECT_EQ(viewRotX, -5.0f);
    EXPECT_EQ(viewRotY, 0.0f);
    EXPECT_EQ(viewPanX, 0.0f);
    EXPECT_EQ(viewPanY, -2.5f);
    EXPECT_EQ(viewZoom, -34.0f);
    EXPECT_TRUE(lightingOn && showDial && showCase && !wireframe);
}

// The matrix that translating and rotating by the given amounts gives.
static std::array<float, 16> ViewMatrix(float rotX, float rotY, bool gearTrainTurn) {
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(viewPanX, viewPanY, viewZoom);
    glRotatef(rotX, 1, 0, 0);
    glRotatef(rotY, 0, 1, 0);
    if (gearTrainTurn) {
        glRotatef(180, 1, 0, 0);
        glRotatef(176, 0, 0, 1);
    }
    std::array<float, 16> matrix = ReadMatrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    return matrix;
}

static void ExpectMatrix(const std::array<float, 16>& actual,
                         const std::array<float, 16>& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "element " << i;
    }
}

struct ViewCase {
    int mode;
    int64_t clock;
    float expectedRotX, expectedRotY;
};

TEST(DrawFrameTest, PlacesTheViewSwayingOrSteered) {
    ASSERT_TRUE(SceneReady());
    // The sway turns 30 cos(t) degrees about X and 30 sin(t) + 10 about Y,
    // t being the clock in units of 300 ms.
    const ViewCase cases[] = {
        {-1, 0, 30.0f, 10.0f},
        {-1, 471, 0.02389f, 39.99999f},  // about a quarter cycle: X level, Y at its top
        {-1, 1000, -29.45022f, 4.28296f},
        // After a press or release the stored angles apply, whatever the clock.
        {1, 1000, -5.0f, 0.0f},
        {0, 1000, -5.0f, 0.0f},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "dragMode " << c.mode << " at " << c.clock << " ms");
        dragMode = c.mode;
        elapsedMs = c.clock;
        showCase = true;
        wireframe = false;
        DrawFrame();
        ExpectMatrix(ReadMatrix(GL_MODELVIEW_MATRIX),
                     ViewMatrix(c.expectedRotX, c.expectedRotY, false));
    }
    dragMode = 2;
    viewRotX = 12.5f;
    viewRotY = -40.0f;
    DrawFrame();
    ExpectMatrix(ReadMatrix(GL_MODELVIEW_MATRIX), ViewMatrix(12.5f, -40.0f, false));
    viewRotX = -5.0f;
    viewRotY = 0.0f;
}

TEST(DrawFrameTest, GearTrainTurnIsTheLastTransformWhenTheTrainShows) {
    ASSERT_TRUE(SceneReady());
    struct {
        bool showCase, wireframe, trainShown;
    } cases[] = {
        {true, false, false}, {false, false, true}, {true, true, true}, {false, true, true}};
    dragMode = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "showCase " << c.showCase << " wireframe " << c.wireframe);
        showCase = c.showCase;
        wireframe = c.wireframe;
        DrawFrame();
        ExpectMatrix(ReadMatrix(GL_MODELVIEW_MATRIX), ViewMatrix(-5.0f, 0.0f, c.trainShown));
    }
    showCase = true;
    wireframe = false;
}

TEST(DrawFrameTest, LeavesTexturingAndGenerationAsItFoundThem) {
    ASSERT_TRUE(SceneReady());
    dragMode = 0;
    for (int flags = 0; flags < 16; ++flags) {
        SCOPED_TRACE(flags);
        showDial = flags & 1;
        showCase = flags & 2;
        lightingOn = flags & 4;
        wireframe = flags & 8;
        DrawFrame();
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1) << "a push without its pop";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    showDial = showCase = lightingOn = true;
    wireframe = false;
}

// The clear colour fills what the watch does not cover.
TEST(DrawFrameTest, BackgroundIsTheClearColour) {
    ASSERT_TRUE(SceneReady());
    dragMode = 0;
    DrawFrame();
    unsigned char corner[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_NEAR(corner[0], 51, 1);
    EXPECT_NEAR(corner[1], 51, 1);
    EXPECT_NEAR(corner[2], 102, 1);
}

// The pixels of the frame in the back buffer, RGB.
static std::vector<unsigned char> FramePixels() {
    std::vector<unsigned char> pixels(400 * 300 * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 400, 300, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The crystal is drawn untextured: with a black reflection image the case
// turns black, but the lit crystal still adds its light onto the frame
// (drawn textured, the black image would take all of it away).
TEST(DrawFrameTest, CrystalIsDrawnWithoutTheReflectionImage) {
    ASSERT_TRUE(SceneReady());
    GLint width = 0, height = 0;
    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    ASSERT_GT(width * height, 0);
    std::vector<unsigned char> image(static_cast<size_t>(width * height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    const std::vector<unsigned char> black(image.size(), 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, black.data());

    dragMode = 0;
    showDial = false;  // the crystal over the background, which it brightens
    showCase = true;
    wireframe = false;
    lightingOn = false;
    DrawFrame();
    const std::vector<unsigned char> withoutCrystal = FramePixels();
    lightingOn = true;
    DrawFrame();
    const std::vector<unsigned char> withCrystal = FramePixels();
    size_t brightened = 0;
    for (size_t i = 0; i < withCrystal.size(); i += 3) {
        brightened += withCrystal[i] > withoutCrystal[i] + 8;
    }
    // It brightens about 18,000 of the frame's 120,000 pixels.
    EXPECT_GT(brightened, 9000u) << "pixels the crystal brightens";

    glBindTexture(GL_TEXTURE_2D, reflectionTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    showDial = true;
}

// The frame-rate counter is drawn in the lower left corner over the frame,
// in the digits it shows, and leaves the scene's GL state as it found it.
static void DrawCounter() {
    DrawFrameRate(297, 400, 300);
}

TEST(FrameRateTest, DrawsItsDigitsInTheCornerAndKeepsTheScenesState) {
    ASSERT_TRUE(SceneReady());
    const std::array<float, 16> projection = ReadMatrix(GL_PROJECTION_MATRIX);
    const std::array<float, 16> modelview = ReadMatrix(GL_MODELVIEW_MATRIX);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);

    // "29.7": 2 (5 segments), 9 (6), the point (1), 7 (3), all in the corner.
    const std::vector<FeedbackPrimitive> lines = CaptureFeedback(DrawCounter);
    EXPECT_EQ(lines.size(), 15u);
    for (const FeedbackPrimitive& line : lines) {
        EXPECT_EQ(line.kind, static_cast<GLenum>(GL_LINE_TOKEN));
        for (const auto& point : line.points) {
            EXPECT_LT(point[0], 100.0f);
            EXPECT_LT(point[1], 50.0f);
        }
    }
    EXPECT_EQ(DigitSegments(8), 0x7F);
    EXPECT_EQ(DigitSegments(10), 0);

    EXPECT_EQ(ReadMatrix(GL_PROJECTION_MATRIX), projection);
    EXPECT_EQ(ReadMatrix(GL_MODELVIEW_MATRIX), modelview);
    GLint modeAfter = 0;
    glGetIntegerv(GL_MATRIX_MODE, &modeAfter);
    EXPECT_EQ(modeAfter, mode);
    const GLenum enabled[] = {GL_DEPTH_TEST, GL_LIGHTING, GL_CULL_FACE};
    for (GLenum capability : enabled) {
        EXPECT_TRUE(glIsEnabled(capability)) << capability;
    }
    GLfloat colourAfter[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colourAfter);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(colourAfter[i], colour[i]);
    }
}
