// The native window behind a window of the Win32 layer: an SDL window of the
// client area's size at the client area's place, borderless, resizable and
// fullscreen as the window's style says, carrying the executable's icon,
// watched by the X11 backend while it lives (a window for OpenGL gets the
// icon after its first frame). Because an X11 window's visual
// is fixed when the window is made, it is made only once it is known whether
// it needs OpenGL. A child of a foreign window (another program's X11
// window) has that window itself as its native window.
#include "platform/win32_native_window.h"

#include <SDL.h>

#include <stdint.h>

#include <algorithm>
#include <cmath>

#include "platform/win32_display.h"
#include "platform/win32_gl_driver.h"
#include "platform/win32_icon.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"
#include "platform/x11_connection.h"
#include "platform/x11_window.h"

// Destroys an SDL window the layer made. With the display lost, SDL would
// wait forever for the server to confirm; the native window went with the
// connection.
static void DestroySdlWindow(PlatformWindow* record) {
    if (!layer::DisplayLost()) {
        SDL_DestroyWindow(record->sdlWindow);
    }
    layer::x11::ForgetWindow(&record->x11);
    record->sdlWindow = nullptr;
}

// Makes the native window of a child of a foreign window: SDL's window on
// that very X window, always fit for OpenGL, whose contexts then take the
// window's own visual. The layer names no class on it and shows, hides and
// raises nothing of it; it follows the window's resizes and destruction.
static bool CreateNativeWindowFrom(PlatformWindow* record) {
    if (record->sdlWindow != nullptr) {
        return true;
    }
    if (layer::DisplayLost()) {
        return false;
    }
    layer::BeginForeignGlWindow();
    const unsigned long errorMark = layer::x11::ErrorMark();
    SDL_Window* native = SDL_CreateWindowFrom(
        reinterpret_cast<const void*>(static_cast<uintptr_t>(record->foreignId)));
    if (native == nullptr) {
        return false;
    }
    if (layer::x11::ErrorsSince(errorMark)) {
        SDL_DestroyWindow(native);
        return false;
    }
    record->sdlWindow = native;
    record->sdlHasGl = true;
    SDL_GetWindowSize(native, &record->clientWidth, &record->clientHeight);
    layer::x11::WatchWindow(native, record->title.c_str(), &record->x11);
    int width = 0;
    int height = 0;
    if (layer::x11::FollowForeignWindow(native, &width, &height) &&
        (width != record->clientWidth || height != record->clientHeight)) {
        // Resized while SDL took it: the program hears the size it has now.
        record->clientWidth = width;
        record->clientHeight = height;
        record->sizeAgain = true;
    }
    record->sizeCheckDue = true;
    return true;
}

bool layer::CreateNativeWindow(HWND window, bool opengl) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr || !layer::EnsureVideo()) {
        return false;
    }
    if (record->sdlWindow != nullptr && (record->sdlHasGl || !opengl)) {
        return true;
    }
    if (record->foreignId != 0) {
        return CreateNativeWindowFrom(record);
    }
    // On Wayland SDL counts in the compositor's logical units; the drawable
    // has the output's own pixels.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opengl) {
        flags |= layer::GlWindowFlags();
    }
    int clientX = record->outerX;
    int clientY = record->outerY;
    if (layer::HasFrame(record->style)) {
        clientX += layer::frameLeft;
        clientY += layer::frameTop;
    } else {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if ((record->style & WS_THICKFRAME) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if ((record->exStyle & WS_EX_TOPMOST) != 0) {
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    // The outer size in the program's units, as the display mode is asked for.
    const double pixelsPerUnit = record->pixelRatio * layer::WindowScale();
    int outerWidth = static_cast<int>(std::lround(record->clientWidth / pixelsPerUnit));
    int outerHeight = static_cast<int>(std::lround(record->clientHeight / pixelsPerUnit));
    if (layer::HasFrame(record->style)) {
        outerWidth += layer::frameLeft + layer::frameRight;
        outerHeight += layer::frameTop + layer::frameBottom;
    }
    bool fullscreen = layer::WantsFullscreen(record->style, record->outerX, record->outerY,
                                             outerWidth, outerHeight);
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    if (layer::DisplayLost()) {
        return false;
    }
    const unsigned long errorMark = layer::x11::ErrorMark();
    // The position is in the program's units; the size is the client's
    // pixels, pixelRatio of them to one of SDL's units.
    const double scale = layer::WindowScale();
    SDL_Window* native = nullptr;
    auto create = [&native, record, clientX, clientY, scale, flags] {
        native = SDL_CreateWindow(
            record->title.c_str(), static_cast<int>(std::lround(clientX * scale)),
            static_cast<int>(std::lround(clientY * scale)),
            std::max(1, static_cast<int>(std::lround(record->clientWidth / record->pixelRatio))),
            std::max(1, static_cast<int>(std::lround(record->clientHeight / record->pixelRatio))),
            flags);
    };
    if (!layer::CallDriver(create) || native == nullptr) {  // or the server died under SDL
        return false;
    }
    layer::x11::SetClassName(native, record->windowClass->name.c_str());
    if (!opengl) {
        layer::x11::SetIcon(native, layer::ExecutableIcon());
    }
    if (layer::x11::ErrorsSince(errorMark)) {
        SDL_DestroyWindow(native);
        return false;
    }
    if (record->sdlWindow != nullptr) {  // a plain window shown before its pixel format
        DestroySdlWindow(record);
        if (record->visible) {
            layer::x11::ShowNativeWindow(native);
        }
    }
    record->sdlWindow = native;
    record->sdlHasGl = opengl;
    record->iconDue = opengl;
    record->firstFrameDue = opengl;
    record->fullscreen = fullscreen;
    layer::NotePixelSize(record);
    layer::x11::WatchWindow(native, record->title.c_str(), &record->x11);
    return true;
}

void layer::GiveIconAfterFirstFrame(HWND window) {
    if (window->iconDue && window->sdlWindow != nullptr) {
        window->iconDue = false;
        layer::x11::SetIcon(window->sdlWindow, layer::ExecutableIcon());
    }
}

void layer::CheckSizeAfterFirstFrame(HWND window) {
    if (!window->sizeCheckDue) {
        return;
    }
    window->sizeCheckDue = false;
    int width = 0;
    int height = 0;
    if (layer::x11::ForeignWindowSize(window->foreignId, &width, &height)) {
        window->clientWidth = width;
        window->clientHeight = height;
    }
    window->sizeAgain = true;
}

void layer::DestroyNativeWindow(HWND window) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record != nullptr && record->sdlWindow != nullptr) {
        DestroySdlWindow(record);
    }
}

bool layer::NativeWindowLost(HWND window) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    return layer::DisplayLost() || (record != nullptr && record->x11.lost);
}

bool layer::ForeignWindowSize(HWND window, int* width, int* height) {
    const unsigned long foreignId = layer::ForeignIdOf(window);
    if (foreignId == 0) {
        return false;
    }
    const PlatformWindow* child = layer::FindChildOfForeign(foreignId);
    if (child != nullptr && child->sdlWindow != nullptr) {
        *width = child->clientWidth;
        *height = child->clientHeight;
        return !layer::NativeWindowLost(const_cast<PlatformWindow*>(child));
    }
    return layer::x11::ForeignWindowSize(foreignId, width, height);
}
