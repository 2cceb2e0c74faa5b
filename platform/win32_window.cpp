// Windows of the Win32 layer: window classes, creating, showing, focusing and
// destroying windows, their device contexts, the message queue and the
// default window procedure. The native window behind an HWND is an SDL
// window, made hidden once it is known whether it needs OpenGL.
#include <SDL_syswm.h>
#ifdef SDL_VIDEO_DRIVER_X11
#include <X11/Xutil.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/layer_internal.h"

// The frame Windows draws around a window with a caption or a sizing border:
// the outer size given to CreateWindowExA includes it, the client area (the
// native SDL window) does not. Pixels on each side.
static const int frameLeft = 4;
static const int frameRight = 4;
static const int frameBottom = 4;
static const int frameTop = 23;       // caption and top border together
static const int menuBarHeight = 19;  // added by AdjustWindowRectEx for a menu

// Windows' placeholder for "let the system choose" positions and sizes.
static const int useDefault = static_cast<int>(0x80000000u);
static const int defaultPosition = 64;  // px, x and y of a defaulted window
static const int defaultWidth = 640;    // px, outer width of a defaulted window
static const int defaultHeight = 480;   // px, outer height of a defaulted window

std::vector<PlatformWindow*> layer::windows;                  // every live window, oldest first
static std::vector<layer::WindowClassRecord*> windowClasses;  // registered classes
static ATOM nextClassAtom = 0xC000;                           // atom of the next registered class
static std::deque<MSG> postedQueue;            // PostMessageA's messages, oldest first
static const size_t postedQueueLimit = 10000;  // posted messages a queue holds, as on Windows
static bool quitPosted = false;                // PostQuitMessage ran, WM_QUIT not taken
static int quitExitCode = 0;                   // wParam of the pending WM_QUIT
static HWND focusWindow = nullptr;             // window with the keyboard focus
static bool videoStarted = false;              // SDL video runs
static bool videoUnavailable = false;          // SDL video could not start

// Shuts SDL down at process exit, once the program has destroyed its windows.
// A process that ends with a window still alive, and so usually its GL
// context bound to it (as a test may), leaves both to the system: by then the
// GL driver's own exit handlers have run, and closing the display would make
// it tear the context down a second time and wait forever on its worker
// threads.
static void ShutDownSdl(void) {
    if (!layer::windows.empty() || layer::DisplayLost()) {
        return;  // after a lost display, SDL would wait on it for ever
    }
    // The GL driver that ChoosePixelFormat loaded to see whether the display
    // offers OpenGL is let go first: SDL frees its driver data only when the
    // last load is undone, and SDL_Quit does not undo loads.
    SDL_GL_UnloadLibrary();
    SDL_Quit();
}

// Whether a window style carries Windows' frame (caption or sizing border).
static bool HasFrame(DWORD style) {
    return (style & WS_CAPTION) != 0 || (style & WS_THICKFRAME) != 0;
}

// The class registered under a name (compared without regard to case) or
// under an atom given as MAKEINTATOM; NULL when there is none.
static layer::WindowClassRecord* FindClass(LPCSTR className) {
    if (className == nullptr) {
        return nullptr;
    }
    for (layer::WindowClassRecord* record : windowClasses) {
        if (IS_INTRESOURCE(className)) {
            if (record->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(className))) {
                return record;
            }
        } else if (SDL_strcasecmp(record->name.c_str(), className) == 0) {
            return record;
        }
    }
    return nullptr;
}

// The cursor position in screen pixels, or (0, 0) before video starts.
static POINT CursorPosition(void) {
    POINT point = {0, 0};
    if (videoStarted) {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        point.x = x;
        point.y = y;
    }
    return point;
}

#ifdef SDL_VIDEO_DRIVER_X11
// The X display and window behind a native window, or false when it is not
// an X11 window.
static bool NativeX11Window(SDL_Window* native, Display** display, Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

// A function of libX11, which SDL has already loaded: the layer takes its few
// Xlib calls from there rather than linking the library a second time. NULL
// when it cannot be found.
static void* XlibFunction(const char* name) {
    static void* xlib = SDL_LoadObject("libX11.so.6");
    return xlib != nullptr ? SDL_LoadFunction(xlib, name) : nullptr;
}
#endif

// Sets the X11 WM_CLASS of a native window (res_name and res_class) to the
// window class name, before the window is first mapped. Does nothing when
// the window is not an X11 one.
static void SetNativeClassName(SDL_Window* native, const std::string& className) {
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xWindow = 0;
    if (!NativeX11Window(native, &display, &xWindow)) {
        return;
    }
    typedef int (*SetClassHintProc)(Display*, Window, XClassHint*);
    typedef int (*FlushProc)(Display*);
    SetClassHintProc setClassHint =
        reinterpret_cast<SetClassHintProc>(XlibFunction("XSetClassHint"));
    FlushProc flush = reinterpret_cast<FlushProc>(XlibFunction("XFlush"));
    if (setClassHint == nullptr) {
        return;
    }
    std::vector<char> name(className.begin(), className.end());
    name.push_back('\0');
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = name.data();
    setClassHint(display, xWindow, &hint);
    if (flush != nullptr) {
        flush(display);
    }
#else
    (void)native;
    (void)className;
#endif
}

// Whether X would give the keyboard focus to the native window now: X
// refuses it (BadMatch) to a window that is not viewable, that is, not mapped
// together with every window it sits in. Right after the window is shown, a
// window manager may not yet have mapped the frame it put the window in.
// Windows that are not X11 ones count as focusable: their compositor decides.
static bool CanTakeFocusNow(SDL_Window* native) {
#ifdef SDL_VIDEO_DRIVER_X11
    Display* display = nullptr;
    Window xWindow = 0;
    if (!NativeX11Window(native, &display, &xWindow)) {
        return true;
    }
    typedef Status (*GetWindowAttributesProc)(Display*, Window, XWindowAttributes*);
    GetWindowAttributesProc getAttributes =
        reinterpret_cast<GetWindowAttributesProc>(XlibFunction("XGetWindowAttributes"));
    XWindowAttributes attributes = {};
    return getAttributes != nullptr && getAttributes(display, xWindow, &attributes) != 0 &&
           attributes.map_state == IsViewable;
#else
    (void)native;
    return true;
#endif
}

// Gives the native window the keyboard focus. A window X cannot focus yet is
// handed to the window manager to activate instead (SDL_RaiseWindow sends it
// _NET_ACTIVE_WINDOW), which focuses it once its frame is on screen.
static void FocusNativeWindow(SDL_Window* native) {
    if (CanTakeFocusNow(native)) {
        SDL_SetWindowInputFocus(native);
    } else {
        SDL_RaiseWindow(native);
    }
}

// Frees a window's records after its last message: forgets its contexts,
// input, focus and queued messages and destroys the native window.
static void FreeWindowRecord(HWND window) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    layer::ForgetWindowContexts(window);
    layer::ForgetWindowInput(window);
    if (focusWindow == window) {
        focusWindow = nullptr;
    }
    postedQueue.erase(std::remove_if(postedQueue.begin(), postedQueue.end(),
                                     [window](const MSG& msg) { return msg.hwnd == window; }),
                      postedQueue.end());
    // With the display lost, SDL would wait forever for the server to
    // confirm; the native window went with the connection.
    if (record->sdlWindow != nullptr && !layer::DisplayLost()) {
        SDL_DestroyWindow(record->sdlWindow);
    }
    layer::windows.erase(std::find(layer::windows.begin(), layer::windows.end(), record));
    --record->windowClass->windowCount;
    delete record->deviceContext;
    delete record;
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

// Whether a queued message passes PeekMessageA's filters.
// filterWindow: NULL for any; filterMin/filterMax: 0 and 0 for any message.
static bool PassesFilter(const MSG& msg, HWND filterWindow, UINT filterMin, UINT filterMax) {
    if (filterWindow != nullptr && msg.hwnd != filterWindow) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Hands out the first waiting posted or input message that passes the
// filters (removing it when asked). False when none waits.
static bool TakeQueuedMessage(MSG* msg, HWND filterWindow, UINT filterMin, UINT filterMax,
                              bool remove) {
    for (auto it = postedQueue.begin(); it != postedQueue.end(); ++it) {
        if (PassesFilter(*it, filterWindow, filterMin, filterMax)) {
            *msg = *it;
            if (remove) {
                postedQueue.erase(it);
            }
            return true;
        }
    }
    if (quitPosted) {  // WM_QUIT passes every filter, as on Windows
        msg->hwnd = nullptr;
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(quitExitCode);
        msg->lParam = 0;
        msg->time = layer::TickCount();
        msg->pt = CursorPosition();
        if (remove) {
            quitPosted = false;
        }
        return true;
    }
    for (auto it = layer::inputQueue.begin(); it != layer::inputQueue.end(); ++it) {
        if (PassesFilter(it->msg, filterWindow, filterMin, filterMax)) {
            *msg = it->msg;
            if (remove) {
                layer::NoteInputTaken(*it);
                layer::inputQueue.erase(it);
            }
            return true;
        }
    }
    return false;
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
            SDL_HideWindow(record->sdlWindow);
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
    SDL_ShowWindow(record->sdlWindow);
    if (!record->shownBefore) {
        record->shownBefore = true;
        int width = record->clientWidth;
        int height = record->clientHeight;
        if (record->fullscreen) {  // the display mode decides a fullscreen window's size
            SDL_GetWindowSize(record->sdlWindow, &width, &height);
            record->clientWidth = width;
            record->clientHeight = height;
        }
        layer::SendToWindow(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    }
    return FALSE;
}

// Whether an environment variable is set to something.
static bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

bool layer::DisplayNamed(void) {
    return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

// Starts SDL's video on the display the environment names: the X11 driver
// for DISPLAY, then the Wayland driver for WAYLAND_DISPLAY, and no other.
// Left to itself SDL would go on to its offscreen driver when the named
// display cannot be reached, and windows would seem to be made where nobody
// can see them. A driver the user chose with SDL_VIDEODRIVER is used as is.
static bool StartVideoDriver(void) {
    if (Named("SDL_VIDEODRIVER")) {
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    const struct {
        const char* variable;
        const char* driver;
    } realDrivers[] = {{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}};
    for (const auto& real : realDrivers) {
        if (Named(real.variable)) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, real.driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                return true;
            }
        }
    }
    return false;
}

// Whether the user has chosen a compose table for the X input method: in
// XCOMPOSEFILE, or in the ~/.XCompose it reads when that is unset.
static bool ComposeTableChosen(void) {
    if (std::getenv("XCOMPOSEFILE") != nullptr) {
        return true;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && access((std::string(home) + "/.XCompose").c_str(), F_OK) == 0;
}

bool layer::EnsureVideo(void) {
    if (videoStarted) {
        return true;
    }
    if (videoUnavailable) {
        return false;
    }
    // Without any display to talk to, don't let SDL probe for one (it could
    // pick a console driver): there is simply no video.
    if (!layer::DisplayNamed() && !Named("SDL_VIDEODRIVER")) {
        videoUnavailable = true;
        return false;
    }
    // The program alone decides when it ends: no signal handlers, no quit
    // when the last window closes; the mouse is captured only by SetCapture.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    layer::CatchTerminationSignals();
    layer::CatchXErrors();
    // When video starts, the display's input method reads the locale's compose
    // table (thousands of lines: about 10 ms in a UTF-8 locale). The program
    // composes nothing: it takes keys as they are pressed and TranslateMessage
    // makes its characters. So, unless the user has chosen a table, SDL starts
    // with an empty one; the variable goes again at once, so that programs the
    // layer starts (message boxes) see the environment as it was.
    const bool emptyComposeTable = !ComposeTableChosen();
    if (emptyComposeTable) {
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    }
    const bool started = StartVideoDriver();
    if (emptyComposeTable) {
        unsetenv("XCOMPOSEFILE");
    }
    if (!started) {
        videoUnavailable = true;
        return false;
    }
    std::atexit(ShutDownSdl);
    videoStarted = true;
    SDL_StopTextInput();  // characters come from TranslateMessage, not from an IME
    layer::ApplyCursorVisibility();
    return true;
}

PlatformWindow* layer::FindWindowRecord(HWND window) {
    if (window == nullptr) {
        return nullptr;
    }
    for (PlatformWindow* record : layer::windows) {
        if (record == window) {
            return record;
        }
    }
    return nullptr;
}

HWND layer::FindWindowBySdlId(Uint32 windowId) {
    for (PlatformWindow* record : layer::windows) {
        if (record->sdlWindow != nullptr && SDL_GetWindowID(record->sdlWindow) == windowId) {
            return record;
        }
    }
    return nullptr;
}

HWND layer::FindWindowOfDc(HDC deviceContext) {
    if (deviceContext == nullptr) {
        return nullptr;
    }
    for (PlatformWindow* record : layer::windows) {
        if (record->deviceContext == deviceContext) {
            return record;
        }
    }
    return nullptr;
}

LRESULT layer::SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return 0;
    }
    return record->procedure(window, message, wParam, lParam);
}

bool layer::CreateNativeWindow(HWND window, bool opengl) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr || !layer::EnsureVideo()) {
        return false;
    }
    if (record->sdlWindow != nullptr && (record->sdlHasGl || !opengl)) {
        return true;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (opengl) {
        flags |= SDL_WINDOW_OPENGL;
    }
    int clientX = record->outerX;
    int clientY = record->outerY;
    if (HasFrame(record->style)) {
        clientX += frameLeft;
        clientY += frameTop;
    } else {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    if ((record->style & WS_THICKFRAME) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    int outerWidth = record->clientWidth;
    int outerHeight = record->clientHeight;
    if (HasFrame(record->style)) {
        outerWidth += frameLeft + frameRight;
        outerHeight += frameTop + frameBottom;
    }
    bool fullscreen = layer::WantsFullscreen(record->style, record->outerX, record->outerY,
                                             outerWidth, outerHeight);
    if (fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN;
    }
    if (layer::DisplayLost()) {
        return false;
    }
    const unsigned long errorMark = layer::XErrorMark();
    SDL_Window* native =
        SDL_CreateWindow(record->title.c_str(), clientX, clientY, std::max(1, record->clientWidth),
                         std::max(1, record->clientHeight), flags);
    if (native == nullptr) {
        return false;
    }
    SetNativeClassName(native, record->windowClass->name);
    if (layer::XErrorsSince(errorMark)) {
        SDL_DestroyWindow(native);
        return false;
    }
    if (record->sdlWindow != nullptr) {  // a plain window shown before its pixel format
        SDL_DestroyWindow(record->sdlWindow);
        if (record->visible) {
            SDL_ShowWindow(native);
        }
    }
    record->sdlWindow = native;
    record->sdlHasGl = opengl;
    record->fullscreen = fullscreen;
    record->nativeLost = false;
    record->lossTold = false;
    layer::WatchNativeWindow(window);
    return true;
}

bool layer::QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (postedQueue.size() >= postedQueueLimit) {
        return false;
    }
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = layer::TickCount();
    msg.pt = CursorPosition();
    postedQueue.push_back(msg);
    return true;
}

void layer::NoteClientPosition(HWND window, int clientX, int clientY) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    bool framed = HasFrame(record->style);
    record->outerX = clientX - (framed ? frameLeft : 0);
    record->outerY = clientY - (framed ? frameTop : 0);
}

void layer::NoteClientSize(HWND window, int clientWidth, int clientHeight, WPARAM kind) {
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        return;
    }
    if (kind == SIZE_MINIMIZED) {
        record->minimized = true;
        layer::SendToWindow(window, WM_SIZE, SIZE_MINIMIZED, 0);
        return;
    }
    if (!record->minimized && clientWidth == record->clientWidth &&
        clientHeight == record->clientHeight) {
        return;  // nothing changed
    }
    record->minimized = false;
    record->clientWidth = clientWidth;
    record->clientHeight = clientHeight;
    layer::SendToWindow(window, WM_SIZE, kind, MAKELPARAM(clientWidth, clientHeight));
}

HWND layer::MoveFocus(HWND window) {
    HWND previous = focusWindow;
    if (window == previous) {
        return previous;
    }
    focusWindow = window;
    if (previous != nullptr) {
        layer::SendToWindow(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (window != nullptr && focusWindow == window) {
        layer::SendToWindow(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND layer::CurrentFocus(void) {
    return focusWindow;
}

// Public: registers a window class (the record is copied). Returns its atom,
// or 0 for a missing procedure or name or a name already registered.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    if (layer::ShouldFail("RegisterClassA")) {
        layer::SetError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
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
    record->atom = nextClassAtom++;
    record->style = windowClass->style;
    record->procedure = windowClass->lpfnWndProc;
    record->instance = windowClass->hInstance;
    record->cursor = windowClass->hCursor;
    record->windowCount = 0;
    windowClasses.push_back(record);
    return record->atom;
}

// Public: removes a class by name or atom. Fails for an unknown class or
// while a window of the class still exists. The instance is not compared.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    (void)instance;
    if (layer::ShouldFail("UnregisterClassA")) {
        layer::SetError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    layer::WindowClassRecord* record = FindClass(className);
    if (record == nullptr) {
        layer::SetError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (record->windowCount > 0) {
        layer::SetError(LAYER_ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    windowClasses.erase(std::find(windowClasses.begin(), windowClasses.end(), record));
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
    if (layer::ShouldFail("CreateWindowExA")) {
        layer::SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    layer::WindowClassRecord* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        layer::SetError(LAYER_ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // Only top-level windows exist here: an unknown owner and a child window
    // are both refused, each with its own error.
    const bool unknownParent = parent != nullptr && layer::FindWindowRecord(parent) == nullptr;
    if (unknownParent || (style & WS_CHILD) != 0) {
        layer::SetError(unknownParent ? LAYER_ERROR_INVALID_WINDOW_HANDLE
                                      : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!layer::EnsureVideo()) {
        layer::SetError(LAYER_ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    // As Windows does, an overlapped window always has a caption.
    if ((style & WS_POPUP) == 0) {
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
    if (HasFrame(style)) {
        clientWidth -= frameLeft + frameRight;
        clientHeight -= frameTop + frameBottom;
    }
    record->clientWidth = std::max(0, clientWidth);
    record->clientHeight = std::max(0, clientHeight);
    record->deviceContext = new PlatformDeviceContext{record};
    layer::windows.push_back(record);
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
    if (layer::ShouldFail("DestroyWindow")) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!DestroyWindowRecord(window, true)) {
        layer::SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Public: ShowOrHide, above.
BOOL WINAPI ShowWindow(HWND window, int showCommand) {
    if (layer::ShouldFail("ShowWindow")) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return ShowOrHide(window, showCommand);
}

// Public: raises a shown window above the others. TRUE for a valid window.
BOOL WINAPI SetForegroundWindow(HWND window) {
    if (layer::ShouldFail("SetForegroundWindow")) {
        return FALSE;
    }
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (record->visible && record->sdlWindow != nullptr) {
        SDL_RaiseWindow(record->sdlWindow);
    }
    return TRUE;
}

// Public: gives the keyboard focus to a window (NULL: to none), sending
// WM_KILLFOCUS to the window that loses it and WM_SETFOCUS to the one that
// gains it. Returns the previous focus window (NULL also on failure).
HWND WINAPI SetFocus(HWND window) {
    if (layer::ShouldFail("SetFocus")) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (window != nullptr && record == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = layer::MoveFocus(window);
    record = layer::FindWindowRecord(window);
    if (record != nullptr && record->visible && record->sdlWindow != nullptr) {
        FocusNativeWindow(record->sdlWindow);
    }
    return previous;
}

// Public: the client rectangle: (0, 0) to the client width and height in px.
BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    if (layer::ShouldFail("GetClientRect")) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PlatformWindow* record = layer::FindWindowRecord(window);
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
    if (layer::ShouldFail("AdjustWindowRectEx")) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (rect == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (HasFrame(style)) {
        rect->left -= frameLeft;
        rect->top -= frameTop;
        rect->right += frameRight;
        rect->bottom += frameBottom;
    }
    if (menu) {
        rect->top -= menuBarHeight;
    }
    return TRUE;
}

// Public: the window's own device context, the same handle every time.
HDC WINAPI GetDC(HWND window) {
    if (layer::ShouldFail("GetDC")) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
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
    if (layer::ShouldFail("ReleaseDC")) {
        return 0;
    }
    PlatformWindow* record = layer::FindWindowRecord(window);
    if (record == nullptr || record->deviceContext != deviceContext) {
        return 0;
    }
    return 1;
}

// Public: takes the next message: posted messages first (oldest first), then
// WM_QUIT once PostQuitMessage has run, then input from the native windows.
// PM_REMOVE removes it, PM_NOREMOVE only looks. FALSE when nothing waits.
BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (layer::ShouldFail("PeekMessageA")) {
        return FALSE;
    }
    if (msg == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (window != nullptr && layer::FindWindowRecord(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    layer::PostCloseRequests();
    bool remove = (removeMsg & PM_REMOVE) != 0;
    if (TakeQueuedMessage(msg, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    if (!videoStarted || layer::DisplayLost()) {
        return FALSE;
    }
    layer::PumpSdlEvents();  // may send size and focus messages, which may post
    return TakeQueuedMessage(msg, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

// Public: calls the procedure of the message's window with the message and
// returns its result; 0 for a message without (or with an invalid) window.
LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (layer::ShouldFail("DispatchMessageA")) {
        return 0;
    }
    if (msg == nullptr || layer::FindWindowRecord(msg->hwnd) == nullptr) {
        layer::SetError(msg == nullptr ? ERROR_INVALID_PARAMETER
                                       : LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return layer::SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Public: calls the window's procedure directly and returns its result.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (layer::ShouldFail("SendMessageA")) {
        return 0;
    }
    if (layer::FindWindowRecord(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return layer::SendToWindow(window, message, wParam, lParam);
}

// Public: queues a message for a window (or, with NULL, for the thread).
// FALSE with ERROR_NOT_ENOUGH_QUOTA once 10,000 posted messages wait.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (layer::ShouldFail("PostMessageA")) {
        layer::SetError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (window != nullptr && layer::FindWindowRecord(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!layer::QueueMessage(window, message, wParam, lParam)) {
        layer::SetError(LAYER_ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return TRUE;
}

// Public: asks for a WM_QUIT with wParam exitCode, handed out by PeekMessageA
// once no posted message waits. Can't fail.
void WINAPI PostQuitMessage(int exitCode) {
    layer::ShouldFail("PostQuitMessage");
    quitPosted = true;
    quitExitCode = exitCode;
}

// Public: the default handling of a message: Alt+F4 becomes SC_CLOSE,
// SC_CLOSE becomes WM_CLOSE, WM_CLOSE destroys the window, WM_NCCREATE
// agrees to creation; everything else returns 0.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (layer::ShouldFail("DefWindowProcA")) {
        return 0;
    }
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
