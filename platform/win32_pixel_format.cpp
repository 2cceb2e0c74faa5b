// Pixel formats and OpenGL contexts of the Win32 layer: ChoosePixelFormat,
// DescribePixelFormat, SetPixelFormat, SwapBuffers and the wgl* calls.
//
// The layer offers a fixed list of formats. Because an X11 window's visual is
// fixed when the window is made, SetPixelFormat is where the native window is
// created (still hidden), with what the chosen format asks of the GL driver
// (platform/win32_gl_driver.h). Contexts are legacy (compatibility)
// contexts, so OpenGL 1.1 with display lists and immediate mode works.
#include "platform/win32_pixel_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/test_seam.h"
#include "platform/win32_faults.h"
#include "platform/win32_frame_pacing.h"
#include "platform/win32_frame_report.h"
#include "platform/win32_gl_driver.h"
#include "platform/win32_native_window.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"
#include "platform/x11_connection.h"

// A rendering context: the record behind an HGLRC.
struct PlatformRenderContext {
    void* glContext;  // the GL driver's context
    int pixelFormat;  // the pixel format it was made with
};

// One pixel format the layer offers. Bits per channel and buffer.
namespace layer {
struct OfferedFormat {
    int colorBits;  // cColorBits as Windows reports it (32 includes 8 unused bits)
    int redBits, greenBits, blueBits, alphaBits;
    int depthBits;
    int stencilBits;
    bool doubleBuffer;
};
}  // namespace layer

// The formats, numbered from 1 in this order.
static const layer::OfferedFormat offeredFormats[] = {
    {32, 8, 8, 8, 0, 24, 8, true},  {32, 8, 8, 8, 0, 16, 0, true},  {32, 8, 8, 8, 8, 24, 8, true},
    {32, 8, 8, 8, 8, 16, 0, true},  {24, 8, 8, 8, 0, 24, 8, true},  {24, 8, 8, 8, 0, 16, 0, true},
    {16, 5, 6, 5, 0, 16, 0, true},  {32, 8, 8, 8, 0, 24, 8, false}, {32, 8, 8, 8, 0, 16, 0, false},
    {32, 8, 8, 8, 8, 24, 8, false}, {24, 8, 8, 8, 0, 24, 8, false}, {24, 8, 8, 8, 0, 16, 0, false},
    {16, 5, 6, 5, 0, 16, 0, false},
};
static const int offeredFormatCount =
    static_cast<int>(sizeof(offeredFormats) / sizeof(offeredFormats[0]));

// The contexts, the current one, and the swaps a test watches.
static struct {
    bool driverLoaded = false;                     // the display's GL driver is ready
    std::vector<PlatformRenderContext*> contexts;  // every live context
    HGLRC current = nullptr;                       // context made current by wglMakeCurrent
    HDC currentDc = nullptr;                       // the DC it was made current with
    int64_t swapCount = 0;                         // successful swaps since the hook was set
    PlatformSwapHook swapHook = nullptr;           // called after every successful swap
} contextState;

// How far an offered format is from a request: shortfalls weigh far more
// than surpluses, and a different buffering most of all. 0 is an exact fit.
static long FormatDistance(const layer::OfferedFormat& format,
                           const PIXELFORMATDESCRIPTOR& request) {
    auto apart = [](int offered, int wanted) -> long {
        return offered < wanted ? 1000L * (wanted - offered) : offered - wanted;
    };
    bool wantDouble = (request.dwFlags & PFD_DOUBLEBUFFER) != 0;
    int wantColor = request.cColorBits != 0 ? request.cColorBits : 32;  // 0: the display's depth
    long distance = wantDouble == format.doubleBuffer ? 0 : 1000000L;
    distance += apart(format.colorBits, wantColor);
    distance += apart(format.alphaBits, request.cAlphaBits);
    distance += apart(format.depthBits, request.cDepthBits);
    distance += apart(format.stencilBits, request.cStencilBits);
    return distance;
}

// Fills a descriptor that describes offered format number `format` (1-based).
static void DescribeOffered(int format, PIXELFORMATDESCRIPTOR* description) {
    const layer::OfferedFormat& offered = offeredFormats[format - 1];
    PIXELFORMATDESCRIPTOR filled = {};
    filled.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    filled.nVersion = 1;
    filled.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (offered.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
    filled.iPixelType = PFD_TYPE_RGBA;
    filled.cColorBits = static_cast<BYTE>(offered.colorBits);
    filled.cRedBits = static_cast<BYTE>(offered.redBits);
    filled.cGreenBits = static_cast<BYTE>(offered.greenBits);
    filled.cBlueBits = static_cast<BYTE>(offered.blueBits);
    filled.cBlueShift = 0;
    filled.cGreenShift = static_cast<BYTE>(offered.blueBits);
    filled.cRedShift = static_cast<BYTE>(offered.blueBits + offered.greenBits);
    filled.cAlphaBits = static_cast<BYTE>(offered.alphaBits);
    filled.cAlphaShift = static_cast<BYTE>(
        offered.alphaBits != 0 ? offered.redBits + offered.greenBits + offered.blueBits : 0);
    filled.cDepthBits = static_cast<BYTE>(offered.depthBits);
    filled.cStencilBits = static_cast<BYTE>(offered.stencilBits);
    filled.iLayerType = PFD_MAIN_PLANE;
    *description = filled;
}

// What offered format number `format` asks of the GL driver.
static layer::GlNeeds NeedsOfFormat(int format) {
    const layer::OfferedFormat& offered = offeredFormats[format - 1];
    return layer::GlNeeds{offered.redBits,     offered.greenBits, offered.blueBits,
                          offered.alphaBits,   offered.depthBits, offered.stencilBits,
                          offered.doubleBuffer};
}

// The live context record behind a handle, or NULL.
static PlatformRenderContext* FindContext(HGLRC context) {
    for (PlatformRenderContext* record : contextState.contexts) {
        if (record == context) {
            return record;
        }
    }
    return nullptr;
}

// Makes nothing current, in the driver and in the layer's own record. With
// the display lost, only the record: the context went with the connection.
static void ReleaseCurrent(void) {
    if (!layer::DisplayLost()) {
        layer::ReleaseGlCurrent();
    }
    contextState.current = nullptr;
    contextState.currentDc = nullptr;
}

// Whether the display can give OpenGL windows at all (on X11 the server's
// GLX extension with an RGBA visual). The first success holds for the rest
// of the run, so the windows made later do not ask again.
// A display lost before then offers none: the driver is not probed on a
// broken connection.
static bool DisplayOffersOpenGl(void) {
    if (!contextState.driverLoaded && layer::EnsureVideo() && layer::DisplayAnswers()) {
        auto load = [] { contextState.driverLoaded = layer::GlDriverReady(); };
        layer::CallDriver(load);
    }
    return contextState.driverLoaded && !layer::DisplayLost();
}

void layer::ForgetWindowContexts(HWND window) {
    if (contextState.currentDc != nullptr &&
        layer::FindWindowOfDc(contextState.currentDc) == window) {
        ReleaseCurrent();
    }
}

// Public: the number (from 1) of the offered format closest to the request.
// 0 for an invalid DC, a missing or wrongly sized request, one that does not
// ask for an RGBA OpenGL format that draws to a window, or a display that
// offers no OpenGL at all (then there is no format to choose from).
int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request) {
    LAYER_FAIL_IF_ASKED(0, ERROR_INVALID_PIXEL_FORMAT);
    if (layer::FindWindowOfDc(deviceContext) == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (request == nullptr || request->nSize != sizeof(PIXELFORMATDESCRIPTOR)) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD needed = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
    if ((request->dwFlags & needed) != needed || request->iPixelType != PFD_TYPE_RGBA) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    if (!DisplayOffersOpenGl()) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    int best = 1;
    long bestDistance = FormatDistance(offeredFormats[0], *request);
    for (int format = 2; format <= offeredFormatCount; ++format) {
        long distance = FormatDistance(offeredFormats[format - 1], *request);
        if (distance < bestDistance) {
            best = format;
            bestDistance = distance;
        }
    }
    return best;
}

// Public: copies up to `bytes` bytes of the description of format `format`
// into *description (none when it is NULL) and returns the number of the
// last offered format; 0 for an invalid DC or an unknown format.
int WINAPI DescribePixelFormat(HDC deviceContext, int format, UINT bytes,
                               PIXELFORMATDESCRIPTOR* description) {
    LAYER_FAIL_IF_ASKED(0, ERROR_INVALID_PIXEL_FORMAT);
    if (layer::FindWindowOfDc(deviceContext) == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (description == nullptr) {
        return offeredFormatCount;
    }
    if (format < 1 || format > offeredFormatCount) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    PIXELFORMATDESCRIPTOR filled;
    DescribeOffered(format, &filled);
    std::memcpy(description, &filled, std::min<size_t>(bytes, sizeof(filled)));
    return offeredFormatCount;
}

// Public: gives the DC's window pixel format `format` (once per window) by
// making its native window, hidden, with that format. The descriptor is
// only the caller's record of what it asked for, as on Windows. FALSE for an
// invalid DC, an unknown format, a second call, or a format the display
// cannot make (on X11: no visual has it).
BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* request) {
    (void)request;
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PIXEL_FORMAT);
    HWND window = layer::FindWindowOfDc(deviceContext);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (format < 1 || format > offeredFormatCount || record->pixelFormat != 0) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (!layer::EnsureVideo()) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    bool chosen = false;
    auto choose = [&chosen, format] { chosen = layer::BeginGlWindow(NeedsOfFormat(format)); };
    const bool made =
        layer::CallDriver(choose) && chosen && layer::CreateNativeWindow(window, true);
    layer::EndGlWindow();
    if (!made) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    record->pixelFormat = format;
    return TRUE;
}

// Public: shows the back buffer of the DC's window. FALSE for an invalid DC,
// one without a pixel format, or one whose context is not current.
BOOL WINAPI SwapBuffers(HDC deviceContext) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    PlatformWindow* record = layer::FindWindowRecord(layer::FindWindowOfDc(deviceContext));
    if (record == nullptr || record->pixelFormat == 0 || !record->sdlHasGl) {
        layer::SetError(record == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (contextState.current == nullptr || contextState.currentDc != deviceContext) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (layer::NativeWindowLost(record)) {  // nothing left to show it on
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto swap = [record] { layer::SwapGlWindow(record->sdlWindow); };
    if (!layer::CallDriver(swap)) {  // the display died under the swap
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    layer::NoteFrameSwapped();
    record->firstFrameDue = false;
    layer::GiveIconAfterFirstFrame(record);
    layer::CheckSizeAfterFirstFrame(record);
    layer::PaceAfterSwap(record->sdlWindow);
    ++contextState.swapCount;
    if (contextState.swapHook != nullptr) {
        contextState.swapHook(contextState.swapCount);
    }
    return TRUE;
}

// Public: makes a rendering context for the DC's window, with the window's
// pixel format, and leaves whatever was current current. NULL for a DC
// without a pixel format or when the context lacks what the format promises.
HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_INVALID_PIXEL_FORMAT);
    HWND window = layer::FindWindowOfDc(deviceContext);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (record->pixelFormat == 0 || !record->sdlHasGl) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    if (layer::NativeWindowLost(record)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const unsigned long errorMark = layer::x11::ErrorMark();
    void* glContext = nullptr;
    auto create = [&glContext, record] {
        glContext = layer::CreateGlContext(record->sdlWindow, NeedsOfFormat(record->pixelFormat));
    };
    if (!layer::CallDriver(create)) {  // the display died under the driver
        ReleaseCurrent();
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const bool usable = glContext != nullptr && !layer::x11::ErrorsSince(errorMark);
    if (glContext != nullptr && !usable) {
        layer::DeleteGlContext(glContext);
    }
    if (!usable) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    PlatformRenderContext* context = new PlatformRenderContext{glContext, record->pixelFormat};
    contextState.contexts.push_back(context);
    layer::NoteRenderContexts(contextState.contexts.size());
    return context;
}

// Public: deletes a context, releasing it first when it is current. FALSE
// for NULL or an unknown context.
BOOL WINAPI wglDeleteContext(HGLRC renderContext) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    PlatformRenderContext* record = FindContext(renderContext);
    if (record == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (contextState.current == renderContext) {
        ReleaseCurrent();
    }
    if (!layer::DisplayLost()) {
        layer::DeleteGlContext(record->glContext);
    }
    std::vector<PlatformRenderContext*>& contexts = contextState.contexts;
    contexts.erase(std::find(contexts.begin(), contexts.end(), record));
    layer::NoteRenderContexts(contexts.size());
    delete record;
    return TRUE;
}

// Public: makes a context current with a DC of the same pixel format; with a
// NULL context, releases the current one (TRUE), failing only when nothing
// is current and the DC is NULL too.
BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    if (renderContext == nullptr) {
        if (contextState.current == nullptr && deviceContext == nullptr) {
            layer::SetError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ReleaseCurrent();
        return TRUE;
    }
    PlatformRenderContext* context = FindContext(renderContext);
    PlatformWindow* record = layer::FindWindowRecord(layer::FindWindowOfDc(deviceContext));
    if (context == nullptr || record == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (record->pixelFormat != context->pixelFormat || !record->sdlHasGl) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    const unsigned long errorMark = layer::x11::ErrorMark();
    bool made = false;
    auto makeCurrent = [&made, record, context] {
        made = layer::MakeGlCurrent(record->sdlWindow, context->glContext);
    };
    if (layer::NativeWindowLost(record) || !layer::CallDriver(makeCurrent) || !made ||
        layer::x11::ErrorsSince(errorMark)) {
        ReleaseCurrent();
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    contextState.current = renderContext;
    contextState.currentDc = deviceContext;
    layer::AskForSwapInterval();
    return TRUE;
}

// Public: the context made current by wglMakeCurrent, or NULL.
HGLRC WINAPI wglGetCurrentContext(void) {
    LAYER_FAIL_IF_ASKED(nullptr, layer::keepLastError);
    return contextState.current;
}

// Public: the DC the current context was made current with, or NULL.
HDC WINAPI wglGetCurrentDC(void) {
    LAYER_FAIL_IF_ASKED(nullptr, layer::keepLastError);
    return contextState.currentDc;
}

void PlatformSetSwapHook(PlatformSwapHook hook) {
    contextState.swapHook = hook;
    contextState.swapCount = 0;
}
