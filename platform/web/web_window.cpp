// Windows on a web page: classes, creating, showing, moving and destroying
// windows, device contexts, DefWindowProcA, the cursor, the screen's metrics
// and display modes. The page has one canvas of 800 x 600 CSS pixels; the
// window shown on it takes its size and draws at the device's pixel ratio.
#include "platform/web/web_window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/web/web_input.h"
#include "platform/web/web_queue.h"
#include "platform/win32_faults.h"

const char* const layer::web::canvasSelector = "#canvas";

// The canvas's size in CSS pixels: the window's client area and outer size
// alike, since the page draws no frame.
static const int canvasCssWidth = 800;
static const int canvasCssHeight = 600;

struct RegisteredClass {
    std::string name;   // as registered, compared without regard to case
    WNDPROC procedure;  // its window procedure
};

static struct {
    std::vector<RegisteredClass> classes;  // registered classes
    std::vector<HWND> windows;             // live windows, oldest first
    double pixelRatio = 0.0;               // the device pixel ratio the canvas is drawn at
    int cursorCount = 0;                   // ShowCursor's display count (shown at 0 and above)
} windowState;

static bool SameName(const std::string& a, const char* b) {
    return b != nullptr && strcasecmp(a.c_str(), b) == 0;
}

static RegisteredClass* FindClass(const char* name) {
    for (RegisteredClass& entry : windowState.classes) {
        if (SameName(entry.name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

// clang-format off
EM_JS(void, WebSetTitle, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, WebShowCanvasCursor, (int shown), {
    const canvas = document.getElementById('canvas');
    if (canvas) canvas.style.cursor = shown ? 'default' : 'none';
});
// clang-format on

// clang-format off
EM_JS(int, WebScreenMetric, (int which), {
    switch (which) {
        case 0: return screen.width | 0;
        case 1: return screen.height | 0;
        default: return 0;
    }
});
// clang-format on

HWND layer::web::FindWindow(HWND window) {
    for (HWND live : windowState.windows) {
        if (live == window) {
            return live;
        }
    }
    return nullptr;
}

HWND layer::web::CanvasWindow(void) {
    return windowState.windows.empty() ? nullptr : windowState.windows.back();
}

LRESULT layer::web::SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (FindWindow(window) == nullptr || window->procedure == nullptr) {
        return 0;
    }
    return window->procedure(window, message, wParam, lParam);
}

// Draws the canvas at the device's pixel ratio now; true when its drawing
// size changed.
static bool FitCanvasToPixelRatio(void) {
    double ratio = emscripten_get_device_pixel_ratio();
    if (!(ratio > 0.0)) {
        ratio = 1.0;
    }
    if (ratio == windowState.pixelRatio) {
        return false;
    }
    windowState.pixelRatio = ratio;
    emscripten_set_element_css_size(layer::web::canvasSelector, canvasCssWidth, canvasCssHeight);
    emscripten_set_canvas_element_size(layer::web::canvasSelector,
                                       static_cast<int>(std::lround(canvasCssWidth * ratio)),
                                       static_cast<int>(std::lround(canvasCssHeight * ratio)));
    return true;
}

void layer::web::CanvasPixelSize(int* width, int* height) {
    FitCanvasToPixelRatio();
    *width = static_cast<int>(std::lround(canvasCssWidth * windowState.pixelRatio));
    *height = static_cast<int>(std::lround(canvasCssHeight * windowState.pixelRatio));
}

void layer::web::FollowPixelRatio(void) {
    if (windowState.pixelRatio == 0.0 || !FitCanvasToPixelRatio()) {
        return;
    }
    HWND window = CanvasWindow();
    if (window != nullptr && window->shown) {
        int width = 0;
        int height = 0;
        CanvasPixelSize(&width, &height);
        SendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
}

// Public: registers a window class under its name; 0 when the name is taken.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    LAYER_FAIL_IF_ASKED(0, ERROR_NOT_ENOUGH_MEMORY);
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->lpfnWndProc == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(windowClass->lpszClassName) != nullptr) {
        layer::SetError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    windowState.classes.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    return static_cast<ATOM>(0xC000 + windowState.classes.size());
}

// Public: forgets a class that no live window uses.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_CLASS_DOES_NOT_EXIST);
    if (className == nullptr || IS_INTRESOURCE(className) || FindClass(className) == nullptr) {
        layer::SetError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    for (HWND window : windowState.windows) {
        if (SameName(window->className, className)) {
            layer::SetError(LAYER_ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    for (size_t i = 0; i < windowState.classes.size(); ++i) {
        if (SameName(windowState.classes[i].name, className)) {
            windowState.classes.erase(windowState.classes.begin() + static_cast<long>(i));
            break;
        }
    }
    return TRUE;
}

// Public: makes a window of a registered class on the page's canvas; it
// gets WM_NCCREATE and WM_CREATE, and a FALSE or -1 from them ends it again.
// Children of other windows are refused: the page has no windows but its own.
HWND WINAPI CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                            LPVOID param) {
    LAYER_FAIL_IF_ASKED(nullptr, LAYER_ERROR_NO_SYSTEM_RESOURCES);
    const RegisteredClass* registered =
        className != nullptr && !IS_INTRESOURCE(className) ? FindClass(className) : nullptr;
    if (registered == nullptr) {
        layer::SetError(LAYER_ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent != nullptr || (style & WS_CHILD) != 0) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND window = new PlatformWindow();
    window->procedure = registered->procedure;
    window->className = registered->name;
    window->title = windowName != nullptr ? windowName : "";
    window->deviceContext.window = window;
    windowState.windows.push_back(window);
    layer::web::ListenToInput();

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
    const LPARAM creationParam = reinterpret_cast<LPARAM>(&creation);
    if (layer::web::SendToWindow(window, WM_NCCREATE, 0, creationParam) == FALSE ||
        layer::web::SendToWindow(window, WM_CREATE, 0, creationParam) == -1) {
        DestroyWindow(window);
        layer::SetError(LAYER_ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    if ((style & WS_VISIBLE) != 0) {
        ShowWindow(window, SW_SHOW);
    }
    return window;
}

// Public: ends a window: WM_DESTROY and WM_NCDESTROY, then the handle is gone.
BOOL WINAPI DestroyWindow(HWND window) {
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (layer::web::FindWindow(window) == nullptr || window->destroying) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    window->destroying = true;
    layer::web::ForgetInputOf(window);
    layer::web::SendToWindow(window, WM_DESTROY, 0, 0);
    layer::web::SendToWindow(window, WM_NCDESTROY, 0, 0);
    layer::web::ForgetWindowMessages(window);
    for (size_t i = 0; i < windowState.windows.size(); ++i) {
        if (windowState.windows[i] == window) {
            windowState.windows.erase(windowState.windows.begin() + static_cast<long>(i));
            break;
        }
    }
    delete window;
    return TRUE;
}

// Public: whether the handle is a live window.
BOOL WINAPI IsWindow(HWND window) {
    layer::CountCall(__func__);
    return layer::web::FindWindow(window) != nullptr ? TRUE : FALSE;
}

// Public: shows or hides a window; the first show puts its title on the
// page and sends WM_SHOWWINDOW and WM_SIZE. Returns whether it was shown.
BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (layer::web::FindWindow(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool wasShown = window->shown;
    const bool show = showCommand != SW_HIDE;
    if (show == wasShown) {
        return wasShown ? TRUE : FALSE;
    }
    window->shown = show;
    layer::web::SendToWindow(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (show) {
        WebSetTitle(window->title.c_str());
        int width = 0;
        int height = 0;
        layer::web::CanvasPixelSize(&width, &height);
        layer::web::SendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
    return wasShown ? TRUE : FALSE;
}

// Public: the canvas keeps its place and size on the page; the window is
// told its client size again.
BOOL WINAPI MoveWindow(HWND window, int, int, int, int, BOOL) {
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (layer::web::FindWindow(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int width = 0;
    int height = 0;
    layer::web::CanvasPixelSize(&width, &height);
    layer::web::SendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    return TRUE;
}

// clang-format off
EM_JS(void, WebFocusCanvas, (void), {
    const canvas = document.getElementById('canvas');
    if (canvas) canvas.focus();
});
// clang-format on

// Public: the page is the foreground; the canvas takes the keyboard focus.
BOOL WINAPI SetForegroundWindow(HWND window) {
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (layer::web::FindWindow(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    WebFocusCanvas();
    return TRUE;
}

// Public: the keyboard goes to the page whatever has the focus; returns the
// window that had it (the canvas's).
HWND WINAPI SetFocus(HWND window) {
    LAYER_FAIL_IF_ASKED(nullptr, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (window != nullptr && layer::web::FindWindow(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = layer::web::CanvasWindow();
    WebFocusCanvas();
    return previous;
}

// Public: the canvas's drawing size in device pixels.
BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    LAYER_FAIL_IF_ASKED(FALSE, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (layer::web::FindWindow(window) == nullptr || rect == nullptr) {
        layer::SetError(rect == nullptr ? ERROR_INVALID_PARAMETER
                                        : LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    int width = 0;
    int height = 0;
    layer::web::CanvasPixelSize(&width, &height);
    rect->left = 0;
    rect->top = 0;
    rect->right = width;
    rect->bottom = height;
    return TRUE;
}

// Public: the page draws no frame, so the outer rectangle is the client's.
BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_INVALID_PARAMETER);
    if (rect == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// Public: the window's own device context.
HDC WINAPI GetDC(HWND window) {
    LAYER_FAIL_IF_ASKED(nullptr, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (layer::web::FindWindow(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &window->deviceContext;
}

// Public: 1 for a window's own device context, which stays its own.
int WINAPI ReleaseDC(HWND window, HDC deviceContext) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    if (layer::web::FindWindow(window) == nullptr || deviceContext != &window->deviceContext) {
        return 0;
    }
    return 1;
}

// Public: what Windows does by default: WM_CLOSE destroys the window,
// WM_SYSCOMMAND's SC_CLOSE sends WM_CLOSE, WM_NCCREATE goes on; 0 otherwise.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
    layer::CountCall(__func__);
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            if (layer::web::FindWindow(window) != nullptr && !window->destroying) {
                DestroyWindow(window);
            }
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                layer::web::SendToWindow(window, WM_CLOSE, 0, 0);
            }
            return 0;
        default:
            return 0;
    }
}

// Public: one handle for every predefined cursor: the page's arrow.
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    LAYER_FAIL_IF_ASKED(nullptr, ERROR_RESOURCE_NAME_NOT_FOUND);
    static int arrow = 0;
    if (instance != nullptr || !IS_INTRESOURCE(cursorName)) {
        layer::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(&arrow);
}

// Public: the display count; the pointer shows over the canvas at 0 and above.
int WINAPI ShowCursor(BOOL show) {
    layer::CountCall(__func__);
    windowState.cursorCount += show ? 1 : -1;
    WebShowCanvasCursor(windowState.cursorCount >= 0 ? 1 : 0);
    return windowState.cursorCount;
}

// Public: the screen's size in CSS pixels, one monitor; anything else 0.
int WINAPI GetSystemMetrics(int index) {
    layer::CountCall(__func__);
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXVIRTUALSCREEN:
            return WebScreenMetric(0);
        case SM_CYSCREEN:
        case SM_CYVIRTUALSCREEN:
            return WebScreenMetric(1);
        case SM_CMONITORS:
            return 1;
        default:
            return 0;
    }
}

// Public: a page cannot change the display's mode; going back to the
// desktop's mode (nullptr) always succeeds.
LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    LAYER_FAIL_IF_ASKED(DISP_CHANGE_FAILED, layer::keepLastError);
    return mode == nullptr ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}
