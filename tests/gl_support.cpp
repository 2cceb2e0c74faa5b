// GL test helpers: one hidden window and context per test process.
#include "tests/gl_support.h"

#include <gtest/gtest.h>

// Gives GL tests one real context per process and reads back what GL holds or draws.
// OpenGlTestContext builds window, pixel format and context on first use and keeps them in
// file-level statics, which a global gtest environment uses to take them down after the last test.
// ReadMatrix and CaptureFeedback work on the current context, so a test opens it first.
static LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Set as the last step of a successful open, so true means both handles below are usable.
static bool contextReady = false;
static HWND testWindow = nullptr;    // the hidden window of the context
static HGLRC testContext = nullptr;  // the context, current from the first use on

// Once every test has run, the context, window and class go as the program's
// teardown makes them go, so that the process ends with nothing of GL alive.
class GlTestTeardown : public testing::Environment {
public:
    void TearDown() override {
        if (!contextReady) {
            return;
        }
        // The order matters: the context is released from the thread before it is deleted, and the
        // window goes before its class, which cannot be unregistered while a window of it exists.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(testContext);
        DestroyWindow(testWindow);
        UnregisterClassA("GlTest", GetModuleHandleA(nullptr));
        contextReady = false;
    }
};
// Registered during static initialisation, since gtest must know an environment before the tests
// run. gtest owns the object and deletes it.
static testing::Environment* const glTestTeardown =
    testing::AddGlobalTestEnvironment(new GlTestTeardown);

bool OpenGlTestContext(int width, int height) {
    // Later calls return here without looking at width or height: the first successful call fixes
    // the size.
    if (contextReady) {
        return true;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    // A private device context keeps its pixel format for the window's life, so dc needs no
    // ReleaseDC.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "GlTest";
    if (RegisterClassA(&windowClass) == 0) {
        ADD_FAILURE() << "RegisterClassA failed";
        return false;
    }
    HWND window = CreateWindowExA(0, "GlTest", "GL test", WS_POPUP, 0, 0, width, height, nullptr,
                                  nullptr, instance, nullptr);
    if (window == nullptr) {
        ADD_FAILURE() << "CreateWindowExA failed: is there an X display (DISPLAY="
                      << (getenv("DISPLAY") ? getenv("DISPLAY") : "unset") << ")?";
        return false;
    }
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR request = ProgramPixelFormatRequest();
    int format = ChoosePixelFormat(dc, &request);
    if (format == 0 || !SetPixelFormat(dc, format, &request)) {
        ADD_FAILURE() << "no suitable pixel format";
        return false;
    }
    HGLRC context = wglCreateContext(dc);
    if (context == nullptr || !wglMakeCurrent(dc, context)) {
        ADD_FAILURE() << "no OpenGL context";
        return false;
    }
    glViewport(0, 0, width, height);
    testWindow = window;
    testContext = context;
    contextReady = true;
    return true;
}

std::array<float, 16> ReadMatrix(GLenum which) {
    std::array<float, 16> matrix{};
    glGetFloatv(which, matrix.data());
    return matrix;
}

std::vector<FeedbackPrimitive> CaptureFeedback(void (*draw)(), GLenum type) {
    const int colourValues = type == GL_3D_COLOR ? 4 : 0;  // RGBA after x, y and depth
    std::vector<GLfloat> buffer(1 << 22);
    // GL must be given the buffer before feedback mode begins. Going back to GL_RENDER returns the
    // number of floats written, or a negative value on overflow.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), type, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPrimitive> primitives;
    if (used < 0) {
        ADD_FAILURE() << "feedback buffer overflowed";
        return primitives;
    }
    // Each entry is a token, then its data; a polygon also gives its corner count first. A
    // triangle takes 2 + 3 * 3 = 11 floats in GL_3D and 2 + 3 * 7 = 23 in GL_3D_COLOR. The walk
    // relies on type being one of these two, as other layouts have a different stride.
    for (GLint i = 0; i < used;) {
        GLenum token = static_cast<GLenum>(buffer[i++]);
        FeedbackPrimitive primitive{token, {}, {}, 0.0f};
        int count = 0;
        if (token == GL_POLYGON_TOKEN) {
            count = static_cast<int>(buffer[i++]);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            count = 2;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN ||
                   token == GL_DRAW_PIXEL_TOKEN || token == GL_COPY_PIXEL_TOKEN) {
            count = 1;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            primitive.passThrough = buffer[i++];
        }
        for (int k = 0; k < count; ++k, i += 3 + colourValues) {
            primitive.points.push_back({buffer[i], buffer[i + 1], buffer[i + 2]});
            if (colourValues != 0) {
                primitive.colours.push_back(
                    {buffer[i + 3], buffer[i + 4], buffer[i + 5], buffer[i + 6]});
            }
        }
        primitives.push_back(primitive);
    }
    return primitives;
}
