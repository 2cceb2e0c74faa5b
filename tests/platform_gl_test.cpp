// The Win32 layer's pixel formats and OpenGL contexts: which requests are
// met, what the made context really has, what is current when, swapping,
// and a failure injected at each step of making a context.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32.h"
#include "tests/gl_support.h"
#include "tests/layer_fixture.h"

// Hidden popup windows of the layer-test fixture's class, each with its own
// device context.
class PixelFormatTest : public LayerTest {
protected:
    // A new hidden 64 x 48 popup window's DC; fails the test without a display.
    HDC NewDc() {
        HWND window = NewWindow(WS_POPUP, 0, 0, 64, 48);
        return window != nullptr ? GetDC(window) : nullptr;
    }
    // A DC with the program's pixel format set, or NULL (test failed).
    HDC NewGlDc() {
        HWND window = NewWindow(WS_POPUP, 0, 0, 64, 48);
        return window != nullptr ? LayerTest::NewGlDc(window) : nullptr;
    }
};

struct RequestCase {
    const char* what;
    DWORD flags;
    BYTE pixelType;
    BYTE colorBits, alphaBits, depthBits, stencilBits;
};

TEST_F(PixelFormatTest, ChosenFormatMeetsTheRequest) {
    HDC dc = NewDc();
    ASSERT_NE(dc, nullptr);
    const DWORD window = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    const RequestCase cases[] = {
        {"the program's", window | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 32, 0, 16, 0},
        {"24-bit depth with stencil", window | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 32, 0, 24, 8},
        {"with alpha", window | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 32, 8, 16, 0},
        {"16-bit colour", window | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 16, 0, 16, 0},
        {"single-buffered", window, PFD_TYPE_RGBA, 24, 0, 16, 0},
        {"no depth buffer asked", window | PFD_DOUBLEBUFFER, PFD_TYPE_RGBA, 24, 0, 0, 0},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
        request.dwFlags = c.flags;
        request.iPixelType = c.pixelType;
        request.cColorBits = c.colorBits;
        request.cAlphaBits = c.alphaBits;
        request.cDepthBits = c.depthBits;
        request.cStencilBits = c.stencilBits;
        int format = ChoosePixelFormat(dc, &request);
        ASSERT_GT(format, 0);
        PIXELFORMATDESCRIPTOR got = {};
        int last = DescribePixelFormat(dc, format, sizeof(got), &got);
        ASSERT_GE(last, format);
        EXPECT_EQ(got.nSize, sizeof(got));
        EXPECT_EQ(got.iPixelType, PFD_TYPE_RGBA);
        EXPECT_EQ(got.dwFlags & window, window);
        EXPECT_EQ(got.dwFlags & PFD_DOUBLEBUFFER, c.flags & PFD_DOUBLEBUFFER);
        EXPECT_EQ(got.cColorBits, c.colorBits);
        EXPECT_EQ(got.cAlphaBits, c.alphaBits);
        EXPECT_GE(got.cDepthBits, c.depthBits);
        EXPECT_GE(got.cStencilBits, c.stencilBits);
        EXPECT_EQ(got.cRedBits + got.cGreenBits + got.cBlueBits, c.colorBits == 16 ? 16 : 24);
    }
    // Every offered format describes itself; none past the last.
    int last = DescribePixelFormat(dc, 1, 0, nullptr);
    ASSERT_GT(last, 0);
    PIXELFORMATDESCRIPTOR got = {};
    EXPECT_EQ(DescribePixelFormat(dc, 0, sizeof(got), &got), 0);
    EXPECT_EQ(DescribePixelFormat(dc, last + 1, sizeof(got), &got), 0);
}

TEST_F(PixelFormatTest, RequestsThatCannotBeMetGetNoFormat) {
    HDC dc = NewDc();
    ASSERT_NE(dc, nullptr);
    struct Case {
        const char* what;
        void (*change)(PIXELFORMATDESCRIPTOR&);
    };
    const Case cases[] = {
        {"no OpenGL", [](PIXELFORMATDESCRIPTOR& r) { r.dwFlags &= ~PFD_SUPPORT_OPENGL; }},
        {"not to a window", [](PIXELFORMATDESCRIPTOR& r) { r.dwFlags &= ~PFD_DRAW_TO_WINDOW; }},
        {"colour index", [](PIXELFORMATDESCRIPTOR& r) { r.iPixelType = PFD_TYPE_COLORINDEX; }},
        {"wrong size", [](PIXELFORMATDESCRIPTOR& r) { r.nSize = 39; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
        c.change(request);
        EXPECT_EQ(ChoosePixelFormat(dc, &request), 0);
    }
    PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
    EXPECT_EQ(ChoosePixelFormat(dc, nullptr), 0);
    EXPECT_EQ(ChoosePixelFormat(nullptr, &request), 0);
    EXPECT_EQ(ChoosePixelFormat(reinterpret_cast<HDC>(&request), &request), 0) << "not a DC";
}

TEST_F(PixelFormatTest, FormatIsSetOnceAndOnlyToAKnownNumber) {
    HDC dc = NewDc();
    ASSERT_NE(dc, nullptr);
    PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
    int format = ChoosePixelFormat(dc, &request);
    int last = DescribePixelFormat(dc, 1, 0, nullptr);
    EXPECT_EQ(wglCreateContext(dc), nullptr) << "a context before the pixel format";
    EXPECT_FALSE(SetPixelFormat(dc, 0, &request));
    EXPECT_FALSE(SetPixelFormat(dc, last + 1, &request));
    EXPECT_FALSE(SetPixelFormat(nullptr, format, &request));
    EXPECT_TRUE(SetPixelFormat(dc, format, &request));
    EXPECT_FALSE(SetPixelFormat(dc, format, &request)) << "a second format for one window";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PIXEL_FORMAT));
}

TEST_F(PixelFormatTest, ContextHasTheFormatAndDrawsWhenCurrent) {
    HDC dc = NewGlDc();
    ASSERT_NE(dc, nullptr);
    HGLRC context = NewContext(dc);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "making a context must not make it current";
    EXPECT_EQ(PlatformDriverHasContext(), 0);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);

    GLint depthBits = 0, redBits = 0, greenBits = 0, blueBits = 0;
    GLboolean doubleBuffer = GL_FALSE;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetIntegerv(GL_GREEN_BITS, &greenBits);
    glGetIntegerv(GL_BLUE_BITS, &blueBits);
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depthBits, 16);
    EXPECT_GE(redBits, 8);
    EXPECT_GE(greenBits, 8);
    EXPECT_GE(blueBits, 8);
    EXPECT_EQ(doubleBuffer, GL_TRUE);

    // The fixed-function pipeline with display lists: a legacy context.
    GLuint list = glGenLists(1);
    ASSERT_NE(list, 0u);
    glNewList(list, GL_COMPILE);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glEndList();
    glCallList(list);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PixelFormatTest, CurrentContextFollowsMakeCurrentAndDelete) {
    HDC first = NewGlDc();
    HDC second = NewGlDc();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    HGLRC firstContext = NewContext(first);
    ASSERT_TRUE(wglMakeCurrent(first, firstContext));
    // Making another context leaves the first one current.
    HGLRC secondContext = NewContext(second);
    ASSERT_NE(secondContext, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), firstContext);
    EXPECT_EQ(PlatformDriverHasContext(), 1);

    EXPECT_TRUE(wglMakeCurrent(second, secondContext));
    EXPECT_EQ(wglGetCurrentContext(), secondContext);
    EXPECT_EQ(wglGetCurrentDC(), second);

    // Releasing: any DC with NULL releases and succeeds while something is
    // current; with nothing current a NULL DC fails, a real DC succeeds.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(PlatformDriverHasContext(), 0);
    EXPECT_FALSE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglMakeCurrent(first, nullptr));

    // Deleting the current context releases it first.
    ASSERT_TRUE(wglMakeCurrent(first, firstContext));
    EXPECT_TRUE(wglDeleteContext(firstContext));
    contexts.erase(contexts.begin());
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(PlatformDriverHasContext(), 0);
    EXPECT_FALSE(wglDeleteContext(firstContext)) << "deleted twice";
    EXPECT_FALSE(wglDeleteContext(nullptr));
    EXPECT_FALSE(wglMakeCurrent(first, firstContext)) << "a deleted context";
}

TEST_F(PixelFormatTest, DestroyingTheWindowReleasesItsCurrentContext) {
    HDC dc = NewGlDc();
    ASSERT_NE(dc, nullptr);
    HGLRC context = NewContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    ASSERT_TRUE(DestroyWindow(windows.back()));
    windows.pop_back();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(PlatformDriverHasContext(), 0);
    EXPECT_FALSE(wglMakeCurrent(dc, context)) << "the window's DC went with it";
    EXPECT_FALSE(SwapBuffers(dc));
}

static int swapsSeen = 0;
static int64_t lastSwapCount = 0;
static void CountSwap(int64_t swapCount) {
    ++swapsSeen;
    lastSwapCount = swapCount;
}

TEST_F(PixelFormatTest, SwapBuffersNeedsACurrentContextAndCallsTheHook) {
    HDC dc = NewGlDc();
    ASSERT_NE(dc, nullptr);
    HGLRC context = NewContext(dc);
    swapsSeen = 0;
    PlatformSetSwapHook(CountSwap);
    EXPECT_FALSE(SwapBuffers(dc)) << "nothing current";
    EXPECT_FALSE(SwapBuffers(nullptr));
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_TRUE(SwapBuffers(dc));
    PlatformSetSwapHook(nullptr);
    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_EQ(swapsSeen, 2) << "only successful swaps while the hook is set";
    EXPECT_EQ(lastSwapCount, 2);
}

// A window made for OpenGL and just shown draws its first frame before SDL's
// events are read (SDL answers the first focus and crossing events with a
// dozen round trips to the server): the first look that finds nothing posted
// hands out nothing, so the program draws, and the next hands out the input.
// Once per window: a window that never swaps gets its input at the second
// look, and after the first frame input comes at the first look.
TEST_F(PixelFormatTest, ShownGlWindowDrawsItsFirstFrameBeforeInputIsRead) {
    HDC dc = NewGlDc();
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, NewContext(dc)));
    ASSERT_TRUE(ShowWindow(windows.back(), SW_SHOW) == FALSE) << "it was hidden";
    auto pushKey = [this] {
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.windowID = SDL_GetWindowID(Native());
        event.key.state = SDL_PRESSED;
        event.key.keysym.scancode = SDL_SCANCODE_A;
        event.key.keysym.sym = SDLK_a;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    };
    pushKey();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_NE(msg.message, UINT(WM_KEYDOWN)) << "input read before the first frame";
    }
    EXPECT_EQ(DrainOnly({WM_KEYDOWN}).size(), 1u) << "nor later than the next look";
    pushKey();
    EXPECT_EQ(DrainOnly({WM_KEYDOWN}).size(), 1u) << "once per window";

    HDC second = NewGlDc();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(wglMakeCurrent(second, NewContext(second)));
    ShowWindow(windows.back(), SW_SHOW);
    ASSERT_TRUE(SwapBuffers(second));
    pushKey();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE))
        << "after its first frame, input comes at the first look";
}

// A window made for OpenGL gets the executable's icon with its first frame,
// not before: the icon's 700 KB to the X server would delay that frame.
TEST_F(PixelFormatTest, GlWindowGetsItsIconWithItsFirstFrame) {
    HDC dc = NewGlDc();
    ASSERT_NE(dc, nullptr);
    HGLRC context = NewContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SDL_Window*>(PlatformDriverWindow()), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const Atom icon = XInternAtom(own, "_NET_WM_ICON", False);
    // The property's length in bytes, 0 without it.
    auto iconBytes = [own, icon, &info] {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long bytesAfter = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(own, info.info.x11.window, icon, 0, 0, False, AnyPropertyType, &type,
                           &format, &items, &bytesAfter, &data);
        if (data != nullptr) {
            XFree(data);
        }
        return type == None ? 0UL : bytesAfter;
    };
    EXPECT_EQ(iconBytes(), 0UL) << "an icon before the first frame";
    ASSERT_TRUE(SwapBuffers(dc));
    // The icon goes on the layer's own connection: the server may take a
    // moment to have it.
    unsigned long bytes = 0;
    for (int tries = 0; tries < 200 && bytes == 0; ++tries) {
        bytes = iconBytes();
        if (bytes == 0) {
            usleep(10000);
        }
    }
    XCloseDisplay(own);
    EXPECT_GT(bytes, 0UL) << "no icon after the first frame";
}

// A context made current is asked to wait for the display at each swap, as
// Windows drivers do by default: it has the interval that a context SDL makes
// by itself on the same display has once asked for 1 (1 where the driver has
// swap control; llvmpipe has none and keeps its own).
TEST_F(PixelFormatTest, ContextIsAskedToWaitForTheDisplay) {
    HDC dc = NewGlDc();
    ASSERT_NE(dc, nullptr);
    HGLRC context = NewContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    const int layerInterval = PlatformDriverSwapInterval();
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));

    SDL_Window* plain =
        SDL_CreateWindow("plain", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    SDL_GLContext plainContext = SDL_GL_CreateContext(plain);
    SDL_GL_SetSwapInterval(1);
    const int driverInterval = SDL_GL_GetSwapInterval();
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(plainContext);
    SDL_DestroyWindow(plain);
    ASSERT_NE(plainContext, nullptr);
    EXPECT_EQ(layerInterval, driverInterval);
}

// Each step of making a context, made to fail once: it reports failure,
// changes nothing (the same call then succeeds), and sets an error code.
TEST_F(PixelFormatTest, InjectedFaultFailsOneCallWithoutEffect) {
    HDC dc = NewDc();
    ASSERT_NE(dc, nullptr);
    PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
    int format = 0;
    HGLRC context = nullptr;
    struct Step {
        const char* name;
        bool (*call)(HDC, PIXELFORMATDESCRIPTOR*, int*, HGLRC*);
    };
    const Step steps[] = {
        {"ChoosePixelFormat",
         [](HDC d, PIXELFORMATDESCRIPTOR* r, int* f, HGLRC*) {
             *f = ChoosePixelFormat(d, r);
             return *f != 0;
         }},
        {"DescribePixelFormat",
         [](HDC d, PIXELFORMATDESCRIPTOR*, int* f, HGLRC*) {
             PIXELFORMATDESCRIPTOR described = {};
             return DescribePixelFormat(d, *f, sizeof(described), &described) != 0;
         }},
        {"SetPixelFormat", [](HDC d, PIXELFORMATDESCRIPTOR* r, int* f,
                              HGLRC*) { return SetPixelFormat(d, *f, r) != FALSE; }},
        {"wglCreateContext",
         [](HDC d, PIXELFORMATDESCRIPTOR*, int*, HGLRC* c) {
             *c = wglCreateContext(d);
             return *c != nullptr;
         }},
        {"wglMakeCurrent", [](HDC d, PIXELFORMATDESCRIPTOR*, int*,
                              HGLRC* c) { return wglMakeCurrent(d, *c) != FALSE; }},
        {"SwapBuffers",
         [](HDC d, PIXELFORMATDESCRIPTOR*, int*, HGLRC*) { return SwapBuffers(d) != FALSE; }},
        {"wglGetCurrentContext",
         [](HDC, PIXELFORMATDESCRIPTOR*, int*, HGLRC* c) { return wglGetCurrentContext() == *c; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        SetLastError(0);
        PlatformResetCallCounts();
        PlatformFailCall(step.name, 1);
        EXPECT_FALSE(step.call(dc, &request, &format, &context));
        EXPECT_EQ(PlatformCallCount(step.name), 1);
        if (std::string(step.name) != "wglGetCurrentContext") {
            EXPECT_NE(GetLastError(), 0u);
        }
        EXPECT_TRUE(step.call(dc, &request, &format, &context)) << "the fault had an effect";
    }
    if (context != nullptr) {
        contexts.push_back(context);
    }
    // A later call can be the one that fails, and WIN32_LAYER_FAIL-style
    // counting starts from the request.
    PlatformFailCall("SwapBuffers", 2);
    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_FALSE(SwapBuffers(dc));
    EXPECT_TRUE(SwapBuffers(dc));
}
