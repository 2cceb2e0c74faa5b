// Windows of the Win32 layer: window classes, creating, showing, moving,
// focusing and destroying windows, their device contexts and the default
// window procedure; a child of a foreign window (another program's X11
// window, named by its X id) draws on that window, at its size. The native window behind an HWND is
// made hidden, once it is known whether it needs OpenGL; when a window is destroyed, its record,
// the messages waiting for it, its capture and its current context all go.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/posix_environment.h"
#include "platform/posix_process.h"
#include "platform/win32_faults.h"
#include "platform/win32_input.h"
#include "platform/win32_native_window.h"
#include "platform/win32_pixel_format.h"
#include "platform/win32_queue.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"
#include "platform/x11_window.h"

static const int menuBarHeight = 19;  // px, added by AdjustWindowRectEx for a menu

// Windows' placeholder for "let the system choose" positions and sizes.
static const int useDefault = static_cast<int>(0x80000000u);
static const int defaultPosition = 64;  // px, x and y of a defaulted window
static const int defaultWidth = 640;    // px, outer width of a defaulted window
static const int defaultHeight = 480;   // px, outer height of a defaulted window

// The registered window classes.
static struct {
    std::vector<layer::WindowClassRecord*> classes;  // registered classes, oldest first
    ATOM nextAtom = 0xC000;                          // atom of the next registered class
} classState;

// The class registered under a name (compared without regard to case) or
// under an atom given as MAKEINTATOM; NULL when there is none.
static layer::WindowClassRecord* FindClass(LPCSTR className) {
    if (className == nullptr) {
        return nullptr;
    }
    for (layer::WindowClassRecord* record : classState.classes) {
        if (IS_INTRESOURCE(className)) {
            if (record->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))) {
                return record;
            }
        } else if (layer::posix::SameIgnoringCase(record->name.c_str(), className)) {
            return record;
        }
    }
    return nullptr;
}

// Raises the native window and asks the window manager to activate it: on
// X11 with a request that carries the server's time (SDL's own carries the
// time of the last input, 0 before any, which window managers refuse or log).
static void ActivateNativeWindow(SDL_Window* native) {
    if (!layer::x11::Activate(native)) {
        SDL_RaiseWindow(native);
    }
}

// Gives the native window the keyboard focus. A window X cannot focus yet is
// handed to the window manager to activate instead, which focuses it once
// its frame is on screen.
static void FocusNativeWindow(SDL_Window* native) {
    if (layer::x11::CanTakeFocusNow(native)) {
        SDL_SetWindowInputFocus(native);
    } else {
        ActivateNativeWindow(native);
    }
}

// Frees a window's records after its last message: forgets its contexts,
// capture, focus and queued messages and destroys the native window.
static void FreeWindowRecord(HWND window) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    layer::ForgetWindowContexts(window);
    layer::ForgetWindowCapture(window);
    layer::ForgetWindowMessages(window);
    layer::DestroyNativeWindow(window);
    layer::RemoveWindowRecord(record);
    --record->windowClass->windowCount;
    delete record->deviceContext;
    delete record;
    if (layer::Windows().empty()) {
        layer::posix::NoteWindowsGone();  // a close asked for by a signal is done
    }
}

// Destroys a window: WM_DESTROY (when sendDestroy), WM_NCDESTROY, then frees
// it. False for an invalid handle.
static bool DestroyWindowRecord(HWND window, bool sendDestroy) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return false;
    }
    if (record->destroying) {
        return true;  // already on its way out (destroyed from its own WM_DESTROY)
    }
    record->destroying = true;
    if (sendDestroy) {
        layer::SendToWindow(window, WM_DESTROY, 0, 0);
    }
    layer::SendToWindow(window, WM_NCDESTROY, 0, 0);
    FreeWindowRecord(window);
    return true;
}

// Shows (any command but SW_HIDE) or hides a window. The first show
// sends WM_SHOWWINDOW, makes the window appear, then sends WM_SIZE with the
// client size. Returns whether the window was visible before.
static BOOL ShowOrHide(HWND window, int showCommand) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool wasVisible = record->visible;
    if (showCommand == SW_HIDE) {
        if (wasVisible) {
            layer::SendToWindow(window, WM_SHOWWINDOW, FALSE, 0);
            if (layer::FindWindowRecord(window) == nullptr) {
                return TRUE;
            }
            record->visible = false;
            if (record->foreignId == 0) {  // a foreign window's owner shows and hides it
                SDL_HideWindow(record->sdlWindow);
            }
        }
        return wasVisible ? TRUE : FALSE;
    }
    if (wasVisible) {
        return TRUE;
    }
    if (!layer::CreateNativeWindow(window, false)) {
        layer::SetError(LAYER_ERROR_NO_SYSTEM_RESOURCES);
        return FALSE;
    }
    layer::SendToWindow(window, WM_SHOWWINDOW, TRUE, 0);
    if (layer::FindWindowRecord(window) == nullptr) {
        return FALSE;
    }
    record->visible = true;
    if (record->foreignId == 0) {
        layer::x11::ShowNativeWindow(record->sdlWindow);
    }
    if (!record->shownBefore) {
        record->shownBefore = true;
        int width = record->clientWidth;
        int height = record->clientHeight;
        if (record->fullscreen) {  // the display mode decides a fullscreen window's size
            SDL_GetWindowSizeInPixels(record->sdlWindow, &width, &height);
            record->clientWidth = width;
            record->clientHeight = height;
        }
        layer::SendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        // A program may set its view for the size it asked for once the
        // window shows (the watch does); on a scaled desktop that size is
        // not the client's, so the client size is sent again when the
        // program next looks for messages, as a desktop that resized the
        // window would.
        record = layer::FindWindowRecord(window);
        if (record != nullptr && (layer::WindowScale() != 1.0 || record->pixelRatio != 1.0)) {
            record->sizeAgain = true;
        }
    }
    return FALSE;
}

// Public: registers a window class (the record is copied). Returns its atom,
// or 0 for a missing procedure or name or a name already registered.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    LAYER_FAIL_IF_ASKED(0, ERROR_NOT_ENOUGH_MEMORY);
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr || IS_INTRESOURCE(windowClass->lpszClassName) ||
        windowClass->lpszClassName[0] == '\0') {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(windowClass->lpszClassName) != nullptr) {
        layer::SetError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    layer::WindowClassRecord* record = new layer::WindowClassRecord;
    record->name = windowClass->lpszClassName;
    record->atom = classState.nextAtom++;
    record->style = windowClass->style;
    record->procedure = windowClass->lpfnWndProc;
    record->instance = windowClass->hInstance;
    record->cursor = windowClass->hCursor;
    record->windowCount = 0;
    classState.classes.push_back(record);
    return record->atom;
}

// Public: removes a class by name or atom. Fails for an unknown class or
// while a window of the class still exists. The instance is not compared.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    (void)instance;
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_CLASS_DOES_NOT_EXIST);
    layer::WindowClassRecord* record = FindClass(className);
    if (record == nullptr) {
        layer::SetError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (record->windowCount > 0) {
        layer::SetError(LAYER_ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    classState.classes.erase(
        std::find(classState.classes.begin(), classState.classes.end(), record));
    delete record;
    return TRUE;
}

// Public: creates a top-level window of a registered class. x, y, width and
// height are the outer rectangle in screen pixels, frame included. Sends
// WM_NCCREATE and WM_CREATE before returning; returns NULL when the class is
// unknown, there is no display, or the procedure refuses creation.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    layer::WindowClassRecord* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        layer::SetError(LAYER_ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // Top-level windows exist here, and children of a foreign window: an
    // unknown owner and any other child window are both refused, each with
    // its own error.
    const bool child = (style & WS_CHILD) != 0;
    int foreignWidth = 0;
    int foreignHeight = 0;
    const bool foreignParent =
        child && layer::ForeignWindowSize(parent, &foreignWidth, &foreignHeight);
    const bool unknownParent =
        parent != nullptr && layer::FindWindowRecord(parent) == nullptr && !foreignParent;
    if (unknownParent || (child && !foreignParent)) {
        layer::SetError(unknownParent ? LAYER_ERROR_INVALID_WINDOW_HANDLE
                                      : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!layer::EnsureVideo()) {
        layer::SetError(LAYER_ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    if (foreignParent) {  // it covers the foreign window, whatever size it asks for
        x = 0;
        y = 0;
        width = foreignWidth;
        height = foreignHeight;
        style &= ~static_cast<DWORD>(WS_CAPTION | WS_THICKFRAME);
    }
    layer::ApplyCursorVisibility();  // what ShowCursor asked before video ran
    // As Windows does, an overlapped window always has a caption.
    if ((style & (WS_POPUP | WS_CHILD)) == 0) {
        style |= WS_CAPTION | WS_CLIPSIBLINGS;
    }
    bool showNow = (style & WS_VISIBLE) != 0;
    style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (x == useDefault) {
        x = defaultPosition;
        y = defaultPosition;
    }
    if (width == useDefault) {
        width = defaultWidth;
        height = defaultHeight;
    }

    PlatformWindow* record = new PlatformWindow();
    record->windowClass = windowClass;
    record->procedure = windowClass->procedure;
    record->style = style;
    record->exStyle = exStyle;
    record->title = windowName != nullptr ? windowName : "";
    record->outerX = x;
    record->outerY = y;
    int clientWidth = width;
    int clientHeight = height;
    if (layer::HasFrame(style)) {
        clientWidth -= layer::frameLeft + layer::frameRight;
        clientHeight -= layer::frameTop + layer::frameBottom;
    }
    // The client area has the screen's own pixels: the program's size times
    // the desktop's scale (a foreign window's size is its pixels already).
    record->clientWidth =
        foreignParent ? std::max(0, clientWidth) : layer::ToPixels(std::max(0, clientWidth));
    record->clientHeight =
        foreignParent ? std::max(0, clientHeight) : layer::ToPixels(std::max(0, clientHeight));
    record->pixelRatio = 1.0;
    record->foreignId = foreignParent ? layer::ForeignIdOf(parent) : 0;
    record->deviceContext = new PlatformDeviceContext{record};
    layer::AddWindowRecord(record);
    ++windowClass->windowCount;
    HWND window = record;

    CREATESTRUCTA creation = {};
    creation.lpCreateParams = param;
    creation.hInstance = instance;
    creation.hMenu = menu;
    creation.hwndParent = parent;
    creation.cy = height;
    creation.cx = width;
    creation.y = y;
    creation.x = x;
    creation.style = static_cast<LONG>(style);
    creation.lpszName = windowName;
    creation.lpszClass = className;
    creation.dwExStyle = exStyle;
    LPARAM creationParam = reinterpret_cast<LPARAM>(&creation);
    if (!layer::SendToWindow(window, WM_NCCREATE, 0, creationParam)) {
        DestroyWindowRecord(window, false);
        layer::SetError(ERROR_SUCCESS);
        return nullptr;
    }
    if (layer::FindWindowRecord(window) == nullptr) {
        return nullptr;  // the procedure destroyed it
    }
    if (layer::SendToWindow(window, WM_CREATE, 0, creationParam) == -1) {
        DestroyWindowRecord(window, true);
        layer::SetError(ERROR_SUCCESS);
        return nullptr;
    }
    if (layer::FindWindowRecord(window) == nullptr) {
        return nullptr;
    }
    if (showNow) {
        ShowOrHide(window, SW_SHOW);
    }
    return window;
}

// Public: destroys a window: WM_DESTROY, then WM_NCDESTROY, then its native
// window, device context and queued messages go. FALSE for an invalid handle.
BOOL WINAPI DestroyWindow(HWND window) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_HANDLE);
    if (!DestroyWindowRecord(window, true)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Public: whether the handle is a live window: one of the layer's, or a
// foreign window that exists. FALSE for NULL and anything else.
BOOL WINAPI IsWindow(HWND window) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    if (layer::FindWindowRecord(window) != nullptr) {
        return TRUE;
    }
    int width = 0;
    int height = 0;
    return layer::ForeignWindowSize(window, &width, &height) ? TRUE : FALSE;
}

// Public: moves and sizes a window to this outer rectangle (in the program's
// units, frame included), sending WM_SIZE when its client size (the screen's
// px) changes. `repaint` is not used: every frame is drawn anew. A window
// drawn on a foreign window keeps that window's place and size. FALSE for an
// invalid handle.
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    (void)repaint;
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record->foreignId != 0) {
        return TRUE;
    }
    const bool framed = layer::HasFrame(record->style);
    const int clientWidth =
        std::max(0, width - (framed ? layer::frameLeft + layer::frameRight : 0));
    const int clientHeight =
        std::max(0, height - (framed ? layer::frameTop + layer::frameBottom : 0));
    record->outerX = x;
    record->outerY = y;
    // In SDL's units: on a scaled X11 desktop the program's times the scale.
    const int sdlWidth = layer::ToPixels(clientWidth);
    const int sdlHeight = layer::ToPixels(clientHeight);
    if (record->sdlWindow != nullptr && !layer::DisplayLost()) {
        SDL_SetWindowPosition(record->sdlWindow,
                              layer::ToPixels(x + (framed ? layer::frameLeft : 0)),
                              layer::ToPixels(y + (framed ? layer::frameTop : 0)));
        SDL_SetWindowSize(record->sdlWindow, std::max(1, sdlWidth), std::max(1, sdlHeight));
    }
    layer::NoteClientSize(window, static_cast<int>(std::lround(sdlWidth * record->pixelRatio)),
                          static_cast<int>(std::lround(sdlHeight * record->pixelRatio)),
                          SIZE_RESTORED);
    return TRUE;
}

// Public: ShowOrHide, above.
BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    return ShowOrHide(window, showCommand);
}

// Public: raises a shown window above the others. TRUE for a valid window.
BOOL WINAPI SetForegroundWindow(HWND window) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record->visible && record->sdlWindow != nullptr && record->foreignId == 0) {
        ActivateNativeWindow(record->sdlWindow);
    }
    return TRUE;
}

// Public: gives the keyboard focus to a window (NULL: to none), sending
// WM_KILLFOCUS to the window that loses it and WM_SETFOCUS to the one that
// gains it. Returns the previous focus window (NULL also on failure).
HWND WINAPI SetFocus(HWND window) {
    LAYER_FAIL_IF_ASKED(nullptr, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (window != nullptr && record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = layer::MoveFocus(window);
    record = layer::FindWindowRecord(window);
    if (record != nullptr && record->visible && record->sdlWindow != nullptr &&
        record->foreignId == 0) {
        FocusNativeWindow(record->sdlWindow);
    }
    return previous;
}

// Public: the client rectangle: (0, 0) to the client width and height in px;
// of a foreign window, its size.
BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr && rect != nullptr) {
        int width = 0;
        int height = 0;
        if (!layer::ForeignWindowSize(window, &width, &height)) {
            layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        rect->left = 0;
        rect->top = 0;
        rect->right = width;
        rect->bottom = height;
        return TRUE;
    }
    if (record == nullptr || rect == nullptr) {
        layer::SetError(record == nullptr ? LAYER_ERROR_INVALID_WINDOW_HANDLE
                                          : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    rect->left = 0;
    rect->top = 0;
    rect->right = record->minimized ? 0 : record->clientWidth;
    rect->bottom = record->minimized ? 0 : record->clientHeight;
    return TRUE;
}

// Public: grows a client rectangle (px) to the outer rectangle a window of
// this style would need; `menu` adds a menu bar.
BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    (void)exStyle;
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PARAMETER);
    if (rect == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (layer::HasFrame(style)) {
        rect->left -= layer::frameLeft;
        rect->top -= layer::frameTop;
        rect->right += layer::frameRight;
        rect->bottom += layer::frameBottom;
    }
    if (menu) {
        rect->top -= menuBarHeight;
    }
    return TRUE;
}

// Public: the window's own device context, the same handle every time.
HDC WINAPI GetDC(HWND window) {
    LAYER_FAIL_IF_ASKED(nullptr, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return record->deviceContext;
}

// Public: 1 when the DC belongs to the window (it stays valid: every window
// keeps its own DC), 0 otherwise.
int WINAPI ReleaseDC(HWND window, HDC deviceContext) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr || record->deviceContext != deviceContext) {
        return 0;
    }
    return 1;
}

// Public: the default handling of a message: Alt+F4 becomes SC_CLOSE,
// SC_CLOSE becomes WM_CLOSE, WM_CLOSE destroys the window, WM_NCCREATE
// agrees to creation; everything else returns 0.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    const LPARAM altDownBit = static_cast<LPARAM>(1) << 29;
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (lParam & altDownBit) != 0) {
                layer::SendToWindow(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                layer::SendToWindow(window, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_CLOSE:
            DestroyWindowRecord(window, true);
            return 0;
        default:
            return 0;
    }
}
