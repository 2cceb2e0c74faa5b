// Pixel formats and OpenGL contexts of the Win32 layer: ChoosePixelFormat,
// DescribePixelFormat, SetPixelFormat, SwapBuffers and the wgl* calls.
//
// The layer offers a fixed list of formats. Because an X11 window's visual is
// fixed when the window is made, SetPixelFormat is where the native window is
// created (still hidden), after SDL's GL attributes have been set from the
// chosen format. Contexts are legacy (compatibility) contexts, so OpenGL 1.1
// with display lists and immediate mode works.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/layer_internal.h"
#include "platform/test_seam.h"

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

static std::vector<PlatformRenderContext*> renderContexts;  // every live context
static HGLRC currentContext = nullptr;       // context made current by wglMakeCurrent
static HDC currentDc = nullptr;              // the DC it was made current with
static int64_t swapCount = 0;                // successful swaps since the hook was set
static PlatformSwapHook swapHook = nullptr;  // called after every successful swap
static int64_t swapsSinceStart = 0;          // successful swaps in the whole run
static int reporting = -1;                   // WIN32_LAYER_REPORT is set (1), not (0), unread (-1)
static DWORD lastReportTick = 0;             // tick count of the last progress line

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

// Sets SDL's GL attributes for offered format number `format`: the minimum
// channel, depth and stencil sizes, the buffering, and a legacy context.
static void UseFormatAttributes(int format) {
    const layer::OfferedFormat& offered = offeredFormats[format - 1];
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, offered.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, offered.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, offered.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, offered.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, offered.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, offered.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, offered.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);  // neither core nor ES
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
}

// Whether the current context has at least what offered format `format`
// describes: its channel, depth and stencil bits and its buffering.
static bool CurrentContextHasFormat(int format) {
    const layer::OfferedFormat& offered = offeredFormats[format - 1];
    struct Need {
        SDL_GLattr attribute;
        int atLeast;
    };
    const Need needs[] = {
        {SDL_GL_RED_SIZE, offered.redBits},     {SDL_GL_GREEN_SIZE, offered.greenBits},
        {SDL_GL_BLUE_SIZE, offered.blueBits},   {SDL_GL_ALPHA_SIZE, offered.alphaBits},
        {SDL_GL_DEPTH_SIZE, offered.depthBits}, {SDL_GL_STENCIL_SIZE, offered.stencilBits},
    };
    for (const Need& need : needs) {
        int value = 0;
        if (need.atLeast == 0) {
            continue;  // nothing to check, and GL may refuse to size a buffer it lacks
        }
        if (SDL_GL_GetAttribute(need.attribute, &value) != 0 || value < need.atLeast) {
            return false;
        }
    }
    int doubleBuffer = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer) != 0) {
        return false;
    }
    return !offered.doubleBuffer || doubleBuffer != 0;
}

// The live context record behind a handle, or NULL.
static PlatformRenderContext* FindContext(HGLRC context) {
    for (PlatformRenderContext* record : renderContexts) {
        if (record == context) {
            return record;
        }
    }
    return nullptr;
}

// Makes nothing current, in SDL and in the layer's own record. With the
// display lost, only the record: the context went with the connection.
static void ReleaseCurrent(void) {
    if (SDL_GL_GetCurrentContext() != nullptr && !layer::DisplayLost()) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    currentContext = nullptr;
    currentDc = nullptr;
}

// Whether the display can give OpenGL windows at all: SDL finds and loads the
// GL driver for it, which on X11 needs the server's GLX extension. The first
// success keeps the driver loaded for the rest of the run, so the windows
// made with it do not load it again.
static bool DisplayOffersOpenGl(void) {
    static bool driverLoaded = false;
    if (!driverLoaded && layer::EnsureVideo()) {
        driverLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    }
    return driverLoaded;
}

void layer::ForgetWindowContexts(HWND window) {
    if (currentDc != nullptr && layer::FindWindowOfDc(currentDc) == window) {
        ReleaseCurrent();
    }
}

// Public: the number (from 1) of the offered format closest to the request.
// 0 for an invalid DC, a missing or wrongly sized request, one that does not
// ask for an RGBA OpenGL format that draws to a window, or a display that
// offers no OpenGL at all (then there is no format to choose from).
int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request) {
    if (layer::ShouldFail("ChoosePixelFormat")) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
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
    if (layer::ShouldFail("DescribePixelFormat")) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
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
// cannot make.
BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* request) {
    (void)request;
    if (layer::ShouldFail("SetPixelFormat")) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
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
    UseFormatAttributes(format);
    if (!layer::CreateNativeWindow(window, true)) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    record->pixelFormat = format;
    return TRUE;
}

// Writes the moment the run's first swap has returned, in nanoseconds of
// CLOCK_MONOTONIC, to the file WIN32_LAYER_REPORT_FIRST_SWAP names (start-up
// benchmarks read it); nothing when the variable is unset.
static void ReportFirstSwap(void) {
    static bool reported = false;
    if (reported) {
        return;
    }
    reported = true;
    const char* path = std::getenv("WIN32_LAYER_REPORT_FIRST_SWAP");
    if (path == nullptr || *path == '\0') {
        return;
    }
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::FILE* report = std::fopen(path, "w");
    if (report != nullptr) {
        std::fprintf(report, "%lld\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fclose(report);
    }
}

// With WIN32_LAYER_REPORT set, the run's figures on standard error: the
// frames swapped so far, at most once a second while frames are drawn, and
// at exit what the program left alive (nothing, after its teardown).
static void ReportAtExit(void) {
    std::fprintf(stderr,
                 "win32 layer: %lld frames swapped; at exit %zu windows and %zu rendering "
                 "contexts left\n",
                 static_cast<long long>(swapsSinceStart), layer::windows.size(),
                 renderContexts.size());
    std::fflush(stderr);
}

static void ReportProgress(void) {
    if (reporting < 0) {
        const char* value = std::getenv("WIN32_LAYER_REPORT");
        reporting = value != nullptr && *value != '\0' ? 1 : 0;
        if (reporting == 1) {
            std::atexit(ReportAtExit);
        }
    }
    const DWORD now = layer::TickCount();
    if (reporting == 1 && now - lastReportTick >= 1000) {
        lastReportTick = now;
        std::fprintf(stderr, "win32 layer: %lld frames swapped\n",
                     static_cast<long long>(swapsSinceStart));
        std::fflush(stderr);
    }
}

// Public: shows the back buffer of the DC's window. FALSE for an invalid DC,
// one without a pixel format, or one whose context is not current.
BOOL WINAPI SwapBuffers(HDC deviceContext) {
    if (layer::ShouldFail("SwapBuffers")) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    PlatformWindow* record = layer::FindWindowRecord(layer::FindWindowOfDc(deviceContext));
    if (record == nullptr || record->pixelFormat == 0 || !record->sdlHasGl) {
        layer::SetError(record == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (SDL_GL_GetCurrentWindow() != record->sdlWindow || SDL_GL_GetCurrentContext() == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (record->nativeLost || layer::DisplayLost()) {  // nothing left to show it on
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    SDL_GL_SwapWindow(record->sdlWindow);
    ReportFirstSwap();
    ++swapsSinceStart;
    ReportProgress();
    ++swapCount;
    if (swapHook != nullptr) {
        swapHook(swapCount);
    }
    return TRUE;
}

// Public: makes a rendering context for the DC's window, with the window's
// pixel format, and leaves whatever was current current. NULL for a DC
// without a pixel format or when the context lacks what the format promises.
HGLRC WINAPI wglCreateContext(HDC deviceContext) {
    if (layer::ShouldFail("wglCreateContext")) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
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
    if (record->nativeLost || layer::DisplayLost()) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    UseFormatAttributes(record->pixelFormat);  // SDL picks the context's config from them
    const unsigned long errorMark = layer::XErrorMark();
    SDL_GLContext glContext = SDL_GL_CreateContext(record->sdlWindow);
    // The swap interval stays the driver's default, as on Windows.
    bool usable = glContext != nullptr && !layer::XErrorsSince(errorMark) &&
                  CurrentContextHasFormat(record->pixelFormat);
    if (glContext != nullptr && !usable) {
        SDL_GL_DeleteContext(glContext);
    }
    if (previousContext != nullptr) {
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    } else if (SDL_GL_GetCurrentContext() != nullptr) {
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    if (!usable) {
        layer::SetError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    PlatformRenderContext* context = new PlatformRenderContext{glContext, record->pixelFormat};
    renderContexts.push_back(context);
    return context;
}

// Public: deletes a context, releasing it first when it is current. FALSE
// for NULL or an unknown context.
BOOL WINAPI wglDeleteContext(HGLRC renderContext) {
    if (layer::ShouldFail("wglDeleteContext")) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    PlatformRenderContext* record = FindContext(renderContext);
    if (record == nullptr) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (currentContext == renderContext) {
        ReleaseCurrent();
    }
    if (!layer::DisplayLost()) {
        SDL_GL_DeleteContext(record->glContext);
    }
    renderContexts.erase(std::find(renderContexts.begin(), renderContexts.end(), record));
    delete record;
    return TRUE;
}

// Public: makes a context current with a DC of the same pixel format; with a
// NULL context, releases the current one (TRUE), failing only when nothing
// is current and the DC is NULL too.
BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext) {
    if (layer::ShouldFail("wglMakeCurrent")) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (renderContext == nullptr) {
        if (currentContext == nullptr && deviceContext == nullptr) {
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
    const unsigned long errorMark = layer::XErrorMark();
    if (record->nativeLost || layer::DisplayLost() ||
        SDL_GL_MakeCurrent(record->sdlWindow, context->glContext) != 0 ||
        layer::XErrorsSince(errorMark)) {
        ReleaseCurrent();
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    currentContext = renderContext;
    currentDc = deviceContext;
    return TRUE;
}

// Public: the context made current by wglMakeCurrent, or NULL.
HGLRC WINAPI wglGetCurrentContext(void) {
    if (layer::ShouldFail("wglGetCurrentContext")) {
        return nullptr;
    }
    return currentContext;
}

// Public: the DC the current context was made current with, or NULL.
HDC WINAPI wglGetCurrentDC(void) {
    if (layer::ShouldFail("wglGetCurrentDC")) {
        return nullptr;
    }
    return currentDc;
}

void PlatformSetSwapHook(PlatformSwapHook hook) {
    swapHook = hook;
    swapCount = 0;
}
