// Mouse steering, the mouse capture that each press takes, and the toggle
// keys, driven through the window procedure.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "app/key_table.h"
#include "app/main_window.h"
#include "app/view_control.h"
#include "core/shared_state.h"
#include "scene/scene.h"
#include "tests/gl_support.h"

static void ResetView() {
    dragMode = -1;
    viewRotX = -5.0f;
    viewRotY = 0.0f;
    viewPanX = 0.0f;
    viewPanY = -2.5f;
    viewZoom = -34.0f;
    lastMouseX = lastMouseY = lastZoomY = 0;
}

static void Send(UINT message, int x, int y) {
    EXPECT_EQ(MainWindowProc(mainWindow, message, 0, MAKELPARAM(x, y)), 0);
}

// A hidden window stands for the program's window, so that a press has a
// window to give the mouse to.
class MouseDragTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "MouseDragTest";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        mainWindow = CreateWindowExA(0, "MouseDragTest", "mouse drag test", WS_POPUP, 0, 0, 320,
                                     240, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(mainWindow, nullptr)
            << "no display? DISPLAY=" << (getenv("DISPLAY") ? getenv("DISPLAY") : "unset");
    }
    void TearDown() override {
        ReleaseCapture();
        DestroyWindow(mainWindow);
        mainWindow = nullptr;
        UnregisterClassA("MouseDragTest", GetModuleHandleA(nullptr));
    }
};

struct DragCase {
    const char* name;
    UINT press;
    int fromX, fromY, toX, toY;
    float rotX, rotY, panX, panY, zoom;  // the view afterwards
    int modeDuringDrag;
};

TEST_F(MouseDragTest, EachButtonSteersItsOwnPartOfTheView) {
    const DragCase cases[] = {
        // Half a degree per pixel: down turns about X, right about Y.
        {"rotate", WM_LBUTTONDOWN, 100, 100, 120, 130, 10.0f, 10.0f, 0.0f, -2.5f, -34.0f, 1},
        // A tenth of a unit per pixel: 10 down moves the watch 1 away.
        {"zoom away", WM_RBUTTONDOWN, 100, 100, 300, 110, -5.0f, 0.0f, 0.0f, -2.5f, -35.0f, 2},
        {"zoom closer", WM_RBUTTONDOWN, 100, 100, 100, 50, -5.0f, 0.0f, 0.0f, -2.5f, -29.0f, 2},
        // A twenty-fourth of a unit per pixel, following the pointer.
        {"pan", WM_MBUTTONDOWN, 100, 100, 124, 148, -5.0f, 0.0f, 1.0f, -4.5f, -34.0f, 3},
        // Captured drags go on past the left and top edges, with negative positions.
        {"rotate off the corner", WM_LBUTTONDOWN, 10, 10, -30, -10, -15.0f, -20.0f, 0.0f, -2.5f,
         -34.0f, 1},
        {"pan off the corner", WM_MBUTTONDOWN, 5, 5, -43, -19, -5.0f, 0.0f, -2.0f, -1.5f, -34.0f,
         3},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetView();
        Send(c.press, c.fromX, c.fromY);
        EXPECT_EQ(dragMode, c.modeDuringDrag);
        // Two moves: the second must start from where the first ended.
        Send(WM_MOUSEMOVE, (c.fromX + c.toX) / 2, (c.fromY + c.toY) / 2);
        Send(WM_MOUSEMOVE, c.toX, c.toY);
        Send(WM_LBUTTONUP, c.toX, c.toY);
        EXPECT_EQ(dragMode, 0);
        EXPECT_FLOAT_EQ(viewRotX, c.rotX);
        EXPECT_FLOAT_EQ(viewRotY, c.rotY);
        EXPECT_FLOAT_EQ(viewPanX, c.panX);
        EXPECT_FLOAT_EQ(viewPanY, c.panY);
        EXPECT_FLOAT_EQ(viewZoom, c.zoom);
    }
}

TEST_F(MouseDragTest, ExactSteps) {
    ResetView();
    Send(WM_RBUTTONDOWN, 0, 200);
    Send(WM_MOUSEMOVE, 0, 210);
    EXPECT_EQ(viewZoom, -35.0f) << "10 pixels down must lower the zoom by exactly 1";
    Send(WM_RBUTTONUP, 0, 210);
    Send(WM_MBUTTONDOWN, 300, 0);
    Send(WM_MOUSEMOVE, 324, 0);
    EXPECT_EQ(viewPanX, 1.0f) << "24 pixels right must raise the pan by exactly 1";
}

TEST_F(MouseDragTest, PointerMovesWithoutADragChangeNothing) {
    for (int mode : {-1, 0}) {
        ResetView();
        dragMode = mode;
        lastMouseX = lastMouseY = lastZoomY = 7;
        Send(WM_MOUSEMOVE, 300, 200);
        EXPECT_EQ(dragMode, mode);
        EXPECT_EQ(viewRotX, -5.0f);
        EXPECT_EQ(viewRotY, 0.0f);
        EXPECT_EQ(viewPanX, 0.0f);
        EXPECT_EQ(viewPanY, -2.5f);
        EXPECT_EQ(viewZoom, -34.0f);
        EXPECT_EQ(lastMouseX, 7);
    }
}

TEST_F(MouseDragTest, PressDuringADragTakesOver) {
    ResetView();
    Send(WM_LBUTTONDOWN, 50, 50);
    Send(WM_MOUSEMOVE, 60, 50);
    EXPECT_FLOAT_EQ(viewRotY, 5.0f);
    Send(WM_RBUTTONDOWN, 60, 200);  // zoom from the right press's y
    EXPECT_EQ(dragMode, 2);
    Send(WM_MOUSEMOVE, 90, 220);
    EXPECT_FLOAT_EQ(viewZoom, -36.0f);
    EXPECT_FLOAT_EQ(viewRotY, 5.0f) << "the rotate drag is over";
    Send(WM_MBUTTONDOWN, 400, 400);  // the pan starts afresh, without a jump
    Send(WM_MOUSEMOVE, 400, 400);
    EXPECT_FLOAT_EQ(viewPanX, 0.0f);
    EXPECT_FLOAT_EQ(viewPanY, -2.5f);
    Send(WM_LBUTTONUP, 400, 400);  // releasing another button ends it too
    EXPECT_EQ(dragMode, 0);
}

TEST_F(MouseDragTest, FirstPressOrReleaseEndsTheSwayForGood) {
    for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP}) {
        ResetView();
        Send(message, 10, 10);
        EXPECT_EQ(dragMode, 0);
    }
    const UINT presses[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    for (int i = 0; i < 3; ++i) {
        ResetView();
        Send(presses[i], 10, 10);
        EXPECT_EQ(dragMode, i + 1);
        Send(WM_MBUTTONUP, 10, 10);
        EXPECT_EQ(dragMode, 0);
    }
}

// Each press takes the mouse for the window, so that the drag goes on
// outside it; a release of any button gives it back, so that the pointer
// coming back with no button held turns nothing.
TEST_F(MouseDragTest, EachPressTakesTheMouseAndAnyReleaseGivesItBack) {
    const UINT presses[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    const UINT releases[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    for (UINT press : presses) {
        for (UINT release : releases) {
            SCOPED_TRACE(testing::Message()
                         << "press 0x" << std::hex << press << ", release 0x" << release);
            ResetView();
            ASSERT_EQ(GetCapture(), nullptr);
            Send(press, 10, 10);
            EXPECT_EQ(GetCapture(), mainWindow);
            Send(WM_MOUSEMOVE, -40, -30);
            EXPECT_EQ(GetCapture(), mainWindow);
            Send(release, -40, -30);
            EXPECT_EQ(GetCapture(), nullptr);
        }
    }
    // A press during a drag keeps the mouse.
    Send(WM_LBUTTONDOWN, 10, 10);
    Send(WM_RBUTTONDOWN, 10, 10);
    EXPECT_EQ(GetCapture(), mainWindow);
    Send(WM_RBUTTONUP, 10, 10);
    EXPECT_EQ(GetCapture(), nullptr);
}

struct ToggleCase {
    WPARAM key;
    bool* flag;
    bool initial;
};

TEST(ToggleKeysTest, EachKeyFlipsItsFlagOnceAndIsConsumed) {
    ASSERT_TRUE(OpenGlTestContext());
    wireframe = false;
    lightingOn = true;
    showDial = true;
    showCase = true;
    glEnable(GL_LIGHTING);
    memset(keyDown, 0, sizeof(keyDown));
    NoteKeysSeenByFrame();  // and no key-up held back from an earlier case
    const ToggleCase cases[] = {{'W', &wireframe, false},
                                {'L', &lightingOn, true},
                                {'F', &showDial, true},
                                {'C', &showCase, true}};
    for (const ToggleCase& c : cases) {
        SCOPED_TRACE(static_cast<char>(c.key));
        // Two key-downs before one frame: one flip.
        MainWindowProc(nullptr, WM_KEYDOWN, c.key, 0);
        MainWindowProc(nullptr, WM_KEYDOWN, c.key, 0);
        ProcessToggleKeys();
        EXPECT_EQ(*c.flag, !c.initial);
        EXPECT_FALSE(keyDown[c.key]) << "the entry must be consumed";
        ProcessToggleKeys();
        EXPECT_EQ(*c.flag, !c.initial) << "a held key flips once per key-down";
        // A repeat key-down flips it back.
        MainWindowProc(nullptr, WM_KEYDOWN, c.key, 1 << 30);
        ProcessToggleKeys();
        EXPECT_EQ(*c.flag, c.initial);
        // Down and up before the frame: the tap still flips it, once (the
        // key-up waits for the frame, so a press shorter than a frame counts).
        MainWindowProc(nullptr, WM_KEYDOWN, c.key, 0);
        MainWindowProc(nullptr, WM_KEYUP, c.key, 0);
        ProcessToggleKeys();
        EXPECT_EQ(*c.flag, !c.initial);
        ProcessToggleKeys();
        EXPECT_EQ(*c.flag, !c.initial);
        // A key-up after a frame saw the press clears the entry at once:
        // a key-down, a frame, a key-up, a frame flips once.
        MainWindowProc(nullptr, WM_KEYDOWN, c.key, 0);
        ProcessToggleKeys();
        MainWindowProc(nullptr, WM_KEYUP, c.key, 0);
        ProcessToggleKeys();
        EXPECT_EQ(*c.flag, c.initial);
        EXPECT_FALSE(keyDown[c.key]);
    }
}

TEST(ToggleKeysTest, WireframeAndLightingSwitchTheirGlState) {
    ASSERT_TRUE(OpenGlTestContext());
    wireframe = false;
    lightingOn = true;
    glEnable(GL_LIGHTING);
    GLint polygonMode[2];
    keyDown['W'] = true;
    keyDown['L'] = true;  // the first L turns lighting off: it starts on
    ProcessToggleKeys();
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_LINE);
    EXPECT_EQ(polygonMode[1], GL_LINE);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    keyDown['W'] = true;
    keyDown['L'] = true;
    ProcessToggleKeys();
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(polygonMode[0], GL_FILL);
    EXPECT_EQ(polygonMode[1], GL_FILL);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}
