// Creating and releasing the window and its context: every failure path shows
// its boxes in order and leaves nothing behind; the projection follows the
// window's size.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "app/key_table.h"
#include "app/main_window.h"
#include "core/shared_state.h"
#include "platform/test_seam.h"
#include "tests/gl_support.h"

// Runs the creation, teardown, key handling and resizing of the main window against real calls,
// with single platform calls made to fail by name. The window tests begin with ResetWindowState,
// which puts the shared handles and key table back to a start state and routes message boxes to
// RecordBox, so their texts collect here in the order shown. A test then compares that list with
// the expected one, and NothingLeftBehind tells whether the window class is free again. The hook
// outlives a test, so each of these tests takes it off at its end.
static std::vector<std::string> boxes;

// Stands in for the message box and returns at once, so no failure path waits for a click. The
// text goes into the list; owner, caption and type are checked here for every box.
static int RecordBox(HWND owner, const char* text, const char* caption, UINT type) {
    EXPECT_EQ(owner, nullptr);
    EXPECT_STREQ(caption, "Error");
    EXPECT_EQ(type, UINT(MB_OK | MB_ICONERROR));
    boxes.push_back(text);
    return IDOK;
}

// A fresh process as far as the window module is concerned.
static void ResetWindowState() {
    mainWindow = nullptr;
    deviceContext = nullptr;
    renderContext = nullptr;
    // NothingLeftBehind probes with this same module handle, and a class is registered per module.
    appInstance = GetModuleHandleA(nullptr);
    memset(keyDown, 0, sizeof(keyDown));
    NoteKeysSeenByFrame();  // and no key-up held back from an earlier case
    boxes.clear();
    PlatformClearFaults();
    PlatformSetMessageBoxHook(RecordBox);
}

// True when nothing of the program's window is left: the class can be
// registered again (it cannot while it or a window of it exists).
static bool NothingLeftBehind() {
    WNDCLASSA probe = {};
    probe.lpfnWndProc = DefWindowProcA;
    probe.hInstance = GetModuleHandleA(nullptr);
    probe.lpszClassName = "OpenGL";
    if (RegisterClassA(&probe) == 0) {
        return false;
    }
    // The probe succeeded, so the class is now the probe's own and has to go, or the next
    // registration of "OpenGL" would fail.
    UnregisterClassA("OpenGL", GetModuleHandleA(nullptr));
    return true;
}

const char* const releaseFailed = "Release of DC and RC failed!";
const char* const releaseContextFailed = "Release of rendering context failed!";

// One creation step made to fail, and the texts it must produce, in order.
struct CreationCase {
    const char* failingCall;
    std::vector<std::string> expectedBoxes;
};

TEST(CreateMainWindowTest, EachFailingStepShowsItsBoxesAndLeavesNothing) {
    const CreationCase cases[] = {
        {"RegisterClassA", {"Failed to register the window class!"}},
        // The clean-up runs first. Its unguarded context steps run on handles
        // never set: with no device context, releasing the context fails as
        // well as deleting it, and both report before the creation failure.
        {"CreateWindowExA", {releaseFailed, releaseContextFailed, "Unable to create window!"}},
        {"GetDC", {releaseFailed, releaseContextFailed, "Unable to get a device context!"}},
        {"ChoosePixelFormat", {releaseContextFailed, "Unable to find a suitable pixel format"}},
        {"SetPixelFormat", {releaseContextFailed, "Unable to set the pixel format"}},
        {"wglCreateContext",
         {releaseContextFailed, "Unable to create an OpenGL rendering context"}},
        {"wglMakeCurrent", {"Unable to activate OpenGL rendering context"}},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.failingCall);
        ResetWindowState();
        // Only the first call fails. In the wglMakeCurrent case the clean-up's own wglMakeCurrent
        // therefore works, and releaseFailed is not among the expected boxes.
        PlatformFailCall(c.failingCall, 1);
        EXPECT_FALSE(CreateMainWindow(800, 600, false, 32));
        // Cleared before the probe below, whose own RegisterClassA could otherwise meet a fault
        // that creation had not used up.
        PlatformClearFaults();
        EXPECT_EQ(boxes, c.expectedBoxes);
        EXPECT_TRUE(NothingLeftBehind());
    }
    PlatformSetMessageBoxHook(nullptr);
}

TEST(CreateMainWindowTest, FailedSwitchToFullscreenGoesOnWindowed) {
    ResetWindowState();
    // Starts the count at zero so that the ShowCursor check covers this creation alone.
    PlatformResetCallCounts();
    PlatformFailCall("ChangeDisplaySettingsA", 1);
    ASSERT_TRUE(CreateMainWindow(800, 600, true, 32));
    EXPECT_EQ(boxes, std::vector<std::string>{"Unable to switch to fullscreen!"});
    EXPECT_EQ(PlatformCallCount("ShowCursor"), 0) << "the cursor is hidden only when fullscreen";
    DestroyMainWindow(false);
    // Still the one box from the failed switch: the windowed teardown adds none.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(NothingLeftBehind());
    PlatformSetMessageBoxHook(nullptr);
}

struct TeardownCase {
    const char* failingCall;
    std::vector<std::string> expectedBoxes;
};

TEST(DestroyMainWindowTest, EachFailingStepShowsItsBoxAndTheRestStillRuns) {
    const TeardownCase cases[] = {
        {"wglMakeCurrent", {releaseFailed}},
        {"wglDeleteContext", {releaseContextFailed}},
        {"ReleaseDC", {"Release of device context failed!"}},
        // A window that could not be destroyed keeps its class registered.
        {"DestroyWindow", {"Unable to destroy window!", "Unable to unregister window class!"}},
        {"UnregisterClassA", {"Unable to unregister window class!"}},
    };
    for (const TeardownCase& c : cases) {
        SCOPED_TRACE(c.failingCall);
        ResetWindowState();
        ASSERT_TRUE(CreateMainWindow(800, 600, false, 32));
        // Copies are kept because teardown nulls the handle of a step that failed, and the
        // clean-up below still needs it.
        HWND window = mainWindow;
        HGLRC context = renderContext;
        // Creation makes some of the same calls, such as wglMakeCurrent, so the counts restart
        // here to cover teardown alone.
        PlatformResetCallCounts();
        PlatformFailCall(c.failingCall, 1);
        DestroyMainWindow(false);
        PlatformClearFaults();
        EXPECT_EQ(boxes, c.expectedBoxes);
        // Exactly one call each means that a failed step neither stops the later ones nor is tried
        // again.
        for (const char* step : {"wglMakeCurrent", "wglDeleteContext", "ReleaseDC", "DestroyWindow",
                                 "UnregisterClassA"}) {
            EXPECT_EQ(PlatformCallCount(step), 1) << step << " was not tried once";
        }
        EXPECT_EQ(PlatformCallCount("ChangeDisplaySettingsA"), 0);
        EXPECT_EQ(PlatformCallCount("ShowCursor"), 0);
        // Finish what the fault left, so the next case starts clean (the
        // scene's quadric is the program's to keep until it ends: one a run).
        wglDeleteContext(context);
        // Comes before the class is unregistered, which fails while a window of it exists. Where
        // teardown already did the work, these calls simply fail and their results are ignored.
        DestroyWindow(window);
        gluDeleteQuadric(quadric);
        quadric = nullptr;
        UnregisterClassA("OpenGL", GetModuleHandleA(nullptr));
        EXPECT_TRUE(NothingLeftBehind());
    }
    PlatformSetMessageBoxHook(nullptr);
}

TEST(DestroyMainWindowTest, FailedStepClearsOnlyItsOwnHandle) {
    ResetWindowState();
    ASSERT_TRUE(CreateMainWindow(800, 600, false, 32));
    HWND window = mainWindow;
    HDC dc = deviceContext;
    HGLRC context = renderContext;
    PlatformFailCall("wglDeleteContext", 1);
    DestroyMainWindow(false);
    EXPECT_EQ(renderContext, nullptr);
    EXPECT_EQ(deviceContext, dc) << "a released handle keeps its old value";
    EXPECT_EQ(mainWindow, window);
    // Unregistering the class succeeded here, so the instance handle is kept as well.
    EXPECT_NE(appInstance, nullptr);
    EXPECT_TRUE(wglDeleteContext(context)) << "the context the fault kept";
    PlatformSetMessageBoxHook(nullptr);
}

TEST(MainWindowProcTest, KeyCodesBeyondTheTableChangeNothing) {
    ResetWindowState();
    bool before[256];
    memcpy(before, keyDown, sizeof(before));
    // A code cut down to a byte would land inside the table: 256 on entry 0, 0x1234 on 0x34. The
    // key-up would not hide that, since before a frame it is held back and the entry would stay
    // true for memcmp to find.
    for (WPARAM code : {WPARAM(256), WPARAM(0x1234), ~WPARAM(0)}) {
        EXPECT_EQ(MainWindowProc(nullptr, WM_KEYDOWN, code, 0), 0);
        EXPECT_EQ(MainWindowProc(nullptr, WM_KEYUP, code, 0), 0);
    }
    EXPECT_EQ(memcmp(before, keyDown, sizeof(before)), 0);
    // 255 is the last valid index of the 256 entries.
    MainWindowProc(nullptr, WM_KEYDOWN, 255, 0);
    EXPECT_TRUE(keyDown[255]);
    MainWindowProc(nullptr, WM_KEYUP, 255, 0);
    EXPECT_TRUE(keyDown[255]) << "a key-up before any frame saw the key waits for one";
    // Marks a frame as having seen the key, which lets the waiting key-up take effect.
    NoteKeysSeenByFrame();
    EXPECT_FALSE(keyDown[255]);
    MainWindowProc(nullptr, WM_KEYDOWN, 255, 0);
    NoteKeysSeenByFrame();
    MainWindowProc(nullptr, WM_KEYUP, 255, 0);
    EXPECT_FALSE(keyDown[255]) << "a key-up after a frame clears at once";
    PlatformSetMessageBoxHook(nullptr);
}

TEST(MainWindowProcTest, SystemKeysNeverTouchTheKeyTable) {
    ResetWindowState();
    MainWindowProc(nullptr, WM_SYSKEYDOWN, VK_F10, 0);
    // Bit 29 of lParam says that Alt is held; F10 arrives as a system key even without it.
    MainWindowProc(nullptr, WM_SYSKEYDOWN, 'W', 1 << 29);
    EXPECT_FALSE(keyDown[VK_F10]);
    EXPECT_FALSE(keyDown['W']);
    PlatformSetMessageBoxHook(nullptr);
}

struct ViewportCase {
    int width;
    int height;
    GLint expectedViewport[4];
    double expectedAspect;  // 0: GLU leaves the projection at the identity
};

TEST(ResizeViewportTest, ViewportAndPerspectiveFollowTheSize) {
    ASSERT_TRUE(OpenGlTestContext());
    // The cotangent of half the 45 degree field of view, about 2.41421.
    const double focal = 1.0 / tan(22.5 * M_PI / 180.0);
    const ViewportCase cases[] = {
        {800, 600, {0, 0, 800, 600}, 800.0 / 600.0},
        {792, 573, {0, 0, 792, 573}, 792.0 / 573.0},
        {640, 0, {0, 0, 640, 1}, 640.0},  // a zero height counts as 1
        {0, 0, {0, 0, 0, 1}, 0.0},        // minimised: aspect 0
    };
    for (const ViewportCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        glMatrixMode(GL_MODELVIEW);
        // Spoils the modelview matrix on purpose, so that the identity found below must come from
        // ResizeViewport.
        glTranslatef(1, 2, 3);
        ResizeViewport(c.width, c.height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(viewport[i], c.expectedViewport[i]) << "viewport[" << i << "]";
        }
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        const std::array<float, 16> modelview = ReadMatrix(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; ++i) {
            // In a 4 x 4 matrix stored as 16 floats the diagonal is at 0, 5, 10 and 15, the
            // multiples of 5.
            EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f) << "modelview[" << i << "]";
        }
        const std::array<float, 16> projection = ReadMatrix(GL_PROJECTION_MATRIX);
        // gluPerspective rejects a zero aspect and multiplies nothing in, so the identity loaded
        // before it remains.
        if (c.expectedAspect == 0.0) {
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(projection[i], (i % 5 == 0) ? 1.0f : 0.0f) << "projection[" << i << "]";
            }
        } else {
            // The aspect narrows x only: 800 x 600 gives 2.41421 / 1.33333, about 1.81066, while
            // element 5 stays at 2.41421 for every size.
            EXPECT_NEAR(projection[0], focal / c.expectedAspect, 1e-5);
            EXPECT_NEAR(projection[5], focal, 1e-5);
            EXPECT_NEAR(projection[10], -101.0 / 99.0, 1e-5);  // near 1, far 100
            EXPECT_NEAR(projection[14], -200.0 / 99.0, 1e-5);
            EXPECT_EQ(projection[11], -1.0f);
        }
    }
}
