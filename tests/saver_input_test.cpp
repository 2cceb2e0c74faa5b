// The screen saver's end, run as the program runs it on this test's display
// and driven frame by frame from the swap hook: over the screen, a key, a
// button press or the pointer moved away ends it after the current frame,
// and releases, characters, the wheel or a tremor of the pointer do not; a
// second saver ends at once; the preview takes no input and ends when the
// window it draws in goes, covering that window's client area meanwhile.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>

#include <unistd.h>

#include "app/screen_saver.h"
#include "core/shared_state.h"
#include "platform/test_seam.h"

// The frame at which the case acts, and the frame at which the test ends a
// saver the case did not end: far enough for a saver the case did end to
// have stopped drawing long before.
static const int64_t actingFrame = 3;
static const int64_t fallbackFrame = 15;

// What the swap hook does, and what it saw.
static struct {
    UINT message = 0;      // posted to the saver's window at actingFrame (0: none)
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int pointerDx = 0;     // the pointer moved by this much at actingFrame
    int pointerDy = 0;
    HWND destroyAtFrame = nullptr;  // destroyed at actingFrame (the preview's parent)
    int64_t lastFrame = 0;          // the last frame the saver drew
    Display* own = nullptr;         // this test's connection, which moves the pointer
    int pointerX = 0;               // where the pointer was put before the saver began
    int pointerY = 0;
} hookState;

// Moves the pointer as a mouse does (the server reports it as the device's
// motion), to screen pixels (x, y).
static void MovePointer(int x, int y) {
    XTestFakeMotionEvent(hookState.own, -1, x, y, CurrentTime);
    XSync(hookState.own, False);
}

// The program makes its window, and with it the scene's quadric, once a
// process; these tests make it again and again: each run's quadric goes
// with its run.
static void ForgetQuadric() {
    if (quadric != nullptr) {
        gluDeleteQuadric(quadric);
        quadric = nullptr;
    }
}

static void OnSwap(int64_t frame) {
    hookState.lastFrame = frame;
    if (frame == actingFrame) {
        if (hookState.pointerDx != 0 || hookState.pointerDy != 0) {
            MovePointer(hookState.pointerX + hookState.pointerDx,
                        hookState.pointerY + hookState.pointerDy);
        }
        if (hookState.message != 0) {
            PostMessageA(mainWindow, hookState.message, hookState.wParam, hookState.lParam);
        }
        if (hookState.destroyAtFrame != nullptr) {
            DestroyWindow(hookState.destroyAtFrame);
        }
    } else if (frame == fallbackFrame) {
        PostQuitMessage(0);  // the case did not end it
    }
}

class SaverInputTest : public testing::Test {
protected:
    void SetUp() override {
        hookState = {};
        hookState.own = XOpenDisplay(nullptr);
        ASSERT_NE(hookState.own, nullptr) << "no X display";
        PlatformSetSwapHook(OnSwap);
    }
    void TearDown() override {
        PlatformSetSwapHook(nullptr);
        if (hookState.own != nullptr) {
            XCloseDisplay(hookState.own);
        }
    }
    // Runs the saver over the screen with the pointer resting at (300, 200);
    // returns the last frame it drew.
    int64_t RunOverScreen() {
        hookState.pointerX = 300;
        hookState.pointerY = 200;
        MovePointer(300, 200);
        // Until the layer has seen the pointer there: the saver takes its
        // resting place from the layer. Then what the last run left (the
        // WM_QUIT its window's WM_DESTROY posts) is taken away.
        POINT seen = {-1, -1};
        for (int tries = 0; tries < 1000 && (seen.x != 300 || seen.y != 200); ++tries) {
            for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
            }
            GetCursorPos(&seen);
            if (seen.x != 300 || seen.y != 200) {
                usleep(10000);
            }
        }
        EXPECT_EQ(seen.x, 300) << "the layer never saw the pointer where the test put it";
        EXPECT_EQ(seen.y, 200);
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
        }
        hookState.lastFrame = 0;
        PlatformSetSwapHook(OnSwap);  // counts this run's frames from 1
        EXPECT_EQ(RunScreenSaver({SaverMode::screen, nullptr}), 0);
        ForgetQuadric();
        return hookState.lastFrame;
    }
};

struct InputCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    int pointerDx;
    int pointerDy;
    bool ends;
};

TEST_F(SaverInputTest, OverTheScreenKeysButtonsAndMovesAwayEndIt) {
    const InputCase cases[] = {
        {"a key", WM_KEYDOWN, 'A', 0, 0, true},
        {"a system key (Alt)", WM_SYSKEYDOWN, VK_MENU, 0, 0, true},
        {"the left button", WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, true},
        {"the right button", WM_RBUTTONDOWN, MK_RBUTTON, 0, 0, true},
        {"the middle button", WM_MBUTTONDOWN, MK_MBUTTON, 0, 0, true},
        {"a move of 10 px right", WM_MOUSEMOVE, 0, 10, 0, true},
        {"a move of 5 px up", WM_MOUSEMOVE, 0, 0, -5, true},
        {"a tremor of 2 px", WM_MOUSEMOVE, 0, 2, -2, false},
        {"a move of 4 px, the most a tremor takes", WM_MOUSEMOVE, 0, -4, 4, false},
        {"the move the system sends when the window appears", WM_MOUSEMOVE, 0, 0, 0, false},
        {"a key's release", WM_KEYUP, 'A', 0, 0, false},
        {"a character", WM_CHAR, 'a', 0, 0, false},
        {"a button's release", WM_LBUTTONUP, 0, 0, 0, false},
        {"the wheel", WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, 0, 0, false},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        hookState.message = c.message;
        hookState.wParam = c.wParam;
        hookState.pointerDx = c.pointerDx;
        hookState.pointerDy = c.pointerDy;
        const int64_t lastFrame = RunOverScreen();
        if (c.ends) {
            EXPECT_LT(lastFrame, fallbackFrame) << "still drawing after the input";
        } else {
            EXPECT_EQ(lastFrame, fallbackFrame) << "ended by what should not end it";
        }
        EXPECT_FALSE(IsWindow(mainWindow)) << "the window is torn down";
    }
}

// A second saver, started while one is on the screen, ends at once without
// drawing; the first one's end lets the next one run.
TEST_F(SaverInputTest, ASecondSaverEndsAtOnce) {
    HANDLE first = CreateMutexA(nullptr, FALSE, "Velquist by Orvella screen saver");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(RunOverScreen(), 0) << "frames drawn by the second saver";
    CloseHandle(first);
    hookState.message = WM_KEYDOWN;
    const int64_t frames = RunOverScreen();
    EXPECT_GT(frames, 0) << "the saver after the first one ended";
    EXPECT_LT(frames, fallbackFrame) << "the saver after the first one ended";
}

// Input does not end the preview (it belongs to the display settings); the
// parent window's going does. Meanwhile the preview covers the parent's
// client area, following its size.
TEST_F(SaverInputTest, ThePreviewTakesNoInputFollowsItsParentAndEndsWithIt) {
    struct PreviewCase {
        const char* what;
        UINT message;
        int newWidth;  // the parent resized to this at actingFrame (0: not resized)
        int newHeight;
        bool destroyParent;
        bool ends;
    };
    const PreviewCase cases[] = {
        {"a key", WM_KEYDOWN, 0, 0, false, false},
        {"a button", WM_LBUTTONDOWN, 0, 0, false, false},
        {"the parent resized", 0, 400, 150, false, false},
        {"the parent made taller only", 0, 230, 300, false, false},
        {"the parent destroyed", 0, 0, 0, true, true},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The display settings' window: another client's, played by this
        // test's connection.
        const Window parent = XCreateSimpleWindow(hookState.own, DefaultRootWindow(hookState.own),
                                                  0, 0, 230, 170, 0, 0, 0);
        XMapWindow(hookState.own, parent);
        XSync(hookState.own, False);
        static struct {
            Window parent;
            const PreviewCase* c;
            RECT firstArea;  // the preview's client area at the first frame
            RECT lastArea;   // and at the last
        } preview;
        preview = {parent, &c, {}, {}};
        hookState.message = c.message;
        hookState.lastFrame = 0;
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
        }
        PlatformSetSwapHook([](int64_t frame) {
            GetClientRect(mainWindow, frame == 1 ? &preview.firstArea : &preview.lastArea);
            if (frame == actingFrame && preview.c->newWidth != 0) {
                XResizeWindow(hookState.own, preview.parent, preview.c->newWidth,
                              preview.c->newHeight);
                XSync(hookState.own, False);
            }
            if (frame == actingFrame && preview.c->destroyParent) {
                XDestroyWindow(hookState.own, preview.parent);
                XSync(hookState.own, False);
            }
            OnSwap(frame);
        });
        HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(parent));
        EXPECT_EQ(RunScreenSaver({SaverMode::preview, handle}), 0);
        ForgetQuadric();
        PlatformSetSwapHook(OnSwap);
        EXPECT_EQ(preview.firstArea.right, 230);
        EXPECT_EQ(preview.firstArea.bottom, 170);
        if (c.ends) {
            EXPECT_LT(hookState.lastFrame, fallbackFrame) << "still drawing without its parent";
        } else {
            EXPECT_EQ(hookState.lastFrame, fallbackFrame) << "ended by what should not end it";
            EXPECT_EQ(preview.lastArea.right, c.newWidth != 0 ? c.newWidth : 230);
            EXPECT_EQ(preview.lastArea.bottom, c.newHeight != 0 ? c.newHeight : 170);
            XDestroyWindow(hookState.own, parent);
            XSync(hookState.own, False);
        }
    }
}
