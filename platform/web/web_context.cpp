// Pixel formats, GL contexts and SwapBuffers on the page: the rendering
// context is a WebGL 2 context on the canvas, under the GL 1.1 the program
// draws with (Gl11Start when it is first made current, Gl11Stop when it is
// deleted). SwapBuffers ends the frame and hands control back to the
// browser until its next animation frame, so that the program's frame loop
// runs as it is, one frame per pass.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstring>

#include "platform/test_seam.h"
#include "platform/web/gl11/gl11_webgl.h"
#include "platform/web/web_window.h"
#include "platform/win32_faults.h"

// The one pixel format the canvas offers: 32-bit colour without alpha, 24-bit
// depth, no stencil, double buffered.
static const int canvasFormat = 1;

struct PlatformRenderContext {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl;  // the canvas's WebGL 2 context
    bool started;                           // Gl11Start has run for it
};

static struct {
    HGLRC current = nullptr;              // the context made current
    HDC currentDC = nullptr;              // the device context it was made current with
    int64_t swaps = 0;                    // SwapBuffers since the start
    PlatformSwapHook swapHook = nullptr;  // the test seam's hook after each swap
    int64_t swapsSinceHook = 0;           // swaps since the hook was set
    bool pacing = true;                   // wait for the browser's next animation frame
} contextState;

// Waits for the browser's next animation frame (the page's events are
// delivered meanwhile).
// clang-format off
EM_ASYNC_JS(void, WebWaitForAnimationFrame, (void), {
    await new Promise(resolve => requestAnimationFrame(() => resolve()));
});
// clang-format on

// Gives the browser one turn of its event loop without waiting for a frame.
// clang-format off
EM_ASYNC_JS(void, WebYieldOnce, (void), {
    await new Promise(resolve => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
    });
});
// clang-format on

// The page learns of each frame shown (the first frame's time among them).
// clang-format off
EM_JS(void, WebNoteSwap, (double swaps), {
    if (swaps === 1) Module['firstFrameMs'] = performance.now();
    Module['swaps'] = swaps;
});
// clang-format on

static void DescribeCanvasFormat(PIXELFORMATDESCRIPTOR* description) {
    std::memset(description, 0, sizeof(*description));
    description->nSize = sizeof(*description);
    description->nVersion = 1;
    description->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    description->iPixelType = PFD_TYPE_RGBA;
    description->cColorBits = 32;
    description->cRedBits = 8;
    description->cGreenBits = 8;
    description->cBlueBits = 8;
    description->cDepthBits = 24;
    description->iLayerType = PFD_MAIN_PLANE;
}

static bool IsWindowDC(HDC deviceContext) {
    return deviceContext != nullptr && layer::web::FindWindow(deviceContext->window) != nullptr &&
           deviceContext == &deviceContext->window->deviceContext;
}

// Public: the canvas's one format for any request that asks for OpenGL.
int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request) {
    LAYER_FAIL_IF_ASKED(0, ERROR_INVALID_PIXEL_FORMAT);
    if (!IsWindowDC(deviceContext) || request == nullptr) {
        layer::SetError(request == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    if ((request->dwFlags & PFD_SUPPORT_OPENGL) == 0 || request->iPixelType != PFD_TYPE_RGBA) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    return canvasFormat;
}

// Public: a window's format is set once, to the canvas's.
BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR*) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PIXEL_FORMAT);
    if (!IsWindowDC(deviceContext)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (format != canvasFormat ||
        (deviceContext->pixelFormat != 0 && deviceContext->pixelFormat != format)) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    deviceContext->pixelFormat = format;
    return TRUE;
}

// Public: the number of formats (1), with the canvas's described.
int WINAPI DescribePixelFormat(HDC deviceContext, int format, UINT bytes,
                               PIXELFORMATDESCRIPTOR* description) {
    LAYER_FAIL_IF_ASKED(0, ERROR_INVALID_PIXEL_FORMAT);
    if (!IsWindowDC(deviceContext)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (description != nullptr) {
        if (format != canvasFormat || bytes < sizeof(*description)) {
            layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
            return 0;
        }
        DescribeCanvasFormat(description);
    }
    return 1;
}

// Public: a WebGL 2 context on the canvas, once the window's format is
// set; NULL where the browser offers no WebGL 2.
HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_INVALID_PIXEL_FORMAT);
    if (!IsWindowDC(deviceContext) || deviceContext->pixelFormat == 0) {
        layer::SetError(IsWindowDC(deviceContext) ? ERROR_INVALID_PIXEL_FORMAT
                                                  : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    // The picture stays after it is shown, for screenshots of the page.
    attributes.preserveDrawingBuffer = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE webgl =
        emscripten_webgl_create_context(layer::web::canvasSelector, &attributes);
    if (webgl <= 0) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    return new PlatformRenderContext{webgl, false};
}

// Public: a context that is not current is deleted (a current one is let
// go first), its GL state freed.
BOOL WINAPI wglDeleteContext(HGLRC renderContext) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    if (renderContext == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (renderContext->started) {
        emscripten_webgl_make_context_current(renderContext->webgl);
        Gl11Stop();
    }
    emscripten_webgl_make_context_current(0);
    emscripten_webgl_destroy_context(renderContext->webgl);
    if (contextState.current == renderContext) {
        contextState.current = nullptr;
        contextState.currentDC = nullptr;
    }
    delete renderContext;
    return TRUE;
}

// Public: makes the context current for the window's device context
// (starting the GL 1.1 on it the first time), or with a NULL context lets
// the current one go.
BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    if (renderContext == nullptr) {
        emscripten_webgl_make_context_current(0);
        contextState.current = nullptr;
        contextState.currentDC = nullptr;
        return TRUE;
    }
    if (!IsWindowDC(deviceContext) || deviceContext->pixelFormat == 0) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (emscripten_webgl_make_context_current(renderContext->webgl) != EMSCRIPTEN_RESULT_SUCCESS) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!renderContext->started) {
        if (!Gl11Start()) {
            emscripten_webgl_make_context_current(0);
            layer::SetError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        renderContext->started = true;
    }
    contextState.current = renderContext;
    contextState.currentDC = deviceContext;
    return TRUE;
}

// Public: the context made current, or NULL.
HGLRC WINAPI wglGetCurrentContext(void) {
    layer::CountCall(__func__);
    return contextState.current;
}

// Public: the device context the current context was made current with.
HDC WINAPI wglGetCurrentDC(void) {
    layer::CountCall(__func__);
    return contextState.currentDC;
}

// Public: ends the frame drawn for this device context and hands control
// back to the browser, which shows the canvas and delivers the page's
// events, until its next animation frame (with the pacing off, for one turn
// of its event loop).
BOOL WINAPI SwapBuffers(HDC deviceContext) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    if (!IsWindowDC(deviceContext) || contextState.current == nullptr ||
        contextState.currentDC != deviceContext) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Gl11Flush();
    ++contextState.swaps;
    WebNoteSwap(static_cast<double>(contextState.swaps));
    if (contextState.pacing) {
        WebWaitForAnimationFrame();
    } else {
        WebYieldOnce();
    }
    if (contextState.swapHook != nullptr) {
        contextState.swapHook(++contextState.swapsSinceHook);
    }
    return TRUE;
}

void PlatformSetSwapHook(PlatformSwapHook hook) {
    contextState.swapHook = hook;
    contextState.swapsSinceHook = 0;
}

void PlatformSetFramePacing(int on) {
    contextState.pacing = on != 0;
}

int PlatformDriverHasContext(void) {
    return contextState.current != nullptr ? 1 : 0;
}

void* PlatformDriverWindow(void) {
    return contextState.currentDC != nullptr ? contextState.currentDC->window : nullptr;
}

int PlatformDriverSwapInterval(void) {
    return contextState.current != nullptr && contextState.pacing ? 1 : 0;
}
